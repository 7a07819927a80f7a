// Element placement and geometry: local axes, placing records from IFC placements, extrusion frames, roof
// contour directions, polygonal walls, openings and the polygons of memo items.
#include "shell/ElemTable.h"

#include "foundation/CXString.h"
#include "hostlayer/HostLayer.h"
#include "shell/RecordEnvironment.h"
#include "math/VecMath.h"
#include "shell/Tolerances.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

using namespace hostkit;
using namespace elemrec;
using math::Cross;
using math::Normalized;
using math::Sub;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kArcStep = 0.17453292519943295; // 10 degrees
constexpr int32_t kOpeningNameChars = 15;

// Counts the window and door records that InitOpeningRecord accepts and supplies the number in
// their generated names. Nothing in this file sets it back, so numbers run on across tables.
int32_t g_openingCounter = 0;
// Advances on each MakeOpeningName call, also when the source name is used, so names numbered from
// it can have gaps.
int32_t g_openingNameCounter = 0;

// Hands back the cached story through the pointer and its level as the result. Callers subtract
// that level, because elevations are stored relative to the story.
double StoryLevelOfCache(int16_t* story) {
    double level = 0.0;
    recenv::GetStoryCache(story, &level);
    return level;
}

// The count includes the empty point 0, so a closed triangle gives 5: point 0, three corners and
// the repeated first corner. The pointer aims into the handle's block and must not be used once
// that block is resized or killed.
const HostCoord* Coords(const ElemRecord* r, int32_t* count) {
    HostHandle h = r->memo[kMemoCoords];
    *count = h ? MemHandle::GetSize(h) / int32_t(sizeof(HostCoord)) : 0;
    return h ? reinterpret_cast<const HostCoord*>(*h) : nullptr;
}

// Points closer together than or exactly at kZeroLength give no direction; the axis is then left
// as it was, which spares Normalized a zero vector.
bool DirectionOf(const Vec3& from, const Vec3& to, Vec3* axis) {
    Vec3 d = Sub(to, from);
    if (d.Length() <= shell::kZeroLength)
        return false;
    *axis = Normalized(d);
    return true;
}


} // namespace

// Reads the frame from the record as stored. The z axis is vertical for every type, and the
// origin's z is the stored elevation, still relative to the story, so SetPlacement is not its
// exact inverse. On a degenerate line the result is false although origin and z axis are already
// written; use them only after true.
bool ElemTable::GetPlacementAxes(RecordIndex i, Vec3* origin, Vec3* zAxis, Vec3* xAxis, bool* mirrored) {
    if (!origin || !zAxis || !xAxis)
        return false;
    // Cleared before the type is known, so a caller gets a defined value for types that carry no
    // mirror flag and on failure too.
    if (mirrored)
        *mirrored = false;
    ElemRecord* r = GetRecord(i);
    HostElemRecord& e = r->elem;
    *zAxis = Vec3(0, 0, 1);
    switch (e.header.typeId) {
    case kElemObject:
    case kElemLamp:
        *origin = Vec3(e.object.position[0], e.object.position[1], e.object.level);
        *xAxis = Vec3(std::cos(e.object.angle), std::sin(e.object.angle), 0);
        if (mirrored)
            *mirrored = e.object.mirror != 0;
        return true;
    // Both ends get the same bottom value, which keeps the axis horizontal: a wall from (1, 2) to
    // (1, 5) gives (0, 1, 0).
    case kElemWall:
        *origin = Vec3(e.wall.begin[0], e.wall.begin[1], e.wall.bottom);
        return DirectionOf(*origin, Vec3(e.wall.end[0], e.wall.end[1], e.wall.bottom), xAxis);
    case kElemColumn:
        *origin = Vec3(e.column.position[0], e.column.position[1], e.column.level);
        *xAxis = Vec3(std::cos(e.column.angle), std::sin(e.column.angle), 0);
        return true;
    case kElemBeam:
        *origin = Vec3(e.beam.begin[0], e.beam.begin[1], e.beam.level);
        return DirectionOf(*origin, Vec3(e.beam.end[0], e.beam.end[1], e.beam.level), xAxis);
    case kElemSlab:
    case kElemMesh: {
        int32_t count = 0;
        const HostCoord* c = Coords(r, &count);
        double level = e.header.typeId == kElemSlab ? e.slab.level : e.mesh.level;
        // Point 0 is empty: a polygon needs points 1 to 3.
        if (!c || count < 4)
            return false;
        *origin = Vec3(c[1].x, c[1].y, level);
        // The first edge, from point 1 to point 2, sets the x axis, so a polygon whose first two
        // points coincide has no placement.
        return DirectionOf(*origin, Vec3(c[2].x, c[2].y, level), xAxis);
    }
    // The pivot line serves as the x axis; the slope does not enter here. GetRoofExtrusion works
    // out the tilted normal.
    case kElemRoof:
        *origin = Vec3(e.roof.pivotBegin[0], e.roof.pivotBegin[1], e.roof.level);
        return DirectionOf(*origin, Vec3(e.roof.pivotEnd[0], e.roof.pivotEnd[1], e.roof.level), xAxis);
    default:
        return false;
    }
}

