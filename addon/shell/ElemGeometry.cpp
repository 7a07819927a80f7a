// ElemParamList: the geometric fields of the element in its record.
#include "shell/ElemParamList.h"

#include "math/Tolerances.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using hostkit::HostElemRecord;

namespace {

// Upper limits in characters for the zone's two texts. CopyBounded also limits by the size of the
// target field less one, so the smaller of the two wins.
constexpr int32_t kZoneNameChars = 255;
constexpr int32_t kZoneNumberChars = 31;

// Wall kinds given by GetWallGeometry.
constexpr int32_t kWallStraight = 1;
constexpr int32_t kWallCurved = 2;
constexpr int32_t kWallTrapezoid = 4;
constexpr int32_t kWallPolygonal = 5;

// Copies at most max bytes, or size - 1 if that is less, and zeroes the rest of the field, so the
// text is terminated and nothing of a longer old text stays behind. A null text clears the field.
// With size 32, max 31 and a text of 40 characters, 31 are copied and one zero follows. The size
// must be at least 1, since size - 1 would wrap at 0.
void CopyBounded(char* target, size_t size, const char* text, size_t max) {
    size_t n = text ? std::min(std::strlen(text), std::min(max, size - 1)) : 0;
    if (n)
        std::memcpy(target, text, n);
    std::memset(target + n, 0, size - n);
}

} // namespace

// Reads the wall from the first record, which must be loaded and of wall type. Each output pointer
// may be null, so a caller asks only for what it needs; on false no output is written.
bool ElemParamList::GetWallGeometry(Vec3* start, Vec3* end, bool* flipped, double* offset, double* thickness,
                                    double* arcAngle, int16_t* fill, int32_t* kind) const {
    if (!table_ || !elementLoaded_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemWall)
        return false;
    const hostkit::HostWall& w = table_->GetHostElem(kFirstRecord)->wall;
    if (start)
        *start = Vec3{w.begin[0], w.begin[1], w.bottom};
    // The end point carries the top of the wall and the start point its bottom, so height is end.z
    // - start.z: bottom 1 and height 3 give z values 1 and 4.
    if (end)
        *end = Vec3{w.end[0], w.end[1], w.bottom + w.height};
    if (thickness)
        *thickness = w.thickness;
    if (arcAngle)
        *arcAngle = w.arcAngle;
    if (offset)
        *offset = w.refLine == 1 || w.refLine == 3 ? w.thickness / 2 : w.refOffset;
    // Independent of the offset rule above: refLine 1 gives half the thickness and flipped,
    // refLine 3 gives half the thickness and not flipped.
    if (flipped)
        *flipped = w.refLine != 0 && w.refLine != 3;
    if (fill)
        *fill = w.fillOrComposite;
    // The form is tested before the arc, so a wall of form 1 or 2 keeps that kind even when it has
    // an arc angle. The absolute value lets arcs of either sense count as curved.
    if (kind)
        *kind = w.form == 1 ? kWallTrapezoid
              : w.form == 2 ? kWallPolygonal
              : std::fabs(w.arcAngle) > math::kDecisionTolerance ? kWallCurved : kWallStraight;
    return true;
}

bool ElemParamList::GetWallItemGeometry(hostkit::HostGuid* owner, int32_t* libIndex, double* position, double* width,
                                        double* sill, double* height, double* headDepth, uint8_t* flag) const {
    // Without a table the type stays 0, and the test below relies on 0 being neither window nor
    // door to return before the table is used.
    int32_t type = table_ ? table_->GetTypeId(kFirstRecord) : 0;
    if (!elementLoaded_ || (type != hostkit::kElemWindow && type != hostkit::kElemDoor))
        return false;
    // Doors are read through the window member too; both types share this layout.
    const hostkit::HostOpening& o = table_->GetHostElem(kFirstRecord)->window;
    if (owner)
        *owner = o.ownerGuid;
    if (libIndex)
        *libIndex = o.libIndex;
    if (position)
        *position = o.centerPosition;
    if (width)
        *width = o.width;
    if (sill)
        *sill = o.sill;
    if (height)
        *height = o.height;
    if (headDepth)
        *headDepth = o.headDepth;
    if (flag)
        *flag = o.reflected;
    return true;
}

