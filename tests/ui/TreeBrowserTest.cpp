// The IFC tree browser run modally on a small tree: collector folders of the main tree, the attribute panel's
// rows, storing and read-only texts, membership by drag and drop, the property panel with its viewers, and the
// dialog kit's tree-node removal.
#include "UiFixture.h"

#include "psets/CXAttribute.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PsetConstants.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeState.h"
#include "tree/TreeConstants.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ModulData.h"
#include "shell/Progress.h"
#include "ui/AttributeEditor.h"
#include "ui/IfcTreeDialog.h"
#include "ui/PropertyPanel.h"
#include "ui/PropertyViewers.h"
#include "ui/UiConstants.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace ui::treedlg;

class TreeBrowserTest : public UiTest {
protected:
    // Project > site > building > storey with two walls, a door and a fastener; a zone under the zones folder
    // and a space on the storey.
    void SetUp() override {
        tree_.reset(CreateBriselTree(nullptr));
        ASSERT_NE(tree_, nullptr);
        int32_t containment = tree_->FindNodeByType(tree::kNodeContainment, 0);
        int32_t project = tree_->AddNode(tree::kNodeProject, containment, true, nullptr, 0, "Project")->me;
        int32_t site = tree_->AddNode(tree::kNodeSite, project, true, nullptr, 0, "Site")->me;
        int32_t building = tree_->AddNode(tree::kNodeBuilding, site, true, nullptr, 0, "Building")->me;
        storey_ = tree_->AddNode(tree::kNodeStorey, building, false, nullptr, 0, "Storey")->me;
        wall_ = tree_->AddNode(tree::kNodeWall, storey_, false, nullptr, 0, "Wall A")->me;
        tree_->AddNode(tree::kNodeWall, storey_, false, nullptr, 0, "Wall B");
        tree_->AddNode(tree::kNodeDoor, storey_, false, nullptr, 0, "Door");
        tree_->AddNode(tree::kNodeFastener, storey_, false, nullptr, 0, "Bolt");
        space_ = tree_->AddNode(tree::kNodeSpace, storey_, false, nullptr, 0, "Room")->me;
        zone_ = tree_->AddNode(tree::kNodeZone, tree_->FindNodeByType(tree::kNodeZones, 0), false, nullptr, 0,
                               "Zone")->me;
    }

    // Runs the browser modally with the actions; answers the dialog that ran.
    const host::Dialog& Run(std::vector<host::DialogAction> actions) {
        Script(kModalDialog, std::move(actions));
        browser_ = std::make_unique<ui::CXIfcTreeDialog>(tree_.get());
        browser_->Open(true);
        return *Runs(kModalDialog).back();
    }
    // The entry of the main tree (or another tree view) with the text, 0 when none.
    static int32_t EntryOf(const host::Dialog& d, const std::string& text, int32_t after = 0,
                           int32_t tree = kMainTree) {
        for (int32_t e = after + 1; e <= d.EntryCount(tree); ++e)
            if (d.Entry(tree, e) == text)
                return e;
        return 0;
    }
    // The entry of the main tree whose text holds the part.
    static int32_t EntryWith(const host::Dialog& d, const std::string& part) {
        for (int32_t e = 1; e <= d.EntryCount(kMainTree); ++e)
            if (d.Entry(kMainTree, e).find(part) != std::string::npos)
                return e;
        return 0;
    }
    // The first "Attributes" entry below an entry.
    static int32_t AttributesOf(const host::Dialog& d, int32_t entry) {
        for (int32_t e = entry + 1; e <= d.EntryCount(kMainTree); ++e)
            if (d.TreeParent(kMainTree, e) == entry && d.Entry(kMainTree, e) == "Attributes")
                return e;
        return 0;
    }
    static host::DialogAction Drag(int32_t item, int32_t from, int32_t to) {
        host::DialogAction a{host::DialogAction::Kind::Drag, item, {}, from, 0};
        a.target = to;
        return a;
    }
    IFCRealObjectNode* Node(int32_t index) { return tree_->NodeAt(index); }

    std::unique_ptr<CXIfcBriselTree> tree_;
    std::unique_ptr<ui::CXIfcTreeDialog> browser_;
    int32_t storey_ = -1, wall_ = -1, space_ = -1, zone_ = -1;
};

TEST_F(TreeBrowserTest, ElementsGoUnderOneCollectorPerEntityAndAFastenersCollectorHasNoLabel) {
    const host::Dialog& d = Run({Click(kCancel)});
    int32_t storey = EntryOf(d, "Storey");
    ASSERT_GT(storey, 0);
    int32_t walls = EntryOf(d, "Walls");
    int32_t doors = EntryOf(d, "Doors");
    ASSERT_GT(walls, 0);
    ASSERT_GT(doors, 0);
    EXPECT_EQ(d.TreeParent(kMainTree, walls), storey);
    EXPECT_EQ(EntryOf(d, "Walls", walls), 0) << "one collector for both walls";
    EXPECT_EQ(d.TreeParent(kMainTree, EntryOf(d, "Wall A ( IfcWall )")), walls);
    EXPECT_EQ(d.TreeParent(kMainTree, EntryOf(d, "Wall B ( IfcWall )")), walls);
    EXPECT_EQ(d.TreeParent(kMainTree, EntryOf(d, "Door ( IfcDoor )")), doors);
    int32_t bolt = EntryOf(d, "Bolt ( IfcFastener )");
    ASSERT_GT(bolt, 0);
    int32_t collector = d.TreeParent(kMainTree, bolt);
    EXPECT_NE(collector, storey);
    EXPECT_EQ(d.Entry(kMainTree, collector), "");
}

