// The parameter list control of the IFC settings page: the parameters of one element parameter set (through
// ParamListRef) as a five-column list box with in-place editors, built at run time on the dialog of a placeholder
// list box. Title rows fold their child rows in and out, column 1 switches a parameter on or off, column 4 shows
// the value and, on the selected row, its editor; column 5 holds the value-list pop-up or a boolean's check.
// Every change is written into the parameter list at once and announced to the change observer.
//
// Columns, with h the height of the integer field, W the list box's width and b = (W + 2 - 4h - 5) / 2 (also the
// width of the edit fields): 1 [5, h+5] on/off mark; 2 [h+6, 2h+3] fold mark; 3 [2h+4, W-b-h-2] name;
// 4 [W-b-h-1, W-h-2] value; 5 [W-h-1, W] value list or check.
//
// On the headless kit a row is shown as its five columns joined by tabs: "[x]" / "[ ]" for the on and check
// marks, "+" for a folded title with visible children and "-" for an unfolded one, child names behind "> ",
// "[v]" for the value-list pop-up of the selected row, and "---" for a separator.
#pragma once

#include "libparts/ParamListRef.h"
#include "ui/DialogRunner.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class CXParamListControl;

// Told of every change of a value or mark made in the control.
class ParamListChangeObserver {
public:
    virtual ~ParamListChangeObserver() = default;
    virtual void ParamListChanged(CXParamListControl& control) = 0;
};

// Host type codes and list flags of the rows (ParamListRef gives 0, 4, 12, 13 and 15).
inline constexpr int32_t kRowInteger = 0, kRowLength = 2, kRowAngle = 3, kRowReal = 4, kRowBoolean = 5,
                         kRowIntegerNumber = 7, kRowText = 12, kRowCheck = 13, kRowSeparator = 14, kRowTitle = 15;
inline constexpr int32_t kRowChild = 0x01, kRowBold = 0x02, kRowHidden = 0x10 | 0x80, kRowHasChildren = 0x20,
                         kRowDisabled = 0x40;
// Fold marks of column 2.
inline constexpr int32_t kFoldNone = 0, kFoldOpen = 600, kFoldClosed = 601;

struct ParamListColumn {
    int32_t from = 0, to = 0;
};

// One row of the list box.
struct ParamListRow {
    int32_t param = -1;       // the parameter index; -1 for a separator
    bool child = false;
    int32_t fold = kFoldNone;
    bool enabled = true;
    bool greyed = false;      // the parameter is off
    bool bold = false;
    bool listButton = false;  // the value-list pop-up sits in column 5
    bool checkShown = false;  // the boolean check sits in column 5
};

class CXParamListControl {
public:
    // Builds the editors and the list box on the placeholder's dialog and the parameter list of the element type
    // and library-part index (for an object also the kind of that part, libparts::ParamListRef); the placeholder
    // is hidden and lends its rectangle to the list box.
    CXParamListControl(DialogRef dialog, int32_t placeholder, int32_t elemType, int32_t libIndex,
                       int32_t libPartKind = -1);
    ~CXParamListControl();
    CXParamListControl(const CXParamListControl&) = delete;
    CXParamListControl& operator=(const CXParamListControl&) = delete;

    libparts::ParamListRef& List() { return *list_; }
    void SetChangeObserver(ParamListChangeObserver* observer) { observer_ = observer; }
    void NotifyChanged();
    // Sets the columns and the editors' width from the list box's width.
    void LayoutTabs();
    // The panel was resized by (dx, dy): the list box follows, then the columns.
    void Resized(int32_t dx, int32_t dy);

    DialogRef Dialog() const { return dialog_; }
    int32_t ListBox() const { return listBox_; }
    int32_t IntField() const { return intField_; }
    int32_t LengthField() const { return lengthField_; }
    int32_t AngleField() const { return angleField_; }
    int32_t RealField() const { return realField_; }
    int32_t TextField() const { return textField_; }
    int32_t CheckBox() const { return checkBox_; }
    int32_t ValueListButton() const { return valueList_; }
    const ParamListColumn* Columns() const { return columns_; }
    // Selection handling runs while this is set.
    bool active = true;

private:
    DialogRef dialog_;
    int32_t placeholder_ = 0;
    int32_t firstItem_ = 0;
    int32_t intField_ = 0, lengthField_ = 0, angleField_ = 0, realField_ = 0, textField_ = 0, checkBox_ = 0,
            valueList_ = 0, listBox_ = 0;
    std::unique_ptr<libparts::ParamListRef> list_;
    ParamListChangeObserver* observer_ = nullptr;
    ParamListColumn columns_[5];
};

// Receives the events of the control's items and keeps the rows.
class CXParamListObserver {
public:
    explicit CXParamListObserver(CXParamListControl& control);

    // Refills the rows from the list (ignored unless it is the control's own); with reset the editor row is
    // forgotten. The list box is enabled when the list has parameters.
    void Refresh(const libparts::ParamListRef* list, bool reset);
    // The parameter was changed through the control: marked on and modified, its row enabled and redrawn, and
    // the change announced.
    void ParamChanged(int32_t param);
    // An event of the dialog; true when it was one of the control's items.
    bool HandleEvent(int32_t event, int32_t item);

    const std::vector<ParamListRow>& Rows() const { return rows_; }
    // The row (1-based) whose editor is shown; 0 when none.
    int32_t EditorRow() const { return editorRow_; }
    // The row's text as the list box shows it.
    std::string RowText(const ParamListRow& row, bool selected) const;

private:
    void FillList();
    void AddRow(int32_t position, int32_t param, int32_t flags, bool child);
    void Unfold(int32_t row);
    void Fold(int32_t row);
    void ClickRow(int32_t row, int32_t column);
    void SelectRow(int32_t row);
    void HideEditors();
    void EditorChanged(int32_t item);
    void Render();
    void RedrawRow(int32_t row);
    bool ParamOf(int32_t row, int32_t& param, int32_t& type, int32_t& flags) const;
    std::string ValueText(int32_t param, int32_t type) const;

    CXParamListControl& control_;
    std::vector<ParamListRow> rows_;
    int32_t editorRow_ = 0;
    std::string trueText_ = "On";
    std::string falseText_ = "Off";
};

} // namespace ui
