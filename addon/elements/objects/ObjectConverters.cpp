// The converters of this family in the converter table: beams, columns, objects and lamps by host type, the
// object kinds this family writes, and the importers of its entities.
#include "elements/ConverterTable.h"

#include "elements/objects/BeamColumnExport.h"
#include "elements/objects/GenericElementExport.h"
#include "elements/objects/MemberImport.h"
#include "elements/objects/ObjectImport.h"
#include "elements/objects/ObjectKindExport.h"

namespace elements {

namespace {

constexpr int32_t kElemColumn = 2, kElemBeam = 3, kElemObject = 6, kElemLamp = 7, kElemMesh = 10;

MemberExportRequest MemberRequest(const services::ElementExportRequest& request) {
    MemberExportRequest member;
    member.record = request.record;
    member.storey = request.storey;
    member.containedElements = request.elements;
    return member;
}

int32_t ColumnConverter(const services::ElementExportRequest& request) {
    if (!request.context || !request.table || request.openingPass)
        return services::kElementNotConverted;
    return ExportColumn(*request.context, *request.table, MemberRequest(request));
}

int32_t BeamConverter(const services::ElementExportRequest& request) {
    if (!request.context || !request.table || request.openingPass)
        return services::kElementNotConverted;
    return ExportBeam(*request.context, *request.table, MemberRequest(request));
}

int32_t ObjectConverter(const services::ElementExportRequest& request) {
    return request.openingPass ? ExportOpeningObject(request) : ExportLibraryObject(request);
}

// The exporters of a kind written through the generic export.
template <ObjectKind Kind>
int32_t GenericKindConverter(const services::ElementExportRequest& request) {
    if (!request.context || !request.table)
        return services::kElementNotConverted;
    const IfcObjectPlacement_Hnd placement =
        request.storey ? StoreyPlacementOf(*request.storey) : IfcObjectPlacement_Hnd();
    return ExportGenericObjectOfKind(*request.context, *request.table, request.record, placement, request.elements,
                                     Kind);
}

// Meshes are not written as elements of their own (the site's body takes them in).
int32_t MeshConverter(const services::ElementExportRequest& request) {
    if (!request.context)
        return services::kElementNotConverted;
    const IfcObjectPlacement_Hnd placement =
        request.storey ? StoreyPlacementOf(*request.storey) : IfcObjectPlacement_Hnd();
    return ExportUnsupportedElement(*request.context, placement, request.elements);
}

struct KindConverter {
    ObjectKind kind;
    ElementExporter exporter;
};

constexpr KindConverter kGenericKinds[] = {
    {41, GenericKindConverter<41>}, {42, GenericKindConverter<42>}, {43, GenericKindConverter<43>},
    {44, GenericKindConverter<44>}, {45, GenericKindConverter<45>}, {46, GenericKindConverter<46>},
    {47, GenericKindConverter<47>}, {48, GenericKindConverter<48>}, {49, GenericKindConverter<49>},
    {29, GenericKindConverter<29>}, {52, GenericKindConverter<52>}, {57, GenericKindConverter<57>},
    {61, GenericKindConverter<61>}, {62, GenericKindConverter<62>}, {63, GenericKindConverter<63>},
    {64, GenericKindConverter<64>}, {65, GenericKindConverter<65>}, {66, GenericKindConverter<66>},
    {67, GenericKindConverter<67>}, {68, GenericKindConverter<68>}, {69, GenericKindConverter<69>},
    {77, GenericKindConverter<77>}, {78, GenericKindConverter<78>}, {79, GenericKindConverter<79>},
    {80, GenericKindConverter<80>}, {81, GenericKindConverter<81>},
};

} // namespace

void RegisterObjectConverters(ConverterTable& table) {
    table.SetExporter(kElemColumn, ColumnConverter);
    table.SetExporter(kElemBeam, BeamConverter);
    table.SetExporter(kElemObject, ObjectConverter);
    table.SetExporter(kElemLamp, ObjectConverter);
    table.SetExporter(kElemMesh, MeshConverter);

    for (ObjectKind k : {kind::kColumnStandard, kind::kColumnAdvanced, kind::kColumnArbitrary, kind::kProfileColumn})
        table.SetKindExporter(k, ColumnConverter);
    for (ObjectKind k : {kind::kBeamStandard, kind::kBeamAdvanced, kind::kBeamArbitrary, kind::kProfileBeam})
        table.SetKindExporter(k, BeamConverter);
    for (const KindConverter& entry : kGenericKinds)
        table.SetKindExporter(entry.kind, entry.exporter);

    table.SetImporter(services::ImporterKind::Beam, ImportIfcBeam);
    table.SetImporter(services::ImporterKind::Column, ImportIfcColumn);
    table.SetImporter(services::ImporterKind::Proxy, ImportProxy);
    table.SetImporter(services::ImporterKind::BuildingElementProxy, ImportBuildingElementProxy);
    table.SetImporter(services::ImporterKind::DistributionElement, ImportIfcDistributionElement);
    table.SetImporter(services::ImporterKind::Furniture, ImportIfcFurniture);
    table.SetImporter(services::ImporterKind::StructuralElement, ImportIfcStructuralElement);
}

} // namespace elements
