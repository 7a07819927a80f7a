// The element database services: create, get, memo, change by mask, delete, openings, selection, links,
// user data and add-on data on defaults.
#include "HostFixture.h"

#include "hostkit/Elements.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

// Calls the element services by slot with records, masks and memos, as an add-on does, then checks
// the result twice: in what the services write back, and in what the project holds. Records are
// passed in and filled in place, so a test mostly carries on with the record a service returned.
// Bulk data travels in handles: blocks given to a service stay the test's to free, and blocks
// handed out become the test's too, which the live handle count confirms at the end of many tests.
class ElementTest : public HostTest {
protected:
    // Takes the record by value and returns the copy the service filled in, so the caller's
    // defaults stay as they were and can be used again. A failed create is reported but does not
    // stop the test, because ASSERT macros cannot be used in a function that returns a value.
    HostElemRecord Create(HostElemRecord r, const HostElemMemo* memo = nullptr) {
        EXPECT_EQ(Call<CreateElementFn>(kSlotCreateElement, &r, memo), kOk);
        return r;
    }

    // The block is a copy and belongs to the caller, who frees it with host::FreeBlock after the
    // service has read it and after reading any headers updated in it.
    HostHandle Headers(std::initializer_list<HostElemHeader> headers) {
        std::vector<HostElemHeader> list(headers);
        return host::NewBlockFrom(list.data(), list.size() * sizeof(HostElemHeader));
    }
};

TEST_F(ElementTest, CreatesFromDefaultsAndGetsBackByGuidOrIndex) {
    HostElemRecord wall = Defaults(kElemWall);
    EXPECT_DOUBLE_EQ(wall.wall.thickness, 0.3);
    wall.wall.end[0] = 5.0;
    HostElemRecord created = Create(wall);
    EXPECT_EQ(created.header.index, 1);
    EXPECT_FALSE(host::IsNullGuid(created.header.guid));
    EXPECT_GT(created.header.modStamp, 0u);
    EXPECT_EQ(Call<GetElemCountFn>(kSlotGetElemCount, kElemWall), 1);

    // Type and index stay zero here: a guid alone is enough to find an element.
    HostElemRecord byGuid{};
    byGuid.header.guid = created.header.guid;
    ASSERT_EQ(Call<GetElementFn>(kSlotGetElement, &byGuid), kOk);
    EXPECT_DOUBLE_EQ(byGuid.wall.end[0], 5.0);
    HostElemRecord byIndex{};
    byIndex.header.typeId = kElemWall;
    byIndex.header.index = 1;
    ASSERT_EQ(Call<GetElementFn>(kSlotGetElement, &byIndex), kOk);
    EXPECT_TRUE(host::SameGuid(byIndex.header.guid, created.header.guid));
    // The lookup before this one filled in the guid, so it is cleared to make type and index
    // decide again. Index 2 is one past the single wall, as indices start at 1.
    byIndex.header.guid = HostGuid{};
    byIndex.header.index = 2;
    EXPECT_EQ(Call<GetElementFn>(kSlotGetElement, &byIndex), kErrNotFound);

    // Both refusals start from the record that was accepted above, so the one field changed is
    // what causes them.
    HostElemRecord bad = wall;
    bad.header.story = 5;
    EXPECT_EQ(Call<CreateElementFn>(kSlotCreateElement, &bad, static_cast<const HostElemMemo*>(nullptr)),
              kErrBadParameter);
    bad = wall;
    bad.header.typeId = 40;
    EXPECT_EQ(Call<CreateElementFn>(kSlotCreateElement, &bad, static_cast<const HostElemMemo*>(nullptr)),
              kErrBadParameter);
}

