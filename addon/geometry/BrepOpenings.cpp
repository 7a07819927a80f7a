// Opening analysis and fitting: the holes and sloped faces of an opening body, and the outline that a
// width x height rectangle has in a body (a hole that fits it, a face that covers it, or a chain of edges).
// The fitting works in a local system at the opening's centre: z along the opening's axis, x horizontal.
#include "geometry/CXBrep.h"

#include "geometry/Intersections.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace geo {

namespace {

struct FaceSpan {
    int32_t start, end; // [start, end) of the loop list: the face's entries up to its terminator
};

std::vector<FaceSpan> FaceSpans(const IndexList& loops) {
    std::vector<FaceSpan> faces;
    int32_t n = loops.GetCount(), k = 0;
    // Sized once to the face ends (at least one a span): the list is not grown face by face.
    int32_t ends = 0;
    for (int32_t i = 0; i < n; ++i)
        ends += loops.At(i) <= kLoopFace ? 1 : 0;
    faces.reserve(size_t(ends + 1));
    while (k < n) {
        if (loops.At(k) < 0) {
            ++k;
            continue;
        }
        int32_t start = k;
        while (k < n && loops.At(k) > kLoopFace)
            ++k;
        faces.push_back({start, k});
    }
    return faces;
}

// A face's span with its loop's area vector, worked out once for both ways of fitting an opening.
struct FaceArea {
    FaceSpan span;
    Vec3 area;
    bool hasArea; // LoopAreaVector's answer: false for a loop without area
};

// The faces of a body with their area vectors, refilled into `out` (kept by the caller from body to body).
void FaceAreas(const PointList& vertices, const IndexList& loops, std::vector<FaceArea>& out) {
    out.clear();
    // The spans as FaceSpans finds them, walked here without a list of their own.
    const int32_t n = loops.GetCount();
    int32_t k = 0;
    while (k < n) {
        if (loops.At(k) < 0) {
            ++k;
            continue;
        }
        const int32_t start = k;
        while (k < n && loops.At(k) > kLoopFace)
            ++k;
        FaceArea face{FaceSpan{start, k}, Vec3{}, false};
        face.hasArea = LoopAreaVector(vertices, loops, start, face.area);
        out.push_back(face);
    }
}

// The normal tolerance of curved walls: hw / R (times a method's factor), at most 0.3.
double NormalTolerance(double hw, const Vec3& arcStart, const Vec3& arcEnd, double sweep, double offset,
                       double factor) {
    double t = kGeomEps;
    if (sweep > kGeomEps) {
        Vec3 c;
        ArcCenter(arcStart, arcEnd, sweep, &c);
        double R = DistanceXY(arcStart, c) - offset;
        if (R > kOpeningMinRadius)
            t = std::min(factor * hw / R, kOpeningMaxTolerance);
    }
    return t;
}

Vec3 ToLocal(LocalTran& local, const Vec3& p) {
    Vec3 q;
    local.InverseTransformPoint(p, &q);
    q.z = 0;
    return q;
}

void CloseOutline(PointList& outline) {
    int32_t n = outline.GetCount();
    if (n > 0 && Distance(outline.At(n - 1), outline.At(0)) > kGeomEps)
        outline.Push(outline.At(0));
}

} // namespace

bool CXBrep::AnalyseOpeningBody(PointList& planes, PointList& holePoints, IndexList& holeEnds) const {
    if (bodyEnds.GetCount() != 1 || HasConcaveLoop())
        return false;
    std::vector<FaceSpan> faces = FaceSpans(loops);
    std::set<int32_t> holeVertices;
    for (const FaceSpan& f : faces) {
        PointList hole;
        bool inHole = false;
        for (int32_t k = f.start; k <= f.end && k < loops.GetCount(); ++k) {
            int32_t v = k < f.end ? loops.At(k) : kLoopFace;
            if (v >= 0) {
                if (inHole && v < vertices.GetCount()) {
                    hole.Push(vertices.At(v));
                    holeVertices.insert(v);
                }
                continue;
            }
            if (inHole) {
                Vec3 a;
                if (!PointRangeAreaVector(hole, 0, hole.GetCount() - 1, a) || std::fabs(a.x) > kGeomEps ||
                    std::fabs(a.z) > kGeomEps)
                    return false;
                for (int32_t h = 0; h < hole.GetCount(); ++h)
                    holePoints.Push(hole.At(h));
                holeEnds.Push(holePoints.GetCount());
                hole.Clear();
            }
            inHole = v == kLoopHole;
        }
    }
    // Every face counts, the last one too, and a face without area is passed over: a sloped top still cuts the
    // body wherever it comes.
    for (size_t f = 0; f < faces.size(); ++f) {
        Vec3 a;
        if (!LoopAreaVector(vertices, loops, faces[f].start, a))
            continue;
        Vec3 n = Normalized(a);
        int32_t first = loops.At(faces[f].start);
        if (holeVertices.count(first)) {
            if (std::fabs(n.y) > kGeomEps)
                return false;
            continue;
        }
        if (std::fabs(n.z) >= kGeomEps && (std::fabs(n.x) > kGeomEps || std::fabs(n.y) > kGeomEps)) {
            planes.Push(n);
            planes.Push(vertices.At(first));
        }
    }
    return true;
}

