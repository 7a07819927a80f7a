// Brep editing and queries: faces, bodies, mirroring, splitting, edge uses, cap faces, outlines and openings.
#include "geometry/CXBrep.h"
#include "geometry/CutParams.h"
#include "geometry/FaceEditing.h"
#include "geometry/FaceRelations.h"

#include "GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace geo;
using namespace geotest;

namespace {

TEST(Brep, NewAndAddedFaces) {
    CXBrep brep;
    Vec3 lo, hi;
    EXPECT_FALSE(brep.GetBoundingBox(lo, hi));
    EXPECT_EQ(brep.GetBodyCount(), 0);
    EXPECT_EQ(brep.skippedPosition, -1);
    int32_t face = -1;
    PointList triangle = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ASSERT_TRUE(brep.AddFace(triangle, face));
    ASSERT_TRUE(brep.AddFace(triangle, face));
    EXPECT_EQ(Entries(brep.loops), (std::vector<int32_t>{0, 1, 2, -2, 3, 4, 5, -2, -3}));
    EXPECT_EQ(Entries(brep.faceStarts), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(Entries(brep.bodyEnds), (std::vector<int32_t>{9}));
    EXPECT_EQ(face, 1);

    CXBrep holed;
    PointList points = Points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 3, 0}, {3, 1, 0}});
    ASSERT_TRUE(holed.AddFaceWithLoops(points, Indices({0, 1, 2, 3, -1, 4, 5, 6}), face));
    EXPECT_EQ(Entries(holed.loops), (std::vector<int32_t>{0, 1, 2, 3, -1, 4, 5, 6, -2, -3}));
    CXBrep before = holed;
    EXPECT_FALSE(holed.AddFaceWithLoops(points, Indices({0, 1, 2, 3, -1, 4, 5}), face));
    EXPECT_FALSE(holed.AddFaceWithLoops(points, Indices({0, 1, 2, 3, -1, 4, 5, 9}), face)); // no point 9
    EXPECT_EQ(Entries(holed.loops), Entries(before.loops));
    EXPECT_EQ(holed.vertices.GetCount(), before.vertices.GetCount());
}

TEST(Brep, MirrorSplitScaleAndCompare) {
    CXBrep brep;
    for (int k = 0; k < 7; ++k)
        brep.vertices.Push(Vec3{double(k), 1, 0});
    FromVector(brep.loops, {0, 1, 2, 3, -1, 4, 5, 6, -2});
    brep.MirrorY();
    EXPECT_EQ(Entries(brep.loops), (std::vector<int32_t>{3, 2, 1, 0, -1, 6, 5, 4, -2}));
    EXPECT_EQ(brep.vertices.At(0).y, -1);

    CXBrep three;
    FromVector(three.loops, {0, 1, 2, -2, 3, 4, 5, -2, 6, 7, 8, -2, -3});
    FromVector(three.faceStarts, {0, 4, 8});
    FromVector(three.bodyEnds, {13});
    ASSERT_TRUE(three.SplitLastTwoFaces());
    EXPECT_EQ(Entries(three.loops), (std::vector<int32_t>{0, 1, 2, -2, -3, 3, 4, 5, -2, 6, 7, 8, -2, -3}));
    EXPECT_EQ(Entries(three.bodyEnds), (std::vector<int32_t>{4, 13}));
    EXPECT_EQ(Entries(three.faceStarts), (std::vector<int32_t>{0, 5, 9}));

    CXBrep box = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1}), copy = box;
    box.ScaleVertices(Vec3{1, 1, 1 + 1e-6});
    EXPECT_EQ(box.CompareVertices(copy), 1);
    std::swap(copy.vertices.At(0), copy.vertices.At(5));
    EXPECT_EQ(box.CompareVertices(copy), 1);
    copy.placement.origin.x = 0.001;
    EXPECT_EQ(box.CompareVertices(copy), 3);
}

TEST(Brep, AttachedObjectsAreCopiedAndReplaced) {
    CXBrep source, target;
    source.attached = new CXMappableObj();
    source.attached->typeId = 6;
    target.attached = new CXMappableObj();
    target.attached->typeId = 4;
    target = source;
    ASSERT_NE(target.attached, nullptr);
    EXPECT_NE(target.attached, source.attached);
    EXPECT_EQ(target.attached->typeId, 6);
}

