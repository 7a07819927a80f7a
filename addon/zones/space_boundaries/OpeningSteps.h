// The windows and doors of a wall in the boundary pass: each opening becomes a small geometry of two faces on
// the wall's axis plane (facing both sides of the wall), and a zone's unassigned faces are split by it before
// the zone is split by the wall, so the opening's part of the zone's surface is bounded by the window or door.
//
// Notation: l is the wall's horizontal normal at the opening (to the left of a straight wall's direction h),
// p and q the normals of the opening's two faces (opposite for a wall of one thickness, slanted for a
// trapezoidal wall), s the opening's base point on the wall's axis at the sill, F its centre.
#pragma once

#include "geometry/CXBrep.h"
#include "geometry/Transforms.h"
#include "zones/space_boundaries/BoundarySteps.h"
#include "zones/space_boundaries/SpaceBoundaryHost.h"

#include <vector>

namespace spacebound {

// The two faces of one opening into opening's body, from the opening's centre position along the wall, sill,
// width and height. Outputs: the distance allowance (half the wall's thickness at the opening plus the arc's
// sagitta), the angle allowance (half the opening's arc angle), and the box of the opening (placement at its
// centre with X along the wall, and size). False when the wall has no length (or a curved wall a negative arc)
// or the faces cannot be added.
bool BuildOpeningFaces(CXSpaceRelGeom& wallGeometry, const CXWallData& wall, double centrePosition, double sill,
                       double width, double height, CXSpaceRelGeom& opening, double* distanceAllowance,
                       double* angleAllowance, geo::LocalTran* placement, Vec3* size);

// Two rectangles of width x height standing on s, one facing p and one facing q.
bool AddOpeningRectangles(const Vec3& s, const Vec3& p, double width, double height, const Vec3& q,
                          geo::CXBrep* body);

// The fitted outline (2D points in the opening's plane, x along the wall, y up) as one face facing p and one
// facing q, both centred at F. False for two or fewer points, a closed outline of fewer than four, or a normal
// that is not horizontal.
bool AddOpeningOutlineFaces(const geo::PointList& outline, const Vec3& l, const Vec3& F, const Vec3& p,
                            const Vec3& q, geo::CXBrep* body);

// Empties every face of the zone's bodies other than body 0 that reach into the box (centred at the
// placement's origin, of the given size), when at least two faces lie inside it.
void ClearBodiesInBox(CXSpaceRelGeom& zone, const geo::LocalTran& placement, const Vec3& size);

// Splits the zone's unassigned faces by each window and door of the wall. False when the wall's openings are
// incomplete (a record that could not be prepared); true when all were processed.
bool CutWallOpenings(CXSpaceRelGeom& zone, CXSpaceRelGeom& wallGeometry, const CXWallOpenings& wall,
                     CXBoundaryReport* report);

// One window or door of a wall made ready for the zones' splits: its geometry with its faces built, its
// allowances and its box, as BuildOpeningFaces answers them. They depend on the wall alone, so the zones on both
// sides of a wall split by the same openings.
struct CXPreparedOpening {
    CXSpaceRelGeom geometry{kDefaultAngle, kDefaultDistance, kDefaultDistance};
    CXElemRef element;
    double distanceAllowance = 0.0;
    double angleAllowance = 0.0;
    geo::LocalTran placement;
    Vec3 size;
};

struct CXPreparedOpenings {
    std::vector<CXPreparedOpening> openings;   // those BuildOpeningFaces made, in the wall's order
    bool complete = false;                     // as CXWallOpenings::complete
};

// Builds the wall's openings once for every zone that lists the wall (those BuildOpeningFaces refuses are left
// out, as CutWallOpenings passes them over).
void PrepareWallOpenings(CXSpaceRelGeom& wallGeometry, const CXWallOpenings& wall, CXPreparedOpenings& out);

// CutWallOpenings with the openings prepared: the same splits of the zone. A face of an opening not known to be
// sound has its cached checks forgotten first, so that a corrupt face is reported for every zone, as with faces
// built anew.
bool CutPreparedOpenings(CXSpaceRelGeom& zone, CXPreparedOpenings& prepared, CXBoundaryReport* report);

// Forgets the cached checks of the geometry's built faces that are not known to be sound: for faces kept from
// one split to another that should answer (and report) as faces built anew.
void ForgetUnsoundFaceChecks(CXSpaceRelGeom& geometry);

} // namespace spacebound
