// Placement and geometry of element records: local axes, placing from IFC, extrusion frames, polygonal walls,
// openings and their names.
#include "RecordsFixture.h"

#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "hostlayer/HostLayer.h"
#include "math/VecMath.h"

#include <cmath>
#include <numbers>

using namespace hostkit;

namespace {

constexpr double kPi = std::numbers::pi;

class ElemPlacementTest : public RecordsTest {
protected:
    ElemPlacementTest() {
        project().stories.push_back(host::Story{1, 2, "First", 3.0, 3.0});
        SetCurrentStory(1, true);
    }
};

TEST_F(ElemPlacementTest, ObjectsArePlacedFromIfcAxes) {
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemObject);
    ASSERT_TRUE(table.SetPlacement(kFirstRecord, Vec3(0, 0, 1), Vec3(0, 0, 1), Vec3(1, 2, 4.5), false));
    const HostObject& o = table.GetHostElem(kFirstRecord)->object;
    EXPECT_EQ(o.angle, 0.0);
    EXPECT_DOUBLE_EQ(o.level, 1.5);
    EXPECT_EQ(table.GetStoryIndex(kFirstRecord), 1);
    ASSERT_TRUE(table.SetPlacement(kFirstRecord, Vec3(0, 0, 1), Vec3(0, -1, 0), Vec3(1, 2, 4.5), true));
    EXPECT_DOUBLE_EQ(o.angle, 3 * kPi / 2);
    // A lamp keeps its angle only with its Z axis up.
    table.SetTypeId(kFirstRecord, kElemLamp);
    ASSERT_TRUE(table.SetPlacement(kFirstRecord, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 3), false));
    EXPECT_EQ(o.angle, 0.0);
    table.SetTypeId(kFirstRecord, kElemWindow);
    EXPECT_FALSE(table.SetPlacement(kFirstRecord, Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(), false));
    table.SetTypeId(kFirstRecord, kElemObject);
    ASSERT_TRUE(table.SetObjectPlacement(kFirstRecord, 5, Vec3(1, 1, 3.5), Vec3(0, 1, 0)));
    EXPECT_DOUBLE_EQ(o.angle, kPi / 2);
    EXPECT_EQ(o.libIndex, 5);
}

TEST_F(ElemPlacementTest, LocalAxesOfElements) {
    ElemTable table(1);
    Vec3 origin, z, x;
    bool mirrored = true;
    table.SetTypeId(kFirstRecord, kElemWall);
    table.GetHostElem(kFirstRecord)->wall.begin[0] = table.GetHostElem(kFirstRecord)->wall.end[0] = 2;
    EXPECT_FALSE(table.GetPlacementAxes(kFirstRecord, &origin, &z, &x, &mirrored));
    EXPECT_FALSE(mirrored);
    table.GetHostElem(kFirstRecord)->wall.end[1] = 3;
    ASSERT_TRUE(table.GetPlacementAxes(kFirstRecord, &origin, &z, &x, nullptr));
    EXPECT_DOUBLE_EQ(x.y, 1.0);
    EXPECT_EQ(z.z, 1.0);

    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kElemSlab);
    table.AllocPolygonMemo(kFirstRecord, 3, 2, 0); // point 0 and two points
    SetMemoCoord(*table.GetPolygonMemo(kFirstRecord), 1, 0, 0);
    SetMemoCoord(*table.GetPolygonMemo(kFirstRecord), 2, 1, 0);
    EXPECT_FALSE(table.GetPlacementAxes(kFirstRecord, &origin, &z, &x, nullptr));
    table.ReleaseRecord(kFirstRecord);

    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kElemObject);
    table.GetHostElem(kFirstRecord)->object.angle = kPi;
    table.GetHostElem(kFirstRecord)->object.mirror = 1;
    ASSERT_TRUE(table.GetPlacementAxes(kFirstRecord, &origin, &z, &x, &mirrored));
    EXPECT_TRUE(mirrored);
    EXPECT_DOUBLE_EQ(x.x, -1.0);
    EXPECT_FALSE(table.GetPlacementAxes(kFirstRecord, nullptr, &z, &x, &mirrored));
}

