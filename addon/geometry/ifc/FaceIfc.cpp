// Faces as curve-bounded planes.
#include "geometry/ifc/FaceIfc.h"

#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/IfcCoordinates.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcPlane.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "geometry/ifc/CXIfcExporter.h"

#include <vector>

namespace geo {

namespace {

// One loop as a closed polyline in a composite curve of one segment; an empty handle without points. The points
// are the run's points by value, so a corner that several loops share, and the point that closes a loop, name
// the instance made first.
IfcCompositeCurve_Hnd WriteLoop(CXIfcExporter& exporter, const std::vector<Vec3>& loop, double scale) {
    if (loop.empty())
        return IfcCompositeCurve_Hnd();
    // Kept from loop to loop (a static: a loop is written whole before the next), so that its block stays.
    static std::vector<SdaiInstance> points;
    points.clear();
    points.reserve(loop.size() + 1);
    // A boundary of a curve-bounded plane lies in the plane's own 2D coordinates: x and y of the face's points.
    for (const Vec3& p : loop)
        points.push_back(exporter.CreateCartesianPoint(p * scale).GetInstanceId());
    if (loop.size() >= 2 && Distance(loop.back(), loop.front()) > kGeomEps)
        points.push_back(points.front());
    return exporter.CreateOneSegmentCurve(exporter.CreatePolylineOfInstances(points));
}

} // namespace

bool WriteIfcCurveBoundedPlane(const CXFace3D& face, CXIfcExporter& exporter, const LocalTran& parentTran,
                               double scale, IfcCurveBoundedPlane_Hnd& out) {
    if (!face.hasPlane)
        return false;
    LocalTran parent = parentTran;
    Vec3 location, axis, refDirection;
    parent.InverseTransformPoint(face.planeTran.origin, &location);
    parent.InverseTransformVector(face.planeTran.TransformVector(kZAxis), &axis);
    parent.InverseTransformVector(face.planeTran.TransformVector(kXAxis), &refDirection);
    IfcAxis2Placement3D_Hnd position = exporter.CreateAxis2Placement3D(location * scale, axis, refDirection);
    exportctx::SharedItemKey planeKey("IfcPlane");
    planeKey.Add(position);
    IfcPlane_Hnd plane = exporter.SharedItem<IfcPlane_Hnd>(
        planeKey, [&] { return CreateIfcPlane(exporter.Factory(), position); });

    // The loops' points, kept from face to face (statics: a face is written whole before the next).
    static std::vector<Vec3> outer;
    outer.clear();
    Vec3 p;
    for (int32_t i = 0; face.GetOuterPoint(i, p); ++i)
        outer.push_back(p);
    IfcCompositeCurve_Hnd outerBoundary = WriteLoop(exporter, outer, scale);

    IfcTypedAggregate<IfcCurve_Hnd> innerBoundaries(true); // present also when empty: the set is mandatory
    for (int32_t h = 0; face.GetHolePoint(h, 0, p); ++h) {
        static std::vector<Vec3> hole;
        hole.clear();
        for (int32_t j = 0; face.GetHolePoint(h, j, p); ++j)
            hole.push_back(p);
        innerBoundaries.AddHandle(WriteLoop(exporter, hole, scale));
    }
    out = CreateIfcCurveBoundedPlane(exporter.Factory(), plane, outerBoundary, innerBoundaries);
    return true;
}

} // namespace geo
