// The parameter list control of the IFC settings page.
#include "ui/ParamListControl.h"

#include "hostkit/HostApi.h"
#include "ui/UiConstants.h"

#include <cstdio>
#include <cstdlib>

namespace ui {

namespace {

// Shows a parameter list as rows of a list box and edits the values in place. The control class
// appends the editors and the list box to an existing dialog and lays them out; the observer class
// holds the rows, which are rebuilt from the parameter list by Refresh and then drawn. Dialog
// events enter through HandleEvent: a selection decides which editor is shown, a click folds or
// toggles, and an editor event writes to the parameter of editorRow_. Row numbers are 1-based as
// in the list box, while rows_ is 0-based, so most methods convert with row - 1.
constexpr int32_t kEditWidth = 65;       // the editors' first size, before the columns are laid out
constexpr int32_t kEditHeight = 14;
constexpr int32_t kMarkSize = 14;        // check box and value-list pop-up
constexpr int32_t kMaxListEntries = 1024; // value lists longer than this are a damaged configuration

// Ten significant digits hide binary rounding noise and trailing zeros: 0.1 + 0.2 gives "0.3" and
// 2.50 gives "2.5". Large values switch to exponent form.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// kRowHidden joins two bits, 0x10 and 0x80, and either one alone hides the row, so the test is for
// non-zero and not for equality with the mask.
bool IsHidden(int32_t flags) { return (flags & kRowHidden) != 0; }

} // namespace

// The item numbers are taken in one run starting at firstItem_, which the destructor relies on.
// LayoutTabs reads the integer field's height and the list box's width, so it has to come after
// both have been resized.
CXParamListControl::CXParamListControl(DialogRef dialog, int32_t placeholder, int32_t elemType, int32_t libIndex,
                                       int32_t libPartKind)
    : dialog_(dialog), placeholder_(placeholder),
      list_(std::make_unique<libparts::ParamListRef>(elemType, libIndex, libPartKind)) {
    // Item numbers are 1-based, so the first appended item gets the present count plus one; this
    // must be read before the first AppendItem.
    firstItem_ = dialog_.ItemCount() + 1;
    intField_ = dialog_.AppendItem(hostkit::kItemEditInt, "");
    lengthField_ = dialog_.AppendItem(hostkit::kItemEditLength, "");
    angleField_ = dialog_.AppendItem(hostkit::kItemEditAngle, "");
    realField_ = dialog_.AppendItem(hostkit::kItemEditReal, "");
    textField_ = dialog_.AppendItem(hostkit::kItemEditText, "");
    checkBox_ = dialog_.AppendItem(hostkit::kItemCheckBox, "");
    valueList_ = dialog_.AppendItem(hostkit::kItemPopup, "");
    listBox_ = dialog_.AppendItem(hostkit::kItemListBox, "");
    for (int32_t item : {intField_, lengthField_, angleField_, realField_, textField_}) {
        dialog_.Resize(item, kEditWidth, kEditHeight);
        dialog_.Hide(item);
    }
    for (int32_t item : {checkBox_, valueList_}) {
        dialog_.Resize(item, kMarkSize, kMarkSize);
        dialog_.Hide(item);
    }
    // The rectangle is read from the placeholder, so the list box takes over the position and size
    // that the dialog's layout gave it.
    const DialogRef::Rect place = dialog_.GetRect(placeholder_);
    dialog_.Hide(placeholder_);
    dialog_.Move(listBox_, place.left, place.top);
    dialog_.Resize(listBox_, place.Width(), place.Height());
    LayoutTabs();
    dialog_.Show(listBox_);
}

// Removal starts at the first item the constructor appended, so the dialog's own items before it
// stay in place.
CXParamListControl::~CXParamListControl() {
    if (firstItem_ > 0 && listBox_ > 0)
        dialog_.RemoveItemsFrom(firstItem_);
}

// Runs the observer synchronously, after the parameter list has been written. Without an observer
// the change is still kept in the list.
void CXParamListControl::NotifyChanged() {
    if (observer_)
        observer_->ParamListChanged(*this);
}

void CXParamListControl::LayoutTabs() {
    const int32_t h = dialog_.GetRect(intField_).Height();
    const int32_t w = dialog_.GetRect(listBox_).Width();
    // With h = 14 and w = 300, b = (302 - 56 - 5) / 2 = 120. The columns become [5, 19], [20, 31],
    // [32, 164], [165, 284] and [285, 300], so the value column is exactly b units wide, both ends
    // counted, and an edit field fits it.
    const int32_t b = (w + 2 - 4 * h - 5) / 2;
    columns_[0] = {5, h + 5};
    columns_[1] = {h + 6, 2 * h + 3};
    columns_[2] = {2 * h + 4, w - b - h - 2};
    columns_[3] = {w - b - h - 1, w - h - 2};
    columns_[4] = {w - h - 1, w};
    for (int32_t item : {intField_, lengthField_, angleField_, realField_, textField_})
        dialog_.Resize(item, b, h);
}

// The deltas are added to the list box's present size, so each call must pass only the change
// since the previous one. The columns depend on the new width and are therefore recomputed last.
void CXParamListControl::Resized(int32_t dx, int32_t dy) {
    const DialogRef::Rect box = dialog_.GetRect(listBox_);
    dialog_.Resize(listBox_, box.Width() + dx, box.Height() + dy);
    LayoutTabs();
}

// Only a reference is kept, so the control must outlive this object. The rows stay empty until the
// first Refresh.
CXParamListObserver::CXParamListObserver(CXParamListControl& control) : control_(control) {}

// Turns a 1-based row into its parameter, type and flags. Row 0, a row past the end, a separator
// and a parameter whose type cannot be read all give false, so callers can pass a selection or
// editorRow_ unchecked.
bool CXParamListObserver::ParamOf(int32_t row, int32_t& param, int32_t& type, int32_t& flags) const {
    if (row < 1 || row > int32_t(rows_.size()))
        return false;
    param = rows_[size_t(row - 1)].param;
    return param >= 0 && control_.List().GetParamType(param, &type, &flags);
}

// A value that cannot be read gives an empty text, and so do types without a value of their own,
// such as titles.
std::string CXParamListObserver::ValueText(int32_t param, int32_t type) const {
    libparts::ParamListRef& list = control_.List();
    switch (type) {
    case kRowInteger:
    case kRowIntegerNumber: {
        int32_t value = 0;
        return list.GetInt(param, &value) ? std::to_string(value) : "";
    }
    case kRowLength:
    case kRowAngle:
    case kRowReal: {
        double value = 0;
        return list.GetReal(param, &value) ? Number(value) : "";
    }
    case kRowBoolean:
    case kRowCheck: {
        bool value = false;
        return list.GetBool(param, &value) ? (value ? trueText_ : falseText_) : "";
    }
    case kRowText: {
        char text[libparts::kListTextBuffer];
        // GetString reports success as 0, the opposite of the Boolean getters around it.
        return list.GetString(param, text) == 0 ? text : "";
    }
    default:
        return "";
    }
}

// The text has four tabs in every case, which keeps the five columns aligned. A selected integer
// parameter that is on and has no value list gives "[x]", an empty fold mark, the name, "250" and
// an empty last column.
std::string CXParamListObserver::RowText(const ParamListRow& row, bool selected) const {
    int32_t type = 0, flags = 0;
    if (row.param < 0 || !control_.List().GetParamType(row.param, &type, &flags))
        return "\t\t---\t\t";
    libparts::ParamListRef& list = control_.List();
    std::string text;
    // A parameter with flag 1 set gets no on/off mark at all, so its first column stays empty.
    if (!list.GetFlag1(row.param))
        text += list.IsEditable(row.param) ? "[x]" : "[ ]";
    text += '\t';
    text += row.fold == kFoldClosed ? "+" : row.fold == kFoldOpen ? "-" : "";
    text += '\t';
    char name[libparts::kListTextBuffer];
    text += row.child ? "> " : "";
    text += list.GetName(row.param, name) ? name : "";
    text += '\t';
    text += ValueText(row.param, type);
    text += '\t';
    // The pop-up mark takes precedence over a check, since both would use column 5.
    if (row.listButton) {
        text += "[v]";
    } else if (selected && (type == kRowBoolean || type == kRowCheck)) {
        bool value = false;
        list.GetBool(row.param, &value);
        text += value ? "[x]" : "[ ]";
    }
    return text;
}

void CXParamListObserver::Render() {
    DialogRef dialog = control_.Dialog();
    const int32_t box = control_.ListBox();
    // The selection has to be read before the entries are cleared. It is restored by row number at
    // the end, and only if the rows still reach that far.
    const int32_t selected = dialog.Selected(box);
    dialog.ClearEntries(box);
    for (size_t k = 0; k < rows_.size(); ++k) {
        int32_t entry = dialog.AppendEntry(box, RowText(rows_[k], int32_t(k + 1) == selected));
        // The entry carries its parameter index as value; separators have none and are left
        // without one.
        if (rows_[k].param >= 0)
            dialog.SetEntryValue(box, entry, rows_[k].param);
    }
    if (selected >= 1 && selected <= int32_t(rows_.size()))
        dialog.Select(box, selected);
}

// Rebuilds the text of one entry from the row's present state, leaving the others and the
// selection alone. A row outside the list is ignored.
void CXParamListObserver::RedrawRow(int32_t row) {
    if (row >= 1 && row <= int32_t(rows_.size()))
        control_.Dialog().SetEntryText(control_.ListBox(), row,
                                       RowText(rows_[size_t(row - 1)], control_.Dialog().Selected(control_.ListBox()) == row));
}

// The position is a 0-based index into rows_; a negative one or one past the end appends. FillList
// appends with -1, while Unfold inserts behind a title.
void CXParamListObserver::AddRow(int32_t position, int32_t param, int32_t flags, bool child) {
    libparts::ParamListRef& list = control_.List();
    ParamListRow row;
    row.param = param;
    row.child = child;
    if ((flags & kRowHasChildren) && !child) {
        // The fold mark appears when a following child is visible.
        for (int32_t next = list.NextIndex(param); next >= 0; next = list.NextIndex(next)) {
            int32_t type = 0, nextFlags = 0;
            // The children of a title are the unbroken run of child-flagged parameters behind it,
            // so the first other parameter ends the search. If all of them are hidden, the row
            // keeps kFoldNone and cannot be unfolded.
            if (!list.GetParamType(next, &type, &nextFlags) || !(nextFlags & kRowChild))
                break;
            if (!IsHidden(nextFlags)) {
                row.fold = kFoldClosed;
                break;
            }
        }
    }
    row.enabled = !(flags & kRowDisabled);
    row.bold = (flags & kRowBold) != 0;
    // Greyed and enabled are separate states: greyed follows the parameter's on/off switch,
    // enabled follows the disabled flag.
    row.greyed = !list.IsEditable(param);
    if (position < 0 || position > int32_t(rows_.size()))
        rows_.push_back(row);
    else
        rows_.insert(rows_.begin() + position, row);
}

// Children are left out here, so each refill starts with all titles folded. An invalid list, a
// failed count or a count of zero leaves the rows empty.
void CXParamListObserver::FillList() {
    rows_.clear();
    libparts::ParamListRef& list = control_.List();
    int32_t count = 0;
    if (!list.IsValid() || list.GetCount(&count) != 0 || count <= 0)
        return;
    for (int32_t i = list.NextIndex(-1); i >= 0; i = list.NextIndex(i)) {
        int32_t type = 0, flags = 0;
        if (!list.GetParamType(i, &type, &flags) || (flags & (kRowChild | kRowHidden)))
            continue;
        if (type == kRowSeparator)
            rows_.push_back(ParamListRow{});
        else
            AddRow(-1, i, flags, false);
    }
}

void CXParamListObserver::Refresh(const libparts::ParamListRef* list, bool reset) {
    // The comparison is by address, so a null pointer or another list with equal content is
    // ignored too.
    if (list != &control_.List())
        return;
    FillList();
    // The selection is cleared before Render, because Render would otherwise read the old one and
    // restore it.
    if (reset) {
        editorRow_ = 0;
        HideEditors();
        control_.Dialog().Select(control_.ListBox(), 0);
    }
    int32_t count = 0;
    control_.Dialog().Enable(control_.ListBox(),
                             list->IsValid() && list->GetCount(&count) == 0 && count > 0);
    Render();
}

// Called once a value has been written. Editing a value also switches its parameter on, so the row
// loses its grey state here; the on/off column does not use this method, since it could then never
// switch off.
void CXParamListObserver::ParamChanged(int32_t param) {
    libparts::ParamListRef& list = control_.List();
    list.SetEditable(param, true);
    list.SetFlag2(param, true);
    for (size_t k = 0; k < rows_.size(); ++k)
        if (rows_[k].param == param) {
            rows_[k].enabled = true;
            rows_[k].greyed = false;
            RedrawRow(int32_t(k + 1));
        }
    control_.NotifyChanged();
}

// Needs a valid row with a parameter, which ClickRow checks first. As row is 1-based, index row is
// the place right behind the title: for row 3 with two visible children the new entries get
// indexes 3 and 4, shown as rows 4 and 5.
void CXParamListObserver::Unfold(int32_t row) {
    libparts::ParamListRef& list = control_.List();
    int32_t inserted = 0;
    for (int32_t next = list.NextIndex(rows_[size_t(row - 1)].param); next >= 0; next = list.NextIndex(next)) {
        int32_t type = 0, flags = 0;
        if (!list.GetParamType(next, &type, &flags) || !(flags & kRowChild))
            break;
        if (IsHidden(flags))
            continue;
        if (type == kRowSeparator)
            rows_.insert(rows_.begin() + row + inserted, ParamListRow{});
        else
            AddRow(row + inserted, next, flags, true);
        ++inserted;
    }
    if (inserted > 0)
        rows_[size_t(row - 1)].fold = kFoldOpen;
}

void CXParamListObserver::Fold(int32_t row) {
    while (row < int32_t(rows_.size())) {
        // The 1-based title number is also the 0-based index of the row below it. Each erase moves
        // the next row up to that same index, so row is not advanced.
        const ParamListRow& below = rows_[size_t(row)];
        if (below.param < 0 || !below.child)
            break;
        if (editorRow_ == row + 1) {
            editorRow_ = 0;
            HideEditors();
        }
        rows_.erase(rows_.begin() + row);
    }
    rows_[size_t(row - 1)].fold = kFoldClosed;
}

void CXParamListObserver::ClickRow(int32_t row, int32_t column) {
    int32_t param = -1, type = 0, flags = 0;
    if (!ParamOf(row, param, type, flags))
        return;
    ParamListRow& shown = rows_[size_t(row - 1)];
    libparts::ParamListRef& list = control_.List();
    // Folding is handled before the disabled check, so the children of a disabled title can still
    // be reached.
    if (column == 2) {
        if (shown.fold == kFoldClosed)
            Unfold(row);
        else if (shown.fold == kFoldOpen)
            Fold(row);
        // Folding inserts or erases rows, so the reference shown must not be used from here on.
        Render();
        return;
    }
    if (flags & kRowDisabled)
        return;
    if (column == 5 && type == kRowCheck) {
        bool value = false;
        list.GetBool(param, &value);
        list.SetBool(param, !value);
    } else if (column == 1) {
        // The switch is inverted and flag 2 is set directly, as ParamChanged would always turn the
        // parameter on.
        const bool on = !list.IsEditable(param);
        list.SetEditable(param, on);
        list.SetFlag2(param, true);
        shown.greyed = !on;
        shown.enabled = true;
        RedrawRow(row);
        control_.NotifyChanged();
        return;
    } else {
        return;
    }
    ParamChanged(param);
}

void CXParamListObserver::HideEditors() {
    DialogRef dialog = control_.Dialog();
    for (int32_t item : {control_.IntField(), control_.LengthField(), control_.AngleField(), control_.RealField(),
                         control_.TextField(), control_.CheckBox(), control_.ValueListButton()})
        dialog.Hide(item);
}

// Moves the in-place editor to another row. The old row gives up its pop-up mark first, while
// editorRow_ still names it, then all editors are hidden and the new row gets the one that fits
// its type.
void CXParamListObserver::SelectRow(int32_t row) {
    if (!control_.active)
        return;
    DialogRef dialog = control_.Dialog();
    if (editorRow_ >= 1 && editorRow_ <= int32_t(rows_.size())) {
        rows_[size_t(editorRow_ - 1)].listButton = false;
        RedrawRow(editorRow_);
    }
    HideEditors();
    editorRow_ = 0;
    int32_t param = -1, type = 0, flags = 0;
    libparts::ParamListRef& list = control_.List();
    // For a separator, a disabled row or no selection, editorRow_ stays 0, so later editor events
    // find no parameter to write to.
    if (!list.IsValid() || !ParamOf(row, param, type, flags) || (flags & kRowDisabled))
        return;
    editorRow_ = row;
    ParamListRow& shown = rows_[size_t(row - 1)];
    // A value list replaces the plain editor whatever the type, unless flag 1 is set.
    if (list.HasValueList(param) && !list.GetFlag1(param)) {
        shown.listButton = true;
        const int32_t button = control_.ValueListButton();
        dialog.ClearEntries(button);
        char text[libparts::kListTextBuffer];
        // Reading stops at the first entry that fails, and the upper limit ends the loop if none
        // does.
        for (int32_t n = 0; n < kMaxListEntries && list.GetListText(param, n, text); ++n)
            dialog.AppendEntry(button, text);
        int32_t position = -1;
        if (type == kRowText) {
            char current[libparts::kListTextBuffer];
            if (list.GetString(param, current) == 0)
                position = list.FindListIndexByText(param, current);
        } else {
            double current = 0;
            int32_t integer = 0;
            // The comma expression copies the integer into current and yields true, so a parameter
            // without a real value is looked up by its integer: 5 is searched as 5.0.
            if (list.GetReal(param, &current) || (list.GetInt(param, &integer) && ((current = integer), true)))
                position = list.FindListIndexByNumber(param, current);
        }
        if (position < 0 && dialog.EntryCount(button) > 0) {
            // The value is not among the offered ones: the first is taken, silently until the next edit.
            position = 0;
            double first = 0;
            if (type == kRowText && list.GetListText(param, 0, text))
                list.SetString(param, text);
            else if (list.GetListNumber(param, 0, &first) && !list.SetReal(param, first))
                list.SetInt(param, int32_t(first));
        }
        // List positions count from 0 and pop-up entries from 1, so position 2 selects entry 3,
        // and -1 with an empty list selects nothing.
        dialog.Select(button, position + 1);
        dialog.Show(button);
        RedrawRow(row);
        return;
    }
    switch (type) {
    case kRowInteger: {
        int32_t value = 0;
        list.GetInt(param, &value);
        dialog.SetNumber(control_.IntField(), value);
        dialog.Show(control_.IntField());
        break;
    }
    case kRowLength:
    case kRowAngle:
    case kRowReal: {
        const int32_t field = type == kRowLength  ? control_.LengthField()
                              : type == kRowAngle ? control_.AngleField()
                                                  : control_.RealField();
        double value = 0;
        list.GetReal(param, &value);
        dialog.SetReal(field, value);
        dialog.Show(field);
        break;
    }
    case kRowText: {
        char text[libparts::kListTextBuffer];
        if (list.GetString(param, text) == 0)
            dialog.SetText(control_.TextField(), text);
        dialog.Show(control_.TextField());
        break;
    }
    // No dialog item is shown for a check: RowText draws the mark on the selected row and ClickRow
    // toggles it.
    case kRowCheck:
        shown.checkShown = true;
        break;
    default:
        break;
    }
    RedrawRow(row);
}

// Writes to the parameter of editorRow_, not to the one selected in the list box. The change is
// announced only if the setter accepted the value.
void CXParamListObserver::EditorChanged(int32_t item) {
    int32_t param = -1, type = 0, flags = 0;
    if (!ParamOf(editorRow_, param, type, flags))
        return;
    DialogRef dialog = control_.Dialog();
    libparts::ParamListRef& list = control_.List();
    bool written = false;
    if (item == control_.IntField()) {
        written = list.SetInt(param, dialog.GetNumber(item));
    } else if (item == control_.LengthField() || item == control_.AngleField() || item == control_.RealField()) {
        written = list.SetReal(param, dialog.GetReal(item));
    } else if (item == control_.TextField()) {
        // One character less than the buffer size is read, which leaves room for the terminating
        // null.
        written = list.SetString(param, dialog.GetText(item, libparts::kListTextBuffer - 1).c_str());
    } else if (item == control_.CheckBox()) {
        written = list.SetBool(param, dialog.IsChecked(item));
    } else if (item == control_.ValueListButton()) {
        const int32_t n = dialog.Selected(item) - 1;
        char text[libparts::kListTextBuffer];
        double number = 0;
        if (type == kRowText)
            written = list.GetListText(param, n, text) && list.SetString(param, text);
        else if (list.GetListNumber(param, n, &number))
            written = type == kRowInteger ? list.SetInt(param, int32_t(number)) : list.SetReal(param, number);
    }
    if (written)
        ParamChanged(param);
}

// An event on one of the control's items counts as handled even when nothing is done for it; false
// leaves other items to the caller.
bool CXParamListObserver::HandleEvent(int32_t event, int32_t item) {
    DialogRef dialog = control_.Dialog();
    if (item == control_.ListBox()) {
        if (event == kEventChange) {
            SelectRow(dialog.Selected(item));
        } else if (event == kEventClick || event == kEventDoubleClick) {
            int32_t row = 0, column = 0;
            if (dialog.ClickedCell(row, column))
                ClickRow(row, column);
        }
        return true;
    }
    for (int32_t editor : {control_.IntField(), control_.LengthField(), control_.AngleField(), control_.RealField(),
                           control_.TextField(), control_.CheckBox(), control_.ValueListButton()}) {
        if (item != editor)
            continue;
        if (event == kEventChange || event == kEventClick)
            EditorChanged(item);
        return true;
    }
    return false;
}

} // namespace ui
