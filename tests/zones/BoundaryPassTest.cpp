#include "SpaceBoundaryFixtures.h"
#include "support/HostedAddOn.h"
#include "zones/space_boundaries/BoundaryPass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace spacebound;
using spacebound_test::AddBox;

namespace {

// A zone of a box, registered as the collect pass registers it: its entry and a zone list it heads.
void AddZone(CXElemBoxList& boxes, CXSpaceRelGeomTable& table, CXIndexListTable& lists, int32_t index,
             const Vec3& lo, const Vec3& hi) {
    CXSpaceRelGeom g(kDefaultAngle, 0.01, 0.01);
    AddBox(g, lo, hi);
    g.elemType = kTypeZone;
    g.elemIndex = static_cast<uint32_t>(index);
    CXIndexList list;
    list.Push(boxes.GetCount());
    boxes.Push(CXElemBox{kTypeZone, index, lo, hi});
    table.Push(g);
    lists.Push(list);
}

// Two rooms either side of a 0.3 m wall, both on one slab, registered as the collect pass registers them.
struct TwoRooms {
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexListTable lists;

    void AddZone(int32_t index, const Vec3& lo, const Vec3& hi) { ::AddZone(boxes, table, lists, index, lo, hi); }
    void Relate(int32_t zoneList, int32_t type, int32_t index, const Vec3& lo, const Vec3& hi) {
        CXSpaceRelGeom g(kDefaultAngle, 0.01, 0.01);
        AddBox(g, lo, hi);
        g.elemType = static_cast<uint32_t>(type);
        g.elemIndex = static_cast<uint32_t>(index);
        AddRelatedElement(CXElemBox{type, index, lo, hi}, g, &boxes, &table, &lists.At(zoneList));
    }

    TwoRooms() {
        AddZone(1, Vec3(0, 0, 0), Vec3(4, 3, 2.5));
        AddZone(2, Vec3(0, 3.3, 0), Vec3(4, 6, 2.5));
        for (int32_t z = 0; z < 2; ++z) {
            Relate(z, kTypeWall, 10, Vec3(-0.3, 3, 0), Vec3(4.3, 3.3, 2.5));
            Relate(z, kTypeSlab, 20, Vec3(-0.3, -0.3, -0.2), Vec3(4.3, 6.3, 0));
        }
    }
};

TEST(BoundaryPass, RoomsAcrossAWallGetLinkedInternalFacesAndSlabBoundaries) {
    TwoRooms rooms;
    ASSERT_EQ(rooms.boxes.GetCount(), 4);   // wall and slab registered once for both zones
    CXBoundaryPassSettings settings;
    settings.spaceRecordCount = 2;
    CXBoundaryReport report;
    ASSERT_TRUE(ComputeElementSpaceBoundaries(settings, rooms.boxes, rooms.table, rooms.lists, &report));
    EXPECT_TRUE(report.lines.empty());
    for (int32_t z = 0; z < 2; ++z) {
        CXSpaceRelGeom& zone = rooms.table.At(z);
        double wallInternal = 0.0, slab = 0.0;
        for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
            const CXBoundaryRec& r = zone.records.At(i);
            geo::CXFace3D* f = nullptr;
            ASSERT_TRUE(zone.GetFace(i, &f));
            if (r.elemIndex == 10 && r.state == kStateInternal) {
                EXPECT_EQ(r.linkedSpace, 1 - z);
                wallInternal += f->GetAreaCached();
            }
            if (r.elemIndex == 20)
                slab += f->GetAreaCached();
        }
        EXPECT_NEAR(wallInternal, 4 * 2.5, 1e-6) << z;
        EXPECT_NEAR(slab, z == 0 ? 12.0 : 4 * 2.7, 1e-6) << z;
        // Related elements hold no faces after the pass.
        EXPECT_FALSE(rooms.table.At(2).facesBuilt);
    }
}

