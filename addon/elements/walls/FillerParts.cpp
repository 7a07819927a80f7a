// The library parts that an imported door or window needs when no host part fits: the filler part made of the
// filling's body (with the hole it cuts), or, for a filling without a body, the wall-hole part that only cuts
// the hole; and the window openings of the hole outlines found in a brep wall body.
//
// Notation: the hole outline lies in the opening's plane, x along the wall centred on the opening's position,
// y up from its sill. The filler's body is expressed in the door's or window's own system (origin at the
// filling's reference point, the reveal depth in from the wall face it opens to, X along the wall, Z across
// it), as the host places the part.
#include "elements/walls/CXOpening.h"

#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXString.h"
#include "geometry/GeoVec.h"
#include "libparts/BrepLibPart.h"
#include "libparts/CXLibNameCollection.h"
#include "libparts/LibPartConstants.h"
#include "libparts/LibPartCreate.h"
#include "libparts/LibPartScript.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace walls {

namespace {

constexpr int32_t kFillerNameLimit = 31;       // a style name used as a part name keeps this many characters
constexpr double kMinHoleExtent = 0.00001;     // a wall-hole outline is at least this wide and high

struct PartIdentity {
    const char* typeText;
    const char* code;
    int32_t kind;
};

constexpr PartIdentity kWindowFiller{"IFCWINDOW_ARBITRARY", "WI", libparts::kKindWindow};
constexpr PartIdentity kDoorFiller{"IFCDOOR_ARBITRARY", "DO", libparts::kKindDoor};
constexpr PartIdentity kWindowHole{"IFCWINDOW_WALLHOLE", "WI", libparts::kKindWindow};
constexpr PartIdentity kDoorHole{"IFCDOOR_WALLHOLE", "DO", libparts::kKindDoor};

Vec3 Flat(const Vec3& v) { return Vec3(v.x, v.y, 0); }

Vec3 Unit(const Vec3& v) {
    const double length = v.Length();
    return length > kGeomTolerance ? v * (1.0 / length) : v;
}

CXString Real(double value) {
    CXString text;
    text.AppendReal(value);
    return text;
}

// The point of the wall's right-hand face (the one from which the left normal enters the body) at the place of
// g along the wall and its height: the filling's inset is measured from there or through the whole thickness.
Vec3 OntoWallFace(const Vec3& g, const WallItemParams& wall, const Vec3& along) {
    const Vec3 start = Flat(wall.start);
    const Vec3 left(-along.y, along.x, 0);
    Vec3 onFace = start + along * geo::Dot(Flat(g) - start, along) + left * (wall.faceLow * HostAcrossFactor(wall));
    onFace.z = g.z;
    return onFace;
}

} // namespace

int32_t CreateWallHolePart(ElemTable& table, RecordIndex index, bool isWindow, const CXPagedArray<Vec3>& outline,
                           const CXPagedArray<int32_t>* indices) {
    if (outline.GetCount() == 0)
        return 0;
    const PartIdentity& part = isWindow ? kWindowHole : kDoorHole;
    Vec3 lo = outline.At(0), hi = outline.At(0);
    for (int32_t k = 1; k < outline.GetCount(); ++k) {
        const Vec3& p = outline.At(k);
        lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), 0);
        hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), 0);
    }
    const Vec3 centre = (lo + hi) * 0.5;
    const Vec3 size(std::max(hi.x - lo.x, kMinHoleExtent), std::max(hi.y - lo.y, kMinHoleExtent), 1);

    libparts::ScriptChunkList script2D, script3D;
    libparts::AppendScriptHeader(script2D, false, part.typeText);
    CXString line("\n");
    line.Append("LINE2 ").Append(" a * (").Append(Real((lo.x - centre.x) / size.x)).Append("), ");
    line.Append(" (").Append(Real(0)).Append("), ");
    line.Append(" a * (").Append(Real((hi.x - centre.x) / size.x)).Append("), ");
    line.Append(" (").Append(Real(0)).Append(") \n");
    script2D.Append(line);
    libparts::AppendScriptHeader(script3D, true, part.typeText);
    script3D.Append("\n");
    if (!libparts::WriteWallHole(outline, indices, Vec3(1 / size.x, 1 / size.y, 1), script3D, false))
        return 0;

    char name[libparts::kNameBuffer] = "IFC2X";
    std::snprintf(name + 5, sizeof name - 5, "%s", part.code);
    libparts::LibPartHashEntry candidate;
    libparts::CXLibNameCollection& collection = libparts::CXLibNameCollection::Get();
    if (collection.HashNameAndFind(table, index, part.kind, name, script2D, script3D, nullptr, nullptr, nullptr,
                                   &candidate))
        return table.GetLibIndex(index);
    if (libparts::Do_LibObjectFromCStr(table, index, part.kind, name, script2D, script3D, part.typeText, nullptr,
                                       nullptr, nullptr, true) != 0)
        return 0;
    collection.AddCreated(table, index, &candidate);
    return table.GetLibIndex(index);
}

