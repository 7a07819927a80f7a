// The element record table over the simulated host: lifecycle, accessors, memo, descriptions by type and
// the way elements go into the host and back.
#include "RecordsFixture.h"

#include "foundation/CXMessageLog.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/UserData.h"
#include "hostlayer/HostLayer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace hostkit;

namespace {

constexpr double kPi = std::numbers::pi;

// The record index is a type of its own: an int (the host element's index, a type, a memo item number, a count)
// does not pass for it, and it passes for no int.
static_assert(!std::is_convertible_v<int32_t, RecordIndex> && !std::is_convertible_v<RecordIndex, int32_t>);
static_assert(std::is_trivially_copyable_v<RecordIndex> && sizeof(RecordIndex) == sizeof(int32_t));

template <typename Index, typename = void>
struct GetDescAccepts : std::false_type {};
template <typename Index>
struct GetDescAccepts<Index, std::void_t<decltype(std::declval<ElemTable&>().GetDesc(std::declval<Index>()))>>
    : std::true_type {};
static_assert(GetDescAccepts<RecordIndex>::value && !GetDescAccepts<int32_t>::value);

// The record and the host element's index, both int32_t before, can no longer trade places.
template <typename Record, typename ElemIndex, typename = void>
struct SetElemIndexAccepts : std::false_type {};
template <typename Record, typename ElemIndex>
struct SetElemIndexAccepts<Record, ElemIndex,
                           std::void_t<decltype(std::declval<ElemTable&>().SetElemIndex(std::declval<Record>(),
                                                                                        std::declval<ElemIndex>()))>>
    : std::true_type {};
static_assert(SetElemIndexAccepts<RecordIndex, int32_t>::value);
static_assert(!SetElemIndexAccepts<int32_t, int32_t>::value && !SetElemIndexAccepts<int32_t, RecordIndex>::value);

template <typename Index, typename = void>
struct SelectionWalkAccepts : std::false_type {};
template <typename Index>
struct SelectionWalkAccepts<Index, std::void_t<decltype(ForEachSelectedElement(std::declval<ElemTable&>(),
                                                                               std::declval<Index>(), nullptr,
                                                                               SelectedElementCallback{}))>>
    : std::true_type {};
static_assert(SelectionWalkAccepts<RecordIndex>::value && !SelectionWalkAccepts<int32_t>::value);

class ElemTableTest : public RecordsTest {
protected:
    ElemTableTest() { SetCurrentStory(0, true); }

    host::Element& AddWall(double bx, double by, double ex, double ey) {
        return AddElement(kElemWall, [&](host::Element& e) {
            e.Record().wall.begin[0] = bx;
            e.Record().wall.begin[1] = by;
            e.Record().wall.end[0] = ex;
            e.Record().wall.end[1] = ey;
        });
    }

