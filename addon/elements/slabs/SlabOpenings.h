// The openings of an imported slab, roof or slab object: the opening elements that void it become hidden host
// objects subtracting from it, made by the opening import (openings/).
#pragma once

#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "hostkit/Elements.h"

#include <cstdint>
#include <vector>

class CXIfcImporter;

namespace elements {

// The openings of record 0's new host element (of elemType, with guid) made from the slab: for an object every
// opening; for a host slab or roof the extruded recesses, the other openings of a polygon body, then the
// openings that did not become holes of the slab (the list its geometry step left).
void ImportSlabOpenings(int32_t elemType, const hostkit::HostGuid& guid, CXIfcImporter& importer,
                        const IfcElement_Hnd& slab, const std::vector<IfcOpeningElement_Hnd>& leftOver);

} // namespace elements
