// The options dialog.
#include "ui/OptionsDialog.h"

#include "export/CXPersonOrgDefaults.h"
#include "foundation/IFCXString.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/RecordUtilities.h"
#include "tree/CXIfcTree.h"
#include "tree/TreeConstants.h"
#include "ui/Alerts.h"
#include "ui/Choosers.h"
#include "ui/ExteriorLayersDialog.h"
#include "ui/PersonOrgDialog.h"
#include "ui/PersonOrgStore.h"
#include "ui/UiConstants.h"
#include "ui/edm/EdmDialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace ui {

namespace {

// The dialog item before each page's first item.
constexpr std::array<int32_t, kOptionsPageCount + 1> kPageBase{7, 15, 29, 38, 45, 51, 72, 84, 87, 93};

// The main dialog's items.
constexpr int32_t kRestoreItem = 3, kTabsItem = 4, kPagePopup = 5, kPreviousItem = 6, kNextItem = 7;

// Page items, by the pages' own numbers.
constexpr int32_t kLengthUnitItem = 2, kAngleUnitItem = 4, kAreaUnitItem = 6, kVolumeUnitItem = 8;
constexpr int32_t kSiteItem = 3, kSiteAsLabel = 4, kSiteAsItem = 5, kObjectBrepItem = 6, kDoorBrepItem = 7,
                  kAreaCalcItem = 8, kExtendedItem = 9, kDefaultDoorItem = 10, kBoundariesItem = 11,
                  kContainmentItem = 12, kToleranceLabel = 13, kToleranceItem = 14;
constexpr int32_t kPsetEnableItem = 6, kPsetBrowseItem = 7, kPsetPathItem = 8;
constexpr std::array<int32_t, 5> kPsetHiddenItems{1, 2, 3, 9, 4};
constexpr int32_t kLayersBoxItem = 1, kExteriorList = 3, kExteriorEdit = 4, kInteriorList = 6, kInteriorEdit = 7;
// A radio's item number less 1 is the save scope it stands for: items 2 to 6 give scopes 1 to 5.
constexpr int32_t kFirstScopeRadio = 2, kLastScopeRadio = 6;

// The option bytes of the pages (their meanings beside the offsets).
using ifcopt::kOffAreaCalc, ifcopt::kOffBoundariesOff, ifcopt::kOffContainmentOff, ifcopt::kOffDefaultDoor,
    ifcopt::kOffDoorBrep, ifcopt::kOffExtended, ifcopt::kOffKeepGuids, ifcopt::kOffObjectBrep,
    ifcopt::kOffShowDatabase, ifcopt::kOffShowLibrary, ifcopt::kOffShowOptions, ifcopt::kOffShowProjectData,
    ifcopt::kOffShowTree;

// One row ties a check box to its option byte. FillPages and StorePages both walk the same table,
// so a new row is shown and stored without further code. Options whose byte means "off" do not
// belong here, as their boxes show the opposite.
struct CheckOption {
    int32_t page;
    int32_t item;
    int32_t offset;
};
// Check boxes that show an option byte as it is (on = 1).
constexpr std::array<CheckOption, 11> kPlainChecks{{
    {kExportPage, kObjectBrepItem, kOffObjectBrep},
    {kExportPage, kDoorBrepItem, kOffDoorBrep},
    {kExportPage, kAreaCalcItem, kOffAreaCalc},
    {kExportPage, kExtendedItem, kOffExtended},
    {kExportPage, kDefaultDoorItem, kOffDefaultDoor},
    {kMiscPage, 1, kOffKeepGuids},
    {kMiscPage, 2, kOffShowProjectData},
    {kMiscPage, 3, kOffShowTree},
    {kMiscPage, 4, kOffShowOptions},
    {kMiscPage, 5, kOffShowLibrary},
    {kMiscPage, 6, kOffShowDatabase},
}};

// One row ties a unit pop-up to its option; the entry number itself is the stored value, with no
// shift.
struct UnitOption {
    int32_t item;
    int32_t offset;
};
constexpr std::array<UnitOption, 4> kUnits{{{kLengthUnitItem, ifcopt::kOffLengthUnit},
                                            {kAngleUnitItem, ifcopt::kOffAngleUnit},
                                            {kAreaUnitItem, ifcopt::kOffAreaUnit},
                                            {kVolumeUnitItem, ifcopt::kOffVolumeUnit}}};

// Entries 1 to 5 stand for the option values 0 to 4; StorePages and FillPages apply the shift of
// one.
constexpr int32_t kSiteEntries = 5;   // "No site" .. "Meshes & site objects"

int32_t P(int32_t page, int32_t item) { return PageItem(page, item); }

void EnableSiteAs(DialogRef dialog, bool on) {
    dialog.Enable(P(kExportPage, kSiteAsLabel), on);
    dialog.Enable(P(kExportPage, kSiteAsItem), on);
}

void EnableTolerance(DialogRef dialog, bool on) {
    dialog.Enable(P(kExportPage, kToleranceItem), on);
    dialog.Enable(P(kExportPage, kToleranceLabel), on);
}

// The tolerance field takes values of its range only, as its edit control would: beyond it, the nearer end.
double ToleranceInRange(double tolerance) {
    // Both callers test for a finite value first, so an infinite number is not turned into an end
    // of the range here.
    return std::clamp(tolerance, kSpaceToleranceLowest, kSpaceToleranceHighest);
}

// A pop-up whose entry stands for an option value (the entry number plus shift); with no entry of the pop-up
// chosen the option keeps its value, since anything else would lie outside the option's range.
void StorePopup(DialogRef dialog, int32_t item, int32_t offset, int32_t shift) {
    // Selected may answer 0 for no choice. With shift -1, as for the site export, entry 1 stores 0
    // and entry 5 stores 4; with shift 0 the entry is stored unchanged.
    const int32_t entry = dialog.Selected(item);
    if (entry >= 1 && entry <= dialog.EntryCount(item))
        CXIfcOptions::Get()->SetInt(offset, entry + shift);
}

// Switches the two lists together with their edit buttons, so a list cannot be edited from its
// button while the layers box is off.
void EnableLayerLists(DialogRef dialog, bool on) {
    for (int32_t item : {kExteriorEdit, kInteriorEdit, kExteriorList, kInteriorList})
        dialog.Enable(P(kExteriorPage, item), on);
}

} // namespace

