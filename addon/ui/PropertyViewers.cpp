// The property viewers of the property panel.
#include "ui/PropertyViewers.h"

#include "foundation/IFCXString.h"
#include "hostkit/HostApi.h"
#include "psets/CXEnumRegistry.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertyHandler.h"
#include "ui/AttributeEditor.h"

#include <cstdio>
#include <string>

namespace ui {

using namespace propview;

namespace {

// Provides a viewer class per property kind, each handling the dialog items of one panel row.
// CreateViewer picks the class, CreateItems makes the items hidden, and the panel then sets
// rowLeft and rowWidth, calls MoveTo and shows or hides the row. The On/Off box of a switchable
// property decides whether value items appear, and StoreValue reads the items back into the
// property. The derived CreateItems, MoveTo, Show and Hide call the base first for separator, box
// and name, then treat their own items. An item number of 0 means there is no such item.
std::string Text(const CXString& s) { return s.GetText() ? s.GetText() : ""; }

// The value item of a kind: an integer, real or text field (its value shown), or none (0).
int32_t AppendValueItem(hostdlg::DialogRef dialog, CXValueKind kind, const CXPropertyValue& value) {
    int32_t item = 0;
    switch (kind) {
    case kValueInteger:
        item = dialog.AppendItem(hostkit::kItemEditInt, "");
        dialog.SetNumber(item, value.ToLong());
        break;
    case kValueReal:
        item = dialog.AppendItem(hostkit::kItemEditReal, "");
        dialog.SetReal(item, value.ToReal());
        break;
    case kValueText:
        item = dialog.AppendItem(hostkit::kItemEditText, "");
        dialog.SetText(item, Text(value.GetText()));
        break;
    // Boolean and logical kinds also end here; SingleValueViewer makes their check box and pop-up
    // itself before it would call this.
    default: return 0;
    }
    // Hidden until the panel's layout has placed the row, or the field would flash up at a
    // provisional position.
    dialog.Hide(item);
    dialog.Resize(item, kItemWidth, kItemHeight);
    return item;
}

// Puts a value item between the label on the left and the On/Off box on the right. In a row 400
// wide the item starts at 85 and is 240 wide, so it ends at 325, just before the box at 330.
void PlaceValue(hostdlg::DialogRef dialog, int32_t item, int32_t left, int32_t y, int32_t width) {
    if (!item)
        return;
    MoveDialogItemTo(left + 85, y, dialog.Handle(), item);
    dialog.Resize(item, width - 160, kItemHeight);
}

// One value with a control that fits its data type: a field for integer, real and text, a check
// box for boolean, a pop-up for logical. An unsupported type leaves value_ at 0, and the other
// methods test for that.
class SingleValueViewer : public CXPropertyViewer {
public:
    using CXPropertyViewer::CXPropertyViewer;
    bool CreateItems(int32_t x, int32_t y) override {
        auto* single = dynamic_cast<CXPropertySingleValue*>(property_);
        if (!single || !CXPropertyViewer::CreateItems(x, y))
            return false;
        // The base's MoveTo places the separator by this height and the panel stacks the rows by
        // it, so it must be set before the first layout.
        rowHeight = kValueRowHeight;
        hostdlg::DialogRef dialog = Dialog();
        valueLabel_ = Append(hostkit::kItemText, "Value", x, y, kValueLabelWidth, kItemHeight);
        kind_ = GetValueKind(single->value.GetDataType());
        if (kind_ == kValueBoolean) {
            value_ = Append(hostkit::kItemCheckBox, "", x, y, kItemWidth, kItemHeight);
            dialog.SetChecked(value_, single->value.ToBool());
        } else if (kind_ == kValueLogical) {
            value_ = Append(hostkit::kItemPopup, "", x, y, kItemWidth, kItemHeight);
            CXString choices = single->GetLogicalChoices();
            int32_t count = 0;
            std::string all = Text(choices);
            // Splits the choices at each bar and counts them. For "a|b", start 0 finds the bar at
            // 1 and adds "a"; start 2 finds none, adds "b" and sets start to 4, past the size of
            // 3, which ends the loop with a count of 2.
            for (size_t start = 0; start <= all.size(); ++count) {
                size_t bar = all.find('|', start);
                if (bar == std::string::npos)
                    bar = all.size();
                dialog.AppendEntry(value_, all.substr(start, bar - start));
                start = bar + 1;
            }
            int32_t n = single->value.ToLong();
            // The stored number is the position of the entry, counted from 1. With 3 entries, 3
            // selects the last, while 0 or 7 falls back to the first.
            dialog.Select(value_, n >= 2 && n <= count ? n : 1);
        } else {
            value_ = AppendValueItem(dialog, kind_, single->value);
            if (value_)
                MoveDialogItemTo(x, y, dialog.Handle(), value_);
        }
        // False tells that no value can be edited; the panel keeps the viewer all the same, with
        // its name and On/Off box.
        return value_ != 0;
    }
    // Relies on rowLeft and rowWidth, which the panel's Layout sets just before the call.
    void MoveTo(int32_t y) override {
        CXPropertyViewer::MoveTo(y);
        MoveDialogItemTo(rowLeft + 45, y + 32, dialog_, valueLabel_);
        PlaceValue(Dialog(), value_, rowLeft, y + 27, rowWidth);
    }
    void Show(bool redraw) override {
        CXPropertyViewer::Show(redraw);
        // A switched-off value is simply not shown: its items are already hidden, from creation,
        // from Hide or from the click that switched it off.
        if (value_ && IsSwitchedOn()) {
            Dialog().Show(value_);
            Dialog().Show(valueLabel_);
        }
    }
    void Hide() override {
        CXPropertyViewer::Hide();
        Dialog().Hide(valueLabel_);
        if (value_)
            Dialog().Hide(value_);
    }
    // Reacts to the On/Off box alone. Clicks on the value item are not claimed, since its content
    // is read later by StoreValue.
    bool ItemClicked(int32_t item) override {
        if (item != onOff_ || !onOff_)
            return false;
        bool on = Dialog().IsChecked(onOff_);
        if (value_)
            Dialog().Show(value_, on);
        Dialog().Show(valueLabel_, on);
        return true;
    }
    // Returns false only when the property is not a single value; a read-only property counts as
    // handled and stays unchanged.
    bool StoreValue() override {
        auto* single = dynamic_cast<CXPropertySingleValue*>(property_);
        if (!single)
            return false;
        if (single->readOnly)
            return true;
        hostdlg::DialogRef dialog = Dialog();
        // A property that cannot be switched has no box to read and counts as on.
        int32_t on = property_->switchable ? dialog.GetNumber(onOff_) : 1;
        single->SetHasValue(on > 0);
        // When switched off, the property is marked as having no value and the content of the
        // field is not written to it.
        if (on <= 0 || !value_)
            return true;
        char text[64];
        switch (kind_) {
        case kValueInteger:
            std::snprintf(text, sizeof text, "%d", int(dialog.GetNumber(value_)));
            single->SetValueText(text);
            break;
        case kValueReal: {
            CXString real;
            real.AppendReal(dialog.GetReal(value_));
            single->SetValueText(real);
            break;
        }
        case kValueBoolean: single->SetValueBool(dialog.GetNumber(value_) == 1); break;
        case kValueText: single->SetValueText(dialog.GetText(value_).c_str()); break;
        case kValueLogical:
            // Stores the position of the chosen entry as decimal text, the same number CreateItems
            // reads back with ToLong to select it.
            std::snprintf(text, sizeof text, "%d", int(dialog.Selected(value_)));
            single->SetValueText(text);
            break;
        default: break;
        }
        return true;
    }

private:
    int32_t value_ = 0;
    int32_t valueLabel_ = 0;
    // Fixed when the items are made, so StoreValue reads the control by the kind it was created
    // for.
    CXValueKind kind_ = kValueUnsupported;
};

// One value chosen from a registered enumeration, shown as a pop-up. choices_ runs parallel to the
// pop-up's entries, so the chosen position leads straight to the value to store.
class EnumValueViewer : public CXPropertyViewer {
public:
    using CXPropertyViewer::CXPropertyViewer;
    bool CreateItems(int32_t x, int32_t y) override {
        auto* enumerated = dynamic_cast<CXPropertyEnumValue*>(property_);
        if (!enumerated || dialog_ <= 0 || !CXPropertyViewer::CreateItems(x, y))
            return false;
        rowHeight = kValueRowHeight;
        hostdlg::DialogRef dialog = Dialog();
        valueLabel_ = Append(hostkit::kItemText, "Value", x, y, kValueLabelWidth, kItemHeight);
        int32_t index = CXEnumRegistry::IndexOf(enumerated->enumerationName.GetText());
        // An enumeration missing from the registry gets no pop-up; popup_ stays 0 and the row
        // shows its name and label.
        if (index < 0)
            return false;
        popup_ = Append(hostkit::kItemPopup, "", x, y, kItemWidth, kItemHeight);
        // Only the first of the property's values is matched against the entries, as the pop-up
        // can show just one.
        std::string current = enumerated->values.GetCount() > 0 ? Text(enumerated->values.At(0).GetText()) : "";
        int32_t selected = 1;
        for (int32_t i = 0; i < CXEnumRegistry::GetItemCount(index); ++i) {
            std::string item = Text(CXEnumRegistry::GetItem(index, i));
            int32_t entry = dialog.AppendEntry(popup_, item);
            // Added in step with the pop-up's entries: entry 1 belongs to choices_[0]. Skipping an
            // item in one of the two would make StoreValue write the wrong value.
            choices_.emplace_back(item.c_str(), "IfcLabel");
            if (item == current && entry > 0 && selected == 1)
                selected = entry;
        }
        // Without a match, entry 1 is selected, so storing such a row while it is on writes the
        // first item of the enumeration.
        dialog.Select(popup_, selected);
        return true;
    }
    void MoveTo(int32_t y) override {
        CXPropertyViewer::MoveTo(y);
        MoveDialogItemTo(rowLeft + 45, y + 32, dialog_, valueLabel_);
        PlaceValue(Dialog(), popup_, rowLeft, y + 27, rowWidth);
    }
    // Passes the On/Off state on as visibility, so a switched-off pop-up is hidden here and not
    // merely left alone.
    void Show(bool redraw) override {
        CXPropertyViewer::Show(redraw);
        bool on = IsSwitchedOn();
        if (popup_)
            Dialog().Show(popup_, on);
        Dialog().Show(valueLabel_, on);
    }
    void Hide() override {
        CXPropertyViewer::Hide();
        Dialog().Hide(valueLabel_);
        if (popup_)
            Dialog().Hide(popup_);
    }
    bool ItemClicked(int32_t item) override {
        if (item != onOff_ || !onOff_)
            return false;
        bool on = Dialog().IsChecked(onOff_);
        if (popup_)
            Dialog().Show(popup_, on);
        Dialog().Show(valueLabel_, on);
        return true;
    }
    bool StoreValue() override {
        auto* enumerated = dynamic_cast<CXPropertyEnumValue*>(property_);
        if (!enumerated)
            return false;
        if (enumerated->readOnly)
            return true;
        int32_t on = property_->switchable ? Dialog().GetNumber(onOff_) : 1;
        enumerated->SetHasValue(on > 0);
        // 0 stands for no pop-up and fails the range test below, so the property's old values are
        // kept.
        int32_t chosen = popup_ ? Dialog().Selected(popup_) : 0;
        if (on > 0 && chosen >= 1 && chosen <= int32_t(choices_.size())) {
            // Cleared first because AddValue adds to the list; the chosen value is to stand alone.
            // Position 2, for example, stores choices_[1].
            enumerated->values.Clear();
            enumerated->AddValue(choices_[size_t(chosen - 1)]);
        }
        return true;
    }

private:
    int32_t popup_ = 0;
    int32_t valueLabel_ = 0;
    std::vector<CXPropertyValue> choices_;
};

// A lower and an upper bound, each with its own field and its own On/Off box beside the row's box.
// A field is visible when both the row and its bound are on.
class BoundedValueViewer : public CXPropertyViewer {
public:
    using CXPropertyViewer::CXPropertyViewer;
    bool CreateItems(int32_t x, int32_t y) override {
        auto* bounded = dynamic_cast<CXPropertyBoundedValue*>(property_);
        if (!bounded || dialog_ <= 0 || !CXPropertyViewer::CreateItems(x, y))
            return false;
        rowHeight = kBoundedRowHeight;
        hostdlg::DialogRef dialog = Dialog();
        // The lower bound's data type decides the kind of both fields, and StoreValue reads both
        // by it.
        kind_ = GetValueKind(bounded->lower.GetDataType());
        lower_ = AppendValueItem(dialog, kind_, bounded->lower);
        upper_ = AppendValueItem(dialog, kind_, bounded->upper);
        IFCXString onOff(MessageKind::Label, kLabelOnOff);
        lowerBox_ = Append(hostkit::kItemCheckBox, onOff.GetText(), x, y, kItemWidth, kItemHeight);
        upperBox_ = Append(hostkit::kItemCheckBox, onOff.GetText(), x, y, kItemWidth, kItemHeight);
        dialog.SetChecked(lowerBox_, bounded->hasLower);
        dialog.SetChecked(upperBox_, bounded->hasUpper);
        upperLabel_ = Append(hostkit::kItemText, "UpperValue", x, y, kBoundLabelWidth, kItemHeight);
        lowerLabel_ = Append(hostkit::kItemText, "LowerValue", x, y, kBoundLabelWidth, kItemHeight);
        // For a kind without a field both numbers are 0 and the result is false, but boxes and
        // labels have been made and still take part in layout.
        return lower_ && upper_;
    }
    void MoveTo(int32_t y) override {
        CXPropertyViewer::MoveTo(y);
        hostdlg::DialogRef dialog = Dialog();
        // The upper bound takes the line at 27 and the lower the one at 54; each field, box and
        // label pair must use the same offset to stay on one line.
        PlaceValue(dialog, upper_, rowLeft, y + 27, rowWidth);
        PlaceValue(dialog, lower_, rowLeft, y + 54, rowWidth);
        MoveDialogItemTo(rowLeft + rowWidth - 70, y + 27, dialog.Handle(), upperBox_);
        MoveDialogItemTo(rowLeft + rowWidth - 70, y + 54, dialog.Handle(), lowerBox_);
        MoveDialogItemTo(rowLeft + 15, y + 27, dialog.Handle(), upperLabel_);
        MoveDialogItemTo(rowLeft + 15, y + 54, dialog.Handle(), lowerLabel_);
    }
    void Show(bool redraw) override {
        CXPropertyViewer::Show(redraw);
        ShowOwn(IsSwitchedOn());
    }
    void Hide() override {
        CXPropertyViewer::Hide();
        for (int32_t item : {lower_, upper_, lowerBox_, upperBox_, upperLabel_, lowerLabel_})
            if (item)
                Dialog().Hide(item);
    }
    bool ItemClicked(int32_t item) override {
        // Item numbers of parts that were not made are 0, so a 0 would match them below.
        if (item == 0)
            return false;
        if (item == onOff_) {
            // Switching the whole row goes through ShowOwn, which keeps the field of a bound that
            // is off hidden.
            ShowOwn(Dialog().IsChecked(onOff_));
            return true;
        }
        // A bound's own box affects just its field; the box and the label stay visible so that the
        // bound can be switched on again.
        if (item == lowerBox_ || item == upperBox_) {
            int32_t value = item == lowerBox_ ? lower_ : upper_;
            if (value)
                Dialog().Show(value, Dialog().IsChecked(item));
            return true;
        }
        return false;
    }
    bool StoreValue() override {
        auto* bounded = dynamic_cast<CXPropertyBoundedValue*>(property_);
        if (!bounded)
            return false;
        // Leaves before the flags are touched, so a read-only property keeps its bounds as well as
        // their On/Off state.
        if (bounded->readOnly)
            return true;
        hostdlg::DialogRef dialog = Dialog();
        bool lowerOn = property_->switchable && dialog.IsChecked(lowerBox_);
        bool upperOn = property_->switchable && dialog.IsChecked(upperBox_);
        bounded->hasLower = lowerOn;
        bounded->hasUpper = upperOn;
        // Writes one bound. It returns without a change when the bound is off or has no field, so
        // the old number stays in the property behind a cleared flag.
        auto store = [&](bool on, int32_t item, const CXPropertyValue& bound, bool upper) {
            if (!on || !item)
                return;
            CXPropertyValue value;
            // The new value takes over the data type of the bound it replaces, so the edit changes
            // the number and not the declared type.
            value.SetDataType(bound.GetDataType());
            if (kind_ == kValueInteger)
                value.SetLong(dialog.GetNumber(item));
            else if (kind_ == kValueReal)
                value.SetReal(dialog.GetReal(item));
            else
                return; // text bounds are shown, not stored
            if (upper)
                bounded->SetUpperBound(value);
            else
                bounded->SetLowerBound(value);
        };
        store(lowerOn, lower_, bounded->lower, false);
        store(upperOn, upper_, bounded->upper, true);
        return true;
    }

private:
    // Boxes and labels follow the row's state alone, while each field also needs its own box
    // ticked. With the row on, the lower box ticked and the upper not, the lower field appears and
    // the upper one stays hidden.
    void ShowOwn(bool on) {
        hostdlg::DialogRef dialog = Dialog();
        for (int32_t item : {lowerBox_, upperBox_, upperLabel_, lowerLabel_})
            dialog.Show(item, on);
        if (lower_)
            dialog.Show(lower_, on && dialog.IsChecked(lowerBox_));
        if (upper_)
            dialog.Show(upper_, on && dialog.IsChecked(upperBox_));
    }