namespace {

// The two ways of fitting an opening's rectangle (below), over a body's faces with their area vectors.
bool FitByFaceOutline(const PointList& vertices, const IndexList& loops, const std::vector<FaceArea>& faces,
                      const Vec3& axis, double hw, double hh, LocalTran& local, PointList& outline,
                      const Vec3& arcStart, const Vec3& arcEnd, double sweep, double offset);
bool FitByCorners(const PointList& vertices, const IndexList& loops, const std::vector<FaceArea>& faces,
                  const Vec3& axis, double hw, double hh, LocalTran& local, PointList& outline, const Vec3& arcStart,
                  const Vec3& arcEnd, double sweep, double offset);

} // namespace

bool CXBrep::FitOpening(const Vec3& origin, const Vec3& axis, const Vec3& direction, double width, double height,
                        PointList& outline, const Vec3& arcStart, const Vec3& arcEnd, double sweep, double offset) {
    Vec3 q = Cross(axis, direction);
    if (q.Length() < kGeomEps)
        return false;
    Vec3 ref = Cross(Normalized(q), axis);
    LocalTran local = TranFromPlacement(origin, axis, ref);
    double hw = width / 2, hh = height / 2;
    // Both ways look at the same faces: their spans and area vectors are worked out once (the list is kept
    // from opening to opening, as the walls' openings are fitted one after the other).
    static std::vector<FaceArea> faces;
    FaceAreas(vertices, loops, faces);
    if (FitByFaceOutline(vertices, loops, faces, axis, hw, hh, local, outline, arcStart, arcEnd, sweep, offset))
        return true;
    return FitByCorners(vertices, loops, faces, axis, hw, hh, local, outline, arcStart, arcEnd, sweep, offset);
}

bool CXBrep::FitOpeningByFaceOutline(const Vec3& axis, double hw, double hh, LocalTran& local, PointList& outline,
                                     const Vec3& arcStart, const Vec3& arcEnd, double sweep, double offset) {
    std::vector<FaceArea> faces;
    FaceAreas(vertices, loops, faces);
    return FitByFaceOutline(vertices, loops, faces, axis, hw, hh, local, outline, arcStart, arcEnd, sweep, offset);
}

bool CXBrep::FitOpeningByCorners(const Vec3& axis, double hw, double hh, LocalTran& local, PointList& outline,
                                 const Vec3& arcStart, const Vec3& arcEnd, double sweep, double offset) {
    std::vector<FaceArea> faces;
    FaceAreas(vertices, loops, faces);
    return FitByCorners(vertices, loops, faces, axis, hw, hh, local, outline, arcStart, arcEnd, sweep, offset);
}

