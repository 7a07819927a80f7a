// The least of the geometry kernel and the import framework that the element records call, until those
// subsystems are built: vector helpers, arc centres and points, and the story-level register's filter.
#pragma once

#include "foundation/CXPagedArray.h"
#include "geometry/Vec3.h"

namespace neighbour {

// A rotation with an origin: rows of the rotation applied to vectors, the origin added to points.
struct LocalTran {
    double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 origin;
};
// The transform's rotation applied to a vector (no translation).
Vec3 TransformVector(const LocalTran& tran, const Vec3& v);

Vec3 Sub(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
// The unit vector; (1, 0, 0) for a length of 1e-12 or less.
Vec3 Normalized(const Vec3& v);
// The angle between two vectors, 0 when either is shorter than 1e-12.
double Angle(const Vec3& a, const Vec3& b);
// atan2, 0 when both arguments are within 1e-5 of zero.
double SafeAtan2(double y, double x);
// The centre of the arc through two points with that central angle; false for a vanishing angle.
bool ArcCenter(const Vec3& begin, const Vec3& end, double angle, Vec3& centre);
// Appends the points of an arc in angle / step + 1 pieces (at least 2), the begin point excluded.
void AppendArcPoints(const Vec3& begin, const Vec3& end, double angle, double step, CXPagedArray<Vec3>& points);

// Creates or empties the data manager's connection-record file ("Restore Default" of the options). The data
// access installs its service; without one nothing happens.
using ClearEdmParamsFileFn = bool (*)();
void SetClearEdmParamsFile(ClearEdmParamsFileFn fn);
bool ClearEdmParamsFile();

} // namespace neighbour
