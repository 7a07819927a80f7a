// The side faces of a host roof made from an extrusion: how each contour of the extrusion is swept against the
// roof plane, and the roof's per-edge table that carries it to the host.
//
// Notation: the roof plane has the unit normal N (pointing up); a contour (the outer one or a hole) is swept
// along its own vector S (host coordinates). The host gives every edge of a polygonal roof one of the kinds
// below; a plain roof sweeps every edge along N. An edge's side face is what the host rebuilds from its kind,
// and one sweep per contour is what it hands back on export, so only sweeps along N or along Z are taken: an
// oblique sweep would give every edge of the contour its own direction, which no roof hands back.
#pragma once

#include "math/Vec3.h"

#include <cstdint>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {

// Host edge kinds of a roof contour (the values of the roof's edge-angle items).
enum class RoofSweep : int32_t {
    Vertical = 0,      // the side faces stand upright
    Perpendicular = 1, // the side faces stand square to the roof plane
};

// The kind of a contour swept along sweep under the plane of unit normal planeNormal; false when the sweep is
// neither along the normal nor upright (within kRoofSweepTolerance of either, in either sense).
bool ClassifyRoofSweep(const Vec3& sweep, const Vec3& planeNormal, RoofSweep& kind);

// Fills the edge-angle table of roof record i from its polygon memo (written before): item 0 empty, then one
// item per polygon point, each edge of contour k (numbered by its first point) of kind kinds[k] with the
// angle pi/2. False when the record holds no polygon or kinds does not have one entry per contour.
bool WriteRoofEdgeAngles(ElemTable& table, RecordIndex record, const std::vector<RoofSweep>& kinds);

} // namespace geo