// Gives the insertion point and a unit direction in the plan, here with both pointers required. An
// angle of pi/2 becomes the direction (0, 1, 0).
bool ElemParamList::GetPosition(Vec3* point, Vec3* direction) const {
    if (!table_ || !elementLoaded_ || !point || !direction)
        return false;
    const HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    switch (e.header.typeId) {
    case hostkit::kElemColumn:
        *point = Vec3{e.column.position[0], e.column.position[1], e.column.level};
        *direction = Vec3{std::cos(e.column.angle), std::sin(e.column.angle), 0};
        return true;
    case hostkit::kElemObject:
    case hostkit::kElemLamp:
        *point = Vec3{e.object.position[0], e.object.position[1], e.object.level};
        *direction = Vec3{std::cos(e.object.angle), std::sin(e.object.angle), 0};
        return true;
    // No angle is read for a zone: its stamp point gives x and y, its bottom gives z, and the
    // direction is fixed along the x axis.
    case hostkit::kElemZone:
        *point = Vec3{e.zone.stampPosition[0], e.zone.stampPosition[1], e.zone.bottom};
        *direction = Vec3{1, 0, 0};
        return true;
    default: return false;
    }
}

// Changes the record in memory and makes no call to the host. It covers fewer types than
// GetPosition: a column can be read but is refused here. The z of the point is ignored, so the
// level stays as it was.
bool ElemParamList::SetPosition(const Vec3& point, const Vec3& direction) {
    if (!table_ || !elementLoaded_)
        return false;
    HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    switch (e.header.typeId) {
    case hostkit::kElemObject:
    case hostkit::kElemLamp:
        e.object.position[0] = point.x;
        e.object.position[1] = point.y;
        // Reverses the cosine and sine of GetPosition. Only the ratio and signs count, so the
        // direction need not have unit length: (0, 2, 0) gives pi/2.
        e.object.angle = std::atan2(direction.y, direction.x);
        return true;
    case hostkit::kElemZone:
        e.zone.stampPosition[0] = point.x;
        e.zone.stampPosition[1] = point.y;
        return true;
    default: return false;
    }
}

// Writes the same zone fields as SetPosition but does not ask for elementLoaded_, so it also works
// on a record that is still being filled.
bool ElemParamList::SetHotspotVector(const Vec3& point) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemZone)
        return false;
    table_->GetHostElem(kFirstRecord)->zone.stampPosition[0] = point.x;
    table_->GetHostElem(kFirstRecord)->zone.stampPosition[1] = point.y;
    return true;
}

// Moves the object in plan and keeps its angle and level. Lamps are refused here, although
// SetPosition accepts them.
bool ElemParamList::SetObjectOrigin(const Vec3& point) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemObject)
        return false;
    table_->GetHostElem(kFirstRecord)->object.position[0] = point.x;
    table_->GetHostElem(kFirstRecord)->object.position[1] = point.y;
    return true;
}

// The line record has only x and y, so z is returned as 0. The record must have been loaded, which
// the matching setter does not require.
bool ElemParamList::GetLineStart(Vec3* point) const {
    if (!table_ || !elementLoaded_ || !point || table_->GetTypeId(kFirstRecord) != hostkit::kElemLine)
        return false;
    const hostkit::HostLine& l = table_->GetHostElem(kFirstRecord)->line;
    *point = Vec3{l.begin[0], l.begin[1], 0};
    return true;
}

bool ElemParamList::GetLineEnd(Vec3* point) const {
    if (!table_ || !elementLoaded_ || !point || table_->GetTypeId(kFirstRecord) != hostkit::kElemLine)
        return false;
    const hostkit::HostLine& l = table_->GetHostElem(kFirstRecord)->line;
    *point = Vec3{l.end[0], l.end[1], 0};
    return true;
}