TEST(BoundaryPass, AWallListedByTwoZonesIsReadOnce) {
    TwoRooms rooms;
    CXBoundaryPassSettings settings;
    settings.spaceRecordCount = 2;
    std::vector<int32_t> reads;
    settings.readWall = [&reads](int32_t wallIndex, CXWallOpenings& out) {
        reads.push_back(wallIndex);
        out = CXWallOpenings{};   // a wall without openings
        return true;
    };
    ASSERT_TRUE(ComputeElementSpaceBoundaries(settings, rooms.boxes, rooms.table, rooms.lists, nullptr));
    EXPECT_EQ(reads, std::vector<int32_t>{10});
    // Both zones still took the wall's faces: the reading served the second zone too.
    for (int32_t z = 0; z < 2; ++z) {
        CXSpaceRelGeom& zone = rooms.table.At(z);
        bool wall = false;
        for (int32_t i = 0; i < zone.GetFaceCount(); ++i)
            wall = wall || zone.records.At(i).elemIndex == 10;
        EXPECT_TRUE(wall) << z;
    }
}

// What the writer of a zone reads of it: per face its bounding element, state, link and area.
std::vector<std::vector<double>> ZoneAsWritten(CXSpaceRelGeom& zone) {
    std::vector<std::vector<double>> faces;
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        const CXBoundaryRec& r = zone.records.At(i);
        geo::CXFace3D* f = nullptr;
        EXPECT_TRUE(zone.GetFace(i, &f));
        faces.push_back({double(r.elemType), double(r.elemIndex), double(r.state), double(r.linkedSpace),
                         double(r.linkedFace), f ? f->GetAreaCached() : -1.0});
    }
    return faces;
}

TEST(BoundaryPass, ReleasingGivesBackTheOtherElementsAfterTheSplitWithTheSameBoundaries) {
    std::vector<std::vector<std::vector<double>>> written[2];
    int32_t wallVertices = -1, slabVertices = -1;
    // At each report of freed geometry: the wall's and the slab's vertices, and the zones written so far.
    std::vector<std::vector<int32_t>> reports;
    std::vector<bool> heldAfter;   // per table entry, with releasing: held at the end of the pass
    for (int32_t release = 0; release < 2; ++release) {
        TwoRooms rooms;
        CXBoundaryPassSettings settings;
        settings.spaceRecordCount = 2;
        settings.releaseWritten = release == 1;
        settings.writeZone = [&](int32_t i) { written[release].push_back(ZoneAsWritten(rooms.table.At(i))); };
        settings.released = [&] {
            reports.push_back({rooms.table.At(2).vertices.GetCount(), rooms.table.At(3).vertices.GetCount(),
                               static_cast<int32_t>(written[release].size())});
        };
        if (release == 1)
            settings.writeVirtual = [&](int32_t) {
                // Between the zones' splits and the slab steps: the slab has done its part, the wall has not.
                wallVertices = rooms.table.At(2).vertices.GetCount();
                slabVertices = rooms.table.At(3).vertices.GetCount();
            };
        ASSERT_TRUE(ComputeElementSpaceBoundaries(settings, rooms.boxes, rooms.table, rooms.lists, nullptr));
        if (release == 1)
            for (int32_t e = 0; e < rooms.table.GetCount(); ++e)
                heldAfter.push_back(rooms.table.Holds(e) && rooms.table.At(e).GetFaceCount() > 0);
    }
    // The zones keep their geometry to the end (the caller gives it back with the table); the wall and the slab
    // are dropped.
    EXPECT_EQ(heldAfter, (std::vector<bool>{true, true, false, false}));
    EXPECT_GT(wallVertices, 0);
    EXPECT_EQ(slabVertices, 0);
    ASSERT_EQ(written[0].size(), 2u);
    EXPECT_EQ(written[0], written[1]);
    // Reported only when releasing, each time right after the geometry went: the slab's after the zones' splits,
    // the wall's after the slab steps, both before any zone is written.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_GT(reports[0][0], 0);
    EXPECT_EQ(reports[0][1], 0);
    EXPECT_EQ(reports[1], (std::vector<int32_t>{0, 0, 0}));
}

