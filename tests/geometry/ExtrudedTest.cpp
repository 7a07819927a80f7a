// The extrusion model: its contour and vector lists with their cursor, and what copying an extrusion keeps.
#include "geometry/CXExtruded.h"

#include <gtest/gtest.h>

#include <random>

using namespace geo;

namespace {

// The curve's only point carries the mark in x, so a contour read back from a list can be told
// from its neighbours by one number.
CurveEvaluator Marked(double mark) {
    CurveEvaluator c(kCurveOpen, 1.0);
    c.AddPoint(Vec3{mark, 0, 0});
    return c;
}

// A curve without points gives -1, which no mark used in these tests equals, so a spare element
// can't pass for a marked one.
double MarkOf(const CurveEvaluator& c) { return c.Points.GetCount() ? c.Points.At(0).x : -1.0; }

} // namespace

TEST(Extruded, ListsAnswerTheSpareElementOutOfRange) {
    CXProfile empty;
    EXPECT_EQ(empty.GetContour(0).Points.GetCount(), 0);
    CXProfile profile;
    // Marks 0, 1 and 2 match their indices, so -1 and 3 below are the nearest indices outside
    // either end.
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(profile.AddContour(Marked(k)));
    EXPECT_EQ(profile.GetCount(), 3);
    EXPECT_EQ(profile.GetContour(-1).Points.GetCount(), 0);
    EXPECT_EQ(profile.GetContour(3).Points.GetCount(), 0);
    EXPECT_EQ(MarkOf(profile.GetContour(2)), 2);

    CXCutVectorList vectors;
    vectors.AddVector(Vec3{1, 2, 3});
    vectors.AddVector(Vec3{4, 5, 6});
    // The stored vectors sum to 6 and 15, so a sum of 0 can't come from either of them.
    for (int32_t i : {-1, 2, 100}) {
        const Vec3& v = vectors.GetVector(i);
        EXPECT_EQ(v.x + v.y + v.z, 0.0) << i;
    }
    EXPECT_EQ(vectors.GetVector(1).y, 5);
}

TEST(Extruded, WalksInAnyOrderSeeTheSameElements) {
    CXCutVectorList vectors;
    const int32_t n = 70;
    // Each x equals its index, so every read shows which element was really reached.
    for (int32_t k = 0; k < n; ++k)
        ASSERT_TRUE(vectors.AddVector(Vec3{double(k), 0, 0}));
    for (int32_t k = 0; k < n; ++k)
        EXPECT_EQ(vectors.GetVector(k).x, k);
    for (int32_t k = n - 1; k >= 0; --k)
        EXPECT_EQ(vectors.GetVector(k).x, k);
    std::mt19937 random(7);
    // Both bounds are inclusive: picks run from -2 to 71 while valid indices are 0 to 69, so
    // out-of-range reads fall between valid ones and must not disturb the next lookup.
    std::uniform_int_distribution<int32_t> pick(-2, n + 1);
    for (int32_t step = 0; step < 500; ++step) {
        int32_t i = pick(random);
        double expected = (i < 0 || i >= n) ? 0.0 : i;
        ASSERT_EQ(vectors.GetVector(i).x, expected) << "index " << i;
    }
    // Appending after random access keeps the order.
    vectors.GetVector(13);
    // The read of element 13 leaves the last access mid-list; the new vector must still land at
    // index 70, behind 69.
    vectors.AddVector(Vec3{double(n), 0, 0});
    EXPECT_EQ(vectors.GetVector(n).x, n);
    EXPECT_EQ(vectors.GetVector(n - 1).x, n - 1);
}

TEST(Extruded, CopiesOfListsAreIndependent) {
    CXProfile a;
    for (int k = 0; k < 4; ++k)
        a.AddContour(Marked(k));
    CXProfile b;
    // The target starts with a contour of its own, so assignment must replace the contents:
    // appending would give 5, not 4.
    b.AddContour(Marked(9));
    b = a;
    // Changed after the copy, so storage shared between the lists would show 42 in b where 2 is
    // expected.
    a.GetContour(2).Points.At(0).x = 42;
    ASSERT_EQ(b.GetCount(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(MarkOf(b.GetContour(k)), k);
    const CXProfile& same = b;
    // Self-assignment through the alias; emptying the target before reading the source would lose
    // all four contours.
    b = same;
    EXPECT_EQ(b.GetCount(), 4);
}

TEST(Extruded, ProfileKindOfACompositeProfile) {
    CXExtruded e;
    EXPECT_FALSE(e.GetStatusFlag());
    EXPECT_EQ(e.outer.CurveKind, kCurveOpen);
    EXPECT_FALSE(e.HasCutItems());
    e.outer.ProfileKind = kProfileIShape;
    EXPECT_EQ(e.GetProfileKind(), kProfileIShape);
    e.components.AddContour(Marked(1));
    EXPECT_EQ(e.GetProfileKind(), kProfileComposite);
}

TEST(Extruded, AssignmentKeepsTheTargetsOwnSystemsFlagAndComponents) {
    CXExtruded source;
    source.depth = 3;
    source.startOffset = 0.5;
    source.direction = Vec3{0, 1, 1};
    source.fillIndex = -4;
    source.slabMode = true;
    source.outer.AddPoint(Vec3{1, 1, 0});
    source.holes.AddContour(Marked(5));
    source.holeVectors.AddVector(Vec3{0, 0, 2});
    CutParams cut;
    cut.normal = Vec3{0, 0, 1};
    cut.distance = 2;
    source.cutPlanes.Add(cut);
    // The three origins differ, so a mix-up between the systems would show in the checks below.
    source.objectTran.origin = Vec3{7, 0, 0};
    source.extrusionTran.origin = Vec3{8, 0, 0};
    source.profileTran.origin = Vec3{9, 0, 0};
    source.components.AddContour(Marked(3));
    source.guidText.Append("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    source.SetStatusFlag(true);

    CXExtruded target;
    // Values unlike the source's 8 and 9 reveal whether assignment overwrites these two systems.
    target.extrusionTran.origin = Vec3{-1, 0, 0};
    target.profileTran.origin = Vec3{-2, 0, 0};
    target = source;
    EXPECT_EQ(target.depth, 3);
    EXPECT_EQ(target.startOffset, 0.5);
    EXPECT_EQ(target.direction.y, 1);
    EXPECT_EQ(target.fillIndex, -4);
    EXPECT_TRUE(target.IsSlabMode());
    EXPECT_EQ(target.outer.Points.GetCount(), 1);
    EXPECT_EQ(MarkOf(target.holes.GetContour(0)), 5);
    EXPECT_EQ(target.holeVectors.GetVector(0).z, 2);
    EXPECT_TRUE(target.HasCutItems());
    EXPECT_EQ(target.GetLocalTran().origin.x, 7);
    EXPECT_EQ(target.GetGuidText().Compare(source.guidText), 0);
    // Not copied.
    EXPECT_EQ(target.extrusionTran.origin.x, -1);
    EXPECT_EQ(target.profileTran.origin.x, -2);
    EXPECT_FALSE(target.GetStatusFlag());
    EXPECT_EQ(target.components.GetCount(), 0);
    // The source itself would answer composite because of its component; without one, the target
    // falls back to the kind of its copied outer curve.
    EXPECT_EQ(target.GetProfileKind(), 0);
}
