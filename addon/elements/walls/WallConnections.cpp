#include "elements/walls/WallConnections.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcConnectionCurveGeometry.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcRelConnectsPathElements.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "geometry/Intersections.h"
#include "geometry/Transforms.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/PlacementIfc.h"
#include "import/CXIfcImporter.h"
#include "math/VecMath.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/Progress.h"
#include "shell/RecordUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

using math::ArcCenter;
using math::Cross;
using math::Normalized;

namespace walls {

namespace {


IfcConnectionTypeEnum ConnectionEnum(int32_t code) {
    static const char* const kNames[] = {"ATPATH", "ATSTART", "ATEND", "NOTDEFINED"};
    const char* name = code >= 0 && code <= 3 ? kNames[code] : "NOTDEFINED";
    for (int32_t k = 0; k < IfcConnectionTypeEnum::LiteralCount(); ++k)
        if (std::strcmp(IfcConnectionTypeEnum::Literals()[k], name) == 0)
            return IfcConnectionTypeEnum(k);
    return IfcConnectionTypeEnum(IfcConnectionTypeEnum::LiteralCount() - 1);
}

// The plan footprint of a straight or arched host wall from its record, as the host builds its body.
bool FootprintFromRecord(ElemTable& table, CXPagedArray<Vec3>& points) {
    const hostkit::HostWall& w = table.GetHostElem(kFirstRecord)->wall;
    const Vec3 a(w.begin[0], w.begin[1], 0), b(w.end[0], w.end[1], 0);
    const double length = (b - a).Length();
    if (length < kGeomTolerance || w.form != 0 || std::fabs(w.arcAngle) > kArcAngleZero)
        return false;
    double s0 = -w.thickness / 2, s1 = w.thickness / 2;
    if (w.refLine == 0)
        s0 = w.refOffset - w.thickness, s1 = w.refOffset;
    else if (w.refLine == 2)
        s0 = -w.refOffset, s1 = w.thickness - w.refOffset;
    const Vec3 u = (b - a) * (1.0 / length), n(-u.y, u.x, 0);
    points.Push(a + n * s0);
    points.Push(b + n * s0);
    points.Push(b + n * s1);
    points.Push(a + n * s1);
    points.Push(a + n * s0);
    return true;
}

IfcPolyline_Hnd MakeWallConnectionCurve(const IfcAnyHandle& wall, const CXPagedArray<Vec3>& points,
                                        CXIfcExporter& exporter) {
    geo::LocalTran local;
    geo::LocalTranFromObjectPlacement(local, AsIfcProduct(wall).GetObjectPlacement());
    // The walls stand where the site was moved to; a project offset too small to move it moves nothing.
    double offsetX = 0, offsetY = 0;
    PlacedProjectOffset(&offsetX, &offsetY);
    const double f = GetUnitFactors().length;
    IfcTypedAggregate<IfcCartesianPoint_Hnd> list(true);
    for (int32_t k = 0; k < points.GetCount(); ++k) {
        Vec3 p = points.At(k) * f + Vec3(offsetX * f, offsetY * f, 0);
        Vec3 q;
        if (!local.InverseTransformPoint(p, &q))
            q = p;
        list.AddHandle(exporter.CreateCartesianPoint2D(q.x, q.y));
    }
    return exporter.CreatePolyline(list);
}

// The relation of two walls meeting along the common points (plan, host metres), with its curve in each wall.
void WriteConnectionAlong(CXIfcExporter& exporter, const IfcWall_Hnd& relating, const IfcWall_Hnd& related,
                          int32_t relatingType, int32_t relatedType, const CXPagedArray<Vec3>& common) {
    IfcPolyline_Hnd onRelating = MakeWallConnectionCurve(relating, common, exporter);
    IfcPolyline_Hnd onRelated = MakeWallConnectionCurve(related, common, exporter);
    IfcConnectionCurveGeometry_Hnd geometry = CreateIfcConnectionCurveGeometry(exporter.Factory(), onRelating, onRelated);
    CreateIfcRelConnectsPathElements(
        exporter.Factory(), NewIfcGlobalId(), exporter.GetOwnerHistory(),
        IfcLabel(), IfcText(), geometry, relating, related, IfcTypedAggregate<IfcInt>(true),
        IfcTypedAggregate<IfcInt>(true), ConnectionEnum(relatedType), ConnectionEnum(relatingType));
}

bool WriteWallConnection(CXIfcExporter& exporter, const IfcWall_Hnd& relating, const IfcWall_Hnd& related,
                         int32_t relatingType, int32_t relatedType, const CXPagedArray<Vec3>& relatingPoints,
                         const CXPagedArray<Vec3>& relatedPoints) {
    CXPagedArray<Vec3> common;
    int32_t flags = 0;
    if (!geo::PolylineIntersect(relatingPoints, relatedPoints, common, flags) || common.GetCount() <= 1)
        return false;
    WriteConnectionAlong(exporter, relating, related, relatingType, relatedType, common);
    return true;
}

bool IsCurvedWall(const hostkit::HostGuid& wall) {
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kTypeWall);
    table.SetGuid(kFirstRecord, wall);
    return table.FetchElem(kFirstRecord) && std::fabs(table.GetHostElem(kFirstRecord)->wall.arcAngle) > kArcAngleZero;
}

// The two corners of a wall's begin or end in its plan points (the outline the host keeps of a joined wall, or
// the footprint of its record: begin and end on the right-hand face, end and begin on the left one, closed).
bool EndCorners(const CXPagedArray<Vec3>& points, bool atEnd, CXPagedArray<Vec3>& corners) {
    if (points.GetCount() != 5)
        return false;
    corners.Push(points.At(atEnd ? 1 : 0));
    corners.Push(points.At(atEnd ? 2 : 3));
    return (corners.At(1) - corners.At(0)).Length() > kGeomTolerance;
}

// Removes the relations the wall already has, with their connection geometry.
void DeleteWallConnections(const IfcWall_Hnd& wall) {
    for (int pass = 0; pass < 2; ++pass) {
        IfcTypedAggregate<IfcRelConnectsElements_Hnd> relations =
            pass == 0 ? wall.GetConnectedTo() : wall.GetConnectedFrom();
        std::vector<IfcRelConnectsElements_Hnd> found;
        IfcTypedIterator<IfcRelConnectsElements_Hnd> it(relations);
        for (int32_t k = 0; k < relations.GetMemberCount(); ++k, it.Next())
            found.push_back(*it);
        for (IfcRelConnectsElements_Hnd& relation : found) {
            if (!relation.IsValid())
                continue;
            IfcConnectionGeometry_Hnd geometry = relation.GetConnectionGeometry();
            if (geometry.IsValid())
                geometry.DeleteInstance();
            relation.DeleteInstance();
        }
    }
}

// A wall's reference line in plan (host metres), read once per export run for the joins at its ends.
struct WallLineEnds {
    Vec3 begin, end;
    bool valid = false;
};

// The reference lines of the walls the joins of this export run name, by host GUID. An export run is told by its
// owner history (instance ids are never reused in a process): the host's walls do not change during one.
class JoinedWallLines {
public:
    const WallLineEnds& Of(const IfcOwnerHistory_Hnd& run, const hostkit::HostGuid& wall) {
        // A run without an owner history keeps nothing from one wall to the next.
        const SdaiInstance runId = run.IsValid() ? run.GetInstanceId() : 0;
        if (runId == 0 || runId != run_) {
            lines_.clear();
            run_ = runId;
        }
        const std::string key(reinterpret_cast<const char*>(&wall), sizeof wall);
        auto [at, fresh] = lines_.try_emplace(key);
        if (fresh) {
            ElemTable table(1);
            table.SetTypeId(kFirstRecord, kTypeWall);
            table.SetGuid(kFirstRecord, wall);
            if (table.FetchElem(kFirstRecord)) {
                const hostkit::HostWall& w = table.GetHostElem(kFirstRecord)->wall;
                at->second = {Vec3(w.begin[0], w.begin[1], 0), Vec3(w.end[0], w.end[1], 0), true};
            }
        }
        return at->second;
    }

private:
    SdaiInstance run_ = 0;
    std::unordered_map<std::string, WallLineEnds> lines_;
};

JoinedWallLines& JoinedLines() {
    static JoinedWallLines lines;
    return lines;
}

// The direction in which a wall leaves the point of one of its ends (unit, in plan); false for a wall of no length.
bool LeavingDirection(const WallLineEnds& line, const Vec3& point, Vec3* direction) {
    const bool fromBegin = (line.begin - point).Length() <= (line.end - point).Length();
    const Vec3 along = fromBegin ? line.end - line.begin : line.begin - line.end;
    if (!line.valid || along.Length() < kGeomTolerance)
        return false;
    *direction = along * (1.0 / along.Length());
    return true;
}

// Of the walls joined end to end with the wall at one of its ends (list 1 or 2), those that leave that point along
// it lie on it there: many walls drawn at one spot are each such a join of every other. Of them only the two next
// to the wall in the order of their GUIDs are connected with it, so that they are connected in a chain, not each
// with each; walls leaving in other directions stay as the host joined them. Marks the chosen items.
void ChooseJoinsAtEnd(const IfcOwnerHistory_Hnd& run, const hostkit::HostGuid& wall, bool atEnd,
                      const CXPagedArray<WallConnectionItem>& items, std::vector<bool>& chosen) {
    chosen.assign(size_t(items.GetCount()), true);
    if (items.GetCount() <= 2)
        return;
    const WallLineEnds own = JoinedLines().Of(run, wall);
    const Vec3 point = atEnd ? own.end : own.begin;
    Vec3 ownDirection;
    if (!LeavingDirection(own, point, &ownDirection))
        return;
    int32_t below = -1, above = -1;
    for (int32_t k = 0; k < items.GetCount(); ++k) {
        const hostkit::HostGuid& other = items.At(k).other;
        Vec3 direction;
        if (!LeavingDirection(JoinedLines().Of(run, other), point, &direction) ||
            std::fabs(Cross(ownDirection, direction).z) > kEndCutAlongWall || math::Dot(ownDirection, direction) <= 0)
            continue;
        chosen[size_t(k)] = false;
        const int order = std::memcmp(&other, &wall, sizeof wall);
        if (order < 0 && (below < 0 || std::memcmp(&other, &items.At(below).other, sizeof wall) > 0))
            below = k;
        if (order > 0 && (above < 0 || std::memcmp(&other, &items.At(above).other, sizeof wall) < 0))
            above = k;
    }
    for (int32_t k : {below, above})
        if (k >= 0)
            chosen[size_t(k)] = true;
}

} // namespace

