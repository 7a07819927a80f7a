// The side faces of roofs made from extrusions: which sweeps a roof contour takes, and the per-edge table as
// the host's own roof reader gives it back (one sweep per contour).
#include "geometry/ifc/RoofEdgeAngles.h"

#include "geometry/GeoVec.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace geo;

namespace {

// Checks which roof contour sweeps are accepted, and that the kinds written per contour come back
// as matching per-edge entries and extrusion directions. The first test runs the classifier alone
// over a table of vectors. The others build a sloped roof with one hole through a common fixture
// helper, write one kind per contour, then read the raw edge table and the roof's extrusions, or
// expect a refusal.
constexpr double kNear = 1e-9;

TEST(RoofSweepTest, AlongTheNormalOrUprightOnly) {
    const double slope = M_PI / 6;
    // The vertical axis turned by the slope about x: at 30 degrees this is (0, -0.5, 0.866), so it
    // differs from upright and the two kinds can be told apart.
    const Vec3 normal(0, -std::sin(slope), std::cos(slope));
    struct Case {
        const char* what;
        Vec3 sweep;
        Vec3 planeNormal;
        bool taken;
        RoofSweep kind;
    } cases[] = {
        {"along the normal", normal * 0.3, normal, true, RoofSweep::Perpendicular},
        {"against the normal", normal * -2.0, normal, true, RoofSweep::Perpendicular},
        {"upright", Vec3(0, 0, 0.4), normal, true, RoofSweep::Vertical},
        {"downwards", Vec3(0, 0, -1), normal, true, RoofSweep::Vertical},
        {"flat roof swept up: across its plane", Vec3(0, 0, 1), kZAxis, true, RoofSweep::Perpendicular},
        {"oblique", Vec3(0.3, 0, 1), normal, false, RoofSweep::Vertical},
        {"zero", Vec3(0, 0, 0), normal, false, RoofSweep::Vertical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoofSweep kind = RoofSweep::Vertical;
        EXPECT_EQ(ClassifyRoofSweep(c.sweep, c.planeNormal, kind), c.taken);
        // For a refused sweep only the return value matters; the kind in such a row is filler.
        if (c.taken) {
            EXPECT_EQ(kind, c.kind);
        }
    }
}

class RoofEdgeAnglesTest : public RecordsTest {
protected:
    // Record 0 a polygonal roof sloped by slope about a pivot along x, holding a 4 x 3 outline (points 1 to 5)
    // and a 1 x 1 hole (points 6 to 10), each closed.
    static void PrepareRoof(ElemTable& table, double slope) {
        table.SetTypeId(kFirstRecord, hostkit::kElemRoof);
        ASSERT_TRUE(table.SetElemType(kFirstRecord, hostkit::kElemRoof, true));
        // Entry 0 is a placeholder, so points count from 1, and each contour repeats its first
        // point to close itself.
        const double xy[][2] = {{0, 0}, {0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}};
        table.AllocPolygonMemo(kFirstRecord, 11, 3, 0);
        hostkit::HostHandle* coords = table.GetPolygonMemo(kFirstRecord);
        ASSERT_TRUE(coords && *coords);
        for (int32_t k = 0; k < 11; ++k)
            SetMemoCoord(*coords, k, xy[k][0], xy[k][1]);
        // Each entry holds a contour's last point, entry 0 being the start mark: contour 1 runs
        // from 0 + 1 to 5, contour 2 from 5 + 1 to 10.
        table.SetEnd(kFirstRecord, 0, 0);
        table.SetEnd(kFirstRecord, 1, 5);
        table.SetEnd(kFirstRecord, 2, 10);
        table.SetPolygonCounts(kFirstRecord, 10, 2, 0);
        ElemRecord* r = table.PrepareRoof(kFirstRecord);
        // A fatal assertion here leaves only this helper, so the calling test still runs on.
        ASSERT_NE(r, nullptr);
        r->desc.roof.slope = slope;
        r->desc.roof.thickness = 0.2;
        r->desc.roof.pivotEnd[0] = 1;
        r->desc.roof.roofKind = 3;
        ASSERT_TRUE(table.PrepareRoofLevel(kFirstRecord));
    }
};

TEST_F(RoofEdgeAnglesTest, EachContourGivesBackItsOwnSweep) {
    const double slope = M_PI / 6;
    ElemTable table(1);
    PrepareRoof(table, slope);
    // Different kinds for outline and hole, so that swapped contours or one kind used for both
    // would show.
    ASSERT_TRUE(WriteRoofEdgeAngles(table, kFirstRecord, {RoofSweep::Perpendicular, RoofSweep::Vertical}));

    hostkit::HostHandle angles = *table.GetEdgeAngles(kFirstRecord);
    ASSERT_TRUE(angles);
    // One item per coordinate entry, the unused item 0 included: 10 points + 1.
    ASSERT_EQ(MemHandle::GetSize(angles), int32_t(11 * sizeof(hostkit::HostEdgeAngle)));
    const auto* items = reinterpret_cast<const hostkit::HostEdgeAngle*>(*angles);
    EXPECT_EQ(items[0].kind, 0) << "item 0 stays empty";
    EXPECT_EQ(items[0].angle, 0);
    for (int32_t k = 1; k <= 10; ++k) {
        // Points 1 to 5 carry the outline's perpendicular kind as 1, points 6 to 10 the hole's
        // vertical kind as 0. The angle is a right angle for both, so only the kind separates
        // them.
        EXPECT_EQ(items[k].kind, k <= 5 ? 1 : 0) << k;
        EXPECT_NEAR(items[k].angle, M_PI / 2, kNear) << k;
    }

    Vec3 outer, hole;
    ASSERT_TRUE(table.GetRoofExtrusion(kFirstRecord, 0, &outer));
    ASSERT_TRUE(table.GetRoofExtrusion(kFirstRecord, 1, &hole));
    const Vec3 normal(0, -std::sin(slope), std::cos(slope));
    // The cross product vanishes for parallel vectors, whichever way along the normal the sweep
    // points.
    EXPECT_NEAR(Length(Cross(outer, normal)), 0, kNear) << "the outline swept across the plane";
    EXPECT_NEAR(Length(Cross(hole, kZAxis)), 0, kNear) << "the hole cut upright";
}

TEST_F(RoofEdgeAnglesTest, RefusesKindsThatDoNotMatchThePolygon) {
    ElemTable table(1);
    PrepareRoof(table, 0.3);
    EXPECT_FALSE(WriteRoofEdgeAngles(table, kFirstRecord, {RoofSweep::Vertical})) << "one kind for two contours";
    EXPECT_FALSE(WriteRoofEdgeAngles(table, kFirstRecord, {RoofSweep::Vertical, RoofSweep::Vertical, RoofSweep::Vertical}));
    EXPECT_FALSE(WriteRoofEdgeAngles(table, RecordAt(1), {RoofSweep::Vertical, RoofSweep::Vertical})) << "no such record";
    // Only the type changes and the two-contour polygon stays, so the kind count still fits. This
    // comes after the checks that need a roof.
    table.SetTypeId(kFirstRecord, hostkit::kElemSlab);
    EXPECT_FALSE(WriteRoofEdgeAngles(table, kFirstRecord, {RoofSweep::Vertical, RoofSweep::Vertical})) << "not a roof";
    ElemTable empty(1);
    empty.SetTypeId(kFirstRecord, hostkit::kElemRoof);
    ASSERT_TRUE(empty.SetElemType(kFirstRecord, hostkit::kElemRoof, true));
    EXPECT_FALSE(WriteRoofEdgeAngles(empty, kFirstRecord, {RoofSweep::Vertical})) << "no polygon";
}

} // namespace
