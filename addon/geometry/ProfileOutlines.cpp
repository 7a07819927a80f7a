// Outlines of parametric profiles.
#include "geometry/ProfileOutlines.h"

#include "geometry/PolygonMeasures.h"
#include "geometry/ProfileKinds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace geo {

namespace {

constexpr double kFlangeEndEps = 1e-12; // a flange end vertex needs the thickness to exceed the radius by this

// Appends vertices and arc records to one contour.
class Outline {
public:
    // The count at construction marks where this outline begins, so Close finds the right vertex
    // even if the contour already held points. Construct it after clearing and before the first
    // Point.
    explicit Outline(CurveEvaluator& c) : c_(c), first_(c.Points.GetCount()) {}
    void Point(double x, double y) { c_.Points.Push(Vec3{x, y, 0}); }
    // The arc runs from the point appended last to this one, so a Point or Arc must come before
    // it. A positive angle sweeps counter-clockwise: a quarter turn from (0, -r) to (r, 0) bulges
    // to the lower right.
    void Arc(double x, double y, double angle) {
        Point(x, y);
        const int32_t to = c_.Points.GetCount() - 1;
        c_.Arcs.Push(CurveArc{to - 1, to, angle});
    }
    // Appends the outline's first vertex again; with an arc, the closing segment is that arc.
    void Close() { c_.Points.Push(c_.Points.At(first_)); }
    // The closing vertex must be appended first, because the arc record refers to it by index.
    void CloseWithArc(double angle) {
        Close();
        const int32_t to = c_.Points.GetCount() - 1;
        c_.Arcs.Push(CurveArc{to - 1, to, angle});
    }

private:
    CurveEvaluator& c_;
    int32_t first_;
};

// Accessors read fixed vertex numbers counted from the start of the contour, so points left from
// an earlier shape would shift every one of them.
void Empty(CurveEvaluator& c) { c.ClearPoints(); }

// A radius at or below the tolerance counts as none: the corner stays sharp and gets no arc
// record.
bool Present(double radius) { return radius > kProfileRadiusEps; }

} // namespace

// Counter-clockwise from the lower left corner, centred on the origin. The first edge is the width
// and the second the depth, the order in which GetRectangleParams reports its two sides.
void MakeRectangle(CurveEvaluator& c, double width, double depth) {
    Empty(c);
    c.ProfileKind = kProfileRectangle;
    Outline o(c);
    o.Point(-width / 2, -depth / 2);
    o.Point(width / 2, -depth / 2);
    o.Point(width / 2, depth / 2);
    o.Point(-width / 2, depth / 2);
    o.Close();
}

// Draws ring and hole as one contour: the outer rectangle counter-clockwise, a step inwards, the
// inner one clockwise, and the same step back. For 10 by 6 with wall 1, the signed area is 60 - 32
// = 28, as the step is walked both ways and cancels. The fillet arguments do not affect the
// outline, whose corners are sharp.
void MakeRectangleHollow(CurveEvaluator& c, double width, double depth, double wall, double /*innerFillet*/,
                         double /*outerFillet*/) {
    Empty(c);
    c.Params[kSlotWidth] = width;
    c.Params[kSlotDepth] = depth;
    c.Params[kSlotThickness] = wall;
    const double x = width / 2, y = depth / 2;
    Outline o(c);
    o.Point(-x, -y);
    o.Point(x, -y);
    o.Point(x, y);
    o.Point(-x, y);
    o.Point(-x, -y);
    o.Point(wall - x, wall - y);
    o.Point(wall - x, y - wall);
    o.Point(x - wall, y - wall);
    o.Point(x - wall, wall - y);
    // The inner loop has to return to its own first corner before the step outwards; otherwise the
    // two connecting segments would not coincide.
    o.Point(wall - x, wall - y);
    o.Point(-x, -y);
    c.Centre = (c.Points.At(0) + c.Points.At(2)) * 0.5;
    c.RefDirection = Vec3{1, 0, 0};
}