TEST_F(TreeBrowserTest, AnOptionalAttributeShowsItsValueOnlyWhenSwitchedOnAndStoringOffKeepsTheText) {
    CXAttribute* name = Node(wall_)->Attributes().FindByKey(tree::kKeyName);
    ASSERT_NE(name, nullptr);
    name->SetTextC("kept");
    name->isSet = 0;
    // The entry numbers come from a first run.
    const host::Dialog& first = Run({Click(kCancel)});
    int32_t attributes = AttributesOf(first, EntryOf(first, "Wall A ( IfcWall )"));
    ASSERT_GT(attributes, 0);
    // Scroll bar 16; GlobalId: label 17, value 18; Name: box 19, label 20, value 21.
    const host::Dialog& d = Run({Select(kMainTree, attributes), Check(19, true), Check(19, false), Click(kOk)});
    EXPECT_EQ(d.ItemCount(), 16) << "the panel's rows are removed when it commits; its scroll bar stays";
    EXPECT_EQ(name->isSet, 0);
    EXPECT_STREQ(name->value.GetText(), "kept");
}

TEST_F(TreeBrowserTest, TheAttributePanelStoresANewNameAndRenamesTheNodesEntries) {
    const host::Dialog& first = Run({Click(kCancel)});
    int32_t attributes = AttributesOf(first, EntryOf(first, "Wall A ( IfcWall )"));
    ASSERT_GT(attributes, 0);
    const host::Dialog& d =
        Run({Select(kMainTree, attributes), Check(19, true), Text(21, "North wall"), Text(18, "changed"),
             Select(kMainTree, 1)});
    EXPECT_STREQ(Node(wall_)->GetName().GetText(), "North wall");
    // Every view of the browser that shows the wall shows its new label.
    EXPECT_GT(EntryOf(d, "North wall ( IfcWall )"), 0);
    EXPECT_GT(EntryOf(d, "North wall ( IfcWall )", 0, kSecondTree), 0);
    // The GlobalId is read-only: its edit sprang back and was not stored.
    EXPECT_STRNE(Node(wall_)->Attributes().FindByKey(tree::kKeyGlobalId)->value.GetText(), "changed");
}

// A node with more attribute rows than the frame holds: the scroll bar shows, and scrolling by one moves every
// shown row up by one row's height. An enumeration whose stored entry is out of range shows its first entry.
TEST_F(TreeBrowserTest, TheAttributePanelScrollsItsRowsAndShowsAnUnknownEntryAsTheFirst) {
    CXAttributeSet& attributes = Node(space_)->Attributes();
    CXAttribute* enumeration = nullptr;
    for (int32_t i = 0; i < attributes.GetCount() && !enumeration; ++i)
        if (attributes.GetAt(i)->kind == psets::kAttrKindEnumeration)
            enumeration = attributes.GetAt(i);
    ASSERT_NE(enumeration, nullptr) << "a space has an enumerated attribute";
    for (const char* stored : {"0", "99"}) {
        SCOPED_TRACE(stored);
        enumeration->SetTextC(stored);
        enumeration->isSet = 1;
        const host::Dialog& first = Run({Click(kCancel)});
        int32_t entry = AttributesOf(first, EntryWith(first, "Room ( IfcSpace )"));
        ASSERT_GT(entry, 0);
        ui::CXIfcTreeDialog browser(tree_.get());
        browser.Open(false);
        host::Dialog& d = *const_cast<host::Dialog*>(Runs(kModelessDialog).back());
        // A frame of four rows.
        d.Resize(kFrame, d.Item(kFrame).width, ui::attrpanel::kFrameMargin + 4 * ui::attrpanel::kRowHeight);
        d.Select(kMainTree, entry);
        d.Deliver(host::DialogEvent{host::DialogEventKind::Change, kMainTree});
        int32_t popup = 0;
        std::vector<int32_t> labels;
        for (int32_t item = kSecondTree + 6; item <= d.ItemCount(); ++item) {
            if (d.KindOf(item) == host::ItemKind::Popup && popup == 0)
                popup = item;
            if (d.KindOf(item) == host::ItemKind::Text)
                labels.push_back(item);
        }
        ASSERT_GT(popup, 0);
        EXPECT_EQ(d.Selected(popup), 1);
        const int32_t scrollBar = kSecondTree + 6;
        ASSERT_EQ(d.KindOf(scrollBar), host::ItemKind::ScrollBar);
        const host::DialogItem& frame = d.Item(kFrame);
        const int32_t fit = (frame.height - ui::attrpanel::kFrameMargin) / ui::attrpanel::kRowHeight;
        ASSERT_GT(int32_t(labels.size()), fit) << "more rows than the frame holds";
        EXPECT_TRUE(d.Item(scrollBar).visible);
        const int32_t top0 = d.Item(labels[0]).top, top1 = d.Item(labels[1]).top;
        EXPECT_EQ(top1 - top0, ui::attrpanel::kRowHeight);
        EXPECT_FALSE(d.Item(labels[size_t(fit)]).visible);
        d.SetNumber(scrollBar, 1);
        d.Deliver(host::DialogEvent{host::DialogEventKind::Change, scrollBar});
        EXPECT_FALSE(d.Item(labels[0]).visible);
        EXPECT_EQ(d.Item(labels[1]).top, top0);
        EXPECT_TRUE(d.Item(labels[size_t(fit)]).visible);
        browser.Close();
    }
}

