// The gables of a host wall whose begin the host moved as it created the wall: rewritten for the new begin
// and the wall made again; when the host refuses the rewritten wall, the first one stays and the failure is
// reported with the wall's number.
#include "elements/walls/WallImport.h"

#include "foundation/CXMessageLog.h"
#include "geometry/CutParams.h"
#include "geometry/GeoVec.h"
#include "hostkit/Elements.h"
#include "import/CXIfcImporter.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace hostkit;

namespace {

constexpr const char* kWallId = "3Wi0000000000000000W11";
constexpr int32_t kWallStep = 220;

class WallGablesTest : public RecordsTest {
protected:
    void SetUp() override {
        // The wall the new one begins in: along x, 0.3 thick about its line.
        AddElement(kElemWall, [](host::Element& e) {
            HostWall& w = e.Record().wall;
            w.begin[0] = w.begin[1] = 0;
            w.end[0] = 10;
            w.end[1] = 0;
            w.refLine = 1;
            w.thickness = 0.3;
            w.height = 3;
        });
    }

    // Record 0 of the table: a wall from (5, 0.1) to (5, 4) with one gable tilted along it, 2.5 above its
    // begin, given in the system of that begin.
    void PrepareGabledWall(ElemTable& table) {
        table.SetTypeId(kFirstRecord, kElemWall);
        ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemWall, true));
        ElemRecord* record = table.PrepareWall(kFirstRecord);
        ASSERT_NE(record, nullptr);
        WallDesc& d = record->desc.wall;
        d.begin[0] = ifcBegin.x;
        d.begin[1] = ifcBegin.y;
        d.end[0] = ifcEnd.x;
        d.end[1] = ifcEnd.y;
        d.arcAngle = 0;
        d.bottom = 0;
        d.height = 3;
        d.thickness = d.endThickness = 0.2;
        d.refLineKnown = 1;
        d.refLineCode = 1;
        d.kind = 1;
        geo::CXCutParams cuts;
        geo::CutParams gable;
        gable.normal = geo::Normalized(Vec3(-0.1, 0, 1));
        gable.distance = geo::Dot(gable.normal, Vec3(0, 0, 2.5));
        cuts.Add(gable);
        // The cut is given in the storey: the begin's system maps it there first.
        const geo::LocalTran frame = geo::TranFromPlacement(ifcBegin, Vec3(0, 0, 1), Vec3(0, 1, 0));
        cuts.TransformAll(frame);
        ASSERT_TRUE(cuts.ApplyToHostElement(table, kFirstRecord, frame));
        table.ApplyWallLine(kFirstRecord);
    }

    std::vector<const host::Element*> LiveWalls() {
        std::vector<const host::Element*> out;
        for (const host::Element& e : project().elements[kElemWall])
            if (!e.deleted) out.push_back(&e);
        return out;
    }

    static HostMemoItem Gable(const host::Element& wall) {
        HostMemoItem item{};
        auto found = wall.memo.slots.find(kMemoItems);
        if (found != wall.memo.slots.end() && found->second.size() >= sizeof item)
            std::memcpy(&item, found->second.data(), sizeof item);
        return item;
    }

    std::string Report() {
        gMessageLog.Append("\n");
        return host().ReportText();
    }

    const Vec3 ifcBegin{5, 0.1, 0}, ifcEnd{5, 4, 0};
};

TEST_F(WallGablesTest, TheGableFollowsTheBeginTheHostChose) {
    ElemTable table(1);
    PrepareGabledWall(table);
    ASSERT_EQ(table.CreateElem(kFirstRecord, kWallId, kWallStep), 0);
    ASSERT_EQ(LiveWalls().size(), 2u);
    const host::Element& first = *LiveWalls()[1];
    ASSERT_NEAR(first.RecordCopy().wall.begin[1], 0, 1e-9); // joined to the outer wall's line
    const HostGuid firstGuid = first.RecordCopy().header.guid;
    // As given, the gable is still in the system of the begin the add-on asked for.
    const HostMemoItem given = Gable(first);
    EXPECT_NEAR(given.value[2] * 2.5, given.value[3], 1e-9);

    CXIfcImporter importer;
    EXPECT_TRUE(walls::CorrectWallGables(ifcEnd, ifcBegin, kWallId, kWallStep, table, kFirstRecord, importer));
    const std::vector<const host::Element*> walls = LiveWalls();
    ASSERT_EQ(walls.size(), 2u);
    const host::Element& made = *walls[1];
    EXPECT_FALSE(host::SameGuid(made.RecordCopy().header.guid, firstGuid));
    EXPECT_TRUE(host::SameGuid(*table.GetGuid(kFirstRecord), made.RecordCopy().header.guid));
    // The IFC begin lies 0.1 along the wall from the host's begin: the plane still passes 2.5 above it.
    const HostMemoItem corrected = Gable(made);
    EXPECT_NEAR(corrected.value[0] * 0.1 + corrected.value[2] * 2.5, corrected.value[3], 1e-9);
    EXPECT_EQ(Report().find("Can't make the necessary gable correction"), std::string::npos);
}

TEST_F(WallGablesTest, ARefusedRewriteKeepsTheFirstWallAndIsReported) {
    ElemTable table(1);
    PrepareGabledWall(table);
    ASSERT_EQ(table.CreateElem(kFirstRecord, kWallId, kWallStep), 0);
    const HostGuid firstGuid = LiveWalls()[1]->RecordCopy().header.guid;
    table.GetHostElem(kFirstRecord)->header.story =
        99; // a story the project does not have: the host refuses the rewrite
    CXIfcImporter importer;
    EXPECT_FALSE(walls::CorrectWallGables(ifcEnd, ifcBegin, kWallId, kWallStep, table, kFirstRecord, importer));
    const std::vector<const host::Element*> walls = LiveWalls();
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_TRUE(host::SameGuid(walls[1]->RecordCopy().header.guid, firstGuid));
    const std::string report = Report();
    EXPECT_NE(
        report.find("Can't make the necessary gable correction, the trimming of the wall element could be "
                    "corrupt (InstNum: #220)"),
        std::string::npos)
        << report;
}

TEST_F(WallGablesTest, AWallWithoutGablesNeedsNoRewrite) {
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemWall);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemWall, true));
    ElemRecord* record = table.PrepareWall(kFirstRecord);
    ASSERT_NE(record, nullptr);
    record->desc.wall.begin[0] = 5;
    record->desc.wall.begin[1] = 0.1;
    record->desc.wall.end[0] = 5;
    record->desc.wall.end[1] = 4;
    record->desc.wall.height = 3;
    record->desc.wall.thickness = record->desc.wall.endThickness = 0.2;
    table.ApplyWallLine(kFirstRecord);
    ASSERT_EQ(table.CreateElem(kFirstRecord, kWallId, kWallStep), 0);
    const HostGuid firstGuid = LiveWalls()[1]->RecordCopy().header.guid;
    CXIfcImporter importer;
    EXPECT_TRUE(walls::CorrectWallGables(ifcEnd, ifcBegin, kWallId, kWallStep, table, kFirstRecord, importer));
    ASSERT_EQ(LiveWalls().size(), 2u);
    EXPECT_TRUE(host::SameGuid(LiveWalls()[1]->RecordCopy().header.guid, firstGuid));
}

} // namespace
