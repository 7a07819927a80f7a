// The element property steps (services::PropertySetSteps) over the property-set subsystem.
#pragma once

#include "shell/Services.h"

namespace psetexchange {

// The one implementation, installed at load.
services::PropertySetSteps& ThePropertySteps();

} // namespace psetexchange