TEST_F(TreeBrowserTest, ASpaceDroppedOnAZoneBecomesItsMemberWithAReferenceEntry) {
    const host::Dialog& first = Run({Click(kCancel)});
    int32_t room = EntryWith(first, "IfcSpace");
    int32_t zone = EntryWith(first, "IfcZone");
    ASSERT_GT(room, 0);
    ASSERT_GT(zone, 0);
    // A wall is refused by the zone while it hovers: no drop follows.
    int32_t wall = EntryOf(first, "Wall A ( IfcWall )");
    const host::Dialog& d = Run({Drag(kMainTree, wall, zone), Drag(kMainTree, room, zone), Click(kCancel)});
    ASSERT_EQ(Node(zone_)->GetMemberCount(), 1);
    EXPECT_EQ(Node(zone_)->GetMember(0), space_);
    int32_t reference = EntryOf(d, Node(space_)->GetName().GetText());
    ASSERT_GT(reference, 0);
    EXPECT_EQ(d.TreeParent(kMainTree, reference), zone);
}

// A stair made of no host element takes a floor slab of its storey as its landing; a roof slab hovers as a slab
// but the drop leaves it where it was.
TEST_F(TreeBrowserTest, AFloorSlabDroppedOnAStairBecomesItsLandingAndARoofSlabStays) {
    ASSERT_FALSE(host().CurrentProject().stories.empty());
    GUID story{};
    story.data1 = uint32_t(host().CurrentProject().stories.front().id);
    ASSERT_TRUE(Node(storey_)->AddHostElementRef(story, 0, 0));
    auto* stair = Node(tree_->AddNode(tree::kNodeStair, storey_, false, nullptr, 0, "Stair")->me);
    auto* floor = Node(tree_->AddNode(tree::kNodeSlab, storey_, false, nullptr, 0, "Floor")->me);
    auto* roof = Node(tree_->AddNode(tree::kNodeSlab, storey_, false, nullptr, 0, "Roof")->me);
    constexpr int32_t kPredefinedType = 29;
    ASSERT_TRUE(floor->SetAttributeText(kPredefinedType, "1"));
    ASSERT_TRUE(roof->SetAttributeText(kPredefinedType, "2"));
    const host::Dialog& first = Run({Click(kCancel)});
    const int32_t stairEntry = EntryWith(first, "Stair ( IfcStair )");
    const int32_t roofEntry = EntryWith(first, "Roof ( IfcSlab )");
    ASSERT_GT(stairEntry, 0);
    ASSERT_GT(roofEntry, 0);
    Run({Drag(kMainTree, roofEntry, stairEntry), Click(kCancel)});
    EXPECT_EQ(TreeParentOf(*tree_, *roof), Node(storey_));
    EXPECT_TRUE(roof->AttributeTextEquals(kPredefinedType, "2"));
    const host::Dialog& again = Run({Click(kCancel)});
    Run({Drag(kMainTree, EntryWith(again, "Floor ( IfcSlab )"), EntryWith(again, "Stair ( IfcStair )")),
         Click(kCancel)});
    EXPECT_EQ(TreeParentOf(*tree_, *floor), static_cast<IFCTreeNode*>(stair));
    EXPECT_TRUE(floor->AttributeTextEquals(kPredefinedType, "3"));
}

// A wall of a building other than the one the tree's spatial structure runs through stands outside it: its panel
// opens read-only. The walls of the structure's storey stay editable.
TEST_F(TreeBrowserTest, ANodeOutsideTheSpatialStructureOpensItsPanelReadOnly) {
    const int32_t site = tree_->FindNodeByType(tree::kNodeSite, 0);
    const int32_t annex = tree_->AddNode(tree::kNodeBuilding, site, true, nullptr, 0, "Annex")->me;
    const int32_t annexStorey = tree_->AddNode(tree::kNodeStorey, annex, false, nullptr, 0, "Annex storey")->me;
    tree_->AddNode(tree::kNodeWall, annexStorey, false, nullptr, 0, "Annex wall");
    const host::Dialog& first = Run({Click(kCancel)});
    struct Case {
        const char* wall;
        bool readOnly;
    };
    for (const Case& k : {Case{"Wall A ( IfcWall )", false}, Case{"Annex wall ( IfcWall )", true}}) {
        SCOPED_TRACE(k.wall);
        const int32_t entry = AttributesOf(first, EntryWith(first, k.wall));
        ASSERT_GT(entry, 0);
        ui::CXIfcTreeDialog browser(tree_.get());
        browser.Open(false);
        host::Dialog& d = *const_cast<host::Dialog*>(Runs(kModelessDialog).back());
        d.Select(kMainTree, entry);
        d.Deliver(host::DialogEvent{host::DialogEventKind::Change, kMainTree});
        // Scroll bar 16; GlobalId: label 17, value 18; Name: box 19, label 20, value 21.
        ASSERT_GE(d.ItemCount(), 21);
        EXPECT_EQ(d.Item(20).enabled, !k.readOnly);
        EXPECT_EQ(d.Item(19).enabled, !k.readOnly);
        browser.Close();
    }
}