namespace {

bool FitByFaceOutline(const PointList& vertices, const IndexList& loops, const std::vector<FaceArea>& faces,
                      const Vec3& axis, double hw, double hh, LocalTran& local, PointList& outline,
                      const Vec3& arcStart, const Vec3& arcEnd, double sweep, double offset) {
    double t = NormalTolerance(hw, arcStart, arcEnd, sweep, offset, 1.0);
    Vec3 unitAxis = Normalized(axis);
    auto faceCounts = [&](const FaceArea& f) {
        return f.hasArea && Cross(Normalized(f.area), unitAxis).Length() <= t;
    };
    auto inside = [&](const Vec3& p) { return std::fabs(p.x) < hw + kGeomEps && std::fabs(p.y) < hh + kGeomEps; };
    // The best hole and one list for every hole looked at, emptied for the next: both kept from call to call
    // (statics: openings are fitted one at a time), so that their pages stay.
    static PointList best;
    best.Truncate(0);
    double bestArea = 0;
    static PointList hole;
    hole.Truncate(0);
    for (const FaceArea& face : faces) {
        if (!faceCounts(face))
            continue;
        const FaceSpan& f = face.span;
        int32_t k = f.start;
        while (k < f.end && loops.At(k) != kLoopHole)
            ++k;
        while (k < f.end) {
            ++k; // past the -1
            hole.Truncate(0);
            bool fits = true;
            for (; k < f.end && loops.At(k) >= 0; ++k) {
                Vec3 p = ToLocal(local, vertices.At(loops.At(k)));
                fits = fits && inside(p);
                hole.Push(p);
            }
            double area = 0;
            if (fits && hole.GetCount() >= 3 && PolygonNormalAndArea(hole, nullptr, &area) &&
                area > bestArea + kGeomEps) {
                best.Truncate(0);
                for (int32_t h = 0; h < hole.GetCount(); ++h)
                    best.Push(hole.At(h));
                bestArea = area;
                break;
            }
        }
    }
    outline.Clear();
    if (bestArea > kGeomEps) {
        outline = best;
        CloseOutline(outline);
        return outline.GetCount() > 2;
    }
    if (std::fabs(sweep) >= kGeomEps)
        return false;
    static std::vector<Vec3> loop; // kept from call to call, as the lists above
    for (const FaceArea& face : faces) {
        if (!faceCounts(face))
            continue;
        const FaceSpan& f = face.span;
        loop.clear();
        for (int32_t k = f.start; k < f.end && loops.At(k) >= 0; ++k)
            loop.push_back(ToLocal(local, vertices.At(loops.At(k))));
        int32_t count = 0;
        Vec3 lo{1e300, 1e300, 0}, hi{-1e300, -1e300, 0};
        for (const Vec3& p : loop)
            if (inside(p)) {
                ++count;
                MinMax(p, lo, hi);
            }
        if (!(count > 3 && lo.x < -hw + kOpeningSnap && hi.x > hw - kOpeningSnap && lo.y < -hh + kOpeningSnap &&
              hi.y > hh - kOpeningSnap))
            continue;
        // Walk the covering face backwards, adding the crossings of vertical and horizontal steps with the
        // rectangle's sides.
        auto crossing = [&](const Vec3& outside, const Vec3& in, const Vec3& at) {
            if (std::fabs(in.x - outside.x) < kGeomEps) {
                if (outside.y < -hh && in.y > -hh + kOpeningSnap)
                    outline.Push(Vec3{at.x, -hh, 0});
                else if (outside.y > hh && in.y < hh - kOpeningSnap)
                    outline.Push(Vec3{at.x, hh, 0});
            } else if (std::fabs(in.y - outside.y) < kGeomEps) {
                if (outside.x < -hw && in.x > -hw + kOpeningSnap)
                    outline.Push(Vec3{-hw, at.y, 0});
                else if (outside.x > hw && in.x < hw - kOpeningSnap)
                    outline.Push(Vec3{hw, at.y, 0});
            }
        };
        for (size_t w = 0; w < loop.size(); ++w) {
            const Vec3& p = loop[loop.size() - 1 - w];
            bool pIn = inside(p);
            if (w > 0) {
                const Vec3& u = loop[loop.size() - w];
                bool uIn = inside(u);
                if (!uIn && pIn)
                    crossing(u, p, u);
                if (pIn)
                    outline.Push(p);
                if (uIn && !pIn)
                    crossing(p, u, u);
            } else if (pIn) {
                outline.Push(p);
            }
        }
        CloseOutline(outline);
        break;
    }
    return outline.GetCount() > 2;
}

bool FitByCorners(const PointList& vertices, const IndexList& loops, const std::vector<FaceArea>& faces,
                  const Vec3& axis, double hw, double hh, LocalTran& local, PointList& outline, const Vec3& arcStart,
                  const Vec3& arcEnd, double sweep, double offset) {
    outline.Clear();
    double t = NormalTolerance(hw, arcStart, arcEnd, sweep, offset, kOpeningCornerFactor);
    bool curved = sweep > kGeomEps;
    Vec3 centre;
    double r = 0;
    if (curved) {
        ArcCenter(arcStart, arcEnd, sweep, &centre);
        double lo = 1e300, hi = -1e300;
        for (int32_t k = 0; k < vertices.GetCount(); ++k) {
            double d = DistanceXY(vertices.At(k), centre);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        r = (lo + hi) / 2;
    }
    struct Segment {
        Vec3 a, b;
    };
    // Kept from call to call (statics: openings are fitted one at a time).
    static std::vector<Segment> segments;
    segments.clear();
    int flags = 0;
    static std::vector<int32_t> loop;
    for (const FaceArea& face : faces) {
        if (!face.hasArea || Angle(face.area, axis) > 2 * t)
            continue;
        const FaceSpan& f = face.span;
        loop.clear();
        for (int32_t k = f.start; k < f.end && loops.At(k) >= 0; ++k)
            loop.push_back(loops.At(k));
        for (size_t e = 0; e < loop.size() && flags != 15; ++e) {
            const Vec3 &pa = vertices.At(loop[e]), &pb = vertices.At(loop[(e + 1) % loop.size()]);
            if (curved && (DistanceXY(pa, centre) > r + kGeomEps || DistanceXY(pb, centre) > r + kGeomEps))
                continue;
            Vec3 a, b;
            local.InverseTransformPoint(pa, &a);
            local.InverseTransformPoint(pb, &b);
            if (Distance(a, b) < kGeomEps || Normalized(b - a).z > kOpeningSteepEdge)
                continue;
            auto outside = [&](const Vec3& p) { return std::fabs(p.x) > hw + t || std::fabs(p.y) > hh + t; };
            if (!outside(a) && !outside(b))
                segments.push_back({Vec3{a.x, a.y, 0}, Vec3{b.x, b.y, 0}});
            for (const Vec3& p : {a, b})
                if (std::fabs(std::fabs(p.x) - hw) < t && std::fabs(std::fabs(p.y) - hh) < t)
                    flags |= 1 << ((p.x < 0 ? 0 : 1) + (p.y < 0 ? 0 : 2)); // 1, 2, 4, 8 from lower left
        }
        if (flags == 15)
            break;
    }
    if (flags == 15) {
        const Vec3 rectangle[5] = {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}, {-hw, -hh, 0}};
        for (const Vec3& p : rectangle)
            outline.Push(p);
        return true;
    }
    size_t s = segments.size();
    if (s <= 4)
        return false;
    // Links: per segment the segments meeting its end and its start, with the direction they are walked in.
    struct Link {
        size_t to;
        bool forwards;
    };
    std::vector<std::vector<Link>> endLinks(s), startLinks(s);
    for (size_t i = 0; i < s; ++i)
        for (size_t j = 0; j < s; ++j) {
            if (i == j)
                continue;
            if (Distance(segments[j].a, segments[i].b) < kGeomEps)
                endLinks[i].push_back({j, true});
            else if (Distance(segments[j].b, segments[i].b) < kGeomEps)
                endLinks[i].push_back({j, false});
            else if (Distance(segments[j].a, segments[i].a) < kGeomEps)
                startLinks[i].push_back({j, true});
            else if (Distance(segments[j].b, segments[i].a) < kGeomEps)
                startLinks[i].push_back({j, false});
        }
    std::vector<bool> used(s, false);
    for (size_t first = 0; first < s; ++first) {
        if (used[first])
            continue;
        std::vector<bool> onChain(s, false);
        std::vector<std::pair<size_t, bool>> chain{{first, true}};
        onChain[first] = used[first] = true;
        bool closed = false;
        for (size_t steps = 0; steps < s * s; ++steps) {
            auto [current, forwards] = chain.back();
            const std::vector<Link>& links = forwards ? endLinks[current] : startLinks[current];
            if (links.empty())
                break;
            const Link& link = links.front();
            if (onChain[link.to]) {
                closed = true;
                break;
            }
            chain.push_back({link.to, link.forwards});
            onChain[link.to] = used[link.to] = true;
        }
        if (!closed)
            continue;
        for (size_t c = chain.size(); c-- > 0;) {
            const Segment& seg = segments[chain[c].first];
            outline.Push(chain[c].second ? seg.a : seg.b);
            if (outline.GetCount() > 1 && Distance(outline.At(outline.GetCount() - 1), outline.At(0)) < kGeomEps)
                break;
        }
        break;
    }
    return outline.GetCount() > 2;
}

} // namespace

} // namespace geo
