// The fixed extruded parts: their instance parameters written from an extrusion and read back.
#include "libparts/ExtrudedInstance.h"

#include "foundation/CXMessageLog.h"
#include "foundation/ScriptScanner.h"
#include "geometry/CXExtruded.h"
#include "geometry/ProfileOutlines.h"
#include "geometry/SolidOperation.h"
#include "libparts/LibPartConstants.h"
#include "libparts/SteelSections.h"
#include "math/VecMath.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXParamArray.h"
#include "shell/ElemTable.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace libparts {

// Writes an ExtrudedShape into the parameters of an object library part and reads one back from a
// part's parameters or script. Writing goes through GetExtrudedLibPart, which stores placement
// angles, profile sizes, outline rows and cut planes. Reading goes through ExtrudedFromLibPart,
// which picks one of four sources (fixed part, steel section, generated part, one-transform
// script), then applies the element's mirror and adds its own cut planes. Both directions share
// the row codes 0 (point), 700 (end of loop), 900 (arc centre) and 4000 (sweep in degrees), and
// use the frame from Full to convert cut planes.
const char* const kFixedExtrudedParts[7] = {"Ifc2x2_BeamExtruded", "Ifc2x2_ColumnExtruded", "Ifc2x2_MemberExtruded",
                                            "Ifc2x2_PlateExtruded", "Ifc2x2_PileExtruded", "Ifc2x2_OpeningExtruded",
                                            "Ifc2x2_FootingExtruded"};

namespace {

using geo::Cross;
using geo::Dot;
using math::SafeAtan2;

// One cut plane takes five numbers: a point x, y, z on the plane, then the turn about z and the
// tilt about y in degrees. The writer, the CutVector reader and the script reader depend on this
// order.
constexpr int32_t kCutValues = 5;

// The zero vector returned for a degenerate input serves as a signal: callers test the result's
// Length() to refuse a plane or direction that has none.
Vec3 Unit(const Vec3& v) {
    double l = v.Length();
    return l > kDegenerateLength ? v * (1 / l) : Vec3{};
}

// Finds ry and rx so that Rz Ry Rx, as in Rotate, carries the x and z axes onto the given unit
// vectors. The turn about z is left to the caller, who takes it from x. When x is vertical that
// turn has no meaning and counts as 0, so rx alone absorbs the heading: x = (0, 0, 1) with z =
// (-1, 0, 0) gives ry = -90 degrees and rx = 0.
void Angles(const Vec3& x, const Vec3& z, double* ry, double* rx) {
    if (std::fabs(x.x) > kGeoTolerance || std::fabs(x.y) > kGeoTolerance) {
        *ry = SafeAtan2(-x.z, std::sqrt(x.x * x.x + x.y * x.y));
        // With s horizontal and c completing the frame, these are the directions y and z would
        // have at rx = 0. The real z is then -sin(rx) * s + cos(rx) * c, which explains the minus
        // sign below.
        Vec3 s = Unit(Cross(Vec3{0, 0, 1}, x));
        Vec3 c = Cross(x, s);
        *rx = SafeAtan2(-Dot(s, z), Dot(c, z));
    } else if (x.z > 0) {
        *ry = -M_PI / 2;
        *rx = SafeAtan2(-z.y, -z.x);
    } else {
        *ry = M_PI / 2;
        *rx = -SafeAtan2(z.y, z.x);
    }
}

// Rotation Rz(rz) Ry(ry) Rx(rx) applied to a vector.
Vec3 Rotate(double rz, double ry, double rx, const Vec3& v) {
    // The order matters: the turn about x comes first, then y, then z. Rotate(0, pi/2, 0, {1, 0,
    // 0}) gives (0, 0, -1), which is why Angles takes ry from -x.z.
    Vec3 a{v.x, v.y * std::cos(rx) - v.z * std::sin(rx), v.y * std::sin(rx) + v.z * std::cos(rx)};
    Vec3 b{a.x * std::cos(ry) + a.z * std::sin(ry), a.y, -a.x * std::sin(ry) + a.z * std::cos(ry)};
    return Vec3{b.x * std::cos(rz) - b.y * std::sin(rz), b.x * std::sin(rz) + b.y * std::cos(rz), b.z};
}

// The axes and origin of the extrusion's local system in element terms. Local coordinates l become
// x * l.x + y * l.y + z * l.z + o, and dot products with the axes lead back.
struct LocalFrame {
    Vec3 x, y, z, o;
};

// Nests two systems: the extrusion's axes are given in the object system, whose own axes are in
// element terms. refDirection need not be square to the axis, because ex is rebuilt from ey and ez
// and keeps just its perpendicular part. If the two are parallel, ey and ex come out as zero
// vectors, so the frame needs a usable pair.
LocalFrame Full(const ExtrudedShape& s) {
    Vec3 oz = Unit(s.objectZ), ox = Unit(s.objectX), oy = Cross(oz, ox);
    Vec3 ez = Unit(s.axis), ey = Unit(Cross(ez, s.refDirection)), ex = Cross(ey, ez);
    auto obj = [&](const Vec3& v) { return ox * v.x + oy * v.y + oz * v.z; };
    return LocalFrame{obj(ex), obj(ey), obj(ez), obj(s.origin)};
}

bool Set(ElemTable& table, RecordIndex i, const char* name, double value) {
    table.SetLibPartParam(i, name, 1, value, nullptr); // a name the part lacks is skipped
    return true;
}

// The outline of the shape as rows in the extrusion plane.
ProfileRows OutlineRows(const ExtrudedShape& s) {
    // Rows supplied with the shape win over its sizes. Only a rectangle or a circle can be drawn
    // from sizes here; other kinds without rows yield an empty outline, which makes
    // GetExtrudedLibPart fail.
    if (!s.outer.empty())
        return s.outer;
    ProfileRows rows;
    Vec3 d = s.profileDirection.Length() > 0 ? Unit(s.profileDirection) : Vec3{1, 0, 0};
    Vec3 n{-d.y, d.x, 0};
    const Vec3& c = s.profilePosition;
    if (s.profileKind == kProfileRectangle) {
        // Walks the corners counter-clockwise without repeating the first. Width 200 and depth 100
        // about (0, 0) along x give (-100, -50), (100, -50), (100, 50), (-100, 50).
        for (auto [u, v] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            Vec3 p = c + d * (u * s.width / 2) + n * (v * s.profileDepth / 2);
            rows.push_back(ProfileRow{p.x, p.y, 0});
        }
    } else if (s.profileKind == kProfileCircle) {
        // A full circle takes three rows: a start point right of the centre, the centre, and a
        // sweep of 360 degrees. A diameter of 300 about (0, 0) gives (150, 0), (0, 0) and 360.
        rows.push_back(ProfileRow{c.x + s.diameter / 2, c.y, 0});
        rows.push_back(ProfileRow{c.x, c.y, 900});
        rows.push_back(ProfileRow{0, 360, 4000});
    }
    return rows;
}

} // namespace

namespace {

// How a type's centre of gravity is written: half a size, a whole size, zero, or the recogniser's value.
enum class Cog { Half, Whole, Zero, Given };

// Ties a stored type number to its parameter names. The position of a name in sizes is also the
// index of its value in RecognizedProfile::sizes, so reordering the names means changing the slots
// in RecognizeProfile as well.
struct ProfileTypeRow {
    int32_t type;
    std::vector<const char*> sizes;
    Cog cogx;
    // An index into the recognised sizes, read for the Half and Whole rules alone; it is a filler
    // 0 in rows that use Zero or Given.
    int32_t cogxSize; // the size a Half or Whole centre is taken from
    Cog cogy;
    int32_t cogySize;
    bool fixedDirection; // circles lie along (1, 0, 0)
};

// The table is built once and lives until the program ends, so pointers to its rows and name
// arrays may be kept. It has to stay unchanged after construction for that to hold.
const std::vector<ProfileTypeRow>& ProfileTypes() {
    static const std::vector<ProfileTypeRow> rows = {
        {41, {"ws", "ds", "ft", "rr", "wt"}, Cog::Half, 0, Cog::Half, 1, false},
        {42, {"ws", "ds", "wt", "rr", "tr"}, Cog::Given, 0, Cog::Given, 0, false},
        {45, {"ws", "ds", "wt", "ft", "rr", "tr"}, Cog::Whole, 0, Cog::Half, 1, false},
        {44, {"ws", "ds", "wt", "ft", "rr", "tr"}, Cog::Given, 0, Cog::Half, 1, false},
        {40, {"ws", "ds", "wt", "Girth", "rr"}, Cog::Given, 0, Cog::Half, 1, false},
        {43, {"ws", "ds", "wt", "ft", "rr", "tr", "etr"}, Cog::Half, 0, Cog::Given, 0, false},
        {10, {"ws", "ds"}, Cog::Half, 0, Cog::Half, 1, false},
        {11, {"bs", "ds", "wt", "inr", "outr"}, Cog::Half, 0, Cog::Half, 1, false},
        {30, {"BottomXDim", "TopXDim", "TopXOffset", "YDim"}, Cog::Zero, 0, Cog::Zero, 0, false},
        {20, {"ds"}, Cog::Zero, 0, Cog::Zero, 0, true},
        {21, {"ds", "wt"}, Cog::Zero, 0, Cog::Zero, 0, true},
        {22, {"SemiAxis1", "SemiAxis2"}, Cog::Half, 0, Cog::Half, 1, false},
        {51, {"ws", "h", "wt", "tr", "BaseDepth1", "BaseDepth2", "HeadDepth2", "HeadDepth3"}, Cog::Half, 0, Cog::Given, 0,
         false},
        {50, {"BaseWidth2", "HeadWidth", "BaseWidth4", "h", "wt", "tr", "BaseDepth1", "BaseDepth2", "BaseDepth3",
              "HeadDepth2", "HeadDepth3"}, Cog::Half, 0, Cog::Given, 0, false},
    };
    return rows;
}

const ProfileTypeRow* FindProfileType(int32_t type) {
    for (const ProfileTypeRow& row : ProfileTypes())
        if (row.type == type)
            return &row;
    return nullptr;
}

// For type 41 with ws = 200 and ds = 400 both rules are Half, on sizes 0 and 1, giving 100 and
// 200. Type 45 uses Whole for x and so gets the full ws.
double CogValue(Cog rule, int32_t size, double given, const RecognizedProfile& p) {
    switch (rule) {
    case Cog::Half: return p.sizes[size] / 2;
    case Cog::Whole: return p.sizes[size];
    case Cog::Zero: return 0;
    default: return given;
    }
}

} // namespace