TEST_F(TreeBrowserTest, DeletingAReferenceUnderAZoneRemovesTheMember) {
    const host::Dialog& first = Run({Click(kCancel)});
    int32_t room = EntryWith(first, "IfcSpace");
    int32_t zone = EntryWith(first, "IfcZone");
    // The drop appends the reference entry after the entries the first run listed.
    int32_t reference = first.EntryCount(kMainTree) + 1;
    const host::Dialog& d = Run({Drag(kMainTree, room, zone), Select(kMainTree, reference), Click(kDelete), Click(kCancel)});
    for (int32_t i = 0; i < Node(zone_)->GetMemberCount(); ++i)
        EXPECT_NE(Node(zone_)->GetMember(i), space_);
    EXPECT_EQ(d.EntryCount(kMainTree), first.EntryCount(kMainTree)) << "the reference entry is gone";
}

TEST_F(TreeBrowserTest, OpeningTheModelessBrowserTwiceKeepsOneDialog) {
    ui::CXIfcTreeDialog browser(tree_.get());
    EXPECT_FALSE(browser.Open(false));
    EXPECT_TRUE(browser.IsOpen());
    EXPECT_TRUE(browser.Open(false));
    EXPECT_EQ(Runs(kModelessDialog).size(), 1u);
    EXPECT_TRUE(browser.Close());
    EXPECT_FALSE(browser.IsOpen());
}

// The layout menu: the trees with the panel at the dialog's own size, the trees alone narrower by the panel, and a
// bar of 150 x 35 with OK that cannot be resized; the layout chosen comes back when the browser opens again.
TEST_F(TreeBrowserTest, TheLayoutMenuCollapsesTheDialogAndTheLayoutIsKept) {
    auto choose = [](host::Dialog& d, int32_t entry) {
        d.Select(kLayoutMenu, entry);
        d.Deliver(host::DialogEvent{host::DialogEventKind::Change, kLayoutMenu});
    };
    auto frameIs = [](const host::Dialog& d, int32_t width, int32_t height, bool resizable) {
        EXPECT_EQ(d.Frame().width, width);
        EXPECT_EQ(d.Frame().height, height);
        EXPECT_EQ(d.Frame().minWidth, resizable ? d.Frame().minWidth : width);
        EXPECT_EQ(d.Frame().resizable, resizable);
    };
    {
        ui::CXIfcTreeDialog browser(tree_.get());
        browser.Open(false);
        host::Dialog& d = *const_cast<host::Dialog*>(Runs(kModelessDialog).back());
        frameIs(d, 800, 384, true);
        EXPECT_EQ(d.Item(kOk).top, 345);
        const int32_t narrower = 800 - (d.Item(kFrame).width + ui::treedlg::kPanelMargin);
        choose(d, 2);
        frameIs(d, narrower, 384, true);
        EXPECT_EQ(d.Frame().minWidth, narrower);
        choose(d, 3);
        frameIs(d, 150, 35, false);
        EXPECT_EQ(d.Item(kOk).top, 5);
        EXPECT_FALSE(d.Item(kTreesMenu).visible);
        choose(d, 1);
        frameIs(d, 800, 384, true);
        EXPECT_EQ(d.Item(kOk).top, 345);
        EXPECT_TRUE(d.Item(kTreesMenu).visible);
        choose(d, 3);
        browser.Close();
    }
    EXPECT_EQ(CXIfcProjectStore::GetTreeDialogValue(), ui::treedlg::kLayoutCollapsed);
    ui::CXIfcTreeDialog again(tree_.get());
    again.Open(false);
    const host::Dialog& d = *Runs(kModelessDialog).back();
    EXPECT_EQ(again.Layout(), ui::treedlg::kLayoutCollapsed);
    frameIs(d, 150, 35, false);
    again.Close();
}

// The tree-view menu: two trees split the height above the three button rows, the second below the first; one
// tree takes that height again. The dialog is 384 high: rows at 345, 307 and 269.
TEST_F(TreeBrowserTest, TheTreeViewMenuSplitsTheHeightBetweenTheTrees) {
    ui::CXIfcTreeDialog browser(tree_.get());
    browser.Open(false);
    host::Dialog& d = *const_cast<host::Dialog*>(Runs(kModelessDialog).back());
    auto choose = [&](int32_t entry) {
        d.Select(kTreesMenu, entry);
        d.Deliver(host::DialogEvent{host::DialogEventKind::Change, kTreesMenu});
    };
    EXPECT_EQ(d.Item(kMainTree).height, 269 - 50);
    choose(2);
    EXPECT_TRUE(d.Item(kSecondTree).visible);
    EXPECT_EQ(d.Item(kMainTree).height, (269 - 65) / 2);
    EXPECT_EQ(d.Item(kSecondTree).top, (269 - 65) / 2 + 50);
    EXPECT_EQ(d.Item(kSecondTree).height, (269 - 65) / 2);
    choose(1);
    EXPECT_FALSE(d.Item(kSecondTree).visible);
    EXPECT_EQ(d.Item(kMainTree).height, 269 - 50);
    browser.Close();
}

