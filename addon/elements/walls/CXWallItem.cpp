#include "elements/walls/CXWallItem.h"

#include "elements/objects/ObjectClassification.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "geometry/SolidOperation.h"
#include "hostkit/Elements.h"
#include "math/VecMath.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/ElementFootprint.h"

#include <cmath>

using math::ArcCenter;
using math::Cross;
using math::Normalized;

namespace walls {

namespace {

void LogError(int32_t item) {
    IFCXString text;
    text.AppendError(item);
    gMessageLog.Append(text).Append("\n");
}

} // namespace

int32_t ExteriorStateOf(ElemTable& table, RecordIndex index) {
    CXIfcOptions* options = CXIfcOptions::Get();
    return options ? options->GetElementLayerSide(table, index) : kExteriorUnknown;
}

CXWallItem::CXWallItem() : footprint(geo::kCurveOpen, 1.0) { ResetUnits(); }

double HostAcrossFactor(const WallItemParams& w) {
    if (w.kind != kWallSlantedPath || std::fabs(w.slantAngle1 - w.slantAngle2) >= kGeomTolerance)
        return 1;
    const double lean = std::sin(w.slantAngle1);
    return std::fabs(lean) > kGeomTolerance ? lean : 1;
}

bool CXWallItem::IsArched() const { return std::fabs(params.arcAngle) > kGeomTolerance; }

bool CXWallItem::ArcCentre(Vec3* centre) const {
    Vec3 c;
    if (!centre || !ArcCenter(params.start, params.end, params.arcAngle, c))
        return false;
    *centre = c;
    return true;
}

bool CXWallItem::SectionsAcross(double* low, double* high) const {
    if (!low || !high || params.kind != kWallProfiled || params.isSlanted || IsArched())
        return false;
    bool found = false;
    for (int32_t k = 0; k < polygons.GetCount(); ++k) {
        Vec3 corner, size;
        if (!polygons.At(k).GetExtent(&corner, &size))
            continue;
        *low = found ? std::min(*low, corner.x) : corner.x;
        *high = found ? std::max(*high, corner.x + size.x) : corner.x + size.x;
        found = true;
    }
    return found && std::isfinite(*low) && std::isfinite(*high);
}

bool CXWallItem::FootprintAcross(double from, double to, double* low, double* high) const {
    if (!low || !high || to < from)
        return false;
    const int32_t count = footprint.Points.GetCount();
    bool found = false;
    auto take = [&](double y) {
        *low = found ? std::min(*low, y) : y;
        *high = found ? std::max(*high, y) : y;
        found = true;
    };
    for (int32_t k = 0; k < count; ++k) {
        const Vec3 p = footprint.Points.At(k), q = footprint.Points.At((k + 1) % count);
        // The part of the edge within the stretch, by its parameter along the edge.
        double t0 = 0, t1 = 1;
        const double dx = q.x - p.x;
        if (std::fabs(dx) < kGeomTolerance) {
            if (p.x < from - kGeomTolerance || p.x > to + kGeomTolerance)
                continue;
        } else {
            const double ta = (from - p.x) / dx, tb = (to - p.x) / dx;
            t0 = std::max(0.0, std::min(ta, tb));
            t1 = std::min(1.0, std::max(ta, tb));
            if (t0 > t1)
                continue;
        }
        take(p.y + (q.y - p.y) * t0);
        take(p.y + (q.y - p.y) * t1);
    }
    return found;
}

bool CXWallItem::GetPlacement(geo::LocalTran* out) const {
    if (!out || !isValid)
        return false;
    *out = placement;
    return true;
}

// The footprint of a wall in its local system: the right-hand face from start to end
// (an arc for an arched wall), across, the left-hand face back, and closed.
void CXWallItem::BuildFootprint() {
    footprint = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
    const double low = params.faceLow, high = params.faceLow + params.thickness;
    Vec3 localEnd;
    geo::LocalTran inverse = placement;
    if (!inverse.InverseTransformPoint(params.end, &localEnd))
        return;
    localEnd.z = 0;
    if (!IsArched()) {
        const double length = std::hypot(localEnd.x, localEnd.y);
        // A trapezoid keeps the face on its reference line's side straight: the left one, or the right one when
        // the wall lies left of its line.
        double endLow = low, endHigh = high;
        if (params.kind == kWallTrapezoid && params.flipped)
            endHigh = low + params.thickness2;
        else if (params.kind == kWallTrapezoid)
            endLow = high - params.thickness2;
        footprint.AddPoint(Vec3(0, low, 0));
        footprint.AddPoint(Vec3(length, endLow, 0));
        footprint.AddPoint(Vec3(length, endHigh, 0));
        footprint.AddPoint(Vec3(0, high, 0));
        footprint.AddPoint(Vec3(0, low, 0));
        return;
    }
    // Arched: the faces are concentric with the reference arc; in the local system the centre lies on the
    // y axis at the signed radius.
    const double chord = std::hypot(localEnd.x, localEnd.y);
    const double radius = chord / (2 * std::sin(std::fabs(params.arcAngle) / 2));
    const double sign = params.arcAngle > 0 ? 1.0 : -1.0;
    const Vec3 centre(0, sign * radius, 0);
    auto offsetPoint = [&](const Vec3& p, double s) {
        // Left of the path is towards the centre for a left turn.
        Vec3 toCentre = Normalized(centre - p);
        return p + toCentre * (sign * s);
    };
    const Vec3 a(0, 0, 0), b = localEnd;
    footprint.AddPoint(offsetPoint(a, low));
    footprint.AddPoint(offsetPoint(b, low));
    footprint.AddPoint(offsetPoint(b, high));
    footprint.AddPoint(offsetPoint(a, high));
    footprint.AddPoint(offsetPoint(a, low));
    footprint.AddArc(geo::CurveArc{0, 1, params.arcAngle});
    footprint.AddArc(geo::CurveArc{2, 3, -params.arcAngle});
}

// The footprint of a straight or arched wall as the host draws it where its joins trim it: the outline the host
// hands out with the wall (a mitre at an L corner, the neighbour's face at a T), in the wall's local system. False,
// and the footprint left as it was, when the host hands out no such outline or one that does not lie on the wall's
// faces (a stored polygon of a wall the host does not join): the caller builds the square one.
bool CXWallItem::JoinedFootprint(ElemTable& table, RecordIndex index) {
    geo::CurveEvaluator joined(geo::kCurvePolygon, 1.0);
    if (!JoinedOutline(table, index, joined))
        return false;
    footprint = joined;
    return true;
}

bool CXWallItem::JoinedOutline(ElemTable& table, RecordIndex index, geo::CurveEvaluator& joined) const {
    // The outline comes with the wall's memo, not counted in its record (as a polygonal wall's is).
    const hostkit::HostGuid* guid = table.GetGuid(index);
    ElemGeometryData data;
    int32_t points = 0, ends = 0, arcCount = 0;
    if (!guid || !data.Load(*guid))
        return false;
    data.GetPoint(1, nullptr, &points);
    data.GetHandleItem(1, nullptr, &ends);
    data.GetPair(0, nullptr, &arcCount);
    const int32_t arcs = IsArched() ? 2 : 0;
    // Points 1 to 5 (point 0 unused): the four corners and the first again; one contour, ending at 5.
    int32_t lastEnd = 0;
    if (points != 5 || arcCount != arcs || ends != 1 || !data.GetHandleItem(1, &lastEnd, nullptr) || lastEnd != 5)
        return false;
    geo::CurveEvaluator outline(geo::kCurveOpen, 1.0);
    for (int32_t k = 1; k <= 5; ++k) {
        hostkit::HostCoord c{};
        if (!data.GetPoint(k, &c, nullptr))
            return false;
        outline.AddPoint(Vec3(c.x, c.y, 0));
    }
    for (int32_t k = 0; k < arcs; ++k) {
        hostkit::HostPolyArc arc{};
        if (!data.GetPair(k, &arc, nullptr))
            return false;
        outline.AddArc(geo::CurveArc{arc.begin - 1, arc.end - 1, arc.angle});
    }
    const double low = params.faceLow, high = params.faceLow + params.thickness;
    // Where the faces lie in the local system: lines y = low, high, or circles about the arc's centre, which
    // lies on the y axis at the signed radius (as BuildFootprint has it).
    Vec3 localEnd;
    geo::LocalTran inverse = placement;
    if (!inverse.InverseTransformPoint(params.end, &localEnd))
        return false;
    const double chord = std::hypot(localEnd.x, localEnd.y);
    const double sign = params.arcAngle > 0 ? 1.0 : -1.0;
    const double radius = IsArched() ? chord / (2 * std::sin(std::fabs(params.arcAngle) / 2)) : 0.0;
    const Vec3 centre(0, sign * radius, 0);
    auto onFace = [&](const Vec3& p, double offset) {
        if (!IsArched())
            return std::fabs(p.y - offset) <= kFaceTolerance;
        // Left of the path is towards the centre for a left turn.
        return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - (radius - sign * offset)) <= kFaceTolerance;
    };
    joined = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
    for (int32_t k = 0; k < 5; ++k) {
        Vec3 storeyPoint = outline.Points.At(k), p;
        storeyPoint.z = params.start.z;
        const double face = k == 2 || k == 3 ? high : low;
        if (!inverse.InverseTransformPoint(storeyPoint, &p) || !onFace(p, face))
            return false;
        // A corner on a straight face lies at the face's offset: the host's storey coordinates brought back
        // would leave their rounding in its last digits.
        joined.AddPoint(Vec3(p.x, IsArched() ? p.y : face, 0));
    }
    for (int32_t k = 0; k < arcs; ++k) {
        const geo::CurveArc arc = outline.Arcs.At(k);
        // The low face from begin to end, the high one back, as the host lists them.
        const double turn = arc.Angle * sign * (k == 0 ? 1 : -1);
        if (arc.From != 2 * k || arc.To != 2 * k + 1 || !std::isfinite(arc.Angle) || turn <= 0)
            return false;
        joined.AddArc(arc);
    }
    return true;
}