// Four quarter arcs make 5 points and 4 arc records. Starting at the bottom puts vertex 2 at the
// top, so the midpoint of vertices 0 and 2 is the centre.
void MakeCircle(CurveEvaluator& c, double diameter) {
    Empty(c);
    c.ProfileKind = kProfileCircle;
    c.Params[kSlotDepth] = diameter;
    const double r = diameter / 2;
    Outline o(c);
    o.Point(0, -r);
    o.Arc(r, 0, kHalfPi);
    o.Arc(0, r, kHalfPi);
    o.Arc(-r, 0, kHalfPi);
    o.CloseWithArc(kHalfPi);
    c.Centre = (c.Points.At(0) + c.Points.At(2)) * 0.5;
    c.RefDirection = Vec3{1, 0, 0};
}

// One contour again: the outer circle counter-clockwise, a straight step inwards, and the inner
// circle clockwise with negative sweeps. Diameter 100 and wall 10 give radii 50 and 40. The wall
// must be smaller than the radius for the inner circle to keep a positive radius.
void MakeCircleHollow(CurveEvaluator& c, double diameter, double wall) {
    Empty(c);
    c.ProfileKind = kProfileCircleHollow;
    c.Params[kSlotDepth] = diameter;
    c.Params[kSlotThickness] = wall;
    c.Params[kSlotOffsetX] = diameter / 2;
    c.Params[kSlotOffsetY] = diameter / 2;
    const double r = diameter / 2, ri = r - wall;
    Outline o(c);
    o.Point(0, -r);
    o.Arc(r, 0, kHalfPi);
    o.Arc(0, r, kHalfPi);
    o.Arc(-r, 0, kHalfPi);
    o.Arc(0, -r, kHalfPi);
    // This step and the one back at the end are plain points without arc records, so the segments
    // between the two circles stay straight.
    o.Point(0, -ri);
    o.Arc(-ri, 0, -kHalfPi);
    o.Arc(0, ri, -kHalfPi);
    o.Arc(ri, 0, -kHalfPi);
    o.Arc(0, -ri, -kHalfPi);
    o.Point(0, -r);
    c.Centre = Vec3{-diameter / 2, -diameter / 2, 0};
    c.RefDirection = Vec3{1, 0, 0};
}

// Vertices are spaced evenly in the parameter t, not along the curve, and joined by straight
// segments, since the arc records describe circular arcs only. Vertex 0 lies at (semiAxis1, 0),
// where GetEllipseParams expects the end of the first axis.
void MakeEllipse(CurveEvaluator& c, double semiAxis1, double semiAxis2) {
    Outline o(c);
    for (int32_t k = 0; k < kEllipseOutlineVertices; ++k) {
        const double t = k * kTwoPi / kEllipseOutlineVertices;
        o.Point(semiAxis1 * std::cos(t), semiAxis2 * std::sin(t));
    }
    o.Close();
}

// Starts at the bottom right corner and runs counter-clockwise, the order GetTrapeziumParams
// depends on. topOffset is measured from the bottom left corner: bottom 20, top 8 and offset 3 put
// the top edge between x = -7 and x = 1.
void MakeTrapezium(CurveEvaluator& c, double bottomWidth, double topWidth, double height, double topOffset) {
    Outline o(c);
    o.Point(bottomWidth / 2, -height / 2);
    o.Point(topOffset + topWidth - bottomWidth / 2, height / 2);
    o.Point(topOffset - bottomWidth / 2, height / 2);
    o.Point(-bottomWidth / 2, -height / 2);
    o.Close();
}

