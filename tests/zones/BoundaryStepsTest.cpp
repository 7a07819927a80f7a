#include "SpaceBoundaryFixtures.h"
#include "support/HostedAddOn.h"
#include "zones/space_boundaries/BoundarySteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace spacebound;
using spacebound_test::AddBox;

namespace {

CXSpaceRelGeom Box(uint32_t type, uint32_t index, const Vec3& lo, const Vec3& hi, double d = 0.01) {
    CXSpaceRelGeom g(kDefaultAngle, d, d);
    AddBox(g, lo, hi);
    g.elemType = type;
    g.elemIndex = index;
    g.InitRecords();
    return g;
}

// Total area of the zone's faces assigned to the element.
double AssignedArea(CXSpaceRelGeom& zone, const CXElemRef& e) {
    double sum = 0.0;
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        geo::CXFace3D* f = nullptr;
        if (zone.records.At(i).elemType == e.type && zone.records.At(i).elemIndex == e.index && zone.GetFace(i, &f))
            sum += f->GetAreaCached();
    }
    return sum;
}

double TotalArea(CXSpaceRelGeom& zone) {
    double sum = 0.0;
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        geo::CXFace3D* f = nullptr;
        if (zone.GetFace(i, &f))
            sum += f->GetAreaCached();
    }
    return sum;
}

// A room 4 x 3 x 2.5 between four 0.3 m walls; the walls run the full side or part of it.
struct WallCase {
    const char* name;
    Vec3 lo, hi;
    double expectedArea;   // the wall face's area inside the room
};

TEST(BoundarySteps, RoomFacesAreAssignedToTheWallsAroundThem) {
    const WallCase walls[] = {
        {"south, full side", Vec3(-0.3, -0.3, 0), Vec3(4.3, 0, 2.5), 4 * 2.5},
        {"east, full side", Vec3(4, -0.3, 0), Vec3(4.3, 3.3, 2.5), 3 * 2.5},
        {"north, from x 1 to 3", Vec3(1, 3, 0), Vec3(3, 3.3, 2.5), 2 * 2.5},
        {"west, lower half", Vec3(-0.3, 0, 0), Vec3(0, 3, 1.25), 3 * 1.25},
    };
    CXSpaceRelGeom zone = Box(kTypeZone, 1, Vec3(0, 0, 0), Vec3(4, 3, 2.5));
    const double before = TotalArea(zone);
    int32_t index = 10;
    for (const WallCase& w : walls) {
        CXSpaceRelGeom wall = Box(kTypeWall, static_cast<uint32_t>(++index), w.lo, w.hi);
        ASSERT_TRUE(SplitByGeometry(zone, wall, CXElemRef{kTypeWall, index}, 0, 0, 0, nullptr)) << w.name;
    }
    index = 10;
    for (const WallCase& w : walls)
        EXPECT_NEAR(AssignedArea(zone, CXElemRef{kTypeWall, ++index}), w.expectedArea, 1e-6) << w.name;
    EXPECT_NEAR(TotalArea(zone), before, 1e-6);   // the pieces cover the zone's surface exactly once
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i)
        EXPECT_EQ(zone.records.At(i).state, kStateUndecided);
}

TEST(BoundarySteps, AssignedFacesAreNotSplitAgainAndFarFacesAreLeftAlone) {
    CXSpaceRelGeom zone = Box(kTypeZone, 1, Vec3(0, 0, 0), Vec3(4, 3, 2.5));
    CXSpaceRelGeom near = Box(kTypeWall, 5, Vec3(0, -0.3, 0), Vec3(4, 0, 2.5));
    CXSpaceRelGeom far = Box(kTypeWall, 6, Vec3(0, -0.6, 0), Vec3(4, -0.05, 2.5));
    ASSERT_TRUE(SplitByGeometry(zone, near, CXElemRef{kTypeWall, 5}, 0, 0, 0, nullptr));
    const int32_t count = zone.GetFaceCount();
    ASSERT_TRUE(SplitByGeometry(zone, far, CXElemRef{kTypeWall, 6}, 0, 0, 0, nullptr));
    EXPECT_EQ(zone.GetFaceCount(), count);
    EXPECT_NEAR(AssignedArea(zone, CXElemRef{kTypeWall, 5}), 10.0, 1e-6);
    EXPECT_EQ(AssignedArea(zone, CXElemRef{kTypeWall, 6}), 0.0);

    CXSpaceRelGeom empty;
    EXPECT_FALSE(SplitByGeometry(zone, empty, CXElemRef{kTypeWall, 7}, 0, 0, 0, nullptr));
}

