// The zone tools as the shell reaches them through the service registry.
#pragma once

#include "shell/Services.h"

services::ZoneTools& UsableAreaZoneTools();
