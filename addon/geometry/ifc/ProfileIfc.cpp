// The profile-definition writers: a contour of a parameterized kind written as its IFC profile definition,
// with the Position of its reference point and x direction, lengths times the contour's Scale.
#include "geometry/CurveEvaluator.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcCShapeProfileDef.h"
#include "binding/generated/entities/IfcCircleHollowProfileDef.h"
#include "binding/generated/entities/IfcCircleProfileDef.h"
#include "binding/generated/entities/IfcCraneRailAShapeProfileDef.h"
#include "binding/generated/entities/IfcCraneRailFShapeProfileDef.h"
#include "binding/generated/entities/IfcEllipseProfileDef.h"
#include "binding/generated/entities/IfcIShapeProfileDef.h"
#include "binding/generated/entities/IfcLShapeProfileDef.h"
#include "binding/generated/entities/IfcProfileDef.h"
#include "binding/generated/entities/IfcRectangleHollowProfileDef.h"
#include "binding/generated/entities/IfcRectangleProfileDef.h"
#include "binding/generated/entities/IfcTShapeProfileDef.h"
#include "binding/generated/entities/IfcTrapeziumProfileDef.h"
#include "binding/generated/entities/IfcUShapeProfileDef.h"
#include "binding/generated/entities/IfcZShapeProfileDef.h"
#include "geometry/ifc/CXIfcExporter.h"

#include <cmath>

namespace geo {

namespace {

// Goes first into each profile created below: the IFC profile type AREA, the filled cross-section,
// where CURVE would stand for the bare line.
IfcProfileTypeEnum Area() { return IfcProfileTypeEnum(IfcProfileTypeEnum::AREA); }

// A length that must be positive: unset when the value is not (an optional dimension that is absent).
IfcPositiveLengthMeasure Optional(double value, double scale) {
    // The test is on the unscaled value, so whether a dimension counts as given does not depend on
    // Scale. With a scale of 0.001 a radius of 12 is written as 0.012, while 0 or a negative value
    // leaves the attribute unset, since a positive length measure may not hold either.
    return value > kGeomEps ? IfcPositiveLengthMeasure(value * scale) : IfcPositiveLengthMeasure();
}

} // namespace

// Writes the rectangle with its x axis along whichever pair of sides lies nearer to preferredX.
// False with out untouched when GetRectangleParams finds no rectangle; after that out is assigned
// in any case and the result only tells whether the handle is valid.
bool CurveEvaluator::WriteIfcRectangleProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out,
                                                 const Vec3& preferredX) {
    double a = 0, b = 0;
    Vec3 centre, normal, x;
    if (!GetRectangleParams(&a, &b, &centre, &normal, &x))
        return false;
    // Only the horizontal part of the preferred direction counts, as the profile lies in its own
    // plane. A zero or vertical direction has no such part and could not be normalised, so the x
    // axis stands in for it.
    Vec3 h{preferredX.x, preferredX.y, 0};
    h = Length(h) < kGeomEps ? kXAxis : Normalized(h);
    // The x axis of the profile is the side nearer to the preferred direction.
    if (std::fabs(Cross(x, h).z) > std::fabs(Dot(x, h))) {
        // The quarter turn and the swap belong together: the outline stays where it is and only
        // the names of its sides change. With x = (1, 0, 0), a = 4, b = 2 and a preferred (0, 1,
        // 0), the cross product is 1 and the dot product 0, so x becomes (0, 1, 0), a = 2 and b =
        // 4. The absolute values make opposite directions count alike, so x is never turned by a
        // half.
        x = Cross(kZAxis, x);
        std::swap(a, b);
    }
    // Made before the key because the placement is part of it, and after the swap so that it
    // carries the final x direction.
    const IfcAxis2Placement2D_Hnd position = exporter.CreateAxis2Placement2D(centre * Scale, x);
    exportctx::SharedItemKey key("IfcRectangleProfileDef");
    // The key must name whatever can differ between two rectangles. The lambda writes position, a
    // and b, and all three are here, scaled as in the entity; an attribute added there that varies
    // has to be added here too, or differing rectangles would have equal keys.
    key.Add(position).Add(a * Scale).Add(b * Scale);
    out = exporter.SharedItem<IfcRectangleProfileDef_Hnd>(key, [&] {
        return CreateIfcRectangleProfileDef(exporter.Factory(), Area(), IfcLabel(), position,
                                            IfcPositiveLengthMeasure(a * Scale), IfcPositiveLengthMeasure(b * Scale));
    });
    return out.IsValid();
}

