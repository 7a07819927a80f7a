// The parameter list control on the host's dialog kit: the rows of a wall's configured property set, the editor
// of the selected row, edits written into the list and announced, the on/off and check columns, and the value
// list that takes its first value when the current one is not offered.
#include "UiFixture.h"

#include "foundation/CXStream.h"
#include "libparts/ParamListRef.h"
#include "shell/UserData.h"
#include "tree/CXAnyObjParamSet.h"
#include "ui/DialogRunner.h"
#include "ui/ParamListControl.h"
#include "ui/SettingsPage.h"
#include "ui/SettingsPanels.h"
#include "ui/UiConstants.h"
#include "hostkit/Elements.h"
#include "hostkit/StandardParts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kPage = 39901;
constexpr int32_t kPlaceholder = 3;

// A page holding only the control, as the settings page builds it on its placeholder list box.
class PageWithList final : public ui::DialogHandler, public ui::ParamListChangeObserver {
public:
    explicit PageWithList(const char* group, const char* locked = "") : group_(group), locked_(locked) {}
    int32_t HandleEvent(ui::DialogRef dialog, int32_t event, int32_t item) override {
        if (event == ui::kEventOpen) {
            control = std::make_unique<ui::CXParamListControl>(dialog, kPlaceholder, 1, 0);
            control->SetChangeObserver(this);
            observer = std::make_unique<ui::CXParamListObserver>(*control);
            libparts::ParamListRef& list = control->List();
            list.AddRowFromXml(CXString("P"), CXString("Ratio"), CXString("Real"));
            list.AddRowFromXml(CXString("P"), CXString("Grade"), CXString("String"));
            list.AddRowFromXml(CXString("P"), CXString("Done"), CXString("Boolean"));
            list.AddRowFromXml(CXString("P"), CXString("Count"), CXString("Integer"));
            for (CXTypeEnumRow& row : list.Set()->Rows())
                if (locked_ == row.name.GetText())
                    row.isReadOnly = 1;
            for (int32_t n = 0; n < list.CountGroups(); ++n)
                if (group_ == list.GetGroupName(n))
                    list.SelectGroup(n);
            observer->Refresh(&list, true);
            return 0;
        }
        if (event == ui::kEventClose) {
            // What the page shows as it closes; the items stay for the test to read.
            rows = observer->Rows();
            shown.clear();
            for (int32_t e = 1; e <= dialog.EntryCount(control->ListBox()); ++e)
                shown.push_back(dialog.Entry(control->ListBox(), e));
            return 0;
        }
        if (observer && observer->HandleEvent(event, item))
            return 0;
        return event == ui::kEventClick && (item == 1 || item == 2) ? item : 0;
    }
    void ParamListChanged(ui::CXParamListControl& changed) override {
        if (&changed == control.get())
            ++notified;
        // The values as the change reached the observer.
        libparts::ParamListRef& list = changed.List();
        double ratio = 0;
        list.GetReal(list.FindByName("Ratio"), &ratio);
        lastRatio = ratio;
    }

    std::string group_, locked_;
    std::unique_ptr<ui::CXParamListControl> control;
    std::unique_ptr<ui::CXParamListObserver> observer;
    std::vector<ui::ParamListRow> rows;
    std::vector<std::string> shown;
    int notified = 0;
    double lastRatio = 0;
};

