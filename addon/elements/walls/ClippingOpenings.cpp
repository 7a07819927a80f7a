// The clipping openings of an imported element: each region a half-space cut of its extrusion takes away
// becomes a host object on the hidden layer "IfcOpening2Hide" that subtracts it from the element.
#include "elements/walls/CXOpening.h"

#include "elements/openings/FixedExtrudedPart.h"
#include "elements/openings/OpeningConstants.h"
#include "elements/openings/OpeningImportSteps.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXExtruded.h"
#include "geometry/SolidOperation.h"
#include "geometry/ifc/OpeningClippings.h"
#include "geometry/ifc/ShapeConversion.h"
#include "geometry/ifc/ProductTransform.h"
#include "import/CXIfcImporter.h"
#include "libparts/ExtrudedInstance.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace walls {

bool CXOpening::AddClippings(const geo::OpeningClippingRequest& request) {
    if (!request.tran || !request.boundary || !request.cuts)
        return false;
    geo::CXSolidOperation collector(nullptr, request.guid);
    const bool upright = std::fabs(request.tran->TransformVector(Vec3(0, 0, 1)).z - 1.0) <= kGeomTolerance;
    int32_t objectKind = 0;
    LibPartKindOfElemType(kTypeObject, &objectKind);
    bool last = false;
    geo::CutParams cut;
    for (int32_t i = 0; request.cuts->Get(cut, i); ++i) {
        const bool bounded = cut.boundary.Points.GetCount() > 0;
        if (request.boundedOnly && !bounded)
            continue;
        geo::CXExtruded region;
        bool reversed = false;
        if (!region.FromClippedOpening(*request.tran, bounded ? cut.boundary : *request.boundary, cut, &reversed)) {
            gMessageLog.Append("Error: CXOpening::AddClippings failed in ConvertGable!\n");
            last = false;
            continue;
        }
        const int32_t operation = reversed ? geo::kSolidSubtractDown : geo::kSolidSubtractUp;
        ElemTable table(1);
        table.SetElemType(kFirstRecord, kTypeObject, true);
        // The fixed opening part takes the region whichever way it leans (its tilt goes into the part's
        // parameters, the record stands upright); a generated part only where the element stands upright.
        geo::LocalTran standing;
        if (!geo::NormalizeLocalTran(*request.tran, &standing))
            standing = *request.tran;
        const bool fixed = libparts::GetExtrudedLibPart(elements::ArbitraryShapeOf(region, standing), table,
                                                        kFirstRecord, openings::kFixedOpeningPart);
        if (!fixed) {
            table.SetLibIndex(kFirstRecord, 0);
            geo::LibPartRequest part;
            part.table = &table;
            part.index = kFirstRecord;
            part.kind = objectKind;
            part.typeName = "IFCOPENING";
            part.code = "OP";
            if (!upright || !geo::GetLibPartMakers().MakeExtrudedLibPart(region, part)) {
                if (!upright)
                    gMessageLog.Append("Error: CXOpening::AddClippings failed!\n");
                last = false;
                continue;
            }
        }
        const geo::LocalTran& place = fixed ? standing : *request.tran;
        last = table.SetPlacement(kFirstRecord, place.TransformVector(Vec3(0, 0, 1)), place.TransformVector(Vec3(1, 0, 0)),
                                  place.TransformPoint(Vec3(0, 0, 0)), false) &&
               openings::CreateOpeningObject(table, kFirstRecord, request.importer, collector, "Clipping", "", 0, operation);
    }
    if (last && collector.GetCount() > 0)
        collector.WriteRecords(true);
    return last;
}

} // namespace walls