// False with out untouched for a contour that is no circle or whose radius is below kGeomEps,
// which a positive length measure could not usefully hold.
bool CurveEvaluator::WriteIfcCircleProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) {
    double diameter = 0;
    Vec3 centre;
    if (!GetCircleParams(&diameter, &centre) || diameter / 2 < kGeomEps)
        return false;
    // The contour gives a diameter and the entity takes a radius: a diameter of 300 at Scale 0.001
    // is written as 0.15. The x direction is fixed, as a circle looks the same however it is
    // turned.
    out = CreateIfcCircleProfileDef(exporter.Factory(), Area(), IfcLabel(),
                                    exporter.CreateAxis2Placement2D(centre * Scale, kXAxis),
                                    IfcPositiveLengthMeasure(diameter / 2 * Scale));
    return out.IsValid();
}

// Takes a and b over without halving, because the entity wants semi-axes: a lies along x and b
// square to it. The normal has no place in a 2D placement and is not written.
bool CurveEvaluator::WriteIfcEllipseProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    double a = 0, b = 0;
    Vec3 ref, normal, x;
    if (!GetEllipseParams(&a, &b, &ref, &normal, &x))
        return false;
    out = CreateIfcEllipseProfileDef(exporter.Factory(), Area(), IfcLabel(),
                                     exporter.CreateAxis2Placement2D(ref * Scale, x), IfcPositiveLengthMeasure(a * Scale),
                                     IfcPositiveLengthMeasure(b * Scale));
    return out.IsValid();
}

// Reads the stored Params, Centre and RefDirection directly, with no getter to refuse another kind
// of contour. The caller must therefore have made sure that this is a circular hollow contour with
// its slots filled.
bool CurveEvaluator::WriteIfcCircleHollowProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    // The depth slot holds the outer diameter and is halved to the radius, the wall thickness is
    // not: 100 and 5 give a radius of 50 and a wall of 5, before Scale.
    out = CreateIfcCircleHollowProfileDef(exporter.Factory(), Area(), IfcLabel(),
                                          exporter.CreateAxis2Placement2D(Centre * Scale, RefDirection),
                                          IfcPositiveLengthMeasure(Params[kSlotDepth] / 2 * Scale),
                                          IfcPositiveLengthMeasure(Params[kSlotThickness] * Scale));
    return out.IsValid();
}

// Like the circular hollow writer it relies on the caller for the kind of contour. Width is
// measured along RefDirection and depth square to it.
bool CurveEvaluator::WriteIfcRectangleHollowProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    out = CreateIfcRectangleHollowProfileDef(exporter.Factory(), Area(), IfcLabel(),
                                             exporter.CreateAxis2Placement2D(Centre * Scale, RefDirection),
                                             IfcPositiveLengthMeasure(Params[kSlotWidth] * Scale),
                                             IfcPositiveLengthMeasure(Params[kSlotDepth] * Scale),
                                             IfcPositiveLengthMeasure(Params[kSlotThickness] * Scale),
                                             IfcPositiveLengthMeasure(), IfcPositiveLengthMeasure());
    return out.IsValid();
}

bool CurveEvaluator::WriteIfcTrapeziumProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    double bottom = 0, top = 0, y = 0, offset = 0;
    Vec3 centre, x;
    if (!GetTrapeziumParams(&bottom, &top, &y, &offset, &centre, &x))
        return false;
    // The offset is a plain length measure, not a positive one, because it is signed: it runs
    // along x from the start of the bottom edge to the start of the top edge. A symmetrical
    // trapezium with bottom 4 and top 2 has offset 1, one with bottom 2 and top 4 has offset -1.
    out = CreateIfcTrapeziumProfileDef(exporter.Factory(), Area(), IfcLabel(),
                                       exporter.CreateAxis2Placement2D(centre * Scale, x),
                                       IfcPositiveLengthMeasure(bottom * Scale), IfcPositiveLengthMeasure(top * Scale),
                                       IfcPositiveLengthMeasure(y * Scale), IfcLengthMeasure(offset * Scale));
    return out.IsValid();
}

