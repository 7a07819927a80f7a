// The profile-kind accessors of CurveEvaluator: the dimensions of a parameterized profile handed out from the
// contour's slots, the rectangle, trapezium, ellipse and circle tests on its outline, and the wall-section fit.
#include "geometry/CurveEvaluator.h"

#include "geometry/PolygonMeasures.h"

#include <cmath>

namespace geo {

namespace {

// Vertex i, or the origin for an outline too short to have it.
Vec3 Vertex(const CurveEvaluator& c, int32_t i) {
    // Several accessors check only the profile kind before they read fixed vertex numbers, so an
    // outline shorter than they expect yields the origin here instead of an index past the end.
    return i >= 0 && i < c.Points.GetCount() ? c.Points.At(i) : kOrigin;
}

// A null output is skipped, so a caller passes pointers only for the values it wants. The overload
// for vectors below follows the same rule.
void Put(double* out, double value) {
    if (out)
        *out = value;
}

void Put(Vec3* out, const Vec3& value) {
    if (out)
        *out = value;
}

// The centre of a circle outline: the middle of vertex 0 and the vertex opposite it. Only an even number of
// distinct vertices has one (the four quarter arcs of a made circle, a recognised polygon of even sides); the
// vertices of a polygon of odd sides are evenly spread round the circle, so their mean is its centre.
Vec3 CircleOutlineCentre(const CurveEvaluator& c) {
    // A made circle holds 5 points, of which 4 are distinct, and n / 2 = 2 is the vertex opposite
    // vertex 0. A closed polygon of 12 sides holds 13 points, and n / 2 = 6 is again the opposite
    // one.
    const int32_t n = c.Points.GetCount();
    const bool closed = n > 1 && Distance(c.Points.At(0), c.Points.At(n - 1)) < kGeomEps;
    const int32_t distinct = closed ? n - 1 : n;
    // Outlines with fewer than three distinct vertices also leave here, which keeps the division
    // below away from zero; an empty outline gives the origin.
    if (distinct < 3 || distinct % 2 == 0)
        return (Vertex(c, 0) + Vertex(c, n / 2)) * 0.5;
    // The sum stops before the closing vertex. Counting vertex 0 twice would pull the mean towards
    // it.
    Vec3 sum;
    for (int32_t k = 0; k < distinct; ++k)
        sum = sum + c.Points.At(k);
    return sum * (1.0 / distinct);
}

// The x axis of a crane rail A outline: its base edge, from the base's left corner (the last vertex before the
// one that closes the outline) to its right corner (vertex 0). Vertex 1 lies straight above vertex 0, on the
// base's right side, so the first edge runs along the profile's y axis.
Vec3 CraneRailAxisX(const CurveEvaluator& c) {
    // Stepping back past every vertex that coincides with vertex 0 makes this work whether or not
    // the outline repeats its first point. The walk stops at index 0 at the latest.
    int32_t left = c.Points.GetCount() - 1;
    while (left > 0 && Distance(c.Points.At(left), c.Points.At(0)) < kGeomEps)
        --left;
    return Normalized(Vertex(c, 0) - Vertex(c, left));
}

} // namespace

// Not const, because the width slot is refreshed from the outline. MakeCShape starts at the right
// side below the upper bend and reaches the left side at vertex 3, at the same height, so vertices
// 0 and 3 lie exactly one width apart and also give the x axis.
bool CurveEvaluator::GetCShapeParams(double* width, double* depth, double* wallThickness, double* girth,
                                     double* filletRadius, double* centreOfGravityX, Vec3* refPoint,
                                     Vec3* xDirection) {
    if (ProfileKind != kProfileCShape)
        return false;
    // The width is measured on the outline, which may have been stretched since the slots were filled.
    Params[kSlotWidth] = Distance(Vertex(*this, 0), Vertex(*this, 3));
    Put(width, Params[kSlotWidth]);
    Put(depth, Params[kSlotDepth]);
    Put(wallThickness, Params[kSlotThickness]);
    Put(girth, Params[kSlotGirth]);
    Put(filletRadius, Params[kSlotFilletRadius]);
    Put(centreOfGravityX, Params[kSlotOffsetX]);
    Put(refPoint, Centre);
    Put(xDirection, Normalized(Vertex(*this, 0) - Vertex(*this, 3)));
    return true;
}

// The dimensions are those MakeIShape stored in the slots; the outline is not consulted. A contour
// of another kind returns false before any output is written, so the caller's variables keep their
// values.
bool CurveEvaluator::GetIShapeParams(double* overallWidth, double* overallDepth, double* webThickness,
                                     double* flangeThickness, double* filletRadius, Vec3* refPoint,
                                     Vec3* xDirection) const {
    if (ProfileKind != kProfileIShape)
        return false;
    Put(overallWidth, Params[kSlotWidth]);
    Put(overallDepth, Params[kSlotDepth]);
    Put(webThickness, Params[kSlotThickness]);
    Put(flangeThickness, Params[kSlotFlangeThickness]);
    Put(filletRadius, Params[kSlotFilletRadius]);
    Put(refPoint, Centre);
    Put(xDirection, RefDirection);
    return true;
}

// Both radii are the values passed to MakeLShape, not the possibly smaller ones it draws after
// fitting them into the legs.
bool CurveEvaluator::GetLShapeParams(double* width, double* depth, double* thickness, double* filletRadius,
                                     double* edgeRadius, double* legSlope, double* centreOfGravityX,
                                     double* centreOfGravityY, Vec3* refPoint, Vec3* xDirection) const {
    if (ProfileKind != kProfileLShape)
        return false;
    Put(width, Params[kSlotWidth]);
    Put(depth, Params[kSlotDepth]);
    Put(thickness, Params[kSlotThickness]);
    Put(filletRadius, Params[kSlotFilletRadius]);
    Put(edgeRadius, Params[kSlotEdgeRadius]);
    // MakeLShape ignores its slope argument and draws legs of constant thickness, so the slope
    // that matches the outline is zero.
    Put(legSlope, 0.0);
    Put(centreOfGravityX, Params[kSlotOffsetX]);
    Put(centreOfGravityY, Params[kSlotOffsetY]);
    Put(refPoint, Centre);
    Put(xDirection, RefDirection);
    return true;
}

// The slope output is left unwritten, so a caller that passes a variable for it finds its own
// earlier value there.
bool CurveEvaluator::GetUShapeParams(double* flangeWidth, double* depth, double* webThickness,
                                     double* flangeThickness, double* filletRadius, double* edgeRadius,
                                     double* /*flangeSlope*/, double* centreOfGravityX, Vec3* refPoint,
                                     Vec3* xDirection) const {
    if (ProfileKind != kProfileUShape)
        return false;
    Put(flangeWidth, Params[kSlotWidth]);
    Put(depth, Params[kSlotDepth]);
    Put(webThickness, Params[kSlotThickness]);
    Put(flangeThickness, Params[kSlotFlangeThickness]);
    Put(filletRadius, Params[kSlotFilletRadius]);
    Put(edgeRadius, Params[kSlotEdgeRadius]);
    Put(centreOfGravityX, Params[kSlotOffsetX]);
    Put(refPoint, Centre);
    Put(xDirection, RefDirection);
    return true;
}

// The flange edges use the edge radius slot shared with other kinds, while the web edges have a
// slot of their own. Both slope outputs stay unwritten. Only the y offset is handed out, although
// MakeTShape also stores half the flange width as the x offset.
bool CurveEvaluator::GetTShapeParams(double* flangeWidth, double* depth, double* webThickness,
                                     double* flangeThickness, double* filletRadius, double* flangeEdgeRadius,
                                     double* webEdgeRadius, double* /*webSlope*/, double* /*flangeSlope*/,
                                     double* centreOfGravityY, Vec3* refPoint, Vec3* xDirection) const {
    if (ProfileKind != kProfileTShape)
        return false;
    Put(flangeWidth, Params[kSlotWidth]);
    Put(depth, Params[kSlotDepth]);
    Put(webThickness, Params[kSlotThickness]);
    Put(flangeThickness, Params[kSlotFlangeThickness]);
    Put(filletRadius, Params[kSlotFilletRadius]);
    Put(flangeEdgeRadius, Params[kSlotEdgeRadius]);
    Put(webEdgeRadius, Params[kSlotWebEdgeRadius]);
    Put(centreOfGravityY, Params[kSlotOffsetY]);
    Put(refPoint, Centre);
    Put(xDirection, RefDirection);
    return true;
}

// No centre of gravity is handed out: the outline MakeZShape lays out maps onto itself under a
// half turn about the origin.
bool CurveEvaluator::GetZShapeParams(double* flangeWidth, double* depth, double* webThickness,
                                     double* flangeThickness, double* filletRadius, double* edgeRadius,
                                     Vec3* refPoint, Vec3* xDirection) const {
    if (ProfileKind != kProfileZShape)
        return false;
    Put(flangeWidth, Params[kSlotWidth]);
    Put(depth, Params[kSlotDepth]);
    Put(webThickness, Params[kSlotThickness]);
    Put(flangeThickness, Params[kSlotFlangeThickness]);
    Put(filletRadius, Params[kSlotFilletRadius]);
    Put(edgeRadius, Params[kSlotEdgeRadius]);
    Put(refPoint, Centre);
    Put(xDirection, RefDirection);
    return true;
}

// Both semi-axes are measured on the vertices rather than read from slots, so the exact vertex
// count matters: with any other count, vertices 4, 8 and 12 would not be quarter turns from vertex
// 0.
bool CurveEvaluator::GetEllipseParams(double* semiAxis1, double* semiAxis2, Vec3* refPoint, Vec3* normal,
                                      Vec3* xDirection) const {
    if (ProfileKind != kProfileEllipse || Points.GetCount() != kEllipseOutlinePoints || HasArcs())
        return false;
    // Sixteen vertices: 0 and 8 lie on the first semi-axis, 4 and 12 on the second.
    const Vec3 major = Vertex(*this, 0) - Vertex(*this, 8);
    const Vec3 minor = Vertex(*this, 4) - Vertex(*this, 12);
    Put(semiAxis1, Length(major) / 2.0);
    Put(semiAxis2, Length(minor) / 2.0);
    Put(refPoint, Centre);
    // The normal follows the vertex order: +z for a counter-clockwise outline, -z for a clockwise
    // one.
    Put(normal, Normalized(Cross(Normalized(major), Normalized(minor))));
    Put(xDirection, Normalized(major));
    return true;
}

// Not const, because it also fills both offset slots with the radius. MakeCircle and
// RecognizeCircle store only the diameter, so the offsets are not valid for a circle until this
// has run.
bool CurveEvaluator::GetCircleParams(double* diameter, Vec3* centre) {
    if (ProfileKind != kProfileCircle)
        return false;
    Put(diameter, Params[kSlotDepth]);
    Put(centre, CircleOutlineCentre(*this));
    Params[kSlotOffsetX] = Params[kSlotDepth] / 2.0;
    Params[kSlotOffsetY] = Params[kSlotDepth] / 2.0;
    return true;
}

// Turns an outline that forms a regular polygon into a circle by kind only. The vertices stay as
// they are, which is why CircleOutlineCentre has to cope with both odd and even counts.
bool CurveEvaluator::RecognizeCircle() {
    if (ProfileKind == kProfileCircle)
        return true;
    // The count includes a repeated closing point where there is one. An outline with arcs is
    // refused because its vertices alone do not describe its shape.
    if (Points.GetCount() < kCircleMinPolygonPoints || HasArcs())
        return false;
    Vec3 centre, normal;
    double radius = 0;
    if (!RegularPolygonCircle(Points, centre, normal, radius))
        return false;
    Centre = centre;
    // After this, later calls return at the first test and GetCircleParams accepts the contour. A
    // radius of 5 is stored as a diameter of 10, in the slot that accessor reads.
    ProfileKind = kProfileCircle;
    Params[kSlotDepth] = 2.0 * radius;
    return true;
}

bool CurveEvaluator::GetCircleHollowParams(double* diameter, double* wallThickness, Vec3* centre, Vec3* normal,
                                           Vec3* xDirection) const {
    if (ProfileKind != kProfileCircleHollow)
        return false;
    const Vec3 p0 = Vertex(*this, 0), p1 = Vertex(*this, 1), p2 = Vertex(*this, 2), p3 = Vertex(*this, 3);
    Put(diameter, Params[kSlotDepth]);
    Put(wallThickness, Params[kSlotThickness]);
    // Vertices 0 to 3 are the quarter points of the outer circle, so 0 and 2 end one diameter: (0,
    // -50) and (0, 50) give the centre (0, 0).
    Put(centre, (p0 + p2) * 0.5);
    // The two diameters are perpendicular. For the vertices MakeCircleHollow lays out, (0, -1)
    // crossed with (1, 0) gives +z.
    Put(normal, Normalized(Cross(Normalized(p0 - p2), Normalized(p1 - p3))));
    Put(xDirection, Normalized(p0 - p2));
    return true;
}

bool CurveEvaluator::GetTrapeziumParams(double* bottomXDim, double* topXDim, double* yDim, double* topXOffset,
                                        Vec3* centre, Vec3* xDirection) const {
    if (ProfileKind != kProfileTrapezium || Points.GetCount() != kTrapeziumOutlinePoints || HasArcs())
        return false;
    // Bottom right, top right, top left, bottom left, counter-clockwise.
    const Vec3 p0 = Vertex(*this, 0), p1 = Vertex(*this, 1), p2 = Vertex(*this, 2), p3 = Vertex(*this, 3);
    // Only a bottom edge longer than the top edge by more than kGeomEps passes, so a rectangle is
    // turned down here.
    const double bottom = Distance(p0, p3), top = Distance(p1, p2);
    if (bottom - top <= kGeomEps)
        return false;
    // The trapezium's own axes: x along the bottom edge, y a quarter turn from it towards the top edge. The
    // height and the top edge's offset are measured along them, so that a turned trapezium keeps its shape, and
    // the centre is the middle of its box in those axes (the origin of a trapezium profile).
    const Vec3 x = Normalized(p0 - p3);
    // Turning x by a quarter in the plane takes (1, 0) to (0, 1), which presumes an outline lying
    // in the xy plane.
    const Vec3 y{-x.y, x.x, 0};
    const double height = Dot(p2 - p3, y);
    if (height <= kGeomEps)
        return false;  // clockwise or flat: no trapezium of positive height in these axes
    Put(bottomXDim, bottom);
    Put(topXDim, top);
    Put(yDim, height);
    // The offset runs from the bottom left to the top left corner. With bottom 10, top 6, height 4
    // and offset 1, p3 is (-5, -2) and p2 is (-4, 2); their difference (1, 4) gives back offset 1
    // and height 4, and the centre comes out at (0, 0).
    Put(topXOffset, Dot(p2 - p3, x));
    Put(centre, p3 + x * (bottom / 2) + y * (height / 2));
    Put(xDirection, x);
    return true;
}

bool CurveEvaluator::GetCraneRailAParams(double* baseWidth2, double* overallHeight, double* headWidth,
                                         double* webThickness, double* radius, double* baseWidth4,
                                         double* baseDepth1, double* baseDepth2, double* baseDepth3,
                                         double* headDepth2, double* headDepth3, double* centreOfGravityY,
                                         Vec3* refPoint, Vec3* xDirection) const {
    if (ProfileKind != kProfileCraneRailA)
        return false;
    Put(baseWidth2, Params[kSlotWidth]);
    Put(overallHeight, Params[kSlotDepth]);
    Put(headWidth, Params[kSlotHeadWidth]);
    Put(webThickness, Params[kSlotThickness]);
    Put(radius, Params[kSlotEdgeRadius]);
    Put(baseWidth4, Params[kSlotBaseWidth4]);
    Put(baseDepth1, Params[kSlotBaseDepth1]);
    Put(baseDepth2, Params[kSlotBaseDepth2]);
    Put(baseDepth3, Params[kSlotBaseDepth3]);
    Put(headDepth2, Params[kSlotHeadDepth2]);
    Put(headDepth3, Params[kSlotHeadDepth3]);
    Put(centreOfGravityY, Params[kSlotOffsetY]);
    Put(refPoint, Centre);
    // The x axis is taken from the base edge of the outline, where rail F hands out the stored
    // RefDirection.
    Put(xDirection, CraneRailAxisX(*this));
    return true;
}

// There is no separate base width, because MakeCraneRailF draws the base as wide as the head.
bool CurveEvaluator::GetCraneRailFParams(double* headWidth, double* overallHeight, double* webThickness,
                                         double* radius, double* baseDepth1, double* baseDepth2,
                                         double* headDepth2, double* headDepth3, double* centreOfGravityY,
                                         Vec3* refPoint, Vec3* xDirection) const {
    if (ProfileKind != kProfileCraneRailF)
        return false;
    Put(headWidth, Params[kSlotHeadWidth]);
    Put(overallHeight, Params[kSlotDepth]);
    Put(webThickness, Params[kSlotThickness]);
    Put(radius, Params[kSlotFilletRadius]);
    Put(baseDepth1, Params[kSlotBaseDepth1]);
    Put(baseDepth2, Params[kSlotBaseDepth2]);
    Put(headDepth2, Params[kSlotHeadDepth2]);
    Put(headDepth3, Params[kSlotHeadDepth3]);
    Put(centreOfGravityY, Params[kSlotOffsetY]);
    Put(refPoint, Centre);
    Put(xDirection, RefDirection);
    return true;
}

// The sides are measured on the vertices, since MakeRectangle stores no dimensions in the slots.
// Each test must pass before the kind changes or an output is written, so a refusal leaves
// everything as it was.
bool CurveEvaluator::GetRectangleParams(double* firstSide, double* secondSide, Vec3* centre, Vec3* normal,
                                        Vec3* xDirection) {
    if (HasArcs() || Points.GetCount() != kRectangleOutlinePoints)
        return false;
    const Vec3 p0 = Vertex(*this, 0), p1 = Vertex(*this, 1), p2 = Vertex(*this, 2), p3 = Vertex(*this, 3),
               p4 = Vertex(*this, 4);
    // The fifth point has to close the outline; p4 then stands in for p0 as the end of the fourth
    // side.
    if (Distance(p0, p4) >= kGeomEps)
        return false;
    const Vec3 a = p1 - p0, b = p2 - p1;
    const double la = Length(a), lb = Length(b);
    if (la <= kGeomEps || lb <= kGeomEps)
        return false;
    if (std::fabs(Distance(p2, p3) - la) >= kGeomEps || std::fabs(Distance(p3, p4) - lb) >= kGeomEps)
        return false;
    // The edges are not normalized, so the product grows with both lengths and the angle allowed
    // by the fixed tolerance gets narrower for larger rectangles.
    if (std::fabs(Dot(a, b)) >= kGeomEps)
        return false;
    // An arbitrary outline stays arbitrary even when it happens to be rectangular.
    if (ProfileKind != kProfileRectangle && ProfileKind != kProfileTransformed)
        return false;
    // A rectangle that ApplyCartesianTransformation marked as transformed becomes a rectangle
    // again if its mapped vertices still form one. This is why the method is not const.
    ProfileKind = kProfileRectangle;
    Put(firstSide, la);
    Put(secondSide, lb);
    Put(centre, (p0 + p2) * 0.5);
    Put(normal, Normalized(Cross(a, b)));
    Put(xDirection, Normalized(a));
    return true;
}

bool CurveEvaluator::GetRectangleHollowParams(double* xDim, double* yDim, double* wallThickness,
                                              double* innerFilletRadius, double* outerFilletRadius, Vec3* centre,
                                              Vec3* normal, Vec3* xDirection) const {
    if (ProfileKind != kProfileRectangleHollow)
        return false;
    const Vec3 p0 = Vertex(*this, 0), p1 = Vertex(*this, 1), p2 = Vertex(*this, 2);
    Put(xDim, Params[kSlotWidth]);
    Put(yDim, Params[kSlotDepth]);
    Put(wallThickness, Params[kSlotThickness]);
    Put(innerFilletRadius, Params[kSlotInnerFilletRadius]);
    Put(outerFilletRadius, Params[kSlotOuterFilletRadius]);
    // Vertices 0 and 2 are opposite corners of the outer rectangle, so their midpoint is the
    // centre whatever the wall thickness.
    Put(centre, (p0 + p2) * 0.5);
    Put(normal, Normalized(Cross(p1 - p0, p1 - p2)));
    Put(xDirection, Normalized(p1 - p0));
    return true;
}

// Accepts a triangle (4 points) or a four-sided section (5 points), the first point counted again
// at the end. The corner and both angles are given with x mirrored, while width and height are
// plain lengths.
bool CurveEvaluator::FitToWallPath(double* width, double* height, Vec3* bottomCorner, double* leftAngle,
                                   double* rightAngle) const {
    const int32_t n = Points.GetCount();
    if ((n != 4 && n != 5) || HasArcs())
        return false;
    Vec3 lo = Points.At(0), hi = lo;
    int32_t horizontal = 0;
    for (int32_t i = 0; i < n; ++i) {
        MinMax(Points.At(i), lo, hi);
        if (i + 1 < n && std::fabs(Points.At(i + 1).y - Points.At(i).y) < kGeomEps)
            ++horizontal;
    }
    // Two horizontal sides of a four-sided section, or the one of a triangle.
    if (n - horizontal != 3)
        return false;
    const double sectionHeight = hi.y - lo.y;
    double bottomWidth = 0;
    Vec3 corner, topRight, topLeft;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const Vec3 s = Points.At(i), e = Points.At(i + 1);
        if (std::fabs(e.y - s.y) >= kGeomEps)
            continue;
        // Ordering the ends by x makes the result independent of the direction in which the
        // outline runs.
        const Vec3& right = s.x > e.x ? s : e;
        const Vec3& left = s.x > e.x ? e : s;
        if (std::fabs(s.y - lo.y) < kGeomEps) {
            bottomWidth = std::fabs(e.x - s.x);
            // The sign of x is turned here for the output and turned back below, where the sides
            // are compared.
            corner = Vec3{-right.x, right.y, right.z};
        } else {
            topRight = right;
            topLeft = left;
        }
    }
    if (n == 4) {
        Vec3 top = Points.At(0);
        for (int32_t i = 1; i < n; ++i)
            if (Points.At(i).y > top.y)
                top = Points.At(i);
        // The apex of a triangle serves as both top corners, so the angles below need no case of
        // their own.
        topRight = topLeft = top;
    }
    const Vec3 bottomRight{-corner.x, corner.y, corner.z};
    const Vec3 bottomLeft = bottomRight - Vec3{bottomWidth, 0, 0};
    // Bottom minus top is the run of each side from bottom to top in mirrored x. With the bottom
    // from 0 to 10, the top from 2 to 9 and height 8, the left side has -2 and the right side 1,
    // giving about 104 and 83 degrees.
    const double dxRight = bottomRight.x - topRight.x, dxLeft = bottomLeft.x - topLeft.x;
    Put(width, bottomWidth);
    Put(height, sectionHeight);
    Put(bottomCorner, corner);
    // A side that is upright within the tolerance gets exactly a right angle, free of the small
    // deviation its coordinates would bring.
    Put(leftAngle, std::fabs(dxLeft) < kGeomEps ? kHalfPi : std::atan2(sectionHeight, dxLeft));
    Put(rightAngle, std::fabs(dxRight) < kGeomEps ? kHalfPi : std::atan2(sectionHeight, dxRight));
    return true;
}

} // namespace geo
