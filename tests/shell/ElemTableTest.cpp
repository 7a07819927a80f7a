// The element record table over the simulated host: lifecycle, accessors, memo, descriptions by type and
// the way elements go into the host and back.
#include "RecordsFixture.h"

#include "foundation/CXMessageLog.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "hostlayer/HostLayer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

using namespace hostkit;

namespace {

constexpr double kPi = std::numbers::pi;

class ElemTableTest : public RecordsTest {
protected:
    ElemTableTest() { SetCurrentStory(0, true); }

    host::Element& AddWall(double bx, double by, double ex, double ey) {
        return AddElement(kElemWall, [&](host::Element& e) {
            e.record.wall.begin[0] = bx;
            e.record.wall.begin[1] = by;
            e.record.wall.end[0] = ex;
            e.record.wall.end[1] = ey;
        });
    }

    // Loads an element into record 0 of a one-record table.
    bool Fetch(ElemTable& table, const HostGuid& guid) {
        table.ClearRecord(0);
        table.SetGuid(0, guid);
        return table.FetchElem(0);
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
                ElemRecord* r = table.GetRecord(0);
                std::memset(static_cast<void*>(r), 0x5A, offsetof(ElemRecord, reserved));
                std::memset(r->memo.slot, 0, sizeof r->memo.slot);
                r->libPart.location = nullptr;
                ASSERT_TRUE(table.AllocMemoItems(0, 3));
            }
        }
        EXPECT_EQ(ElemRecordSpareScope::SpareCount(), 1);
        const int32_t liveWithOneKept = host().LiveHandleCount();
        {
            ElemTable table(1);
            EXPECT_EQ(ElemRecordSpareScope::SpareCount(), 0);
            EXPECT_EQ(host().LiveHandleCount(), liveWithOneKept);
            EXPECT_EQ(std::memcmp(table.GetRecord(0), &zero, sizeof zero), 0);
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
    table.SetShortText(0, CXString(std::string(40, 'k').c_str()));
    EXPECT_EQ(std::string(table.GetShortText(0)), std::string(27, 'k'));

    table.SetTypeId(0, kElemWindow);
    int16_t fill = 5;
    EXPECT_FALSE(table.GetCompositeOrFill(0, &fill));
    EXPECT_EQ(fill, 5);
    table.SetTypeId(0, kElemZone);
    EXPECT_FALSE(table.GetCompositeOrFill(0, &fill));
    EXPECT_FALSE(table.SetCompositeOrFill(0, 3));
    // Lamps keep no fill of their own; objects do.
    table.SetTypeId(0, kElemLamp);
    EXPECT_FALSE(table.SetCompositeOrFill(0, 3));
    EXPECT_FALSE(table.GetCompositeOrFill(0, &fill));
    EXPECT_EQ(fill, 5);
    table.SetTypeId(0, kElemObject);
    EXPECT_TRUE(table.SetCompositeOrFill(0, 4));
    EXPECT_TRUE(table.GetCompositeOrFill(0, &fill));
    EXPECT_EQ(fill, 4);
    table.SetTypeId(0, kElemSlab);
    EXPECT_FALSE(table.SetCompositeOrFill(0, 0));
    EXPECT_TRUE(table.SetCompositeOrFill(0, 3));
    EXPECT_TRUE(table.GetCompositeOrFill(0, &fill));
    EXPECT_EQ(fill, 3);
    // The layered types take a composite, stored as its negated index; 0 (no material) changes nothing.
    for (int32_t type : {kElemWall, kElemSlab, kElemRoof}) {
        SCOPED_TRACE(type);
        table.SetTypeId(0, type);
        EXPECT_TRUE(table.SetCompositeOrFill(0, -2));
        EXPECT_TRUE(table.GetCompositeOrFill(0, &fill));
        EXPECT_EQ(fill, -2);
        EXPECT_FALSE(table.SetCompositeOrFill(0, 0));
        EXPECT_TRUE(table.GetCompositeOrFill(0, &fill));
        EXPECT_EQ(fill, -2);
    }

    EXPECT_EQ(table.GetMemoPoint(0, -1), nullptr);
    table.SetTypeId(0, kElemMesh);
    table.AllocMeshMemo(0, 4, 2, 3, 0);
    EXPECT_NE(table.GetMemoPoint(0, 2), nullptr);
    EXPECT_EQ(table.GetMemoPoint(0, 3), nullptr);
    EXPECT_EQ(table.GetMemoPoint(0, -1), nullptr);

    HostGuid g{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    table.SetGuid(0, g);
    EXPECT_STREQ(table.GuidText(0).GetText(), "12345678-9ABC-DEF0-01-02-030405060708");
}

TEST_F(ElemTableTest, MemoIsAskedOnceUntilTheRecordIsReleased) {
    host::Element& wall = AddWall(0, 0, 4, 0);
    wall.memo.slots[kMemoItems] = std::string(2 * 88, '\0');
    wall.record.header.hasMemo = 1;
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, wall.record.header.guid));
    ASSERT_TRUE(table.LoadMemo(0));
    EXPECT_EQ(table.GetMemoItemCount(0), 2);
    addOn.EmptySlot(kSlotGetElemMemo);
    EXPECT_TRUE(table.LoadMemo(0)); // not asked again
    table.ReleaseRecord(0);
    EXPECT_EQ(table.GetMemoItemCount(0), 0);
    EXPECT_FALSE(table.LoadMemo(0)); // asked again, and the host no longer answers
    table.ReleaseRecord(0);          // harmless on a record without memo
    table.ReleaseAll();
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

// Every host type goes into a record, is described, written back and changed in the host: the element
// stays as it was.
TEST_F(ElemTableTest, EveryTypeGoesThroughItsDescriptionUnchanged) {
    host::Element& wall = AddWall(1, 2, 6, 2);
    wall.record.wall.refLine = 1;
    wall.record.wall.refOffset = 0.1;
    wall.record.wall.bottom = 0.2;
    HostGuid wallGuid = wall.record.header.guid;
    std::vector<HostGuid> guids{wallGuid};
    for (int32_t type : {kElemWindow, kElemDoor}) {
        host::Element& o = AddElement(type, [&](host::Element& e) {
            e.record.window.ownerGuid = wallGuid;
            e.record.window.centerPosition = 2.0;
            e.record.window.orientation[0] = 1;
            std::strcpy(e.record.window.openingName, "Opening 1");
        });
        guids.push_back(o.record.header.guid);
    }
    project().RebuildOpeningLinks();
    guids.push_back(AddElement(kElemColumn, [](host::Element& e) {
                        e.record.column.position[0] = 3;
                        e.record.column.angle = 0.4;
                        e.record.column.additionalRotation = 0.2;
                    }).record.header.guid);
    guids.push_back(AddElement(kElemBeam, [](host::Element& e) {
                        e.record.beam.end[0] = 5;
                        std::strcpy(e.record.beam.text, "Beam");
                    }).record.header.guid);
    for (int32_t type : {kElemObject, kElemLamp})
        guids.push_back(AddElement(type, [](host::Element& e) {
                            e.record.object.angle = 1.0;
                            e.record.object.a = 2.0;
                            e.record.object.mirror = 1;
                        }).record.header.guid);
    guids.push_back(AddElement(kElemSlab, [](host::Element& e) { e.record.slab.level = 0.5; }).record.header.guid);
    guids.push_back(AddElement(kElemRoof, [](host::Element& e) {
                        e.record.roof.pivotEnd[0] = 4;
                        e.record.roof.roofKind = 1;
                    }).record.header.guid);
    guids.push_back(AddElement(kElemMesh, [](host::Element& e) {
                        e.record.mesh.level = 0.3;
                        e.record.mesh.poly = HostPolyCounts{5, 1, 0};
                    }).record.header.guid);
    guids.push_back(AddElement(kElemZone, [](host::Element& e) { e.record.zone.zoneFlag = 1; }).record.header.guid);

    ElemTable table(1);
    for (const HostGuid& guid : guids) {
        ASSERT_TRUE(Fetch(table, guid));
        const HostElemRecord before = *table.GetHostElem(0);
        int32_t type = before.header.typeId;
        SCOPED_TRACE(type);
        bool written = false;
        switch (type) {
        case kElemWall: written = table.PrepareWall(0) && table.ApplyWallLine(0); break;
        case kElemColumn: written = table.PrepareColumn(0) && table.ApplyColumnPlacement(0); break;
        case kElemBeam: written = table.PrepareBeam(0) && table.ApplyBeamPlacement(0); break;
        case kElemWindow: written = table.PrepareWindow(0) && table.ApplyWindowPlacement(0); break;
        case kElemDoor: written = table.PrepareDoor(0) && table.ApplyDoorPlacement(0); break;
        case kElemObject:
        case kElemLamp:
            written = table.PrepareObject(0) && (table.GetDesc(0)->object.mirrorValid = 1, table.SyncObjectParams(0));
            break;
        case kElemSlab: written = table.PrepareSlab(0) && table.ApplySlabPlacement(0); break;
        case kElemRoof: written = table.PrepareRoof(0) && table.PrepareRoofLevel(0); break;
        case kElemMesh:
            written = table.PrepareMesh(0) &&
                      table.SetMeshFromDescription(0, before.mesh.poly.points, before.mesh.levelPoints,
                                                   before.mesh.levelLines, before.mesh.skirtHeight);
            break;
        case kElemZone: written = table.PrepareZone(0) && table.ApplyZonePlacement(0); break;
        }
        ASSERT_TRUE(written);
        ASSERT_EQ(HostChangeElement(table.GetHostElem(0), nullptr, nullptr, 0), kOk);
        ASSERT_TRUE(Fetch(table, guid));
        HostElemRecord after = *table.GetHostElem(0);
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
    table.SetTypeId(0, kElemWall);
    HostWall& w = table.GetHostElem(0)->wall;
    w.arcAngle = 1e-13;
    ASSERT_NE(table.PrepareWall(0), nullptr);
    EXPECT_EQ(table.GetDesc(0)->wall.kind, 1);
    w.arcAngle = 1e-11;
    table.PrepareWall(0);
    EXPECT_EQ(table.GetDesc(0)->wall.kind, 2);
    w.arcAngle = 0;
    w.form = 3;
    EXPECT_EQ(table.PrepareWall(0), nullptr);

    w.form = 0;
    w.thickness = 0;
    w.refLine = 1;
    table.PrepareWall(0);
    const WallDesc& d = table.GetDesc(0)->wall;
    EXPECT_DOUBLE_EQ(d.thickness, 0.00001);
    for (double f : d.faceOffset)
        EXPECT_DOUBLE_EQ(f, -0.000005);
    EXPECT_EQ(d.refSide, 1);
    w.refLine = 3;
    table.PrepareWall(0);
    EXPECT_EQ(d.refSide, 0);
    EXPECT_DOUBLE_EQ(d.faceOffset[0], -0.000005);

    w.thickness = 0.3;
    w.refOffset = 0.1;
    w.refLine = 0;
    table.PrepareWall(0);
    EXPECT_DOUBLE_EQ(d.faceOffset[0], 0.1 - 0.3);
    EXPECT_DOUBLE_EQ(d.faceOffset[2], -0.1);
    w.refLine = 2;
    table.PrepareWall(0);
    EXPECT_DOUBLE_EQ(d.faceOffset[2], 0.1 - 0.3);
    EXPECT_FALSE(table.PrepareColumn(0));
}

TEST_F(ElemTableTest, OpeningsColumnsAndRoofsAreDescribedInTheAddOnsTerms) {
    ElemTable table(1);
    table.SetTypeId(0, kElemDoor);
    HostOpening& door = table.GetHostElem(0)->door;
    door.width = 0.9;
    door.centerPosition = 2.0;
    std::strcpy(door.openingName, "Front door");
    ASSERT_NE(table.PrepareDoor(0), nullptr);
    EXPECT_DOUBLE_EQ(table.GetDesc(0)->door.start, 1.55);
    door.centerPosition = 0;
    ASSERT_TRUE(table.ApplyDoorPlacement(0));
    EXPECT_DOUBLE_EQ(door.centerPosition, 2.0);
    // The door's own name stays: its description carries none.
    EXPECT_STREQ(door.openingName, "Front door");

    table.ClearRecord(0);
    table.SetTypeId(0, kElemColumn);
    HostColumn& c = table.GetHostElem(0)->column;
    c.angle = 3.0;
    c.additionalRotation = 0.5;
    c.coreWidth = 0.3;
    c.veneerThickness = 0.05;
    ASSERT_NE(table.PrepareColumn(0), nullptr);
    EXPECT_DOUBLE_EQ(table.GetDesc(0)->column.angle, 3.5 - 2 * kPi);
    EXPECT_DOUBLE_EQ(table.GetDesc(0)->column.width, 0.4);
    table.ApplyColumnPlacement(0);
    EXPECT_DOUBLE_EQ(c.coreWidth, 0.4);
    EXPECT_EQ(c.veneerThickness, 0.0);

    table.ClearRecord(0);
    table.SetTypeId(0, kElemRoof);
    HostRoof& roof = table.GetHostElem(0)->roof;
    roof.thickness = 0.3;
    roof.slopeAngle = kPi / 4;
    roof.sideFlag = 0;
    table.PrepareRoof(0);
    EXPECT_DOUBLE_EQ(table.GetDesc(0)->roof.thickness, 0.3 * std::cos(kPi / 4));
    EXPECT_DOUBLE_EQ(table.GetDesc(0)->roof.slope, -kPi / 4);
    roof.slopeAngle = kPi / 2;
    table.PrepareRoof(0);
    EXPECT_DOUBLE_EQ(table.GetDesc(0)->roof.thickness, 0.00001);
}

// A window's and a door's description flags say what their names say for every combination of the four
// orientation bytes (the host's mirroring is the first byte differing from the second, its opening side the
// second), and the placement write-back gives the bytes back as they were.
TEST_F(ElemTableTest, OpeningFlagsNameTheOrientationBytesAndGiveThemBack) {
    ElemTable table(1);
    for (int32_t type : {kElemWindow, kElemDoor})
        for (int bits = 0; bits < 16; ++bits) {
            SCOPED_TRACE(::testing::Message() << "type " << type << ", bytes " << bits);
            table.ClearRecord(0);
            table.SetTypeId(0, type);
            HostOpening& o = table.GetHostElem(0)->window;
            uint8_t bytes[4];
            for (int k = 0; k < 4; ++k)
                bytes[k] = o.orientation[k] = uint8_t((bits >> k) & 1);
            const bool mirrored = bytes[0] != bytes[1];
            const bool opensToLeftFace = bytes[1] == 0;
            bool written = false;
            if (type == kElemWindow) {
                ASSERT_NE(table.PrepareWindow(0), nullptr);
                const WindowFlags& f = table.GetDesc(0)->window.flags.window;
                EXPECT_EQ(f.opensToLeftFace != 0, opensToLeftFace);
                EXPECT_EQ(f.flipByte, bytes[2]);
                EXPECT_EQ(f.mirrorByte, bytes[0]);
                EXPECT_EQ(f.lastByte, bytes[3]);
                std::fill_n(o.orientation, 4, uint8_t(7));
                written = table.ApplyWindowPlacement(0);
            } else {
                ASSERT_NE(table.PrepareDoor(0), nullptr);
                const DoorFlags& f = table.GetDesc(0)->door.flags.door;
                EXPECT_EQ(f.unmirrored != 0, !mirrored);
                EXPECT_EQ(f.opensToLeftFace != 0, opensToLeftFace);
                EXPECT_EQ(f.flipByte, bytes[2]);
                EXPECT_EQ(f.lastByte, bytes[3]);
                std::fill_n(o.orientation, 4, uint8_t(7));
                written = table.ApplyDoorPlacement(0);
            }
            ASSERT_TRUE(written);
            EXPECT_TRUE(std::equal(bytes, bytes + 4, o.orientation));
        }
}

TEST_F(ElemTableTest, CreatedElementsCarryTheUserDataHeader) {
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(0, kElemSlab, false));
    table.SetLayer(0, 0); // no such layer: the element goes to "IFC"
    ASSERT_EQ(table.CreateElem(0, "0123456789abcdefghijkl", 42), kOk);
    int32_t ifc = 0;
    ASSERT_TRUE(FindLayerByName("IFC", &ifc));
    EXPECT_EQ(table.GetLayer(0), ifc);

    char globalId[23];
    int32_t stepId = 0;
    ASSERT_TRUE(table.ReadUserDataHeader(0, globalId, &stepId));
    EXPECT_STREQ(globalId, "0123456789abcdefghijkl");
    EXPECT_EQ(stepId, 42);
    ASSERT_TRUE(table.UpdateUserDataHeader(0, "LKJIHGFEDCBA9876543210", 7));
    ASSERT_TRUE(table.ReadUserDataHeader(0, globalId, &stepId));
    EXPECT_STREQ(globalId, "LKJIHGFEDCBA9876543210");

    // A header written for another element, and a block too short, are not the element's.
    host::Element* e = project().FindElement(*table.GetGuid(0));
    ASSERT_NE(e, nullptr);
    e->userData.bytes[5] ^= 0x55;
    EXPECT_FALSE(table.ReadUserDataHeader(0, globalId, &stepId));
    e->userData.bytes.resize(51);
    EXPECT_FALSE(table.ReadUserDataHeader(0, globalId, &stepId));
}

TEST_F(ElemTableTest, HiddenLockedIfcLayerIsShownAndUnlocked) {
    host::Attribute layer;
    layer.record.kind = kAttrLayer;
    layer.record.index = 2;
    std::strcpy(layer.record.name, "IFC");
    layer.record.layer.flags = kLayerHidden | kLayerLocked;
    project().AttributesOf(kAttrLayer).push_back(layer);
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(0, kElemColumn, false));
    table.SetLayer(0, 9);
    ASSERT_EQ(table.CreateElem(0, "", 0), kOk);
    EXPECT_EQ(table.GetLayer(0), 2);
    EXPECT_EQ(project().FindAttribute(kAttrLayer, 2)->record.layer.flags, 0);
}

