// The one place where the subsystems above the shell install their services at load.
#include "AddOnServices.h"

#include "edm/EdmStartup.h"
#include "shell/Services.h"
#include "win/DebugOutput.h"

#include <string>

void InstallAddOnServices() {
    // One line per upward service: the subsystem that offers it, or its least body until that subsystem exists.
    services::Install(&services::least::Runs());
    services::Install(&services::least::Tree());
    services::Install(&services::least::Ui());
    services::Install(&services::least::SideFile());
    services::Install(&DataAccessEdmCommands());
    services::Install(&services::least::Elements());
    services::Install(&services::least::Zones());
}

void ReportUnfilledServices() {
    services::SlotState slots[services::kSlotCount];
    services::DescribeSlots(slots);
    for (const services::SlotState& slot : slots)
        if (!slot.installed)
            win::OutputDebugString((std::string("IFC_2x2: no service installed for ") + slot.name + "\n").c_str());
}
