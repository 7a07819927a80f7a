// The plan outline of a brep: floor or projection faces, merged and cancelled into boundary loops.
#include "geometry/BrepPlanOutline.h"

#include "geometry/GeoConstants.h"
#include "geometry/GeoVec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

namespace geo {

namespace {

// One face of the brep as vertex indices: its outer loop first, then its inner loops.
struct FaceLoops {
    // ReadFaces stores a face only with at least one loop, and each loop has three or more indices
    // that were checked against the vertex list, so loops[0] and the vertex lookups need no
    // further check.
    std::vector<std::vector<int32_t>> loops;
    // Its length is twice the loop's area. The sign of z tells which way the face looks: positive
    // is counter-clockwise seen from above.
    Vec3 area; // the outer loop's area vector
};

// Sums the cross products of a triangle fan from the first vertex. Triangles that turn the other
// way subtract, so concave loops come out right too. A unit square, counter-clockwise from above,
// gives z = 1 + 1 = 2, twice its area.
Vec3 AreaVectorOf(const PointList& vertices, const std::vector<int32_t>& loop) {
    Vec3 sum;
    if (loop.size() < 3)
        return sum;
    const Vec3& origin = vertices.At(loop[0]);
    for (size_t k = 1; k + 1 < loop.size(); ++k)
        sum += Cross(vertices.At(loop[k]) - origin, vertices.At(loop[k + 1]) - origin);
    return sum;
}

// The faces of the brep whose loops name vertices that exist; loops of fewer than three vertices are left out.
std::vector<FaceLoops> ReadFaces(const CXBrep& brep) {
    std::vector<FaceLoops> faces;
    const int32_t vertexCount = brep.vertices.GetCount();
    const int32_t length = brep.loops.GetCount();
    for (int32_t f = 0; f < brep.faceStarts.GetCount(); ++f) {
        FaceLoops face;
        std::vector<int32_t> loop;
        bool sound = true;
        // A loop is stored when the negative entry behind it is met; the bounds on k only stop a
        // walk that starts or runs outside the list.
        for (int32_t k = brep.faceStarts.At(f); k >= 0 && k < length; ++k) {
            const int32_t v = brep.loops.At(k);
            if (v >= 0) {
                // One index past the vertex list rejects the whole face, not just its loop; the
                // walk still goes on to the face's end.
                if (v >= vertexCount)
                    sound = false;
                else
                    loop.push_back(v);
                continue;
            }
            // A short inner loop is passed over and the face stays, but a short outer loop rejects
            // the face.
            if (loop.size() >= 3)
                face.loops.push_back(loop);
            else if (face.loops.empty())
                sound = false; // no outer loop: the inner ones would stand alone
            loop.clear();
            // The hole marker means another loop of the same face follows; any other negative
            // entry ends the face.
            if (v != kLoopHole)
                break;
        }
        if (!sound || face.loops.empty())
            continue;
        face.area = AreaVectorOf(brep.vertices, face.loops[0]);
        faces.push_back(std::move(face));
    }
    return faces;
}

// Inner loops are tested as well, so a single vertex off the level is enough to rule the face out.
bool LiesAtLevel(const PointList& vertices, const FaceLoops& face, double level) {
    for (const std::vector<int32_t>& loop : face.loops)
        for (int32_t v : loop)
            if (std::fabs(vertices.At(v).z - level) > kPlanOutlineTolerance)
                return false;
    return true;
}

// Points merged by plan position: each point within the tolerance of an earlier one takes that one's number.
class PlanPoints {
public:
    // Looks in the point's own cell and its eight neighbours. Cells are four tolerances wide, so a
    // point within the tolerance can't lie further away. The first match found is returned, not
    // the nearest, and the earlier point keeps its position, so merged points don't drift.
    int32_t Add(const Vec3& p) {
        const int64_t cx = Cell(p.x), cy = Cell(p.y);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy) {
                const auto found = cells_.find(Key(cx + dx, cy + dy));
                if (found == cells_.end())
                    continue;
                for (int32_t id : found->second)
                    if (DistanceXY(points_[size_t(id)], p) <= kPlanOutlineTolerance)
                        return id;
            }
        // Numbers run from 0 without gaps, which lets them index points_ here and fill byX in
        // FindPlanOutline.
        const int32_t id = int32_t(points_.size());
        points_.push_back(Vec3(p.x, p.y, 0));
        cells_[Key(cx, cy)].push_back(id);
        return id;
    }
    // The reference holds only until the next Add, which may move the storage.
    const Vec3& At(int32_t id) const { return points_[size_t(id)]; }
    size_t Count() const { return points_.size(); }

private:
    static int64_t Cell(double c) { return int64_t(std::floor(c / (4 * kPlanOutlineTolerance))); }
    // Two cells may get the same key and then share a list. That does no harm, as Add compares the
    // real distance before it merges.
    static uint64_t Key(int64_t x, int64_t y) { return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y); }

