// The four entry points through which the host brings the add-on up and down, and the deletion of the
// settings panels.
#pragma once

#include "hostkit/HostApi.h"

// The bodies of the entry points, called by the protocol frame once the host table has arrived.
int32_t CheckEnvironmentBody(void* environmentRecord);
hostkit::HostResult RegisterInterfaceBody();
hostkit::HostResult InitializeBody();
hostkit::HostResult FreeDataBody();

void DeleteSettingsPanels();
// The alert that the add-on does not run in this host, naming the version and release it needs.
void ShowVersionAlert(int32_t versionIndex, int32_t release);