TEST(BoundarySteps, ZonesOnBothSidesOfAWallArePairedAndInternal) {
    CXSpaceRelGeom a = Box(kTypeZone, 1, Vec3(0, 0, 0), Vec3(4, 3, 2.5));
    CXSpaceRelGeom b = Box(kTypeZone, 2, Vec3(0, 3.3, 0), Vec3(2, 6, 2.5));
    CXSpaceRelGeom wall = Box(kTypeWall, 9, Vec3(-0.3, 3, 0), Vec3(4.3, 3.3, 2.5));
    ASSERT_TRUE(SplitByGeometry(a, wall, CXElemRef{kTypeWall, 9}, 0, 0, 0, nullptr));
    ASSERT_TRUE(SplitByGeometry(b, wall, CXElemRef{kTypeWall, 9}, 0, 0, 0, nullptr));
    // Zone against zone leaves the wall faces alone: the zones are 0.3 apart there, but those faces are assigned.
    CXSpaceRelGeom aBefore = a;
    ASSERT_TRUE(SplitByGeometry(a, b, CXElemRef{kTypeZone, 2}, 0.4 - a.distance1, 0, 0, nullptr));
    ASSERT_TRUE(SplitByGeometry(b, aBefore, CXElemRef{kTypeZone, 1}, 0.4 - b.distance1, 0, 0, nullptr));
    EXPECT_EQ(AssignedArea(a, CXElemRef{kTypeZone, 2}), 0.0);

    ASSERT_TRUE(PairElementFaces(a, 0, b, 1, nullptr));
    double linkedA = 0.0, undecidedA = 0.0;
    for (int32_t i = 0; i < a.GetFaceCount(); ++i) {
        const CXBoundaryRec& r = a.records.At(i);
        if (r.elemIndex != 9)
            continue;
        geo::CXFace3D* f = nullptr;
        ASSERT_TRUE(a.GetFace(i, &f));
        if (r.state == kStateInternal) {
            EXPECT_EQ(r.linkedSpace, 1);
            ASSERT_GE(r.linkedFace, 0);
            EXPECT_EQ(b.records.At(r.linkedFace).linkedSpace, 0);
            EXPECT_EQ(b.records.At(r.linkedFace).linkedFace, i);
            linkedA += f->GetAreaCached();
        } else {
            undecidedA += f->GetAreaCached();
        }
    }
    EXPECT_NEAR(linkedA, 2 * 2.5, 1e-6);    // the part opposite zone b
    EXPECT_NEAR(undecidedA, 2 * 2.5, 1e-6); // the rest of the wall face, still bounded by the wall
}

struct ToleranceCase {
    double tolerance;
    double expectedArea;
};

TEST(BoundarySteps, ZonesFacingEachOtherWithinTheToleranceBoundEachOther) {
    const ToleranceCase cases[] = {{0.4, 4 * 2.5}, {0.2, 0.0}};
    for (const ToleranceCase& c : cases) {
        CXSpaceRelGeom a = Box(kTypeZone, 1, Vec3(0, 0, 0), Vec3(4, 3, 2.5));
        CXSpaceRelGeom b = Box(kTypeZone, 2, Vec3(0, 3.3, 0), Vec3(4, 6, 2.5));
        CXSpaceRelGeom aBefore = a;
        ASSERT_TRUE(SplitByGeometry(a, b, CXElemRef{kTypeZone, 2}, c.tolerance - a.distance1, 0, 0, nullptr));
        ASSERT_TRUE(SplitByGeometry(b, aBefore, CXElemRef{kTypeZone, 1}, c.tolerance - b.distance1, 0, 0, nullptr));
        EXPECT_NEAR(AssignedArea(a, CXElemRef{kTypeZone, 2}), c.expectedArea, 1e-6) << c.tolerance;
        EXPECT_NEAR(AssignedArea(b, CXElemRef{kTypeZone, 1}), c.expectedArea, 1e-6) << c.tolerance;
    }
}