// Adds the page's base to the item. For page 32582 the base is 15, so item 3 becomes dialog item
// 18. The next base, 29, is the last number of that page: item 14 is still good, while item 15
// would give 30, an item of the next page, and answers 0.
int32_t PageItem(int32_t page, int32_t item) {
    int32_t p = page - kFirstOptionsPage;
    if (p < 0 || p >= kOptionsPageCount || item < 1 || kPageBase[p] + item > kPageBase[p + 1])
        return 0;
    return kPageBase[p] + item;
}

// The reverse of PageItem. Each page owns the numbers above its base up to and including the next
// base, so at most one page matches: 18 lies above 15 and not above 29, which gives page 32582,
// item 3. On false the two outputs are left untouched, so callers must test the answer before they
// use them.
bool SplitPageItem(int32_t dialogItem, int32_t* page, int32_t* item) {
    for (int32_t p = 0; p < kOptionsPageCount; ++p)
        if (dialogItem > kPageBase[p] && dialogItem <= kPageBase[p + 1]) {
            *page = kFirstOptionsPage + p;
            *item = dialogItem - kPageBase[p];
            return true;
        }
    return false;
}

// The stored tree of the project decides whether a site can be left out: with a site node "No site" is
// refused, without one the site export is "No site" and cannot be changed. No stored tree keeps the option, and
// so does a stored tree without a spatial structure (a damaged record is read as the folders alone): it tells
// nothing about a site.
void OptionsDialog::FillSiteExport(DialogRef dialog) {
    CXIfcOptions* options = CXIfcOptions::Get();
    // Cleared on each fill, since the fill runs again after "Restore Default" and the early return
    // below must not leave an old answer standing.
    noSiteRefused_ = false;
    std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
    bool missing = true;
    // Opening the project told already of a damaged record.
    if (!tree || !tree->LoadFromProject(&missing, nullptr, CXIfcTree::DamageNotice::Silent) || missing ||
        tree->FindNodeByType(tree::kNodeProject, 0) < 0)
        return;
    // Value 0 is "No site", so with a site node it is raised to 1, the next entry. The flag then
    // lets HandleChange turn back a later choice of "No site".
    if (tree->FindNodeByType(tree::kNodeSite, 0) >= 0) {
        if (options->GetInt(ifcopt::kOffSiteExport) == 0)
            options->SetInt(ifcopt::kOffSiteExport, 1);
        noSiteRefused_ = true;
    } else {
        options->SetInt(ifcopt::kOffSiteExport, 0);
        dialog.Disable(P(kExportPage, kSiteItem));
    }
}

