// Face relations of a body given as points and a flat index list (-1 inner loop, -2 face end, -3 body end),
// and the convex hull layers of a point set in plan. A face is represented by the position of its first
// vertex; only outer loops are measured. A face is non-vertical when its area vector is more than 3 degrees
// away from horizontal.
#pragma once

#include "geometry/PolygonMeasures.h"
#include "geometry/Transforms.h"

namespace geo {

bool FaceEdgeAngles(const PointList& points, const IndexList& loops, int32_t face, LocalPlace& place,
                    CXPagedArray<double>& angles);
bool FindOppositeFacePair(const IndexList& loops, const PointList& points, int32_t& first, int32_t& second);
bool FindParallelCapFaces(const PointList& points, const IndexList& loops, int32_t& bottom, int32_t& top,
                          double& distance);
bool ConvexHullLayersXY(const PointList& points, IndexList* rings, IndexList* ringStarts, IndexList* ends,
                        const IndexList& exclusions);

} // namespace geo
