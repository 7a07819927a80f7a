// The GlobalIds that the project's host elements already carry from an earlier import: an object of the file
// whose GlobalId one of them holds is not imported again (importing a file twice leaves the project as it was).
#pragma once

#include "binding/IfcAnyHandle.h"

#include <cstdint>

class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

// When a host element of the project holds the object's GlobalId in its add-on data: true, with record i of
// the table loaded with that element. The project's GlobalIds are read once per import run (the run is told by
// its import context and IfcProject instance).
bool FindImportedElement(const IfcAnyHandle& object, const CXIfcImporter& importer, ElemTable& table, RecordIndex record);

} // namespace elements
