// Host meshes from contours: the terrain reader's point table and index lists turned into the mesh memo of a
// host mesh record; and the planar transform of a placed library-part object.
//
// Index lists (indices into the points; host units):
//   contours:        the first run of non-negative indices is the outline; -1 ends a polyline whose further loops
//                    (up to the next entry below -1) belong to the same face and are skipped, -2 ends a face,
//                    -3 ends the list;
//   levelLineStarts: with more than one entry, entry 1 is the position in contours where the level lines begin;
//   singlePoints:    single level points; a negative entry closes a level-line group;
//   levelLineCounts: its length is the number of level lines the single points make.
//
// The mesh memo written: coordinate 0 a placeholder (0, 0) at level 0; coordinates 1 to n + 1 the outline of n
// points in reverse order, closed (1 and n + 1 are outline point 0, k is outline point n - k + 1), each with its
// z as level; ends 0 and n + 1; the level points (single points first, then those of the level lines), and for
// each level line the number of level points written up to its end.
#pragma once

#include "geometry/PolygonMeasures.h"
#include "geometry/Transforms.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace site {

// Fills the mesh memo and description of record i (already a mesh record with its description prepared) and
// copies them into the host mesh; false when the outline has fewer than 3 points (with a report line), an index
// lies outside the points, or a memo handle is missing. unusedList is not read.
bool BuildHostMesh(ElemTable& table, RecordIndex i, const geo::PointList& points, const geo::IndexList& contours,
                   const geo::IndexList& levelLineStarts, const geo::IndexList& unusedList,
                   const geo::IndexList& singlePoints, const geo::IndexList& levelLineCounts);

// The planar transform of an object or lamp record from its position, level and angle; true when the element
// could be fetched and is one. The transform is the identity otherwise.
bool GetObjectPlanarTransform(ElemTable& table, RecordIndex i, geo::TranMat34& transform);

} // namespace site