bool CXWallItem::FromHostElement(ElemTable& table, RecordIndex index) {
    guidText = table.GuidText(index);
    isValid = 0;
    const int32_t type = table.GetTypeId(index);
    if (type == kTypeObject)
        return FromHostObject(table, index);
    if (type != kTypeWall)
        return false;
    ElemRecord* record = table.PrepareWall(index);
    if (!record)
        return false;
    const WallDesc& d = record->desc.wall;
    const hostkit::HostWall& w = record->elem.wall;
    // A trapezoid whose two ends are equally thick is a straight wall, as the import reads such a body.
    const bool trapezoid = d.kind == 4 && std::fabs(d.thickness - d.endThickness) > kGeomTolerance;
    params.kind = trapezoid ? kWallTrapezoid : d.kind == 5 ? kWallPolygonal
                  : std::fabs(d.arcAngle) >= kArcAngleZero ? kWallArched
                                                           : kWallStraight;
    params.start = Vec3(d.begin[0], d.begin[1], d.bottom);
    params.end = Vec3(d.end[0], d.end[1], d.bottom);
    params.baseOffset = d.bottom;
    params.height = d.height;
    params.thickness = d.thickness;
    params.thickness2 = d.endThickness;
    params.arcAngle = params.kind == kWallArched ? d.arcAngle : 0.0;
    int16_t material = 0;
    table.GetCompositeOrFill(index, &material);
    params.material = material;
    params.storyIndex = table.GetStoryIndex(index);
    params.storyLevel = GetStoryLevel(params.storyIndex);
    const double s0 = WallFacesAtBegin(w, d.thickness).right;
    params.faceLow = s0;
    // The layers stack from the face nearest the reference line's right: refOffset is the distance of the
    // reference line from the right-hand face; a wall whose body lies left of its line is flipped.
    params.refOffset = -s0;
    params.flipped = s0 >= -kGeomTolerance ? 1 : 0;
    isExternal = ExteriorStateOf(table, index);

    Vec3 along = params.end - params.start;
    along.z = 0;
    Vec3 x = (along).Length() < kGeomTolerance ? Vec3(1, 0, 0) : Normalized(along);
    if (IsArched()) {
        const double turn = -params.arcAngle / 2;
        x = Vec3(x.x * std::cos(turn) - x.y * std::sin(turn), x.x * std::sin(turn) + x.y * std::cos(turn), 0);
    }
    placement = geo::TranFromPlacement(params.start, Vec3(0, 0, 1), x);
    if (ReadSectionProfile(table, index)) {
        // A profiled or slanted wall: its sections carry the body; its windows all stay windows.
        params.kind = kWallProfiled;
        isValid = 1;
        ReadCutsAndOperations(table, index, nullptr);
        AddJoinedEndCuts(table, index);
        CollectOpenings(table, index, false);
        return true;
    }
    if (params.kind == kWallPolygonal) {
        // An open contour takes the points (a contour of the unset kind takes none).
        geo::CurveEvaluator polygon(geo::kCurveOpen, 1.0);
        if (!polygon.FromHostElement(table, index, 1) || polygon.Points.GetCount() < 3)
            return false;
        footprint = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
        for (int32_t k = 0; k < polygon.Points.GetCount(); ++k) {
            Vec3 p;
            geo::LocalTran inverse = placement;
            Vec3 storeyPoint = polygon.Points.At(k);
            storeyPoint.z = params.start.z;
            if (inverse.InverseTransformPoint(storeyPoint, &p))
                footprint.AddPoint(Vec3(p.x, p.y, 0));
        }
        for (int32_t k = 0; k < polygon.Arcs.GetCount(); ++k)
            footprint.AddArc(polygon.Arcs.At(k));
    } else if (params.kind == kWallTrapezoid || !JoinedFootprint(table, index)) {
        BuildFootprint();
    }
    isValid = footprint.Points.GetCount() >= 4 ? 1 : 0;
    if (isValid) {
        ReadCutsAndOperations(table, index, &footprint);
        CollectOpenings(table, index, true);
    }
    return isValid != 0;
}