// Shows the path from two sources: the option's first, then the one stored in the project, which
// replaces both the check mark and the text when it is not empty. A stored but empty path only
// takes the check mark away.
void OptionsDialog::FillPsetPage(DialogRef dialog) {
    CXIfcOptions* options = CXIfcOptions::Get();
    char path[ifcopt::kPsetPathChars + 1] = {};
    bool optionPath = options->GetPath(path);
    dialog.SetChecked(P(kPsetPage, kPsetEnableItem), optionPath);
    dialog.SetText(P(kPsetPage, kPsetPathItem), optionPath ? path : "");
    bool storePath = false;
    char stored[260] = {};
    if (CXIfcProjectStore::GetPsetPath(stored)) {
        if (stored[0] == '\0') {
            dialog.SetChecked(P(kPsetPage, kPsetEnableItem), false);
        } else {
            dialog.SetChecked(P(kPsetPage, kPsetEnableItem), true);
            dialog.SetText(P(kPsetPage, kPsetPathItem), stored);
            storePath = true;
        }
    }
    // Path and browse button are shut only if neither source gave a path; HandleChange opens them
    // again when the box is checked.
    if (!storePath && !optionPath) {
        dialog.Disable(P(kPsetPage, kPsetPathItem));
        dialog.Disable(P(kPsetPage, kPsetBrowseItem));
    }
}

// Both lists are cleared first, because a second fill after "Restore Default" would otherwise
// append the layers to those already shown. SplitLayerList decides whether a list is in use; if
// not, the box is off and the lists stay empty and disabled.
void OptionsDialog::FillExteriorPage(DialogRef dialog) {
    CXIfcOptions* options = CXIfcOptions::Get();
    CXPagedArray<CXString> exterior, interior;
    dialog.ClearEntries(P(kExteriorPage, kExteriorList));
    dialog.ClearEntries(P(kExteriorPage, kInteriorList));
    if (options->SplitLayerList(exterior, interior)) {
        dialog.SetChecked(P(kExteriorPage, kLayersBoxItem), true);
        EnableLayerLists(dialog, true);
        // The arrays count from 0, while the dialog's entries count from 1, as StoreLayers reads
        // them. A name without text is shown as an empty entry.
        for (int32_t i = 0; i < exterior.GetCount(); ++i)
            dialog.AppendEntry(P(kExteriorPage, kExteriorList), exterior.At(i).GetText() ? exterior.At(i).GetText() : "");
        for (int32_t i = 0; i < interior.GetCount(); ++i)
            dialog.AppendEntry(P(kExteriorPage, kInteriorList), interior.At(i).GetText() ? interior.At(i).GetText() : "");
    } else {
        dialog.SetChecked(P(kExteriorPage, kLayersBoxItem), false);
        EnableLayerLists(dialog, false);
    }
}