TEST_F(ElemPlacementTest, PolygonalWallsCloseOnTheirFirstPoint) {
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemWall);
    ASSERT_TRUE(table.InitPolyWall(kFirstRecord, 2.5, 4, 1));
    int32_t points = 0, contours = 0, arcs = 0;
    ASSERT_TRUE(table.GetWallPolygon(kFirstRecord, &points, &contours, &arcs));
    EXPECT_EQ(points, 5);
    EXPECT_EQ(arcs, 1);
    ASSERT_TRUE(table.SetPolyWallPoint(kFirstRecord, 0, 1, 1));
    for (int32_t k = 1; k < 4; ++k)
        ASSERT_TRUE(table.SetPolyWallPoint(kFirstRecord, k, 1 + k, 1));
    EXPECT_FALSE(table.SetPolyWallPoint(kFirstRecord, 4, 9, 9));
    ASSERT_TRUE(table.SetPolyWallArc(kFirstRecord, 0, 1, 2, 0.5));
    EXPECT_FALSE(table.SetPolyWallArc(kFirstRecord, 1, 1, 2, 0.5));
    const auto* c = reinterpret_cast<const HostCoord*>(**table.GetPolygonMemo(kFirstRecord));
    EXPECT_EQ(c[5].x, 1.0); // the contour closes on its first point
    EXPECT_EQ(reinterpret_cast<const int32_t*>(*table.GetEndsMemo(kFirstRecord))[1], 5);
    const auto* arc = reinterpret_cast<const HostPolyArc*>(**table.GetArcsMemo(kFirstRecord));
    EXPECT_EQ(arc[0].begin, 2);
    EXPECT_EQ(arc[0].end, 3);
    table.ReleaseAll();
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

TEST_F(ElemPlacementTest, OpeningNames) {
    char name[16];
    MakeOpeningName(name, "WiHo", "Hall{1}", 3);
    EXPECT_STREQ(name, "Hall");
    MakeOpeningName(name, "DoHo", "", 17);
    EXPECT_STREQ(name, "IfcDoHo-17");
    MakeOpeningName(name, "DoHo", "A very long name of an opening", 2);
    EXPECT_STREQ(name, "IfcDoHo-2");
    MakeOpeningName(name, "WiHo", nullptr, 0);
    EXPECT_EQ(std::string(name).rfind("IfcWiHo-", 0), 0u);
    EXPECT_GT(std::atoi(name + 8), 0);

    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemDoor);
    const double frame[4] = {0.05, 0.05, 0.1, 0.1};
    ASSERT_TRUE(table.InitOpeningRecord(kFirstRecord, "Entrance", 0, 0.9, 2.1, 1.0, 0.0, frame, 1, 0, {true, false, true}));
    const HostOpening& o = table.GetHostElem(kFirstRecord)->door;
    EXPECT_DOUBLE_EQ(o.centerPosition, 1.45);
    EXPECT_EQ(std::string(o.openingName).rfind("IfcDoHo-", 0), 0u); // a name without "{" is not kept
    EXPECT_EQ(o.orientation[0], 1);
    EXPECT_EQ(o.orientation[1], 1);
    EXPECT_EQ(o.orientation[2], 0);
    table.SetTypeId(kFirstRecord, kElemSlab);
    EXPECT_FALSE(table.SetOpeningGeometry(kFirstRecord, frame));
}

