// Guarded wrappers of the host's element, data, file and interaction services.
#include "hostlayer/HostLayer.h"
#include "support/HostedAddOn.h"

#include "hostkit/Elements.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

using namespace hostkit;

namespace {

// Checks the guarded wrappers for elements, memos, the selection, add-on data, preferences and
// command steps. The element tests put walls and openings straight into the simulated project,
// read them through HostGetElement by GUID, change them through the wrappers and read them again.
// An unchanged modStamp shows that the host was not asked to change anything, and
// elementChangeFlag must be back at 0 after a change, even a failed one. Handles that a wrapper
// gives out belong to the test, which kills them.
HostGuid AddWall(host::Host& host, double thickness) {
    host::Element e;
    e.Record().header.typeId = kElemWall;
    e.Record().wall.thickness = thickness;
    e.Record().header.layer = 1;
    e.Record().wall.height = 3.0;
    e.Record().wall.end[0] = 5.0;
    return host.CurrentProject().AddElement(std::move(e)).Record().header.guid;
}

TEST(HostServices, RealFieldsChangeOnlyWhenTheyDiffer) {
    HostedAddOn addOn;
    HostGuid guid = AddWall(addOn.Host(), 0.3);
    HostElemRecord elem{};
    elem.header.guid = guid;
    ASSERT_EQ(HostGetElement(&elem), kOk);
    // A field is addressed by its byte offset from the start of the whole record, so the offset of
    // the wall part is added to the field's offset within it.
    const size_t thickness = offsetof(HostElemRecord, wall) + offsetof(HostWall, thickness);
    const size_t height = offsetof(HostElemRecord, wall) + offsetof(HostWall, height);
    uint64_t stamp = elem.header.modStamp;
    // The difference of 1e-13 counts as equal, so the call succeeds without a change.
    RealFieldChange same[] = {{thickness, 0.3 + 1e-13}};
    EXPECT_TRUE(HostChangeRealFields(&elem, same, 1));
    HostElemRecord check{};
    check.header.guid = guid;
    ASSERT_EQ(HostGetElement(&check), kOk);
    EXPECT_EQ(check.header.modStamp, stamp); // the host was not asked
    RealFieldChange both[] = {{thickness, 0.25}, {height, 2.5}};
    EXPECT_TRUE(HostChangeRealFields(&elem, both, 2));
    ASSERT_EQ(HostGetElement(&check), kOk);
    EXPECT_DOUBLE_EQ(check.wall.thickness, 0.25);
    EXPECT_DOUBLE_EQ(check.wall.height, 2.5);
    EXPECT_DOUBLE_EQ(check.wall.end[0], 5.0);
    // Only 4 bytes of the record remain from this offset, too few for an 8-byte double, so the
    // change is refused.
    RealFieldChange outside[] = {{sizeof(HostElemRecord) - 4, 1.0}};
    EXPECT_FALSE(HostChangeRealFields(&elem, outside, 1));
    // The change flag brackets the change.
    EXPECT_EQ(addOn.Host().elementChangeFlag, 0);
}

// Windows and doors move vertically through their sill; tiny offsets and other element types change nothing.
TEST(HostServices, OpeningsMoveVertically) {
    HostedAddOn addOn;
    host::Project& p = addOn.Host().CurrentProject();
    HostGuid wallGuid = AddWall(addOn.Host(), 0.3);
    // Reads a fresh record from the host, so that the stored values can be checked apart from the
    // caller's record, which a move updates as well.
    auto fetch = [](HostGuid guid) {
        HostElemRecord elem{};
        elem.header.guid = guid;
        EXPECT_EQ(HostGetElement(&elem), kOk);
        return elem;
    };
    for (int32_t type : {kElemWindow, kElemDoor}) {
        SCOPED_TRACE(type);
        host::Element opening;
        // A door is filled in through the record's window part too, so both types run through the
        // same fields.
        opening.Record().header.typeId = type;
        opening.Record().header.layer = 1;
        opening.Record().window.ownerGuid = wallGuid;
        opening.Record().window.width = 1.0;
        opening.Record().window.height = 1.0;
        opening.Record().window.centerPosition = 2.0;
        opening.Record().window.sill = 0.9;
        HostGuid guid = p.AddElement(std::move(opening)).Record().header.guid;

        HostElemRecord elem = fetch(guid);
        const uint64_t stamp = elem.header.modStamp;
        EXPECT_TRUE(HostMoveElementVertically(&elem, 1e-13));
        EXPECT_TRUE(HostMoveElementVertically(&elem, -1e-13));
        EXPECT_EQ(fetch(guid).header.modStamp, stamp) << "the host was not asked";

        // The sill goes from 0.9 to 1.15 both in the caller's record and in the host; the position
        // along the wall stays.
        EXPECT_TRUE(HostMoveElementVertically(&elem, 0.25));
        EXPECT_DOUBLE_EQ(elem.window.sill, 1.15);
        HostElemRecord stored = fetch(guid);
        EXPECT_DOUBLE_EQ(stored.window.sill, 1.15);
        EXPECT_DOUBLE_EQ(stored.window.centerPosition, 2.0);
        // Downwards too: a negative offset is a move, not a no-op that claims success.
        EXPECT_TRUE(HostMoveElementVertically(&elem, -0.5));
        EXPECT_DOUBLE_EQ(fetch(guid).window.sill, 0.65);

        // A refused change keeps the record as the host has it.
        addOn.Host().ThrowOnNextCall(kSlotChangeElement);
        // Had the new sill been kept despite the exception, the record would show 0.75 while the
        // host still had 0.65.
        EXPECT_FALSE(HostMoveElementVertically(&elem, 0.1));
        EXPECT_DOUBLE_EQ(elem.window.sill, 0.65);
        EXPECT_DOUBLE_EQ(fetch(guid).window.sill, 0.65);
        EXPECT_EQ(addOn.Host().elementChangeFlag, 0);
    }
    HostElemRecord wall = fetch(wallGuid);
    const uint64_t wallStamp = wall.header.modStamp;
    // A wall has no sill to move, so the answer is false and its stamp stays. For an opening,
    // false means a refused change, as a tiny offset gives true.
    EXPECT_FALSE(HostMoveElementVertically(&wall, 0.5));
    EXPECT_FALSE(HostMoveElementVertically(nullptr, 0.5));
    EXPECT_EQ(fetch(wallGuid).header.modStamp, wallStamp);
}

TEST(HostServices, MemoItemsAndTheirBounds) {
    HostedAddOn addOn;
    HostElemMemo memo{};
    ASSERT_TRUE(AllocateMemoItems32(&memo, kMemoItems, 3));
    // Three items of 32 bytes make 96, and the valid indexes are 0 to 2.
    EXPECT_EQ(MemHandle::GetSize(memo[kMemoItems]), 96);
    EXPECT_NE(MemoItem32(memo[kMemoItems], 2), nullptr);
    EXPECT_EQ(MemoItem32(memo[kMemoItems], 3), nullptr);
    EXPECT_EQ(MemoItem32(memo[kMemoItems], -1), nullptr);
    EXPECT_TRUE(LockMemoSlot(&memo, kMemoItems));
    EXPECT_TRUE(UnlockMemoSlot(&memo, kMemoItems));
    // Nothing has been allocated in this slot yet, so there is nothing to lock.
    EXPECT_FALSE(LockMemoSlot(&memo, kMemoCoords));
    EXPECT_FALSE(AllocateMemoItems8(&memo, 0, 1));
    // 0x7FFFFFFF items of 8 bytes need far more than a 32-bit signed size can express, so the
    // request is refused.
    EXPECT_FALSE(AllocateMemoItems8(&memo, kMemoCoords, 0x7FFFFFFF));
    ASSERT_TRUE(AllocateMemoItems8(&memo, kMemoCoords, 4));
    // Frees the items and the coordinates together; the zero count also shows that the refused
    // allocations left no handle behind.
    HostDisposeMemo(&memo);
    EXPECT_EQ(addOn.Host().LiveHandleCount(), 0);
}

TEST(HostServices, ElementsSelectionAndOpeningStory) {
    HostedAddOn addOn;
    host::Project& p = addOn.Host().CurrentProject();
    p.stories.push_back(host::Story{1, p.nextStoryId++, "First", 3.0, 3.0});
    host::Element wall;
    wall.Record().header.typeId = kElemWall;
    wall.Record().header.story = 1;
    wall.Record().wall.end[0] = 5.0;
    wall.Record().wall.thickness = 0.3;
    wall.Record().wall.height = 3.0;
    HostGuid wallGuid = p.AddElement(std::move(wall)).Record().header.guid;
    host::Element window;
    window.Record().header.typeId = kElemWindow;
    window.Record().window.ownerGuid = wallGuid;
    window.Record().window.width = 1.0;
    window.Record().window.height = 1.0;
    window.Record().window.centerPosition = 2.0;
    HostGuid windowGuid = p.AddElement(std::move(window)).Record().header.guid;
    HostElemRecord elem{};
    elem.header.typeId = kElemWindow;
    elem.header.guid = windowGuid;
    ASSERT_EQ(HostGetElement(&elem), kOk);
    // The window was added without a story of its own; the 1 is that of the wall it belongs to.
    EXPECT_EQ(elem.header.story, 1);
    EXPECT_EQ(HostGetElemCount(kElemWindow), 1);
    EXPECT_EQ(HostGetElement(nullptr), kErrBadParameter);

    p.selection = {wallGuid};
    HostSelectionInfo info{};
    HostHandle items = nullptr;
    ASSERT_EQ(HostGetSelection(&info, &items), kOk);
    EXPECT_EQ(info.count, 1);
    MemHandle::Kill(&items);
    addOn.Host().ThrowOnNextCall(kSlotGetSelection);
    EXPECT_EQ(HostGetSelection(&info, &items), -1);
    addOn.EmptySlot(kSlotGetElemCount);
    // The project does hold a wall: 0 is the neutral answer of the emptied slot, not a real count.
    EXPECT_EQ(HostGetElemCount(kElemWall), 0);
    HostGuid none = HostGuidFromElemId(kElemWall, 999);
    EXPECT_EQ(none.data1, 0u);
    EXPECT_EQ(HostListDatabaseCount(), 0);
}

TEST(HostServices, ProjectDataSpecialLocationsAndPreferences) {
    HostedAddOn addOn;
    // With a null output the call only tells whether data is stored: false here, true once the
    // store below has succeeded.
    EXPECT_FALSE(HostReadProjectAddOnData(nullptr));
    HostHandle data = MemHandle::Allocate(3);
    std::memcpy(*data, "abc", 3);
    ASSERT_EQ(HostStoreProjectAddOnData(data), kOk);
    // Killing the handle before reading back shows that the stored data does not depend on the
    // caller's block.
    MemHandle::Kill(&data);
    EXPECT_TRUE(HostReadProjectAddOnData(nullptr));
    HostHandle read = nullptr;
    ASSERT_TRUE(HostReadProjectAddOnData(&read));
    ASSERT_EQ(MemHandle::GetSize(read), 3);
    EXPECT_EQ(std::memcmp(*read, "abc", 3), 0);
    MemHandle::Kill(&read);

    char path[8];
    EXPECT_FALSE(HostGetSpecialLocationPath(kLocAddOnData, path, sizeof path)); // no root, or too long
    int32_t value = -1;
    // The preference does not exist, so the default 0 replaces the -1 and the call still succeeds.
    // With false as the last argument the default is not saved, as the lookup below confirms.
    EXPECT_EQ(HostGetPreferenceInt(1, "IFC\\IFC_2x2", "WakeUpMode", &value, 0, false), kOk);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(addOn.Host().Prefs().Get(1, "IFC\\IFC_2x2", "WakeUpMode").has_value());
    EXPECT_EQ(HostAlert(kAlertQuestion, "Go?", nullptr, nullptr, nullptr, nullptr), 1);
    // Each opened step needs its close; the host's count of open steps must end at 0.
    EXPECT_EQ(HostOpenCommandStep("step"), kOk);
    EXPECT_EQ(HostCloseCommandStep(), kOk);
    EXPECT_EQ(addOn.Host().UserInteraction().OpenCommandSteps(), 0);
}

} // namespace
