// The face booleans in the plane: the edge graph of two faces, its splitting, matching and classification,
// and the walks that collect the intersection and the difference with their holes.
#include "geometry/CXFace2DOperations.h"

#include "geometry/FaceRayTest.h"
#include "geometry/Intersections.h"

#include <algorithm>
#include <cmath>

namespace geo {

namespace {

double CrossZ(const Vec3& a, const Vec3& b) { return a.x * b.y - a.y * b.x; }

// Whether q lies on the segment s-e within 1e-4 of its line, more than 1e-4 from both ends.
bool OnEdgeInterior(const Vec3& q, const Vec3& s, const Vec3& e) {
    double length = DistanceXY(s, e);
    if (length < kCoordEps)
        return false;
    Vec3 d{(e.x - s.x) / length, (e.y - s.y) / length, 0};
    Vec3 r = q - s;
    if (std::fabs(CrossZ(r, d)) >= kFaceVertexMerge)
        return false;
    double t = r.x * d.x + r.y * d.y;
    return t > kFaceVertexMerge && t < length - kFaceVertexMerge;
}

Vec3 UnitXY(const Vec3& v) { return Normalized(Vec3{v.x, v.y, 0}); }

// False only when q lies farther than twice the merge distance outside the plan box of s-e in x or y, where
// OnEdgeInterior(q, s, e) cannot hold (it asks for q within 1e-4 of the segment): a test of four comparisons
// that spares the pairs of the edge graph that lie apart the root and the divisions of the full test.
bool NearSegmentBox(const Vec3& q, const Vec3& s, const Vec3& e) {
    constexpr double reach = 2 * kFaceVertexMerge;
    return q.x > std::min(s.x, e.x) - reach && q.x < std::max(s.x, e.x) + reach &&
           q.y > std::min(s.y, e.y) - reach && q.y < std::max(s.y, e.y) + reach;
}


// Reads a paged array through the page it looked up last: the elements of one page lie side by side, so an
// index on that page is found without walking the index levels (the graph's loops read the edges and vertices
// in order, and most graphs fit one page). Only for indices below the count; pages never move, so the reader
// stays valid while elements are added and reads what is stored now.
template <class T>
class PageReader {
public:
    explicit PageReader(const CXPagedArray<T>& array) : array(array), pageSize(array.GetPageSize()), first(-pageSize) {}
    const T& operator[](int32_t i) {
        if (static_cast<uint32_t>(i - first) >= static_cast<uint32_t>(pageSize)) {
            first = i - i % pageSize;
            page = &array.At(first);
        }
        return page[i - first];
    }

private:
    const CXPagedArray<T>& array;
    int32_t pageSize;
    int32_t first;
    const T* page = nullptr;
};

// The loops of a face as lists of point indices, into loops (its lists emptied and refilled, their room kept for
// the next face); answers how many: loops past that count are left over from an earlier face.
size_t FaceLoops(const CXFace2D& face, std::vector<std::vector<int32_t>>& loops) {
    size_t count = 1;
    if (loops.empty())
        loops.emplace_back();
    loops[0].clear();
    for (int32_t k = 0; k < face.indexList.GetCount(); ++k) {
        int32_t entry = face.indexList.At(k);
        if (entry >= 0) {
            loops[count - 1].push_back(entry);
        } else if (entry == kLoopHole) {
            if (loops.size() == count)
                loops.emplace_back();
            loops[count++].clear();
        } else {
            break;
        }
    }
    return count;
}

} // namespace

bool CXFaceVertexInfo::AddEdge(int32_t edge) {
    if (edgeCount >= kMaxVertexEdges)
        return false;
    edges[edgeCount++] = edge;
    return true;
}

bool CXFace2DOperations::IsAEdge(int32_t e) const {
    int32_t kind = edges.At(e).loopKind;
    return kind == kLoopOuterA || kind == kLoopHoleA;
}

int32_t CXFace2DOperations::FindOrAddVertex(const Vec3& p) {
    PageReader<CXFaceVertexInfo> vertex(vertices);
    // A vertex twice the merge distance away in x or y is farther than the merge distance: its distance is
    // not taken.
    constexpr double reach = 2 * kFaceVertexMerge;
    for (int32_t v = 0; v < vertices.GetCount(); ++v) {
        const Vec3& q = vertex[v].position;
        if (std::fabs(q.x - p.x) < reach && std::fabs(q.y - p.y) < reach && Distance(q, p) < kFaceVertexMerge)
            return v;
    }
    CXFaceVertexInfo info;
    info.position = p;
    vertices.Push(info);
    return vertices.GetCount() - 1;
}

// ---- Building the graph ----

bool CXFace2DOperations::EnterLoops(const CXFace2D& face, int32_t outerKind, int32_t holeKind) {
    // The loops are read straight from the index list: the outer loop, then a loop after every hole mark,
    // up to the end mark.
    const FaceIndexList& list = face.indexList;
    const int32_t count = list.GetCount();
    int32_t k = 0;
    for (bool outer = true;; outer = false) {
        int32_t kind = outer ? outerKind : holeKind;
        int32_t first = -1, previous = -1;
        Vec3 firstPoint, lastPoint;
        int32_t entry = kLoopFace;
        for (; k < count; ++k) {
            entry = list.At(k);
            if (entry < 0)
                break;
            int32_t index = entry;
            if (index >= face.points.GetCount())
                return false;
            const Vec3& p = face.points.At(index);
            if (first >= 0 && (Distance(p, lastPoint) < kFaceVertexMerge || Distance(p, firstPoint) < kFaceVertexMerge))
                continue;
            int32_t v = FindOrAddVertex(p);
            CXFaceEdgeInfo edge;
            edge.startVertex = v;
            edge.loopKind = kind;
            edges.Push(edge);
            int32_t e = edges.GetCount() - 1;
            if (!vertices.Get(v).AddEdge(e))
                return false;
            if (previous >= 0)
                edges.Get(previous).next = e;
            else {
                first = e;
                firstPoint = p;
            }
            previous = e;
            lastPoint = p;
        }
        if (first < 0)
            return false;
        edges.Get(previous).next = first;
        loopFirstEdges.push_back(first);
        if (k >= count || entry != kLoopHole)
            return true;
        ++k;
    }
}

void CXFace2DOperations::Reset() {
    graphBuilt = false;
    graphPrepared = false;
    graphTurned = false;
    relation = 0;
    failed = false;
    vertices.Truncate(0);
    edges.Truncate(0);
    loopFirstEdges.clear();
    pendingHoles.clear();
}

bool CXFace2DOperations::SetFaces(const CXFace2D& a, const CXFace2D& b) {
    failed = true;
    if (a.GetPointCount() <= 2 || b.GetPointCount() <= 2 || !a.ComputeAreaNormal() || !b.ComputeAreaNormal())
        return false;
    a.GetRelation(b, relation);
    if (relation != kFaceOverlapping) {
        faceA = a;
        faceB = b;
        failed = false;
        return true;
    }
    if (!EnterLoops(a, kLoopOuterA, kLoopHoleA) || !EnterLoops(b, kLoopOuterB, kLoopHoleB))
        return false;
    for (int32_t first : loopFirstEdges) {
        int32_t kind = edges.At(first).loopKind;
        bool outer = kind == kLoopOuterA || kind == kLoopOuterB;
        if (IsLoopCounterClockwise(first, true) != outer)
            ReverseLoop(first, nullptr);
    }
    ClearEdgeFlags();
    graphBuilt = true;
    failed = false;
    return true;
}

bool CXFace2DOperations::IsLoopCounterClockwise(int32_t e, bool mark) {
    const Vec3& p = vertices.At(edges.At(e).startVertex).position;
    Vec3 sum;
    int32_t current = edges.At(e).next;
    if (mark)
        edges.Get(e).used = true;
    for (int32_t steps = 0; current != e && steps < edges.GetCount(); ++steps) {
        int32_t following = edges.At(current).next;
        if (mark)
            edges.Get(current).used = true;
        if (following != e)
            sum += Cross(EdgeStart(current) - p, EdgeStart(following) - p);
        current = following;
    }
    return sum.z > kGeomEps;
}

void CXFace2DOperations::ReverseLoop(int32_t e, std::vector<bool>* bits) {
    std::vector<int32_t>& loop = scratchLoopEdges;
    loop.assign(1, e);
    for (int32_t current = edges.At(e).next; current != e && int32_t(loop.size()) < edges.GetCount();
         current = edges.At(current).next)
        loop.push_back(current);
    size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        CXFaceEdgeInfo& edge = edges.Get(loop[i]);
        edge.next = loop[(i + n - 1) % n];
        edge.state = kEdgeUnclassified;
        edge.partner = -1;
        if (bits)
            (*bits)[size_t(loop[i])] = true;
    }
}

