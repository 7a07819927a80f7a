// Brep face queries: the axis-rectangle test, upward faces, the top cap's loops, edge uses and the outlines of
// the groups of upward faces.
#include "geometry/CXBrep.h"

#include "foundation/CXEdge.h"
#include "geometry/FaceRelations.h"

#include <cmath>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace geo {

// Answers questions about a brep's faces without changing the brep, by walking the flat loops list
// in which negative entries part loops, faces and bodies. The longest path is BuildTopOutlines: it
// collects the faces whose area vector points up, floods them into groups joined by shared edges,
// keeps the edges a group uses once, and chains those into an outer loop and holes. Visited faces
// and used edges are handed along as flags, so the steps depend on that order. The axis-rectangle
// test, the cap loops and the edge-use count stand apart from this path.
bool CXBrep::IsAxisRectangle(double* bottom, double* height, double* depth, double* offset) const {
    if (vertices.GetCount() < 2)
        return false;
    Vec3 lo, hi;
    GetBoundingBox(lo, hi);
    // One bit per plan corner of the box, so 15 means all four were hit. The first match wins: a
    // box without width can set only bits 1 and 2 and fails. Vertices away from the corners are
    // ignored.
    int flags = 0;
    for (int32_t i = 1; i < vertices.GetCount(); ++i) {
        const Vec3& v = vertices.At(i);
        auto near = [&](double x, double y) { return std::fabs(v.x - x) < kGeomEps && std::fabs(v.y - y) < kGeomEps; };
        if (near(lo.x, lo.y))
            flags |= 1;
        else if (near(lo.x, hi.y))
            flags |= 2;
        else if (near(hi.x, lo.y))
            flags |= 4;
        else if (near(hi.x, hi.y))
            flags |= 8;
    }
    if (flags != 15)
        return false;
    if (bottom)
        *bottom = lo.z;
    if (height)
        *height = hi.z - lo.z;
    if (depth)
        *depth = hi.y - lo.y;
    if (offset)
        *offset = -lo.y;
    return true;
}

// Appends the outer-loop vertices of faces that look up, tilted ones included, skipping those
// already in the list. A body number out of range means the whole brep. The result tells whether a
// vertex was added, so it can be false although faceStartList has grown.
bool CXBrep::CollectTopFaceVertices(IndexList& vertexList, IndexList* faceStartList, int32_t body) const {
    int32_t from = 0, to = loops.GetCount();
    if (body >= 0 && body < bodyEnds.GetCount()) {
        from = body == 0 ? 0 : bodyEnds.At(body - 1);
        to = bodyEnds.At(body) - 1;
    }
    std::vector<bool> have(size_t(vertices.GetCount()), false);
    for (int32_t k = 0; k < vertexList.GetCount(); ++k)
        if (vertexList.At(k) >= 0 && vertexList.At(k) < vertices.GetCount())
            have[size_t(vertexList.At(k))] = true;
    bool appended = false;
    for (int32_t f = 0; f < faceStarts.GetCount(); ++f) {
        int32_t start = faceStarts.At(f);
        if (start < from || start >= to)
            continue;
        Vec3 a;
        if (!LoopAreaVector(vertices, loops, start, a) || !(a.z > kGeomEps))
            continue;
        if (faceStartList)
            faceStartList->Push(start);
        for (int32_t k = start; k < loops.GetCount() && loops.At(k) >= 0; ++k) {
            int32_t v = loops.At(k);
            if (v < vertices.GetCount() && !have[size_t(v)]) {
                have[size_t(v)] = true;
                vertexList.Push(v);
                appended = true;
            }
        }
    }
    return appended;
}

bool CXBrep::CollectLoopPoints(PointList& points, IndexList& loopEnds, CXPagedArray<double>& angles,
                               LocalPlace& place, double& thickness) const {
    int32_t bottom = -1, top = -1;
    if (!FindParallelCapFaces(vertices, loops, bottom, top, thickness))
        return false;
    // Loop i covers the points loopEnds[i-1] + 1 to loopEnds[i], the origin at index 0 being a
    // filler. With lists that arrive empty, a square with a triangular hole fills points 1 to 5
    // and 6 to 9, closing points included, and loopEnds becomes 0, 5, 9.
    loopEnds.Push(0);
    points.Push(kOrigin);
    int32_t loopFirst = -1;
    for (int32_t k = top; k < loops.GetCount(); ++k) {
        int32_t v = loops.At(k);
        if (v < 0) {
            if (loopFirst >= 0) {
                points.Push(points.At(loopFirst));
                loopEnds.Push(points.GetCount() - 1);
            }
            loopFirst = -1;
            if (v <= kLoopFace)
                break;
            continue;
        }
        points.Push(vertices.At(v));
        if (loopFirst < 0)
            loopFirst = points.GetCount() - 1;
    }
    return FaceEdgeAngles(vertices, loops, top, place, angles);
}

