// Shared helpers of the library-part tests: breps of simple solids and the host's view of a placed part.
#pragma once

#include "geometry/CXBrep.h"
#include "host/Model3D.h"
#include "host/Script.h"

#include <utility>
#include <vector>

namespace libparts_test {

// A closed prism over an outline (counter-clockwise) with holes (clockwise), from z0 to z1, as one brep body.
inline geo::CXBrep PrismBrep(const std::vector<std::vector<std::pair<double, double>>>& contours, double z0, double z1) {
    geo::CXBrep brep;
    std::vector<std::vector<int32_t>> bottom, top;
    std::vector<std::vector<int32_t>> sides;
    for (const auto& contour : contours) {
        int32_t base = brep.vertices.GetCount(), n = int32_t(contour.size());
        for (const auto& [x, y] : contour)
            brep.vertices.Push(Vec3{x, y, z0});
        for (const auto& [x, y] : contour)
            brep.vertices.Push(Vec3{x, y, z1});
        std::vector<int32_t> b, t;
        for (int32_t k = 0; k < n; ++k) {
            b.push_back(base + n - 1 - k);
            t.push_back(base + n + k);
            int32_t a = base + k, c = base + (k + 1) % n;
            sides.push_back({a, c, c + n, a + n});
        }
        bottom.push_back(b);
        top.push_back(t);
    }
    auto face = [&](const std::vector<std::vector<int32_t>>& loops) {
        for (size_t l = 0; l < loops.size(); ++l) {
            if (l > 0)
                brep.loops.Push(-1);
            for (int32_t v : loops[l])
                brep.loops.Push(v);
        }
        brep.loops.Push(-2);
    };
    face(bottom);
    face(top);
    for (const auto& s : sides)
        face({s});
    brep.loops.Push(-3);
    return brep;
}

inline double PolygonArea(const std::vector<std::pair<double, double>>& p) {
    double a = 0;
    for (size_t k = 0; k < p.size(); ++k)
        a += p[k].first * p[(k + 1) % p.size()].second - p[(k + 1) % p.size()].first * p[k].second;
    return a / 2;
}

inline double TotalVolume(const std::vector<host::Body3D>& bodies) {
    double v = 0;
    for (const host::Body3D& b : bodies)
        v += host::script::BodyVolume(b);
    return v;
}

} // namespace libparts_test
