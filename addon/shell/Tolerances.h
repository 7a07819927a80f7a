// The numeric tolerances and limits of the add-on shell's element records, stories and placements, with their
// meaning (lengths in metres, angles in radians).
#pragma once

namespace shell {

// Lengths, axis components, sines and cosines closer than this to 0 count as zero in placements and host edits.
inline constexpr double kZeroLength = 0.00001;
// Angles up to this beyond +-pi stay as they are: only larger ones are wrapped into the circle.
inline constexpr double kAngleSlack = 0.00001;
// A wall whose arc angle is smaller than this in size is straight.
inline constexpr double kArcZero = 1e-12;
// Story levels, and the elevations of the project's IFC storeys, within this of each other are one story.
inline constexpr double kStoryLevelTolerance = 0.00001;
// An imported story lands on an existing story (renamed, made current) whose level differs by less than this:
// rounding noise only.
inline constexpr double kSameStoryLevel = 1e-12;
// Two host values closer than this are equal (NearlyEqual).
inline constexpr double kNearlyEqual = 1e-12;

// Limit: walls, slabs and roofs thinner than this are stored this thick.
inline constexpr double kMinThickness = 0.00001;

} // namespace shell