// The fillet is used as given, so web / 2 + fillet must stay within width / 2 for the outline not
// to cross itself.
void MakeIShape(CurveEvaluator& c, double width, double depth, double web, double flange, double fillet) {
    c.ProfileKind = kProfileIShape;
    c.Params[kSlotWidth] = width;
    c.Params[kSlotDepth] = depth;
    c.Params[kSlotThickness] = web;
    c.Params[kSlotFlangeThickness] = flange;
    c.Params[kSlotFilletRadius] = fillet;
    const bool withFillet = Present(fillet);
    // The lower right quarter, then mirrored in y and in x.
    std::vector<Vec3> quarter{{width / 2, -depth / 2, 0}, {width / 2, flange - depth / 2, 0},
                              {web / 2 + fillet, flange - depth / 2, 0}};
    // With width 100, depth 200, web 10, flange 15 and fillet 12, the quarter is (50, -100), (50,
    // -85), (17, -85), (5, -73). Without a fillet the third point is already the corner at the
    // web.
    if (withFillet)
        quarter.push_back({web / 2, flange + fillet - depth / 2, 0});
    std::vector<Vec3> half = quarter;
    // Walking backwards through the quarter keeps the mirrored points in outline order, so the
    // result runs on counter-clockwise. The same holds for the second mirroring below.
    for (auto it = quarter.rbegin(); it != quarter.rend(); ++it)
        half.push_back({it->x, -it->y, 0});
    std::vector<Vec3> all = half;
    for (auto it = half.rbegin(); it != half.rend(); ++it)
        all.push_back({-it->x, it->y, 0});
    for (const Vec3& p : all)
        c.Points.Push(p);
    c.Points.Push(all.front());
    // With fillets there are 4, 8 and then 16 vertices, and the fillets start at 2 and 4 on the
    // right and at 10 and 12 on the left. The sweeps are negative because these corners are
    // concave in a counter-clockwise outline. A change to the quarter's points must change these
    // indices too.
    if (withFillet)
        for (int32_t from : {2, 4, 10, 12})
            c.Arcs.Push(CurveArc{from, from + 1, -kHalfPi});
}

// Takes depth before width. The slots keep the radii as requested, while the outline uses the
// limited re and rf below.
void MakeLShape(CurveEvaluator& c, double depth, double width, double thickness, double fillet, double edge,
                double /*legSlope*/, double offsetX, double offsetY) {
    c.ProfileKind = kProfileLShape;
    c.Params[kSlotWidth] = width;
    c.Params[kSlotDepth] = depth;
    c.Params[kSlotThickness] = thickness;
    c.Params[kSlotFilletRadius] = fillet;
    c.Params[kSlotEdgeRadius] = edge;
    c.Params[kSlotOffsetX] = offsetX;
    c.Params[kSlotOffsetY] = offsetY;
    const bool hasFillet = Present(fillet), hasEdge = Present(edge);
    // The edge radius cannot exceed the thickness of the leg whose end it rounds.
    double re = hasEdge ? std::min(edge, thickness) : 0.0;
    // The fillet must fit beside the edge rounding on both legs. With depth 100, width 60,
    // thickness 10, edge 5 and fillet 50, the legs leave 85 and 45, so rf is 45. The outer max
    // keeps it from going negative on short legs.
    double rf = hasFillet ? std::max(0.0, std::min(fillet, std::min(depth - thickness - re, width - thickness - re)))
                          : 0.0;
    const double ex = offsetX, ey = offsetY, t = thickness;
    Outline o(c);
    // The offsets shift the outer corner of the legs to (-ex, -ey), so the origin of the outline
    // lies at the given offsets from that corner.
    o.Point(-ex, -ey);
    o.Point(width - ex, -ey);
    // When the rounding takes up the whole thickness, the arc begins or ends at the leg's outer
    // corner itself, and a separate end vertex would repeat it.
    const bool edgeEnds = t - re > kFlangeEndEps;
    if (edgeEnds)
        o.Point(width - ex, t - re - ey);
    if (hasEdge)
        o.Arc(width - re - ex, t - ey, kHalfPi);
    o.Point(t + rf - ex, t - ey);
    if (hasFillet)
        o.Arc(t - ex, t + rf - ey, -kHalfPi);
    o.Point(t - ex, depth - re - ey);
    if (hasEdge)
        o.Arc(t - re - ex, depth - ey, kHalfPi);
    if (edgeEnds)
        o.Point(-ex, depth - ey);
    o.Close();
}