    std::vector<Vec3> points_;
    std::unordered_map<uint64_t, std::vector<int32_t>> cells_;
};

using Edge = std::pair<int32_t, int32_t>;

// The edge split at every other point that lies on it within the tolerance, in order from its start.
void SplitEdge(const PlanPoints& points, const std::vector<int32_t>& byX, int32_t a, int32_t b,
               std::vector<Edge>& out) {
    const Vec3& p = points.At(a);
    const Vec3& q = points.At(b);
    const Vec3 d = q - p;
    // Must not be zero, since it divides below. The caller ensures this by never passing an edge
    // whose two ends have the same number.
    const double length2 = d.x * d.x + d.y * d.y;
    std::vector<std::pair<double, int32_t>> inner;
    const double low = std::min(p.x, q.x) - kPlanOutlineTolerance, high = std::max(p.x, q.x) + kPlanOutlineTolerance;
    // byX has to be sorted by x for this search. The range is widened by the tolerance so that
    // points beside a vertical edge are still found.
    auto first = std::lower_bound(byX.begin(), byX.end(), low,
                                  [&](int32_t id, double x) { return points.At(id).x < x; });
    for (auto it = first; it != byX.end() && points.At(*it).x <= high; ++it) {
        const int32_t c = *it;
        if (c == a || c == b)
            continue;
        const Vec3 w = points.At(c) - p;
        // Position along the edge, 0 at its start and 1 at its end. For an edge from (0,0) to
        // (4,0), the point (1,0) gives 4 / 16 = 0.25.
        const double t = (w.x * d.x + w.y * d.y) / length2;
        if (t <= 0 || t >= 1)
            continue;
        const double off = std::fabs(d.x * w.y - d.y * w.x) / std::sqrt(length2);
        if (off <= kPlanOutlineTolerance)
            inner.emplace_back(t, c);
    }
    // Sorted by t, so the pieces run on from one another. Points 5 at 0.25 and 7 at 0.75 on edge 0
    // to 1 give 0-5, 5-7 and 7-1; with no inner points the edge comes out whole.
    std::sort(inner.begin(), inner.end());
    int32_t from = a;
    for (const auto& [t, c] : inner) {
        out.emplace_back(from, c);
        from = c;
    }
    out.emplace_back(from, b);
}