// Returns 1 when an edge runs twice the same way or the list is too short, 2 when an edge has no
// partner running back, else 3. For 0 1 2 -2 2 1 3 -2 the edge 1-2 meets 2-1 but 0-1 stays alone,
// which gives 2.
int32_t CountEdgeUses(const IndexList& loops) {
    int32_t count = loops.GetCount();
    if (count < 2)
        return 1;
    std::unordered_map<CXEdge, int32_t, CXEdgeHasher> table;
    table.reserve(size_t(count));
    std::vector<bool> matched(1, false);
    int32_t loopFirst = -1, next = 0;
    bool newLoop = true;
    for (int32_t i = 0; i + 1 < count; ++i) {
        int32_t a = loops.At(i);
        if (a < 0) {
            newLoop = true;
            continue;
        }
        if (newLoop) {
            loopFirst = a;
            newLoop = false;
        }
        // A marker after the vertex closes the loop to its first vertex. The last entry is read
        // only as a successor, so the list must end in a marker for its last loop to close.
        int32_t b = loops.At(i + 1) < 0 ? loopFirst : loops.At(i + 1);
        if (table.count(CXEdge{a, b}))
            return 1;
        auto reverse = table.find(CXEdge{b, a});
        if (reverse != table.end()) {
            matched[size_t(reverse->second)] = true;
            continue;
        }
        table.emplace(CXEdge{a, b}, ++next);
        matched.push_back(false);
    }
    for (int32_t k = 1; k <= next; ++k)
        if (!matched[size_t(k)])
            return 2;
    return 3;
}

namespace {

std::vector<int32_t> OuterLoopAt(const IndexList& loops, int32_t start) {
    std::vector<int32_t> v;
    for (int32_t k = start; k >= 0 && k < loops.GetCount() && loops.At(k) >= 0; ++k)
        v.push_back(loops.At(k));
    return v;
}

// Either direction counts, so neighbours wound against each other still join a group.
bool LoopHasEdgeEitherWay(const std::vector<int32_t>& loop, int32_t a, int32_t b) {
    for (size_t i = 0; i < loop.size(); ++i) {
        int32_t s = loop[i], e = loop[(i + 1) % loop.size()];
        if ((s == a && e == b) || (s == b && e == a))
            return true;
    }
    return false;
}

} // namespace

// Only outer loops are compared: an edge on a face's hole does not link it to a neighbour. Returns
// false, with the group untouched, when the face was visited before.
bool CXBrep::GroupFaces(const IndexList& loopList, const IndexList& faceStartList, int32_t face,
                        std::vector<bool>* visited, IndexList* group) const {
    if (!visited || !group || face < 0 || face >= faceStartList.GetCount() || size_t(face) >= visited->size() ||
        (*visited)[size_t(face)])
        return false;
    // A flood fill over the faces still to look around: every face reached through a chain of shared edges joins
    // the group, however long the chain (a terrain of many triangles gives one outline, not one per few faces).
    std::vector<int32_t> pending{face};
    (*visited)[size_t(face)] = true;
    while (!pending.empty()) {
        const int32_t current = pending.back();
        pending.pop_back();
        group->Push(current);
        std::vector<int32_t> outer = OuterLoopAt(loopList, faceStartList.At(current));
        for (size_t i = 0; i < outer.size(); ++i) {
            int32_t a = outer[i], b = outer[(i + 1) % outer.size()];
            for (int32_t other = 0; other < faceStartList.GetCount() && size_t(other) < visited->size(); ++other) {
                if ((*visited)[size_t(other)])
                    continue;
                if (LoopHasEdgeEitherWay(OuterLoopAt(loopList, faceStartList.At(other)), a, b)) {
                    (*visited)[size_t(other)] = true;
                    pending.push_back(other);
                }
            }
        }
    }
    return true;
}

