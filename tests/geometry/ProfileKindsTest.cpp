// Profile kinds: the accessors hand out the dimensions of their kind's slots, and the rectangle, trapezium,
// ellipse, circle and wall-section tests judge the outline itself.
#include "geometry/CurveEvaluator.h"
#include "geometry/ProfileOutlines.h"
#include "geometry/Transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

using namespace geo;

namespace {

// Builds a straight-sided contour from the points as given. It does not close the outline, so
// callers repeat the first point where they want it closed. The slots are not filled, which leaves
// an accessor called on it only the vertices to measure.
CurveEvaluator Outline(std::initializer_list<Vec3> points, int32_t kind) {
    CurveEvaluator c(kCurvePolygon, 1.0);
    for (const Vec3& p : points)
        c.AddPoint(p);
    c.ProfileKind = kind;
    return c;
}

// Vertices run counterclockwise from the point at angle 0. The kind is not set here, so the
// recognition tests can check what RecognizeCircle assigns.
CurveEvaluator RegularPolygon(int32_t sides, double radius, const Vec3& centre) {
    CurveEvaluator c(kCurvePolygon, 1.0);
    for (int32_t k = 0; k <= sides; ++k) {
        // The modulo makes the last vertex repeat the first bit for bit; the sine of a full turn
        // computed in floating point is not exactly 0.
        double a = kTwoPi * (k % sides) / sides;
        c.AddPoint(centre + Vec3{radius * std::cos(a), radius * std::sin(a), 0});
    }
    return c;
}

// Every slot holds its own number, so an output names the slot it came from.
CurveEvaluator Numbered(int32_t kind) {
    // The 2 by 1 rectangle is there for accessors that measure vertices instead of reading slots;
    // its sides differ so that a wrong pair of vertices gives a wrong number.
    CurveEvaluator c = Outline({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 0}}, kind);
    for (int32_t s = 0; s < kProfileParamCount; ++s)
        c.Params[s] = 100.0 + s;
    // Centre and direction differ from what the outline would give, namely (1, 0.5) and the x
    // axis, so a test can tell whether an accessor took the stored value or derived its own.
    c.Centre = Vec3{5, 6, 0};
    c.RefDirection = Vec3{0, 1, 0};
    return c;
}

// Has to use the same formula as Numbered, or the comparisons lose their meaning.
double Slot(int32_t s) { return 100.0 + s; }

struct SlotCase {
    const char* name;
    int32_t kind;
    // Two negative marks stand for outputs that no slot supplies: -1 for one that is always 0, -2
    // for the C width measured on the outline. The length of this list also sizes the vector given
    // to get, so every &d[k] in a row's lambda needs an entry here.
    std::vector<int32_t> slots; // the slot of each dimension output, in output order
    // Adapts accessors of different signatures to one shape: the dimensions go into the vector,
    // then the reference point and the x direction. Outputs that a row does not check are passed
    // as null inside the lambda.
    std::function<bool(CurveEvaluator&, std::vector<double>&, Vec3&, Vec3&)> get;
};

} // namespace

