// Triangulation of a point set in plan that keeps fixed edges, written as faces of a brep loop list.
//
// Notation: edges are two parallel lists of vertex indices (from, to); an edge is entered in both
// directions; a removed edge holds -1 in both lists. The method keeps an n x n distance table and tests every
// pair against every edge, so its memory grows with n^2 and its time with n^3: sets of more than
// kMaxTriangulatedPoints points, and sets with a coordinate that is not a finite number, are refused (false,
// nothing appended).
#pragma once

#include "geometry/PolygonMeasures.h"

namespace geo {

int32_t FindEdgeInLoops(const IndexList& from, const IndexList& to, int32_t a, int32_t b);
bool IntersectLoopWithSegment(const PointList& points, const IndexList& from, const IndexList& to, int32_t a,
                              int32_t b);
bool TriangulatePointSet(const PointList& points, IndexList& loops, IndexList& faceStarts, IndexList& bodyEnds,
                         IndexList& from, IndexList& to);

} // namespace geo
