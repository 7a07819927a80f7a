// The space boundaries of an export on the simulated host: the collect pass over a room between four walls on a
// slab, the boundary pass with the door and window cut out of their walls' faces, and the relations written into
// the model (read back and accepted by the independent checker).
#include "SpaceBoundaryExportFixture.h"
#include "SpaceBoundaryFixtures.h"

#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcSite.h"
#include "foundation/CXMessageLog.h"
#include "shell/CXIfcOptions.h"
#include "zones/ZoneToolsService.h"
#include "zones/space_boundaries/BoundaryExport.h"
#include "zones/space_boundaries/BoundaryPass.h"
#include "zones/space_boundaries/CollectPass.h"
#include "zones/space_boundaries/SpaceBoundaryHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

using namespace spacebound;
using namespace spacebound_test;
using geoifc_test::InstanceAttr;
using geoifc_test::IsA;

namespace {

constexpr double kExact = 1e-6;

// An enumeration attribute's text; the toolkit's copy is released.
std::string EnumText(SdaiInstance instance, const char* name) {
    char* text = nullptr;
    sdaiGetAttrBN(instance, name, sdaiENUMERATION, &text);
    const std::string value = text ? text : "";
    edmiFree(text);
    return value;
}

// The face's area less its holes (the face's own area is that of its outer loop).
double NetArea(const geo::CXFace3D& face) {
    double area = face.GetAreaCached();
    for (int32_t h = 0; h < face.GetHoleCount(); ++h) {
        double twice = 0.0;
        Vec3 first, previous, p;
        for (int32_t j = 0; face.GetHolePoint(h, j, p); ++j) {
            if (j == 0)
                first = p;
            else
                twice += previous.x * p.y - p.x * previous.y;
            previous = p;
        }
        twice += previous.x * first.y - first.x * previous.y;
        area -= std::fabs(twice) / 2;
    }
    return area;
}

class RoomBoundaries : public SpaceBoundaryExportTest {
protected:
    void SetUp() override {
        SpaceBoundaryExportTest::SetUp();
        LoadElements(RoomElements());
        for (int32_t wall = 1; wall <= 4; ++wall)
            ExportElement(kTypeWall, wall);
        ExportElement(hostkit::kElemDoor, 1);
        ExportElement(hostkit::kElemWindow, 1);
        ExportElement(kTypeSlab, 1);
        space_ = ExportZone(1);
    }

    // Area of the zone's faces by bounding element (type * 1000 + index), and the internal area of each.
    void Areas(CXSpaceRelGeom& zone, std::map<int32_t, double>& total, std::map<int32_t, double>& internal) {
        for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
            geo::CXFace3D* face = nullptr;
            ASSERT_TRUE(zone.GetFace(i, &face));
            const CXBoundaryRec& r = zone.records.At(i);
            total[r.elemType * 1000 + r.elemIndex] += NetArea(*face);
            if (r.state == kStateInternal)
                internal[r.elemType * 1000 + r.elemIndex] += NetArea(*face);
        }
    }

    IfcSpace_Hnd space_;
};

TEST_F(RoomBoundaries, CollectPassRelatesTheWallsAndTheSlabToTheZone) {
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexListTable lists;
    ASSERT_TRUE(ComputeSpaceBoundaries(*exporter_, &boxes, 0.01, 0.01, kDefaultAngle, &table, &lists,
                                       ObjectClassifier()));
    ASSERT_EQ(lists.GetCount(), 1);
    ASSERT_EQ(boxes.GetCount(), table.GetCount());
    const CXIndexList& list = lists.At(0);
    ASSERT_EQ(list.GetCount(), 6);   // the zone, four walls and the slab
    CXSpaceRelGeom& zone = table.At(list.At(0));
    EXPECT_EQ(zone.elemType, uint32_t(kTypeZone));
    EXPECT_EQ(zone.GetFaceCount(), 6);
    EXPECT_EQ(zone.outline.GetCount(), 5);
    EXPECT_FALSE(zone.hasArcs);
    EXPECT_NEAR(boxes.At(list.At(0)).max.z, 2.5, kExact);
    int32_t walls = 0;
    for (int32_t k = 1; k < list.GetCount(); ++k) {
        const CXElemBox& box = boxes.At(list.At(k));
        walls += box.type == kTypeWall;
        EXPECT_GT(table.At(list.At(k)).GetFaceCount(), 0);
        if (box.type == kTypeWall) {
            EXPECT_EQ(table.At(list.At(k)).outline.GetCount(), 4) << box.index;   // a wall's outline is open
        }
    }
    EXPECT_EQ(walls, 4);
}

