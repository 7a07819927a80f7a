// Polygon and contour measures and the index-list walkers.
//
// The scratch index lists below are plain statics, kept from call to call: the add-on runs on the host's one
// thread, and a thread_local object with a destructor would keep the library loaded after the host unloads it,
// so that a reload would meet the statics of the last load.
#include "geometry/PolygonMeasures.h"

#include "geometry/Intersections.h"

#include <cmath>
#include <vector>

namespace geo {

namespace {

// The vertex indices of the loop at a position: entries while non-negative and below the point count.
void LoopVertices(const PointList& points, const IndexList& loops, int32_t start, std::vector<int32_t>& out) {
    out.clear();
    for (int32_t i = start; i >= 0 && i < loops.GetCount(); ++i) {
        int32_t v = loops.At(i);
        if (v < 0 || v >= points.GetCount())
            break;
        out.push_back(v);
    }
}

double L1(const Vec3& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

} // namespace

bool PointRangeAreaVector(const PointList& points, int32_t a, int32_t n, Vec3& out) {
    if (n >= points.GetCount() || n - 2 < a || a < 0)
        return false;
    Vec3 sum;
    const Vec3& pa = points.At(a);
    for (int32_t k = a; k <= n - 2; ++k)
        sum += Cross(points.At(k + 1) - pa, points.At(k + 2) - pa);
    out = sum;
    return true;
}

bool LoopAreaVector(const PointList& points, const IndexList& loops, int32_t start, Vec3& out) {
    static std::vector<int32_t> v; // refilled by every call, kept for the next (a static: see the top)
    LoopVertices(points, loops, start, v);
    if (v.size() < 3)
        return false;
    const Vec3& v0 = points.At(v[0]);
    Vec3 sum;
    for (size_t i = 2; i < v.size(); ++i)
        sum += Cross(points.At(v[i - 1]) - v0, points.At(v[i]) - points.At(v[i - 1]));
    if (L1(sum) <= kCoordEps)
        return false;
    out = sum;
    return true;
}

bool PolygonNormalAndArea(const PointList& points, Vec3* normal, double* area) {
    Vec3 sum;
    int32_t n = points.GetCount();
    if (n >= 3) {
        const Vec3& p0 = points.At(0);
        for (int32_t i = 2; i < n; ++i)
            sum += Cross(points.At(i - 1) - p0, points.At(i) - p0);
    }
    if (n < 3 || L1(sum) <= kAreaVectorEps) {
        if (normal)
            *normal = kZAxis;
        if (area)
            *area = 0.0;
        return false;
    }
    if (normal)
        *normal = NormalizedAbove(sum, kAreaVectorEps);
    if (area)
        *area = sum.Length() / 2;
    return true;
}

bool LargestFanTriangle(const PointList& points, const Vec3& reference, int32_t* index, int32_t* flag) {
    int32_t n = points.GetCount();
    if (n < 3)
        return false;
    const Vec3& p0 = points.At(0);
    Vec3 kept;
    double keptLength = -1;
    int32_t keptIndex = -1, keptFlag = -1;
    for (int32_t i = 2; i < n; ++i) {
        Vec3 c = Cross(points.At(i - 1) - p0, points.At(i) - p0);
        if (Dot(c, reference) > 0) {
            // Of triangles alike in size the first is kept: a rounding step in a vertex, which can tip an
            // exact tie, leaves the answer (and the script that starts its face there) as it was.
            if (c.Length() > keptLength * (1 + kFanTieRatio)) {
                keptLength = c.Length();
                kept = c;
                keptIndex = i - 2;
            }
            if (keptFlag < 0)
                keptFlag = 0;
        } else {
            keptFlag = 16;
        }
    }
    if (keptIndex < 0 || !(Dot(kept, reference) > kGeomEps))
        return false;
    if (index)
        *index = keptIndex;
    if (flag)
        *flag = keptFlag < 0 ? 0 : keptFlag;
    return true;
}

double LoopArea(const PointList& points, const IndexList& loops) {
    int32_t count = loops.GetCount(), i = 0;
    while (i + 1 < count && !(loops.At(i) >= 0 && loops.At(i + 1) >= 0))
        ++i;
    if (i + 1 >= count)
        return 0.0;
    const Vec3& apex = points.At(loops.At(i));
    Vec3 sum;
    int32_t previous = -1;
    for (int32_t k = i + 1; k < count; ++k) {
        int32_t v = loops.At(k);
        if (v < 0)
            continue;
        if (previous >= 0)
            sum += Cross(points.At(previous) - apex, points.At(v) - apex);
        previous = v;
    }
    return sum.Length() / 2;
}

double LoopPerimeter(const PointList& points, const IndexList& loops, int32_t start) {
    static std::vector<int32_t> v; // refilled by every call, kept for the next (a static: see the top)
    LoopVertices(points, loops, start, v);
    double sum = 0;
    for (size_t i = 1; i < v.size(); ++i)
        sum += Distance(points.At(v[i - 1]), points.At(v[i]));
    return sum;
}

bool LoopIsPlanar(const PointList& points, const IndexList& loops, int32_t start, Vec3* areaVector) {
    if (start < 0 || start >= loops.GetCount() || loops.At(start) < 0)
        return false;
    Vec3 a;
    if (!LoopAreaVector(points, loops, start, a)) {
        if (areaVector)
            *areaVector = kOrigin;
        return false;
    }
    if (areaVector)
        *areaVector = a;
    Vec3 n = Normalized(a);
    static std::vector<int32_t> v; // refilled by every call, kept for the next (a static: see the top)
    LoopVertices(points, loops, start, v);
    for (size_t i = 1; i < v.size(); ++i) {
        Vec3 edge = points.At(v[i]) - points.At(v[i - 1]);
        double l = edge.Length(), e = std::fabs(Dot(edge, n));
        if (l > kGeomEps)
            e /= l;
        if (l > kPlanarEdgeLength && e > kPlanarEdgeCosine)
            return false;
    }
    return true;
}

bool LoopIsConvex(const PointList& points, const IndexList& loops, int32_t start, const Vec3& normal) {
    if (start > loops.GetCount() - 3 || start < 0 || loops.At(start) < 0 || loops.At(start + 1) < 0)
        return true;
    static std::vector<int32_t> v; // refilled by every call, kept for the next (a static: see the top)
    LoopVertices(points, loops, start, v);
    size_t L = v.size();
    if (L < 2)
        return true;
    bool havePrevious = false;
    Vec3 p, s = points.At(v[0]);
    for (size_t j = 1; j <= L + 1; ++j) {
        const Vec3& n = points.At(v[j % L]);
        if (Distance(n, s) < kConvexShortEdge)
            continue;
        if (havePrevious && Dot(normal, Cross(s - p, n - s)) < 0)
            return false;
        p = s;
        s = n;
        havePrevious = true;
    }
    return true;
}

bool PointRangeCentroid(const PointList& points, int32_t a, int32_t n, Vec3* out) {
    int32_t count = points.GetCount();
    if (!out || a < 0 || n < 0 || a >= count || n >= count)
        return false;
    const Vec3& pa = points.At(a);
    *out = pa;
    double W = 0;
    Vec3 sum;
    for (int32_t k = a + 1; k <= n - 2; ++k) {
        const Vec3 &pk = points.At(k), &pk1 = points.At(k + 1);
        double w = Cross(pk - pa, pk1 - pa).z;
        W += w;
        sum += (pa + pk + pk1) * w;
    }
    if (std::fabs(W) > kGeomEps)
        *out = sum * (1.0 / (3 * W));
    return true;
}

bool ContourAreaVector(const PointList& points, const IndexList& ends, const CXPagedArray<double>& sweeps,
                       const IndexList& arcStarts, const IndexList& arcEnds, Vec3* out) {
    if (!out)
        return false;
    Vec3 sum;
    int32_t cursor = 0;
    for (int32_t k = 1; k < ends.GetCount(); ++k) {
        int32_t first = ends.At(k - 1) + 1, last = ends.At(k);
        Vec3 s, p;
        for (int32_t j = first; j <= last; ++j) {
            double sweep = 0;
            if (cursor < arcStarts.GetCount() && arcEnds.At(cursor) == j) {
                sweep = sweeps.At(cursor);
                ++cursor;
            }
            const Vec3& q = points.At(j);
            if (j == first)
                s = q;
            // The piece ending at the second vertex adds no fan triangle, but its arc's segment still counts.
            if (j >= first + 1) {
                sum += Cross(p - s, q - s);
                if (std::fabs(sweep) >= kGeomEps) {
                    Vec3 C;
                    ArcCenter(p, q, sweep, &C);
                    Vec3 pc = p - C, qc = q - C;
                    double r2 = Dot(pc, pc);
                    sum += Vec3{0, 0, r2 * sweep};
                    sum -= Cross(pc, qc);
                }
            }
            p = q;
        }
    }
    *out = sum * 0.5;
    return true;
}

double BodyVolume(const PointList& points, const IndexList& loops) {
    // Every loop counts, holes included: an inner loop runs against its face's outer loop, so its share is
    // taken off (a face's outer loop alone would give a slab with a hole the volume of one without).
    double volume = 0;
    int32_t n = loops.GetCount(), k = 0;
    std::vector<int32_t> v;
    while (k < n) {
        if (loops.At(k) < 0) {
            ++k;
            continue;
        }
        int32_t start = k;
        while (k < n && loops.At(k) >= 0)
            ++k;
        Vec3 a;
        if (!LoopAreaVector(points, loops, start, a))
            continue;
        Vec3 normal = Normalized(a);
        LoopVertices(points, loops, start, v);
        const Vec3& v0 = points.At(v[0]);
        for (size_t i = 2; i < v.size(); ++i) {
            const Vec3 &v1 = points.At(v[i - 1]), &v2 = points.At(v[i]);
            double cz = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
            if (normal.z == 0.0)
                cz = std::fabs(cz);
            volume += cz / 2 * (v0.z + v1.z + v2.z) / 3;
        }
    }
    return volume;
}

namespace {

// The circle fit through P0 and the points from position `from` of the list v: mean centre, normal sum and
// mean radius; false when no candidate or no normal was found.
bool FitCircle(const PointList& points, const std::vector<int32_t>& v, Vec3& centre, Vec3& normal, double& radius) {
    const Vec3& p0 = points.At(v[0]);
    Vec3 l = points.At(v[1]);
    Vec3 normalSum, centreSum;
    double radiusSum = 0;
    int32_t found = 0;
    for (size_t i = 2; i < v.size(); ++i) {
        const Vec3& M = points.At(v[i]);
        if (IsEqual(M, p0) || IsEqual(l, p0))
            continue;
        Vec3 w = Normalized(l - p0), b = Normalized(M - p0), t = Cross(w, b);
        if (t.Length() < kGeomEps)
            continue;
        normalSum += t;
        t = Normalized(t);
        Vec3 candidate;
        if (LineLineIntersect3D((p0 + l) * 0.5, Cross(t, w), (p0 + M) * 0.5, Cross(t, b), candidate)) {
            centreSum += candidate;
            radiusSum += Distance(l, candidate);
            ++found;
            l = M;
        }
    }
    if (normalSum.Length() < kGeomEps || found == 0)
        return false;
    centre = centreSum * (1.0 / found);
    radius = radiusSum / found;
    for (int32_t index : v)
        if (std::fabs(Distance(points.At(index), centre) - radius) > kCircleFitEps)
            return false;
    normal = Normalized(normalSum);
    return true;
}

} // namespace

bool RegularPolygonCircle(const PointList& points, Vec3& centre, Vec3& normal, double& radius) {
    int32_t n = points.GetCount();
    if (n < 3)
        return false;
    double closing = Distance(points.At(n - 1), points.At(0));
    bool useClosing = closing > kGeomEps;
    double sum = 0;
    int32_t counted = 0;
    for (int32_t i = 1; i < n; ++i) {
        double l = Distance(points.At(i - 1), points.At(i));
        if (l > kGeomEps) {
            sum += l;
            ++counted;
        }
    }
    if (useClosing) {
        sum += closing;
        ++counted;
    }
    double m = counted ? sum / counted : 0.0;
    if (m < kGeomEps)
        return false;
    for (int32_t i = 1; i < n; ++i)
        if (std::fabs(Distance(points.At(i - 1), points.At(i)) - m) / m > kRegularEdgeRatio)
            return false;
    if (useClosing && std::fabs(closing - m) / m > kRegularEdgeRatio)
        return false;
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        v[size_t(i)] = i;
    return FitCircle(points, v, centre, normal, radius);
}

bool LoopCircle(const PointList& points, const IndexList& loops, Vec3& centre, Vec3& normal, double& radius) {
    if (loops.GetCount() < 2 || loops.At(0) < 0 || loops.At(1) < 0)
        return false;
    static std::vector<int32_t> v; // refilled by every call, kept for the next (a static: see the top)
    LoopVertices(points, loops, 0, v);
    int32_t needed = (v.size() > 1 && v.back() == v.front()) ? 9 : 8;
    if (loops.GetCount() < needed || v.size() < 3)
        return false;
    int32_t after = int32_t(v.size());
    if (after < loops.GetCount() && loops.At(after) == kLoopHole)
        return false;
    return FitCircle(points, v, centre, normal, radius);
}

bool NextOuterLoop(const IndexList& loops, int32_t& position, IndexList& out) {
    out.Clear();
    int32_t count = loops.GetCount(), i = position < 0 ? 0 : position;
    while (i < count && loops.At(i) < 0)
        ++i;
    while (i < count && loops.At(i) >= 0)
        out.Push(loops.At(i++));
    while (i < count && loops.At(i) >= kLoopHole)
        ++i;
    position = i;
    if (out.GetCount() == 0)
        return false;
    out.Push(kLoopFace);
    return true;
}

bool NextBody(const IndexList& loops, IndexList& out, int32_t& position) {
    out.Clear();
    int32_t count = loops.GetCount(), i = position < 0 ? 0 : position;
    while (i < count && loops.At(i) >= kLoopFace)
        out.Push(loops.At(i++));
    position = i < count ? i + 1 : count;
    if (out.GetCount() == 0)
        return false;
    out.Push(kLoopBody);
    return true;
}

bool CollectFaceStarts(const IndexList& loops, IndexList& out) {
    out.Clear();
    bool mark = true;
    for (int32_t i = 0; i < loops.GetCount(); ++i) {
        int32_t v = loops.At(i);
        if (v <= kLoopFace)
            mark = true;
        else if (v >= 0 && mark) {
            out.Push(i);
            mark = false;
        }
    }
    return true;
}

bool AppendArcPoints(const Vec3& start, const Vec3& end, double sweep, double step, PointList* points,
                     bool withEnds) {
    if (!points)
        return false;
    if (withEnds)
        points->Push(start);
    if (std::fabs(sweep) > kMinArcSweep) {
        // A step that is not positive would give an unbounded count: the arc then becomes two pieces.
        double pieces = step > 0 ? std::fabs(sweep) / step : 0.0;
        int32_t k = pieces < 1e6 ? int32_t(pieces) + 1 : 1000000;
        if (k < 2)
            k = 2;
        Vec3 C;
        if (!ArcCenter(start, end, sweep, &C))
            return false;
        for (int32_t i = 1; i < k; ++i) {
            Vec3 p;
            RotateAroundZ(start, C, i * sweep / k, p);
            p.z = start.z;
            points->Push(p);
        }
    }
    if (withEnds)
        points->Push(end);
    return true;
}

} // namespace geo