// Changes one end in the record and leaves the other where it is; z is dropped. Setting a whole
// line takes this call and SetLineEnd, in either order.
bool ElemParamList::SetLineStart(const Vec3& point) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemLine)
        return false;
    hostkit::HostLine& l = table_->GetHostElem(kFirstRecord)->line;
    l.begin[0] = point.x;
    l.begin[1] = point.y;
    return true;
}

bool ElemParamList::SetLineEnd(const Vec3& point) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemLine)
        return false;
    hostkit::HostLine& l = table_->GetHostElem(kFirstRecord)->line;
    l.end[0] = point.x;
    l.end[1] = point.y;
    return true;
}

bool ElemParamList::GetArcCenter(Vec3* point) const {
    if (!table_ || !elementLoaded_ || !point || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    const hostkit::HostArc& a = table_->GetHostElem(kFirstRecord)->arc;
    *point = Vec3{a.center[0], a.center[1], 0};
    return true;
}

bool ElemParamList::SetArcCenter(const Vec3& point) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    hostkit::HostArc& a = table_->GetHostElem(kFirstRecord)->arc;
    a.center[0] = point.x;
    a.center[1] = point.y;
    // Moving the centre also resets the ratio to 1.0, so a caller that wants another ratio must
    // call SetArcRatio after this method, not before.
    a.ratio = 1.0;
    return true;
}

// Unlike GetArcCenter, this and the two angle getters do not ask for elementLoaded_, so they also
// return values that were only set in the record.
bool ElemParamList::GetArcRadius(double* radius) const {
    if (!table_ || !radius || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    *radius = table_->GetHostElem(kFirstRecord)->arc.radius;
    return true;
}

// The radius is stored as given, with no check of its sign or size.
bool ElemParamList::SetArcRadius(double radius) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    table_->GetHostElem(kFirstRecord)->arc.radius = radius;
    return true;
}

bool ElemParamList::GetArcBeginAngle(double* angle) const {
    if (!table_ || !angle || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    *angle = table_->GetHostElem(kFirstRecord)->arc.beginAngle;
    return true;
}

// The angle is stored without conversion or wrapping, and SetArcEndAngle does the same, so the
// getters return exactly what was set.
bool ElemParamList::SetArcBeginAngle(double angle) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    table_->GetHostElem(kFirstRecord)->arc.beginAngle = angle;
    return true;
}

bool ElemParamList::GetArcEndAngle(double* angle) const {
    if (!table_ || !angle || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    *angle = table_->GetHostElem(kFirstRecord)->arc.endAngle;
    return true;
}

bool ElemParamList::SetArcEndAngle(double angle) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    table_->GetHostElem(kFirstRecord)->arc.endAngle = angle;
    return true;
}

bool ElemParamList::SetArcRatio(double ratio) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    table_->GetHostElem(kFirstRecord)->arc.ratio = ratio;
    return true;
}

// One value, a different field by type: the first entry of attr for objects and lamps, the pen for
// lines and arcs. Other types return false and stay unchanged.
bool ElemParamList::SetShortAttribute(int16_t value) {
    if (!table_)
        return false;
    HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    switch (e.header.typeId) {
    case hostkit::kElemObject:
    case hostkit::kElemLamp: e.object.attr[0] = value; return true;
    case hostkit::kElemLine: e.line.pen = value; return true;
    case hostkit::kElemArc: e.arc.pen = value; return true;
    default: return false;
    }
}

bool ElemParamList::SetIntAttribute(int32_t value) {
    if (!table_)
        return false;
    HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    switch (e.header.typeId) {
    case hostkit::kElemLine: e.line.lineType = value; return true;
    case hostkit::kElemArc: e.arc.lineType = value; return true;
    default: return false;
    }
}

// Sets name, number and flag together. A null name or number clears that text instead of keeping
// the old one.
bool ElemParamList::SetZoneNameNumber(const char* name, const char* number, uint8_t flag) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemZone)
        return false;
    hostkit::HostZone& z = table_->GetHostElem(kFirstRecord)->zone;
    CopyBounded(z.name, sizeof z.name, name, kZoneNameChars);
    CopyBounded(z.number, sizeof z.number, number, kZoneNumberChars);
    z.zoneFlag = flag;
    return true;
}