void PlacedProjectOffset(double* x, double* y) {
    *x = *y = 0;
    if (!GetStoryOffsets(x, y) || (std::fabs(*x) <= kGeomTolerance && std::fabs(*y) <= kGeomTolerance))
        *x = *y = 0;
}

void ConnectionTypes(int32_t list, bool atEnd, int32_t* relating, int32_t* related) {
    const int32_t named = atEnd ? kConnectAtEnd : kConnectAtStart;
    switch (list) {
    case 1: *relating = kConnectAtStart, *related = named; break;
    case 2: *relating = kConnectAtEnd, *related = named; break;
    case 3: *relating = named, *related = kConnectAtPath; break;
    default: *relating = kConnectAtPath, *related = named; break;
    }
}

bool ReadWallPolygonAndConnections(const hostkit::HostGuid& wall, CXPagedArray<Vec3>* points,
                                   CXPagedArray<WallConnectionItem>* lists[4]) {
    ElemGeometryData data;
    const bool loaded = data.Load(wall);
    if (points) {
        int32_t count = 0;
        hostkit::HostCoord c{};
        if (loaded)
            data.GetPoint(1, &c, &count);
        for (int32_t k = 1; loaded && k <= count; ++k)
            if (data.GetPoint(k, &c, nullptr))
                points->Push(Vec3(c.x, c.y, 0));
        if (points->GetCount() == 0) {
            ElemTable table(1);
            table.SetTypeId(kFirstRecord, kTypeWall);
            table.SetGuid(kFirstRecord, wall);
            if (!table.FetchElem(kFirstRecord) || !FootprintFromRecord(table, *points))
                return false;
        }
    }
    for (int32_t list = 0; lists && list < 4; ++list) {
        if (!lists[list] || !loaded)
            continue;
        int32_t count = 0;
        data.GetEdge(list, 0, nullptr, nullptr, &count);
        for (int32_t k = 0; k < count; ++k) {
            WallConnectionItem item;
            uint8_t value[16] = {};
            uint8_t flag = 0;
            if (!data.GetEdge(list, k, value, &flag, nullptr))
                continue;
            std::memcpy(&item.other, value, sizeof item.other);
            item.atEnd = flag;
            lists[list]->Push(item);
        }
    }
    return loaded || (points && points->GetCount() > 0);
}