TEST_F(ElemTableTest, ACreationThatThrowsIsReportedWithTheRoom) {
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(0, kElemZone, false));
    std::strcpy(table.GetZoneData(0)->name, "Kitchen");
    std::strcpy(table.GetZoneData(0)->number, "K1");
    host().ThrowOnNextCall(kSlotCreateElement);
    EXPECT_EQ(table.CreateHostElem(0), -999);
    EXPECT_NE(host().ReportText().find("Create Element exception!!! id:17 Room name:Kitchen Room number:K1"),
              std::string::npos);
    table.SetTypeId(0, 29);
    EXPECT_EQ(table.CreateHostElem(0), kErrMissingService);
}

TEST_F(ElemTableTest, SelectionWalkAndLinks) {
    EXPECT_EQ(SelectionKindToElemType(3), kElemWall);
    EXPECT_EQ(SelectionKindToElemType(34), kElemZone);
    for (int32_t kind = 22; kind <= 32; ++kind)
        EXPECT_EQ(SelectionKindToElemType(kind), 0);
    HostGuid a = AddWall(0, 0, 1, 0).record.header.guid;
    HostGuid b = AddWall(0, 1, 1, 1).record.header.guid;
    HostGuid c = AddWall(0, 2, 1, 2).record.header.guid;
    project().selection = {a, b, c};
    ElemTable table(1);
    struct Seen {
        int calls = 0;
    } seen;
    auto stopAtTwo = [](ElemTable& t, int32_t i, void* context) {
        auto* s = static_cast<Seen*>(context);
        EXPECT_EQ(t.GetTypeId(i), kElemWall);
        return ++s->calls < 2;
    };
    EXPECT_TRUE(ForEachSelectedElementIfAny(table, 0, &seen, stopAtTwo));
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
    HostGuid wallGuid = wall.record.header.guid;
    host::Element& window = AddElement(kElemWindow, [&](host::Element& e) {
        e.record.window.ownerGuid = wallGuid;
        e.record.window.centerPosition = 2.0;
    });
    HostGuid windowGuid = window.record.header.guid;
    project().RebuildOpeningLinks();
    ElemTable table(1);
    ASSERT_TRUE(Fetch(table, wallGuid));
    ASSERT_TRUE(table.MoveWithLinked(0, 1, 0, 5, 0, 0.0));
    EXPECT_DOUBLE_EQ(project().FindElement(wallGuid)->record.wall.begin[0], 1.0);
    EXPECT_DOUBLE_EQ(project().FindElement(windowGuid)->record.window.centerPosition, 2.0);
    ASSERT_TRUE(Fetch(table, wallGuid));
    ASSERT_TRUE(table.MoveWithLinked(0, 1, 0, 6, 0, 0.5));
    EXPECT_DOUBLE_EQ(project().FindElement(wallGuid)->record.wall.end[0], 6.0);
    EXPECT_DOUBLE_EQ(project().FindElement(windowGuid)->record.window.centerPosition, 2.5);
}