// Every body and outline the collect pass reads stays to the split that reads it last: each list is held in one
// block of its length, not in pages of 32 under an index table.
TEST_F(RoomBoundaries, CollectPassHoldsEachBodyListInOneBlockOfItsLength) {
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexListTable lists;
    ASSERT_TRUE(ComputeSpaceBoundaries(*exporter_, &boxes, 0.01, 0.01, kDefaultAngle, &table, &lists,
                                       ObjectClassifier()));
    ASSERT_EQ(table.GetCount(), 6);
    auto fitted = [](const auto& list) { return list.GetDepth() == 0 && list.GetAllocated() == list.GetCount(); };
    for (int32_t e = 0; e < table.GetCount(); ++e) {
        SCOPED_TRACE(e);
        const CXSpaceRelGeom& geometry = table.At(e);
        EXPECT_GT(geometry.vertices.GetCount(), 0);
        EXPECT_TRUE(fitted(geometry.vertices));
        EXPECT_TRUE(fitted(geometry.loops));
        EXPECT_TRUE(fitted(geometry.faceStarts));
        EXPECT_TRUE(fitted(geometry.bodyEnds));
        if (boxes.At(e).type == kTypeWall || boxes.At(e).type == kTypeZone) {
            EXPECT_GT(geometry.outline.GetCount(), 0);
            EXPECT_TRUE(fitted(geometry.outline));
        }
    }
}

TEST_F(RoomBoundaries, WallFacesLessTheirOpeningsBoundTheRoomAndTheOpeningsBoundTheirParts) {
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexListTable lists;
    ASSERT_TRUE(ComputeSpaceBoundaries(*exporter_, &boxes, 0.01, 0.01, kDefaultAngle, &table, &lists,
                                       ObjectClassifier()));
    CXBoundaryPassSettings settings;
    settings.spaceRecordCount = 1;
    settings.readWall = ReadWallOpenings;
    CXBoundaryReport report;
    ASSERT_TRUE(ComputeElementSpaceBoundaries(settings, boxes, table, lists, &report));
    EXPECT_TRUE(report.lines.empty());
    std::map<int32_t, double> total, internal;
    Areas(table.At(0), total, internal);
    const double door = 0.9 * 2.1, window = 1.2 * 1.5;
    EXPECT_NEAR(total[1001], 4 * 2.5 - door, kExact);     // south wall, less the door
    EXPECT_NEAR(total[1002], 3 * 2.5, kExact);            // east
    EXPECT_NEAR(total[1003], 4 * 2.5 - window, kExact);   // north wall, less the window
    EXPECT_NEAR(total[1004], 3 * 2.5, kExact);            // west
    EXPECT_NEAR(total[5001], door, kExact);
    EXPECT_NEAR(total[4001], window, kExact);
    EXPECT_NEAR(total[8001], 4 * 3, kExact);              // the floor on the slab
    EXPECT_NEAR(total[0], 4 * 3, kExact);                 // the ceiling: nothing bounds it
    // Every wall, door and window face is undecided: nothing lies behind them.
    EXPECT_TRUE(internal.empty());
}

