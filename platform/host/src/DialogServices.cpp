// The dialog slots of the function table: an add-on's dialogs, built from its dialog resources ('DLGT') and run
// on the host's dialog kit, with its callback called through a C function pointer and its items reached by handle.
#include "host/FileSystem.h"
#include "host/Host.h"

#include <cstring>
#include <functional>
#include <map>

using namespace hostkit;

namespace host {

// Gives add-ons a plain C interface to the kit's dialogs, in which a dialog is named by a number.
// A run takes a fresh number, registers its Dialog in Live() under it and passes the number to the
// add-on's callback; the item service looks the number up again on each call. KnowDialog must
// succeed before a run, since it supplies the description the kit builds from, and Bridge turns
// the kit's events into the callback's codes. RunPanelPage runs a dialog in the same way for the
// host itself, with a page whose callback is made when the dialog opens.
static_assert(static_cast<int32_t>(ItemKind::Button) == kItemButton &&
              static_cast<int32_t>(ItemKind::TreeView) == kItemTreeView &&
              static_cast<int32_t>(ItemKind::Separator) == kItemSeparator,
              "the item kinds of kDialogAppendItem follow the kit's order");

namespace {

// The dialogs open now, by handle. A handle names one run of one dialog; handles are never reused.
struct LiveDialog {
    // Borrowed from the kit, which is why the entry is erased when the run is over.
    Dialog* dialog = nullptr;
    // Also 0 while a modeless dialog is still opening, because the kit's handle is known only once
    // its OpenModeless returns.
    int32_t modelessHandle = 0;   // the kit's handle of a modeless dialog, 0 for a modal one
};
std::map<int32_t, LiveDialog>& Live() {
    // A static inside the function is built at first use, so it does not depend on the start-up
    // order of other files.
    static std::map<int32_t, LiveDialog> live;
    return live;
}
// Starts at 1 because 0 is the answer for a dialog that did not open. Modal runs, modeless runs
// and panel pages draw from the same counter.
int32_t g_nextHandle = 1;

// Makes sure the kit knows the dialog: a description it holds already, else the dialog resource of the active
// resource module (the add-on makes its own module active around every dialog run).
bool KnowDialog(Host& host, int32_t resourceId) {
    // A description the kit holds already is used as it is, whichever resource module is active
    // now.
    if (host.Dialogs().Description(resourceId))
        return true;
    const win::ResourceEntry* entry = win::FindResource(win::GetActiveResourceModule(), win::kResTypeDialog, resourceId);
    // The resource starts with a four-byte length. The size is tested before those bytes are read
    // and before 4 is subtracted from it below.
    if (!entry || entry->size < 4)
        return false;
    // The length is little-endian and put together byte by byte, so neither the machine's byte
    // order nor alignment matters: 2C 01 00 00 gives 300.
    uint32_t length = uint32_t(entry->data[0]) | uint32_t(entry->data[1]) << 8 | uint32_t(entry->data[2]) << 16 |
                      uint32_t(entry->data[3]) << 24;
    // Compared with what follows the length field; adding 4 to a length near the top of uint32_t
    // would wrap round. A resource of 100 bytes may state a length of 96 at most.
    if (length > entry->size - 4)
        return false;
    std::string text(reinterpret_cast<const char*>(entry->data + 4), length);
    std::string error;
    std::optional<DialogDescription> description = ParseDialogDescription(text, error);
    // A text that parses but carries another id is refused, so true means the description asked
    // for is there. The parser's message is not passed on.
    if (!description || description->id != resourceId)
        return false;
    host.Dialogs().AddDescription(std::move(*description));
    return true;
}

int32_t EventCode(DialogEventKind kind) {
    // There is no default, so a compiler that checks switches over enums can point out a kind left
    // without a code.
    switch (kind) {
    case DialogEventKind::Init: return kDialogEventOpen;
    case DialogEventKind::Click: return kDialogEventClick;
    case DialogEventKind::Change: return kDialogEventChange;
    case DialogEventKind::DoubleClick: return kDialogEventDoubleClick;
    case DialogEventKind::Idle: return kDialogEventIdle;
    case DialogEventKind::Close: return kDialogEventClose;
    case DialogEventKind::Drag: return kDialogEventDragDrop;
    case DialogEventKind::ToolData: return kDialogEventToolDataChanged;
    }
    return 0;
}

// The handle, the function pointer and the user data are captured by value, because a modeless
// dialog keeps calling back after the opening function has returned.
DialogCallback Bridge(int32_t handle, DialogCallbackFn callback, intptr_t userData) {
    return [handle, callback, userData](Dialog&, const DialogEvent& event) -> int32_t {
        if (!callback)
            return 0;
        int32_t answer = callback(handle, EventCode(event.kind), event.item, userData);
        // The entry goes after the callback has returned, so the add-on can still read items while
        // it handles the close event. Erasing a handle that Close took out before does nothing.
        if (event.kind == DialogEventKind::Close)
            Live().erase(handle);
        return answer;
    };
}

int32_t RunModal(AddOnToken, int32_t resourceId, DialogCallbackFn callback, intptr_t userData) {
    Host& host = Host::Current();
    host.Enter(kSlotDialogRunModal);
    // Asked before the description is looked up, so a failure set for this id is thrown even when
    // the dialog is not known.
    if (host.Dialogs().TakeFailure(resourceId))
        throw HostException("the dialog could not be shown");
    if (!KnowDialog(host, resourceId))
        return 0;
    int32_t handle = g_nextHandle++;
    // The last argument registers the dialog under the handle; without it the callback's calls to
    // Item would be answered with kErrNotFound.
    int32_t closing = host.Dialogs().RunModal(resourceId, Bridge(handle, callback, userData),
                                              [handle](Dialog& d) { Live()[handle] = LiveDialog{&d, 0}; });
    Live().erase(handle);
    return closing;
}

// Answers the host's own handle, not the kit's, or 0 when the dialog is unknown or the kit did not
// open it.
int32_t OpenModeless(AddOnToken, int32_t resourceId, DialogCallbackFn callback, intptr_t userData) {
    Host& host = Host::Current();
    host.Enter(kSlotDialogOpenModeless);
    if (!KnowDialog(host, resourceId))
        return 0;
    int32_t handle = g_nextHandle++;
    int32_t kitHandle = host.Dialogs().OpenModeless(resourceId, Bridge(handle, callback, userData),
                                                    [handle](Dialog& d) { Live()[handle] = LiveDialog{&d, 0}; });
    if (kitHandle == 0) {
        Live().erase(handle);
        return 0;
    }
    auto it = Live().find(handle);
    if (it == Live().end())
        return handle;  // closed by its own open event; the handle names nothing now
    // From here on Close accepts the handle.
    it->second.modelessHandle = kitHandle;
    return handle;
}

HostResult Close(AddOnToken, int32_t dialog) {
    Host& host = Host::Current();
    host.Enter(kSlotDialogClose);
    auto it = Live().find(dialog);
    // A modal dialog's entry keeps 0 here, so this service does not close it.
    if (it == Live().end() || it->second.modelessHandle == 0)
        return kErrNotFound;
    int32_t kitHandle = it->second.modelessHandle;
    // Taken out before the kit closes the dialog: an Item or Close call made for this handle
    // meanwhile finds nothing. The kit's handle was copied first because it goes with the entry.
    Live().erase(it);
    return host.Dialogs().Close(kitHandle) ? kOk : kErrNotFound;
}

// Answers 1 when pending actions were pumped and 0 when there were none.
int32_t Pump(AddOnToken) {
    Host& host = Host::Current();
    host.Enter(kSlotDialogPump);
    if (!host.Dialogs().HasPendingActions())
        return 0;
    host.Dialogs().Pump();
    return 1;
}

void CopyOut(const std::string& text, HostDialogValue* value) {
    if (!value->buffer || value->size <= 0)
        return;
    // One byte is kept for the terminating zero: a text of 12 bytes in a buffer of 10 gives 9
    // bytes and the zero.
    size_t n = std::min(text.size(), static_cast<size_t>(value->size - 1));
    std::memcpy(value->buffer, text.data(), n);
    value->buffer[n] = '\0';
}

// One service for the dialog and its items. The value record carries arguments in and results out,
// and what its number and index mean depends on the operation. Operations on the dialog as a whole
// are handled first, since they must work without a valid item.
HostResult Item(AddOnToken, int32_t handle, int32_t item, int32_t op, HostDialogValue* value) {
    Host& host = Host::Current();
    host.Enter(kSlotDialogItem);
    auto it = Live().find(handle);
    if (it == Live().end())
        return kErrNotFound;
    if (!value)
        return kErrBadParameter;
    Dialog& d = *it->second.dialog;
    if (op == kDialogSetTitle) {
        d.SetTitle(value->text ? value->text : "");
        return kOk;
    }
    if (op == kDialogItemCount) {
        value->number = d.ItemCount();
        return kOk;
    }
    // Item 0 stands for the dialog itself. With another item, resize and get-size go on to the
    // switch, while the other two end in its default.
    if (item == 0 && (op == kDialogResize || op == kDialogGetSize || op == kDialogSetMinSize ||
                      op == kDialogSetResizable)) {
        DialogFrame& frame = d.Frame();
        // In a size, number is the width and index the height. Zero passes, a negative one is
        // refused.
        if ((op == kDialogResize || op == kDialogSetMinSize) && (value->number < 0 || value->index < 0))
            return kErrBadParameter;
        if (op == kDialogResize) {
            frame.width = value->number;
            frame.height = value->index;
        } else if (op == kDialogGetSize) {
            value->number = frame.width;
            value->index = frame.height;
        } else if (op == kDialogSetMinSize) {
            frame.minWidth = value->number;
            frame.minHeight = value->index;
        } else {
            frame.resizable = value->number != 0;
        }
        return kOk;
    }
    if (op == kDialogAppendItem) {
        // The number is cast straight to ItemKind below, which holds because the assertion at the
        // top ties the two orders together. On return the same field holds the new item's number.
        if (value->number < kItemButton || value->number > kItemSeparator)
            return kErrBadParameter;
        value->number = d.AppendItem(static_cast<ItemKind>(value->number), value->text ? value->text : "");
        return value->number > 0 ? kOk : kErrBadParameter;
    }
    if (op == kDialogDragSource || op == kDialogDragTarget || op == kDialogDragRefuse) {
        DragState& drag = d.Drag();
        // Phase 0 means that no drag is going on, so there is nothing to ask or refuse.
        if (drag.phase == 0)
            return kErrNotFound;
        if (op == kDialogDragSource) {
            value->number = drag.sourceItem;
            value->index = drag.sourceEntry;
        } else if (op == kDialogDragTarget) {
            value->number = drag.phase;
            value->index = drag.targetEntry;
        } else {
            drag.refused = value->number != 0;
        }
        return kOk;
    }
    if (op == kDialogClickedCell) {
        // Column 0 means that no cell was hit.
        if (d.Hit().column == 0)
            return kErrNotFound;
        value->number = d.Hit().column;
        value->index = d.Hit().row;
        return kOk;
    }
    // The operations below work on one existing item, so the cases can use it without testing
    // again.
    if (!d.HasItem(item))
        return kErrBadParameter;
    const char* text = value->text ? value->text : "";
    switch (op) {
    case kDialogSetText: d.SetText(item, text); break;
    case kDialogGetText: CopyOut(d.GetText(item), value); break;
    case kDialogSetNumber: d.SetNumber(item, value->number); break;
    case kDialogGetNumber: value->number = d.GetNumber(item); break;
    case kDialogSetReal: d.SetReal(item, value->real); break;
    case kDialogGetReal: value->real = d.GetReal(item); break;
    case kDialogEnable: d.Enable(item, value->number != 0); break;
    case kDialogShow: d.Show(item, value->number != 0); break;
    case kDialogIsEnabled: value->number = d.Item(item).enabled ? 1 : 0; break;
    case kDialogClearEntries: d.ClearEntries(item); break;
    case kDialogAppendEntry: value->number = d.AppendEntry(item, text); break;
    case kDialogAppendTreeNode: value->number = d.AppendTreeNode(item, value->index, text); break;
    // Where the kit's method reports failure, the answer becomes kErrBadParameter; the cases that
    // break out of the switch end in kOk.
    case kDialogDeleteEntry: return d.DeleteEntry(item, value->index) ? kOk : kErrBadParameter;
    case kDialogEntryCount: value->number = d.EntryCount(item); break;
    case kDialogGetEntry:
        // Entries count from 1: with three entries, 1 to 3 pass, 0 and 4 are refused.
        if (value->index < 1 || value->index > d.EntryCount(item))
            return kErrBadParameter;
        CopyOut(d.Entry(item, value->index), value);
        break;
    case kDialogSelect: d.Select(item, value->index); break;
    case kDialogSelected: value->number = d.Selected(item); break;
    case kDialogSetRange: d.SetRange(item, value->number, value->index); break;
    case kDialogTreeParent: value->number = d.TreeParent(item, value->index); break;
    case kDialogSetEntryValue: d.SetEntryValue(item, value->index, value->number); break;
    case kDialogGetEntryValue: value->number = d.EntryValue(item, value->index); break;
    case kDialogRemoveItemsFrom: return d.RemoveItemsFrom(item) ? kOk : kErrBadParameter;
    case kDialogMove: d.Move(item, value->number, value->index); break;
    case kDialogResize: d.Resize(item, value->number, value->index); break;
    case kDialogGetPosition:
        value->number = d.Item(item).left;
        value->index = d.Item(item).top;
        break;
    case kDialogGetSize:
        value->number = d.Item(item).width;
        value->index = d.Item(item).height;
        break;
    case kDialogSetEntry: return d.SetEntry(item, value->index, text) ? kOk : kErrBadParameter;
    case kDialogDeleteTreeNode: return d.DeleteTreeNode(item, value->index) ? kOk : kErrBadParameter;
    default: return kErrBadParameter;
    }
    return kOk;
}

HostResult ChooseFile(AddOnToken, const char* title, const char* typeDescription, const char* extension,
                      HostFileLocation* location) {
    Host& host = Host::Current();
    host.Enter(kSlotChooseFile);
    if (!location)
        return kErrBadParameter;
    // The location is both input and output: its path is offered as the starting choice and
    // replaced by the chosen one. On cancel it stays as it was.
    std::string file = LocationPath(location).string();
    // A title "Open" with the type "Model" is shown as "Open - Model"; without a type the title
    // stands alone.
    std::string shown = std::string(title ? title : "") + (typeDescription && *typeDescription ? " - " : "") +
                        (typeDescription ? typeDescription : "");
    if (!host.UserInteraction().ChooseFile(shown, extension ? extension : "", file))
        return kErrCancel;
    SetLocationPath(location, file);
    return kOk;
}

} // namespace

namespace {

// The library-part index of an element default, for the tools whose elements are placed library parts.
int32_t* DefaultLibIndex(HostElemRecord& record) {
    // The pointer leads into the record passed in, so writing through it changes the default
    // itself. Null means that the tool places no library part.
    switch (record.header.typeId) {
    case kElemWindow: return &record.window.libIndex;
    case kElemDoor: return &record.door.libIndex;
    case kElemObject: return &record.object.libIndex;
    case kElemLamp: return &record.lamp.libIndex;
    default: return nullptr;
    }
}

} // namespace

// The page is made by create, called with the handle at the open event. Answers the item that
// closed the dialog, or 0 when the dialog is unknown or create failed.
int32_t RunPanelPage(Host& host, int32_t resourceId, int32_t toolType,
                     const std::function<bool(int32_t, HostPanelPage&)>& create) {
    if (!KnowDialog(host, resourceId))
        return 0;
    const int32_t handle = g_nextHandle++;
    HostPanelPage page{nullptr, 0};
    bool created = false;
    // Set while the dialog is open, null before and after, so a changed default is not delivered
    // to a closed dialog.
    Dialog* open = nullptr;
    // The tool's part of the settings dialog: picking a library part changes the current default's record.
    host.Dialogs().toolDefault = [&host, toolType](Dialog& dialog, const DialogAction& action) -> int32_t {
        if (host.Library().Find(action.number) == nullptr)
            return 0;
        // Picking the part the default already has changes nothing and sends no event.
        int32_t* libIndex = DefaultLibIndex(host.ToolDefault(toolType).record);
        if (!libIndex || *libIndex == action.number)
            return 0;
        *libIndex = action.number;
        // Sent after the index is written, so a callback that reads the default sees the new part.
        return dialog.Deliver(DialogEvent{DialogEventKind::ToolData, kToolDataRecord});
    };
    // SetDefaultAddOnData calls this hook when it changes the data on a tool's default; changes
    // for other tools are ignored.
    host.elemDefaultChanged = [&open, toolType](int32_t type, int32_t mask) {
        if (open && type == toolType)
            open->Deliver(DialogEvent{DialogEventKind::ToolData, mask});
    };
    // Both refer to this run's locals: gone with it, however it ends.
    struct Unhook {
        Host& host;
        ~Unhook() {
            host.Dialogs().toolDefault = nullptr;
            host.elemDefaultChanged = nullptr;
        }
    } unhook{host};
    int32_t closing = host.Dialogs().RunModal(
        resourceId,
        [&](Dialog&, const DialogEvent& event) -> int32_t {
            // The page is created before the callback test below, so its callback receives this
            // open event too.
            if (event.kind == DialogEventKind::Init)
                created = create(handle, page);
            // Cleared before the page's callback runs: a default changed during closing sends no
            // further event into the dialog.
            if (event.kind == DialogEventKind::Close)
                open = nullptr;
            if (created && page.callback)
                page.callback(handle, EventCode(event.kind), event.item, page.userData);
            // The settings dialog's own buttons close it; the page's items never do.
            return event.kind == DialogEventKind::Click && (event.item == 1 || event.item == 2) ? event.item : 0;
        },
        [handle, &open](Dialog& d) {
            Live()[handle] = LiveDialog{&d, 0};
            open = &d;
        });
    Live().erase(handle);
    return created ? closing : 0;
}

// Add-ons reach these functions by slot, so the slot, the function type and the function named on
// a line belong together.
void InstallDialogServices(HostFunctionTable& table) {
    PutService<DialogRunModalFn>(table, kSlotDialogRunModal, RunModal);
    PutService<DialogOpenModelessFn>(table, kSlotDialogOpenModeless, OpenModeless);
    PutService<DialogCloseFn>(table, kSlotDialogClose, Close);
    PutService<DialogPumpFn>(table, kSlotDialogPump, Pump);
    PutService<DialogItemFn>(table, kSlotDialogItem, Item);
    PutService<ChooseFileFn>(table, kSlotChooseFile, ChooseFile);
}

} // namespace host