// Places an element from an absolute origin. Objects and lamps take plan position and angle as
// well; for the other handled types only the elevation is stored, and their plan coordinates stay
// untouched. The story is written before the type is looked at, so it changes even when the result
// is false.
bool ElemTable::SetPlacement(RecordIndex i, const Vec3& zAxis, const Vec3& xAxis, const Vec3& origin, bool keepRotation) {
    ElemRecord* r = GetRecord(i);
    HostElemRecord& e = r->elem;
    int16_t story = 0;
    double storyLevel = StoryLevelOfCache(&story);
    e.header.story = story;
    // Absolute height to story height: an origin at 3.2 on a story at level 3.0 is stored as 0.2.
    double z = origin.z - storyLevel;
    switch (e.header.typeId) {
    case kElemWall: e.wall.bottom = z; return true;
    case kElemColumn: e.column.level = z; return true;
    case kElemBeam: e.beam.level = z; return true;
    case kElemSlab: e.slab.level = z; return true;
    case kElemMesh: e.mesh.level = z; return true;
    case kElemRoof: e.roof.level = z; return true;
    case kElemObject:
    case kElemLamp: {
        e.object.position[0] = origin.x;
        e.object.position[1] = origin.y;
        e.object.level = z;
        e.object.further[0] = e.object.further[1] = 0.0;
        double angle = 0.0;
        // The old angle is not kept in either branch. With keepRotation, or for a lamp, the x axis
        // counts only while the z axis points straight up, and a tilted element gets angle 0.
        // Without it, the x axis counts whenever it has a horizontal part, whatever the tilt.
        if (keepRotation || e.header.typeId == kElemLamp) {
            bool up = std::fabs(zAxis.x) < shell::kZeroLength && std::fabs(zAxis.y) < shell::kZeroLength &&
                      zAxis.z >= shell::kZeroLength;
            angle = up ? std::atan2(xAxis.y, xAxis.x) : 0.0;
        } else if (std::fabs(xAxis.x) > shell::kZeroLength || std::fabs(xAxis.y) > shell::kZeroLength) {
            angle = std::atan2(xAxis.y, xAxis.x);
        }
        // atan2 gives values from -pi to pi; negative ones are moved up a full turn. An x axis of
        // (0, -1, 0) gives -pi/2 and is stored as 3pi/2.
        if (angle < 0)
            angle += kTwoPi;
        e.object.angle = angle;
        // SetObjectMirrored sets mirrorValid, so a mirror flag chosen through it survives the
        // placement. A flag that came into the record some other way is dropped.
        if (!r->desc.object.mirrorValid)
            e.object.mirror = 0;
        return true;
    }
    default:
        return false;
    }
}

// The transformed unit x and z axes are all SetPlacement needs; the y axis is not passed on, so a
// reflection in the transformation does not reach the record by this way.
bool ElemTable::SetPlacementFromTran(RecordIndex i, const math::LocalTran& tran, bool keepRotation) {
    Vec3 x = math::TransformVector(tran, Vec3(1, 0, 0));
    Vec3 z = math::TransformVector(tran, Vec3(0, 0, 1));
    return SetPlacement(i, z, x, tran.origin, keepRotation);
}

