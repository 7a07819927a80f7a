// The slots through which an add-on runs a modal dialog of its own from a description text.
#include "host/Dialogs.h"
#include "host/Host.h"

#include <cstring>
#include <string>

namespace host {

using namespace hostkit;

namespace {

// The callback's view of the dialog: the address of the kit's Dialog, valid for the callback's call only.
Dialog* AsDialog(intptr_t dialog) { return reinterpret_cast<Dialog*>(dialog); }

// Code 0 marks an event that the relay in RunDescribedDialog keeps from the add-on.
int32_t EventCode(DialogEventKind kind) {
    switch (kind) {
    case DialogEventKind::Init: return kDialogEventInit;
    case DialogEventKind::Click: return kDialogEventClick;
    case DialogEventKind::DoubleClick: return kDialogEventDoubleClick;
    case DialogEventKind::Change: return kDialogEventChange;
    case DialogEventKind::Close: return kDialogEventClose;
    case DialogEventKind::Idle: return 0;
    case DialogEventKind::Drag: return 0;
    case DialogEventKind::ToolData: return 0; // a tool settings page hears of these, not a described dialog
    }
    return 0;
}

// Parses the text, adds the description to the host's dialogs and runs it by its id until it
// closes. A null or unreadable description gives 0 without opening anything.
int32_t RunDescribedDialog(AddOnToken, const char* description, DescribedDialogEventFn callback, void* context) {
    Host& host = Host::Current();
    host.Enter(kSlotRunDescribedDialog);
    if (!description)
        return 0;
    std::string error;
    std::optional<DialogDescription> parsed = ParseDialogDescription(description, error);
    if (!parsed)
        return 0;
    // Taken before the move below, which gives the description away.
    int32_t id = parsed->id;
    host.Dialogs().AddDescription(std::move(*parsed));
    DialogCallback relay;
    // The relay turns the kit's event into plain integers. The dialog's address travels as an
    // integer that the add-on hands back to DescribedDialogItem.
    if (callback)
        relay = [callback, context](Dialog& dialog, const DialogEvent& event) -> int32_t {
            int32_t code = EventCode(event.kind);
            if (code == 0)
                return 0;
            return callback(context, reinterpret_cast<intptr_t>(&dialog), code, event.item);
        };
    return host.Dialogs().RunModal(id, relay);
}

// One entry for all item operations, chosen by code. Setters return 1; the checked state and the
// number are returned directly, so for them 0 may be a real value as well as the sign of a null
// dialog, an unknown item or an unknown operation.
int32_t DescribedDialogItem(AddOnToken, intptr_t dialog, int32_t operation, int32_t item, int32_t value,
                            const char* text, char* out, int32_t outSize) {
    Host& host = Host::Current();
    host.Enter(kSlotDescribedDialogItem);
    Dialog* d = AsDialog(dialog);
    if (!d || !d->HasItem(item))
        return 0;
    switch (operation) {
    case kDialogItemSetText: d->SetText(item, text ? text : ""); return 1;
    case kDialogItemGetText: {
        // Refusing sizes below 1 also keeps outSize - 1 from turning into a huge size_t.
        if (!out || outSize <= 0)
            return 0;
        std::string t = d->GetText(item);
        // Longer text is cut to leave room for the closing zero: with outSize 8, a text of 10
        // bytes yields 7 and the zero, and the call still returns 1.
        size_t n = std::min(t.size(), size_t(outSize - 1));
        std::memcpy(out, t.data(), n);
        out[n] = 0;
        return 1;
    }
    case kDialogItemSetChecked: d->SetChecked(item, value != 0); return 1;
    case kDialogItemIsChecked: return d->IsChecked(item) ? 1 : 0;
    case kDialogItemEnable: d->Enable(item, value != 0); return 1;
    case kDialogItemSetNumber: d->SetNumber(item, value); return 1;
    case kDialogItemGetNumber: return d->GetNumber(item);
    default: return 0;
    }
}

} // namespace

void InstallDescribedDialogServices(HostFunctionTable& table) {
    PutService<RunDescribedDialogFn>(table, kSlotRunDescribedDialog, RunDescribedDialog);
    PutService<DescribedDialogItemFn>(table, kSlotDescribedDialogItem, DescribedDialogItem);
}

} // namespace host
