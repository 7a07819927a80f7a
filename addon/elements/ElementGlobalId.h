// The GlobalId of an exported element: the one its add-on data holds for this very element (stored by an earlier
// export or import), when the option "Keep IFC Global Unique IDs" is on or the element keeps its GlobalId
// whatever the option says; otherwise a new one.
#pragma once

#include "binding/generated/IfcDefinedTypes.h"
#include "hostkit/Elements.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

// The record must already be in the table (its add-on data header is read from there).
IfcGloballyUniqueId GetElementGlobalId(ElemTable& table, RecordIndex record);
// The stored GlobalId whatever the option says (beams, columns, slabs and spaces keep theirs).
IfcGloballyUniqueId StoredOrNewGlobalId(ElemTable& table, RecordIndex record);
// The element is fetched from the host; one that cannot be fetched gets a new GlobalId.
IfcGloballyUniqueId GlobalIdFromElement(int32_t elemType, int32_t elemIndex);
IfcGloballyUniqueId GlobalIdFromElementGuid(int32_t elemType, const hostkit::HostGuid& guid);

} // namespace elements