// Select in Tree looks only at elements the tree holds nodes of: a plan selection of a line alone is warned about
// as no selection.
TEST_F(TreeBrowserTest, SelectInTreeWithOnlyALineSelectedWarnsThatNothingIsSelected) {
    host::Element line;
    line.Record() = host::BuiltInDefault(hostkit::kElemLine);
    host().CurrentProject().selection = {host().CurrentProject().AddElement(std::move(line)).Record().header.guid};
    Run({Click(kSelectInTree), Click(kCancel)});
    const auto alerts = interaction().EventsOf("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].value, hostkit::kAlertWarning);
}

// Show on plan goes to the story where the selection can be seen: the first element's story for an element node,
// the story itself for a storey node.
TEST_F(TreeBrowserTest, ShowOnPlanMakesTheStoryOfTheNodeCurrent) {
    host::Project& project = host().CurrentProject();
    ASSERT_FALSE(project.stories.empty());
    host::Story upper = project.stories.back();
    upper.index = int16_t(upper.index + 1);
    upper.id = int16_t(upper.id + 100);
    upper.name = "Upper";
    project.stories.push_back(upper);
    host::Element wall;
    wall.Record() = host::BuiltInDefault(hostkit::kElemWall);
    wall.Record().header.story = upper.index;
    const hostkit::HostGuid wallGuid = project.AddElement(std::move(wall)).Record().header.guid;
    ASSERT_TRUE(Node(wall_)->AddHostElementRef(wallGuid, hostkit::kElemWall, 0));
    GUID lower{};
    lower.data1 = uint32_t(project.stories.front().id);
    ASSERT_TRUE(Node(storey_)->AddHostElementRef(lower, 0, 0));
    project.currentStory = project.stories.front().index;

    const host::Dialog& first = Run({Click(kCancel)});
    const int32_t wallEntry = EntryWith(first, "Wall A"), storeyEntry = EntryWith(first, "Storey");
    ASSERT_GT(wallEntry, 0);
    ASSERT_GT(storeyEntry, 0);
    Run({Select(kMainTree, wallEntry), Click(kShowOnPlan), Click(kCancel)});
    EXPECT_EQ(project.currentStory, upper.index);
    ASSERT_EQ(project.selection.size(), 1u);
    EXPECT_EQ(std::memcmp(&project.selection[0], &wallGuid, sizeof wallGuid), 0);
    project.currentStory = upper.index;
    Run({Select(kMainTree, storeyEntry), Click(kShowOnPlan), Click(kCancel)});
    EXPECT_EQ(project.currentStory, project.stories.front().index);
}

TEST_F(TreeBrowserTest, ABrowserThatGoesClosesItsOpenModelessDialog) {
    {
        ui::CXIfcTreeDialog browser(tree_.get());
        browser.Open(false);
        ASSERT_TRUE(Runs(kModelessDialog).back()->IsOpen());
    }
    EXPECT_FALSE(Runs(kModelessDialog).back()->IsOpen());
    EXPECT_EQ(kit().Pump(), 0) << "no dialog is left to call the handler that went";
}

TEST_F(TreeBrowserTest, OkSavesTheTreeAndCancelDoesNot) {
    Run({Click(kCancel)});
    EXPECT_TRUE(host().CurrentProject().moduleData.empty());
    Run({Click(kOk)});
    EXPECT_FALSE(host().CurrentProject().moduleData.empty());
}

// After an import the browser's tree is the one the run has just stored: the browser lets go of the tree it held
// and reads the project's on its first use, in a progress window that moves through the nodes (a large model's
// tree takes seconds to read); a command that ends after the import never reads it.
TEST_F(TreeBrowserTest, AfterAnImportTheTreeIsReadFromTheProjectOnItsFirstUseWithProgress) {
    for (int i = 0; i < 3 * tree::kNodesPerProgressStep; ++i)
        tree_->AddNode(tree::kNodeWall, storey_, false, nullptr, 0, "Imported wall");
    ASSERT_TRUE(tree_->SaveToProject(false));
    const int32_t stored = tree_->Table().GetSize();

    std::unique_ptr<CXIfcBriselTree> held(CreateBriselTree(nullptr));
    ASSERT_NE(held, nullptr);
    held->AddNode(tree::kNodeProject, held->FindNodeByType(tree::kNodeContainment, 0), true, nullptr, 0, "Before");
    held->SetLoaded(true);
    ui::CXIfcTreeDialog browser(held.get());
    interaction().Clear();
    browser.LoadTreeFromProjectOnUse();
    EXPECT_FALSE(held->IsLoaded());
    EXPECT_LT(held->FindNodeByType(tree::kNodeProject, 0), 0) << "the tree held before the import is let go";
    EXPECT_TRUE(interaction().EventsOf("progress-open").empty()) << "nothing is read before the tree is used";

    ASSERT_EQ(browser.ProjectTree(false), held.get());
    EXPECT_TRUE(held->IsLoaded());
    EXPECT_EQ(held->Table().GetSize(), stored);
    EXPECT_GE(held->FindNodeByType(tree::kNodeStorey, 0), 0);
    // The phase starts again once the record tells how many nodes there are.
    const auto phases = interaction().EventsOf("progress-phase");
    ASSERT_FALSE(phases.empty());
    for (const auto& phase : phases)
        EXPECT_EQ(phase.text, ui::kPhaseReadTree);
    const auto values = interaction().EventsOf("progress-value");
    ASSERT_GE(values.size(), 4u) << "a step per block of nodes";
    EXPECT_EQ(values.back().value, 100);
    EXPECT_EQ(interaction().EventsOf("progress-close").size(), 1u);

    interaction().Clear();
    ASSERT_EQ(browser.ProjectTree(false), held.get());
    EXPECT_TRUE(interaction().EventsOf("progress-open").empty()) << "a tree read once is not read again";
}

// Storing a large tree moves the bar through the nodes written and then through the record's move into the
// project's block, piece by piece, to the phase's end: a model tree of hundreds of megabytes takes seconds to move.
TEST_F(TreeBrowserTest, StoringALargeTreeMovesTheBarThroughTheStoreToItsEnd) {
    for (int i = 0; i < 3 * tree::kNodesPerProgressStep; ++i)
        tree_->AddNode(tree::kNodeWall, storey_, false, nullptr, 0, "Imported wall");
    ASSERT_TRUE(tree_->SaveToProject(false)); // the block holds an old tree, as after the import's first store
    CXProgress progress(IFCXString("Conversion"));
    ASSERT_TRUE(progress.IsOpen());
    ASSERT_EQ(progress.Start(CXString("Model tree"), 1), 1);
    interaction().Clear();
    ASSERT_TRUE(tree_->SaveToProject(false, &progress));
    const int32_t nodeSteps = (tree_->Table().GetSize() - 1) / tree::kNodesPerProgressStep;
    // The nodes are walked twice, once to count the record's bytes and once to write them: both walks step, and
    // so does each piece of the record's room between them.
    EXPECT_EQ(progress.GetMaximum(), 2 * nodeSteps + tree::kReservePieces + 1 + CXModulData::kMoveTicks);
    EXPECT_EQ(progress.GetValue(), progress.GetMaximum());
    const auto values = interaction().EventsOf("progress-value");
    EXPECT_EQ(values.size(), size_t(1 + progress.GetMaximum())) << "the phase's start, then one call per step";
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back().value, 100);
}

