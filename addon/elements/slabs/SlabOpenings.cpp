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
    openings::ImportRecessRect(elemType, &guid, importer, slab, true);
    openings::ImportRecessPoly(elemType, &guid, importer, slab, false);
    if (leftOver.empty())
        return;
    IfcAggregate* list = IfcAggregate::NewHandleList(true);
    if (!list)
        return;
    for (const IfcOpeningElement_Hnd& opening : leftOver)
        list->AddHandleToSet(opening);
    openings::ImportOpeningElement(elemType, &guid, importer, *list);
    IfcAggregate::Release(list);
}

} // namespace elements