TEST(ProfileKinds, AccessorsHandOutTheirKindsSlots) {
    const std::vector<SlotCase> cases = {
        {"I", kProfileIShape, {0, 1, 9, 8, 3},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             // All five dimensions come straight from slots, so an exchange of two outputs shows
             // as a wrong number.
             return c.GetIShapeParams(&d[0], &d[1], &d[2], &d[3], &d[4], &r, &x);
         }},
        {"L", kProfileLShape, {0, 1, 9, 3, 4, -1, 24, 25},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             // The sixth output, d[5], is the slope marked -1; the two after it come from slots
             // again.
             return c.GetLShapeParams(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &r, &x);
         }},
        {"U", kProfileUShape, {0, 1, 9, 8, 3, 4, 24},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             // The seventh argument is null, so d[6] belongs to the eighth; positions in d and in
             // the argument list part from there on.
             return c.GetUShapeParams(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], nullptr, &d[6], &r, &x);
         }},
        {"T", kProfileTShape, {0, 1, 9, 8, 3, 4, 7, 25},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             // Two outputs are skipped with null before d[7], which therefore lands on the tenth
             // argument.
             return c.GetTShapeParams(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], nullptr, nullptr, &d[7], &r,
                                      &x);
         }},
        {"Z", kProfileZShape, {0, 1, 9, 8, 3, 4},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             return c.GetZShapeParams(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &r, &x);
         }},
        {"crane rail F", kProfileCraneRailF, {22, 1, 9, 3, 17, 18, 19, 20, 25},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             // The first output comes from slot 22 here, while crane rail A begins with slot 0 and
             // gives slot 22 third.
             return c.GetCraneRailFParams(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8], &r, &x);
         }},
        {"crane rail A", kProfileCraneRailA, {0, 1, 22, 9, 4, 23, 17, 18, 21, 19, 20, 25},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             return c.GetCraneRailAParams(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8], &d[9],
                                          &d[10], &d[11], &r, &x);
         }},
        {"hollow rectangle", kProfileRectangleHollow, {0, 1, 9, 5, 6},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             // The null between r and x is the normal, which ReferencePointsAndDirections checks.
             return c.GetRectangleHollowParams(&d[0], &d[1], &d[2], &d[3], &d[4], &r, nullptr, &x);
         }},
        {"hollow circle", kProfileCircleHollow, {1, 9},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             return c.GetCircleHollowParams(&d[0], &d[1], &r, nullptr, &x);
         }},
        {"C", kProfileCShape, {-2, 1, 9, 10, 3, 24},
         [](CurveEvaluator& c, std::vector<double>& d, Vec3& r, Vec3& x) {
             // The first output is measured from the vertices, hence the -2 at the head of its
             // slot list.
             return c.GetCShapeParams(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &r, &x);
         }},
    };
    for (const SlotCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        CurveEvaluator c = Numbered(tc.kind);
        // The filler -7 can be neither a slot number, which starts at 100, nor the 0 or 1 of the
        // special outputs, so an output left unwritten is noticed.
        std::vector<double> d(tc.slots.size(), -7.0);
        Vec3 r, x;
        ASSERT_TRUE(tc.get(c, d, r, x));
        for (size_t k = 0; k < tc.slots.size(); ++k) {
            // Slot values are copied, so they are compared exactly. For C, vertex 0 at (0, 0) and
            // vertex 3 at (0, 1) are 1 apart, while each slot holds at least 100, so a width read
            // from a slot would fail.
            if (tc.slots[k] == -1)
                EXPECT_EQ(d[k], 0.0) << "output " << k << " is a slope, always 0";
            else if (tc.slots[k] == -2)
                EXPECT_DOUBLE_EQ(d[k], 1.0) << "C width: from vertex 0 to vertex 3 of the outline";
            else
                EXPECT_EQ(d[k], Slot(tc.slots[k])) << "output " << k;
        }
        // Another kind is refused and writes nothing.
        CurveEvaluator other = Numbered(tc.kind == kProfileIShape ? kProfileLShape : kProfileIShape);
        // Filled anew with the same -7, so even a single dimension written before the kind was
        // refused makes the vectors differ.
        std::vector<double> untouched(tc.slots.size(), -7.0);
        EXPECT_FALSE(tc.get(other, untouched, r, x));
        EXPECT_EQ(untouched, std::vector<double>(tc.slots.size(), -7.0));
    }
}

