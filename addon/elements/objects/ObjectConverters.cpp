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

// Carries over only what varies from element to element; the context and the table travel as
// separate arguments. The openingPass flag is not copied, because both callers have already turned
// such requests away.
MemberExportRequest MemberRequest(const services::ElementExportRequest& request) {
    MemberExportRequest member;
    member.record = request.record;
    member.storey = request.storey;
    member.containedElements = request.elements;
    return member;
}

// Serves column records of the host and, through the kind registrations below, the column kinds
// too. A request of the opening pass is answered with kElementNotConverted, so nothing is written
// for it here.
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

// Takes part in both passes, unlike the column and beam converters: openingPass chooses between
// the two exporters. The request is handed on whole, and its context and table are not checked
// here.
int32_t ObjectConverter(const services::ElementExportRequest& request) {
    return request.openingPass ? ExportOpeningObject(request) : ExportLibraryObject(request);
}

// The exporters of the kinds written through the generic export: the distribution family and furniture each by
// its own exporter, openings and the structural family by theirs.
using KindExport = int16_t (*)(CXIfcExporter&, ElemTable&, RecordIndex, const IfcObjectPlacement_Hnd&,
                               ContainedElements*);

// Turns an exporter with the KindExport signature into a converter. Since the exporter is a
// template argument, each instance is a plain function whose address can stand in the constexpr
// table below. The int16_t result widens to the int32_t that converters return.
template <KindExport Export>
int32_t KindExportConverter(const services::ElementExportRequest& request) {
    if (!request.context || !request.table)
        return services::kElementNotConverted;
    // A request without a storey is still exported; the exporter then receives a
    // default-constructed placement handle.
    const IfcObjectPlacement_Hnd placement =
        request.storey ? StoreyPlacementOf(*request.storey) : IfcObjectPlacement_Hnd();
    return Export(*request.context, *request.table, request.record, placement, request.elements);
}

// One exporter writes the whole structural family, so the kind has to be passed along as the
// template argument.
template <ObjectKind Kind>
int32_t StructuralKindConverter(const services::ElementExportRequest& request) {
    if (!request.context || !request.table)
        return services::kElementNotConverted;
    const IfcObjectPlacement_Hnd placement =
        request.storey ? StoreyPlacementOf(*request.storey) : IfcObjectPlacement_Hnd();
    return ExportStructuralObject(*request.context, *request.table, request.record, placement, request.elements,
                                  Kind);
}

// Meshes are not written as elements of their own (the site's body takes them in).
int32_t MeshConverter(const services::ElementExportRequest& request) {
    // Only the context is needed, as neither the table nor the record is passed on.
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

// In the structural rows the number stands twice and both must agree: the first chooses the row,
// the second is what ExportStructuralObject is told. With {62, StructuralKindConverter<63>}, kind
// 62 would be written as kind 63. Both furniture kinds share one exporter.
constexpr KindConverter kGenericKinds[] = {
    {41, KindExportConverter<ExportDistributionControlElement>},
    {42, KindExportConverter<ExportDistributionFlowElement>},
    {43, KindExportConverter<ExportFlowTreatmentDevice>},
    {44, KindExportConverter<ExportFlowMovingDevice>},
    {45, KindExportConverter<ExportFlowController>},
    {46, KindExportConverter<ExportFlowStorageDevice>},
    {47, KindExportConverter<ExportFlowFitting>},
    {48, KindExportConverter<ExportFlowSegment>},
    {49, KindExportConverter<ExportFlowTerminal>},
    {kind::kFurniture, KindExportConverter<ExportFurnishingElement>},
    {kind::kFurnishingElement, KindExportConverter<ExportFurnishingElement>},
    {57, StructuralKindConverter<57>}, {61, StructuralKindConverter<61>}, {62, StructuralKindConverter<62>},
    {63, StructuralKindConverter<63>}, {64, StructuralKindConverter<64>}, {65, StructuralKindConverter<65>},
    {66, StructuralKindConverter<66>}, {67, StructuralKindConverter<67>}, {68, StructuralKindConverter<68>},
    {69, StructuralKindConverter<69>}, {77, StructuralKindConverter<77>}, {78, StructuralKindConverter<78>},
    {79, StructuralKindConverter<79>}, {80, StructuralKindConverter<80>}, {81, StructuralKindConverter<81>},
};

} // namespace

// Fills three separate sets of entries: exporters by host element type, exporters by object kind,
// and importers by importer kind. A new object kind of this family needs a row in kGenericKinds or
// a place in one of the two kind lists to get its exporter here.
void RegisterObjectConverters(ConverterTable& table) {
    table.SetExporter(kElemColumn, ColumnConverter);
    table.SetExporter(kElemBeam, BeamConverter);
    table.SetExporter(kElemObject, ObjectConverter);
    table.SetExporter(kElemLamp, ObjectConverter);
    table.SetExporter(kElemMesh, MeshConverter);

    // The standard, advanced, arbitrary and profile variants share one converter, which is not
    // told the kind; the beams below do likewise.
    for (ObjectKind k : {kind::kColumnStandard, kind::kColumnAdvanced, kind::kColumnArbitrary, kind::kProfileColumn})
        table.SetKindExporter(k, ColumnConverter);
    for (ObjectKind k : {kind::kBeamStandard, kind::kBeamAdvanced, kind::kBeamArbitrary, kind::kProfileBeam})
        table.SetKindExporter(k, BeamConverter);
    for (const KindConverter& entry : kGenericKinds)
        table.SetKindExporter(entry.kind, entry.exporter);

    // Import is coarser than export: the nine distribution rows 41 to 49 face a single importer,
    // and so do the fifteen structural rows.
    table.SetImporter(services::ImporterKind::Beam, ImportIfcBeam);
    table.SetImporter(services::ImporterKind::Column, ImportIfcColumn);
    table.SetImporter(services::ImporterKind::Proxy, ImportProxy);
    table.SetImporter(services::ImporterKind::BuildingElementProxy, ImportBuildingElementProxy);
    table.SetImporter(services::ImporterKind::DistributionElement, ImportIfcDistributionElement);
    table.SetImporter(services::ImporterKind::Furniture, ImportIfcFurniture);
    table.SetImporter(services::ImporterKind::StructuralElement, ImportIfcStructuralElement);
}

} // namespace elements