// Unlike SetPlacement it refuses lamps, keeps the angle in the atan2 range of -pi to pi, and
// clears the mirror flag without asking mirrorValid. Call SetObjectMirrored afterwards if the
// object is to be mirrored.
bool ElemTable::SetObjectPlacement(RecordIndex i, int32_t libIndex, const Vec3& origin, const Vec3& direction) {
    HostElemRecord& e = GetRecord(i)->elem;
    if (e.header.typeId != kElemObject)
        return false;
    int16_t story = 0;
    double storyLevel = StoryLevelOfCache(&story);
    e.object.libIndex = libIndex;
    e.object.level = origin.z - storyLevel;
    e.object.position[0] = origin.x;
    e.object.position[1] = origin.y;
    e.object.angle = std::atan2(direction.y, direction.x);
    e.object.mirror = 0;
    e.header.story = story;
    return true;
}

// Fills the frame from the record's own values, starting from defaults that the type branches
// override. After a false result the frame may be partly filled. The record itself can change too:
// a column's angle is rewritten here.
bool ElemTable::GetExtrusionFrame(RecordIndex i, ExtrusionFrame* frame, ElemRecord* zoneRecord) {
    if (!frame)
        return false;
    ElemRecord* r = GetRecord(i);
    HostElemRecord& e = r->elem;
    const Vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    frame->direction = Z;
    frame->referenceAxis = X;
    frame->offset = 0.0;
    switch (e.header.typeId) {
    case kElemWall: {
        frame->origin = Vec3(e.wall.begin[0], e.wall.begin[1], e.wall.bottom);
        double a = e.wall.arcAngle;
        frame->second = Vec3(frame->origin.x + std::cos(a), frame->origin.y + std::sin(a), frame->origin.z);
        frame->planeNormal = Z;
        frame->planeXAxis = X;
        // The height runs from the bottom value, as the host builds the body: a raised wall is not shortened.
        frame->height = e.wall.height;
        frame->fill = e.wall.fillOrComposite;
        return true;
    }
    case kElemColumn: {
        HostColumn& c = e.column;
        // The reference writes the reduced angle back to the record: 270 degrees becomes -90. The
        // slack keeps an angle of pi with a little rounding error from jumping to -pi.
        if (c.angle > kPi + shell::kAngleSlack)
            c.angle -= kTwoPi;
        double t = c.angle + c.additionalRotation;
        frame->origin = Vec3(c.position[0], c.position[1], c.level);
        frame->second = Vec3(frame->origin.x + std::cos(t), frame->origin.y + std::sin(t), frame->origin.z);
        frame->planeNormal = Z;
        frame->planeXAxis = X;
        frame->referenceAxis = Vec3(std::cos(t), std::sin(t), 0);
        frame->height = c.height;
        double s = c.slantAngle;
        // Slant 0 and slant 90 degrees both stand for an upright column, so the default vertical
        // direction and the plain height remain for them.
        if (s != 0.0 && std::fabs(s - kPi / 2) > shell::kZeroLength) {
            // The slant is measured from the horizontal. At 60 degrees and column angle 0 the
            // direction is (0, 0.5, 0.866), and a height of 3.0 becomes 3.0 / 0.866 = 3.46 along
            // the slanted axis. The test on the sine avoids a division by zero for a lying column.
            frame->direction = Vec3(std::cos(s) * std::sin(c.angle), std::cos(s) * std::cos(c.angle), std::sin(s));
            if (std::fabs(std::sin(s)) > shell::kZeroLength)
                frame->height = c.height / std::sin(s);
        }
        frame->fill = c.fill;
        return true;
    }
    case kElemBeam: {
        HostBeam& b = e.beam;
        frame->origin = Vec3(b.begin[0], b.begin[1], b.level);
        frame->second = Vec3(b.end[0], b.end[1], b.level);
        frame->planeNormal = Y;
        frame->planeXAxis = Z;
        frame->referenceAxis = Vec3(std::cos(b.angleValue), std::sin(b.angleValue), 0);
        // For a beam the extrusion height is its length, from begin to end at one level.
        frame->height = Sub(frame->second, frame->origin).Length();
        double slantCos = std::cos(b.slantAngle);
        // The slanted body is longer than its plan length: 4.0 at 60 degrees becomes 4.0 / 0.5 =
        // 8.0. A cosine near zero or below is excluded, so the division cannot blow up.
        if (b.slantAngle != 0.0 && slantCos > shell::kZeroLength) {
            frame->direction = Vec3(std::sin(b.slantAngle), 0, slantCos);
            frame->height /= slantCos;
        }
        frame->offset = -b.verticalOffset;
        frame->fill = b.fill;
        return true;
    }
    // An object has no extrusion of its own: besides the defaults set above only the fill is
    // given, and the caller must not read origin, second point or height from the result.
    case kElemObject:
        frame->fill = e.object.attr[6];
        return true;
    case kElemSlab:
    case kElemZone: {
        int32_t count = 0;
        const HostCoord* c = Coords(r, &count);
        // Two real points are enough here, since only points 1 and 2 are read; with the empty
        // point 0 that makes three entries.
        if (!c || count < 3)
            return false;
        // A slab's level is its top, so the body starts one thickness lower: level 3.0 and
        // thickness 0.3 start at 2.7 and rise to 3.0. A zone starts at its stored bottom.
        double z = e.header.typeId == kElemSlab ? e.slab.level - e.slab.thickness : e.zone.bottom;
        frame->origin = Vec3(c[1].x, c[1].y, z);
        frame->second = Vec3(c[2].x, c[2].y, z);
        frame->planeNormal = Z;
        frame->planeXAxis = X;
        if (e.header.typeId == kElemSlab) {
            frame->height = e.slab.thickness;
            frame->fill = e.slab.fillOrComposite;
        } else {
            frame->height = e.zone.height;
            // The floor thickness has no place in the frame, so it goes to the zone's descriptor
            // in a second record when the caller supplies one.
            if (zoneRecord)
                zoneRecord->desc.zone.floorThickness = e.zone.floorThickness;
        }
        return true;
    }
    case kElemRoof: {
        HostRoof& f = e.roof;
        Vec3 pb(f.pivotBegin[0], f.pivotBegin[1], f.level), pe(f.pivotEnd[0], f.pivotEnd[1], f.level);
        // The side flag decides which pivot end is the origin, which turns the direction of the
        // axis around.
        frame->origin = f.sideFlag ? pb : pe;
        frame->second = f.sideFlag ? pe : pb;
        // The normal is tilted about the x axis and ignores the pivot's direction in plan: a slope
        // of 30 degrees gives (0, -0.5, 0.866). GetRoofExtrusion gives the normal for the real
        // pivot direction.
        frame->planeNormal = Vec3(0, -std::sin(f.slopeAngle), std::cos(f.slopeAngle));
        frame->planeXAxis = X;
        frame->height = f.thickness * std::cos(f.slopeAngle);
        frame->fill = f.fillOrComposite;
        return true;
    }
    default:
        return false;
    }
}

