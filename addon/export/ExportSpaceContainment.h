// The space containment of an export: exported elements whose body lies inside an exported space are related to
// that space instead of to their storey.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcProduct.h"
#include "math/Vec3.h"

class CXIfcExporter;
namespace geo {
class CXExtruded;
}

namespace exportrun {

// True when an element whose body box corners are p and q (storey coordinates) lies inside the zone's
// extrusion: p, q and their midpoint, then the two other corners of its footprint at height 0, each within
// tolerance of the zone's profile (CXExtruded::TestPoint). A zone that does not reach down to height 0 therefore
// holds no element.
bool ElementInsideZone(const Vec3& p, const Vec3& q, geo::CXExtruded& zone, double tolerance);

// Takes every listed product out of the containment relationship it is in now.
void RemoveFromOtherContainment(const IfcTypedAggregate<IfcProduct_Hnd>& products);

// Relates the tracked elements inside each exported space to it ("SpaceContainer"); false when tracking is off.
bool ExportSpaceContainment(CXIfcExporter& context);

} // namespace exportrun
