// The geometric tolerances every geometry computation of the add-on shares (lengths in metres, angles in
// radians).
#pragma once

namespace math {

// Coordinates closer than this are equal; vectors shorter than this have no direction.
inline constexpr double kCoordTolerance = 1e-12;
// Geometric decisions: a point on a line, a zero length, planarity.
inline constexpr double kDecisionTolerance = 1e-5;
// Face normals: components below this count as zero.
inline constexpr double kNormalTolerance = 1e-10;
// The smallest central angle an arc may have (single-precision epsilon); below it a segment is straight.
inline constexpr double kMinArcAngle = 1.1920929e-7;

} // namespace math
