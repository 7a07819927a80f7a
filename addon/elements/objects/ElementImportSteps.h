// The steps that the element importers of this family share: a record made an object, the creation of the
// host element with the entity's GlobalId and its log, registration, the model-tree node, and the common
// property sets of imported elements.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "elements/ImportedRecord.h"
#include "geometry/Transforms.h"
#include "hostkit/Elements.h"

#include <cstdint>
#include <string>

class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXProduct;
}
namespace libparts {
class IfcRootTypeParams;
}

namespace elements {

// A body that no single solid describes (several solids, or one mapped with a non-uniform scale): record i
// becomes an object of a generic script part that rebuilds the whole body (typeText and code name the part,
// root may be null), placed by the product. False when no part was made or it could not be placed.
bool PlaceGenericScriptPart(const geo::CXProduct& product, const IfcRepresentation_Hnd& body, ElemTable& table,
                            RecordIndex record, const char* typeText, const char* code, const geo::LocalTran& t,
                            const libparts::IfcRootTypeParams* root);

// Tells the import's report why an element made no host element from its body: it has no body representation,
// perhaps an axis alone (left out), or its body, of the representation type named, could not be converted
// (failed), with the profile when a swept solid's profile is of a kind the import does not read.
void NoteBodyNotConverted(const IfcAnyHandle& element, CXIfcImporter& importer);

// Tells the report that the product came in, but with a body that differs from the file's: one line naming it
// (entity, GlobalId and Name) and why ("Warning: IfcSpace 2Xc... 'Attic': <why>").
void NoteBodyApproximated(const IfcAnyHandle& product, const std::string& why);

// Like NoteBodyNotConverted, for an element that made nothing at all: a container without a body stands in the model tree by its
// parts (left out), which the line says were imported when partsMade (some part made a host element) and were
// not otherwise; any other element as NoteBodyNotConverted says.
void NoteNothingMade(const IfcAnyHandle& element, CXIfcImporter& importer, bool partsMade);

// The turn of a transform alone: origin (0, 0, 0) and the images of the X and Z axes.
geo::LocalTran TurnOnly(const geo::LocalTran& tran);

// Creates record i's host element with the entity's GlobalId text and STEP number and logs the result;
// true when the element was made.
bool CreateImportedElement(ElemTable& table, RecordIndex record, const IfcAnyHandle& entity, CXIfcImporter& importer);

// Registers the entity for the new element (the GlobalId and STEP number go into its user-data header).
void RegisterImportedElement(ElemTable& table, RecordIndex record, const IfcAnyHandle& entity);

// The element's node in the import's model tree, under its story's node.
void AddImportedTreeNode(CXIfcImporter& importer, ElemTable& table, RecordIndex record, int32_t nodeType,
                         const IfcAnyHandle& entity);

// Record i, already an object, restored from the element's extended properties as the host wrote them: the
// library part by its name with its parameters, then the record's fields. False when the element carries no
// such properties or names a part the host does not have (the record is then built from the IFC geometry).
bool RestoreFromExtendedProperties(const IfcAnyHandle& element, ElemTable& table, RecordIndex record);
// The fields of record i, an object whose library part the element's extended properties named, from those
// properties, its mirroring among them.
void RestoreExtendedFieldValues(const IfcAnyHandle& element, ElemTable& table, RecordIndex record);

// The element's "PSet_Draughting" onto record i: its layer always, its colour only from files of other
// applications.
void ImportDraughting(const IfcAnyHandle& element, CXIfcImporter& importer, ElemTable& table, RecordIndex record);

// The element's material onto record i (its fill, or its composite). With sectionFill the record's "SectFill"
// parameter takes it too, for an extruded part, whose export reads the section's material from it: the composite
// of a layer set, else the fill of a single material, else -1.
void ImportElementMaterial(const IfcAnyHandle& element, ElemTable& table, RecordIndex record, bool sectionFill);

// The configured parameter conversion of a created element, applied to its host element.
void ConvertImportedParams(const IfcAnyHandle& element, ElemTable& table, RecordIndex record);

// Records the standard property sets of an imported wall, window, door, beam, column, slab or space with its
// new host element (for the property-set exchange to write them again); false for any other entity.
bool ImportCommonPsets(const IfcAnyHandle& element, ElemTable& table, RecordIndex record);

// The openings of an imported element: the opening elements that void it become hidden host objects subtracting
// from the new host element (of elemType, with guid), by the opening import (openings/). False when the entity
// is no IfcElement or none of its openings could be converted.
bool ImportElementRecesses(int32_t elemType, const hostkit::HostGuid& guid, CXIfcImporter& importer,
                           const IfcAnyHandle& element);

} // namespace elements