// Runs clockwise from the upper right corner, so convex edge roundings have negative sweeps and
// the concave fillets positive ones, the reverse of the L shape. The foot of the web lies at y =
// -offsetY.
void MakeTShape(CurveEvaluator& c, double depth, double flangeWidth, double web, double flange, double fillet,
                double flangeEdge, double webEdge, double /*webSlope*/, double /*flangeSlope*/, double offsetY) {
    c.ProfileKind = kProfileTShape;
    c.Params[kSlotWidth] = flangeWidth;
    c.Params[kSlotDepth] = depth;
    c.Params[kSlotThickness] = web;
    c.Params[kSlotFlangeThickness] = flange;
    c.Params[kSlotFilletRadius] = fillet;
    c.Params[kSlotEdgeRadius] = flangeEdge;
    c.Params[kSlotWebEdgeRadius] = webEdge;
    c.Params[kSlotOffsetX] = flangeWidth / 2;
    c.Params[kSlotOffsetY] = offsetY;
    const bool hasFillet = Present(fillet), hasEdge = Present(flangeEdge), hasWebEdge = Present(webEdge);
    const double B = flangeWidth, D = depth, tw = web, tf = flange, e = offsetY;
    // Half the web is the most each lower edge can take, as both roundings share its width: a web
    // of 10 limits a radius of 8 to 5.
    double rw = hasWebEdge ? std::min(webEdge, tw / 2) : 0.0;
    double re = hasEdge ? std::min(flangeEdge, tf) : 0.0;
    double rf = hasFillet ? std::min(std::min(fillet, D - tf), B - tw - re) : 0.0;
    const bool flangeEnds = tf - re > kFlangeEndEps;
    Outline o(c);
    o.Point(B / 2, D - e);
    if (flangeEnds)
        o.Point(B / 2, D - tf + re - e);
    if (hasEdge)
        o.Arc(B / 2 - re, D - tf - e, -kHalfPi);
    o.Point(tw / 2 + rf, D - tf - e);
    if (hasFillet)
        o.Arc(tw / 2, D - tf - rf - e, kHalfPi);
    o.Point(tw / 2, rw - e);
    if (hasWebEdge)
        o.Arc(tw / 2 - rw, -e, -kHalfPi);
    // When both web roundings meet in the middle, the first arc has already ended at the start of
    // the second, and this vertex would be a duplicate.
    if (rw + kFlangeEndEps < tw / 2)
        o.Point(rw - tw / 2, -e);
    if (hasWebEdge)
        o.Arc(-tw / 2, rw - e, -kHalfPi);
    o.Point(-tw / 2, D - tf - rf - e);
    if (hasFillet)
        o.Arc(-tw / 2 - rf, D - tf - e, kHalfPi);
    o.Point(re - B / 2, D - tf - e);
    if (hasEdge)
        o.Arc(-B / 2, D - tf + re - e, -kHalfPi);
    if (flangeEnds)
        o.Point(-B / 2, D - e);
    o.Close();
}