TEST(BoundarySteps, ASplitKeepsTheZoneAsItWasOnlyWhenItChangesIt) {
    const ToleranceCase cases[] = {{0.4, 4 * 2.5}, {0.2, 0.0}};
    for (const ToleranceCase& c : cases) {
        CXSpaceRelGeom a = Box(kTypeZone, 1, Vec3(0, 0, 0), Vec3(4, 3, 2.5));
        CXSpaceRelGeom b = Box(kTypeZone, 2, Vec3(0, 3.3, 0), Vec3(4, 6, 2.5));
        const int32_t facesBefore = a.GetFaceCount();
        CXBeforeChange before;
        ASSERT_TRUE(SplitByGeometry(a, b, CXElemRef{kTypeZone, 2}, c.tolerance - a.distance1, 0, 0, nullptr, &before));
        EXPECT_EQ(before.taken, c.expectedArea > 0) << c.tolerance;
        if (!before.taken)
            continue;
        // The copy is the zone before the split: its faces, none of them assigned yet.
        EXPECT_EQ(before.copy.GetFaceCount(), facesBefore) << c.tolerance;
        EXPECT_EQ(AssignedArea(before.copy, CXElemRef{kTypeZone, 2}), 0.0) << c.tolerance;
        EXPECT_NEAR(AssignedArea(a, CXElemRef{kTypeZone, 2}), c.expectedArea, 1e-6) << c.tolerance;
    }
}

// A zone holding one vertical face from p to q (in plan), 2.5 high, bounded by wall 4.
CXSpaceRelGeom ZoneWithWallFace(const Vec3& p, const Vec3& q) {
    CXSpaceRelGeom zone;
    spacebound_test::AddQuad(zone, {p, q, Vec3(q.x, q.y, 2.5), Vec3(p.x, p.y, 2.5)});
    zone.elemType = kTypeZone;
    zone.elemIndex = 1;
    zone.InitRecords();
    zone.SetFaceElement(0, CXElemRef{kTypeWall, 4});
    return zone;
}

struct EndFaceCase {
    const char* name;
    Vec3 p, q;
    bool internal;
};

TEST(BoundarySteps, NarrowWallEndFacesNearTheWallsBoxCornersBecomeInternal) {
    // Wall 4 spans x 0..5, y 0..0.3.
    const EndFaceCase cases[] = {
        {"0.3 wide at the box maximum", Vec3(5, 0, 0), Vec3(5, 0.3, 0), true},
        {"0.6 wide at the box maximum", Vec3(5, -0.3, 0), Vec3(5, 0.3, 0), false},
        {"0.3 wide at the box minimum", Vec3(0, 0.3, 0), Vec3(0, 0, 0), true},
        // First corner 0.3 from the box minimum, centre 0.525 from it: corners are compared with corners.
        {"0.45 wide, first corner near the box minimum", Vec3(0, 0.3, 0), Vec3(0, 0.75, 0), true},
        {"0.3 wide in the middle of the wall", Vec3(2.5, 0, 0), Vec3(2.5, 0.3, 0), false},
    };
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    boxes.Push(CXElemBox{kTypeWall, 4, Vec3(0, 0, 0), Vec3(5, 0.3, 2.5)});
    table.Push(CXSpaceRelGeom());
    for (const EndFaceCase& c : cases) {
        CXSpaceRelGeom zone = ZoneWithWallFace(c.p, c.q);
        MarkCoveredFaces(zone, boxes, table);
        EXPECT_EQ(zone.records.At(0).state == kStateInternal, c.internal) << c.name;

        CXSpaceRelGeom curved = ZoneWithWallFace(c.p, c.q);
        curved.records.At(0).curved = true;
        MarkCoveredFaces(curved, boxes, table);
        EXPECT_EQ(curved.records.At(0).state, kStateUndecided) << c.name;
    }
}