// The returned array belongs to the static table and must not be freed. An unknown type gives null
// and, where a count is wanted, 0.
const char* const* ProfileTypeSizeNames(int32_t profileType, int32_t* count) {
    const ProfileTypeRow* row = FindProfileType(profileType);
    if (count)
        *count = row ? int32_t(row->sizes.size()) : 0;
    return row ? row->sizes.data() : nullptr;
}

// Returns false before writing anything when the type has no row in the table; GetExtrudedLibPart
// then falls back on the shape's own kind and sizes. The sizes array has to hold as many values as
// the row has names, up to eleven for type 50.
bool WriteRecognizedProfile(ElemTable& table, RecordIndex i, const RecognizedProfile& profile) {
    const ProfileTypeRow* row = FindProfileType(profile.profileType);
    if (!row)
        return false;
    Set(table, i, "iProfileType", profile.profileType);
    for (size_t k = 0; k < row->sizes.size(); ++k)
        Set(table, i, row->sizes[k], profile.sizes[k]);
    Set(table, i, "cogx", CogValue(row->cogx, row->cogxSize, profile.cogx, profile));
    Set(table, i, "cogy", CogValue(row->cogy, row->cogySize, profile.cogy, profile));
    // A circle looks the same however it is turned, so its stored direction is fixed and prr
    // becomes 0.
    Vec3 direction = row->fixedDirection ? Vec3{1, 0, 0} : profile.direction;
    Set(table, i, "ltpx", profile.position.x);
    Set(table, i, "ltpy", profile.position.y);
    // For a direction without a usable x or y part the angle is set to 0, since atan2 of rounding
    // noise would give an arbitrary turn.
    Set(table, i, "prr", (std::fabs(direction.x) > kGeoTolerance || std::fabs(direction.y) > kGeoTolerance)
                             ? std::atan2(direction.y, direction.x) : 0);
    return true;
}

// Tries the shape tests one after another and stops at the first that fits, so their order decides
// whenever a contour could pass more than one. Sizes go straight into out through z, in the slot
// order of the type's row in ProfileTypes.
bool RecognizeProfile(const geo::CurveEvaluator& profileIn, RecognizedProfile& out) {
    out = RecognizedProfile{};
    geo::CurveEvaluator c = profileIn; // some accessors settle the contour's kind as they test it
    double* z = out.sizes;
    Vec3* at = &out.position;
    Vec3* along = &out.direction;
    double unused = 0;
    Vec3 normal;
    auto found = [&](int32_t type) {
        out.profileType = type;
        return true;
    };
    // The slots are not in argument order on purpose: in the row of type 41 slot 2 is written as
    // ft, slot 3 as rr and slot 4 as wt.
    if (c.GetIShapeParams(&z[0], &z[1], &z[4], &z[2], &z[3], at, along))
        return found(41);
    if (c.GetLShapeParams(&z[0], &z[1], &z[2], &z[3], &z[4], &unused, &out.cogx, &out.cogy, at, along))
        return found(42);
    if (c.GetZShapeParams(&z[0], &z[1], &z[2], &z[3], &z[4], &z[5], at, along))
        return found(45);
    if (c.GetUShapeParams(&z[0], &z[1], &z[2], &z[3], &z[4], &z[5], &unused, &out.cogx, at, along))
        return found(44);
    if (c.GetCShapeParams(&z[0], &z[1], &z[2], &z[3], &z[4], &out.cogx, at, along))
        return found(40);
    if (c.GetTShapeParams(&z[0], &z[1], &z[2], &z[3], &z[4], &z[5], &z[6], &unused, &unused, &out.cogy, at, along))
        return found(43);
    if (c.GetRectangleParams(&z[0], &z[1], at, &normal, along))
        return found(kProfileTypeRectangle);
    if (c.GetRectangleHollowParams(&z[0], &z[1], &z[2], &z[3], &z[4], at, &normal, along))
        return found(11);
    // Slots 3 and 2 are swapped because the row of type 30 lists TopXOffset before YDim.
    if (c.GetTrapeziumParams(&z[0], &z[1], &z[3], &z[2], at, along))
        return found(30);
    // This test reports no direction, so the x axis is put in; the hollow circle below replaces
    // its reported one for the same result.
    if (c.GetCircleParams(&z[0], at)) {
        out.direction = Vec3{1, 0, 0};
        return found(kProfileTypeCircle);
    }
    if (c.GetCircleHollowParams(&z[0], &z[1], at, &normal, along)) {
        out.direction = Vec3{1, 0, 0};
        return found(21);
    }
    if (c.GetEllipseParams(&z[0], &z[1], at, &normal, along))
        return found(22);
    if (c.GetCraneRailFParams(&z[0], &z[1], &z[2], &z[3], &z[4], &z[5], &z[6], &z[7], &out.cogy, at, along))
        return found(51);
    if (c.GetCraneRailAParams(&z[0], &z[3], &z[1], &z[4], &z[5], &z[2], &z[6], &z[7], &z[8], &z[9], &z[10], &out.cogy,
                              at, along))
        return found(50);
    // The tests write through pointers into out, so the record is reset to keep values of a failed
    // attempt from passing for a result.
    out = RecognizedProfile{};
    return false;
}

// Maps stored type numbers to profile kinds. A number outside the list, 0 included, counts as an
// arbitrary profile, whose outline has to come from rows.
int32_t ProfileKindOfType(int32_t profileType) {
    static const std::pair<int32_t, int32_t> kinds[] = {
        {40, kProfileC},       {41, kProfileI},         {42, kProfileL},         {44, kProfileU},
        {43, kProfileT},       {45, kProfileZ},         {22, kProfileEllipse},   {20, kProfileCircle},
        {21, kProfileHollowCircle}, {30, kProfileTrapezium}, {50, kProfileRailA}, {51, kProfileRailF},
        {10, kProfileRectangle}, {11, kProfileHollowRectangle}};
    for (const auto& [type, kind] : kinds)
        if (type == profileType)
            return kind;
    return kProfileArbitrary;
}

bool IsFixedExtrudedPart(const char* name, bool forExport) {
    if (!name)
        return false;
    // With forExport the loop ends before the last name, so Ifc2x2_FootingExtruded is accepted
    // only when the flag is false. The order of kFixedExtrudedParts therefore matters.
    for (int k = 0; k < (forExport ? 6 : 7); ++k)
        if (std::strcmp(name, kFixedExtrudedParts[k]) == 0)
            return true;
    return false;
}