class ParamListControlTest : public UiTest {
protected:
    void SetUp() override {
        std::filesystem::path config = CXAnyObjParamSet::ConfigurationPath();
        ASSERT_FALSE(config.empty());
        std::filesystem::create_directories(config.parent_path());
        std::ofstream(config, std::ios::binary) << R"(<?xml version="1.0"?>
<Root>
  <IfcPropertySet Name="P">
    <IfcSimpleProperty Name="Ratio" Type="IfcReal"><TypeEnum Name="1.5"/><TypeEnum Name="2.25"/></IfcSimpleProperty>
    <IfcSimpleProperty Name="Grade" Type="IfcLabel"><TypeEnum Name="A"/><TypeEnum Name="B"/></IfcSimpleProperty>
  </IfcPropertySet>
</Root>)";
        std::string error;
        ASSERT_TRUE(kit().AddDescriptionText("dialog 39901 \"Page\"\nbutton \"OK\"\nbutton \"Cancel\"\n"
                                             "listbox \"\" rect=10,10,400,160\n",
                                             error))
            << error;
    }
    static host::DialogAction Hit(int32_t item, int32_t row, int32_t column) {
        return {host::DialogAction::Kind::Hit, item, {}, row, 0.0, column};
    }
    // The control's items follow the page's three: integer, length, angle, real and text fields, check box,
    // value-list pop-up, list box.
    static constexpr int32_t kInt = 4, kReal = 7, kText = 8, kValueList = 10, kList = 11;
};

TEST_F(ParamListControlTest, RowsEditorsAndEditsOfTheSelectedRow) {
    PageWithList page("P");
    Script(kPage, {Select(kList, 4),                  // Count: the integer field
                   Text(kInt, "12"),                  // written and announced
                   Select(kList, 3),                  // Done: the check sits in column 5, no field
                   Hit(kList, 3, 5),                  // inverts the boolean
                   Hit(kList, 4, 1),                  // Count off: greyed, announced
                   Click(1)});
    ASSERT_EQ(ui::RunModalDialog(kPage, page), 1);
    const host::Dialog* dialog = Runs(kPage).back();
    ASSERT_EQ(page.rows.size(), 4u);
    EXPECT_EQ(page.shown[0], "[x]\t\tRatio\t0\t");
    EXPECT_EQ(page.shown[2], "[x]\t\tDone\tOn\t");
    EXPECT_EQ(page.shown[3], "[ ]\t\tCount\t12\t");
    EXPECT_TRUE(page.rows[3].greyed);
    EXPECT_EQ(page.notified, 3);
    // The placeholder gave its place to the list box; the editors got the value column's width.
    EXPECT_FALSE(dialog->Item(kPlaceholder).visible);
    EXPECT_EQ(dialog->Item(kList).left, 10);
    EXPECT_EQ(dialog->Item(kList).width, 400);
    const int32_t h = dialog->Item(kInt).height;
    EXPECT_EQ(dialog->Item(kInt).width, (400 + 2 - 4 * h - 5) / 2);
    // The last click selected Count again: its integer field shows its value; no other field is shown.
    EXPECT_TRUE(dialog->Item(kInt).visible);
    EXPECT_EQ(dialog->Item(kInt).number, 12);
    EXPECT_FALSE(dialog->Item(kReal).visible);
    EXPECT_FALSE(dialog->Item(kText).visible);
}

