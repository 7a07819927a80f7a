// A planar face written as an IfcCurveBoundedPlane: an IfcPlane at the face's plane system, the outer loop
// as the outer boundary and every hole as an inner boundary, each a closed polyline of 2D points in the plane's
// own coordinates, in one composite curve.
// Coordinates are relative to the placement whose transform is parentTran; lengths are multiplied by scale
// (the length factor of the file), directions are not.
#pragma once

#include "binding/generated/entities/IfcCurveBoundedPlane.h"
#include "geometry/CXFace.h"

class CXIfcExporter;

namespace geo {

// False, writing nothing, for a face without plane. The points, directions and the plane's placement come from
// the exporter's builders, which write each value once a run. An entity the factory cannot create leaves an
// empty handle in its place.
bool WriteIfcCurveBoundedPlane(const CXFace3D& face, CXIfcExporter& exporter, const LocalTran& parentTran,
                               double scale, IfcCurveBoundedPlane_Hnd& out);

} // namespace geo