    // Loads an element into record 0 of a one-record table.
    bool Fetch(ElemTable& table, const HostGuid& guid) {
        table.ClearRecord(kFirstRecord);
        table.SetGuid(kFirstRecord, guid);
        return table.FetchElem(kFirstRecord);
    }
};

TEST_F(ElemTableTest, ResizeKeepsRecordsAndZeroesNewOnes) {
    HostHandle handle = ElemTable::Allocate(2);
    ASSERT_NE(handle, nullptr);
    auto* records = reinterpret_cast<ElemRecord*>(*handle);
    records[0].elem.header.typeId = kElemWall;
    records[1].desc.head.recordPointer = 77;
    HostHandle grown = ElemTable::Resize(handle, 4);
    ASSERT_NE(grown, nullptr);
    records = reinterpret_cast<ElemRecord*>(*grown);
    EXPECT_EQ(records[0].elem.header.typeId, kElemWall);
    EXPECT_EQ(records[1].desc.head.recordPointer, 77);
    const ElemRecord zero{};
    EXPECT_EQ(std::memcmp(&records[3], &zero, sizeof zero), 0);
    HostHandle shrunk = ElemTable::Resize(grown, 1);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(MemHandle::GetSize(shrunk), int32_t(sizeof(ElemRecord)));
    EXPECT_EQ(reinterpret_cast<ElemRecord*>(*shrunk)[0].elem.header.typeId, kElemWall);
    MemHandle::Unlock(shrunk);
    MemHandle::Kill(&shrunk);
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

// The walk over a table's records gives each record once, first to last, as the offset it addresses.
TEST_F(ElemTableTest, RecordsWalksEveryRecordInOrder) {
    ElemTable table(3);
    std::vector<int32_t> walked;
    for (RecordIndex i : table.Records()) {
        table.SetRecordPointer(i, 10 + RecordNumber(i));
        walked.push_back(RecordNumber(i));
    }
    EXPECT_EQ(walked, (std::vector<int32_t>{0, 1, 2}));
    const auto* records = reinterpret_cast<const ElemRecord*>(*table.Handle());
    EXPECT_EQ(records[0].desc.head.recordPointer, 10);
    EXPECT_EQ(records[2].desc.head.recordPointer, 12);
    EXPECT_TRUE(table.Contains(RecordAt(2)));
    EXPECT_FALSE(table.Contains(RecordAt(3)) || table.Contains(RecordAt(-1)));
    for (RecordIndex i : RecordRange(-1))
        ADD_FAILURE() << "a negative count walks record " << RecordNumber(i);
}

// Within a spare scope a one-record table hands its block to the next one, which finds the record cleared
// (memo handles released, every written field zero); larger tables and tables outside a scope take host blocks,
// and the kept blocks go back to the host when the outermost scope closes.
TEST_F(ElemTableTest, OneRecordBlocksAreKeptClearedWithinASpareScope) {
    const ElemRecord zero{};
    {
        ElemRecordSpareScope scope;
        {
            ElemRecordSpareScope inner; // adds nothing: the blocks stay with the outer scope
            for (int k = 0; k < ElemRecordSpareScope::kMaxSpareRecords + 2; ++k) {
                ElemTable table(1);
                ElemRecord* r = table.GetRecord(kFirstRecord);
                std::memset(static_cast<void*>(r), 0x5A, offsetof(ElemRecord, reserved));
                std::memset(r->memo.slot, 0, sizeof r->memo.slot);
                r->libPart.location = nullptr;
                ASSERT_TRUE(table.AllocMemoItems(kFirstRecord, 3));
            }
        }
        EXPECT_EQ(ElemRecordSpareScope::SpareCount(), 1);
        const int32_t liveWithOneKept = host().LiveHandleCount();
        {
            ElemTable table(1);
            EXPECT_EQ(ElemRecordSpareScope::SpareCount(), 0);
            EXPECT_EQ(host().LiveHandleCount(), liveWithOneKept);
            EXPECT_EQ(std::memcmp(table.GetRecord(kFirstRecord), &zero, sizeof zero), 0);
            ElemTable two(2);
            EXPECT_EQ(host().LiveHandleCount(), liveWithOneKept + 1);
        }
        EXPECT_EQ(ElemRecordSpareScope::SpareCount(), 1); // the pair's block went back to the host
        std::vector<std::unique_ptr<ElemTable>> tables;
        for (int k = 0; k < ElemRecordSpareScope::kMaxSpareRecords + 3; ++k)
            tables.push_back(std::make_unique<ElemTable>(1));
        tables.clear();
        EXPECT_EQ(ElemRecordSpareScope::SpareCount(), ElemRecordSpareScope::kMaxSpareRecords);
    }
    EXPECT_EQ(ElemRecordSpareScope::SpareCount(), 0);
    EXPECT_EQ(host().LiveHandleCount(), 0);
    {
        ElemTable outside(1);
        EXPECT_EQ(host().LiveHandleCount(), 1);
    }
    EXPECT_EQ(ElemRecordSpareScope::SpareCount(), 0);
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

TEST_F(ElemTableTest, AccessorsOfTheHeaderAndShortText) {
    ElemTable table(1);
    table.SetShortText(kFirstRecord, CXString(std::string(40, 'k').c_str()));
    EXPECT_EQ(std::string(table.GetShortText(kFirstRecord)), std::string(27, 'k'));

    table.SetTypeId(kFirstRecord, kElemWindow);
    int16_t fill = 5;
    EXPECT_FALSE(table.GetCompositeOrFill(kFirstRecord, &fill));
    EXPECT_EQ(fill, 5);
    table.SetTypeId(kFirstRecord, kElemZone);
    EXPECT_FALSE(table.GetCompositeOrFill(kFirstRecord, &fill));
    EXPECT_FALSE(table.SetCompositeOrFill(kFirstRecord, 3));
    // Lamps keep no fill of their own; objects do.
    table.SetTypeId(kFirstRecord, kElemLamp);
    EXPECT_FALSE(table.SetCompositeOrFill(kFirstRecord, 3));
    EXPECT_FALSE(table.GetCompositeOrFill(kFirstRecord, &fill));
    EXPECT_EQ(fill, 5);
    table.SetTypeId(kFirstRecord, kElemObject);
    EXPECT_TRUE(table.SetCompositeOrFill(kFirstRecord, 4));
    EXPECT_TRUE(table.GetCompositeOrFill(kFirstRecord, &fill));
    EXPECT_EQ(fill, 4);
    table.SetTypeId(kFirstRecord, kElemSlab);
    EXPECT_FALSE(table.SetCompositeOrFill(kFirstRecord, 0));
    EXPECT_TRUE(table.SetCompositeOrFill(kFirstRecord, 3));
    EXPECT_TRUE(table.GetCompositeOrFill(kFirstRecord, &fill));
    EXPECT_EQ(fill, 3);
    // The layered types take a composite, stored as its negated index; 0 (no material) changes nothing.
    for (int32_t type : {kElemWall, kElemSlab, kElemRoof}) {
        SCOPED_TRACE(type);
        table.SetTypeId(kFirstRecord, type);
        EXPECT_TRUE(table.SetCompositeOrFill(kFirstRecord, -2));
        EXPECT_TRUE(table.GetCompositeOrFill(kFirstRecord, &fill));
        EXPECT_EQ(fill, -2);
        EXPECT_FALSE(table.SetCompositeOrFill(kFirstRecord, 0));
        EXPECT_TRUE(table.GetCompositeOrFill(kFirstRecord, &fill));
        EXPECT_EQ(fill, -2);
    }

    EXPECT_EQ(table.GetMemoPoint(kFirstRecord, -1), nullptr);
    table.SetTypeId(kFirstRecord, kElemMesh);
    table.AllocMeshMemo(kFirstRecord, 4, 2, 3, 0);
    EXPECT_NE(table.GetMemoPoint(kFirstRecord, 2), nullptr);
    EXPECT_EQ(table.GetMemoPoint(kFirstRecord, 3), nullptr);
    EXPECT_EQ(table.GetMemoPoint(kFirstRecord, -1), nullptr);

    HostGuid g{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    table.SetGuid(kFirstRecord, g);
    EXPECT_STREQ(table.GuidText(kFirstRecord).GetText(), "12345678-9ABC-DEF0-01-02-030405060708");
}

TEST_F(ElemTableTest, MemoIsAskedOnceUntilTheRecordIsReleased) {
    host::Element& wall = AddWall(0, 0, 4, 0);
    wall.memo.slots[kMemoItems] = std::string(2 * 88, '\0');
    wall.Record().header.hasMemo = 1;
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, wall.Record().header.guid));
    ASSERT_TRUE(table.LoadMemo(kFirstRecord));
    EXPECT_EQ(table.GetMemoItemCount(kFirstRecord), 2);
    addOn.EmptySlot(kSlotGetElemMemo);
    EXPECT_TRUE(table.LoadMemo(kFirstRecord)); // not asked again
    table.ReleaseRecord(kFirstRecord);
    EXPECT_EQ(table.GetMemoItemCount(kFirstRecord), 0);
    EXPECT_FALSE(table.LoadMemo(kFirstRecord)); // asked again, and the host no longer answers
    table.ReleaseRecord(kFirstRecord);          // harmless on a record without memo
    table.ReleaseAll();
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

// Every host type goes into a record, is described, written back and changed in the host: the element
// stays as it was.
TEST_F(ElemTableTest, EveryTypeGoesThroughItsDescriptionUnchanged) {
    host::Element& wall = AddWall(1, 2, 6, 2);
    wall.Record().wall.refLine = 1;
    wall.Record().wall.refOffset = 0.1;
    wall.Record().wall.bottom = 0.2;
    HostGuid wallGuid = wall.Record().header.guid;
    std::vector<HostGuid> guids{wallGuid};
    for (int32_t type : {kElemWindow, kElemDoor}) {
        host::Element& o = AddElement(type, [&](host::Element& e) {
            e.Record().window.ownerGuid = wallGuid;
            e.Record().window.centerPosition = 2.0;
            e.Record().window.orientation[0] = 1;
            std::strcpy(e.Record().window.openingName, "Opening 1");
        });
        guids.push_back(o.Record().header.guid);
    }
    project().RebuildOpeningLinks();
    guids.push_back(AddElement(kElemColumn, [](host::Element& e) {
                        e.Record().column.position[0] = 3;
                        e.Record().column.angle = 0.4;
                        e.Record().column.additionalRotation = 0.2;
                    }).Record().header.guid);
    guids.push_back(AddElement(kElemBeam, [](host::Element& e) {
                        e.Record().beam.end[0] = 5;
                        std::strcpy(e.Record().beam.text, "Beam");
                    }).Record().header.guid);
    for (int32_t type : {kElemObject, kElemLamp})
        guids.push_back(AddElement(type, [](host::Element& e) {
                            e.Record().object.angle = 1.0;
                            e.Record().object.a = 2.0;
                            e.Record().object.mirror = 1;
                        }).Record().header.guid);
    guids.push_back(AddElement(kElemSlab, [](host::Element& e) { e.Record().slab.level = 0.5; }).Record().header.guid);
    guids.push_back(AddElement(kElemRoof, [](host::Element& e) {
                        e.Record().roof.pivotEnd[0] = 4;
                        e.Record().roof.roofKind = 1;
                    }).Record().header.guid);
    guids.push_back(AddElement(kElemMesh, [](host::Element& e) {
                        e.Record().mesh.level = 0.3;
                        e.Record().mesh.poly = HostPolyCounts{5, 1, 0};
                    }).Record().header.guid);
    guids.push_back(AddElement(kElemZone, [](host::Element& e) { e.Record().zone.zoneFlag = 1; }).Record().header.guid);

    ElemTable table(1);
    for (const HostGuid& guid : guids) {
        ASSERT_TRUE(Fetch(table, guid));
        const HostElemRecord before = *table.GetHostElem(kFirstRecord);
        int32_t type = before.header.typeId;
        SCOPED_TRACE(type);
        bool written = false;
        switch (type) {
        case kElemWall: written = table.PrepareWall(kFirstRecord) && table.ApplyWallLine(kFirstRecord); break;
        case kElemColumn: written = table.PrepareColumn(kFirstRecord) && table.ApplyColumnPlacement(kFirstRecord); break;
        case kElemBeam: written = table.PrepareBeam(kFirstRecord) && table.ApplyBeamPlacement(kFirstRecord); break;
        case kElemWindow: written = table.PrepareWindow(kFirstRecord) && table.ApplyWindowPlacement(kFirstRecord); break;
        case kElemDoor: written = table.PrepareDoor(kFirstRecord) && table.ApplyDoorPlacement(kFirstRecord); break;
        case kElemObject:
        case kElemLamp:
            written = table.PrepareObject(kFirstRecord) && (table.GetDesc(kFirstRecord)->object.mirrorValid = 1, table.SyncObjectParams(kFirstRecord));
            break;
        case kElemSlab: written = table.PrepareSlab(kFirstRecord) && table.ApplySlabPlacement(kFirstRecord); break;
        case kElemRoof: written = table.PrepareRoof(kFirstRecord) && table.PrepareRoofLevel(kFirstRecord); break;
        case kElemMesh:
            written = table.PrepareMesh(kFirstRecord) &&
                      table.SetMeshFromDescription(kFirstRecord, before.mesh.poly.points, before.mesh.levelPoints,
                                                   before.mesh.levelLines, before.mesh.skirtHeight);
            break;
        case kElemZone: written = table.PrepareZone(kFirstRecord) && table.ApplyZonePlacement(kFirstRecord); break;
        }
        ASSERT_TRUE(written);
        ASSERT_EQ(HostChangeElement(table.GetHostElem(kFirstRecord), nullptr, nullptr, 0), kOk);
        ASSERT_TRUE(Fetch(table, guid));
        HostElemRecord after = *table.GetHostElem(kFirstRecord);
        if (type == kElemRoof) {
            // Perpendicular and back: equal up to the last bit.
            EXPECT_NEAR(after.roof.thickness, before.roof.thickness, 1e-12);
            after.roof.thickness = before.roof.thickness;
        }
        if (type == kElemColumn) {
            // The description holds angle and additional rotation together.
            EXPECT_NEAR(after.column.angle, before.column.angle, 1e-12);
            after.column.angle = before.column.angle;
        }
        after.header.modStamp = before.header.modStamp;
        const auto* x = reinterpret_cast<const unsigned char*>(&after);
        const auto* y = reinterpret_cast<const unsigned char*>(&before);
        size_t differs = 0;
        while (differs < sizeof after && x[differs] == y[differs])
            ++differs;
        EXPECT_EQ(differs, sizeof after) << "first changed byte at offset " << differs;
    }
}

TEST_F(ElemTableTest, WallDescriptionByFormAndReferenceLine) {
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemWall);
    HostWall& w = table.GetHostElem(kFirstRecord)->wall;
    w.arcAngle = 1e-13;
    ASSERT_NE(table.PrepareWall(kFirstRecord), nullptr);
    EXPECT_EQ(table.GetDesc(kFirstRecord)->wall.kind, 1);
    w.arcAngle = 1e-11;
    table.PrepareWall(kFirstRecord);
    EXPECT_EQ(table.GetDesc(kFirstRecord)->wall.kind, 2);
    w.arcAngle = 0;
    w.form = 3;
    EXPECT_EQ(table.PrepareWall(kFirstRecord), nullptr);

    w.form = 0;
    w.thickness = 0;
    w.refLine = 1;
    table.PrepareWall(kFirstRecord);
    const WallDesc& d = table.GetDesc(kFirstRecord)->wall;
    EXPECT_DOUBLE_EQ(d.thickness, 0.00001);
    for (double f : d.faceOffset)
        EXPECT_DOUBLE_EQ(f, -0.000005);
    EXPECT_EQ(d.refSide, 1);
    w.refLine = 3;
    table.PrepareWall(kFirstRecord);
    EXPECT_EQ(d.refSide, 0);
    EXPECT_DOUBLE_EQ(d.faceOffset[0], -0.000005);

    w.thickness = 0.3;
    w.refOffset = 0.1;
    w.refLine = 0;
    table.PrepareWall(kFirstRecord);
    EXPECT_DOUBLE_EQ(d.faceOffset[0], 0.1 - 0.3);
    EXPECT_DOUBLE_EQ(d.faceOffset[2], -0.1);
    w.refLine = 2;
    table.PrepareWall(kFirstRecord);
    EXPECT_DOUBLE_EQ(d.faceOffset[2], 0.1 - 0.3);
    EXPECT_FALSE(table.PrepareColumn(kFirstRecord));
}

// A description written back without the host's own reference line (one filled by a caller, not prepared from
// the host) keeps the wall's first face where the description put it, on either side of the line.
TEST_F(ElemTableTest, AWallWrittenBackWithoutItsReferenceLineKeepsItsFaces) {
    struct Case {
        int32_t refLine;
        double offset;
    };
    const Case cases[] = {{0, 0.1}, {0, 0.0}, {1, 0.0}, {2, 0.1}, {2, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reference line " << c.refLine << ", offset " << c.offset);
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, kElemWall);
        HostWall& w = table.GetHostElem(kFirstRecord)->wall;
        w.form = 0;
        w.thickness = w.endThickness = 0.3;
        w.refLine = c.refLine;
        w.refOffset = c.offset;
        ASSERT_NE(table.PrepareWall(kFirstRecord), nullptr);
        WallDesc& d = table.GetDesc(kFirstRecord)->wall;
        const double firstFace = d.faceOffset[0];
        d.refLineKnown = 0;
        d.attr[4] = 0;
        ASSERT_TRUE(table.ApplyWallLine(kFirstRecord));
        EXPECT_EQ(w.refLine, 0);
        ASSERT_NE(table.PrepareWall(kFirstRecord), nullptr);
        EXPECT_NEAR(d.faceOffset[0], firstFace, 1e-12);
        EXPECT_NEAR(w.endOffset, w.refOffset, 1e-12);
    }
}

TEST_F(ElemTableTest, OpeningsColumnsAndRoofsAreDescribedInTheAddOnsTerms) {
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemDoor);
    HostOpening& door = table.GetHostElem(kFirstRecord)->door;
    door.width = 0.9;
    door.centerPosition = 2.0;
    std::strcpy(door.openingName, "Front door");
    ASSERT_NE(table.PrepareDoor(kFirstRecord), nullptr);
    EXPECT_DOUBLE_EQ(table.GetDesc(kFirstRecord)->door.start, 1.55);
    door.centerPosition = 0;
    ASSERT_TRUE(table.ApplyDoorPlacement(kFirstRecord));
    EXPECT_DOUBLE_EQ(door.centerPosition, 2.0);
    // The door's own name stays: its description carries none.
    EXPECT_STREQ(door.openingName, "Front door");

    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kElemColumn);
    HostColumn& c = table.GetHostElem(kFirstRecord)->column;
    c.angle = 3.0;
    c.additionalRotation = 0.5;
    c.coreWidth = 0.3;
    c.veneerThickness = 0.05;
    ASSERT_NE(table.PrepareColumn(kFirstRecord), nullptr);
    EXPECT_DOUBLE_EQ(table.GetDesc(kFirstRecord)->column.angle, 3.5 - 2 * kPi);
    EXPECT_DOUBLE_EQ(table.GetDesc(kFirstRecord)->column.width, 0.4);
    table.ApplyColumnPlacement(kFirstRecord);
    EXPECT_DOUBLE_EQ(c.coreWidth, 0.4);
    EXPECT_EQ(c.veneerThickness, 0.0);

    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kElemRoof);
    HostRoof& roof = table.GetHostElem(kFirstRecord)->roof;
    roof.thickness = 0.3;
    roof.slopeAngle = kPi / 4;
    roof.sideFlag = 0;
    table.PrepareRoof(kFirstRecord);
    EXPECT_DOUBLE_EQ(table.GetDesc(kFirstRecord)->roof.thickness, 0.3 * std::cos(kPi / 4));
    EXPECT_DOUBLE_EQ(table.GetDesc(kFirstRecord)->roof.slope, -kPi / 4);
    roof.slopeAngle = kPi / 2;
    table.PrepareRoof(kFirstRecord);
    EXPECT_DOUBLE_EQ(table.GetDesc(kFirstRecord)->roof.thickness, 0.00001);
}

