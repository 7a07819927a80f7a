// The property panel of the tree browser.
#include "ui/PropertyPanel.h"

#include "foundation/IFCXString.h"
#include "hostkit/HostApi.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "ui/TreeViewers.h"

namespace ui {

using namespace proppanel;

// Shows the properties of a set, or the members of a complex property, as a scrolling column of
// viewers inside a frame item. Each show call runs Prepare, which makes or reuses the scroll bar
// and drops the old rows, then adds the viewers and ends in Finish, which sets the scroll range
// and calls Layout. The scroll bar's number is the index of the first visible row, so scrolling
// reads it and lays out again. Edits reach the properties through StoreAll; those not stored
// before the next show go away with their viewers.
hostdlg::DialogRef::Rect CXPropertyPanel::Prepare() {
    hostdlg::DialogRef dialog(dialog_);
    hostdlg::DialogRef::Rect frame = dialog.GetRect(frame_);
    // One scroll bar for the panel's life: a panel that shows no viewers reuses the one it has.
    if (scrollBar_ == 0) {
        scrollBar_ = dialog.AppendItem(hostkit::kItemScrollBar, "");
        dialog.Move(scrollBar_, frame.right - kFrameMargin, frame.top + 10);
        dialog.Resize(scrollBar_, kScrollBarWidth, frame.Height() - kFrameMargin);
    } else {
        dialog.RemoveItemsFrom(scrollBar_ + 1);
    }
    firstRow_ = 0;
    viewers_.clear();
    return frame;
}

void CXPropertyPanel::AddViewer(CXProperty* property, const hostdlg::DialogRef::Rect& frame) {
    // A complex property gets no row here; its members are shown through ShowComplexProperty.
    if (!property || dynamic_cast<CXPropertyComplex*>(property))
        return;
    std::unique_ptr<CXPropertyViewer> viewer = CreateViewer(property, dialog_);
    if (!viewer)
        return;
    // A viewer without a value item (an unsupported data type) still shows its name and On/Off box.
    viewer->CreateItems(frame.left + kInset, frame.top + kInset);
    viewers_.push_back(std::move(viewer));
}

void CXPropertyPanel::Finish(bool disabled) {
    if (viewers_.empty())
        return;
    hostdlg::DialogRef dialog(dialog_);
    // The bar counts rows, not pixels: with 5 viewers it runs from 0 to 4, and 4 puts the last row
    // at the top.
    dialog.SetRange(scrollBar_, 0, ViewerCount() - 1);
    dialog.SetNumber(scrollBar_, 0);
    if (disabled)
        DisableAll();
    Layout(true);
}

void CXPropertyPanel::ShowPropertySet(IFCRealObjectNode* node, bool disabled, int32_t nodeIndex, const char* setName) {
    if (!node)
        return;
    nodeIndex_ = nodeIndex;
    hostdlg::DialogRef::Rect frame = Prepare();
    IFCXString title(MessageKind::Label, kLabelProperties);
    title += node->GetName().GetText();
    // A property set node is titled by its own name; for other nodes the set's name follows after
    // a dash, since one node can be shown with different sets.
    if (node->GetNodeType() != tree::kNodePropertySet) {
        title += "-";
        title += setName ? setName : "";
    }
    hostdlg::DialogRef(dialog_).SetText(frame_, title.GetText() ? title.GetText() : "");
    // When the node has no such set, the frame keeps its new title and stays without rows.
    if (const CXPropertySet* set = node->FindPropertySet(setName ? setName : ""))
        for (int32_t i = 0; i < set->GetCount(); ++i)
            AddViewer(set->GetProperty(i), frame);
    Finish(disabled);
}

void CXPropertyPanel::ShowComplexProperty(CXPropertyComplex* complex, bool disabled, int32_t nodeIndex) {
    if (!complex)
        return;
    nodeIndex_ = nodeIndex;
    hostdlg::DialogRef::Rect frame = Prepare();
    IFCXString title(MessageKind::Label, kLabelComplex);
    title += complex->GetName();
    hostdlg::DialogRef(dialog_).SetText(frame_, title.GetText() ? title.GetText() : "");
    for (int32_t i = 0; i < complex->GetCount(); ++i)
        AddViewer(complex->GetProperty(i), frame);
    Finish(disabled);
}

// Places the rows from firstRow_ downwards and hides those scrolled past or not fitting. The
// geometry is read from the frame again each time, so a resized frame is followed.
void CXPropertyPanel::Layout(bool redraw) {
    hostdlg::DialogRef dialog(dialog_);
    hostdlg::DialogRef::Rect frame = dialog.GetRect(frame_);
    if (scrollBar_ > 0) {
        dialog.Move(scrollBar_, frame.right - kFrameMargin, frame.top + 10);
        dialog.Resize(scrollBar_, kScrollBarWidth, frame.Height() - kFrameMargin);
    }
    int32_t available = frame.Height() - kFrameMargin;
    int32_t above = 0, used = 0;
    for (int32_t i = 0; i < ViewerCount(); ++i) {
        CXPropertyViewer& viewer = *viewers_[size_t(i)];
        // Must be set before MoveTo, which computes the positions of the row's items from these
        // two.
        viewer.rowLeft = int16_t(frame.left);
        viewer.rowWidth = int16_t(frame.Width());
        if (i < firstRow_) {
            viewer.Hide();
            above += viewer.rowHeight;
            continue;
        }
        viewer.MoveTo(frame.top + kFrameMargin + used);
        used += viewer.rowHeight;
        // A row is shown only if it ends above the limit. With a frame height of 200, 180 is
        // available; rows of 60 end at 60, 120 and 180, so two are shown and the third is hidden.
        if (used < available)
            viewer.Show(redraw);
        else
            viewer.Hide();
    }
    if (scrollBar_ > 0)
        dialog.Show(scrollBar_, above + used > available);
}

void CXPropertyPanel::Scrolled() {
    if (viewers_.empty())
        return;
    firstRow_ = hostdlg::DialogRef(dialog_).GetNumber(scrollBar_);
    Layout(false);
}

void CXPropertyPanel::ItemClicked(int32_t item) {
    // Items numbered below the scroll bar belong to the dialog itself, not to the panel.
    if (scrollBar_ <= 0 || item < scrollBar_)
        return;
    if (item == scrollBar_) {
        Scrolled();
        return;
    }
    for (auto& viewer : viewers_)
        if (viewer->ItemClicked(item))
            return;
}

void CXPropertyPanel::ScrollBarChanged(int32_t item) {
    if (item == scrollBar_ && scrollBar_ > 0)
        Scrolled();
}

void CXPropertyPanel::StoreAll(CXIfcTreeViewer& viewer) {
    // An index that no longer maps to a tree node means the properties' owner is gone from the
    // tree, so the values are left unstored.
    if (viewer.GetTreeNodeIndex(nodeIndex_) == -1)
        return;
    for (auto& v : viewers_)
        v->StoreValue();
}

int32_t CXPropertyPanel::Close() {
    hostdlg::DialogRef dialog(dialog_);
    // Removes the scroll bar along with the rows; its number is then reset to 0, which makes the
    // next Prepare create a new one.
    if (scrollBar_ > 0)
        dialog.RemoveItemsFrom(scrollBar_);
    viewers_.clear();
    scrollBar_ = 0;
    dialog.SetText(frame_, "");
    nodeIndex_ = -1;
    // The same value as the cleared nodeIndex_, "no node".
    return -1;
}

void CXPropertyPanel::DisableAll() {
    for (auto& viewer : viewers_)
        viewer->Disable();
}

} // namespace ui
