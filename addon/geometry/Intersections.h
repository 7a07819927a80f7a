// Line, circle and arc intersections in the plan (x, y; z is carried, never intersected), except
// LineLineIntersect3D. An arc is (start, end, signed sweep in radians, positive counter-clockwise seen from
// +Z); a sweep of exactly 0 is a straight piece. Functions that can find two points write them into a
// caller's array of two and answer how many they wrote. Square roots of values that rounding made slightly
// negative near tangency are taken as 0, so no answer is NaN for finite input.
#pragma once

#include "foundation/CXPagedArray.h"
#include "geometry/GeoVec.h"

#include <cstdint>

namespace geo {

bool ArcCenterFromChord(const Vec3& start, const Vec3& end, double sweep, Vec3& centre);
bool ArcCenter(const Vec3& start, const Vec3& end, double sweep, Vec3* centre);

bool LineLineIntersect(const Vec3& p0, const Vec3& d0, const Vec3& p1, const Vec3& d1, Vec3* out);
int32_t LineIntersectXY(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3& out);
int32_t SegmentIntersectXY(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3& out);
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
