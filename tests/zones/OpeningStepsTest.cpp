// The opening geometry of the boundary pass: the two rectangles or the fitted outline faces of a window or door,
// the side normals and allowances of straight and trapezoidal walls, and the bodies dropped inside an opening.
#include "SpaceBoundaryFixtures.h"
#include "zones/space_boundaries/OpeningSteps.h"

#include "math/VecMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace spacebound;
using spacebound_test::AddBox;

namespace {

constexpr double kExact = 1e-9;

Vec3 FaceNormal(CXSpaceRelGeom& g, int32_t i) {
    geo::CXFace3D* face = nullptr;
    Vec3 n;
    EXPECT_TRUE(g.GetFace(i, &face));
    EXPECT_TRUE(face && face->GetNormalIfPlanar(&n));
    return n;
}

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, kExact);
    EXPECT_NEAR(a.y, b.y, kExact);
    EXPECT_NEAR(a.z, b.z, kExact);
}

TEST(OpeningSteps, RectanglesFaceBothSidesWithTheOpeningsSize) {
    CXSpaceRelGeom opening;
    ASSERT_TRUE(AddOpeningRectangles(Vec3(1, 0, 0.9), Vec3(0, 1, 0), 1.2, 1.5, Vec3(0, -1, 0), &opening));
    ASSERT_EQ(opening.GetFaceCount(), 2);
    ExpectNear(FaceNormal(opening, 0), Vec3(0, 1, 0));
    ExpectNear(FaceNormal(opening, 1), Vec3(0, -1, 0));
    for (int32_t i = 0; i < 2; ++i) {
        geo::CXFace3D* face = nullptr;
        ASSERT_TRUE(opening.GetFace(i, &face));
        EXPECT_NEAR(face->GetAreaCached(), 1.2 * 1.5, kExact);
        Vec3 lo, hi;
        ASSERT_TRUE(face->GetBoxCorners(lo, hi, nullptr));
        EXPECT_NEAR(std::min(lo.z, hi.z), 0.9, kExact);
        EXPECT_NEAR(std::max(lo.x, hi.x), 1.6, kExact);
    }
    EXPECT_FALSE(AddOpeningRectangles(Vec3(), Vec3(0, 1, 0), 1, 1, Vec3(0, -1, 0), nullptr));
}

TEST(OpeningSteps, AClosedFittedOutlineOfFourPointsGivesTwoTriangles) {
    geo::PointList outline;
    for (const Vec3& p : {Vec3(-0.5, -0.5, 0), Vec3(0.5, -0.5, 0), Vec3(0, 0.5, 0), Vec3(-0.5, -0.5, 0)})
        outline.Push(p);
    CXSpaceRelGeom opening;
    const Vec3 l(0, 1, 0);
    ASSERT_TRUE(AddOpeningOutlineFaces(outline, l, Vec3(2, 0, 1), l, -l, &opening));
    ASSERT_EQ(opening.GetFaceCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        geo::CXFace3D* face = nullptr;
        ASSERT_TRUE(opening.GetFace(i, &face));
        EXPECT_EQ(face->GetOuterCount(), 3);
        EXPECT_NEAR(face->GetAreaCached(), 0.5, kExact);
    }
    ExpectNear(FaceNormal(opening, 0), l);
    ExpectNear(FaceNormal(opening, 1), -l);

    CXSpaceRelGeom rejected;
    EXPECT_FALSE(AddOpeningOutlineFaces(outline, Vec3(0, 0.6, 0.8), Vec3(), l, -l, &rejected));
    geo::PointList three;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 0)})
        three.Push(p);
    EXPECT_FALSE(AddOpeningOutlineFaces(three, l, Vec3(), l, -l, &rejected));
}

struct WallCase {
    const char* name;
    double endThickness;
    bool flipped;
    double distanceAllowance;   // half the wall's thickness at the opening's centre
};