// A window's and a door's description flags say what their names say for every combination of the four
// orientation bytes (the host's mirroring is the first byte differing from the second, its opening side the
// second), and the placement write-back gives the bytes back as they were.
TEST_F(ElemTableTest, OpeningFlagsNameTheOrientationBytesAndGiveThemBack) {
    ElemTable table(1);
    for (int32_t type : {kElemWindow, kElemDoor})
        for (int bits = 0; bits < 16; ++bits) {
            SCOPED_TRACE(::testing::Message() << "type " << type << ", bytes " << bits);
            table.ClearRecord(kFirstRecord);
            table.SetTypeId(kFirstRecord, type);
            HostOpening& o = table.GetHostElem(kFirstRecord)->window;
            uint8_t bytes[4];
            for (int k = 0; k < 4; ++k)
                bytes[k] = o.orientation[k] = uint8_t((bits >> k) & 1);
            const bool mirrored = bytes[0] != bytes[1];
            const bool opensToLeftFace = bytes[1] == 0;
            bool written = false;
            if (type == kElemWindow) {
                ASSERT_NE(table.PrepareWindow(kFirstRecord), nullptr);
                const WindowFlags& f = table.GetDesc(kFirstRecord)->window.flags.window;
                EXPECT_EQ(f.opensToLeftFace != 0, opensToLeftFace);
                EXPECT_EQ(f.flipByte, bytes[2]);
                EXPECT_EQ(f.mirrorByte, bytes[0]);
                EXPECT_EQ(f.lastByte, bytes[3]);
                std::fill_n(o.orientation, 4, uint8_t(7));
                written = table.ApplyWindowPlacement(kFirstRecord);
            } else {
                ASSERT_NE(table.PrepareDoor(kFirstRecord), nullptr);
                const DoorFlags& f = table.GetDesc(kFirstRecord)->door.flags.door;
                EXPECT_EQ(f.unmirrored != 0, !mirrored);
                EXPECT_EQ(f.opensToLeftFace != 0, opensToLeftFace);
                EXPECT_EQ(f.flipByte, bytes[2]);
                EXPECT_EQ(f.lastByte, bytes[3]);
                std::fill_n(o.orientation, 4, uint8_t(7));
                written = table.ApplyDoorPlacement(kFirstRecord);
            }
            ASSERT_TRUE(written);
            EXPECT_TRUE(std::equal(bytes, bytes + 4, o.orientation));
        }
}