// Carries the options into the controls of all pages; StorePages is its counterpart. It runs with
// reload when the dialog opens and without it after "Restore Default".
void OptionsDialog::FillPages(DialogRef dialog, bool reload) {
    dialog.Disable(kPreviousItem);
    CXIfcOptions* options = CXIfcOptions::Get();
    if (!options)
        return;
    // Skipped after "Restore Default": loading here would replace the defaults just set with the
    // saved options before they could be shown.
    if (reload) {
        options->Load();
        LoadPersonOrgForDialog();
    }
    for (const UnitOption& u : kUnits)
        dialog.Select(P(kUnitsPage, u.item), options->GetInt(u.offset));
    // Must come before the site export is read below, since it may change that option to agree
    // with the stored tree.
    FillSiteExport(dialog);
    int32_t site = options->GetInt(ifcopt::kOffSiteExport);
    // Option values start at 0 and entries at 1, so value 2 selects entry 3.
    dialog.Select(P(kExportPage, kSiteItem), site + 1);
    dialog.Select(P(kExportPage, kSiteAsItem), options->GetInt(ifcopt::kOffSiteGeometry));
    for (const CheckOption& c : kPlainChecks)
        dialog.SetChecked(P(c.page, c.item), options->GetByte(c.offset) != 0);
    // The byte says that boundaries are off, so the box shows its opposite; the containment box
    // below works the same way. The tolerance can be edited only while boundaries are on.
    bool boundariesOff = options->GetByte(kOffBoundariesOff) != 0;
    dialog.SetChecked(P(kExportPage, kBoundariesItem), !boundariesOff);
    const double tolerance = options->GetReal(ifcopt::kOffSpaceTolerance);
    dialog.SetReal(P(kExportPage, kToleranceItem), std::isfinite(tolerance) ? ToleranceInRange(tolerance) : tolerance);
    EnableTolerance(dialog, !boundariesOff);
    dialog.SetChecked(P(kExportPage, kContainmentItem), options->GetByte(kOffContainmentOff) == 0);
    // The choice of how the site is exported counts only from value 2 on, which is entry 3 in the
    // pop-up. HandleChange applies the same limit when the entry changes.
    EnableSiteAs(dialog, site > 1);
    FillPsetPage(dialog);
    // Each fill starts from the first scope, which StorePages stores as 1.
    dialog.SetChecked(P(kFilterPage, kFirstScopeRadio), true);
    if (!filterAllowed_) {
        // The kit's tab control has no per-tab state: the page's items stand for its tab.
        for (int32_t item = kFirstScopeRadio; item <= kLastScopeRadio; ++item)
            dialog.Disable(P(kFilterPage, item));
        dialog.Disable(P(kFilterPage, 1));
    }
    FillExteriorPage(dialog);
    FillPersonPage(dialog, CurrentPersonOrgDefaults());
    FillOrgPage(dialog, CurrentPersonOrgDefaults());
    for (int32_t item : kPsetHiddenItems)
        dialog.Hide(P(kPsetPage, item));
    // These import items are disabled on each fill, whatever the options hold.
    for (int32_t item = 1; item <= 3; ++item)
        dialog.Disable(P(kImportPage, item));
}

// The layers count as used only when the box is checked and at least one list has an entry.
// Otherwise SetLayerList gets two empty arrays with use off, even if the lists still show names.
void OptionsDialog::StoreLayers(DialogRef dialog) {
    CXIfcOptions* options = CXIfcOptions::Get();
    CXPagedArray<CXString> exterior, interior;
    int32_t exteriorCount = dialog.EntryCount(P(kExteriorPage, kExteriorList));
    int32_t interiorCount = dialog.EntryCount(P(kExteriorPage, kInteriorList));
    bool use = exteriorCount + interiorCount > 0 && dialog.IsChecked(P(kExteriorPage, kLayersBoxItem));
    if (use) {
        // Dialog entries are numbered from 1 to the count inclusive, unlike the arrays they are
        // pushed into.
        for (int32_t i = 1; i <= exteriorCount; ++i)
            exterior.Push(CXString(dialog.Entry(P(kExteriorPage, kExteriorList), i, kLayerNameLimit).c_str()));
        for (int32_t i = 1; i <= interiorCount; ++i)
            interior.Push(CXString(dialog.Entry(P(kExteriorPage, kInteriorList), i, kLayerNameLimit).c_str()));
    }
    options->SetLayerList(use, exterior, interior);
}

