// ElemParamList: the geometric fields of the element in its record, and its outline polygon.
#include "shell/ElemParamList.h"

#include "hostlayer/HostLayer.h"
#include "libparts/LibPartConstants.h"
#include "geometry/Intersections.h"
#include "shell/ElemTable.h"

#include <cmath>
#include <cstring>

namespace libparts {

using hostkit::HostElemRecord;

namespace {

// Characters copied at most, without the closing zero.
constexpr int32_t kZoneNameChars = 255;
constexpr int32_t kZoneNumberChars = 31;
constexpr double kHalfPi = 1.5707963267948966;

// Wall kinds given by GetWallGeometry.
constexpr int32_t kWallStraight = 1;
constexpr int32_t kWallCurved = 2;
constexpr int32_t kWallTrapezoid = 4;
constexpr int32_t kWallPolygonal = 5;

// Copies at most max characters and fills the rest of the field with zeros, so nothing of a longer
// earlier text remains in the record. With size 256 and max 255, a text of 300 characters keeps
// 255 and one zero. A null text empties the field. The size must be at least 1, since size - 1
// would wrap round at 0.
void CopyBounded(char* target, size_t size, const char* text, size_t max) {
    size_t n = text ? std::min(std::strlen(text), std::min(max, size - 1)) : 0;
    if (n)
        std::memcpy(target, text, n);
    std::memset(target + n, 0, size - n);
}

// The five lists describe one polygon and are emptied together, so a failed read leaves no parts
// of an earlier one.
void ClearLists(CXPagedArray<Vec3>& points, CXPagedArray<int32_t>& ends, CXPagedArray<double>& arcAngles,
           CXPagedArray<int32_t>& arcFirst, CXPagedArray<int32_t>& arcLast) {
    points.Clear();
    ends.Clear();
    arcAngles.Clear();
    arcFirst.Clear();
    arcLast.Clear();
}

// Entry k of the three lists is one arc, so they must grow in step. from and to are indices into
// the point list, whose first real point is 1.
void AddArc(CXPagedArray<double>& angles, CXPagedArray<int32_t>& first, CXPagedArray<int32_t>& last, double angle,
            int32_t from, int32_t to) {
    angles.Push(angle);
    first.Push(from);
    last.Push(to);
}

// Vectors too short to have a direction give the zero vector, which avoids a division by zero;
// offsets along such a result vanish.
Vec3 Unit(const Vec3& v) {
    double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > kDegenerateLength ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
}

} // namespace

// Each output may be null when the caller does not need it. False leaves them all untouched.
bool ElemParamList::GetWallGeometry(Vec3* start, Vec3* end, bool* flipped, double* offset, double* thickness,
                                    double* arcAngle, int16_t* fill, int32_t* kind) const {
    if (!table_ || !elementLoaded_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemWall)
        return false;
    const hostkit::HostWall& w = table_->GetHostElem(kFirstRecord)->wall;
    if (start)
        *start = Vec3{w.begin[0], w.begin[1], w.bottom};
    // The end point lies at the top of the wall and the start point at its bottom, so the
    // difference of their z is the height: bottom 1 and height 3 give z 1 and 4.
    if (end)
        *end = Vec3{w.end[0], w.end[1], w.bottom + w.height};
    if (thickness)
        *thickness = w.thickness;
    if (arcAngle)
        *arcAngle = w.arcAngle;
    if (offset)
        *offset = w.refLine == 1 || w.refLine == 3 ? w.thickness / 2 : w.refOffset;
    if (flipped)
        *flipped = w.refLine != 0 && w.refLine != 3;
    if (fill)
        *fill = w.fillOrComposite;
    // The form is tested before the arc, so a trapezoid or polygonal wall keeps its kind even when
    // its arc angle is not zero. Only the remaining walls are told apart by the angle, with angles
    // up to the tolerance counting as straight.
    if (kind)
        *kind = w.form == 1 ? kWallTrapezoid
              : w.form == 2 ? kWallPolygonal
              : std::fabs(w.arcAngle) > kGeoTolerance ? kWallCurved : kWallStraight;
    return true;
}

bool ElemParamList::GetWallItemGeometry(hostkit::HostGuid* owner, int32_t* libIndex, double* position, double* width,
                                        double* sill, double* height, double* headDepth, uint8_t* flag) const {
    // Without a table the type is 0, and the test below then refuses because it is neither a
    // window nor a door.
    int32_t type = table_ ? table_->GetTypeId(kFirstRecord) : 0;
    if (!elementLoaded_ || (type != hostkit::kElemWindow && type != hostkit::kElemDoor))
        return false;
    // Doors are read through the window member as well, so both kinds share the code below.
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

// Gives the placement as a point and a unit vector in the plan: an angle of 0 becomes (1, 0, 0)
// and a quarter turn (0, 1, 0). Both outputs are required here, and other element types answer
// false.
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
    // A zone gives the place of its stamp at the zone's bottom, with a fixed direction along x.
    case hostkit::kElemZone:
        *point = Vec3{e.zone.stampPosition[0], e.zone.stampPosition[1], e.zone.bottom};
        *direction = Vec3{1, 0, 0};
        return true;
    default: return false;
    }
}

