// Tests and relations of planar faces: boxes, equality, point inside, convexity, simplicity, validity, nesting,
// and the tests of faces in space (opposite within a band, inside a box, inside a sector).
#include "geometry/CXFace.h"

#include "geometry/FaceRayTest.h"
#include "geometry/Intersections.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace geo {

namespace {

// One loop of a face as a run of index-list positions: start, start + 1, ..., start + count - 1 (a loop's
// entries follow each other up to the next separator).
struct LoopRange {
    int32_t start = 0;
    int32_t count = 0;
    size_t size() const { return static_cast<size_t>(count); }
    int32_t operator[](size_t k) const { return start + static_cast<int32_t>(k); }
};

// The loops of a face into the caller's list (refilled): the outer loop, then one after every hole separator,
// up to the end mark.
void LoopPositions(const FaceIndexList& list, std::vector<LoopRange>& loops) {
    loops.clear();
    loops.push_back({0, 0});
    for (int32_t k = 0; k < list.GetCount(); ++k) {
        int32_t entry = list.At(k);
        if (entry >= 0) {
            ++loops.back().count;
        } else if (entry == kLoopHole) {
            loops.push_back({k + 1, 0});
        } else {
            break;
        }
    }
}

double CrossZ(const Vec3& a, const Vec3& b) { return a.x * b.y - a.y * b.x; }

// An edge of IsSimple's check: its loop, its place in the loop and its ends.
struct SimpleEdge {
    size_t loop, k;
    Vec3 a, b;
};

} // namespace

bool CXFace2D::BoxesOverlap(const CXFace2D& other) const {
    if (!ComputeBox() || !other.ComputeBox())
        return true;
    if (other.boxMax.x + kFaceBoxGap < boxMin.x || other.boxMin.x - kFaceBoxGap > boxMax.x)
        return false;
    if (other.boxMax.y + kFaceBoxGap < boxMin.y || other.boxMin.y - kFaceBoxGap > boxMax.y)
        return false;
    return true;
}

bool CXFace2D::IsEqual(const CXFace2D& other) const {
    if (points.GetCount() != other.points.GetCount() || indexList.GetCount() != other.indexList.GetCount() ||
        holeStarts.GetCount() != other.holeStarts.GetCount())
        return false;
    for (int32_t h = 0; h < holeStarts.GetCount(); ++h)
        if (holeStarts.At(h) != other.holeStarts.At(h))
            return false;
    for (int32_t k = 0; k < indexList.GetCount(); ++k)
        if ((indexList.At(k) < 0) != (other.indexList.At(k) < 0) ||
            (indexList.At(k) < 0 && indexList.At(k) != other.indexList.At(k)))
            return false;
    // Kept from call to call: the test runs for many pairs of faces. Not thread_local (the add-on runs on one
    // thread): a thread object with a destructor would keep the add-on loaded past its unload.
    static std::vector<LoopRange> mine, theirs;
    LoopPositions(indexList, mine);
    LoopPositions(other.indexList, theirs);
    if (mine.size() != theirs.size())
        return false;
    for (size_t l = 0; l < mine.size(); ++l) {
        const LoopRange& a = mine[l];
        const LoopRange& b = theirs[l];
        int32_t n = int32_t(a.size());
        if (n < 3 || int32_t(b.size()) != n)
            return false;
        int32_t match = -1;
        for (int32_t j = 0; j < n && match < 0; ++j)
            if (Distance(PointAt(a[0]), other.PointAt(b[size_t(j)])) < kGeomEps)
                match = j;
        if (match < 0)
            return false;
        int32_t step = 0;
        if (Distance(PointAt(a[1]), other.PointAt(b[size_t((match + 1) % n)])) < kGeomEps)
            step = 1;
        else if (Distance(PointAt(a[1]), other.PointAt(b[size_t((match + n - 1) % n)])) < kGeomEps)
            step = -1;
        else
            return false;
        for (int32_t k = 0; k < n; ++k) {
            int32_t j = ((match + step * k) % n + n) % n;
            if (Distance(PointAt(a[size_t(k)]), other.PointAt(b[size_t(j)])) >= kGeomEps)
                return false;
        }
    }
    return true;
}

