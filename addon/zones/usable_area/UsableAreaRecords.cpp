// Polygon edges, host-index tables, categories and the plan geometry of the usable-area records.
#include "zones/usable_area/UsableAreaRecords.h"

#include "math/VecMath.h"
#include "zones/usable_area/UsableAreaConstants.h"

#include <algorithm>
#include <cmath>

namespace usable {

// Turns usable-area polygons into numbered edges, measures and compares them in plan, and tells
// which source zone a usable-area zone belongs to. The polygon functions walk contour c from point
// ends[c] + 1 to ends[c + 1], where edge k runs from point k to point k + 1. UsableZoneOwner ranks
// candidates through OuterContourOverlapArea, which splits both outer contours into triangle fans
// and clips them pairwise. The host-index pairs have to be sorted before a look-up, and a
// polygon's arcs have to be listed in edge order.
std::vector<PolygonEdge> PolygonEdges(const UsableAreaPolygon& polygon) {
    std::vector<PolygonEdge> edges;
    size_t nextArc = 0;
    int32_t number = 0;
    int32_t pointCount = int32_t(polygon.points.size());
    for (int32_t c = 0; c < polygon.ContourCount(); ++c) {
        // Two rectangles of five points each have ends {0, 5, 10}: k runs 1 to 4 for edges 1 to 4,
        // then 6 to 9 for edges 5 to 8. Stopping before the contour's last point keeps points 5
        // and 6 from being joined into an edge.
        for (int32_t k = polygon.ends[size_t(c)] + 1; k < polygon.ends[size_t(c) + 1]; ++k) {
            if (k < 1 || k + 1 >= pointCount)
                break;
            PolygonEdge e;
            e.from = Flat(polygon.points[size_t(k)]);
            e.to = Flat(polygon.points[size_t(k) + 1]);
            e.number = ++number;
            e.contour = c;
            // Arcs are consumed one by one, so arcBegins must ascend: an arc that matches no edge
            // start would hold back all arcs after it.
            if (nextArc < polygon.arcBegins.size() && polygon.arcBegins[nextArc] == k)
                e.arcAngle = polygon.arcAngles[nextArc++];
            edges.push_back(e);
        }
    }
    return edges;
}

void AddHostIndexPair(HostIndexPairs& pairs, int32_t slot, int32_t hostIndex) { pairs.push_back({slot, hostIndex}); }

// The sort is stable, so of several pairs with one host index the first added stays in front, and
// that is the one FindSlotByHostIndex returns.
bool SortHostIndexPairs(HostIndexPairs& pairs) {
    if (pairs.size() > 1)
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const HostIndexPair& a, const HostIndexPair& b) { return a.hostIndex < b.hostIndex; });
    return true;
}

int32_t FindSlotByHostIndex(const HostIndexPairs& pairs, int32_t hostIndex) {
    // The binary search needs pairs in ascending host-index order; on a miss it stops at the next
    // larger index or the end, hence the equality test below.
    auto it = std::lower_bound(pairs.begin(), pairs.end(), hostIndex,
                               [](const HostIndexPair& p, int32_t h) { return p.hostIndex < h; });
    return it != pairs.end() && it->hostIndex == hostIndex ? it->slot : -1;
}

int32_t CategoryOfText(const char* text) {
    // The tests run left to right, so text[1] is read only once text[0] is known to be '0', and a
    // one-character text ends at its terminator. "03" and "03 Store" both give 3, "06" and "3"
    // give -1.
    if (!text || text[0] != '0' || text[1] < '0' || text[1] > '5')
        return -1;
    return text[1] - '0';
}

bool IsRentableCategory(const char* text) {
    int32_t c = CategoryOfText(text);
    return c >= 1 && c <= 3;
}

Vec3 Flat(const Vec3& v) { return Vec3(v.x, v.y, 0); }

bool IsParallel(const Vec3& a, const Vec3& b) {
    // The cross product of two unit vectors has the sine of their angle as its length, so opposite
    // directions count as parallel too.
    return math::Cross(math::Normalized(Flat(a)), math::Normalized(Flat(b))).Length() < kTolerance;
}

