// Line, circle and arc intersections of the contour pieces.
#include "geometry/Intersections.h"

#include "geometry/Transforms.h"

#include <algorithm>
#include <cmath>

namespace geo {

namespace {

// The plan frame at an origin with x along a direction: (along, across) of a point, z ignored.
struct PlanFrame {
    Vec3 origin;
    double ux, uy;
    PlanFrame(const Vec3& o, const Vec3& direction) : origin(o) {
        // A direction with no length in the plan falls back to the x axis, so the frame stays
        // usable and nothing is divided by zero.
        double l = std::hypot(direction.x, direction.y);
        ux = l > 0 ? direction.x / l : 1.0;
        uy = l > 0 ? direction.y / l : 0.0;
    }
    // The across value is positive to the left of the direction. Its size is the distance from the
    // frame's axis, because (ux, uy) has unit length.
    Vec3 ToLocal(const Vec3& p) const {
        double rx = p.x - origin.x, ry = p.y - origin.y;
        return {rx * ux + ry * uy, ux * ry - uy * rx, p.z - origin.z};
    }
    // Undoes ToLocal in x and y only: z is taken as a model height, while ToLocal gives z relative
    // to the origin.
    Vec3 ToModel(double x, double y, double z) const {
        return {origin.x + x * ux - y * uy, origin.y + x * uy + y * ux, z};
    }
};

} // namespace

// The sweep is in radians and positive counter-clockwise. A sweep near zero or a full turn answers
// false but still writes the chord's midpoint, so callers that ignore the answer read a defined
// point.
bool ArcCenterFromChord(const Vec3& start, const Vec3& end, double sweep, Vec3& centre) {
    double a = std::fabs(sweep);
    if (a < kGeomEps || std::fabs(a - kTwoPi) < kGeomEps) {
        centre = Vec3{(start.x + end.x) / 2, (start.y + end.y) / 2, start.z};
        return false;
    }
    // At a half turn the tangent below grows without bound; the centre is then simply the middle
    // of the chord.
    if (std::fabs(a - kPi) < kGeomEps) {
        centre = Vec3{(start.x + end.x) / 2, (start.y + end.y) / 2, start.z};
        return true;
    }
    // The centre lies off the chord's midpoint, square to the chord, by half its length over
    // tan(sweep / 2). From (1,0) to (0,1) a sweep of +pi/2 gives t = 1 and centre (0,0); -pi/2
    // gives t = -1 and centre (1,1).
    double t = std::tan(sweep / 2);
    centre = Vec3{(start.x + end.x - (end.y - start.y) / t) / 2, (start.y + end.y + (end.x - start.x) / t) / 2,
                  start.z};
    return true;
}

// Same formula as ArcCenterFromChord with another failure rule: a sweep under kMinArcSweep answers
// false and yields x = y = 0 at the start's height instead of the midpoint. The centre pointer may
// be null when just the answer is wanted.
bool ArcCenter(const Vec3& start, const Vec3& end, double sweep, Vec3* centre) {
    Vec3 c;
    bool ok = true;
    double a = std::fabs(sweep);
    if (a < kMinArcSweep) {
        c = Vec3{0, 0, start.z};
        ok = false;
    } else if (std::fabs(a - kPi) < kGeomEps) {
        c = Vec3{(start.x + end.x) / 2, (start.y + end.y) / 2, start.z};
    } else {
        double t = std::tan(sweep / 2);
        c = Vec3{(start.x + end.x - (end.y - start.y) / t) / 2, (start.y + end.y + (end.x - start.x) / t) / 2,
                 start.z};
    }
    if (centre)
        *centre = c;
    return ok;
}

// Treats both lines as unlimited. The second is brought into a frame whose x axis is the first,
// and the place where it reaches y = 0 is the crossing. The result therefore lies on the first
// line, and a height difference between the lines is not checked.
bool LineLineIntersect(const Vec3& p0, const Vec3& d0, const Vec3& p1, const Vec3& d1, Vec3* out) {
    if (d0.Length() < kGeomEps || d1.Length() < kGeomEps)
        return false;
    LocalTran t = TranFromPlacement(p0, kZAxis, d0);
    Vec3 p, q;
    if (!t.InverseTransformPoint(p1, &p) || !t.InverseTransformVector(d1, &q))
        return false;
    // With unit length, q.y measures the angle between the lines, so the parallel test does not
    // depend on how long d1 was.
    q = Normalized(q);
    if (std::fabs(q.y) < kGeomEps)
        return false;
    // Walks from p along q until y is 0. With p = (3,2) and q along (1,1), x = 3 - 2 = 1.
    double x = std::fabs(q.x) < kGeomEps ? p.x : p.x - q.x * p.y / q.y;
    if (out)
        *out = t.TransformPoint(Vec3{x, 0, 0});
    return true;
}

namespace {
// Shared part of LineIntersectXY and SegmentIntersectXY: the crossing parameter t along a, L, and v0, v1.
bool CrossingParameter(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, double& t, double& L,
                       double& v0, double& v1, double& ux, double& uy) {
    L = std::hypot(a1.x - a0.x, a1.y - a0.y);
    if (L < kGeomEps)
        return false;
    ux = (a1.x - a0.x) / L;
    uy = (a1.y - a0.y) / L;
    double r0x = b0.x - a0.x, r0y = b0.y - a0.y, r1x = b1.x - a0.x, r1y = b1.y - a0.y;
    double s0 = r0x * ux + r0y * uy, s1 = r1x * ux + r1y * uy;
    // v0 and v1 are the signed distances of b's ends from the line through a; opposite signs mean
    // the ends lie on different sides.
    v0 = ux * r0y - uy * r0x;
    v1 = ux * r1y - uy * r1x;
    // Equal distances mean b runs parallel to a, and the division below would fail. The outputs t,
    // v0 and v1 are not all meaningful after a false answer.
    if (std::fabs(v0 - v1) <= kGeomEps)
        return false;
    // Interpolates along b to the place where the distance is 0; t is a length from a0, not a
    // fraction. For a from (0,0) to (10,0) and b from (2,-1) to (6,3): t = 2 + (-1)(-4) / 4 = 3.
    t = s0 + v0 * (s0 - s1) / (v1 - v0);
    return true;
}
} // namespace

// Both lines are unlimited here, so t is not compared with L. The point takes its height from a0,
// and out is left alone when the answer is 0.
int32_t LineIntersectXY(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3& out) {
    double t, L, v0, v1, ux, uy;
    if (!CrossingParameter(a0, a1, b0, b1, t, L, v0, v1, ux, uy))
        return 0;
    out = Vec3{a0.x + t * ux, a0.y + t * uy, a0.z};
    return 1;
}

int32_t SegmentIntersectXY(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3& out) {
    double t, L, v0, v1, ux, uy;
    if (!CrossingParameter(a0, a1, b0, b1, t, L, v0, v1, ux, uy))
        return 0;
    // The two shifted products let an end of b that lies on a count as a crossing from either
    // side. With v0 = 0 and v1 = 5 the plain product is 0, but the last one is negative.
    bool straddles = v0 * v1 < 0 || (v1 + kGeomEps) * (v0 + kGeomEps) < 0 || (v1 - kGeomEps) * (v0 - kGeomEps) < 0;
    if (!straddles || !(t > -kGeomEps && t < L + kGeomEps))
        return 0;
    out = Vec3{a0.x + t * ux, a0.y + t * uy, a0.z};
    return 1;
}

bool SegmentsCross(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
    // Strict comparisons: boxes that merely touch already rule out a crossing, and this cheap test
    // comes before any square root.
    if (!(std::max(a0.x, a1.x) > std::min(b0.x, b1.x) && std::max(b0.x, b1.x) > std::min(a0.x, a1.x) &&
          std::max(a0.y, a1.y) > std::min(b0.y, b1.y) && std::max(b0.y, b1.y) > std::min(a0.y, a1.y)))
        return false;
    double L = std::hypot(a1.x - a0.x, a1.y - a0.y);
    if (L < kGeomEps)
        return false;
    PlanFrame f(a0, a1 - a0);
    Vec3 p = f.ToLocal(b0), q = f.ToLocal(b1);
    // Unlike SegmentIntersectXY, an end of b lying exactly on a is not a crossing, since the
    // product is then 0.
    if (!(p.y * q.y < 0) || std::fabs(p.y - q.y) < kGeomEps)
        return false;
    double x = p.x - p.y * (q.x - p.x) / (q.y - p.y);
    // The crossing must also stay kCoordEps away from both ends of a, so pieces that meet at a's
    // corners do not count.
    return x >= kCoordEps && x <= L - kCoordEps;
}

// A true answer means the pieces are collinear and either overlap or lie apart; the overlap flag
// tells which. The out point is written just for the apart case, and the flag is left untouched
// when a piece has no length.
bool SegmentsCollinearOverlap(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3* out,
                              bool& overlap) {
    double L = std::hypot(a1.x - a0.x, a1.y - a0.y);
    if (L < kGeomEps || std::hypot(b1.x - b0.x, b1.y - b0.y) < kGeomEps)
        return false;
    overlap = false;
    PlanFrame f(a0, a1 - a0);
    Vec3 p = f.ToLocal(b0), q = f.ToLocal(b1);
    Vec3 d = q - p;
    double dl = std::hypot(d.x, d.y);
    // The first test bounds b's slope against a, the other two the distance of its ends from a's
    // line. A short b could pass the distance tests while pointing elsewhere.
    if (std::fabs(d.y / dl) > kGeomEps || std::fabs(p.y) > kGeomEps || std::fabs(q.y) > kGeomEps)
        return false;
    double u = p.x, t = q.x;
    // Overlap needs an end of b strictly inside a, or b reaching past both ends. With L = 10, b
    // over 4..14 overlaps, 12..15 is apart, and 0..10 falls through to false.
    if ((u > 0 && u < L) || (t > 0 && t < L) || (std::min(u, t) < 0 && std::max(u, t) > L)) {
        overlap = true;
        return true;
    }
    // Pieces that only touch: b wholly beyond a's end (touching it or not) is apart; b touching a's start from
    // before it, or starting there and covering all of a, is neither and answers false.
    if (std::max(u, t) < 0 || std::min(u, t) > 0) {
        if (out)
            *out = a0;
        return true;
    }
    return false;
}

// Draws a line through the point, parallel to y if vertical is set and to x otherwise, and answers
// where the segment meets it: -1 below the point's b coordinate, 1 at or above it, 0 if the
// segment does not reach the line.
int32_t SegmentCrossingSide(const Vec3& s0, const Vec3& s1, const Vec3& point, bool vertical) {
    // Work with (a, b): a the coordinate across which the line is drawn, b the other.
    double pa = vertical ? point.x : point.y, pb = vertical ? point.y : point.x;
    double a0 = vertical ? s0.x : s0.y, b0 = vertical ? s0.y : s0.x;
    double a1 = vertical ? s1.x : s1.y, b1 = vertical ? s1.y : s1.x;
    // A line through a segment's end is moved slightly up, so that a corner shared by two pieces
    // counts once: at 5, between pieces 0..5 and 5..10, it leaves the first and stays in the
    // second.
    if (std::fabs(pa - a0) < kCoordEps || std::fabs(pa - a1) < kCoordEps)
        pa += kGeomEps;
    if (pa < std::min(a0, a1) || pa > std::max(a0, a1))
        return 0;
    double h;
    // A segment nearly parallel to the line has no usable slope; the end nearer to the line stands
    // for it.
    if (std::fabs(a1 - a0) < kGeomEps)
        h = std::fabs(a0 - pa) <= std::fabs(a1 - pa) ? b0 : b1;
    else
        h = b0 + (b1 - b0) * (pa - a0) / (a1 - a0);
    return h < pb ? -1 : 1;
}

bool LineLineIntersect3D(const Vec3& p0, const Vec3& d0, const Vec3& p1, const Vec3& d1, Vec3& out) {
    Vec3 w = p1 - p0;
    // With a common base point the vector w gives no direction to work with, so the point itself
    // is the answer unless the lines are parallel.
    if (w.Length() < kGeomEps) {
        if (Cross(Normalized(d0), Normalized(d1)).Length() < kGeomEps)
            return false;
        out = (p0 + p1) * 0.5;
        return true;
    }
    // Crossing p1 + t d1 = p0 + s d0 with d0 removes s and leaves t (d1 x d0) = d0 x w. Any
    // component that is not zero gives t; the largest is taken because it loses least to rounding.
    // If none exceeds the starting bound, the lines count as parallel, even when they coincide.
    Vec3 c = Cross(d1, d0);
    const double cs[3] = {c.x, c.y, c.z};
    int k = -1;
    double best = kMinArcSweep;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(cs[i]) > best) {
            best = std::fabs(cs[i]);
            k = i;
        }
    if (k < 0)
        return false;
    Vec3 dw = Cross(d0, w);
    const double dws[3] = {dw.x, dw.y, dw.z};
    double t = dws[k] / cs[k];
    Vec3 x = p1 + d1 * t;
    // One component alone would also give a t for skew lines, so the point must prove to lie on
    // the first line. At p0 itself there is no direction to compare, and the point is accepted.
    if (IsDifferent(x, p0) && Cross(Normalized(x - p0), Normalized(d0)).Length() > kGeomEps)
        return false;
    out = x;
    return true;
}