TEST(Brep, EdgeUsesAndCapFaces) {
    CXBrep cube = Box(Vec3{0, 0, 0}, Vec3{1, 1, 0.3});
    EXPECT_EQ(CountEdgeUses(cube.loops), 3);
    std::vector<int32_t> e = Entries(cube.loops);
    IndexList open, doubled;
    FromVector(open, std::vector<int32_t>(e.begin() + 5, e.end()));
    EXPECT_EQ(CountEdgeUses(open), 2);
    std::vector<int32_t> twice(e.begin(), e.begin() + 5);
    twice.insert(twice.end(), e.begin(), e.end());
    FromVector(doubled, twice);
    EXPECT_EQ(CountEdgeUses(doubled), 1);

    int32_t bottom = -1, top = -1;
    double distance = 0;
    ASSERT_TRUE(FindParallelCapFaces(cube.vertices, cube.loops, bottom, top, distance));
    EXPECT_EQ(bottom, 0);
    EXPECT_EQ(top, 5);
    EXPECT_NEAR(distance, 0.3, 1e-12);
    int32_t first = -1, second = -1;
    ASSERT_TRUE(FindOppositeFacePair(cube.loops, cube.vertices, first, second));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 5);

    LocalPlace place;
    CXPagedArray<double> angles;
    ASSERT_TRUE(FaceEdgeAngles(cube.vertices, cube.loops, 0, place, angles));
    ASSERT_EQ(angles.GetCount(), 4);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(angles.At(k), kHalfPi, 1e-12);
    EXPECT_NEAR(place.axis.z, -1, 1e-12);

    CXBrep wedge = cube;
    wedge.vertices.At(6).z = 0.6;
    wedge.vertices.At(7).z = 0.6;
    EXPECT_FALSE(FindParallelCapFaces(wedge.vertices, wedge.loops, bottom, top, distance));
}

// A slab 4 x 4 and 1 thick with a square hole, every side leaning 0.5 over its height of 1 (its top inset by 0.5,
// its hole widening upwards by 0.5): the top face first, with the hole as its inner loop, then the bottom and the sides.
CXBrep SlopedSlabWithAHole() {
    CXBrep slab;
    slab.vertices = Points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0.5, 0.5, 1}, {3.5, 0.5, 1}, {3.5, 3.5, 1},
                            {0.5, 3.5, 1}, {1.5, 1.5, 0}, {2.5, 1.5, 0}, {2.5, 2.5, 0}, {1.5, 2.5, 0}, {1, 1, 1},
                            {3, 1, 1}, {3, 3, 1}, {1, 3, 1}});
    slab.loops = Indices({4, 5, 6, 7, -1, 15, 14, 13, 12, -2, 3, 2, 1, 0, -1, 8, 9, 10, 11, -2, 0, 1, 5, 4, -2,
                          1, 2, 6, 5, -2, 2, 3, 7, 6, -2, 3, 0, 4, 7, -2, 8, 12, 13, 9, -2, 9, 13, 14, 10, -2,
                          10, 14, 15, 11, -2, 11, 15, 12, 8, -2, -3});
    CollectFaceStarts(slab.loops, slab.faceStarts);
    slab.bodyEnds.Push(slab.loops.GetCount());
    slab.valid = true;
    return slab;
}