bool ExportWallConnections(CXIfcExporter& exporter, ElemTable& table, RecordIndex index, const IfcWall_Hnd& wall) {
    DeleteWallConnections(wall);
    const hostkit::HostGuid* guid = table.GetGuid(index);
    if (!guid)
        return false;
    CXPagedArray<Vec3> points;
    CXPagedArray<WallConnectionItem> found[4];
    CXPagedArray<WallConnectionItem>* lists[4] = {&found[0], &found[1], &found[2], &found[3]};
    if (!ReadWallPolygonAndConnections(*guid, &points, lists))
        return false;
    // Each join places its curve in both walls' systems; their placements' levels (the wall's own, the storey's,
    // the building's and the site's) are read once for all joins of the wall. Nothing here changes a placement.
    geo::PlacementLevelScope placementLevels;
    std::vector<bool> chosen;
    for (int32_t list = 0; list < 4; ++list) {
        if (list < 2)
            ChooseJoinsAtEnd(exporter.GetOwnerHistory(), *guid, list == 1, found[list], chosen);
        for (int32_t k = 0; k < found[list].GetCount(); ++k) {
            if (list < 2 && !chosen[size_t(k)])
                continue;
            const WallConnectionItem& item = found[list].At(k);
            int32_t relating = 0, related = 0;
            ConnectionTypes(list + 1, item.atEnd != 0, &relating, &related);
            // A partner not exported yet writes this join when its own turn comes.
            IfcAnyHandle other = TheGuidRegistry().FindObject(kTypeWall, item.other);
            if (!other.IsValid() || !IsIfcWall(other))
                continue;
            CXPagedArray<Vec3> otherPoints;
            if (!ReadWallPolygonAndConnections(item.other, &otherPoints, nullptr))
                continue;
            if (WriteWallConnection(exporter, wall, AsIfcWall(other), relating, related, points, otherPoints) ||
                list < 2)
                continue;
            // An end standing on another wall shares no straight piece with it where that wall's face is curved:
            // the two meet across that end.
            CXPagedArray<Vec3> across;
            if (IsCurvedWall(list == 2 ? item.other : *guid) &&
                EndCorners(list == 2 ? points : otherPoints, item.atEnd != 0, across))
                WriteConnectionAlong(exporter, wall, AsIfcWall(other), relating, related, across);
        }
    }
    return true;
}

