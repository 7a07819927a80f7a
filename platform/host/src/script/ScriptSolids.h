// Solids of the script interpreter: polyhedra as faces of point loops, built by extrusion and from
// primitives, cut by planes and by polygon tubes, and handed out as host bodies.
//
// Notation: a Solid is a list of faces; a face is its outer loop (counter-clockwise seen from outside) and
// its holes (clockwise). Loops hold points, not indices, so cutting works loop by loop; ToBody merges equal
// points into shared vertices. Cutting a closed solid by a plane keeps it closed: the cut face is rebuilt
// from the intervals in which the plane meets each face. Guarantees: volumes and boxes of cut solids are
// exact up to rounding; a solid cut by a polygon tube may come out as several closed pieces.
#pragma once

#include "host/Model3D.h"

#include <array>
#include <vector>

namespace host::script {

struct P3 {
    double x = 0, y = 0, z = 0;
};
inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

using Loop = std::vector<P3>;
using Face = std::vector<Loop>;
using Solid = std::vector<Face>;

// An affine map: rows of a 3x4 matrix.
struct Affine {
    std::array<double, 12> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    P3 Apply(P3 p) const;
    P3 ApplyVector(P3 v) const;
    Affine Then(const Affine& local) const; // this * local: local coordinates first
    double Determinant() const;
};

// A plane n.x = d; the cut removes the side where n.x > d.
struct Plane {
    P3 normal;
    double offset = 0;
};

// A prism over 2D contours (first outer, others holes, any orientation) from z = 0 along a direction.
Solid ExtrudeContours(const std::vector<std::vector<P3>>& contours, P3 direction);
// Keeps the part of the solid on the side n.x <= d and closes it with the cut faces.
Solid ClipSolid(const Solid& solid, const Plane& plane);
// Removes from the solid the tube of a convex polygon swept along a direction (all in world terms: the polygon's
// corners and the direction are mapped already). Appends the remaining pieces: at most one for each side.
// Each clip adds the corners it clips to work first; when work would pass the budget, stops and returns false.
bool SubtractTube(const Solid& solid, const std::vector<P3>& polygon, P3 direction, std::vector<Solid>& out,
                  size_t& work, size_t budget);
enum class TriangulateResult {
    Done,
    NotSimple,  // fewer than three corners, no area, or no ear left to cut
    TooComplex, // the search for ears would take more steps than the budget
};
// Splits a simple 2D polygon (x, y of the points) into triangles (ear clipping, the ears cut in the order of the
// corners). Each corner looked at and each corner tested against an ear is a step; a polygon that needs more
// than `budget` steps is given up (a polygon of n corners, r of them not convex, takes up to about n * r).
TriangulateResult Triangulate(const std::vector<P3>& polygon, std::vector<std::array<P3, 3>>& triangles,
                              size_t budget);
// Joins counter-clockwise triangles, in their order, into convex polygons: each triangle that shares a side with
// the polygon before it and keeps it convex joins it. A convex polygon's triangles make one polygon.
std::vector<std::vector<P3>> ConvexParts(const std::vector<std::array<P3, 3>>& triangles);
// Area vector of a loop (Newell).
P3 LoopAreaVector(const Loop& loop);
double SolidVolume(const Solid& solid);
Body3D ToBody(const Solid& solid);

} // namespace host::script
