// The project's lifecycle as the add-on follows it: the per-project reset, the element observers and
// notification handlers switched on and off, the wake-up preference, and the queued element changes applied.
// Below the handlers: the entry points, the file handlers and the notifications all build on it.
#pragma once

#include "hostkit/Environment.h"

#include <cstdint>

// Drops everything that belongs to the current project: the file state of an import, the project store (saved
// first), the cached story, the element IFC data (replaced by an empty store), the queued element events and
// the library-part index.
void ResetProjectState();
// The same for a project that another one has replaced without being closed first: nothing is saved, since
// the host's project is the new one already.
void ForgetPreviousProject();

// Installs (on) or removes (off) the element observers, the new-element notification and the project-event
// handler of the notification mask; nothing when the state is already the wanted one.
void SetNotifications(bool on);
hostkit::HostResult InstallElementObserver(int32_t elemType, hostkit::HostCode variation, bool on);
// Tells the host whether the add-on runs in the interactive application.
void PassApplicationModeToHost();
// Follows the host from now on when the preference "WakeUpMode" is 1; with load, first opens the project's
// property-set side file and loads the model tree.
void WakeUp(bool load);

// Applies the queued element events in their order (created: the element's stored IFC data reaches its tree
// node; modified: the viewers of its node, and of a wall's linked elements, are told) and deletes the queue.
void FlushElemEvents();
