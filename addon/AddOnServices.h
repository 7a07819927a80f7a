// The upward services of the add-on, installed when the library is loaded.
#pragma once

// Installs every upward service in the registry: each subsystem's own implementation, or the least body of a
// subsystem not built yet. Runs once at load; tests that bring the whole add-on up in-process call it too.
void InstallAddOnServices();

// Writes a debug line for every slot that nothing was installed in (a subsystem forgotten at load).
void ReportUnfilledServices();
