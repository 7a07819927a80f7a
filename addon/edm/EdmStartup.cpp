// Start-up of the IFC data access.
#include "edm/EdmStartup.h"

#include "edm/EdmParamsFile.h"
#include "edm/IfcGuidRegistry.h"

namespace {

class DataAccessCommands final : public services::EdmCommands {
public:
    void Run(services::EdmCommand) override {}
    bool ClearConnectionFile() override { return ClearEdmParamsFile(); }
};

} // namespace

services::EdmCommands& DataAccessEdmCommands() {
    static DataAccessCommands commands;
    return commands;
}

void StartDataAccess() {
    // The sixty GUID tables exist from load on, so the first export finds them empty rather than absent.
    TheGuidRegistry();
}