// Counts how often a group uses an edge, whatever its direction; an edge used once is boundary,
// one shared by two faces is inside. firstEnds and secondEnds run in parallel, and groupStarts
// holds where each group's edges begin.
bool CXBrep::FindGroupBoundaryEdges(const IndexList& loopList, const IndexList& faceStartList, IndexList& firstEnds,
                                    IndexList& secondEnds, IndexList& groupStarts) const {
    firstEnds.Clear();
    secondEnds.Clear();
    groupStarts.Clear();
    if (faceStartList.GetCount() == 0)
        return true;
    int64_t m = 0;
    for (int32_t k = 0; k < loops.GetCount(); ++k)
        if (loops.At(k) > m)
            m = loops.At(k);
    for (int32_t k = 0; k < loopList.GetCount(); ++k)
        if (loopList.At(k) > m)
            m = loopList.At(k);
    // A triangular table with one slot per vertex pair, at lo + hi * (hi - 1) / 2: edge 2-5 goes
    // to 2 + 10 = 12. Its size grows with the square of the highest index m, so the sums are done
    // in 64 bits.
    std::vector<int32_t> table(size_t(m * (m + 1) / 2 + 1), 0);
    std::vector<bool> visited(size_t(faceStartList.GetCount()), false);
    bool any = false;
    for (int32_t f = 0; f < faceStartList.GetCount(); ++f) {
        if (visited[size_t(f)])
            continue;
        std::fill(table.begin(), table.end(), 0);
        IndexList group;
        GroupFaces(loopList, faceStartList, f, &visited, &group);
        for (int32_t g = 0; g < group.GetCount(); ++g) {
            int32_t k = faceStartList.At(group.At(g)), loopFirst = -1;
            for (; k < loopList.GetCount() && loopList.At(k) > kLoopFace; ++k) {
                int32_t a = loopList.At(k);
                if (a < 0) {
                    loopFirst = -1;
                    continue;
                }
                if (loopFirst < 0)
                    loopFirst = a;
                int32_t b = (k + 1 < loopList.GetCount() && loopList.At(k + 1) >= 0) ? loopList.At(k + 1) : loopFirst;
                // Equal ends would land in another edge's slot: 3-3 gives 3 + 3 = 6, which belongs
                // to 0-4.
                if (a == b)
                    continue;
                int64_t lo = std::min(a, b), hi = std::max(a, b);
                ++table[size_t(lo + hi * (hi - 1) / 2)];
            }
        }
        int32_t before = firstEnds.GetCount();
        for (int64_t i = 1; i <= m; ++i)
            for (int64_t j = 0; j < i; ++j)
                if (table[size_t(j + i * (i - 1) / 2)] == 1) {
                    firstEnds.Push(int32_t(i));
                    secondEnds.Push(int32_t(j));
                }
        // Fewer than three edges enclose nothing. Both lists are cut back together so that they
        // stay parallel and the next group starts at the right place.
        if (firstEnds.GetCount() - before < 3) {
            while (firstEnds.GetCount() > before) {
                firstEnds.Pop();
                secondEnds.Pop();
            }
        } else {
            groupStarts.Push(before);
            any = true;
        }
    }
    return any;
}

