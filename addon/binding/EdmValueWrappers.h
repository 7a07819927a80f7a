// Toolkit call wrappers that read and write the binding's value objects (simple values, enumerations, selects,
// handles). Error rule as in EdmWrappers.h; these answer true when the value was read or found unset, false
// after a logged error, and false at once for instance or attribute 0.
#pragma once

#include "edmkit/Types.h"

#include <cstdint>

class IfcAnyHandle;
class IfcAnySelect;
class IfcBaseTypeEnums;
class IfcBoolean;
class IfcInt;
class IfcLogical;
class IfcNumber;
class IfcReal;
class IfcString;

// Integers, booleans, logicals, reals and numbers: an unset attribute (by the toolkit's attribute test or the
// "unset" code of the read) makes the value unset. Labels "SDAIGetAttrLong" and "SDAIGetAttrReal".
bool EdmGetAttrInt(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcInt& value);
bool EdmGetAttrBoolean(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcBoolean& value);
// The toolkit's code 0, 1 or 2 is kept as it is: an unknown logical stays unknown.
bool EdmGetAttrLogical(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcLogical& value);
bool EdmGetAttrReal(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcReal& value);
bool EdmGetAttrNumber(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcNumber& value);
// Texts: a set attribute's text is copied into the value (a null text makes it unset); an unset attribute leaves
// the value as it was; after another error the value is made unset. Labels "SDAIGetAttrString", "SDAIGetAttrEnum".
bool EdmGetAttrString(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcString& value);
bool EdmGetAttrEnum(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcBaseTypeEnums& value);
// A select attribute into the select's tagged value; an unset attribute clears the select.
// Label "SDAIGetAttrSelect".
bool EdmGetAttrSelect(SdaiInstance instance, SdaiAttr attribute, IfcAnySelect& value);
// Writes the select's tagged value; a null select, or one without implementation, unsets the attribute.
// Label "SDAIPutAttrSelect".
bool EdmPutAttrSelect(SdaiInstance instance, SdaiAttr attribute, const IfcAnySelect* value);

// Members. Labels "SDAIGetAggrByIterator", "SDAIIndexGet", "SDAIIndexPut", "SDAIAppend", "SDAIAdd".
bool EdmGetIteratorString(SdaiIterator iterator, IfcString& value);
bool EdmGetIteratorSelect(SdaiIterator iterator, IfcAnySelect& value);
bool EdmGetStringByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, IfcString& value);
// A member instance becomes a handle of the instance's own entity; a zero member detaches the handle.
bool EdmGetInstanceByIndex(SdaiAggr aggregate, int32_t index, IfcAnyHandle& handle);
bool EdmPutRealByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, const IfcReal& value);
bool EdmAppendSelect(SdaiAggr aggregate, const IfcAnySelect& value);
bool EdmAddSelect(SdaiAggr aggregate, const IfcAnySelect& value);
