// The add-on's module identity: its embedded resources and their registration with the resource manager.
#pragma once

#include "win/Resources.h"

// The add-on's embedded resource table (generated from addon/resources).
extern const win::ResourceTable g_addOnResources;

// Registers the add-on's resources as a resource module under the given module name (the library path when
// loaded by a host); answers the module handle. Registering again answers the existing handle.
win::ModuleHandle RegisterAddOnResources(const char* moduleName);
void UnregisterAddOnResources();
win::ModuleHandle AddOnResourceModule();
