// The host's 3D bodies: polygons built from faces keep their own edge numbers in order, and the polygon list
// gives each polygon back, changed in place or with one taken out, without touching the others.
#include "host/Model3D.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

std::vector<int32_t> Refs(std::span<const int32_t> refs) { return {refs.begin(), refs.end()}; }

std::vector<std::vector<int32_t>> AllRefs(const host::PolygonList& polygons) {
    std::vector<std::vector<int32_t>> all;
    for (std::span<const int32_t> refs : polygons)
        all.push_back(Refs(refs));
    return all;
}

std::vector<host::Vertex3D> Square(double x, double y, double side, double z = 0) {
    return {{x, y, z}, {x + side, y, z}, {x + side, y + side, z}, {x, y + side, z}};
}

TEST(Model3DBodyTest, FacesGiveTheirLoopsEdgesInOrderWithAZeroBeforeEachHole) {
    std::vector<host::Vertex3D> points = Square(0, 0, 4);
    for (const host::Vertex3D& q : Square(1, 1, 2))
        points.push_back(q);
    // Two faces: a square with a square hole, then the hole's square alone, the other way round (it shares
    // the hole's edges, walked backward).
    host::Body3D body = host::BodyFromFaces(points, {{{0, 1, 2, 3}, {7, 6, 5, 4}}, {{4, 5, 6, 7}}});
    ASSERT_EQ(body.polygons.size(), 2u);
    EXPECT_EQ(Refs(body.polygons[0]), (std::vector<int32_t>{1, 2, 3, 4, 0, 5, 6, 7, 8}));
    EXPECT_EQ(Refs(body.polygons[1]), (std::vector<int32_t>{-7, -6, -5, -8}));
    ASSERT_EQ(body.edges.size(), 8u);
    EXPECT_EQ(body.edges[4].left, 1);
    EXPECT_EQ(body.edges[4].right, 2);

    host::Body3D box = host::Prism(Square(0, 0, 1), 0, 1);
    ASSERT_EQ(box.polygons.size(), 6u);
    size_t refs = 0;
    for (std::span<const int32_t> polygon : box.polygons)
        refs += polygon.size();
    EXPECT_EQ(refs, 24u);
    EXPECT_EQ(box.edges.size(), 12u);
}

TEST(Model3DBodyTest, APolygonChangedOrTakenOutLeavesTheOthersAsTheyWere) {
    const std::vector<std::vector<int32_t>> lists = {{1, 2, 3}, {}, {4, -1, 0, 5, 6}, {-2, 7}, {8}};
    struct Case {
        const char* what;
        size_t erase;
    };
    const Case cases[] = {{"the first", 0}, {"an empty one", 1}, {"one in the middle", 2}, {"the last", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::PolygonList polygons;
        for (const std::vector<int32_t>& refs : lists)
            polygons.push_back(refs);
        EXPECT_EQ(AllRefs(polygons), lists);
        polygons.erase(c.erase);
        std::vector<std::vector<int32_t>> expected = lists;
        expected.erase(expected.begin() + std::ptrdiff_t(c.erase));
        EXPECT_EQ(AllRefs(polygons), expected);
        // Changing one polygon in place changes only its own numbers.
        for (int32_t& ref : polygons[polygons.size() - 1])
            ref = -ref;
        for (int32_t& ref : expected.back())
            ref = -ref;
        EXPECT_EQ(AllRefs(polygons), expected);
        polygons.push_back(std::vector<int32_t>{9, 10});
        expected.push_back({9, 10});
        EXPECT_EQ(AllRefs(polygons), expected);
    }
}

} // namespace
