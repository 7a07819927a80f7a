// CXAttributeEditor, the attribute panel of the tree browser: one row of appended dialog items per attribute of a
// tree node (an On/Off box for optional attributes, the label, the value control), scrolled inside the browser's
// frame item, and the edited values written back into the node's attribute set.
#pragma once

#include "hostlayer/HostDialogs.h"

#include <cstdint>
#include <vector>

class CXAttribute;
class CXAttributeSet;
class IFCTreeNode;

namespace ui {

class CXIfcTreeViewer;

// Geometry of the rows (dialog units).
namespace attrpanel {
inline constexpr int32_t kRowHeight = 30;       // one attribute row
inline constexpr int32_t kFrameMargin = 20;     // frame height not used by rows
inline constexpr int32_t kInset = 5;            // rows start this far inside the frame
inline constexpr int32_t kScrollBarWidth = 18;
inline constexpr int32_t kLabelWidth = 80;
inline constexpr int32_t kValueLeft = 90;       // value control from the frame's left
inline constexpr int32_t kValueWidthLoss = 165; // frame width minus value width
inline constexpr int32_t kItemHeight = 22;
inline constexpr int32_t kItemWidth = 45;
inline constexpr int32_t kBoxFromRight = 70;    // On/Off box from the frame's right
inline constexpr int32_t kLabelOnOff = 37;      // list 135: "On/Off"
inline constexpr int32_t kLabelTitle = 87;      // list 135: "Attributes: "
} // namespace attrpanel

class CXAttributeEditor {
public:
    CXAttributeEditor(int32_t dialog, int32_t frame, int32_t treeView);

    // Shows the node's attributes; a null node does nothing.
    void Open(IFCTreeNode* node, bool readOnly, int32_t nodeIndex);
    // Writes the edited values into the node the viewer shows under the node index (nothing when it is gone).
    void Store(CXIfcTreeViewer& viewer);
    // Removes the row controls (not the scroll bar) and empties the rows.
    void RemoveItems();
    void Layout(bool batched);
    void HandleChange(int32_t item);
    void Track(int32_t item);

    int32_t RowCount() const { return int32_t(rows_.size()); }
    int32_t FirstRow() const { return firstRow_; }
    int32_t ScrollBar() const { return scrollBar_; }
    int32_t RowsThatFit() const { return rowsThatFit_; }
    // Whether row i lies in the visible window of rows.
    bool IsEntryVisible(int32_t i) const { return i >= firstRow_ && i < firstRow_ + rowsThatFit_; }
    struct Row {
        CXAttribute* attribute = nullptr;   // not owned
        int32_t onOff = 0;                  // 0 when the attribute is not optional
        int32_t label = 0;
        int32_t value = 0;
    };
    const Row& RowAt(int32_t i) const { return rows_[size_t(i)]; }

private:
    void AddRows(const CXAttributeSet& set, int32_t depth);
    void AddRow(CXAttribute& attribute);
    void Scroll();
    hostdlg::DialogRef Dialog() const { return hostdlg::DialogRef(dialog_); }

    int32_t dialog_;
    int32_t frame_;
    int32_t treeView_;
    int32_t firstRow_ = -1;
    int32_t scrollBar_ = 0;
    int32_t rowsThatFit_ = 0;
    std::vector<Row> rows_;
    int32_t nodeIndex_ = 0;
    int32_t originX_ = 0, originY_ = 0;
    bool readOnly_ = false;
};

// Moves a dialog item so that its top-left corner lands on (x, y) (the host's move takes the corner itself).
inline void MoveDialogItemTo(int32_t x, int32_t y, int32_t dialog, int32_t item) {
    hostdlg::DialogRef(dialog).Move(item, x, y);
}

} // namespace ui
