// Doors and windows on import: the import entry of IfcDoor and IfcWindow, and the conversion of a filling
// element into a free host object whose library part is restored from the element's extended properties,
// reused from an equal body or generated from its body. A door or window in an opening of a wall comes with
// its wall (the wall import makes the calls below).
#pragma once

#include "binding/IfcAnyHandle.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcOpeningElement.h"

class CXIfcImporter;

namespace walls {

// The import entry of IfcDoor and IfcWindow: a door or window that fills an opening of a wall is left to its
// wall; any other is imported as a free host object. True for every door or window (taken), false otherwise.
bool ImportDoorWindow(const IfcAnyHandle& element, CXIfcImporter& importer);

// False when the element is neither a door nor a window; otherwise true, with fillsWallOpening set when the
// element fills an opening that voids an IfcWall.
bool IsWallOpeningFiller(const IfcAnyHandle& element, bool* fillsWallOpening);

// One door, window or other filling element as a free host object; opening (may be empty) names the opening
// it fills in the processing trace. True when the element was placed as a free host object.
bool ImportStandaloneFiller(CXIfcImporter& importer, const IfcOpeningElement_Hnd& opening,
                            const IfcAnyHandle& element);

// The fillings of every opening of the wall as free host objects (the wall became no native host wall); the
// answer of the last ImportStandaloneFiller call, false when there was none.
bool ImportWallOpeningFillers(CXIfcImporter& importer, const IfcElement_Hnd& wall);

} // namespace walls