TEST_F(ElemTableTest, PensByColourMaterialsAndParameterChanges) {
    host::Attribute red;
    red.record.kind = kAttrPen;
    red.record.index = 3;
    red.record.pen.color = HostColor{1.0, 0.0, 0.0};
    project().AttributesOf(kAttrPen).push_back(red);
    ElemTable table(1);
    table.SetTypeId(0, kElemWall);
    table.GetHostElem(0)->wall.contourPen = 1;
    int32_t color = -1;
    ASSERT_TRUE(table.GetPenColor(0, &color));
    EXPECT_EQ(color, 0);
    ASSERT_TRUE(table.SetPenByColor(0, 250)); // nearly red: the nearest pen
    EXPECT_EQ(table.GetHostElem(0)->wall.contourPen, 3);
    ASSERT_TRUE(table.SetPenByColor(0, 0xFFFFFF));
    EXPECT_EQ(table.GetHostElem(0)->wall.contourPen, 2);
    table.SetTypeId(0, 51);
    EXPECT_FALSE(table.SetPenByColor(0, 0));
    EXPECT_FALSE(table.GetPenColor(0, &color));

    // A window with a fill-material parameter goes to the host with it and with changed parameters.
    host::Element& wall = AddWall(0, 0, 5, 0);
    host::Element& window = AddElement(kElemWindow, [&](host::Element& e) {
        e.record.window.ownerGuid = wall.record.header.guid;
        e.memo.params = {Param("yk_fill_mat", kParamMaterial, 0), Param("Sash", 2, 0.05)};
        e.record.header.hasMemo = 1;
    });
    project().RebuildOpeningLinks();
    HostGuid windowGuid = window.record.header.guid;
    ASSERT_TRUE(Fetch(table, windowGuid));
    ASSERT_TRUE(table.LoadMemo(0));
    ASSERT_TRUE(table.SetSurfaceMaterial(0, 1));
    ASSERT_TRUE(table.SetLibPartParam(0, "sash", 1, 0.08, nullptr));
    ASSERT_TRUE(table.ApplyParamsToHost(0));
    const host::Element* stored = project().FindElement(windowGuid);
    EXPECT_EQ(stored->memo.params[0].Number(), 1.0);
    EXPECT_EQ(stored->memo.params[1].Number(), 0.08);
    CXString layer;
    ASSERT_TRUE(table.GetOwnerLayerName(0, layer));
    EXPECT_STREQ(layer.GetText(), "Default Layer");
    table.ReleaseRecord(0);

    ASSERT_TRUE(Fetch(table, wall.record.header.guid));
    CXPagedArray<HostGuid> windows;
    EXPECT_EQ(table.CollectWindowGuids(0, windows), 1);
    EXPECT_EQ(table.DeleteHostElem(0), kOk);
    EXPECT_EQ(project().FindElement(windowGuid), nullptr); // the window went with its wall
    table.ReleaseAll();
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

} // namespace
