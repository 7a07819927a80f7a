// An imported extrusion given to a host slab or roof, and the polygon memo of either.
//
// A slab takes an extrusion whose profile plane is horizontal and whose sweep goes straight up (both within
// kSlabTolerance of (0, 0, 1)): its plan polygon (outer contour and holes, arcs kept), its top level and its
// thickness. A roof takes a plane sloped more than one degree below the vertical whose contours are each swept
// along its normal or straight up (the outer one along the extrusion, each hole along its own vector): the
// plan polygon of its lower face, the pivot line through the lowest corner of the outer contour along the
// horizontal of that face, the level there, the slope and the thickness across the plane; a roof swept
// wholly along its normal is plain, any other keeps each contour's sweep in its edge table; arcs only on a
// flat roof (an arc of a sloped plane is no arc in plan). Composite profiles, clipped extrusions and contour
// lists whose hole count differs from the count of hole vectors fit neither.
#pragma once

#include "geometry/CurveEvaluator.h"

#include <cstdint>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXExtruded;
}

namespace elements {

// Record i (already set to the host slab or roof type, with its memo) takes the extrusion (contours in host
// coordinates, as read from the file); false when the record is of another type or the extrusion does not fit
// (the record's geometry is then undefined and the caller goes another road).
bool ApplyExtrusionToElement(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex record);

// The polygon memo of record i's slab or roof from contours in plan (x, y; z ignored): point 0 empty, each
// contour closed by repeating its first point, the ends list 0 and then each contour's last index, arcs
// renumbered into the memo. False for an empty list or a contour of fewer than three distinct points, unless
// it has two joined by an arc (a whole circle as two half arcs).
bool WriteHostPolygon(ElemTable& table, RecordIndex record, const std::vector<geo::CurveEvaluator>& contours);

} // namespace elements