bool CloseWallGap(WallLine& a, WallLine& b) {
    a.moved = b.moved = false;
    a.shift = b.shift = 0;
    const Vec3 a1(a.begin.x, a.begin.y, 0), a2(a.end.x, a.end.y, 0);
    const Vec3 b1(b.begin.x, b.begin.y, 0), b2(b.end.x, b.end.y, 0);
    for (const Vec3& p : {a1, a2})
        for (const Vec3& q : {b1, b2})
            if ((p - q).Length() <= kGeomTolerance)
                return true;
    const double lengthA = (a2 - a1).Length(), lengthB = (b2 - b1).Length();
    // B on A's line: nothing moves, whether they overlap or leave a gap.
    if (lengthA >= kGeomTolerance && lengthB >= kGeomTolerance) {
        const Vec3 u = (a2 - a1) * (1.0 / lengthA);
        auto across = [&](const Vec3& p) { return std::fabs(Cross(u, p - a1).z); };
        const Vec3 v = (b2 - b1) * (1.0 / lengthB);
        if (across(b1) <= kGeomTolerance && across(b2) <= kGeomTolerance && std::fabs(Cross(u, v).z) <= kGeomTolerance)
            return true;
    }
    Vec3 meet;
    if (!geo::LineLineIntersect(a1, a2 - a1, b1, b2 - b1, &meet))
        return false;
    meet.z = 0;
    struct Change {
        bool needed = false;
        bool atBegin = false;
        double gap = 0;
    };
    auto plan = [&](const Vec3& p1, const Vec3& p2, double length) {
        Change c;
        const double toBegin = (meet - p1).Length(), toEnd = (meet - p2).Length();
        if (toBegin <= kGeomTolerance || toEnd <= kGeomTolerance || (toBegin < length && toEnd < length))
            return c;
        c.needed = true;
        c.atBegin = toBegin <= toEnd;
        c.gap = c.atBegin ? toBegin : toEnd;
        return c;
    };
    const Change changeA = plan(a1, a2, lengthA), changeB = plan(b1, b2, lengthB);
    if (!changeA.needed && !changeB.needed)
        return true;
    if ((changeA.needed && changeA.gap > kMaxGapToClose) || (changeB.needed && changeB.gap > kMaxGapToClose))
        return false;
    auto apply = [&](WallLine& line, const Change& c, const Vec3& p1) {
        if (!c.needed)
            return;
        line.moved = true;
        if (c.atBegin) {
            line.shift = (p1 - meet).Length();
            line.begin = Vec3(meet.x, meet.y, line.begin.z);
        } else {
            line.end = Vec3(meet.x, meet.y, line.end.z);
        }
    };
    apply(a, changeA, a1);
    apply(b, changeB, b1);
    return true;
}