// Intersects the unbounded lines through the two point pairs: t is not limited to 0..1, so the
// point may lie beyond either segment. The point is written only when true is returned.
bool LineIntersectXY(const Vec3& a1, const Vec3& a2, const Vec3& b1, const Vec3& b2, Vec3* point) {
    Vec3 d1 = Flat(a2 - a1), d2 = Flat(b2 - b1);
    if (d1.Length() < kTolerance || d2.Length() < kTolerance)
        return false;
    double den = d1.x * d2.y - d1.y * d2.x;
    // Dividing by both lengths turns den into the sine of the angle between the lines, which makes
    // the tolerance independent of how long the segments are.
    if (std::fabs(den) / (d1.Length() * d2.Length()) < kTolerance)
        return false;
    double t = ((b1.x - a1.x) * d2.y - (b1.y - a1.y) * d2.x) / den;
    *point = Vec3(a1.x + t * d1.x, a1.y + t * d1.y, 0);
    return true;
}

Vec3 PolygonAreaVector(const UsableAreaPolygon& polygon) {
    double z = 0.0;
    for (int32_t c = 0; c < polygon.ContourCount(); ++c) {
        int32_t first = polygon.ends[size_t(c)] + 1, last = polygon.ends[size_t(c) + 1];
        if (first < 1 || last >= int32_t(polygon.points.size()))
            continue;
        const Vec3& o = polygon.points[size_t(first)];
        // Each triangle (o, k, k + 1) has a signed area, so the parts of the fan that fall outside
        // a concave contour cancel out.
        for (int32_t k = first + 1; k < last; ++k) {
            Vec3 a = polygon.points[size_t(k)] - o, b = polygon.points[size_t(k) + 1] - o;
            z += (a.x * b.y - a.y * b.x) / 2;
        }
    }
    // Each arc edge adds the circular segment between its chord and its arc, on the side its angle gives.
    for (size_t k = 0; k < polygon.arcAngles.size() && k < polygon.arcBegins.size(); ++k) {
        int32_t b = polygon.arcBegins[k];
        if (b < 1 || b + 1 >= int32_t(polygon.points.size()))
            continue;
        double phi = polygon.arcAngles[k];
        double chord = Flat(polygon.points[size_t(b) + 1] - polygon.points[size_t(b)]).Length();
        double s = std::sin(std::fabs(phi) / 2);
        // An arc angle near zero or a whole turn gives a sine near zero, and the radius below
        // would divide by it.
        if (s < 1e-12)
            continue;
        // A half circle over a chord of 2 has s = 1 and r = 1, so the segment is (pi - 0) / 2,
        // about 1.571.
        double r = chord / (2 * s);
        double segment = r * r / 2 * (std::fabs(phi) - std::sin(std::fabs(phi)));
        z += phi > 0 ? segment : -segment;
    }
    return Vec3(0, 0, z);
}