// Carries the pages back into the options, the project store and the person and organization
// defaults, and saves each of them. The options are saved only after every page has been read, so
// the file gets the complete set. The answer is 1 even without an options object, where nothing
// can be stored.
int32_t OptionsDialog::StorePages(DialogRef dialog) {
    CXIfcOptions* options = CXIfcOptions::Get();
    if (!options)
        return 1;
    for (const UnitOption& u : kUnits)
        StorePopup(dialog, P(kUnitsPage, u.item), u.offset, 0);
    // Shift -1 undoes the +1 of FillPages: entry 1, "No site", is stored as 0.
    StorePopup(dialog, P(kExportPage, kSiteItem), ifcopt::kOffSiteExport, -1);
    StorePopup(dialog, P(kExportPage, kSiteAsItem), ifcopt::kOffSiteGeometry, 0);
    for (const CheckOption& c : kPlainChecks)
        options->SetByte(c.offset, dialog.IsChecked(P(c.page, c.item)) ? 1 : 0);
    // Stored inverted, as FillPages shows it: a checked box writes 0.
    options->SetByte(kOffBoundariesOff, dialog.IsChecked(P(kExportPage, kBoundariesItem)) ? 0 : 1);
    const double tolerance = dialog.GetReal(P(kExportPage, kToleranceItem));
    // A field whose value is not a finite number leaves the stored tolerance alone; a finite one
    // is brought into the range first.
    if (std::isfinite(tolerance))
        options->SetReal(ifcopt::kOffSpaceTolerance, ToleranceInRange(tolerance));
    options->SetByte(kOffContainmentOff, dialog.IsChecked(P(kExportPage, kContainmentItem)) ? 0 : 1);

    // The path is kept twice. The options receive the text along with the switch, even when the
    // box is off, whereas the project receives an empty path in that case. FillPsetPage reads the
    // project's copy last, so both have to be written.
    bool enable = dialog.IsChecked(P(kPsetPage, kPsetEnableItem));
    std::string path = dialog.GetText(P(kPsetPage, kPsetPathItem), kPathTextLimit);
    options->SetPath(enable, path.c_str());
    CXIfcProjectStore::SetPsetPath(enable, enable ? path.c_str() : "");
    CXIfcProjectStore::ApplyFlagsAndSave();

    int32_t scope = 1;
    // The last checked radio wins: item 4 gives scope 3. If none is checked, the scope stays 1.
    for (int32_t item = kFirstScopeRadio; item <= kLastScopeRadio; ++item)
        if (dialog.IsChecked(P(kFilterPage, item)))
            scope = item - 1;
    options->SetInt(ifcopt::kOffSaveScope, scope);

    StoreLayers(dialog);
    // Both pages are read once more before saving, so text still in their fields goes into the
    // defaults that SavePersonOrgFromDialog writes.
    ReadPersonPage(dialog, CurrentPersonOrgDefaults());
    ReadOrgPage(dialog, CurrentPersonOrgDefaults());
    // The alert comes only if the call answers true and leaves written false; a false answer
    // passes without a message.
    if (bool written = false; SavePersonOrgFromDialog(&written) && !written)
        AlertPrintf("The person and organization could not be saved to \"%s\": they hold for this session only.",
                    PersonOrgDefaultsPath().string().c_str());
    options->Save();
    // "Restore Default" confirmed: the saved data-manager connection goes with the other settings.
    if (beforeRestore_)
        ClearEdmParamsFile();
    // With the snapshot dropped, a later Abandon cannot put the old values back over the ones just
    // saved.
    beforeRestore_.reset();
    return 1;
}