TEST_F(RoomBoundaries, ExportWritesOneRelationPerFaceWithItsElementAndPassesTheChecker) {
    UsableAreaZoneTools().ExportSpaceBoundaries(*exporter_);
    EXPECT_FALSE(exporter_->IsCancelled());
    SdaiModel model = WriteCheckAndReadBack("room.ifc");
    ASSERT_NE(model, 0u);
    std::map<std::string, int32_t> byElement;
    int32_t virtualCount = 0;
    for (SdaiInstance relation : Extent(model, "IfcRelSpaceBoundary")) {
        SdaiInstance element =
            sdaiTestAttrBN(relation, "RelatedBuildingElement") ? InstanceAttr(relation, "RelatedBuildingElement") : 0;
        const std::string physical = EnumText(relation, "PhysicalOrVirtualBoundary");
        EXPECT_EQ(EnumText(relation, "InternalOrExternalBoundary"), "EXTERNAL");
        EXPECT_TRUE(IsA(InstanceAttr(relation, "RelatingSpace"), "IfcSpace"));
        SdaiInstance geometry = InstanceAttr(relation, "ConnectionGeometry");
        ASSERT_TRUE(IsA(geometry, "IfcConnectionSurfaceGeometry"));
        SdaiInstance surface = InstanceAttr(geometry, "SurfaceOnRelatingElement");
        EXPECT_TRUE(IsA(surface, "IfcCurveBoundedPlane"));
        // The plane lies where the face lies, in millimetres from the space's placement (the room's origin).
        const Vec3 planeAt =
            geoifc_test::PointOf(InstanceAttr(InstanceAttr(InstanceAttr(surface, "BasisSurface"), "Position"), "Location"));
        if (!element) {
            EXPECT_EQ(physical, "VIRTUAL");
            EXPECT_NEAR(planeAt.z, 2500.0, 1e-6) << "the ceiling, 2.5 m up";
            ++virtualCount;
            continue;
        }
        if (IsA(element, "IfcSlab"))
            EXPECT_NEAR(planeAt.z, 0.0, 1e-6) << "the floor";
        EXPECT_EQ(physical, "PHYSICAL");
        for (const char* entity : {"IfcWallStandardCase", "IfcDoor", "IfcWindow", "IfcSlab"})
            if (IsA(element, entity))
                ++byElement[entity];
    }
    // A wall face keeps one piece round its opening: notched by the door, holed by the window.
    EXPECT_EQ(byElement["IfcWallStandardCase"], 4);
    EXPECT_EQ(byElement["IfcDoor"], 1);
    EXPECT_EQ(byElement["IfcWindow"], 1);
    EXPECT_EQ(byElement["IfcSlab"], 1);
    EXPECT_EQ(virtualCount, 1);   // the ceiling
}

} // namespace

namespace {

// Two rooms 4 x 3 side by side, 0.3 m apart (0..3 and 3.3..6.3 in y), with or without a wall filling the gap,
// and a wall far from both.
json TwoRooms(bool wallBetween) {
    json elements = json::array();
    if (wallBetween)
        elements.push_back(Wall("00000000-0000-4000-8000-000000000111", -0.3, 3.15, 4.3, 3.15));
    elements.push_back(Wall("00000000-0000-4000-8000-000000000112", -0.3, 20.0, 4.3, 20.0));
    elements.push_back(Zone("00000000-0000-4000-8000-000000000511", "South", Rectangle(0, 0, 4, 3), 5));
    elements.push_back(Zone("00000000-0000-4000-8000-000000000512", "North", Rectangle(0, 3.3, 4, 6.3), 5));
    return elements;
}

class TwoRoomBoundaries : public SpaceBoundaryExportTest {
protected:
    // With movedSite, the spaces stand on a site moved 100 m east and 50 m north, as a project offset moves it.
    void Export(bool wallBetween, double toleranceMillimetres, bool movedSite = false) {
        LoadElements(TwoRooms(wallBetween));
        CXIfcOptions::Get()->SetReal(1984, toleranceMillimetres);
        for (int32_t wall = 1; wall <= (wallBetween ? 2 : 1); ++wall)
            ExportElement(kTypeWall, wall);
        const IfcSite_Hnd site = movedSite ? MovedSite() : IfcSite_Hnd();
        ExportZone(1, site);
        ExportZone(2, site);
        UsableAreaZoneTools().ExportSpaceBoundaries(*exporter_);
        model_ = WriteCheckAndReadBack("rooms.ifc");
        ASSERT_NE(model_, 0u);
    }
    void TearDown() override {
        CXIfcOptions::Get()->SetReal(1984, 400.0);
        SpaceBoundaryExportTest::TearDown();
    }
    static SdaiInstance Optional(SdaiInstance instance, const char* name) {
        return sdaiTestAttrBN(instance, name) ? InstanceAttr(instance, name) : 0;
    }
    IfcSite_Hnd MovedSite() {
        return CreateIfcSite(exporter_->Factory(), IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                             exporter_->GetOwnerHistory(), IfcLabel("Site"), IfcText(), IfcLabel(),
                             Placement(Vec3(100, 50, 0)), IfcProductRepresentation_Hnd(), IfcLabel(),
                             EnumValue<IfcElementCompositionEnum>("ELEMENT"), IfcCompoundPlaneAngleMeasure(),
                             IfcCompoundPlaneAngleMeasure(), IfcLengthMeasure(), IfcLabel(), IfcPostalAddress_Hnd());
    }
    // Where a product's placement puts its origin in the world (placements without rotation).
    static Vec3 WorldOrigin(SdaiInstance product) {
        Vec3 at;
        for (SdaiInstance placement = InstanceAttr(product, "ObjectPlacement"); placement;
             placement = Optional(placement, "PlacementRelTo"))
            at = at + geoifc_test::PointOf(InstanceAttr(InstanceAttr(placement, "RelativePlacement"), "Location"));
        return at;
    }