// The host draws such a wall by sweeping its section (its own, or the leaning one of a slanted wall) along its
// reference line, trimmed at the ends its joins trim; the export clips only a straight one at those ends.
bool DrawnFromSection(const WallDesc& d) {
    const int32_t mode = d.profileValue[0];
    return (mode == kProfileCustomSection && d.profileValue[1] == 0) ||
           (mode & (kProfileSlantedAlike | kProfileSlantedApart)) != 0;
}

// A wall whose end stopped at the face of the other one right where that one's reference line ends, and that
// was moved onto that end: the file drew a butt joint (or walls running on from there, each ending square), which
// the host would turn into a mitre with every wall ending there, changing their bodies into each other.
bool ButtsOnEnd(const WallLine& before, const WallLine& after, const WallLine& other, double otherThickness) {
    if (!after.moved)
        return false;
    const bool beginMoved = (after.begin - before.begin).Length() > kGeomTolerance;
    const Vec3 from = beginMoved ? before.begin : before.end, to = beginMoved ? after.begin : after.end;
    const bool onOtherEnd = (to - other.begin).Length() <= kGeomTolerance || (to - other.end).Length() <= kGeomTolerance;
    return onOtherEnd && (to - from).Length() <= otherThickness + kGeomTolerance;
}

// The band a wall's body covers across its reference line (left of it positive), as the host builds the body
// from the line's code, offset and thickness.
void SideRange(const WallDesc& d, double* low, double* high) {
    const double thickness = std::max(d.thickness, d.endThickness);
    *low = -thickness / 2;
    *high = thickness / 2;
    if (d.refLineCode == 0) {
        *low = d.refOffset - thickness;
        *high = d.refOffset;
    } else if (d.refLineCode == 2) {
        *low = -d.refOffset;
        *high = thickness - d.refOffset;
    }
}

