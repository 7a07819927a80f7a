#include "elements/objects/ObjectExtrudedParts.h"

#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/ProductTransform.h"
#include "math/VecMath.h"

#include <cmath>

namespace elements {

namespace {

constexpr int32_t kArcCentreRow = 900; // a row holding an arc's centre
constexpr int32_t kArcRow = 4000;      // the row after a centre: the arc's sweep in degrees
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kSamePoint = 0.00001; // a contour's last point repeats its first within this
constexpr int32_t kMinContourPoints = 3;

// The rows of a contour in the plane it is given in (corners, and arcs as a centre row and an arc row); a last
// corner that repeats the first is dropped, the profile being closed anyway.
bool RowsOf(const geo::CurveEvaluator& contour, libparts::ProfileRows& rows) {
    int32_t count = contour.Points.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& p = contour.Points.At(i);
        const geo::CurveArc* arc = nullptr;
        for (int32_t a = 0; a < contour.Arcs.GetCount() && i > 0; ++a) {
            const geo::CurveArc& candidate = contour.Arcs.At(a);
            if ((candidate.From == i - 1 && candidate.To == i) || (candidate.From == i && candidate.To == i - 1))
                arc = &candidate;
        }
        Vec3 centre;
        if (arc) {
            const double sweep = arc->To == i ? arc->Angle : -arc->Angle;
            if (math::ArcCenter(contour.Points.At(i - 1), p, sweep, centre)) {
                rows.push_back({centre.x, centre.y, kArcCentreRow});
                rows.push_back({0, sweep * kDegreesPerRadian, kArcRow});
                continue;
            }
        }
        if (i == count - 1 && i > 0 && geo::Distance(p, contour.Points.At(0)) < kSamePoint)
            break;
        rows.push_back({p.x, p.y, 0});
    }
    int32_t corners = 0;
    for (const libparts::ProfileRow& row : rows)
        corners += row.status == 0 ? 1 : 0;
    return corners >= kMinContourPoints || (corners >= 1 && rows.size() > size_t(corners));
}

// A rectangle or a circle of the profile plane, for the fixed parts that take profiles by type.
void Recognize(geo::CurveEvaluator outline, libparts::RecognizedProfile& recognized) {
    double first = 0, second = 0, diameter = 0;
    Vec3 centre, normal, xDirection;
    if (outline.GetRectangleParams(&first, &second, &centre, &normal, &xDirection)) {
        recognized.profileType = 10; // rectangle: ws, ds
        recognized.sizes[0] = first;
        recognized.sizes[1] = second;
        recognized.cogx = first / 2;
        recognized.cogy = second / 2;
        recognized.position = centre;
        recognized.direction = xDirection;
    } else if (outline.RecognizeCircle() && outline.GetCircleParams(&diameter, &centre)) {
        recognized.profileType = 20; // circle: ds
        recognized.sizes[0] = diameter;
        recognized.position = centre;
        recognized.direction = geo::kXAxis;
    }
}

} // namespace

geo::LocalTran UprightPlacementOf(const geo::CXExtruded& extruded) {
    geo::LocalTran upright;
    if (!geo::NormalizeLocalTran(extruded.GetLocalTran(), &upright))
        upright = extruded.GetLocalTran();
    return upright;
}

bool ExtrudedShapeOf(const geo::CXExtruded& extruded, const geo::LocalTran& placement, libparts::ExtrudedShape& shape) {
    shape = libparts::ExtrudedShape();
    geo::LocalTran host = placement;
    const geo::LocalTran object = extruded.GetLocalTran();
    if (!host.InverseTransformVector(object.TransformVector(geo::kXAxis), &shape.objectX) ||
        !host.InverseTransformVector(object.TransformVector(geo::kZAxis), &shape.objectZ))
        return false;
    shape.origin = extruded.extrusionTran.origin;
    shape.axis = extruded.extrusionTran.TransformVector(geo::kZAxis);
    shape.refDirection = extruded.extrusionTran.TransformVector(geo::kXAxis);
    shape.direction = extruded.direction;
    shape.depth = extruded.depth;
    if (extruded.components.GetCount() > 0) {
        // The parts of a composite profile lie in the profile plane already.
        shape.profileKind = libparts::kProfileComposite;
        for (int32_t k = 0; k < extruded.components.GetCount(); ++k) {
            libparts::ProfileRows rows;
            if (!RowsOf(extruded.components.GetContour(k), rows))
                return false;
            shape.subProfiles.push_back(rows);
        }
    } else {
        shape.profileKind = libparts::kProfileArbitrary;
        if (!RowsOf(extruded.profileShape, shape.outer))
            return false;
    }
    // The holes were carried out of the profile plane with the outline: back into it.
    const geo::LocalTran solid = extruded.GetSolidTran();
    for (int32_t k = 0; k < extruded.holes.GetCount(); ++k) {
        geo::CurveEvaluator hole = extruded.holes.GetContour(k);
        hole.InverseTransform(solid);
        libparts::ProfileRows rows;
        if (!RowsOf(hole, rows))
            return false;
        shape.holes.push_back(rows);
    }
    geo::CutParams cut;
    for (int32_t k = 0; extruded.cutPlanes.Get(cut, k); ++k) {
        cut.InverseTransform(placement);
        shape.cutPlanes.push_back({cut.normal, cut.distance});
    }
    if (shape.holes.empty() && shape.subProfiles.empty())
        Recognize(extruded.profileShape, shape.recognized);
    return true;
}

} // namespace elements
