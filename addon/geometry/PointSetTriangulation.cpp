// Point-set triangulation with fixed edges: shortest admissible edges first, then counter-clockwise triangles
// found as closed three-edge paths.
#include "geometry/PointSetTriangulation.h"

#include "geometry/Intersections.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace geo {

int32_t FindEdgeInLoops(const IndexList& from, const IndexList& to, int32_t a, int32_t b) {
    if (from.GetCount() != to.GetCount())
        return -1;
    for (int32_t k = 0; k < from.GetCount(); ++k)
        if (from.At(k) >= 0 && to.At(k) >= 0 && from.At(k) == a && to.At(k) == b)
            return k;
    return -1;
}

bool IntersectLoopWithSegment(const PointList& points, const IndexList& from, const IndexList& to, int32_t a,
                              int32_t b) {
    int32_t n = points.GetCount();
    if (a < 0 || b < 0 || a >= n || b >= n)
        return false;
    auto flat = [&](int32_t i) { return Vec3{points.At(i).x, points.At(i).y, 0}; };
    Vec3 pa = flat(a), pb = flat(b);
    int32_t edges = from.GetCount() < to.GetCount() ? from.GetCount() : to.GetCount();
    for (int32_t k = 0; k < edges; ++k) {
        int32_t c = from.At(k), d = to.At(k);
        if (c < 0 || d < 0 || c >= n || d >= n)
            continue;
        Vec3 pc = flat(c), pd = flat(d), x;
        if (!SegmentIntersectXY(pa, pb, pc, pd, x))
            continue;
        if (DistanceXY(x, pa) > kGeomEps && DistanceXY(x, pb) > kGeomEps && DistanceXY(x, pc) > kGeomEps &&
            DistanceXY(x, pd) > kGeomEps)
            return true;
    }
    return false;
}

namespace {

double TurnXY(const Vec3& a, const Vec3& b, const Vec3& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// True when some other point lies strictly inside the counter-clockwise plan triangle a, b, c. Such a closed
// path of three edges runs around other triangles rather than bounding a face of its own.
bool EnclosesAPoint(const PointList& points, int32_t a, int32_t b, int32_t c) {
    const Vec3 &pa = points.At(a), &pb = points.At(b), &pc = points.At(c);
    for (int32_t k = 0; k < points.GetCount(); ++k) {
        if (k == a || k == b || k == c)
            continue;
        const Vec3& q = points.At(k);
        if (TurnXY(pa, pb, q) > 0 && TurnXY(pb, pc, q) > 0 && TurnXY(pc, pa, q) > 0)
            return true;
    }
    return false;
}

} // namespace

bool TriangulatePointSet(const PointList& points, IndexList& loops, IndexList& faceStarts, IndexList& bodyEnds,
                         IndexList& from, IndexList& to) {
    int32_t n = points.GetCount();
    if (n < 3 || n > kMaxTriangulatedPoints)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(points.At(i).x) || !std::isfinite(points.At(i).y))
            return false;
    // The distance table: -1 on the diagonal and for the pairs that the caller's edges already join.
    std::vector<double> table(size_t(n) * size_t(n), -1.0);
    auto cell = [&](int32_t i, int32_t j) -> double& { return table[size_t(i) * size_t(n) + size_t(j)]; };
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            if (i != j)
                cell(i, j) = DistanceXY(points.At(i), points.At(j));
    int32_t given = from.GetCount() < to.GetCount() ? from.GetCount() : to.GetCount();
    if (from.GetCount() == to.GetCount())
        for (int32_t e = 0; e < given; ++e)
            if (from.At(e) >= 0 && from.At(e) < n && to.At(e) >= 0 && to.At(e) < n && from.At(e) != to.At(e))
                cell(from.At(e), to.At(e)) = -1;
    // Edges, shortest first (ties in pair order: i, then j). Each round takes the shortest pair that is not an
    // edge yet and crosses no edge. Edges are only ever added, so a pair that crosses one crosses it for good:
    // walking the pairs once in that order and taking every pair that crosses nothing at its turn takes the
    // same edges in the same order as searching the whole table in every round.
    struct Pair {
        double d;
        int32_t i, j;
    };
    std::vector<Pair> pairs;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (cell(i, j) >= 0)
                pairs.push_back(Pair{cell(i, j), i, j});
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d < b.d; });
    int64_t limit = int64_t(n) * n, rounds = 0;
    for (const Pair& p : pairs) {
        if (rounds >= limit)
            break;
        if (cell(p.i, p.j) < 0 || IntersectLoopWithSegment(points, from, to, p.i, p.j))
            continue;
        from.Push(p.i);
        to.Push(p.j);
        from.Push(p.j);
        to.Push(p.i);
        cell(p.i, p.j) = cell(p.j, p.i) = -1;
        ++rounds;
    }
    // Triangles: the first closed counter-clockwise three-edge path in list order that encloses no other point,
    // again and again (a path around other points is no face: taking it would lay a triangle over those faces
    // and use up the edges they need). The edges
    // that leave each vertex are listed once (in list order), so e2 and e3 are looked up among the few edges
    // of one vertex rather than the whole list. A path is only ever lost (edges are removed, never added), so
    // an e1 without a path keeps having none and each search goes on from the e1 where the last one stopped.
    int32_t edges = from.GetCount() < to.GetCount() ? from.GetCount() : to.GetCount();
    std::vector<std::vector<int32_t>> leaving(static_cast<size_t>(n));
    for (int32_t e = 0; e < edges; ++e)
        if (from.At(e) >= 0 && from.At(e) < n && to.At(e) >= 0 && to.At(e) < n)
            leaving[size_t(from.At(e))].push_back(e);
    int64_t triangleLimit = int64_t(n) * n * n;
    bool appended = false;
    int32_t e1 = 0;
    for (int64_t round = 0; round < triangleLimit; ++round) {
        bool found = false;
        for (; e1 < edges && !found; ++e1) {
            int32_t s1 = from.At(e1), t1 = to.At(e1);
            if (s1 < 0 || t1 < 0 || s1 >= n || t1 >= n)
                continue;
            for (int32_t e2 : leaving[size_t(t1)]) {
                if (e2 == e1 || from.At(e2) != t1 || to.At(e2) < 0 || to.At(e2) == s1)
                    continue;
                int32_t t2 = to.At(e2);
                for (int32_t e3 : leaving[size_t(t2)]) {
                    if (e3 == e1 || e3 == e2 || from.At(e3) != t2 || to.At(e3) != s1 || t1 == t2)
                        continue;
                    const Vec3 &p1 = points.At(s1), &p2 = points.At(t1), &p3 = points.At(t2);
                    double z = (p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x);
                    if (!(z > 0) || EnclosesAPoint(points, s1, t1, t2))
                        continue;
                    faceStarts.Push(loops.GetCount());
                    loops.Push(s1);
                    loops.Push(t1);
                    loops.Push(t2);
                    loops.Push(kLoopFace);
                    from.At(e1) = to.At(e1) = -1;
                    from.At(e2) = to.At(e2) = -1;
                    from.At(e3) = to.At(e3) = -1;
                    found = appended = true;
                    break;
                }
                if (found)
                    break;
            }
        }
        if (!found)
            break;
    }
    if (appended || loops.GetCount() > 0) {
        if (loops.GetCount() > 0) {
            loops.Push(kLoopBody);
            bodyEnds.Push(loops.GetCount());
        }
    }
    return bodyEnds.GetCount() > 0;
}

} // namespace geo