bool CXFace2D::IsPointInside(const Vec3& p) const {
    if (std::fabs(p.z) >= kGeomEps)
        return false;
    int32_t crossings = 0;
    static std::vector<LoopRange> loops; // kept from call to call, as above
    static std::vector<Vec3> loop;
    LoopPositions(indexList, loops);
    for (size_t l = 0; l < loops.size(); ++l) {
        loop.clear();
        for (size_t k = 0; k < loops[l].size(); ++k)
            loop.push_back(PointAt(loops[l][k]) - p);
        RayLoopCount count = CountRayCrossings(loop, l == 0 ? kGeomEps : -kGeomEps, -kGeomEps);
        if (count.onBoundary)
            return false;
        crossings += count.crossings;
    }
    return crossings % 2 == 1;
}

bool CXFace2D::IsConvex(bool& out) const {
    if (convexValid) {
        out = convex;
        return true;
    }
    bool ccw = false;
    if (indexList.GetCount() < 3 || !IsCounterClockwise(ccw))
        return false;
    int32_t n = GetOuterCount();
    bool result = true;
    // Every vertex is tested, the first one with the last as its predecessor: a loop that turns the wrong
    // way only at its first vertex is not convex either.
    for (int32_t i = 0; i < n && result; ++i) {
        const Vec3& v = PointAt(i);
        const Vec3& prev = PointAt((i + n - 1) % n);
        const Vec3& next = PointAt((i + 1) % n);
        if (Distance(prev, v) < kGeomEps || Distance(next, v) < kGeomEps)
            continue;
        double z = CrossZ(Normalized(next - v), Normalized(prev - v));
        if ((ccw && z < -kGeomEps) || (!ccw && z > kGeomEps))
            result = false;
    }
    convex = result;
    convexValid = true;
    out = result;
    return true;
}

namespace {

// The first point after position k of a loop (cyclic) that does not coincide with b; -1 when the search comes
// back to the point 'avoid' (or round the whole loop).
int32_t NextDistinct(const CXFace2D& face, const LoopRange& loop, size_t k, const Vec3& b,
                     const Vec3& avoid, Vec3& out) {
    size_t n = loop.size();
    for (size_t step = 1; step <= n; ++step) {
        const Vec3& q = face.points.At(face.indexList.At(loop[(k + step) % n]));
        if (Distance(q, b) < kGeomEps)
            continue;
        if (Distance(q, avoid) < kGeomEps)
            return -1;
        out = q;
        return 1;
    }
    return -1;
}

} // namespace

bool CXFace2D::IsSimple(bool* out) const {
    if (simpleValid) {
        if (out)
            *out = false;
        return simple;
    }
    if (out)
        *out = true;
    simpleValid = true;
    simple = false;
    if (!areaValid && !ComputeAreaNormal())
        return false;
    if (areaNormal.Length() < kFaceNormalEps)
        return false;
    // Every face of a boundary pass is checked, most of them more than once: the lists are kept from call to call
    // (refilled, not given back), so that a check asks for no memory. The check calls nothing that checks a face.
    static std::vector<LoopRange> loops;
    static std::vector<SimpleEdge> edges;
    LoopPositions(indexList, loops);
    edges.clear();
    for (size_t l = 0; l < loops.size(); ++l) {
        size_t n = loops[l].size();
        for (size_t k = 0; k < n; ++k) {
            Vec3 a = PointAt(loops[l][k]), b = PointAt(loops[l][(k + 1) % n]);
            if (Distance(a, b) >= kGeomEps)
                edges.push_back({l, k, a, b});
        }
    }
    // Two edges whose plan boxes lie twice the tolerance apart share no end within it; such pairs (most pairs
    // of a face with many edges) are told apart without the four distances.
    constexpr double apartGap = 2 * kGeomEps;
    for (size_t i = 0; i < edges.size(); ++i) {
        const SimpleEdge& first = edges[i];
        double length = Distance(first.a, first.b);
        Vec3 d = Normalized(first.b - first.a);
        const SegmentCrossingFrame frame(first.a, first.b);
        const double loX = std::min(first.a.x, first.b.x) - apartGap, hiX = std::max(first.a.x, first.b.x) + apartGap;
        const double loY = std::min(first.a.y, first.b.y) - apartGap, hiY = std::max(first.a.y, first.b.y) + apartGap;
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const SimpleEdge& second = edges[j];
            const Vec3 &a = first.a, &b = first.b, &u = second.a, &v = second.b;
            if (std::fabs(CrossZ(d, u - a)) < kGeomEps && std::fabs(CrossZ(d, v - a)) < kGeomEps) {
                double tu = Dot(d, u - a), tv = Dot(d, v - a);
                auto within = [&](double t) { return t >= kGeomEps && t <= length - kGeomEps; };
                bool covers = (tu < kGeomEps && tv > length - kGeomEps) || (tv < kGeomEps && tu > length - kGeomEps);
                if (within(tu) || within(tv) || covers)
                    return false;
                continue;
            }
            const bool apart = std::max(u.x, v.x) < loX || std::min(u.x, v.x) > hiX || std::max(u.y, v.y) < loY ||
                               std::min(u.y, v.y) > hiY;
            bool touching = !apart && (Distance(a, u) < kGeomEps || Distance(a, v) < kGeomEps ||
                                       Distance(b, u) < kGeomEps || Distance(b, v) < kGeomEps);
            if (!touching) {
                Vec3 crossing;
                if (frame.MayCross(a, u, v) && SegmentIntersectXY(a, b, u, v, crossing))
                    return false;
                continue;
            }
            if (Distance(b, v) < kGeomEps) {
                Vec3 n1, n2;
                if (NextDistinct(*this, loops[first.loop], first.k + 1, b, a, n1) < 0 ||
                    NextDistinct(*this, loops[second.loop], second.k + 1, v, u, n2) < 0)
                    return false;
                double s1 = CrossZ(d, v - u), s2 = CrossZ(n1 - b, n2 - v);
                if (s1 * s2 > 0)
                    return false;
            }
        }
    }
    simple = true;
    return true;
}

