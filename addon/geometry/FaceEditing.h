// Editing of flat face lists: clean-up of degenerate faces and spikes, triangulation of one face (a fan, or
// ear clipping in the face's plane) and the closed-shell test.
//
// Notation as in PolygonMeasures.h: a face is its outer loop, optionally -1 and inner loops, then -2. The
// functions edit index lists in place (entries removed by shifting the rest down) and never reorder points.
// The triangulations replace the face at the given position, which must be the last face of the list.
#pragma once

#include "geometry/PolygonMeasures.h"

#include <vector>

namespace geo {

bool FaceHasInnerLoop(const IndexList& loops, int32_t position);
bool RemoveDegenerateLoops(const PointList& points, IndexList& loops, int32_t start);
bool RemoveLoopSpikes(const PointList& points, IndexList& loops, int32_t start, IndexList* faceStarts);
bool FanTriangulateFace(IndexList& loops, int32_t position);
bool TriangulateFace(const PointList& points, IndexList& loops, int32_t position, const Vec3& normal);
bool LoopSegmentsCross(const IndexList& loops, const PointList& points, const Vec3& a, const Vec3& b);
bool SegmentMidpointOutsideLoop(const Vec3& a, const Vec3& b, const IndexList& loops, const PointList& points);
bool AllEdgesPaired(const IndexList& loops);
// Replaces the last face, holes included, by triangles of its orientation: the holes are bridged into the
// outer loop and the loop is clipped ear by ear. False (nothing changed) for a loop of fewer than three
// vertices, an index outside the point list, or a face whose loops cross.
bool TriangulateFaceWithHoles(const PointList& points, IndexList& loops, int32_t position, const Vec3& normal);

// Copies between an index list and a vector (the editing works on vectors and writes back).
std::vector<int32_t> ToVector(const IndexList& list);
void FromVector(IndexList& list, const std::vector<int32_t>& values);

} // namespace geo
