// Configured property and quantity values: the conversion runs' contact with the IFC model. Finds an object's
// property set, lists its property names, reads a property or quantity value as text, writes a property or
// quantity from text (creating the set and its relationship when needed), finds or creates the area unit of a
// quantity and writes the list of zones that hold an element.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcElementQuantity.h"
#include "binding/generated/entities/IfcNamedUnit.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>
#include <set>
#include <string>

class IfcFactory;

// What the writers need of the export run: the factory, the owner history written with the project, the
// project (for its units) and the list of units this export has created (shared by all elements of the run).
struct ConfExportContext {
    IfcFactory* factory = nullptr;
    IfcOwnerHistory_Hnd ownerHistory;
    IfcProject_Hnd project;
    CXPagedArray<IfcNamedUnit_Hnd>* createdUnits = nullptr;
    const std::set<std::string>* writtenGroups = nullptr;   // GlobalIds of groups the run wrote already
};

// One row as the writers and readers see it.
struct ConfValueRow {
    CXString setName;      // the IfcPropertySet name or the IfcElementQuantity's MethodOfMeasurement
    int32_t index = -1;    // position of the property in the set, -1 when it is not in the set yet
    CXString name;         // the IFC property or quantity name
    CXString dataType;     // "IfcBoolean", "IfcInteger", "IfcReal", "IfcString" or a text type; "IfcAreaMeasure", ...
    CXString value;        // the value text (out for the readers)
    CXString unit;         // quantities: "SQUARE_METER", "SQUARE_FOOT", "SQUARE_INCH" or empty
    double factor = 1.0;   // the row's unit factor
};

// The first IfcPropertySet related to the object by an IfcRelDefinesByProperties whose Name equals setName
// (letter case ignored); empty otherwise.
IfcPropertySet_Hnd FindPropertySetByName(const IfcObject_Hnd& object, const char* setName, bool exactCase = false);
// The Name of member index of HasProperties; false for an invalid set or an index past the members; a
// negative index gives an empty name and true.
bool GetPropertyNameAt(const IfcPropertySet_Hnd& set, int32_t index, CXString& name);
// The value text of the addressed member (the row's name when index lies outside); true with the text unchanged
// when there is none; false for a member or value of another kind and for a real that is not finite.
bool ReadConfPropertyValue(const IfcPropertySet_Hnd& set, int32_t index, ConfValueRow& row);
bool ReadConfQuantityValue(const IfcElementQuantity_Hnd& quantities, int32_t index, ConfValueRow& row);
// set: the conversion's current property set of the element; a set created here is stored in it.
bool WriteConfProperty(const ConfExportContext& context, const IfcObject_Hnd& object, IfcPropertySet_Hnd& set,
                       const ConfValueRow& row);
bool WriteConfQuantity(const ConfExportContext& context, const IfcObject_Hnd& object,
                       IfcElementQuantity_Hnd& quantities, const ConfValueRow& row);
// True when an existing unit was found; a unit created here comes in *unit with the answer false.
bool FindOrCreateAreaUnit(const ConfExportContext& context, const char* unitName, IfcNamedUnit_Hnd* unit);
// Appends an IfcPropertyListValue of the zone names to the object's set of that name (exact), creating the set
// when it has none; false for no zone names.
bool WriteZoneListProperty(const ConfExportContext& context, const IfcObject_Hnd& object, const char* setName,
                           const char* propertyName, const CXPagedArray<CXString>& zoneNames);
