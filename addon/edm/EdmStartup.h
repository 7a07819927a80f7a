// Start-up of the IFC data access: the data-manager commands it offers the layers below it, and its objects
// built at load.
#pragma once

#include "shell/Services.h"

// The data access's data-manager commands: the connection-record file of "Restore Default". The menu's server
// and local-database commands belong to the user interface's dialogs; until they exist they do nothing.
services::EdmCommands& DataAccessEdmCommands();

// Builds the data access's objects that live from load on (the GlobalId registry). Called once when the
// add-on library is loaded (and by tests that run the whole add-on in-process).
void StartDataAccess();