bool CXFace2D::IsValid(bool* out) const {
    bool computedHere = !areaValid;
    if (out)
        *out = computedHere;
    if (!areaValid && !ComputeAreaNormal())
        return true;
    if (areaNormal.Length() < kFaceNormalEps)
        return false;
    bool simpleComputed = false;
    if (!IsSimple(&simpleComputed)) {
        if (out)
            *out = simpleComputed;
        return false;
    }
    return true;
}

bool CXFace2D::IsInsideConvex(const CXFace2D& other, bool& out) const {
    bool otherConvex = false, ccw = false;
    if (other.holeStarts.GetCount() > 0 || other.indexList.GetCount() <= 3 || !other.IsConvex(otherConvex) ||
        !otherConvex || !other.IsCounterClockwise(ccw))
        return false;
    int32_t n = other.GetOuterCount();
    out = true;
    for (int32_t i = 0; i < n && out; ++i) {
        const Vec3& start = other.PointAt(i);
        const Vec3& end = other.PointAt((i + 1) % n);
        if (Distance(start, end) <= kGeomEps)
            continue;
        Vec3 d = Normalized(end - start);
        for (int32_t k = 0; k < points.GetCount() && out; ++k) {
            const Vec3& q = points.At(k);
            double z = CrossZ(d, q - start);
            if (Distance(q, start) <= kGeomEps || std::fabs(z) < kGeomEps || (ccw && z <= 0) || (!ccw && z > 0))
                out = false;
        }
    }
    return true;
}

bool CXFace2D::GetRelation(const CXFace2D& other, int32_t& code) const {
    bool inside = false;
    if (!BoxesOverlap(other))
        code = kFaceDisjoint;
    else if (IsEqual(other))
        code = kFaceEqual;
    else if (IsInsideConvex(other, inside) && inside)
        code = kFaceInsideOther;
    else if (other.IsInsideConvex(*this, inside) && inside)
        code = kFaceContainsOther;
    else
        code = kFaceOverlapping;
    return true;
}

// ---- CXFace3D: tests in space ----

bool CXFace3D::GetHeightRange(const CXFace3D& other, double& zmin, double& zmax) const {
    std::optional<LocalTran> storage;
    const LocalTran& inverse = WithInverse(planeTran, storage);
    if (!other.ComputeBoxCorners())
        return false;
    const Vec3 corners[4] = {other.corner0, other.corner1, other.corner2,
                             other.corner0 + other.corner1 - other.corner2};
    for (int k = 0; k < 4; ++k) {
        Vec3 q;
        if (!inverse.InverseMapped(corners[k], &q))
            return false;
        if (k == 0 || q.z < zmin)
            zmin = q.z;
        if (k == 0 || q.z > zmax)
            zmax = q.z;
    }
    return true;
}