// Moves the element in the plan only: point.z is not used, so the level stays as it was. Columns,
// which GetPosition can read, are refused here.
bool ElemParamList::SetPosition(const Vec3& point, const Vec3& direction) {
    if (!table_ || !elementLoaded_)
        return false;
    HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    switch (e.header.typeId) {
    case hostkit::kElemObject:
    case hostkit::kElemLamp:
        e.object.position[0] = point.x;
        e.object.position[1] = point.y;
        // The inverse of the cosine and sine in GetPosition. The length of the direction does not
        // matter: (0, 5) gives a quarter turn, and a zero vector gives angle 0.
        e.object.angle = std::atan2(direction.y, direction.x);
        return true;
    // The direction is ignored for a zone.
    case hostkit::kElemZone:
        e.zone.stampPosition[0] = point.x;
        e.zone.stampPosition[1] = point.y;
        return true;
    default: return false;
    }
}

// Does for a zone what SetPosition does, but without asking for elementLoaded_, so it also works
// on a record that is still being filled.
bool ElemParamList::SetHotspotVector(const Vec3& point) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemZone)
        return false;
    table_->GetHostElem(kFirstRecord)->zone.stampPosition[0] = point.x;
    table_->GetHostElem(kFirstRecord)->zone.stampPosition[1] = point.y;
    return true;
}

// Moves an object without touching its angle or level and without asking for elementLoaded_. Lamps
// are refused, though SetPosition accepts them.
bool ElemParamList::SetObjectOrigin(const Vec3& point) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemObject)
        return false;
    table_->GetHostElem(kFirstRecord)->object.position[0] = point.x;
    table_->GetHostElem(kFirstRecord)->object.position[1] = point.y;
    return true;
}

// Lines are stored in the plan, so z is given as 0 here and in GetLineEnd.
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

// Only x and y are stored; point.z is dropped, as in SetLineEnd.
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
    // Setting the centre also resets the ratio to 1, so SetArcRatio has to be called after this
    // method or its value is lost.
    a.ratio = 1.0;
    return true;
}

bool ElemParamList::GetArcRadius(double* radius) const {
    if (!table_ || !radius || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    *radius = table_->GetHostElem(kFirstRecord)->arc.radius;
    return true;
}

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

// Takes effect only when called after SetArcCenter, which writes the ratio too.
bool ElemParamList::SetArcRatio(double ratio) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemArc)
        return false;
    table_->GetHostElem(kFirstRecord)->arc.ratio = ratio;
    return true;
}

// The element type decides which field receives the value: the first entry of attr for objects and
// lamps, the pen for lines and arcs. Other types are refused and stay unchanged.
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

// Sets the line type of a line or an arc; objects and lamps, which SetShortAttribute accepts, are
// refused here.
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

