// The IFC type object of an imported element carried by its generated library part as text parameters, so that
// a later export writes the element's type object again with the class, names and predefined type it came with.
#pragma once

#include "foundation/CXString.h"
#include "libparts/LibPartScript.h"

class ElemTable;
enum class RecordIndex : int32_t;

namespace libparts {

// The parameter names; the class parameter tells whether a part carries a type object at all.
inline constexpr const char* kTypeObjectClassParam = "Ifc2xTypeObject";
inline constexpr const char* kTypeObjectNameParam = "Ifc2xTypeName";
inline constexpr const char* kTypeObjectElementTypeParam = "Ifc2xTypeElementType";
inline constexpr const char* kTypeObjectPredefinedParam = "Ifc2xTypePredefined";

struct CarriedTypeObject {
    CXString entity;      // the type object's entity, e.g. "IfcSanitaryTerminalType"; empty: none carried
    CXString name;        // its Name; empty when unset
    CXString elementType; // its ElementType; empty when unset
    CXString predefined;  // the literal of its predefined type (AssemblyPlace of a furniture type); empty when unset

    bool IsSet() const { return !entity.IsEmpty(); }
};

// Appends the four text parameters with the type object's values (nothing when none is carried).
void AddTypeObjectParams(const CarriedTypeObject& type, LibPartDescriptor& params);
// Sets the four parameters of record i to the type object's values; a part without them changes nothing.
void ApplyTypeObjectParams(const CarriedTypeObject& type, ElemTable& table, RecordIndex i);
// Whether record i's library part has the type-object parameters.
bool HasTypeObjectParams(ElemTable& table, RecordIndex i);
// The type object that record i's parameters carry; false (and type cleared) when the class parameter is
// missing or empty.
bool ReadTypeObjectParams(ElemTable& table, RecordIndex i, CarriedTypeObject& type);

} // namespace libparts
