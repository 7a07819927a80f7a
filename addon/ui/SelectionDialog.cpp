// The selection dialog of an import.
#include "ui/SelectionDialog.h"

#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "psets/CXAttribute.h"
#include "shell/CXIfcOptions.h"
#include "tree/AttributeKeys.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "ui/Alerts.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <stdexcept>

namespace ui {

namespace {

constexpr int32_t kTreeItem = 4;
constexpr int32_t kChooseWarning = 19;   // list 132: "Please select a project, site or building type item ..."
constexpr int32_t kMaxDepth = 64;         // spatial structures are shallow; a deeper walk is a damaged tree

bool IsShown(int32_t type) {
    return type == tree::kNodeProject || type == tree::kNodeSite || type == tree::kNodeBuilding ||
           type == tree::kNodeStorey;
}

bool IsChoosable(int32_t type) {
    return type == tree::kNodeProject || type == tree::kNodeSite || type == tree::kNodeBuilding;
}

} // namespace

void SelectionDialog::Show(DialogRef dialog, int32_t node, int32_t parentEntry, int32_t depth) {
    const CXTree& table = tree_.Table();
    const CXTreeNode* record = table.GetNode(node);
    if (!record || depth > kMaxDepth || !IsShown(record->GetNodeType()))
        return;
    CXString label;
    if (const IFCRealObjectNode* real = tree_.NodeAt(node))
        real->GetLabel(label);
    int32_t entry = dialog.AppendTreeNode(kTreeItem, parentEntry, label.GetText() ? label.GetText() : "");
    if (entry <= 0)
        return;
    entryNodes_.resize(size_t(entry), -1);
    entryNodes_[size_t(entry - 1)] = node;
    // The attributes are listed at once: the kit's tree view has no open and close events.
    int32_t attributes = dialog.AppendTreeNode(kTreeItem, entry, "Attributes");
    if (const IFCRealObjectNode* real = tree_.NodeAt(node)) {
        const CXAttributeSet& set = real->Attributes();
        for (int32_t i = 0; i < set.GetCount(); ++i) {
            const CXAttribute* attribute = set.GetAt(i);
            const AttributeKeyRecord* key = attribute ? AttributeKeyTable(attribute->key) : nullptr;
            if (!attribute || !key)
                continue;
            std::string line = std::string(key->label ? key->label : "") + " : " +
                               (attribute->value.GetText() ? attribute->value.GetText() : "");
            dialog.AppendTreeNode(kTreeItem, attributes, line);
        }
    }
    dialog.AppendTreeNode(kTreeItem, entry, "Properties");
    entryNodes_.resize(size_t(dialog.EntryCount(kTreeItem)), -1);
    // The children: the ring of siblings below the node, walked once.
    const CXTreeNode* first = table.GetDown(record);
    const CXTreeNode* child = first;
    for (int32_t guard = table.GetSize(); child && guard > 0; --guard) {
        Show(dialog, child->me, entry, depth + 1);
        child = table.GetNext(child);
        if (child == first)
            break;
    }
}

// The chosen node and its ancestors, the list emptied first; folder nodes stay out.
bool SelectionDialog::Choose(int32_t node) {
    std::vector<int32_t>& list = tree_.SpatialRoots();
    list.clear();
    const CXTree& table = tree_.Table();
    const CXTreeNode* walk = table.GetNode(node);
    for (int32_t guard = table.GetSize(); walk && guard >= 0 && IsChoosable(walk->GetNodeType()); --guard) {
        if (std::find(list.begin(), list.end(), walk->me) == list.end())
            list.push_back(walk->me);
        walk = table.GetUp(walk);
    }
    return !list.empty();
}

int32_t SelectionDialog::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    if (event == kEventOpen) {
        int32_t project = tree_.FindNodeByType(tree::kNodeProject, 0);
        if (project >= 0) {
            dialog.ClearEntries(kTreeItem);
            entryNodes_.clear();
            Show(dialog, project, 0, 0);
            // The project is chosen at first: OK as it opens imports the whole file.
            if (!entryNodes_.empty())
                dialog.Select(kTreeItem, 1);
        }
        return 0;
    }
    if (event != kEventClick)
        return 0;
    if (item == kOkItem) {
        int32_t entry = dialog.Selected(kTreeItem);
        int32_t node = entry >= 1 && entry <= int32_t(entryNodes_.size()) ? entryNodes_[size_t(entry - 1)] : -1;
        const CXTreeNode* record = node >= 0 ? tree_.Table().GetNode(node) : nullptr;
        if (!record || !tree_.NodeAt(node) || !IsChoosable(record->GetNodeType())) {
            AlertWarning(IFCXString(MessageKind::Warning, kChooseWarning));
            return 0;
        }
        Choose(node);
        return kOkItem;
    }
    if (item == kCancelItem)
        return kCancelItem;
    return 0;
}

// Nothing is caught here: a run that ran out of memory or failed while the dialog was open ends as such in the
// import run, not as if the user had cancelled. Only the OK and Cancel buttons are the user's answers; a dialog
// that closed without either (the host could not show it, or its handler failed) is a failure of the run.
bool RunSelectionDialog(CXIfcTree& tree) {
    if (!CXIfcOptions::GetFlag38() && tree.Table().GetCounter().Count(tree::kNodeBuilding) == 1 &&
        tree.CollectSpatialPath())
        return true;
    SelectionDialog dialog(tree);
    const int32_t closing = RunModalDialog(kSelectionDialog, dialog);
    if (closing == kOkItem)
        return true;
    if (closing == kCancelItem)
        return false;
    gMessageLog.Append("\nError: The selection dialog closed without the user's answer (the host could not show it, "
                       "or it failed); nothing was imported.\n");
    throw std::runtime_error("the selection dialog closed without the user's answer");
}

} // namespace ui