// Makes record i an object of the named part and fills its parameters from the shape. The part's
// parameters are loaded first, because Set addresses them by name. Failures found later, such as
// an empty outline or too many rows, return false with the record already changed, so the caller
// must not use it then.
bool GetExtrudedLibPart(const ExtrudedShape& shape, ElemTable& table, RecordIndex i, const char* partName) {
    // CutVector is given a fixed size for kMaxExtrudedCutPlanes planes, so a larger number is
    // refused before the record is touched.
    if (int32_t(shape.cutPlanes.size()) > kMaxExtrudedCutPlanes) {
        gMessageLog.Append("\nGetExtrudedLibPart return false;").EndLine();
        return false;
    }
    table.SetTypeId(i, hostkit::kElemObject);
    table.SetElemType(i, hostkit::kElemObject, false);
    int32_t index = FindLibPartForElemType(hostkit::kElemObject, partName);
    if (index <= 0)
        return false;
    table.SetLibIndex(i, index);
    table.SetLibPartParams(i, index);
    LocalFrame full = Full(shape);
    double ry = 0, rx = 0;
    // Just two angles are stored for the object system. The reader rebuilds objectX as (cos ry, 0,
    // -sin ry), so a heading of objectX in the xy plane is not carried by these parameters.
    Angles(Unit(shape.objectX), Unit(shape.objectZ), &ry, &rx);
    Set(table, i, "rx", rx);
    Set(table, i, "ry", ry);
    Vec3 ez = Unit(shape.axis), ey = Unit(Cross(ez, shape.refDirection)), ex = Cross(ey, ez);
    double ery = 0, erx = 0;
    Angles(ex, ez, &ery, &erx);
    // The third angle Angles leaves out. It is 0 for a vertical ex, matching the assumption behind
    // that case's rx.
    double erz = (std::fabs(ex.x) > kGeoTolerance || std::fabs(ex.y) > kGeoTolerance) ? SafeAtan2(ex.y, ex.x) : 0;
    Set(table, i, "expx", shape.origin.x);
    Set(table, i, "expy", shape.origin.y);
    Set(table, i, "expz", shape.origin.z);
    Set(table, i, "exrx", erx);
    Set(table, i, "exry", ery);
    Set(table, i, "exrz", erz);
    // The extrusion is stored as one vector, length included: direction (0, 0, 1) with depth 3
    // gives exx = 0, exy = 0, exz = 3. ZZYZX receives the z part alone, and the reader falls back
    // on it when the vector is zero.
    Vec3 v = Unit(shape.direction) * shape.depth;
    Set(table, i, "exx", v.x);
    Set(table, i, "exy", v.y);
    Set(table, i, "exz", v.z);
    Set(table, i, "ZZYZX", v.z);
    int32_t type = kProfileTypeNone;
    // Recognised sizes take precedence over profileKind. In that case type keeps its none value,
    // and the blocks guarded by !recognized must be skipped or they would overwrite what was just
    // written.
    bool recognized = WriteRecognizedProfile(table, i, shape.recognized);
    if (recognized) {
        // Every size of the recognised type is written above, with its position and direction.
    } else if (shape.profileKind == kProfileI) {
        type = kProfileTypeI;
        Set(table, i, "ws", shape.width);
        Set(table, i, "ds", shape.profileDepth);
        Set(table, i, "ft", shape.flangeThickness);
        Set(table, i, "rr", shape.filletRadius);
        Set(table, i, "wt", shape.webThickness);
        Set(table, i, "cogx", shape.width / 2);
        Set(table, i, "cogy", shape.profileDepth / 2);
    } else if (shape.profileKind == kProfileRectangle) {
        type = kProfileTypeRectangle;
        Set(table, i, "ws", shape.width);
        Set(table, i, "ds", shape.profileDepth);
        Set(table, i, "cogx", shape.width / 2);
        Set(table, i, "cogy", shape.profileDepth / 2);
    } else if (shape.profileKind == kProfileCircle) {
        type = kProfileTypeCircle;
        Set(table, i, "ds", shape.diameter);
        Set(table, i, "cogx", 0);
        Set(table, i, "cogy", 0);
    }
    if (!recognized)
        Set(table, i, "iProfileType", type);
    bool parametric = type != kProfileTypeNone;
    // An arbitrary profile has its placement already in its rows, so position 0 and the x
    // direction are written; a circle needs no direction.
    Vec3 direction = parametric && shape.profileKind != kProfileCircle ? shape.profileDirection : Vec3{1, 0, 0};
    if (!recognized) {
        Set(table, i, "ltpx", parametric ? shape.profilePosition.x : 0);
        Set(table, i, "ltpy", parametric ? shape.profilePosition.y : 0);
        Set(table, i, "prr", (std::fabs(direction.x) > kGeoTolerance || std::fabs(direction.y) > kGeoTolerance)
                                 ? std::atan2(direction.y, direction.x) : 0);
    }
    // Along the extrusion, cut polygons are holes of the profile; others are not represented.
    Vec3 mapped = Unit(full.x * shape.direction.x + full.y * shape.direction.y + full.z * shape.direction.z);
    // The length of the cross product is the sine of the angle between the directions, so a
    // polygon running against the extrusion counts as along it too. One oblique polygon is enough
    // to leave out the whole set. A polygon with no direction does not count against it.
    bool along = true;
    for (const ExtrusionCutPolygon& p : shape.cutPolygons)
        if (p.direction.Length() > kGeoTolerance && Cross(Unit(p.direction), mapped).Length() > kGeoTolerance)
            along = false;
    ProfileRows rows = OutlineRows(shape);
    if (rows.empty())
        return false;
    std::vector<ProfileRows> holes = shape.holes;
    if (along)
        for (const ExtrusionCutPolygon& p : shape.cutPolygons)
            holes.push_back(p.rows);
    // Separators stand before each hole and once after the last. An outline of 4 rows with one
    // hole of 4 rows gives 4 + 1 + 4 + 1 = 10 rows; without holes there is no separator at all.
    for (const ProfileRows& hole : holes) {
        rows.push_back(ProfileRow{0, 0, 700});
        rows.insert(rows.end(), hole.begin(), hole.end());
    }
    if (!holes.empty())
        rows.push_back(ProfileRow{0, 0, 700});
    // The arrays have kProfileRowsMax rows, and the test leaves at least one of them unused.
    if (int32_t(rows.size()) >= kProfileRowsMax)
        return false;
    CXParamArray profile, status, cuts;
    profile.Set("Profile", false, kProfileRowsMax, 2);
    status.Set("PStatus", false, kProfileRowsMax, 1);
    for (size_t r = 0; r < rows.size(); ++r) {
        // In a sweep row y carries the angle and x has no meaning, so x is written as 0.
        profile.SetValue(int32_t(r), 0, rows[r].status == 4000 ? 0 : rows[r].x);
        profile.SetValue(int32_t(r), 1, rows[r].y);
        status.SetValue(int32_t(r), 0, rows[r].status);
    }
    table.SetLibPartParamArray(i, profile);
    table.SetLibPartParamArray(i, status);
    // The arrays keep their full size, so this count tells the reader how many rows belong to the
    // outline.
    Set(table, i, "ProfileNr", double(rows.size()));
    Set(table, i, "CutNr", double(shape.cutPlanes.size()));
    if (!shape.cutPlanes.empty()) {
        cuts.Set("CutVector", false, kMaxExtrudedCutPlanes * kCutValues, 1);
        int32_t k = 0;
        for (const ExtrusionCutPlane& plane : shape.cutPlanes) {
            Vec3 n = Unit(plane.normal);
            if (n.Length() == 0)
                return false;
            // Dot products with the frame's axes turn the normal from element terms into the local
            // system, where the part applies its cuts.
            Vec3 ln{Dot(n, full.x), Dot(n, full.y), Dot(n, full.z)};
            // A plane is n . p = distance. With p = local point + origin offset, the local
            // distance shrinks by n . o: distance 7, normal (0, 0, 1) and origin z = 5 leave 2.
            double d = plane.distance - Dot(n, full.o);
            double a = (std::fabs(ln.x) > kGeoTolerance || std::fabs(ln.y) > kGeoTolerance) ? std::atan2(ln.y, ln.x) : 0;
            double b = std::atan2(std::sqrt(ln.x * ln.x + ln.y * ln.y), ln.z);
            // The point stored is the foot of the perpendicular from the local origin. In an
            // unturned frame the normal (1, 0, 0) at distance 500 gives 500, 0, 0, 0, 90.
            for (double value : {ln.x * d, ln.y * d, ln.z * d, a * kRadToDeg, b * kRadToDeg})
                cuts.SetValue(k++, 0, value);
        }
        table.SetLibPartParamArray(i, cuts);
    }
    return true;
}

bool GetExtrudedLibPart(const ExtrudedShape& shape, const geo::CurveEvaluator& profile, ElemTable& table, RecordIndex i,
                        const char* partName) {
    ExtrudedShape recognised = shape;
    // The result can be ignored: a failed recognition leaves a reset record, and the write then
    // goes by the shape's own kind.
    RecognizeProfile(profile, recognised.recognized);
    return GetExtrudedLibPart(recognised, table, i, partName);
}

// Appends to planes and leaves earlier entries alone. A count that is no multiple of five is
// refused; a count of 0 is fine even with a null pointer.
bool ReadCutPlanesFromValues(const double* values, int32_t count, std::vector<ExtrusionCutPlane>& planes) {
    if (count % kCutValues != 0 || (count > 0 && !values))
        return false;
    for (int32_t k = 0; k < count; k += kCutValues) {
        double a = values[k + 3] / kRadToDeg, b = values[k + 4] / kRadToDeg;
        // Undoes the writer's angles. The values 500, 0, 0, 0, 90 give the normal (1, 0, 0) up to
        // rounding, and the dot product with the point restores the distance 500.
        Vec3 n{std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b)};
        planes.push_back(ExtrusionCutPlane{n, Dot(n, Vec3{values[k], values[k + 1], values[k + 2]})});
    }
    return true;
}

// Turns a contour into rows in its own coordinates. An arc that leads to point i replaces that
// point by a centre row and a sweep row, the end point being implied. Where no centre can be
// found, the point is written as a plain corner.
ProfileRows ContourRows(const geo::CurveEvaluator& contour) {
    ProfileRows rows;
    for (int32_t i = 0; i < contour.Points.GetCount(); ++i) {
        const Vec3& p = contour.Points.At(i);
        const geo::CurveArc* arc = nullptr;
        // Point 0 has no predecessor and is written plain. An arc may be stored in either sense,
        // so both pairings of i - 1 and i are accepted.
        for (int32_t a = 0; a < contour.Arcs.GetCount() && i > 0; ++a) {
            const geo::CurveArc& candidate = contour.Arcs.At(a);
            if ((candidate.From == i - 1 && candidate.To == i) || (candidate.From == i && candidate.To == i - 1))
                arc = &candidate;
        }
        Vec3 centre;
        if (arc) {
            // An arc stored from i to i - 1 is walked backwards here, so its angle changes sign:
            // 90 degrees becomes -90.
            const double sweep = arc->To == i ? arc->Angle : -arc->Angle;
            if (math::ArcCenter(contour.Points.At(i - 1), p, sweep, centre)) {
                rows.push_back({centre.x, centre.y, 900});
                rows.push_back({0, sweep * kRadToDeg, 4000});
                continue;
            }
        }
        rows.push_back({p.x, p.y, 0});
    }
    return rows;
}