TEST_F(ElementTest, MemoRoundTripsWithParameterArraysAndLeavesNoHandles) {
    HostElemRecord slab = Defaults(kElemSlab);
    HostElemMemo memo{};
    // Entry 0 of both arrays is a leading slot outside the contour. The contour runs from index 1
    // to index 4, which is what the second end says, and its last point repeats its first: (0,0),
    // (4,0), (4,3), (0,0). The counts given below therefore say 4 points and 1 contour, although
    // the array has 5 entries.
    HostCoord coords[] = {{0, 0}, {0, 0}, {4, 0}, {4, 3}, {0, 0}};
    int32_t ends[] = {0, 4};
    memo[kMemoCoords] = host::NewBlockFrom(coords, sizeof coords);
    memo[kMemoEnds] = host::NewBlockFrom(ends, sizeof ends);
    HostLibPartParam params[2]{};
    std::strcpy(params[0].name, "A");
    params[0].type = 2;
    params[0].number = 1.5;
    std::strcpy(params[1].name, "grid");
    params[1].type = 2;
    // For an array parameter the cells lie in a block of their own, reached from inside the
    // parameter block. One row of two columns makes two doubles, 7.0 and 8.0.
    params[1].arrayFlag = 2;
    params[1].rows = 1;
    params[1].columns = 2;
    double cells[] = {7.0, 8.0};
    params[1].array = host::NewBlockFrom(cells, sizeof cells);
    memo[kMemoParams] = host::NewBlockFrom(params, sizeof params);
    slab.slab.poly = HostPolyCounts{4, 1, 0};
    HostElemRecord created = Create(slab, &memo);
    EXPECT_EQ(created.header.hasMemo, 1);
    // The memo's parameter items own their array handles: disposing of the memo releases them too.
    Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);
    EXPECT_EQ(host.LiveHandleCount(), 0);

    // Everything handed to the create has been released by now, so what comes back must be the
    // host's own copy.
    HostElemMemo back{};
    ASSERT_EQ(Call<GetElemMemoFn>(kSlotGetElemMemo, static_cast<const HostGuid*>(&created.header.guid), &back), kOk);
    // The size is asserted first, since the comparison reads as many bytes as the original has and
    // would run past a shorter block.
    ASSERT_EQ(host::BlockSize(back[kMemoCoords]), int32_t(sizeof coords));
    EXPECT_EQ(std::memcmp(*back[kMemoCoords], coords, sizeof coords), 0);
    auto* items = reinterpret_cast<HostLibPartParam*>(*back[kMemoParams]);
    EXPECT_DOUBLE_EQ(items[0].number, 1.5);
    ASSERT_NE(items[1].array, nullptr);
    EXPECT_DOUBLE_EQ(reinterpret_cast<double*>(*items[1].array)[1], 8.0);
    Call<DisposeMemoFn>(kSlotDisposeMemo, &back);
    EXPECT_EQ(host.LiveHandleCount(), 0);

    HostPolygonRequest poly{};
    poly.elemIndex = created.header.index;
    poly.elemType = kElemSlab;
    ASSERT_EQ(Call<EnvRequestFn>(kSlotEnvRequestA, MakeCode("POLY"), static_cast<void*>(&poly), intptr_t(0),
                                 intptr_t(0)),
              kOk);
    EXPECT_EQ(poly.points, 4);
    EXPECT_EQ(poly.contours, 1);
    // This request hands out two plain blocks outside a memo, so they are freed one by one.
    host::FreeBlock(poly.coords);
    host::FreeBlock(poly.ends);
}

