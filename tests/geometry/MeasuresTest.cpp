// Polygon measures and index-list walkers: the stated cases.
#include "geometry/PolygonMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

using namespace geo;

namespace {

// An entry's place in the literal becomes its point index, which is what the index lists below
// refer to.
PointList Points(std::initializer_list<Vec3> list) {
    PointList p;
    for (const Vec3& v : list)
        p.Push(v);
    return p;
}

// Entries from 0 up are point indices, negative ones are marks: in the lists below -1 stands
// before an inner loop, -2 ends a face and -3 ends a body.
IndexList Indices(std::initializer_list<int32_t> list) {
    IndexList l;
    for (int32_t v : list)
        l.Push(v);
    return l;
}

// Copied to a standard vector so that one comparison covers both length and order, and gtest can
// print both sides.
std::vector<int32_t> Entries(const IndexList& l) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < l.GetCount(); ++i)
        v.push_back(l.At(i));
    return v;
}

TEST(Walkers, OuterLoopsBodiesAndFaceStarts) {
    // Entry positions: the first face fills 0 to 7 with its inner loop 3 4 5 after the -1, the
    // second 8 to 11, and the body mark stands at 12. Hence the face starts 0 and 8 expected
    // below.
    IndexList list = Indices({0, 1, 2, -1, 3, 4, 5, -2, 6, 7, 8, -2, -3}), out;
    int32_t position = 0;
    ASSERT_TRUE(NextOuterLoop(list, position, out));
    // The outer loop ended at a -1 in the list, yet it comes out closed by -2, a complete face
    // without its hole.
    EXPECT_EQ(Entries(out), (std::vector<int32_t>{0, 1, 2, -2}));
    ASSERT_TRUE(NextOuterLoop(list, position, out));
    EXPECT_EQ(Entries(out), (std::vector<int32_t>{6, 7, 8, -2}));
    // Only the -3 is left after the second face, so the walk ends here.
    EXPECT_FALSE(NextOuterLoop(list, position, out));
    CollectFaceStarts(list, out);
    EXPECT_EQ(Entries(out), (std::vector<int32_t>{0, 8}));
    IndexList bodies = Indices({0, 1, 2, -2, -3, 4, 5, 6, -2, -3});
    // NextBody moves the same kind of cursor, so it must go back to the start for the new list.
    position = 0;
    ASSERT_TRUE(NextBody(bodies, out, position));
    EXPECT_EQ(Entries(out), (std::vector<int32_t>{0, 1, 2, -2, -3}));
    ASSERT_TRUE(NextBody(bodies, out, position));
    EXPECT_EQ(Entries(out), (std::vector<int32_t>{4, 5, 6, -2, -3}));
}

TEST(Areas, VectorsNormalsAndFans) {
    PointList square = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Vec3 a;
    ASSERT_TRUE(PointRangeAreaVector(square, 0, 3, a));
    // The vector's length is twice the area: the unit square gives 2. The last index, 3, is part
    // of the range.
    EXPECT_DOUBLE_EQ(a.z, 2);
    // Index 4 is one past the last point, so the range is refused.
    EXPECT_FALSE(PointRangeAreaVector(square, 0, 4, a));
    EXPECT_FALSE(LoopAreaVector(square, Indices({0, 1, -2}), 0, a));
    // Three vertices are enough in number, but they lie on one line and span no area, which also
    // counts as failure.
    EXPECT_FALSE(LoopAreaVector(Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), Indices({0, 1, 2, -2}), 0, a));
    PointList clockwise = Points({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    Vec3 n;
    double area = 0;
    ASSERT_TRUE(PolygonNormalAndArea(clockwise, &n, &area));
    // The clockwise order shows in the normal alone; the area stays positive.
    EXPECT_DOUBLE_EQ(n.z, -1);
    EXPECT_DOUBLE_EQ(area, 1);
    EXPECT_FALSE(PolygonNormalAndArea(Points({{0, 0, 0}, {1, 0, 0}}), &n, &area));
    // n.z was -1 from the call before, so the failing call itself has written the upward default.
    EXPECT_DOUBLE_EQ(n.z, 1);
    PointList ell = Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
    int32_t index = -1, flag = -1;
    ASSERT_TRUE(LargestFanTriangle(ell, kZAxis, &index, &flag));
    // Twice the areas of the fan from vertex 0 are 2, 1, 1 and 2, and the first of the two largest
    // is kept.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(flag, 0);
    // The L runs counter-clockwise about +z, so against the opposite normal no fan triangle
    // qualifies.
    EXPECT_FALSE(LargestFanTriangle(ell, Vec3{0, 0, -1}, &index, &flag));
    // The first and last fan triangles of the L tie; a rounding step in the last one's vertex keeps the tie's
    // first, a real difference does not.
    for (const auto& [shift, largest] : {std::pair{4e-15, 0}, std::pair{-4e-15, 0}, std::pair{1e-3, 3}}) {
        // Twice the last fan triangle's area is 2 * (1 + shift): 2.002 for the shift of 1e-3,
        // which beats the first one's 2.
        PointList moved = Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1 + shift, 2, 0}, {0, 2, 0}});
        ASSERT_TRUE(LargestFanTriangle(moved, kZAxis, &index, &flag)) << shift;
        EXPECT_EQ(index, largest) << shift;
    }
}