TEST(ProfileKinds, ReferencePointsAndDirections) {
    CurveEvaluator i = Numbered(kProfileIShape);
    Vec3 ref, dir;
    // Null is accepted for every dimension, so a caller can ask for the position and direction
    // alone.
    EXPECT_TRUE(i.GetIShapeParams(nullptr, nullptr, nullptr, nullptr, nullptr, &ref, &dir));
    EXPECT_EQ(ref.x, 5);
    EXPECT_EQ(dir.y, 1);
    // C: the x direction runs from vertex 3 to vertex 0.
    CurveEvaluator cShape = Numbered(kProfileCShape);
    // From vertex 3 at (0, 1) to vertex 0 at (0, 0) gives (0, -1), the opposite of the stored
    // direction (0, 1).
    EXPECT_TRUE(cShape.GetCShapeParams(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dir));
    EXPECT_NEAR(dir.y, -1, 1e-12);
    // The accessor also writes the measured width back into the slot, even though no width output
    // was passed: Numbered had put a value of at least 100 there.
    EXPECT_EQ(cShape.Params[kSlotWidth], 1.0);
    // Crane rail A: the x direction is the profile's own x axis, along its base, wherever the outline was turned
    // (its first edge rises up the base's side).
    for (double radius : {0.0, 0.01}) {
        // With radius 0 and radius 0.01 the outline is laid out once without and once with
        // rounding, and the direction must come out the same.
        CurveEvaluator rail(kCurveOpen, 1.0);
        MakeCraneRailA(rail, 0.2, 0.15, radius, 0.1, 0.04, 0.06, 0.03, 0.08, 0.02, 0.05, 0.04, 0.0);
        const double turn = kPi / 6;
        // Turns the rail by 30 degrees and shifts it by (1, 2). The expected direction is (0.866,
        // 0.5); the shift must not enter into it.
        rail.Transform(TranFromPlacement(Vec3{1, 2, 0}, kZAxis, Vec3{std::cos(turn), std::sin(turn), 0}));
        EXPECT_TRUE(rail.GetCraneRailAParams(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, &dir));
        EXPECT_NEAR(dir.x, std::cos(turn), 1e-12) << radius;
        EXPECT_NEAR(dir.y, std::sin(turn), 1e-12) << radius;
    }
    // Hollow rectangle: centre between vertices 0 and 2, normal of (p1-p0) x (p1-p2).
    CurveEvaluator hollow = Numbered(kProfileRectangleHollow);
    Vec3 normal;
    // With p0 = (0, 0), p1 = (2, 0) and p2 = (2, 1) the centre is (1, 0.5), not the stored (5, 6).
    // The normal's z is 2 * (-1) - 0 * 0 = -2, which becomes -1 at unit length.
    EXPECT_TRUE(hollow.GetRectangleHollowParams(nullptr, nullptr, nullptr, nullptr, nullptr, &ref, &normal, &dir));
    EXPECT_NEAR(ref.x, 1, 1e-12);
    EXPECT_NEAR(ref.y, 0.5, 1e-12);
    EXPECT_NEAR(normal.z, -1, 1e-12);
    // The direction follows the edge from p0 to p1 and not the stored (0, 1).
    EXPECT_NEAR(dir.x, 1, 1e-12);
}

