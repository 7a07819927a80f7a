// The merge dialog of an import.
#include "ui/MergeDialog.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcSimpleValues.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcRoot.h"
#include "foundation/CXString.h"
#include "import/CXIfcImporter.h"
#include "ui/MergeCache.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

namespace ui {

namespace {

constexpr int32_t kTreeItem = 6;
constexpr int32_t kHistoryPopup = 7;
constexpr int32_t kOwnerPopup = 8;
constexpr int32_t kDomainPopup = 9;
constexpr int32_t kFilterButton = 10;

// The cast to unsigned char keeps std::toupper defined for bytes above 127, which a signed char
// would pass as negative numbers.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// rfind with start position 0 can match only at index 0, so the rest of the text is not searched:
// "IFCFLOWSEGMENT" starts with "IFCFLOW".
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

bool EntityInDomain(const std::string& entity, MergeDomain domain) {
    const std::string name = Upper(entity);
    switch (domain) {
    case MergeDomain::Structural: {
        static const char* const kStructural[] = {"IFCBEAM",    "IFCCOLUMN", "IFCSLAB",  "IFCWALL",
                                                  "IFCWALLSTANDARDCASE", "IFCFOOTING", "IFCPILE",
                                                  "IFCMEMBER",  "IFCPLATE",  "IFCROOF",  "IFCSTAIR",
                                                  "IFCRAMP"};
        // Whole names are compared, so a subtype counts only if it is listed itself, as
        // IFCWALLSTANDARDCASE is beside IFCWALL.
        return std::find_if(std::begin(kStructural), std::end(kStructural),
                            [&](const char* e) { return name == e; }) != std::end(kStructural);
    }
    case MergeDomain::Hvac:
        // Prefixes take in whole families here: "IfcFlowTerminal" becomes "IFCFLOWTERMINAL" and
        // matches "IFCFLOW".
        return StartsWith(name, "IFCFLOW") || StartsWith(name, "IFCDISTRIBUTION") ||
               name == "IFCENERGYCONVERSIONDEVICE";
    case MergeDomain::Any:
    case MergeDomain::UserDefined:  // no user list is kept yet: everything is listed
    default:
        return true;
    }
}

// Works in two passes: the lines are gathered by entity first, because each entity's node shows
// its number of lines and must exist before its children can be added. The tree is cleared before
// the table is tested, so without a table it ends up empty.
int32_t CIFCMergeDialog::Filter(DialogRef dialog) {
    dialog.ClearEntries(kTreeItem);
    const CXCashDataTable* table = cache_.Table();
    if (!table)
        return 0;
    // Entries 1 to 4 are the values of MergeDomain, so entry 3 gives Hvac; no selection (0) or any
    // other number lists everything.
    const int32_t choice = dialog.Selected(kDomainPopup);
    const MergeDomain domain = choice >= 1 && choice <= 4 ? MergeDomain(choice) : MergeDomain::Any;
    // Objects by entity name, in the file's order within each entity.
    std::map<std::string, std::vector<std::string>> byEntity;
    int32_t listed = 0;
    // Starts at 1 because item 0 is the table's placeholder, which GetCount includes.
    for (int32_t i = 1; i < table->GetCount(); ++i) {
        CXCashDataItem item{};
        if (!table->GetItem(i, &item) || !(item.flags & kCashVisited))
            continue;
        IfcAnyHandle handle{static_cast<SdaiInstance>(item.instance)};
        CXString entity;
        // The null test must come before the name is made into a std::string, which may not be
        // built from a null pointer.
        if (!handle.IsValid() || !handle.GetEntityName(entity) || !entity.GetText())
            continue;
        if (!EntityInDomain(entity.GetText(), domain))
            continue;
        // strnlen stops at the field's 24 bytes even if no terminating zero is found.
        std::string line(item.globalId, strnlen(item.globalId, sizeof item.globalId));
        IfcRoot_Hnd root = AsIfcRoot(handle);
        IfcLabel name = root.IsValid() ? root.GetName() : IfcLabel();
        if (name.IsSet() == kIfcTrue && name.GetText() && *name.GetText())
            line += std::string(" ") + name.GetText();
        // The group key is the entity name as the model spells it; the upper-case form serves only
        // the domain test.
        byEntity[entity.GetText()].push_back(line);
        ++listed;
    }
    for (const auto& [entity, lines] : byEntity) {
        int32_t parent = dialog.AppendTreeNode(kTreeItem, 0, entity + " (" + std::to_string(lines.size()) + ")");
        for (const std::string& line : lines)
            dialog.AppendTreeNode(kTreeItem, parent, line);
    }
    return listed;
}

int32_t CIFCMergeDialog::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    if (event == kEventOpen) {
        // Pop-ups without a selection get entry 1 before the first listing, so the domain starts
        // as Any; an existing choice stays.
        for (int32_t popup : {kHistoryPopup, kOwnerPopup, kDomainPopup})
            if (dialog.Selected(popup) == 0)
                dialog.Select(popup, 1);
        Filter(dialog);
        return 0;
    }
    if (event != kEventClick)
        return 0;
    if (item == kOkItem || item == kCancelItem)
        return item;
    if (item == kFilterButton)
        Filter(dialog);
    return 0;
}

// The dialog holds only a reference, so the cache has to live until the modal run returns.
bool RunIFCMergeDialog(const CXMergeCache& cache) {
    CIFCMergeDialog dialog(cache);
    return RunModalDialog(kMergeDialog, dialog) == kOkItem;
}

bool MergeImportedFile(IfcFactory& model, CXIfcImporter& context) {
    try {
        auto cache = std::make_shared<CXMergeCache>();
        // The earlier cache is dropped before the build, so a failed build leaves the context with
        // none rather than with that of another file.
        context.mergeCache.reset();
        // The records of an older project are optional: the cache serves without them.
        cache->Build(model, context, context.project, context.site, context.building);
        if (!cache->Table())
            return false;
        // Stored before the dialog runs, so the context keeps the cache even when the dialog is
        // cancelled and the answer is false.
        context.mergeCache = cache;
        return RunIFCMergeDialog(*cache);
    } catch (...) {
        return false;
    }
}

} // namespace ui
