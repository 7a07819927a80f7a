// The one place where the subsystems above the shell install their services at load.
#include "AddOnServices.h"

#include "elements/ConverterTable.h"
#include "export/ExportRun.h"
#include "import/ImportRun.h"
#include "import/UpdateFromFile.h"
#include "libparts/ElementParamsService.h"
#include "psets/config/PsetSideFile.h"
#include "services/LeastServices.h"
#include "services/Services.h"
#include "tree/TreeServices.h"
#include "ui/IfcTreeDialog.h"
#include "ui/UiServices.h"
#include "win/DebugOutput.h"
#include "zones/ZoneToolsService.h"

#include <string>

namespace {

// The runs service: the export and import runs, over files and over the data-manager commands' models.
class AddOnRuns : public services::LeastIfcRuns {
public:
    hostkit::HostResult Export(const services::ExportRequest& request) override {
        return exportrun::ExportIfcFile(request);
    }
    bool Import(const services::ImportRequest& request) override { return import::Import(request); }
    void UpdatePropertySetsFromFile() override { import::UpdatePropertySetsFromIfcFile(); }
    bool ImportFromOpenModel(IfcFactory& model) override { return import::ImportOpenModel(model); }
};

} // namespace

void InstallAddOnServices() {
    // One line per upward service: the subsystem that offers it, or its least body until that subsystem exists.
    static AddOnRuns runs;
    services::Install(&runs);
    services::Install(&TreeModelTreeService());
    services::Install(&AddOnUserInterface());
    services::Install(&ThePsetSideFileService());
    services::Install(&AddOnEdmCommands());
    services::Install(&libparts::TheElementParamsService());
    services::Install(&elements::TheElementCommands());
    services::Install(&UsableAreaZoneTools());
}

void ReportUnfilledServices() {
    services::SlotState slots[services::kSlotCount];
    services::DescribeSlots(slots);
    for (const services::SlotState& slot : slots)
        if (!slot.installed)
            win::OutputDebugString((std::string("IFC_2x2: no service installed for ") + slot.name + "\n").c_str());
}
