// The side faces of a host roof made from an extrusion.
#include "geometry/ifc/RoofEdgeAngles.h"

#include "geometry/GeoVec.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace geo {

// Sorts each contour's sweep into a host edge kind, then writes those kinds into the roof's
// edge-angle table. ClassifyRoofSweep normalizes the sweep first, so the tolerance measures the
// sine of an angle and not a length, and a cross product near zero accepts either sense. The plane
// normal is tried before Z, so a flat roof, where the two coincide, gets Perpendicular. When it
// answers false, kind is left as it was.
bool ClassifyRoofSweep(const Vec3& sweep, const Vec3& planeNormal, RoofSweep& kind) {
    if (Length(sweep) <= kRoofSweepTolerance)
        return false;
    const Vec3 s = Normalized(sweep);
    if (Length(Cross(s, planeNormal)) <= kRoofSweepTolerance) {
        kind = RoofSweep::Perpendicular;
        return true;
    }
    if (Length(Cross(s, kZAxis)) <= kRoofSweepTolerance) {
        kind = RoofSweep::Vertical;
        return true;
    }
    return false;
}

bool WriteRoofEdgeAngles(ElemTable& table, RecordIndex record, const std::vector<RoofSweep>& kinds) {
    if (!table.Contains(record) || table.GetTypeId(record) != hostkit::kElemRoof)
        return false;
    hostkit::HostHandle* coords = table.GetPolygonMemo(record);
    hostkit::HostHandle ends = table.GetEndsMemo(record);
    if (!coords || !*coords || !ends)
        return false;
    const int32_t points = MemHandle::GetSize(*coords) / int32_t(sizeof(hostkit::HostCoord));
    const int32_t endCount = MemHandle::GetSize(ends) / int32_t(sizeof(int32_t));
    // The ends list holds one entry more than there are contours: {0, 5, 9} bounds two, points 1
    // to 5 and 6 to 9, and so needs two kinds and at least ten points.
    if (endCount < 2 || endCount - 1 != int32_t(kinds.size()))
        return false;
    const int32_t* end = reinterpret_cast<const int32_t*>(*ends);
    for (int32_t k = 0; k + 1 < endCount; ++k)
        if (end[k] < 0 || end[k + 1] <= end[k] || end[k + 1] >= points)
            return false;
    if (!table.AllocEdgeAngles(record, points))
        return false;
    hostkit::HostHandle angles = *table.GetEdgeAngles(record);
    // Item 0 stays empty; each contour's closing point takes its kind too, though no edge starts there.
    for (int32_t k = 0; k + 1 < endCount; ++k)
        for (int32_t p = end[k] + 1; p <= end[k + 1]; ++p)
            SetEdgeAngleItem(angles, p, int32_t(kinds[size_t(k)]), kRoofEdgeAngle);
    return true;
}

} // namespace geo