void CXWallItem::ReadCutsAndOperations(ElemTable& table, RecordIndex index, const geo::CurveEvaluator* contour) {
    cuts.Clear();
    // The host keeps the cut planes in the chord system (origin at the start, X towards the end); an arched
    // wall's system turns X to the tangent, so the contour goes into the chord system and the planes come
    // back.
    Vec3 chord = params.end - params.start;
    chord.z = 0;
    const geo::LocalTran chordSystem = geo::TranFromPlacement(
        params.start, Vec3(0, 0, 1), chord.Length() < kGeomTolerance ? Vec3(1, 0, 0) : Normalized(chord));
    geo::CurveEvaluator inChord;
    if (contour) {
        inChord = *contour;
        if (IsArched()) {
            for (int32_t k = 0; k < inChord.Points.GetCount(); ++k) {
                Vec3 p;
                geo::LocalTran system = chordSystem;
                if (system.InverseTransformPoint(placement.TransformPoint(inChord.Points.At(k)), &p))
                    inChord.Points.At(k) = p;
            }
        }
    }
    geo::ReadElementCutPlanes(table, index, &cuts, contour ? &inChord : nullptr);
    if (cuts.HasCuts() && IsArched()) {
        cuts.TransformAll(chordSystem);
        cuts.InverseTransformAll(placement);
    }
    const ElemRecord* record = table.GetRecord(index);
    const hostkit::HostGuid* guid = table.GetGuid(index);
    if (!record || !guid) return;
    geo::CXSolidOperation operations(&record->elem, *guid);
    if (operations.ReadRecords() > 0)
        operations.ApplyToBrep(placement, params.storyLevel, contour, &cuts, nullptr);
}

