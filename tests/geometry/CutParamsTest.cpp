// Clipping half-spaces and point-set triangulation.
#include "geometry/CutParams.h"
#include "geometry/PointSetTriangulation.h"

#include "GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace geo;
using namespace geotest;

namespace {

// The plane z = 3 with the strip from x = 2 to x = 5: the strip direction is (1, 0) and the bounds
// are distances along it.
CutParams StripCut() {
    CutParams cut;
    cut.normal = Vec3{0, 0, 1};
    cut.distance = 3;
    cut.stripX = 1;
    cut.lowerBound = 2;
    cut.upperBound = 5;
    return cut;
}

TEST(Cuts, TransformsMoveThePlaneAndTheStrip) {
    CutParams cut = StripCut();
    cut.Transform(TranFromPlacement(Vec3{0, 0, 1}, kZAxis, kXAxis));
    EXPECT_NEAR(cut.distance, 4, 1e-12);
    CutParams turned = StripCut();
    // A quarter turn about z carries the strip direction from x to y; the bounds stay, as nothing
    // is shifted along it.
    turned.Transform(TranFromPlacement(Vec3{}, kZAxis, Vec3{0, 1, 0}));
    EXPECT_NEAR(turned.stripX, 0, 1e-12);
    EXPECT_NEAR(turned.stripY, 1, 1e-12);
    EXPECT_NEAR(turned.lowerBound, 2, 1e-12);
    EXPECT_NEAR(turned.upperBound, 5, 1e-12);
    CutParams tilted = StripCut(); // the strip of the turned cut, along y, turned about x
    tilted.stripX = 0;
    tilted.stripY = 1;
    tilted.boundary.AddPoint(Vec3{1, 1, 0});
    // This turn sends y to z. The strip direction has only x and y parts, so nothing of it is
    // left: the strip, its bounds and the boundary are cleared together.
    tilted.Transform(TranFromPlacement(Vec3{}, Vec3{0, -1, 0}, kXAxis)); // 90 degrees about x
    EXPECT_EQ(tilted.stripY, 0);
    EXPECT_EQ(tilted.upperBound, 0);
    EXPECT_EQ(tilted.boundary.Points.GetCount(), 0);
}

TEST(Cuts, RestrictRefusesVerticalPlanes) {
    CutParams cut = StripCut();
    ASSERT_TRUE(cut.Restrict(1, 0, 0));
    ASSERT_EQ(cut.boundary.Points.GetCount(), 5);
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_NEAR(cut.boundary.Points.At(k).z, 3, 1e-12);
    CutParams vertical = StripCut();
    // A normal without a z part gives no height over a point of the xy plane, so the call fails
    // and leaves the cut alone.
    vertical.normal = Vec3{1, 0, 0};
    vertical.distance = 2;
    EXPECT_FALSE(vertical.Restrict(1, 0, 0));
    EXPECT_EQ(vertical.boundary.Points.GetCount(), 0);
    EXPECT_EQ(vertical.stripX, 1); // nothing changed
    CutParams alongY = StripCut();
    alongY.stripX = 0;
    alongY.stripY = 1;
    // A strip along y is refused for the same arguments that suit one along x, and here the failed
    // call does clear the strip.
    EXPECT_FALSE(alongY.Restrict(1, 0, 0));
    EXPECT_EQ(alongY.stripY, 0);
}

TEST(Cuts, ListGrowsAndGetsOutsideReset) {
    CXCutParams list;
    EXPECT_TRUE(list.IsComplete());
    EXPECT_EQ(list.SetSize(2), 2);
    EXPECT_FALSE(list.IsComplete());
    CutParams cut = StripCut();
    list.Add(cut);
    list.Add(cut);
    EXPECT_TRUE(list.IsComplete());
    cut.distance = 9;
    EXPECT_EQ(list.Add(cut), 3);
    EXPECT_EQ(list.GetCapacity(), 3);
    EXPECT_TRUE(list.HasCuts());
    CutParams out;
    ASSERT_TRUE(list.Get(out, 0));
    EXPECT_EQ(out.distance, 3);
    // Index 3 is one past the end. The failed Get resets out, so the distance 3 from the call
    // before does not linger.
    EXPECT_FALSE(list.Get(out, 3));
    EXPECT_EQ(out.distance, 0);
    CXCutParams copy = list;
    EXPECT_EQ(copy.GetCount(), 3);
}

TEST(Cuts, StripsFittedToAContourAndCutsApartDropped) {
    CurveEvaluator contour(kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{4, 2, 0}, Vec3{0, 2, 0}, Vec3{0, 0, 0}})
        contour.AddPoint(p);
    CutParams cut;
    cut.normal = kZAxis;
    for (const Vec3& p : {Vec3{1, -1, 0}, Vec3{1, 3, 0}, Vec3{2, 3, 0}, Vec3{2, -1, 0}})
        cut.boundary.AddPoint(p);
    ASSERT_TRUE(cut.FitStripToCurve(contour));
    // The long sides of the boundary, x = 1 and x = 2, cross the contour. Measured along (-1, 0)
    // they lie at -1 and -2, and the strip is widened by kGeomEps at both ends.
    EXPECT_NEAR(cut.stripX, -1, 1e-12);
    EXPECT_NEAR(cut.lowerBound, -2 - kGeomEps, 1e-12);
    EXPECT_NEAR(cut.upperBound, -1 + kGeomEps, 1e-12);
    CXCutParams list;
    list.Add(cut);
    CutParams far;
    far.normal = kZAxis;
    for (const Vec3& p : {Vec3{10, 10, 0}, Vec3{11, 10, 0}, Vec3{11, 11, 0}})
        far.boundary.AddPoint(p);
    list.Add(far);
    // The triangle at x >= 10 has no part over the 4 by 2 contour and goes; the capacity shrinks
    // with the count.
    list.DropCutsApartFromCurve(contour);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetCapacity(), 1);
}

