// The host's dialog kit as the add-on reaches it: guarded calls of the dialog slots of the function table, and
// DialogRef, a dialog's handle with its item operations.
//
// Every call is guarded: an empty slot or a host that throws gives the neutral answer (0, false, an empty text).
// A dialog's callback is called by the host inside RunModal, OpenModeless, Close and Pump; its handle is valid
// from its open event to its close event.
#pragma once

#include "hostkit/HostApi.h"

#include <cstdint>
#include <string>

namespace hostdlg {

// The dialog's handle (>0) with its item operations; every one is a no-op (neutral answer) on a bad handle or
// item. Texts read from a dialog are cut to kMaxItemText characters.
inline constexpr int32_t kMaxItemText = 4095;

class DialogRef {
public:
    DialogRef() = default;
    explicit DialogRef(int32_t handle) : handle_(handle) {}
    int32_t Handle() const { return handle_; }
    bool IsValid() const { return handle_ > 0; }

    void SetTitle(const std::string& title) const;
    void SetText(int32_t item, const std::string& text) const;
    // At most `limit` characters of the item's text (the fixed text buffers of the dialogs' records).
    std::string GetText(int32_t item, int32_t limit = kMaxItemText) const;
    void SetNumber(int32_t item, int32_t value) const;
    int32_t GetNumber(int32_t item) const;
    void SetReal(int32_t item, double value) const;
    double GetReal(int32_t item) const;
    void SetChecked(int32_t item, bool on) const { SetNumber(item, on ? 1 : 0); }
    bool IsChecked(int32_t item) const { return GetNumber(item) != 0; }
    void Enable(int32_t item, bool on = true) const;
    void Disable(int32_t item) const { Enable(item, false); }
    bool IsEnabled(int32_t item) const;
    void Show(int32_t item, bool on = true) const;
    void Hide(int32_t item) const { Show(item, false); }
    void ClearEntries(int32_t item) const;
    int32_t AppendEntry(int32_t item, const std::string& text) const;   // the new entry (1-based), 0 refused
    int32_t AppendTreeNode(int32_t item, int32_t parent, const std::string& text) const;
    bool DeleteEntry(int32_t item, int32_t index) const;
    int32_t EntryCount(int32_t item) const;
    std::string Entry(int32_t item, int32_t index, int32_t limit = kMaxItemText) const;
    void Select(int32_t item, int32_t index) const;
    int32_t Selected(int32_t item) const;
    void SetRange(int32_t item, int32_t minimum, int32_t maximum) const;
    int32_t TreeParent(int32_t item, int32_t index) const;
    void SetEntryValue(int32_t item, int32_t index, int32_t value) const;
    int32_t EntryValue(int32_t item, int32_t index) const;
    int32_t ItemCount() const;

    // Items appended while the dialog is open (hostkit::HostDialogItemKind); the new item, 0 refused.
    int32_t AppendItem(int32_t kind, const std::string& text) const;
    // Removes the item and every later one (appended items only).
    bool RemoveItemsFrom(int32_t item) const;
    void Move(int32_t item, int32_t left, int32_t top) const;
    void Resize(int32_t item, int32_t width, int32_t height) const;
    struct Rect {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        int32_t Width() const { return right - left; }
        int32_t Height() const { return bottom - top; }
    };
    Rect GetRect(int32_t item) const;
    // The dialog's own frame: its size (Resize with item 0 sets it), the smallest size the user may drag it to,
    // and whether the user may resize it.
    bool GetDialogSize(int32_t& width, int32_t& height) const;
    void SetMinSize(int32_t width, int32_t height) const;
    void SetResizable(bool on) const;
    // Removes a tree node with its descendants; later nodes move up by the count removed.
    bool DeleteTreeNode(int32_t item, int32_t index) const;
    bool SetEntryText(int32_t item, int32_t index, const std::string& text) const;
    // The drag being delivered: the tree view and entry dragged, the phase (5 hover, 7 drop) and target entry.
    bool DragSource(int32_t& item, int32_t& entry) const;
    bool DragTarget(int32_t& phase, int32_t& entry) const;
    void RefuseDrop() const;
    // The cell (row, 1-based column) of the list-box click being delivered; false outside such a click.
    bool ClickedCell(int32_t& row, int32_t& column) const;

private:
    int32_t handle_ = 0;
};

// Runs a dialog resource of the active resource module modally: the item that closed it, 0 when the dialog
// does not exist or the host has no dialog kit.
int32_t RunModal(int32_t resourceId, hostkit::DialogCallbackFn callback, intptr_t userData);
// Opens it modelessly: its handle, 0 when it does not exist (or closed itself on opening).
int32_t OpenModeless(int32_t resourceId, hostkit::DialogCallbackFn callback, intptr_t userData);
bool CloseModeless(int32_t handle);
// Lets one waiting user action reach the modeless dialog it belongs to; true when one was handled.
bool PumpOne();
// The system's open-file dialog; `path` is the start (its folder) and, on true, the chosen file.
bool ChooseFile(const char* title, const char* typeDescription, const char* extension, std::string& path);

} // namespace hostdlg