// The circle is centred on the origin and the line is y = h, where h may be negative. A touching
// line gives the same point twice; otherwise the first point has the larger x. With r = 5 and h =
// 3 they are (4,3) and (-4,3).
bool LineCircleLocal(Vec3* out1, Vec3* out2, double r, double h) {
    double D = r - std::fabs(h);
    if (std::fabs(D) < kGeomEps) {
        if (out1)
            *out1 = Vec3{0, h, 0};
        if (out2)
            *out2 = Vec3{0, h, 0};
        return true;
    }
    if (D < 0)
        return false;
    double e = ClampedSqrt(r * r - h * h);
    if (out1)
        *out1 = Vec3{e, h, 0};
    if (out2)
        *out2 = Vec3{-e, h, 0};
    return true;
}

bool LineCircleIntersect(const Vec3& centre, const Vec3& l0, double r, const Vec3& l1, Vec3* out1, Vec3* out2) {
    Vec3 d = l1 - l0;
    if (d.Length() <= kGeomEps || std::hypot(d.x, d.y) <= kGeomEps)
        return false;
    // With the frame at the centre and x along the line, the line becomes y = h as LineCircleLocal
    // expects. The first point is thus the one farther along from l0 to l1, and both take the
    // centre's height.
    PlanFrame f(centre, d);
    double h = f.ToLocal(l0).y;
    Vec3 a, b;
    if (!LineCircleLocal(&a, &b, r, h))
        return false;
    if (out1)
        *out1 = f.ToModel(a.x, a.y, centre.z);
    if (out2)
        *out2 = f.ToModel(b.x, b.y, centre.z);
    return true;
}

