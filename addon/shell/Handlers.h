// The add-on's functions that the host calls back: the save handler, the add-on commands, the element and
// project notifications, the menu handler and the settings-panel callbacks. Declarations only, so that the
// code that installs them needs nothing of the code that implements them.
#pragma once

#include "hostkit/Elements.h"
#include "hostkit/Environment.h"
#include "hostkit/HostApi.h"

#include <cstdint>

extern "C" {
// FileHandlers.cpp
hostkit::HostResult SaveHandler(const hostkit::HostFileRecord* file);
hostkit::HostResult IfcCommandHandler(hostkit::HostCommandRequest* request, hostkit::HostHandle params,
                                      int32_t silent);
hostkit::HostResult IfcXmlCommandHandler(hostkit::HostCommandRequest* request, hostkit::HostHandle params,
                                         int32_t silent);
// Notifications.cpp
hostkit::HostResult ElementNotificationHandler(const hostkit::HostNotificationRecord* note);
hostkit::HostResult ProjectEventHandler(int32_t eventCode);
hostkit::HostResult MenuCommandHandler(const hostkit::HostMenuRecord* menu);
hostkit::HostResult CreatePanelPageCallback(int32_t panelId, intptr_t a, intptr_t b, intptr_t c);
hostkit::HostResult DestroyPanelPageCallback(int32_t panelId);
}
