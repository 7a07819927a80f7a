// Library parts of extruded solids: the script sections, their parameters, and creation or reuse.
#include "libparts/ExtrudedLibPart.h"

#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "geometry/CXExtruded.h"
#include "libparts/BrepLibPart.h"
#include "libparts/CXLibNameCollection.h"
#include "libparts/IfcRootTypeParams.h"
#include "libparts/LibPartConstants.h"
#include "libparts/LibPartCreate.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace libparts {

namespace {

using math::SafeAtan2;
using geo::Cross;
using geo::Dot;

// Written into the script as text, so the sum appears there term by term. The header gives the
// same spelling for the head that ReadProfileFromScript reads, so the two have to change together.
constexpr const char* kExtrudeMask = "1+2+4+16+32";

// A right-handed frame: the images of the unit axes and of the origin.
struct Frame {
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, o{};
    Vec3 Apply(const Vec3& l) const { return o + x * l.x + y * l.y + z * l.z; }
    Vec3 ApplyVector(const Vec3& l) const { return x * l.x + y * l.y + z * l.z; }
    // The inverse is taken with dot products alone, which holds only while x, y and z are
    // perpendicular unit vectors. A frame with a zero or skewed axis gives wrong coordinates here
    // without any error.
    Vec3 Back(const Vec3& p) const { return BackVector(p - o); }
    Vec3 BackVector(const Vec3& v) const { return Vec3{Dot(v, x), Dot(v, y), Dot(v, z)}; }
};

// A vector no longer than kDegenerateLength comes back as the zero vector instead of being divided
// by almost nothing. CutPlanes tests for that result to reject a plane without a normal.
Vec3 Unit(const Vec3& v) {
    double l = v.Length();
    return l > kDegenerateLength ? v * (1 / l) : Vec3{};
}

// The extrusion's local system in the object system: z the axis, x from the reference direction.
Frame ExtrusionFrame(const ExtrudedShape& s) {
    Frame f;
    f.z = Unit(s.axis);
    // The reference direction need not be perpendicular to the axis: y is taken perpendicular to
    // both, and x then follows as the part of the reference square to the axis. With axis (0, 0,
    // 1) and reference (1, 0, 1), y is (0, 1, 0) and x is (1, 0, 0). A reference parallel to the
    // axis leaves x and y zero.
    f.y = Unit(Cross(f.z, s.refDirection));
    f.x = Cross(f.y, f.z);
    f.o = s.origin;
    return f;
}

// Unlike ExtrusionFrame, this keeps objectX as given apart from its length, so objectX and objectZ
// must already be perpendicular for the result to be a rotation. The origin stays at zero.
Frame ObjectFrame(const ExtrudedShape& s) {
    Frame f;
    f.z = Unit(s.objectZ);
    f.x = Unit(s.objectX);
    f.y = Cross(f.z, f.x);
    return f;
}

// The part's local system in element coordinates: object system after extrusion placement.
Frame FullFrame(const ExtrudedShape& s) {
    // The axes are mapped as vectors and the origin as a point. The result takes the local
    // coordinates of the profile straight to the element, and its Back functions bring cut planes
    // and cut polygons the other way.
    Frame obj = ObjectFrame(s), ext = ExtrusionFrame(s), full;
    full.x = obj.ApplyVector(ext.x);
    full.y = obj.ApplyVector(ext.y);
    full.z = obj.ApplyVector(ext.z);
    full.o = obj.Apply(ext.o);
    return full;
}

// The ROTY and ROTX angles (radians) that turn the unit axes onto x' and z'.
void YXAngles(const Vec3& x, const Vec3& z, double* ry, double* rx) {
    // As long as x' is not vertical, its rise above the horizontal gives ry. The turn about z is
    // not returned; ExtrusionLocalSystem works it out for itself. For a vertical x' that turn is
    // undefined, so ry becomes a quarter turn either way and rx takes up the whole remaining
    // rotation.
    if (std::fabs(x.x) > kGeoTolerance || std::fabs(x.y) > kGeoTolerance) {
        *ry = SafeAtan2(-x.z, std::sqrt(x.x * x.x + x.y * x.y));
        // s and c are where the y and z axes stand before the turn about x', so the position of z'
        // against them gives rx. With x' = (1, 0, 0) and z' = (0, -1, 0), s is (0, 1, 0), c is (0,
        // 0, 1), and rx = atan2(1, 0), a quarter turn.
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

// The buffer has room for the largest double in fixed notation, which takes 309 digits before the
// point, so the text is not cut short.
CXString Real6(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    return CXString(text);
}

// Angles are handed over in radians here, while angles written as numbers into the script text are
// in degrees (see CutPlanes). The name must match the one the script uses, since that is the only
// link between the two.
void AddValueParam(LibPartDescriptor& params, const char* name, const char* description, double value, int32_t type) {
    params.Add(CXParam(name, description, Real6(value), type, false, false));
}

// Returns the same text so that a number and the separator after it can be chained in one
// statement.
CXString& Real(CXString& text, double value) {
    AppendScriptReal(text, value);
    return text;
}

// Rows of a contour given in element coordinates, moved into the extrusion's local plane along a direction.
ProfileRows RowsIntoLocal(const ProfileRows& rows, const Frame& full, const Vec3& localDirection) {
    ProfileRows out;
    for (const ProfileRow& r : rows) {
        // A 4000 row holds an arc's sweep, not a point, so it must not be moved or projected.
        if (r.status == 4000) {
            out.push_back(r);
            continue;
        }
        // The rows lie in the element's plane z = 0, hence the zero. After the change of system a
        // point generally has a local z, and it is slid along the direction until that is zero:
        // (2, 1, 3) along (0, 1, 1) becomes (2, -2, 0).
        Vec3 l = full.Back(Vec3{r.x, r.y, 0});
        // A direction lying in the local plane never meets it, and dividing by its z would blow
        // up. In that case the point keeps its x and y and its local z is dropped.
        if (std::fabs(localDirection.z) > kGeoTolerance)
            l = l - localDirection * (l.z / localDirection.z);
        out.push_back(ProfileRow{l.x, l.y, r.status});
    }
    return out;
}

// Each row starts with its own comma and line break, so the text before it must end without a
// comma, and whatever follows has to bring its own. The shift is added to point and centre codes
// but not to 4000 rows, whose code must stay exact.
void AppendRows(CXString& text, const ProfileRows& rows, int32_t statusShift) {
    for (const ProfileRow& r : rows) {
        text.Append(",\n");
        if (r.status == 4000) {
            text.Append("0, ");
            Real(text, r.y).Append(", 4000");
            continue;
        }
        Real(text, r.x).Append(", ");
        Real(text, r.y).Append(", ").AppendInt(r.status + statusShift);
    }
}

// lo and hi are written only once a point or an arc is met, so the caller has to initialise them.
// Centre rows do not extend the box themselves; they are kept for the arc row that follows.
void RowsExtent(const ProfileRows& rows, Vec3* lo, Vec3* hi) {
    bool first = true;
    double cx = 0, cy = 0;
    Vec3 last{};
    for (const ProfileRow& r : rows) {
        if (r.status >= 900 && r.status <= 999) {
            cx = r.x;
            cy = r.y;
            continue;
        }
        if (r.status == 4000) { // an arc: its whole circle bounds it
            // An arc row that comes before any point is a full circle and carries its radius in x.
            // Otherwise the radius is the distance from the last point to the centre: point (5, 0)
            // and centre (2, 0) give 3.
            double radius = first ? r.x : std::hypot(last.x - cx, last.y - cy);
            for (Vec3 p : {Vec3{cx - radius, cy - radius, 0}, Vec3{cx + radius, cy + radius, 0}}) {
                *lo = first ? p : Vec3{std::min(lo->x, p.x), std::min(lo->y, p.y), 0};
                *hi = first ? p : Vec3{std::max(hi->x, p.x), std::max(hi->y, p.y), 0};
                first = false;
            }
            continue;
        }
        Vec3 p{r.x, r.y, 0};
        last = p;
        *lo = first ? p : Vec3{std::min(lo->x, p.x), std::min(lo->y, p.y), 0};
        *hi = first ? p : Vec3{std::max(hi->x, p.x), std::max(hi->y, p.y), 0};
        first = false;
    }
}

// Holds references to the shape, the script and the parameters, so all three must outlive it. Its
// methods append to the script in the order they are called, and that order is the order of the
// script's commands; each method also adds the parameters its script text names.
struct Writer {
    const ExtrudedShape& s;
    ScriptChunkList& script;
    LibPartDescriptor& params;
    // Local to element coordinates, from FullFrame. Cut planes and cut polygons arrive in element
    // terms and go through its inverse before they are written.
    Frame full;
    Vec3 localDirection;
    // True when the cut polygons can be written as holes of an arbitrary section, false when they
    // must be cut with CUTPOLYA. The script writers settle it before any section is written,
    // because Arbitrary and the closing text both depend on it.
    bool along = true;

    // Opens two transformations that stay in force for the rest of the script. ROTY has to come
    // before ROTX, because YXAngles computes rx in the system already turned by ry.
    void ObjectLocalSystem() {
        Frame obj = ObjectFrame(s);
        double ry = 0, rx = 0;
        YXAngles(obj.x, obj.z, &ry, &rx);
        script.Append("\n\n!OBJECT LOCAL SYSTEM\nROTY ry\nROTX rx");
        AddValueParam(params, "rx", "Rot X", rx, kParamAngle);
        AddValueParam(params, "ry", "Rot Y", ry, kParamAngle);
    }

    // Adds four more transformations inside the object system. ADD comes first so that expx, expy
    // and expz are measured along the object's axes and not along the turned ones.
    void ExtrusionLocalSystem() {
        Frame ext = ExtrusionFrame(s);
        double ry = 0, rx = 0;
        YXAngles(ext.x, ext.z, &ry, &rx);
        // When x' is vertical its heading is undefined; zero is used, which agrees with YXAngles,
        // where rx then holds the whole remaining turn.
        double rz = (std::fabs(ext.x.x) > kGeoTolerance || std::fabs(ext.x.y) > kGeoTolerance)
                        ? SafeAtan2(ext.x.y, ext.x.x) : 0;
        script.Append("\n\n!EXTRUSION LOCAL SYSTEM\nADD expx, expy, expz\nROTZ exrz\nROTY exry\nROTX exrx");
        AddValueParam(params, "expx", "Extrusion pos. X", s.origin.x, kParamLength);
        AddValueParam(params, "expy", "Extrusion pos. Y", s.origin.y, kParamLength);
        AddValueParam(params, "expz", "Extrusion pos. Z", s.origin.z, kParamLength);
        AddValueParam(params, "exrz", "Extrusion rot. Z", rz, kParamAngle);
        AddValueParam(params, "exry", "Extrusion rot. Y", ry, kParamAngle);
        AddValueParam(params, "exrx", "Extrusion rot. X", rx, kParamAngle);
    }

    // Must run after both local systems, since the planes are written in local coordinates, and
    // before the section, since a cut acts on the bodies that come after it. The text is gathered
    // first and appended at the end, so a plane with a zero normal fails without leaving half a
    // section in the script.
    bool CutPlanes() {
        if (s.cutPlanes.empty())
            return true;
        CXString text("\n\n!CUTPLANES");
        for (const ExtrusionCutPlane& plane : s.cutPlanes) {
            Vec3 n = Unit(plane.normal);
            if (n.Length() == 0)
                return false;
            // n . p = d in element terms; p = full(l) gives (full^T n) . l = d - n . origin.
            Vec3 ln = full.BackVector(n);
            // The distance of the plane from the local origin along its unit normal. With normal
            // (0, 0, 1), distance 3 and the local origin at height 1, d is 2, and ln * d is a
            // point of the plane.
            double d = plane.distance - Dot(n, full.o);
            // The two turns bring the z axis onto the normal: a is the normal's heading and b its
            // tilt from z. For ln = (1, 0, 0) and d = 2 the script reads ADD 2, 0, 0, ROTZ 0, ROTY
            // 90. A vertical normal has no heading, so a is zero and b alone tells up from down.
            double a = (std::fabs(ln.x) > kGeoTolerance || std::fabs(ln.y) > kGeoTolerance) ? std::atan2(ln.y, ln.x) : 0;
            double b = std::atan2(std::sqrt(ln.x * ln.x + ln.y * ln.y), ln.z);
            text.Append("\nADD ");
            Real(text, ln.x * d).Append(", ");
            Real(text, ln.y * d).Append(", ");
            Real(text, ln.z * d).Append("\nROTZ ");
            Real(text, a * kRadToDeg).Append("\nROTY ");
            // DEL 3 takes back this plane's ADD, ROTZ and ROTY, so the next plane starts from the
            // same local system. The cut itself stays open until its CUTEND at the end of the
            // script.
            Real(text, b * kRadToDeg).Append("\nCUTPLANE\nDEL 3");
        }
        script.Append(text);
        return true;
    }

    // The vector is in the extrusion's local system. The depth is measured along the direction,
    // not along z: direction (3, 0, 4) with depth 10 gives (6, 0, 8).
    void ExtrusionVector() {
        Vec3 v = Unit(s.direction) * s.depth;
        AddValueParam(params, "exx", "Extrusion X", v.x, kParamLength);
        AddValueParam(params, "exy", "Extrusion Y", v.y, kParamLength);
        AddValueParam(params, "exz", "Extrusion Z", v.z, kParamLength);
    }

    // Gives the direction in local terms. A polygon's own direction is in element terms and has to
    // be turned back, while the extrusion direction, used when the polygon has none, is local
    // already.
    Vec3 PolygonDirection(const ExtrusionCutPolygon& polygon) const {
        return polygon.direction.Length() > kGeoTolerance ? full.BackVector(Unit(polygon.direction)) : Unit(s.direction);
    }

    // Opens one cut per polygon. They stay open over the section that follows and are closed by
    // WriteCutPolygonEnd with the same number of polygons, so a polygon must not be skipped here
    // without changing that count.
    void CutPolygons() {
        if (s.cutPolygons.empty())
            return;
        script.Append("\n\n!CUTPOLYGONS");
        for (const ExtrusionCutPolygon& polygon : s.cutPolygons) {
            Vec3 d = PolygonDirection(polygon);
            ProfileRows rows = RowsIntoLocal(polygon.rows, full, d);
            CXString text("\nCUTPOLYA ");
            text.AppendInt(int32_t(rows.size())).Append(", 1, 0");
            // The shift turns a corner code 0 into 15 and a centre code 900 into 915; arc rows
            // keep 4000. The direction follows the rows as the last three values of the command.
            AppendRows(text, rows, 15);
            text.Append(",\n");
            Real(text, d.x).Append(", ");
            Real(text, d.y).Append(", ");
            Real(text, d.z);
            script.Append(text);
        }
    }

    // Opens two transformations, which the section that called it has to remove with its DEL 2. A
    // profile without a direction is not turned.
    void Placement(const Vec3& position, const Vec3& direction) {
        script.Append("\n\n!PROFILE PLACEMENT\nADD prpx, prpy, 0.0\nROTZ prr");
        AddValueParam(params, "prpx", "Profile pos. X", position.x, kParamLength);
        AddValueParam(params, "prpy", "Profile pos. Y", position.y, kParamLength);
        AddValueParam(params, "prr", "Profile rot. Z",
                      direction.Length() > 0 ? std::atan2(direction.y, direction.x) : 0, kParamAngle);
    }

    // Names ws, ds and the extrusion vector, so the calling section must add ws and ds. The points
    // are relative to the profile's centre and have to be written before DEL 2 ends the profile
    // placement.
    void BoxHotspots() {
        script.Append("\nHOTSPOT -ws/2, -ds/2, 0\nHOTSPOT  ws/2, -ds/2, 0\nHOTSPOT  ws/2,  ds/2, 0\nHOTSPOT -ws/2,  ds/2, 0"
                      "\nHOTSPOT -ws/2 + exx, -ds/2 + exy, exz\nHOTSPOT  ws/2 + exx, -ds/2 + exy, exz"
                      "\nHOTSPOT  ws/2 + exx,  ds/2 + exy, exz\nHOTSPOT -ws/2 + exx,  ds/2 + exy, exz");
    }

    // The sizes are tested before anything is written. The rows run around the centre, so
    // profilePosition is the middle of the rectangle and not a corner.
    bool Rectangle() {
        if (s.width <= 0 || s.profileDepth <= 0)
            return false;
        Placement(s.profilePosition, s.profileDirection);
        CXString text("\n\n!PROFILE SHAPE\nEXTRUDE 4, exx, exy, exz, ");
        text.Append(kExtrudeMask).Append(",\n-ws/2, -ds/2, 0,\n ws/2, -ds/2, 0,\n ws/2,  ds/2, 0,\n-ws/2,  ds/2, 0");
        script.Append(text);
        BoxHotspots();
        script.Append("\n\nDEL 2");
        AddValueParam(params, "ws", "Width", s.width, kParamLength);
        AddValueParam(params, "ds", "Depth", s.profileDepth, kParamLength);
        return true;
    }

    bool Circle() {
        if (s.diameter <= 0)
            return false;
        Placement(s.profilePosition, s.profileDirection);
        // Two rows make the full circle: the centre, then an arc row with the radius ds/2 and a
        // sweep of 360 degrees.
        CXString text("\n\n!PROFILE SHAPE\nEXTRUDE 2, exx, exy, exz, ");
        text.Append(kExtrudeMask).Append(",\n0, 0, 900,\nds/2, 360, 4000");
        script.Append(text);
        script.Append("\nHOTSPOT  ds/2,  0.0, 0\nHOTSPOT  0.0,  ds/2, 0\nHOTSPOT -ds/2,  0.0, 0\nHOTSPOT  0.0, -ds/2, 0"
                      "\nHOTSPOT  ds/2 + exx,  exy, exz\nHOTSPOT  exx,  ds/2 + exy, exz"
                      "\nHOTSPOT -ds/2 + exx,  exy, exz\nHOTSPOT  exx, -ds/2 + exy, exz");
        script.Append("\n\nDEL 2");
        AddValueParam(params, "ds", "Diameter", s.diameter, kParamLength);
        return true;
    }

    bool IShape() {
        if (s.width <= 0 || s.profileDepth <= 0 || s.webThickness <= 0 || s.flangeThickness <= 0)
            return false;
        Placement(s.profilePosition, s.profileDirection);
        // The corners are computed in the script, so the shape follows when a size parameter is
        // changed. With ws 100, wt 10, rr 12, ds 200 and ft 15 the script gets x1 = 50, x2 = 5, x3
        // = 17, y1 = 100, y2 = 85 and y3 = 73.
        CXString text("\n\n!PROFILE SHAPE\nx1 = ws/2\nx2 = wt/2\nx3 = x2 + rr\ny1 = ds/2\ny2 = ds/2 - ft\ny3 = y2 - rr"
                      "\n\nEXTRUDE 16, exx, exy, exz, ");
        // Each 2000 row holds a fillet's radius and sweep and continues from the row before it:
        // with the sizes above, the first runs from (17, -85) to (5, -73). The rows must number
        // exactly the 16 given to EXTRUDE.
        text.Append(kExtrudeMask).Append(", \n-x1, -y1, 0,\n x1, -y1, 0,\n x1, -y2, 0,\n x3, -y2, 0,\n rr,  -90, 2000,"
                                         "\n x2,  y3, 0,\n rr,  -90, 2000,\n x1,  y2, 0,\n x1,  y1, 0,\n-x1,  y1, 0,"
                                         "\n-x1,  y2, 0,\n-x3,  y2, 0,\n rr,  -90, 2000,\n-x2, -y3, 0,\n rr,  -90, 2000,"
                                         "\n-x1, -y2, 0");
        script.Append(text);
        BoxHotspots();
        script.Append("\n\nDEL 2");
        AddValueParam(params, "ws", "Width", s.width, kParamLength);
        AddValueParam(params, "ds", "Depth", s.profileDepth, kParamLength);
        AddValueParam(params, "wt", "Web thickness", s.webThickness, kParamLength);
        AddValueParam(params, "ft", "Flange thickness", s.flangeThickness, kParamLength);
        AddValueParam(params, "rr", "Fillet radius", s.filletRadius, kParamLength);
        return true;
    }

    // The arbitrary section: the outline, its holes and, along the extrusion, the cut polygons as holes.
    bool Arbitrary(const ProfileRows& outline, const std::vector<ProfileRows>& holes) {
        // Two rows are the least that can describe a section, a centre and a full-circle arc. The
        // rows are taken as already lying in the extrusion plane, so this section has no profile
        // placement and no DEL 2.
        if (outline.size() < 2)
            return false;
        CXString rows;
        int32_t count = int32_t(outline.size());
        AppendRows(rows, outline, 0);
        // Polygons that run along the extrusion cut the same opening as a hole in the section, so
        // they are projected into the local plane and added to a copy of the holes.
        std::vector<ProfileRows> inner = holes;
        if (along)
            for (const ExtrusionCutPolygon& polygon : s.cutPolygons)
                inner.push_back(RowsIntoLocal(polygon.rows, full, PolygonDirection(polygon)));
        for (const ProfileRows& hole : inner) {
            rows.Append(",\n0, 0, 700");
            AppendRows(rows, hole, 0);
            count += 1 + int32_t(hole.size());
        }
        // A 700 row stands before each hole and one more ends the last. An outline of 4 rows with
        // one hole of 4 rows gives 4 + 5 + 1 = 10. The count must agree with the rows written, so
        // both are raised together. Without holes no 700 row is written.
        if (!inner.empty()) {
            rows.Append(",\n0, 0, 700");
            ++count;
        }
        CXString text("\n\n!PROFILE SHAPE\nEXTRUDE ");
        text.AppendInt(count).Append(", exx, exy, exz, ").Append(kExtrudeMask).Append(rows);
        Vec3 lo{}, hi{};
        // Only the outline is measured; the holes do not affect the hotspots, which mark the
        // corners of its bounding box at both ends of the extrusion.
        RowsExtent(outline, &lo, &hi);
        Vec3 corners[4] = {lo, Vec3{lo.x, hi.y, 0}, hi, Vec3{hi.x, lo.y, 0}};
        for (const Vec3& c : corners) {
            text.Append("\nHOTSPOT ");
            Real(text, c.x).Append(", ");
            Real(text, c.y).Append(", 0");
        }
        for (const Vec3& c : corners) {
            text.Append("\nHOTSPOT ");
            Real(text, c.x).Append(" + exx, ");
            Real(text, c.y).Append(" + exy, exz");
        }
        script.Append(text);
        return true;
    }
};

// Used for the message log only. Several of these kinds are written as arbitrary sections by
// WriteExtrudedScripts, so their names come up only from WriteExtrudedScriptsXForm.
const char* UnhandledName(int32_t kind) {
    switch (kind) {
    case kProfileC: return "CShape_Profile";
    case kProfileL: return "LShape_Profile";
    case kProfileU: return "UShape_Profile";
    case kProfileT: return "TShape_Profile";
    case kProfileZ: return "ZShape_Profile";
    case kProfileEllipse: return "EllipseShape_Profile";
    case kProfileTrapezium: return "TrapeziumShape_Profile";
    case kProfileRailA: return "RailAShape_Profile";
    case kProfileRailF: return "RailFShape_Profile";
    case kProfileTSInt: return "TSIntShape_Profile";
    case kProfileTSUS: return "TSUSShape_Profile";
    case kProfileP: return "PShape_Profile";
    default: return "Unknown_Profile";
    }
}

} // namespace

// Fills its outputs step by step and does not clear them on failure, so after false the scripts
// and parameters may be half written and have to be discarded, as MakeExtrudedLibPart does. The
// order of the Writer calls is the order of the script: systems, cuts, section, then the ends of
// the cuts.
bool WriteExtrudedScripts(const ExtrudedShape& shape, const char* docName, ScriptChunkList& script2D,
                          ScriptChunkList& script3D, LibPartDescriptor& params, CXString& valueList,
                          CXString& ifcSection, const IfcRootTypeParams* rootParams) {
    if (!docName)
        return false;
    ifcSection = docName;
    ifcSection.Append("\nSHAPE_EXTRUDED");
    // This assignment replaces anything the caller had in valueList, so it has to come before the
    // root parameters add their lines.
    valueList = "\nHIDEPARAMETER \"A\", \"B\", \"ZZYZX\"\n";
    if (rootParams)
        rootParams->AddLibPartParams(&params, &valueList);
    Writer w{shape, script3D, params, FullFrame(shape), {}, true};
    // Polygon directions are in element terms, so the extrusion direction is taken there before
    // they are compared. The cross product also vanishes for opposite directions, so those count
    // as along. A polygon without a direction does too, while a single slanted one makes all of
    // them be cut.
    Vec3 mappedDirection = w.full.ApplyVector(Unit(shape.direction));
    for (const ExtrusionCutPolygon& polygon : shape.cutPolygons)
        if (polygon.direction.Length() > kGeoTolerance &&
            Cross(Unit(polygon.direction), mappedDirection).Length() > kGeoTolerance)
            w.along = false;
    // A rectangle or circle section has no rows to carry holes: cut polygons along the extrusion are cut instead.
    if (shape.profileKind == kProfileRectangle || shape.profileKind == kProfileCircle)
        w.along = w.along && shape.cutPolygons.empty();
    w.localDirection = Unit(shape.direction);
    CXString header("\n!\n! 3D SCRIPT (Generated by Quorvane IFC_2x2 extension)\n! DocName:");
    header.Append(docName).Append("\n\n!\n\nMATERIAL yk_fill_mat\nPEN yk_fill_pen\n");
    script3D.Append(header);
    params.Add(CXParam("yk_fill_type", IFCXString(MessageKind::Name, 40).GetText(), "1", kParamFill, false, false));
    params.Add(CXParam("yk_fill_pen", IFCXString(MessageKind::Name, 41).GetText(), "1", kParamPen, false, false));
    params.Add(CXParam("yk_fill_mat", IFCXString(MessageKind::Name, 39).GetText(), "11", kParamMaterial, false, false));
    w.ObjectLocalSystem();
    w.ExtrusionLocalSystem();
    if (!w.CutPlanes())
        return false;
    w.ExtrusionVector();
    if (!w.along)
        w.CutPolygons();
    // Starts as false so that a composite profile without sub-profiles fails instead of giving a
    // script without a body.
    bool ok = false;
    const char* profileText = "PROFILE_ARBITRARY";
    switch (shape.profileKind) {
    case kProfileRectangle:
        ok = w.Rectangle();
        profileText = "PROFILE_RECTANGLE";
        break;
    case kProfileCircle:
        ok = w.Circle();
        profileText = "PROFILE_CIRCLE";
        break;
    case kProfileComposite:
        profileText = "PROFILE_COMPOSITE";
        for (const ProfileRows& sub : shape.subProfiles)
            ok = sub.size() > 1 && w.Arbitrary(sub, {});
        break;
    case kProfileC: case kProfileI: case kProfileL: case kProfileU: case kProfileT: case kProfileZ:
    case kProfileEllipse: case kProfileHollowCircle: case kProfileTrapezium: case kProfileRailA: case kProfileRailF:
    case kProfileHollowRectangle: case kProfileArbitrary:
        ok = w.Arbitrary(shape.outer, shape.holes);
        break;
    default:
        gMessageLog.Append("\nUnhandled profile: ").Append(UnhandledName(shape.profileKind)).EndLine();
        return false;
    }
    if (!ok)
        return false;
    ifcSection.Append("\n").Append(profileText);
    // The cuts are closed in the reverse of their opening order: the polygons, opened last, come
    // first, then one CUTEND per plane.
    CXString tail;
    if (!w.along)
        geo::CXExtruded::WriteCutPolygonEnd(&tail, int32_t(shape.cutPolygons.size()));
    if (!shape.cutPlanes.empty()) {
        tail.Append("\n");
        for (size_t k = 0; k < shape.cutPlanes.size(); ++k)
            tail.Append("\nCUTEND");
    }
    // Removes the six transformations of the two local systems, which are still in force here.
    tail.Append("\n\nDEL TOP");
    script3D.Append(tail);
    CXString twoD("\n!\n! 2D SCRIPT (Generated by Quorvane IFC_2x2 extension)\n! DocName:");
    twoD.Append(docName).Append("\n\n!\n\nPROJECT2 3, 270, 2\nHOTSPOT2 0, 0");
    script2D.Append(twoD);
    return true;
}

// The scripts are written first because the lookup takes their full text and the parameters: an
// equal part found in the collection is reused and a new one is made only otherwise. The scripts,
// lists and descriptor are local, so a failure on the way leaves no half-filled output with the
// caller.
bool MakeExtrudedLibPart(const ExtrudedShape& shape, ElemTable& table, RecordIndex i, const char* docName,
                         const char* nameSuffix, const IfcRootTypeParams* rootParams) {
    if (!docName || !nameSuffix)
        return false;
    ScriptChunkList script2D, script3D;
    LibPartDescriptor params;
    CXString valueList, ifcSection;
    if (!WriteExtrudedScripts(shape, docName, script2D, script3D, params, valueList, ifcSection, rootParams))
        return false;
    int32_t kind = 0;
    if (!LibPartKindOfElemType(table.GetTypeId(i), &kind)) {
        // An element type without a library-part kind cannot hold the part: that is a failure, not a success.
        gMessageLog.Append("\nERROR: (MakeExtrudedLibPart) the element type has no library-part kind").EndLine();
        return false;
    }
    char name[kNameBuffer] = "IFC2X";
    StrAppendBounded(name, nameSuffix, kNameBuffer);
    LibPartHashEntry candidate;
    CXLibNameCollection& collection = CXLibNameCollection::Get();
    // A hit ends the work with success, with no second part created and nothing added to the
    // collection.
    if (collection.HashNameAndFind(table, i, kind, name, script2D, script3D, rootParams, &valueList, &params, &candidate))
        return true;
    // Zero is the success value here. The part is entered in the collection only after that, so a
    // failed creation does not leave an entry for later elements to find.
    if (Do_LibObjectFromCStr(table, i, kind, name, script2D, script3D, docName, &params, &valueList,
                             ifcSection.GetText(), true) != 0)
        return false;
    collection.AddCreated(table, i, &candidate);
    return true;
}

bool WriteExtrudedScriptsXForm(const ExtrudedShape& shape, const char* docName, ScriptChunkList& script2D,
                               ScriptChunkList& script3D, LibPartDescriptor& params, CXString& valueList,
                               const IfcRootTypeParams* rootParams) {
    if (!docName)
        return false;
    valueList = "\nHIDEPARAMETER \"A\", \"B\", \"ZZYZX\"\n";
    if (rootParams)
        rootParams->AddLibPartParams(&params, &valueList);
    Writer w{shape, script3D, params, FullFrame(shape), {}, true};
    Vec3 mappedDirection = w.full.ApplyVector(Unit(shape.direction));
    for (const ExtrusionCutPolygon& polygon : shape.cutPolygons)
        if (polygon.direction.Length() > kGeoTolerance &&
            Cross(Unit(polygon.direction), mappedDirection).Length() > kGeoTolerance)
            w.along = false;
    // Only the arbitrary section carries holes in its rows: along the extrusion, the others cut their polygons.
    if (shape.profileKind != kProfileArbitrary)
        w.along = w.along && shape.cutPolygons.empty();
    w.localDirection = Unit(shape.direction);
    CXString header("\n!\n! 3D SCRIPT (Generated by Quorvane IFC_2x2 extension)\n! DocName:");
    header.Append(docName).Append("\n\n!\n\nMATERIAL yk_fill_mat\nPEN yk_fill_pen\n");
    header.Append("\nXFORM\tT11, T12, T13, T14,\n\t\tT21, T22, T23, T24,\n\t\tT31, T32, T33, T34");
    script3D.Append(header);
    // The vector and the cut polygons are in local terms, so they can only follow the XFORM in the
    // header.
    w.ExtrusionVector();
    if (!w.along)
        w.CutPolygons();
    bool ok = false;
    switch (shape.profileKind) {
    case kProfileI: ok = w.IShape(); break;
    case kProfileCircle:
    case kProfileHollowCircle: ok = w.Circle(); break; // a hollow circle by its outer diameter
    case kProfileRectangle:
    case kProfileHollowRectangle: ok = w.Rectangle(); break; // a hollow rectangle by its outer size
    case kProfileArbitrary: ok = w.Arbitrary(shape.outer, shape.holes); break;
    default:
        gMessageLog.Append("\nUnhandled profile: ")
            .Append(shape.profileKind == kProfileComposite ? "Unknown_Profile" : UnhandledName(shape.profileKind))
            .EndLine();
        return false;
    }
    if (!ok)
        return false;
    // When the polygons went into the rows as holes no cut was opened, so there is nothing to
    // close.
    if (!w.along) {
        CXString tail;
        geo::CXExtruded::WriteCutPolygonEnd(&tail, int32_t(shape.cutPolygons.size()));
        script3D.Append(tail);
    }
    params.Add(CXParam("yk_fill_type", IFCXString(MessageKind::Name, 40).GetText(), "1", kParamFill, false, false));
    params.Add(CXParam("yk_fill_pen", IFCXString(MessageKind::Name, 41).GetText(), "1", kParamPen, false, false));
    params.Add(CXParam("yk_fill_mat", IFCXString(MessageKind::Name, 39).GetText(), "11", kParamMaterial, false, false));
    params.Add(CXParam("Tans", "TransMatrix", "TransMatrix", kParamTitle, false, true));
    // The part's whole placement: the object system after the extrusion placement, column by column.
    const Vec3 columns[4] = {w.full.x, w.full.y, w.full.z, w.full.o};
    // The name gives the row first, then the column: T11, T21 and T31 are the local x axis, and
    // T14, T24 and T34 the origin. These are the names the XFORM in the header refers to, so the
    // order of the columns array must not change.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            char name[8];
            std::snprintf(name, sizeof name, "T%d%d", row + 1, column + 1);
            const Vec3& c = columns[column];
            CXString value;
            AppendScriptReal(value, row == 0 ? c.x : row == 1 ? c.y : c.z);
            params.Add(CXParam(name, name, value, kParamReal, true, false));
        }
    CXString twoD("\n!\n! 2D SCRIPT (Generated by Quorvane IFC_2x2 extension)\n! DocName:");
    twoD.Append(docName).Append("\n\n!\n\nPROJECT2 3, 270, 2\nHOTSPOT2 0, 0");
    script2D.Append(twoD);
    return true;
}

// Follows MakeExtrudedLibPart step for step, but hands over no IFC section when the part is
// created.
bool MakeExtrudedLibPartXForm(const ExtrudedShape& shape, ElemTable& table, RecordIndex i, const char* docName,
                              const char* nameSuffix, const IfcRootTypeParams* rootParams) {
    if (!docName || !nameSuffix)
        return false;
    ScriptChunkList script2D, script3D;
    LibPartDescriptor params;
    CXString valueList;
    if (!WriteExtrudedScriptsXForm(shape, docName, script2D, script3D, params, valueList, rootParams))
        return false;
    int32_t kind = 0;
    if (!LibPartKindOfElemType(table.GetTypeId(i), &kind)) {
        gMessageLog.Append("\nERROR: (MakeExtrudedLibPartXForm) the element type has no library-part kind").EndLine();
        return false;
    }
    char name[kNameBuffer] = "IFC2X";
    StrAppendBounded(name, nameSuffix, kNameBuffer);
    LibPartHashEntry candidate;
    CXLibNameCollection& collection = CXLibNameCollection::Get();
    if (collection.HashNameAndFind(table, i, kind, name, script2D, script3D, rootParams, &valueList, &params, &candidate))
        return true;
    if (Do_LibObjectFromCStr(table, i, kind, name, script2D, script3D, docName, &params, &valueList, nullptr, true) != 0)
        return false;
    collection.AddCreated(table, i, &candidate);
    return true;
}

} // namespace libparts
