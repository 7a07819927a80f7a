// Storey levels of an import kept apart, and the space containment of an export: exported elements whose body
// lies inside an exported space are related to that space instead of to their storey.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcProduct.h"
#include "foundation/CXPagedArray.h"
#include "math/Vec3.h"

class CXIfcExporter;
namespace geo {
class CurveEvaluator;
}

namespace exportrun {

// The levels of the host stories made by one import, kept at least the tolerance apart.
class CXStoreyLevels {
public:
    CXStoreyLevels();
    virtual ~CXStoreyLevels() { Clear(); }
    void Clear() { levels_.Clear(); }
    // The level to use for level: moved up by whole tolerances past the registered levels it meets (at most as
    // many moves as levels registered), reported when it moved; then registered.
    double MakeUnique(double level);
    int32_t GetCount() const { return levels_.GetCount(); }

private:
    double tolerance_;
    CXPagedArray<double> levels_;
};

// The extent of a zone as the containment test sees it: its box, its height range and, when known, its plan
// polygon (an L-shaped zone does not hold what stands in the corner its box adds).
struct ZoneExtent {
    Vec3 min;
    Vec3 max;
    const geo::CurveEvaluator* footprint = nullptr; // the zone's outer contour in plan, host units; not owned
    // Height between bottom and top (both less the record tolerance), plan position inside the box and the
    // polygon, both widened by tolerance.
    bool TestPoint(const Vec3& p, double tolerance) const;
};

// True when an element whose body box corners are p and q (world coordinates) lies inside the zone: p, q, their
// midpoint and the two other footprint corners, all at the element's own level.
bool ElementInsideZone(const Vec3& p, const Vec3& q, const ZoneExtent& zone, double tolerance);

// Takes every listed product out of the containment relationship it is in now.
void RemoveFromOtherContainment(const IfcTypedAggregate<IfcProduct_Hnd>& products);

// Relates the tracked elements inside each exported space to it ("SpaceContainer"); false when tracking is off.
bool ExportSpaceContainment(CXIfcExporter& context);

} // namespace exportrun
