// Runs the add-on's dialogs on the host's dialog kit with a C++ handler: the add-on's resource module is active
// around every run and opening, and no exception of a handler crosses into the host (a modal dialog whose handler
// ran out of memory throws std::bad_alloc again once the host has closed it).
#pragma once

#include "hostlayer/HostDialogs.h"

#include <cstdint>

namespace ui {

using hostdlg::DialogRef;

// One dialog's event handler. Answers what the host expects: 0 keeps the dialog open, an item closes it.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) = 0;
    // Set when the handler threw; the dialog was closed with its cancel item.
    bool failed = false;
    // Set when what the handler threw was std::bad_alloc.
    bool outOfMemory = false;
};

// Runs a dialog modally; answers the item that closed it (0: the dialog could not be shown, or a handler threw).
// Throws std::bad_alloc when a handler ran out of memory: the run that asked ends as out of memory, not as if
// the user had cancelled.
int32_t RunModalDialog(int32_t resourceId, DialogHandler& handler);
// Opens a modeless dialog with the handler, which must live until the dialog closes; answers its handle or 0.
int32_t OpenModelessDialog(int32_t resourceId, DialogHandler& handler);

// Makes the add-on's resource module the active one for the life of the scope.
class OwnResourceModule {
public:
    OwnResourceModule();
    ~OwnResourceModule();
    OwnResourceModule(const OwnResourceModule&) = delete;
    OwnResourceModule& operator=(const OwnResourceModule&) = delete;

private:
    int32_t previous_;
};

} // namespace ui
