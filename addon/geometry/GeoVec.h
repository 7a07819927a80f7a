// The vector operations and angle functions of the geometry kernel: the arithmetic of Vec3 with the kernel's
// fallbacks (a zero vector normalises to (1,0,0), a division by zero divides by +-1e-12, an angle with a zero
// vector is 0), so that no operation answers NaN or infinity for finite input.
#pragma once

#include "geometry/GeoConstants.h"
#include "math/Vec3.h"
#include "math/VecMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace geo {

inline constexpr Vec3 kXAxis{1, 0, 0};
inline constexpr Vec3 kYAxis{0, 1, 0};
inline constexpr Vec3 kZAxis{0, 0, 1};
inline constexpr Vec3 kOrigin{0, 0, 0};

// The plain arithmetic comes from the vector library (math/VecMath.h); the kernel adds its fallbacks.
using math::Angle;
using math::Cross;
using math::Dot;
using math::SafeAtan2;

inline double Length(const Vec3& v) { return v.Length(); }
inline double LengthXY(const Vec3& v) { return std::hypot(v.x, v.y); }
inline double DistanceXY(const Vec3& a, const Vec3& b) { return std::hypot(b.x - a.x, b.y - a.y); }
inline double Distance(const Vec3& a, const Vec3& b) { return (b - a).Length(); }

// The out-argument forms: each writes its result and answers it, so calls chain.
inline Vec3& Add(Vec3& out, const Vec3& a, const Vec3& b) { return out = a + b; }
inline Vec3& Sub(Vec3& out, const Vec3& a, const Vec3& b) { return out = a - b; }
inline Vec3& Cross(Vec3& out, const Vec3& a, const Vec3& b) { return out = Cross(a, b); }
inline Vec3& Scale(Vec3& out, const Vec3& v, double s) { return out = v * s; }

// v / s; a divisor within 1e-12 of zero becomes 1e-12 with its sign (+ for exactly 0).
inline Vec3 DivideBy(const Vec3& v, double s) {
    if (std::fabs(s) <= kCoordEps)
        s = s < 0 ? -kCoordEps : kCoordEps;
    return {v.x / s, v.y / s, v.z / s};
}
// v / |v| when |v| > tol (and tol > 0), else (1,0,0).
inline Vec3 NormalizedAbove(const Vec3& v, double tol) {
    double l = v.Length();
    if (tol > 0 && l > tol && std::isfinite(l))
        return {v.x / l, v.y / l, v.z / l};
    return kXAxis;
}
inline Vec3 Normalized(const Vec3& v) { return NormalizedAbove(v, kCoordEps); }

inline bool NearlyEqual(double a, double b) { return a + kCoordEps > b && b + kCoordEps > a; }
inline bool IsEqual(const Vec3& a, const Vec3& b) {
    return NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y) && NearlyEqual(a.z, b.z);
}
inline bool IsDifferent(const Vec3& a, const Vec3& b) { return !IsEqual(a, b); }
inline bool IsNonZero(const Vec3& v, double tol) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) > tol; }
inline double MinOf(double a, double b) { return a < b ? a : b; }
inline double MaxOf(double a, double b) { return a > b ? a : b; }

// The exclusive-or of the six 32-bit halves of the coordinates' bit patterns.
inline uint32_t Hash(const Vec3& v) {
    uint32_t h = 0;
    for (double d : {v.x, v.y, v.z}) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        h ^= uint32_t(bits) ^ uint32_t(bits >> 32);
    }
    return h;
}

// Angle, negated for horizontal vectors whose cross product does not point up (anti-parallel gives -pi).
inline double SignedAngleXY(const Vec3& a, const Vec3& b) {
    double angle = Angle(a, b);
    if (std::fabs(a.z) < kGeomEps && std::fabs(b.z) < kGeomEps && Cross(a, b).z < kGeomEps)
        angle = -angle;
    return angle;
}
// Angle, replaced by 2 pi - angle when n . (a x b) < 0.
inline double AngleAround(const Vec3& a, const Vec3& b, const Vec3& n) {
    double angle = Angle(a, b);
    if (Dot(n, Cross(a, b)) < 0)
        angle = kTwoPi - angle;
    return angle;
}
// The plan angle from a to b brought into [-pi, pi].
inline double AngleBetweenXY(const Vec3& a, const Vec3& b) {
    double angle = SafeAtan2(b.y, b.x) - SafeAtan2(a.y, a.x);
    if (angle > kPi)
        angle -= kTwoPi;
    else if (angle < -kPi)
        angle += kTwoPi;
    return angle;
}
// The counter-clockwise angle at v from a - v to b - v seen from +Z, in [0, 2 pi].
inline double AngleAtVertex(const Vec3& v, const Vec3& a, const Vec3& b) {
    Vec3 da = a - v, db = b - v;
    double angle = Angle(da, db);
    if (Cross(da, db).z < 0)
        angle = kTwoPi - angle;
    return angle;
}
// p rotated about the vertical through c; out.z = c.z.
inline bool RotateAroundZ(const Vec3& p, const Vec3& c, double angle, Vec3& out) {
    double dx = p.x - c.x, dy = p.y - c.y, cs = std::cos(angle), sn = std::sin(angle);
    out = Vec3{c.x + cs * dx - sn * dy, c.y + sn * dx + cs * dy, c.z};
    return true;
}
// Widens a box by a point.
inline void MinMax(const Vec3& p, Vec3& lo, Vec3& hi) {
    if (p.x < lo.x) lo.x = p.x;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.z > hi.z) hi.z = p.z;
}
// A square root of a value that rounding may have made slightly negative: within tol of zero it is 0.
inline double ClampedSqrt(double v) { return v > 0 ? std::sqrt(v) : 0.0; }

} // namespace geo
