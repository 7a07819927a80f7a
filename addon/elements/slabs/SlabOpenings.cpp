/*
 * Hands the openings of a new slab element to the opening import, with one call for an object and
 * another for a host slab or roof, which also carries the left-over openings in a temporary handle
 * list.
 */
#include "elements/slabs/SlabOpenings.h"

#include "binding/IfcAggregate.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "elements/openings/OpeningImport.h"
#include "elements/slabs/SlabConstants.h"

namespace elements {

void ImportSlabOpenings(int32_t elemType, const hostkit::HostGuid& guid, CXIfcImporter& importer,
                        const IfcElement_Hnd& slab, const std::vector<IfcOpeningElement_Hnd>& leftOver) {
    if (elemType == slabs::kElemObject) {
        openings::ImportRecess(elemType, &guid, importer, slab, false);
        return;
    }
    // Null when nothing is left over or the list cannot be made; the import below runs either way,
    // since it also covers the slab's other openings.
    IfcAggregate* list = leftOver.empty() ? nullptr : IfcAggregate::NewHandleList(true);
    for (const IfcOpeningElement_Hnd& opening : leftOver)
        if (list)
            list->AddHandleToSet(opening);
    openings::ImportHostOpenings(elemType, &guid, importer, slab, list);
    if (list)
        IfcAggregate::Release(list);
}

} // namespace elements