TEST_F(ElemTableTest, CreatedElementsCarryTheUserDataHeader) {
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemSlab, false));
    table.SetLayer(kFirstRecord, 0); // no such layer: the element goes to "IFC"
    ASSERT_EQ(table.CreateElem(kFirstRecord, "0123456789abcdefghijkl", 42), kOk);
    int32_t ifc = 0;
    ASSERT_TRUE(FindLayerByName("IFC", &ifc));
    EXPECT_EQ(table.GetLayer(kFirstRecord), ifc);

    char globalId[23];
    int32_t stepId = 0;
    ASSERT_TRUE(table.ReadUserDataHeader(kFirstRecord, globalId, &stepId));
    EXPECT_STREQ(globalId, "0123456789abcdefghijkl");
    EXPECT_EQ(stepId, 42);
    ASSERT_TRUE(table.UpdateUserDataHeader(kFirstRecord, "LKJIHGFEDCBA9876543210", 7));
    ASSERT_TRUE(table.ReadUserDataHeader(kFirstRecord, globalId, &stepId));
    EXPECT_STREQ(globalId, "LKJIHGFEDCBA9876543210");

    // A header written for another element, and a block too short, are not the element's.
    host::Element* e = project().FindElement(*table.GetGuid(kFirstRecord));
    ASSERT_NE(e, nullptr);
    e->userData.bytes[5] ^= 0x55;
    EXPECT_FALSE(table.ReadUserDataHeader(kFirstRecord, globalId, &stepId));
    e->userData.bytes.resize(51);
    EXPECT_FALSE(table.ReadUserDataHeader(kFirstRecord, globalId, &stepId));
}

