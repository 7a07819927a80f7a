// The host's 3D bodies: polygons built from faces keep their own edge numbers in order, and the polygon list
// gives each polygon back, changed in place or with one taken out, without touching the others.
#include "host/Model3D.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The faces of a prism over contours as the model describes them: the bottom with every contour reversed, the
// top, then a side for every contour edge, contour by contour.
std::vector<host::Face3D> PrismFaces(const std::vector<std::vector<host::Vertex3D>>& contours,
                                     std::vector<host::Vertex3D>& vertices, double z0, double z1) {
    host::Face3D bottom, top;
    std::vector<host::Face3D> sides;
    for (const std::vector<host::Vertex3D>& contour : contours) {
        const int32_t base = int32_t(vertices.size()), n = int32_t(contour.size());
        for (const double z : {z0, z1})
            for (const host::Vertex3D& p : contour)
                vertices.push_back({p.x, p.y, z});
        bottom.emplace_back();
        top.emplace_back();
        for (int32_t k = 0; k < n; ++k) {
            bottom.back().push_back(base + n - 1 - k);
            top.back().push_back(base + n + k);
            const int32_t a = base + k, b = base + (k + 1) % n;
            sides.push_back({{a, b, b + n, a + n}});
        }
    }
    std::vector<host::Face3D> faces = {bottom, top};
    faces.insert(faces.end(), sides.begin(), sides.end());
    return faces;
}

void ExpectSameBody(const host::Body3D& body, const host::Body3D& expected) {
    ASSERT_EQ(body.vertices.size(), expected.vertices.size());
    for (size_t k = 0; k < body.vertices.size(); ++k) {
        EXPECT_EQ(body.vertices[k].x, expected.vertices[k].x);
        EXPECT_EQ(body.vertices[k].y, expected.vertices[k].y);
        EXPECT_EQ(body.vertices[k].z, expected.vertices[k].z);
    }
    ASSERT_EQ(body.edges.size(), expected.edges.size());
    for (size_t k = 0; k < body.edges.size(); ++k) {
        const host::Edge3D &e = body.edges[k], &x = expected.edges[k];
        EXPECT_EQ(std::vector<int32_t>({e.v1, e.v2, e.left, e.right}), std::vector<int32_t>({x.v1, x.v2, x.left, x.right}))
            << "edge " << k + 1;
    }
    EXPECT_EQ(AllRefs(body.polygons), AllRefs(expected.polygons));
}

// A prism, with holes or without, is the body its faces make: vertices, edges with their polygons on each side,
// and every polygon's edge numbers the same.
TEST(Model3DBodyTest, PrismsAreTheBodiesOfTheirFaces) {
    std::vector<host::Vertex3D> hole = Square(1, 1, 2);
    std::reverse(hole.begin(), hole.end());
    std::vector<host::Vertex3D> secondHole = Square(5, 1, 1);
    std::reverse(secondHole.begin(), secondHole.end());
    struct Case {
        const char* name;
        std::vector<std::vector<host::Vertex3D>> contours;
    };
    const Case cases[] = {
        {"a triangle", {{{0, 0, 0}, {3, 0, 0}, {0, 2, 0}}}},
        {"a square", {Square(0, 0, 4)}},
        {"an L", {{{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}}},
        {"a square with a hole", {Square(0, 0, 4), hole}},
        {"two holes", {Square(0, 0, 8), hole, secondHole}},
        {"no contour", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<host::Vertex3D> vertices;
        const std::vector<host::Face3D> faces = PrismFaces(c.contours, vertices, -0.5, 2.5);
        const host::Body3D expected = host::BodyFromFaces(vertices, faces);
        ExpectSameBody(host::PrismWithHoles(c.contours, -0.5, 2.5), expected);
        if (c.contours.size() == 1)
            ExpectSameBody(host::Prism(c.contours[0], -0.5, 2.5), expected);
    }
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