// The host keeps a parameter record compactly (the used part of its name, description and value): every record
// comes back to the add-on the same byte for byte, whatever lies after a terminator or fills a field to its end.
TEST_F(ElementTest, ParameterRecordsComeBackByteForByte) {
    // The vector zeroes its records, so a byte not set below is expected back as zero by the
    // whole-record comparison further down.
    std::vector<HostLibPartParam> params(6);
    // Every field filled to its last byte, no terminators, the reserved fields set.
    HostLibPartParam& full = params[0];
    full.type = 12;
    full.reserved0 = -3;
    full.flags = 0x41;
    full.rows = 7;
    full.columns = -9;
    std::memset(full.name, 'n', sizeof full.name);
    // A different value at each position shows up a shifted or swapped unit, which a constant fill
    // would hide. The ranges 0x4e00 to 0x4eff and 0x100 to 0x1ff contain no zero, so nothing ends
    // either text early.
    for (size_t k = 0; k < 256; ++k) {
        full.description[k] = char16_t(0x4e00 + k);
        full.text[k] = char16_t(0x100 + k);
    }
    std::memset(full.reserved1, 0xa5, sizeof full.reserved1);
    // Bytes after each terminator, and a value whose last byte alone is set.
    HostLibPartParam& trailing = params[1];
    trailing.type = 12;
    // memcpy rather than strcpy, which would stop at the embedded zero. The name reads as "ab"
    // while "cd" still lies behind its terminator; the description likewise gets four 16-bit
    // units: x, zero, y, z.
    std::memcpy(trailing.name, "ab\0cd", 5);
    std::memcpy(trailing.description, u"x\0yz", 8);
    trailing.text[0] = u'v';
    // Text() still reads "v" if this byte is lost, so just the byte comparison can notice a value
    // that was cut at its terminator.
    trailing.valueBytes[sizeof trailing.valueBytes - 1] = 0x80;
    // Numbers with zero bytes at either end, and a record of zeros but its type.
    params[2].type = 2;
    std::strcpy(params[2].name, "tiny");
    // The smallest denormal has a single bit set, so seven of its eight bytes are zero. Minus
    // zero, set next, has the sign bit alone and compares equal to 0.0, so a test of the value
    // against zero would take it for an empty record.
    params[2].number = std::numeric_limits<double>::denorm_min();
    params[3].type = 2;
    std::strcpy(params[3].name, "minus");
    params[3].number = -0.0;
    params[4].type = 1;
    // A text array: its handle is the host's, its cells come back.
    HostLibPartParam& array = params[5];
    array.type = 12;
    std::strcpy(array.name, "labels");
    array.arrayFlag = 2;
    array.rows = 2;
    array.columns = 1;
    // Two cells of text, each with its terminator, one after the other: 3 + 1 + 3 + 1 = 8 units,
    // or 16 bytes. The zero in the middle separates the cells and does not end the data.
    const char16_t cells[] = u"one\0two";
    array.array = host::NewBlockFrom(cells, sizeof cells);
    // Kept for its bytes. The array handle in this copy is released when the memo is disposed of,
    // so it must not be followed afterwards.
    const std::vector<HostLibPartParam> given = params;

    HostElemRecord object = Defaults(kElemObject);
    HostElemMemo memo{};
    memo[kMemoParams] = host::NewBlockFrom(params.data(), params.size() * sizeof(HostLibPartParam));
    HostElemRecord created = Create(object, &memo);
    Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);

    HostElemMemo back{};
    ASSERT_EQ(Call<GetElemMemoFn>(kSlotGetElemMemo, static_cast<const HostGuid*>(&created.header.guid), &back), kOk);
    ASSERT_EQ(host::BlockSize(back[kMemoParams]), int32_t(given.size() * sizeof(HostLibPartParam)));
    const auto* items = reinterpret_cast<const HostLibPartParam*>(*back[kMemoParams]);
    for (size_t k = 0; k < given.size(); ++k) {
        HostLibPartParam expected = given[k];
        if (expected.arrayFlag != 0) {
            ASSERT_NE(items[k].array, nullptr);
            ASSERT_EQ(host::BlockSize(items[k].array), int32_t(sizeof cells));
            EXPECT_EQ(std::memcmp(*items[k].array, cells, sizeof cells), 0);
            // The host hands out the cells in a new block, so the handle cannot match the one
            // given. Its content was compared above; taking over the new handle lets the rest of
            // the record be compared as a whole.
            expected.array = items[k].array;
        }
        EXPECT_EQ(std::memcmp(&items[k], &expected, sizeof expected), 0) << "parameter " << k;
    }
    Call<DisposeMemoFn>(kSlotDisposeMemo, &back);

    // What the host reads of a stored record without building it (its script variables, its checks).
    const host::Element* stored = host.CurrentProject().FindElement(created.header.guid);
    ASSERT_NE(stored, nullptr);
    // No terminator was stored, so the readers have to stop at the end of the field: 32 bytes for
    // the name, 256 units for the text.
    EXPECT_EQ(stored->memo.params[0].Name(), std::string(32, 'n'));
    EXPECT_EQ(stored->memo.params[0].Text().size(), 256u);
    EXPECT_EQ(stored->memo.params[1].Name(), "ab");
    EXPECT_EQ(stored->memo.params[1].Description(), u"x");
    EXPECT_EQ(stored->memo.params[1].Text(), u"v");
    EXPECT_EQ(stored->memo.params[2].Number(), std::numeric_limits<double>::denorm_min());
    // The sign bit is checked because -0.0 == 0.0 holds, and an equality test would pass even with
    // the sign lost.
    EXPECT_TRUE(std::signbit(stored->memo.params[3].Number()));
    EXPECT_EQ(stored->memo.params[5].arrayBytes, std::string(reinterpret_cast<const char*>(cells), sizeof cells));
}

TEST_F(ElementTest, ArmedFailuresReachTheNewServicesToo) {
    HostElemRecord wall = Defaults(kElemWall);
    host.ThrowOnNextCall(kSlotCreateElement);
    EXPECT_THROW(Call<CreateElementFn>(kSlotCreateElement, &wall, static_cast<const HostElemMemo*>(nullptr)),
                 host::HostException);
    // The failed create left no wall behind. The create further down uses the same slot and
    // succeeds, so the armed failure applies to one call.
    EXPECT_EQ(Call<GetElemCountFn>(kSlotGetElemCount, kElemWall), 0);
    HostElemMemo memo{};
    // Two blocks are needed so that the failure can fall between them: the first allocation of the
    // get succeeds and the second fails.
    memo[kMemoCoords] = host::NewBlockFrom(std::string(48, '\0'));
    memo[kMemoEnds] = host::NewBlockFrom(std::string(8, '\0'));
    HostElemRecord created = Create(wall, &memo);
    Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);
    // The host runs out of memory half-way through handing out the memo: nothing is left allocated.
    host.FailAllocationsAfter(1);
    HostElemMemo back{};
    EXPECT_EQ(Call<GetElemMemoFn>(kSlotGetElemMemo, static_cast<const HostGuid*>(&created.header.guid), &back),
              kErrNoMemory);
    host.StopFailingAllocations();
    // The slot that had been filled before the failure is null again, so disposing of this memo
    // afterwards would not meet a freed handle.
    EXPECT_EQ(back[kMemoCoords], nullptr);
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(ElementTest, ChangeTakesOnlyTheMaskedBytesAndKeepsTheIdentity) {
    HostElemRecord wall = Create(Defaults(kElemWall));
    HostElemRecord change = wall;
    change.wall.thickness = 0.45;
    change.wall.height = 9.0;               // not in the mask
    change.header.index = 77;               // identity: ignored even under the mask
    // The mask works by bytes: 0xFF takes the byte from the change, zero keeps the stored one.
    // Starting from an all-zero mask means that a field has to be named to be changed.
    HostElemRecord mask{};
    std::memset(&mask.wall.thickness, 0xFF, sizeof mask.wall.thickness);
    std::memset(&mask.header.index, 0xFF, sizeof mask.header.index);
    ASSERT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &change, static_cast<const HostElemRecord*>(&mask),
                                    static_cast<const HostElemMemo*>(nullptr)),
              kOk);
    // The service writes the stored element back into the record passed in. The height is 3.0
    // again instead of the 9.0 that was asked for, and the index is 1 instead of 77.
    EXPECT_DOUBLE_EQ(change.wall.thickness, 0.45);
    EXPECT_DOUBLE_EQ(change.wall.height, 3.0);
    EXPECT_EQ(change.header.index, 1);
    EXPECT_GT(change.header.modStamp, wall.header.modStamp);

    // With a null mask the whole record is taken, so the unknown layer counts and the change is
    // refused. The stored wall keeps layer 1.
    HostElemRecord moved = change;
    moved.header.layer = 9;
    EXPECT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &moved, static_cast<const HostElemRecord*>(nullptr),
                                    static_cast<const HostElemMemo*>(nullptr)),
              kErrBadParameter)
        << "no layer 9";
    EXPECT_EQ(project().FindElement(wall.header.guid)->Record().header.layer, 1);
}