// Splits stored rows into loops at the 700 separators: the first loop becomes the outline, later
// ones holes. Neither output is cleared here, so outline has to arrive empty or the first loop
// would be filed as a hole. It returns false on an unknown status, a centre and sweep out of turn,
// or a loop with too few points.
bool ReadProfileFromRows(const ProfileRows& rows, ProfileRows& outline, std::vector<ProfileRows>& holes) {
    ProfileRows loop;
    bool centre = false;
    size_t points = 0;
    // Ends the current loop. A separator with no points before it fails, so two in a row are an
    // error, while a separator after the last loop is accepted.
    auto close = [&]() {
        if (points <= 2)
            return false;
        if (outline.empty())
            outline = loop;
        else
            holes.push_back(loop);
        loop.clear();
        points = 0;
        centre = false;
        return true;
    };
    for (const ProfileRow& r : rows) {
        // Status codes are grouped by hundreds: 700 gives 7, 900 gives 9 and 4000 to 4099 give 40.
        // The half keeps a whole number from slipping into the group below.
        int32_t cls = int32_t((r.status + 0.5) / 100);
        if (cls == 7) {
            if (!close())
                return false;
        } else if (cls == 9) {
            if (centre)
                return false;
            centre = true;
            loop.push_back(r);
        } else if (cls == 40) {
            if (!centre)
                return false;
            centre = false;
            loop.push_back(r);
            // This lets a circle pass the test for more than two points: its start point counts 1
            // and its sweep 2, making 3.
            points += 2; // an arc adds its end point and stands for the points along it
        } else if (cls == 0) {
            loop.push_back(r);
            ++points;
        } else {
            return false;
        }
    }
    if (!loop.empty())
        return close();
    return !outline.empty();
}

// Returns true on every path, a script without the section included; what was found shows in
// planes alone, to which it appends.
bool ReadCutPlanesFromScript(const char* script, std::vector<ExtrusionCutPlane>& planes) {
    const char* section = script ? std::strstr(script, "!CUTPLANES") : nullptr;
    if (!section)
        return true;
    uint32_t pos = uint32_t(section - script);
    CXString word;
    for (;;) {
        // ADD x, y, z / ROTZ a / ROTY b / CUTPLANE / DEL 3
        uint32_t at = pos;
        double x = 0, y = 0, z = 0, a = 0, b = 0;
        int32_t count = 0;
        auto keyword = [&](const char* expected) {
            return ScriptScanner::SkipBlanks(script, at) && ScriptScanner::ReadIdentifier(script, at, word, true) &&
                   std::strcmp(word.GetText(), expected) == 0;
        };
        if (!keyword("ADD"))
            return true; // the section ends at the first token that is not ADD
        if (!ScriptScanner::SkipBlanks(script, at) || !ScriptScanner::ReadReal(script, at, x) ||
            !ScriptScanner::SkipComma(script, at) || !ScriptScanner::ReadReal(script, at, y) ||
            !ScriptScanner::SkipComma(script, at) || !ScriptScanner::ReadReal(script, at, z) || !keyword("ROTZ") ||
            !ScriptScanner::SkipBlanks(script, at) || !ScriptScanner::ReadReal(script, at, a) || !keyword("ROTY") ||
            !ScriptScanner::SkipBlanks(script, at) || !ScriptScanner::ReadReal(script, at, b) ||
            !keyword("CUTPLANE") || !keyword("DEL") || !ScriptScanner::SkipBlanks(script, at) ||
            !ScriptScanner::ReadInteger(script, at, count) || count != 3)
            return true; // a malformed block ends the reading; the planes read so far stay
        // The block's numbers have the order of CutVector, so the same decoder serves both. ADD
        // 500, 0, 0 with ROTZ 0 and ROTY 90 gives the normal (1, 0, 0) at distance 500.
        double values[kCutValues] = {x, y, z, a, b};
        ReadCutPlanesFromValues(values, kCutValues, planes);
        pos = at;
    }
}

namespace {

using ScriptScanner::ReadInteger;
using ScriptScanner::ReadReal;
using ScriptScanner::SkipBlanks;
using ScriptScanner::SkipComma;

// "," x "," y "," status.
bool ReadScriptRow(const char* script, uint32_t& pos, ProfileRow& row) {
    // A row starts with its separating comma, so a list ends where no comma follows. The position
    // may have moved when the read fails, so callers that want to go on from there pass a copy.
    return SkipComma(script, pos) && SkipBlanks(script, pos) && ReadReal(script, pos, row.x) &&
           SkipComma(script, pos) && SkipBlanks(script, pos) && ReadReal(script, pos, row.y) &&
           SkipComma(script, pos) && SkipBlanks(script, pos) && ReadInteger(script, pos, row.status);
}

bool ScriptKeyword(const char* script, uint32_t& pos, const char* expected) {
    CXString word;
    return SkipBlanks(script, pos) && ScriptScanner::ReadIdentifier(script, pos, word, true) &&
           std::strcmp(word.GetText(), expected) == 0;
}

// Closes a loop of rows: the first point is repeated when the last one differs from it.
void CloseLoop(ProfileRows& loop) {
    // Rows with status 0 alone are compared, since a centre or sweep row holds no corner. A loop
    // that ends in an arc is left as it is, because the arc implies its end point. The corners (0,
    // 0), (100, 0), (100, 50) gain a fourth row (0, 0).
    const ProfileRow* first = nullptr;
    const ProfileRow* last = nullptr;
    for (const ProfileRow& r : loop)
        if (r.status == 0) {
            first = first ? first : &r;
            last = &r;
        }
    if (first && last && loop.back().status == 0 &&
        std::hypot(last->x - first->x, last->y - first->y) > kGeoTolerance)
        loop.push_back(*first);
}

} // namespace

// Reads the rows of the EXTRUDE statement after the section mark. The statement has to match in
// full, with EXX, EXY, EXZ as its vector and the exact mask text. The outputs are cleared once
// this has matched, so an earlier failure leaves them untouched.
bool ReadProfileFromScript(const char* script, ProfileRows& outline, std::vector<ProfileRows>& holes) {
    const char* section = script ? std::strstr(script, "!PROFILE SHAPE") : nullptr;
    if (!section)
        return false;
    uint32_t pos = uint32_t(section - script);
    // The count has to be readable but does not limit the rows; they run until a read fails.
    int32_t count = 0;
    CXString mask;
    if (!ScriptKeyword(script, pos, "EXTRUDE") || !SkipBlanks(script, pos) || !ReadInteger(script, pos, count) ||
        !SkipComma(script, pos) || !ScriptKeyword(script, pos, "EXX") || !SkipComma(script, pos) ||
        !ScriptKeyword(script, pos, "EXY") || !SkipComma(script, pos) || !ScriptKeyword(script, pos, "EXZ") ||
        !SkipComma(script, pos) || !ScriptScanner::ReadWord(script, pos, mask, true) ||
        std::strcmp(mask.GetText(), "1+2+4+16+32") != 0)
        return false;
    outline.clear();
    holes.clear();
    ProfileRows loop;
    int32_t points = 0, total = 0;
    // Unlike the closing step of ReadProfileFromRows, this one accepts an empty loop, so a
    // trailing separator followed by the final call does no harm.
    auto close = [&]() {
        if (loop.empty())
            return true;
        if (points < 3)
            return false;
        CloseLoop(loop);
        (outline.empty() ? outline : holes.emplace_back()) = loop;
        // Counted before CloseLoop may add a row. The total over all loops has to exceed 3, so a
        // lone triangle passes only when the script repeats its first point.
        total += points;
        loop.clear();
        points = 0;
        return true;
    };
    for (;;) {
        ProfileRow row;
        uint32_t at = pos;
        if (!ReadScriptRow(script, at, row))
            break; // the end of the rows acts as a final separator
        pos = at;
        if (row.status == 700) {
            if (!close())
                return false;
        } else if (row.status >= 900 && row.status <= 999) {
            ProfileRow arc;
            if (points == 0 || !ReadScriptRow(script, pos, arc) || arc.status != 4000)
                return false; // a centre needs a point before it and its arc after it
            // Statuses from 900 to 999 are stored as plain 900 and the sweep row's x as 0, so
            // later code meets one form of each.
            loop.push_back(ProfileRow{row.x, row.y, 900});
            loop.push_back(ProfileRow{0, arc.y, 4000});
            ++points;
        } else {
            loop.push_back(ProfileRow{row.x, row.y, 0}); // any other status, 4000 included, is a plain point
            ++points;
        }
    }
    return close() && total > 3;
}

// Reads CUTPOLYA blocks until another word appears. Unlike the cut plane reader it fails on a
// malformed block, and polygons read before it stay in the list, so the caller should read into a
// list of its own.
bool ReadCutPolygonsFromScript(const char* script, std::vector<ExtrusionCutPolygon>& polygons) {
    const char* section = script ? std::strstr(script, "!CUTPOLYGONS") : nullptr;
    if (!section)
        return true;
    uint32_t pos = uint32_t(section - script);
    for (;;) {
        uint32_t at = pos;
        int32_t n = 0, flags = 0;
        double offset = 0;
        if (!ScriptKeyword(script, at, "CUTPOLYA"))
            return true;
        // flags and offset are parsed to get past them; their values go no further.
        if (!SkipBlanks(script, at) || !ReadInteger(script, at, n) || !SkipComma(script, at) ||
            !SkipBlanks(script, at) || !ReadInteger(script, at, flags) || !SkipComma(script, at) ||
            !SkipBlanks(script, at) || !ReadReal(script, at, offset) || n < 0)
            return false;
        ProfileRows loop;
        int32_t points = 0;
        for (int32_t k = 0; k < n; ++k) {
            ProfileRow row;
            if (!ReadScriptRow(script, at, row))
                return false;
            if (row.status >= 900 && row.status <= 979) {
                ProfileRow arc;
                if (!ReadScriptRow(script, at, arc) || arc.status < 4000 || arc.status > 4079)
                    return false;
                ++k; // the centre and its arc are two of the n rows
                loop.push_back(ProfileRow{row.x, row.y, 900});
                loop.push_back(ProfileRow{0, arc.y, 4000});
            } else {
                loop.push_back(ProfileRow{row.x, row.y, 0});
            }
            // A centre with its sweep counts as one point, though it uses up two of the n rows.
            ++points;
        }
        Vec3 d;
        if (!SkipComma(script, at) || !SkipBlanks(script, at) || !ReadReal(script, at, d.x) ||
            !SkipComma(script, at) || !SkipBlanks(script, at) || !ReadReal(script, at, d.y) ||
            !SkipComma(script, at) || !SkipBlanks(script, at) || !ReadReal(script, at, d.z))
            return false;
        // The test is written in the negative so that a length that is not a number is refused as
        // well.
        if (!(d.Length() >= kGeoTolerance) || !std::isfinite(d.Length()))
            return false; // no direction, or none that a unit vector can be made of
        // A polygon of one or two points encloses nothing and is passed over, while reading goes
        // on behind it.
        if (points > 2) {
            CloseLoop(loop);
            polygons.push_back(ExtrusionCutPolygon{loop, Unit(d)});
        }
        pos = at;
    }
}

