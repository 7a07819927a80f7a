// The zone tools' service: menu item 9 runs the usable-area command; exports get their space boundaries.
#include "zones/ZoneToolsService.h"

#include "foundation/CXMessageLog.h"
#include "zones/space_boundaries/SpaceBoundaryRun.h"
#include "zones/usable_area/UsableAreaCommand.h"

namespace {

class UsableAreaTools final : public services::ZoneTools {
public:
    void RunUsableAreaCommand() override { usable::RunUsableAreaCommand(); }
    // Objects are related to zones once their kind is known; the object classification is not offered to the
    // zones yet, so they take no part. An exception ends the boundaries (what was written stays in the model)
    // but not the export.
    void ExportSpaceBoundaries(CXIfcExporter& context) override {
        try {
            spacebound::ExportSpaceBoundaries(context, spacebound::ObjectClassifier());
        } catch (...) {
            gMessageLog.Append("Error: Exception occured!\n");
        }
    }
};

} // namespace

services::ZoneTools& UsableAreaZoneTools() {
    static UsableAreaTools tools;
    return tools;
}