TEST_F(ParamListControlTest, ValueListTakesItsFirstValueSilentlyThenAnnouncesTheChoice) {
    PageWithList page("P");
    // Ratio starts at 0, not among 1.5 and 2.25: selecting its row takes 1.5 without a notice.
    Script(kPage, {Select(kList, 1), Select(kValueList, 2), Select(kList, 2), Click(1)});
    ASSERT_EQ(ui::RunModalDialog(kPage, page), 1);
    const host::Dialog* dialog = Runs(kPage).back();
    EXPECT_EQ(page.notified, 1);
    EXPECT_DOUBLE_EQ(page.lastRatio, 2.25);
    EXPECT_EQ(page.shown[0], "[x]\t\tRatio\t2.25\t");
    // The text row with its list shows the pop-up with the current value chosen.
    EXPECT_EQ(page.shown[1], "[x]\t\tGrade\tA\t[v]");
    EXPECT_TRUE(dialog->Item(kValueList).visible);
    EXPECT_EQ(dialog->Item(kValueList).entries, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(dialog->Selected(kValueList), 1);
    EXPECT_FALSE(dialog->Item(kReal).visible);
}

// A locked parameter's row is disabled: its on/off column ignores the click, its row shows no editor, and nothing
// is announced.
TEST_F(ParamListControlTest, ALockedParameterTakesNoClickAndShowsNoEditor) {
    PageWithList page("P", "Count");
    Script(kPage, {Hit(kList, 4, 1), Select(kList, 4), Hit(kList, 3, 1), Click(1)});
    ASSERT_EQ(ui::RunModalDialog(kPage, page), 1);
    const host::Dialog* dialog = Runs(kPage).back();
    ASSERT_EQ(page.rows.size(), 4u);
    EXPECT_FALSE(page.rows[3].enabled);
    EXPECT_FALSE(page.rows[3].greyed);
    EXPECT_EQ(page.shown[3], "\t\tCount\t0\t") << "no on/off mark on a locked row";
    EXPECT_FALSE(dialog->Item(kInt).visible);
    EXPECT_TRUE(page.control->List().IsEditable(page.control->List().FindByName("Count")));
    // The unlocked row beside it still switches off, and only that is announced.
    EXPECT_TRUE(page.rows[2].greyed);
    EXPECT_EQ(page.notified, 1);
}

TEST_F(ParamListControlTest, AnEmptyListLeavesTheListBoxEmptyAndDisabled) {
    PageWithList page("no such group");
    Script(kPage, {Click(1)});
    ASSERT_EQ(ui::RunModalDialog(kPage, page), 1);
    EXPECT_TRUE(page.rows.empty());
    EXPECT_FALSE(Runs(kPage).back()->Item(kList).enabled);
}

} // namespace

namespace {

// The settings page's tree and its "Create User Defined IFC Property" dialog over the same wall set.
class SettingsPagePiecesTest : public ParamListControlTest {};

TEST_F(SettingsPagePiecesTest, TreeListsTheGroupsAndTheDialogAddsAProperty) {
    std::string error;
    ASSERT_TRUE(kit().AddDescriptionText("dialog 39902 \"Tree\"\nbutton \"OK\"\ntree \"\"\n", error)) << error;
    libparts::ParamListRef list(1, 0);
    ASSERT_TRUE(list.IsValid());
    ASSERT_TRUE(list.AddRowFromXml(CXString("P"), CXString("Ratio"), CXString("Real")));

    // The dialog: empty names or no type keep it open; an existing set fills the set name.
    Script(ui::kCreatePropertyDialog, {Click(1), Select(4, 2), Text(8, "Colour"), Click(1), Select(10, 4), Click(1)});
    ASSERT_TRUE(ui::RunCreatePropertyDialog(&list));
    const host::Dialog* dialog = Runs(ui::kCreatePropertyDialog).back();
    EXPECT_EQ(dialog->GetText(6), "P");
    EXPECT_EQ(dialog->Item(4).entries, (std::vector<std::string>{"Pset_WallCommon", "P"}));
    EXPECT_EQ(dialog->Result(), 1);
    Script(ui::kCreatePropertyDialog, {Text(6, "Q"), Text(8, "Mark"), Select(10, 2), Click(1)});
    ASSERT_TRUE(ui::RunCreatePropertyDialog(&list));
    Script(ui::kCreatePropertyDialog, {Click(2)});
    EXPECT_FALSE(ui::RunCreatePropertyDialog(&list));

    // The tree: the set's root, the unnamed first group as "Attributes" when there is one, the named groups under
    // "Property Set".
    ui::SettingsTreeMap map;
    struct Tree final : ui::DialogHandler {
        libparts::ParamListRef* list;
        ui::SettingsTreeMap* map;
        int32_t HandleEvent(ui::DialogRef d, int32_t event, int32_t item) override {
            if (event == ui::kEventOpen)
                *map = ui::FillSettingsTree(d, 2, list);
            return event == ui::kEventClick ? item : 0;
        }
    } tree;
    tree.list = &list;
    tree.map = &map;
    Script(39902, {Click(1)});
    ASSERT_EQ(ui::RunModalDialog(39902, tree), 1);
    const host::Dialog* shown = Runs(39902).back();
    std::vector<std::string> entries;
    for (int32_t e = 1; e <= shown->EntryCount(2); ++e)
        entries.push_back(std::to_string(shown->TreeParent(2, e)) + ":" + shown->Entry(2, e));
    CXString name;
    int16_t icon = 0;
    list.GetSetName(&name, &icon);
    std::vector<std::string> expected{std::string("0:") + name.GetText()};
    const bool attributes = list.GetGroupName(0) && !*list.GetGroupName(0);
    if (attributes)
        expected.push_back("1:Attributes");
    expected.push_back("1:Property Set");
    std::vector<std::string> groups;
    for (int32_t n = attributes ? 1 : 0; n < list.CountGroups(); ++n)
        expected.push_back(std::to_string(attributes ? 3 : 2) + ":" + list.GetGroupName(n));
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(shown->Selected(2), 1);
    ASSERT_EQ(map.size(), entries.size());
    EXPECT_EQ(map[0].second, -1);
    EXPECT_EQ(map[attributes ? 2 : 1].second, -1);
    // The two added properties are in their sets.
    int32_t q = -1;
    for (int32_t n = 0; n < list.CountGroups(); ++n)
        if (std::string(list.GetGroupName(n)) == "Q")
            q = n;
    ASSERT_GE(q, 0);
    list.SelectGroup(q);
    int32_t mark = list.FindByName("Mark"), type = -1;
    ASSERT_GE(mark, 0);
    ASSERT_TRUE(list.GetParamType(mark, &type, nullptr));
    EXPECT_EQ(type, ui::kRowInteger);
}

} // namespace