namespace {

// The outer contour's points in plan (the repeated last point left out); empty for a contour of fewer than three.
std::vector<Vec3> OuterContour(const UsableAreaPolygon& polygon) {
    std::vector<Vec3> points;
    if (polygon.ContourCount() < 1)
        return points;
    const int32_t first = polygon.ends[0] + 1, last = polygon.ends[1];
    if (first < 1 || last >= int32_t(polygon.points.size()))
        return points;
    for (int32_t k = first; k < last; ++k)
        points.push_back(Flat(polygon.points[size_t(k)]));
    if (points.size() < 3)
        points.clear();
    return points;
}

double Cross2(const Vec3& a, const Vec3& b) { return a.x * b.y - a.y * b.x; }

// The area of the convex polygon (counter-clockwise) clipped by the counter-clockwise triangle.
double ClippedArea(std::vector<Vec3> subject, const Vec3 (&triangle)[3]) {
    // Each triangle side in turn cuts the subject and keeps what lies on its left. That is the
    // inside only for a counter-clockwise triangle, so callers must orient it first.
    for (int e = 0; e < 3 && !subject.empty(); ++e) {
        const Vec3& p = triangle[e];
        const Vec3 edge = triangle[(e + 1) % 3] - p;
        std::vector<Vec3> kept;
        for (size_t k = 0; k < subject.size(); ++k) {
            const Vec3& s = subject[k];
            const Vec3& t = subject[(k + 1) % subject.size()];
            const double ds = Cross2(edge, s - p), dt = Cross2(edge, t - p);
            if (ds >= 0)
                kept.push_back(s);
            // The edge s-t crosses the side, so the crossing point is kept as well. The two
            // distances differ in sign and their difference cannot be zero: ds = 1 and dt = -3 put
            // the point a quarter of the way from s to t.
            if ((ds >= 0) != (dt >= 0))
                kept.push_back(s + (t - s) * (ds / (ds - dt)));
        }
        subject.swap(kept);
    }
    double twice = 0;
    for (size_t k = 0; k < subject.size(); ++k)
        twice += Cross2(subject[k], subject[(k + 1) % subject.size()]);
    return std::max(twice / 2, 0.0);
}

} // namespace

double OuterContourOverlapArea(const UsableAreaPolygon& a, const UsableAreaPolygon& b) {
    const std::vector<Vec3> p = OuterContour(a), q = OuterContour(b);
    if (p.empty() || q.empty())
        return 0.0;
    // Both fans start from one point near the contours, so that the clipped triangles stay small numbers.
    const Vec3 o = p[0];
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        Vec3 t[3] = {Vec3(), p[i] - o, p[(i + 1) % p.size()] - o};
        const double ti = Cross2(t[1], t[2]);
        // The fan starts at p[0], so its first and last triangles are flat; they and other slivers
        // share no area worth clipping.
        if (std::fabs(ti) < kTolerance * kTolerance)
            continue;
        // The swap makes the triangle counter-clockwise for ClippedArea, while ti keeps the
        // original sign for the sum.
        if (ti < 0)
            std::swap(t[1], t[2]);
        for (size_t j = 0; j < q.size(); ++j) {
            const Vec3 u0 = q[j] - o, u1 = q[(j + 1) % q.size()] - o;
            const double uj = Cross2(u0, u1);
            if (std::fabs(uj) < kTolerance * kTolerance)
                continue;
            const std::vector<Vec3> u = uj > 0 ? std::vector<Vec3>{Vec3(), u0, u1} : std::vector<Vec3>{Vec3(), u1, u0};
            const double shared = ClippedArea(u, t);
            sum += (ti > 0) == (uj > 0) ? shared : -shared;
        }
    }
    // A contour's fan counts its inside once with the contour's orientation: the sign is that of the two
    // orientations together.
    return std::fabs(sum);
}

int32_t UsableZoneOwner(const UsableAreaOutline& usableZone, const std::vector<UsableAreaOutline>& sources) {
    int32_t owner = 0, sameNumber = 0, onlyOne = 0;
    double most = kOwnZoneOverlap;
    for (const UsableAreaOutline& source : sources) {
        if (!source.roomNumber.IsEqualExact(usableZone.roomNumber))
            continue;
        // Counted before the story test, so the fallback at the end applies only when the number
        // is unique over all stories.
        ++sameNumber;
        onlyOne = source.hostIndex;
        if (source.story != usableZone.story)
            continue;
        const double overlap = OuterContourOverlapArea(usableZone.polygon, source.polygon);
        // The overlap must exceed kOwnZoneOverlap to count at all, and of equal overlaps the first
        // source in the list stays the owner.
        if (overlap > most) {
            most = overlap;
            owner = source.hostIndex;
        }
    }
    if (owner == 0 && sameNumber == 1)
        owner = onlyOne;
    return owner;
}

