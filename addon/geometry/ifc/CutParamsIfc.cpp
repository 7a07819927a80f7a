// Clipping half-spaces written to IFC: a plane through the cut with its normal into the removed part, bounded
// by the cut's polygon when it has one.
#include "geometry/CutParams.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcCurve.h"
#include "binding/generated/entities/IfcHalfSpaceSolid.h"
#include "binding/generated/entities/IfcPlane.h"
#include "binding/generated/entities/IfcPolygonalBoundedHalfSpace.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "geometry/ifc/CXIfcExporter.h"

#include <cmath>

namespace geo {

namespace {

// A direction across the normal, picked by the normal's largest component.
Vec3 AcrossNormal(const Vec3& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ay <= ax && az <= ax)
        return Vec3{-n.y / n.x, 1, 0};
    if (ay >= ax && az <= ay)
        return Vec3{1, -n.x / n.y, 0};
    return Vec3{0, 1, -n.y / n.z};
}

} // namespace

bool CXCutParams::WriteIfcHalfSpaces(CXIfcExporter& exporter, double lengthFactor,
                                     IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>& out) const {
    if (!complete)
        return false;
    for (int32_t i = 0; i < capacity; ++i) {
        const CutParams& cut = items[size_t(i)];
        Vec3 n = cut.normal;
        double distance = cut.distance;
        const double squared = Dot(n, n);
        if (squared < kGeomEps)
            continue;
        if (std::fabs(squared - 1.0) > kGeomEps) {
            const double length = std::sqrt(squared);
            n = n * (1.0 / length);
            distance /= length;
        }
        IfcAxis2Placement3D_Hnd position =
            exporter.CreateAxis2Placement3D(n * (distance * lengthFactor), n, AcrossNormal(n));
        IfcPlane_Hnd plane = CreateIfcPlane(exporter.Factory(), position);
        // AgreementFlag false: the half-space, which the clipping removes, lies on the normal's side.
        if (cut.boundary.Points.GetCount() == 0) {
            out.AddHandle(CreateIfcHalfSpaceSolid(exporter.Factory(), plane, IfcBoolean(false)));
            continue;
        }
        CurveEvaluator boundary = cut.boundary;
        boundary.CurveKind = kCurvePolygon;
        boundary.Scale = lengthFactor;
        IfcCurve_Hnd polyline;
        if (!boundary.WriteIfcPolyline(exporter, polyline))
            continue;
        out.AddHandle(CreateIfcPolygonalBoundedHalfSpace(exporter.Factory(), plane, IfcBoolean(false),
                                                         exporter.GetWorldAxis2Placement3D(), AsIfcPolyline(polyline)));
    }
    return true;
}

} // namespace geo
