// The GUID registry's view of an element record table, and the registration of an exported wall, opening,
// door or window: its instance in the registry table of its host type, its GlobalId in its user-data header.
#pragma once

#include "binding/IfcGuidRegistry.h"
#include "elements/objects/ElementExportSteps.h"

#include <cstdint>

class ElemTable;
class CXIfcExporter;

namespace walls {

// The element records of a table as the GUID registry sees them (one adapter for every family).
using TableGuidElements = elements::ElemTableGuidElements;

// Registers handle for record's element and binds it to its node of the model tree (when the run has one).
void RegisterExported(CXIfcExporter& exporter, ElemTable& table, int32_t record, const IfcAnyHandle& handle,
                      int32_t nodeType);

} // namespace walls
