// Pieces of the IFC page of the element settings dialogs.
#include "ui/SettingsPage.h"

#include "ui/ParamListControl.h"
#include "ui/UiConstants.h"

#include <string>

namespace ui {

namespace {

// Items of "Create User Defined IFC Property".
constexpr int32_t kExistingSetsPopup = 4;
constexpr int32_t kSetNameField = 6;
constexpr int32_t kPropertyNameField = 8;
constexpr int32_t kTypePopup = 10;
constexpr int32_t kNameLimit = 511;

} // namespace

// The map follows the order in which entries are appended, so SelectGroupFromTree can turn a tree
// entry back into a group index. Groups named "", "A" and "B" give (root, -1), (Attributes, 0),
// (folder, -1), (A, 1) and (B, 2). A null or invalid list counts as having no groups and leaves
// just the root.
SettingsTreeMap FillSettingsTree(DialogRef dialog, int32_t treeItem, const libparts::ParamListRef* list) {
    SettingsTreeMap map;
    CXString label("Undefined");
    int16_t icon = 0;
    if (list && list->IsValid())
        list->GetSetName(&label, &icon);
    dialog.ClearEntries(treeItem);
    const int32_t root = dialog.AppendTreeNode(treeItem, 0, label.GetText() ? label.GetText() : "");
    map.emplace_back(root, -1);
    const int32_t groups = list && list->IsValid() ? list->CountGroups() : 0;
    int32_t folder = 0;
    for (int32_t i = 0; i < groups; ++i) {
        const char* name = list->GetGroupName(i);
        const std::string group = name ? name : "";
        if (i == 0 && group.empty()) {
            map.emplace_back(dialog.AppendTreeNode(treeItem, root, "Attributes"), 0);
            continue;
        }
        // The folder is made at the first group that needs it, so a set with nothing but the
        // unnamed first group shows no empty folder. An unnamed group at a later index lands in
        // the folder with an empty label.
        if (folder == 0) {
            folder = dialog.AppendTreeNode(treeItem, root, "Property Set");
            map.emplace_back(folder, -1);
        }
        map.emplace_back(dialog.AppendTreeNode(treeItem, folder, group), i);
    }
    dialog.Select(treeItem, root);
    return map;
}

void SelectGroupFromTree(DialogRef dialog, int32_t treeItem, const SettingsTreeMap& map,
                         libparts::ParamListRef& list, CXParamListObserver& observer) {
    // A selection that matches no entry of the map leaves both the list and the rows as they were.
    const int32_t selected = dialog.Selected(treeItem);
    for (const auto& [entry, group] : map) {
        if (entry != selected)
            continue;
        list.SelectGroup(group);
        observer.Refresh(&list, true);
    }
}

int32_t CreatePropertyDialog::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    if (event == kEventOpen) {
        dialog.ClearEntries(kExistingSetsPopup);
        std::vector<CXString> names;
        if (list_ && list_->ListGroupNames(names) > 0)
            for (const CXString& name : names)
                dialog.AppendEntry(kExistingSetsPopup, name.GetText() ? name.GetText() : "");
        return 0;
    }
    if (event == kEventChange && item == kExistingSetsPopup) {
        // Popup entries count from 1; at 0 nothing is chosen and the set name typed so far stays.
        const int32_t chosen = dialog.Selected(kExistingSetsPopup);
        if (chosen > 0)
            dialog.SetText(kSetNameField, dialog.Entry(kExistingSetsPopup, chosen, kNameLimit));
        return 0;
    }
    if (event != kEventClick)
        return 0;
    if (item == kCancelItem)
        return kCancelItem;
    if (item != kOkItem)
        return 0;
    const std::string set = dialog.GetText(kSetNameField, kNameLimit);
    const std::string property = dialog.GetText(kPropertyNameField, kNameLimit);
    const int32_t type = dialog.Selected(kTypePopup);
    const std::string typeName = type > 0 ? dialog.Entry(kTypePopup, type, kNameLimit) : "";
    // With a name missing or no type chosen, the answer is 0 instead of an item number, so the
    // dialog stays open and nothing is added.
    if (set.empty() || property.empty() || typeName.empty())
        return 0;
    if (list_)
        list_->AddRowFromXml(CXString(set.c_str()), CXString(property.c_str()), CXString(typeName.c_str()));
    return kOkItem;
}

bool RunCreatePropertyDialog(libparts::ParamListRef* list) {
    CreatePropertyDialog dialog(list);
    // Any closing item other than OK gives false, so a caller cannot tell Cancel from a dialog
    // that the host could not show.
    return RunModalDialog(kCreatePropertyDialog, dialog) == kOkItem;
}

} // namespace ui
