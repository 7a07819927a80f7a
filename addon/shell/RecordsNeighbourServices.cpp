// Least bodies of the kernel operations the element records call.
#include "shell/RecordsNeighbourServices.h"

#include <cmath>

namespace neighbour {
namespace {
constexpr double kCoordTolerance = 1e-12;
constexpr double kDecisionTolerance = 1e-5;
constexpr double kMinArcAngle = 1.1920929e-7;
} // namespace

Vec3 TransformVector(const LocalTran& t, const Vec3& v) {
    const auto& m = t.rotation;
    return Vec3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vec3 Normalized(const Vec3& v) {
    double length = v.Length();
    // The guard keeps the divisions below from a zero length. The fallback is itself a unit
    // vector, so a caller cannot tell it from a real x direction.
    if (length <= kCoordTolerance)
        return Vec3(1, 0, 0);
    return Vec3(v.x / length, v.y / length, v.z / length);
}

double Angle(const Vec3& a, const Vec3& b) {
    double la = a.Length(), lb = b.Length();
    if (la < kCoordTolerance || lb < kCoordTolerance)
        return 0.0;
    double c = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN, hence
    // the clamp. The result lies in 0 to pi and carries no turning sense.
    return std::acos(std::max(-1.0, std::min(1.0, c)));
}

double SafeAtan2(double y, double x) {
    // The limit is absolute: (5e-6, 5e-6) gives 0, not pi/4.
    if (std::fabs(y) < kDecisionTolerance && std::fabs(x) < kDecisionTolerance)
        return 0.0;
    return std::atan2(y, x);
}

bool ArcCenter(const Vec3& begin, const Vec3& end, double angle, Vec3& centre) {
    // As the angle nears zero, so does the tangent below, and the centre runs off to infinity.
    if (std::fabs(angle) < kMinArcAngle)
        return false;
    double mx = (begin.x + end.x) / 2, my = (begin.y + end.y) / 2;
    double dx = end.x - begin.x, dy = end.y - begin.y;
    double half = std::sqrt(dx * dx + dy * dy) / 2;
    if (half < kCoordTolerance)
        return false;
    // Distance from the chord's middle to the centre, on the left of the chord for a positive angle.
    double d = half / std::tan(angle / 2);
    // Unit normal to the left of the chord. From (1, 0) to (0, 1) with pi/2, d is 0.7071 and the
    // normal (-0.7071, -0.7071), so the centre is (0, 0).
    double nx = -dy / (2 * half), ny = dx / (2 * half);
    centre = Vec3(mx + nx * d, my + ny * d, begin.z);
    return true;
}

void AppendArcPoints(const Vec3& begin, const Vec3& end, double angle, double step, CXPagedArray<Vec3>& points) {
    Vec3 centre;
    if (!ArcCenter(begin, end, angle, centre))
        return;
    int pieces = std::max(2, int(std::fabs(angle) / step) + 1);
    double start = std::atan2(begin.y - centre.y, begin.x - centre.x);
    double radius = std::hypot(begin.x - centre.x, begin.y - centre.y);
    // Pushes inner points only, leaving both ends to the caller: pi/2 with step 0.5 makes 4 pieces
    // and 3 points. A negative angle sweeps clockwise.
    for (int k = 1; k < pieces; ++k) {
        double a = start + angle * k / pieces;
        points.Push(Vec3(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), begin.z));
    }
}

namespace {
ClearEdmParamsFileFn g_clearEdmParamsFile = nullptr;
} // namespace

void SetClearEdmParamsFile(ClearEdmParamsFileFn fn) { g_clearEdmParamsFile = fn; }
// False means either no installed service or a service that answered false.
bool ClearEdmParamsFile() { return g_clearEdmParamsFile ? g_clearEdmParamsFile() : false; }

} // namespace neighbour
