// Curved walls and zones in the boundary pass. Their faces are facets of a cylinder, which the plane
// comparisons within pi/16 do not match reliably; they are matched by the arcs of the plan outlines instead:
// a zone face on the cylinder of a curved wall's arc (within the arcs' common angle range) is assigned to the
// wall, its windows and doors cut out of it by angle and height; a zone face on an arc another curved zone
// shares is internal.
//
// Notation: an arc of an outline is kept counter-clockwise as (start, end, sweep > 0, centre); angles are
// measured about the arc's centre from its start.
#pragma once

#include "zones/space_boundaries/BoundarySteps.h"
#include "zones/space_boundaries/SpaceBoundaryHost.h"

#include <functional>
#include <vector>

namespace spacebound {

// Reads a wall with its openings by host index (the host's reader in the export).
using WallReader = std::function<bool(int32_t wallIndex, CXWallOpenings& out)>;

// The faces of self (indices into out when given) that lie on an arc self shares with other: centres within
// 0.00001, radii closer than the radius tolerance, inside the arcs' common angle range. True when the two
// outlines have such a pair of arcs.
bool FindArcFaces(CXSpaceRelGeom& self, const CXSpaceRelGeom& other, std::vector<int32_t>* out,
                  double radiusTolerance, bool skipAssigned, bool skipInternal);

// Cuts the window or door's angular window out of the zone's faces assigned through the curved wall; the cut
// parts go to the opening, the rest stays with the wall. True when a face was cut.
bool CutArcOpening(CXSpaceRelGeom& zone, const CXElemRef& wallRef, const Vec3& start, const Vec3& centre,
                   const CXOpeningData& opening);

// Assigns the zone's faces on the curved wall's arcs to the wall (marked curved), then cuts its openings.
void MatchCurvedWall(CXSpaceRelGeom& zone, const CXSpaceRelGeom& wallGeometry, const CXElemRef& wallRef,
                     const WallReader& readWall);

// Step 3: every curved wall of the zone's list. False for a zone without arcs.
bool MatchCurvedWalls(CXSpaceRelGeom& zone, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                      const CXIndexList& zoneList, const WallReader& readWall);

// Makes internal the zone's faces on arcs it shares with the other curved zone.
bool MarkSharedArcFaces(CXSpaceRelGeom& zone, const CXSpaceRelGeom& other);

// Step 4: every other curved zone whose height range overlaps the zone's. False for a zone without arcs or
// without its own box.
bool MatchCurvedZones(CXSpaceRelGeom& zone, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table);

} // namespace spacebound