namespace {

// The wall panel's page as the tool's settings dialog shows it: the groups of the wall's set, an edit stored as
// the element default's data at once and shown again when the dialog opens next.
class SettingsPanelTest : public ParamListControlTest {
protected:
    int32_t RunPage(ui::CXSettingsPanel& panel, int32_t toolType = hostkit::kElemWall) {
        ui::OwnResourceModule own;
        bool created = false;
        int32_t closing = host::RunPanelPage(host(), 32426, toolType, [&](int32_t handle, hostkit::HostPanelPage& page) {
            created = panel.CreatePage(services::SettingsPageRequest{handle, toolType, reinterpret_cast<intptr_t>(&page)});
            return created;
        });
        if (created)
            panel.DestroyPage();
        return closing;
    }
    // A library part of the host's library; `parent` is the unique id it derives from (empty: none).
    int32_t AddPart(const std::string& name, const std::string& unId, const std::string& parent) {
        host::LibPart part;
        part.kind = 1;
        part.name = name;
        part.unId = unId;
        part.parentUnId = parent;
        return host().Library().Add(std::move(part));
    }
    static host::DialogAction PickPart(int32_t index) {
        return {host::DialogAction::Kind::PickLibPart, 0, {}, index, 0};
    }
    // Page items: OK, Cancel, tree, button, placeholder; then the control's fields and its list box.
    static constexpr int32_t kTree = 3, kPageText = 10, kPageList = 13;
};

TEST_F(SettingsPanelTest, AnEditBecomesTheDefaultsDataAndShowsAgain) {
    ui::CXSettingsPanel panel(301, 1);
    Script(32426, {Select(kTree, 4), Select(kPageList, 1), Text(kPageText, "Bricks"), Click(1)});
    ASSERT_EQ(RunPage(panel), 1);
    const host::Dialog* first = Runs(32426).back();
    ASSERT_GE(first->EntryCount(kTree), 4);
    EXPECT_EQ(first->Entry(kTree, 4), "Pset_WallCommon");
    ASSERT_GE(first->EntryCount(kPageList), 1);
    const std::string edited = first->Entry(kPageList, 1);
    EXPECT_NE(edited.find("Bricks"), std::string::npos) << edited;

    Script(32426, {Select(kTree, 4), Click(2)});
    ASSERT_EQ(RunPage(panel), 2);
    const host::Dialog* second = Runs(32426).back();
    ASSERT_GE(second->EntryCount(kPageList), 1);
    EXPECT_EQ(second->Entry(kPageList, 1), edited);
    // Without a page procedure nothing is shown: an unknown panel has no object.
    EXPECT_EQ(ui::MakeSettingsPanel(313), nullptr);
    EXPECT_NE(ui::MakeSettingsPanel(314), nullptr);
}

// The default's data is the image of the page's list followed by 16 bytes of padding; data stored behind a
// buffer header by earlier builds is still read.
TEST_F(SettingsPanelTest, TheDefaultsDataIsTheListsImageFollowedByPadding) {
    ui::CXSettingsPanel panel(301, 1);
    Script(32426, {Select(kTree, 4), Select(kPageList, 1), Text(kPageText, "Bricks"), Click(1)});
    ASSERT_EQ(RunPage(panel), 1);
    std::vector<host::DefaultAddOnData>& data = host().CurrentProject().Default(hostkit::kElemWall).addOnData;
    ASSERT_EQ(data.size(), 1u);
    const std::string bytes = data[0].bytes;
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(bytes.size() - 16), std::string(16, '\0'));
    CXStream image;
    image.WriteBytes(bytes.data(), int32_t(bytes.size()) - 16);
    image.SetVersion(int32_t(DefaultElemUserData::kContentVersion));
    image.SetReadPos(0);
    libparts::ParamListRef list(hostkit::kElemWall, 0);
    ASSERT_TRUE(list.ReadFromStream(image, true));
    CXStream again;
    ASSERT_TRUE(list.WriteToStream(&again));
    const std::string written(*again.GetHandle(), size_t(again.GetDataLength()));
    EXPECT_NE(written.find("Bricks"), std::string::npos);

