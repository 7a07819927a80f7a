// The record steps of an imported element that every family shares, the opening import below the others
// included: the record made a library-part object, and the element's Name and Description onto its part.
#pragma once

#include "binding/IfcAnyHandle.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

// Record i becomes a library-part object (type id 6, host type 6 without memo).
bool MakeImportedObject(ElemTable& table, RecordIndex record);

// The element's Name and Description into the record's "IFC2x2AName" and "IFC2x2ADescription" parameters.
void ImportNameAndDescription(ElemTable& table, RecordIndex record, const IfcAnyHandle& element);

} // namespace elements