// Finds the one direction in which a roof contour can be extruded. Each edge contributes a
// direction from its edge kind, and the result is false as soon as two edges disagree, because a
// single extrusion could not then reproduce the roof's sides.
bool ElemTable::GetRoofExtrusion(RecordIndex i, int32_t contour, Vec3* direction) {
    ElemRecord* r = GetRecord(i);
    HostRoof& f = r->elem.roof;
    if (r->elem.header.typeId != kElemRoof || !direction)
        return false;
    Vec3 pivot(f.pivotEnd[0] - f.pivotBegin[0], f.pivotEnd[1] - f.pivotBegin[1], 0);
    if (pivot.Length() < shell::kZeroLength)
        return false;
    Vec3 d = Normalized(pivot);
    // The horizontal direction to the left of the pivot: a pivot along +x gives +y.
    Vec3 rising = Normalized(Cross(Vec3(0, 0, 1), d));
    // Without the side flag the roof rises on the other side. With the pivot along +x and a slope
    // of 30 degrees, the flag gives the normal (0, -0.5, 0.866); without it 150 degrees gives (0,
    // -0.5, -0.866), which the turn upwards below makes (0, 0.5, 0.866).
    double slope = f.sideFlag ? f.slopeAngle : kPi - f.slopeAngle;
    // The plane normal: the up direction turned towards the falling side by the slope.
    Vec3 normal(-rising.x * std::sin(slope), -rising.y * std::sin(slope), std::cos(slope));
    if (normal.z < 0)
        normal = Vec3(-normal.x, -normal.y, -normal.z);
    // Roof kind 0 needs neither contour nor memo: the normal is the answer, and the contour number
    // is not checked.
    if (f.roofKind == 0) {
        *direction = Normalized(normal);
        return true;
    }
    int32_t contours = f.poly.contours;
    if (contour < 0 || contour >= contours)
        return false;
    int32_t count = 0;
    const HostCoord* c = Coords(r, &count);
    HostHandle ends = r->memo[kMemoEnds];
    HostHandle angles = r->memo[kMemoEdgeAngles];
    if (!c || !ends)
        return false;
    const int32_t* end = reinterpret_cast<const int32_t*>(*ends);
    // Entry 0 of the ends is 0 and each further entry is the last point of a contour. With ends 0,
    // 5, 10, contour 0 covers points 1 to 5 and contour 1 points 6 to 10. The last point closes
    // the contour, so a triangle needs four.
    int32_t first = end[contour] + 1, last = end[contour + 1];
    if (last - first + 1 < 4)
        return false;
    const HostEdgeAngle* edges = angles ? reinterpret_cast<const HostEdgeAngle*>(*angles) : nullptr;
    // The angle list may be absent or shorter than the contour; edges beyond it count as kind 0,
    // which is vertical.
    int32_t edgeCount = angles ? MemHandle::GetSize(angles) / int32_t(sizeof(HostEdgeAngle)) : 0;
    Vec3 result;
    bool have = false;
    // Edge k runs from point k to k + 1, so the loop stops before the closing point. The edge
    // angles use the same numbering.
    for (int32_t k = first; k < last; ++k) {
        Vec3 edge(c[k + 1].x - c[k].x, c[k + 1].y - c[k].y, 0);
        if (edge.Length() < shell::kZeroLength)
            continue;
        // The horizontal side to the right of the edge, which is outside for a counter-clockwise
        // contour: an edge along +x gives -y.
        Vec3 side = Normalized(Cross(edge, Vec3(0, 0, 1)));
        int32_t kind = k < edgeCount && edges ? edges[k].kind : 0;
        double angle = k < edgeCount && edges ? edges[k].angle : 0.0;
        // A free angle of 90 degrees is taken as square to the roof plane; the general formula
        // below would make it vertical instead.
        if (kind == 3 && std::fabs(angle - kPi / 2) < shell::kZeroLength)
            kind = 1;
        Vec3 dir;
        switch (kind) {
        case 0: dir = Vec3(0, 0, 1); break;
        case 1: dir = normal; break;
        case 2: dir = Vec3(0, 0, 1); break;
        // The angle is measured from the horizontal on the right-hand side: 60 degrees on an edge
        // along +x gives (0, -0.5, 0.866).
        default: dir = Vec3(side.x * std::cos(angle), side.y * std::cos(angle), std::sin(angle)); break;
        }
        if (dir.Length() < shell::kZeroLength)
            continue;
        // Every later edge is compared with the first usable one. The cross product of parallel
        // directions vanishes, so only differing directions end the search.
        if (!have) {
            result = dir;
            have = true;
        } else if (Cross(result, dir).Length() > shell::kZeroLength) {
            return false;
        }
    }
    if (!have)
        return false;
    *direction = Normalized(result);
    return true;
}

