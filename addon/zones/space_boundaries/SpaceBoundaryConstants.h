// Limits of the space-boundary geometry and passes, with their meaning. Lengths in metres, angles in radians.
#pragma once

#include <cstdint>

namespace spacebound {

// Angle limit of the face comparisons: pi/16, kept within [-pi/2, pi/2].
inline constexpr double kDefaultAngle = 0.19634954084936207;
inline constexpr double kHalfPi = 1.5707963267948966;
// Distance limits of a geometry made without explicit limits.
inline constexpr double kDefaultDistance = 0.00002;
// Smallest distance limit a geometry keeps.
inline constexpr double kMinDistance = 0.00001;
// Limits of a geometry before its limits are set.
inline constexpr double kUnsetAngle = 0.0;
// Faces per page of a face list: a geometry or a split has a handful of faces, and every face of a page is
// built (with its own point and index lists) when the page is.
inline constexpr int32_t kPiecePageSize = 4;   // pieces of one face operation made together (one page)
// Points per page of a geometry's plan outline.
inline constexpr int32_t kOutlinePageSize = 8;
// Boundary records per page: one a face, and a zone has a dozen or so faces after its splits.
inline constexpr int32_t kRecordPageSize = 16;

// Host element types met by the passes.
inline constexpr int32_t kTypeWall = 1;
inline constexpr int32_t kTypeColumn = 2;
inline constexpr int32_t kTypeBeam = 3;
inline constexpr int32_t kTypeObject = 6;
inline constexpr int32_t kTypeSlab = 8;
inline constexpr int32_t kTypeRoof = 9;
inline constexpr int32_t kTypeZone = 17;

// Boundary record states: not decided yet, and internal (the face lies against another zone or element).
inline constexpr int32_t kStateUndecided = 2;
inline constexpr int32_t kStateInternal = 0;

// Spare elements every container of the passes is made with.
inline constexpr int32_t kContainerSpares = 3;

} // namespace spacebound

namespace spacebound {

// Comparison counters: largest number of face pairs of one split / of one pairing of two zones.
inline constexpr int32_t kMaxSplitComparisons = 9999;
inline constexpr int32_t kMaxPairComparisons = 10000;
// cos(pi/16): angle test of the face pairing.
inline constexpr double kPairCosine = 0.9807852804032304;
// Unlimited distance of the face pairing (largest float).
inline constexpr double kUnlimitedDistance = 3.4028234663852886e38;
// Smallest area (m2) of a covered part or remainder that counts in the face pairing.
inline constexpr double kPairMinArea = 0.001;
// Reach of walls just above or below a slab face; largest width of a wall end face.
inline constexpr double kWallReach = 0.5;
// Widening (m) of the test that tells which zones are near enough to each other to be compared face by face.
inline constexpr double kNearZoneSlack = 0.001;
// Largest uncovered area (m2) that still lets a slab face count as covered by a wall.
inline constexpr double kSlabUncoveredArea = 0.25;
// Area-to-perimeter ratio below which a face counts as narrow.
inline constexpr double kNarrowRatio = 0.4;
// Horizontality, parallelism and coplanarity tests of the slab and wall steps; smallest kept piece area.
inline constexpr double kFlatTolerance = 0.00001;

} // namespace spacebound

namespace spacebound {

// Widening of a curved wall's opening box along the wall (its width times this).
inline constexpr double kArcOpeningWidthFactor = 1.1;
// Radius tolerance of the faces matched to a curved wall's arc / of the arcs two curved zones share.
inline constexpr double kWallArcRadiusTolerance = 0.1;
inline constexpr double kZoneArcRadiusTolerance = 1.0;
// Tolerance between spaces in the options is given in millimetres; the passes work in metres.
inline constexpr double kMillimetresPerMetre = 1000.0;
// The exporter's distance limits and angle of the collect pass; the export writes every boundary relation with
// this name.
inline constexpr double kCollectDistance = 0.01;
inline constexpr const char* kBoundaryName = "Second Level";

} // namespace spacebound
