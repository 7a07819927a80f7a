// The attribute panel of the tree browser.
#include "ui/AttributeEditor.h"

#include "foundation/IFCXString.h"
#include "hostkit/HostApi.h"
#include "psets/CXAttribute.h"
#include "psets/PsetConstants.h"
#include "tree/AttributeKeys.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "ui/TreeViewers.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ui {

using namespace attrpanel;

namespace {

constexpr int32_t kMaxNesting = 16; // attribute sets nest a few levels; deeper is a damaged set

// A std::string may not be built from a null pointer, so null text becomes an empty string.
std::string Text(const CXString& s) { return s.GetText() ? s.GetText() : ""; }

// The "|"-separated entries of an enumeration list.
std::vector<std::string> SplitList(const char* list) {
    std::vector<std::string> out;
    std::string all = list ? list : "";
    size_t start = 0;
    // The test is "<=" so that the piece after the last bar counts too: "A|B" gives "A" and "B",
    // "A|" gives "A" and an empty entry, and an empty list gives one empty entry.
    while (start <= all.size()) {
        size_t bar = all.find('|', start);
        if (bar == std::string::npos)
            bar = all.size();
        out.push_back(all.substr(start, bar - start));
        start = bar + 1;
    }
    return out;
}

} // namespace

CXAttributeEditor::CXAttributeEditor(int32_t dialog, int32_t frame, int32_t treeView)
    : dialog_(dialog), frame_(frame), treeView_(treeView) {}

// Appends the dialog items of one attribute and leaves them hidden; Layout gives them their final
// place and shows them. The row keeps a pointer into the node's attribute set, so the node must
// outlive the rows or RemoveItems must drop them first.
void CXAttributeEditor::AddRow(CXAttribute& attribute) {
    hostdlg::DialogRef dialog = Dialog();
    Row row;
    row.attribute = &attribute;
    auto place = [&](int32_t item, int32_t width) {
        dialog.Hide(item);
        MoveDialogItemTo(originX_, originY_, dialog_, item);
        dialog.Resize(item, width, kItemHeight);
    };
    if (attribute.isOptional) {
        IFCXString onOff(MessageKind::Label, kLabelOnOff);
        row.onOff = dialog.AppendItem(hostkit::kItemCheckBox, Text(onOff));
        dialog.SetChecked(row.onOff, attribute.isSet != 0);
        place(row.onOff, kItemWidth);
    }
    // An attribute whose key is not in the table still gets its row, with an empty label.
    const AttributeKeyRecord* key = AttributeKeyTable(attribute.key);
    row.label = dialog.AppendItem(hostkit::kItemText, key && key->label ? key->label : "");
    place(row.label, kLabelWidth);
    const char* value = attribute.value.GetText() ? attribute.value.GetText() : "";
    switch (attribute.kind) {
    case psets::kAttrKindInteger:
        row.value = dialog.AppendItem(hostkit::kItemEditInt, "");
        // atol answers 0 for text without a leading number, so an empty value is shown as 0, and
        // Store then writes "0" if the attribute is set and editable.
        dialog.SetNumber(row.value, int32_t(std::atol(value)));
        break;
    case psets::kAttrKindReal:
        row.value = dialog.AppendItem(hostkit::kItemEditReal, "");
        dialog.SetReal(row.value, std::atof(value));
        break;
    case psets::kAttrKindBoolean:
        row.value = dialog.AppendItem(hostkit::kItemCheckBox, "");
        dialog.SetChecked(row.value, std::atol(value) != 0);
        break;
    case psets::kAttrKindText:
        row.value = dialog.AppendItem(hostkit::kItemEditText, "");
        dialog.SetText(row.value, value);
        break;
    case psets::kAttrKindEnumeration: {
        row.value = dialog.AppendItem(hostkit::kItemPopup, "");
        std::vector<std::string> entries = SplitList(key ? key->enumeration : "");
        for (const std::string& e : entries)
            dialog.AppendEntry(row.value, e);
        // The stored value is the position in the list, counted from 1. Anything outside 2 to the
        // entry count selects the first entry: with three entries, "3" selects the third, while
        // "4", "0" and an empty text select the first. Store writes the selected position back in
        // the same form.
        long selected = std::atol(value);
        dialog.Select(row.value, selected >= 2 && selected <= long(entries.size()) ? int32_t(selected) : 1);
        break;
    }
    default:
        break;
    }
    if (row.value) {
        place(row.value, kItemWidth);
        // A read-only text field stays enabled here; HandleChange puts the stored text back after
        // an edit.
        if (attribute.isReadOnly && attribute.kind != psets::kAttrKindText)
            dialog.Disable(row.value);
    }
    rows_.push_back(row);
}