bool CXFace2DOperations::InsertEdgeAfter(int32_t edge, int32_t vertex) {
    CXFaceEdgeInfo copy = edges.At(edge);
    copy.startVertex = vertex;
    edges.Push(copy);
    int32_t added = edges.GetCount() - 1;
    edges.Get(edge).next = added;
    return vertices.Get(vertex).AddEdge(added);
}

// ---- Preparing the graph ----

bool CXFace2DOperations::SplitEdges() {
    // Elements never move once stored, so the edges are held by reference while splits add further edges.
    PageReader<CXFaceEdgeInfo> edge(edges);
    PageReader<CXFaceVertexInfo> vertex(vertices);
    for (int32_t ia = 0; ia < edges.GetCount(); ++ia) {
        const CXFaceEdgeInfo& edgeA = edge[ia];
        if (edgeA.loopKind != kLoopOuterA && edgeA.loopKind != kLoopHoleA)
            continue;
        // The measures of edge A's segment for the crossing test, made again when a split moves its end.
        SegmentCrossingFrame frame;
        int32_t frameStart = -1, frameEnd = -1;
        for (int32_t ib = 0; ib < edges.GetCount(); ++ib) {
            const CXFaceEdgeInfo& edgeB = edge[ib];
            if (edgeB.loopKind == kLoopOuterA || edgeB.loopKind == kLoopHoleA)
                continue;
            int32_t vs = edgeA.startVertex, ve = edge[edgeA.next].startVertex;
            int32_t vg = edgeB.startVertex, vh = edge[edgeB.next].startVertex;
            if ((vs == vg && ve == vh) || (vs == vh && ve == vg))
                continue;
            // The four end points are looked up once; a split moves an end to a vertex already looked up.
            auto at = [&](int32_t v) -> const Vec3* { return &vertex[v].position; };
            const Vec3 *ps = at(vs), *pe = at(ve), *pg = at(vg), *ph = at(vh);
            // Two edges whose plan boxes lie more than twice the merge distance apart have no end of one on the
            // other (NearSegmentBox fails for all four tests below): only the crossing test is left for them.
            constexpr double reach = 2 * kFaceVertexMerge;
            const bool apart = std::max(pg->x, ph->x) < std::min(ps->x, pe->x) - reach ||
                               std::min(pg->x, ph->x) > std::max(ps->x, pe->x) + reach ||
                               std::max(pg->y, ph->y) < std::min(ps->y, pe->y) - reach ||
                               std::min(pg->y, ph->y) > std::max(ps->y, pe->y) + reach;
            bool split = false;
            if (!apart) {
                if (vg != vs && vg != ve && NearSegmentBox(*pg, *ps, *pe) && OnEdgeInterior(*pg, *ps, *pe)) {
                    if (!InsertEdgeAfter(ia, vg))
                        return false;
                    ve = vg;
                    pe = pg;
                    split = true;
                }
                if (vh != vs && vh != ve && NearSegmentBox(*ph, *ps, *pe) && OnEdgeInterior(*ph, *ps, *pe)) {
                    if (!InsertEdgeAfter(ia, vh))
                        return false;
                    ve = vh;
                    pe = ph;
                    split = true;
                }
                if (ve != vg && ve != vh && NearSegmentBox(*pe, *pg, *ph) && OnEdgeInterior(*pe, *pg, *ph)) {
                    if (!InsertEdgeAfter(ib, ve))
                        return false;
                    vh = ve;
                    ph = pe;
                    split = true;
                }
                if (vs != vg && vs != vh && NearSegmentBox(*ps, *pg, *ph) && OnEdgeInterior(*ps, *pg, *ph)) {
                    if (!InsertEdgeAfter(ib, vs))
                        return false;
                    vh = vs;
                    ph = ps;
                    split = true;
                }
            }
            if (split)
                continue;
            if (frameStart != vs || frameEnd != ve) {
                frame.Set(*ps, *pe);
                frameStart = vs;
                frameEnd = ve;
            }
            Vec3 crossing;
            if (!frame.MayCross(*ps, *pg, *ph) || !SegmentIntersectXY(*ps, *pe, *pg, *ph, crossing))
                continue;
            int32_t v = FindOrAddVertex(crossing);
            if (v != vs && v != ve && !InsertEdgeAfter(ia, v))
                return false;
            if (v != vg && v != vh && !InsertEdgeAfter(ib, v))
                return false;
        }
    }
    return true;
}

