// Plain vector and arc arithmetic on Vec3: differences, products, unit vectors, angles, arc centres and arc
// points, and a rotation with an origin. Header-only and free of dependencies, so that every layer may use it.
#pragma once

#include "math/Tolerances.h"
#include "math/Vec3.h"

#include <algorithm>
#include <cmath>

namespace math {

inline Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }

inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The unit vector; (1, 0, 0) for a vector without direction.
inline Vec3 Normalized(const Vec3& v) {
    double length = v.Length();
    if (length <= kCoordTolerance)
        return Vec3(1, 0, 0);
    return Vec3(v.x / length, v.y / length, v.z / length);
}

// The angle between two vectors in [0, pi]; 0 when either has no direction.
inline double Angle(const Vec3& a, const Vec3& b) {
    double la = a.Length(), lb = b.Length();
    if (la < kCoordTolerance || lb < kCoordTolerance)
        return 0.0;
    double c = Dot(a, b) / (la * lb);
    return std::acos(std::clamp(c, -1.0, 1.0));
}

// atan2, but 0 when both arguments are within the decision tolerance of zero.
inline double SafeAtan2(double y, double x) {
    if (std::fabs(y) < kDecisionTolerance && std::fabs(x) < kDecisionTolerance)
        return 0.0;
    return std::atan2(y, x);
}

// The centre of the arc in the plane z = begin.z from begin to end with that central angle (counter-clockwise
// for a positive angle); false for a vanishing angle or coinciding end points.
inline bool ArcCenter(const Vec3& begin, const Vec3& end, double angle, Vec3& centre) {
    if (std::fabs(angle) < kMinArcAngle)
        return false;
    double mx = (begin.x + end.x) / 2, my = (begin.y + end.y) / 2;
    double dx = end.x - begin.x, dy = end.y - begin.y;
    double half = std::sqrt(dx * dx + dy * dy) / 2;
    if (half < kCoordTolerance)
        return false;
    // Distance from the chord's middle to the centre, on the left of the chord for a positive angle.
    double d = half / std::tan(angle / 2);
    double nx = -dy / (2 * half), ny = dx / (2 * half);
    centre = Vec3(mx + nx * d, my + ny * d, begin.z);
    return true;
}

// The turn t nearest to nearTurn at which the circle centre + radius (u cos t + w sin t) meets the plane
// normal . p = distance (u and w unit and square to each other, t in radians from u towards w); false when the
// plane misses the circle or holds it.
inline bool CircleMeetsPlane(const Vec3& centre, double radius, const Vec3& u, const Vec3& w, const Vec3& normal,
                             double distance, double nearTurn, double* turn) {
    constexpr double kFullTurn = 6.283185307179586;
    const double a = radius * Dot(normal, u), b = radius * Dot(normal, w);
    const double reach = std::hypot(a, b), k = distance - Dot(normal, centre);
    if (!(reach > kCoordTolerance) || std::fabs(k) > reach)
        return false;
    const double middle = std::atan2(b, a), half = std::acos(std::clamp(k / reach, -1.0, 1.0));
    bool found = false;
    for (double t : {middle - half, middle + half}) {
        // The crossing's turn taken within half a circle of nearTurn.
        t = nearTurn + std::remainder(t - nearTurn, kFullTurn);
        if (!found || std::fabs(t - nearTurn) < std::fabs(*turn - nearTurn))
            *turn = t;
        found = true;
    }
    return true;
}

// Hands push the inner points of the arc from begin to end cut into |angle| / step + 1 pieces (at least 2);
// both end points are left to the caller. Nothing for an arc without centre.
template <typename Push>
void AppendArcPoints(const Vec3& begin, const Vec3& end, double angle, double step, Push&& push) {
    Vec3 centre;
    if (!ArcCenter(begin, end, angle, centre))
        return;
    int pieces = std::max(2, int(std::fabs(angle) / step) + 1);
    double start = std::atan2(begin.y - centre.y, begin.x - centre.x);
    double radius = std::hypot(begin.x - centre.x, begin.y - centre.y);
    for (int k = 1; k < pieces; ++k) {
        double a = start + angle * k / pieces;
        push(Vec3(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), begin.z));
    }
}

// A rotation with an origin: rows of the rotation applied to vectors, the origin added to points.
struct LocalTran {
    double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 origin;
};

// The transform's rotation applied to a vector (no translation).
inline Vec3 TransformVector(const LocalTran& t, const Vec3& v) {
    const auto& m = t.rotation;
    return Vec3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

} // namespace math
