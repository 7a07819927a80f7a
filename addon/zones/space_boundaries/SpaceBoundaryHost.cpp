#include "zones/space_boundaries/SpaceBoundaryHost.h"

#include "hostkit/Elements.h"
#include "hostlayer/HostLayerRecords.h"
#include "libparts/ElementOutline.h"
#include "shell/ElemParamList.h"
#include "shell/ElemTable.h"

#include <algorithm>

namespace spacebound {

namespace {

// The 3D component getters count these two host warnings as success.
bool BodyCallOk(hostkit::HostResult r) {
    return r == 0 || r == hostkit::HostResult(0x8106012F) || r == hostkit::HostResult(0x81060132);
}

// Appends the openings of one list of the wall: loaded by GUID as the given type. A window that cannot be
// loaded ends the list; a record that cannot be prepared marks the result incomplete and ends it too.
bool AppendOpenings(const CXPagedArray<hostkit::HostGuid>& guids, int32_t type, CXWallOpenings& out) {
    for (int32_t k = 0; k < guids.GetCount(); ++k) {
        ElemParamList opening(type, guids.At(k));
        if (!opening.LoadElement())
            return true;
        ElemTable& table = *opening.Table();
        ElemRecord* record = type == hostkit::kElemWindow ? table.PrepareWindow(kFirstRecord) : table.PrepareDoor(kFirstRecord);
        if (!record) {
            out.complete = false;
            return false;
        }
        const OpeningDesc& d = type == hostkit::kElemWindow ? record->desc.window : record->desc.door;
        CXOpeningData data;
        data.type = type;
        data.index = GetElemIndexByGuid(guids.At(k));
        data.position = d.start;
        data.sill = d.sill;
        data.width = d.width;
        data.height = d.height;
        out.openings.push_back(data);
    }
    return true;
}

} // namespace

bool ReadWallOpenings(int32_t wallIndex, CXWallOpenings& out) {
    out = CXWallOpenings{};
    ElemParamList wall(hostkit::kElemWall, wallIndex);
    if (!wall.LoadElement())
        return false;
    ElemTable& table = *wall.Table();
    const ElemRecord* record = table.PrepareWall(kFirstRecord);
    if (!record)
        return false;
    const WallDesc& d = record->desc.wall;
    const double level = GetStoryLevel(table.GetStoryIndex(kFirstRecord)) + d.bottom;
    out.wall.start = Vec3(d.begin[0], d.begin[1], level);
    out.wall.end = Vec3(d.end[0], d.end[1], level);
    out.wall.arcAngle = d.arcAngle;
    out.wall.refOffset = d.faceOffset[0];
    out.wall.thickness = d.thickness;
    out.wall.endThickness = d.endThickness;
    out.wall.flipped = d.refSide != 0;
    CXPagedArray<hostkit::HostGuid> windows, doors;
    wall.CollectWindowGuids(windows);
    wall.CollectDoorGuids(doors);
    if (AppendOpenings(windows, hostkit::kElemWindow, out))
        AppendOpenings(doors, hostkit::kElemDoor, out);
    return true;
}

bool ReadHostOutline(CXSpaceRelGeom& geometry, ElemParamList& element) {
    ElemTable* table = element.Table();
    const int32_t type = table ? table->GetTypeId(kFirstRecord) : 0;
    if (type != kTypeWall && type != kTypeZone)
        return false;
    if (type == kTypeZone)
        element.LoadMemo();
    CXPagedArray<Vec3> points;
    CXPagedArray<int32_t> ends, arcFirst, arcLast;
    CXPagedArray<double> arcAngles;
    if (!libparts::ElementOutlinePolygon(element, &points, &ends, &arcAngles, &arcFirst, &arcLast))
        return false;
    // Kept from call to call with its lists' room: the pass reads the outline of every zone and wall.
    static CXOutlinePolygon polygon;
    polygon.points.clear();
    polygon.ends.clear();
    polygon.arcBegins.clear();
    polygon.arcAngles.clear();
    for (int32_t k = 0; k < points.GetCount(); ++k)
        polygon.points.push_back(points.At(k));
    for (int32_t k = 0; k < ends.GetCount(); ++k)
        polygon.ends.push_back(ends.At(k));
    for (int32_t k = 0; k < arcFirst.GetCount() && k < arcAngles.GetCount(); ++k) {
        polygon.arcBegins.push_back(arcFirst.At(k));
        polygon.arcAngles.push_back(arcAngles.At(k));
    }
    const bool ok = geometry.ReadOutline(type, &polygon);
    // Held through the pass and only read from here on.
    geometry.outline.Fit();
    return ok;
}

bool FillFromHostElement(CXSpaceRelGeom& geometry, ElemTable& table, RecordIndex i) {
    geo::TranMat34 lowered;
    lowered.SetIdentity();
    lowered.m[2][3] = -GetStoryLevel(table.GetStoryIndex(i));
    if (!geometry.FromElement(table, i, lowered, true))
        return false;
    // The body is held from the collecting of the zones to the last split that reads it (every element near a
    // zone at once), and read only: each list in one block of its length.
    geometry.vertices.Fit();
    geometry.loops.Fit();
    geometry.faceStarts.Fit();
    geometry.bodyEnds.Fit();
    return true;
}

bool GetElem3DBox(int32_t type, int32_t index, Vec3& min, Vec3& max) {
    const hostkit::HostGuid guid = GetElemGuidByIndex(index, type);
    int32_t firstBody = 0, lastBody = 0;
    if (!BodyCallOk(hostrec::Get3DComponentIds(&guid, &firstBody, &lastBody)) || firstBody <= 0 ||
        lastBody < firstBody)
        return false;
    for (int32_t b = firstBody; b <= lastBody; ++b) {
        double reals[6];
        if (!BodyCallOk(hostrec::Get3DBodyReals(b, reals)))
            return false;
        const Vec3 lo(reals[0], reals[1], reals[2]), hi(reals[3], reals[4], reals[5]);
        if (b == firstBody) {
            min = lo;
            max = hi;
        } else {
            min = Vec3(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
            max = Vec3(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
        }
    }
    return true;
}

} // namespace spacebound