// OK brings the site export in line with the tree: a tree with a site cannot go out without one, a tree without
// a site has none to export. Any other choice stays.
TEST_F(TreeBrowserTest, OkAlignsTheSiteExportWithTheTreesSite) {
    struct Case {
        bool withSite;
        int32_t stored, expected;
    };
    for (const Case& c : {Case{true, 0, 1}, Case{true, 3, 3}, Case{false, 3, 0}, Case{false, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "site " << c.withSite << ", stored " << c.stored);
        if (!c.withSite)
            tree_->RemoveNode(tree_->NodeRecordAt(tree_->FindNodeByType(tree::kNodeSite, 0)), false, false);
        ASSERT_EQ(tree_->FindNodeByType(tree::kNodeSite, 0) >= 0, c.withSite);
        CXIfcOptions::Get()->SetInt(ifcopt::kOffSiteExport, c.stored);
        CXIfcOptions::Get()->Save();
        Run({Click(kCancel)});
        EXPECT_EQ(CXIfcOptions::Get()->GetInt(ifcopt::kOffSiteExport), c.stored) << "Cancel changes nothing";
        Run({Click(kOk)});
        FreeIfcOptions();
        EXPECT_EQ(CXIfcOptions::Get()->GetInt(ifcopt::kOffSiteExport), c.expected) << "the saved options";
    }
}

TEST(DialogKitTreeNodes, RemovingANodeTakesItsDescendantsAndRenumbersTheRest) {
    host::DialogDescription description;
    description.id = 1;
    description.items.push_back({host::ItemKind::TreeView, "", 0, {}});
    host::Dialog d(description);
    int32_t a = d.AppendTreeNode(1, 0, "a");
    int32_t b = d.AppendTreeNode(1, a, "b");
    int32_t c = d.AppendTreeNode(1, 0, "c");
    d.AppendTreeNode(1, b, "d");
    int32_t e = d.AppendTreeNode(1, c, "e");
    d.Select(1, e);
    ASSERT_TRUE(d.DeleteTreeNode(1, b));
    ASSERT_EQ(d.EntryCount(1), 3);
    EXPECT_EQ(d.Entry(1, 2), "c");
    EXPECT_EQ(d.Entry(1, 3), "e");
    EXPECT_EQ(d.TreeParent(1, 3), 2);
    EXPECT_EQ(d.Selected(1), 3);
    EXPECT_FALSE(d.DeleteTreeNode(1, 9));
    // Items of the description cannot be removed; appended ones can.
    EXPECT_FALSE(d.RemoveItemsFrom(1));
    int32_t added = d.AppendItem(host::ItemKind::EditText, "");
    EXPECT_EQ(added, 2);
    EXPECT_TRUE(d.RemoveItemsFrom(added));
    EXPECT_EQ(d.ItemCount(), 1);
}

} // namespace

