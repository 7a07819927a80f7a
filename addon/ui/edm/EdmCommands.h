// The six data-manager commands of the menu. The model access of the file runs, which they share the local
// database with, is binding/IfcFileAccess.h.
#pragma once

#include "services/Services.h"

namespace ui {

// Menu items 11 to 16; answers whether the command did its work, was cancelled in its dialog, or failed (a
// failure has been shown to the user).
services::EdmCommandResult RunEdmCommand(services::EdmCommand command);

} // namespace ui