// Twice the area by the shoelace sum, positive for a counter-clockwise loop: a unit square gives
// 2, or -2 when walked clockwise.
double SignedArea2(const std::vector<Vec3>& loop) {
    double sum = 0;
    for (size_t k = 0; k < loop.size(); ++k) {
        const Vec3& a = loop[k];
        const Vec3& b = loop[(k + 1) % loop.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// Drops the points that lie on the line through their neighbours, until none does.
void DropStraightPoints(std::vector<Vec3>& loop) {
    // Each removal changes the neighbours of the points around it, so the scan starts again from
    // the beginning. The loop may end with only two points, which the caller has to reject.
    bool dropped = true;
    while (dropped && loop.size() >= 3) {
        dropped = false;
        for (size_t k = 0; k < loop.size() && loop.size() >= 3; ++k) {
            const Vec3& a = loop[(k + loop.size() - 1) % loop.size()];
            const Vec3& p = loop[k];
            const Vec3& b = loop[(k + 1) % loop.size()];
            const Vec3 d = b - a, w = p - a;
            const double length = std::hypot(d.x, d.y);
            // When both neighbours coincide there is no line to measure from, so the distance to
            // that place decides.
            const double off = length > 0 ? std::fabs(d.x * w.y - d.y * w.x) / length : DistanceXY(a, p);
            if (off <= kPlanOutlineTolerance) {
                loop.erase(loop.begin() + std::ptrdiff_t(k));
                dropped = true;
                break;
            }
        }
    }
}

// 1 inside, -1 outside, 0 on the boundary (within the tolerance).
int32_t Where(const std::vector<Vec3>& loop, const Vec3& p) {
    bool inside = false;
    for (size_t k = 0; k < loop.size(); ++k) {
        const Vec3& a = loop[k];
        const Vec3& b = loop[(k + 1) % loop.size()];
        const Vec3 d = b - a, w = p - a;
        const double length2 = d.x * d.x + d.y * d.y;
        // Clamping gives the nearest point of the edge itself, not of the line beyond its ends.
        const double t = length2 > 0 ? std::clamp((w.x * d.x + w.y * d.y) / length2, 0.0, 1.0) : 0.0;
        if (DistanceXY(a + d * t, p) <= kPlanOutlineTolerance)
            return 0;
        // Counts the edges crossed by a ray towards +x. The uneven comparison counts a corner
        // shared by two edges once, and it skips horizontal edges, so d.y is not zero in the
        // division. In a square from 0 to 2, the point (1,1) crosses only the side at x = 2: one
        // crossing, inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * d.x / d.y)
            inside = !inside;
    }
    return inside ? 1 : -1;
}

// Corners on the outer boundary decide nothing, so the middle of the following edge is tried as
// well. The first point clearly in or out settles it, which relies on the two loops not crossing.
// A hole with all tested points on the boundary counts as outside.
bool HoleLiesIn(const std::vector<Vec3>& outer, const std::vector<Vec3>& hole) {
    for (size_t k = 0; k < hole.size(); ++k) {
        const int32_t at = Where(outer, hole[k]);
        if (at != 0)
            return at > 0;
        const int32_t mid = Where(outer, (hole[k] + hole[(k + 1) % hole.size()]) * 0.5);
        if (mid != 0)
            return mid > 0;
    }
    return false;
}

// The loops of the directed boundary edges; at a point where several leave, the walk takes the sharpest turn to
// the right, so that loops touching at a point come apart. False when an edge leads nowhere.
bool TraceLoops(const PlanPoints& points, const std::vector<Edge>& edges, std::vector<std::vector<Vec3>>& loops) {
    // Maps each point to the edges that start there; more than one means loops touch at that
    // point.
    std::unordered_map<int32_t, std::vector<size_t>> leaving;
    for (size_t e = 0; e < edges.size(); ++e)
        leaving[edges[e].first].push_back(e);
    std::vector<bool> used(edges.size(), false);
    for (size_t seed = 0; seed < edges.size(); ++seed) {
        if (used[seed])
            continue;
        used[seed] = true;
        const int32_t start = edges[seed].first;
        std::vector<int32_t> loop{start};
        int32_t current = edges[seed].second;
        Vec3 heading = points.At(current) - points.At(start);
        for (size_t step = 0; current != start; ++step) {
            if (step > edges.size())
                return false;
            loop.push_back(current);
            size_t chosen = edges.size();
            double best = std::numeric_limits<double>::max();
            for (size_t e : leaving[current]) {
                if (used[e])
                    continue;
                const Vec3 d = points.At(edges[e].second) - points.At(current);
                // Signed angle from the heading to the candidate, negative to the right. Heading
                // (1,0), a step to (0,-1) gives about -1.57 and one to (0,1) about 1.57, so the
                // first is taken.
                const double turn = std::atan2(heading.x * d.y - heading.y * d.x, heading.x * d.x + heading.y * d.y);
                if (turn < best) {
                    best = turn;
                    chosen = e;
                }
            }
            // Every edge leaving this point is used up, yet the walk is not back at its start.
            if (chosen == edges.size())
                return false;
            used[chosen] = true;
            heading = points.At(edges[chosen].second) - points.At(current);
            current = edges[chosen].second;
        }
        std::vector<Vec3> placed;
        for (int32_t id : loop)
            placed.push_back(points.At(id));
        loops.push_back(std::move(placed));
    }
    return true;
}

} // namespace

// Most texts are clauses about the brep as "it", meant to follow other words. They are string
// literals, so the caller must not free them.
const char* PlanOutlineFaultText(PlanOutlineFault fault) {
    switch (fault) {
    case PlanOutlineFault::None: return "an outline was found";
    case PlanOutlineFault::NoFaces: return "it holds no face";
    case PlanOutlineFault::NoHeight: return "it has no height";
    case PlanOutlineFault::TooManyVertices: return "it has too many vertices";
    case PlanOutlineFault::NoPlanArea: return "it covers no area in plan";
    case PlanOutlineFault::Overlapping: return "its faces overlap in plan";
    case PlanOutlineFault::OpenBoundary: return "its outline does not close";
    case PlanOutlineFault::NoOuterLoop: return "its outline encloses no area";
    }
    return "unknown";
}

bool FindPlanOutline(const CXBrep& brep, PlanOutline& out) {
    out = PlanOutline();
    // Only the loops are cleared on failure; bottom, top and fromFloor keep what was worked out
    // before the fault.
    auto fail = [&](PlanOutlineFault fault) {
        out.outer.clear();
        out.holes.clear();
        out.fault = fault;
        return false;
    };
    const std::vector<FaceLoops> faces = ReadFaces(brep);
    if (faces.empty())
        return fail(PlanOutlineFault::NoFaces);
    double bottom = std::numeric_limits<double>::max(), top = std::numeric_limits<double>::lowest();
    size_t vertexUses = 0;
    for (const FaceLoops& face : faces)
        for (const std::vector<int32_t>& loop : face.loops)
            for (int32_t v : loop) {
                bottom = std::min(bottom, brep.vertices.At(v).z);
                top = std::max(top, brep.vertices.At(v).z);
                // Counts uses, not distinct vertices: a corner shared by three faces counts three
                // times towards the limit below.
                ++vertexUses;
            }
    out.bottom = bottom;
    out.top = top;
    if (top - bottom <= kPlanOutlineTolerance)
        return fail(PlanOutlineFault::NoHeight);
    if (vertexUses > size_t(kMaxPlanOutlineVertices))
        return fail(PlanOutlineFault::TooManyVertices);

    // The floor; else the faces that look down; else those that look up.
    std::vector<const FaceLoops*> chosen;
    // Either direction is accepted for a floor face, as its loops are turned counter-clockwise
    // later.
    for (const FaceLoops& face : faces)
        if (std::fabs(face.area.z) > kFaceNormalEps && LiesAtLevel(brep.vertices, face, bottom))
            chosen.push_back(&face);
    // Has to be set before the fallback below, which fills the same list.
    out.fromFloor = !chosen.empty();
    // The side facing up is tried only when nothing faces down. Upright faces have an area z near
    // zero and pass neither test.
    for (const double side : {-1.0, 1.0}) {
        if (!chosen.empty())
            break;
        for (const FaceLoops& face : faces)
            if (face.area.z * side > kFaceNormalEps)
                chosen.push_back(&face);
    }
    if (chosen.empty())
        return fail(PlanOutlineFault::NoPlanArea);

    // Every face counter-clockwise from above, its holes the other way; each edge once per use.
    PlanPoints points;
    std::vector<Edge> uses;
    for (const FaceLoops* face : chosen) {
        // Outer and inner loops are reversed together, so a hole keeps its opposite sense to the
        // outer loop.
        const bool reverse = face->area.z < 0;
        for (const std::vector<int32_t>& loop : face->loops) {
            std::vector<int32_t> ids;
            for (int32_t v : loop) {
                const int32_t id = points.Add(brep.vertices.At(v));
                // Corners merged into one point would make an edge without length, which SplitEdge
                // can't divide by; the loop below does the same where the end meets the start.
                if (ids.empty() || ids.back() != id)
                    ids.push_back(id);
            }
            while (ids.size() > 1 && ids.front() == ids.back())
                ids.pop_back();
            if (ids.size() < 3)
                continue;
            if (reverse)
                std::reverse(ids.begin(), ids.end());
            for (size_t k = 0; k < ids.size(); ++k)
                uses.emplace_back(ids[k], ids[(k + 1) % ids.size()]);
        }
    }
    // Built once all faces have added their points, so an edge is also split where a neighbour's
    // corner touches it midway. Without that, one long edge against two short ones would not
    // cancel.
    std::vector<int32_t> byX(points.Count());
    for (size_t k = 0; k < byX.size(); ++k)
        byX[k] = int32_t(k);
    std::sort(byX.begin(), byX.end(), [&](int32_t a, int32_t b) { return points.At(a).x < points.At(b).x; });
    std::map<Edge, int32_t> net; // by the lower-numbered end first: +1 for each use that way, -1 the other
    for (const Edge& use : uses) {
        std::vector<Edge> pieces;
        SplitEdge(points, byX, use.first, use.second, pieces);
        for (const Edge& piece : pieces) {
            // Neighbouring faces walk a shared edge in opposite directions, so it cancels: 2 to 5
            // adds 1 to the pair (2,5) and 5 to 2 takes it away again.
            if (piece.first < piece.second)
                ++net[piece];
            else
                --net[{piece.second, piece.first}];
        }
    }
    std::vector<Edge> boundary;
    for (const auto& [edge, count] : net) {
        // A net count of two means that two faces lie on the same side of the edge.
        if (count > 1 || count < -1)
            return fail(PlanOutlineFault::Overlapping);
        // The sign gives back the direction: -1 on (2,5) becomes the edge 5 to 2. Cancelled edges,
        // with count 0, are inside the outline and are left out.
        if (count == 1)
            boundary.push_back(edge);
        else if (count == -1)
            boundary.emplace_back(edge.second, edge.first);
    }
    std::vector<std::vector<Vec3>> loops;
    if (boundary.empty() || !TraceLoops(points, boundary, loops))
        return fail(PlanOutlineFault::OpenBoundary);

    std::vector<std::vector<Vec3>> outers, holes;
    for (std::vector<Vec3>& loop : loops) {
        DropStraightPoints(loop);
        if (loop.size() < 3)
            continue;
        // Faces were turned counter-clockwise, so a positive loop bounds a part from outside and a
        // negative one is a hole. Slivers near zero are dropped as neither.
        const double area2 = SignedArea2(loop);
        if (area2 > kPlanOutlineTolerance * kPlanOutlineTolerance)
            outers.push_back(std::move(loop));
        else if (area2 < -kPlanOutlineTolerance * kPlanOutlineTolerance)
            holes.push_back(std::move(loop));
    }
    if (outers.empty())
        return fail(PlanOutlineFault::NoOuterLoop);
    size_t largest = 0;
    for (size_t k = 1; k < outers.size(); ++k)
        if (SignedArea2(outers[k]) > SignedArea2(outers[largest]))
            largest = k;
    out.outer = std::move(outers[largest]);
    // Only the largest part is returned; this tells the caller how many separate parts were left
    // out.
    out.droppedParts = int32_t(outers.size()) - 1;
    // Holes that belong to a dropped part fail this test and go with it.
    for (std::vector<Vec3>& hole : holes)
        if (HoleLiesIn(out.outer, hole))
            out.holes.push_back(std::move(hole));
    // PlanPoints set z to 0, so the outline is put back at the brep's lowest level, even when it
    // came from faces higher up.
    for (Vec3& p : out.outer)
        p.z = bottom;
    for (std::vector<Vec3>& hole : out.holes)
        for (Vec3& p : hole)
            p.z = bottom;
    return true;
}

} // namespace geo
