// The limits and codes of the IFC side of the geometry: how deep file data is followed before it counts as a
// loop, and the message numbers the readers report with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace geo {

// Recursion bounds over file data; a deeper chain is cut (and reported where noted), never followed further.
inline constexpr int32_t kMaxObjectPlacementDepth = 100; // PlacementRelTo levels below the first (reported)
inline constexpr int32_t kMaxStyledItemDepth = 20;       // IfcStyledItem unwrapped to its Item at most so often
inline constexpr int32_t kMaxCurveDepth = 20;            // composite curves nested within each other
inline constexpr int32_t kMaxClippingDepth = 200;        // IfcBooleanClippingResult chain of one extrusion (reported)
inline constexpr int32_t kMaxMappedItemDepth = 20;       // mapped representations mapping further items (reported)

// Scale factors of transformation operators outside [min, max] are replaced by 1.
inline constexpr double kMinOperatorScale = 0.00001;
inline constexpr double kMaxOperatorScale = 1000000.0;

// A unit factor equals an SI prefix factor when they differ by less than this.
inline constexpr double kPrefixEqualTolerance = 1e-12;

// A trimmed ellipse becomes a chain of this many chords.
inline constexpr int32_t kEllipseChords = 64;
// Parameters of a full circle differ by 2 pi within this.
inline constexpr double kFullCircleEps = 0.00001;

// Roof sweeps: a contour's sweep counts as along the roof normal or upright within this (unit vectors' cross
// product); every edge of a sweep so taken stands at a right angle to its reference in the host's table.
inline constexpr double kRoofSweepTolerance = 0.00001;
inline constexpr double kRoofEdgeAngle = 1.5707963267948966; // pi / 2

// A closed shell whose long edges are split at the corners of the faces across them tests at most this many
// (edge, vertex) pairs; past it the shell is left as the file wrote it.
inline constexpr int64_t kMaxEdgeSplitTests = 20000000;

// The ObjectType of an opening element that marks a recess (compared without regard to letter case).
inline constexpr const char* kRecessObjectType = "Recess";

// Host metres: an opening of a slab whose ends fall short of the slab's faces by no more than this still goes
// through the slab (the rounding of a file's lengths); one that stops farther inside is no hole of the slab.
inline constexpr double kOpeningThroughTolerance = 0.001;

// A report line names at most this many points of a geometric set whose coordinates are not finite.
inline constexpr size_t kMaxNotFinitePointsNamed = 10;

// Message numbers: the error list (131) and the warning list (132).
inline constexpr int32_t kErrNullVector = 5;              // "NULL Parameter passed to vector!"
inline constexpr int32_t kErrAllocation = 14;             // "Allocation failed, probably memory full!"
inline constexpr int32_t kErrPlacementToLocalPlace = 65;  // "PlacementToLocalPlace failed!"
inline constexpr int32_t kErrShortPolyline = 66;          // "Less than two points for a polyline! InstNum : #%d"
inline constexpr int32_t kErrNotElementarySurface = 68;   // half-space base surface is not elementary
inline constexpr int32_t kErrBoxedHalfSpace = 69;         // boxed half-space read as its plane
inline constexpr int32_t kWarnInnerFaceDirection = 48;    // "Invalid direction of Inner Face, InstNum:#%d"
inline constexpr int32_t kWarnNotManifold = 49;           // "Geometry Representation Item is not MANIFOLD 2, ..."

} // namespace geo