// Needs the snapshot that HandleClick takes at the first "Restore Default"; without one the
// options are not touched. The snapshot is dropped either way, so a second call does nothing.
void OptionsDialog::Abandon() {
    CXIfcOptions* options = CXIfcOptions::Get();
    if (options && beforeRestore_)
        options->SetValues(*beforeRestore_);
    beforeRestore_.reset();
}

// Keeps the page pop-up and the tabs on the same entry, whichever way the page was changed.
// Previous is disabled on entry 1 and Next on entry 9, the last page.
void OptionsDialog::ShowPage(DialogRef dialog, int32_t entry) {
    dialog.Select(kPagePopup, entry);
    dialog.Select(kTabsItem, entry);
    dialog.Enable(kPreviousItem, entry > 1);
    dialog.Enable(kNextItem, entry < kOptionsPageCount);
}

// Page items are handled first and answer 0, so a click inside a page cannot end the dialog. Of
// the main items, only OK and Cancel give an answer other than 0.
int32_t OptionsDialog::HandleClick(DialogRef dialog, int32_t item) {
    int32_t page = 0, pageItem = 0;
    if (SplitPageItem(item, &page, &pageItem)) {
        if (page == kPsetPage && pageItem == kPsetBrowseItem) {
            std::filesystem::path start;
            if (Location::ToMakerPrefsFolder(start)) {
                // The chooser is offered this file as its start. The text holds the proposal going
                // in and the choice coming out, and the page's path changes only when the chooser
                // answers true.
                start = start / "XML_IFC_WP" / "config_ifc2x2.xml";
                CXString chosen(start.string().c_str());
                if (ChooseFileForPath(chosen, IFCXString(MessageKind::Word, kWordConfigFileTitle),
                                      IFCXString(MessageKind::Word, kWordConfigFileType)))
                    dialog.SetText(P(kPsetPage, kPsetPathItem), chosen.GetText());
            }
        } else if (page == kPersonPage || page == kOrganizationPage) {
            RunPersonOrgDialog(dialog, CurrentPersonOrgDefaults(), page, pageItem);
        } else if (page == kExteriorPage && (pageItem == kExteriorEdit || pageItem == kInteriorEdit)) {
            // The list to be edited goes first and the other one second, so the two swap places
            // with the button that was clicked.
            bool exterior = pageItem == kExteriorEdit;
            RunExteriorLayersDialog(dialog, P(kExteriorPage, exterior ? kExteriorList : kInteriorList),
                                    P(kExteriorPage, exterior ? kInteriorList : kExteriorList), exterior);
        }
        return 0;
    }
    switch (item) {
    case kOkItem:
        return StorePages(dialog);
    case kCancelItem:
        return kCancelItem;
    case kRestoreItem:
        if (CXIfcOptions* options = CXIfcOptions::Get()) {
            // Only the first restore of a run takes the snapshot. A second one would otherwise
            // record the defaults as the old values, and Cancel could no longer bring the real
            // ones back.
            if (!beforeRestore_)
                beforeRestore_ = options->GetValues();
            options->SetDefaults();
        }
        // Shows the defaults without loading, as a load would undo SetDefaults.
        FillPages(dialog, false);
        return 0;
    case kPreviousItem:
        // Entries run from 1 to the page count, so on the first page the click has no effect; Next
        // has the matching test at the other end.
        if (dialog.Selected(kPagePopup) - 1 >= 1)
            ShowPage(dialog, dialog.Selected(kPagePopup) - 1);
        return 0;
    case kNextItem:
        if (dialog.Selected(kPagePopup) + 1 <= kOptionsPageCount)
            ShowPage(dialog, dialog.Selected(kPagePopup) + 1);
        return 0;
    default:
        return 0;
    }
}

