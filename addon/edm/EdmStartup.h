// Start-up of the data-manager layer: the data-manager commands it offers the layers below it.
#pragma once

#include "services/Services.h"

// The data-manager layer's commands: the connection-record file of "Restore Default". The menu's server and
// local-database commands belong to the user interface's dialogs; until they exist they do nothing.
services::EdmCommands& DataAccessEdmCommands();