TEST(OpeningSteps, StraightAndTrapezoidalWallsGiveTheirSideNormalsAndAllowances) {
    const WallCase cases[] = {
        {"even", 0.3, false, 0.15},
        {"widening", 0.5, false, 0.2},   // 0.3 at the start, 0.5 at the end: 0.4 at the middle
        {"widening, flipped", 0.5, true, 0.2},
    };
    for (const WallCase& c : cases) {
        CXWallData wall;
        wall.start = Vec3(0, 0, 0);
        wall.end = Vec3(4, 0, 0);
        wall.thickness = 0.3;
        wall.endThickness = c.endThickness;
        wall.refOffset = -0.15;
        wall.flipped = c.flipped;
        CXSpaceRelGeom wallGeometry;   // no body: the opening cannot be fitted and gets two rectangles
        CXSpaceRelGeom opening;
        double distance = 0, angle = -1;
        geo::LocalTran placement;
        Vec3 size;
        ASSERT_TRUE(BuildOpeningFaces(wallGeometry, wall, 2.0, 0.9, 1.2, 1.5, opening, &distance, &angle,
                                      &placement, &size))
            << c.name;
        EXPECT_NEAR(distance, c.distanceAllowance, kExact) << c.name;
        EXPECT_EQ(angle, 0.0) << c.name;
        ASSERT_EQ(opening.GetFaceCount(), 2) << c.name;
        const Vec3 p = FaceNormal(opening, 0), q = FaceNormal(opening, 1);
        const Vec3 l(0, 1, 0), h(1, 0, 0);
        if (c.endThickness == 0.3) {
            ExpectNear(p, l);
            ExpectNear(q, -l);
            EXPECT_NEAR(size.y, 0.3, kExact);
        } else {
            // The far side follows the wall's slanted face: 0.2 wider over the wall's length of 4.
            const Vec3 slanted = math::Normalized((c.flipped ? -l : l) * 4.0 + h * (0.3 - 0.5));
            ExpectNear(p, c.flipped ? l : -l);
            ExpectNear(q, slanted);
        }
        EXPECT_NEAR(size.x, 1.2, kExact);
        EXPECT_NEAR(size.z, 1.5, kExact);
        EXPECT_NEAR(placement.origin.z, 0.9 + 0.75, kExact);
    }
}

TEST(OpeningSteps, AWallWithoutLengthGetsNoOpening) {
    CXWallData wall;
    wall.thickness = wall.endThickness = 0.3;
    CXSpaceRelGeom wallGeometry, opening;
    double distance = 0, angle = 0;
    geo::LocalTran placement;
    Vec3 size;
    EXPECT_FALSE(BuildOpeningFaces(wallGeometry, wall, 0.5, 0, 0.9, 2.1, opening, &distance, &angle, &placement,
                                   &size));
    EXPECT_FALSE(BuildOpeningFaces(wallGeometry, wall, 0.5, 0, 0.9, 2.1, opening, nullptr, &angle, &placement,
                                   &size));
}

TEST(OpeningSteps, BodiesOfTheZoneInsideAnOpeningAreEmptiedButTheMainBodyStays) {
    CXSpaceRelGeom zone;
    AddBox(zone, Vec3(0, 0, 0), Vec3(4, 3, 2.5));
    // A second body, a small box in the opening: the first body ends where the box's first face starts.
    const int32_t firstEnd = zone.loops.GetCount() - 1;
    AddBox(zone, Vec3(1.5, -0.1, 1.0), Vec3(2.5, 0.1, 2.0));
    zone.bodyEnds.At(0) = firstEnd;
    zone.bodyEnds.Push(zone.loops.GetCount());
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        geo::CXFace3D* face = nullptr;
        ASSERT_TRUE(zone.GetFace(i, &face));
    }
    const geo::LocalTran at = geo::TranFromPlacement(Vec3(2, 0, 1.5), Vec3(0, 0, 1), Vec3(1, 0, 0));
    ClearBodiesInBox(zone, at, Vec3(1.2, 0.3, 1.5));
    int32_t emptied = 0;
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        geo::CXFace3D* face = nullptr;
        ASSERT_TRUE(zone.GetFace(i, &face));
        emptied += face->GetPointCount() == 0;
        if (face->bodyIndex == 0) {
            EXPECT_GT(face->GetPointCount(), 0);
        }
    }
    EXPECT_EQ(emptied, 6);
}

