// The GlobalId of an exported element: the one it got on an earlier import, when the option "Keep IFC Global
// Unique IDs" is on and the element's add-on data holds a GlobalId stored for this very element; otherwise a
// new one.
#pragma once

#include "binding/generated/IfcDefinedTypes.h"
#include "hostkit/Elements.h"

#include <cstdint>

class ElemTable;

namespace elements {

// The record must already be in the table (its add-on data header is read from there).
IfcGloballyUniqueId GetElementGlobalId(ElemTable& table, int32_t record);
// The element is fetched from the host; one that cannot be fetched gets a new GlobalId.
IfcGloballyUniqueId GlobalIdFromElement(int32_t elemType, int32_t elemIndex);
IfcGloballyUniqueId GlobalIdFromElementGuid(int32_t elemType, const hostkit::HostGuid& guid);

} // namespace elements