int32_t CXOpening::CreateFillerPart(ElemTable& table, RecordIndex index, const WallItemParams& wall) const {
    // The hole the part cuts, turned the way the filling opens.
    double sense = 1;
    if (filling.hasStylePart)
        sense = filling.styleMirrorX ? 1 : -1;
    else if (filling.openingSide != filling.mirrored)
        sense = -1;
    CXPagedArray<Vec3> hole;
    for (int32_t k = 0; k < outline.GetCount(); ++k) {
        const Vec3& p = outline.At(k);
        const double y = filling.hasStylePart && filling.styleMirrorZ ? params.height - p.y : p.y;
        hole.Push(Vec3(sense * p.x, y, 0));
    }
    const CXPagedArray<int32_t>* loops = outlineIndices.GetCount() > 0 ? &outlineIndices : nullptr;
    const bool isWindow = table.GetTypeId(index) == kTypeWindow;
    const bool hasBody = filling.body.vertices.GetCount() > 0 && filling.transformSet;
    // A door or window written without a body still has its style (operation, lining, panels) and its
    // opening's size: a block of that size stands for its body, so that it comes back as a door or window of
    // that operation and size rather than as an empty hole. A filling without a style, or of a style part,
    // keeps the hole alone.
    const bool block = !hasBody && !filling.hasStylePart && filling.styleGiven &&
                       (filling.IsDoor() || filling.IsWindow());
    if (!hasBody && !block)
        return CreateWallHolePart(table, index, isWindow, hole, loops);

    geo::CXBrep body;
    if (block) {
        // In the filling's own system, as the host's standard parts draw it: across the opening's width, up its
        // height and, from the reveal, in by its lining's depth (where the style gives no lining, through the
        // rest of the opening).
        const double lining = isWindow ? filling.GetWindowLiningDepth() : filling.GetDoorLiningDepth();
        double start = 0;
        double depth = lining > kGeomTolerance ? lining : params.depth - filling.RecordRevealDepth();
        if (filling.boxSet && filling.boxHigh.y - filling.boxLow.y > kGeomTolerance) {
            // A bounding box given in place of the body tells the depth: the filling's y points out of the wall
            // from its placement, which stands the lining's depth short of the reveal.
            start = -filling.boxHigh.y - lining;
            depth = filling.boxHigh.y - filling.boxLow.y;
        }
        if (!body.AddBox(Vec3(-params.width / 2, 0, start), Vec3(params.width, params.height, depth)))
            return CreateWallHolePart(table, index, isWindow, hole, loops);
    } else {
        FillerBodyInOwnSystem(wall, body);
    }
    return MakeFillerPart(table, index, isWindow, body, hole, loops);
}

void CXOpening::FillerBodyInOwnSystem(const WallItemParams& wall, geo::CXBrep& body) const {
    // The body in the storey, then in the filling's own system.
    body = filling.body;
    body.TransformBy(filling.transform);
    Vec3 h = Unit(Flat(globalXAxis));
    Vec3 g = globalPosition;
    const bool arched = std::fabs(wall.arcAngle) >= kGeomTolerance;
    // A polygonal wall places its doors and windows between the faces of its straight reference line, and a wall
    // drawn from its section between the faces of its record.
    const bool straightKind = wall.kind == kWallStraight || wall.kind == kWallTrapezoid ||
                              wall.kind == kWallSlantedPath || wall.kind == kWallPolygonal ||
                              wall.kind == kWallProfiled;
    if (straightKind && !arched) {
        const Vec3 along = Unit(Flat(wall.end - wall.start));
        if (geo::Dot(h, along) < 0)
            h = h * -1.0;
        g = OntoWallFace(g, wall, along);
    }
    Vec3 zAxis, xAxis;
    bool mirror = false;
    if (filling.hasStylePart) {
        Vec3 across(-h.y, h.x, 0);
        Vec3 back = h * -1.0;
        if (filling.styleMirrorY) {
            across = across * -1.0;
            back = back * -1.0;
        }
        if (filling.styleMirrorZ)
            g = g - geo::Cross(across, back) * params.height;
        zAxis = across;
        xAxis = back;
        mirror = (filling.styleMirrorX != 0) != ((filling.styleMirrorY != 0) != (filling.styleMirrorZ != 0));
        body.TransformBack(geo::TranFromPlacement(g, zAxis, xAxis));
        if (mirror)
            body.MirrorX();
    } else {
        // The host places the part the reveal depth in from the face the filling opens to.
        Vec3 inward = filling.openingSide ? Vec3(-h.y, h.x, 0) : Vec3(h.y, -h.x, 0);
        const double reveal = filling.RecordRevealDepth();
        if (straightKind && !arched)
            g = filling.openingSide ? g + inward * reveal
                                    : g - inward * (wall.thickness * HostAcrossFactor(wall) - reveal);
        else if (arched)
            g = filling.stylePosition;
        Vec3 along = filling.openingSide != filling.mirrored ? h * -1.0 : h;
        // The host stands a door or window upright from its sill even where the wall's faces lean
        // (docs/host-simulator.md), so the body is kept in the upright system it was exported in: leaning the
        // system with the face would bring the body back leaning across the wall.
        zAxis = inward;
        xAxis = along;
        body.TransformBack(geo::TranFromPlacement(g, zAxis, xAxis));
        if (filling.mirrored)
            body.MirrorY();
    }
}