// The header is rewritten whenever an element is exported again; the data blocks behind it stay, and bytes behind
// something that is no header go with it.
TEST_F(ElemTableTest, RewritingTheUserDataHeaderKeepsTheBlocksBehindIt) {
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemColumn, false));
    ASSERT_EQ(table.CreateElem(kFirstRecord, "0123456789abcdefghijkl", 42), kOk);
    const HostGuid guid = *table.GetGuid(kFirstRecord);
    CXUserData data(guid);
    ASSERT_EQ(data.AddBlock("seven", 5, 7, 1), kUserDataOk);
    ASSERT_EQ(data.AddBlock("nine", 4, 9, 1), kUserDataOk);

    ASSERT_TRUE(table.UpdateUserDataHeader(kFirstRecord, "LKJIHGFEDCBA9876543210", 8));
    char globalId[23];
    int32_t stepId = 0;
    ASSERT_TRUE(table.ReadUserDataHeader(kFirstRecord, globalId, &stepId));
    EXPECT_STREQ(globalId, "LKJIHGFEDCBA9876543210");
    EXPECT_EQ(stepId, 8);
    for (const auto& [id, text] : {std::pair<int32_t, std::string>{7, "seven"}, {9, "nine"}}) {
        CXStream reader;
        ASSERT_TRUE(CXUserData(guid).GetBlock(reader, id)) << id;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(*reader.GetHandle()), size_t(reader.GetDataLength())),
                  text);
    }

    // A foreign area (not a header of version 5) is replaced whole.
    host::Element* e = project().FindElement(guid);
    ASSERT_NE(e, nullptr);
    e->userData.bytes.assign(80, 0xAB);
    ASSERT_TRUE(table.UpdateUserDataHeader(kFirstRecord, "LKJIHGFEDCBA9876543210", 9));
    EXPECT_EQ(e->userData.bytes.size(), sizeof(ElemUserDataHeader));
}

