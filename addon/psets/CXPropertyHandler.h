// CXPropertyHandler_Brisel: the property handler of the model tree. Here: the conversion of property values
// between their text form (CXPropertyValue) and the IFC 2x2 value select, and the value kinds of the
// data-type names. Units are not converted: a value is a number or a text only.
#pragma once

#include "foundation/CXString.h"

#include <cstdint>

class CXPropertyValue;
class IfcValue;

// How a data type's value is edited and read as text.
enum CXValueKind : int32_t {
    kValueUnsupported = 0, // cannot be edited or converted
    kValueInteger = 1,     // decimal integer
    kValueReal = 2,        // decimal number
    kValueBoolean = 3,     // "1" or "0"
    kValueText = 4,        // the text itself
    kValueLogical = 5,     // "1" UNKNOWN, "2" FALSE, "3" TRUE
};

// The kind of a data-type name (letter case ignored); kValueUnsupported for a name outside the table.
CXValueKind GetValueKind(const CXString& dataType);
// The number of data-type names the conversion table knows, and name i (tests and editors list them).
int32_t GetValueTypeCount();
const char* GetValueTypeName(int32_t i);

class CXPropertyHandler_Brisel {
public:
    // Fills out with the record's value as the IFC defined type its data-type name names; false, with out
    // untouched, for a name outside the table and for "IfcCompoundPlaneAngleMeasure".
    static bool ValueToIfcValue(const CXPropertyValue& value, IfcValue& out);
    // Takes the data-type name and, when set, the value of a select holding one of the table's defined
    // types; any other select leaves the record as it was. Always true.
    static bool IfcValueToValue(CXPropertyValue& value, const IfcValue& in);
};