// Prepares a wall record for a polygon of n corners; the points follow through SetPolyWallPoint.
// Storage has n + 2 entries, for the empty point 0 and the closing point, while the stored count
// leaves out point 0. Four corners give 6 entries, a count of 5 and two contour ends.
bool ElemTable::InitPolyWall(RecordIndex i, double height, int32_t n, int32_t arcs) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemWall || n < 3)
        return false;
    AllocPolygonMemo(i, n + 2, 2, arcs);
    HostWall& w = r->elem.wall;
    w.refLine = 0;
    w.form = 2;
    w.height = height;
    w.poly = HostPolyCounts{n + 1, 1, arcs};
    return r->memo[kMemoCoords] && r->memo[kMemoEnds];
}

// Corner k counts from 0 and lands in entry k + 1. InitPolyWall must have run, because the limit
// comes from its point count: with four corners the count is 5 and k may be 0 to 3.
bool ElemTable::SetPolyWallPoint(RecordIndex i, int32_t k, double x, double y) {
    ElemRecord* r = GetRecord(i);
    int32_t points = r->elem.wall.poly.points;
    if (k < 0 || k >= points - 1)
        return false;
    HostHandle coords = r->memo[kMemoCoords];
    SetMemoCoord(coords, k + 1, x, y);
    // The first corner also writes the contour ends and the closing point, so corner 0 has to be
    // set or the contour stays open. For four corners the ends become 0 and 5, and entry 5 repeats
    // entry 1.
    if (k == 0) {
        SetEnd(i, 0, 0);
        SetEnd(i, 1, points);
        SetMemoCoord(coords, 0, 0, 0);
        SetMemoCoord(coords, points, x, y);
    }
    return true;
}