// The object kind of the library part of the window of the GUID; a window that cannot be loaded counts as
// kKindUnloadable.
static int32_t WindowPartKind(const hostkit::HostGuid& guid) {
    ElemTable probe(1);
    probe.SetTypeId(kFirstRecord, kTypeWindow);
    probe.SetGuid(kFirstRecord, guid);
    if (!probe.FetchElem(kFirstRecord))
        return kKindUnloadable;
    return elements::StandardPartKindOfRecord(probe, kFirstRecord);
}

void CXWallItem::CollectOpenings(ElemTable& table, RecordIndex index, bool keepWallLikeApart) {
    CXPagedArray<hostkit::HostGuid> doorGuids, windowGuids;
    table.CollectDoorGuids(index, doorGuids);
    table.CollectWindowGuids(index, windowGuids);
    for (int32_t k = 0; k < doorGuids.GetCount(); ++k) {
        CXOpening opening;
        if (opening.FromHostDoorWindow(kTypeDoor, doorGuids.At(k), *this)) {
            opening.wallBase = params.start.z;
            doors.Push(opening);
        }
    }
    for (int32_t k = 0; k < windowGuids.GetCount(); ++k) {
        CXOpening opening;
        if (!opening.FromHostDoorWindow(kTypeWindow, windowGuids.At(k), *this))
            continue;
        opening.wallBase = params.start.z;
        const bool wallLike = keepWallLikeApart && WindowPartKind(windowGuids.At(k)) == kKindWallLikeWindow;
        (wallLike ? kind19Windows : windows).Push(opening);
    }
}