// Runs clockwise from the back of the web at the top. The back lies at x = -offsetX, and the
// section is centred in y, which is why the y offset slot gets half the depth.
void MakeUShape(CurveEvaluator& c, double depth, double flangeWidth, double web, double flange, double fillet,
                double edge, double /*flangeSlope*/, double offsetX) {
    c.ProfileKind = kProfileUShape;
    c.Params[kSlotWidth] = flangeWidth;
    c.Params[kSlotDepth] = depth;
    c.Params[kSlotThickness] = web;
    c.Params[kSlotFlangeThickness] = flange;
    c.Params[kSlotFilletRadius] = fillet;
    c.Params[kSlotEdgeRadius] = edge;
    c.Params[kSlotOffsetX] = offsetX;
    c.Params[kSlotOffsetY] = depth / 2;
    const bool hasFillet = Present(fillet), hasEdge = Present(edge);
    const double B = flangeWidth, D = depth, tw = web, tf = flange, e = offsetX;
    double re = hasEdge ? std::min(edge, tf) : 0.0;
    // Half the depth less the flange leaves room for two fillets on the inner web face, and the
    // flange must hold the fillet and the edge rounding. Depth 100, width 40, web 8, flange 10,
    // edge 5 and fillet 60 allow 40 and 27, so rf is 27.
    double rf = hasFillet ? std::min(std::min(fillet, D / 2 - tf), B - tw - re) : 0.0;
    const bool flangeEnds = tf - re > kFlangeEndEps;
    Outline o(c);
    o.Point(-e, D / 2);
    o.Point(B - e, D / 2);
    if (flangeEnds)
        o.Point(B - e, D / 2 - tf + re);
    if (hasEdge)
        o.Arc(B - re - e, D / 2 - tf, -kHalfPi);
    o.Point(tw + rf - e, D / 2 - tf);
    if (hasFillet)
        o.Arc(tw - e, D / 2 - tf - rf, kHalfPi);
    // The inner web face runs down to the start of the lower fillet; from here on, the vertices
    // mirror the upper half in reverse order.
    o.Point(tw - e, tf + rf - D / 2);
    if (hasFillet)
        o.Arc(tw + rf - e, tf - D / 2, kHalfPi);
    o.Point(B - re - e, tf - D / 2);
    if (hasEdge)
        o.Arc(B - e, tf - re - D / 2, -kHalfPi);
    if (flangeEnds)
        o.Point(B - e, -D / 2);
    o.Point(-e, -D / 2);
    o.Close();
}

// The web is centred on the origin and each flange width counts from the far face of the web. With
// flange width 50 and web 6, the lower flange ends at x = 47 and the upper one at -47.
void MakeZShape(CurveEvaluator& c, double depth, double flangeWidth, double web, double flange, double fillet,
                double edge) {
    c.ProfileKind = kProfileZShape;
    c.Params[kSlotWidth] = flangeWidth;
    c.Params[kSlotDepth] = depth;
    c.Params[kSlotThickness] = web;
    c.Params[kSlotFlangeThickness] = flange;
    c.Params[kSlotFilletRadius] = fillet;
    c.Params[kSlotOffsetX] = flangeWidth / 2;
    c.Params[kSlotOffsetY] = depth / 2;
    const bool hasFillet = Present(fillet), hasEdge = Present(edge);
    const double B = flangeWidth, D = depth, tw = web, tf = flange;
    double re = hasEdge ? std::min(edge, tf) : 0.0;
    double rf = hasFillet ? std::min(std::min(fillet, D / 2 - tf), B - tw - re) : 0.0;
    const bool flangeEnds = tf - re > kFlangeEndEps;
    Outline o(c);
    o.Point(tw / 2, D / 2);
    o.Point(tw / 2, tf + rf - D / 2);
    if (hasFillet)
        o.Arc(tw / 2 + rf, tf - D / 2, kHalfPi);
    o.Point(B - tw / 2 - re, tf - D / 2);
    if (hasEdge)
        o.Arc(B - tw / 2, tf - re - D / 2, -kHalfPi);
    if (flangeEnds)
        o.Point(B - tw / 2, -D / 2);
    // From here the outline repeats the vertices above with both coordinates negated. A half turn
    // preserves the sense of rotation, so the arcs keep the same signs.
    o.Point(-tw / 2, -D / 2);
    o.Point(-tw / 2, D / 2 - tf - rf);
    if (hasFillet)
        o.Arc(-tw / 2 - rf, D / 2 - tf, kHalfPi);
    o.Point(tw / 2 - B + re, D / 2 - tf);
    if (hasEdge)
        o.Arc(tw / 2 - B, D / 2 - tf + re, -kHalfPi);
    if (flangeEnds)
        o.Point(tw / 2 - B, D / 2);
    o.Close();
}

