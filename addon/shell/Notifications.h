// How the add-on follows the host between imports and exports: element observers and notifications, project
// events, the wake-up preference, the menu "IFC 2x2" and the callbacks of the settings pages.
#pragma once

#include "hostkit/Environment.h"

#include <cstdint>

// Installs (on) or removes (off) the element observers, the new-element notification and the project-event
// handler of the notification mask; nothing when the state is already the wanted one.
void SetNotifications(bool on);
hostkit::HostResult InstallElementObserver(int32_t elemType, hostkit::HostCode variation, bool on);
// Tells the host whether the add-on runs in the interactive application.
void PassApplicationModeToHost();
// Follows the host from now on when the preference "WakeUpMode" is 1; with load, first opens the project's
// property-set side file and loads the model tree.
void WakeUp(bool load);
void ReloadProjectData();
void ConvertTreeReferences(int32_t direction);
void SyncTreeSpatialNodes();

extern "C" {
hostkit::HostResult ElementNotificationHandler(const hostkit::HostNotificationRecord* note);
hostkit::HostResult ProjectEventHandler(int32_t eventCode);
hostkit::HostResult MenuCommandHandler(const hostkit::HostMenuRecord* menu);
hostkit::HostResult CreatePanelPageCallback(int32_t panelId, intptr_t a, intptr_t b, intptr_t c);
hostkit::HostResult DestroyPanelPageCallback(int32_t panelId);
}