// Whether the end of a wall that the join would move (before: where the file put the line; after: where the
// join puts it) stood within reach of the other wall's body: on it, or in it, not across a gap the host's join
// would fill by lengthening the wall past its body.
bool EndReachesBody(const WallLine& before, const WallLine& after, const WallLine& other, double low, double high) {
    if (!after.moved)
        return true;
    const bool beginMoved = (after.begin - before.begin).Length() > kGeomTolerance;
    const Vec3 end = beginMoved ? before.begin : before.end;
    const Vec3 along = other.end - other.begin;
    if (along.Length() <= kGeomTolerance)
        return true;
    const double across = Cross(geo::Normalized(along), end - other.begin).z;
    return across >= low - kJoinGapTolerance && across <= high + kJoinGapTolerance;
}

bool ConnectImportedWalls(const IfcWall_Hnd& relating, const IfcWall_Hnd& related) {
    int32_t types[2] = {};
    GUID guids[2] = {};
    if (!TheGuidRegistry().FindGuid(relating, types[0], guids[0]) ||
        !TheGuidRegistry().FindGuid(related, types[1], guids[1]))
        return true;
    ElemTable table(2);
    WallLine lines[2];
    double thickness[2] = {}, low[2] = {}, high[2] = {};
    for (int32_t k = 0; k < 2; ++k) {
        const RecordIndex record = RecordAt(k);
        table.SetTypeId(record, types[k]);
        table.SetGuid(record, guids[k]);
        if (!table.FetchElem(record) || !table.PrepareWall(record))
            return false;
        const WallDesc& d = table.GetDesc(record)->wall;
        // Arched walls are left as they are.
        if (std::fabs(d.arcAngle) > kGeomTolerance)
            return true;
        lines[k].begin = Vec3(d.begin[0], d.begin[1], 0);
        lines[k].end = Vec3(d.end[0], d.end[1], 0);
        lines[k].drawnFromSection = DrawnFromSection(d);
        thickness[k] = d.thickness;
        SideRange(d, &low[k], &high[k]);
    }
    const WallLine before[2] = {lines[0], lines[1]};
    if (!CloseWallGap(lines[0], lines[1]))
        return false;
    if (ButtsOnEnd(before[0], lines[0], before[1], thickness[1]) || ButtsOnEnd(before[1], lines[1], before[0], thickness[0]))
        return true;
    // Walls the file joins across a gap between their bodies keep their bodies: joined, the host would carry each
    // end over the gap onto the other's line.
    if (!EndReachesBody(before[0], lines[0], before[1], low[1], high[1]) ||
        !EndReachesBody(before[1], lines[1], before[0], low[0], high[0]))
        return true;
    // A wall drawn from its section keeps its end where the file put it, on the neighbour's face, where the host
    // joins it as the file has it: moved onto the crossing of the reference lines, a curved one, which goes out
    // square at its ends, would push its whole section into the neighbour.
    if ((lines[0].moved && lines[0].drawnFromSection) || (lines[1].moved && lines[1].drawnFromSection))
        return true;
    for (int32_t k = 0; k < 2; ++k)
        if (lines[k].moved)
            table.MoveWithLinked(RecordAt(k), lines[k].begin.x, lines[k].begin.y, lines[k].end.x, lines[k].end.y,
                                 lines[k].shift);
    return true;
}

bool ImportWallConnections(const IfcTypedAggregate<IfcRelConnectsElements_Hnd>& relations,
                           CXProgressSpan* progress) {
    bool result = true;
    const int32_t count = relations.GetMemberCount();
    CXProgressSpan joins = progress ? progress->Part(0, 2, count) : CXProgressSpan(nullptr, 0, 0, 0);
    IfcTypedIterator<IfcRelConnectsElements_Hnd> it(relations);
    for (int32_t k = 0; k < count; ++k, it.Next()) {
        joins.Advance(k);
        const IfcRelConnectsElements_Hnd relation = *it;
        if (!relation.IsValid() || !IsIfcRelConnectsPathElements(relation))
            continue;
        const IfcElement_Hnd relating = relation.GetRelatingElement(), related = relation.GetRelatedElement();
        if (!relating.IsValid() || !related.IsValid() || !IsIfcWall(relating) || !IsIfcWall(related))
            continue;
        // Every pair is joined; one that cannot be does not stop the others, and is not hidden by them.
        if (!ConnectImportedWalls(AsIfcWall(relating), AsIfcWall(related)))
            result = false;
    }
    joins.Advance(count);
    // Reading every joined wall's plan back from the host takes as long as the joins on a large model.
    const CXProgressSpan plans = progress ? progress->Part(1, 2, 1) : CXProgressSpan(nullptr, 0, 0, 0);
    ReportJoinedWallPlans(&plans);
    return result;
}