TEST(BoundarySteps, NarrowFacesOfAnElementWithAnInternalFaceBecomeInternal) {
    CXSpaceRelGeom zone;
    spacebound_test::AddQuad(zone, {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 0, 2.5), Vec3(0, 0, 2.5)});
    spacebound_test::AddQuad(zone, {Vec3(4, 0, 0), Vec3(4, 0.3, 0), Vec3(4, 0.3, 2.5), Vec3(4, 0, 2.5)});
    spacebound_test::AddQuad(zone, {Vec3(4, 0.3, 0), Vec3(8, 0.3, 0), Vec3(8, 0.3, 2.5), Vec3(4, 0.3, 2.5)});
    spacebound_test::AddQuad(zone, {Vec3(9, 0, 0), Vec3(9, 0.3, 0), Vec3(9, 0.3, 2.5), Vec3(9, 0, 2.5)});
    zone.InitRecords();
    for (int32_t i = 0; i < 3; ++i)
        zone.SetFaceElement(i, CXElemRef{kTypeWall, 4});
    zone.SetFaceElement(3, CXElemRef{kTypeWall, 5});   // narrow, but no internal face of its wall
    zone.records.At(0).state = kStateInternal;
    ResolveNarrowFaces(zone);
    EXPECT_EQ(zone.records.At(1).state, kStateInternal);   // 0.75 m2 over 5.6 m
    EXPECT_EQ(zone.records.At(2).state, kStateUndecided);  // 10 m2 over 13 m
    EXPECT_EQ(zone.records.At(3).state, kStateUndecided);
}

} // namespace

