// Line, circle and arc intersections in the plan (x, y; z is carried, never intersected), except
// LineLineIntersect3D. An arc is (start, end, signed sweep in radians, positive counter-clockwise seen from
// +Z); a sweep of exactly 0 is a straight piece. Functions that can find two points write them into a
// caller's array of two and answer how many they wrote. Square roots of values that rounding made slightly
// negative near tangency are taken as 0, so no answer is NaN for finite input.
#pragma once

#include "foundation/CXPagedArray.h"
#include "geometry/GeoVec.h"

#include <cmath>
#include <cstdint>

namespace geo {

bool ArcCenterFromChord(const Vec3& start, const Vec3& end, double sweep, Vec3& centre);
bool ArcCenter(const Vec3& start, const Vec3& end, double sweep, Vec3* centre);

bool LineLineIntersect(const Vec3& p0, const Vec3& d0, const Vec3& p1, const Vec3& d1, Vec3* out);
int32_t LineIntersectXY(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3& out);
int32_t SegmentIntersectXY(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3& out);

// The plan measures of a segment a0-a1 as SegmentIntersectXY takes them (its length and unit direction), made
// once for the segment's tests against many others. MayCross is false only where SegmentIntersectXY(a0, a1, b0,
// b1) answers 0 for certain (the segment shorter than 1e-5, b parallel within 1e-5, or b0 and b1 not on both
// sides of the line within 1e-5): it works the same expressions, so the two agree to the last bit.
struct SegmentCrossingFrame {
    double length = 0, ux = 0, uy = 0;

    SegmentCrossingFrame() = default;
    SegmentCrossingFrame(const Vec3& a0, const Vec3& a1) { Set(a0, a1); }
    void Set(const Vec3& a0, const Vec3& a1) {
        length = std::hypot(a1.x - a0.x, a1.y - a0.y);
        if (length < kGeomEps)
            return;
        ux = (a1.x - a0.x) / length;
        uy = (a1.y - a0.y) / length;
    }
    bool MayCross(const Vec3& a0, const Vec3& b0, const Vec3& b1) const {
        if (length < kGeomEps)
            return false;
        double r0x = b0.x - a0.x, r0y = b0.y - a0.y, r1x = b1.x - a0.x, r1y = b1.y - a0.y;
        double v0 = ux * r0y - uy * r0x;
        double v1 = ux * r1y - uy * r1x;
        if (std::fabs(v0 - v1) <= kGeomEps)
            return false;
        return v0 * v1 < 0 || (v1 + kGeomEps) * (v0 + kGeomEps) < 0 || (v1 - kGeomEps) * (v0 - kGeomEps) < 0;
    }
};
bool SegmentsCross(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1);
bool SegmentsCollinearOverlap(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3* out,
                              bool& overlap);
// Axis choice true: the vertical line through P; false: the horizontal one.
int32_t SegmentCrossingSide(const Vec3& s0, const Vec3& s1, const Vec3& p, bool vertical);
bool LineLineIntersect3D(const Vec3& p0, const Vec3& d0, const Vec3& p1, const Vec3& d1, Vec3& out);

bool LineCircleLocal(Vec3* out1, Vec3* out2, double r, double h);
bool LineCircleIntersect(const Vec3& centre, const Vec3& l0, double r, const Vec3& l1, Vec3* out1, Vec3* out2);
bool CircleCircleLocal(Vec3* out1, Vec3* out2, double r1, double r2, double d);
bool CirclesIntersect(const Vec3& c1, const Vec3& c2, double r1, double r2, Vec3* out1, Vec3* out2);

bool PointOnArc(const Vec3& p, const Vec3& centre, const Vec3& start, double sweep);
bool PointOnSegmentArc(const Vec3& d, const Vec3& p0, double t, const Vec3& centre, const Vec3& start, double sweep);
int32_t SegmentArcIntersect(const Vec3& p0, const Vec3& p1, const Vec3& arcStart, const Vec3& arcEnd, double sweep,
                            Vec3 out[2]);
int32_t ArcArcIntersect(const Vec3& s1, const Vec3& e1, double sweep1, const Vec3& s2, const Vec3& e2,
                        double sweep2, Vec3 out[2]);
bool CircleCircleFromArcs(const Vec3& s1, const Vec3& e1, double sweep1, const Vec3& s2, const Vec3& e2,
                          double sweep2, Vec3 out[2]);
int32_t LineCircleFromArc(const Vec3& l0, const Vec3& l1, const Vec3& arcStart, const Vec3& arcEnd, double sweep,
                          Vec3 out[2]);
int32_t SegmentIntersect(const Vec3& p0, const Vec3& p1, double sweepA, const Vec3& q0, const Vec3& q1,
                         double sweepB, Vec3 out[2]);
// The unbounded pieces (lines, full circles): how many points they meet in (two crossing circles give both).
int32_t CurveIntersect(const Vec3& p0, const Vec3& p1, double sweepA, const Vec3& q0, const Vec3& q1,
                       double sweepB, Vec3 out[2]);
bool PolylineIntersect(const CXPagedArray<Vec3>& a, const CXPagedArray<Vec3>& b, CXPagedArray<Vec3>& out,
                       int32_t& flags);

} // namespace geo
