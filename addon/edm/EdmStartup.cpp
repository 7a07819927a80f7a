// Start-up of the IFC data access.
#include "edm/EdmStartup.h"

#include "edm/EdmParamsFile.h"
#include "edm/IfcGuidRegistry.h"
#include "shell/RecordsNeighbourServices.h"

void InstallEdmServices() {
    // The options dialog empties the connection record's file when the user resets the database settings.
    neighbour::SetClearEdmParamsFile(&ClearEdmParamsFile);
    // The sixty GUID tables exist from load on, so the first export finds them empty rather than absent.
    TheGuidRegistry();
}