void CXFace2DOperations::MarkSharedEdges() {
    PageReader<CXFaceEdgeInfo> edge(edges);
    PageReader<CXFaceVertexInfo> vertex(vertices);
    for (int32_t ia = 0; ia < edges.GetCount(); ++ia) {
        const CXFaceEdgeInfo& edgeA = edge[ia];
        if (edgeA.loopKind != kLoopOuterA && edgeA.loopKind != kLoopHoleA)
            continue;
        int32_t b = edgeA.startVertex, c = edge[edgeA.next].startVertex;
        // An edge on the same two vertices starts at b or at c: the edges registered at those two vertices,
        // each list ascending as the edges were made, are met in ascending order as a scan of all edges would
        // meet them.
        const CXFaceVertexInfo& atB = vertex[b];
        const CXFaceVertexInfo& atC = vertex[c];
        const int32_t countC = b == c ? 0 : atC.edgeCount;
        for (int32_t kb = 0, kc = 0; kb < atB.edgeCount || kc < countC;) {
            int32_t ib = 0;
            if (kc >= countC || (kb < atB.edgeCount && atB.edges[kb] < atC.edges[kc]))
                ib = atB.edges[kb++];
            else
                ib = atC.edges[kc++];
            const CXFaceEdgeInfo& edgeB = edge[ib];
            if (edgeB.loopKind == kLoopOuterA || edgeB.loopKind == kLoopHoleA)
                continue;
            int32_t e = edgeB.startVertex, f = edge[edgeB.next].startVertex;
            int32_t state = kEdgeUnclassified;
            if (b == e && c == f)
                state = kEdgeSharedSame;
            else if (b == f && c == e)
                state = kEdgeSharedOpposite;
            else
                continue;
            edges.Get(ia).state = edges.Get(ib).state = state;
            edges.Get(ia).partner = ib;
            edges.Get(ib).partner = ia;
        }
    }
}