TEST_F(ElementTest, ADoorOrWindowIsHandedOutWithTheMirroringItIsDrawnWith) {
    HostElemRecord wall = Create(Defaults(kElemWall));
    // Orientation bytes (mirrored when the first two differ) and the stored reflected, swing and hinge bytes,
    // which may say otherwise; handed out, the reflected byte is the mirroring and a door's hinge at the start
    // differs from its swing to the interior exactly when it is mirrored.
    struct Case {
        int32_t type;
        uint8_t first, second, reflected, swing, hinge;
        bool mirrored;
    } cases[] = {
        {kElemWindow, 0, 1, 0, 0, 0, true},  {kElemWindow, 1, 1, 1, 0, 0, false},
        {kElemDoor, 1, 0, 0, 0, 0, true},    {kElemDoor, 0, 1, 0, 1, 1, true},
        {kElemDoor, 0, 0, 1, 1, 0, false},   {kElemDoor, 1, 1, 0, 0, 1, false},
    };
    // In the fourth row, for example, the orientation bytes 0 and 1 differ, so the door is
    // mirrored although its reflected byte is 0. Swing and hinge are both stored as 1, which would
    // say not mirrored; swing is handed out as stored, so it is the hinge that must come out as 0.
    for (const Case& c : cases) {
        HostElemRecord r = Defaults(c.type);
        HostOpening& o = c.type == kElemDoor ? r.door : r.window;
        o.ownerGuid = wall.header.guid;
        o.orientation[0] = c.first;
        o.orientation[1] = c.second;
        o.reflected = c.reflected;
        o.swingToInterior = c.swing;
        o.hingeAtStart = c.hinge;
        const HostElemRecord created = Create(r);
        HostElemRecord served{};
        served.header.guid = created.header.guid;
        ASSERT_EQ(Call<GetElementFn>(kSlotGetElement, &served), kOk);
        // The record filled in by the create and the one served by a get must agree. The cast
        // gives both pointers the same type, without which the list's element type could not be
        // deduced.
        for (const HostElemRecord* record : {&created, static_cast<const HostElemRecord*>(&served)}) {
            const HostOpening& got = c.type == kElemDoor ? record->door : record->window;
            EXPECT_EQ(got.reflected != 0, c.mirrored);
            EXPECT_EQ(got.swingToInterior, c.swing);
            if (c.type == kElemDoor)
                EXPECT_EQ((got.hingeAtStart != 0) != (got.swingToInterior != 0), c.mirrored);
        }
    }
}