// The first circle is centred on the origin, the second on (d, 0). Touching is tested before
// separation, so that a small rounding error does not turn one contact point into none.
bool CircleCircleLocal(Vec3* out1, Vec3* out2, double r1, double r2, double d) {
    if (r1 <= kGeomEps || r2 <= kGeomEps || d <= kGeomEps)
        return false;
    Vec3 a, b;
    if (std::fabs(r1 + r2 - d) < kGeomEps) {
        a = b = Vec3{r1, 0, 0};
    } else if (std::fabs(std::fabs(r1 - r2) - d) < kGeomEps) {
        // The smaller circle touches from inside, on the side away from the larger one's centre:
        // at -r1 if the first is the smaller, at r1 if the second is.
        a = b = r2 > r1 ? Vec3{-r1, 0, 0} : Vec3{r1, 0, 0};
    } else {
        if (r1 + r2 < d || d < std::fabs(r1 - r2))
            return false;
        // m is the cosine of the angle at the first centre, from the law of cosines. For r1 = 3,
        // r2 = 4, d = 5: m = 18 / 30 = 0.6 and s = 0.8, giving (1.8, 2.4) and (1.8, -2.4).
        double m = (r1 * r1 + d * d - r2 * r2) / (2 * d * r1);
        double s = ClampedSqrt(1 - m * m);
        a = Vec3{r1 * m, r1 * s, 0};
        b = Vec3{r1 * m, -r1 * s, 0};
    }
    if (out1)
        *out1 = a;
    if (out2)
        *out2 = b;
    return true;
}

