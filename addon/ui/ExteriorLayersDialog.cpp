// "Exterior Layers" and "Update Property Set".
#include "ui/ExteriorLayersDialog.h"

#include "foundation/IFCXString.h"
#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "import/UpdateFromFile.h"
#include "shell/EnvironmentServices.h"
#include "shell/RecordUtilities.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace ui {

namespace {

constexpr int32_t kTitleLabel = 4, kAvailableList = 5, kChosenList = 6, kAddItem = 7, kDeleteItem = 8,
                  kToggleItem = 9;
constexpr int32_t kFirstOfferedLayer = 2;  // the host's first layer is never offered
constexpr int32_t kExteriorTitle = 89, kInteriorTitle = 90, kExteriorLabel = 91, kInteriorLabel = 92,
                  kShowWallLayers = 93, kShowAllLayers = 94;
constexpr int32_t kWallType = 1;

// A layer that cannot be read and a layer with an empty name both count as absent, and name then
// keeps its former value, so callers must test the result before using it.
bool ReadLayerName(int32_t index, std::string& name) {
    char buffer[256] = {};
    if (!GetAttributeName(hostkit::kAttrLayer, index, buffer) || buffer[0] == '\0')
        return false;
    name = buffer;
    return true;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return HostCompareTexts(a.c_str(), b.c_str(), false) == 0;
}

bool SameExactly(const std::string& a, const std::string& b) {
    return HostCompareTexts(a.c_str(), b.c_str(), true) == 0;
}

// Counts with the same range and the same test as FillAllLayers, so the number can be compared
// with the entry count of a fully filled list.
int32_t ReadableLayerCount() {
    int32_t n = 0;
    std::string name;
    for (int32_t i = kFirstOfferedLayer; i <= GetLayerCount(); ++i)
        if (ReadLayerName(i, name))
            ++n;
    return n;
}

} // namespace

// Host elements are numbered from 1, and a wall that cannot be fetched is skipped. Walls on layers
// 3, 5 and 3 add 3 and 5. The vector is appended to, not emptied, so what it already holds also
// counts as seen.
void CollectWallLayers(std::vector<int32_t>& layers) {
    int32_t walls = HostGetElemCount(kWallType);
    for (int32_t i = 1; i <= walls; ++i) {
        hostkit::HostElemRecord record{};
        record.header.typeId = kWallType;
        record.header.index = i;
        if (HostGetElement(&record) != hostkit::kOk)
            continue;
        int32_t layer = record.header.layer;
        if (std::find(layers.begin(), layers.end(), layer) == layers.end())
            layers.push_back(layer);
    }
}

void ExteriorLayersDialog::FillAllLayers(DialogRef dialog) {
    std::string name;
    for (int32_t i = kFirstOfferedLayer; i <= GetLayerCount(); ++i)
        if (ReadLayerName(i, name))
            dialog.AppendEntry(kAvailableList, name);
}

// List entries are numbered from 1, so a selection of 0 or less means nothing is selected. A name
// already chosen is not added again; the comparison heeds case, so "Wall" and "wall" can both be
// chosen.
void ExteriorLayersDialog::AddLayer(DialogRef dialog) {
    int32_t selected = dialog.Selected(kAvailableList);
    if (selected <= 0)
        return;
    std::string name = dialog.Entry(kAvailableList, selected, kListEntryLimit);
    for (int32_t i = 1; i <= dialog.EntryCount(kChosenList); ++i)
        if (SameExactly(dialog.Entry(kChosenList, i, kListEntryLimit), name))
            return;
    dialog.AppendEntry(kChosenList, name);
}

void ExteriorLayersDialog::DeleteLayer(DialogRef dialog) {
    int32_t selected = dialog.Selected(kChosenList);
    if (selected > 0)
        dialog.DeleteEntry(kChosenList, selected);
}

int32_t ExteriorLayersDialog::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    if (event == kEventOpen) {
        // The first name is the marker and not a layer, which is why the search for chosen names
        // below starts at index 1.
        if (!names_.empty()) {
            bool interior = names_.front() == "I";
            dialog.SetTitle(IFCXString(MessageKind::Label, interior ? kInteriorTitle : kExteriorTitle).GetText());
            dialog.SetText(kTitleLabel,
                           IFCXString(MessageKind::Label, interior ? kInteriorLabel : kExteriorLabel).GetText());
        }
        std::string name;
        // One pass fills both lists. The chosen list is built from layers that exist now, so a
        // stored name without a readable layer does not appear and is gone after OK. Its order is
        // that of the host's layers, not that of names_.
        for (int32_t i = kFirstOfferedLayer; i <= GetLayerCount(); ++i) {
            if (!ReadLayerName(i, name))
                continue;
            dialog.AppendEntry(kAvailableList, name);
            for (size_t n = 1; n < names_.size(); ++n)
                if (SameExactly(names_[n], name)) {
                    dialog.AppendEntry(kChosenList, name);
                    break;
                }
        }
        return 0;
    }
    if (event == kEventDoubleClick) {
        if (item == kAvailableList)
            AddLayer(dialog);
        else if (item == kChosenList)
            DeleteLayer(dialog);
        return 0;
    }
    if (event != kEventClick)
        return 0;
    switch (item) {
    case kOkItem:
        // Clearing also drops the marker, so the caller gets nothing but layer names. Cancel
        // returns without touching names_.
        names_.clear();
        for (int32_t i = 1; i <= dialog.EntryCount(kChosenList); ++i)
            names_.push_back(dialog.Entry(kChosenList, i, kLayerNameLimit));
        return kOkItem;
    case kCancelItem:
        return kCancelItem;
    case kAddItem:
        AddLayer(dialog);
        return 0;
    case kDeleteItem:
        DeleteLayer(dialog);
        return 0;
    case kToggleItem: {
        // No flag tells which list is shown; it is derived from the counts. With 12 readable
        // layers, a list of 4 entries is taken for the wall layers and is filled with all 12,
        // while a list of 12 is narrowed to the wall layers. Both counts must be taken before the
        // list is cleared.
        int32_t shown = dialog.EntryCount(kAvailableList);
        int32_t all = ReadableLayerCount();
        dialog.ClearEntries(kAvailableList);
        if (shown < all) {
            // The button's text names what the next click will show, so it is the opposite of what
            // the list is filled with here.
            dialog.SetText(kToggleItem, IFCXString(MessageKind::Label, kShowWallLayers).GetText());
            FillAllLayers(dialog);
        } else {
            dialog.SetText(kToggleItem, IFCXString(MessageKind::Label, kShowAllLayers).GetText());
            std::vector<int32_t> layers;
            CollectWallLayers(layers);
            std::string name;
            for (int32_t layer : layers)
                if (ReadLayerName(layer, name))
                    dialog.AppendEntry(kAvailableList, name);
        }
        return 0;
    }
    default:
        return 0;
    }
}

