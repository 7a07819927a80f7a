// The zone tools as the shell reaches them through the service registry.
#pragma once

#include "services/Services.h"

services::ZoneTools& UsableAreaZoneTools();