namespace {

// Section sizes that a part keeps as real numbers are in the IFC length unit (millimetres with the default
// factor); those of the shape families and hollow sections are brought into model units. Lengths (type 2) are in
// model units already; crane rails, circles, rectangles, ellipses and trapezia take their values as stored.
void SectionSizesInModelUnits(int32_t profileKind, const std::map<std::string, int32_t>& types,
                              std::map<std::string, double>& values) {
    switch (profileKind) {
    case kProfileC: case kProfileI: case kProfileL: case kProfileU: case kProfileT: case kProfileZ:
    case kProfileHollowCircle: case kProfileHollowRectangle: case kProfileTSInt: case kProfileTSUS: case kProfileP:
        break;
    default:
        return;
    }
    // The factor is a divisor below, so zero, negative and non-finite values leave the sizes as
    // they are.
    const double factor = GetUnitFactors().length;
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    static const char* const kSizes[] = {"ws", "ds", "wt", "ft", "rr", "tr", "etr", "Girth", "bs", "cogx", "cogy"};
    for (const char* name : kSizes) {
        auto type = types.find(name);
        auto value = values.find(name);
        // The stored type decides size by size. With a factor of 1000 a ws of 200 kept as a real
        // number becomes 0.2, while a ws kept as a length stays.
        if (type != types.end() && type->second == kParamReal && value != values.end())
            value->second /= factor;
    }
}

// Lengths and extrusion of a steel part without extrusion vector, and its turn about the profile axis.
void ApplySteelDefaults(const SteelSection& steel, std::map<std::string, double>& values, const std::string& rotAxis) {
    auto get = [&](const char* name) { auto it = values.find(name); return it == values.end() ? 0.0 : it->second; };
    // An exz of 0, or none at all, is taken as a part without an extrusion vector. A vector that
    // is present is kept, along with its angles.
    if (get("exz") == 0) {
        bool lying = steel.placement != SteelPlacement::Standing;
        values["exz"] = steel.placement == SteelPlacement::SecondFamilyBeam ? get("A") : get("ZZYZX");
        if (lying) {
            // These two quarter turns lay the extrusion down: Rotate sends the local z axis to the
            // element's x axis and the local x axis to y.
            values["exrz"] = M_PI / 2;
            values["exrx"] = M_PI / 2;
        }
    }
    // This has to follow the defaults, because the cross-section cases subtract from exrx. A lying
    // part with ang = 30 degrees ends at 90 - 30 = 60, whereas Along axis replaces rx outright.
    double turn = get("ang");
    if (rotAxis == "Along axis")
        values["rx"] = -turn;
    else if (rotAxis == "Along cross-section bottom line" || rotAxis == "Along cross-section")
        values["exrx"] = get("exrx") - turn;
}

} // namespace

namespace {

Vec3 MirroredX(const Vec3& v) { return Vec3{-v.x, v.y, v.z}; }

// Tells sweep rows from rows that hold a position. Mirroring and moving need the distinction,
// since y is an angle in the one and a coordinate in the other.
bool IsArcRow(const ProfileRow& row) { return int32_t((row.status + 0.5) / 100) == 40; }

// Rows mirrored in their plane's x = 0: points and centres change sides, arcs turn the other way.
void MirrorRows(ProfileRows& rows) {
    for (ProfileRow& r : rows) {
        if (IsArcRow(r))
            r.y = -r.y;
        else
            r.x = -r.x;
    }
}

// Kinds whose outline is symmetric about both of its own axes: the mirror image is the same kind turned. A
// composite profile stays one: its parts are mirrored each.
bool KeepsKindMirrored(int32_t kind) {
    switch (kind) {
    case kProfileI: case kProfileEllipse: case kProfileCircle: case kProfileHollowCircle: case kProfileRectangle:
    case kProfileHollowRectangle: case kProfileTSInt: case kProfileTSUS: case kProfileP: case kProfileComposite:
        return true;
    default:
        return false;
    }
}

} // namespace

// Reflects the shape in the element's plane x = 0 while keeping its systems right-handed. The x
// vectors objectX and refDirection are negated again after mirroring: an objectX of (1, 0, 0)
// stays (1, 0, 0). The reflection this leaves over is taken up by the rows, profile position and
// direction. Plane distances need no change, because the mirror plane passes through the origin.
void MirrorInPlane(ExtrudedShape& s) {
    // With M the mirror x -> -x: M O E = (M O M)(M E M) M, where M O M and M E M are rotations again and the
    // last M acts in the extrusion's own system.
    s.objectX = MirroredX(s.objectX) * -1.0;
    s.objectZ = MirroredX(s.objectZ);
    s.origin = MirroredX(s.origin);
    s.axis = MirroredX(s.axis);
    s.refDirection = MirroredX(s.refDirection) * -1.0;
    s.direction = MirroredX(s.direction);
    MirrorRows(s.outer);
    for (ProfileRows& rows : s.holes)
        MirrorRows(rows);
    for (ProfileRows& rows : s.subProfiles)
        MirrorRows(rows);
    s.profilePosition = MirroredX(s.profilePosition);
    s.profileDirection = MirroredX(s.profileDirection);
    // An L, for instance, turns into its opposite hand, which its sizes cannot express. It goes on
    // as an arbitrary profile, with the mirrored rows as its outline.
    if (!KeepsKindMirrored(s.profileKind))
        s.profileKind = kProfileArbitrary;
    // The recognised sizes and direction describe the shape before mirroring, and a later write
    // would prefer them to the mirrored rows.
    s.recognized = RecognizedProfile{};
    // Cut planes and cut polygons are in element terms.
    for (ExtrusionCutPlane& plane : s.cutPlanes)
        plane.normal = MirroredX(plane.normal);
    for (ExtrusionCutPolygon& polygon : s.cutPolygons) {
        MirrorRows(polygon.rows);
        polygon.direction = MirroredX(polygon.direction);
    }
}

// Reads the script's cut polygons, given in the extrusion's local system, and appends them in
// element terms. The shape's placement fields must be set first, as Full is built from them.
bool ReadScriptCutPolygons(const char* script, ExtrudedShape& shape) {
    std::vector<ExtrusionCutPolygon> local;
    if (!ReadCutPolygonsFromScript(script, local))
        return false;
    const LocalFrame full = Full(shape);
    auto apply = [&](const Vec3& l) { return full.x * l.x + full.y * l.y + full.z * l.z; };
    for (ExtrusionCutPolygon& polygon : local) {
        const Vec3 direction = Unit(apply(polygon.direction));
        if (direction.Length() == 0)
            return false;
        for (ProfileRow& r : polygon.rows) {
            if (IsArcRow(r))
                continue;
            Vec3 p = apply(Vec3{r.x, r.y, 0}) + full.o;
            // Slides the point along the cut direction into the plane z = 0, since a row has no z.
            // With direction (0.6, 0, 0.8) the point (100, 0, 300) moves back by 375 to (-125, 0,
            // 0). A direction parallel to that plane never meets it, so the point keeps its x and
            // y.
            if (std::fabs(direction.z) > kGeoTolerance)
                p = p - direction * (p.z / direction.z);
            r.x = p.x;
            r.y = p.y;
        }
        polygon.direction = direction;
        shape.cutPolygons.push_back(polygon);
    }
    return true;
}

namespace {

constexpr int32_t kSectionFillType = 10; // the host's parameter type of a fill

// The host type each parameter of the extrusion is read with. A parameter of one of these names but of another
// type means something else to its part and is passed over. The fixed parts' ws and ds are lengths; the
// profile readers of the other parts take them as lengths or as real numbers in the IFC unit.
struct ExtrusionParam {
    const char* name;
    int32_t type;
};
constexpr ExtrusionParam kExtrusionParams[] = {
    {"A", kParamLength},        {"rx", kParamAngle},          {"ry", kParamAngle},      {"ZZYZX", kParamLength},
    {"expx", kParamLength},     {"expy", kParamLength},       {"expz", kParamLength},   {"ang", kParamAngle},
    {"yk_rot_axis", kParamText}, {"exrz", kParamAngle},       {"exry", kParamAngle},    {"exrx", kParamAngle},
    {"prpx", kParamLength},     {"prpy", kParamLength},       {"prr", kParamAngle},     {"exx", kParamLength},
    {"exy", kParamLength},      {"exz", kParamLength},        {"iProfileType", kParamInteger},
    {"ProfileNr", kParamInteger}, {"Profile", kParamReal},    {"PStatus", kParamInteger},
    {"CutNr", kParamInteger},   {"CutVector", kParamReal},    {"SectFill", kSectionFillType}};

bool ParamTypeFits(const char* name, int32_t type, bool fixedPart) {
    // For the fixed parts the sizes ws and ds count as lengths only. In other parts a name outside
    // the table is accepted with whatever type it has.
    if (fixedPart && (std::strcmp(name, "ws") == 0 || std::strcmp(name, "ds") == 0))
        return type == kParamLength;
    for (const ExtrusionParam& p : kExtrusionParams)
        if (std::strcmp(p.name, name) == 0)
            return p.type == type;
    return true;
}

// Declared ahead because ExtrudedFromLibPart, defined first, calls it.
bool ExtrudedFromPartParams(ElemTable& table, RecordIndex i, ExtrudedShape& out);

// Solid element operations act on the element: its body is no longer the part's extrusion.
bool HasSolidOperations(ElemTable& table, RecordIndex i) {
    const ElemRecord* record = table.GetRecord(i);
    const hostkit::HostGuid* guid = table.GetGuid(i);
    if (!record || !guid)
        return false;
    geo::CXSolidOperation operations(&record->elem, *guid);
    return operations.ReadRecords() > 0;
}

} // namespace