// Brings dependent controls into line with the item that changed. Apart from the person and
// organization pages, whose fields are read at once, it changes only the display; the options wait
// for StorePages.
void OptionsDialog::HandleChange(DialogRef dialog, int32_t item) {
    if (!CXIfcOptions::Get())
        return;
    if (item == kPagePopup) {
        ShowPage(dialog, dialog.Selected(kPagePopup));
        return;
    }
    int32_t page = 0, pageItem = 0;
    if (!SplitPageItem(item, &page, &pageItem))
        return;
    if (page == kExportPage && pageItem == kSiteItem) {
        int32_t entry = dialog.Selected(item);
        // The entry is corrected before it is used below, so the controls that depend on it follow
        // entry 2, the one now shown.
        if (entry == 1 && noSiteRefused_) {
            entry = 2;  // "No site" stands disabled: the project's stored tree has a site
            dialog.Select(item, entry);
        }
        // Entries 3 to 5 are the option values 2 to 4, the same limit as in FillPages; entries 1
        // and 2 leave the choice disabled.
        EnableSiteAs(dialog, entry > 2 && entry <= kSiteEntries);
    } else if (page == kExportPage && pageItem == kBoundariesItem) {
        EnableTolerance(dialog, dialog.IsChecked(item));
    } else if (page == kPsetPage && pageItem == kPsetEnableItem) {
        bool on = dialog.IsChecked(item);
        dialog.Enable(P(kPsetPage, kPsetPathItem), on);
        dialog.Enable(P(kPsetPage, kPsetBrowseItem), on);
    } else if (page == kExteriorPage && pageItem == kLayersBoxItem) {
        EnableLayerLists(dialog, dialog.IsChecked(item));
    } else if (page == kPersonPage && (pageItem == 2 || pageItem == 4 || pageItem == 6)) {
        // Read at once, so the defaults handed to RunPersonOrgDialog at a later click hold what
        // the page shows.
        ReadPersonPage(dialog, CurrentPersonOrgDefaults());
    } else if (page == kOrganizationPage && (pageItem == 2 || pageItem == 4 || pageItem == 6)) {
        ReadOrgPage(dialog, CurrentPersonOrgDefaults());
    }
}

int32_t OptionsDialog::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    switch (event) {
    case kEventOpen:
        FillPages(dialog, true);
        return 0;
    case kEventClick: {
        // Check boxes arrive as clicks in the kit; their change handling is the same.
        int32_t answer = HandleClick(dialog, item);
        // The main buttons pass through here without effect: apart from the page pop-up,
        // HandleChange acts only on items that SplitPageItem accepts, and that refuses 1 to 7.
        HandleChange(dialog, item);
        return answer;
    }
    case kEventDoubleClick: {
        int32_t page = 0, pageItem = 0;
        // A double click in either list opens the same editor as the edit button beside it. The
        // item is already a number of the whole dialog, so only the other list has to go through
        // P.
        if (SplitPageItem(item, &page, &pageItem) && page == kExteriorPage &&
            (pageItem == kExteriorList || pageItem == kInteriorList)) {
            bool exterior = pageItem == kExteriorList;
            RunExteriorLayersDialog(dialog, item, P(kExteriorPage, exterior ? kInteriorList : kExteriorList), exterior);
        }
        return 0;
    }
    case kEventChange:
        HandleChange(dialog, item);
        return 0;
    default:
        return 0;
    }
}

bool RunOptionsDialogFromMenu(bool filterAllowed) {
    OptionsDialog dialog(filterAllowed);
    // 0 counts as not closed by OK, so the options are put back unless the run answers kOkItem.
    int32_t closing = 0;
    try {
        closing = RunModalDialog(kOptionsDialog, dialog);
    } catch (...) {
        dialog.Abandon(); // out of memory: the options stay as they were before the dialog
        throw;
    }
    // By now StorePages has saved the options and dropped the snapshot, so there is nothing to put
    // back.
    if (closing == kOkItem)
        return true;
    dialog.Abandon();
    return false;
}

// With the flag off no dialog is shown and the answer is true, so the export goes on with the
// options as they stand. With it on, only OK lets the export continue, and the filter page is open
// for use.
bool RunOptionsDialog() {
    if (!CXIfcOptions::GetFlag33())
        return true;
    return RunOptionsDialogFromMenu(true);
}

} // namespace ui