TEST_F(ElemPlacementTest, ExtrusionFramesAndRoofDirections) {
    ElemTable table(1);
    ExtrusionFrame frame;
    const double& height = frame.height;
    const double& offset = frame.offset;
    const int16_t& fill = frame.fill;
    const Vec3& d3 = frame.direction;
    table.SetTypeId(kFirstRecord, kElemBeam);
    HostBeam& b = table.GetHostElem(kFirstRecord)->beam;
    b.end[0] = 4;
    b.verticalOffset = 0.2;
    b.fill = 3;
    ASSERT_TRUE(table.GetExtrusionFrame(kFirstRecord, &frame));
    EXPECT_DOUBLE_EQ(height, 4.0);
    EXPECT_DOUBLE_EQ(offset, -0.2);
    EXPECT_EQ(fill, 3);
    // A wall's extrusion starts at its bottom value and runs its whole height, raised or not.
    for (double bottom : {0.0, 0.5, -0.25}) {
        SCOPED_TRACE(bottom);
        table.ClearRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, kElemWall);
        HostWall& w = table.GetHostElem(kFirstRecord)->wall;
        w.end[0] = 4;
        w.bottom = bottom;
        w.height = 3.0;
        ASSERT_TRUE(table.GetExtrusionFrame(kFirstRecord, &frame));
        EXPECT_DOUBLE_EQ(frame.origin.z, bottom);
        EXPECT_DOUBLE_EQ(height, 3.0);
    }
    table.SetTypeId(kFirstRecord, kElemColumn);
    table.GetHostElem(kFirstRecord)->column.angle = 4.0;
    table.GetHostElem(kFirstRecord)->column.height = 3.0;
    table.GetHostElem(kFirstRecord)->column.slantAngle = kPi / 2;
    ASSERT_TRUE(table.GetExtrusionFrame(kFirstRecord, &frame));
    EXPECT_DOUBLE_EQ(table.GetHostElem(kFirstRecord)->column.angle, 4.0 - 2 * kPi);
    EXPECT_EQ(d3.z, 1.0);
    table.SetTypeId(kFirstRecord, kElemMesh);
    EXPECT_FALSE(table.GetExtrusionFrame(kFirstRecord, &frame));
    table.SetTypeId(kFirstRecord, kElemLamp);
    EXPECT_FALSE(table.GetExtrusionFrame(kFirstRecord, &frame));
    table.SetTypeId(kFirstRecord, kElemObject);
    table.GetHostElem(kFirstRecord)->object.attr[6] = 7;
    ASSERT_TRUE(table.GetExtrusionFrame(kFirstRecord, &frame));
    EXPECT_EQ(fill, 7);

    // A polygonal roof whose contour mixes a vertical edge with one perpendicular to the slope.
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kElemRoof);
    HostRoof& roof = table.GetHostElem(kFirstRecord)->roof;
    roof.pivotEnd[0] = 4;
    roof.slopeAngle = kPi / 6;
    roof.sideFlag = 1;
    roof.roofKind = 3;
    roof.poly = HostPolyCounts{5, 1, 0};
    table.AllocPolygonMemo(kFirstRecord, 6, 2, 0);
    const double square[5][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    for (int k = 0; k < 5; ++k)
        SetMemoCoord(*table.GetPolygonMemo(kFirstRecord), k + 1, square[k][0], square[k][1]);
    table.SetEnd(kFirstRecord, 1, 5);
    ASSERT_TRUE(table.AllocEdgeAngles(kFirstRecord, 6));
    Vec3 direction;
    ASSERT_TRUE(table.GetRoofExtrusion(kFirstRecord, 0, &direction)); // every edge vertical
    EXPECT_DOUBLE_EQ(direction.z, 1.0);
    SetEdgeAngleItem(*table.GetEdgeAngles(kFirstRecord), 2, 1, 0);
    EXPECT_FALSE(table.GetRoofExtrusion(kFirstRecord, 0, &direction));
    for (int k = 1; k <= 4; ++k)
        SetEdgeAngleItem(*table.GetEdgeAngles(kFirstRecord), k, 3, kPi / 2); // pi/2 counts as perpendicular
    ASSERT_TRUE(table.GetRoofExtrusion(kFirstRecord, 0, &direction));
    EXPECT_NEAR(direction.z, std::cos(kPi / 6), 1e-12);
    EXPECT_FALSE(table.GetRoofExtrusion(kFirstRecord, 1, &direction));
    table.ReleaseAll();
}