TEST(ProfileKinds, RectangleTestsTheOutline) {
    struct Case {
        const char* name;
        int32_t kind;
        // Added to the y of the last point: 0 closes the outline exactly, 0.001 leaves a gap that
        // is already too wide for a rectangle.
        double closingMiss;
        bool accepted;
    } cases[] = {
        {"rectangle", kProfileRectangle, 0, true},
        {"transformed parametric outline", kProfileTransformed, 0, true},
        {"arbitrary outline", kProfileArbitrary, 0, false},
        {"open by 0.001", kProfileRectangle, 0.001, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Corners (1, 1) and (3, 4) give sides of 2 and 3 and the centre ((1 + 3) / 2, (1 + 4) /
        // 2) = (2, 2.5).
        CurveEvaluator c = Outline({{1, 1, 0}, {3, 1, 0}, {3, 4, 0}, {1, 4, 0}, {1, 1 + tc.closingMiss, 0}}, tc.kind);
        double a = 0, b = 0;
        Vec3 centre, normal, x;
        EXPECT_EQ(c.GetRectangleParams(&a, &b, &centre, &normal, &x), tc.accepted);
        if (!tc.accepted) {
            // A refusal must leave the kind as it was; the outputs are not checked for such rows.
            EXPECT_EQ(c.ProfileKind, tc.kind);
            continue;
        }
        // Success rewrites the kind, so the outline that came in as kProfileTransformed counts as
        // a rectangle afterwards.
        EXPECT_EQ(c.ProfileKind, kProfileRectangle);
        EXPECT_NEAR(a, 2, 1e-12);
        EXPECT_NEAR(b, 3, 1e-12);
        EXPECT_NEAR(centre.x, 2, 1e-12);
        EXPECT_NEAR(centre.y, 2.5, 1e-12);
        EXPECT_NEAR(normal.z, 1, 1e-12);
        EXPECT_NEAR(x.x, 1, 1e-12);
    }
    // Opposite sides are equal in pairs, so comparing lengths would accept it. The corner is what
    // rules it out: (2, 0) and (1, 1) have the dot product 2 and not 0.
    CurveEvaluator parallelogram = Outline({{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 1, 0}, {0, 0, 0}}, kProfileRectangle);
    EXPECT_FALSE(parallelogram.GetRectangleParams(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(ProfileKinds, TrapeziumNeedsAShorterTop) {
    // Bottom right, top right, top left, bottom left.
    CurveEvaluator t = Outline({{4, 0, 0}, {3, 2, 0}, {1, 2, 0}, {0, 0, 0}, {4, 0, 0}}, kProfileTrapezium);
    double bottom = 0, top = 0, y = 0, offset = 0;
    Vec3 centre, x;
    // Measured from the vertices: bottom 4 - 0, top 3 - 1 = 2, height 2. The offset is the x of
    // the top left minus that of the bottom left, 1 - 0.
    ASSERT_TRUE(t.GetTrapeziumParams(&bottom, &top, &y, &offset, &centre, &x));
    EXPECT_DOUBLE_EQ(bottom, 4);
    EXPECT_DOUBLE_EQ(top, 2);
    EXPECT_DOUBLE_EQ(y, 2);
    EXPECT_DOUBLE_EQ(offset, 1);
    // The middle of the trapezium's box, the origin of its profile.
    EXPECT_DOUBLE_EQ(centre.x, 2);
    EXPECT_DOUBLE_EQ(centre.y, 1);
    EXPECT_DOUBLE_EQ(x.x, 1);
    // Top and bottom are both 4 long, so this is refused even though the kind says trapezium.
    CurveEvaluator square = Outline({{4, 0, 0}, {4, 2, 0}, {0, 2, 0}, {0, 0, 0}, {4, 0, 0}}, kProfileTrapezium);
    EXPECT_FALSE(square.GetTrapeziumParams(&bottom, &top, &y, &offset, &centre, &x));
}

// A trapezium turned in the plan is measured in its own axes: the same dimensions as unturned, its centre turned
// with it; one traced clockwise has no positive height in those axes and is no trapezium.
TEST(ProfileKinds, ATurnedTrapeziumKeepsItsDimensions) {
    const double c = std::cos(0.6), s = std::sin(0.6);
    // Rotates by 0.6 radians, then shifts by (5, -1). The expected centre goes through the same
    // function, so it needs no numbers worked out by hand.
    auto turned = [&](double px, double py) { return Vec3{5 + c * px - s * py, -1 + s * px + c * py, 0}; };
    // The top is not centred: it starts 1 in from the left and ends 0.5 in from the right. An
    // offset taken from the wrong end would give 0.5.
    CurveEvaluator t = Outline({turned(4, 0), turned(3.5, 2), turned(1, 2), turned(0, 0), turned(4, 0)},
                               kProfileTrapezium);
    double bottom = 0, top = 0, y = 0, offset = 0;
    Vec3 centre, x;
    ASSERT_TRUE(t.GetTrapeziumParams(&bottom, &top, &y, &offset, &centre, &x));
    EXPECT_NEAR(bottom, 4, 1e-12);
    EXPECT_NEAR(top, 2.5, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
    EXPECT_NEAR(offset, 1, 1e-12);
    EXPECT_NEAR(Distance(centre, turned(2, 1)), 0, 1e-12);
    EXPECT_NEAR(Distance(x, Vec3{c, s, 0}), 0, 1e-12);
    CurveEvaluator clockwise = Outline({turned(0, 0), turned(1, 2), turned(3.5, 2), turned(4, 0), turned(0, 0)},
                                       kProfileTrapezium);
    EXPECT_FALSE(clockwise.GetTrapeziumParams(&bottom, &top, &y, &offset, &centre, &x));
}

TEST(ProfileKinds, EllipseFromItsSixteenVertices) {
    CurveEvaluator e(kCurvePolygon, 1.0);
    // Seventeen points for sixteen distinct vertices; as in RegularPolygon the modulo makes the
    // closing one exact.
    for (int32_t k = 0; k <= 16; ++k) {
        double a = kTwoPi * (k % 16) / 16;
        // Centre (1, 2) with semi-axes 3 and 2. Vertex 0 at (4, 2) and vertex 4 at (1, 4) are the
        // ends of the two semi-axes.
        e.AddPoint(Vec3{1 + 3 * std::cos(a), 2 + 2 * std::sin(a), 0});
    }
    e.ProfileKind = kProfileEllipse;
    double s1 = 0, s2 = 0;
    Vec3 ref, normal, x;
    ASSERT_TRUE(e.GetEllipseParams(&s1, &s2, &ref, &normal, &x));
    EXPECT_NEAR(s1, 3, 1e-12);
    EXPECT_NEAR(s2, 2, 1e-12);
    EXPECT_NEAR(normal.z, 1, 1e-12);
    EXPECT_NEAR(x.x, 1, 1e-12);
    // The ellipse is expected as straight segments only, so one arc record is enough for it to be
    // refused, although no vertex has changed.
    e.AddArc(CurveArc{0, 1, 0.1});
    EXPECT_FALSE(e.GetEllipseParams(&s1, &s2, &ref, &normal, &x));
}

TEST(ProfileKinds, CircleRecognitionAndParameters) {
    CurveEvaluator polygon24 = RegularPolygon(24, 0.5, Vec3{2, 3, 0});
    // Recognition fills in kind, slots and centre from a plain polygon, and GetCircleParams can be
    // called after it.
    ASSERT_TRUE(polygon24.RecognizeCircle());
    EXPECT_EQ(polygon24.ProfileKind, kProfileCircle);
    // Twice the radius of 0.5: the slot takes the diameter, as it does for an imported circle.
    EXPECT_NEAR(polygon24.Params[kSlotDepth], 1.0, 1e-6);
    EXPECT_NEAR(polygon24.Centre.x, 2, 1e-6);
    EXPECT_NEAR(polygon24.Centre.y, 3, 1e-6);
    double diameter = 0;
    Vec3 centre;
    ASSERT_TRUE(polygon24.GetCircleParams(&diameter, &centre));
    EXPECT_NEAR(diameter, 1.0, 1e-6);
    EXPECT_NEAR(centre.x, 2, 1e-9); // midpoint of vertex 0 and vertex 12
    EXPECT_NEAR(polygon24.Params[kSlotOffsetX], 0.5, 1e-6);
    EXPECT_NEAR(polygon24.Params[kSlotOffsetY], 0.5, 1e-6);

    // A polygon of odd sides has no vertex opposite vertex 0: the centre handed out is still the circle's.
    for (int32_t sides : {13, 15, 25}) {
        // With 13 sides the point opposite vertex 0 falls between vertices 6 and 7. The midpoint
        // of vertices 0 and 6 would lie about 0.06 from the centre, far outside the tolerance of
        // 1e-9.
        CurveEvaluator odd = RegularPolygon(sides, 0.5, Vec3{2, 3, 0});
        ASSERT_TRUE(odd.RecognizeCircle()) << sides;
        ASSERT_TRUE(odd.GetCircleParams(&diameter, &centre)) << sides;
        EXPECT_NEAR(diameter, 1.0, 1e-6) << sides;
        EXPECT_NEAR(centre.x, 2, 1e-9) << sides;
        EXPECT_NEAR(centre.y, 3, 1e-9) << sides;
    }

    CurveEvaluator polygon10 = RegularPolygon(10, 0.5, Vec3{});
    EXPECT_FALSE(polygon10.RecognizeCircle());
    // A failed recognition also sets the kind. Ten sides are too few, whereas the thirteen above
    // are accepted.
    EXPECT_EQ(polygon10.ProfileKind, kProfileArbitrary);
    CurveEvaluator irregular = RegularPolygon(24, 0.5, Vec3{});
    // The polygon is centred on the origin, so the factor moves this one vertex straight outwards,
    // from radius 0.5 to 0.65.
    irregular.Points.At(5) = irregular.Points.At(5) * 1.3;
    EXPECT_FALSE(irregular.RecognizeCircle());
    CurveEvaluator withArc = RegularPolygon(24, 0.5, Vec3{});
    // The vertices still form the regular polygon accepted above; the arc record alone causes the
    // refusal.
    withArc.AddArc(CurveArc{0, 1, 0.2});
    EXPECT_FALSE(withArc.RecognizeCircle());
}

TEST(ProfileKinds, WallSections) {
    struct Case {
        const char* name;
        CurveEvaluator outline;
        bool fits;
        // Lengths as in the outline, angles in radians. Rows that do not fit carry zeros that are
        // never compared.
        double width, height, cornerX, left, right;
    };
    // In the rows that fit, cornerX is minus the width. A vertical side gives a right angle on
    // either side. In the triangle the left side leans inwards at 135 degrees and the right one at
    // 45, which agrees with measuring both from the negative x direction.
    const Case cases[] = {
        {"1 x 3 rectangle", Outline({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}, {0, 3, 0}, {0, 0, 0}}, 0), true, 1, 3, -1,
         kHalfPi, kHalfPi},
        {"narrowing right side", Outline({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, 0), true, 2, 1, -2,
         kHalfPi, std::atan2(1.0, 1.0)},
        {"triangle", Outline({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 0, 0}}, 0), true, 2, 1, -2,
         std::atan2(1.0, -1.0), std::atan2(1.0, 1.0)},
        {"slanted bottom", Outline({{0, 0, 0}, {1, 0.5, 0}, {1, 3, 0}, {0, 3, 0}, {0, 0, 0}}, 0), false, 0, 0, 0, 0,
         0},
        {"hexagon", Outline({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 2, 0}, {-1, 1, 0}}, 0), false, 0, 0, 0, 0,
         0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        double width = 0, height = 0, left = 0, right = 0;
        Vec3 corner;
        // ASSERT, because the comparisons below depend on whether the row fits.
        ASSERT_EQ(tc.outline.FitToWallPath(&width, &height, &corner, &left, &right), tc.fits);
        if (!tc.fits)
            continue;
        EXPECT_NEAR(width, tc.width, 1e-12);
        EXPECT_NEAR(height, tc.height, 1e-12);
        EXPECT_NEAR(corner.x, tc.cornerX, 1e-12);
        EXPECT_NEAR(left, tc.left, 1e-12);
        EXPECT_NEAR(right, tc.right, 1e-12);
    }
}

namespace {

std::vector<std::pair<double, double>> PointsOf(const CurveEvaluator& c) {
    std::vector<std::pair<double, double>> out;
    for (int32_t k = 0; k < c.Points.GetCount(); ++k)
        out.emplace_back(std::round(c.Points.At(k).x * 1e9) / 1e9 + 0.0,
                         std::round(c.Points.At(k).y * 1e9) / 1e9 + 0.0);
    return out;
}

// Angles are not rounded, so the expected lists must hold exactly the constant the makers use.
std::vector<std::tuple<int32_t, int32_t, double>> ArcsOf(const CurveEvaluator& c) {
    std::vector<std::tuple<int32_t, int32_t, double>> out;
    for (int32_t k = 0; k < c.Arcs.GetCount(); ++k)
        out.emplace_back(c.Arcs.At(k).From, c.Arcs.At(k).To, c.Arcs.At(k).Angle);
    return out;
}

} // namespace

// The outlines the makers lay out: vertices in order, closed by a repeat of the first, arc records on the
// segments they round, radii present only above 0.00001 and limited by their maker's clamps.
TEST(ProfileOutlines, VerticesAndArcsOfEachMaker) {
    using Points = std::vector<std::pair<double, double>>;
    using Arcs = std::vector<std::tuple<int32_t, int32_t, double>>;
    // A quarter turn, positive where the arc bulges outwards on a counterclockwise outline and
    // negative in a fillet or on the inner ring of a hollow section.
    const double q = kHalfPi;
    struct Case {
        const char* what;
        // Wraps each maker with its own arguments, so that makers with different parameter lists
        // share one table.
        std::function<void(CurveEvaluator&)> make;
        // The hollow circle shows the order: 0 to 4 trace the outer ring, 5 to 9 the inner one at
        // radius 1 - 0.25 = 0.75 in the opposite direction, and 10 returns to the start. In a
        // trapezium the offset counts from the bottom's left end at -2, so a top of 2 with offset
        // 1 spans -1 to 1.
        Points points;
        // Each record names the indexes of the two vertices it joins. In the first L the limit is
        // 2 - 0.5 - 0 = 1.5, so its fillet runs from x = 0.5 + 1.5 = 2 to y = 2.
        Arcs arcs;
    } cases[] = {
        {"circle of diameter 2", [](CurveEvaluator& c) { MakeCircle(c, 2); },
         {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {{0, 1, q}, {1, 2, q}, {2, 3, q}, {3, 4, q}}},
        {"hollow circle of diameter 2, wall 0.25", [](CurveEvaluator& c) { MakeCircleHollow(c, 2, 0.25); },
         {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0, -0.75}, {-0.75, 0}, {0, 0.75}, {0.75, 0}, {0, -0.75}, {0, -1}},
         {{0, 1, q}, {1, 2, q}, {2, 3, q}, {3, 4, q}, {5, 6, -q}, {6, 7, -q}, {7, 8, -q}, {8, 9, -q}}},
        {"trapezium, top above the bottom's left end", [](CurveEvaluator& c) { MakeTrapezium(c, 4, 2, 2, 0); },
         {{2, -1}, {0, 1}, {-2, 1}, {-2, -1}, {2, -1}}, {}},
        {"trapezium, top offset 1", [](CurveEvaluator& c) { MakeTrapezium(c, 4, 2, 2, 1); },
         {{2, -1}, {1, 1}, {-1, 1}, {-2, -1}, {2, -1}}, {}},
        // A T has eight corners when no radius is present.
        {"T without radii", [](CurveEvaluator& c) { MakeTShape(c, 3, 2, 0.5, 1, 1e-6, 1e-5, 0, 0, 0, 1); },
         {{1, 2}, {1, 1}, {0.25, 1}, {0.25, -1}, {-0.25, -1}, {-0.25, 1}, {-1, 1}, {-1, 2}, {1, 2}}, {}},
        // An edge radius as thick as the flange: no flange end vertices, the outline starts into the edge arc.
        {"T with an edge radius equal to the flange",
         [](CurveEvaluator& c) { MakeTShape(c, 3, 2, 0.5, 1, 0, 1, 0, 0, 0, 1); },
         {{1, 2}, {0, 1}, {0.25, 1}, {0.25, -1}, {-0.25, -1}, {-0.25, 1}, {0, 1}, {-1, 2}, {1, 2}},
         {{0, 1, -q}, {6, 7, -q}}},
        // rf is limited to D - t - re = 1.5; a limit below 0 leaves a fillet of no length, still recorded.
        {"L with a fillet beyond its leg", [](CurveEvaluator& c) { MakeLShape(c, 2, 3, 0.5, 5, 0, 0, 0, 0); },
         {{0, 0}, {3, 0}, {3, 0.5}, {2, 0.5}, {0.5, 2}, {0.5, 2}, {0, 2}, {0, 0}}, {{3, 4, -q}}},
        {"L whose fillet limit is below 0", [](CurveEvaluator& c) { MakeLShape(c, 1, 3, 0.5, 0.2, 0.5, 0, 0, 0); },
         {{0, 0}, {3, 0}, {2.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 1}, {0, 0}},
         {{1, 2, q}, {3, 4, -q}, {5, 6, q}}},
        {"crane rail F without a radius",
         [](CurveEvaluator& c) { MakeCraneRailF(c, 10, 4, 0, 2, 3, 1, 1, 2, 0); },
         {{2, 0}, {2, 1}, {0.5, 2}, {0.5, 8}, {2, 7}, {2, 10}, {-2, 10}, {-2, 7}, {-0.5, 8}, {-0.5, 2}, {-2, 1},
          {-2, 0}, {2, 0}},
         {}},
        {"crane rail F with a radius beyond half its width and its head depth 3",
         [](CurveEvaluator& c) { MakeCraneRailF(c, 10, 4, 5, 2, 1.5, 1, 1, 2, 0); },
         {{2, 0}, {2, 1}, {0.5, 2}, {0.5, 8}, {2, 8.5}, {2, 8.5}, {0.5, 10}, {-0.5, 10}, {-2, 8.5}, {-2, 8.5},
          {-0.5, 8}, {-0.5, 2}, {-2, 1}, {-2, 0}, {2, 0}},
         {{5, 6, q}, {7, 8, q}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new contour for each row, since not every maker empties the one it is given.
        CurveEvaluator outline(kCurvePolygon, 1.0);
        c.make(outline);
        EXPECT_EQ(PointsOf(outline), c.points);
        EXPECT_EQ(ArcsOf(outline), c.arcs);
    }

    // The I shape: the fillet's vertex and its record on the lower right, then the quarter mirrored twice.
    CurveEvaluator i(kCurvePolygon, 1.0);
    // Sixteen vertices, four to a quarter, and the closing repeat make 17.
    MakeIShape(i, 10, 20, 1, 2, 0.5);
    ASSERT_EQ(i.Points.GetCount(), 17);
    // Half the web thickness of 1; the y below is -10 + 2 + 0.5, flange thickness and fillet
    // radius added to the bottom edge.
    EXPECT_NEAR(i.Points.At(3).x, 0.5, 1e-12);
    EXPECT_NEAR(i.Points.At(3).y, -7.5, 1e-12);
    // The first mirroring pairs vertex k with 7 - k, so record 2-3 yields 4-5; the second pairs k
    // with 15 - k and yields 10-11 and 12-13. Mirroring reverses the turn and the reversed order
    // of the vertices reverses it again, so all four angles keep their sign.
    EXPECT_EQ(ArcsOf(i), (Arcs{{2, 3, -q}, {4, 5, -q}, {10, 11, -q}, {12, 13, -q}}));

    // An ellipse appends to what the contour holds; a rectangle empties it first.
    CurveEvaluator held(kCurvePolygon, 1.0);
    held.AddPoint(Vec3{7, 7, 0});
    MakeEllipse(held, 3, 2);
    // The one point already held plus 17 from the ellipse.
    ASSERT_EQ(held.Points.GetCount(), 18);
    EXPECT_NEAR(held.Points.At(0).x, 7, 1e-12);
    EXPECT_NEAR(held.Points.At(1).x, 3, 1e-12);
    // Index 5 is the ellipse's own vertex 4, shifted by the held point: a quarter of the way
    // round, at the end of the semi-axis of 2.
    EXPECT_NEAR(held.Points.At(5).y, 2, 1e-12);
    MakeRectangle(held, 2, 1);
    // Five points and not 18 + 5, so neither the held point nor the ellipse is left.
    EXPECT_EQ(PointsOf(held), (Points{{-1, -0.5}, {1, -0.5}, {1, 0.5}, {-1, 0.5}, {-1, -0.5}}));
}