// Corner numbers count from 0 and are moved by one past the empty point. In a wall of four
// corners, an arc on the closing edge is given as 3 to 4 and stored as 4 to 5.
bool ElemTable::SetPolyWallArc(RecordIndex i, int32_t k, int32_t first, int32_t last, double angle) {
    ElemRecord* r = GetRecord(i);
    if (k < 0 || k >= r->elem.wall.poly.arcs)
        return false;
    SetMemoArc(r->memo[kMemoArcs], k, first + 1, last + 1, angle);
    return true;
}

// Keeps the source name only if its bounded copy contains a brace, and then only the part before
// it: "Door{7" becomes "Door". Otherwise the name is built from prefix and number, with 0 asking
// for the running counter. The destination must hold kElemTextSize bytes, since all of them are
// cleared.
void MakeOpeningName(char* destination, const char* prefix, const char* source, int32_t number) {
    ++g_openingNameCounter;
    if (number == 0)
        number = g_openingNameCounter;
    std::memset(destination, 0, kElemTextSize);
    if (source && *source) {
        StrCopyBounded(destination, source, kOpeningNameChars + 1);
        if (char* brace = std::strchr(destination, '{')) {
            *brace = 0;
            return;
        }
    }
    char text[64];
    // Prefix "WiHo" and number 12 give "IfcWiHo-12", 10 characters. Numbers of more than 7 digits
    // lose their tail to the limit of 15.
    std::snprintf(text, sizeof text, "Ifc%s-%d", prefix ? prefix : "", number);
    // Clears again because a source name without a brace has already been copied in, and its tail
    // would show behind a shorter generated name.
    std::memset(destination, 0, kElemTextSize);
    // The name is cut to the record's field on purpose; the field was cleared above, so it stays terminated.
    std::memcpy(destination, text, ::strnlen(text, kOpeningNameChars));
}

