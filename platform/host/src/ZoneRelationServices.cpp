// The zone relations of the element memo: which walls bound each edge of a zone's polygon, and which columns
// touch it. The host works them out from the plan geometry when an add-on asks.
#include "host/Host.h"
#include "host/Project.h"
#include "hostkit/Elements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace host {

using namespace hostkit;

namespace {

// The three limits do different jobs: kOnLine and kMinCover are lengths in metres, while kParallel
// bounds the cross product of unit directions and also serves as the angle below which an arc
// counts as straight.
constexpr double kOnLine = 0.001;     // an edge lies on a wall face within this distance (metres)
constexpr double kParallel = 0.00001; // cross product of unit directions below this: parallel
constexpr double kMinCover = 0.001;   // shortest interval of a wall that counts as bounding an edge

struct Pt {
    double x, y;
};

// Copies the raw bytes of a memo slot into typed items, so T must be trivially copyable. A missing
// slot gives an empty list, and bytes that don't fill a whole item are dropped: 10 bytes read as
// int32_t give 2 items.
template <typename T>
std::vector<T> SlotItems(const Memo& memo, int slot) {
    std::vector<T> items;
    auto it = memo.slots.find(slot);
    if (it == memo.slots.end())
        return items;
    items.resize(it->second.size() / sizeof(T));
    if (!items.empty())
        std::memcpy(items.data(), it->second.data(), items.size() * sizeof(T));
    return items;
}

// The zone's straight and curved edges: from point, to point, number; arcs are skipped by the caller.
struct Edge {
    Pt a, b;
    // Counted from 1 through all contours of the zone; curved edges take a number too, so skipping
    // them leaves the others' numbers unchanged.
    int32_t number;
    bool curved;
};

// Joins neighbouring coordinates of each contour. Coordinate 0 is never used, and no edge is made
// from a contour's last point back to its first, so the contour closes only by repeating its first
// point. With ends {0, 5} and coordinates 0 to 5, k runs from 1 to 4 and gives edges 1-2, 2-3, 3-4
// and 4-5.
std::vector<Edge> ZoneEdges(const Element& zone) {
    std::vector<Edge> edges;
    std::vector<HostCoord> coords = SlotItems<HostCoord>(zone.memo, kMemoCoords);
    std::vector<int32_t> ends = SlotItems<int32_t>(zone.memo, kMemoEnds);
    std::vector<HostPolyArc> arcs = SlotItems<HostPolyArc>(zone.memo, kMemoArcs);
    // The loop below takes contour c from ends[c] + 1 to ends[c + 1], so it needs a leading 0 for
    // the first contour to have a start.
    if (ends.empty() || ends[0] != 0)
        ends.insert(ends.begin(), 0);
    int32_t number = 0;
    // Ends from the memo are taken as they come: only the coordinates that exist are walked.
    const int64_t last = int64_t(coords.size()) - 1;
    // The signed 64-bit bounds matter: with no coordinates last is -1 and nothing is walked, and
    // stopping before last keeps k + 1 a valid index.
    for (size_t c = 0; c + 1 < ends.size(); ++c)
        for (int64_t k = std::max<int64_t>(int64_t(ends[c]) + 1, 1); k < std::min<int64_t>(ends[c + 1], last); ++k) {
            bool curved = std::any_of(arcs.begin(), arcs.end(), [&](const HostPolyArc& arc) {
                return arc.begin == k && std::fabs(arc.angle) > kParallel;
            });
            edges.push_back(Edge{{coords[size_t(k)].x, coords[size_t(k)].y},
                                 {coords[size_t(k + 1)].x, coords[size_t(k + 1)].y}, ++number, curved});
        }
    return edges;
}

// The two face offsets of a wall along its left normal, as the host builds its body.
void WallFaces(const HostWall& w, double& s0, double& s1) {
    double t = w.thickness, o = w.refOffset;
    s0 = -t / 2;
    s1 = t / 2;
    if (w.refLine == 0) {
        s0 = o - t;
        s1 = o;
    } else if (w.refLine == 2) {
        s0 = -o;
        s1 = t - o;
    }
}

// The projection of p is clamped to the segment, so beyond an end the distance is to that end
// point; a segment of no length is treated as the point a.
double SegmentDistance(Pt p, Pt a, Pt b) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double u = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - u * dx, p.y - a.y - u * dy);
}

