// The converters of this family in the converter table: host zones and objects of the space kind become
// IfcSpace, and IfcSpace becomes a host zone.
#include "elements/ConverterTable.h"

#include "elements/ObjectKind.h"
#include "elements/spaces/SpaceConstants.h"
#include "elements/spaces/SpaceExport.h"
#include "elements/spaces/SpaceImport.h"

namespace elements {

namespace {

int32_t SpaceConverter(const services::ElementExportRequest& request) {
    if (!request.context || !request.table || request.openingPass)
        return services::kElementNotConverted;
    SpaceExportRequest space;
    space.record = request.record;
    space.storey = request.storey;
    space.aggregated = request.aggregated;
    return ExportSpace(*request.context, *request.table, space);
}

} // namespace

void RegisterSpaceConverters(ConverterTable& table) {
    table.SetExporter(spaces::kElemZone, SpaceConverter);
    table.SetKindExporter(kind::kSpace, SpaceConverter);
    table.SetImporter(services::ImporterKind::Space, ImportSpace);
}

} // namespace elements