// Per face of the zone: its bounding element, its state and its area, as the writer reads them.
std::vector<std::vector<double>> ZoneFaces(CXSpaceRelGeom& zone) {
    std::vector<std::vector<double>> faces;
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        const CXBoundaryRec& r = zone.records.At(i);
        geo::CXFace3D* f = nullptr;
        EXPECT_TRUE(zone.GetFace(i, &f));
        faces.push_back({double(r.elemType), double(r.elemIndex), double(r.state), f ? f->GetAreaCached() : -1.0});
    }
    return faces;
}

// A wall's windows and doors made ready once serve the zones on both of its sides: each zone is split as cutting
// the openings anew for it splits it, and each gets the opening's part of its face.
TEST(OpeningSteps, OpeningsPreparedOnceSplitTheZonesOnBothSidesAsOpeningsCutAnew) {
    CXWallOpenings wall;
    wall.wall.start = Vec3(0, 3.15, 0);   // the axis of a 0.3 m wall between y = 3 and y = 3.3
    wall.wall.end = Vec3(4, 3.15, 0);
    wall.wall.thickness = wall.wall.endThickness = 0.3;
    wall.wall.refOffset = -0.15;
    wall.openings.push_back(CXOpeningData{kTypeObject, 31, 0.4, 0.9, 1.2, 1.5});   // a window
    wall.openings.push_back(CXOpeningData{kTypeObject, 32, 2.5, 0.0, 0.9, 2.1});   // a door
    CXSpaceRelGeom wallGeometry;   // no body: the openings are not fitted and get two rectangles each
    CXPreparedOpenings prepared;
    PrepareWallOpenings(wallGeometry, wall, prepared);
    ASSERT_EQ(prepared.openings.size(), 2u);
    EXPECT_TRUE(prepared.complete);

    struct Side {
        const char* name;
        Vec3 lo, hi;
    };
    const Side sides[] = {{"south room", Vec3(0, 0, 0), Vec3(4, 3, 2.5)},
                          {"north room", Vec3(0, 3.3, 0), Vec3(4, 6, 2.5)}};
    for (const Side& side : sides) {
        CXSpaceRelGeom anew(kDefaultAngle, 0.01, 0.01), fromPrepared(kDefaultAngle, 0.01, 0.01);
        for (CXSpaceRelGeom* zone : {&anew, &fromPrepared}) {
            AddBox(*zone, side.lo, side.hi);
            zone->elemType = kTypeZone;
            zone->InitRecords();
        }
        CXBoundaryReport reportAnew, reportPrepared;
        EXPECT_TRUE(CutWallOpenings(anew, wallGeometry, wall, &reportAnew)) << side.name;
        EXPECT_TRUE(CutPreparedOpenings(fromPrepared, prepared, &reportPrepared)) << side.name;
        EXPECT_EQ(ZoneFaces(fromPrepared), ZoneFaces(anew)) << side.name;
        EXPECT_EQ(reportPrepared.lines, reportAnew.lines) << side.name;
        double window = 0, door = 0;
        for (const std::vector<double>& face : ZoneFaces(fromPrepared)) {
            window += face[1] == 31 ? face[3] : 0.0;
            door += face[1] == 32 ? face[3] : 0.0;
        }
        EXPECT_NEAR(window, 1.2 * 1.5, 1e-9) << side.name;
        EXPECT_NEAR(door, 0.9 * 2.1, 1e-9) << side.name;
    }
}

} // namespace