int32_t CXWallItem::CompareGeometry(const CXWallItem& other, geo::LocalTran* transform) const {
    const WallItemParams& a = params;
    const WallItemParams& b = other.params;
    if (std::fabs(a.height - b.height) > kGeomTolerance || std::fabs(a.thickness - b.thickness) > kGeomTolerance ||
        std::fabs(a.arcAngle - b.arcAngle) > kGeomTolerance || a.flipped != b.flipped ||
        std::fabs((a.end - a.start).Length() - (b.end - b.start).Length()) > kGeomTolerance)
        return 3;
    if ((a.start - b.start).Length() <= kGeomTolerance && (a.end - b.end).Length() <= kGeomTolerance &&
        std::fabs(a.baseOffset - b.baseOffset) < kGeomTolerance)
        return 1;
    if (!transform)
        return 2;
    auto system = [](const WallItemParams& p) {
        Vec3 x = p.end - p.start;
        x.z = 0;
        return geo::TranFromPlacement(p.start, Vec3(0, 0, 1), (x).Length() < kGeomTolerance ? Vec3(1, 0, 0) : x);
    };
    geo::LocalTran systemA = system(a), systemB = system(b);
    Vec3 origin, axis;
    systemA.InverseTransformPoint(Vec3(0, 0, 0), &origin);
    systemA.InverseTransformVector(Vec3(1, 0, 0), &axis);
    *transform = geo::TranFromPlacement(systemB.TransformPoint(origin), Vec3(0, 0, 1), systemB.TransformVector(axis));
    return 2;
}

bool CXWallItem::GetBodyExtent(Vec3* corner, Vec3* size) const {
    if (!corner || !size)
        return false;
    if (IsStandardKind() || params.kind == kWallTrapezoid || params.kind == kWallPolygonal) {
        Vec3 minimum, extent;
        if (!footprint.GetExtent(&minimum, &extent))
            return false;
        *corner = Vec3(minimum.x, minimum.y, 0);
        *size = Vec3(extent.x, extent.y, params.height);
        return true;
    }
    Vec3 minimum, maximum;
    if (!brep.valid || !brep.GetBoundingBox(minimum, maximum))
        return false;
    *corner = minimum;
    *size = maximum - minimum;
    return true;
}

