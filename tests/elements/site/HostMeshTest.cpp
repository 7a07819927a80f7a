// Host meshes from contours: the outline reversed and closed behind the placeholder, level points from the single
// points and the level lines (the holes of a level-line face left out), the refusals of a short outline and of a
// point index outside the table; and the planar transform of a placed object.
#include "elements/site/HostMesh.h"

#include "foundation/CXMessageLog.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

using namespace site;

namespace {

constexpr int32_t kMesh = 10;

geo::IndexList List(std::initializer_list<int32_t> values) {
    geo::IndexList list;
    for (int32_t v : values)
        list.Push(v);
    return list;
}

// Each test gets a fresh one-record table whose record is already typed and prepared as a mesh, so
// a test can call BuildHostMesh on it at once. The destructor releases that record, which pairs
// with PrepareMesh.
class HostMeshTest : public RecordsTest {
protected:
    HostMeshTest() : table_(1) {
        table_.SetTypeId(kFirstRecord, kMesh);
        table_.SetElemType(kFirstRecord, kMesh, false);
        table_.PrepareMesh(kFirstRecord);
    }
    ~HostMeshTest() override { table_.ReleaseRecord(kFirstRecord); }

    // Point k is (k, 10k, k/2), so point 2 is (2, 20, 1): a swapped index or a swapped axis shows
    // in the values. Point 0 is the origin.
    geo::PointList Points(int32_t count) {
        geo::PointList points;
        for (int32_t k = 0; k < count; ++k)
            points.Push(Vec3(k, 10.0 * k, 0.5 * k));
        return points;
    }
    // Joins two parallel arrays by index: x and y from the polygon memo, z from the mesh levels.
    // The count comes from the coordinates alone, so the levels must hold at least as many
    // doubles. Entry 0, the placeholder, is included.
    std::vector<Vec3> Coordinates() {
        std::vector<Vec3> out;
        hostkit::HostHandle coords = *table_.GetPolygonMemo(kFirstRecord);
        hostkit::HostHandle levels = table_.GetMeshLevels(kFirstRecord);
        const int32_t n = MemHandle::GetSize(coords) / int32_t(sizeof(hostkit::HostCoord));
        for (int32_t k = 0; k < n; ++k) {
            const hostkit::HostCoord& c = reinterpret_cast<const hostkit::HostCoord*>(*coords)[k];
            out.push_back(Vec3(c.x, c.y, reinterpret_cast<const double*>(*levels)[k]));
        }
        return out;
    }
    // A null handle gives an empty vector; otherwise the size in bytes divided by 4 is the number
    // of entries.
    std::vector<int32_t> Ints(hostkit::HostHandle handle) {
        std::vector<int32_t> out;
        for (int32_t k = 0; handle && k < MemHandle::GetSize(handle) / 4; ++k)
            out.push_back(reinterpret_cast<const int32_t*>(*handle)[k]);
        return out;
    }
    std::string Report() {
        gMessageLog.Append("\n");
        return host().ReportText();
    }

    ElemTable table_;
};

} // namespace

TEST_F(HostMeshTest, AThreePointOutlineGivesFiveCoordinates) {
    const geo::PointList points = Points(3);
    // In the contour list -2 closes a contour and -3 ends the whole list.
    ASSERT_TRUE(BuildHostMesh(table_, kFirstRecord, points, List({0, 1, 2, -2, -3}), List({0}), List({}), List({}), List({})));
    const std::vector<Vec3> c = Coordinates();
    ASSERT_EQ(c.size(), 5u);
    const int expected[] = {-1, 0, 2, 1, 0}; // the placeholder, then point 0, point 2, point 1, point 0
    for (size_t k = 0; k < c.size(); ++k) {
        const Vec3 want = expected[k] < 0 ? Vec3(0, 0, 0) : points.At(expected[k]);
        EXPECT_NEAR(c[k].x, want.x, 1e-12) << k;
        EXPECT_NEAR(c[k].y, want.y, 1e-12) << k;
        EXPECT_NEAR(c[k].z, want.z, 1e-12) << k;
    }
    // The first end belongs to the placeholder; 4 is the index of the closing coordinate, the last
    // of the five.
    EXPECT_EQ(Ints(table_.GetEndsMemo(kFirstRecord)), (std::vector<int32_t>{0, 4}));
    const hostkit::HostMesh& mesh = table_.GetHostElem(kFirstRecord)->mesh;
    // The closing point counts and the placeholder does not: 3 outline points + 1 = 4.
    EXPECT_EQ(mesh.poly.points, 4);
    EXPECT_EQ(mesh.poly.contours, 1);
    EXPECT_EQ(mesh.levelPoints, 0);
    EXPECT_EQ(mesh.levelLines, 0);
    EXPECT_EQ(mesh.level, 0.0);
}