    // The same image behind the header of a buffer: sign, buffer version, length, reserved word, content version.
    const uint16_t sign = uint16_t(kPlatformSignThis), version = DefaultElemUserData::kBufferVersion;
    const uint32_t length = uint32_t(bytes.size() - 16), reserved = 0, content = DefaultElemUserData::kContentVersion;
    std::string header;
    for (auto [field, size] : {std::pair<const void*, size_t>{&sign, 2}, {&version, 2}, {&length, 4}, {&reserved, 4},
                               {&content, 4}})
        header.append(static_cast<const char*>(field), size);
    data[0].bytes = header + bytes;
    Script(32426, {Select(kTree, 4), Click(2)});
    ASSERT_EQ(RunPage(panel), 2);
    const host::Dialog* shown = Runs(32426).back();
    ASSERT_GE(shown->EntryCount(kPageList), 1);
    EXPECT_NE(shown->Entry(kPageList, 1).find("Bricks"), std::string::npos) << shown->Entry(kPageList, 1);
}

// Whatever the tool, a property made on its page becomes the data of the tool's default: the lamp's default takes
// it as the others do, though the add-on reads no lamp default back.
TEST_F(SettingsPanelTest, APropertyMadeOnEveryToolsPageBecomesItsDefaultsData) {
    struct Case {
        int32_t panelId;
        int32_t type;
    };
    const Case cases[] = {{301, hostkit::kElemWall},   {303, hostkit::kElemColumn}, {302, hostkit::kElemBeam},
                          {307, hostkit::kElemWindow}, {306, hostkit::kElemDoor},   {304, hostkit::kElemSlab},
                          {305, hostkit::kElemRoof},   {310, hostkit::kElemZone},   {309, hostkit::kElemLamp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panelId);
        ui::CXSettingsPanel panel(c.panelId, c.type);
        Script(ui::kCreatePropertyDialog, {Text(6, "Q"), Text(8, "Mark"), Select(10, 2), Click(1)});
        Script(32426, {Click(ui::kPageCreateButton), Click(1)});
        ASSERT_EQ(RunPage(panel, c.type), 1);
        const std::vector<host::DefaultAddOnData>& data = host().CurrentProject().Default(c.type).addOnData;
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].flags, 11);
        EXPECT_NE(data[0].bytes.find("Mark"), std::string::npos);
    }
}

