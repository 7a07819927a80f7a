// Element notifications, the change queue, project events, wake-up and the menu.
#include "ShellSession.h"

#include "shell/CXIfcProjectStore.h"
#include "shell/ElemEventQueue.h"
#include "hostlayer/HostLayer.h"
#include "shell/ShellState.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hostkit;

namespace {

// Drives a started shell session with element notifications, project events and menu commands, and
// checks the change queue, the fake tree, the session's log and the report. Notifications and the
// Enqueue calls only fill the queue; its entries reach the tree's nodes when a menu command
// flushes it, for which the tests use Menu(8). Some tests skip the queue and call
// ApplyModifiedEvent directly. The queue, the tree viewer holder and gShellFlags are reached
// through free functions and a global, not through the session object, so each test sets them up
// only after its session has started.
GUID Guid(uint32_t n) {
    GUID g{};
    g.data1 = n;
    return g;
}

// A session whose notifications are on (after a menu command) with a tree that holds nodes.
struct Following : ShellSession {
    // The checks here are EXPECT because an ASSERT returns from its function, which a constructor
    // does not allow. The log is emptied last, so a test that compares the whole log sees only
    // what it caused itself.
    Following() {
        EXPECT_TRUE(Start());
        Menu(8);
        log.clear();
    }
};

TEST(Notifications, TypesOutsideTheRangeAreIgnoredZonesQueued) {
    Following s;
    GUID g = Guid(5);
    s.Notify(kNoteModified, 11, 0, g);
    EXPECT_EQ(QueuedElemEventCount(), 0);
    // Type 17 is queued although the lower type 11 was not, so the accepted types are not one
    // unbroken range.
    s.Notify(kNoteModified, 17, 0, g);
    EXPECT_EQ(QueuedElemEventCount(), 1);
    s.Notify(kNoteCreated, 1, 0, g);
    // The observer and the new-element handler both hear a creation.
    EXPECT_EQ(QueuedElemEventCount(), 3);
    // The same kind of call would otherwise add an entry; while the busy flag is set it is
    // dropped, and the count stays at 3.
    gShellFlags.busy = true;
    s.Notify(kNoteModified, 1, 0, g);
    EXPECT_EQ(QueuedElemEventCount(), 3);
}

TEST(Notifications, EndOfChangesClearsTheMarkOnlyAfterChanges) {
    Following s;
    FakeTree* tree = s.Tree();
    ASSERT_NE(tree, nullptr);
    // No change came before this one, so the mark stays set.
    s.Notify(kNoteEndOfChanges, 1, 0, GUID{});
    EXPECT_TRUE(tree->synchronised);
    s.Notify(kNoteCreated, 1, 0, Guid(1));
    s.Notify(kNoteEndOfChanges, 1, 0, GUID{});
    EXPECT_FALSE(tree->synchronised);
    // Set again by hand so that the last end of changes has a mark it could clear. The
    // modification and the deletion do not make it do so, and the creation above no longer counts,
    // as its own end of changes has used it up.
    tree->synchronised = true;
    s.Notify(kNoteModified, 1, 0, Guid(1));
    s.Notify(kNoteDeleted, 1, 0, Guid(1));
    s.Notify(kNoteEndOfChanges, 1, 0, GUID{});
    EXPECT_TRUE(tree->synchronised);
}

TEST(ChangeQueue, FlushRefreshesOnceAndAppliesInOrder) {
    Following s;
    FakeTree* tree = s.Tree();
    GUID wall = AddElement(s.Host(), kElemWall);
    // The fake tree records a notified node by its position in this list, so the wall is 1 and the
    // unrelated first node is 0.
    tree->nodes = {Guid(99), wall};
    tree->synchronised = false;
    EnqueueModified(kElemWall, wall);
    // A second entry for the same wall is kept, not merged: the wall's node is notified twice,
    // hence {1, 1}. The created column has no node here and adds nothing to that list.
    EnqueueModified(kElemWall, wall);
    EnqueueCreated(kElemColumn, Guid(7));
    s.Menu(8);
    // One refresh serves all three entries. Its flag is 1 here, while menu item 2 refreshes with
    // 0.
    EXPECT_EQ(tree->refreshes, 1);
    EXPECT_EQ(tree->lastRefreshFlag, 1);
    EXPECT_EQ(tree->notified, (std::vector<int32_t>{1, 1}));
    EXPECT_FALSE(HasElemEventQueue());
}

// Nodes that take any element's IFC data and count what reached them.
class CountingNodes : public services::LeastModelTreeNodes {
public:
    int copies = 0;
    bool EnsureTree() override { return true; }
    // Whatever GUID is asked for counts as found, so a created element is never turned away for
    // want of a node.
    services::ElemTreeNode* FindNodeByGuid(const HostGuid&) override { return Marker(); }
    services::ElemTreeNode* CreateNodeForElement(int32_t, int32_t, int32_t) override { return Marker(); }
    // The increment comes before the comparison, so the first call already returns true and each
    // call reports success.
    bool CopyFrom(services::ElemTreeNode*, services::ElemTreeNode*) override { return ++copies > 0; }
    // Gives a non-null address to stand for a node. There is no node object behind it, so it may
    // be compared and passed on but never dereferenced.
    static services::ElemTreeNode* Marker() {
        static char place;
        return reinterpret_cast<services::ElemTreeNode*>(&place);
    }
};

// Hands out its own counting nodes by reference. The member is public so that a test can read the
// count after the flush.
class CountingTree : public services::LeastModelTree {
public:
    services::ModelTreeNodes& Nodes() override { return nodes; }
    CountingNodes nodes;
};

TEST(ChangeQueue, CreatedElementGivesItsStoredIfcDataToItsNode) {
    Following s;
    CountingTree model;
    // Declared after the model and the session, so it is destroyed before both and never refers to
    // a model that is gone.
    services::ScopedService<services::ModelTree> installed(model);
    GUID column = AddElement(s.Host(), kElemColumn);
    host::Element* e = s.Host().CurrentProject().FindElement(column);
    e->userData.present = true;
    e->userData.version = 1; // the add-on's stream of the element's IFC data
    e->userData.platformSign = kPlatformSignWin;
    e->userData.bytes = "data";
    // This second column has no stored data. Two creations are queued but only the first has
    // something to copy, so the count ends at 1.
    GUID bare = AddElement(s.Host(), kElemColumn);
    EnqueueCreated(kElemColumn, column);
    EnqueueCreated(kElemColumn, bare);
    s.Menu(8);
    EXPECT_EQ(model.nodes.copies, 1);
}

TEST(ChangeQueue, EmptyQueueIsDeletedWithoutRefresh) {
    Following s;
    // The flush test starts from the same unsynchronised tree and gets one refresh; here there are
    // no entries left, and the menu command must leave the count at 0.
    s.Tree()->synchronised = false;
    EnqueueCreated(1, Guid(1));
    // A queue that exists but holds nothing: only its deletion happens.
    DeleteElemEvents();
    EXPECT_FALSE(HasElemEventQueue());
    s.Menu(8);
    EXPECT_EQ(s.Tree()->refreshes, 0);
}

TEST(ChangeQueue, ModifiedWallNotifiesItsLinkedElements) {
    Following s;
    FakeTree* tree = s.Tree();
    GUID window = AddElement(s.Host(), kElemWindow);
    GUID door = AddElement(s.Host(), kElemDoor);
    host::Element wall;
    wall.Record().header.typeId = kElemWall;
    wall.Record().wall.hasLinkedA = 1;
    wall.Record().wall.hasLinkedB = 1;
    // The slot holds the raw bytes of one GUID. The length is given explicitly because those bytes
    // may contain zeros, at which a plain C string would end.
    wall.memo.slots[kMemoLinkedA] = std::string(reinterpret_cast<const char*>(&window), sizeof window);
    wall.memo.slots[kMemoLinkedB] = std::string(reinterpret_cast<const char*>(&door), sizeof door);
    // The wall is moved into the project, so its GUID is read from the element that AddElement
    // returns and not from the local variable.
    GUID wallGuid = s.Host().CurrentProject().AddElement(std::move(wall)).Record().header.guid;
    tree->nodes = {wallGuid, window, door};
    // Reading the wall's memo may take host handles; the same count afterwards shows that each one
    // was given back.
    int before = s.Host().LiveHandleCount();
    EXPECT_EQ(ApplyModifiedEvent(kElemWall, wallGuid), kOk);
    // With wall, window and door at 0, 1 and 2, the order {1, 2, 0} means that the linked elements
    // are notified first, A before B, and the wall itself last.
    EXPECT_EQ(tree->notified, (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(s.Host().LiveHandleCount(), before);
    // A failed read still notifies the node found by GUID.
    tree->notified.clear();
    tree->nodes = {Guid(42)};
    EXPECT_NE(ApplyModifiedEvent(kElemWall, Guid(42)), kOk);
    EXPECT_EQ(tree->notified, (std::vector<int32_t>{0}));
    DeleteTreeViewerHolder();
    // The same wall succeeded above; without a holder there is no tree to notify, and the call
    // fails.
    EXPECT_EQ(ApplyModifiedEvent(kElemWall, wallGuid), kErrGeneral);
}

TEST(ProjectEvents, CloseSwitchesOffAndNewWakesOnlyWithThePreference) {
    Following s;
    // The number of attached observers tells the two states apart: 14 while following, none while
    // asleep.
    ASSERT_EQ(s.Record().observers.size(), 14u);
    s.Event(kEventClose);
    EXPECT_TRUE(s.Record().observers.empty());
    EXPECT_EQ(TreeViewerHolder(), nullptr);
    EXPECT_TRUE(s.Logged("side-file-0"));
    // Event 1 without the preference leaves the add-on asleep; with it, it follows again.
    s.Event(kEventNewProject);
    EXPECT_TRUE(s.Record().observers.empty());
    s.Host().Prefs().Set(1, "IFC\\IFC_2x2", "WakeUpMode", 1);
    s.Event(kEventNewProject);
    EXPECT_EQ(s.Record().observers.size(), 14u);
    EXPECT_TRUE(s.Logged("holder-load"));
}

TEST(ProjectEvents, WakeUpPreferenceIsCreatedWhenMissing) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // Start alone writes the preference, without a menu command. Comparing with an optional tells
    // a stored 0 from a missing value, and 0 is the setting that leaves the add-on asleep on a new
    // project.
    EXPECT_EQ(s.Host().Prefs().Get(1, "IFC\\IFC_2x2", "WakeUpMode"), std::optional<int32_t>(0));
}

TEST(ProjectEvents, OpenLoadsTheTreeWhenTheProjectHasModuleData) {
    Following s;
    s.Event(kEventOpen);
    // Without module data the open still makes the project store, but loads no tree.
    EXPECT_NE(CXIfcProjectStore::Current(), nullptr);
    EXPECT_FALSE(s.Logged("holder-load"));
    // Module data is keyed by the add-on's developer and local ids together; data under another
    // pair would not count as its own.
    s.Host().CurrentProject().moduleData[{s.Record().developerId, s.Record().localId}].bytes = "abcd";
    s.log.clear();
    s.Event(kEventOpen);
    // What the add-on held of the project before goes first (the host need not close it): its file state and
    // side file; the holder went with the first open, and a new one loads this project's tree.
    const std::vector<std::string> expected = {"close-file-state", "side-file-0", "side-file-1", "holder-made",
                                               "holder-load"};
    EXPECT_EQ(s.log, expected);
}

TEST(ProjectEvents, SaveStoriesSpatialAndChangeExchange) {
    Following s;
    FakeTree* tree = s.Tree();
    s.Event(kEventSave);
    // The number tells the occasions apart: saving gives 2, closing gives 0, and opening a project
    // with module data gives 1 after the old project's 0.
    EXPECT_TRUE(s.Logged("side-file-2"));
    s.Event(kEventStoriesChanged);
    EXPECT_EQ(tree->storeySyncs, 1);
    // With no building in the tree, a spatial change builds the structure and then syncs the
    // storeys too, which takes the sync count from 1 to 2.
    tree->hasBuilding = false;
    s.Event(kEventSpatialChanged);
    EXPECT_EQ(tree->spatialBuilds, 1);
    EXPECT_EQ(tree->storeySyncs, 2);
    // Any value other than the usual one will do: receiving changes may switch the database while
    // it works, but must put this one back.
    s.Host().CurrentProject().currentDatabase = 3;
    s.Event(kEventReceiveChanges);
    EXPECT_EQ(tree->conversions, (std::vector<int32_t>{1}));
    EXPECT_EQ(tree->saves, 1);
    EXPECT_EQ(s.Host().CurrentProject().currentDatabase, 3);
    s.Event(kEventSendChanges);
    // Receiving converts with 1 and sending with 0, so the list now holds both in order.
    EXPECT_EQ(tree->conversions, (std::vector<int32_t>{1, 0}));
}

TEST(Menu, ItemsRunTheirActionsInTheirSteps) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // Without a holder, item 2 only runs the common first step (which makes the holder when following).
    DeleteTreeViewerHolder();
    gShellFlags.notificationsOn = true; // as if following without a holder
    s.Menu(2);
    EXPECT_EQ(TreeViewerHolder(), nullptr);
    // With the flag off, the common first step starts following and makes the holder, which item 2
    // then opens.
    gShellFlags.notificationsOn = false;
    s.Menu(2);
    ASSERT_NE(s.Holder(), nullptr);
    EXPECT_TRUE(s.Holder()->open);
    EXPECT_EQ(s.Tree()->lastRefreshFlag, 0);

    s.log.clear();
    s.Host().UserInteraction().Clear();
    s.Menu(4);
    EXPECT_EQ(s.log, (std::vector<std::string>{"update-psets"}));
    EXPECT_NE(CXIfcProjectStore::Current(), nullptr);
    s.Menu(5);
    s.Menu(3);
    auto steps = s.Host().UserInteraction().EventsOf("step-open");
    // Three commands ran but only two opened a named step. None is left open afterwards, so each
    // opened step was also closed.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].text, "IFC_2x2:Update PSet");
    EXPECT_EQ(steps[1].text, "IFC_2x2:Associate covering");
    EXPECT_EQ(s.Host().UserInteraction().OpenCommandSteps(), 0);
    EXPECT_TRUE(s.Logged("options-dialog"));
    s.log.clear();
    s.Menu(8);
    s.Menu(10);
    EXPECT_TRUE(s.log.empty());
}

TEST(Menu, SelectionReportLinesPerElement) {
    Following s;
    GUID wall = AddElement(s.Host(), kElemWall);
    // A selected element of a type that the report does not cover; it must not produce a line.
    GUID hatch = AddElement(s.Host(), 18);
    s.Host().CurrentProject().selection = {wall, hatch};
    s.Tree()->nodes = {wall};
    s.Tree()->globalIds = {"0123456789012345678901"};
    ElemUserDataHeader header{};
    header.platformSign = kPlatformSignWin;
    header.stepId = 17;
    // Exactly 22 characters are copied, the full length of a GlobalId, with no terminator. The
    // node's id wins, so this text must not appear in the report.
    std::memcpy(header.globalId, "ignored because the no", 22); // the node has one
    host::Element* e = s.Host().CurrentProject().FindElement(wall);
    e->userData.present = true;
    e->userData.bytes.assign(reinterpret_cast<const char*>(&header), sizeof header);
    s.Host().ClearReport();
    s.Menu(1);
    std::string report = s.Host().ReportText();
    EXPECT_NE(report.find("Sel: Wall   { QV_ID:      1 }{ QV_UID: "), std::string::npos) << report;
    // The number is padded to six places, so 17 is preceded by four spaces besides the one after
    // the colon.
    EXPECT_NE(report.find("{ InstNum:     17 }{ ifcGloballyUniqueId: { 0123456789012345678901 }} ##"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Sel:", report.find("Sel:") + 1), std::string::npos); // no line for the hatch
    // Without the add-on's header the line ends in a rule.
    e->userData.present = false;
    e->userData.bytes.clear();
    s.Host().ClearReport();
    s.Menu(1);
    EXPECT_NE(s.Host().ReportText().find(" " + std::string(71, '+')), std::string::npos);
}

TEST(Menu, SelectionReportReadsTheElementsIfcHeader) {
    Following s;
    DeleteTreeViewerHolder(); // no tree: the GlobalId comes from the element's header
    s.ui.makeNoHolder = true;
    GUID slab = AddElement(s.Host(), kElemSlab);
    ElemUserDataHeader header{};
    header.platformSign = kPlatformSignWin;
    header.stepId = 4711;
    std::memcpy(header.globalId, "1234567890123456789012", 22);
    host::Element* e = s.Host().CurrentProject().FindElement(slab);
    e->userData.present = true;
    e->userData.bytes.assign(reinterpret_cast<const char*>(&header), sizeof header);
    s.Host().CurrentProject().selection = {slab};
    s.Host().ClearReport();
    s.Menu(1);
    std::string report = s.Host().ReportText();
    EXPECT_NE(report.find("Sel: Slab  "), std::string::npos) << report;
    EXPECT_NE(report.find("{ InstNum:   4711 }{ ifcGloballyUniqueId: { 1234567890123456789012 }} ##"),
              std::string::npos)
        << report;
    // A header that is too short or of no known writer is no header.
    e->userData.bytes.resize(30);
    s.Host().ClearReport();
    s.Menu(1);
    // The data is still marked as present, so it is the cut to 30 bytes alone that makes the line
    // end in the rule.
    EXPECT_NE(s.Host().ReportText().find(std::string(71, '+')), std::string::npos);
}

} // namespace