void MakeCShape(CurveEvaluator& c, double depth, double width, double wall, double girth, double innerFillet,
                double offsetX) {
    // The inner radius is limited by the girth, and one within the tolerance becomes exactly zero,
    // so that the sharp inner corners are not shifted by a tiny remainder.
    double ri = std::min(innerFillet, girth);
    if (ri <= kProfileRadiusEps)
        ri = 0;
    const bool hasFillet = ri > 0;
    // The outer radius is the inner one plus the wall, which gives both bends a common centre and
    // the wall a constant thickness: wall 2 and inner radius 3 give 5. Without an inner fillet the
    // outer corners are still rounded by the wall thickness, so their arcs are unconditional.
    const double D = depth, W = width, t = wall, G = girth, e = offsetX, ro = ri + t;
    Outline o(c);
    // Vertex 0 must stay on the right side and vertex 3 on the left at equal height, since
    // GetCShapeParams measures the width between them.
    o.Point(W - e, D / 2 - ro);
    o.Arc(W - ro - e, D / 2, kHalfPi);
    o.Point(ro - e, D / 2);
    o.Arc(-e, D / 2 - ro, kHalfPi);
    o.Point(-e, ro - D / 2);
    o.Arc(ro - e, -D / 2, kHalfPi);
    o.Point(W - ro - e, -D / 2);
    o.Arc(W - e, ro - D / 2, kHalfPi);
    o.Point(W - e, G - D / 2);
    // Here the outline turns round the end of the lower lip and follows the inside of the wall
    // back, so the remaining bends are concave and sweep negatively.
    o.Point(W - t - e, G - D / 2);
    o.Point(W - t - e, t + ri - D / 2);
    if (hasFillet)
        o.Arc(W - t - ri - e, t - D / 2, -kHalfPi);
    o.Point(t + ri - e, t - D / 2);
    if (hasFillet)
        o.Arc(t - e, t + ri - D / 2, -kHalfPi);
    o.Point(t - e, D / 2 - t - ri);
    if (hasFillet)
        o.Arc(t + ri - e, D / 2 - t, -kHalfPi);
    o.Point(W - t - ri - e, D / 2 - t);
    if (hasFillet)
        o.Arc(W - t - e, D / 2 - t - ri, -kHalfPi);
    o.Point(W - t - e, D / 2 - G);
    o.Point(W - e, D / 2 - G);
    o.Close();
}

// Runs counter-clockwise from the lower right corner, up the right side and down the left. Base
// depths are measured upwards from the bottom and head depths downwards from the top: height 80
// with head depth 30 puts that vertex at 50 - offsetY.
void MakeCraneRailF(CurveEvaluator& c, double height, double headWidth, double radius, double headDepth2,
                    double headDepth3, double web, double baseDepth1, double baseDepth2, double offsetY) {
    c.ProfileKind = kProfileCraneRailF;
    c.Params[kSlotDepth] = height;
    c.Params[kSlotThickness] = web;
    c.Params[kSlotHeadDepth2] = headDepth2;
    c.Params[kSlotHeadDepth3] = headDepth3;
    c.Params[kSlotBaseDepth1] = baseDepth1;
    c.Params[kSlotBaseDepth2] = baseDepth2;
    c.Params[kSlotOffsetX] = headWidth / 2;
    c.Params[kSlotOffsetY] = offsetY;
    const bool hasRadius = Present(radius);
    // The head's rounding is limited to half its width, so both corners fit, and to the height of
    // its straight side.
    double R = std::min(std::min(radius, headWidth / 2), headDepth3);
    if (R <= kProfileRadiusEps)
        R = 0;
    const double H = height, W = headWidth, tw = web, e = offsetY;
    Outline o(c);
    o.Point(W / 2, -e);
    o.Point(W / 2, baseDepth1 - e);
    o.Point(tw / 2, baseDepth2 - e);
    o.Point(tw / 2, H - headDepth2 - e);
    o.Point(W / 2, H - headDepth3 - e);
    o.Point(W / 2, H - R - e);
    if (hasRadius)
        o.Arc(W / 2 - R, H - e, kHalfPi);
    o.Point(R - W / 2, H - e);
    if (hasRadius)
        o.Arc(-W / 2, H - R - e, kHalfPi);
    o.Point(-W / 2, H - headDepth3 - e);
    o.Point(-tw / 2, H - headDepth2 - e);
    o.Point(-tw / 2, baseDepth2 - e);
    o.Point(-W / 2, baseDepth1 - e);
    o.Point(-W / 2, -e);
    o.Close();
}