// A column in the first room only: with releasing, its body goes once the first zone's split is done, before
// the second zone's split, while the wall and the slab that the second zone lists too keep theirs; the boundaries
// written are the same either way.
TEST(BoundaryPass, AnElementNoLaterZoneListsGivesBackItsBodyAfterItsLastSplit) {
    std::vector<std::vector<std::vector<double>>> written[2];
    for (int32_t release = 0; release < 2; ++release) {
        TwoRooms rooms;
        rooms.Relate(0, kTypeColumn, 30, Vec3(1, 1, 0), Vec3(1.3, 1.3, 2.5));
        ASSERT_EQ(rooms.boxes.GetCount(), 5);
        CXBoundaryPassSettings settings;
        settings.spaceRecordCount = 2;
        settings.releaseWritten = release == 1;
        settings.writeZone = [&](int32_t i) { written[release].push_back(ZoneAsWritten(rooms.table.At(i))); };
        // The steps of the splits: one per related element and one per zone list; step 5 is the second zone's
        // first element.
        std::vector<int32_t> atStep5;
        bool columnHeld = true;
        int32_t steps = 0;
        settings.step = [&](int32_t count) {
            steps += count;
            if (steps == 5 && atStep5.empty()) {
                for (int32_t e = 2; e < 5; ++e)
                    atStep5.push_back(rooms.table.At(e).vertices.GetCount());
                columnHeld = rooms.table.Holds(4);
            }
        };
        ASSERT_TRUE(ComputeElementSpaceBoundaries(settings, rooms.boxes, rooms.table, rooms.lists, nullptr));
        ASSERT_EQ(atStep5.size(), 3u);
        EXPECT_GT(atStep5[0], 0) << release;   // the wall
        EXPECT_GT(atStep5[1], 0) << release;   // the slab
        // The column: dropped from the table when releasing.
        EXPECT_EQ(atStep5[2] > 0, release == 0);
        EXPECT_EQ(columnHeld, release == 0);
    }
    ASSERT_EQ(written[0].size(), 2u);
    EXPECT_EQ(written[0], written[1]);
}

// The slab under both rooms is listed by both zone lists: its faces are kept from the first zone's split to the
// second's instead of being built again. A corrupt face among them (a self-crossing quadrilateral on the slab's
// top, under the first room's floor) is still found and reported by each zone's split, as with faces built anew.
TEST(BoundaryPass, AnElementOfTheNextZoneKeepsItsFacesAndACorruptOneIsReportedForEachZone) {
    HostedAddOn addOn;
    addOn.Host().ClearReport();
    TwoRooms rooms;
    CXSpaceRelGeom& slab = rooms.table.At(3);
    ASSERT_EQ(slab.elemIndex, 20u);
    spacebound_test::AddQuad(slab, {Vec3(1, 1, 0), Vec3(2, 1, 0), Vec3(1, 1.5, 0), Vec3(1.5, 2, 0)});
    std::vector<bool> slabBuiltAtStep;
    CXBoundaryPassSettings settings;
    settings.spaceRecordCount = 2;
    settings.step = [&](int32_t) { slabBuiltAtStep.push_back(rooms.table.At(3).facesBuilt); };
    ASSERT_TRUE(ComputeElementSpaceBoundaries(settings, rooms.boxes, rooms.table, rooms.lists, nullptr));
    // Steps 1 and 2: the first zone split by the wall and the slab; step 3: that zone done.
    ASSERT_GE(slabBuiltAtStep.size(), 3u);
    EXPECT_TRUE(slabBuiltAtStep[2]);
    EXPECT_FALSE(rooms.table.At(3).facesBuilt);
    const std::string report = addOn.Host().ReportText();
    size_t found = 0;
    for (size_t at = report.find("The incoming face is corrupt"); at != std::string::npos;
         at = report.find("The incoming face is corrupt", at + 1))
        ++found;
    EXPECT_EQ(found, 2u) << report;
}