TEST_F(ElemTableTest, HiddenLockedIfcLayerIsShownAndUnlocked) {
    host::Attribute layer;
    layer.record.kind = kAttrLayer;
    layer.record.index = 2;
    std::strcpy(layer.record.name, "IFC");
    layer.record.layer.flags = kLayerHidden | kLayerLocked;
    project().AttributesOf(kAttrLayer).push_back(layer);
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemColumn, false));
    table.SetLayer(kFirstRecord, 9);
    ASSERT_EQ(table.CreateElem(kFirstRecord, "", 0), kOk);
    EXPECT_EQ(table.GetLayer(kFirstRecord), 2);
    EXPECT_EQ(project().FindAttribute(kAttrLayer, 2)->record.layer.flags, 0);
}

TEST_F(ElemTableTest, ACreationThatThrowsIsReportedWithTheRoom) {
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemZone, false));
    std::strcpy(table.GetZoneData(kFirstRecord)->name, "Kitchen");
    std::strcpy(table.GetZoneData(kFirstRecord)->number, "K1");
    host().ThrowOnNextCall(kSlotCreateElement);
    EXPECT_EQ(table.CreateHostElem(kFirstRecord), -999);
    EXPECT_NE(host().ReportText().find("Create Element exception!!! id:17 Room name:Kitchen Room number:K1"),
              std::string::npos);
    table.SetTypeId(kFirstRecord, 29);
    EXPECT_EQ(table.CreateHostElem(kFirstRecord), kErrMissingService);
}

