// Small builders shared by the geometry tests: point and index lists from literals, and a closed box brep.
#pragma once

#include "geometry/CXBrep.h"

#include <initializer_list>
#include <vector>

namespace geotest {

inline geo::PointList Points(std::initializer_list<Vec3> list) {
    geo::PointList p;
    for (const Vec3& v : list)
        p.Push(v);
    return p;
}

inline geo::IndexList Indices(std::initializer_list<int32_t> list) {
    geo::IndexList l;
    for (int32_t v : list)
        l.Push(v);
    return l;
}

// The entries of a list (a paged list or a face's own).
template <class List>
inline std::vector<int32_t> Entries(const List& l) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < l.GetCount(); ++i)
        v.push_back(l.At(i));
    return v;
}

// An axis-parallel box from lo to hi as one closed body with outward faces.
inline geo::CXBrep Box(const Vec3& lo, const Vec3& hi) {
    geo::CXBrep b;
    const Vec3 v[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    for (const Vec3& p : v)
        b.vertices.Push(p);
    const int32_t faces[6][4] = {{3, 2, 1, 0}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : faces) {
        b.faceStarts.Push(b.loops.GetCount());
        for (int32_t k : f)
            b.loops.Push(k);
        b.loops.Push(geo::kLoopFace);
    }
    b.loops.Push(geo::kLoopBody);
    b.bodyEnds.Push(b.loops.GetCount());
    b.valid = true;
    b.closed = true;
    return b;
}

} // namespace geotest