// Rooms in rows are listed row by row, so the wall between a room and the room of the next row is listed again a
// row's length of zones later: its faces are kept from the first room's split to the second's for rows of a
// large storey, and released in between only past a row longer than any storey's.
TEST(BoundaryPass, AWallBetweenTwoRowsOfRoomsKeepsItsFacesForTheNextRowOfALargeStorey) {
    struct Case {
        int32_t roomsPerRow;
        bool keptBetweenRows;
    };
    for (const Case& c : {Case{100, true}, Case{200, true}, Case{300, false}}) {
        CXElemBoxList boxes;
        CXSpaceRelGeomTable table;
        CXIndexListTable zoneLists;
        for (int32_t row = 0; row < 2; ++row)
            for (int32_t k = 0; k < c.roomsPerRow; ++k) {
                const double y = row * 3.3;
                AddZone(boxes, table, zoneLists, row * c.roomsPerRow + k, Vec3(4.0 * k, y, 0),
                        Vec3(4.0 * k + 3.7, y + 3.0, 2.5));
            }
        // The wall between the first room of each row, listed by both rooms.
        const Vec3 lo(0, 3, 0), hi(3.7, 3.3, 2.5);
        for (int32_t zone : {0, c.roomsPerRow}) {
            CXSpaceRelGeom g(kDefaultAngle, 0.01, 0.01);
            AddBox(g, lo, hi);
            g.elemType = kTypeWall;
            g.elemIndex = 7;
            ASSERT_TRUE(AddRelatedElement(CXElemBox{kTypeWall, 7, lo, hi}, g, &boxes, &table, &zoneLists.At(zone)));
        }
        const int32_t wall = zoneLists.At(0).At(1);
        ASSERT_EQ(zoneLists.At(c.roomsPerRow).At(1), wall);
        CXBoundaryPassSettings settings;
        settings.spaceRecordCount = zoneLists.GetCount();
        // Steps: the first room's split by the wall, that room done, then one per room without elements.
        std::vector<bool> builtAtStep;
        settings.step = [&](int32_t) { builtAtStep.push_back(table.At(wall).facesBuilt); };
        ASSERT_TRUE(ComputeElementSpaceBoundaries(settings, boxes, table, zoneLists, nullptr));
        ASSERT_GT(builtAtStep.size(), 3u);
        EXPECT_EQ(builtAtStep[3], c.keptBetweenRows) << c.roomsPerRow;
        // Both rooms took the wall's faces.
        for (int32_t zone : {0, c.roomsPerRow}) {
            CXSpaceRelGeom& z = table.At(zoneLists.At(zone).At(0));
            bool bounded = false;
            for (int32_t i = 0; i < z.GetFaceCount(); ++i)
                bounded = bounded || z.records.At(i).elemIndex == 7;
            EXPECT_TRUE(bounded) << c.roomsPerRow << " room " << zone;
        }
    }
}

TEST(BoundaryPass, MismatchedContainersOrCancelStopThePass) {
    TwoRooms rooms;
    CXBoundaryPassSettings settings;
    settings.spaceRecordCount = 3;   // more space records than zone lists
    EXPECT_FALSE(ComputeElementSpaceBoundaries(settings, rooms.boxes, rooms.table, rooms.lists, nullptr));
    EXPECT_EQ(rooms.table.At(0).records.GetCount(), 0);

    settings.spaceRecordCount = 2;
    int asked = 0;
    settings.cancelled = [&asked] { return ++asked > 2; };
    EXPECT_FALSE(ComputeElementSpaceBoundaries(settings, rooms.boxes, rooms.table, rooms.lists, nullptr));

    CXElemBoxList noBoxes;
    CXSpaceRelGeomTable noTable;
    CXIndexListTable noLists;
    settings.spaceRecordCount = 0;
    settings.cancelled = nullptr;
    EXPECT_TRUE(ComputeElementSpaceBoundaries(settings, noBoxes, noTable, noLists, nullptr));
}

} // namespace
