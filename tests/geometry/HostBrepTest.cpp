// Breps from the host's 3D model: every element with a body in the example project comes out closed, outward
// and with the volume of its own record (a joined wall: of its trimmed outline); curved walls, slabs with holes,
// quantities and the opening-hiding switch of library parts.
#include "geometry/CXBrep.h"
#include "geometry/FaceEditing.h"

#include "host/ProjectFile.h"
#include "host/WallJoins.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

using namespace geo;
using namespace hostkit;

namespace {

TranMat34 Identity() {
    TranMat34 m;
    m.SetIdentity();
    return m;
}

// The area of a host polygon memo (first contour minus the others), arcs ignored.
double MemoPolygonArea(const host::Element& e) {
    const std::string& coordBytes = e.memo.slots.at(kMemoCoords);
    const std::string& endBytes = e.memo.slots.at(kMemoEnds);
    std::vector<HostCoord> c(coordBytes.size() / sizeof(HostCoord));
    std::memcpy(c.data(), coordBytes.data(), c.size() * sizeof(HostCoord));
    std::vector<int32_t> ends(endBytes.size() / sizeof(int32_t));
    std::memcpy(ends.data(), endBytes.data(), ends.size() * sizeof(int32_t));
    double total = 0;
    for (size_t k = 1; k < ends.size(); ++k) {
        double area = 0;
        for (int32_t i = ends[k - 1] + 1; i < ends[k]; ++i)
            area += c[size_t(i)].x * c[size_t(i + 1)].y - c[size_t(i + 1)].x * c[size_t(i)].y;
        total += k == 1 ? std::fabs(area) / 2 : -std::fabs(area) / 2;
    }
    return total;
}

// The plan area of a wall's outline as its joins trim it, its arcs faceted as the host facets every arc of its model
// (at least 2 pieces, 72 to a full turn).
double JoinedOutlineArea(const host::WallJoins& joins) {
    std::vector<HostCoord> plan;
    for (size_t k = 1; k <= 4; ++k) {
        const HostCoord p = joins.outline[k];
        for (const HostPolyArc& arc : joins.arcs) {
            if (arc.begin != int32_t(k) - 1 || arc.end != int32_t(k) || arc.angle == 0 || plan.empty())
                continue;
            const HostCoord a = plan.back();
            const double chord = std::hypot(p.x - a.x, p.y - a.y);
            const double toCentre = chord / 2 / std::tan(arc.angle / 2);
            const HostCoord centre{(a.x + p.x) / 2 - (p.y - a.y) / chord * toCentre,
                                   (a.y + p.y) / 2 + (p.x - a.x) / chord * toCentre};
            const int n = std::max(2, int(std::ceil(std::fabs(arc.angle) / (2 * M_PI) * 72 - 1e-9)));
            const double start = std::atan2(a.y - centre.y, a.x - centre.x);
            const double radius = std::hypot(a.x - centre.x, a.y - centre.y);
            for (int i = 1; i < n; ++i)
                plan.push_back({centre.x + radius * std::cos(start + arc.angle * i / n),
                                centre.y + radius * std::sin(start + arc.angle * i / n)});
        }
        plan.push_back(p);
    }
    double area = 0;
    for (size_t k = 0; k < plan.size(); ++k) {
        const HostCoord& a = plan[k];
        const HostCoord& b = plan[(k + 1) % plan.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return std::fabs(area) / 2;
}

// The volume an element's own record gives for its body, or a negative number for a type without one. A wall the
// host joins is its outline as the joins trim it, swept over its height.
double RecordVolume(const host::Project& project, const host::Element& e) {
    const HostElemRecord& r = e.RecordCopy();
    switch (r.header.typeId) {
    case kElemWall: {
        const HostWall& w = r.wall;
        host::WallJoins joins;
        if (host::FindWallJoins(project, e, joins) && joins.outline.size() == 6)
            return JoinedOutlineArea(joins) * w.height;
        double chord = std::hypot(w.end[0] - w.begin[0], w.end[1] - w.begin[1]);
        if (w.arcAngle == 0)
            return chord * w.thickness * w.height;
        // A faceted annular sector: n isosceles-triangle differences between the two side radii.
        double a = std::fabs(w.arcAngle), radius = chord / 2 / std::sin(a / 2);
        int n = std::max(2, int(std::ceil(a / kTwoPi * 72 - 1e-9)));
        double s0 = -w.thickness / 2, s1 = w.thickness / 2;
        if (w.refLine == 0) {
            s0 = w.refOffset - w.thickness;
            s1 = w.refOffset;
        } else if (w.refLine == 2) {
            s0 = -w.refOffset;
            s1 = w.thickness - w.refOffset;
        }
        double sign = w.arcAngle > 0 ? -1 : 1; // the left side of a left turn is towards the centre
        double r0 = radius + sign * s0, r1 = radius + sign * s1;
        return n / 2.0 * std::sin(a / n) * std::fabs(r1 * r1 - r0 * r0) * w.height;
    }
    case kElemColumn: {
        const HostColumn& c = r.column;
        return (c.coreWidth + 2 * c.veneerThickness) * (c.coreDepth + 2 * c.veneerThickness) * c.height;
    }
    case kElemBeam:
        return std::hypot(r.beam.end[0] - r.beam.begin[0], r.beam.end[1] - r.beam.begin[1]) * r.beam.width *
               r.beam.height;
    case kElemSlab:
        return MemoPolygonArea(e) * r.slab.thickness;
    case kElemRoof:
        return MemoPolygonArea(e) * r.roof.thickness;
    case kElemZone:
        return MemoPolygonArea(e) * r.zone.height;
    default:
        return -1;
    }
}

class HostBrepTest : public RecordsTest {
protected:
    HostBrepTest() { CXAnyHandle::volumeFactor = CXAnyHandle::areaFactor = 1.0; }

    bool Fetch(ElemTable& table, const HostGuid& guid) {
        table.ClearRecord(kFirstRecord);
        table.SetGuid(kFirstRecord, guid);
        return table.FetchElem(kFirstRecord);
    }
};

TEST_F(HostBrepTest, EveryBodyOfTheExampleProjectIsClosedOutwardAndHasItsRecordsVolume) {
    host::Project house;
    std::string error;
    ASSERT_TRUE(host::LoadProject(IFC2X2_SOURCE_DIR "/examples/house.json", house, error)) << error;
    host().SetProject(house);
    std::set<int32_t> typesWithBodies;
    int checked = 0;
    for (const auto& [type, elements] : project().elements)
        for (const host::Element& e : elements) {
            // A mesh is a terrain whose volume the record does not give.
            if (type == kElemMesh)
                continue;
            ElemTable table(1);
            ASSERT_TRUE(Fetch(table, e.RecordCopy().header.guid));
            CXBrep brep;
            double expected = RecordVolume(project(), e);
            bool read = brep.FromElement(table, kFirstRecord, Identity(), false);
            if (expected < 0) {
                // Windows and doors are library parts: the host's model holds no body for them.
                EXPECT_FALSE(read) << host::ElemTypeName(type);
                continue;
            }
            ASSERT_TRUE(read) << host::ElemTypeName(type);
            SCOPED_TRACE(host::ElemTypeName(type));
            EXPECT_TRUE(brep.closed);
            EXPECT_EQ(CountEdgeUses(brep.loops), 3); // every edge used once each way: consistently oriented
            double volume = 0;
            ASSERT_TRUE(brep.GetVolume(volume));     // positive: the consistent orientation is outward
            EXPECT_NEAR(volume, expected, 1e-9 * expected);
            EXPECT_NEAR(BodyVolume(brep.vertices, brep.loops), expected, 1e-9 * expected);
            typesWithBodies.insert(type);
            ++checked;
        }
    EXPECT_EQ(typesWithBodies, (std::set<int32_t>{kElemWall, kElemColumn, kElemBeam, kElemSlab, kElemRoof, kElemZone}));
    EXPECT_GE(checked, 15);
}

TEST_F(HostBrepTest, ASlabWithAHoleHasAHoleLoopAndLosesItsVolume) {
    const host::Element& slab = AddElement(kElemSlab, [](host::Element& e) {
        e.Record().slab.level = 0.3;
        e.Record().slab.thickness = 0.3;
        const HostCoord coords[] = {{0, 0}, {0, 0}, {6, 0}, {6, 4}, {0, 4}, {0, 0}, {2, 1}, {2, 3}, {4, 3}, {4, 1}, {2, 1}};
        const int32_t ends[] = {0, 5, 10};
        e.memo.slots[kMemoCoords].assign(reinterpret_cast<const char*>(coords), sizeof coords);
        e.memo.slots[kMemoEnds].assign(reinterpret_cast<const char*>(ends), sizeof ends);
    });
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, slab.RecordCopy().header.guid));
    CXBrep brep;
    ASSERT_TRUE(brep.FromElement(table, kFirstRecord, Identity(), false));
    EXPECT_TRUE(brep.closed);
    EXPECT_EQ(brep.GetBodyCount(), 1);
    EXPECT_EQ(CountEdgeUses(brep.loops), 3);
    int holes = 0;
    for (int32_t k = 0; k < brep.loops.GetCount(); ++k)
        holes += brep.loops.At(k) == kLoopHole;
    EXPECT_EQ(holes, 2); // through the top and the bottom face
    double volume = 0, footprint = 0;
    ASSERT_TRUE(brep.GetVolume(volume));
    EXPECT_NEAR(volume, (24 - 4) * 0.3, 1e-9);
    ASSERT_TRUE(brep.GetFootprintArea(footprint));
    EXPECT_NEAR(footprint, 24, 1e-9); // the largest outer loop in plan
    PointList outline;
    IndexList outlineLoops, outlineStarts;
    ASSERT_TRUE(brep.BuildTopOutlines(outline, outlineLoops, outlineStarts, -1));
    int outlineHoles = 0;
    for (int32_t k = 0; k < outlineLoops.GetCount(); ++k)
        outlineHoles += outlineLoops.At(k) == kLoopHole;
    EXPECT_EQ(outlineHoles, 1);
    EXPECT_EQ(outlineLoops.At(outlineLoops.GetCount() - 1), kLoopFace);
}

// A wall 4 m long along x from the origin, 0.2 m thick and 3 m high, on story 1.
void FourMetreWallOnTheFirstStory(host::Element& e) {
    e.Record().header.story = 1;
    HostWall& w = e.Record().wall;
    w.begin[0] = 0;
    w.end[0] = 4;
    w.begin[1] = w.end[1] = 0;
    w.arcAngle = 0;
    w.thickness = 0.2;
    w.height = 3;
    w.bottom = 0;
    w.refLine = 1;
}

TEST_F(HostBrepTest, WallSideAreasAndPlacementAtTheStoryLevel) {
    project().stories.push_back(host::Story{1, 2, "First", 3.0, 3.0});
    const host::Element& wall = AddElement(kElemWall, FourMetreWallOnTheFirstStory);
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, wall.RecordCopy().header.guid));
    CXBrep brep;
    ASSERT_TRUE(brep.FromElement(table, kFirstRecord, Identity(), true));
    Vec3 lo, hi;
    ASSERT_TRUE(brep.GetBoundingBox(lo, hi));
    EXPECT_NEAR(lo.z, 0, 1e-12); // relative to the story level
    EXPECT_NEAR(hi.z, 3, 1e-12);
    double left = 0, right = 0;
    ASSERT_TRUE(brep.GetSideAreas(left, right, Vec3{1, 0, 0}));
    EXPECT_NEAR(left, 12, 1e-9);
    EXPECT_NEAR(right, 12, 1e-9);
    double towards = 0, away = 0;
    ASSERT_TRUE(brep.GetSideAreas3(towards, away, Vec3{2, 1000, 0}));
    EXPECT_NEAR(towards, 12, 1e-9);
    EXPECT_NEAR(away, 12, 1e-9);
    double bottom = 0, height = 0, depth = 0, offset = 0;
    ASSERT_TRUE(brep.IsAxisRectangle(&bottom, &height, &depth, &offset));
    EXPECT_NEAR(depth, 0.2, 1e-12);
    Vec3 boxLo, boxHi;
    ASSERT_TRUE(CXBrep::GetElementModelBox(table, kFirstRecord, boxLo, boxHi));
    EXPECT_NEAR(boxLo.z, 3, 1e-6);
}

