// The clipping openings of an imported extrusion: the regions its half-space cuts take away become host
// opening objects that subtract them from the element. The maker lives with the wall converters above; the
// element commands service reaches it (services::ElementCommands::AddOpeningClippings). Without it
// CXExtruded::AddOpeningClippings answers false and makes nothing.
#pragma once

#include "geometry/CurveEvaluator.h"
#include "geometry/CutParams.h"
#include "geometry/Transforms.h"
#include "hostkit/Elements.h"

#include <cstdint>

class CXIfcImporter;

namespace geo {

// What the maker is handed: the extrusion's object local system, its outer contour (the default boundary of
// a cut without one), its cut planes, the element they subtract from and the importer that logs what is made.
struct OpeningClippingRequest {
    const LocalTran* tran = nullptr;
    const CurveEvaluator* boundary = nullptr;
    const CXCutParams* cuts = nullptr;
    int32_t elemType = 0;
    hostkit::HostGuid guid{};
    CXIfcImporter* importer = nullptr;  // may be null: nothing is logged
    bool boundedOnly = false;
};

} // namespace geo
