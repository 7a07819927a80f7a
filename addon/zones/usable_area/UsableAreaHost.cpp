// ZoneElement: the host access of the usable-area tools.
#include "zones/usable_area/UsableAreaHost.h"

#include "foundation/CXString.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "math/VecMath.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/ElementFootprint.h"
#include "zones/usable_area/UsableAreaConstants.h"

#include <cmath>
#include <cstring>

namespace usable {

using namespace hostkit;

namespace {

// Reads and writes single host elements through the first record of a host element table. An
// element is loaded with LoadElement, after which the getters read its record, and
// GetOutlinePolygon also fetches the memo, whose slots hold the polygon arrays. CreateZone runs
// the other way, filling a record and memo from a polygon and handing them to the host. Both
// directions share one polygon layout: point 0 is a placeholder and the list of contour ends
// begins with 0.
CXString FieldText(const char* field, size_t size) { return CXString(std::string(field, strnlen(field, size)).c_str()); }

// Views a memo slot as an array of T, with the count taken from the block's size in bytes: 40
// bytes of int32_t give 10 items. The pointer leads into the memo's own block, so it must not
// outlive it. An empty slot gives null and a count of 0.
template <typename T>
const T* SlotItems(const HostElemMemo& memo, int slot, int32_t* count) {
    HostHandle h = memo[slot];
    *count = h ? MemHandle::GetSize(h) / int32_t(sizeof(T)) : 0;
    return h ? reinterpret_cast<const T*>(*h) : nullptr;
}

} // namespace

ZoneElement::ZoneElement(int32_t type, const HostGuid& guid, int32_t index) : list_(type, guid) {
    list_.Table()->SetElemIndex(kFirstRecord, index);
}

ZoneElement::ZoneElement() = default;

// A success is remembered, so later calls return at once; a failure is not, and the next call
// tries again.
bool ZoneElement::LoadElement() {
    if (!loaded_)
        loaded_ = list_.LoadElement();
    return loaded_;
}

// Needs a successful LoadElement first. The second test accepts a memo that is already loaded when
// the list itself reports false.
bool ZoneElement::LoadMemo() { return loaded_ && (list_.LoadMemo() || list_.Table()->GetRecord(kFirstRecord)->desc.head.memoLoaded); }

int32_t ZoneElement::Type() const { return list_.Table() ? list_.Table()->GetTypeId(kFirstRecord) : 0; }
int32_t ZoneElement::Index() const { return list_.Table()->GetElemIndex(kFirstRecord); }
HostGuid ZoneElement::Guid() const { return *list_.Table()->GetGuid(kFirstRecord); }
int16_t ZoneElement::StoryIndex() const { return list_.Table()->GetStoryIndex(kFirstRecord); }
CXString ZoneElement::LayerName() const { return GetLayerName(list_.Table()->GetLayer(kFirstRecord)); }

int16_t ZoneElement::GetParamString(const char* name, CXString* out) const { return list_.GetParamString(name, -1, -1, out); }
int16_t ZoneElement::GetParamReal(const char* name, double* out) const { return list_.GetParamReal(name, -1, -1, out); }
int16_t ZoneElement::SetParamFromText(const char* name, const char* text) {
    return list_.SetParamFromText(-1, name, -1, -1, text);
}
bool ZoneElement::ApplyParams() { return list_.Table()->ApplyParamsToHost(kFirstRecord); }

bool ZoneElement::GetLibPartName(CXString* name) {
    char buffer[256] = {};
    if (!list_.Table()->GetLibPartName(kFirstRecord, buffer, int32_t(sizeof buffer)))
        return false;
    *name = buffer;
    return true;
}

bool ZoneElement::DeleteElement() { return list_.Table()->DeleteHostElem(kFirstRecord) == kOk; }

// A return of 0 means the parameter was read, so an empty room number is returned as it is; the
// record's field is used only when the read fails.
CXString ZoneElement::RoomNumber() const {
    CXString text;
    if (GetParamString(kRoomNumber, &text) == 0)
        return text;
    const HostZone& z = list_.Table()->GetRecord(kFirstRecord)->elem.zone;
    return FieldText(z.number, sizeof z.number);
}

CXString ZoneElement::RoomName() const {
    CXString text;
    if (GetParamString(kRoomName, &text) == 0)
        return text;
    const HostZone& z = list_.Table()->GetRecord(kFirstRecord)->elem.zone;
    return FieldText(z.name, sizeof z.name);
}

double ZoneElement::ZoneBaseLevel() const { return list_.Table()->GetRecord(kFirstRecord)->elem.zone.bottom; }
double ZoneElement::ZoneHeight() const { return list_.Table()->GetRecord(kFirstRecord)->elem.zone.height; }
int16_t ZoneElement::ZoneCategoryField() const { return int16_t(list_.Table()->GetRecord(kFirstRecord)->elem.zone.category); }

bool ZoneElement::GetOutlinePolygon(UsableAreaPolygon* polygon) {
    *polygon = UsableAreaPolygon{};
    const HostElemRecord& e = list_.Table()->GetRecord(kFirstRecord)->elem;
    if (e.header.typeId == kElemColumn) {
        // A column's outline is its section rectangle, counter-clockwise.
        const ColumnSection c = ColumnSectionOf(e.column);
        // Point 0 is the placeholder. The corners take points 1 to 4 and point 5 repeats the first
        // to close the contour, which is why the loop runs to 4 with k % 4 and ends is {0, 5}.
        polygon->points.push_back(Vec3());
        const double corners[4][2] = {{-c.width / 2, -c.depth / 2}, {c.width / 2, -c.depth / 2},
                                      {c.width / 2, c.depth / 2}, {-c.width / 2, c.depth / 2}};
        for (int k = 0; k <= 4; ++k) {
            const double* uv = corners[k % 4];
            polygon->points.push_back(c.centre + c.along * uv[0] + c.across * uv[1]);
        }
        polygon->ends = {0, 5};
        return true;
    }
    if (e.header.typeId != kElemZone || !LoadMemo())
        return false;
    const HostElemMemo& memo = list_.Table()->GetRecord(kFirstRecord)->memo;
    int32_t nCoords = 0, nEnds = 0, nArcs = 0;
    const HostCoord* coords = SlotItems<HostCoord>(memo, kMemoCoords, &nCoords);
    const int32_t* ends = SlotItems<int32_t>(memo, kMemoEnds, &nEnds);
    const HostPolyArc* arcs = SlotItems<HostPolyArc>(memo, kMemoArcs, &nArcs);
    // At least one real point besides the placeholder and one contour end are needed; an empty arc
    // slot is accepted.
    if (!coords || !ends || nCoords < 2 || nEnds < 1)
        return false;
    for (int32_t k = 0; k < nCoords; ++k)
        polygon->points.push_back(k == 0 ? Vec3() : Vec3(coords[k].x, coords[k].y, 0));
    polygon->ends.push_back(0);
    // Keeps only ends that rise strictly and lie inside the coordinates. With 11 coordinates, host
    // ends 0, 5, 10 stay 0, 5, 10, because the host's own leading 0 fails the test against the 0
    // just pushed; an end of 12 would be skipped.
    for (int32_t k = 0; k < nEnds; ++k)
        if (ends[k] > polygon->ends.back() && ends[k] < nCoords)
            polygon->ends.push_back(ends[k]);
    for (int32_t k = 0; k < nArcs; ++k) {
        // Skipping the whole arc keeps the three arc arrays parallel.
        if (arcs[k].begin < 1 || arcs[k].begin >= nCoords)
            continue;
        polygon->arcAngles.push_back(arcs[k].angle);
        polygon->arcBegins.push_back(arcs[k].begin);
        polygon->arcEnds.push_back(arcs[k].end);
    }
    return polygon->ContourCount() > 0;
}

bool ZoneElement::GetWallGeometry(WallGeometry* wall) const {
    const HostElemRecord& e = list_.Table()->GetRecord(kFirstRecord)->elem;
    if (e.header.typeId != kElemWall)
        return false;
    const HostWall& w = e.wall;
    wall->begin = Vec3(w.begin[0], w.begin[1], w.bottom);
    wall->end = Vec3(w.end[0], w.end[1], w.bottom + w.height);
    wall->thickness = w.thickness;
    wall->arcAngle = w.arcAngle;
    // The form is tested before the arc angle, so a wall of form 1 or 2 is not reported as curved,
    // whatever its angle.
    wall->kind = w.form == 1 ? 4 : w.form == 2 ? 5 : (std::fabs(w.arcAngle) > kTolerance ? kWallCurved : kWallStraight);
    wall->side = w.refLine != 0 && w.refLine != 3;
    // The offset of the reference line from the first face (right of the reference line, seen from begin to end),
    // as the host builds the body; reported from the other face when the side flag is set.
    const double t = w.thickness, fromFirst = -WallFacesAtBegin(w, t).right;
    wall->offset = wall->side ? t - fromFirst : fromFirst;
    return true;
}

bool ZoneElement::GetWallItemGeometry(WallItemGeometry* item) const {
    const HostElemRecord& e = list_.Table()->GetRecord(kFirstRecord)->elem;
    if (e.header.typeId != kElemWindow && e.header.typeId != kElemDoor)
        return false;
    const HostOpening& o = e.window;
    item->position = o.centerPosition;
    item->width = o.width;
    // The frame's depth from the wall's first face; the side the opening is placed from.
    item->depth = o.frame[0];
    item->fourth = o.height;
    item->side = o.refSide != 0;
    return true;
}

int32_t ZoneElement::CollectWindowGuids(std::vector<HostGuid>& guids) {
    CXPagedArray<HostGuid> list;
    list_.Table()->CollectWindowGuids(kFirstRecord, list);
    for (int32_t k = 0; k < list.GetCount(); ++k)
        guids.push_back(list.At(k));
    // The total size, including GUIDs the caller had already put in: three windows added to two
    // entries return 5.
    return int32_t(guids.size());
}

bool ZoneElement::CreateZone(int16_t story, const UsableAreaPolygon& polygon, const Vec3& reference,
                             int16_t categoryField, const CXString& name, const CXString& number) {
    ElemTable& t = *list_.Table();
    if (!t.SetElemType(kFirstRecord, kElemZone, true))
        return false;
    // Clearing the GUID and index keeps the new record from naming an existing element.
    t.GetRecord(kFirstRecord)->elem.header.guid = HostGuid{};
    t.GetRecord(kFirstRecord)->elem.header.index = 0;
    // The usable-area zone stands on its source zone's story, whatever story is current.
    t.GetRecord(kFirstRecord)->elem.header.story = story;
    if (!t.SetLayerByName(kFirstRecord, kLayerName))
        return false;
    // The placeholder at point 0 is left out of this count and added back for the allocation.
    int32_t points = int32_t(polygon.points.size()) - 1, contours = polygon.ContourCount();
    int32_t arcs = int32_t(polygon.arcAngles.size());
    if (points < 3 || contours < 1)
        return false;
    t.AllocPolygonMemo(kFirstRecord, points + 1, contours + 1, arcs);
    HostElemMemo& memo = t.GetRecord(kFirstRecord)->memo;
    for (int32_t k = 1; k <= points; ++k)
        SetMemoCoord(memo[kMemoCoords], k, polygon.points[size_t(k)].x, polygon.points[size_t(k)].y);
    // There is one more end than there are contours, because of the leading 0.
    for (int32_t c = 0; c <= contours; ++c)
        t.SetEnd(kFirstRecord, c, polygon.ends[size_t(c)]);
    for (int32_t k = 0; k < arcs; ++k)
        SetMemoArc(memo[kMemoArcs], k, polygon.arcBegins[size_t(k)], polygon.arcEnds[size_t(k)],
                   polygon.arcAngles[size_t(k)]);
    HostZone& z = t.GetRecord(kFirstRecord)->elem.zone;
    z.poly = HostPolyCounts{points, contours, arcs};
    z.stampPosition[0] = reference.x;
    z.stampPosition[1] = reference.y;
    // A zero category keeps the value the record already has.
    if (categoryField != 0)
        z.category = categoryField;
    // Clears the fields first, so nothing of the earlier text remains behind a shorter name or
    // number.
    std::memset(z.name, 0, sizeof z.name);
    std::memset(z.number, 0, sizeof z.number);
    StrCopyBounded(z.name, name.GetText(), 256);
    StrCopyBounded(z.number, number.GetText(), 32);
    z.zoneFlag = 1;
    // The record was filled here, not read, so a later LoadElement returns at once and does not
    // read over it.
    loaded_ = true;
    return t.CreateHostElem(kFirstRecord) == kOk;
}

double StoryLevelOf(int16_t story) { return GetStoryLevel(story); }

} // namespace usable
