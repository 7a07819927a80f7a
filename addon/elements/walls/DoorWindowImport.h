// Doors and windows on import: the import entry of IfcDoor and IfcWindow, and the conversion of a filling
// element into a free host object whose library part is restored from the element's extended properties,
// reused from an equal body or generated from its body. A door or window in an opening of a wall comes with
// its wall (see WallOpeningImport.h for the calls the wall import makes).
#pragma once

#include "binding/IfcAnyHandle.h"

class CXIfcImporter;

namespace walls {

// The import entry of IfcDoor and IfcWindow: a door or window that fills an opening of a wall is left to its
// wall; any other is imported as a free host object. True for every door or window (taken), false otherwise.
bool ImportDoorWindow(const IfcAnyHandle& element, CXIfcImporter& importer);

// False when the element is neither a door nor a window; otherwise true, with fillsWallOpening set when the
// element fills an opening that voids an IfcWall.
bool IsWallOpeningFiller(const IfcAnyHandle& element, bool* fillsWallOpening);

} // namespace walls
