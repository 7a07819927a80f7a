#include "elements/openings/FixedExtrudedPart.h"

#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/ProductTransform.h"
#include "libparts/ExtrudedInstance.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace elements {

namespace {

// Below this a horizontal direction counts as none (metres).
constexpr double kFlatTolerance = 0.00001;

// The parametric kind of a standard profile, with its sizes, position and direction in the profile plane.
void RecogniseProfile(const geo::CurveEvaluator& profile, libparts::ExtrudedShape& shape) {
    geo::CurveEvaluator copy = profile;
    double first = 0, second = 0, diameter = 0;
    Vec3 centre, normal, xDirection;
    if (copy.GetRectangleParams(&first, &second, &centre, &normal, &xDirection)) {
        shape.profileKind = libparts::kProfileRectangle;
        shape.width = first;
        shape.profileDepth = second;
        shape.profilePosition = centre;
        shape.profileDirection = xDirection;
        return;
    }
    copy = profile;
    if (copy.GetCircleParams(&diameter, &centre)) {
        shape.profileKind = libparts::kProfileCircle;
        shape.diameter = diameter;
        shape.profilePosition = centre;
        shape.profileDirection = geo::kXAxis;
    }
}

} // namespace

libparts::ExtrudedShape ArbitraryShapeOf(const geo::CXExtruded& extruded, const geo::LocalTran& placement) {
    libparts::ExtrudedShape shape;
    // The object system relative to the placement: placement^-1 o objectTran.
    geo::LocalTran copy = placement;
    copy.ComputeInverse();
    const geo::LocalTran inverse(copy.invRow0, copy.invRow1, copy.invRow2, copy.invOrigin);
    geo::LocalTran relative;
    inverse.Multiply(relative, extruded.objectTran);
    shape.objectX = relative.TransformVector(geo::kXAxis);
    shape.objectZ = relative.TransformVector(geo::kZAxis);
    shape.origin = extruded.extrusionTran.origin;
    shape.axis = extruded.extrusionTran.TransformVector(geo::kZAxis);
    shape.refDirection = extruded.extrusionTran.TransformVector(geo::kXAxis);
    shape.direction = extruded.direction;
    shape.depth = extruded.depth;
    shape.profileKind = libparts::kProfileArbitrary;
    shape.outer = libparts::ContourRows(extruded.profileShape);
    for (int32_t k = 0; k < extruded.holes.GetCount(); ++k) {
        geo::CurveEvaluator hole = extruded.holes.GetContour(k);
        // The holes were carried into the storey with the outline: back into the profile plane.
        geo::LocalPlace solidPlace(extruded.extrusionTran.origin, shape.axis, shape.refDirection);
        const geo::LocalTran placed(extruded.objectTran, &solidPlace);
        hole.InverseTransform(placed);
        shape.holes.push_back(libparts::ContourRows(hole));
    }
    geo::CutParams cut;
    for (int32_t k = 0; extruded.cutPlanes.Get(cut, k); ++k) {
        if (cut.IsEmpty())
            continue;
        cut.InverseTransform(placement);
        shape.cutPlanes.push_back({cut.normal, cut.distance});
    }
    return shape;
}

libparts::ExtrudedShape FixedPartShapeOf(const geo::CXExtruded& extruded, const geo::LocalTran& placement) {
    libparts::ExtrudedShape shape = ArbitraryShapeOf(extruded, placement);
    if (extruded.holes.GetCount() == 0)
        RecogniseProfile(extruded.profileShape, shape);
    return shape;
}

bool PlaceFixedExtrudedPart(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex i, const char* partName) {
    geo::LocalTran upright;
    if (!geo::NormalizeLocalTran(extruded.GetLocalTran(), &upright))
        upright = extruded.GetLocalTran();
    // The part takes the profile by its parametric type wherever one fits (an L or I section as much as a
    // rectangle), so that its sizes are the profile's.
    if (!libparts::GetExtrudedLibPart(FixedPartShapeOf(extruded, upright), extruded.profileShape, table, i, partName))
        return false;
    Vec3 x = upright.TransformVector(geo::kXAxis);
    if (std::hypot(x.x, x.y) < kFlatTolerance)
        x = upright.TransformVector(geo::kYAxis);
    return table.SetPlacement(i, upright.TransformVector(geo::kZAxis), x, upright.TransformPoint(geo::kOrigin), false);
}

} // namespace elements
