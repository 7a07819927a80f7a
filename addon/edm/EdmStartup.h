// Start-up of the IFC data access: what it hands to the shell below it, and its objects built at load.
#pragma once

// Installs the data access's services in the shell's hooks and builds the GlobalId registry.
// Called once when the add-on library is loaded (and by tests that run the whole add-on in-process).
void InstallEdmServices();