bool CirclesIntersect(const Vec3& c1, const Vec3& c2, double r1, double r2, Vec3* out1, Vec3* out2) {
    double d = DistanceXY(c1, c2);
    if (r1 <= kGeomEps || r2 <= kGeomEps || d <= kGeomEps)
        return false;
    Vec3 a, b;
    if (!CircleCircleLocal(&a, &b, r1, r2, d))
        return false;
    // The x axis runs from c1 to c2, so the first point lies to the left of that direction and the
    // second to the right.
    PlanFrame f(c1, c2 - c1);
    if (out1)
        *out1 = f.ToModel(a.x, a.y, c1.z);
    if (out2)
        *out2 = f.ToModel(b.x, b.y, c1.z);
    return true;
}

// Compares angles only: the point must already be known to lie on the circle. The start is left
// out and the end belongs to the arc, so a joint between consecutive arcs is not counted for both.
// A zero sweep holds no point.
bool PointOnArc(const Vec3& p, const Vec3& centre, const Vec3& start, double sweep) {
    Vec3 c{centre.x, centre.y, 0}, s{start.x, start.y, 0}, q{p.x, p.y, 0};
    double a = AngleAtVertex(c, s, q);
    if (a >= kTwoPi)
        a -= kTwoPi;
    if (sweep > 0)
        return a > 0 && a <= sweep;
    if (sweep < 0)
        return a > 0 && a - kTwoPi >= sweep;
    return false;
}

