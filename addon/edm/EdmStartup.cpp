// Start-up of the data-manager layer.
#include "edm/EdmStartup.h"

#include "edm/EdmParamsFile.h"

namespace {

class DataAccessCommands final : public services::EdmCommands {
public:
    bool Run(services::EdmCommand) override { return false; }
    bool ClearConnectionFile() override { return ClearEdmParamsFile(); }
};

} // namespace

services::EdmCommands& DataAccessEdmCommands() {
    static DataAccessCommands commands;
    return commands;
}