TEST(FaceRelations, EdgeAnglesOfHolesAndOpenEdges) {
    CXBrep slab = SlopedSlabWithAHole();
    ASSERT_EQ(CountEdgeUses(slab.loops), 3);
    LocalPlace place;
    CXPagedArray<double> angles;
    ASSERT_TRUE(FaceEdgeAngles(slab.vertices, slab.loops, 0, place, angles));
    // Four outer edges, the inner loop's own entry, four hole edges: the normal of every side, (0, 1, 0.5) turned,
    // is atan 2 away from the top's.
    ASSERT_EQ(angles.GetCount(), 9);
    for (int32_t k = 0; k < 9; ++k)
        EXPECT_NEAR(angles.At(k), k == 4 ? kHalfPi : std::atan(2.0), 1e-12) << k;
    EXPECT_NEAR(Distance(place.location, Vec3{0.5, 0.5, 1}), 0, 1e-12); // the first horizontal outer edge
    EXPECT_NEAR(place.axis.z, 1, 1e-12);
    EXPECT_NEAR(place.refDirection.x, 1, 1e-12);

    // A box without its right side: the top's edge along it has no neighbour.
    std::vector<int32_t> entries = Entries(Box(Vec3{0, 0, 0}, Vec3{1, 1, 1}).loops);
    entries.erase(entries.begin() + 15, entries.begin() + 20);
    CXBrep open = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    FromVector(open.loops, entries);
    angles.Clear();
    EXPECT_FALSE(FaceEdgeAngles(open.vertices, open.loops, 5, place, angles));
    ASSERT_EQ(angles.GetCount(), 2);
    EXPECT_NEAR(angles.At(0), kHalfPi, 1e-12); // the edge along the front
    EXPECT_NEAR(angles.At(1), kHalfPi, 1e-12); // the open edge
}