namespace {

// Rows of a contour given in a profile's own system, placed at origin with its x axis along direction: corners
// plain, each arc as its centre and sweep (the arc's end point is implied), the closing point dropped.
ProfileRows RowsOfContour(const geo::CurveEvaluator& c, const Vec3& origin, const Vec3& direction) {
    const Vec3 d = Unit(direction).Length() > 0 ? Unit(direction) : Vec3{1, 0, 0};
    const Vec3 n{-d.y, d.x, 0};
    auto place = [&](const Vec3& p) { return origin + d * p.x + n * p.y; };
    const int32_t count = c.Points.GetCount();
    // Indexes the arcs by their start point. Just those running from a point to the next one are
    // taken; others are passed over and their edges stay straight.
    std::vector<const geo::CurveArc*> arcFrom(size_t(std::max(count, 0)), nullptr);
    for (int32_t k = 0; k < c.Arcs.GetCount(); ++k) {
        const geo::CurveArc& a = c.Arcs.At(k);
        if (a.From >= 0 && a.From < count && a.To == a.From + 1)
            arcFrom[size_t(a.From)] = &a;
    }
    int32_t last = count - 1;
    if (count > 1 && geo::Distance(c.Points.At(0), c.Points.At(last)) < kGeoTolerance)
        --last; // the closing point (an arc ending there implies it)
    ProfileRows rows;
    bool implied = false; // the current point is the end of the arc before it
    for (int32_t k = 0; k <= last; ++k) {
        const Vec3 p = place(c.Points.At(k));
        if (!implied)
            rows.push_back(ProfileRow{p.x, p.y, 0});
        implied = false;
        const geo::CurveArc* arc = arcFrom[size_t(k)];
        // An arc needs the point after it. When the closing point was dropped, it is still there
        // as k + 1 for the last edge.
        if (!arc || k + 1 >= count)
            continue;
        // The centre lies off the chord's middle by half the chord over tan(sweep / 2), to its left for a
        // counter-clockwise sweep.
        const Vec3 a = c.Points.At(k), b = c.Points.At(k + 1);
        const Vec3 chord = b - a;
        const double length = chord.Length();
        const double t = std::tan(arc->Angle / 2);
        // A tangent near zero means an almost straight arc or a full turn, neither of which gives
        // a centre from its chord. The next point is then written as a plain corner.
        if (length <= kGeoTolerance || std::fabs(t) <= kGeoTolerance)
            continue;
        const Vec3 left{-chord.y / length, chord.x / length, 0};
        // For a quarter turn from (0, 0) to (10, 0) the tangent is 1, so the centre lies 5 to the
        // left of the middle (5, 0), at (5, 5).
        const Vec3 centre = place((a + b) * 0.5 + left * (length / 2 / t));
        rows.push_back(ProfileRow{centre.x, centre.y, 900});
        rows.push_back(ProfileRow{0, arc->Angle * kRadToDeg, 4000});
        implied = true;
    }
    return rows;
}

ProfileRows CircleRows(const Vec3& centre, double radius, bool clockwise) {
    return ProfileRows{ProfileRow{centre.x + radius, centre.y, 0}, ProfileRow{centre.x, centre.y, 900},
                       ProfileRow{0, clockwise ? -360.0 : 360.0, 4000}};
}

// The outline (and, for hollow types, the inner wall) of a parametric iProfileType from the part's sizes, its
// reference point (ltpx, ltpy) moved by the centre-of-gravity rule of the type, and its direction (prr);
// false for an arbitrary type or sizes that make no outline (the written rows then stand).
template <class Get>
bool RebuildParametricProfile(int32_t profileType, const Get& get, ExtrudedShape& out, ProfileRows& outer,
                              std::vector<ProfileRows>& holes) {
    const double ws = get("ws"), ds = get("ds"), wt = get("wt"), ft = get("ft"), rr = get("rr"), tr = get("tr");
    const Vec3 x = out.profileDirection, y{-x.y, x.x, 0};
    const Vec3 reference = out.profilePosition;
    // Parameters the part lacks arrive as 0, so this test also catches sizes that were never
    // given, besides negative and non-finite ones.
    auto positive = [](std::initializer_list<double> sizes) {
        for (double v : sizes)
            if (!(v > 0) || !std::isfinite(v))
                return false;
        return true;
    };
    geo::CurveEvaluator c(geo::kCurvePolygon, 1.0);
    // The place where the contour's own origin goes. The cases that work with a centre of gravity
    // move it away from the reference point.
    Vec3 origin = reference;
    holes.clear();
    switch (profileType) {
    case kProfileTypeRectangle: // 10
        if (!positive({ws, ds}))
            return false;
        geo::MakeRectangle(c, ws, ds);
        break;
    case 11: { // hollow rectangle: bs x ds, wall wt
        const double bs = get("bs");
        if (!positive({bs, ds, wt}) || 2 * wt >= bs || 2 * wt >= ds)
            return false;
        geo::MakeRectangle(c, bs, ds);
        geo::CurveEvaluator inner(geo::kCurvePolygon, 1.0);
        // The wall is taken off on both sides: bs = 200 with wt = 10 leaves an inner width of 180.
        // The test above ensures that something remains.
        geo::MakeRectangle(inner, bs - 2 * wt, ds - 2 * wt);
        holes.push_back(RowsOfContour(inner, origin, x));
        out.width = bs;
        out.profileDepth = ds;
        break;
    }
    case kProfileTypeCircle: // 20
        if (!positive({ds}))
            return false;
        // Circles are written as rows directly and leave early, since they need no contour. The
        // inner wall of a hollow one runs clockwise, against its outline.
        outer = CircleRows(reference, ds / 2, false);
        out.diameter = ds;
        return true;
    case 21: // hollow circle
        if (!positive({ds, wt}) || 2 * wt >= ds)
            return false;
        outer = CircleRows(reference, ds / 2, false);
        holes.push_back(CircleRows(reference, ds / 2 - wt, true));
        out.diameter = ds;
        return true;
    case 22: { // ellipse
        const double a = get("SemiAxis1"), b = get("SemiAxis2");
        if (!positive({a, b}))
            return false;
        geo::MakeEllipse(c, a, b);
        break;
    }
    case 30: { // trapezium
        const double bottom = get("BottomXDim"), top = get("TopXDim"), height = get("YDim");
        if (!positive({bottom, top, height}))
            return false;
        geo::MakeTrapezium(c, bottom, top, height, get("TopXOffset"));
        break;
    }
    case kProfileTypeI: // 41
        if (!positive({ws, ds, wt, ft}) || wt >= ws || 2 * ft >= ds)
            return false;
        geo::MakeIShape(c, ws, ds, wt, ft, rr);
        break;
    case 42: { // L: the reference point is the centre of gravity
        if (!positive({ws, ds, wt}) || wt >= ws || wt >= ds)
            return false;
        double cogx = get("cogx");
        // A stored 0 counts as not given and is replaced by an estimate: ws = 100 and wt = 10 give
        // 110 / 3, about 36.7, which moves the contour by -13.3 along x. For y the estimate falls
        // back on the value for x.
        cogx = cogx == 0 ? (ws + wt) / 3 : cogx;
        double cogy = get("cogy");
        cogy = cogy == 0 ? cogx : cogy;
        geo::MakeLShape(c, ds, ws, wt, rr, tr, 0, ws / 2, ds / 2);
        origin = reference + x * (cogx - ws / 2) + y * (cogy - ds / 2);
        break;
    }
    case 40: case 44: { // C and U: moved along x by their centre of gravity
        if (!positive({ws, ds, wt}) || wt >= ws)
            return false;
        double cogx = get("cogx");
        // The same rule with another estimate: ws = 100 and wt = 10 give 210 / 4 = 52.5, so the
        // contour moves by 2.5 along x.
        cogx = cogx == 0 ? (2 * ws + wt) / 4 : cogx;
        if (profileType == 40) {
            const double girth = get("Girth");
            if (!positive({girth}) || 2 * wt >= ds)
                return false;
            geo::MakeCShape(c, ds, ws, wt, girth, rr, ws / 2);
        } else {
            if (!positive({ft}) || 2 * ft >= ds)
                return false;
            geo::MakeUShape(c, ds, ws, wt, ft, rr, tr, 0, ws / 2);
        }
        origin = reference + x * (cogx - ws / 2);
        break;
    }
    case 43: { // T: moved along y by its centre of gravity
        if (!positive({ws, ds, wt, ft}) || wt >= ws || ft >= ds)
            return false;
        double cogy = get("cogy");
        // For ds = 200 and ft = 20 the estimate is (600 - 40) / 4 = 140, which moves the contour
        // by 40 along y.
        cogy = cogy == 0 ? (3 * ds - 2 * ft) / 4 : cogy;
        geo::MakeTShape(c, ds, ws, wt, ft, rr, tr, get("etr"), 0, 0, ds / 2);
        origin = reference + y * (cogy - ds / 2);
        break;
    }
    case 45: // Z
        if (!positive({ws, ds, wt, ft}) || wt >= ws || 2 * ft >= ds)
            return false;
        geo::MakeZShape(c, ds, ws, wt, ft, rr, tr);
        break;
    case 50: case 51: { // crane rails: moved along y by the centre of gravity of their depths
        const double h = get("h"), d1 = get("BaseDepth1"), d2 = get("BaseDepth2"), h2 = get("HeadDepth2"),
                     h3 = get("HeadDepth3");
        if (!positive({h, wt, d1, d2, h2, h3}))
            return false;
        // Averages six heights, the sixth being the base at 0. With h = 150, d1 = 10, d2 = 30, h2
        // = 40 and h3 = 30 the sum is 420 and g is 70, a move of -5 along y.
        const double g = (d1 + d2 + (h - h2) + (h - h3) + h) / 6;
        if (profileType == 51) {
            if (!positive({ws}))
                return false;
            geo::MakeCraneRailF(c, h, ws, tr, h2, h3, wt, d1, d2, h / 2);
        } else {
            const double base2 = get("BaseWidth2"), head = get("HeadWidth"), base4 = get("BaseWidth4");
            if (!positive({base2, head, base4, get("BaseDepth3")}))
                return false;
            geo::MakeCraneRailA(c, h, base2, tr, head, h2, h3, wt, base4, d1, d2, get("BaseDepth3"), h / 2);
        }
        origin = reference + y * (g - h / 2);
        break;
    }
    default:
        return false;
    }
    if (c.Points.GetCount() < 3)
        return false;
    outer = RowsOfContour(c, origin, x);
    return outer.size() > 2;
}

} // namespace