bool CXFace3D::IsOppositeWithin(const CXFace3D& other, bool& out, double minCos, double maxAbove,
                                double maxBelow) const {
    double dot = 0;
    if (!NormalDot(other, dot) || dot > -std::fabs(minCos) || !other.ComputeBoxCorners())
        return false;
    double zmin = 0, zmax = 0;
    if (!GetHeightRange(other, zmin, zmax))
        return false;
    out = zmin >= -maxBelow && zmax <= maxAbove;
    return true;
}

bool CXFace3D::IsApartInPlane(const CXFace3D& other) const {
    std::optional<LocalTran> storage;
    const LocalTran& inverse = WithInverse(planeTran, storage);
    if (!hasPlane || !other.hasPlane || !ComputeBox() || !other.ComputeBox())
        return false;
    // The moved points lie in the image of other's box, whose corners bound it; the margin covers the rounding
    // of mapping corners instead of points.
    Vec3 lo, hi;
    // A face's points lie at z = 0, so its box is flat and its upper four corners repeat the lower four: they
    // are mapped only when the box has a height.
    const int corners = other.boxMin.z == other.boxMax.z ? 4 : 8;
    for (int k = 0; k < corners; ++k) {
        const Vec3 corner{(k & 1) ? other.boxMax.x : other.boxMin.x, (k & 2) ? other.boxMax.y : other.boxMin.y,
                          (k & 4) ? other.boxMax.z : other.boxMin.z};
        Vec3 q;
        if (!inverse.InverseMapped(other.planeTran.TransformPoint(corner), &q))
            return false;
        if (k == 0) {
            lo = hi = q;
        } else {
            q.MinMax(lo, hi);
        }
    }
    const double gap = kFaceBoxGap + kFaceApartMargin;
    return hi.x + gap < boxMin.x || lo.x - gap > boxMax.x || hi.y + gap < boxMin.y || lo.y - gap > boxMax.y;
}

bool OppositeFacesNested(const CXFace3D& faceA, const CXFace3D& faceB, double minCos, double maxAbove,
                         double maxBelow) {
    bool within = false;
    if (!faceA.IsOppositeWithin(faceB, within, minCos, maxAbove, maxBelow) || !within)
        return false;
    CXFace3D copy(faceB);
    if (!copy.MoveToPlaneOf(faceA))
        return false;
    int32_t code = kFaceOverlapping;
    faceA.GetRelation(copy, code);
    return code == kFaceInsideOther || code == kFaceContainsOther || code == kFaceEqual;
}

bool CXFace3D::IsInsideBox(const LocalTran& boxTran, const Vec3& extents, bool& out) const {
    std::optional<LocalTran> storage;
    const LocalTran& inverse = WithInverse(boxTran, storage);
    out = true;
    if (!hasPlane)
        return true;
    int32_t n = GetOuterCount();
    for (int32_t i = 0; i < n && out; ++i) {
        Vec3 q;
        if (!inverse.InverseMapped(planeTran.TransformPoint(PointAt(i)), &q))
            continue;
        out = std::fabs(q.x) <= extents.x / 2 + kGeomEps && std::fabs(q.y) <= extents.y / 2 + kGeomEps &&
              std::fabs(q.z) <= extents.z / 2 + kGeomEps;
    }
    return true;
}

bool CXFace3D::IsInsideSector(const LocalTran& tran, double radius, double startAngle, double endAngle,
                              double outerTol, double innerTol) const {
    std::optional<LocalTran> storage;
    const LocalTran& inverse = WithInverse(tran, storage);
    if (!hasPlane || !ComputeBoxCorners() || points.GetCount() == 0)
        return false;
    for (int32_t k = 0; k < points.GetCount(); ++k) {
        Vec3 q;
        if (!inverse.InverseMapped(planeTran.TransformPoint(points.At(k)), &q))
            return false;
        double r = std::hypot(q.x, q.y);
        double theta = SafeAtan2(q.y, q.x);
        if (theta < 0)
            theta += kTwoPi;
        if (r < radius - innerTol || r > radius + outerTol || theta < startAngle - kGeomEps ||
            theta > endAngle + kGeomEps)
            return false;
    }
    return true;
}

} // namespace geo
