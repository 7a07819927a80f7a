#include "geometry/ifc/OpeningClippings.h"

#include "geometry/CXExtruded.h"

namespace geo {

namespace {
OpeningClippingMaker gMaker = nullptr;
}

OpeningClippingMaker SetOpeningClippingMaker(OpeningClippingMaker maker) {
    OpeningClippingMaker before = gMaker;
    gMaker = maker;
    return before;
}

bool CXExtruded::AddOpeningClippings(int32_t elemType, const hostkit::HostGuid& guid, CXIfcImporter* importer,
                                     bool boundedOnly) const {
    if (!gMaker)
        return false;
    OpeningClippingRequest request;
    request.tran = &objectTran;
    request.boundary = &outer;
    request.cuts = &cutPlanes;
    request.elemType = elemType;
    request.guid = guid;
    request.importer = importer;
    request.boundedOnly = boundedOnly;
    return gMaker(request);
}

} // namespace geo