TEST_F(SettingsPanelTest, AnObjectsKindIsTheStandardPartItsLibraryPartDerivesFrom) {
    const std::string zero = "-{00000000-0000-0000-0000-000000000000}";
    AddPart("Wall", hostkit::kStdWallPart, "");
    AddPart("Stair", hostkit::kStdStairPart, "");
    const int32_t brickWall = AddPart("Brick Wall", "{3D200000-0000-4000-8000-000000000001}" + zero, hostkit::kStdWallPart);
    const int32_t spiral = AddPart("Spiral Stair", "{3D200000-0000-4000-8000-000000000002}" + zero, hostkit::kStdStairPart);
    const int32_t chair = AddPart("Chair", "{3D200000-0000-4000-8000-000000000003}" + zero, "");
    struct Case {
        int32_t type, libIndex, kind;
    };
    const Case cases[] = {{hostkit::kElemObject, brickWall, 1}, {hostkit::kElemObject, spiral, 101},
                          {hostkit::kElemObject, chair, 6},     {hostkit::kElemObject, 0, 6},
                          {hostkit::kElemDoor, chair, 5},       {hostkit::kElemZone, 0, 17}};
    for (const Case& c : cases)
        EXPECT_EQ(ui::SettingsObjectKind(c.type, c.libIndex), c.kind) << c.type << "/" << c.libIndex;
}

TEST_F(SettingsPanelTest, APartPickedWhileTheDialogIsOpenReachesThePage) {
    const std::string zero = "-{00000000-0000-0000-0000-000000000000}";
    AddPart("Wall", hostkit::kStdWallPart, "");
    AddPart("Beam", hostkit::kStdBeamPart, "");
    const int32_t brickWall = AddPart("Brick Wall", "{3D200000-0000-4000-8000-000000000011}" + zero, hostkit::kStdWallPart);
    const int32_t stoneWall = AddPart("Stone Wall", "{3D200000-0000-4000-8000-000000000012}" + zero, hostkit::kStdWallPart);
    const int32_t beam = AddPart("Steel Beam", "{3D200000-0000-4000-8000-000000000013}" + zero, hostkit::kStdBeamPart);
    host().CurrentProject().Default(hostkit::kElemObject).record.object.libIndex = brickWall;
    ui::CXSettingsPanel panel(308, hostkit::kElemObject);
    // Each pick changes the tool's default and reaches the open page; the page writes nothing into the default
    // for a part of the same kind.
    Script(32426, {PickPart(stoneWall), Click(2)});
    RunPage(panel, hostkit::kElemObject);
    const host::ElemDefault& objects = host().CurrentProject().Default(hostkit::kElemObject);
    EXPECT_EQ(objects.record.object.libIndex, stoneWall);
    EXPECT_EQ(Runs(32426).back()->EventLog(), (std::vector<std::string>{"init", "tooldata 1", "click 2", "close 2"}));
    EXPECT_TRUE(objects.addOnData.empty());
    Script(32426, {PickPart(beam), Click(2)});
    RunPage(panel, hostkit::kElemObject);
    EXPECT_EQ(objects.record.object.libIndex, beam);
    EXPECT_EQ(Runs(32426).back()->EventLog(), (std::vector<std::string>{"init", "tooldata 1", "click 2", "close 2"}));
    // Picking the part the default already has, or a part the library lacks, tells the page nothing.
    Script(32426, {PickPart(beam), PickPart(999), Click(2)});
    RunPage(panel, hostkit::kElemObject);
    const std::vector<std::string>& none = Runs(32426).back()->EventLog();
    EXPECT_EQ(std::count_if(none.begin(), none.end(), [](const std::string& e) { return e == "tooldata 1"; }), 0);
}

} // namespace