// Chains unused edges into one loop and marks them in used, so a further call with the same flags
// looks for the next loop. The edges carry no direction; the walk chooses at each junction by
// comparing plan headings. The start vertex is not repeated in out.
bool CXBrep::TraceOutline(const IndexList& firstEnds, const IndexList& secondEnds, std::vector<bool>& used,
                          IndexList& out) const {
    int32_t edges = firstEnds.GetCount();
    if (used.size() < size_t(edges))
        used.resize(size_t(edges), false);
    auto point = [&](int32_t v) { return vertices.At(v); };
    int32_t start = -1;
    for (int32_t e = 0; e < edges; ++e)
        if (!used[size_t(e)] && (start < 0 || point(firstEnds.At(e)).x < point(start).x))
            start = firstEnds.At(e);
    if (start < 0)
        return false;
    out.Push(start);
    Vec3 heading = kYAxis;
    int32_t current = start;
    for (int32_t step = 0; step < edges; ++step) {
        int32_t chosen = -1, next = -1;
        bool degenerate = false;
        double bestC = 0, bestLength = 0;
        int32_t touching = 0;
        for (int32_t e = 0; e < edges; ++e)
            if (!used[size_t(e)] && (firstEnds.At(e) == current || secondEnds.At(e) == current))
                ++touching;
        for (int32_t e = 0; e < edges && !degenerate; ++e) {
            if (used[size_t(e)] || (firstEnds.At(e) != current && secondEnds.At(e) != current))
                continue;
            int32_t other = firstEnds.At(e) == current ? secondEnds.At(e) : firstEnds.At(e);
            Vec3 f = point(other) - point(current);
            f.z = 0;
            double length = f.Length();
            if (touching == 1) {
                chosen = e;
                next = other;
                degenerate = length <= kGeomEps;
                break;
            }
            // An edge without length in plan, such as a vertical one, has no heading. It is
            // followed at once, but its end is not written to out and the old heading stays.
            if (length <= kGeomEps) {
                chosen = e;
                next = other;
                degenerate = true;
                break;
            }
            f = f * (1.0 / length);
            // Ranks the turn so that the leftmost wins: heading along +y, an edge to +x scores 0,
            // straight on 1, to -x 2. Scores that agree within kFloatMin go to the longer edge.
            double c = Cross(f, heading).z > 0 ? Dot(f, heading) : 2 - Dot(f, heading);
            if (chosen < 0 || c > bestC + kFloatMin || (std::fabs(c - bestC) < kFloatMin && length > bestLength)) {
                chosen = e;
                next = other;
                bestC = c;
                bestLength = length;
            }
        }
        if (chosen < 0) {
            out.Clear();
            return false;
        }
        used[size_t(chosen)] = true;
        if (next == start)
            return true;
        if (!degenerate) {
            out.Push(next);
            Vec3 stepDir = point(next) - point(current);
            stepDir.z = 0;
            if (stepDir.Length() <= 0) {
                out.Clear();
                return false;
            }
            heading = Normalized(stepDir);
        }
        current = next;
    }
    return true;
}

bool CXBrep::BuildTopOutlines(PointList& points, IndexList& outLoops, IndexList& outFaceStarts, int32_t body) const {
    // The pair table of FindGroupBoundaryEdges grows with the square of the vertex count; 1001
    // vertices can need about half a million counters.
    if (vertices.GetCount() > kMaxOutlineVertices)
        return false;
    IndexList topVertices, topFaces;
    if (!CollectTopFaceVertices(topVertices, &topFaces, body))
        return false;
    IndexList firstEnds, secondEnds, groupStarts;
    FindGroupBoundaryEdges(loops, topFaces, firstEnds, secondEnds, groupStarts);
    std::vector<int32_t> result;
    for (int32_t g = 0; g < groupStarts.GetCount(); ++g) {
        int32_t from = groupStarts.At(g);
        int32_t to = g + 1 < groupStarts.GetCount() ? groupStarts.At(g + 1) : firstEnds.GetCount();
        IndexList a, b;
        for (int32_t e = from; e < to; ++e) {
            a.Push(firstEnds.At(e));
            b.Push(secondEnds.At(e));
        }
        std::vector<bool> used(size_t(to - from), false);
        size_t before = result.size();
        IndexList outline;
        if (TraceOutline(a, b, used, outline) && outline.GetCount() > 2) {
            for (int32_t k = 0; k < outline.GetCount(); ++k)
                result.push_back(outline.At(k));
            // Edges left over after the outer loop are traced as holes. A failed or too short
            // trace ends the search and keeps the loops found so far.
            while (std::find(used.begin(), used.end(), false) != used.end()) {
                IndexList hole;
                if (!TraceOutline(a, b, used, hole) || hole.GetCount() < 3)
                    break;
                result.push_back(kLoopHole);
                for (int32_t k = 0; k < hole.GetCount(); ++k)
                    result.push_back(hole.At(k));
            }
        }
        if (result.size() > before)
            result.push_back(kLoopFace);
    }
    if (result.size() < 3)
        return false;
    points.Clear();
    outLoops.Clear();
    outFaceStarts.Clear();
    // Vertices are renumbered by first use: 7 3 9 -2 becomes 0 1 2 -2, and a later loop that meets
    // 9 again gets 2.
    std::unordered_map<int32_t, int32_t> renumber;
    bool faceStart = true;
    for (int32_t e : result) {
        if (e < 0) {
            outLoops.Push(e);
            faceStart = e == kLoopFace;
            continue;
        }
        auto it = renumber.find(e);
        if (it == renumber.end()) {
            points.Push(vertices.At(e));
            it = renumber.emplace(e, points.GetCount() - 1).first;
        }
        if (faceStart) {
            outFaceStarts.Push(outLoops.GetCount());
            faceStart = false;
        }
        outLoops.Push(it->second);
    }
    return true;
}

} // namespace geo
