// The converters of this family in the converter table: the object kinds of roofs, stairs, ramps, railings,
// coverings and curtain walls, the importers of their entities, and the covering association tool.
#include "elements/ConverterTable.h"

#include "elements/objects/GenericElementExport.h"
#include "elements/roofs/RoofFamily.h"
#include "shell/ElemTable.h"

namespace elements {

namespace {

using MemberExporter = int16_t (*)(CXIfcExporter&, ElemTable&, RecordIndex, const IfcObjectPlacement_Hnd&,
                                   ContainedProducts*);

// Turns a family exporter into a function with the table's converter signature. The exporter is a
// template argument, so each instance is a plain function that needs no stored state, and its
// int16_t answer widens to int32_t.
template <MemberExporter Export>
int32_t KindConverter(const services::ElementExportRequest& request) {
    if (!request.context || !request.table || request.openingPass)
        return services::kElementNotConverted;
    // A request without a storey passes on an empty placement handle.
    const IfcObjectPlacement_Hnd placement =
        request.storey ? StoreyPlacementOf(*request.storey) : IfcObjectPlacement_Hnd();
    return Export(*request.context, *request.table, request.record, placement, request.elements);
}

// A covering's association is recorded before the covering is written.
int32_t CoveringConverter(const services::ElementExportRequest& request) {
    // KindConverter repeats this test, but it is needed here first: the next call dereferences
    // both pointers, and without the openingPass check the link would also be recorded in that
    // pass.
    if (!request.context || !request.table || request.openingPass)
        return services::kElementNotConverted;
    // Adds to the export's covering records, which ExportCoveringRelations, registered below,
    // later turns into relations.
    RecordCoveringLink(*request.context, *request.table, request.record);
    return KindConverter<ExportCovering>(request);
}

} // namespace

// Fills the table in three groups: exporters keyed by object kind, importers keyed by entity kind,
// and the covering hooks. A new kind of this family needs its entry here to be reached through the
// table.
void RegisterRoofConverters(ConverterTable& table) {
    table.SetKindExporter(kind::kRailing, KindConverter<ExportRailing>);
    table.SetKindExporter(kind::kRamp, KindConverter<ExportRamp>);
    table.SetKindExporter(kind::kRampFlight, KindConverter<ExportRampFlight>);
    table.SetKindExporter(kind::kRoof, KindConverter<ExportRoof>);
    table.SetKindExporter(kind::kStair, KindConverter<ExportStair>);
    table.SetKindExporter(kind::kStairFlight, KindConverter<ExportStairFlight>);
    // Covers the same inclusive range as IsCoveringKind, so the kinds exported as coverings and
    // those accepted by the association tool agree; change both together.
    for (ObjectKind k = kind::kCoveringStandard; k <= kind::kCoveringLastFurther; ++k)
        table.SetKindExporter(k, CoveringConverter);
    table.SetKindExporter(kind::kCurtainWall, KindConverter<ExportCurtainWall>);

    table.SetImporter(services::ImporterKind::Railing, ImportRailing);
    table.SetImporter(services::ImporterKind::Ramp, ImportRamp);
    table.SetImporter(services::ImporterKind::RampFlight, ImportRampFlight);
    table.SetImporter(services::ImporterKind::Roof, ImportRoof);
    table.SetImporter(services::ImporterKind::Stair, ImportStair);
    table.SetImporter(services::ImporterKind::StairFlight, ImportStairFlight);
    // One entry is enough here although the export side registers a whole range, because importers
    // are chosen by entity and not by object kind.
    table.SetImporter(services::ImporterKind::Covering, ImportIfcCovering);
    table.SetImporter(services::ImporterKind::CurtainWall, ImportIfcCurtainWall);

    table.SetCoveringAssociation(AssociateCoverings);
    // The relations are registered apart from the element converters because they join two
    // elements, and both must have been converted before a relation can refer to them.
    table.SetCoveringRelations(ExportCoveringRelations, ImportCoveringRelations);
}

} // namespace elements