namespace {

struct SlabCase {
    double depth;   // of the zone's top face; the wall above covers 1 x 1 of it
    bool internal;
};

TEST(BoundarySteps, SlabFaceUnderAWallBaseBecomesInternalWhenLittleIsUncovered) {
    const SlabCase cases[] = {{1.1, true}, {1.3, false}};
    for (const SlabCase& c : cases) {
        CXSpaceRelGeom zone;
        spacebound_test::AddQuad(zone,
                                 {Vec3(0, 0, 2.5), Vec3(1, 0, 2.5), Vec3(1, c.depth, 2.5), Vec3(0, c.depth, 2.5)});
        zone.InitRecords();
        zone.SetFaceElement(0, CXElemRef{kTypeSlab, 3});
        CXElemBoxList boxes;
        CXSpaceRelGeomTable table;
        boxes.Push(CXElemBox{kTypeWall, 4, Vec3(0, 0, 2.7), Vec3(1, 1, 5)});
        table.Push(Box(kTypeWall, 4, Vec3(0, 0, 2.7), Vec3(1, 1, 5)));
        MarkCoveredFaces(zone, boxes, table);
        EXPECT_EQ(zone.records.At(0).state == kStateInternal, c.internal) << c.depth;
    }
}

// The faces of a wall are built for a zone's covered faces and released again, so that one zone's marking
// leaves no wall faces behind; the next zone under the same wall builds them again and finds it as well.
TEST(BoundarySteps, ZonesUnderOneWallEachFindItAndLeaveItsFacesReleased) {
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    boxes.Push(CXElemBox{kTypeWall, 4, Vec3(0, 0, 2.7), Vec3(2, 1, 5)});
    table.Push(Box(kTypeWall, 4, Vec3(0, 0, 2.7), Vec3(2, 1, 5)));
    table.At(0).ReleaseFaces();
    const CXWallIndex walls(boxes, table);
    for (const double x : {0.0, 1.0}) {
        CXSpaceRelGeom zone;
        spacebound_test::AddQuad(zone, {Vec3(x, 0, 2.5), Vec3(x + 1, 0, 2.5), Vec3(x + 1, 1.1, 2.5),
                                        Vec3(x, 1.1, 2.5)});
        zone.InitRecords();
        zone.SetFaceElement(0, CXElemRef{kTypeSlab, 3});
        MarkCoveredFaces(zone, boxes, table, &walls);
        EXPECT_EQ(zone.records.At(0).state, kStateInternal) << x;
        EXPECT_FALSE(table.At(0).facesBuilt) << x;
    }
    // Faces built before the marking are the caller's and stay.
    table.At(0).BuildFaces();
    CXSpaceRelGeom zone;
    spacebound_test::AddQuad(zone, {Vec3(0, 0, 2.5), Vec3(1, 0, 2.5), Vec3(1, 1.1, 2.5), Vec3(0, 1.1, 2.5)});
    zone.InitRecords();
    zone.SetFaceElement(0, CXElemRef{kTypeSlab, 3});
    MarkCoveredFaces(zone, boxes, table, &walls);
    EXPECT_EQ(zone.records.At(0).state, kStateInternal);
    EXPECT_TRUE(table.At(0).facesBuilt);
}

// A wall whose first face, its underside, crosses itself: the marking of one zone finds it corrupt once for both
// ceiling faces under it (the wall's faces made for the call serve both), and the next zone's marking again;
// each report names the wall and its face.
TEST(BoundarySteps, ACorruptWallFaceIsReportedOnceForEachZonesMarking) {
    HostedAddOn addOn;
    addOn.Host().ClearReport();
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXSpaceRelGeom wall;
    wall.elemType = kTypeWall;
    wall.elemIndex = 4;
    spacebound_test::AddQuad(wall, {Vec3(1.5, 2, 2.7), Vec3(1, 1.5, 2.7), Vec3(2, 1, 2.7), Vec3(1, 1, 2.7)});
    boxes.Push(CXElemBox{kTypeWall, 4, Vec3(0, 0, 2.7), Vec3(2, 3, 5)});
    table.Push(wall);
    for (int32_t zoneIndex = 1; zoneIndex <= 2; ++zoneIndex) {
        CXSpaceRelGeom zone;
        for (const double x : {0.0, 1.0})
            spacebound_test::AddQuad(zone, {Vec3(x, 0, 2.5), Vec3(x + 1, 0, 2.5), Vec3(x + 1, 3, 2.5),
                                            Vec3(x, 3, 2.5)});
        zone.elemType = kTypeZone;
        zone.elemIndex = static_cast<uint32_t>(zoneIndex);
        zone.InitRecords();
        zone.SetFaceElement(0, CXElemRef{kTypeSlab, 3});
        zone.SetFaceElement(1, CXElemRef{kTypeSlab, 3});
        MarkCoveredFaces(zone, boxes, table);
        EXPECT_EQ(zone.records.At(0).state, kStateUndecided);
        EXPECT_FALSE(table.At(0).facesBuilt);
        const std::string report = addOn.Host().ReportText();
        int32_t found = 0;
        for (size_t at = report.find("The incoming face is corrupt"); at != std::string::npos;
             at = report.find("The incoming face is corrupt", at + 1))
            ++found;
        EXPECT_EQ(found, zoneIndex) << report;
        // Each report names the wall's face it found corrupt and says what is left out.
        char details[96];
        std::snprintf(details, sizeof details, "(Element and face details: TypeID=%d; Index=4; iFace=0)",
                      int(kTypeWall));
        EXPECT_NE(report.find(details), std::string::npos) << report;
        EXPECT_NE(report.find("(The face is left out of the space boundaries.)"), std::string::npos) << report;
    }
}

} // namespace