// Looks for the line SHAPE_EXTRUDED and takes the line after it as the profile word. The mark
// begins with a line break, so it is not found at the very start of the text.
int32_t ProfileKindOfIfcSection(const char* section) {
    constexpr const char* kShape = "\nSHAPE_EXTRUDED\n";
    const char* shape = section ? std::strstr(section, kShape) : nullptr;
    if (!shape)
        return kProfileNone;
    const char* word = shape + std::strlen(kShape);
    const size_t length = std::strcspn(word, "\r\n");
    static const std::pair<const char*, int32_t> kinds[] = {{"PROFILE_RECTANGLE", kProfileRectangle},
                                                           {"PROFILE_CIRCLE", kProfileCircle},
                                                           {"PROFILE_ARBITRARY", kProfileArbitrary},
                                                           {"PROFILE_COMPOSITE", kProfileComposite}};
    for (const auto& [text, kind] : kinds)
        if (std::strlen(text) == length && std::strncmp(word, text, length) == 0)
            return kind;
    return kProfileNone;
}

// Recognises a script that places its profile with a single XFORM statement, then tells the
// profile by text that follows the section mark. A script with the statement and the mark but none
// of the three texts counts as arbitrary, and its rows have to be readable later.
int32_t OneTransformProfileKind(const char* script) {
    if (!script || !std::strstr(script, "\nXFORM\tT11, T12, T13, T14,"))
        return kProfileNone;
    const char* shape = std::strstr(script, "!PROFILE SHAPE");
    if (!shape)
        return kProfileNone;
    if (std::strstr(shape, "\nx1 = ws/2"))
        return kProfileI;
    if (std::strstr(shape, "\n-ws/2, -ds/2, 0,"))
        return kProfileRectangle;
    if (std::strstr(shape, "\nds/2, 360, 4000"))
        return kProfileCircle;
    return kProfileArbitrary;
}

bool ReadSubProfilesFromScript(const char* script, std::vector<ProfileRows>& subProfiles,
                               std::vector<ProfileRows>& holes) {
    constexpr const char* kSection = "!PROFILE SHAPE";
    subProfiles.clear();
    holes.clear();
    // Starting one character past the current mark makes the search find the next section. One
    // unreadable section fails the whole profile.
    for (const char* at = script ? std::strstr(script, kSection) : nullptr; at; at = std::strstr(at + 1, kSection)) {
        ProfileRows outline;
        std::vector<ProfileRows> partHoles;
        if (!ReadProfileFromScript(at, outline, partHoles))
            return false;
        subProfiles.push_back(outline);
        if (subProfiles.size() == 1)
            holes = partHoles; // every part carries the same holes: the cut polygons along the extrusion
    }
    return !subProfiles.empty();
}

namespace {

// The profile kind of a part made for an extrusion, none for any other part.
int32_t GeneratedProfileKind(ElemTable& table, RecordIndex i) {
    constexpr int32_t kIfcSectionChars = 512; // the document name and the two words after it
    // The buffer starts zeroed and takes no more than 512 characters; a negative result means the
    // section could not be read.
    char section[kIfcSectionChars] = {};
    if (table.ReadLibPartIfcSection(i, table.GetTypeId(i), section, kIfcSectionChars) < 0)
        return kProfileNone;
    return ProfileKindOfIfcSection(section);
}

// The cut planes of the "!CUTPLANES" section, written in the extrusion's local system, in element terms.
void AddScriptCutPlanes(const char* script, ExtrudedShape& out) {
    std::vector<ExtrusionCutPlane> local;
    ReadCutPlanesFromScript(script, local);
    // The placement fields of out must be filled before this call, because the frame is made from
    // them.
    const LocalFrame full = Full(out);
    for (const ExtrusionCutPlane& p : local) {
        const Vec3 n = full.x * p.normal.x + full.y * p.normal.y + full.z * p.normal.z;
        // Reverses the writer's shift: a local distance of 2 along (0, 0, 1) with the origin at z
        // = 5 becomes 7.
        out.cutPlanes.push_back(ExtrusionCutPlane{n, p.distance + Dot(n, full.o)});
    }
}

// The profile, cut planes and cut polygons of a part made for an extrusion: a rectangle or circle from its sizes
// at the profile placement (prpx, prpy, prr), an arbitrary profile from its section's rows, a composite one
// from one section per part; cut polygons along the extrusion come back as holes.
template <class Get>
bool GeneratedProfile(int32_t kind, const char* script, const Get& get, ExtrudedShape& out) {
    out.profileKind = kind;
    const double prr = get("prr");
    // Position and direction have to be set before the rebuild below, which reads them from out as
    // its reference.
    out.profilePosition = Vec3{get("prpx"), get("prpy"), 0};
    out.profileDirection = Vec3{std::cos(prr), std::sin(prr), 0};
    bool profiled = false;
    if (kind == kProfileRectangle || kind == kProfileCircle || kind == kProfileI) {
        out.width = get("ws");
        out.profileDepth = get("ds");
        out.diameter = kind == kProfileCircle ? get("ds") : 0;
        // ds means the diameter for a circle, so the width and depth just copied are taken back.
        if (kind == kProfileCircle)
            out.width = out.profileDepth = 0;
        if (kind == kProfileI) {
            out.webThickness = get("wt");
            out.flangeThickness = get("ft");
            out.filletRadius = get("rr");
        }
        // The outline is built as the fixed parts' one is, with the profile placement as its reference.
        std::vector<ProfileRows> none;
        const int32_t type = kind == kProfileRectangle ? kProfileTypeRectangle
                             : kind == kProfileCircle  ? kProfileTypeCircle
                                                       : kProfileTypeI;
        profiled = RebuildParametricProfile(type, get, out, out.outer, none);
    } else if (kind == kProfileArbitrary) {
        profiled = ReadProfileFromScript(script, out.outer, out.holes);
    } else {
        // Composite profiles end up here: one outline per section, with the holes taken from the
        // first section.
        profiled = ReadSubProfilesFromScript(script, out.subProfiles, out.holes);
    }
    if (!profiled)
        return false;
    // Cuts come last, when placement and profile are complete; a broken cut polygon fails the
    // whole part, while a broken cut plane block does not.
    AddScriptCutPlanes(script, out);
    return ReadScriptCutPolygons(script, out);
}

} // namespace

// Rebuilds the extrusion behind an object element, or returns false when the element is not such a
// part. The order matters: parameters first, then the mirror, then the element's own cut planes,
// which would be reflected wrongly if they were added earlier.
bool ExtrudedFromLibPart(ElemTable& table, RecordIndex i, ExtrudedShape& out) {
    if (table.GetTypeId(i) != hostkit::kElemObject || table.GetLibIndex(i) <= 0)
        return false;
    Vec3 origin, zAxis, xAxis;
    bool mirrored = false;
    // Of the placement just the mirror flag is used here, but an element without one is refused.
    if (!table.GetPlacementAxes(i, &origin, &zAxis, &xAxis, &mirrored))
        return false;
    if (HasSolidOperations(table, i) || !ExtrudedFromPartParams(table, i, out))
        return false;
    if (mirrored)
        MirrorInPlane(out);
    // The element's own cut planes are kept in its placement's system, which the mirror does not turn.
    geo::CXCutParams own;
    geo::ReadElementCutPlanes(table, i, &own, nullptr);
    for (int32_t k = 0; k < own.GetCount(); ++k) {
        geo::CutParams cut;
        if (own.Get(cut, k))
            out.cutPlanes.push_back(ExtrusionCutPlane{cut.normal, cut.distance});
    }
    return true;
}

