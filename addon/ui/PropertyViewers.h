// The property viewers: one row of dialog items per property of the property panel (a name, an On/Off box for
// switchable properties, the value items of the property's class), placed when the panel lays out its rows, and
// the edited value written back into the property on commit. Complex properties have no viewer.
#pragma once

#include "hostlayer/HostDialogs.h"
#include "psets/CXPropertyValue.h"

#include <cstdint>
#include <memory>
#include <vector>

class CXProperty;

namespace ui {

// Geometry of a viewer's row (dialog units).
namespace propview {
inline constexpr int16_t kInitialHeight = 32;
inline constexpr int16_t kValueRowHeight = 59;   // single, enumerated, list, table, reference
inline constexpr int16_t kBoundedRowHeight = 86;
inline constexpr int32_t kItemHeight = 22;
inline constexpr int32_t kItemWidth = 45;
inline constexpr int32_t kNameWidth = 180;
inline constexpr int32_t kValueLabelWidth = 30;
inline constexpr int32_t kBoundLabelWidth = 60;
inline constexpr int32_t kLabelOnOff = 37;       // list 135: "On/Off"
} // namespace propview

class CXPropertyViewer {
public:
    CXPropertyViewer(CXProperty* property, int32_t dialog) : property_(property), dialog_(dialog) {}
    virtual ~CXPropertyViewer() = default;
    CXPropertyViewer(const CXPropertyViewer&) = delete;
    CXPropertyViewer& operator=(const CXPropertyViewer&) = delete;

    virtual void MoveTo(int32_t y);
    virtual void Show(bool redraw);
    virtual void Hide();
    virtual bool CreateItems(int32_t x, int32_t y);
    virtual bool StoreValue() = 0;
    void Disable();
    virtual bool ItemClicked(int32_t item);

    bool IsSwitchedOn() const;
    int16_t rowHeight = propview::kInitialHeight;
    int16_t rowLeft = -100;
    int16_t rowWidth = 100;

protected:
    hostdlg::DialogRef Dialog() const { return hostdlg::DialogRef(dialog_); }
    // Appends an item hidden at (x, y) with the size; its id.
    int32_t Append(int32_t kind, const char* text, int32_t x, int32_t y, int32_t width, int32_t height) const;

    int32_t nameLabel_ = 0;
    int32_t onOff_ = 0;
    int32_t separator_ = 0;
    CXProperty* property_;
    int32_t dialog_;
};

// The viewer of a property's class; null for a complex property (and for a null property).
std::unique_ptr<CXPropertyViewer> CreateViewer(CXProperty* property, int32_t dialog);

} // namespace ui
