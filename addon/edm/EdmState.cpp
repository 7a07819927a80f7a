// The process-wide state of the data-manager connection.
#include "edm/EdmState.h"

SdaiModel EdmCurrentModel = 0;
bool EdmDatabaseOpen = false;
bool EdmReportStepIds = false;

SdaiModel EdmGetCurrentModel() { return EdmCurrentModel; }