namespace {

struct FootprintCase {
    const char* name;
    Vec3 wallLo, wallHi;
    double internalArea, undecidedArea;
};

TEST(BoundarySteps, SlabFacesAreSplitByTheFootprintsOfWallsAboveThem) {
    const FootprintCase cases[] = {
        {"wall across the ceiling", Vec3(0, 1, 2.7), Vec3(4, 1.3, 5), 4 * 0.3, 12 - 4 * 0.3},
        {"wall over the whole ceiling", Vec3(-1, -1, 2.7), Vec3(5, 4, 5), 12, 0},
        {"wall too high above", Vec3(0, 1, 3.1), Vec3(4, 1.3, 5), 0, 12},
    };
    for (const FootprintCase& c : cases) {
        CXSpaceRelGeom zone;
        spacebound_test::AddQuad(zone, {Vec3(0, 0, 2.5), Vec3(4, 0, 2.5), Vec3(4, 3, 2.5), Vec3(0, 3, 2.5)});
        zone.InitRecords();
        zone.SetFaceElement(0, CXElemRef{kTypeSlab, 3});
        CXSpaceRelGeom wall = Box(kTypeWall, 4, c.wallLo, c.wallHi);
        const Vec3& a = c.wallLo;
        const Vec3& b = c.wallHi;
        CXOutlinePolygon outline{{Vec3(), a, Vec3(b.x, a.y, 0), b, Vec3(a.x, b.y, 0), a}, {0, 5}, {}, {}};
        ASSERT_TRUE(wall.ReadOutline(kTypeWall, &outline));
        CXElemBoxList boxes;
        CXSpaceRelGeomTable table;
        boxes.Push(CXElemBox{kTypeWall, 4, c.wallLo, c.wallHi});
        table.Push(wall);
        SplitByWallFootprints(zone, boxes, table);
        double internal = 0.0, undecided = 0.0;
        for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
            geo::CXFace3D* f = nullptr;
            ASSERT_TRUE(zone.GetFace(i, &f));
            EXPECT_EQ(zone.records.At(i).elemIndex, 3) << c.name;
            (zone.records.At(i).state == kStateInternal ? internal : undecided) += f->GetAreaCached();
        }
        EXPECT_NEAR(internal, c.internalArea, 1e-6) << c.name;
        EXPECT_NEAR(undecided, c.undecidedArea, 1e-6) << c.name;
    }
}

} // namespace

namespace {

// The states and areas of a zone's faces, in order.
std::vector<std::pair<int32_t, double>> FaceStates(CXSpaceRelGeom& zone) {
    std::vector<std::pair<int32_t, double>> states;
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        geo::CXFace3D* f = nullptr;
        states.emplace_back(zone.records.At(i).state, zone.GetFace(i, &f) ? f->GetAreaCached() : -1.0);
    }
    return states;
}