// Fills a window or door record. The window part of the record is used for both types. Owner and
// orientation are reset here, so SetOwnerGuid and ShiftOpening belong after this call.
bool ElemTable::InitOpeningRecord(RecordIndex i, const char* name, int16_t layer, double width, double height,
                                  double start, double sill, const double frame[4], uint8_t recordFlag,
                                  int32_t libIndex, OpeningSides sides) {
    ElemRecord* r = GetRecord(i);
    int32_t type = r->elem.header.typeId;
    if (type != kElemWindow && type != kElemDoor)
        return false;
    ++g_openingCounter;
    HostOpening& o = r->elem.window;
    int16_t story = 0;
    StoryLevelOfCache(&story);
    r->elem.header.story = story;
    // Layer 0 means no choice: the layer already in the record stays.
    if (layer)
        r->elem.header.layer = layer;
    o.width = width;
    o.height = height;
    o.sill = sill;
    if (frame)
        std::copy_n(frame, 4, o.frame);
    o.flags[0] = recordFlag;
    // The record stores the middle of the opening, the caller gives its near edge: start 1.0 and
    // width 0.9 give 1.45.
    o.centerPosition = start + width / 2;
    MakeOpeningName(o.openingName, type == kElemWindow ? "WiHo" : "DoHo", name, g_openingCounter);
    o.libIndex = libIndex;
    o.ownerGuid = HostGuid{};
    o.secondGuid = HostGuid{};
    o.orientation[0] = sides.mirrored ? 1 : 0;
    o.orientation[1] = sides.side ? 0 : 1;
    // Equal to the flag before it unless flipSide is set, which inverts it: with side false that
    // flag is 1, and this one is 1 without the flip and 0 with it.
    o.orientation[2] = uint8_t((!sides.side) != sides.flipSide);
    // Parameters already attached to the memo are kept; only a record without them gets the set of
    // its library part.
    if (libIndex > 0 && !r->memo[kMemoParams])
        SetLibPartParams(i, libIndex);
    return true;
}

bool ElemTable::SetOpeningGeometry(RecordIndex i, const double frame[4]) {
    HostElemRecord& e = GetRecord(i)->elem;
    if ((e.header.typeId != kElemWindow && e.header.typeId != kElemDoor) || !frame)
        return false;
    std::copy_n(frame, 4, e.window.frame);
    return true;
}

// Gives the values of memo item k and appends the outline of the polygon it names. The result is
// true once the item exists, even if its polygon cannot be read, so check the number of points
// added. Existing points in the array are not cleared.
bool ElemTable::GetPolygonPoints(RecordIndex i, int32_t k, double values[8], CXPagedArray<Vec3>* points) {
    ElemRecord* r = GetRecord(i);
    int32_t count = GetMemoItemCount(i);
    // The descriptor is refreshed before the index check, so a call with an invalid k still
    // updates count and handle.
    r->desc.wall.itemCount = count;
    r->desc.wall.itemHandle = r->memo[kMemoItems];
    if (k < 0 || k >= count)
        return false;
    const HostMemoItem& item = reinterpret_cast<const HostMemoItem*>(*r->memo[kMemoItems])[k];
    if (values)
        std::copy_n(item.value, 8, values);
    if (!points || item.polygon <= 0)
        return true;
    hostkit::HostPolygonRequest request{};
    request.elemIndex = item.polygon;
    request.elemType = r->elem.header.typeId;
    if (::HostPolygonRequest(&request) != kOk)
        return true;
    if (request.coords && request.ends && request.contours >= 1) {
        const auto* c = reinterpret_cast<const HostCoord*>(*request.coords);
        const auto* ends = reinterpret_cast<const int32_t*>(*request.ends);
        // The arcs of the polygon are in the memo of the element the item names.
        std::vector<HostPolyArc> arcs;
        HostGuid owner = GetElemGuidByIndex(item.polygon, r->elem.header.typeId);
        HostElemMemo memo{};
        if (owner.data1 || owner.data2 || owner.data3) {
            // The arcs are copied out because the memo is disposed of straight afterwards and its
            // handles cannot be used beyond that.
            if (HostGetElemMemo(&owner, &memo) == kOk && memo[kMemoArcs]) {
                const auto* a = reinterpret_cast<const HostPolyArc*>(*memo[kMemoArcs]);
                arcs.assign(a, a + MemHandle::GetSize(memo[kMemoArcs]) / int32_t(sizeof(HostPolyArc)));
            }
            HostDisposeMemo(&memo);
        }
        // Only the first contour is read, since ends[1] is its last point; holes do not reach the
        // caller. The smaller of the two limits protects against ends that run past the point
        // count.
        int32_t last = std::min(ends[1], request.points);
        for (int32_t p = 1; p <= last; ++p) {
            points->Push(Vec3(c[p].x, c[p].y, 0));
            // Arc points are pushed right after the arc's begin point, so they fall between it and
            // the next polygon point and the outline stays in order. Arcs that leave the first
            // contour are skipped.
            for (const HostPolyArc& arc : arcs)
                if (arc.begin == p && arc.end > p && arc.end <= last)
                    math::AppendArcPoints(Vec3(c[p].x, c[p].y, 0), Vec3(c[arc.end].x, c[arc.end].y, 0), arc.angle,
                                          kArcStep, [points](const Vec3& v) { points->Push(v); });
        }
    }
    // Reached also when the contour test above fails, so the handles of a successful request are
    // released either way.
    MemHandle::Kill(&request.coords);
    MemHandle::Kill(&request.ends);
    return true;
}

