// Curved walls and zones on the simulated host: a half-round room inside a curved wall with a door, whose faces on
// the arc go to the wall and the door's angular window to the door, and two curved rooms sharing the wall's arc.
#include "SpaceBoundaryExportFixture.h"

#include "zones/space_boundaries/BoundaryPass.h"
#include "zones/space_boundaries/CollectPass.h"
#include "zones/space_boundaries/SpaceBoundaryHost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace spacebound;
using namespace spacebound_test;

namespace {

constexpr double kPi = 3.141592653589793;

// The half disc of radius r north of the x axis: (r, 0), an arc of pi to (-r, 0), back along the axis.
json HalfDisc(double r) {
    return json{{"coords", {{r, 0.0}, {-r, 0.0}, {r, 0.0}}}, {"ends", {3}}, {"arcs", {{1, 2, kPi}}}};
}

// The half ring between radii r0 and r1.
json HalfRing(double r0, double r1) {
    return json{{"coords", {{r0, 0.0}, {r1, 0.0}, {-r1, 0.0}, {-r0, 0.0}, {r0, 0.0}}},
                {"ends", {5}},
                {"arcs", {{2, 3, kPi}, {4, 5, -kPi}}}};
}

class CurvedBoundaries : public SpaceBoundaryExportTest {
protected:
    // A 0.3 m curved wall on the half circle of radius 5, drawn counter-clockwise from (5, 0) or clockwise from
    // (-5, 0) (a door at doorCentre along it when asked, at its top by default), the half-round room inside it,
    // and a half-ring room from radius outer outwards when outer is above 0.
    void Run(bool door, double outer, bool clockwise = false, double doorCentre = 5.0 * kPi / 2) {
        json elements = json::array();
        elements.push_back(clockwise ? Wall("00000000-0000-4000-8000-000000000121", -5.0, 0.0, 5.0, 0.0, -kPi)
                                     : Wall("00000000-0000-4000-8000-000000000121", 5.0, 0.0, -5.0, 0.0, kPi));
        if (door)
            elements.push_back(json{{"type", "door"}, {"guid", "00000000-0000-4000-8000-000000000221"},
                                    {"ownerGuid", "00000000-0000-4000-8000-000000000121"}, {"width", 0.9},
                                    {"height", 2.1}, {"centerPosition", doorCentre}, {"sill", 0.0}});
        elements.push_back(Zone("00000000-0000-4000-8000-000000000521", "Inside", HalfDisc(4.85), 3, 1));
        if (outer > 0)
            elements.push_back(Zone("00000000-0000-4000-8000-000000000522", "Outside", HalfRing(outer, 8.0), 5, 2));
        LoadElements(elements);
        ExportZone(1);
        if (outer > 0)
            ExportZone(2);
        ASSERT_TRUE(ComputeSpaceBoundaries(*exporter_, &boxes_, 0.01, 0.01, kDefaultAngle, &table_, &lists_,
                                           ObjectClassifier()));
        CXBoundaryPassSettings settings;
        settings.spaceRecordCount = lists_.GetCount();
        settings.readWall = ReadWallOpenings;
        ASSERT_TRUE(ComputeElementSpaceBoundaries(settings, boxes_, table_, lists_, nullptr));
    }

    struct Areas {
        double wall = 0, door = 0, internal = 0, curvedFaces = 0;
        double doorMoment = 0;   // the door's area times x: its sign tells the side of the door
    };
    // The inner room's vertical faces off the x axis (those on the arc).
    Areas ArcAreas() {
        Areas a;
        CXSpaceRelGeom& zone = table_.At(lists_.At(0).At(0));
        for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
            geo::CXFace3D* face = nullptr;
            Vec3 n;
            if (!zone.GetFace(i, &face) || !face->GetNormalIfPlanar(&n) || std::fabs(n.z) > 1e-5 || n.y < 0)
                continue;
            const CXBoundaryRec& r = zone.records.At(i);
            const double area = face->GetAreaCached();
            a.curvedFaces += r.curved ? area : 0.0;
            a.wall += r.elemType == kTypeWall ? area : 0.0;
            a.door += r.elemType == hostkit::kElemDoor ? area : 0.0;
            Vec3 low, high;
            if (r.elemType == hostkit::kElemDoor && face->GetBoxCorners(low, high, nullptr))
                a.doorMoment += area * (low.x + high.x) / 2;
            a.internal += r.state == kStateInternal ? area : 0.0;
        }
        return a;
    }

    CXElemBoxList boxes_;
    CXSpaceRelGeomTable table_;
    CXIndexListTable lists_;
};

TEST_F(CurvedBoundaries, TheRoomsFacesOnACurvedWallGoToTheWallAndTheDoorsWindowToTheDoor) {
    Run(true, 0.0);
    ASSERT_EQ(lists_.GetCount(), 1);
    EXPECT_TRUE(table_.At(lists_.At(0).At(0)).hasArcs);
    const Areas a = ArcAreas();
    // The faceted half cylinder of radius 4.85 and height 2.5: 36 facets.
    const double facets = 36 * 2 * 4.85 * std::sin(kPi / 72) * 2.5;
    EXPECT_NEAR(a.wall + a.door, facets, 1e-6);
    EXPECT_NEAR(a.curvedFaces, facets, 1e-6);
    // The door's window: 0.9 m of the wall's axis at radius 5, seen at radius 4.85, 2.1 m high.
    EXPECT_NEAR(a.door, 0.9 * 4.85 / 5 * 2.1, 0.01);
    EXPECT_EQ(a.internal, 0.0);
}

// The door's position runs along the wall from its start, clockwise along a wall drawn clockwise: a door a
// quarter of the way along stands north-east of the centre on the one wall and north-west on the other.
class CurvedWallDoor : public CurvedBoundaries, public ::testing::WithParamInterface<bool> {};

TEST_P(CurvedWallDoor, IsCutAQuarterAlongTheWallFromItsStart) {
    const bool clockwise = GetParam();
    Run(true, 0.0, clockwise, 5.0 * kPi / 4);
    const Areas a = ArcAreas();
    EXPECT_NEAR(a.door, 0.9 * 4.85 / 5 * 2.1, 0.01);
    const double doorX = a.door > 0 ? a.doorMoment / a.door : 0.0;
    EXPECT_NEAR(doorX, (clockwise ? -4.85 : 4.85) * std::cos(kPi / 4), 0.05);
}

INSTANTIATE_TEST_SUITE_P(BothWays, CurvedWallDoor, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Clockwise" : "CounterClockwise";
                         });

TEST_F(CurvedBoundaries, TwoCurvedRoomsSharingTheWallsArcMakeItInternal) {
    Run(false, 5.15);   // the outer room starts at the wall's outer face
    ASSERT_EQ(lists_.GetCount(), 2);
    const Areas a = ArcAreas();
    EXPECT_GT(a.wall, 0.0);
    EXPECT_NEAR(a.internal, a.wall, 1e-6);
}

TEST_F(CurvedBoundaries, CurvedRoomsFurtherApartThanTheToleranceStayUndecided) {
    Run(false, 6.35);   // radii 1.5 apart
    ASSERT_EQ(lists_.GetCount(), 2);
    const Areas a = ArcAreas();
    EXPECT_GT(a.wall, 0.0);
    EXPECT_EQ(a.internal, 0.0);
}

} // namespace
