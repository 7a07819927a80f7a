// Host meshes from contours, and the planar transform of a placed object.
#include "elements/site/HostMesh.h"

#include "elements/site/SiteConstants.h"
#include "foundation/CXMessageLog.h"
#include "hostlayer/HostLayer.h"
#include "import/CXIfcImporter.h"
#include "shell/ElemTable.h"

namespace site {

namespace {

constexpr int32_t kEndOfList = -3;
constexpr int32_t kEndOfPolyline = -1;

// The level points and lines of the contour list's level lines: its entries from levelLineStarts[1] on, up to
// -3. Each non-negative entry is a point of the current line; a negative entry closes a line that holds a
// point; after a -1 the rest of the face (its further loops) is skipped.
template <class OnPoint, class OnClose>
void WalkLevelLines(const geo::IndexList& contours, const geo::IndexList& levelLineStarts, OnPoint onPoint,
                    OnClose onClose) {
    if (levelLineStarts.GetCount() <= 1)
        return;
    const int32_t count = contours.GetCount();
    int32_t inLine = 0;
    for (int32_t pos = levelLineStarts.At(1); pos >= 0 && pos < count; ++pos) {
        const int32_t entry = contours.At(pos);
        if (entry == kEndOfList)
            break;
        if (entry >= 0) {
            if (onPoint(entry))
                ++inLine;
            else if (inLine > 0) {
                onClose();
                inLine = 0;
            }
            continue;
        }
        if (inLine > 0)
            onClose();
        inLine = 0;
        if (entry == kEndOfPolyline) {
            // The holes of the face: up to the entry before the next one below -1.
            int32_t next = pos + 1;
            while (next < count && contours.At(next) >= kEndOfPolyline)
                ++next;
            pos = next - 1;
        }
    }
}

bool ValidIndex(const geo::PointList& points, int32_t index) { return index >= 0 && index < points.GetCount(); }

} // namespace

bool BuildHostMesh(ElemTable& table, RecordIndex i, const geo::PointList& points, const geo::IndexList& contours,
                   const geo::IndexList& levelLineStarts, const geo::IndexList& /*unusedList*/,
                   const geo::IndexList& singlePoints, const geo::IndexList& levelLineCounts) {
    // 1. The outline: the leading non-negative entries.
    int32_t n = 0;
    while (n < contours.GetCount() && contours.At(n) >= 0)
        ++n;
    if (n < 3) {
        gMessageLog.Append("ERROR: Mesh contour has less than 3 points!");
        return false;
    }
    for (int32_t k = 0; k < n; ++k)
        if (!ValidIndex(points, contours.At(k))) {
            gMessageLog.Append("\nERROR! Mesh contour point index out of range!\n");
            return false;
        }

    // 2. The level points and lines: the single points, then those of the contour list's level lines.
    int32_t levelPoints = 0;
    for (int32_t k = 0; k < singlePoints.GetCount(); ++k)
        if (singlePoints.At(k) >= 0)
            ++levelPoints;
    int32_t levelLines = levelLineCounts.GetCount();
    WalkLevelLines(
        contours, levelLineStarts,
        [&](int32_t) {
            ++levelPoints;
            return true;
        },
        [&] { ++levelLines; });

    // 3. The memo.
    table.AllocMeshMemo(i, n + 2, 2, levelPoints, levelLines);
    table.LockMeshMemo(i);
    hostkit::HostHandle coords = *table.GetPolygonMemo(i);
    hostkit::HostHandle levels = table.GetMeshLevels(i);
    if (!coords || !levels || MemHandle::GetSize(levels) < int32_t((n + 2) * sizeof(double))) {
        table.UnlockMeshMemo(i);
        return false;
    }

    // 4. Coordinates, levels and ends: the outline reversed and closed.
    double* level = reinterpret_cast<double*>(*levels);
    auto setCoordinate = [&](int32_t k, const Vec3& p) {
        SetMemoCoord(coords, k, p.x, p.y);
        level[k] = p.z;
    };
    SetMemoCoord(coords, 0, 0.0, 0.0);
    level[0] = 0.0;
    setCoordinate(1, points.At(contours.At(0)));
    for (int32_t k = 2; k <= n; ++k)
        setCoordinate(k, points.At(contours.At(n - k + 1)));
    setCoordinate(n + 1, points.At(contours.At(0)));
    table.SetEnd(i, 0, 0);
    table.SetEnd(i, 1, n + 1);

    // 5. Level points and level-line ends.
    if (levelPoints > 0 && levelLines > 0) {
        hostkit::HostHandle lineEnds = table.GetVertexIds(i);
        if (!lineEnds || MemHandle::GetSize(lineEnds) < int32_t(levelLines * sizeof(int32_t))) {
            table.UnlockMeshMemo(i);
            return false;
        }
        int32_t* ends = reinterpret_cast<int32_t*>(*lineEnds);
        int32_t written = 0, closed = 0;
        auto writePoint = [&](int32_t index) {
            if (written >= levelPoints || !ValidIndex(points, index))
                return false;
            if (hostkit::HostMeshPoint* point = table.GetMemoPoint(i, written)) {
                const Vec3& p = points.At(index);
                point->x = p.x;
                point->y = p.y;
                point->z = p.z;
            } else {
                gMessageLog.Append("\nERROR! Mesh level line point address is zero!\n");
            }
            ++written;
            return true;
        };
        auto closeLine = [&] {
            if (closed < levelLines)
                ends[closed++] = written;
        };
        for (int32_t k = 0; k < singlePoints.GetCount(); ++k) {
            if (singlePoints.At(k) >= 0)
                writePoint(singlePoints.At(k));
            else
                closeLine();
        }
        WalkLevelLines(contours, levelLineStarts, writePoint, closeLine);
    }

    // 6. The description into the host mesh, on the layer the record names.
    ElemRecord* record = table.GetRecord(i);
    record->desc.mesh.hostValues[0] = kMeshKindFromPoints;
    record->desc.mesh.level = 0.0;
    SetElementLayer(table, i);
    table.SetMeshFromDescription(i, n + 1, levelPoints, levelLines, record->desc.mesh.skirtHeight);
    table.UnlockMeshMemo(i);
    return true;
}

bool GetObjectPlanarTransform(ElemTable& table, RecordIndex i, geo::TranMat34& transform) {
    transform.SetIdentity();
    if (!table.FetchElem(i))
        return false;
    const int32_t type = table.GetTypeId(i);
    if (type != kElemObject && type != kElemLamp)
        return false;
    ElemRecord* record = table.PrepareObject(i);
    if (!record)
        return false;
    const ObjectDesc& object = record->desc.object;
    transform.SetPlanar(object.position[0], object.position[1], object.level, object.angle);
    return true;
}

} // namespace site