// Frees the previous element's memo first, so one object can serve for many elements. Pointers
// taken from the old memo end here.
bool ElemGeometryData::Load(const HostGuid& element) {
    Free();
    if (HostGetElemMemo(&element, &memo_) != kOk)
        return false;
    loaded_ = true;
    return true;
}

// The host disposes only of a memo it delivered, hence the loaded flag. Slots still set after
// that, also from a load that failed halfway, are killed one by one.
void ElemGeometryData::Free() {
    if (loaded_)
        HostDisposeMemo(&memo_);
    for (HostHandle& h : memo_.slot)
        if (h)
            MemHandle::Kill(&h);
    loaded_ = false;
}

int32_t ElemGeometryData::CountOf(int slot, int32_t itemSize) const {
    return memo_[slot] ? MemHandle::GetSize(memo_[slot]) / itemSize : 0;
}

// The count leaves out the empty point 0, but k is the raw entry number, so real points run from 1
// to count. With an empty slot n is -1, which rejects every k before the handle is read. The count
// is given even when the result is false, so a null point can be passed to ask for it alone.
bool ElemGeometryData::GetPoint(int32_t k, HostCoord* point, int32_t* count) const {
    int32_t n = CountOf(kMemoCoords, int32_t(sizeof(HostCoord))) - 1; // point 0 is empty
    if (count)
        *count = n < 0 ? 0 : n;
    if (k < 0 || k > n || !point)
        return false;
    *point = reinterpret_cast<const HostCoord*>(*memo_[kMemoCoords])[k];
    return true;
}

// Indexed like GetPoint: ends 0, 5, 10 give a count of 2, and item 2 is 10, the last point of the
// second contour.
bool ElemGeometryData::GetHandleItem(int32_t k, int32_t* item, int32_t* count) const {
    int32_t n = CountOf(kMemoEnds, int32_t(sizeof(int32_t))) - 1; // entry 0 is 0
    if (count)
        *count = n < 0 ? 0 : n;
    if (k < 0 || k > n || !item)
        return false;
    *item = reinterpret_cast<const int32_t*>(*memo_[kMemoEnds])[k];
    return true;
}

// Arcs have no empty first entry, so here k runs from 0 to count - 1, unlike points and ends.
bool ElemGeometryData::GetPair(int32_t k, HostPolyArc* pair, int32_t* count) const {
    int32_t n = CountOf(kMemoArcs, int32_t(sizeof(HostPolyArc)));
    if (count)
        *count = n;
    if (k < 0 || k >= n || !pair)
        return false;
    *pair = reinterpret_cast<const HostPolyArc*>(*memo_[kMemoArcs])[k];
    return true;
}

// Reads one of four edge lists, whose slots kEdgeSlots names. Items are 24 bytes, of which the
// first 16 go out unchanged and the byte after them as the flag.
bool ElemGeometryData::GetEdge(int32_t list, int32_t k, uint8_t value[16], uint8_t* flag, int32_t* count) const {
    constexpr int32_t kEdgeItemSize = 24;
    if (list < 0 || list > 3)
        return false;
    int slot = kEdgeSlots[list];
    int32_t n = CountOf(slot, kEdgeItemSize);
    if (count)
        *count = n;
    if (k < 0 || k >= n)
        return false;
    const uint8_t* item = reinterpret_cast<const uint8_t*>(*memo_[slot]) + size_t(k) * kEdgeItemSize;
    if (value)
        std::memcpy(value, item, 16);
    // The flag is inverted: a zero byte in the item is reported as 1.
    if (flag)
        *flag = item[16] ? 0 : 1;
    return true;
}
