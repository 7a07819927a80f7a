// The converters of this family in the converter table: host slabs and roofs, the objects classified as floor
// and roof slabs, and the importer of IfcSlab.
#include "elements/ConverterTable.h"

#include "elements/ObjectKind.h"
#include "elements/slabs/SlabConstants.h"
#include "elements/slabs/SlabExport.h"
#include "elements/slabs/SlabImport.h"

namespace elements {

namespace {

SlabExportRequest SlabRequest(const services::ElementExportRequest& request) {
    SlabExportRequest slab;
    slab.record = request.record;
    slab.storey = request.storey;
    slab.containedElements = request.elements;
    return slab;
}

int32_t FloorSlabConverter(const services::ElementExportRequest& request) {
    if (!request.context || !request.table || request.openingPass)
        return services::kElementNotConverted;
    return ExportFloorSlab(*request.context, *request.table, SlabRequest(request));
}

int32_t RoofSlabConverter(const services::ElementExportRequest& request) {
    if (!request.context || !request.table || request.openingPass)
        return services::kElementNotConverted;
    return ExportRoofAsSlab(*request.context, *request.table, SlabRequest(request));
}

} // namespace

void RegisterSlabConverters(ConverterTable& table) {
    table.SetExporter(slabs::kElemSlab, FloorSlabConverter);
    table.SetExporter(slabs::kElemRoof, RoofSlabConverter);
    table.SetKindExporter(kind::kFloorSlab, FloorSlabConverter);
    table.SetKindExporter(kind::kRoofSlab, RoofSlabConverter);
    table.SetImporter(services::ImporterKind::Slab, ImportSlab);
}

} // namespace elements
