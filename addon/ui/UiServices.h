// Start-up of the user interface: the UserInterface and EdmCommands services it offers the layers below it.
#pragma once

#include "services/Services.h"

services::UserInterface& AddOnUserInterface();
services::EdmCommands& AddOnEdmCommands();