void CXFace2DOperations::ClassifyEdges() {
    // Every direction the classification compares is the unit plan direction of one edge: an edge's own
    // (h), its following edge's (m), and those of the edges leaving its end vertex (a), which start at that
    // vertex's stored position. Each is made once here rather than once for every use.
    const int32_t count = edges.GetCount();
    std::vector<Vec3>& direction = scratchDirections;
    direction.resize(size_t(count));
    PageReader<CXFaceEdgeInfo> edge(edges);
    PageReader<CXFaceVertexInfo> vertex(vertices);
    for (int32_t e = 0; e < count; ++e) {
        const Vec3& p = vertex[edge[e].startVertex].position;
        const Vec3& q = vertex[edge[edge[e].next].startVertex].position;
        direction[size_t(e)] = UnitXY(q - p);
    }
    for (int32_t e = 0; e < count; ++e) {
        const CXFaceEdgeInfo& edgeE = edge[e];
        const Vec3& h = direction[size_t(e)];
        const Vec3& m = direction[size_t(edgeE.next)];
        double dot1 = Dot(m, h), cross1 = CrossZ(h, m);
        const bool aEdge = edgeE.loopKind == kLoopOuterA || edgeE.loopKind == kLoopHoleA;
        const CXFaceVertexInfo& end = vertex[edge[edgeE.next].startVertex];
        for (int32_t k = 0; k < end.edgeCount; ++k) {
            int32_t u = end.edges[k];
            const CXFaceEdgeInfo& edgeU = edge[u];
            const bool aU = edgeU.loopKind == kLoopOuterA || edgeU.loopKind == kLoopHoleA;
            if (aU == aEdge || edgeU.state != kEdgeUnclassified)
                continue;
            const Vec3& a = direction[size_t(u)];
            double dot2 = Dot(a, h), cross2 = CrossZ(h, a);
            bool inside = cross1 >= 0 ? (cross2 >= 0 && dot1 > dot2) : (cross2 >= 0 || dot2 >= dot1);
            edges.Get(u).state = inside ? kEdgeInside : kEdgeOutside;
        }
    }
}