TEST(FaceRelations, HullLayersOfASquareAndItsCentre) {
    IndexList rings, starts, ends, none;
    ASSERT_TRUE(ConvexHullLayersXY(Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 0}}), &rings, &starts,
                                   &ends, none));
    // The corners clockwise from the first of the lowest x, then the centre alone.
    EXPECT_EQ(Entries(rings), (std::vector<int32_t>{0, 3, 2, 1, kLoopFace, 4, kLoopFace, kLoopBody}));
    EXPECT_EQ(Entries(starts), (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(Entries(ends), (std::vector<int32_t>{8}));
    // Two points at one plan position: only the higher takes part.
    ASSERT_TRUE(ConvexHullLayersXY(Points({{0, 0, 1}, {0, 0, 2}, {1, 0, 0}, {0, 1, 0}}), &rings, &starts, &ends, none));
    EXPECT_EQ(Entries(rings), (std::vector<int32_t>{1, 3, 2, kLoopFace, kLoopBody}));
}

TEST(Brep, OpenBodiesCountOnlyInTheVolumeOfAllBodies) {
    // The unit box without its bottom: the volume under its faces down to the plan is that of the whole box.
    std::vector<int32_t> entries = Entries(Box(Vec3{0, 0, 0}, Vec3{1, 1, 1}).loops);
    entries.erase(entries.begin(), entries.begin() + 5);
    CXBrep open = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    FromVector(open.loops, entries);
    CollectFaceStarts(open.loops, open.faceStarts);
    double volume = -1;
    EXPECT_FALSE(open.GetVolume(volume));
    EXPECT_EQ(volume, -1);
    ASSERT_TRUE(open.GetVolumeAllBodies(volume));
    EXPECT_NEAR(volume, 1.0 * CXAnyHandle::volumeFactor, 1e-12);

    // A box turned 45 degrees: no side faces across the direction, so neither side has an area.
    CXBrep turned = Box(Vec3{0, 0, 0}, Vec3{4, 0.2, 3});
    turned.TransformBy(TranFromPlacement(Vec3{}, kZAxis, Vec3{1, 1, 0}));
    double left = -1, right = -1;
    EXPECT_FALSE(turned.GetSideAreas(left, right, Vec3{1, 0, 0}));
    EXPECT_EQ(left, -1);
    ASSERT_TRUE(turned.GetSideAreas(left, right, Vec3{1, 1, 0} * (1 / std::sqrt(2.0))));
    EXPECT_NEAR(left, 12 * CXAnyHandle::areaFactor, 1e-9);
    EXPECT_NEAR(right, 12 * CXAnyHandle::areaFactor, 1e-9);
}

TEST(Brep, AxisRectanglesAndTopOutlines) {
    CXBrep box = Box(Vec3{0, -0.1, 0}, Vec3{4, 0.2, 3});
    double bottom = 0, height = 0, depth = 0, offset = 0;
    ASSERT_TRUE(box.IsAxisRectangle(&bottom, &height, &depth, &offset));
    EXPECT_NEAR(height, 3, 1e-12);
    EXPECT_NEAR(depth, 0.3, 1e-12);
    EXPECT_NEAR(offset, 0.1, 1e-12);
    LocalTran turn = TranFromPlacement(Vec3{}, kZAxis, Vec3{std::cos(0.17), std::sin(0.17), 0});
    box.TransformBy(turn);
    EXPECT_FALSE(box.IsAxisRectangle(&bottom, &height, &depth, &offset));

    // Two separate boxes: two top faces, two outlines.
    CXBrep two = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    CXBrep other = Box(Vec3{3, 0, 0}, Vec3{4, 1, 1});
    int32_t base = two.vertices.GetCount();
    for (int32_t k = 0; k < other.vertices.GetCount(); ++k)
        two.vertices.Push(other.vertices.At(k));
    for (int32_t k = 0; k < other.faceStarts.GetCount(); ++k)
        two.faceStarts.Push(other.faceStarts.At(k) + two.loops.GetCount());
    for (int32_t k = 0; k < other.loops.GetCount(); ++k)
        two.loops.Push(other.loops.At(k) >= 0 ? other.loops.At(k) + base : other.loops.At(k));
    two.bodyEnds.Push(two.loops.GetCount());
    PointList points;
    IndexList loops, starts;
    ASSERT_TRUE(two.BuildTopOutlines(points, loops, starts, -1));
    int faces = 0;
    for (int32_t k = 0; k < loops.GetCount(); ++k)
        faces += loops.At(k) == kLoopFace;
    EXPECT_EQ(faces, 2);
    EXPECT_EQ(starts.GetCount(), 2);

    CXBrep big;
    for (int k = 0; k < 201; ++k)
        big.vertices.Push(Vec3{double(k), 0, 0});
    EXPECT_FALSE(big.BuildTopOutlines(points, loops, starts, -1));
}

TEST(Brep, SideAreasLeaveOutTheirHoles) {
    // The two faces of a wall 4 long and 3 high along x, each with a 1 x 2 hole: front at y = 0 looking to -y,
    // back at y = 0.2 looking to +y.
    CXBrep wall;
    int32_t face = 0;
    PointList front = Points({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3},
                              {1.5, 0, 0.5}, {1.5, 0, 2.5}, {2.5, 0, 2.5}, {2.5, 0, 0.5}});
    PointList back = Points({{0, 0.2, 0}, {0, 0.2, 3}, {4, 0.2, 3}, {4, 0.2, 0},
                             {1.5, 0.2, 0.5}, {2.5, 0.2, 0.5}, {2.5, 0.2, 2.5}, {1.5, 0.2, 2.5}});
    ASSERT_TRUE(wall.AddFaceWithLoops(front, Indices({0, 1, 2, 3, -1, 4, 5, 6, 7}), face));
    ASSERT_TRUE(wall.AddFaceWithLoops(back, Indices({0, 1, 2, 3, -1, 4, 5, 6, 7}), face));
    wall.valid = true;
    double left = 0, right = 0;
    ASSERT_TRUE(wall.GetSideAreas(left, right, Vec3{1, 0, 0}));
    EXPECT_NEAR(left, 10, 1e-12);
    EXPECT_NEAR(right, 10, 1e-12);
    struct Case {
        const char* name;
        Vec3 first, second;
        double firstArea, secondArea;
    };
    const Case cases[] = {
        {"both along the wall", {1, 0, 0}, {1, 0, 0}, 10, 10},
        {"the second across the wall counts nothing", {1, 0, 0}, {0, 1, 0}, 10, 0},
        {"the second reversed takes the back face", {1, 0, 0}, {-1, 0, 0}, 10, 10},
    };
    for (const Case& c : cases) {
        double first = -1, second = -1;
        ASSERT_TRUE(wall.GetSideAreas2(first, second, c.first, c.second)) << c.name;
        EXPECT_NEAR(first, c.firstArea, 1e-12) << c.name;
        EXPECT_NEAR(second, c.secondArea, 1e-12) << c.name;
    }
    wall.valid = false;
    EXPECT_FALSE(wall.GetSideAreas(left, right, Vec3{1, 0, 0}));
}

