// How the add-on follows the host between imports and exports: element observers and notifications, project
// events, the wake-up preference, the menu "IFC 2x2" and the callbacks of the settings pages.
#pragma once

#include "services/Services.h"
#include "shell/Handlers.h"
#include "shell/ProjectLifecycle.h"

#include <cstdint>

void ReloadProjectData();
void ConvertTreeReferences(TreeForm form);
void SyncTreeSpatialNodes();
