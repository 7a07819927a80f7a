// Running dialogs with C++ handlers.
#include "ui/DialogRunner.h"

#include "hostlayer/HostLayer.h"
#include "ui/UiConstants.h"

#include <new>

namespace ui {

namespace {

int32_t Trampoline(int32_t dialog, int32_t event, int32_t item, intptr_t userData) {
    auto* handler = reinterpret_cast<DialogHandler*>(userData);
    if (!handler)
        return 0;
    // After a failure the handler is not called again: every later event is answered with the
    // cancel item, and the closing event with 0.
    if (handler->failed)
        return event == kEventClose ? 0 : kCancelItem;
    try {
        return handler->HandleEvent(DialogRef(dialog), event, item);
    } catch (const std::bad_alloc&) {
        handler->failed = true;
        handler->outOfMemory = true;
        return event == kEventClose ? 0 : kCancelItem;
    } catch (...) {
        handler->failed = true;
        return event == kEventClose ? 0 : kCancelItem;
    }
}

} // namespace

OwnResourceModule::OwnResourceModule() : previous_(UseOwnResModule()) {}
OwnResourceModule::~OwnResourceModule() { ResetResModule(previous_); }

int32_t RunModalDialog(int32_t resourceId, DialogHandler& handler) {
    OwnResourceModule own;
    // failed is not cleared here. A handler that is run twice has to clear it itself, as
    // CXIfcTreeDialog::Run does, or Trampoline cancels the new dialog at its first event.
    handler.outOfMemory = false;
    int32_t closing = hostdlg::RunModal(resourceId, Trampoline, reinterpret_cast<intptr_t>(&handler));
    if (handler.outOfMemory)
        throw std::bad_alloc();
    return handler.failed ? 0 : closing;
}

int32_t OpenModelessDialog(int32_t resourceId, DialogHandler& handler) {
    // For a modeless dialog this scope ends as soon as the dialog is open, so a handler that needs
    // the add-on's resources in later events must activate them itself.
    OwnResourceModule own;
    return hostdlg::OpenModeless(resourceId, Trampoline, reinterpret_cast<intptr_t>(&handler));
}

} // namespace ui
