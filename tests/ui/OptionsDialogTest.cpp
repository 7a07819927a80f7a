// The options dialog: its pages show the options, OK stores and saves them, Cancel leaves them, and the page
// rules (site export, tolerance, property-set path, exterior layers, save scope) hold.
#include "UiFixture.h"

#include "edm/EdmParamsFile.h"
#include "hostkit/Attributes.h"
#include "shell/CXIfcProjectStore.h"
#include "ui/ExteriorLayersDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/UiConstants.h"

#include <cstring>
#include <filesystem>
#include <fstream>

using ui::PageItem;

namespace {

// Runs the real options dialog against scripted user actions and checks three places: the finished
// dialog, the options in memory and the options file. A test usually sets and saves a starting
// state, scripts the actions, runs the dialog, then reads the result through Reloaded(), which
// goes back to the file. The later tests drive the two smaller dialogs the same way. Scripts must
// be set before the run they serve, because the run is modal and consumes them.
class OptionsDialogTest : public UiTest {
protected:
    CXIfcOptions& Options() {
        CXIfcOptions* options = CXIfcOptions::Get();
        EXPECT_NE(options, nullptr);
        return *options;
    }
    // The options as the file holds them now.
    CXIfcOptions& Reloaded() {
        // Dropping the object in memory makes the next Get() build it again from the file, so a
        // value that was set but not saved is lost here. Take a new reference after this call
        // rather than keep one from an earlier Options().
        FreeIfcOptions();
        return Options();
    }
    const host::Dialog& Shown() { return *kit().LastDialog(); }
    int32_t AddLayer(const char* name) {
        auto& layers = host().CurrentProject().AttributesOf(hostkit::kAttrLayer);
        host::Attribute layer;
        layer.record.kind = hostkit::kAttrLayer;
        // Indices count from 1 and are taken before the push, so the new layer gets the position
        // it is about to fill. The project already holds a first layer, so the first one added
        // here gets index 2.
        layer.record.index = int16_t(layers.size() + 1);
        std::strcpy(layer.record.name, name);
        layers.push_back(layer);
        return layer.record.index;
    }
};

TEST_F(OptionsDialogTest, PageItemsNumberThroughTheDialog) {
    // Page items are numbered in one run after the dialog's own seven. The units page takes 8 to
    // 15, so the export page starts at 16 and its item 14 is 16 + 13 = 29.
    EXPECT_EQ(PageItem(ui::kUnitsPage, 1), 8);
    EXPECT_EQ(PageItem(ui::kExportPage, 14), 29);
    EXPECT_EQ(PageItem(ui::kMiscPage, 6), 93);
    // 0 means no such item: the units page ends at its item 8, and the next line asks for a page
    // the dialog does not have.
    EXPECT_EQ(PageItem(ui::kUnitsPage, 9), 0);
    EXPECT_EQ(PageItem(32580, 1), 0);
    int32_t page = 0, item = 0;
    ASSERT_TRUE(ui::SplitPageItem(73, &page, &item));
    EXPECT_EQ(page, ui::kOrganizationPage);
    EXPECT_EQ(item, 1);
    // 7 and 94 lie just outside the page items, which run from 8 to 93, so both ends of the range
    // are tested.
    EXPECT_FALSE(ui::SplitPageItem(7, &page, &item));
    EXPECT_FALSE(ui::SplitPageItem(94, &page, &item));
}

TEST_F(OptionsDialogTest, OkStoresEveryPageAndSavesTheFile) {
    Options().Save();
    // Select takes an entry number counted from 1, and a click on a check box inverts it, so the
    // bytes expected below are the opposite of what the dialog opened with. The last click, on
    // item 1, is OK.
    Script(ui::kOptionsDialog, {Select(PageItem(ui::kUnitsPage, 2), 3), Select(PageItem(ui::kUnitsPage, 4), 2),
                                Select(PageItem(ui::kExportPage, 3), 3), Click(PageItem(ui::kExportPage, 9)),
                                Click(PageItem(ui::kExportPage, 6)), Click(PageItem(ui::kMiscPage, 4)),
                                Click(PageItem(ui::kMiscPage, 6)), Click(1)});
    EXPECT_TRUE(ui::RunOptionsDialogFromMenu(false));
    CXIfcOptions& saved = Reloaded();
    EXPECT_EQ(saved.GetInt(ifcopt::kOffLengthUnit), 3);
    EXPECT_EQ(saved.GetInt(ifcopt::kOffAngleUnit), 2);
    // The site export pop-up stores a different number from the one chosen: entry 3 becomes 2. The
    // unit pop-ups above store the entry number itself.
    EXPECT_EQ(saved.GetInt(ifcopt::kOffSiteExport), 2);
    EXPECT_EQ(saved.GetByte(31), 1);   // "Extended Properties" switched on
    EXPECT_EQ(saved.GetByte(29), 0);   // "Object/Lamp as BREP" switched off
    EXPECT_EQ(saved.GetByte(33), 0);   // "Show Options before Save" off
    EXPECT_EQ(saved.GetByte(1993), 1); // "Show EDM database dialog" on
}

TEST_F(OptionsDialogTest, CancelLeavesTheOptionsAsTheyWere) {
    Options().Save();
    Script(ui::kOptionsDialog, {Select(PageItem(ui::kUnitsPage, 2), 3), {host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
    EXPECT_FALSE(ui::RunOptionsDialogFromMenu(false));
    // The options in memory have to be checked first, since Reloaded() on the next line replaces
    // them with what the file holds.
    EXPECT_EQ(Options().GetInt(ifcopt::kOffLengthUnit), 2);
    EXPECT_EQ(Reloaded().GetInt(ifcopt::kOffLengthUnit), 2);
}

TEST_F(OptionsDialogTest, TheExportFilterIsOfferedOnlyBeforeAnExport) {
    ui::RunOptionsDialogFromMenu(false);
    for (int32_t item = 2; item <= 6; ++item)
        EXPECT_FALSE(Shown().Item(PageItem(ui::kFilterPage, item)).enabled) << item;
    ui::RunOptionsDialogFromMenu(true);
    for (int32_t item = 2; item <= 6; ++item)
        EXPECT_TRUE(Shown().Item(PageItem(ui::kFilterPage, item)).enabled) << item;
}

TEST_F(OptionsDialogTest, TheSaveScopeShowsAllOnOpeningAndStoresTheButtonShown) {
    // 4 is a valid scope that differs from the one shown on opening, so the test can tell a reset
    // from a stored value that was merely displayed.
    Options().SetInt(ifcopt::kOffSaveScope, 4);
    Options().Save();
    Script(ui::kOptionsDialog, {Click(1)});
    ui::RunOptionsDialogFromMenu(true);
    EXPECT_TRUE(Runs(ui::kOptionsDialog)[0]->IsChecked(PageItem(ui::kFilterPage, 2)));
    // OK stores the button shown, not the 4 saved before. The scope is the button's item number
    // less one: item 2 gives 1, and item 5 in the second run gives 4.
    EXPECT_EQ(Reloaded().GetInt(ifcopt::kOffSaveScope), 1);
    Script(ui::kOptionsDialog, {Click(PageItem(ui::kFilterPage, 5)), Click(1)});
    ui::RunOptionsDialogFromMenu(true);
    EXPECT_EQ(Reloaded().GetInt(ifcopt::kOffSaveScope), 4);
}

TEST_F(OptionsDialogTest, SwitchingSpaceBoundariesOffDisablesTheToleranceAndStoresTheByte) {
    // The script stops without a click on OK. The test relies on the kit accepting the dialog once
    // the actions run out, which brings the byte into the file that Reloaded() reads.
    Script(ui::kOptionsDialog, {Click(PageItem(ui::kExportPage, 11))});
    ui::RunOptionsDialogFromMenu(false);
    EXPECT_FALSE(Shown().Item(PageItem(ui::kExportPage, 14)).enabled);
    EXPECT_FALSE(Shown().Item(PageItem(ui::kExportPage, 13)).enabled);
    EXPECT_EQ(Reloaded().GetByte(46), 1);
    EXPECT_DOUBLE_EQ(Options().GetReal(ifcopt::kOffSpaceTolerance), 400.0);
}

// "Tolerance between spaces [mm]" holds 0 to 10000: a value beyond is taken as the nearer end, a text that is no
// number leaves the tolerance as it was.
TEST_F(OptionsDialogTest, TheToleranceBetweenSpacesStaysWithinItsRange) {
    struct Case {
        const char* typed;
        double stored;
    };
    // 400 is the default, so it marks the texts that were ignored. "1e400" is too large for a
    // double and counts as no number, so it keeps 400 instead of being cut to 10000 as "20000" is.
    const Case cases[] = {{"-5", 0.0},       {"0", 0.0},       {"10000", 10000.0}, {"20000", 10000.0},
                          {"250.5", 250.5},  {"abc", 400.0},   {"", 400.0},        {"1e400", 400.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case must start from 400 again. Without the reset, "abc" would keep the 250.5 left
        // by the case before it.
        Options().SetDefaults();
        Options().Save();
        Script(ui::kOptionsDialog, {Text(PageItem(ui::kExportPage, 14), c.typed), Click(1)});
        EXPECT_TRUE(ui::RunOptionsDialogFromMenu(false));
        EXPECT_DOUBLE_EQ(Reloaded().GetReal(ifcopt::kOffSpaceTolerance), c.stored);
    }
    // A tolerance beyond the range in the options file shows as the end of the range.
    Options().SetReal(ifcopt::kOffSpaceTolerance, 20000.0);
    Options().Save();
    // Leaving through Cancel shows that the limit is applied when the page is filled, not just
    // when OK stores the field.
    Script(ui::kOptionsDialog, {Click(2)});
    EXPECT_FALSE(ui::RunOptionsDialogFromMenu(false));
    EXPECT_DOUBLE_EQ(Shown().GetReal(PageItem(ui::kExportPage, 14)), 10000.0);
}

// A pop-up without a chosen entry keeps its option: none of them may leave the option's range, which would
// make the whole file fall back to the defaults.
TEST_F(OptionsDialogTest, APopupWithoutAChosenEntryKeepsItsOption) {
    struct Case {
        int32_t page;
        int32_t item;
        int32_t offset;
    };
    const Case cases[] = {{ui::kUnitsPage, 2, ifcopt::kOffLengthUnit}, {ui::kUnitsPage, 4, ifcopt::kOffAngleUnit},
                          {ui::kUnitsPage, 6, ifcopt::kOffAreaUnit},   {ui::kUnitsPage, 8, ifcopt::kOffVolumeUnit},
                          {ui::kExportPage, 3, ifcopt::kOffSiteExport}, {ui::kExportPage, 5, ifcopt::kOffSiteGeometry}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Options().SetDefaults();
        Options().SetByte(33, 0);   // a choice of its own that must survive the OK
        Options().Save();
        const int32_t before = Options().GetInt(c.offset);
        // Entry 0 stands for a pop-up with nothing chosen. Stored as it is, it would put a unit
        // option outside its range.
        Script(ui::kOptionsDialog, {Select(PageItem(c.page, c.item), 0), Click(1)});
        EXPECT_TRUE(ui::RunOptionsDialogFromMenu(false));
        CXIfcOptions& saved = Reloaded();
        EXPECT_EQ(saved.GetInt(c.offset), before);
        // The option above is expected to hold its default, so it could not reveal a file that
        // fell back to the defaults. This byte can: its default is 1, and a fallback would bring
        // that back.
        EXPECT_EQ(saved.GetByte(33), 0);
    }
}

TEST_F(OptionsDialogTest, ClearingEnableClearsThePropertySetFlagAndPath) {
    Options().SetPath(true, "/data/config_ifc2x2.xml");
    Options().Save();
    Script(ui::kOptionsDialog, {Click(PageItem(ui::kPsetPage, 6)), Click(1)});
    ui::RunOptionsDialogFromMenu(false);
    // Clearing the box leaves the text in the path field; it is OK that drops the path from the
    // options.
    EXPECT_EQ(Runs(ui::kOptionsDialog)[0]->GetText(PageItem(ui::kPsetPage, 8)), "/data/config_ifc2x2.xml");
    char path[256] = "unchanged";
    EXPECT_FALSE(Reloaded().GetPath(path));
    EXPECT_EQ(Options().GetByte(ifcopt::kOffPsetEnabled), 0);
    // A zero first byte makes the stored path an empty string.
    EXPECT_EQ(Options().GetByte(ifcopt::kOffPsetPath), 0);
}

TEST_F(OptionsDialogTest, TheHiddenAndDisabledItemsStayOutOfReach) {
    ui::RunOptionsDialogFromMenu(false);
    for (int32_t item : {1, 2, 3, 9, 4})
        EXPECT_FALSE(Shown().Item(PageItem(ui::kPsetPage, item)).visible) << item;
    for (int32_t item : {1, 2, 3})
        EXPECT_FALSE(Shown().Item(PageItem(ui::kImportPage, item)).enabled) << item;
    // Without a path the path field and its Browse button are disabled.
    EXPECT_FALSE(Shown().Item(PageItem(ui::kPsetPage, 8)).enabled);
    EXPECT_FALSE(Shown().Item(PageItem(ui::kPsetPage, 7)).enabled);
    EXPECT_FALSE(Shown().Item(6).enabled);  // Previous on the first page
}

TEST_F(OptionsDialogTest, PreviousAndNextWalkThePagesAndStopAtTheEnds) {
    // Next, Next and Previous lead from page 1 over 2 and 3 back to 2. Item 5 then jumps to page
    // 9, the last, where one more Next must change nothing.
    Script(ui::kOptionsDialog, {Click(7), Click(7), Click(6), Select(5, 9), Click(7), {host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
    ui::RunOptionsDialogFromMenu(false);
    const host::Dialog& d = Shown();
    EXPECT_EQ(d.Selected(5), 9);
    // Item 4 has to follow a page chosen through item 5, or the two would disagree about the page
    // shown.
    EXPECT_EQ(d.Selected(4), 9);
    EXPECT_FALSE(d.Item(7).enabled);
    EXPECT_TRUE(d.Item(6).enabled);
}

TEST_F(OptionsDialogTest, RestoreDefaultResetsTheShownOptions) {
    Options().SetInt(ifcopt::kOffLengthUnit, 3);
    Options().Save();
    Script(ui::kOptionsDialog, {Click(3), Click(1)});
    ui::RunOptionsDialogFromMenu(false);
    EXPECT_EQ(Reloaded().GetInt(ifcopt::kOffLengthUnit), 2);
}

// "Restore Default" shows the defaults; only OK stores them and empties the data-manager connection file.
// Cancel (or closing the dialog any other way) leaves the options and the saved connection as they were.
TEST_F(OptionsDialogTest, RestoreDefaultThenCancelKeepsTheOptionsAndTheSavedConnection) {
    EdmParameters record;
    ASSERT_TRUE(SetDefaultEdmParams(record));
    ASSERT_TRUE(WriteEdmParams(record));
    const std::filesystem::path connection = EdmParamsFilePath();
    // Fixes the size before the dialog runs, so that the 2312 and the 0 expected later can be put
    // down to Cancel and OK.
    ASSERT_EQ(std::filesystem::file_size(connection), 2312u);
    Options().SetInt(ifcopt::kOffLengthUnit, 3);
    Options().SetByte(31, 1);   // "Extended Properties"
    Options().Save();

    // Restore Default is pressed twice to show that repeating it before Cancel still touches
    // neither the options nor the connection file.
    Script(ui::kOptionsDialog, {Click(3), Click(3), {host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
    EXPECT_FALSE(ui::RunOptionsDialogFromMenu(false));
    EXPECT_EQ(Runs(ui::kOptionsDialog)[0]->Selected(PageItem(ui::kUnitsPage, 2)), 2);   // the defaults were shown
    EXPECT_EQ(std::filesystem::file_size(connection), 2312u);
    EdmParameters read;
    read.Init();
    EXPECT_TRUE(ReadEdmParams(read));
    EXPECT_EQ(Options().GetInt(ifcopt::kOffLengthUnit), 3);
    EXPECT_EQ(Options().GetByte(31), 1);
    EXPECT_EQ(Reloaded().GetInt(ifcopt::kOffLengthUnit), 3);

    Script(ui::kOptionsDialog, {Click(3), Click(1)});
    EXPECT_TRUE(ui::RunOptionsDialogFromMenu(false));
    // The file must be emptied, not deleted: file_size throws when the file does not exist.
    EXPECT_EQ(std::filesystem::file_size(connection), 0u);
    EXPECT_EQ(Reloaded().GetInt(ifcopt::kOffLengthUnit), 2);
    EXPECT_EQ(Options().GetByte(31), 0);
}

TEST_F(OptionsDialogTest, TheOptionsBeforeAnExportRunOnlyWhenAsked) {
    Options().SetByte(33, 0);
    // With byte 33 off the call answers true at once, and the empty history proves that no dialog
    // was opened.
    EXPECT_TRUE(ui::RunOptionsDialog());
    EXPECT_TRUE(kit().History().empty());
    Options().SetByte(33, 1);
    Options().Save();
    Script(ui::kOptionsDialog, {{host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
    EXPECT_FALSE(ui::RunOptionsDialog());
    // The Cancel above used up the script. This run has none, so the kit accepts the dialog and
    // the answer is true.
    EXPECT_TRUE(ui::RunOptionsDialog());
}

TEST_F(OptionsDialogTest, LayerListsAreStoredOnlyWithTheBoxOnAndANameInThem) {
    AddLayer("Facade");
    AddLayer("Core");
    // The box on, "Facade" added to the exterior list through "Exterior Layers".
    Script(ui::kOptionsDialog, {Click(PageItem(ui::kExteriorPage, 1)), Click(PageItem(ui::kExteriorPage, 4)), Click(1)});
    // "Exterior Layers" opens inside the run of the options dialog, so its script must be in place
    // beforehand. Row 1 of list 5 is "Facade", because the project's first layer is left out; item
    // 7 adds it and item 1 confirms.
    Script(ui::kExteriorLayersDialog, {Select(5, 1), Click(7), Click(1)});
    ui::RunOptionsDialogFromMenu(false);
    CXPagedArray<CXString> exterior, interior;
    ASSERT_TRUE(Reloaded().SplitLayerList(exterior, interior));
    ASSERT_EQ(exterior.GetCount(), 1);
    EXPECT_STREQ(exterior.At(0).GetText(), "Facade");
    EXPECT_EQ(interior.GetCount(), 0);
    // The box off: nothing is stored.
    Script(ui::kOptionsDialog, {Click(PageItem(ui::kExteriorPage, 1)), Click(1)});
    ui::RunOptionsDialogFromMenu(false);
    EXPECT_FALSE(Reloaded().SplitLayerList(exterior, interior));
}

// ---- "Exterior Layers" ----------------------------------------------------------------------------------------

class ExteriorLayersTest : public OptionsDialogTest {};

TEST_F(ExteriorLayersTest, ALayerMovedToTheExteriorListLeavesTheInteriorListWhateverItsCase) {
    AddLayer("Facade");
    AddLayer("Core");
    CXPagedArray<CXString> exterior, interior;
    interior.Push(CXString("FACADE"));
    interior.Push(CXString("Core"));
    Options().SetLayerList(true, exterior, interior);
    Options().Save();
    // The box is already on through SetLayerList(true, ...), so it is not clicked here; a click
    // would switch it off and nothing would be stored.
    Script(ui::kOptionsDialog, {Click(PageItem(ui::kExteriorPage, 4)), Click(1)});
    // A double click on the row adds the layer without the Add button. "Facade" then replaces
    // "FACADE" of the interior list, since names are compared without regard to case, and it is
    // stored in the layer's own spelling.
    Script(ui::kExteriorLayersDialog, {Double(5, 1), Click(1)});
    ui::RunOptionsDialogFromMenu(false);
    ASSERT_TRUE(Reloaded().SplitLayerList(exterior, interior));
    ASSERT_EQ(exterior.GetCount(), 1);
    EXPECT_STREQ(exterior.At(0).GetText(), "Facade");
    ASSERT_EQ(interior.GetCount(), 1);
    EXPECT_STREQ(interior.At(0).GetText(), "Core");
}

TEST_F(ExteriorLayersTest, TheFirstLayerIsNeverOfferedAndTheToggleSwitchesToWallLayers) {
    AddLayer("Facade");
    // The first string is a tag, not a layer: "I" opens the dialog for the interior list and "E"
    // for the exterior one. The layer names follow it.
    std::vector<std::string> names{"I"};
    ui::ExteriorLayersDialog handler(names);
    Script(ui::kExteriorLayersDialog, {Click(9), Click(2)});
    ui::RunModalDialog(ui::kExteriorLayersDialog, handler);
    const host::Dialog& d = Shown();
    EXPECT_EQ(d.Title(), "Interior Layers");
    EXPECT_EQ(d.GetText(4), "Interior Layers:");
    // No walls: the wall layers are none, and the button offers all layers again.
    EXPECT_EQ(d.EntryCount(5), 0);
    EXPECT_EQ(d.GetText(9), "Show all layers");
    EXPECT_EQ(d.EventLog().front(), "init");
    EXPECT_EQ(names, (std::vector<std::string>{"I"}));  // Cancel changes nothing

    // The first run ended on the wall layers. Two toggles ending on all layers show that the same
    // handler starts again from all layers on each run.
    Script(ui::kExteriorLayersDialog, {Click(9), Click(9), Click(2)});
    ui::RunModalDialog(ui::kExteriorLayersDialog, handler);
    EXPECT_EQ(Shown().EntryCount(5), 1);
    EXPECT_EQ(Shown().Entry(5, 1), "Facade");
    EXPECT_EQ(Shown().GetText(9), "Show wall layers");
}

TEST_F(ExteriorLayersTest, AddRefusesADuplicateAndDeleteTakesTheSelectedRow) {
    AddLayer("Facade");
    AddLayer("Core");
    std::vector<std::string> names{"E", "Core"};
    ui::ExteriorLayersDialog handler(names);
    // Row 2 is "Core", which the list already holds, so both Adds are refused. One Delete then
    // empties the list; had a duplicate been accepted, a "Core" would be left over.
    Script(ui::kExteriorLayersDialog, {Select(5, 2), Click(7), Click(7), Select(6, 1), Click(8), Click(1)});
    EXPECT_EQ(ui::RunModalDialog(ui::kExteriorLayersDialog, handler), 1);
    // OK writes back the layer names without the tag, so an emptied list comes back with no
    // strings at all.
    EXPECT_EQ(names, (std::vector<std::string>{}));
    // The handler works on this same vector, and the OK before removed its tag, so the tag has to
    // be set again before the next run.
    names = {"E"};
    Script(ui::kExteriorLayersDialog, {Select(5, 1), Click(7), Click(7), Click(1)});
    ui::RunModalDialog(ui::kExteriorLayersDialog, handler);
    EXPECT_EQ(names, (std::vector<std::string>{"Facade"}));
}

// ---- "Update Property Set" --------------------------------------------------------------------------------------

class UpdatePsetTest : public UiTest {};

TEST_F(UpdatePsetTest, TheRadioButtonsGiveTheLinkAttributesInOrder) {
    // OK is refused for a path without a file, so a real one is written first. The braces around
    // the stream close it before the dialog looks for it.
    std::filesystem::path file = root / "update.ifc";
    { std::ofstream(file) << "ISO-10303-21;\n"; }
    for (int32_t link = 1; link <= 3; ++link) {
        std::vector<host::DialogAction> actions{Text(4, file.string())};
        // Link 1 is the button already set on opening, so it is tested without a click. The others
        // are items 8 and 9, that is 6 + link.
        if (link > 1)
            actions.push_back(Click(6 + link));
        actions.push_back(Click(1));
        Script(ui::kUpdatePsetDialog, actions);
        ui::UpdatePsetRecord record;
        EXPECT_TRUE(ui::RunUpdatePropertySetDialog(record));
        EXPECT_EQ(record.linkAttribute, link);
        EXPECT_EQ(record.path, file.string());
    }
}

TEST_F(UpdatePsetTest, AMissingFileKeepsTheDialogOpenWithoutAMessage) {
    Script(ui::kUpdatePsetDialog, {Text(4, (root / "nowhere.ifc").string()), Click(1)});
    ui::UpdatePsetRecord record;
    EXPECT_FALSE(ui::RunUpdatePropertySetDialog(record));
    // A refused OK must leave the caller's record untouched, even though a path had been typed.
    EXPECT_TRUE(record.path.empty());
    EXPECT_TRUE(interaction().EventsOf("alert").empty());
    // The run ended with the user's Cancel after OK was refused.
    EXPECT_EQ(kit().LastDialog()->Result(), 2);
}

} // namespace
