// The even-odd ray test of one loop shared by the planar faces and the face boolean graph: a ray from the
// origin toward +x, the loop's vertices given relative to the tested point.
//
// A vertex within 1e-5 of the origin, or the origin lying on an edge, marks the loop as touched (the point is
// on the boundary). An edge with both ends off the ray's line (|y| > 1e-5) counts when it crosses y = 0 right
// of the threshold t. A run of vertices on the line counts once when the boundary leaves it to the side
// opposite to the one it came from and both ends of the run lie right of t. The threshold is t for every
// edge but the closing one (last vertex back to the first), which uses closingT. A loop whose vertices all
// lie on the ray's line counts nothing and says so.
#pragma once

#include "geometry/GeoVec.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace geo {

struct RayLoopCount {
    int32_t crossings = 0;
    bool onBoundary = false;
    bool allOnLine = false;
};

inline RayLoopCount CountRayCrossings(const std::vector<Vec3>& loop, double t, double closingT) {
    RayLoopCount result;
    size_t n = loop.size();
    if (n == 0)
        return result;
    for (size_t k = 0; k < n; ++k) {
        const Vec3& a = loop[(k + n - 1) % n];
        const Vec3& b = loop[k];
        // A root is no shorter than either coordinate: a vertex with one coordinate at 1e-5 or more is off the
        // origin without it.
        if (std::fabs(b.x) < kGeomEps && std::fabs(b.y) < kGeomEps && std::hypot(b.x, b.y) < kGeomEps) {
            result.onBoundary = true;
            return result;
        }
        // The origin lies on the edge only where it falls between the edge's ends (a and b on opposite sides
        // of it): the other edges are passed over before their length is taken.
        if (!(a.x * b.x + a.y * b.y < 0))
            continue;
        double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length < kGeomEps)
            continue;
        double dx = (b.x - a.x) / length, dy = (b.y - a.y) / length;
        if (std::fabs(a.x * dy - a.y * dx) < kGeomEps) {
            result.onBoundary = true;
            return result;
        }
    }
    size_t start = n;
    for (size_t k = 0; k < n && start == n; ++k)
        if (std::fabs(loop[k].y) > kGeomEps)
            start = k;
    if (start == n) {
        result.allOnLine = true;
        return result;
    }
    size_t prevOff = start;
    bool inRun = false, runFirstRight = false, runLastRight = false;
    double arriveSide = 0;
    for (size_t step = 1; step <= n; ++step) {
        size_t j = (start + step) % n;
        const Vec3& v = loop[j];
        double threshold = j == 0 ? closingT : t;
        if (std::fabs(v.y) <= kGeomEps) {
            if (!inRun) {
                inRun = true;
                arriveSide = loop[prevOff].y;
                runFirstRight = v.x > threshold;
            }
            runLastRight = v.x > threshold;
            continue;
        }
        if (inRun) {
            if ((v.y > 0) != (arriveSide > 0) && runFirstRight && runLastRight)
                ++result.crossings;
            inRun = false;
        } else {
            const Vec3& u = loop[prevOff];
            if (u.y * v.y < 0 && (u.x > threshold || v.x > threshold)) {
                double x = u.x + (v.x - u.x) * (-u.y) / (v.y - u.y);
                if (x > threshold)
                    ++result.crossings;
            }
        }
        prevOff = j;
    }
    return result;
}

} // namespace geo