TEST_F(ElemPlacementTest, PlacedByATransformAndReadAsAnotherElementsGeometry) {
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemObject);
    math::LocalTran turn;
    turn.rotation[0][0] = 0;
    turn.rotation[0][1] = -1;
    turn.rotation[1][0] = 1;
    turn.rotation[1][1] = 0;
    turn.origin = Vec3(2, 3, 3);
    ASSERT_TRUE(table.SetPlacementFromTran(kFirstRecord, turn, true));
    EXPECT_DOUBLE_EQ(table.GetHostElem(kFirstRecord)->object.angle, kPi / 2);
    EXPECT_DOUBLE_EQ(table.GetHostElem(kFirstRecord)->object.position[1], 3.0);
    int handlesBefore = host().LiveHandleCount();

    host::Element& slab = AddElement(kElemSlab, [](host::Element& e) {
        std::string coords(3 * sizeof(HostCoord), '\0');
        reinterpret_cast<HostCoord*>(coords.data())[2] = HostCoord{5, 6};
        e.memo.slots[kMemoCoords] = coords;
        std::string edges(24, '\0');
        edges[16] = 1;
        e.memo.slots[11] = edges;
        e.Record().header.hasMemo = 1;
    });
    ElemGeometryData data;
    ASSERT_TRUE(data.Load(slab.Record().header.guid));
    HostCoord point{};
    int32_t count = 0;
    ASSERT_TRUE(data.GetPoint(2, &point, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(point.y, 6.0);
    EXPECT_FALSE(data.GetPoint(3, &point, &count));
    uint8_t value[16], flag = 9;
    ASSERT_TRUE(data.GetEdge(0, 0, value, &flag, &count));
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(data.GetEdge(1, 0, value, &flag, &count));
    EXPECT_EQ(count, 0);
    data.Free();
    EXPECT_EQ(host().LiveHandleCount(), handlesBefore);
}

TEST_F(ElemPlacementTest, ThePolygonOfAMemoItemWithItsArcs) {
    host::Element& shape = AddElement(kElemWall, [](host::Element& e) {
        const HostCoord coords[] = {{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
        e.memo.slots[kMemoCoords].assign(reinterpret_cast<const char*>(coords), sizeof coords);
        const int32_t ends[] = {0, 5};
        e.memo.slots[kMemoEnds].assign(reinterpret_cast<const char*>(ends), sizeof ends);
        const HostPolyArc arcs[] = {{1, 2, kPi / 2}};
        e.memo.slots[kMemoArcs].assign(reinterpret_cast<const char*>(arcs), sizeof arcs);
        e.Record().header.hasMemo = 1;
    });
    host::Element& wall = AddElement(kElemWall, [&](host::Element& e) {
        HostMemoItem item{};
        item.value[0] = 7;
        item.polygon = shape.Record().header.index;
        e.memo.slots[kMemoItems].assign(reinterpret_cast<const char*>(&item), sizeof item);
        e.Record().header.hasMemo = 1;
    });
    ElemTable table(1);
    table.SetGuid(kFirstRecord, wall.Record().header.guid);
    ASSERT_TRUE(table.FetchElem(kFirstRecord));
    ASSERT_TRUE(table.LoadMemo(kFirstRecord));
    double values[8] = {};
    CXPagedArray<Vec3> points;
    ASSERT_TRUE(table.GetPolygonPoints(kFirstRecord, 0, values, &points));
    EXPECT_EQ(values[0], 7.0);
    EXPECT_EQ(table.GetDesc(kFirstRecord)->wall.itemCount, 1);
    // Five points, and the quarter circle between the first two in nine more.
    ASSERT_EQ(points.GetCount(), 5 + 9);
    EXPECT_EQ(points.At(0).x, 0.0);
    EXPECT_NEAR(points.At(10).x, 2.0, 1e-12);
    for (int32_t k = 1; k <= 9; ++k)
        EXPECT_NEAR(std::hypot(points.At(k).x - 1.0, points.At(k).y - 1.0), std::sqrt(2.0), 1e-9);
    EXPECT_FALSE(table.GetPolygonPoints(kFirstRecord, 1, values, &points));
    table.ReleaseAll();
}

} // namespace