namespace {

// A handler made of a lambda.
class PanelHandler : public ui::DialogHandler {
public:
    explicit PanelHandler(std::function<int32_t(ui::DialogRef, int32_t, int32_t)> f) : f_(std::move(f)) {}
    int32_t HandleEvent(ui::DialogRef d, int32_t event, int32_t item) override { return f_(d, event, item); }

private:
    std::function<int32_t(ui::DialogRef, int32_t, int32_t)> f_;
};

CXPropertySingleValue* Single(const char* name, const char* type, const char* value) {
    CXPropertySingleValue* p = CXPropertySetFactory::CreateSingleValue(name, type, false, true, value);
    p->SetHasValue(true);
    p->SetValueText(value);
    return p;
}

class PropertyPanelTest : public TreeBrowserTest {
protected:
    void SetUp() override {
        TreeBrowserTest::SetUp();
        auto* set = new CXPropertySet("Test");
        logical_ = Single("Logical", "IfcLogical", "3");
        width_ = Single("Width", "IfcLengthMeasure", "2.5");
        set->AddProperty(logical_);
        set->AddProperty(width_);
        auto* complex = CXPropertySetFactory::CreateComplex("Parts", false);
        complex->AddProperty(Single("Inner", "IfcLabel", "x"));
        set->AddProperty(complex);
        set->AddProperty(Single("Slope", "IfcCompoundPlaneAngleMeasure", "1"));
        ASSERT_TRUE(Node(wall_)->AddPropertySetIfNew(set));
    }
    CXPropertySingleValue* logical_ = nullptr;
    CXPropertySingleValue* width_ = nullptr;
};

TEST_F(PropertyPanelTest, EditsOfTheSetsRowsAreStoredWhenTheSelectionMoves) {
    const host::Dialog& first = Run({Click(kCancel)});
    int32_t wall = EntryOf(first, "Wall A ( IfcWall )");
    int32_t set = 0;
    for (int32_t e = wall + 1; e <= first.EntryCount(kMainTree) && !set; ++e)
        if (first.Entry(kMainTree, e) == "Test")
            set = e;
    ASSERT_GT(set, 0);
    // Scroll bar 16; Logical: separator 17, box 18, name 19, "Value" 20, pop-up 21; Width: 22 to 26; the complex
    // property has no row; Slope: 27 to 30 without a value item.
    const host::Dialog& d = Run({Select(kMainTree, set), Select(21, 2), Check(23, false), Select(kMainTree, 1)});
    EXPECT_STREQ(logical_->value.GetText().GetText(), "2");
    EXPECT_FALSE(width_->GetHasValue());
    EXPECT_TRUE(width_->value.GetText().IsEmpty());
    EXPECT_EQ(width_->value.GetDataType().GetText(), std::string("IfcLengthMeasure"));
    EXPECT_EQ(d.ItemCount(), 15) << "the panel's items go when it closes";
}

// Rows taller than the frame: the scroll bar shows, and moving it to 1 hides the first row and lays the rest out
// from the top.
TEST_F(PropertyPanelTest, TheScrollBarHidesTheRowsAboveItsValue) {
    PanelHandler handler([&](ui::DialogRef d, int32_t event, int32_t) -> int32_t {
        if (event != ui::kEventOpen)
            return 0;
        const host::Dialog& shown = *kit().LastDialog();
        ui::CXPropertyPanel panel(d.Handle(), kFrame);
        panel.ShowPropertySet(Node(wall_), false, 0, "Test");
        // Scroll bar 16; Logical: separator 17 to pop-up 21; Width: separator 22 to 26.
        const int32_t scrollBar = 16, logicalName = 19, widthSeparator = 22;
        const int32_t firstTop = shown.Item(17).top, rowHeight = shown.Item(widthSeparator).top - firstTop;
        EXPECT_GT(rowHeight, 0);
        EXPECT_FALSE(shown.Item(scrollBar).visible) << "every row fits the frame";
        // A frame with room for one row.
        d.Resize(kFrame, shown.Item(kFrame).width, ui::proppanel::kFrameMargin + rowHeight + 1);
        panel.Layout(true);
        EXPECT_TRUE(shown.Item(scrollBar).visible);
        EXPECT_TRUE(shown.Item(logicalName).visible);
        EXPECT_FALSE(shown.Item(widthSeparator).visible);
        d.SetNumber(scrollBar, 1);
        panel.ScrollBarChanged(scrollBar);
        EXPECT_FALSE(shown.Item(logicalName).visible);
        EXPECT_TRUE(shown.Item(widthSeparator).visible);
        EXPECT_EQ(shown.Item(widthSeparator).top, firstTop);
        EXPECT_TRUE(shown.Item(scrollBar).visible);
        panel.Close();
        return 0;
    });
    ui::RunModalDialog(kModalDialog, handler);
}

TEST_F(PropertyPanelTest, ShowingAMissingSetAgainAndAgainKeepsOneScrollBar) {
    int32_t counts[3] = {0, 0, 0};
    PanelHandler handler([&](ui::DialogRef d, int32_t event, int32_t) -> int32_t {
        if (event != ui::kEventOpen)
            return 0;
        ui::CXPropertyPanel panel(d.Handle(), kFrame);
        for (int32_t& count : counts) {
            panel.ShowPropertySet(Node(wall_), false, 0, "Missing");
            count = d.ItemCount();
        }
        EXPECT_EQ(d.GetText(kFrame), "Properties: Wall A-Missing");
        panel.ShowPropertySet(Node(wall_), true, 0, "Test");
        EXPECT_EQ(panel.ViewerCount(), 3) << "complex properties get no row";
        EXPECT_EQ(d.ItemCount(), counts[0] + 14);
        EXPECT_FALSE(d.IsEnabled(19)) << "a disabled panel disables the names";
        EXPECT_TRUE(d.IsEnabled(21)) << "and leaves the values enabled";
        EXPECT_EQ(d.Selected(21), 3) << "a logical \"3\" shows TRUE";
        EXPECT_EQ(d.Entry(21, 3), "TRUE");
        panel.Close();
        EXPECT_EQ(d.ItemCount(), 15);
        return 0;
    });
    ui::RunModalDialog(kModalDialog, handler);
    EXPECT_EQ(counts[0], 16);
    EXPECT_EQ(counts[1], counts[0]);
    EXPECT_EQ(counts[2], counts[0]);
}


// Rows whose edits must not reach the property: a read-only value, an enumeration the registry does not know and
// bounds of text. Their items count from the dialog's last item: separator, On/Off box, name, then their own.
class PropertyViewersTest : public UiTest {};

TEST_F(PropertyViewersTest, ReadOnlyUnknownEnumerationsAndTextBoundsKeepTheProperty) {
    std::unique_ptr<CXPropertySingleValue> fixed(
        CXPropertySetFactory::CreateSingleValue("Fixed", "IfcLabel", true, true, "kept"));
    std::unique_ptr<CXPropertyEnumValue> unknown(
        CXPropertySetFactory::CreateEnumValue("Status", "PEnum_NoSuchEnumeration", false, true));
    std::unique_ptr<CXPropertyBoundedValue> letters(
        CXPropertySetFactory::CreateBoundedValue("Range", "IfcLabel", false, true));
    std::unique_ptr<CXPropertyBoundedValue> counts(
        CXPropertySetFactory::CreateBoundedValue("Count", "IfcInteger", false, true));
    for (CXPropertyBoundedValue* bounded : {letters.get(), counts.get()}) {
        CXPropertyValue lower, upper;
        lower.SetDataType(bounded->lower.GetDataType().GetText());
        upper.SetDataType(bounded->lower.GetDataType().GetText());
        lower.SetText(bounded == letters.get() ? "a" : "1");
        upper.SetText(bounded == letters.get() ? "z" : "9");
        bounded->SetLowerBound(lower);
        bounded->SetUpperBound(upper);
    }
    PanelHandler handler([&](ui::DialogRef d, int32_t event, int32_t) -> int32_t {
        if (event != ui::kEventOpen)
            return 0;
        int32_t base = d.ItemCount();
        auto fixedRow = ui::CreateViewer(fixed.get(), d.Handle());
        EXPECT_TRUE(fixedRow->CreateItems(0, 0));
        d.SetChecked(base + 2, false);
        d.SetText(base + 5, "changed");
        EXPECT_TRUE(fixedRow->StoreValue());

        base = d.ItemCount();
        auto unknownRow = ui::CreateViewer(unknown.get(), d.Handle());
        EXPECT_FALSE(unknownRow->CreateItems(0, 0));
        EXPECT_EQ(d.ItemCount(), base + 4) << "no pop-up without the enumeration's items";

        for (CXPropertyBoundedValue* bounded : {letters.get(), counts.get()}) {
            base = d.ItemCount();
            auto row = ui::CreateViewer(bounded, d.Handle());
            EXPECT_TRUE(row->CreateItems(0, 0));
            d.SetText(base + 4, "b");   // lower value item
            d.SetText(base + 5, "y");
            d.SetNumber(base + 4, 2);
            d.SetNumber(base + 5, 8);
            EXPECT_TRUE(row->StoreValue());
        }
        return 0;
    });
    ui::RunModalDialog(kModalDialog, handler);
    EXPECT_STREQ(fixed->value.GetText().GetText(), "kept");
    EXPECT_TRUE(fixed->HasValue()) << "the On/Off box of a read-only property is not taken either";
    EXPECT_FALSE(unknown->HasValue());
    EXPECT_STREQ(letters->lower.GetText().GetText(), "a");
    EXPECT_STREQ(letters->upper.GetText().GetText(), "z");
    EXPECT_EQ(counts->lower.ToLong(), 2) << "number bounds are stored";
    EXPECT_EQ(counts->upper.ToLong(), 8);
}

} // namespace