bool ElemParamList::GetZoneShortField(int16_t* value) const {
    if (!table_ || !value || table_->GetTypeId(kFirstRecord) != hostkit::kElemZone)
        return false;
    *value = table_->GetHostElem(kFirstRecord)->zone.categoryIndex;
    return true;
}

// Zero is refused, so a category once set cannot be cleared through this method.
bool ElemParamList::SetZoneShortField(int16_t value) {
    if (!table_ || value == 0 || table_->GetTypeId(kFirstRecord) != hostkit::kElemZone)
        return false;
    table_->GetHostElem(kFirstRecord)->zone.categoryIndex = value;
    return true;
}

bool ElemParamList::GetZoneReal(double* value) const {
    if (!table_ || !value || !elementLoaded_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemZone)
        return false;
    *value = table_->GetHostElem(kFirstRecord)->zone.floorThickness;
    return true;
}

// Fills the outline of a slab, roof or zone from lists whose entry 0 is a placeholder, so real
// points and contour ends start at 1. One contour of five points arrives as six points and two
// ends and is stored with counts 5 and 1. The arc lists have no placeholder.
bool ElemParamList::SetPolygon(const CXPagedArray<Vec3>& points, const CXPagedArray<int32_t>& ends,
                               const CXPagedArray<double>& arcAngles, const CXPagedArray<int32_t>& arcFirst,
                               const CXPagedArray<int32_t>& arcLast) {
    int32_t type = table_ ? table_->GetTypeId(kFirstRecord) : 0;
    if (type != hostkit::kElemSlab && type != hostkit::kElemRoof && type != hostkit::kElemZone)
        return false;
    int32_t nPoints = points.GetCount(), nEnds = ends.GetCount(), nArcs = arcAngles.GetCount();
    // Two entries mean the placeholder plus one real one. The arc index lists may be longer than
    // the angles, but shorter ones are refused before they are read.
    if (nPoints < 2 || nEnds < 2 || arcFirst.GetCount() < nArcs || arcLast.GetCount() < nArcs)
        return false;
    HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    // The first real point gives the level of the whole outline; the z of the other points is not
    // used.
    double level = points.At(1).z;
    if (type == hostkit::kElemSlab)
        e.slab.level = level;
    else if (type == hostkit::kElemRoof)
        e.roof.level = level;
    else {
        e.zone.bottom = level;
        e.zone.refLineFlag = 1;
    }
    table_->AllocPolygonMemo(kFirstRecord, nPoints, nEnds, nArcs);
    hostkit::HostElemMemo& memo = table_->GetRecord(kFirstRecord)->memo;
    // The allocation is judged by its handles. The arc handle is required only when there are arcs
    // to store.
    if (!memo[hostkit::kMemoCoords] || !memo[hostkit::kMemoEnds] || (nArcs > 0 && !memo[hostkit::kMemoArcs]))
        return false;
    auto* coords = reinterpret_cast<hostkit::HostCoord*>(*memo[hostkit::kMemoCoords]);
    // Entry 0 is copied as well, so the positions given in the contour ends and arcs still match
    // the stored points.
    for (int32_t k = 0; k < nPoints; ++k)
        coords[k] = hostkit::HostCoord{points.At(k).x, points.At(k).y};
    auto* contourEnds = reinterpret_cast<int32_t*>(*memo[hostkit::kMemoEnds]);
    for (int32_t k = 0; k < nEnds; ++k)
        contourEnds[k] = ends.At(k);
    if (nArcs > 0) {
        auto* arcs = reinterpret_cast<hostkit::HostPolyArc*>(*memo[hostkit::kMemoArcs]);
        for (int32_t k = 0; k < nArcs; ++k)
            arcs[k] = hostkit::HostPolyArc{arcFirst.At(k), arcLast.At(k), arcAngles.At(k)};
    }
    // The counts leave out the placeholders, though the memory above was allocated with them.
    table_->SetPolygonCounts(kFirstRecord, nPoints - 1, nEnds - 1, nArcs);
    return true;
}