bool PointOnSegmentArc(const Vec3& d, const Vec3& p0, double t, const Vec3& centre, const Vec3& start, double sweep) {
    return t >= 0 && t <= 1 && PointOnArc(p0 + d * t, centre, start, sweep);
}

namespace {
// The roots of |p0 + t d - C| = r in the plan: the count of real roots (0, 1 or 2) and the parameters.
int32_t LineCircleRoots(const Vec3& p0, const Vec3& p1, const Vec3& C, double r, double t[2]) {
    // Heights are dropped, so t is a fraction of the line's plan length. From (-10,3) to (10,3)
    // with r = 5 about the origin: A = 400, B = -400, K = 84, D = 25600, and t = 0.7 and 0.3, the
    // larger first.
    Vec3 d{p1.x - p0.x, p1.y - p0.y, 0}, w{p0.x - C.x, p0.y - C.y, 0};
    double A = Dot(d, d);
    if (A <= 0)
        return 0;
    double B = 2 * Dot(d, w), K = Dot(w, w) - r * r;
    double D = B * B - 4 * A * K;
    if (D < -kGeomEps)
        return 0;
    // A line that touches the circle within the tolerance has one root, and t[1] stays unset.
    if (std::fabs(D) < kGeomEps) {
        t[0] = -B / (2 * A);
        return 1;
    }
    double s = ClampedSqrt(D);
    t[0] = (s - B) / (2 * A);
    t[1] = (-s - B) / (2 * A);
    return 2;
}
} // namespace

int32_t SegmentArcIntersect(const Vec3& p0, const Vec3& p1, const Vec3& arcStart, const Vec3& arcEnd, double sweep,
                            Vec3 out[2]) {
    Vec3 C;
    ArcCenterFromChord(arcStart, arcEnd, sweep, C);
    double r = DistanceXY(arcStart, C);
    double t[2];
    int32_t roots = LineCircleRoots(p0, p1, C, r, t);
    // This direction keeps its z, so the points found in the plan get their height from the
    // segment.
    Vec3 d = p1 - p0;
    int32_t n = 0;
    for (int32_t k = 0; k < roots; ++k)
        if (PointOnSegmentArc(d, p0, t[k], C, arcStart, sweep))
            out[n++] = p0 + d * t[k];
    return n;
}