TEST_F(ElementTest, OpeningsAreListedInTheirWallAndGoWithIt) {
    HostElemRecord wall = Create(Defaults(kElemWall));
    HostElemRecord window = Defaults(kElemWindow);
    EXPECT_EQ(Call<CreateElementFn>(kSlotCreateElement, &window, static_cast<const HostElemMemo*>(nullptr)),
              kErrBadParameter)
        << "a window needs its wall";
    window.window.ownerGuid = wall.header.guid;
    window = Create(window);
    HostElemRecord door = Defaults(kElemDoor);
    door.door.ownerGuid = wall.header.guid;
    door = Create(door);

    // The wall is read again because the record from its creation is older than its openings and
    // lacks the linked flags.
    HostElemRecord again{};
    again.header.guid = wall.header.guid;
    ASSERT_EQ(Call<GetElementFn>(kSlotGetElement, &again), kOk);
    EXPECT_EQ(again.wall.hasLinkedA, 1);
    EXPECT_EQ(again.wall.hasLinkedB, 1);
    HostElemMemo memo{};
    ASSERT_EQ(Call<GetElemMemoFn>(kSlotGetElemMemo, static_cast<const HostGuid*>(&wall.header.guid), &memo), kOk);
    // 16 bytes are one guid, so this slot lists the window and not the door.
    ASSERT_EQ(host::BlockSize(memo[kMemoLinkedA]), 16);
    EXPECT_TRUE(host::SameGuid(*reinterpret_cast<HostGuid*>(*memo[kMemoLinkedA]), window.header.guid));
    Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);

    // Openings stand on their wall's story, wherever the wall goes.
    project().stories.push_back(host::Story{1, project().nextStoryId++, "First", 3.0, 3.0});
    HostElemRecord up = again;
    up.header.story = 1;
    HostElemRecord storyMask{};
    std::memset(&storyMask.header.story, 0xFF, sizeof storyMask.header.story);
    ASSERT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &up, static_cast<const HostElemRecord*>(&storyMask),
                                    static_cast<const HostElemMemo*>(nullptr)),
              kOk);
    EXPECT_EQ(project().FindElement(window.header.guid)->Record().header.story, 1);
    // The opposite direction: sending the window back to story 0 is accepted, yet the record
    // returns with story 1, since the wall decides.
    HostElemRecord down = window;
    down.header.story = 0;
    ASSERT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &down, static_cast<const HostElemRecord*>(&storyMask),
                                    static_cast<const HostElemMemo*>(nullptr)),
              kOk);
    EXPECT_EQ(down.header.story, 1);

    // The link between the two openings is there for the delete below, which must also clear links
    // whose ends disappear with the wall.
    ASSERT_EQ(Call<CreateLinkFn>(kSlotCreateLink, static_cast<const HostGuid*>(&door.header.guid),
                                 static_cast<const HostGuid*>(&window.header.guid), int32_t(3)),
              kOk);
    // The wall alone is named; its window and door have to go without being listed.
    HostHandle headers = Headers({wall.header});
    ASSERT_EQ(Call<DeleteElementsFn>(kSlotDeleteElements, headers, int32_t(1)), kOk);
    host::FreeBlock(headers);
    EXPECT_EQ(project().FindElement(window.header.guid), nullptr);
    EXPECT_EQ(project().FindElement(door.header.guid), nullptr);
    EXPECT_TRUE(project().links.empty());
    // A deleted element's index answers kErrDeleted, unlike an index that was never given out,
    // which answers kErrNotFound.
    HostElemRecord gone{};
    gone.header.typeId = kElemWall;
    gone.header.index = 1;
    EXPECT_EQ(Call<GetElementFn>(kSlotGetElement, &gone), kErrDeleted);
    EXPECT_EQ(Call<GetElemCountFn>(kSlotGetElemCount, kElemWall), 1) << "indices stay until the project is saved";
}

TEST_F(ElementTest, ParameterChangesReplaceTheParametersOfEachElement) {
    HostElemRecord object = Create(Defaults(kElemObject));
    HostLibPartParam param{};
    std::strcpy(param.name, "A");
    param.type = 2;
    param.number = 2.5;
    HostElemMemo memo{};
    memo[kMemoParams] = host::NewBlockFrom(&param, sizeof param);
    HostHandle headers = Headers({object.header});
    ASSERT_EQ(Call<ChangeElemParamsFn>(kSlotChangeElemParams, headers, int32_t(1),
                                       static_cast<const HostElemMemo*>(&memo)),
              kOk);
    // The service updates the headers inside the caller's block, so the new stamp is read from
    // there. This pointer is valid until the block is freed.
    auto* back = reinterpret_cast<HostElemHeader*>(*headers);
    EXPECT_GT(back->modStamp, object.header.modStamp);
    EXPECT_EQ(back->hasMemo, 1);
    host::FreeBlock(headers);
    Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);
    const host::Element* stored = project().FindElement(object.header.guid);
    ASSERT_EQ(stored->memo.params.size(), 1u);
    EXPECT_DOUBLE_EQ(stored->memo.params[0].Number(), 2.5);
}