TEST_F(HostMeshTest, LevelPointsComeFromTheSinglePointsThenTheLevelLines) {
    const geo::PointList points = Points(10);
    // Outline 0..3; a level-line face 4, 5 with a hole 6, 7 that is left out; a level line of point 8.
    const geo::IndexList contours = List({0, 1, 2, 3, -2, 4, 5, -1, 6, 7, -2, 8, -2, -3});
    // The 5 in the starts list is the position of index 4 in the contours, where the first
    // level-line face begins. Point 9 comes from the separate list of single points.
    ASSERT_TRUE(BuildHostMesh(table_, kFirstRecord, points, contours, List({0, 5}), List({}), List({9, -2}), List({0})));
    const hostkit::HostMesh& mesh = table_.GetHostElem(kFirstRecord)->mesh;
    EXPECT_EQ(mesh.poly.points, 5);
    EXPECT_EQ(mesh.levelPoints, 4);
    // The single point 9 counts as a line of its own, next to 4-5 and 8.
    EXPECT_EQ(mesh.levelLines, 3);
    const int written[] = {9, 4, 5, 8};
    for (int32_t k = 0; k < 4; ++k) {
        const hostkit::HostMeshPoint* p = table_.GetMemoPoint(kFirstRecord, k);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, points.At(written[k]).x) << k;
        EXPECT_EQ(p->y, points.At(written[k]).y) << k;
        EXPECT_EQ(p->z, points.At(written[k]).z) << k;
    }
    // The line ends are running totals of level points: 1 after point 9, 3 after points 4 and 5, 4
    // after point 8.
    EXPECT_EQ(Ints(table_.GetVertexIds(kFirstRecord)), (std::vector<int32_t>{1, 3, 4}));
}

TEST_F(HostMeshTest, AnOutlineThatCannotBeAMeshIsRefused) {
    const geo::PointList points = Points(3);
    // Indices behind a leading marker do not count towards the outline, hence the short-outline
    // message for the second case. The last case has three indices, so it is refused for index 7
    // alone.
    struct Case {
        const char* what;
        geo::IndexList contours;
        const char* report;
    } cases[] = {
        {"two points", List({0, 1, -2, -3}), "ERROR: Mesh contour has less than 3 points!"},
        {"starts with a marker", List({-2, 0, 1, 2, -2, -3}), "ERROR: Mesh contour has less than 3 points!"},
        {"empty", List({}), "ERROR: Mesh contour has less than 3 points!"},
        {"index outside the points", List({0, 1, 7, -2, -3}), "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three cases expect the same message, so text left from an earlier case would let a later
        // one pass without reporting anything.
        host().ClearReport();
        EXPECT_FALSE(BuildHostMesh(table_, kFirstRecord, points, c.contours, List({0}), List({}), List({}), List({})));
        EXPECT_NE(Report().find(c.report), std::string::npos);
    }
}

TEST_F(HostMeshTest, PlanarTransformOfAnObjectOnly) {
    host::Element& chair = AddElement(hostkit::kElemObject, [](host::Element& e) {
        e.Record().object.position[0] = 1.5;
        e.Record().object.position[1] = -2.0;
        e.Record().object.level = 0.25;
        e.Record().object.angle = M_PI / 2;
    });
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostkit::kElemObject);
    // The record names the chair by type id and guid only; no element index is set.
    table.SetGuid(kFirstRecord, chair.Record().header.guid);
    geo::TranMat34 t;
    ASSERT_TRUE(GetObjectPlanarTransform(table, kFirstRecord, t));
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), and the position then moves it to (1.5, -2 +
    // 1, 0.25).
    const Vec3 p = geo::TranMat34::TransformPoint(t, Vec3(1, 0, 0));
    EXPECT_NEAR(p.x, 1.5, 1e-12);
    EXPECT_NEAR(p.y, -1.0, 1e-12);
    EXPECT_NEAR(p.z, 0.25, 1e-12);

    host::Element& wall = AddElement(hostkit::kElemWall, [](host::Element&) {});
    ElemTable walls(1);
    walls.SetTypeId(kFirstRecord, hostkit::kElemWall);
    walls.SetGuid(kFirstRecord, wall.Record().header.guid);
    // Starts from a transform that is not the identity, so the unchanged point below proves that a
    // refusal resets the output instead of leaving it untouched.
    t.SetPlanar(3, 4, 5, 1);
    EXPECT_FALSE(GetObjectPlanarTransform(walls, kFirstRecord, t));
    const Vec3 q = geo::TranMat34::TransformPoint(t, Vec3(1, 2, 3));
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.y, 2);
    EXPECT_EQ(q.z, 3);
}