// Follows the same course as rail F, but base and head have separate widths and the base has one
// more vertex on each side, at baseWidth4 and baseDepth3.
void MakeCraneRailA(CurveEvaluator& c, double height, double baseWidth2, double radius, double headWidth,
                    double headDepth2, double headDepth3, double web, double baseWidth4, double baseDepth1,
                    double baseDepth2, double baseDepth3, double offsetY) {
    c.ProfileKind = kProfileCraneRailA;
    c.Params[kSlotDepth] = height;
    c.Params[kSlotEdgeRadius] = radius;
    c.Params[kSlotThickness] = web;
    c.Params[kSlotBaseDepth1] = baseDepth1;
    c.Params[kSlotBaseDepth2] = baseDepth2;
    c.Params[kSlotHeadDepth2] = headDepth2;
    c.Params[kSlotHeadDepth3] = headDepth3;
    c.Params[kSlotBaseDepth3] = baseDepth3;
    c.Params[kSlotHeadWidth] = headWidth;
    c.Params[kSlotBaseWidth4] = baseWidth4;
    c.Params[kSlotOffsetX] = baseWidth2 / 2;
    c.Params[kSlotOffsetY] = offsetY;
    const bool hasRadius = Present(radius);
    double R = std::min(std::min(radius, baseWidth2 / 2), headDepth3);
    if (R <= kProfileRadiusEps)
        R = 0;
    const double H = height, W = headWidth, tw = web, e = offsetY;
    Outline o(c);
    // CraneRailAxisX relies on this vertex coming first and on the lower left corner being the
    // last one before the closing point.
    o.Point(baseWidth2 / 2, -e);
    o.Point(baseWidth2 / 2, baseDepth1 - e);
    o.Point(baseWidth4 / 2, baseDepth3 - e);
    o.Point(tw / 2, baseDepth2 - e);
    o.Point(tw / 2, H - headDepth2 - e);
    o.Point(W / 2, H - headDepth3 - e);
    o.Point(W / 2, H - R - e);
    if (hasRadius)
        o.Arc(W / 2 - R, H - e, kHalfPi);
    o.Point(R - W / 2, H - e);
    if (hasRadius)
        o.Arc(-W / 2, H - R - e, kHalfPi);
    o.Point(-W / 2, H - headDepth3 - e);
    o.Point(-tw / 2, H - headDepth2 - e);
    o.Point(-tw / 2, baseDepth2 - e);
    o.Point(-baseWidth4 / 2, baseDepth3 - e);
    o.Point(-baseWidth2 / 2, baseDepth1 - e);
    o.Point(-baseWidth2 / 2, -e);
    o.Close();
}

} // namespace geo

