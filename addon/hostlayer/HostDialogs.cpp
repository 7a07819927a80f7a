// Guarded calls of the host's dialog slots.
#include "hostlayer/HostDialogs.h"

#include "hostlayer/Guarded.h"
#include "hostlayer/HostFunctions.h"
#include "hostlayer/HostLayer.h"

#include <vector>

using namespace hostkit;
using shellguard::Guarded;
using shellguard::GuardedResult;

namespace hostdlg {

namespace {

// Sends the item operations of a dialog through one host slot. A DialogRef method fills a blank
// HostDialogValue, names the operation and hands both to ItemCall, which turns away a handle not
// above 0 and guards the call. Input and answer travel in the same record, so the fields a method
// sets before the call and reads after it are its contract with the host; item 0 stands for the
// dialog itself. The free functions at the end use slots of their own to run dialogs and choose
// files.
int32_t ItemCall(int32_t handle, int32_t item, int32_t op, HostDialogValue& value) {
    if (handle <= 0)
        return kErrBadParameter;
    return GuardedResult<DialogItemFn>(kSlotDialogItem, handle, item, op, &value);
}

// Each call starts from a zeroed record, so a field that an operation does not set reaches the
// host as 0 or null and not as a leftover.
HostDialogValue Value() { return HostDialogValue{0, 0, 0.0, nullptr, nullptr, 0}; }

std::string ReadText(int32_t handle, int32_t item, int32_t op, int32_t index, int32_t limit) {
    // With the upper bound below, this keeps the buffer between 1 and 4096 bytes whatever the
    // caller passes: -5 becomes 0 and gives an empty text, 10000 becomes 4095.
    if (limit < 0)
        limit = 0;
    if (limit > kMaxItemText)
        limit = kMaxItemText;
    std::vector<char> buffer(static_cast<size_t>(limit) + 1, '\0');
    HostDialogValue v = Value();
    v.index = index;
    v.buffer = buffer.data();
    // The size told to the host counts the ending zero, so a limit of 20 gives 21 bytes.
    v.size = limit + 1;
    if (ItemCall(handle, item, op, v) != kOk)
        return {};
    // Ends the text at the last byte even if the host filled the whole buffer; the string is then
    // built up to the first zero.
    buffer.back() = '\0';
    return std::string(buffer.data());
}

} // namespace

void DialogRef::SetTitle(const std::string& title) const {
    HostDialogValue v = Value();
    v.text = title.c_str();
    ItemCall(handle_, 0, kDialogSetTitle, v);
}

void DialogRef::SetText(int32_t item, const std::string& text) const {
    HostDialogValue v = Value();
    v.text = text.c_str();
    ItemCall(handle_, item, kDialogSetText, v);
}

std::string DialogRef::GetText(int32_t item, int32_t limit) const {
    return ReadText(handle_, item, kDialogGetText, 0, limit);
}

void DialogRef::SetNumber(int32_t item, int32_t value) const {
    HostDialogValue v = Value();
    v.number = value;
    ItemCall(handle_, item, kDialogSetNumber, v);
}

int32_t DialogRef::GetNumber(int32_t item) const {
    HostDialogValue v = Value();
    // A failed call gives 0, the same as a stored 0, so IsChecked takes an item that cannot be
    // read as unchecked.
    return ItemCall(handle_, item, kDialogGetNumber, v) == kOk ? v.number : 0;
}

void DialogRef::SetReal(int32_t item, double value) const {
    HostDialogValue v = Value();
    v.real = value;
    ItemCall(handle_, item, kDialogSetReal, v);
}

double DialogRef::GetReal(int32_t item) const {
    HostDialogValue v = Value();
    return ItemCall(handle_, item, kDialogGetReal, v) == kOk ? v.real : 0.0;
}

void DialogRef::Enable(int32_t item, bool on) const {
    HostDialogValue v = Value();
    v.number = on ? 1 : 0;
    ItemCall(handle_, item, kDialogEnable, v);
}

bool DialogRef::IsEnabled(int32_t item) const {
    HostDialogValue v = Value();
    return ItemCall(handle_, item, kDialogIsEnabled, v) == kOk && v.number != 0;
}

void DialogRef::Show(int32_t item, bool on) const {
    HostDialogValue v = Value();
    v.number = on ? 1 : 0;
    ItemCall(handle_, item, kDialogShow, v);
}

void DialogRef::ClearEntries(int32_t item) const {
    HostDialogValue v = Value();
    ItemCall(handle_, item, kDialogClearEntries, v);
}

int32_t DialogRef::AppendEntry(int32_t item, const std::string& text) const {
    HostDialogValue v = Value();
    v.text = text.c_str();
    return ItemCall(handle_, item, kDialogAppendEntry, v) == kOk ? v.number : 0;
}

// The parent goes out in index and the new node comes back in number, with 0 for a refusal.
int32_t DialogRef::AppendTreeNode(int32_t item, int32_t parent, const std::string& text) const {
    HostDialogValue v = Value();
    v.index = parent;
    v.text = text.c_str();
    return ItemCall(handle_, item, kDialogAppendTreeNode, v) == kOk ? v.number : 0;
}

bool DialogRef::DeleteEntry(int32_t item, int32_t index) const {
    HostDialogValue v = Value();
    v.index = index;
    return ItemCall(handle_, item, kDialogDeleteEntry, v) == kOk;
}

int32_t DialogRef::EntryCount(int32_t item) const {
    HostDialogValue v = Value();
    return ItemCall(handle_, item, kDialogEntryCount, v) == kOk ? v.number : 0;
}

std::string DialogRef::Entry(int32_t item, int32_t index, int32_t limit) const {
    return ReadText(handle_, item, kDialogGetEntry, index, limit);
}

void DialogRef::Select(int32_t item, int32_t index) const {
    HostDialogValue v = Value();
    v.index = index;
    ItemCall(handle_, item, kDialogSelect, v);
}

int32_t DialogRef::Selected(int32_t item) const {
    HostDialogValue v = Value();
    return ItemCall(handle_, item, kDialogSelected, v) == kOk ? v.number : 0;
}

// The lower bound travels in number and the upper one in index, so exchanging the two lines would
// turn the range round.
void DialogRef::SetRange(int32_t item, int32_t minimum, int32_t maximum) const {
    HostDialogValue v = Value();
    v.number = minimum;
    v.index = maximum;
    ItemCall(handle_, item, kDialogSetRange, v);
}

int32_t DialogRef::TreeParent(int32_t item, int32_t index) const {
    HostDialogValue v = Value();
    v.index = index;
    return ItemCall(handle_, item, kDialogTreeParent, v) == kOk ? v.number : 0;
}

void DialogRef::SetEntryValue(int32_t item, int32_t index, int32_t value) const {
    HostDialogValue v = Value();
    v.index = index;
    v.number = value;
    ItemCall(handle_, item, kDialogSetEntryValue, v);
}

int32_t DialogRef::EntryValue(int32_t item, int32_t index) const {
    HostDialogValue v = Value();
    v.index = index;
    return ItemCall(handle_, item, kDialogGetEntryValue, v) == kOk ? v.number : 0;
}

int32_t DialogRef::ItemCount() const {
    HostDialogValue v = Value();
    return ItemCall(handle_, 0, kDialogItemCount, v) == kOk ? v.number : 0;
}

int32_t DialogRef::AppendItem(int32_t kind, const std::string& text) const {
    HostDialogValue v = Value();
    v.number = kind;
    v.text = text.c_str();
    return ItemCall(handle_, 0, kDialogAppendItem, v) == kOk ? v.number : 0;
}

bool DialogRef::RemoveItemsFrom(int32_t item) const {
    HostDialogValue v = Value();
    return ItemCall(handle_, item, kDialogRemoveItemsFrom, v) == kOk;
}

// Left goes in number and top in index, the same two fields from which GetRect reads a position
// back.
void DialogRef::Move(int32_t item, int32_t left, int32_t top) const {
    HostDialogValue v = Value();
    v.number = left;
    v.index = top;
    ItemCall(handle_, item, kDialogMove, v);
}

void DialogRef::Resize(int32_t item, int32_t width, int32_t height) const {
    HostDialogValue v = Value();
    v.number = width;
    v.index = height;
    ItemCall(handle_, item, kDialogResize, v);
}

bool DialogRef::GetDialogSize(int32_t& width, int32_t& height) const {
    HostDialogValue v = Value();
    // On failure width and height keep the caller's values, so the result has to be checked before
    // they are used.
    if (ItemCall(handle_, 0, kDialogGetSize, v) != kOk)
        return false;
    width = v.number;
    height = v.index;
    return true;
}

void DialogRef::SetMinSize(int32_t width, int32_t height) const {
    HostDialogValue v = Value();
    v.number = width;
    v.index = height;
    ItemCall(handle_, 0, kDialogSetMinSize, v);
}

void DialogRef::SetResizable(bool on) const {
    HostDialogValue v = Value();
    v.number = on ? 1 : 0;
    ItemCall(handle_, 0, kDialogSetResizable, v);
}

// Builds the rectangle from two calls, since position and size are separate operations: position
// 10, 20 and size 100, 30 give right 110 and bottom 50.
DialogRef::Rect DialogRef::GetRect(int32_t item) const {
    Rect rect;
    HostDialogValue v = Value();
    if (ItemCall(handle_, item, kDialogGetPosition, v) != kOk)
        return rect;
    rect.left = v.number;
    rect.top = v.index;
    // Blanks the record again so that the position just read does not go out with the size
    // request.
    v = Value();
    if (ItemCall(handle_, item, kDialogGetSize, v) == kOk) {
        rect.right = rect.left + v.number;
        rect.bottom = rect.top + v.index;
    }
    return rect;
}

bool DialogRef::DeleteTreeNode(int32_t item, int32_t index) const {
    HostDialogValue v = Value();
    v.index = index;
    return ItemCall(handle_, item, kDialogDeleteTreeNode, v) == kOk;
}

bool DialogRef::SetEntryText(int32_t item, int32_t index, const std::string& text) const {
    HostDialogValue v = Value();
    v.index = index;
    v.text = text.c_str();
    return ItemCall(handle_, item, kDialogSetEntry, v) == kOk;
}

bool DialogRef::DragSource(int32_t& item, int32_t& entry) const {
    HostDialogValue v = Value();
    if (ItemCall(handle_, 0, kDialogDragSource, v) != kOk)
        return false;
    item = v.number;
    entry = v.index;
    return true;
}

bool DialogRef::ClickedCell(int32_t& row, int32_t& column) const {
    HostDialogValue v = Value();
    if (ItemCall(handle_, 0, kDialogClickedCell, v) != kOk)
        return false;
    // The column comes in number and the row in index, the reverse of the order of the parameters.
    column = v.number;
    row = v.index;
    return true;
}

bool DialogRef::DragTarget(int32_t& phase, int32_t& entry) const {
    HostDialogValue v = Value();
    if (ItemCall(handle_, 0, kDialogDragTarget, v) != kOk)
        return false;
    phase = v.number;
    entry = v.index;
    return true;
}

void DialogRef::RefuseDrop() const {
    HostDialogValue v = Value();
    v.number = 1;
    ItemCall(handle_, 0, kDialogDragRefuse, v);
}

int32_t RunModal(int32_t resourceId, DialogCallbackFn callback, intptr_t userData) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<DialogRunModalFn>(kSlotDialogRunModal, int32_t(0), resourceId, callback, userData);
    });
}