// A wall 4 long, 0.2 thick and 3 high along x with a 1 x 2 hole through it (x 1.5 to 2.5, z 0.5 to 2.5): one
// closed body whose front and back faces hold the hole as an inner loop.
CXBrep HoledWall() {
    CXBrep wall;
    wall.vertices = Points({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}, {0, 0.2, 0}, {4, 0.2, 0}, {4, 0.2, 3},
                            {0, 0.2, 3}, {1.5, 0, 0.5}, {2.5, 0, 0.5}, {2.5, 0, 2.5}, {1.5, 0, 2.5}, {1.5, 0.2, 0.5},
                            {2.5, 0.2, 0.5}, {2.5, 0.2, 2.5}, {1.5, 0.2, 2.5}});
    wall.loops = Indices({0, 1, 2, 3, -1, 8, 11, 10, 9, -2, 4, 7, 6, 5, -1, 12, 13, 14, 15, -2, 0, 4, 5, 1, -2,
                          3, 2, 6, 7, -2, 0, 3, 7, 4, -2, 1, 5, 6, 2, -2, 8, 9, 13, 12, -2, 11, 15, 14, 10, -2,
                          8, 12, 15, 11, -2, 9, 10, 14, 13, -2, -3});
    CollectFaceStarts(wall.loops, wall.faceStarts);
    wall.bodyEnds.Push(wall.loops.GetCount());
    wall.valid = true;
    return wall;
}

TEST(Brep, ClippedByCutsItMeasuresWhatIsLeft) {
    CXBrep box;
    ASSERT_TRUE(box.AddBox(Vec3{0, 0, 0}, Vec3{4, 1, 4}));
    box.valid = true;
    const double root = std::sqrt(1.25);
    struct Case {
        const char* name;
        CXBrep body;
        std::vector<std::pair<Vec3, double>> planes;  // the normal, into the part taken off, and the distance
        double volume, side, footprint;
    };
    const Case cases[] = {
        // A gable: z above 2 + x / 2 and above 4 - x / 2 go, the second plane cutting the first one's face.
        {"a gable of two planes", box, {{{-0.5 / root, 0, 1 / root}, 2 / root}, {{0.5 / root, 0, 1 / root}, 4 / root}},
         8 + 2, 8 + 2, 4},
        {"a plane past the body takes nothing", box, {{{0, 0, 1}, 5}}, 16, 16, 4},
        {"a plane through a hole cuts the hole too", HoledWall(), {{{0, 0, 1}, 2}}, 0.2 * (8 - 1.5), 8 - 1.5, 0.8},
        {"a plane not of unit length", box, {{{0, 0, 2}, 2}}, 4, 4, 4},
    };
    for (const Case& c : cases) {
        CXCutParams cuts;
        for (const auto& [normal, distance] : c.planes) {
            CutParams cut;
            cut.normal = normal;
            cut.distance = distance;
            cuts.Add(cut);
        }
        CXBrep body = c.body;
        double volume = -1, left = -1, right = -1, footprint = -1;
        ASSERT_TRUE(body.ClipByCuts(cuts, &volume)) << c.name;
        EXPECT_NEAR(volume, c.volume, 1e-9) << c.name;
        ASSERT_TRUE(body.GetSideAreas(left, right, Vec3{1, 0, 0})) << c.name;
        EXPECT_NEAR(left, c.side, 1e-9) << c.name;
        EXPECT_NEAR(right, c.side, 1e-9) << c.name;
        ASSERT_TRUE(body.GetFootprintArea(footprint)) << c.name;
        EXPECT_NEAR(footprint, c.footprint, 1e-9) << c.name;
    }
    // A cut that a boundary polygon limits is not applied: nothing changes.
    CXCutParams bounded;
    CutParams cut;
    cut.normal = Vec3{0, 0, 1};
    cut.distance = 2;
    cut.boundary.AddPoint(Vec3{0, 0, 0});
    cut.boundary.AddPoint(Vec3{1, 0, 0});
    cut.boundary.AddPoint(Vec3{1, 1, 0});
    bounded.Add(cut);
    CXBrep body = box;
    double volume = -1;
    EXPECT_FALSE(body.ClipByCuts(bounded, &volume));
    EXPECT_EQ(Entries(body.loops), Entries(box.loops));
}