bool CurveEvaluator::WriteIfcIShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    double w = 0, d = 0, tw = 0, tf = 0, r = 0;
    Vec3 ref, x;
    if (!GetIShapeParams(&w, &d, &tw, &tf, &r, &ref, &x))
        return false;
    // This entity takes the overall width before the depth, whereas the L, Z, U, T and C shapes
    // take the depth first. The arguments share one type, so the compiler does not notice a swap.
    out = CreateIfcIShapeProfileDef(exporter.Factory(), Area(), IfcLabel(), exporter.CreateAxis2Placement2D(ref * Scale, x),
                                    IfcPositiveLengthMeasure(w * Scale), IfcPositiveLengthMeasure(d * Scale),
                                    IfcPositiveLengthMeasure(tw * Scale), IfcPositiveLengthMeasure(tf * Scale),
                                    Optional(r, Scale));
    return out.IsValid();
}

bool CurveEvaluator::WriteIfcLShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    double w = 0, d = 0, t = 0, rf = 0, re = 0, slope = 0, cx = 0, cy = 0;
    Vec3 ref, x;
    if (!GetLShapeParams(&w, &d, &t, &rf, &re, &slope, &cx, &cy, &ref, &x))
        return false;
    // Depth goes before width here, the reverse of the order in which GetLShapeParams returns
    // them. Radii and centre of gravity offsets that are not positive are left unset.
    out = CreateIfcLShapeProfileDef(exporter.Factory(), Area(), IfcLabel(), exporter.CreateAxis2Placement2D(ref * Scale, x),
                                    IfcPositiveLengthMeasure(d * Scale), IfcPositiveLengthMeasure(w * Scale),
                                    IfcPositiveLengthMeasure(t * Scale), Optional(rf, Scale), Optional(re, Scale),
                                    IfcPlaneAngleMeasure(), Optional(cx, Scale), Optional(cy, Scale));
    return out.IsValid();
}

bool CurveEvaluator::WriteIfcZShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    double b = 0, d = 0, tw = 0, tf = 0, rf = 0, re = 0;
    Vec3 ref, x;
    if (!GetZShapeParams(&b, &d, &tw, &tf, &rf, &re, &ref, &x))
        return false;
    // Depth first, then flange width, web and flange thickness; only the two radii, of the fillet
    // and of the edge, may be absent.
    out = CreateIfcZShapeProfileDef(exporter.Factory(), Area(), IfcLabel(), exporter.CreateAxis2Placement2D(ref * Scale, x),
                                    IfcPositiveLengthMeasure(d * Scale), IfcPositiveLengthMeasure(b * Scale),
                                    IfcPositiveLengthMeasure(tw * Scale), IfcPositiveLengthMeasure(tf * Scale),
                                    Optional(rf, Scale), Optional(re, Scale));
    return out.IsValid();
}

bool CurveEvaluator::WriteIfcUShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    double b = 0, d = 0, tw = 0, tf = 0, rf = 0, re = 0, cx = 0;
    Vec3 ref, x;
    // The null pointer stands where the getter would return the flange slope, which is not asked
    // for; the entity gets an unset angle in its place.
    if (!GetUShapeParams(&b, &d, &tw, &tf, &rf, &re, nullptr, &cx, &ref, &x))
        return false;
    out = CreateIfcUShapeProfileDef(exporter.Factory(), Area(), IfcLabel(), exporter.CreateAxis2Placement2D(ref * Scale, x),
                                    IfcPositiveLengthMeasure(d * Scale), IfcPositiveLengthMeasure(b * Scale),
                                    IfcPositiveLengthMeasure(tw * Scale), IfcPositiveLengthMeasure(tf * Scale),
                                    Optional(rf, Scale), Optional(re, Scale), IfcPlaneAngleMeasure(), Optional(cx, Scale));
    return out.IsValid();
}

