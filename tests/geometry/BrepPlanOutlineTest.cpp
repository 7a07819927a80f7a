// Plan outlines of breps: the floor's outline where the body has one, the projection of its down-looking faces
// where it has none, and the faults of bodies without an outline; a table of bodies with the outline's area,
// corner and hole counts and levels.
#include "geometry/BrepPlanOutline.h"

#include "GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace geo;
using namespace geotest;

namespace {

using Loop = std::vector<Vec3>;

// Appends a face of the loops (the outer first) as given, without merging its points with others.
void AddLoops(CXBrep& brep, const std::vector<Loop>& loops) {
    PointList points;
    IndexList indices;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (l > 0)
            indices.Push(kLoopHole);
        for (const Vec3& p : loops[l]) {
            indices.Push(points.GetCount());
            points.Push(p);
        }
    }
    int32_t face = -1;
    ASSERT_TRUE(brep.AddFaceWithLoops(points, indices, face));
}

Loop Reversed(Loop loop) {
    std::reverse(loop.begin(), loop.end());
    return loop;
}

Loop AtLevel(const std::vector<std::pair<double, double>>& plan, double z) {
    Loop loop;
    for (const auto& [x, y] : plan)
        loop.push_back(Vec3{x, y, z});
    return loop;
}

// A prism over the counter-clockwise plan outline (holes clockwise) from z0 to z1, faces looking outwards.
CXBrep Prism(const std::vector<std::vector<std::pair<double, double>>>& plan, double z0, double z1) {
    CXBrep brep;
    std::vector<Loop> bottom, top;
    for (const auto& loop : plan) {
        bottom.push_back(Reversed(AtLevel(loop, z0)));
        top.push_back(AtLevel(loop, z1));
    }
    AddLoops(brep, bottom);
    AddLoops(brep, top);
    for (const auto& loop : plan)
        for (size_t k = 0; k < loop.size(); ++k) {
            const auto& [ax, ay] = loop[k];
            const auto& [bx, by] = loop[(k + 1) % loop.size()];
            AddLoops(brep, {{{ax, ay, z0}, {bx, by, z0}, {bx, by, z1}, {ax, ay, z1}}});
        }
    return brep;
}

double Area(const Loop& loop) {
    double sum = 0;
    for (size_t k = 0; k < loop.size(); ++k)
        sum += loop[k].x * loop[(k + 1) % loop.size()].y - loop[(k + 1) % loop.size()].x * loop[k].y;
    return sum / 2;
}

struct OutlineCase {
    const char* name;
    std::function<CXBrep()> body;
    PlanOutlineFault fault;
    double area;      // of the outline less its holes
    size_t corners;   // of the outer loop
    size_t holes;
    double bottom, top;
    bool fromFloor;
    int32_t droppedParts;
};

const std::vector<std::pair<double, double>> kRoom = {{1, 2}, {5, 2}, {5, 5}, {1, 5}};