TEST(PointSets, UnitSquareWithAndWithoutAFixedDiagonal) {
    PointList square = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    IndexList loops, starts, ends, from, to;
    ASSERT_TRUE(TriangulatePointSet(square, loops, starts, ends, from, to));
    EXPECT_EQ(starts.GetCount(), 2);
    EXPECT_EQ(loops.At(loops.GetCount() - 1), kLoopBody);
    EXPECT_EQ(ends.GetCount(), 1);
    // The diagonal between 1 and 3 is fixed as two directed edges, one each way. The call may add
    // edges to these lists, so the loop below searches them for 0 to 2.
    IndexList fixedFrom = Indices({1, 3}), fixedTo = Indices({3, 1});
    IndexList l2, s2, e2;
    ASSERT_TRUE(TriangulatePointSet(square, l2, s2, e2, fixedFrom, fixedTo));
    for (int32_t k = 0; k < fixedFrom.GetCount(); ++k) // the crossing diagonal 0-2 never entered
        EXPECT_FALSE((fixedFrom.At(k) == 0 && fixedTo.At(k) == 2));
    EXPECT_EQ(s2.GetCount(), 2);
    PointList line = Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    IndexList l3, s3, e3, f3, t3;
    EXPECT_FALSE(TriangulatePointSet(line, l3, s3, e3, f3, t3));
    EXPECT_EQ(l3.GetCount(), 0);
    EXPECT_EQ(FindEdgeInLoops(Indices({1}), Indices({}), 1, 2), -1);
}

TEST(PointSets, LargeSetsAreRefused) {
    // The loop bound is inclusive, giving one point more than the limit. The points form a grid 50
    // wide, so none coincide and their number alone is at issue.
    PointList many;
    for (int k = 0; k <= kMaxTriangulatedPoints; ++k)
        many.Push(Vec3{double(k % 50), double(k / 50), 0});
    IndexList loops, starts, ends, from, to;
    EXPECT_FALSE(TriangulatePointSet(many, loops, starts, ends, from, to));
    EXPECT_EQ(loops.GetCount(), 0);
    // A coordinate that is not a number has no distance to order by.
    PointList damaged = Points({{0, 0, 0}, {1, 0, 0}, {std::nan(""), 1, 0}, {0, 1, 0}});
    EXPECT_FALSE(TriangulatePointSet(damaged, loops, starts, ends, from, to));
    EXPECT_EQ(loops.GetCount(), 0);
    EXPECT_EQ(from.GetCount(), 0);
}

} // namespace
