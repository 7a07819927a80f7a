// The plan outline of a boundary representation: the region a body covers seen from above, with its lowest and
// highest levels, as a zone is made of a space whose body is a faceted brep or a surface model.
//
// Notation: the brep's faces are those of CXBrep (outer loop, inner loops after -1, -2 after a face). A face is
// horizontal when all its vertices lie within kPlanOutlineTolerance of one level. The floor is the set of the
// horizontal faces at the body's lowest level; when it holds no face of any area, the faces that look down (or,
// when none does, those that look up) stand for the body's plan projection. The chosen faces are turned to run
// counter-clockwise seen from above, their vertices merged by plan position, their edges split where a vertex of
// another face lies on them, and every edge met both ways cancelled: what is left are the boundary's loops.
//
// Guarantees: the outer loop runs counter-clockwise, each hole clockwise, every point at the body's lowest level,
// no point repeated and no three consecutive points on one line. When the boundary has several outer loops, the
// largest is the outline and the holes inside it are its holes; the others are counted in `droppedParts`.
// Not guaranteed: an outline of faces that overlap in plan (reported as such), or of bodies that are not monotone
// in height (the projection then shows the faces that look down only).
#pragma once

#include "geometry/CXBrep.h"

#include <cstdint>
#include <vector>

namespace geo {

// Why no outline was found.
enum class PlanOutlineFault : int32_t {
    None = 0,
    NoFaces,         // the brep holds no face of any area
    NoHeight,        // its lowest and highest levels coincide
    TooManyVertices, // more than kMaxPlanOutlineVertices vertices in the chosen faces
    NoPlanArea,      // every face stands upright: nothing covers an area in plan
    Overlapping,     // faces of the same side overlap in plan, so no boundary can be traced
    OpenBoundary,    // the boundary edges do not close into loops
    NoOuterLoop,     // the loops left enclose no area
};

struct PlanOutline {
    std::vector<Vec3> outer;              // counter-clockwise, not closed (its first point is not repeated)
    std::vector<std::vector<Vec3>> holes; // clockwise, not closed
    double bottom = 0;                    // the lowest level of the brep's faces
    double top = 0;                       // the highest
    bool fromFloor = false;               // true: the floor's outline; false: the projection's
    int32_t droppedParts = 0;             // outer loops besides the largest, left out
    PlanOutlineFault fault = PlanOutlineFault::None;
};

// The outline of the brep's faces (all bodies together); true when one was found (out.fault None), else
// out.fault says why and out's loops are empty.
bool FindPlanOutline(const CXBrep& brep, PlanOutline& out);

// A short text of a fault, for report lines ("its faces overlap in plan").
const char* PlanOutlineFaultText(PlanOutlineFault fault);

} // namespace geo
