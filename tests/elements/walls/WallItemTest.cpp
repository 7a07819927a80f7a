// The wall item filled from host walls of the example house: kinds, local system, footprint and the openings
// of its doors and windows; the opening-placement services on straight and arched walls.
#include "elements/walls/CXWallItem.h"

#include "geometry/Transforms.h"
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace walls;
using namespace hostkit;

namespace {

class WallItemTest : public RecordsTest {
protected:
    void SetUp() override {
        std::string error;
        host::Project loaded;
        ASSERT_TRUE(host::LoadProject(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json", loaded, error)) << error;
        host().SetProject(std::move(loaded));
        host().LoadProjectLibraries(error);
    }
    // The house wall of the GUID's last two digits, fetched into record 0.
    bool FetchWall(ElemTable& table, int lastDigits) {
        char text[64];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-0000000000%02d", lastDigits);
        for (const host::Element& e : project().elements[kElemWall])
            if (host::GuidText(e.RecordCopy().header.guid) == text) {
                table.SetTypeId(kFirstRecord, kElemWall);
                table.SetGuid(kFirstRecord, e.RecordCopy().header.guid);
                return table.FetchElem(kFirstRecord) && (!table.HasMemoFlag(kFirstRecord) || table.LoadMemo(kFirstRecord));
            }
        return false;
    }
};

TEST_F(WallItemTest, AStraightWallWithADoorAndTwoWindows) {
    ElemTable table(1);
    ASSERT_TRUE(FetchWall(table, 1));
    CXWallItem item;
    ASSERT_TRUE(item.FromHostElement(table, kFirstRecord));
    EXPECT_EQ(item.params.kind, kWallStraight);
    EXPECT_TRUE(item.IsStandardKind());
    EXPECT_NEAR(item.params.height, 3.0, 1e-12);
    Vec3 corner, size;
    ASSERT_TRUE(item.GetBodyExtent(&corner, &size));
    // 10 long, joined at both ends at the house's corners to walls as thick: its outer face runs on to the mitres.
    EXPECT_NEAR(size.x, 10.0 + item.params.thickness, 1e-9);
    EXPECT_NEAR(size.y, item.params.thickness, 1e-9);
    EXPECT_NEAR(corner.y, item.params.faceLow, 1e-9);
    ASSERT_EQ(item.doors.GetCount(), 1);
    ASSERT_EQ(item.windows.GetCount(), 2);
    const CXOpening& door = item.doors.At(0);
    EXPECT_TRUE(door.isValid);
    EXPECT_TRUE(door.IsDoor());
    EXPECT_NEAR(door.params.position.x, 5.0, 1e-9);
    EXPECT_NEAR(door.params.width, 1.0, 1e-9);
    EXPECT_NEAR(door.params.depth, item.params.thickness, 1e-9);
    EXPECT_NEAR(item.windows.At(0).params.position.x + item.windows.At(1).params.position.x, 10.0, 1e-9);
}

TEST_F(WallItemTest, TheCurvedWallIsArchedAndItsAxisTurnsAtItsStart) {
    ElemTable table(1);
    ASSERT_TRUE(FetchWall(table, 3));
    CXWallItem item;
    ASSERT_TRUE(item.FromHostElement(table, kFirstRecord));
    EXPECT_EQ(item.params.kind, kWallArched);
    EXPECT_NEAR(item.params.arcAngle, 0.5, 1e-12);
    // The wall runs from (10, 8) to (0, 8): its start tangent is turned by -0.25 from the chord.
    Vec3 x = item.placement.TransformVector(Vec3(1, 0, 0));
    EXPECT_NEAR(std::atan2(x.y, x.x), M_PI - 0.25, 1e-9);
    EXPECT_EQ(item.footprint.Arcs.GetCount(), 2);
}

TEST_F(WallItemTest, OpeningsOnAnArchedWallFollowTheArc) {
    CXWallItem item;
    item.params.start = Vec3(0, 0, 0);
    item.params.end = Vec3(10, 0, 0);
    item.params.thickness = 0.3;
    // Straight: the opening stays as it is.
    {
        item.params.arcAngle = 0;
        double width = 1, depth = 0.3, sagitta = 0;
        Vec3 position(2, 0, 1), direction(1, 0, 0);
        ASSERT_TRUE(item.MapOpeningToArc(&width, &depth, &sagitta, &position, &direction));
        EXPECT_EQ(position.x, 2);
        EXPECT_EQ(depth, 0.3);
    }
    // Either way round the opening lies on the arc, 2 along it, turned with it: the centre lies left of the start
    // tangent for a counter-clockwise arc, right of it for a clockwise one.
    for (double angle : {0.5, -0.5}) {
        SCOPED_TRACE(angle);
        item.params.arcAngle = angle;
        Vec3 centre;
        ASSERT_TRUE(item.ArcCentre(&centre));
        const double radius = (item.params.start - centre).Length(), side = angle > 0 ? 1 : -1;
        double width = 1, depth = 0.3, sagitta = 0;
        Vec3 position(2, 0, 1), direction(1, 0, 0);
        ASSERT_TRUE(item.MapOpeningToArc(&width, &depth, &sagitta, &position, &direction));
        const double s = 0.5 / radius, expected = (1 - std::sqrt(1 - s * s)) * radius;
        EXPECT_NEAR(depth, 0.3 + expected, 1e-12);
        EXPECT_NEAR(sagitta, -expected, 1e-12);
        const double phi = 2 / radius;
        EXPECT_NEAR(position.x, radius * std::sin(phi), 1e-12);
        EXPECT_NEAR(position.y, side * radius * (1 - std::cos(phi)), 1e-12);
        EXPECT_NEAR(position.z, 1.0, 1e-12);
        EXPECT_NEAR(direction.x, std::cos(phi), 1e-12);
        EXPECT_NEAR(direction.y, side * std::sin(phi), 1e-12);
        // The place is on the reference arc, in the wall's own system (X along the tangent at the start).
        const Vec3 tangent(std::cos(-angle / 2), std::sin(-angle / 2), 0);
        const Vec3 onArc = geo::TranFromPlacement(item.params.start, Vec3(0, 0, 1), tangent).TransformPoint(position);
        EXPECT_NEAR((Vec3(onArc.x, onArc.y, 0) - centre).Length(), radius, 1e-9);
        // Wider than the wall's diameter: refused.
        width = 3 * radius;
        EXPECT_FALSE(item.MapOpeningToArc(&width, &depth, &sagitta, &position, &direction));
    }
}

} // namespace
