// A point or direction in model space (metres unless a caller says otherwise).
#pragma once

#include <algorithm>
#include <cmath>

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Vec3() = default;
    constexpr Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    // Extends the box from minimum to maximum by this point, component by component.
    void MinMax(Vec3& minimum, Vec3& maximum) const {
        minimum.x = std::min(minimum.x, x);
        minimum.y = std::min(minimum.y, y);
        minimum.z = std::min(minimum.z, z);
        maximum.x = std::max(maximum.x, x);
        maximum.y = std::max(maximum.y, y);
        maximum.z = std::max(maximum.z, z);
    }
};

// The arithmetic of points and vectors, component by component.
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vec3 operator-(const Vec3& a) { return Vec3(-a.x, -a.y, -a.z); }
inline Vec3 operator*(const Vec3& a, double s) { return Vec3(a.x * s, a.y * s, a.z * s); }
inline Vec3 operator*(double s, const Vec3& a) { return Vec3(a.x * s, a.y * s, a.z * s); }
inline Vec3& operator+=(Vec3& a, const Vec3& b) {
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
    return a;
}
inline Vec3& operator-=(Vec3& a, const Vec3& b) {
    a.x -= b.x;
    a.y -= b.y;
    a.z -= b.z;
    return a;
}
inline Vec3& operator*=(Vec3& a, double s) {
    a.x *= s;
    a.y *= s;
    a.z *= s;
    return a;
}