// Flattens nested sets depth first into one list of rows, in set order. A nested set gets no row
// of its own, and sets below the nesting limit are left out without a message.
void CXAttributeEditor::AddRows(const CXAttributeSet& set, int32_t depth) {
    if (depth > kMaxNesting)
        return;
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* attribute = set.GetAt(i);
        if (!attribute)
            continue;
        if (auto* nested = dynamic_cast<CXAttributeSet*>(attribute))
            AddRows(*nested, depth + 1);
        else
            AddRow(*attribute);
    }
}

void CXAttributeEditor::Open(IFCTreeNode* node, bool readOnly, int32_t nodeIndex) {
    if (!node)
        return;
    hostdlg::DialogRef dialog = Dialog();
    nodeIndex_ = nodeIndex;
    readOnly_ = readOnly;
    hostdlg::DialogRef::Rect frame = dialog.GetRect(frame_);
    originX_ = frame.left + kInset;
    originY_ = frame.top + kInset;
    // The scroll bar is appended once, before any row, so its item number is lower than those of
    // the rows. Later calls can then drop the rows of the previous node by removing everything
    // after the bar, which has to happen before AddRows appends new items.
    if (rows_.empty() && scrollBar_ == 0) {
        scrollBar_ = dialog.AppendItem(hostkit::kItemScrollBar, "");
        MoveDialogItemTo(frame.right - kFrameMargin, frame.top + 10, dialog_, scrollBar_);
        dialog.Resize(scrollBar_, kScrollBarWidth, frame.Height() - kFrameMargin);
    } else if (scrollBar_ > 0) {
        dialog.RemoveItemsFrom(scrollBar_ + 1);
    }
    IFCXString title(MessageKind::Label, kLabelTitle);
    title += node->GetName().GetText();
    dialog.SetText(frame_, Text(title));
    // The old rows name items just removed and attributes of the node shown before, so they must
    // go before new ones are added.
    rows_.clear();
    // Other kinds of node have no attribute rows; for them only the title changes.
    if (auto* real = dynamic_cast<IFCRealObjectNode*>(node))
        AddRows(real->Attributes(), 0);
    if (!rows_.empty()) {
        // The bar's value is the index of the first row shown, hence a range from 0 to the last
        // row's index.
        dialog.SetRange(scrollBar_, 0, RowCount() - 1);
        dialog.SetNumber(scrollBar_, 0);
        rowsThatFit_ = (frame.Height() - kFrameMargin) / kRowHeight;
        dialog.Show(scrollBar_, rowsThatFit_ < RowCount());
        firstRow_ = 0;
        // Runs after AddRow has built the rows and also disables the read-only text fields that
        // AddRow leaves enabled.
        if (readOnly)
            for (const Row& row : rows_) {
                if (row.onOff)
                    dialog.Disable(row.onOff);
                dialog.Disable(row.label);
                if (row.value)
                    dialog.Disable(row.value);
            }
        Layout(true);
    }
}

void CXAttributeEditor::Layout(bool) {
    hostdlg::DialogRef dialog = Dialog();
    hostdlg::DialogRef::Rect frame = dialog.GetRect(frame_);
    rowsThatFit_ = (frame.Height() - kFrameMargin) / kRowHeight;
    if (scrollBar_ > 0) {
        MoveDialogItemTo(frame.right - kFrameMargin, frame.top + 10, dialog_, scrollBar_);
        dialog.Resize(scrollBar_, kScrollBarWidth, frame.Height() - kFrameMargin);
        // The bar also stays while the list is scrolled, even if all rows would now fit; otherwise
        // the user could not get back to the first rows.
        dialog.Show(scrollBar_, rowsThatFit_ < RowCount() || firstRow_ != 0);
    }
    for (int32_t i = 0; i < RowCount(); ++i) {
        const Row& row = rows_[size_t(i)];
        if (!IsEntryVisible(i)) {
            if (row.onOff)
                dialog.Hide(row.onOff);
            dialog.Hide(row.label);
            if (row.value)
                dialog.Hide(row.value);
            continue;
        }
        // Positions count from the first row shown: with firstRow_ at 2, row 5 lies three row
        // heights below the top row.
        int32_t y = frame.top + kFrameMargin + kRowHeight * (i - firstRow_);
        MoveDialogItemTo(frame.left + kInset, y + kInset, dialog_, row.label);
        dialog.Show(row.label);
        if (row.value) {
            MoveDialogItemTo(frame.left + kValueLeft, y, dialog_, row.value);
            dialog.Resize(row.value, frame.Width() - kValueWidthLoss, kItemHeight);
            // The value of an optional attribute shows only while its box is ticked. The state is
            // read from the dialog, not from the attribute, so ticks not yet stored survive
            // scrolling.
            bool shown = !row.attribute->isOptional || (row.onOff && dialog.IsChecked(row.onOff));
            dialog.Show(row.value, shown);
        }
        if (row.onOff) {
            MoveDialogItemTo(frame.right - kBoxFromRight, y, dialog_, row.onOff);
            dialog.Show(row.onOff);
        }
    }
}

