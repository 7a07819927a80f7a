// The tolerances and limits of the geometry kernel, each with its meaning; lengths in metres, angles in radians.
#pragma once

#include <cstdint>

namespace geo {

inline constexpr double kCoordEps = 1e-12;       // coordinate equality, zero vectors, normalisation
inline constexpr double kGeomEps = 1e-5;         // geometric decisions: coincidence, zero lengths, collinearity
inline constexpr double kFaceNormalEps = 1e-10;  // length of a face's area normal
inline constexpr double kFanTieRatio = 1e-9;     // fan triangles whose sizes differ relatively by less tie
inline constexpr double kAreaVectorEps = 1e-24;  // |x|+|y|+|z| of an area vector that still has a normal
inline constexpr double kMinArcSweep = 1.1920929e-7; // 2^-23: the smallest arc sweep
inline constexpr double kFloatMin = 1.1754944e-38;   // smallest normal float: ties of the outline walk
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kHalfPi = kPi / 2.0;

inline constexpr int32_t kMaxPlacementDepth = 10000; // placement chain levels evaluated before it counts as a cycle

// Planarity of a loop: an edge longer than this whose cosine to the normal exceeds the same value is off-plane.
inline constexpr double kPlanarEdgeLength = 0.1;
inline constexpr double kPlanarEdgeCosine = 0.1;
inline constexpr double kConvexShortEdge = 0.1;  // edges shorter than this are merged in the convexity test
inline constexpr double kRegularEdgeRatio = 0.1; // relative deviation of a regular polygon's edges
inline constexpr double kCircleFitEps = 2e-5;    // distance of a vertex from a fitted circle
inline constexpr double kCapVerticalAngle = 3.0 * kPi / 180.0; // a face within 3 degrees of vertical is vertical

// Loop-list markers of boundary representations.
inline constexpr int32_t kLoopHole = -1;  // ends a loop; an inner loop of the same face follows
inline constexpr int32_t kLoopFace = -2;  // ends a face
inline constexpr int32_t kLoopBody = -3;  // follows the last face of a body

inline constexpr int32_t kMaxOutlineVertices = 200; // top outlines are built for breps of at most this many vertices

// Plan outlines of a body (a space's faces): points within this of one another in plan are one, vertices within
// this of a level lie on it (metres); no outline is traced of more than this many face vertices.
inline constexpr double kPlanOutlineTolerance = 1e-5;
inline constexpr int32_t kMaxPlanOutlineVertices = 20000;

// Side-area tests of a wall: the cosine tolerance of the point variant.
inline constexpr double kSideAreaPointEps = 0.001;

// Opening fitting.
inline constexpr double kOpeningSnap = 0.1;        // how near a covering face must reach the rectangle's sides
inline constexpr double kOpeningMinRadius = 0.1;   // curved walls below this radius keep the plain tolerance
inline constexpr double kOpeningMaxTolerance = 0.3; // upper bound of the curved-wall normal tolerance
inline constexpr double kOpeningCornerFactor = 1.2; // curved-wall tolerance factor of the corner method
inline constexpr double kOpeningSteepEdge = 0.4;   // edges whose unit direction rises more are passed over

// Contours.
inline constexpr double kRayNudge = 2e-5;          // ray-casting shift of an end lying on the ray
inline constexpr double kContourStartX = 0.1;      // the crossing ray starts this far left of both boxes
inline constexpr int32_t kDefaultSegments = 20;    // segment count carried by a new contour
inline constexpr int32_t kScriptCentreStatus = 900; // script polygon row: an arc centre
inline constexpr int32_t kScriptArcStatus = 4000;   // script polygon row: an arc angle in degrees

// Point-set triangulation: the distance table is n x n doubles and every pair of points is tested against
// every edge, so the work grows with n^3 (about 9 s of one core for 800 scattered points); larger sets are
// refused rather than left running for minutes.
inline constexpr int32_t kMaxTriangulatedPoints = 1000;

// Host bodies read into a brep: polygons of one body taken at most.
inline constexpr int32_t kMaxHostPolygons = 1 << 24;

inline constexpr double kFaceBoxGap = 2e-5;        // planar faces: boxes farther apart than this do not overlap
inline constexpr double kFaceApartMargin = 1e-9;   // a box moved into another face's plane by its corners: rounding room
inline constexpr double kFaceVertexMerge = 1e-4;   // face booleans: one vertex, and a point on an edge, within this
inline constexpr int32_t kResultFacePageSize = 4; // face booleans: result faces made together (one page)
inline constexpr int32_t kMaxVertexEdges = 16;     // face booleans: edges that may start at one graph vertex
inline constexpr double kSmoothMaxArea = 0.1;      // face smoothing: a near-collinear vertex spans less area than this
inline constexpr int32_t kSmoothMaxDepth = 11;     // face smoothing: recursion levels before it gives up

} // namespace geo