// A brep read relative to a given transformation: its vertices in that system lifted to the story's level, or to
// the level given; the placement is the transformation itself, and no shareable description is attached.
TEST_F(HostBrepTest, ATransformAndALevelGiveTheVerticesRelativeToThem) {
    project().stories.push_back(host::Story{1, 2, "First", 3.0, 3.0});
    const host::Element& wall = AddElement(kElemWall, FourMetreWallOnTheFirstStory);
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, wall.RecordCopy().header.guid));
    // A system at (4, 0) turned a quarter about the vertical: local x along model y, local y along model -x.
    const LocalTran turned = TranFromPlacement(Vec3{4, 0, 0}, kZAxis, Vec3{0, 1, 0});
    struct Case {
        const char* what;
        const double* level;
        double bottom; // local z of the wall's foot (model z 3)
    };
    const double one = 1.0;
    const Case cases[] = {{"the story's level", nullptr, 0.0}, {"a level of 1", &one, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXBrep brep;
        ASSERT_TRUE(brep.FromElementWithTran(table, kFirstRecord, turned, c.level));
        EXPECT_TRUE(brep.placement.IsEqual(turned));
        EXPECT_EQ(brep.attached, nullptr);
        Vec3 lo, hi;
        ASSERT_TRUE(brep.GetBoundingBox(lo, hi));
        // The turn maps model (x, y) to local (y, 4 - x): the wall's length 0..4 along local y, its thickness along x.
        EXPECT_NEAR(lo.y, 0, 1e-9);
        EXPECT_NEAR(hi.y, 4, 1e-9);
        EXPECT_NEAR(hi.x - lo.x, 0.2, 1e-9);
        EXPECT_NEAR(lo.z, c.bottom, 1e-9);
        EXPECT_NEAR(hi.z, c.bottom + 3, 1e-9);
    }
}

