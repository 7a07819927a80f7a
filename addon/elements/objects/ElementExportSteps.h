// The steps that every exporter of this family shares: registering the written instance for its host element,
// the element's material, the binding to the IFC model tree, and the report of an element that got no entity.
#pragma once

#include "binding/IfcGuidRegistry.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcRepresentation.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;
namespace geo {
class CXBrep;
}

namespace elements {

// The element records of a table as the GUID registry sees them.
class ElemTableGuidElements : public IfcGuidElements {
public:
    explicit ElemTableGuidElements(ElemTable& table) : table_(table) {}
    int32_t GetTypeId(RecordIndex record) const override;
    GUID GetGuid(RecordIndex record) const override;
    bool UpdateUserDataHeader(RecordIndex record, const char* globalId, int32_t stepNumber) override;
    bool ReadUserDataHeader(RecordIndex record, char* globalId, int32_t* stepNumber) const override;
    int32_t GetElemCountOfType(int32_t typeId) const override;
    bool ElementPassesFilter(int32_t typeId, int32_t index, int32_t filterBits) const override;
    bool FetchElem(int32_t typeId, int32_t index) override;

private:
    ElemTable& table_;
};

// Registers handle for record i's element (registry table of its host type; the GlobalId text and STEP number
// go into the element's user-data header).
void RegisterExportedElement(ElemTable& table, RecordIndex record, const IfcAnyHandle& handle);

// The entity that record i's library part asks for through its root type (IfcRailing, IfcCovering, IfcStair, ...,
// written by the library-part layer from the part's IFC parameters) with the element's GlobalId, placed and shaped
// as this export wrote them. False, with result untouched, when the run has no root-conversion table or the
// root type names no such entity.
bool WriteRootTypeEntity(CXIfcExporter& exporter, ElemTable& table, RecordIndex record, const IfcGloballyUniqueId& id,
                         const IfcObjectPlacement_Hnd& placement, const IfcProductRepresentation_Hnd& shape,
                         IfcObject_Hnd& result);

// The IfcObject that the registry holds for record i's element in the table of typeId; empty for none.
IfcAnyHandle FindRegisteredObject(ElemTable& table, RecordIndex record, int32_t typeId);

// The element's material (its fill or composite) associated with the entity; false when it has none.
bool ExportElementMaterial(CXIfcExporter& exporter, ElemTable& table, RecordIndex record, const IfcAnyHandle& entity);

// The model-tree node of record i's element of the node type, bound to the entity (its attributes written
// onto it); false when the run has no tree or the tree no such node.
bool BindTreeElementNode(CXIfcExporter& exporter, int32_t nodeType, ElemTable& table, RecordIndex record,
                         const IfcAnyHandle& entity);
// Whether the export's model tree has a node of that type for the record's element.
bool HasTreeElementNode(CXIfcExporter& exporter, int32_t nodeType, const ElemTable& table, RecordIndex record);

// One report line for an element for which no entity could be made.
void ReportElementNotWritten(ElemTable& table, RecordIndex record, const char* entityName);
// The line of an element whose body the export cannot write because the host built no 3D body for it (a library
// part whose 3D script the host refused or that builds nothing): its GUID, GlobalId and library part, and whether
// the element is written without a body or left out.
void ReportElementWithoutBody(ElemTable& table, RecordIndex record, bool writtenWithoutBody);
// The same line for an element whose 3D body the host built but of which no face can be written: its corners fall
// together once written (a sliver, or a small body far from the origin, where coordinates keep no small parts).
void ReportElementBodyWithoutFaces(ElemTable& table, RecordIndex record, bool writtenWithoutBody);

// Appends the "BoundingBox" representation of a body's box to a product's representations (nothing for a body
// without a box or one too small to write).
void AppendBoundingBoxRepresentation(CXIfcExporter& exporter, const geo::CXBrep& body,
                                     IfcTypedAggregate<IfcRepresentation_Hnd>& representations);

} // namespace elements