TEST_F(ElemTableTest, SelectionWalkAndLinks) {
    EXPECT_EQ(SelectionKindToElemType(3), kElemWall);
    EXPECT_EQ(SelectionKindToElemType(34), kElemZone);
    for (int32_t kind = 22; kind <= 32; ++kind)
        EXPECT_EQ(SelectionKindToElemType(kind), 0);
    HostGuid a = AddWall(0, 0, 1, 0).Record().header.guid;
    HostGuid b = AddWall(0, 1, 1, 1).Record().header.guid;
    HostGuid c = AddWall(0, 2, 1, 2).Record().header.guid;
    project().selection = {a, b, c};
    ElemTable table(1);
    struct Seen {
        int calls = 0;
    } seen;
    auto stopAtTwo = [](ElemTable& t, RecordIndex i, void* context) {
        auto* s = static_cast<Seen*>(context);
        EXPECT_EQ(t.GetTypeId(i), kElemWall);
        return ++s->calls < 2;
    };
    EXPECT_TRUE(ForEachSelectedElementIfAny(table, kFirstRecord, &seen, stopAtTwo));
    EXPECT_EQ(seen.calls, 2);

    EXPECT_TRUE(AddElementLinkFlags(a, b, 1));
    EXPECT_TRUE(AddElementLinkFlags(a, b, 4));
    CXPagedArray<HostGuid> linked;
    EXPECT_TRUE(CollectLinkedElements(a, 4, linked));
    EXPECT_EQ(linked.GetCount(), 1);
    EXPECT_TRUE(RemoveElementLinkFlags(a, b, 5));
    EXPECT_TRUE(project().links.empty());
    EXPECT_FALSE(RemoveElementLinkFlags(a, b, 1));
    EXPECT_EQ(GetElemIndexByGuid(c), 3);
    HostGuid second = GetElemGuidByIndex(2, kElemWall);
    EXPECT_EQ(std::memcmp(&second, &b, sizeof b), 0);
    HostGuid none = GetElemGuidByIndex(9, kElemWall);
    EXPECT_EQ(none.data1, 0u);
}

TEST_F(ElemTableTest, MovingAWallShiftsItsOpeningsOnlyWithAShift) {
    host::Element& wall = AddWall(0, 0, 5, 0);
    HostGuid wallGuid = wall.Record().header.guid;
    host::Element& window = AddElement(kElemWindow, [&](host::Element& e) {
        e.Record().window.ownerGuid = wallGuid;
        e.Record().window.centerPosition = 2.0;
    });
    HostGuid windowGuid = window.Record().header.guid;
    project().RebuildOpeningLinks();
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, wallGuid));
    ASSERT_TRUE(table.MoveWithLinked(kFirstRecord, 1, 0, 5, 0, 0.0));
    EXPECT_DOUBLE_EQ(project().FindElement(wallGuid)->Record().wall.begin[0], 1.0);
    EXPECT_DOUBLE_EQ(project().FindElement(windowGuid)->Record().window.centerPosition, 2.0);
    ASSERT_TRUE(Fetch(table, wallGuid));
    ASSERT_TRUE(table.MoveWithLinked(kFirstRecord, 1, 0, 6, 0, 0.5));
    EXPECT_DOUBLE_EQ(project().FindElement(wallGuid)->Record().wall.end[0], 6.0);
    EXPECT_DOUBLE_EQ(project().FindElement(windowGuid)->Record().window.centerPosition, 2.5);
}