TEST(Brep, AGroupHoldsEveryFaceJoinedToIt) {
    // Twelve unit squares in a row, each sharing an edge with the next: one group however long the row, so the
    // top outline is one face around all twelve.
    CXBrep row;
    for (int k = 0; k <= 12; ++k) {
        row.vertices.Push(Vec3{double(k), 0, 0});
        row.vertices.Push(Vec3{double(k), 1, 0});
    }
    IndexList starts;
    for (int k = 0; k < 12; ++k) {
        starts.Push(row.loops.GetCount());
        row.faceStarts.Push(row.loops.GetCount());
        for (int32_t v : {2 * k, 2 * k + 2, 2 * k + 3, 2 * k + 1})
            row.loops.Push(v);
        row.loops.Push(kLoopFace);
    }
    row.loops.Push(kLoopBody);
    row.bodyEnds.Push(row.loops.GetCount());
    IndexList first, second, groups;
    ASSERT_TRUE(row.FindGroupBoundaryEdges(row.loops, starts, first, second, groups));
    ASSERT_EQ(groups.GetCount(), 1);
    EXPECT_EQ(first.GetCount(), 26); // 12 along each long side and the two ends
    for (int32_t k = 0; k < first.GetCount(); ++k)
        EXPECT_FALSE(first.At(k) == 21 && second.At(k) == 20) << "the edge between faces 9 and 10 is inside";

    PointList points;
    IndexList loops, outlineStarts;
    ASSERT_TRUE(row.BuildTopOutlines(points, loops, outlineStarts, -1));
    EXPECT_EQ(outlineStarts.GetCount(), 1);
    EXPECT_EQ(points.GetCount(), 26);
}

// Faces in the plane y = 0 of a wall, given in the local system of an opening centred at (2, 0, 1.5) that looks
// along -y: local x is world x - 2, local y is world z - 1.5. Counter-clockwise loops face the opening's axis.
struct OpeningFaces {
    CXBrep brep;
    void Add(std::initializer_list<std::pair<double, double>> local) {
        PointList points;
        for (auto [x, y] : local)
            points.Push(Vec3{2 + x, 0, 1.5 + y});
        int32_t face = 0;
        ASSERT_TRUE(brep.AddFace(points, face));
    }
    bool Fit(PointList& outline) {
        return brep.FitOpening(Vec3{2, 0, 1.5}, Vec3{0, -1, 0}, Vec3{1, 0, 0}, 1, 2, outline, Vec3{}, Vec3{}, 0, 0);
    }
};

std::vector<std::pair<double, double>> PlanPoints(const PointList& outline) {
    std::vector<std::pair<double, double>> v;
    for (int32_t k = 0; k < outline.GetCount(); ++k)
        v.emplace_back(std::round(outline.At(k).x * 1e9) / 1e9, std::round(outline.At(k).y * 1e9) / 1e9);
    return v;
}

using Plan = std::vector<std::pair<double, double>>;

TEST(Brep, OpeningFitByCornersAndChains) {
    // Two triangles that share the rectangle's diagonal: neither covers it alone (three vertices each), but
    // together they touch its four corners, so the corner method gives the rectangle.
    OpeningFaces halves;
    halves.Add({{-0.5, -1}, {0.5, -1}, {0.5, 1}});
    halves.Add({{-0.5, -1}, {0.5, 1}, {-0.5, 1}});
    PointList outline;
    ASSERT_TRUE(halves.Fit(outline));
    EXPECT_EQ(PlanPoints(outline), (Plan{{-0.5, -1}, {0.5, -1}, {0.5, 1}, {-0.5, 1}, {-0.5, -1}}));

    // A pentagon well inside the rectangle, after a face whose one inner edge leads nowhere: the first chain
    // (that edge) ends without result, the next one closes around the pentagon, read back from its last edge.
    OpeningFaces chain;
    chain.Add({{-0.45, 0.7}, {-0.35, 0.7}, {3, 3}});
    chain.Add({{0, -0.5}, {0.3, -0.2}, {0.2, 0.4}, {-0.2, 0.4}, {-0.3, -0.2}});
    ASSERT_TRUE(chain.Fit(outline));
    EXPECT_EQ(PlanPoints(outline), (Plan{{-0.3, -0.2}, {-0.2, 0.4}, {0.2, 0.4}, {0.3, -0.2}, {0, -0.5}}));

    // Fewer than five edges inside and no corners: no outline.
    OpeningFaces square;
    square.Add({{-0.2, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}});
    EXPECT_FALSE(square.Fit(outline));
}

