// Face-list clean-up, triangulation and the closed-shell test.
#include "geometry/FaceEditing.h"

#include "GeometryTestSupport.h"

#include <gtest/gtest.h>

using namespace geo;
using namespace geotest;

namespace {

TEST(FaceEditing, FanOfTheLastFace) {
    IndexList list = Indices({0, 1, 2, 3, 4, -2});
    ASSERT_TRUE(FanTriangulateFace(list, 0));
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{0, 1, 2, -2, 0, 2, 3, -2, 0, 3, 4, -2}));
    IndexList two = Indices({0, 1, -2, 0});
    ASSERT_TRUE(FanTriangulateFace(two, 0));
    EXPECT_TRUE(Entries(two).empty());
    IndexList holed = Indices({0, 1, 2, 3, -1, 4, 5, 6, -2});
    EXPECT_FALSE(FanTriangulateFace(holed, 0));
}

TEST(FaceEditing, SpikesAndDegenerateFaces) {
    PointList points;
    for (int k = 0; k < 8; ++k)
        points.Push(Vec3{double(k), double(k * k % 5), 0});
    IndexList spike = Indices({0, 1, 2, 3, 2, 4, 5, -2});
    RemoveLoopSpikes(points, spike, 0, nullptr);
    EXPECT_EQ(Entries(spike), (std::vector<int32_t>{0, 1, 2, 4, 5, -2}));
    IndexList small = Indices({0, 1, 0, 2, -2});
    RemoveLoopSpikes(points, small, 0, nullptr);
    EXPECT_EQ(Entries(small), (std::vector<int32_t>{0, 1, 0, 2, -2}));

    // A sliver of three collinear vertices spanning 1e-6, then a face using its second and third vertex.
    PointList sliver = Points({{0, 0, 0}, {5e-7, 0, 0}, {1e-6, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    IndexList faces = Indices({0, 1, 2, -2, 1, 3, 4, 2, -2});
    RemoveDegenerateLoops(sliver, faces, 0);
    EXPECT_EQ(Entries(faces), (std::vector<int32_t>{0, 3, 4, -2}));
    PointList tiny = Points({{0, 0, 0}, {2.5e-6, 0, 0}, {0, 2.5e-6, 0}}); // perimeter below 1e-5, area vector not
    IndexList kept = Indices({0, 1, 2, -2});
    RemoveDegenerateLoops(tiny, kept, 0);
    EXPECT_EQ(Entries(kept), (std::vector<int32_t>{0, 1, 2, -2}));
}

TEST(FaceEditing, EarClippingOfAUShape) {
    PointList u = Points({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}});
    IndexList list = Indices({0, 1, 2, 3, 4, 5, 6, 7, -2});
    ASSERT_TRUE(TriangulateFace(u, list, 0, kZAxis));
    std::vector<int32_t> e = Entries(list);
    ASSERT_EQ(e.size(), 24u);
    double sum = 0;
    for (size_t t = 0; t < e.size(); t += 4) {
        Vec3 c = Cross(u.At(e[t + 1]) - u.At(e[t]), u.At(e[t + 2]) - u.At(e[t]));
        EXPECT_GT(c.z, 0); // the face's orientation
        sum += c.z / 2;
        // No triangle spans the gap of the U (1 < x < 2, y > 1).
        Vec3 centroid = (u.At(e[t]) + u.At(e[t + 1]) + u.At(e[t + 2])) * (1.0 / 3);
        EXPECT_FALSE(centroid.x > 1 && centroid.x < 2 && centroid.y > 1) << t;
    }
    EXPECT_NEAR(sum, 7, 1e-12);

    // A face of two vertices keeps its terminator: a face appended after it does not run into it.
    IndexList two = Indices({4, 5, -2});
    ASSERT_TRUE(TriangulateFace(u, two, 0, kZAxis));
    EXPECT_EQ(Entries(two), (std::vector<int32_t>{4, 5, -2}));
}

TEST(FaceEditing, ClosedShells) {
    CXBrep cube = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    EXPECT_TRUE(AllEdgesPaired(cube.loops));
    std::vector<int32_t> e = Entries(cube.loops);
    e.erase(e.begin(), e.begin() + 5); // drop the first face
    IndexList open;
    FromVector(open, e);
    EXPECT_FALSE(AllEdgesPaired(open));
}

} // namespace