int32_t CXOpening::MakeFillerPart(ElemTable& table, RecordIndex index, bool isWindow, const geo::CXBrep& body,
                                  const CXPagedArray<Vec3>& hole, const CXPagedArray<int32_t>* loops) const {
    const PartIdentity& part = isWindow ? kWindowFiller : kDoorFiller;
    libparts::LibPartDescriptor extra;
    if (filling.hasStylePart) {
        extra.Add(libparts::CXParam("filler_style", "filler style section", "", ::kParamTitle, false, true));
        extra.Add(libparts::CXParam("style_type_name", "filler style name", filling.name, ::kParamText, true,
                                    false));
        extra.Add(libparts::CXParam("style_type", "filler style type", "1.0", ::kParamBooleanAlt, true, false));
        extra.Add(libparts::CXParam("style_mirror_X", "mirror X", "0.0", ::kParamBooleanAlt, true, false));
        extra.Add(libparts::CXParam("style_mirror_Y", "mirror Y", "0.0", ::kParamBooleanAlt, true, false));
        extra.Add(libparts::CXParam("style_mirror_Z", "mirror Z", "0.0", ::kParamBooleanAlt, true, false));
    }
    extra.Add(libparts::CXParam("QV_WallContours", "Wall contours", "1", ::kParamInteger, false, false));
    // What the style gave stays with the part, so that the record keeps it (written by the filling's parameters)
    // and the next export writes the style it came with: the operation type with a door's hand (which the
    // record's mirroring gives), the construction, lining and panels.
    filling.AppendStyleParams(extra);
    const CXString fixedName = ShortenName(filling.name.GetText(), kFillerNameLimit, 0);
    const bool named = filling.hasStylePart && !fixedName.IsEmpty();
    Vec3 size;
    const Vec3 given(params.width, params.height, 1);
    if (!libparts::MakeBrepLibPart(body, table, index, part.kind, part.typeText, part.code, &hole, loops,
                                   &size, nullptr, &given, named ? fixedName.GetText() : nullptr, &extra))
        return 0;
    return table.GetLibIndex(index);
}

bool CXOpening::FromOutline(const CXPagedArray<Vec3>& points, const CXWallItem& wall) {
    if (points.GetCount() < 3)
        return false;
    hostType = kTypeWindow;
    Vec3 lo = points.At(0), hi = points.At(0);
    for (int32_t k = 1; k < points.GetCount(); ++k) {
        const Vec3& p = points.At(k);
        lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    params.width = hi.x - lo.x;
    params.height = hi.z - lo.z;
    params.position = Vec3((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z);
    params.baseShift = lo.z;
    params.depth = wall.params.thickness;
    params.direction = Vec3(1, 0, 0);
    outline.Clear();
    outlineIndices.Clear();
    for (int32_t k = 0; k < points.GetCount(); ++k) {
        const Vec3 d = points.At(k) - params.position;
        outline.Push(Vec3(d.x, d.z, 0));
    }
    // Where the opening stands in the storey, for the host records made of it.
    const Vec3 onAxis(params.position.x, 0, params.position.z);
    globalPosition = wall.placement.TransformPoint(onAxis);
    globalXAxis = wall.placement.TransformVector(Vec3(1, 0, 0));
    globalDirection = wall.placement.TransformVector(Vec3(0, 1, 0));
    isValid = 1;
    return true;
}

} // namespace walls