void CXAttributeEditor::Scroll() {
    if (rows_.empty())
        return;
    int32_t value = Dialog().GetNumber(scrollBar_);
    firstRow_ = value < 0 ? 0 : (value > RowCount() ? RowCount() : value);
    Layout(true);
}

void CXAttributeEditor::Track(int32_t item) {
    if (item == scrollBar_ && scrollBar_ > 0)
        Scroll();
}

void CXAttributeEditor::HandleChange(int32_t item) {
    // Rows are appended after the bar, so an item with a lower number cannot belong to one.
    if (scrollBar_ <= 0 || item < scrollBar_)
        return;
    if (item == scrollBar_) {
        Scroll();
        return;
    }
    hostdlg::DialogRef dialog = Dialog();
    for (const Row& row : rows_) {
        if (row.onOff && item == row.onOff) {
            // Only the visibility changes here; Layout has already placed the value field.
            if (row.value)
                dialog.Show(row.value, dialog.IsChecked(row.onOff));
            return;
        }
        if (item == row.value && row.attribute->isReadOnly && row.attribute->kind == psets::kAttrKindText) {
            // Edits of a read-only text do not stay.
            dialog.SetText(row.value, row.attribute->value.GetText());
            return;
        }
    }
}

void CXAttributeEditor::Store(CXIfcTreeViewer& viewer) {
    // The node is looked up again from the saved index, not kept as a pointer. If it is gone, the
    // function returns before touching the rows' attribute pointers.
    IFCTreeNode* node = viewer.GetTreeNode(viewer.GetTreeNodeIndex(nodeIndex_));
    if (!node)
        return;
    hostdlg::DialogRef dialog = Dialog();
    CXString newName, newLongName;
    bool hasName = false, hasLongName = false;
    for (const Row& row : rows_) {
        CXAttribute* attribute = row.attribute;
        if (attribute->isReadOnly)
            continue;
        bool set = !attribute->isOptional || (row.onOff && dialog.GetNumber(row.onOff) > 0);
        attribute->isSet = set ? 1 : 0;
        // Clearing the box changes only isSet; the attribute keeps its old value text.
        if (!set || !row.value)
            continue;
        char text[64];
        switch (attribute->kind) {
        case psets::kAttrKindInteger:
            std::snprintf(text, sizeof text, "%d", int(dialog.GetNumber(row.value)));
            attribute->SetTextC(text);
            break;
        case psets::kAttrKindBoolean:
            attribute->SetTextC(dialog.IsChecked(row.value) ? "1" : "0");
            break;
        case psets::kAttrKindEnumeration:
            std::snprintf(text, sizeof text, "%d", int(dialog.Selected(row.value)));
            attribute->SetTextC(text);
            break;
        case psets::kAttrKindReal: {
            CXString real;
            real.AppendReal(dialog.GetReal(row.value));
            attribute->SetText(real);
            break;
        }
        case psets::kAttrKindText: {
            std::string value = dialog.GetText(row.value);
            attribute->SetTextC(value.c_str());
            // Besides the attribute, the name and long name go to the node's own setters after the
            // loop. The flags tell a name edited to empty, which is passed on, from one that has
            // no row or is unset, which is not.
            if (attribute->key == tree::kKeyName) {
                newName = CXString(value.c_str());
                hasName = true;
            } else if (attribute->key == tree::kKeyLongName) {
                newLongName = CXString(value.c_str());
                hasLongName = true;
            }
            break;
        }
        default:
            break;
        }
    }
    if (hasName)
        node->SetName(newName, false);
    if (hasLongName)
        if (auto* real = dynamic_cast<IFCRealObjectNode*>(node))
            real->SetLongName(newLongName);
    // Every view that shows the node takes its label again, whichever of them the edit came from.
    CXString label;
    // Taken after both setters, so that the label is built from the new names.
    node->GetLabel(label);
    NodeViewerEntry entry;
    // The index runs until the node answers false; entries without a viewer are skipped but do not
    // end the loop.
    for (int32_t i = 0; node->GetViewerEntry(entry, i); ++i)
        if (entry.viewer)
            entry.viewer->RenameNodeItem(entry.item, label);
}

void CXAttributeEditor::RemoveItems() {
    // The scroll bar stays in the dialog, so the next Open reuses it instead of appending another.
    if (scrollBar_ > 0)
        Dialog().RemoveItemsFrom(scrollBar_ + 1);
    rows_.clear();
}

} // namespace ui
