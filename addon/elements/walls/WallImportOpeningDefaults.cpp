// Stand-ins for the opening, recess and filling import of walls, used only while those are not linked: each
// converts nothing. The real definitions replace them (these are weak).
#include "elements/walls/CXOpening.h"
#include "elements/walls/WallOpeningImport.h"

namespace walls {

__attribute__((weak)) bool ImportOpeningElement(int32_t, const hostkit::HostGuid*, CXIfcImporter&,
                                                IfcAggregate&) {
    return false;
}

__attribute__((weak)) bool ImportRecess(int32_t, const hostkit::HostGuid*, CXIfcImporter&,
                                        const IfcElement_Hnd&, bool) {
    return true;
}

__attribute__((weak)) bool ImportRecessRect(int32_t, const hostkit::HostGuid*, CXIfcImporter&,
                                            const IfcElement_Hnd&, bool) {
    return true;
}

__attribute__((weak)) bool ImportRecessPoly(int32_t, const hostkit::HostGuid*, CXIfcImporter&,
                                            const IfcElement_Hnd&, bool) {
    return true;
}

__attribute__((weak)) bool ImportStandaloneFiller(CXIfcImporter&, const IfcOpeningElement_Hnd&,
                                                  const IfcAnyHandle&) {
    return false;
}

__attribute__((weak)) bool ImportWallOpeningFillers(CXIfcImporter&, const IfcElement_Hnd&) {
    return false;
}

__attribute__((weak)) bool CXOpening::FromIfc(const IfcOpeningElement_Hnd&, const CXWallItem&, CXIfcImporter*,
                                              IfcAggregate*) {
    return false;
}

} // namespace walls
