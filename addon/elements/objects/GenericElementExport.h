// The generic export of library-part objects (host type 6) and lamps (type 7) as IFC elements: placement, the
// "Body" (extruded when the part is a recognised extruded part, else the host's body as a mapped brep) and
// bounding box, the entity itself made by a factory callback, containment, registration, material, the type
// object and the binding to the IFC model tree. One small exporter per entity pairs a callback with it.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "elements/ObjectKind.h"
#include "foundation/CXString.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

// What an element exporter answers when it did not handle the element.
inline constexpr int16_t kNotExported = -1;

// Creates one entity with the eight common attributes of IfcElement (in STEP order) and its own further
// attributes at fixed values; answers the new handle (also stored in result), empty when nothing was made.
// Callbacks keep no state.
using ElementFactoryCallback = IfcObject_Hnd (*)(IfcObject_Hnd& result, CXIfcExporter& exporter,
                                                 const IfcGloballyUniqueId& globalId,
                                                 const IfcOwnerHistory_Hnd& ownerHistory, const IfcLabel& name,
                                                 const IfcText& description, const IfcLabel& objectType,
                                                 const IfcObjectPlacement_Hnd& placement,
                                                 const IfcProductRepresentation_Hnd& representation,
                                                 const IfcIdentifier& tag);

struct GenericExportRequest {
    RecordIndex elementIndex{};                                    // record in the element table
    IfcObjectPlacement_Hnd storeyPlacement;                        // parent of the element's placement
    IfcTypedAggregate<IfcProduct_Hnd>* containedElements = nullptr; // the storey's contained elements
    IfcObject_Hnd result;                                          // in: unused; out: the entity written
    ElementFactoryCallback factory = nullptr;
    bool withBoundary = false;                                     // also a "Boundary" of a brep body
};

// 0 when the element was handled (written, re-used or left as it was); kNotExported without a callback, for a
// record that is neither an object nor a lamp, and when the callback made no entity (that element is reported).
int16_t GenericElementExport(CXIfcExporter& exporter, ElemTable& table, GenericExportRequest& request);

// The texts of the record's "IFC2x2AName" and "IFC2x2ADescription" text parameters (empty when missing).
void ReadNameAndDescriptionParams(ElemTable& table, RecordIndex record, CXString& name, CXString& description);

// The storey placement of a storey handle (its ObjectPlacement; empty for an empty handle).
IfcObjectPlacement_Hnd StoreyPlacementOf(const IfcAnyHandle& storey);

// ---- the exporters of one entity each: (exporter, table, record, storey placement, contained elements) ----
using ContainedElements = IfcTypedAggregate<IfcProduct_Hnd>;
int16_t ExportDistributionControlElement(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                                         const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
int16_t ExportDistributionFlowElement(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                                      const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
int16_t ExportFlowTreatmentDevice(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                                  const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
int16_t ExportFlowMovingDevice(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                               const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
int16_t ExportFlowController(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                             const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
int16_t ExportFlowStorageDevice(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                                const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
int16_t ExportFlowFitting(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                          const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
int16_t ExportFlowSegment(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                          const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
int16_t ExportFlowTerminal(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                           const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
int16_t ExportFurnishingElement(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                                const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained);
// Kinds 57 (opening), 61 to 69 and 77 to 81; kNotExported for any other kind, writing nothing.
int16_t ExportStructuralObject(CXIfcExporter& exporter, ElemTable& table, RecordIndex record,
                               const IfcObjectPlacement_Hnd& storeyPlacement, ContainedElements* contained,
                               ObjectKind objectKind);
// Host elements of type 10 are not exported: always kNotExported.
int16_t ExportUnsupportedElement(CXIfcExporter& exporter, const IfcObjectPlacement_Hnd& storeyPlacement,
                                 ContainedElements* contained);

// ---- the factory callbacks ----
IfcObject_Hnd NewIfcDistributionControlElement(IfcObject_Hnd&, CXIfcExporter&, const IfcGloballyUniqueId&,
                                               const IfcOwnerHistory_Hnd&, const IfcLabel&, const IfcText&,
                                               const IfcLabel&, const IfcObjectPlacement_Hnd&,
                                               const IfcProductRepresentation_Hnd&, const IfcIdentifier&);
IfcObject_Hnd NewIfcFurnishingElement(IfcObject_Hnd&, CXIfcExporter&, const IfcGloballyUniqueId&,
                                      const IfcOwnerHistory_Hnd&, const IfcLabel&, const IfcText&, const IfcLabel&,
                                      const IfcObjectPlacement_Hnd&, const IfcProductRepresentation_Hnd&,
                                      const IfcIdentifier&);
IfcObject_Hnd NewIfcOpeningElement(IfcObject_Hnd&, CXIfcExporter&, const IfcGloballyUniqueId&,
                                   const IfcOwnerHistory_Hnd&, const IfcLabel&, const IfcText&, const IfcLabel&,
                                   const IfcObjectPlacement_Hnd&, const IfcProductRepresentation_Hnd&,
                                   const IfcIdentifier&);
IfcObject_Hnd NewIfcBuildingElementProxy(IfcObject_Hnd&, CXIfcExporter&, const IfcGloballyUniqueId&,
                                         const IfcOwnerHistory_Hnd&, const IfcLabel&, const IfcText&,
                                         const IfcLabel&, const IfcObjectPlacement_Hnd&,
                                         const IfcProductRepresentation_Hnd&, const IfcIdentifier&);
// The callback of an object kind of the exporters above (the distribution family, furniture, the structural
// family, openings); null for kinds without one.
ElementFactoryCallback FactoryOfKind(ObjectKind objectKind);

} // namespace elements