// Name, number and flag are written together, so a null name or number empties its field and does
// not keep the old text.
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

bool ElemParamList::SetZoneShortField(int16_t value) {
    // Zero is refused and leaves the category index as it was.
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

// Expects lists with a placeholder at index 0, the form GetOutlinePolygon gives: real points start
// at 1, ends starts with an unused entry, and the arcs are counted from 0 but refer to point
// indices from 1. Takes slabs, roofs and zones only.
bool ElemParamList::SetPolygon(const CXPagedArray<Vec3>& points, const CXPagedArray<int32_t>& ends,
                               const CXPagedArray<double>& arcAngles, const CXPagedArray<int32_t>& arcFirst,
                               const CXPagedArray<int32_t>& arcLast) {
    int32_t type = table_ ? table_->GetTypeId(kFirstRecord) : 0;
    if (type != hostkit::kElemSlab && type != hostkit::kElemRoof && type != hostkit::kElemZone)
        return false;
    int32_t nPoints = points.GetCount(), nEnds = ends.GetCount(), nArcs = arcAngles.GetCount();
    // Two entries are the least that hold one real point and one real contour end behind the
    // placeholders. The arc index lists may be longer than the angles but not shorter, since the
    // loop below reads one of each per angle.
    if (nPoints < 2 || nEnds < 2 || arcFirst.GetCount() < nArcs || arcLast.GetCount() < nArcs)
        return false;
    HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    // The first real point gives the level of the whole polygon; z of the others is not used.
    double level = points.At(1).z;
    if (type == hostkit::kElemSlab)
        e.slab.level = level;
    else if (type == hostkit::kElemRoof)
        e.roof.level = level;
    else {
        e.zone.bottom = level;
        e.zone.refLineFlag = 1;
    }
    // The blocks are sized with the placeholders included, so they are given the full list
    // lengths.
    table_->AllocPolygonMemo(kFirstRecord, nPoints, nEnds, nArcs);
    // Fetched only after the allocation, which is what fills these handles. The arc block is
    // required only when there are arcs.
    hostkit::HostElemMemo& memo = table_->GetRecord(kFirstRecord)->memo;
    if (!memo[hostkit::kMemoCoords] || !memo[hostkit::kMemoEnds] || (nArcs > 0 && !memo[hostkit::kMemoArcs]))
        return false;
    auto* coords = reinterpret_cast<hostkit::HostCoord*>(*memo[hostkit::kMemoCoords]);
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
    // The record counts leave out the placeholders: 5 points and 2 ends are stored as 4 and 1.
    // Arcs have no placeholder, so their count goes in as it is.
    table_->SetPolygonCounts(kFirstRecord, nPoints - 1, nEnds - 1, nArcs);
    return true;
}

// Columns and walls that are not polygonal get an outline computed from their dimensions; the
// other types are read from the polygon stored in the memo. Both ways give lists with a
// placeholder at index 0 and z 0 for all points, and ends[k] is the index of the last point of
// contour k.
bool ElemParamList::GetOutlinePolygon(CXPagedArray<Vec3>* points, CXPagedArray<int32_t>* ends,
                                      CXPagedArray<double>* arcAngles, CXPagedArray<int32_t>* arcFirst,
                                      CXPagedArray<int32_t>* arcLast) const {
    if (!points || !ends || !arcAngles || !arcFirst || !arcLast)
        return false;
    // Emptied before any further test, so the later false answers do not leave an old polygon
    // behind.
    ClearLists(*points, *ends, *arcAngles, *arcFirst, *arcLast);
    if (!table_)
        return false;
    const HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    const hostkit::HostElemMemo& memo = table_->GetRecord(kFirstRecord)->memo;
    int32_t type = e.header.typeId;
    if (type == hostkit::kElemColumn) {
        const hostkit::HostColumn& c = e.column;
        Vec3 centre{c.position[0], c.position[1], 0};
        // u points along the column's angle and v is u turned a quarter turn counterclockwise, so
        // the outline turns with the column.
        Vec3 u{std::cos(c.angle), std::sin(c.angle), 0}, v{-std::sin(c.angle), std::cos(c.angle), 0};
        double h1 = c.coreWidth / 2, h2 = c.coreDepth / 2;
        // The placeholders for index 0 of both lists.
        ends->Push(0);
        points->Push(Vec3{0, 0, 0});
        if (c.value[0] == 1) { // circular: four quarter arcs
            // Points 1 to 5 lie on the circle at 0, 90, 180, 270 and again 0 degrees from u; the
            // fifth repeats the first to close the contour.
            for (const Vec3& d : {u, v, u * -1.0, v * -1.0, u})
                points->Push(centre + d * h1);
            // Arc k runs from point k to point k + 1, the last one from 4 to 5.
            for (int32_t k = 1; k <= 4; ++k)
                AddArc(*arcAngles, *arcFirst, *arcLast, kHalfPi, k, k + 1);
        } else {
            // Counterclockwise from the corner on the positive side of both axes, with the first
            // corner repeated as the fifth point to close the contour.
            points->Push(centre + u * h2 + v * h1);
            points->Push(centre - u * h2 + v * h1);
            points->Push(centre - u * h2 - v * h1);
            points->Push(centre + u * h2 - v * h1);
            points->Push(centre + u * h2 + v * h1);
        }
        // The placeholder is not counted: six entries give an end index of 5 for either shape.
        ends->Push(points->GetCount() - 1);
        return true;
    }
    // A wall of form 2 has a polygon of its own and goes on to the memo part below.
    if (type == hostkit::kElemWall && e.wall.form != 2) {
        const hostkit::HostWall& w = e.wall;
        Vec3 begin{w.begin[0], w.begin[1], 0}, end{w.end[0], w.end[1], 0};
        Vec3 d = Unit(end - begin);
        // For a straight wall the normal points to the right of the direction from begin to end: a
        // wall along (1, 0) has the normal (0, -1) at both ends.
        Vec3 nBegin{d.y, -d.x, 0}, nEnd = nBegin;
        Vec3 centre;
        // When no centre can be found the wall is treated as straight.
        bool curved = std::fabs(w.arcAngle) > kGeoTolerance && geo::ArcCenter(begin, end, w.arcAngle, &centre);
        if (curved) {
            // On an arc the two ends have different normals, both pointing away from the centre,
            // so the offsets below move the ends along their radii.
            nBegin = Unit(begin - centre);
            nEnd = Unit(end - centre);
        }
        bool trapezoid = w.form == 1;
        // Only a trapezoid has a thickness and an offset of its own at the end; otherwise those of
        // the beginning hold for both.
        double t = w.thickness, tEnd = trapezoid ? w.endThickness : w.thickness;
        double o = w.refOffset, oEnd = trapezoid ? w.endOffset : w.refOffset;
        // g and f are the corners at begin and end on the side against the normal, dPoint and
        // ePoint those on the side of the normal.
        Vec3 g, f, ePoint, dPoint;
        if (w.refLine == 0) {
            // The side along the normal lies at the offset from the line and the body extends
            // against the normal. For a wall from (0, 0) to (4, 0) with thickness 0.3 and offset
            // 0, dPoint is (0, 0) and g is (0, 0.3).
            dPoint = begin + nBegin * o;
            g = dPoint - nBegin * t;
            ePoint = end + nEnd * oEnd;
            f = ePoint - nEnd * tEnd;
        } else if (w.refLine == 1 || w.refLine == 3) {
            // The body is centred on the line and the offsets are not used: a thickness of 0.3
            // puts 0.15 on each side.
            g = begin - nBegin * (t / 2);
            dPoint = g + nBegin * t;
            f = end - nEnd * (tEnd / 2);
            ePoint = f + nEnd * tEnd;
        } else {
            g = begin - nBegin * o;
            dPoint = g + nBegin * t;
            f = end - nEnd * oEnd;
            ePoint = f + nEnd * tEnd;
        }
        ends->Push(0);
        points->Push(Vec3{0, 0, 0});
        // Along one side from begin to end and back along the other, as points 1 to 4, so the
        // contour end pushed below is 4.
        for (const Vec3& p : {g, f, ePoint, dPoint})
            points->Push(p);
        ends->Push(points->GetCount() - 1);
        if (curved) {
            // Both long sides are arcs. The second is walked from end to begin, so its angle has
            // the opposite sign.
            AddArc(*arcAngles, *arcFirst, *arcLast, w.arcAngle, 1, 2);
            AddArc(*arcAngles, *arcFirst, *arcLast, -w.arcAngle, 3, 4);
        }
        return true;
    }
    // Walls that come this far are polygonal, since the others were answered above.
    if (type != hostkit::kElemWall && type != hostkit::kElemSlab && type != hostkit::kElemRoof &&
        type != hostkit::kElemMesh && type != hostkit::kElemZone)
        return false;
    int32_t nPoints = 0, nContours = 0, nArcs = 0;
    switch (type) {
    case hostkit::kElemWall: nPoints = e.wall.poly.points, nContours = e.wall.poly.contours, nArcs = e.wall.poly.arcs; break;
    case hostkit::kElemSlab: nPoints = e.slab.poly.points, nContours = e.slab.poly.contours, nArcs = e.slab.poly.arcs; break;
    case hostkit::kElemRoof: nPoints = e.roof.poly.points, nContours = e.roof.poly.contours, nArcs = e.roof.poly.arcs; break;
    case hostkit::kElemMesh: nPoints = e.mesh.poly.points, nContours = e.mesh.poly.contours, nArcs = e.mesh.poly.arcs; break;
    // Only a zone is left after the type test above.
    default: nPoints = e.zone.poly.points, nContours = e.zone.poly.contours, nArcs = e.zone.poly.arcs; break;
    }
    hostkit::HostHandle coords = memo[hostkit::kMemoCoords], contourEnds = memo[hostkit::kMemoEnds];
    if (!coords || !*coords || !contourEnds || !*contourEnds || nPoints <= 0 || nContours <= 0)
        return false;
    // The stored counts are checked against the blocks they describe.
    int32_t havePoints = MemHandle::GetSize(coords) / int32_t(sizeof(hostkit::HostCoord));
    int32_t haveEnds = MemHandle::GetSize(contourEnds) / int32_t(sizeof(int32_t));
    hostkit::HostHandle arcs = memo[hostkit::kMemoArcs];
    int32_t haveArcs = arcs && *arcs ? MemHandle::GetSize(arcs) / int32_t(sizeof(hostkit::HostPolyArc)) : 0;
    const auto* c = reinterpret_cast<const hostkit::HostCoord*>(*coords);
    // Runs up to and including nPoints because the stored count leaves out the placeholder at
    // index 0: a count of 4 reads five entries. The block's size stops it earlier when the block
    // is shorter.
    for (int32_t k = 0; k <= nPoints && k < havePoints; ++k)
        points->Push(Vec3{c[k].x, c[k].y, 0});
    const auto* en = reinterpret_cast<const int32_t*>(*contourEnds);
    // Inclusive for the same reason: one contour is read as two entries, the placeholder and its
    // end.
    for (int32_t k = 0; k <= nContours && k < haveEnds; ++k)
        ends->Push(en[k]);
    // Arcs are stored without a placeholder, so this loop stops before nArcs. Without an arc block
    // haveArcs is 0 and the sides stay straight.
    for (int32_t k = 0; k < nArcs && k < haveArcs; ++k) {
        const hostkit::HostPolyArc& a = reinterpret_cast<const hostkit::HostPolyArc*>(*arcs)[k];
        AddArc(*arcAngles, *arcFirst, *arcLast, a.angle, a.begin, a.end);
    }
    return points->GetCount() > 0;
}

} // namespace libparts