// A number that is not finite has no place in the project file: the host refuses an element, a change or
// parameters that hold one, in the record or in the memo, and the element stays as it was.
TEST_F(ElementTest, NumbersThatAreNotFiniteAreRefusedAndChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    HostElemRecord wall = Create(Defaults(kElemWall));
    const HostElemRecord before = wall;

    HostElemRecord bad = Defaults(kElemWall);
    bad.wall.end[1] = inf;
    EXPECT_EQ(Call<CreateElementFn>(kSlotCreateElement, &bad, static_cast<const HostElemMemo*>(nullptr)),
              kErrNotFinite);
    bad = wall;
    bad.wall.height = nan;
    EXPECT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &bad, static_cast<const HostElemRecord*>(nullptr),
                                    static_cast<const HostElemMemo*>(nullptr)),
              kErrNotFinite);

    struct MemoCase {
        const char* name;
        int slot;
        std::vector<double> doubles; // the slot's bytes as doubles
    };
    // The bad number is never the first in its block, so a check of the leading value alone would
    // miss it. In the coordinates it is the x of the third point.
    const MemoCase memos[] = {
        {"coords", kMemoCoords, {0, 0, 1, 1, nan, 2}},
        {"arcs", kMemoArcs, {0, -inf}},
        {"meshLevels", kMemoMeshLevels, {1, inf}},
    };
    for (const MemoCase& c : memos) {
        SCOPED_TRACE(c.name);
        HostElemMemo memo{};
        memo[c.slot] = host::NewBlockFrom(c.doubles.data(), c.doubles.size() * sizeof(double));
        HostElemRecord slab = Defaults(kElemSlab);
        EXPECT_EQ(Call<CreateElementFn>(kSlotCreateElement, &slab, static_cast<const HostElemMemo*>(&memo)),
                  kErrNotFinite);
        // The record is the wall as it already stands, so the memo is the sole reason for the
        // refusal.
        HostElemRecord change = wall;
        EXPECT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &change, static_cast<const HostElemRecord*>(nullptr),
                                        static_cast<const HostElemMemo*>(&memo)),
                  kErrNotFinite);
        Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);
    }

    HostElemRecord object = Create(Defaults(kElemObject));
    HostLibPartParam param{};
    std::strcpy(param.name, "A");
    param.type = 2;
    param.number = nan;
    HostElemMemo memo{};
    memo[kMemoParams] = host::NewBlockFrom(&param, sizeof param);
    HostHandle headers = Headers({object.header});
    EXPECT_EQ(Call<ChangeElemParamsFn>(kSlotChangeElemParams, headers, int32_t(1),
                                       static_cast<const HostElemMemo*>(&memo)),
              kErrNotFinite);
    HostElemRecord placed = Defaults(kElemObject);
    EXPECT_EQ(Call<CreateElementFn>(kSlotCreateElement, &placed, static_cast<const HostElemMemo*>(&memo)),
              kErrNotFinite);
    host::FreeBlock(headers);
    Call<DisposeMemoFn>(kSlotDisposeMemo, &memo);

    EXPECT_EQ(Call<GetElemCountFn>(kSlotGetElemCount, kElemWall), 1);
    // Deleted elements stay in the count until the project is saved, so zero means that no slab
    // was added at all, not even for a moment.
    EXPECT_EQ(Call<GetElemCountFn>(kSlotGetElemCount, kElemSlab), 0);
    const host::Element* stored = project().FindElement(wall.header.guid);
    const HostElemRecord kept = stored->RecordCopy();
    // The comparison covers the header as well, so a refused change must not advance the
    // modification stamp either.
    EXPECT_EQ(std::memcmp(&kept, &before, sizeof before), 0);
    EXPECT_TRUE(stored->memo.Empty());
    EXPECT_TRUE(project().FindElement(object.header.guid)->memo.params.empty());
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(ElementTest, SelectionAndFilters) {
    HostElemRecord a = Create(Defaults(kElemColumn));
    HostElemRecord b = Create(Defaults(kElemZone));
    HostSelectionItem item{};
    item.guid = b.header.guid;
    ASSERT_EQ(Call<SelectElementsFn>(kSlotSelectElements, static_cast<const HostSelectionItem*>(&item), int32_t(1),
                                     int32_t(0)),
              kOk);
    HostSelectionInfo info{};
    HostHandle items = nullptr;
    ASSERT_EQ(Call<GetSelectionFn>(kSlotGetSelection, &info, &items), kOk);
    EXPECT_EQ(info.count, 1);
    EXPECT_EQ(reinterpret_cast<HostSelectionItem*>(*items)[0].kind, 33);
    host::FreeBlock(items);

    EXPECT_EQ(Call<ElementFilterFn>(kSlotElementFilter, kElemColumn, a.header.index, int32_t(0x04)), 0);
    // 0x07 includes both bits tested singly here: 0x04, which the unselected column has just
    // failed, and 0x01, which this zone fails once its layer is hidden. The selected zone on a
    // visible layer passes all of them together.
    EXPECT_EQ(Call<ElementFilterFn>(kSlotElementFilter, kElemZone, b.header.index, int32_t(0x07)), 1);
    project().FindAttribute(kAttrLayer, 1)->record.layer.flags = kLayerHidden;
    EXPECT_EQ(Call<ElementFilterFn>(kSlotElementFilter, kElemZone, b.header.index, int32_t(0x01)), 0);

    HostGuid stranger = host::NewGuidValue();
    item.guid = stranger;
    EXPECT_EQ(Call<SelectElementsFn>(kSlotSelectElements, static_cast<const HostSelectionItem*>(&item), int32_t(1),
                                     int32_t(1)),
              kErrNotFound);
    // The refused call left the selection as it was, with the zone still in it.
    EXPECT_EQ(project().selection.size(), 1u);
}