// Tests each straight edge against the straight walls of the zone's story and adds one relation
// per matching pair. A wall may therefore appear for several edges, and an edge may have several
// walls. The result is ordered by edge, then by the wall's place in the list.
std::vector<HostZoneWallRelation> WallRelations(Project& project, const Element& zone) {
    std::vector<HostZoneWallRelation> relations;
    auto walls = project.elements.find(kElemWall);
    if (walls == project.elements.end())
        return relations;
    for (const Edge& edge : ZoneEdges(zone)) {
        if (edge.curved)
            continue;
        double ex = edge.b.x - edge.a.x, ey = edge.b.y - edge.a.y, elen = std::hypot(ex, ey);
        if (elen < kMinCover)
            continue;
        for (const Element& wall : walls->second) {
            if (wall.deleted || wall.Header().story != zone.Header().story)
                continue;
            const HostWall w = wall.BodyPart<HostWall>();
            if (w.form != 0 || std::fabs(w.arcAngle) > kParallel)
                continue;
            double dx = w.end[0] - w.begin[0], dy = w.end[1] - w.begin[1], len = std::hypot(dx, dy);
            if (len < kMinCover)
                continue;
            dx /= len;
            dy /= len;
            // The absolute value lets an edge run with the wall or against it.
            if (std::fabs(dx * ey / elen - dy * ex / elen) > kParallel)
                continue;
            double s0, s1;
            WallFaces(w, s0, s1);
            // Coordinates in the wall's own system: side is the offset along its left normal,
            // along the distance from its begin. For a wall from (0, 0) to (5, 0) they are simply
            // y and x.
            auto side = [&](Pt p) { return -(p.x - w.begin[0]) * dy + (p.y - w.begin[1]) * dx; };
            auto along = [&](Pt p) { return (p.x - w.begin[0]) * dx + (p.y - w.begin[1]) * dy; };
            double sa = side(edge.a), sb = side(edge.b);
            // Both ends must lie on the same face; one end on each face does not count.
            bool onFace = (std::fabs(sa - s0) < kOnLine && std::fabs(sb - s0) < kOnLine) ||
                          (std::fabs(sa - s1) < kOnLine && std::fabs(sb - s1) < kOnLine);
            if (!onFace)
                continue;
            // The covered stretch in metres from the wall's begin, smaller value first whichever
            // way the edge runs. On a 5 m wall, an edge from 3 to -1 gives 0 to 3; one from 6 to 8
            // collapses to 5 to 5 and is dropped below.
            double u0 = std::clamp(std::min(along(edge.a), along(edge.b)), 0.0, len);
            double u1 = std::clamp(std::max(along(edge.a), along(edge.b)), 0.0, len);
            if (u1 - u0 < kMinCover)
                continue;
            relations.push_back(HostZoneWallRelation{wall.Header().index, edge.number, u0, u1});
        }
    }
    return relations;
}

// A column is listed once if any of its four outer corners lies on an edge of the zone.
std::vector<int32_t> ColumnRelations(Project& project, const Element& zone) {
    std::vector<int32_t> columns;
    auto list = project.elements.find(kElemColumn);
    if (list == project.elements.end())
        return columns;
    std::vector<Edge> edges = ZoneEdges(zone);
    for (const Element& column : list->second) {
        if (column.deleted || column.Header().story != zone.Header().story)
            continue;
        const HostColumn c = column.BodyPart<HostColumn>();
        double a = c.angle + c.additionalRotation, dx = std::cos(a), dy = std::sin(a);
        // The veneer lies on both sides: a 0.3 core with 0.02 veneer is 0.34 wide, with corners at
        // 0.17 either side of the position.
        double w = c.coreWidth + 2 * c.veneerThickness, d = c.coreDepth + 2 * c.veneerThickness;
        bool touches = false;
        for (double u : {-w / 2, w / 2})
            for (double v : {-d / 2, d / 2}) {
                Pt p{c.position[0] + dx * u - dy * v, c.position[1] + dy * u + dx * v};
                for (const Edge& edge : edges)
                    touches = touches || SegmentDistance(p, edge.a, edge.b) < kOnLine;
            }
        if (touches)
            columns.push_back(column.Header().index);
    }
    return columns;
}

// Clearing the memo after freeing its blocks also resets the counts, so a second call finds no
// handle to free.
void DisposeZoneRelations(AddOnToken, HostZoneRelationMemo* memo) {
    Host::Current().Enter(kSlotDisposeZoneRelations);
    if (!memo)
        return;
    for (HostHandle& h : memo->handle)
        if (h) {
            FreeBlock(h);
            h = nullptr;
        }
    std::memset(memo, 0, sizeof *memo);
}

// The mask chooses the parts; fields of a part not asked for are left as they came in.
HostResult GetZoneRelations(AddOnToken token, const HostGuid* guid, int32_t mask, HostZoneRelationMemo* memo) {
    Host& host = Host::Current();
    host.Enter(kSlotGetZoneRelations);
    if (!guid || !memo)
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    Element* zone = project.FindElement(*guid);
    if (!zone || zone->Header().typeId != kElemZone)
        return kErrNotFound;
    if (mask & kZonePartWalls) {
        std::vector<HostZoneWallRelation> walls = WallRelations(project, *zone);
        memo->handle[0] = NewBlockFrom(walls.data(), walls.size() * sizeof(HostZoneWallRelation));
        if (!memo->handle[0]) {
            DisposeZoneRelations(token, memo);
            return kErrNoMemory;
        }
        memo->wallCount = int32_t(walls.size());
    }
    if (mask & kZonePartColumns) {
        std::vector<int32_t> columns = ColumnRelations(project, *zone);
        memo->handle[1] = NewBlockFrom(columns.data(), columns.size() * sizeof(int32_t));
        if (!memo->handle[1]) {
            // Also frees the wall block if it was made above, so a failed call leaves no
            // half-filled memo.
            DisposeZoneRelations(token, memo);
            return kErrNoMemory;
        }
        memo->columnCount = int32_t(columns.size());
    }
    return kOk;
}

} // namespace

void InstallZoneRelationServices(HostFunctionTable& table) {
    PutService<GetZoneRelationsFn>(table, kSlotGetZoneRelations, GetZoneRelations);
    PutService<DisposeZoneRelationsFn>(table, kSlotDisposeZoneRelations, DisposeZoneRelations);
}

} // namespace host