bool CXFace2DOperations::Prepare() {
    if (!graphBuilt)
        return false;
    if (graphPrepared)
        return true;
    if (!SplitEdges()) {
        failed = true;
        return false;
    }
    MarkSharedEdges();
    ClassifyEdges();
    graphPrepared = true;
    return true;
}

void CXFace2DOperations::TurnBack() {
    if (!graphTurned)
        return;
    graphTurned = false;
    PrepareDifference();
}

void CXFace2DOperations::PrepareDifference() {
    std::vector<bool>& reversed = scratchReversed;
    reversed.assign(size_t(edges.GetCount()), false);
    for (int32_t e = 0; e < edges.GetCount(); ++e)
        if (!IsAEdge(e) && !reversed[size_t(e)])
            ReverseLoop(e, &reversed);
    MarkSharedEdges();
    ClassifyEdges();
}

bool CXFace2DOperations::IsPointInsideFace(int32_t kind, const Vec3& p) const {
    int32_t holeKind = kind == kLoopOuterA ? kLoopHoleA : kLoopHoleB;
    const int32_t edgeCount = edges.GetCount();
    // The walk's marks and loop list are kept by the operation from call to call: cleared, not given back.
    std::vector<bool>& seen = scratchSeen;
    seen.assign(size_t(edgeCount), false);
    std::vector<Vec3>& loop = scratchLoop;
    loop.reserve(size_t(edgeCount));
    PageReader<CXFaceEdgeInfo> edge(edges);
    PageReader<CXFaceVertexInfo> vertex(vertices);
    auto count = [&](int32_t wanted, double threshold, int32_t& crossings) {
        for (int32_t e = 0; e < edgeCount; ++e) {
            if (seen[size_t(e)] || edge[e].loopKind != wanted)
                continue;
            loop.clear();
            int32_t current = e;
            for (int32_t steps = 0; steps < edgeCount && !seen[size_t(current)]; ++steps) {
                seen[size_t(current)] = true;
                const CXFaceEdgeInfo& walked = edge[current];
                loop.push_back(vertex[walked.startVertex].position - p);
                current = walked.next;
            }
            RayLoopCount result = CountRayCrossings(loop, threshold, threshold);
            if (result.onBoundary || result.allOnLine)
                return false;
            crossings += result.crossings;
        }
        return true;
    };
    int32_t crossings = 0;
    if (!count(kind, kGeomEps, crossings))
        return false;
    if (crossings % 2 == 1 && !count(holeKind, -kGeomEps, crossings))
        return false;
    return crossings % 2 == 1;
}

// ---- Walking ----

// Among the edges that leave the end vertex of key and that accept admits, the one that turns most to the
// left: with the face on the left of its edges, a walk that hugs the face keeps faces that touch in a single
// vertex apart and closes every loop it starts. Registration order alone would leave such a vertex along the
// wrong face.
template <typename Accept>
int32_t CXFace2DOperations::LeftmostEdge(int32_t key, Accept accept) const {
    const CXFaceVertexInfo& vertex = vertices.At(EndVertex(key));
    Vec3 h = UnitXY(EdgeEnd(key) - EdgeStart(key));
    int32_t best = -1;
    double bestTurn = 0;
    for (int32_t k = 0; k < vertex.edgeCount; ++k) {
        int32_t u = vertex.edges[k];
        const CXFaceEdgeInfo& edge = edges.At(u);
        if (edge.used || u == key || !accept(u, edge))
            continue;
        Vec3 a = UnitXY(EdgeEnd(u) - EdgeStart(u));
        double turn = std::atan2(CrossZ(h, a), Dot(h, a));
        if (best < 0 || turn > bestTurn) {
            best = u;
            bestTurn = turn;
        }
    }
    return best;
}