namespace {

// The extrusion of the part's parameters and script as the part describes it, before the element's mirror.
bool ExtrudedFromPartParams(ElemTable& table, RecordIndex i, ExtrudedShape& out) {
    char partName[256] = {};
    if (!table.GetLibPartName(i, partName, int32_t(sizeof partName)))
        return false;
    // The four sources exclude one another: a fixed or steel name rules out the other two, and the
    // script's transform is tried only when no generated kind was found.
    const SteelSection* steel = FindSteelSection(partName);
    const bool fixed = IsFixedExtrudedPart(partName, true);
    const int32_t generatedKind = fixed || steel ? int32_t(kProfileNone) : GeneratedProfileKind(table, i);
    CXString script;
    if (table.ReadLibPartSectionText(i, script) < 0)
        return false;
    const int32_t oneTransformKind =
        fixed || steel || generatedKind != kProfileNone ? int32_t(kProfileNone) : OneTransformProfileKind(script.GetText());
    if (!fixed && !steel && generatedKind == kProfileNone && oneTransformKind == kProfileNone)
        return false;
    std::map<std::string, double> values;
    std::map<std::string, int32_t> types;
    std::string rotAxis;
    std::vector<double> profile, status, cutVector;
    int32_t count = std::min(table.GetLibPartParamCount(i), 1000);
    for (int32_t k = 0; k < count; ++k) {
        char name[40] = {};
        int32_t kind = 0, type = 0;
        double number = 0;
        char text[512] = {};
        // A parameter whose type does not fit its name is skipped, so it later reads as 0, the
        // same as one the part lacks.
        if (!table.GetLibPartParam(i, k, name, &kind, &number, text, &type) || !ParamTypeFits(name, type, fixed))
            continue;
        if (kind == 1) {
            values[name] = number;
            types[name] = type;
            continue;
        }
        if (kind == 2) {
            if (std::strcmp(name, "yk_rot_axis") == 0)
                rotAxis = text;
            continue;
        }
        CXParamArray array;
        if (!table.GetLibPartParamArray(i, k, array))
            continue;
        std::vector<double>* target = std::strcmp(name, "Profile") == 0   ? &profile
                                      : std::strcmp(name, "PStatus") == 0 ? &status
                                      : std::strcmp(name, "CutVector") == 0 ? &cutVector : nullptr;
        if (!target)
            continue;
        // Arrays are flattened row by row. Profile was written with two columns, so row r lies at
        // 2r and 2r + 1, which the row loop further down relies on.
        for (int32_t r = 0; r < array.Rows(); ++r)
            for (int32_t c = 0; c < array.Columns(); ++c)
                target->push_back(array.GetValue(r, c));
    }
    // Generated parts are left out of the conversion. For the others the kind decides whether the
    // sizes are converted at all.
    if (steel || generatedKind == kProfileNone) {
        auto typeCode = values.find("iProfileType");
        const int32_t kind =
            steel ? steel->profileKind : ProfileKindOfType(typeCode == values.end() ? 0 : int32_t(typeCode->second));
        SectionSizesInModelUnits(kind, types, values);
    }
    if (steel)
        ApplySteelDefaults(*steel, values, rotAxis);
    auto get = [&](const char* name) { auto it = values.find(name); return it == values.end() ? 0.0 : it->second; };
    out = ExtrudedShape{};
    // The section's material: a fill parameter only.
    if (auto fill = types.find("SectFill"); fill != types.end() && fill->second == kSectionFillType)
        out.sectionFill = int16_t(get("SectFill"));
    double rx = get("rx"), ry = get("ry");
    // These are the images of x and z under the ry and rx turns, the inverse of Angles with no
    // turn about z. For ry = rx = 0 they are (1, 0, 0) and (0, 0, 1).
    out.objectX = Vec3{std::cos(ry), 0, -std::sin(ry)};
    out.objectZ = Vec3{std::cos(rx) * std::sin(ry), -std::sin(rx), std::cos(rx) * std::cos(ry)};
    out.origin = Vec3{get("expx"), get("expy"), get("expz")};
    double erz = get("exrz"), ery = get("exry"), erx = get("exrx");
    out.axis = Rotate(erz, ery, erx, Vec3{0, 0, 1});
    out.refDirection = Rotate(erz, ery, erx, Vec3{1, 0, 0});
    Vec3 v{get("exx"), get("exy"), get("exz")};
    // The vector's length wins and ZZYZX stands in when the vector is zero: (0, 0, 0) with ZZYZX =
    // 2.5 gives a depth of 2.5 along the local z axis. A negative or tiny depth is refused next.
    out.depth = v.Length() >= kGeoTolerance ? v.Length() : get("ZZYZX");
    if (out.depth < kGeoTolerance)
        return false;
    out.direction = v.Length() >= kGeoTolerance ? Unit(v) : Vec3{0, 0, 1};
    if (generatedKind != kProfileNone)
        return GeneratedProfile(generatedKind, script.GetText(), get, out);
    if (oneTransformKind != kProfileNone) {
        // The whole placement is the transform T11 .. T34 (its columns the images of x, y, z and the origin).
        out.objectX = Vec3{1, 0, 0};
        out.objectZ = Vec3{0, 0, 1};
        out.refDirection = Vec3{get("T11"), get("T21"), get("T31")};
        out.axis = Vec3{get("T13"), get("T23"), get("T33")};
        out.origin = Vec3{get("T14"), get("T24"), get("T34")};
        // Full cannot build a frame from a zero axis or from an axis and x direction that are
        // parallel. Transform entries the part lacks read as 0 and are caught here too.
        if (Unit(out.axis).Length() == 0 || Cross(Unit(out.axis), Unit(out.refDirection)).Length() < kGeoTolerance)
            return false;
        return GeneratedProfile(oneTransformKind, script.GetText(), get, out);
    }
    if (steel) {
        // The profile comes from the section's sizes, the cut planes from the script's cut-plane section.
        if (!MakeSteelProfile(steel->profileKind, values, out))
            return false;
        AddScriptCutPlanes(script.GetText(), out);
        return ReadScriptCutPolygons(script.GetText(), out);
    }
    int32_t profileType = int32_t(get("iProfileType"));
    double prr = get("prr");
    out.profilePosition = Vec3{get("ltpx"), get("ltpy"), 0};
    out.profileDirection = Vec3{std::cos(prr), std::sin(prr), 0};
    int32_t rowCount = std::min<int32_t>(int32_t(get("ProfileNr")), kProfileRowsMax);
    ProfileRows rows;
    // Both arrays limit the loop besides ProfileNr, so a count larger than the stored data just
    // yields fewer rows.
    for (int32_t r = 0; r < rowCount && size_t(2 * r + 1) < profile.size() && size_t(r) < status.size(); ++r)
        rows.push_back(ProfileRow{profile[size_t(2 * r)], profile[size_t(2 * r + 1)], int32_t(status[size_t(r)])});
    if (profileType == kProfileTypeRectangle) {
        out.profileKind = kProfileRectangle;
        out.width = get("ws");
        out.profileDepth = get("ds");
    } else if (profileType == kProfileTypeCircle) {
        out.profileKind = kProfileCircle;
        out.diameter = get("ds");
    } else if (profileType == kProfileTypeI) {
        out.profileKind = kProfileI;
        out.width = get("ws");
        out.profileDepth = get("ds");
        out.webThickness = get("wt");
        out.flangeThickness = get("ft");
        out.filletRadius = get("rr");
    } else {
        // The other parametric types keep their kind; their outline is the rows written with them.
        out.profileKind = ProfileKindOfType(profileType);
    }
    // The rows hold the outline as written and the holes cut along the extrusion; a parametric type's outline
    // is built anew from its sizes, the rows' first hole then being the wall it wrote for a hollow type.
    ProfileRows rebuiltOuter;
    std::vector<ProfileRows> rebuiltHoles;
    // The sizes and the rows are two independent sources for the outline, and one of them is
    // enough. Sizes win for the outline, while the rows still supply the holes.
    const bool rebuilt = RebuildParametricProfile(profileType, get, out, rebuiltOuter, rebuiltHoles);
    const bool rowsRead = ReadProfileFromRows(rows, out.outer, out.holes);
    if (!rowsRead && !rebuilt)
        return false;
    // A failed read may have filed some holes before it stopped, and they are not to be mixed with
    // the rebuilt outline.
    if (!rowsRead)
        out.holes.clear();
    if (rebuilt) {
        out.outer = rebuiltOuter;
        // For a hollow rectangle with one cut the rows give {wall, cut}. The old wall goes and the
        // rebuilt one takes its place in front, so the cut is kept and the wall appears once.
        if (!rebuiltHoles.empty() && !out.holes.empty())
            out.holes.erase(out.holes.begin());
        out.holes.insert(out.holes.begin(), rebuiltHoles.begin(), rebuiltHoles.end());
    }
    int32_t cuts = int32_t(get("CutNr"));
    // A count that is negative, above the limit or larger than the stored values can supply fails
    // the part. The sign is tested first, before the product is converted to an unsigned size.
    if (cuts < 0 || cuts > kMaxExtrudedCutPlanes || size_t(cuts * kCutValues) > cutVector.size())
        return cuts == 0;
    std::vector<ExtrusionCutPlane> local;
    if (!ReadCutPlanesFromValues(cutVector.data(), cuts * kCutValues, local))
        return false;
    // The planes were written in the extrusion's local system; give them back in element terms.
    LocalFrame full = Full(out);
    // The frame's axes carry the normal back to element terms, and adding n . o undoes the shift
    // made when the plane was written.
    for (const ExtrusionCutPlane& p : local) {
        Vec3 n = full.x * p.normal.x + full.y * p.normal.y + full.z * p.normal.z;
        out.cutPlanes.push_back(ExtrusionCutPlane{n, p.distance + Dot(n, full.o)});
    }
    return true;
}

} // namespace

} // namespace libparts