int32_t OpenModeless(int32_t resourceId, DialogCallbackFn callback, intptr_t userData) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<DialogOpenModelessFn>(kSlotDialogOpenModeless, int32_t(0), resourceId, callback, userData);
    });
}

bool CloseModeless(int32_t handle) {
    return GuardedResult<DialogCloseFn>(kSlotDialogClose, handle) == kOk;
}

bool PumpOne() {
    return Guarded<int32_t>(0, [&] { return CallHost<DialogPumpFn>(kSlotDialogPump, int32_t(0)); }) != 0;
}

// Uses path both ways: its text gives the host the starting location, and it is overwritten once a
// file is chosen. On false it keeps its old text.
bool ChooseFile(const char* title, const char* typeDescription, const char* extension, std::string& path) {
    HostFileLocation* location = HostNewLocation(path.c_str());
    if (!location)
        return false;
    int32_t answer = GuardedResult<ChooseFileFn>(kSlotChooseFile, title, typeDescription, extension, location);
    bool chosen = false;
    char buffer[1024];
    // HostLocationPath fails on a path that does not fit the buffer, so a choice that is too long
    // counts as none rather than being cut.
    if (answer == kOk && HostLocationPath(location, buffer, sizeof buffer)) {
        path = buffer;
        chosen = true;
    }
    // The location made above belongs to this function and is released whether or not a file was
    // chosen; path holds its own copy of the text.
    HostDisposeLocation(location);
    return chosen;
}

} // namespace hostdlg