int32_t CXFace2DOperations::NextEdgeIntersection(int32_t key) const {
    int32_t next = LeftmostEdge(key, [](int32_t, const CXFaceEdgeInfo& edge) {
        return edge.state == kEdgeUnclassified || edge.state == kEdgeInside;
    });
    if (next >= 0)
        return next;
    return LeftmostEdge(key, [](int32_t, const CXFaceEdgeInfo& edge) { return edge.state == kEdgeSharedSame; });
}

int32_t CXFace2DOperations::NextEdgeDifference(int32_t key) const {
    int32_t next = LeftmostEdge(key, [this](int32_t u, const CXFaceEdgeInfo& edge) {
        return edge.state == kEdgeUnclassified || (IsAEdge(u) && edge.state == kEdgeOutside) ||
               (!IsAEdge(u) && edge.state == kEdgeInside);
    });
    if (next >= 0)
        return next;
    return LeftmostEdge(key, [](int32_t, const CXFaceEdgeInfo& edge) { return edge.state == kEdgeSharedSame; });
}

void CXFace2DOperations::MarkEdgeUsed(int32_t e) {
    edges.Get(e).used = true;
    int32_t partner = edges.At(e).partner;
    if (partner >= 0 && partner < edges.GetCount())
        edges.Get(partner).used = true;
}

void CXFace2DOperations::ClearEdgeFlags() {
    for (int32_t e = 0; e < edges.GetCount(); ++e)
        edges.Get(e).used = false;
}

void CXFace2DOperations::ClearVertexFlags() {
    for (int32_t v = 0; v < vertices.GetCount(); ++v)
        vertices.Get(v).visited = false;
}

template <typename Next>
bool CXFace2DOperations::WalkLoop(int32_t start, CXFace2D& face, Next next) {
    int32_t startVertex = edges.At(start).startVertex;
    face.AddPoint(vertices.At(startVertex).position);
    MarkEdgeUsed(start);
    int32_t current = start;
    for (int32_t steps = 0; steps < edges.GetCount(); ++steps) {
        if (EndVertex(current) == startVertex)
            return true;
        int32_t following = next(current);
        if (following < 0)
            return false;
        face.AddPoint(EdgeStart(following));
        MarkEdgeUsed(following);
        current = following;
    }
    return false;
}

void CXFace2DOperations::TakeBackHole(CXFace2D& face) {
    FaceIndexList& list = face.indexList;
    while (list.GetCount() > 0 && list.At(list.GetCount() - 1) != kLoopHole) {
        if (list.At(list.GetCount() - 1) >= 0)
            face.points.Pop();
        list.Pop();
    }
    if (list.GetCount() > 0)
        list.Get(list.GetCount() - 1) = kLoopFace;
    face.holeStarts.Pop();
    face.boxValid = face.areaValid = face.convexValid = face.simpleValid = false;
}

namespace {

// The number of points after the last separator of the face's index list.
int32_t LastLoopPointCount(const CXFace2D& face) {
    int32_t n = 0;
    for (int32_t k = face.indexList.GetCount() - 1; k >= 0 && face.indexList.At(k) != kLoopHole; --k)
        if (face.indexList.At(k) >= 0)
            ++n;
    return n;
}

bool PointInsideLoop(const CXFace2D& face, const std::vector<int32_t>& loop, const Vec3& p,
                     std::vector<Vec3>& relative) {
    relative.clear();
    for (int32_t index : loop)
        relative.push_back(face.points.At(index) - p);
    RayLoopCount count = CountRayCrossings(relative, kGeomEps, kGeomEps);
    return !count.onBoundary && count.crossings % 2 == 1;
}

} // namespace

void CXFace2DOperations::KeepWalkedLoop(const CXFace2D& loop, CXPagedArray<CXFace2D>& result) {
    bool counterClockwise = false;
    if (loop.IsCounterClockwise(counterClockwise) && !counterClockwise)
        pendingHoles.push_back(loop);
    else
        result.Push(loop);
}

void CXFace2DOperations::AttachPendingHoles(CXFace2D& face) {
    for (auto hole = pendingHoles.begin(); hole != pendingHoles.end();) {
        bool inside = false;
        for (int32_t k = 0; k < hole->GetPointCount() && !inside; ++k)
            inside = face.IsPointInside(hole->points.At(k));
        if (!inside) {
            ++hole;
            continue;
        }
        face.StartHole();
        for (int32_t k = 0; k < hole->GetPointCount(); ++k)
            face.AddPoint(hole->points.At(k));
        hole = pendingHoles.erase(hole);
    }
}