bool CurveEvaluator::WriteIfcTShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    double b = 0, d = 0, tw = 0, tf = 0, rf = 0, re = 0, rw = 0, cy = 0;
    Vec3 ref, x;
    if (!GetTShapeParams(&b, &d, &tw, &tf, &rf, &re, &rw, nullptr, nullptr, &cy, &ref, &x))
        return false;
    // The two unset angles are the slopes of web and flange, matching the two null pointers given
    // to the getter. The centre of gravity offset is the one in y here, where the U shape has the
    // one in x.
    out = CreateIfcTShapeProfileDef(exporter.Factory(), Area(), IfcLabel(), exporter.CreateAxis2Placement2D(ref * Scale, x),
                                    IfcPositiveLengthMeasure(d * Scale), IfcPositiveLengthMeasure(b * Scale),
                                    IfcPositiveLengthMeasure(tw * Scale), IfcPositiveLengthMeasure(tf * Scale),
                                    Optional(rf, Scale), Optional(re, Scale), Optional(rw, Scale), IfcPlaneAngleMeasure(),
                                    IfcPlaneAngleMeasure(), Optional(cy, Scale));
    return out.IsValid();
}

bool CurveEvaluator::WriteIfcCShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) {
    double w = 0, d = 0, t = 0, g = 0, r = 0, cx = 0;
    Vec3 ref, x;
    if (!GetCShapeParams(&w, &d, &t, &g, &r, &cx, &ref, &x))
        return false;
    // CentreOfGravityInX is required: an outline whose x offset was never stored takes half its width, the
    // offset that the readers and shape builders store for a C shape.
    const double centreOfGravityX = cx > kGeomEps ? cx : w / 2;
    // The centre of gravity goes in without Optional, so it is always set: a width of 80 with no
    // stored offset gives 40, written as 0.04 at Scale 0.001. The inner fillet radius may still be
    // left out.
    out = CreateIfcCShapeProfileDef(exporter.Factory(), Area(), IfcLabel(), exporter.CreateAxis2Placement2D(ref * Scale, x),
                                    IfcPositiveLengthMeasure(d * Scale), IfcPositiveLengthMeasure(w * Scale),
                                    IfcPositiveLengthMeasure(t * Scale), IfcPositiveLengthMeasure(g * Scale),
                                    Optional(r, Scale), IfcPositiveLengthMeasure(centreOfGravityX * Scale));
    return out.IsValid();
}

bool CurveEvaluator::WriteIfcCraneRailFShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    double w = 0, h = 0, tw = 0, r = 0, b1 = 0, b2 = 0, h2 = 0, h3 = 0, cy = 0;
    Vec3 ref, x;
    if (!GetCraneRailFParams(&w, &h, &tw, &r, &b1, &b2, &h2, &h3, &cy, &ref, &x))
        return false;
    // For the required dimensions: unlike Optional it sets the value whatever it is, so a zero is
    // passed on and not turned into an unset attribute.
    auto length = [this](double v) { return IfcPositiveLengthMeasure(v * Scale); };
    // The entity's order is height, head width, radius, the two head depths, web thickness, the
    // two base depths and the centre of gravity in y, which is not the getter's order.
    out = CreateIfcCraneRailFShapeProfileDef(exporter.Factory(), Area(), IfcLabel(),
                                             exporter.CreateAxis2Placement2D(ref * Scale, x), length(h), length(w),
                                             Optional(r, Scale), length(h2), length(h3), length(tw), length(b1),
                                             length(b2), Optional(cy, Scale));
    return out.IsValid();
}

bool CurveEvaluator::WriteIfcCraneRailAShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const {
    double w2 = 0, h = 0, w = 0, tw = 0, r = 0, w4 = 0, b1 = 0, b2 = 0, b3 = 0, h2 = 0, h3 = 0, cy = 0;
    Vec3 ref, x;
    if (!GetCraneRailAParams(&w2, &h, &w, &tw, &r, &w4, &b1, &b2, &b3, &h2, &h3, &cy, &ref, &x))
        return false;
    auto length = [this](double v) { return IfcPositiveLengthMeasure(v * Scale); };
    // Here w2 is the width of the base and w that of the head, so w2 follows the height and w
    // comes only after the radius. Radius and centre of gravity may be absent, the other lengths
    // are set in any case.
    out = CreateIfcCraneRailAShapeProfileDef(exporter.Factory(), Area(), IfcLabel(),
                                             exporter.CreateAxis2Placement2D(ref * Scale, x), length(h), length(w2),
                                             Optional(r, Scale), length(w), length(h2), length(h3), length(tw),
                                             length(w4), length(b1), length(b2), length(b3), Optional(cy, Scale));
    return out.IsValid();
}

} // namespace geo
