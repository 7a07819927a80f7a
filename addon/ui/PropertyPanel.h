// CXPropertyPanel, the property panel of the tree browser: the properties of one property set (or the members of
// one complex property) as a scrolling column of property viewers inside the browser's frame item. Its items are
// its scroll bar followed by the viewers' items, so removing every item after the scroll bar removes the viewers.
#pragma once

#include "ui/PropertyViewers.h"

#include <cstdint>
#include <memory>
#include <vector>

class CXPropertyComplex;
class IFCRealObjectNode;

namespace ui {

class CXIfcTreeViewer;

namespace proppanel {
inline constexpr int32_t kFrameMargin = 20;
inline constexpr int32_t kScrollBarWidth = 18;
inline constexpr int32_t kInset = 5;
inline constexpr int32_t kLabelProperties = 85;   // list 135: "Properties: "
inline constexpr int32_t kLabelComplex = 86;      // list 135: "Complex property set:"
} // namespace proppanel

class CXPropertyPanel {
public:
    CXPropertyPanel(int32_t dialog, int32_t frame) : dialog_(dialog), frame_(frame) {}

    void ShowPropertySet(IFCRealObjectNode* node, bool disabled, int32_t nodeIndex, const char* setName);
    void ShowComplexProperty(CXPropertyComplex* complex, bool disabled, int32_t nodeIndex);
    void Layout(bool redraw);
    void Scrolled();
    void ItemClicked(int32_t item);
    void ScrollBarChanged(int32_t item);
    // Stores every viewer's value when the viewer still maps the node index to a tree node.
    void StoreAll(CXIfcTreeViewer& viewer);
    int32_t Close();
    void DisableAll();

    int32_t ScrollBar() const { return scrollBar_; }
    int32_t ViewerCount() const { return int32_t(viewers_.size()); }
    int32_t FirstRow() const { return firstRow_; }
    int32_t NodeIndex() const { return nodeIndex_; }

private:
    // Steps 2, 3 and 5 of showing: the frame read, the scroll bar made or the old rows removed, the viewers gone.
    hostdlg::DialogRef::Rect Prepare();
    void Finish(bool disabled);
    void AddViewer(CXProperty* property, const hostdlg::DialogRef::Rect& frame);

    int32_t dialog_;
    int32_t frame_;
    int32_t firstRow_ = 0;
    int32_t scrollBar_ = 0;
    std::vector<std::unique_ptr<CXPropertyViewer>> viewers_;
    int32_t nodeIndex_ = -1;
};

} // namespace ui