void CXFace2DOperations::DropNestedHoles(CXFace2D& face) {
    // A face needs two holes for one to lie in another: the hole marks are counted before the loops are
    // listed (most faces have none).
    int32_t holes = 0;
    for (int32_t k = 0; k < face.indexList.GetCount() && holes < 2; ++k) {
        const int32_t entry = face.indexList.At(k);
        if (entry == kLoopHole)
            ++holes;
        else if (entry < 0)
            break;
    }
    if (holes < 2)
        return;
    std::vector<std::vector<int32_t>>& loops = scratchLoops;
    const size_t count = FaceLoops(face, loops);
    if (count < 3)
        return;
    std::vector<bool>& dropped = scratchDropped;
    dropped.assign(count, false);
    for (size_t h = 1; h < count; ++h)
        for (size_t g = 1; g < count && !dropped[h]; ++g)
            if (g != h && !dropped[g] && !loops[h].empty() &&
                PointInsideLoop(face, loops[g], face.points.At(loops[h][0]), scratchLoop))
                dropped[h] = true;
    // Rebuilt loop by loop (the points renumbered in loop order) in a face kept with its lists' room.
    CXFace2D& rebuilt = scratchRebuilt;
    rebuilt.Clear();
    for (size_t l = 0; l < count; ++l) {
        if (dropped[l])
            continue;
        if (l > 0)
            rebuilt.StartHole();
        for (int32_t index : loops[l])
            rebuilt.AddPoint(face.points.At(index));
    }
    face = rebuilt;
}

bool CXFace2DOperations::CollectIntersectionFaces(CXPagedArray<CXFace2D>& result) {
    if (!graphPrepared)
        return false;
    auto next = [this](int32_t key) { return NextEdgeIntersection(key); };
    for (int32_t e = 0; e < edges.GetCount(); ++e) {
        const CXFaceEdgeInfo& edge = edges.At(e);
        if (edge.used || (edge.loopKind != kLoopOuterA && edge.loopKind != kLoopOuterB))
            continue;
        bool starts = edge.state == kEdgeInside || edge.state == kEdgeSharedSame ||
                      (edge.state == kEdgeUnclassified &&
                       IsPointInsideFace(edge.loopKind == kLoopOuterA ? kLoopOuterB : kLoopOuterA, EdgeStart(e)));
        if (!starts)
            continue;
        CXFace2D& face = walked;
        face.Clear();
        if (WalkLoop(e, face, next) && face.GetPointCount() >= 3)
            KeepWalkedLoop(face, result);
    }
    return true;
}

bool CXFace2DOperations::AddIntersectionHoles(CXPagedArray<CXFace2D>& result, int32_t first) {
    auto next = [this](int32_t key) { return NextEdgeIntersection(key); };
    for (int32_t f = first; f < result.GetCount(); ++f) {
        CXFace2D& face = result.Get(f);
        for (int32_t e = 0; e < edges.GetCount(); ++e) {
            const CXFaceEdgeInfo& edge = edges.At(e);
            if (edge.used || (edge.loopKind != kLoopHoleA && edge.loopKind != kLoopHoleB) ||
                !face.IsPointInside(EdgeStart(e)))
                continue;
            // A hole edge bounds the intersection when it lies inside the other face: classified so, shared
            // with the other face's hole, or unclassified with its start inside the other face (an edge of a
            // hole that lies within the other face's hole does not).
            int32_t otherOuter = edge.loopKind == kLoopHoleA ? kLoopOuterB : kLoopOuterA;
            if (edge.state != kEdgeInside && edge.state != kEdgeSharedSame &&
                !(edge.state == kEdgeUnclassified && IsPointInsideFace(otherOuter, EdgeStart(e))))
                continue;
            face.StartHole();
            if (!WalkLoop(e, face, next) || LastLoopPointCount(face) < 3)
                TakeBackHole(face);
        }
        AttachPendingHoles(face);
        DropNestedHoles(face);
    }
    pendingHoles.clear();
    return true;
}

