// The openings of an imported slab, roof or slab object: the opening elements that void it become hidden host
// objects subtracting from it. The converters belong to the wall family's opening import; the slab importer
// reaches them through this hook, which that family (or the add-on at load) fills once. Until it is filled,
// nothing is converted and each call answers false.
#pragma once

#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "hostkit/Elements.h"

#include <cstdint>
#include <vector>

class CXIfcImporter;
class IfcAggregate;

namespace elements {

struct SlabOpeningImporters {
    // Every opening of the element (with recessesOnly, the "Recess" ones only).
    bool (*importRecess)(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                         const IfcElement_Hnd& element, bool recessesOnly) = nullptr;
    // The extruded openings of the element.
    bool (*importRecessRect)(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                             const IfcElement_Hnd& element, bool recessesOnly) = nullptr;
    // The brep, surface-model and mapped openings of the element.
    bool (*importRecessPoly)(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                             const IfcElement_Hnd& element, bool recessesOnly) = nullptr;
    // The openings of a list.
    bool (*importOpeningElement)(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                                 IfcAggregate& openings) = nullptr;
};

// Installs the converters; answers the ones before.
SlabOpeningImporters SetSlabOpeningImporters(const SlabOpeningImporters& importers);

// The openings of record 0's new host element (of elemType, with guid) made from the slab: for an object every
// opening; for a host slab or roof the extruded recesses, the other openings of a polygon body, then the
// openings that did not become holes of the slab (the list its geometry step left).
void ImportSlabOpenings(int32_t elemType, const hostkit::HostGuid& guid, CXIfcImporter& importer,
                        const IfcElement_Hnd& slab, const std::vector<IfcOpeningElement_Hnd>& leftOver);

} // namespace elements