TEST(Loops, PlanarityAndConvexity) {
    for (double lift : {0.5, 0.01}) {
        PointList p = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, lift}});
        // The 0.1 only tells the two lifts apart; it is not the tolerance of LoopIsPlanar.
        EXPECT_EQ(LoopIsPlanar(p, Indices({0, 1, 2, 3, -2}), 0, nullptr), lift < 0.1) << lift;
    }
    PointList ell = Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
    // The loop turns right at vertex 3, the inner corner (1, 1), and left at the others.
    EXPECT_FALSE(LoopIsConvex(ell, Indices({0, 1, 2, 3, 4, 5, -2}), 0, kZAxis));
    // Five points: the loop runs straight on through (1, 1) and still turns left at (1, 1.05), so
    // a straight vertex must not count as a dent.
    PointList square = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1.05, 0}, {0, 1, 0}});
    EXPECT_TRUE(LoopIsConvex(square, Indices({0, 1, 2, 3, 4, -2}), 0, kZAxis));
}

TEST(Centroids, SquareAndHalfDiscContour) {
    PointList square = Points({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
    Vec3 c;
    // The closing point is in the range but must not weigh in: a plain mean of the five points
    // would give 0.8, not 1.
    ASSERT_TRUE(PointRangeCentroid(square, 0, 4, &c));
    EXPECT_DOUBLE_EQ(c.x, 1);
    EXPECT_DOUBLE_EQ(c.y, 1);
    // Host numbering: point 0 is empty; the diameter, then an arc of sweep pi back to the start.
    PointList disc = Points({{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {-1, 0, 0}});
    // The contour ends at point 3, and its arc runs from point 2 to point 3.
    IndexList ends = Indices({0, 3}), arcStarts = Indices({2}), arcEnds = Indices({3});
    CXPagedArray<double> sweeps;
    sweeps.Push(kPi);
    Vec3 area;
    ASSERT_TRUE(ContourAreaVector(disc, ends, sweeps, arcStarts, arcEnds, &area));
    // This is the area itself, not twice it. The chords run to and fro on one line and enclose
    // nothing, so all of it comes from the arc.
    EXPECT_NEAR(area.z, kPi / 2, 1e-12);
    // The arc first, then the diameter back: the same half disc.
    PointList arcFirst = Points({{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {1, 0, 0}});
    IndexList firstArcEnd = Indices({2});
    ASSERT_TRUE(ContourAreaVector(arcFirst, ends, sweeps, arcStarts, firstArcEnd, &area));
    EXPECT_NEAR(area.z, kPi / 2, 1e-12);
}

TEST(Loops, AreaAndPerimeter) {
    // The L shape (area 3) as a face list; LoopArea is unsigned and steps over negative entries.
    PointList ell = Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
    EXPECT_NEAR(LoopArea(ell, Indices({0, 1, 2, 3, 4, 5, -2})), 3, 1e-12);
    EXPECT_NEAR(LoopArea(ell, Indices({-2, 5, 4, 3, 2, 1, 0, -2, -3})), 3, 1e-12);
    EXPECT_NEAR(LoopArea(ell, Indices({0, -2})), 0, 1e-12);
    // The perimeter leaves out the closing edge (2 + 1 + 1 + 1 + 1, not the last 2).
    EXPECT_NEAR(LoopPerimeter(ell, Indices({0, 1, 2, 3, 4, 5, -2}), 0), 6, 1e-12);
    // Starting on a terminator gives 0; starting one entry later measures the single edge 0-1 of
    // length 2.
    EXPECT_NEAR(LoopPerimeter(ell, Indices({-2, 0, 1, -2}), 0), 0, 1e-12);
    EXPECT_NEAR(LoopPerimeter(ell, Indices({-2, 0, 1, -2}), 1), 2, 1e-12);
}

TEST(Circles, LoopsOnACircle) {
    // An octagon of radius 1.5 about (2, 1, 0.5): the loop, and loops that do not qualify.
    PointList octagon;
    for (int k = 0; k < 8; ++k)
        octagon.Push(Vec3{2 + 1.5 * std::cos(k * kPi / 4), 1 + 1.5 * std::sin(k * kPi / 4), 0.5});
    // Point 8 lies in the octagon's plane but off its circle, for the case that swaps it in.
    octagon.Push(Vec3{9, 9, 0.5});
    struct Case {
        const char* name;
        IndexList loops;
        bool circle;
    };
    // Seven vertices on the circle are too few, and repeating the first one does not make up the
    // eighth.
    const Case cases[] = {
        {"octagon", Indices({0, 1, 2, 3, 4, 5, 6, 7, -2}), true},
        {"octagon closed by its first vertex", Indices({0, 1, 2, 3, 4, 5, 6, 7, 0, -2}), true},
        {"seven entries", Indices({0, 1, 2, 3, 4, 5, 6}), false},
        {"closed with eight entries", Indices({0, 1, 2, 3, 4, 5, 6, 0}), false},
        {"with an inner loop", Indices({0, 1, 2, 3, 4, 5, 6, 7, -1, 0, 2, 4, -2}), false},
        {"a vertex off the circle", Indices({0, 1, 2, 3, 4, 5, 6, 8, -2}), false},
        {"starts with a terminator", Indices({-2, 0, 1, 2, 3, 4, 5, 6, 7, -2}), false},
    };
    for (const Case& c : cases) {
        Vec3 centre, normal;
        double radius = 0;
        ASSERT_EQ(LoopCircle(octagon, c.loops, centre, normal, radius), c.circle) << c.name;
        if (!c.circle)
            continue;
        EXPECT_NEAR(Distance(centre, Vec3{2, 1, 0.5}), 0, 1e-9) << c.name;
        EXPECT_NEAR(radius, 1.5, 1e-9) << c.name;
        EXPECT_NEAR(normal.z, 1, 1e-12) << c.name;
    }
}

TEST(Volumes, CubeBothWays) {
    PointList cube = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    // Each face runs counter-clockwise seen from outside; the bottom is therefore 3 2 1 0. The
    // second list reverses each face, and the volume changes sign.
    IndexList outward = Indices({3, 2, 1, 0, -2, 4, 5, 6, 7, -2, 0, 1, 5, 4, -2, 1, 2, 6, 5, -2, 2, 3, 7, 6, -2,
                                 3, 0, 4, 7, -2, -3});
    EXPECT_NEAR(BodyVolume(cube, outward), 1, 1e-12);
    IndexList inward = Indices({0, 1, 2, 3, -2, 7, 6, 5, 4, -2, 4, 5, 1, 0, -2, 5, 6, 2, 1, -2, 6, 7, 3, 2, -2,
                                7, 4, 0, 3, -2, -3});
    EXPECT_NEAR(BodyVolume(cube, inward), -1, 1e-12);
}

TEST(Circles, RegularPolygonsAndArcPoints) {
    PointList hexagon;
    for (int k = 0; k < 6; ++k)
        hexagon.Push(Vec3{2 * std::cos(k * kPi / 3), 2 * std::sin(k * kPi / 3), 0});
    Vec3 centre, normal;
    double radius = 0;
    ASSERT_TRUE(RegularPolygonCircle(hexagon, centre, normal, radius));
    EXPECT_NEAR(radius, 2, 1e-9);
    EXPECT_NEAR(std::fabs(normal.z), 1, 1e-12);
    // Vertex 3 moves from radius 2 to 1.99, which is already too far off to pass as regular.
    hexagon.At(3).x += 0.01;
    EXPECT_FALSE(RegularPolygonCircle(hexagon, centre, normal, radius));
    // The end point has to change with the sign of the sweep: only then is the origin the centre
    // in both rounds, as the length check needs.
    for (double sweep : {kPi / 2, -kPi / 2}) {
        PointList arc;
        ASSERT_TRUE(AppendArcPoints(Vec3{1, 0, 0}, sweep > 0 ? Vec3{0, 1, 0} : Vec3{0, -1, 0}, sweep,
                                    10 * kPi / 180, &arc, true));
        // Ninety degrees over ten is nine, yet 11 points are expected: this pins the function's
        // own count, not the bare quotient.
        EXPECT_EQ(arc.GetCount(), 11);
        for (int32_t i = 0; i < arc.GetCount(); ++i)
            EXPECT_NEAR(arc.At(i).Length(), 1, 1e-12);
    }
}

} // namespace