bool CXFace2DOperations::CollectDifferenceFaces(CXPagedArray<CXFace2D>& result) {
    if (!graphPrepared)
        return false;
    auto next = [this](int32_t key) { return NextEdgeDifference(key); };
    for (int32_t e = 0; e < edges.GetCount(); ++e) {
        const CXFaceEdgeInfo& edge = edges.At(e);
        if (edge.used)
            continue;
        bool starts = false;
        if (edge.loopKind == kLoopOuterA)
            starts = edge.state == kEdgeOutside || edge.state == kEdgeSharedSame ||
                     (edge.state == kEdgeUnclassified && !IsPointInsideFace(kLoopOuterB, EdgeStart(e)));
        else if (edge.loopKind == kLoopOuterB)
            starts = edge.state == kEdgeInside;
        else if (edge.loopKind == kLoopHoleB)
            starts = IsPointInsideFace(kLoopOuterA, EdgeStart(e));
        if (!starts)
            continue;
        CXFace2D& face = walked;
        face.Clear();
        if (WalkLoop(e, face, next) && face.GetPointCount() >= 3)
            KeepWalkedLoop(face, result);
    }
    return true;
}

bool CXFace2DOperations::AddDifferenceHoles(CXPagedArray<CXFace2D>& result, int32_t first) {
    auto own = [this](int32_t key) { return edges.At(key).next; };
    for (int32_t f = first; f < result.GetCount(); ++f) {
        CXFace2D& face = result.Get(f);
        for (int32_t e = 0; e < edges.GetCount(); ++e) {
            const CXFaceEdgeInfo& edge = edges.At(e);
            if (edge.used || edge.state == kEdgeSharedSame || edge.state == kEdgeSharedOpposite ||
                (edge.loopKind != kLoopHoleA && edge.loopKind != kLoopOuterB) || !face.IsPointInside(EdgeStart(e)))
                continue;
            face.StartHole();
            if (!WalkLoop(e, face, own) || LastLoopPointCount(face) < 3)
                TakeBackHole(face);
        }
        AttachPendingHoles(face);
        DropNestedHoles(face);
    }
    pendingHoles.clear();
    return true;
}

// ---- The operations ----

bool CXFace2DOperations::Intersect(CXPagedArray<CXFace2D>& result) {
    int32_t first = result.GetCount();
    switch (relation) {
    case kFaceDisjoint:
        return true;
    case kFaceInsideOther:
    case kFaceEqual:
        result.Push(faceA);
        return true;
    case kFaceContainsOther:
        result.Push(faceB);
        return true;
    default:
        break;
    }
    bool ok = Prepare();
    if (ok) {
        TurnBack();
        ClearVertexFlags();
        ClearEdgeFlags();
        ok = CollectIntersectionFaces(result) && AddIntersectionHoles(result, first);
    }
    if (!ok || result.GetCount() == first) {
        while (result.GetCount() > first)
            result.Pop();
        return false;
    }
    return true;
}

bool CXFace2DOperations::Subtract(CXPagedArray<CXFace2D>& result) {
    int32_t first = result.GetCount();
    switch (relation) {
    case kFaceDisjoint:
        // Faces apart: nothing of A is taken away.
        result.Push(faceA);
        return true;
    case kFaceInsideOther:
    case kFaceEqual:
        return true;
    case kFaceContainsOther: {
        std::vector<std::vector<int32_t>>& loopsB = scratchLoops;
        const size_t count = FaceLoops(faceB, loopsB);
        CXFace2D outside(faceA);
        outside.StartHole();
        for (int32_t index : loopsB[0])
            outside.AddPoint(faceB.points.At(index));
        result.Push(outside);
        for (size_t h = 1; h < count; ++h) {
            CXFace2D hole;
            for (int32_t index : loopsB[h])
                hole.AddPoint(faceB.points.At(index));
            result.Push(hole);
        }
        return true;
    }
    default:
        break;
    }
    if (!Prepare()) {
        return false;
    }
    TurnBack();
    PrepareDifference();
    ClearVertexFlags();
    ClearEdgeFlags();
    bool ok = CollectDifferenceFaces(result) && AddDifferenceHoles(result, first);
    if (leaveTurned)
        graphTurned = true;
    else
        PrepareDifference();
    if (!ok || result.GetCount() == first) {
        while (result.GetCount() > first)
            result.Pop();
        return false;
    }
    return true;
}

} // namespace geo