namespace geo {

namespace {

constexpr double kExpandedArcStep = 0.08726646259971647; // pi/36: points of an arc that loses its circle
constexpr double kMaxExpandedArcPieces = 720;             // bounds the points of an arc of any sweep

} // namespace

// Rebuilds the point list with the curved segments broken into short straight ones. The original
// vertices are all kept, in order.
void ReplaceArcsByPoints(CurveEvaluator& c) {
    const int32_t n = c.Points.GetCount();
    // Indexing arcs by starting point avoids a search of the arc list for each segment. The value
    // -1 marks a straight segment.
    std::vector<int32_t> arcFrom(size_t(n > 0 ? n : 0), -1); // the arc of the segment from each point
    for (int32_t a = 0; a < c.Arcs.GetCount(); ++a) {
        const CurveArc& arc = c.Arcs.At(a);
        // Only arcs between consecutive points of the list are taken, and if several name the same
        // segment the first one wins.
        if (arc.From >= 0 && arc.From + 1 < n && arc.To == arc.From + 1 && arcFrom[size_t(arc.From)] < 0)
            arcFrom[size_t(arc.From)] = a;
    }
    PointList points;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t a = i > 0 ? arcFrom[size_t(i - 1)] : -1;
        if (a >= 0) {
            const double sweep = c.Arcs.At(a).Angle;
            // The step is 5 degrees until a sweep exceeds 720 such steps, or ten full turns;
            // beyond that it grows with the sweep. The ends are left out because the loop pushes
            // each original vertex itself.
            AppendArcPoints(c.Points.At(i - 1), c.Points.At(i), sweep,
                            std::max(kExpandedArcStep, std::fabs(sweep) / kMaxExpandedArcPieces), &points, false);
        }
        points.Push(c.Points.At(i));
    }
    // The loop above still reads the old points and arcs, so the contour can be cleared only once
    // the new list is complete.
    c.ClearPoints();
    for (int32_t k = 0; k < points.GetCount(); ++k)
        c.Points.Push(points.At(k));
}

bool ApplyCartesianTransformation(CurveEvaluator& c, const Vec3& axis1, const Vec3& axis2, const Vec3& origin,
                                  const Vec3& scales) {
    // Only the x and y scales matter to a flat outline. If they are equal, circles stay circles
    // and the arc records can be kept.
    bool uniform = std::fabs(scales.x - scales.y) <= kGeomEps;
    bool mirrors = false;
    // For perpendicular unit axes in the plane this is 1 when they keep the sense of rotation and
    // -1 when they mirror.
    const double z = Cross(axis1, axis2).z;
    if (std::fabs(z - 1.0) >= kGeomEps) {
        if (std::fabs(z + 1.0) < kGeomEps)
            mirrors = true;
        else
            uniform = true;
    }
    // The slots are not recalculated, so a parametric kind gives way to the transformed one, even
    // for a mere shift. Accessors that require their own kind then refuse the contour.
    if (c.ProfileKind != kProfileArbitrary && c.ProfileKind != kProfileTransformed)
        c.ProfileKind = kProfileTransformed;
    bool hasArcs = c.Arcs.GetCount() > 0;
    // This must precede the mapping below, while the arcs are still circular: scales of 2 and 1
    // would turn a radius of 10 into semi-axes of 20 and 10.
    if (hasArcs && !uniform) {
        // Unequal scales make circular arcs elliptical: the arcs become runs of points, which the map takes.
        ReplaceArcsByPoints(c);
        hasArcs = false;
    }
    for (int32_t k = 0; k < c.Points.GetCount(); ++k) {
        Vec3& p = c.Points.At(k);
        // Scaling comes first, then the axes, then the shift. With scales of 2, axes (0, 1) and
        // (-1, 0) and origin (5, 0), the point (3, 1) maps to (5 - 2, 6) = (3, 6).
        p = origin + axis1 * (scales.x * p.x) + axis2 * (scales.y * p.y);
        // Whatever z the origin or the axes bring in is dropped, so the outline stays in its
        // plane.
        p.z = 0;
    }
    // Mirroring reverses the sense of each arc while its end points keep their order. Mirrored in
    // y, the quarter from (0, -r) to (r, 0) runs from (0, r) to (r, 0), which is clockwise, so +90
    // degrees becomes -90.
    if (hasArcs && mirrors)
        for (int32_t k = 0; k < c.Arcs.GetCount(); ++k)
            c.Arcs.At(k).Angle = -c.Arcs.At(k).Angle;
    return true;
}

} // namespace geo