namespace {
// Steps 1 to 3 of the arc-arc intersection: false when the circles cannot meet.
bool CirclePoints(const Vec3& s1, const Vec3& e1, double sweep1, const Vec3& s2, const Vec3& e2, double sweep2,
                  Vec3& C1, Vec3& C2, Vec3& P1, Vec3& P2, double& h) {
    ArcCenterFromChord(s1, e1, sweep1, C1);
    ArcCenterFromChord(s2, e2, sweep2, C2);
    double r1 = DistanceXY(s1, C1), r2 = DistanceXY(s2, C2), d = DistanceXY(C1, C2);
    if (d < kGeomEps)
        return false;
    // The circles meet only if r1, r2 and d can form a triangle: neither too far apart nor one
    // inside the other.
    if (!(d <= r1 + r2 && r2 <= d + r1 && r1 <= d + r2))
        return false;
    // g is the distance from C1 to the common chord and h half that chord's length. For radii 5
    // and 5 with d = 6, g = 3 and h = 4.
    double g = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    h = ClampedSqrt(r1 * r1 - g * g);
    Vec3 u{(C2.x - C1.x) / d, (C2.y - C1.y) / d, 0};
    Vec3 M = C1 + u * g, n = Cross(kZAxis, u);
    P1 = M + n * h;
    P2 = M - n * h;
    return true;
}
} // namespace

int32_t ArcArcIntersect(const Vec3& s1, const Vec3& e1, double sweep1, const Vec3& s2, const Vec3& e2,
                        double sweep2, Vec3 out[2]) {
    Vec3 C1, C2, P1, P2;
    double h;
    if (!CirclePoints(s1, e1, sweep1, s2, e2, sweep2, C1, C2, P1, P2, h))
        return 0;
    int32_t n = 0;
    if (PointOnArc(P1, C1, s1, sweep1) && PointOnArc(P1, C2, s2, sweep2))
        out[n++] = P1;
    // When the circles touch, h is about 0 and both points coincide; the second is then skipped so
    // that it is not reported twice.
    if (h > kGeomEps && PointOnArc(P2, C1, s1, sweep1) && PointOnArc(P2, C2, s2, sweep2))
        out[n++] = P2;
    return n;
}

// Works on the whole circles, without asking whether the points lie on the arcs. Both entries are
// written even when they coincide.
bool CircleCircleFromArcs(const Vec3& s1, const Vec3& e1, double sweep1, const Vec3& s2, const Vec3& e2,
                          double sweep2, Vec3 out[2]) {
    Vec3 C1, C2, P1, P2;
    double h;
    if (!CirclePoints(s1, e1, sweep1, s2, e2, sweep2, C1, C2, P1, P2, h))
        return false;
    out[0] = P1;
    out[1] = P2;
    return true;
}

int32_t LineCircleFromArc(const Vec3& l0, const Vec3& l1, const Vec3& arcStart, const Vec3& arcEnd, double sweep,
                          Vec3 out[2]) {
    Vec3 C;
    ArcCenterFromChord(arcStart, arcEnd, sweep, C);
    double r = DistanceXY(arcStart, C);
    double t[2];
    int32_t roots = LineCircleRoots(l0, l1, C, r, t);
    Vec3 d = l1 - l0;
    // Neither t nor the arc's sweep is limited here. With one root only out[0] is written.
    for (int32_t k = 0; k < roots; ++k)
        out[k] = l0 + d * t[k];
    return roots;
}

// A sweep of exactly 0 marks a straight piece. The out array needs room for two points, and just
// the first answered entries are set.
int32_t SegmentIntersect(const Vec3& p0, const Vec3& p1, double sweepA, const Vec3& q0, const Vec3& q1,
                         double sweepB, Vec3 out[2]) {
    if (sweepA != 0 && sweepB != 0)
        return ArcArcIntersect(p0, p1, sweepA, q0, q1, sweepB, out);
    if (sweepA != 0)
        return SegmentArcIntersect(q0, q1, p0, p1, sweepA, out);
    if (sweepB != 0)
        return SegmentArcIntersect(p0, p1, q0, q1, sweepB, out);
    return SegmentIntersectXY(p0, p1, q0, q1, out[0]);
}