// A curved wall moved along its circle keeps the sense in which it turns, also past half a turn.
TEST_F(ElemTableTest, AMovedCurvedWallKeepsItsTurn) {
    const double r = std::sqrt(0.5);
    struct Case {
        double begin[2], end[2], arcAngle;
        double newBegin[2], newEnd[2], expected;
    };
    const Case cases[] = {
        {{0, 1}, {1, 0}, -kPi / 2, {0, 1}, {0, -1}, -kPi},          // clockwise
        {{1, 0}, {0, 1}, kPi / 2, {1, 0}, {-1, 0}, kPi},            // counter-clockwise
        {{1, 0}, {0, -1}, 1.5 * kPi, {1, 0}, {r, -r}, 1.75 * kPi},  // more than half a turn
        {{0, -1}, {1, 0}, -1.5 * kPi, {r, -r}, {1, 0}, -1.75 * kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arcAngle);
        host::Element& wall = AddWall(c.begin[0], c.begin[1], c.end[0], c.end[1]);
        wall.Record().wall.arcAngle = c.arcAngle;
        const HostGuid guid = wall.Record().header.guid;
        ElemTable table(1);
        ASSERT_TRUE(Fetch(table, guid));
        ASSERT_TRUE(table.MoveWithLinked(kFirstRecord, c.newBegin[0], c.newBegin[1], c.newEnd[0], c.newEnd[1], 0.0));
        const HostWall& moved = project().FindElement(guid)->Record().wall;
        EXPECT_NEAR(moved.arcAngle, c.expected, 1e-9);
        EXPECT_NEAR(moved.end[0], c.newEnd[0], 1e-12);
        EXPECT_NEAR(moved.end[1], c.newEnd[1], 1e-12);
    }
}

TEST_F(ElemTableTest, PensByColourMaterialsAndParameterChanges) {
    host::Attribute red;
    red.record.kind = kAttrPen;
    red.record.index = 3;
    red.record.pen.color = HostColor{1.0, 0.0, 0.0};
    project().AttributesOf(kAttrPen).push_back(red);
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemWall);
    table.GetHostElem(kFirstRecord)->wall.contourPen = 1;
    int32_t color = -1;
    ASSERT_TRUE(table.GetPenColor(kFirstRecord, &color));
    EXPECT_EQ(color, 0);
    ASSERT_TRUE(table.SetPenByColor(kFirstRecord, 250)); // nearly red: the nearest pen
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->wall.contourPen, 3);
    ASSERT_TRUE(table.SetPenByColor(kFirstRecord, 0xFFFFFF));
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->wall.contourPen, 2);
    table.SetTypeId(kFirstRecord, 51);
    EXPECT_FALSE(table.SetPenByColor(kFirstRecord, 0));
    EXPECT_FALSE(table.GetPenColor(kFirstRecord, &color));

    // A window with a fill-material parameter goes to the host with it and with changed parameters.
    host::Element& wall = AddWall(0, 0, 5, 0);
    host::Element& window = AddElement(kElemWindow, [&](host::Element& e) {
        e.Record().window.ownerGuid = wall.Record().header.guid;
        e.memo.params = {Param("yk_fill_mat", kParamMaterial, 0), Param("Sash", 2, 0.05)};
        e.Record().header.hasMemo = 1;
    });
    project().RebuildOpeningLinks();
    HostGuid windowGuid = window.Record().header.guid;
    ASSERT_TRUE(Fetch(table, windowGuid));
    ASSERT_TRUE(table.LoadMemo(kFirstRecord));
    ASSERT_TRUE(table.SetSurfaceMaterial(kFirstRecord, 1));
    ASSERT_TRUE(table.SetLibPartParam(kFirstRecord, "sash", 1, 0.08, nullptr));
    ASSERT_TRUE(table.ApplyParamsToHost(kFirstRecord));
    const host::Element* stored = project().FindElement(windowGuid);
    EXPECT_EQ(stored->memo.params[0].Number(), 1.0);
    EXPECT_EQ(stored->memo.params[1].Number(), 0.08);
    CXString layer;
    ASSERT_TRUE(table.GetOwnerLayerName(kFirstRecord, layer));
    EXPECT_STREQ(layer.GetText(), "Default Layer");
    table.ReleaseRecord(kFirstRecord);

    ASSERT_TRUE(Fetch(table, wall.Record().header.guid));
    CXPagedArray<HostGuid> windows;
    EXPECT_EQ(table.CollectWindowGuids(kFirstRecord, windows), 1);
    EXPECT_EQ(table.DeleteHostElem(kFirstRecord), kOk);
    EXPECT_EQ(project().FindElement(windowGuid), nullptr); // the window went with its wall
    table.ReleaseAll();
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

} // namespace
