// Cap faces, edge angles and convex hull layers.
#include "geometry/FaceRelations.h"

#include <cmath>
#include <limits>
#include <vector>

namespace geo {

namespace {

// Face identity is start, a position in the index list rather than a point index, which is what
// LoopAreaVector takes and what the functions below hand back. The outer copy exists for edge
// lookups and holds no markers.
struct FaceInfo {
    int32_t start;
    std::vector<int32_t> outer;
};

// The faces of a list up to the first -3 (or the whole list), with their outer loops.
std::vector<FaceInfo> FacesOf(const IndexList& loops, bool stopAtBody) {
    std::vector<FaceInfo> faces;
    int32_t n = loops.GetCount(), k = 0;
    while (k < n) {
        int32_t v = loops.At(k);
        if (v == kLoopBody && stopAtBody)
            break;
        // Skips the -2 that ended the previous face, and also a -3 when the whole list is wanted.
        if (v < 0) {
            ++k;
            continue;
        }
        FaceInfo f{k, {}};
        while (k < n && loops.At(k) >= 0)
            f.outer.push_back(loops.At(k++));
        // Passes over inner loops: -1 and point indices are both at least -1, so the scan stops at
        // -2, -3 or the list's end.
        while (k < n && loops.At(k) >= kLoopHole)
            ++k;
        faces.push_back(std::move(f));
    }
    return faces;
}

// Measuring the deviation from a right angle treats upward and downward normals alike: 0 and 180
// degrees both pass, 88 degrees does not.
bool NonVertical(const Vec3& areaVector) { return std::fabs(Angle(areaVector, kZAxis) - kHalfPi) > kCapVerticalAngle; }

// The edge is directed and the loop is cyclic, so the closing edge from the last vertex to the
// first counts too.
bool HasEdge(const std::vector<int32_t>& loop, int32_t a, int32_t b) {
    for (size_t i = 0; i < loop.size(); ++i)
        if (loop[i] == a && loop[(i + 1) % loop.size()] == b)
            return true;
    return false;
}

} // namespace

// Walks the face's loops and appends to angles, without clearing it, the angle between this face's
// area vector and that of each face sharing the edge. Coplanar neighbours with the same
// orientation give 0, perpendicular ones a quarter turn. The first edge without a neighbour ends
// the walk with false, leaving the angles gathered so far.
bool FaceEdgeAngles(const PointList& points, const IndexList& loops, int32_t face, LocalPlace& place,
                    CXPagedArray<double>& angles) {
    Vec3 n;
    if (!LoopAreaVector(points, loops, face, n))
        return false;
    Vec3 unitNormal = Normalized(n);
    std::vector<FaceInfo> others = FacesOf(loops, true);
    bool placed = false, outer = true;
    int32_t count = loops.GetCount(), loopFirst = -1;
    for (int32_t k = face; k < count; ++k) {
        int32_t v = loops.At(k);
        if (v <= kLoopFace)
            break;
        if (v == kLoopHole) {
            // A filler entry for the -1 marker, so that the angles keep step with the index list
            // while each edge has one neighbour.
            angles.Push(kHalfPi);
            outer = false;
            loopFirst = -1;
            continue;
        }
        if (loopFirst < 0)
            loopFirst = v;
        // The last vertex of a loop is followed by a marker or the list's end, so its edge closes
        // back to that loop's own first vertex.
        int32_t b = (k + 1 < count && loops.At(k + 1) >= 0) ? loops.At(k + 1) : loopFirst;
        if (v >= points.GetCount() || b >= points.GetCount())
            return false;
        const Vec3 &s = points.At(v), &e = points.At(b);
        Vec3 dir = Normalized(e - s);
        // The placement sits on the lowest horizontal outer edge; the strict comparison keeps the
        // earliest among equally low ones.
        if (outer && std::fabs(dir.z) < kGeomEps && (!placed || s.z < place.location.z)) {
            place.Set(s, unitNormal, dir);
            placed = true;
        }
        bool found = false;
        for (const FaceInfo& f : others) {
            // Neighbours in a consistently oriented shell run a shared edge in opposite
            // directions, hence the search for b to v.
            if (f.start == face || !HasEdge(f.outer, b, v))
                continue;
            Vec3 a;
            if (!LoopAreaVector(points, loops, f.start, a))
                continue;
            angles.Push(Angle(a, n));
            found = true;
        }
        if (!found) {
            angles.Push(kHalfPi);
            return false;
        }
    }
    // With no horizontal outer edge, the cross product with the vertical still gives a horizontal
    // direction lying in the face's plane.
    if (!placed)
        place.Set(points.At(loops.At(face)), unitNormal, Normalized(Cross(kZAxis, n)));
    return true;
}

bool FindOppositeFacePair(const IndexList& loops, const PointList& points, int32_t& first, int32_t& second) {
    std::vector<std::pair<Vec3, int32_t>> recorded;
    for (const FaceInfo& f : FacesOf(loops, false)) {
        Vec3 a;
        if (LoopAreaVector(points, loops, f.start, a) && NonVertical(a))
            recorded.push_back({Normalized(a), f.start});
    }
    // With unit vectors the cross product's length is the sine of the angle between them, so this
    // tolerance does not depend on face size. The first pair in list order wins.
    for (size_t i = 0; i < recorded.size(); ++i)
        for (size_t j = i + 1; j < recorded.size(); ++j)
            if (Cross(recorded[i].first, recorded[j].first).Length() < kGeomEps &&
                Dot(recorded[i].first, recorded[j].first) < 0) {
                first = recorded[i].second;
                second = recorded[j].second;
                return true;
            }
    return false;
}

bool FindParallelCapFaces(const PointList& points, const IndexList& loops, int32_t& bottom, int32_t& top,
                          double& distance) {
    if (loops.GetCount() == 0)
        return false;
    std::vector<FaceInfo> faces = FacesOf(loops, true);
    int32_t capA = -1;
    Vec3 c;
    double longest = -1;
    for (const FaceInfo& f : faces) {
        Vec3 a;
        // The largest non-vertical face becomes the reference cap; the first of equals is kept.
        if (LoopAreaVector(points, loops, f.start, a) && NonVertical(a) && a.Length() > longest) {
            longest = a.Length();
            c = a;
            capA = f.start;
        }
    }
    if (capA < 0)
        return false;
    int32_t capB = -1;
    for (const FaceInfo& f : faces) {
        Vec3 s;
        if (f.start == capA || !LoopAreaVector(points, loops, f.start, s) || !NonVertical(s))
            continue;
        // These area vectors are not normalised, so the test tightens as faces grow: two of length
        // 100 tilted by 1e-6 rad give 0.01 and fail.
        if (Cross(c, s).Length() < kGeomEps && Dot(c, s) < kGeomEps) {
            capB = f.start;
            break;
        }
    }
    if (capB < 0) {
        // The fallback compares unit vectors and may replace both caps, so c has to be measured
        // again from the new capA.
        if (!FindOppositeFacePair(loops, points, capA, capB) || !LoopAreaVector(points, loops, capA, c))
            return false;
    }
    // A cap whose area vector points down is the bottom one.
    if (c.z < 0) {
        bottom = capA;
        top = capB;
    } else {
        bottom = capB;
        top = capA;
    }
    Vec3 unit = Normalized(c);
    const Vec3& base = points.At(loops.At(bottom));
    distance = std::fabs(Dot(points.At(loops.At(capB)) - points.At(loops.At(capA)), unit));
    for (int32_t i = 0; i < points.GetCount(); ++i) {
        double h = std::fabs(Dot(points.At(i) - base, unit));
        // Every point of the list must lie in one of the two cap planes: with caps 3 apart, a
        // point at height 1.2 gives false, though the outputs are already written.
        if (h > kGeomEps && std::fabs(h - distance) > kGeomEps)
            return false;
    }
    return true;
}

bool ConvexHullLayersXY(const PointList& points, IndexList* rings, IndexList* ringStarts, IndexList* ends,
                        const IndexList& exclusions) {
    int32_t n = points.GetCount();
    if (n == 0 || !rings || !ringStarts || !ends)
        return false;
    rings->Clear();
    ringStarts->Clear();
    ends->Clear();
    std::vector<bool> taken(static_cast<size_t>(n), false);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) {
            if (taken[size_t(i)] || taken[size_t(j)])
                continue;
            // Of points coinciding in plan only the highest stays available; at equal height the
            // earlier index stays.
            if (DistanceXY(points.At(i), points.At(j)) < kGeomEps)
                taken[size_t(points.At(i).z < points.At(j).z ? i : j)] = true;
        }
    for (int32_t ring = 0; ring < n; ++ring) {
        // Exclusions start with the second ring, so an excluded point can still be a vertex of the
        // outermost one.
        if (ring > 0)
            for (int32_t k = 0; k < exclusions.GetCount(); ++k)
                if (exclusions.At(k) >= 0 && exclusions.At(k) < n)
                    taken[size_t(exclusions.At(k))] = true;
        int32_t start = -1;
        // A leftmost point is certain to be on the hull, and nothing lies left of it to upset the
        // first sweep.
        for (int32_t i = 0; i < n; ++i)
            if (!taken[size_t(i)] && (start < 0 || points.At(i).x < points.At(start).x))
                start = i;
        if (start < 0)
            break;
        rings->Push(start);
        ringStarts->Push(rings->GetCount() - 1);
        taken[size_t(start)] = true;
        LocalTran frame = TranFromPlacement(Vec3{points.At(start).x, points.At(start).y, points.At(start).z},
                                            kZAxis, kXAxis);
        int32_t previous = start;
        for (int32_t step = 0; step < n - 1; ++step) {
            // The candidate is the point furthest counter-clockwise from the frame's back direction (0, -1);
            // of points in one direction the nearest. Angles are compared whole, so that the answer does not
            // depend on the order in which the points are met.
            double bestAngle = -1, bound = std::numeric_limits<double>::max();
            int32_t candidate = -1;
            for (int32_t i = 0; i < n; ++i) {
                bool isStart = i == start;
                // The start is already taken but must stay a candidate after the first step, since
                // reaching it closes the ring.
                if ((taken[size_t(i)] && !isStart) || (isStart && step == 0))
                    continue;
                Vec3 v;
                if (!frame.InverseTransformPoint(points.At(i), &v))
                    return false;
                v.z = 0;
                double length = v.Length();
                if (length < kGeomEps)
                    continue;
                double angle = std::atan2(v.x, -v.y); // counter-clockwise from (0, -1)
                if (angle < 0)
                    angle += kTwoPi;
                // A point straight behind may come out just under a full turn through rounding;
                // unless reset to 0 it would win as the largest angle.
                if (angle > kTwoPi - kGeomEps / length)
                    angle = 0;
                // The angle difference times the distance is a sideways offset, so points within
                // 1e-5 of the best direction tie and the nearer wins. Collinear points thus become
                // ring vertices in turn.
                double across = length * std::fabs(angle - bestAngle);
                if (candidate < 0 || (angle > bestAngle && across > kGeomEps)) {
                    candidate = i;
                    bestAngle = angle;
                    bound = length;
                } else if (across <= kGeomEps && length < bound) {
                    candidate = i;
                    bound = length;
                }
            }
            // The start is not repeated at the ring's end; a lone remaining point forms a ring of
            // one.
            if (candidate < 0 || candidate == start)
                break;
            rings->Push(candidate);
            taken[size_t(candidate)] = true;
            Vec3 edge = points.At(candidate) - points.At(previous);
            edge.z = 0;
            Vec3 location = points.At(candidate);
            location.z = 0;
            // The new frame's x axis points to the right of the edge just walked. For the unit
            // square from (0,0) the walk goes to (0,1), (1,1), (1,0): clockwise seen from above.
            frame = TranFromPlacement(location, kZAxis, Cross(Normalized(edge), kZAxis));
            previous = candidate;
        }
        rings->Push(kLoopFace);
    }
    rings->Push(kLoopBody);
    ends->Push(rings->GetCount());
    return true;
}

} // namespace geo