    SdaiModel model_ = 0;
};

TEST_F(TwoRoomBoundaries, AWallBetweenTwoRoomsBoundsBothAsAnInternalPhysicalBoundary) {
    Export(true, 400.0);
    std::map<SdaiInstance, int32_t> internalWallPerSpace;
    bool ceilingAt2500 = false;
    for (SdaiInstance relation : Extent(model_, "IfcRelSpaceBoundary")) {
        SdaiInstance element = Optional(relation, "RelatedBuildingElement");
        if (element && EnumText(relation, "InternalOrExternalBoundary") == "INTERNAL") {
            EXPECT_EQ(EnumText(relation, "PhysicalOrVirtualBoundary"), "PHYSICAL");
            ++internalWallPerSpace[InstanceAttr(relation, "RelatingSpace")];
        }
        SdaiInstance plane = InstanceAttr(InstanceAttr(InstanceAttr(relation, "ConnectionGeometry"),
                                                       "SurfaceOnRelatingElement"),
                                          "BasisSurface");
        const Vec3 at = geoifc_test::PointOf(InstanceAttr(InstanceAttr(plane, "Position"), "Location"));
        const Vec3 axis = geoifc_test::DirectionOf(InstanceAttr(InstanceAttr(plane, "Position"), "Axis"));
        ceilingAt2500 = ceilingAt2500 || (std::fabs(at.z - 2500.0) < 1e-6 && axis.z > 0.5);
    }
    ASSERT_EQ(internalWallPerSpace.size(), 2u);
    for (const auto& [space, count] : internalWallPerSpace)
        EXPECT_EQ(count, 1);
    EXPECT_TRUE(ceilingAt2500);
    EXPECT_TRUE(Extent(model_, "IfcVirtualElement").empty());
}

TEST_F(TwoRoomBoundaries, RoomsFacingAcrossAnOpenGapShareOneVirtualElement) {
    Export(false, 400.0);
    const std::vector<SdaiInstance> virtuals = Extent(model_, "IfcVirtualElement");
    ASSERT_EQ(virtuals.size(), 1u);
    std::set<SdaiInstance> spaces;
    for (SdaiInstance relation : Extent(model_, "IfcRelSpaceBoundary")) {
        if (Optional(relation, "RelatedBuildingElement") != virtuals[0])
            continue;
        EXPECT_EQ(EnumText(relation, "PhysicalOrVirtualBoundary"), "VIRTUAL");
        EXPECT_EQ(EnumText(relation, "InternalOrExternalBoundary"), "INTERNAL");
        spaces.insert(InstanceAttr(relation, "RelatingSpace"));
    }
    EXPECT_EQ(spaces.size(), 2u);
    // The virtual element stands between the two faces.
    EXPECT_NEAR(WorldOrigin(virtuals[0]).y, 3150.0, 1e-6);
}

// The spaces on a site moved by the project offset: the virtual element between them moves with them.
TEST_F(TwoRoomBoundaries, TheVirtualElementStandsBetweenTheRoomsOnAMovedSite) {
    Export(false, 400.0, true);
    const std::vector<SdaiInstance> virtuals = Extent(model_, "IfcVirtualElement");
    ASSERT_EQ(virtuals.size(), 1u);
    const Vec3 at = WorldOrigin(virtuals[0]);
    EXPECT_NEAR(at.x, 100000.0 + 2000.0, 1e-6);
    EXPECT_NEAR(at.y, 50000.0 + 3150.0, 1e-6);
}

TEST_F(TwoRoomBoundaries, ATighterToleranceBetweenSpacesLeavesTheGapOpen) {
    Export(false, 200.0);
    EXPECT_TRUE(Extent(model_, "IfcVirtualElement").empty());
    for (SdaiInstance relation : Extent(model_, "IfcRelSpaceBoundary"))
        EXPECT_EQ(EnumText(relation, "InternalOrExternalBoundary"), "EXTERNAL");
}

} // namespace