TEST_F(ElementTest, UserDataAndDefaultDataArePerElementAndPerOwner) {
    HostElemRecord wall = Create(Defaults(kElemWall));
    HostElemUserDataRecord ud{};
    ud.guid = wall.header.guid;
    // An element without user data is no error: the call succeeds with a null handle. Add-on data
    // on defaults behaves differently and answers kErrNotFound.
    ASSERT_EQ(Call<ElemUserDataFn>(kSlotGetElemUserData, &ud), kOk);
    EXPECT_EQ(ud.data, nullptr);
    ud.version = 100;
    ud.platformSign = kPlatformSignWin;
    ud.flags = 10;
    ud.data = host::NewBlockFrom(std::string(52, 'h'));
    ASSERT_EQ(Call<ElemUserDataFn>(kSlotSetElemUserData, &ud), kOk);
    // The block is freed before the data is read back, so the host must have kept its own copy.
    // The read then names the wall by type and index instead of by guid.
    host::FreeBlock(ud.data);
    HostElemUserDataRecord back{};
    back.elemType = kElemWall;
    back.elemIndex = 1;
    ASSERT_EQ(Call<ElemUserDataFn>(kSlotGetElemUserData, &back), kOk);
    EXPECT_EQ(back.version, 100);
    EXPECT_EQ(host::BlockBytes(back.data), std::string(52, 'h'));
    host::FreeBlock(back.data);

    // The developer and local ids stay zero, as they do in the later read. The record with ids 1
    // and 2 stands for another owner, who must not see this data.
    HostDefaultDataRecord mine{};
    mine.version = 1;
    mine.flags = 8;
    HostHandle data = host::NewBlockFrom(std::string("mine"));
    ASSERT_EQ(Call<DefaultAddOnDataFn>(kSlotSetDefaultAddOnData, kElemZone, int32_t(0), &mine, &data), kOk);
    host::FreeBlock(data);
    HostDefaultDataRecord other{};
    other.developerId = 1;
    other.localId = 2;
    HostHandle none = nullptr;
    EXPECT_EQ(Call<DefaultAddOnDataFn>(kSlotGetDefaultAddOnData, kElemZone, int32_t(0), &other, &none), kErrNotFound);
    int32_t clone = 0;
    ASSERT_EQ(Call<CloneElemDefaultFn>(kSlotCloneElemDefault, kElemZone, int32_t(0), &clone), kOk);
    EXPECT_EQ(clone, 2);
    HostDefaultDataRecord read{};
    HostHandle got = nullptr;
    // The cloned default brings the add-on data along, although nothing was set under its number.
    ASSERT_EQ(Call<DefaultAddOnDataFn>(kSlotGetDefaultAddOnData, kElemZone, clone, &read, &got), kOk);
    EXPECT_EQ(host::BlockBytes(got), "mine");
    EXPECT_EQ(read.flags, 8);
    host::FreeBlock(got);
    EXPECT_EQ(Call<DefaultAddOnDataFn>(kSlotGetDefaultAddOnData, kElemZone, int32_t(3), &read, &got), kErrNotFound);
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(ElementTest, LinksSolidLinksAndEdits) {
    HostElemRecord beam = Defaults(kElemBeam);
    beam.beam.end[0] = 6.0;
    beam = Create(beam);
    HostElemRecord slab = Create(Defaults(kElemSlab));
    const HostGuid* b = &beam.header.guid;
    const HostGuid* s = &slab.header.guid;
    ASSERT_EQ(Call<CreateLinkFn>(kSlotCreateLink, b, s, int32_t(1)), kOk);
    ASSERT_EQ(Call<CreateLinkFn>(kSlotCreateLink, b, s, int32_t(5)), kOk);
    int32_t flags = 0;
    ASSERT_EQ(Call<GetLinkFlagsFn>(kSlotGetLinkFlags, b, s, &flags), kOk);
    EXPECT_EQ(flags, 5);
    // A link has a direction: the one from beam to slab is not found when asked for from slab to
    // beam.
    EXPECT_EQ(Call<GetLinkFlagsFn>(kSlotGetLinkFlags, s, b, &flags), kErrNotFound);
    HostHandle linked = nullptr;
    ASSERT_EQ(Call<GetLinkedElementsFn>(kSlotGetLinkedElements, b, &linked), kOk);
    // One item, although the link was created twice: the second call updated the existing link.
    EXPECT_EQ(host::BlockSize(linked), int32_t(sizeof(HostLinkItem)));
    host::FreeBlock(linked);
    EXPECT_EQ(Call<DeleteLinkFn>(kSlotDeleteLink, b, s), kOk);
    EXPECT_EQ(Call<DeleteLinkFn>(kSlotDeleteLink, b, s), kErrNotFound);

    ASSERT_EQ(Call<CreateSolidLinkFn>(kSlotCreateSolidLink, s, b, int32_t(2), int32_t(0)), kOk);
    HostHandle ops = nullptr;
    ASSERT_EQ(Call<GetSolidLinksFn>(kSlotGetSolidLinkOperators, s, &ops), kOk);
    EXPECT_TRUE(host::SameGuid(*reinterpret_cast<HostGuid*>(*ops), *b));
    host::FreeBlock(ops);

    // The first point picks what to stretch and the second says where it goes. (6, 0) is the
    // beam's end, which moves to (7.5, 1); the later pair starts at (3, 3), which is neither end
    // of the beam, and is refused.
    HostEditPair stretch{{6.0, 0.0}, {7.5, 1.0}};
    HostHandle headers = Headers({beam.header});
    ASSERT_EQ(Call<ElementEditFn>(kSlotElementEdit, MakeCode("STRE"), headers, int32_t(1),
                                  static_cast<const void*>(&stretch)),
              kOk);
    EXPECT_DOUBLE_EQ(project().FindElement(beam.header.guid)->Record().beam.end[0], 7.5);
    HostEditPair nowhere{{3.0, 3.0}, {0.0, 0.0}};
    EXPECT_EQ(Call<ElementEditFn>(kSlotElementEdit, MakeCode("STRE"), headers, int32_t(1),
                                  static_cast<const void*>(&nowhere)),
              kErrBadParameter);
    // The code decides what the untyped pointer must point to: a move reads a plain offset of two
    // doubles where a stretch reads a pair of points.
    double shift[2] = {1.0, 2.0};
    ASSERT_EQ(Call<ElementEditFn>(kSlotElementEdit, MakeCode("MOVE"), headers, int32_t(1),
                                  static_cast<const void*>(shift)),
              kOk);
    EXPECT_DOUBLE_EQ(project().FindElement(beam.header.guid)->Record().beam.begin[1], 2.0);
    host::FreeBlock(headers);

    HostGuid viaId{};
    ASSERT_EQ(Call<GuidFromElemIdFn>(kSlotGuidFromElemId, kElemSlab, int32_t(1), &viaId), kOk);
    EXPECT_EQ(Call<ElemIdFromGuidFn>(kSlotElemIdFromGuid, static_cast<const HostGuid*>(&viaId)), 1);
}

// A new wall that begins inside another wall's thickness starts at that wall's reference line, whichever
// walls came before, and finds it where the other wall stands now: after it was moved and after it was changed.
TEST_F(ElementTest, ANewWallBeginningInsideAnotherStartsAtItsLineWhereverThatWallNowStands) {
    auto wallFrom = [&](double x0, double y0, double x1, double y1) {
        HostElemRecord w = Defaults(kElemWall); // 0.3 thick, on its centre line
        w.wall.begin[0] = x0;
        w.wall.begin[1] = y0;
        w.wall.end[0] = x1;
        w.wall.end[1] = y1;
        return w;
    };
    for (int k = 0; k < 40; ++k) // walls elsewhere, filed before the one that matters
        Create(wallFrom(100.0 + 10 * k, 50.0, 105.0 + 10 * k, 50.0));
    HostElemRecord base = Create(wallFrom(0, 0, 10, 0));
    // The wall reaches 0.15 to either side of its line. A start at y = 0.1 is inside and is pulled
    // to 0, while 0.5 is outside and stays.
    EXPECT_DOUBLE_EQ(Create(wallFrom(5, 0.1, 5, 4)).wall.begin[1], 0.0) << "joined to the base's line";
    EXPECT_DOUBLE_EQ(Create(wallFrom(5, 0.5, 5, 4)).wall.begin[1], 0.5) << "outside its thickness: as drawn";

    double shift[2] = {0.0, 20.0};
    HostHandle headers = Headers({base.header});
    ASSERT_EQ(Call<ElementEditFn>(kSlotElementEdit, MakeCode("MOVE"), headers, int32_t(1),
                                  static_cast<const void*>(shift)),
              kOk);
    host::FreeBlock(headers);
    EXPECT_DOUBLE_EQ(Create(wallFrom(5, 20.1, 5, 24)).wall.begin[1], 20.0) << "found where it was moved";
    // x = 6 keeps clear of the walls just made at x = 5, which reach to 5.15, so nothing but a
    // stale position of the base could move this start.
    EXPECT_DOUBLE_EQ(Create(wallFrom(6, 0.1, 6, 4)).wall.begin[1], 0.1) << "no longer where it was";

    // The record is read afresh because base still holds the position from before the move. With a
    // null mask the whole record is written, and the old one would put the wall back at y = 0.
    HostElemRecord thicker = project().FindElement(base.header.guid)->Record();
    thicker.wall.thickness = 2.0;
    ASSERT_EQ(Call<ChangeElementFn>(kSlotChangeElement, &thicker, static_cast<const HostElemRecord*>(nullptr),
                                    static_cast<const HostElemMemo*>(nullptr)),
              kOk);
    // Half of the new thickness is 1.0, so a start 0.9 from the line at y = 20 now joins; with the
    // old 0.15 it would have stayed at 20.9.
    EXPECT_DOUBLE_EQ(Create(wallFrom(7, 20.9, 7, 24)).wall.begin[1], 20.0) << "inside its new thickness";
}

} // namespace
