// Roofs, stairs, ramps, railings, coverings and curtain walls as library-part objects: each exported through the
// generic element export with a factory callback of its entity, each imported as one host object whose part is
// reused, restored from the element's extended properties or generated from its body. The containers (IfcRoof,
// IfcStair, IfcRamp) import their aggregated parts first. Coverings keep their association with one building
// element as a host element link, written as IfcRelCoversBldgElements and read back from it.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcRelCoversBldgElements.h"
#include "elements/ObjectKind.h"
#include "foundation/Guid.h"

#include <cstdint>

class CXIfcExporter;
class CXIfcImporter;
class CXProgressSpan;
class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

// ---- constants of the family ----
namespace roofs {
// Model-tree node types of the entities.
inline constexpr int32_t kNodeStair = 109, kNodeStairFlight = 110, kNodeRamp = 112, kNodeRampFlight = 113,
                         kNodeCovering = 119, kNodeRailing = 169, kNodeRoof = 170, kNodeCurtainWall = 173;
// The link flag of a covering association (both directions).
inline constexpr int32_t kCoveringLinkFlag = 1;
// Messages: errors of list 131, warnings of list 132, the label of list 135.
inline constexpr int32_t kErrCovering = 25, kErrCurtainWall = 26, kErrRailing = 35, kErrRamp = 36,
                         kErrRampFlight = 37, kErrStair = 39, kErrStairFlight = 40;
inline constexpr int32_t kErrSecondBuildingElement = 72;
inline constexpr int32_t kWarnNoCovering = 31, kWarnNoBuildingElement = 42;
inline constexpr int32_t kLabelAssociations = 95;
// A transform keeps the element upright when it maps (0, 0, 1) onto (0, 0, 1) within this, per coordinate.
inline constexpr double kUprightTolerance = 1e-12;
// Containers nest (a stair of stairs) at most this deep on import; deeper parts are reported and skipped.
inline constexpr int32_t kMaxContainerDepth = 32;
} // namespace roofs

// ---- export ----
using ContainedProducts = IfcTypedAggregate<IfcProduct_Hnd>;

// The family's exporters: (exporter, table, record, storey placement, contained elements) -> the generic export's
// answer (0 handled, -1 not handled). A failed export binds no model-tree node and is reported.
int16_t ExportRailing(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                      const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained);
int16_t ExportRamp(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                   const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained);
int16_t ExportRampFlight(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                         const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained);
int16_t ExportRoof(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                   const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained);
int16_t ExportStair(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                    const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained);
int16_t ExportStairFlight(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                          const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained);
int16_t ExportCovering(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                       const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained);
int16_t ExportCurtainWall(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                          const IfcObjectPlacement_Hnd& storeyPlacement, ContainedProducts* contained);

// Appends {covering, first element linked to it with the covering flag} to the export's covering records when
// the covering has such a link. Called before ExportCovering.
void RecordCoveringLink(CXIfcExporter& exporter, ElemTable& table, RecordIndex record);

// One IfcRelCoversBldgElements per covered building element of the export's covering records, its coverings in
// record order; records written are cleared (null covering GUID). Run once after all storeys.
void ExportCoveringRelations(CXIfcExporter& exporter);

// The "Axis" representation (a 2D polyline from (0, 0) to (A, 0)) added to a curtain wall of the host library's
// curtain-wall subtype; true when it was added.
bool AddCurtainWallAxis(ElemTable& table, RecordIndex record, const IfcAnyHandle& curtainWall, CXIfcExporter& exporter);

// The identifier of the host library's curtain-wall subtype (the standard part of object kind 39).
const char* CurtainWallSubtypeUnId();

// ---- import ----

// The import entries (called by the import dispatch; the container entries also call the part entries). True:
// the object was taken, whether or not a host element could be made of it.
bool ImportRailing(const IfcAnyHandle& railing, CXIfcImporter& importer);
bool ImportRamp(const IfcAnyHandle& ramp, CXIfcImporter& importer);
bool ImportRampFlight(const IfcAnyHandle& flight, CXIfcImporter& importer);
bool ImportRoof(const IfcAnyHandle& roof, CXIfcImporter& importer);
bool ImportStair(const IfcAnyHandle& stair, CXIfcImporter& importer);
bool ImportStairFlight(const IfcAnyHandle& flight, CXIfcImporter& importer);
bool ImportIfcCovering(const IfcAnyHandle& covering, CXIfcImporter& importer);
bool ImportIfcCurtainWall(const IfcAnyHandle& curtainWall, CXIfcImporter& importer);

// Links the host elements that the import made of each IfcRelCoversBldgElements: every related covering with the
// relating building element. Relations whose elements were not made are skipped.
void ImportCoveringRelations(const IfcTypedAggregate<IfcRelCoversBldgElements_Hnd>& relations,
                             CXProgressSpan* progress = nullptr);

// ---- the covering association tool ----

// "Associate covering" (menu item 5): links the selected coverings with the one selected building element.
void AssociateCoverings();

// Moves the covering's association to the building element: the covering's old links with the covering flag
// are removed (both directions), then the two new ones added; true when both were added.
bool LinkCoveringToElement(const GUID& covering, const GUID& buildingElement);

// Whether an object kind is a building element the tool can associate, or a covering.
bool IsBuildingElementKind(ObjectKind objectKind);
bool IsCoveringKind(ObjectKind objectKind);

} // namespace elements