namespace {

TEST_F(SpaceBoundaryExportTest, CollectPassLeavesAnElementApartFromEveryZoneOut) {
    LoadElements(TwoRooms(true));
    ExportZone(1);
    ExportZone(2);
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexListTable lists;
    ASSERT_TRUE(ComputeSpaceBoundaries(*exporter_, &boxes, 0.01, 0.01, kDefaultAngle, &table, &lists,
                                       ObjectClassifier()));
    ASSERT_EQ(lists.GetCount(), 2);
    ASSERT_EQ(boxes.GetCount(), 3);   // both zones and the wall between them, registered once
    EXPECT_EQ(boxes.At(2).index, 1);
    EXPECT_EQ(lists.At(0).GetCount(), 2);
    EXPECT_EQ(lists.At(1).GetCount(), 2);
    EXPECT_EQ(lists.At(0).At(1), lists.At(1).At(1));
    EXPECT_FALSE(ComputeSpaceBoundaries(*exporter_, nullptr, 0.01, 0.01, kDefaultAngle, &table, &lists,
                                        ObjectClassifier()));
}

// A zone whose body cannot be made is reported and left out alone: the zone lists keep one place per space
// record (an empty list for it), so the boundary pass still runs and the room beside it gets its relations.
TEST_F(SpaceBoundaryExportTest, AZoneWithoutBodyIsReportedAndAloneGoesWithoutBoundaries) {
    json elements = TwoRooms(true);
    elements[2]["height"] = 0.0;   // the south room has no body
    LoadElements(elements);
    ExportElement(kTypeWall, 1);
    ExportZone(1);
    ExportZone(2);
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexListTable lists;
    ASSERT_TRUE(ComputeSpaceBoundaries(*exporter_, &boxes, 0.01, 0.01, kDefaultAngle, &table, &lists,
                                       ObjectClassifier()));
    gMessageLog.EndLine();
    EXPECT_NE(addOn_.Host().ReportText().find("Problem on evaluating the zone's 3D geometry for bondary relations. "
                                              "The zone will have no boundary relations. Zone name: 'South'"),
              std::string::npos)
        << addOn_.Host().ReportText();
    ASSERT_EQ(lists.GetCount(), 2);
    EXPECT_EQ(lists.At(0).GetCount(), 0);
    ASSERT_EQ(lists.At(1).GetCount(), 2);   // the north room and the wall between the rooms
    EXPECT_EQ(boxes.At(lists.At(1).At(1)).index, 1);
    CXBoundaryPassSettings settings;
    settings.spaceRecordCount = exporter_->GetSpaceRecordCount();
    std::vector<int32_t> written;
    settings.writeZone = [&written](int32_t i) { written.push_back(i); };
    EXPECT_TRUE(ComputeElementSpaceBoundaries(settings, boxes, table, lists, nullptr));
    EXPECT_EQ(written, std::vector<int32_t>{1});
}

TEST_F(SpaceBoundaryExportTest, TheRoomBesideAZoneWithoutBodyIsWrittenWithItsBoundaries) {
    json elements = TwoRooms(true);
    elements[2]["height"] = 0.0;
    LoadElements(elements);
    ExportElement(kTypeWall, 1);
    ExportZone(1);
    ExportZone(2);
    UsableAreaZoneTools().ExportSpaceBoundaries(*exporter_);
    EXPECT_FALSE(exporter_->IsCancelled());
    SdaiModel model = WriteCheckAndReadBack("beside-no-body.ifc");
    ASSERT_NE(model, 0u);
    const std::vector<SdaiInstance> relations = Extent(model, "IfcRelSpaceBoundary");
    // The north room's six faces, its south face on the wall between the rooms; none for the south room.
    EXPECT_EQ(relations.size(), 6u);
    std::set<SdaiInstance> spaces;
    int32_t onTheWall = 0;
    for (SdaiInstance relation : relations) {
        spaces.insert(InstanceAttr(relation, "RelatingSpace"));
        onTheWall += sdaiTestAttrBN(relation, "RelatedBuildingElement") ? 1 : 0;
    }
    EXPECT_EQ(spaces.size(), 1u);
    EXPECT_EQ(onTheWall, 1);
}

TEST_F(SpaceBoundaryExportTest, NoRelationIsMadeWithoutASpace) {
    LoadElements(TwoRooms(false));
    EXPECT_FALSE(CreateRelSpaceBoundary(*exporter_, IfcSpace_Hnd(), IfcElement_Hnd(),
                                        IfcConnectionGeometry_Hnd(), true)
                     .IsValid());
    EXPECT_TRUE(Extent(EdmCurrentModel, "IfcRelSpaceBoundary").empty());
}

// One relation per face by its record: a wall that was exported is named (PHYSICAL), a face given to another
// zone or to an element that was not exported names none (VIRTUAL); the state gives INTERNAL or EXTERNAL; a
// face emptied by the opening step and a face already written get none.
TEST_F(SpaceBoundaryExportTest, WriteBoundariesMakesOneRelationPerFaceFromItsRecord) {
    LoadElements(TwoRooms(true));
    ExportElement(kTypeWall, 1);
    const IfcSpace_Hnd space = ExportZone(1);
    CXSpaceRelGeom zone;
    spacebound_test::AddBox(zone, Vec3(0, 0, 0), Vec3(4, 3, 2.5));
    ASSERT_TRUE(zone.InitRecords());
    ASSERT_TRUE(zone.SetFaceElement(2, CXElemRef{kTypeWall, 1}));   // exported: PHYSICAL
    ASSERT_TRUE(zone.SetFaceElement(3, CXElemRef{kTypeWall, 2}));   // the far wall, not exported
    ASSERT_TRUE(zone.SetFaceElement(4, CXElemRef{kTypeZone, 2}));   // the other room
    ASSERT_TRUE(zone.LinkFace(2, 1, 0));                            // internal
    zone.SetWritten(5, true);
    geo::CXFace3D* emptied = nullptr;
    ASSERT_TRUE(zone.GetFace(1, &emptied));
    emptied->Reset();
    CXSpaceRec record;
    ASSERT_TRUE(exporter_->GetSpaceRecord(0, &record));
    ASSERT_TRUE(WriteBoundaries(zone, *exporter_, record.tran, space));
    const SdaiModel model = WriteCheckAndReadBack("faces.ifc");
    ASSERT_NE(model, 0u);
    std::multiset<std::string> kinds;
    for (SdaiInstance relation : Extent(model, "IfcRelSpaceBoundary")) {
        const bool named = sdaiTestAttrBN(relation, "RelatedBuildingElement") != 0;
        kinds.insert(std::string(named ? "wall " : "none ") + EnumText(relation, "PhysicalOrVirtualBoundary") + " " +
                     EnumText(relation, "InternalOrExternalBoundary"));
    }
    EXPECT_EQ(kinds, (std::multiset<std::string>{"wall PHYSICAL INTERNAL", "none VIRTUAL EXTERNAL",
                                                 "none VIRTUAL EXTERNAL", "none VIRTUAL EXTERNAL"}));
}

// Two rooms facing each other across an open gap, the south room's face on the gap corrupt (a bow-tie): the
// pass between the spaces reports the corrupt face once, naming its zone and face and what is left out, and
// writes no virtual boundary for that pair.
TEST_F(SpaceBoundaryExportTest, ACorruptFaceBetweenTwoSpacesIsReportedWithItsZone) {
    LoadElements(TwoRooms(false));
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexListTable lists;
    const Vec3 southLo(0, 0, 0), southHi(4, 3, 2.5), northLo(0, 3.3, 0), northHi(4, 6.3, 2.5);
    CXSpaceRelGeom south(kDefaultAngle, 0.01, 0.4), north(kDefaultAngle, 0.01, 0.4);
    // The south room's box with its north face (at y = 3, facing +y) a bow-tie.
    const double x0 = southLo.x, y0 = southLo.y, z0 = southLo.z, x1 = southHi.x, y1 = southHi.y,
                 z1 = southHi.z;
    spacebound_test::AddQuad(south, {Vec3(x0, y0, z0), Vec3(x0, y1, z0), Vec3(x1, y1, z0), Vec3(x1, y0, z0)});
    spacebound_test::AddQuad(south, {Vec3(x0, y0, z1), Vec3(x1, y0, z1), Vec3(x1, y1, z1), Vec3(x0, y1, z1)});
    spacebound_test::AddQuad(south, {Vec3(x0, y0, z0), Vec3(x1, y0, z0), Vec3(x1, y0, z1), Vec3(x0, y0, z1)});
    spacebound_test::AddQuad(south, {Vec3(x1, y0, z0), Vec3(x1, y1, z0), Vec3(x1, y1, z1), Vec3(x1, y0, z1)});
    spacebound_test::AddQuad(south, {Vec3(2, y1, 1), Vec3(1, y1, 1), Vec3(2, y1, 1.5), Vec3(1.5, y1, 2)});
    spacebound_test::AddQuad(south, {Vec3(x0, y1, z0), Vec3(x0, y0, z0), Vec3(x0, y0, z1), Vec3(x0, y1, z1)});
    spacebound_test::AddBox(north, northLo, northHi);
    struct Room {
        CXSpaceRelGeom* geometry;
        int32_t index;
        int32_t gapFace;
        int32_t other;
        Vec3 lo, hi;
    };
    for (const Room& room :
         {Room{&south, 1, 4, 2, southLo, southHi}, Room{&north, 2, 2, 1, northLo, northHi}}) {
        room.geometry->elemType = kTypeZone;
        room.geometry->elemIndex = static_cast<uint32_t>(room.index);
        ASSERT_TRUE(room.geometry->InitRecords());
        ASSERT_TRUE(room.geometry->SetFaceElement(room.gapFace, CXElemRef{kTypeZone, room.other}));
        CXIndexList list;
        list.Push(boxes.GetCount());
        boxes.Push(CXElemBox{kTypeZone, room.index, room.lo, room.hi});
        table.Push(*room.geometry);
        lists.Push(list);
    }
    ASSERT_TRUE(WriteVirtualBoundaries(*exporter_, boxes, table, lists, 0, 0.4));
    gMessageLog.EndLine();
    const std::string report = addOn_.Host().ReportText();
    size_t found = 0;
    for (size_t at = report.find("The incoming face is corrupt"); at != std::string::npos;
         at = report.find("The incoming face is corrupt", at + 1))
        ++found;
    EXPECT_EQ(found, 1u) << report;
    char details[96];
    std::snprintf(details, sizeof details, "(Element and face details: TypeID=%d; Index=1; iFace=4)",
                  int(kTypeZone));
    EXPECT_NE(report.find(details), std::string::npos) << report;
    EXPECT_NE(report.find("(The face is left out of the space boundaries.)"), std::string::npos) << report;
    EXPECT_TRUE(Extent(EdmCurrentModel, "IfcVirtualElement").empty());
}

TEST(SpaceBoundaryObjects, OnlyTheKindsThatBoundSpacesAreRelated) {
    const std::set<int32_t> bounding = {1, 2, 3, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28, 39, 57, 58, 59, 60};
    for (int32_t kind = 0; kind <= 81; ++kind)
        EXPECT_EQ(IsBoundingObjectKind(kind), bounding.count(kind) == 1) << kind;
}

} // namespace
