// A roof slab given as a boundary representation (faceted breps, or the source of a mapped item): a plate (two
// parallel plane faces at a constant distance joined by side faces) becomes a host roof with its polygon, side
// angles, pivot line, slope, level and thickness; any other body becomes an object with a generated brep part
// tagged "IFCROOFSLAB_ARBITRARY"/"RO". The record's layer is the same on every answer as it was after the
// record became a roof.
//
// Notation: the plate placement has its origin on the pivot edge of the upper face, its axis along the upper
// face's normal and its reference direction along the pivot edge. The roof polygon lists point 0 empty, then
// each contour of the upper face with its first point repeated at its end; the ends list starts with 0.
#pragma once

#include "geometry/PolygonMeasures.h"
#include "geometry/Transforms.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;
class IfcRepresentation_Hnd;

namespace geo {
class CXProduct;
}

namespace libparts {
class IfcRootTypeParams;
}

namespace elements {

// Record i becomes a host roof (true when the plate gave one) or an object with a generated part (true when
// the part was made and placed); false when the body holds no brep, the plate has three contour points or
// fewer, or no part could be made.
bool MakeRoofFromBrep(RecordIndex record, ElemTable& table, const geo::LocalTran& slabTransform,
                      const IfcRepresentation_Hnd& body, const libparts::IfcRootTypeParams* rootParams,
                      const geo::CXProduct& product);

// The end of the pivot line: walking the contour points cyclically from point 0 (count + 2 steps), the point
// after the one equal to start is taken when the unit vector from start to it equals the unit reference
// direction of the plate (coordinates within 1e-12); otherwise the walk goes on. True when one was found (end
// then holds it); end is left as it was otherwise.
bool FindPivotEdgeEnd(const geo::PointList& points, const geo::LocalPlace& plate, const Vec3& start, Vec3& end);

} // namespace elements
