/*
 * Hands the extrusion's transform, outer contour and cut planes, as pointers into this object, to
 * the elements service and returns its answer; the request lives only for the call.
 */
#include "geometry/ifc/OpeningClippings.h"

#include "geometry/CXExtruded.h"
#include "services/Services.h"

namespace geo {

bool CXExtruded::AddOpeningClippings(int32_t elemType, const hostkit::HostGuid& guid, CXIfcImporter* importer,
                                     bool boundedOnly) const {
    OpeningClippingRequest request;
    request.tran = &objectTran;
    request.boundary = &outer;
    request.cuts = &cutPlanes;
    request.elemType = elemType;
    request.guid = guid;
    request.importer = importer;
    request.boundedOnly = boundedOnly;
    return services::Elements().AddOpeningClippings(request);
}

} // namespace geo