TEST(BoundarySteps, WallStepsWithTheWallIndexDecideAsTryingEveryBoxDoes) {
    // A room 4 x 3 under a ceiling at 2.5; walls above it, beside it and far away, in an order where the first
    // wall that applies is not the first in the list, and an element before the walls.
    struct Placed {
        uint32_t type, index;
        Vec3 lo, hi;
    };
    const Placed placed[] = {
        {kTypeSlab, 3, Vec3(-1, -1, 2.5), Vec3(60, 5, 2.7)},
        {kTypeWall, 7, Vec3(40, 1, 2.7), Vec3(44, 1.3, 5)},  // far along x
        {kTypeWall, 8, Vec3(0, 1, 2.7), Vec3(4, 1.3, 5)},    // across the ceiling
        {kTypeWall, 9, Vec3(-1, -1, 2.7), Vec3(5, 4, 5)},    // over the whole ceiling, after wall 8
        {kTypeWall, 4, Vec3(0, 0, 0), Vec3(5, 0.3, 2.5)},    // the room's wall with an end face
        {kTypeWall, 11, Vec3(4.2, 0, 2.7), Vec3(4.6, 3, 5)}, // beside the ceiling, within reach
    };
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    for (const Placed& p : placed) {
        boxes.Push(CXElemBox{int32_t(p.type), int32_t(p.index), p.lo, p.hi});
        CXSpaceRelGeom geometry = Box(p.type, p.index, p.lo, p.hi);
        if (p.type == kTypeWall) {
            const Vec3& a = p.lo;
            const Vec3& b = p.hi;
            CXOutlinePolygon outline{{Vec3(), a, Vec3(b.x, a.y, 0), b, Vec3(a.x, b.y, 0), a}, {0, 5}, {}, {}};
            ASSERT_TRUE(geometry.ReadOutline(kTypeWall, &outline));
        }
        table.Push(geometry);
    }
    const CXWallIndex walls(boxes, table);
    EXPECT_EQ(walls.Find(kTypeWall, 4), 4);
    EXPECT_EQ(walls.Find(kTypeWall, 5), -1);

    auto room = [] {
        CXSpaceRelGeom zone;
        spacebound_test::AddQuad(zone, {Vec3(0, 0, 2.5), Vec3(4, 0, 2.5), Vec3(4, 3, 2.5), Vec3(0, 3, 2.5)});
        spacebound_test::AddQuad(zone, {Vec3(5, 0, 0), Vec3(5, 0.3, 0), Vec3(5, 0.3, 2.5), Vec3(5, 0, 2.5)});
        zone.elemType = kTypeZone;
        zone.elemIndex = 1;
        zone.InitRecords();
        zone.SetFaceElement(0, CXElemRef{kTypeSlab, 3});
        zone.SetFaceElement(1, CXElemRef{kTypeWall, 4});
        return zone;
    };
    CXSpaceRelGeom everyBox = room(), indexed = room();
    SplitByWallFootprints(everyBox, boxes, table);
    SplitByWallFootprints(indexed, boxes, table, &walls);
    const auto split = FaceStates(everyBox);
    EXPECT_GT(split.size(), 2u); // the ceiling was split
    EXPECT_EQ(FaceStates(indexed), split);
    MarkCoveredFaces(everyBox, boxes, table);
    MarkCoveredFaces(indexed, boxes, table, &walls);
    EXPECT_EQ(FaceStates(indexed), FaceStates(everyBox));
    EXPECT_EQ(indexed.records.At(1).state, kStateInternal); // the end face, found through the index

    CXSpaceRelGeom whole = room(), wholeIndexed = room();
    MarkCoveredFaces(whole, boxes, table);
    MarkCoveredFaces(wholeIndexed, boxes, table, &walls);
    EXPECT_EQ(FaceStates(wholeIndexed), FaceStates(whole));
    EXPECT_EQ(wholeIndexed.records.At(0).state, kStateInternal);
}

} // namespace

