// Planar relations of contours: inside, disjoint, point containment, separation and segment crossings.
#include "geometry/CurveEvaluator.h"

#include "geometry/Intersections.h"

#include <algorithm>
#include <cmath>

namespace geo {

namespace {

Vec3 Flat(const Vec3& p) { return Vec3{p.x, p.y, 0}; }

struct Box {
    Vec3 lo, hi;
    bool ok = false;
};

// The box is read from GetExtent as a corner and a size. When ok is false the corners mean
// nothing, so callers test ok first.
Box ExtentOf(const CurveEvaluator& c) {
    Box b;
    Vec3 size;
    b.ok = c.GetExtent(&b.lo, &size);
    b.hi = b.lo + size;
    return b;
}

// The inside test with a bounded depth: the test of two contours with arcs asks the converse once; the
// converse at depth 1 answers its own vertex test without asking back (two equal regions would otherwise ask
// each other without end).
bool InsideAt(const CurveEvaluator& self, const CurveEvaluator& other, int depth);

} // namespace

// Even-odd test: runs a horizontal segment from v left to startX and counts the edges it meets.
// startX must lie left of the whole contour, so that the far end is outside. For a square from 0
// to 4, v = (2, 1) meets the edge at x = 0 once and is inside; v = (6, 1) meets two edges and is
// outside.
bool CurveEvaluator::CrossingCountOdd(const Vec3& v, double startX) const {
    Vec3 a = Flat(v), b{startX, v.y, 0};
    int32_t count = 0, cursor = 0;
    for (int32_t k = 0; k + 1 < Points.GetCount(); ++k) {
        double sweep = 0;
        // The cursor moves forward along with k and never goes back, which relies on Arcs being
        // ordered by From.
        while (cursor < Arcs.GetCount() && Arcs.At(cursor).From < k)
            ++cursor;
        if (cursor < Arcs.GetCount() && Arcs.At(cursor).From == k)
            sweep = Arcs.At(cursor).Angle;
        Vec3 p = Flat(Points.At(k)), q = Flat(Points.At(k + 1));
        Vec3 pts[2];
        if (sweep != 0)
            count += SegmentArcIntersect(a, b, p, q, sweep, pts);
        else
            count += SegmentIntersectXY(a, b, p, q, pts[0]);
    }
    return count % 2 == 1;
}

// Adds up the angles under which v sees each edge. The sum is near a full turn for a point inside
// and near zero outside, so half a turn separates the two. There is no edge from the last point
// back to the first, so the contour must repeat its first point at the end.
bool CurveEvaluator::WindingInside(const Vec3& v) const {
    double sum = 0;
    for (int32_t k = 0; k + 1 < Points.GetCount(); ++k)
        sum += AngleBetweenXY(Flat(Points.At(k) - v), Flat(Points.At(k + 1) - v));
    return std::fabs(sum) >= kPi;
}

namespace {

bool InsideAt(const CurveEvaluator& self, const CurveEvaluator& other, int depth) {
    Box a = ExtentOf(self), b = ExtentOf(other);
    if (!a.ok || !b.ok)
        return false;
    // Cheap rejection: self cannot be inside when its box sticks out of the other box by more than
    // kGeomEps on some side. Flush sides pass.
    if (a.lo.x + kGeomEps < b.lo.x || a.lo.y + kGeomEps < b.lo.y || a.hi.x - kGeomEps > b.hi.x ||
        a.hi.y - kGeomEps > b.hi.y)
        return false;
    if (self.HasArcs() || other.HasArcs()) {
        double startX = std::min(a.lo.x, b.lo.x) - kContourStartX;
        for (int32_t i = 0; i < self.Points.GetCount(); ++i)
            if (!other.CrossingCountOdd(self.Points.At(i), startX))
                return false;
        // The converse can hold only if the two boxes also agree the other way round, within
        // kGeomEps. Contours that contain each other's vertices in this way, such as two
        // coinciding ones, are therefore not reported as inside.
        return depth > 0 ? true : !InsideAt(other, self, depth + 1);
    }
    for (int32_t i = 0; i < self.Points.GetCount(); ++i)
        if (!other.WindingInside(self.Points.At(i)))
            return false;
    // Vertices alone do not settle it: with a concave outer contour, an edge can leave through a
    // notch and come back while both its ends are inside. Any edge crossing therefore rejects.
    for (int32_t i = 0; i + 1 < self.Points.GetCount(); ++i)
        for (int32_t j = 0; j + 1 < other.Points.GetCount(); ++j) {
            Vec3 x;
            if (SegmentIntersectXY(self.Points.At(i), self.Points.At(i + 1), other.Points.At(j),
                                   other.Points.At(j + 1), x))
                return false;
        }
    return true;
}

} // namespace

bool CurveEvaluator::IsInside(const CurveEvaluator& other) const { return InsideAt(*this, other, 0); }

// A contour without an extent counts as disjoint from everything, whereas IsInside answers false
// for it.
bool CurveEvaluator::IsDisjoint(const CurveEvaluator& other) const {
    Box a = ExtentOf(*this), b = ExtentOf(other);
    if (!a.ok || !b.ok)
        return true;
    if (a.lo.x - kGeomEps > b.hi.x || a.hi.x + kGeomEps < b.lo.x || a.lo.y - kGeomEps > b.hi.y ||
        a.hi.y + kGeomEps < b.lo.y)
        return true;
    if (HasArcs() || other.HasArcs()) {
        double startX = std::min(a.lo.x, b.lo.x) - kContourStartX;
        for (int32_t i = 0; i < Points.GetCount(); ++i)
            if (other.CrossingCountOdd(Points.At(i), startX))
                return false;
        return true;
    }
    for (int32_t i = 0; i < Points.GetCount(); ++i)
        if (other.WindingInside(Points.At(i)))
            return false;
    // Two bars crossing like a plus sign have no vertex inside each other, so the edges must be
    // compared as well.
    for (int32_t i = 0; i + 1 < Points.GetCount(); ++i)
        for (int32_t j = 0; j + 1 < other.Points.GetCount(); ++j) {
            Vec3 x;
            if (SegmentIntersectXY(Points.At(i), Points.At(i + 1), other.Points.At(j), other.Points.At(j + 1), x))
                return false;
        }
    return true;
}

bool PointNearSegment(const Vec3& point, const Vec3& start, const Vec3& end, double tolerance) {
    if (DistanceXY(point, start) <= tolerance || DistanceXY(point, end) <= tolerance)
        return true;
    double length = DistanceXY(start, end);
    if (length < kGeomEps)
        return false;
    double ux = (end.x - start.x) / length, uy = (end.y - start.y) / length;
    double rx = point.x - start.x, ry = point.y - start.y;
    // Coordinates of the point in the segment's own frame: x along it, y across it. For a segment
    // from (0, 0) to (6, 8) and the point (2, 4), the direction is (0.6, 0.8), giving x = 4.4 and
    // y = 0.8; a tolerance of 1 accepts it, 0.5 does not.
    double x = rx * ux + ry * uy, y = ux * ry - uy * rx;
    return std::fabs(y) <= tolerance && x >= -tolerance && x <= length + tolerance;
}

bool CurveEvaluator::ContainsPoint(const Vec3& point, double tolerance) const {
    int32_t n = Points.GetCount();
    if (n == 0)
        return false;
    for (int32_t i = 0; i + 1 < n; ++i)
        if (PointNearSegment(point, Points.At(i), Points.At(i + 1), tolerance))
            return true;
    // A single point forms no edge, so the loop above never looked at it.
    if (n == 1 && PointNearSegment(point, Points.At(0), Points.At(0), tolerance))
        return true;
    int32_t count = 0;
    // From here the point is the origin and the ray runs down the y axis. Moving a vertex off that
    // axis puts it on one definite side, the same for both edges that share it, and keeps the
    // divisions by x below away from zero.
    auto nudge = [](Vec3& p) {
        if (std::fabs(p.x) < kGeomEps)
            p.x += kRayNudge;
    };
    for (int32_t i = 0; i + 1 < n; ++i) {
        Vec3 s = Flat(Points.At(i) - point), e = Flat(Points.At(i + 1) - point);
        nudge(s);
        nudge(e);
        const CurveArc* arc = FindArc(i);
        double angle = 0;
        if (arc) {
            angle = arc->Angle;
            // The arc was found from its other end, so it is walked backwards here and its sweep
            // changes sign. A negative sweep is then made positive by exchanging the ends.
            if (arc->From != i)
                angle = -angle;
            if (angle < 0) {
                angle = -angle;
                Vec3 t = s;
                s = e;
                e = t;
            }
        }
        if (arc && angle >= kGeomEps) {
            Vec3 c;
            ArcCenterFromChord(s, e, angle, c);
            double r = DistanceXY(s, c);
            // The full circle either lies wholly above the point or does not reach the y axis, so
            // the downward ray cannot meet it.
            if (r < c.y || std::fabs(c.x) > r)
                continue;
            double h = ClampedSqrt(r * r - c.x * c.x);
            for (double y : {c.y + h, c.y - h}) {
                Vec3 p{0, y, 0};
                double a1 = AngleAtVertex(c, s, p), a2 = AngleAtVertex(c, p, e);
                if (a1 >= kTwoPi)
                    a1 -= kTwoPi;
                if (a2 >= kTwoPi)
                    a2 -= kTwoPi;
                // A circle crossing belongs to the arc only if the angles from start to crossing
                // and from crossing to end add up to the sweep. With a sweep of 90 degrees, a
                // crossing at 30 gives 30 + 60 and is kept; one at 200 gives 200 + 250 and is
                // dropped.
                if (std::fabs(a1 + a2 - angle) > kGeomEps)
                    continue;
                if (std::fabs(y) < kGeomEps)
                    return true;
                if (y < 0)
                    ++count;
            }
            continue;
        }
        if (s.x * e.x > 0 || (s.y > 0 && e.y > 0))
            continue;
        if (s.y < 0 && e.y < 0) {
            ++count;
            continue;
        }
        // Has the sign of the height at which the edge crosses the y axis, without being that
        // height. From (-2, -1) to (1, 2) it is 2 - 0.5 = 1.5 while the crossing is at y = 1:
        // above the point, so not counted. Near zero the point is on the edge.
        double height = e.y / std::fabs(e.x) + s.y / std::fabs(s.x);
        if (std::fabs(height) < kGeomEps)
            return true;
        if (height < 0)
            ++count;
    }
    return count % 2 == 1;
}

// Answers 2 when the line through one of this contour's edges has the other contour on its far
// side, and 3 when none is found. Arcs, or own points on both sides of an edge tested, also give
// 3, so 3 does not prove an overlap.
int32_t CurveEvaluator::FindSeparatingEdge(const CurveEvaluator& other) const {
    if (HasArcs() || other.HasArcs())
        return 3;
    int32_t n = Points.GetCount();
    for (int32_t k = 1; k < n; ++k) {
        const Vec3 &a = Points.At(k - 1), &b = Points.At(k);
        double length = DistanceXY(a, b);
        if (length < kGeomEps)
            continue;
        double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
        auto localY = [&](const Vec3& p) { return ux * (p.y - a.y) - uy * (p.x - a.x); };
        int state = 0; // 0 undecided, -1 below, 1 above
        for (int32_t i = 0; i < n; ++i) {
            double y = localY(Points.At(i));
            if (y < -kGeomEps) {
                if (state == 1)
                    return 3;
                state = -1;
            } else if (y > kGeomEps) {
                if (state == -1)
                    return 3;
                state = 1;
            }
        }
        if (state == 0)
            return 2;
        bool separates = true;
        for (int32_t i = 0; i < other.Points.GetCount() && separates; ++i) {
            double y = localY(other.Points.At(i));
            // Points of the other contour on the line itself do not count against separation, so
            // contours that merely share an edge line are still separated.
            if ((state == -1 && y < -kGeomEps) || (state == 1 && y > kGeomEps))
                separates = false;
        }
        if (separates)
            return 2;
    }
    return 3;
}

int32_t CurveEvaluator::ClassifyOverlap(const CurveEvaluator& other) const {
    Box a = ExtentOf(*this), b = ExtentOf(other);
    if (!a.ok || !b.ok || a.hi.x < b.lo.x || b.hi.x < a.lo.x || a.hi.y < b.lo.y || b.hi.y < a.lo.y)
        return 2;
    int32_t result = FindSeparatingEdge(other);
    // The separating line of two convex contours may run along an edge of either one, so a failed
    // search is repeated with the roles exchanged.
    return result == 3 ? other.FindSeparatingEdge(*this) : result;
}

// Appends the hits to out without clearing it or merging equal points. True means the search ran,
// even if nothing was found; false is for a null out.
bool CurveEvaluator::CollectSegmentIntersections(const Vec3& a, const Vec3& b, double sweep,
                                                 CXPagedArray<Vec3>* out) const {
    if (!out)
        return false;
    int32_t n = Points.GetCount(), cursor = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The last point is joined back to the first. If the contour already repeats its first
        // point, that edge has no length and is skipped below.
        int32_t next = i + 1 < n ? i + 1 : 0;
        const Vec3 &p = Points.At(i), &q = Points.At(next);
        if (DistanceXY(p, q) < kGeomEps)
            continue;
        double angle = 0;
        while (cursor < Arcs.GetCount() && Arcs.At(cursor).From < i)
            ++cursor;
        if (cursor < Arcs.GetCount() && Arcs.At(cursor).From == i && Arcs.At(cursor).To == i + 1)
            angle = Arcs.At(cursor).Angle;
        Vec3 pts[2];
        int32_t found = SegmentIntersect(a, b, sweep, p, q, angle, pts);
        for (int32_t k = 0; k < found; ++k)
            out->Push(pts[k]);
    }
    return true;
}

} // namespace geo