// The unlimited counterpart of SegmentIntersect: pieces are extended to full lines and circles, so
// a point may lie beyond their ends.
int32_t CurveIntersect(const Vec3& p0, const Vec3& p1, double sweepA, const Vec3& q0, const Vec3& q1,
                       double sweepB, Vec3 out[2]) {
    if (sweepA != 0 && sweepB != 0) {
        // Two circles that cross meet twice: both points count, so that the caller can take the nearer one.
        if (!CircleCircleFromArcs(p0, p1, sweepA, q0, q1, sweepB, out))
            return 0;
        return DistanceXY(out[0], out[1]) > kGeomEps ? 2 : 1;
    }
    if (sweepA != 0)
        return LineCircleFromArc(q0, q1, p0, p1, sweepA, out);
    if (sweepB != 0)
        return LineCircleFromArc(p0, p1, q0, q1, sweepB, out);
    return LineIntersectXY(p0, p1, q0, q1, out[0]);
}

// Collects the stretches that pieces of both polylines share, as pairs of points; plain crossings
// are not reported. The results are added to what out already holds, and flags is never reset
// here.
bool PolylineIntersect(const CXPagedArray<Vec3>& a, const CXPagedArray<Vec3>& b, CXPagedArray<Vec3>& out,
                       int32_t& flags) {
    bool appended = false;
    for (int32_t i = 0; i + 1 < a.GetCount(); ++i) {
        const Vec3 &a0 = a.At(i), &a1 = a.At(i + 1);
        for (int32_t j = 0; j + 1 < b.GetCount(); ++j) {
            const Vec3 &b0 = b.At(j), &b1 = b.At(j + 1);
            bool same = (Distance(a0, b0) < kGeomEps && Distance(a1, b1) < kGeomEps) ||
                        (Distance(a0, b1) < kGeomEps && Distance(a1, b0) < kGeomEps);
            if (same) {
                out.Push(a0);
                out.Push(a1);
                flags = 3;
                appended = true;
                continue;
            }
            Vec3 da = a1 - a0;
            if (Cross(da, b1 - b0).Length() >= kGeomEps)
                continue;
            // Parallel pieces share a line only if a vector from one to the other is parallel too.
            // When the starts coincide that vector would be zero and prove nothing, so the ends
            // are used.
            Vec3 probe = Distance(a0, b0) < kGeomEps ? a1 - b1 : a0 - b0;
            if (Cross(da, probe).Length() >= kGeomEps)
                continue;
            double la = da.Length();
            if (la < kGeomEps)
                continue;
            Vec3 u = da * (1.0 / la);
            double xs[4] = {0.0, la, Dot(b0 - a0, u), Dot(b1 - a0, u)};
            // If the pieces overlap, the middle two of the four sorted positions bound the common
            // stretch: 0..10 and 6..14 give 6 and 10. If they are apart, the middle two bound the
            // gap: with 12..15 they are 10 and 12, and the limits below reject them.
            std::sort(xs, xs + 4);
            double lo = xs[1], hi = xs[2];
            double bmin = std::min(Dot(b0 - a0, u), Dot(b1 - a0, u)), bmax = std::max(Dot(b0 - a0, u), Dot(b1 - a0, u));
            // The minimum length also drops pieces that merely touch at a point.
            if (hi - lo >= kGeomEps && lo >= -kGeomEps && hi <= la + kGeomEps && lo >= bmin - kGeomEps &&
                hi <= bmax + kGeomEps) {
                out.Push(a0 + u * lo);
                out.Push(a0 + u * hi);
                appended = true;
            }
        }
    }
    // A single stretch is compared with the pieces of each list: bit 1 says that it is a whole
    // piece of a, bit 2 a whole piece of b, in either direction.
    if (out.GetCount() == 2) {
        const Vec3 &p = out.At(0), &q = out.At(1);
        auto isSegmentOf = [&](const CXPagedArray<Vec3>& list) {
            for (int32_t i = 0; i + 1 < list.GetCount(); ++i) {
                const Vec3 &s = list.At(i), &e = list.At(i + 1);
                if ((Distance(s, p) < kGeomEps && Distance(e, q) < kGeomEps) ||
                    (Distance(s, q) < kGeomEps && Distance(e, p) < kGeomEps))
                    return true;
            }
            return false;
        };
        if (isSegmentOf(a))
            flags |= 1;
        if (isSegmentOf(b))
            flags |= 2;
    }
    return appended;
}

} // namespace geo
