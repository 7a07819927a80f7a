// The four entry points through which the host brings the add-on up and down, the per-project reset and
// the deletion of the settings panels.
#pragma once

#include "hostkit/HostApi.h"

// The bodies of the entry points, called by the protocol frame once the host table has arrived.
int32_t CheckEnvironmentBody(void* environmentRecord);
hostkit::HostResult RegisterInterfaceBody();
hostkit::HostResult InitializeBody();
hostkit::HostResult FreeDataBody();

// Drops everything that belongs to the current project: the file state of an import, the project store (saved
// first), the cached story, the element IFC data (replaced by an empty store), the queued element events and
// the library-part index.
void ResetProjectState();
void DeleteSettingsPanels();
// The alert that the add-on does not run in this host, naming the version and release it needs.
void ShowVersionAlert(int32_t versionIndex, int32_t release);