namespace {

struct NotedWallPlans {
    const void* run = nullptr;  // the importer of the run that noted them
    std::vector<ImportedWallPlan> plans;
};

NotedWallPlans& NotedPlans() {
    static NotedWallPlans noted;
    return noted;
}

// A plan's stretch along the unit direction u from the origin o, and its area.
void Measure(const std::vector<Vec3>& points, const Vec3& o, const Vec3& u, double* from, double* to, double* area) {
    *from = 1e300;
    *to = -1e300;
    double twice = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        const double along = geo::Dot(points[k] - o, u);
        *from = std::min(*from, along);
        *to = std::max(*to, along);
        const Vec3& a = points[k];
        const Vec3& b = points[(k + 1) % points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    *area = std::fabs(twice) / 2;
}

} // namespace

void NoteImportedWallPlan(ImportedWallPlan plan) {
    NotedWallPlans& noted = NotedPlans();
    const void* run = CXIfcImporter::Get();
    if (noted.run != run) {
        noted.plans.clear();
        noted.run = run;
    }
    noted.plans.push_back(std::move(plan));
}

void ReportJoinedWallPlans(const CXProgressSpan* progress) {
    NotedWallPlans& noted = NotedPlans();
    std::vector<ImportedWallPlan> plans;
    plans.swap(noted.plans);
    if (noted.run != CXIfcImporter::Get())
        return;
    CXProgressSpan walk =
        progress ? progress->Part(0, 1, int64_t(plans.size())) : CXProgressSpan(nullptr, 0, 0, 0);
    int64_t done = 0;
    for (const ImportedWallPlan& plan : plans) {
        walk.Advance(done++);
        CXPagedArray<Vec3> points;
        Vec3 u = plan.end - plan.begin;
        u.z = 0;
        if (plan.footprint.size() < 3 || u.Length() < kGeomTolerance ||
            !ReadWallPolygonAndConnections(plan.guid, &points, nullptr) || points.GetCount() < 3)
            continue;
        u = geo::Normalized(u);
        std::vector<Vec3> host;
        for (int32_t k = 0; k < points.GetCount(); ++k)
            host.push_back(Vec3(points.At(k).x, points.At(k).y, 0));
        double fileFrom = 0, fileTo = 0, fileArea = 0, hostFrom = 0, hostTo = 0, hostArea = 0;
        Measure(plan.footprint, plan.begin, u, &fileFrom, &fileTo, &fileArea);
        Measure(host, plan.begin, u, &hostFrom, &hostTo, &hostArea);
        if (std::fabs(hostFrom - fileFrom) <= kJoinGapTolerance && std::fabs(hostTo - fileTo) <= kJoinGapTolerance &&
            std::fabs(hostArea - fileArea) <= kJoinedPlanAreaTolerance * std::max(fileArea, kGeomTolerance))
            continue;
        gMessageLog.AppendFormat("Warning: %s: the host's joins with the walls it meets give its body another "
                                 "plan than the file's: %.3f to %.3f m along its line and %.4f m2, where the "
                                 "file's body runs from %.3f to %.3f m and has %.4f m2",
                                 plan.label.c_str(), hostFrom, hostTo, hostArea, fileFrom, fileTo, fileArea);
        gMessageLog.EndLine();
    }
    walk.Advance(int64_t(plans.size()));
}

} // namespace walls
