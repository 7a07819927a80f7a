// The zone tools' service: menu item 9 runs the usable-area command; exports get their space boundaries.
#include "zones/ZoneToolsService.h"

#include "elements/objects/ObjectClassification.h"
#include "foundation/CXMessageLog.h"
#include "shell/ElemTable.h"
#include "zones/space_boundaries/SpaceBoundaryRun.h"
#include "zones/usable_area/UsableAreaCommand.h"

#include <new>

namespace {

class UsableAreaTools final : public services::ZoneTools {
public:
    void RunUsableAreaCommand() override { usable::RunUsableAreaCommand(); }
    // Objects bound zones by their kind (the object classification of the element converters). An exception
    // ends the boundaries (what was written stays in the model) but not the export.
    void ExportSpaceBoundaries(CXIfcExporter& context) override {
        try {
            spacebound::ExportSpaceBoundaries(
                context, [](ElemTable& table) { return int32_t(elements::ClassifyLibraryObject(table, kFirstRecord)); });
        } catch (const std::bad_alloc&) {
            throw; // out of memory ends the run, whose handler says so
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
