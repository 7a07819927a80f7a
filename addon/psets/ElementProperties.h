// The element-level property data that IFC has no attribute for, and the fixed steps that carry it:
// - the extended properties: the fields of the element's field table and its host GUID in one set marked as
//   the add-on's own (relationship "Quorvane"/"ExtendedProperties", set Description the application identity);
// - the draughting set "PSet_Draughting" (layer name and contour-pen colour) and the exterior flags of the
//   common sets, both through one merge step;
// - ExportElementProperties: extended properties, parameter conversion, listing data, in this order.
// The element exporters and importers (elements/) call these steps directly on the object they have just made
// (or read), in a fixed order per element type:
//   beam, column, slab, roof: ExportElementProperties, ExportElementLayerAndColor;
//   wall: ExportElementProperties, ExportBooleanProperty("Pset_WallCommon", "IsExternal"),
//         ExportElementLayerAndColor (the first and the last also on the further objects made for one wall);
//   object, lamp, zone and the generic body export: ExportElementProperties, ExportElementLayerAndColor;
//   door / window: ExportElementProperties (record 0 of its one-record table), ExportElementLayerAndColor,
//         then ExportBooleanProperty("Pset_DoorCommon" / "Pset_WindowCommon", "IsExterior") where the flag
//         is known.
// Import, with the record being filled: ImportExtendedProperties (LibPartParameters.h; with the record
// prepared for an object: true when the file's library part was found and set, the importer then places that
// part instead of building geometry, and calls ImportExtendedFieldValues to restore the record fields),
// ImportDraughtingPset (keepColour: the file was written by the host product itself), then walls
// ImportWallCommonIsExternal, doors and windows ImportExtendedFlag("SWING TO INTERIOR", "HINGE AT START",
// "REFLECTED"). On the host's thread inside an export or import run; may throw (the run's guard reports it).
#pragma once

#include "hostkit/HostApi.h"
#include "psets/PsetIfc.h"

#include <cstdint>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;
struct ConfExportContext;
struct ElemFieldRow;

namespace pset {

inline constexpr const char* kExtendedRelationName = "Quorvane";
inline constexpr const char* kExtendedDescription = "ExtendedProperties";
inline constexpr const char* kExtendedUsageName = "Quorvane";
inline constexpr const char* kGuidMemberName = "Quorvane_GUID";
inline constexpr const char* kDraughtingSetName = "PSet_Draughting";
inline constexpr int32_t kIdentityItem = 1; // entry of the fixed string list: the application identity text
inline constexpr size_t kAttributeNameSize = 256; // buffers of pen, line-type, material, fill and layer names

// "Halvorsten QV120": the maker's name, a blank and the product build code.
CXString ApplicationIdentity();
// The host's extended property sets of an object: related under the host's relation name and description and
// described by this application's identity, in the model's order.
std::vector<IfcPropertySet_Hnd> ExtendedPropertySetsOf(const IfcAnyHandle& object);
// The host GUID as "%08X-%04X-%04X-%02X-%02X-%02X%02X%02X%02X%02X%02X".
CXString ExtendedGuidText(const hostkit::HostGuid& guid);

// ---- extended properties ----
bool ExportExtendedProperties(const ExportTarget& target, ElemTable& table, RecordIndex record,
                              const IfcAnyHandle& object);
// Builds the set (option "Extended Properties" on, a table known for the type) and appends it to sets.
void ExportExtendedPropertySet(const ExportTarget& target, std::vector<IfcPropertySet_Hnd>& sets,
                               const ElemTable& table, RecordIndex record);
// Deletes every extended-properties set of the object with its whole tree, then its relationship. True.
bool DeleteExtendedProperties(const IfcAnyHandle& object);

struct ExtendedFind {
    IfcComplexProperty_Hnd complex;
    int32_t elemType = 0;
    const ElemFieldRow* table = nullptr;
};
bool FindExtendedProperties(const IfcAnyHandle& object, ExtendedFind* found);
// True when the record's type matched the file's and its fields were written.
bool ImportExtendedFieldValues(const IfcAnyHandle& object, ElemTable& table, RecordIndex record);
// A one-byte field of the extended properties; false, value untouched, when missing.
bool ImportExtendedFlag(const IfcAnyHandle& object, const char* fieldName, uint8_t* value);

// Readers of one member of a complex property: the first single value of that name (a member without a name
// qualifies too) whose value is of the reader's kind.
bool ReadExtendedInt(const IfcComplexProperty_Hnd& complex, const char* name, int32_t* value);
bool ReadExtendedReal(const IfcComplexProperty_Hnd& complex, const char* name, double* value);
bool ReadExtendedText(const IfcComplexProperty_Hnd& complex, const char* name, CXString* text);
// Copies at most size - 1 characters into the field, zero-filling the rest.
void CopyFixedText(void* record, int32_t place, uint32_t size, const char* text);

// ---- draughting and flags ----
IfcPropertySet_Hnd FindObjectPropertySet(const IfcAnyHandle& object, const char* setName);
// Adds the properties to the object's set of that name (replacing members of their names, each deleted with
// its whole tree), or creates the set with its relationship.
void MergeIntoPropertySet(const ExportTarget& target, const IfcAnyHandle& object, const char* setName,
                          const std::vector<IfcProperty_Hnd>& properties);
// "PSet_Draughting": layer name and contour-pen colour (nothing without either).
bool ExportElementLayerAndColor(const ExportTarget& target, ElemTable& table, RecordIndex record,
                                const IfcAnyHandle& object);
void ExportBooleanProperty(const ExportTarget& target, const IfcAnyHandle& object, const char* setName,
                           const char* propertyName, uint8_t flag);
// Layer always, colour unless keepColour (a file of the host product itself).
void ImportDraughtingPset(ElemTable& table, RecordIndex record, const IfcAnyHandle& object, bool keepColour);
// The flag of "Pset_WallCommon" "IsExternal"; false, value untouched, when there is no boolean one.
bool ImportWallCommonIsExternal(const IfcAnyHandle& object, uint8_t* value);

// ---- the element steps ----
// Extended properties, then (doors, windows, objects, lamps, zones) the parameter conversion, then the
// listing data.
void ExportElementProperties(const ConfExportContext& context, ElemTable& table, RecordIndex record,
                             const IfcAnyHandle& object);

} // namespace pset