bool PointRangeCentroid(const std::vector<Vec3>& points, int32_t first, int32_t last, Vec3* centroid) {
    if (first < 0 || last >= int32_t(points.size()) || last - first < 2)
        return false;
    const Vec3& o = points[size_t(first)];
    double area = 0, cx = 0, cy = 0;
    for (int32_t k = first + 1; k < last; ++k) {
        const Vec3& a = points[size_t(k)];
        const Vec3& b = points[size_t(k) + 1];
        double t = ((a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x)) / 2;
        area += t;
        // A triangle's centroid is the mean of its corners, weighted here by signed area. For
        // (0,0), (3,0), (0,3) t is 4.5 and cx is 4.5, which gives x = 1.
        cx += t * (o.x + a.x + b.x) / 3;
        cy += t * (o.y + a.y + b.y) / 3;
    }
    // Without area there is nothing to divide by, so the first point stands in and the call still
    // succeeds.
    if (std::fabs(area) < 1e-12)
        *centroid = Vec3(o.x, o.y, 0);
    else
        *centroid = Vec3(cx / area, cy / area, 0);
    return true;
}

double ArcAngleWithSign(const Vec3& a, const Vec3& b, const Vec3& centre, double reference) {
    // The sweep from a to b the way the reference arc turns: an arc joined from two pieces may pass half a circle.
    Vec3 u = Flat(a - centre), v = Flat(b - centre);
    double sweep = math::SafeAtan2(u.x * v.y - u.y * v.x, math::Dot(u, v));
    // Tested before the sign correction, since a tiny sweep of the wrong sign would otherwise grow
    // into a whole turn.
    if (std::fabs(sweep) < kTolerance)
        return 0.0;
    // A quarter turn counter-clockwise with a negative reference becomes pi/2 - 2 pi, the
    // three-quarter turn clockwise.
    if (reference < 0 && sweep > 0)
        sweep -= 2 * M_PI;
    else if (reference >= 0 && sweep < 0)
        sweep += 2 * M_PI;
    return sweep;
}

bool LevelRangesOverlap(double bottomA, double topA, double bottomB, double topB) {
    // Ranges that merely touch count as overlapping: 0 to 3 and 3 to 6 give true.
    return !(bottomA - kTolerance > topB || topA + kTolerance < bottomB);
}

// The two points must differ in plan, as their direction becomes the x axis.
PlanFrame::PlanFrame(const Vec3& from, const Vec3& to) : origin(Flat(from)), xAxis(math::Normalized(Flat(to - from))) {}
double PlanFrame::X(const Vec3& p) const { return math::Dot(Flat(p) - origin, xAxis); }
double PlanFrame::Y(const Vec3& p) const {
    Vec3 d = Flat(p) - origin;
    // Positive to the left of the x axis. In a frame from (0,0) to (0,5), the point (-2,3) has X =
    // 3 and Y = 2, and Point(3, 2) leads back to it.
    return -xAxis.y * d.x + xAxis.x * d.y;
}
Vec3 PlanFrame::Point(double x, double y) const {
    return Vec3(origin.x + xAxis.x * x - xAxis.y * y, origin.y + xAxis.y * x + xAxis.x * y, 0);
}

bool UsableAreaZone::IsOuterContourClockwise() const {
    if (polygon.ContourCount() < 1)
        return false;
    UsableAreaPolygon first;
    first.points = polygon.points;
    // Only the first contour is measured, because holes would take their area off the sum.
    first.ends = {polygon.ends[0], polygon.ends[1]};
    for (size_t k = 0; k < polygon.arcBegins.size(); ++k)
        if (polygon.arcBegins[k] <= polygon.ends[1]) {
            // The arcs come along because a strong bulge can outweigh the chord polygon and decide
            // the sign.
            first.arcAngles.push_back(polygon.arcAngles[k]);
            first.arcBegins.push_back(polygon.arcBegins[k]);
            first.arcEnds.push_back(k < polygon.arcEnds.size() ? polygon.arcEnds[k] : polygon.arcBegins[k] + 1);
        }
    return PolygonAreaVector(first).z < 0;
}

} // namespace usable