TEST_F(HostBrepTest, TheHostsRefusalLeavesTheBrepInvalid) {
    const host::Element& column = AddElement(kElemColumn, [](host::Element& e) {
        e.Record().column.coreWidth = e.Record().column.coreDepth = 0.3;
        e.Record().column.height = 3;
    });
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, column.RecordCopy().header.guid));
    host().ThrowOnNextCall(kSlotGet3DComponentIds);
    CXBrep brep;
    EXPECT_FALSE(brep.FromElement(table, kFirstRecord, Identity(), false));
    EXPECT_FALSE(brep.valid);
    double volume = 0;
    EXPECT_FALSE(brep.GetVolume(volume));
}

TEST_F(HostBrepTest, TheOpeningHidingSwitchIsPutBackAfterTheRead) {
    for (double initial : {0.0, 1.0}) {
        const host::Element& object = AddElement(kElemObject, [&](host::Element& e) {
            e.memo.params.push_back(Param("ifc2x_hideop", 2, initial));
        });
        ElemTable table(1);
        ASSERT_TRUE(Fetch(table, object.RecordCopy().header.guid));
        CXBrep brep;
        brep.FromElementNoOpenings(table, kFirstRecord, Identity(), false); // objects have no body in this host
        const host::Element* stored = project().FindElement(object.RecordCopy().header.guid);
        ASSERT_NE(stored, nullptr);
        ASSERT_EQ(stored->memo.params.size(), 1u);
        EXPECT_EQ(stored->memo.params[0].Number(), initial);
    }
}

} // namespace
