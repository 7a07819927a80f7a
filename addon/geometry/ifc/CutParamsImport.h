// Reading clipping half-spaces from IFC: IfcHalfSpaceSolid (a plane) and IfcPolygonalBoundedHalfSpace (a plane
// limited by a polygon) into CutParams, and a set of them into a CXCutParams list. Lengths are divided by the
// length factor (IFC length units per host unit).
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcHalfSpaceSolid.h"
#include "geometry/CutParams.h"

#include <cstdint>
#include <unordered_set>

namespace geo {

// While one lives, the readers below name a half-space they cannot read whole (errors 68 and 69) once, however
// often its body is read: an importer may read one body for a fixed part and again for a generated one. Scopes
// nest, each keeping its own record; without a scope every read names what it meets.
class HalfSpaceNotices {
public:
    HalfSpaceNotices();
    ~HalfSpaceNotices();
    HalfSpaceNotices(const HalfSpaceNotices&) = delete;
    HalfSpaceNotices& operator=(const HalfSpaceNotices&) = delete;

    // True when the innermost scope has not yet named the error for the half-space (it counts as named now),
    // and always without a scope.
    static bool FirstTime(int32_t error, int32_t halfSpaceStepId);

private:
    HalfSpaceNotices* outer_;
    std::unordered_set<int64_t> named_; // error and STEP id of each half-space named
};

// False (error 68, the cut reset) when the base surface is not an elementary surface.
bool ReadIfcHalfSpaceSolid(const IfcAnyHandle& halfSpace, CutParams& out, double lengthFactor);
bool ReadIfcPolygonalBoundedHalfSpace(const IfcAnyHandle& halfSpace, CutParams& out, double lengthFactor);
// Clears the list, then reads one item per member in member order (an unreadable member leaves its item
// reset); the list is complete afterwards. False for an empty aggregate.
bool ReadIfcClippings(CXCutParams& list, const IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>& halfSpaces,
                      double lengthFactor);

} // namespace geo