bool CXWallItem::MapOpeningToArc(double* width, double* depth, double* sagitta, Vec3* position,
                                 Vec3* direction) const {
    if (!width || !depth || !sagitta || !position || !direction)
        return false;
    if (!IsArched())
        return true;
    // In the wall's system (origin at its start, X along the tangent there) the centre lies on the Y axis: to
    // the left for a counter-clockwise arc, to the right for a clockwise one.
    const double sense = params.arcAngle > 0 ? 1.0 : -1.0;
    Vec3 centre;
    if (!ArcCentre(&centre))
        return false;
    const double radius = (params.start - centre).Length();
    if (radius < kGeomTolerance) {
        LogError(kErrBadWallRadius);
        return false;
    }
    const double phi = position->x / radius;
    const double s = (*width / 2) / radius;
    if (s < -1 || s > 1) {
        LogError(kErrOpeningTooWide);
        return false;
    }
    const double arcSagitta = (1 - std::sqrt(1 - s * s)) * radius;
    *depth += arcSagitta;
    *sagitta = -arcSagitta;
    *direction = Vec3(std::cos(phi), sense * std::sin(phi), 0);
    *position = Vec3(radius * std::sin(phi), sense * (radius - radius * std::cos(phi)), position->z);
    return true;
}

bool CXWallItem::ArcOpeningDepth(double width, bool fromOtherSide, double depth, double* out) const {
    if (!out)
        return false;
    if (params.arcAngle < kGeomTolerance) {
        *out = fromOtherSide ? params.thickness - depth : depth;
        return true;
    }
    Vec3 centre;
    if (!ArcCentre(&centre))
        return true;
    const double radius = (params.start - centre).Length() + params.refOffset;
    if (radius < kGeomTolerance) {
        LogError(kErrBadWallRadius);
        return false;
    }
    const double d = fromOtherSide ? depth : params.thickness - depth;
    const double h = width * width / 4;
    if ((radius + d) * (radius + d) - h < 0 || radius * radius - h < 0)
        return false;
    const double s = (width / 2) / radius;
    if (s < -1 || s > 1) {
        LogError(kErrOpeningTooWide);
        return false;
    }
    *out = (1 - std::sqrt(1 - s * s)) * radius + params.thickness -
           (std::sqrt((radius + d) * (radius + d) - h) - std::sqrt(radius * radius - h));
    return true;
}

bool CXWallItem::PathPoint(double distance, double offset, double rise, Vec3* point, geo::LocalTran* transform) const {
    if (!point)
        return false;
    const Vec3 z(0, 0, 1);
    if (!IsArched()) {
        Vec3 u = params.end - params.start;
        u.z = 0;
        u = (u).Length() < kGeomTolerance ? Vec3(1, 0, 0) : Normalized(u);
        *point = params.start + u * distance + Cross(z, u) * offset + Vec3(0, 0, rise);
        if (transform)
            *transform = geo::TranFromPlacement(*point, z, u);
        return true;
    }
    Vec3 centre;
    if (!ArcCentre(&centre))
        return false;
    Vec3 r = params.start - centre;
    r.z = 0;
    if ((r).Length() < kGeomTolerance)
        return false;
    const double phi = (params.arcAngle > 0 ? distance : -distance) / (r).Length();
    const Vec3 f(r.x * std::cos(phi) - r.y * std::sin(phi), r.x * std::sin(phi) + r.y * std::cos(phi), 0);
    const Vec3 n = params.arcAngle > 0 ? Normalized(f) * -1.0 : Normalized(f);
    *point = centre + f + n * offset;
    point->z = params.start.z + rise;
    if (transform)
        *transform = geo::TranFromPlacement(*point, z, Cross(n, z));
    return true;
}

} // namespace walls
