/*
 * Passes the openings of a new slab element to converters kept in one shared table of function
 * pointers, whose entries are null until SetSlabOpeningImporters fills them. ImportSlabOpenings
 * skips a null entry and ignores what the converters answer, so one that fails does not stop the
 * next.
 */
#include "elements/slabs/SlabOpeningHooks.h"

#include "binding/IfcAggregate.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "elements/slabs/SlabConstants.h"

namespace elements {

namespace {

SlabOpeningImporters& Installed() {
    // Built on the first call, so an installer that runs during static initialisation still finds
    // a constructed table.
    static SlabOpeningImporters importers;
    return importers;
}

} // namespace

SlabOpeningImporters SetSlabOpeningImporters(const SlabOpeningImporters& importers) {
    // A copy, not a reference: the next line overwrites the table, and the caller can put the old
    // converters back with this value.
    const SlabOpeningImporters before = Installed();
    Installed() = importers;
    return before;
}

void ImportSlabOpenings(int32_t elemType, const hostkit::HostGuid& guid, CXIfcImporter& importer,
                        const IfcElement_Hnd& slab, const std::vector<IfcOpeningElement_Hnd>& leftOver) {
    const SlabOpeningImporters& hooks = Installed();
    if (elemType == slabs::kElemObject) {
        if (hooks.importRecess)
            hooks.importRecess(elemType, &guid, importer, slab, false);
        return;
    }
    if (hooks.importRecessRect)
        hooks.importRecessRect(elemType, &guid, importer, slab, true);
    // Unlike the call before, this one passes false for recessesOnly, so it is not limited to
    // recesses.
    if (hooks.importRecessPoly)
        hooks.importRecessPoly(elemType, &guid, importer, slab, false);
    if (!hooks.importOpeningElement || leftOver.empty())
        return;
    IfcAggregate* openings = IfcAggregate::NewHandleList(true);
    if (!openings)
        return;
    for (const IfcOpeningElement_Hnd& opening : leftOver)
        openings->AddHandleToSet(opening);
    hooks.importOpeningElement(elemType, &guid, importer, *openings);
    IfcAggregate::Release(openings);
}

} // namespace elements
