// Small bodies for the space-boundary tests: axis-aligned boxes whose faces run counter-clockwise seen from
// outside, added face by face through the body's own face appending.
#pragma once

#include "geometry/CXBrep.h"
#include "math/Vec3.h"

#include <initializer_list>

namespace spacebound_test {

inline void AddQuad(geo::CXBrep& brep, std::initializer_list<Vec3> corners) {
    geo::PointList points;
    for (const Vec3& p : corners)
        points.Push(p);
    int32_t face = -1;
    brep.AddFace(points, face);
}

// The six faces of the box [lo, hi]: bottom, top, then the sides at y = lo, x = hi, y = hi, x = lo.
inline void AddBox(geo::CXBrep& brep, const Vec3& lo, const Vec3& hi) {
    const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    AddQuad(brep, {Vec3(x0, y0, z0), Vec3(x0, y1, z0), Vec3(x1, y1, z0), Vec3(x1, y0, z0)});
    AddQuad(brep, {Vec3(x0, y0, z1), Vec3(x1, y0, z1), Vec3(x1, y1, z1), Vec3(x0, y1, z1)});
    AddQuad(brep, {Vec3(x0, y0, z0), Vec3(x1, y0, z0), Vec3(x1, y0, z1), Vec3(x0, y0, z1)});
    AddQuad(brep, {Vec3(x1, y0, z0), Vec3(x1, y1, z0), Vec3(x1, y1, z1), Vec3(x1, y0, z1)});
    AddQuad(brep, {Vec3(x1, y1, z0), Vec3(x0, y1, z0), Vec3(x0, y1, z1), Vec3(x1, y1, z1)});
    AddQuad(brep, {Vec3(x0, y1, z0), Vec3(x0, y0, z0), Vec3(x0, y0, z1), Vec3(x0, y1, z1)});
}

} // namespace spacebound_test
