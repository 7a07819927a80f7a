// Polygon and contour measures: area vectors, normals, areas, centroids, perimeters, planarity and convexity,
// the volume of a face list, circle recognition, arc subdivision and the walkers of a flat index list.
//
// Notation: a point list is a CXPagedArray<Vec3>; an index list holds positions in it, with -1 ending a loop
// before an inner loop of the same face, -2 ending a face and -3 ending a body; loops close implicitly. An
// area vector is the sum of fan cross products: along the normal of the vertex order (right-hand rule) with
// twice the area as its length. A host contour set numbers its points from 1, lists contour ends (entry 0 is
// 0) and repeats each contour's first point as its last.
#pragma once

#include "foundation/CXPagedArray.h"
#include "geometry/GeoVec.h"

#include <cstdint>

namespace geo {

using PointList = CXPagedArray<Vec3>;
using IndexList = CXPagedArray<int32_t>;

bool PointRangeAreaVector(const PointList& points, int32_t a, int32_t n, Vec3& out);
bool LoopAreaVector(const PointList& points, const IndexList& loops, int32_t start, Vec3& out);
bool PolygonNormalAndArea(const PointList& points, Vec3* normal, double* area);
bool LargestFanTriangle(const PointList& points, const Vec3& reference, int32_t* index, int32_t* flag);
double LoopArea(const PointList& points, const IndexList& loops);
double LoopPerimeter(const PointList& points, const IndexList& loops, int32_t start);
bool LoopIsPlanar(const PointList& points, const IndexList& loops, int32_t start, Vec3* areaVector);
bool LoopIsConvex(const PointList& points, const IndexList& loops, int32_t start, const Vec3& normal);
bool PointRangeCentroid(const PointList& points, int32_t a, int32_t n, Vec3* out);
// Arc lists: the sweep of each arc, and the vertex at which it ends (arcEnds); arcStarts bounds the cursor.
bool ContourAreaVector(const PointList& points, const IndexList& ends, const CXPagedArray<double>& sweeps,
                       const IndexList& arcStarts, const IndexList& arcEnds, Vec3* out);
// The signed volume enclosed by the faces (outer and inner loops); for a closed body with outward faces, its
// volume.
double BodyVolume(const PointList& points, const IndexList& loops);
bool RegularPolygonCircle(const PointList& points, Vec3& centre, Vec3& normal, double& radius);
bool LoopCircle(const PointList& points, const IndexList& loops, Vec3& centre, Vec3& normal, double& radius);
bool NextOuterLoop(const IndexList& loops, int32_t& position, IndexList& out);
bool NextBody(const IndexList& loops, IndexList& out, int32_t& position);
bool CollectFaceStarts(const IndexList& loops, IndexList& out);
bool AppendArcPoints(const Vec3& start, const Vec3& end, double sweep, double step, PointList* points,
                     bool withEnds);

} // namespace geo