namespace {

// One box per unit along a row from `start`, each 1 x 1 x 1 and 2 apart: faces that never overlap in any
// plane with the faces of a row far away in x, y and z.
CXSpaceRelGeom Row(uint32_t type, uint32_t index, int32_t boxes, const Vec3& start) {
    CXSpaceRelGeom g(kDefaultAngle, 0.01, 0.01);
    for (int32_t k = 0; k < boxes; ++k)
        AddBox(g, start + Vec3(2.0 * k, 0, 0), start + Vec3(2.0 * k + 1, 1, 1));
    g.elemType = type;
    g.elemIndex = index;
    g.InitRecords();
    return g;
}

// A split or a pairing that would compare more face pairs than allowed stops and says so in two report lines,
// each with the error prefix, naming the zone and the element.
TEST(BoundarySteps, TooManyComparisonsAreReportedAsErrorsWithBothElements) {
    CXSpaceRelGeom zone = Row(kTypeZone, 3, 17, Vec3(0, 0, 0));           // 102 faces
    CXSpaceRelGeom wall = Row(kTypeWall, 5, 17, Vec3(100, 100, 100));     // 102 faces
    CXBoundaryReport report;
    ASSERT_TRUE(SplitByGeometry(zone, wall, CXElemRef{kTypeWall, 5}, 0, 0, 0, &report));
    ASSERT_EQ(report.lines.size(), 2u);
    EXPECT_EQ(report.lines[0],
              "Error:   The relation between the elements is too complex, can't fully evaluate the space relations!\r\n");
    EXPECT_EQ(report.lines[1],
              "Error:       (Element 1 details: TypeID=17; Index=3. Element 2 details: TypeID=1; Index=5)\r\n");

    // Two zones whose faces all lie on one wall: every face of one is looked at against every face of the other.
    CXSpaceRelGeom a = Row(kTypeZone, 1, 17, Vec3(0, 0, 0));
    CXSpaceRelGeom b = Row(kTypeZone, 2, 17, Vec3(100, 100, 100));
    for (CXSpaceRelGeom* zoneOnWall : {&a, &b})
        for (int32_t i = 0; i < zoneOnWall->GetFaceCount(); ++i)
            ASSERT_TRUE(zoneOnWall->SetFaceElement(i, CXElemRef{kTypeWall, 9}));
    report.lines.clear();
    EXPECT_TRUE(PairElementFaces(a, 0, b, 1, &report));
    ASSERT_EQ(report.lines.size(), 2u);
    EXPECT_EQ(report.lines[0],
              "Error:   The relation between the elements is too complex, can't fully evaluate the space relations!\r\n");
    EXPECT_EQ(report.lines[1],
              "Error:       (Element 1 details: TypeID=17; Index=1. Element 2 details: TypeID=17; Index=2)\r\n");

    // Below the limit nothing is reported.
    CXSpaceRelGeom small = Row(kTypeZone, 4, 2, Vec3(0, 0, 0));
    CXSpaceRelGeom smallWall = Row(kTypeWall, 6, 2, Vec3(100, 100, 100));
    report.lines.clear();
    EXPECT_TRUE(SplitByGeometry(small, smallWall, CXElemRef{kTypeWall, 6}, 0, 0, 0, &report));
    EXPECT_TRUE(report.lines.empty());
}

// A face operation that fails on its input (here a vertex where the graph would need more edges than it holds:
// the element's face is a fan of sixteen spokes round a point on the zone face's edge) leaves the zone's face as
// it was and reports which zone and element the boundary could not be computed for.
TEST(BoundarySteps, AFailedFaceOperationLeavesTheFaceAndIsReported) {
    CXSpaceRelGeom zone(kDefaultAngle, 0.01, 0.01);
    // A floor 4 x 4 whose normal points down.
    spacebound_test::AddQuad(zone, {Vec3(0, 0, 0), Vec3(0, 4, 0), Vec3(4, 4, 0), Vec3(4, 0, 0)});
    zone.elemType = kTypeZone;
    zone.elemIndex = 7;
    zone.InitRecords();
    CXSpaceRelGeom slab(kDefaultAngle, 0.01, 0.01);
    geo::PointList fan;
    const Vec3 hub(2, 0, -0.005);   // on the floor's edge y = 0, just below it
    // The star's inner corners lie apart as corners of a face but within one vertex of the face operations.
    const double kInner = 4e-5;
    for (int32_t k = 0; k < 16; ++k) {
        const double angle = 0.1 + k * 2 * M_PI / 16;
        fan.Push(hub + Vec3(std::cos(angle), std::sin(angle), 0));
        fan.Push(hub + Vec3(std::cos(angle + 0.1), std::sin(angle + 0.1), 0));
        fan.Push(hub + kInner * Vec3(std::cos(angle + 0.25), std::sin(angle + 0.25), 0));
    }
    int32_t face = -1;
    ASSERT_TRUE(static_cast<geo::CXBrep&>(slab).AddFace(fan, face));
    slab.elemType = kTypeSlab;
    slab.elemIndex = 8;
    slab.InitRecords();
    CXBoundaryReport report;
    EXPECT_TRUE(SplitByGeometry(zone, slab, CXElemRef{kTypeSlab, 8}, 0, 0, 0, &report));
    EXPECT_EQ(zone.GetFaceCount(), 1);
    EXPECT_EQ(zone.records.At(0).elemIndex, 0u);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0], "Error:   The space boundary could not be computed for a face (Zone: TypeID=17; "
                               "Index=7. Element: TypeID=8; Index=8)\r\n");
}

} // namespace
