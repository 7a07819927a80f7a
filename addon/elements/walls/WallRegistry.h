// The GUID registry's view of an element record table, as the wall family's exporters use it.
#pragma once

#include "binding/IfcGuidRegistry.h"
#include "elements/objects/ElementExportSteps.h"

#include <cstdint>

class ElemTable;
class CXIfcExporter;

namespace walls {

// The element records of a table as the GUID registry sees them (one adapter for every family).
using TableGuidElements = elements::ElemTableGuidElements;

} // namespace walls
