// Start-up of the data-manager layer.
#include "edm/EdmStartup.h"

namespace {

// Gives the layers below one shared command object, whose Run answers false to each command it
// gets.
class DataAccessCommands final : public services::EdmCommands {
public:
    bool Run(services::EdmCommand) override { return false; }
};

} // namespace

services::EdmCommands& DataAccessEdmCommands() {
    static DataAccessCommands commands;
    return commands;
}