TEST(Brep, OpeningFitOfACoveringFaceAddsSideCrossings) {
    // A face covering the rectangle, with a notch below it: the step from below into the rectangle at x = 0.3
    // adds its crossing with the bottom side when it is vertical, and nothing when it is not.
    struct Case {
        const char* name;
        double notchX; // x of the notch's bottom corner that leads up to (0.3, -0.8)
        Plan expected;
    };
    const Case cases[] = {
        {"vertical step", 0.3,
         {{-0.5, 1}, {0.5, 1}, {0.5, -1}, {0.3, -1}, {0.3, -0.8}, {-0.5, -1}, {-0.5, 1}}},
        {"diagonal step", 0.35, {{-0.5, 1}, {0.5, 1}, {0.5, -1}, {0.3, -0.8}, {-0.5, -1}, {-0.5, 1}}},
    };
    for (const Case& c : cases) {
        OpeningFaces notched;
        notched.Add({{-0.5, -1}, {0.3, -0.8}, {c.notchX, -1.5}, {0.5, -1.5}, {0.5, 1}, {-0.5, 1}});
        PointList outline;
        ASSERT_TRUE(notched.Fit(outline)) << c.name;
        EXPECT_EQ(PlanPoints(outline), c.expected) << c.name;
    }
}

TEST(Brep, OpeningBodiesGiveTheirSlopedFaces) {
    CXBrep body = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    body.vertices.At(6).z = 1.5; // the top face slopes
    body.vertices.At(7).z = 1.5;
    PointList planes, holes;
    IndexList holeEnds;
    ASSERT_TRUE(body.AnalyseOpeningBody(planes, holes, holeEnds));
    ASSERT_EQ(planes.GetCount(), 2);
    EXPECT_NEAR(planes.At(0).z, 1 / std::sqrt(1.25), 1e-12);
    CXBrep two = body;
    two.bodyEnds.Push(two.loops.GetCount());
    EXPECT_FALSE(two.AnalyseOpeningBody(planes, holes, holeEnds));

    // The same body with its sloped top as the last face, after a face without area (three points on a line):
    // the slope is found whatever the face order.
    CXBrep topLast;
    topLast.vertices = body.vertices;
    topLast.vertices.Push(Vec3{0.5, 0, 0});
    topLast.faceStarts.Push(topLast.loops.GetCount());
    for (int32_t v : {0, 8, 1, kLoopFace})
        topLast.loops.Push(v);
    for (int32_t f : {0, 2, 3, 4, 5, 1}) {
        topLast.faceStarts.Push(topLast.loops.GetCount());
        for (int32_t k = body.faceStarts.At(f); body.loops.At(k) >= 0; ++k)
            topLast.loops.Push(body.loops.At(k));
        topLast.loops.Push(kLoopFace);
    }
    topLast.loops.Push(kLoopBody);
    topLast.bodyEnds.Push(topLast.loops.GetCount());
    topLast.valid = topLast.closed = true;
    PointList lastPlanes;
    ASSERT_TRUE(topLast.AnalyseOpeningBody(lastPlanes, holes, holeEnds));
    ASSERT_EQ(lastPlanes.GetCount(), 2);
    EXPECT_NEAR(lastPlanes.At(0).z, 1 / std::sqrt(1.25), 1e-12);
    EXPECT_NEAR(lastPlanes.At(1).z, 1, 1e-12); // the face's first vertex
}

} // namespace