    CXValueKind kind_ = kValueUnsupported;
    int32_t lower_ = 0, upper_ = 0, lowerBox_ = 0, upperBox_ = 0, upperLabel_ = 0, lowerLabel_ = 0;
};

// List, table and reference values: shown with a disabled "Edit" button, never stored.
template <class Property>
class EditButtonViewer : public CXPropertyViewer {
public:
    using CXPropertyViewer::CXPropertyViewer;
    bool CreateItems(int32_t x, int32_t y) override {
        if (!dynamic_cast<Property*>(property_) || dialog_ <= 0 || !CXPropertyViewer::CreateItems(x, y))
            return false;
        // The row is as high as that of a single value, with the button taking the place of the
        // value item.
        rowHeight = kValueRowHeight;
        button_ = Append(hostkit::kItemButton, "Edit", x, y, kValueLabelWidth, kItemHeight);
        Dialog().Disable(button_);
        return true;
    }
    void MoveTo(int32_t y) override {
        CXPropertyViewer::MoveTo(y);
        PlaceValue(Dialog(), button_, rowLeft, y + 27, rowWidth);
    }
    void Show(bool redraw) override {
        CXPropertyViewer::Show(redraw);
        // The button is shown whatever the On/Off box says, unlike the value items of the other
        // viewers.
        Dialog().Show(button_);
    }
    void Hide() override {
        CXPropertyViewer::Hide();
        Dialog().Hide(button_);
    }
    // Claims a click on the On/Off box, which ends the panel's search, without changing what is
    // visible.
    bool ItemClicked(int32_t item) override { return item != 0 && item == onOff_; }
    // Writes nothing; the result only tells whether the property is of the expected kind.
    bool StoreValue() override { return dynamic_cast<Property*>(property_) != nullptr; }

private:
    int32_t button_ = 0;
};

} // namespace

// Makes an item hidden, then places and sizes it, so that a row under construction does not show.
// A null text becomes an empty one. Items are numbered as they are appended after the panel's
// scroll bar, which is how the panel removes them together.
int32_t CXPropertyViewer::Append(int32_t kind, const char* text, int32_t x, int32_t y, int32_t width,
                                 int32_t height) const {
    hostdlg::DialogRef dialog = Dialog();
    int32_t item = dialog.AppendItem(kind, text ? text : "");
    dialog.Hide(item);
    MoveDialogItemTo(x, y, dialog.Handle(), item);
    dialog.Resize(item, width, height);
    return item;
}

bool CXPropertyViewer::CreateItems(int32_t x, int32_t y) {
    if (!property_ || dialog_ <= 0)
        return false;
    // Parked outside the visible area with a token size; MoveTo gives it its real place and width.
    separator_ = Append(hostkit::kItemSeparator, "", -100, -100, 5, 5);
    // A property that cannot be switched gets no box, and onOff_ stays 0, which IsSwitchedOn reads
    // as on.
    if (property_->switchable) {
        IFCXString onOff(MessageKind::Label, kLabelOnOff);
        onOff_ = Append(hostkit::kItemCheckBox, onOff.GetText(), x, y, kItemWidth, kItemHeight);
        Dialog().SetChecked(onOff_, property_->HasValue());
    }
    nameLabel_ = Append(hostkit::kItemText, Text(property_->GetName()).c_str(), x, y, kNameWidth, kItemHeight);
    return true;
}

// Places the parts common to all rows, with y as the top of the row. rowLeft, rowWidth and
// rowHeight must be set by then.
void CXPropertyViewer::MoveTo(int32_t y) {
    hostdlg::DialogRef dialog = Dialog();
    MoveDialogItemTo(rowLeft + 5, y + 5, dialog.Handle(), nameLabel_);
    // In a row 400 wide the name runs from 5 to 325 and so ends before the On/Off box, which
    // starts at 330.
    dialog.Resize(nameLabel_, rowWidth - 80, kItemHeight);
    if (onOff_)
        MoveDialogItemTo(rowLeft + rowWidth - 70, y, dialog.Handle(), onOff_);
    // The separator sits 5 above the bottom of the row, so the row height chosen by the derived
    // class decides where it goes.
    MoveDialogItemTo(rowLeft + 5, y + rowHeight - 5, dialog.Handle(), separator_);
    dialog.Resize(separator_, rowWidth - 25, 3);
}

// The redraw flag is accepted for the panel's call but has no effect here.
void CXPropertyViewer::Show(bool) {
    hostdlg::DialogRef dialog = Dialog();
    dialog.Show(separator_);
    if (onOff_)
        dialog.Show(onOff_);
    dialog.Show(nameLabel_);
}

void CXPropertyViewer::Hide() {
    hostdlg::DialogRef dialog = Dialog();
    dialog.Hide(separator_);
    if (onOff_)
        dialog.Hide(onOff_);
    dialog.Hide(nameLabel_);
}

void CXPropertyViewer::Disable() {
    if (onOff_)
        Dialog().Disable(onOff_);
    Dialog().Disable(nameLabel_);
}

// The test for 0 matters because onOff_ is 0 for a row without a box, and 0 would otherwise count
// as a click on it.
bool CXPropertyViewer::ItemClicked(int32_t item) { return item != 0 && item == onOff_; }

bool CXPropertyViewer::IsSwitchedOn() const { return !onOff_ || Dialog().IsChecked(onOff_); }

// Chooses the viewer by the property's run-time class and hands its ownership to the caller. The
// viewer has no items yet; CreateItems must be called next.
std::unique_ptr<CXPropertyViewer> CreateViewer(CXProperty* property, int32_t dialog) {
    if (dynamic_cast<CXPropertySingleValue*>(property))
        return std::make_unique<SingleValueViewer>(property, dialog);
    if (dynamic_cast<CXPropertyEnumValue*>(property))
        return std::make_unique<EnumValueViewer>(property, dialog);
    if (dynamic_cast<CXPropertyBoundedValue*>(property))
        return std::make_unique<BoundedValueViewer>(property, dialog);
    if (dynamic_cast<CXPropertyListValue*>(property))
        return std::make_unique<EditButtonViewer<CXPropertyListValue>>(property, dialog);
    if (dynamic_cast<CXPropertyTableValue*>(property))
        return std::make_unique<EditButtonViewer<CXPropertyTableValue>>(property, dialog);
    if (dynamic_cast<CXPropertyReferenceValue*>(property))
        return std::make_unique<EditButtonViewer<CXPropertyReferenceValue>>(property, dialog);
    // Reached for a null property and for classes without a viewer; the panel then adds no row.
    return nullptr;
}

} // namespace ui
