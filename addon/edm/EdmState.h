// The process-wide state of the data-manager connection, shared by every session, the wrappers and the binding.
#pragma once

#include "edmkit/Types.h"

// The model in which the binding creates every instance: the model of the session that opened last; 0 when
// none. Set by the sessions' open operations and the server download, cleared by every close.
extern SdaiModel EdmCurrentModel;
// Set when a database was created or opened normally, cleared just before it is closed; the dictionary lookups
// answer 0 while it is clear.
extern bool EdmDatabaseOpen;
// Set by an open-or-create for an import: STEP numbers are then asked of the data manager (EdmGetStepId).
extern bool EdmReportStepIds;

SdaiModel EdmGetCurrentModel();