const OutlineCase kCases[] = {
    {"closed box", [] { return Box({1, 2, 0.5}, {5, 5, 3.5}); }, PlanOutlineFault::None, 12, 4, 0, 0.5, 3.5, true, 0},
    {"prism with a hole", [] { return Prism({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}}, 0, 3); },
     PlanOutlineFault::None, 12, 4, 1, 0, 3, true, 0},
    // An L of two floor faces meeting in a T (the long face's edge runs past the short one's corner), one face
    // turned the other way as surface models may give it, and a ceiling: the floor's six corners.
    {"L floor of two faces in a T",
     [] {
         CXBrep brep;
         AddLoops(brep, {AtLevel({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 0)});
         AddLoops(brep, {Reversed(AtLevel({{0, 2}, {2, 2}, {2, 4}, {0, 4}}, 0))});
         AddLoops(brep, {AtLevel({{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}, 2.7)});
         return brep;
     },
     PlanOutlineFault::None, 12, 6, 0, 0, 2.7, true, 0},
    // A floor triangulated into a fan: the points along its straight sides go.
    {"triangulated floor",
     [] {
         CXBrep brep;
         const std::vector<std::pair<double, double>> rim = {{0, 0}, {2, 0}, {4, 0}, {4, 3}, {2, 3}, {0, 3}};
         for (size_t k = 1; k + 1 < rim.size(); ++k)
             AddLoops(brep, {AtLevel({rim[0], rim[k], rim[k + 1]}, 0)});
         AddLoops(brep, {AtLevel(rim, 3)});
         return brep;
     },
     PlanOutlineFault::None, 12, 4, 0, 0, 3, true, 0},
    // Raised at the back: the lowest faces only.
    {"stepped floor",
     [] {
         CXBrep brep;
         AddLoops(brep, {Reversed(AtLevel({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 0))});
         AddLoops(brep, {Reversed(AtLevel({{0, 2}, {4, 2}, {4, 3}, {0, 3}}, 0.5))});
         AddLoops(brep, {AtLevel({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 3)});
         return brep;
     },
     PlanOutlineFault::None, 8, 4, 0, 0, 3, true, 0},
    // A wedge resting on an edge: no floor, the down-looking face's projection.
    {"sloped bottom",
     [] {
         CXBrep brep;
         AddLoops(brep, {{{0, 0, 0}, {0, 3, 1}, {4, 3, 1}, {4, 0, 0}}});
         AddLoops(brep, {AtLevel({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 3)});
         return brep;
     },
     PlanOutlineFault::None, 12, 4, 0, 0, 3, false, 0},
    {"two boxes", [] {
         CXBrep brep = Box({0, 0, 0}, {4, 3, 3});
         const CXBrep small = Box({6, 0, 0}, {7, 1, 3});
         for (int32_t f = 0; f < small.faceStarts.GetCount(); ++f) {
             PointList points;
             IndexList loops;
             int32_t body = 0;
             small.GetFace(f, points, loops, &body);
             Loop loop;
             for (int32_t k = 0; k < points.GetCount(); ++k)
                 loop.push_back(points.At(k));
             AddLoops(brep, {loop});
         }
         return brep;
     },
     PlanOutlineFault::None, 12, 4, 0, 0, 3, true, 1},
    {"upright faces only",
     [] {
         CXBrep brep;
         const auto& r = kRoom;
         for (size_t k = 0; k < r.size(); ++k) {
             const auto& [ax, ay] = r[k];
             const auto& [bx, by] = r[(k + 1) % r.size()];
             AddLoops(brep, {{{ax, ay, 0}, {bx, by, 0}, {bx, by, 3}, {ax, ay, 3}}});
         }
         return brep;
     },
     PlanOutlineFault::NoPlanArea, 0, 0, 0, 0, 3, false, 0},
    {"one level", [] { return Prism({kRoom}, 0, 0); }, PlanOutlineFault::NoHeight, 0, 0, 0, 0, 0, false, 0},
    // Two floor faces over the same square: no boundary can be told.
    {"overlapping floor",
     [] {
         CXBrep brep;
         AddLoops(brep, {AtLevel(kRoom, 0)});
         AddLoops(brep, {AtLevel(kRoom, 0)});
         AddLoops(brep, {AtLevel(kRoom, 2)});
         return brep;
     },
     PlanOutlineFault::Overlapping, 0, 0, 0, 0, 2, true, 0},
    {"no faces", [] { return CXBrep(); }, PlanOutlineFault::NoFaces, 0, 0, 0, 0, 0, false, 0},
};

TEST(BrepPlanOutline, OutlinesAndFaultsOfBodies) {
    for (const OutlineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        PlanOutline outline;
        const bool found = FindPlanOutline(c.body(), outline);
        EXPECT_EQ(found, c.fault == PlanOutlineFault::None);
        EXPECT_EQ(outline.fault, c.fault) << PlanOutlineFaultText(outline.fault);
        if (c.fault == PlanOutlineFault::NoFaces)
            continue;
        EXPECT_NEAR(outline.bottom, c.bottom, 1e-9);
        EXPECT_NEAR(outline.top, c.top, 1e-9);
        if (!found) {
            EXPECT_TRUE(outline.outer.empty());
            EXPECT_TRUE(outline.holes.empty());
            continue;
        }
        EXPECT_EQ(outline.fromFloor, c.fromFloor);
        EXPECT_EQ(outline.droppedParts, c.droppedParts);
        EXPECT_EQ(outline.outer.size(), c.corners);
        ASSERT_EQ(outline.holes.size(), c.holes);
        double area = Area(outline.outer);
        EXPECT_GT(area, 0) << "the outer loop runs counter-clockwise";
        for (const Loop& hole : outline.holes) {
            EXPECT_LT(Area(hole), 0) << "a hole runs clockwise";
            area += Area(hole);
        }
        EXPECT_NEAR(area, c.area, 1e-9);
        for (const Loop& loop : outline.holes)
            for (const Vec3& p : loop)
                EXPECT_EQ(p.z, c.bottom);
        for (const Vec3& p : outline.outer)
            EXPECT_EQ(p.z, c.bottom);
    }
}

// The outline follows the box wherever it stands, and a box's outline is its plan rectangle corner for corner.
TEST(BrepPlanOutline, BoxCornersAreTheOutline) {
    PlanOutline outline;
    ASSERT_TRUE(FindPlanOutline(Box({-3, 7, -1}, {2, 9, 1.5}), outline));
    ASSERT_EQ(outline.outer.size(), 4u);
    std::vector<std::pair<double, double>> corners;
    for (const Vec3& p : outline.outer)
        corners.emplace_back(p.x, p.y);
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::pair<double, double>>{{-3, 7}, {-3, 9}, {2, 7}, {2, 9}}));
    EXPECT_EQ(outline.bottom, -1);
    EXPECT_EQ(outline.top, 1.5);
}

} // namespace