void RunExteriorLayersDialog(DialogRef options, int32_t ownList, int32_t otherList, bool exterior) {
    // The dialog edits this copy, so a cancel leaves both lists of the options dialog as they
    // were.
    std::vector<std::string> names{exterior ? "E" : "I"};
    for (int32_t i = 1; i <= options.EntryCount(ownList); ++i)
        names.push_back(options.Entry(ownList, i, kListEntryLimit));
    ExteriorLayersDialog dialog(names);
    if (RunModalDialog(kExteriorLayersDialog, dialog) != kOkItem)
        return;
    options.ClearEntries(ownList);
    for (const std::string& name : names) {
        options.AppendEntry(ownList, name);
        // Deleting shifts the later entries down by one, so the loop stops at the first match
        // instead of going on with an outdated index.
        for (int32_t i = 1; i <= options.EntryCount(otherList); ++i)
            if (SameIgnoringCase(options.Entry(otherList, i, kListEntryLimit), name)) {
                options.DeleteEntry(otherList, i);
                break;
            }
    }
}

// ---- "Update Property Set" ----------------------------------------------------------------------------------

namespace {
constexpr int32_t kPathItem = 4, kBrowseItem = 5, kFirstLinkRadio = 7, kLastLinkRadio = 9;
constexpr size_t kUpdatePathBuffer = 512;
} // namespace

int32_t UpdatePsetDialog::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    if (event == kEventOpen) {
        // Gives the dialog a checked link radio from the start, matching the default of 1 used on
        // OK.
        dialog.SetChecked(kFirstLinkRadio, true);
        return 0;
    }
    if (event != kEventClick)
        return 0;
    if (item == kOkItem) {
        int32_t link = 1;
        // The radios are items 7 to 9 and the link attribute is 1 to 3: radio 8 gives 8 - 6 = 2.
        // If none is checked, 1 stays.
        for (int32_t radio = kFirstLinkRadio; radio <= kLastLinkRadio; ++radio)
            if (dialog.IsChecked(radio))
                link = radio - (kFirstLinkRadio - 1);
        std::string path = dialog.GetText(kPathItem, kPathTextLimit);
        // Opening the file is the test for whether it can be read; the stream is closed again when
        // the handler returns. The record is filled after this test has passed, so a refused OK
        // leaves it unchanged.
        std::ifstream probe(std::filesystem::path(path), std::ios::binary);
        // A folder opens as a stream here but is no file to read.
        std::error_code ec;
        if (path.empty() || !probe || std::filesystem::is_directory(path, ec))
            return 0;  // the dialog stays open, without a message
        record_.linkAttribute = link;
        record_.path = path.substr(0, kUpdatePathBuffer - 1);
        return kOkItem;
    }
    if (item == kCancelItem)
        return kCancelItem;
    if (item == kBrowseItem) {
        std::filesystem::path folder;
        // Without the preferences folder there is no place to start from, and the button does
        // nothing.
        if (!Location::ToMakerPrefsFolder(folder))
            return 0;
        // The closing slash makes the text name a folder and not a file. The chooser replaces it
        // with the chosen file, and a cancel leaves the path field alone.
        std::string chosen = (folder / "XML_IFC_WP").string() + "/";
        if (hostdlg::ChooseFile("", "", "ifc", chosen))
            dialog.SetText(kPathItem, chosen);
    }
    return 0;
}

bool RunUpdatePropertySetDialog(UpdatePsetRecord& record) {
    UpdatePsetDialog dialog(record);
    // The dialog's OK branch has filled the record by the time this returns, so the merge below
    // runs with the dialog already closed.
    if (RunModalDialog(kUpdatePsetDialog, dialog) != kOkItem)
        return false;
    // Proceed: the file's objects matched with the tree's nodes by the chosen attribute give them their sets.
    import::OpenIfcFileForMerge(record.path.c_str(), record.linkAttribute);
    return true;
}

} // namespace ui
