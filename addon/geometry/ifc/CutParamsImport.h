// Reading clipping half-spaces from IFC: IfcHalfSpaceSolid (a plane) and IfcPolygonalBoundedHalfSpace (a plane
// limited by a polygon) into CutParams, and a set of them into a CXCutParams list. Lengths are divided by the
// length factor (IFC length units per host unit).
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcHalfSpaceSolid.h"
#include "geometry/CutParams.h"

namespace geo {

// False (error 68, the cut reset) when the base surface is not an elementary surface.
bool ReadIfcHalfSpaceSolid(const IfcAnyHandle& halfSpace, CutParams& out, double lengthFactor);
bool ReadIfcPolygonalBoundedHalfSpace(const IfcAnyHandle& halfSpace, CutParams& out, double lengthFactor);
// Clears the list, then reads one item per member in member order (an unreadable member leaves its item
// reset); the list is complete afterwards. False for an empty aggregate.
bool ReadIfcClippings(CXCutParams& list, const IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>& halfSpaces,
                      double lengthFactor);

} // namespace geo
