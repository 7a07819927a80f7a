// Tolerances, limits and codes of the wall, opening, door and window converters, each with its meaning.
#pragma once

#include <cstdint>

namespace walls {

inline constexpr double kGeomTolerance = 0.00001;   // geometric decisions: zero lengths, points on lines, sizes
inline constexpr double kArcAngleZero = 1e-12;      // a host wall whose arc angle is below this is straight
inline constexpr double kFaceTolerance = 1e-6;      // a corner of the host's outline of a wall lies on its face (m)
inline constexpr double kEndCutAlongWall = 1e-3;    // sine of the angle below which an end's cut line runs along the wall
inline constexpr double kEndCutClearance = 1e-6;    // metres a trimmed end of a section wall stays short of its other end
inline constexpr double kEndSweepMargin = 1e-3;     // metres a section's sweep reaches past the cut plane of a trimmed end
inline constexpr double kEndBoundMargin = 0.01;     // metres the plan box of a curved wall's end cut reaches past its cut
inline constexpr int32_t kEndBoundSamples = 16;     // turns sampled for the plan box of a curved wall's end cut
inline constexpr double kFacesAgreement = 1e-4;    // import: openings agree on the faces of their wall (m)
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kHalfPi = 1.5707963267948966; // the default side angle of a wall (vertical)
inline constexpr double kMinLiningValue = 1e-5;     // lining, panel and frame lengths are written at least this
inline constexpr double kMaxGapToClose = 1.0;       // import: a wall end moves onto its partner up to this (m)
inline constexpr double kJoinGapTolerance = 0.001;  // import: an end this near its partner's body reaches it (m)
inline constexpr double kJoinedPlanAreaTolerance = 0.005; // import: a joined wall's plan area within this share of the file's
inline constexpr int32_t kMaxParams = 1000;         // host parameters read from one part
inline constexpr int32_t kIfcSectionChars = 199;    // the IFC type section read from a library part

// Host element types the converters meet.
inline constexpr int32_t kTypeWall = 1;
inline constexpr int32_t kTypeWindow = 4;
inline constexpr int32_t kTypeDoor = 5;
inline constexpr int32_t kTypeObject = 6;

// Host parameter types.
inline constexpr int32_t kParamInteger = 1;
inline constexpr int32_t kParamLength = 2;
inline constexpr int32_t kParamReal = 4;
inline constexpr int32_t kParamText = 12;
inline constexpr int32_t kParamBoolean = 13;

// Profile flags of a host wall: any bit set gives the wall a section profile; these two make it slanted.
inline constexpr int16_t kProfileCustomSection = 1;  // with profile index 0: drawn from its own section polygons
inline constexpr int32_t kProfileSlantedAlike = 2;  // both faces lean by the first side angle
inline constexpr int32_t kProfileSlantedApart = 4;  // each face leans by its own side angle
inline constexpr double kMinSlantAngle = kPi / 6;       // a smaller first side angle builds no slanted section
inline constexpr double kMaxSlantAngle = 11 * kPi / 6;  // a larger second side angle builds none either

// Object kind of a window part that is written as a wall of its own, and the kind a window that cannot be
// loaded counts as.
inline constexpr int32_t kKindWallLikeWindow = 19;
inline constexpr int32_t kKindUnloadable = 82;

// Model-tree node types of exported walls, windows and doors.
inline constexpr int32_t kNodeWall = 114;
inline constexpr int32_t kNodeWindow = 117;
inline constexpr int32_t kNodeDoor = 118;

// Exterior state of a wall (Pset_WallCommon.IsExternal, Pset_DoorCommon.IsExterior).
inline constexpr int32_t kInterior = 0;
inline constexpr int32_t kExterior = 1;
inline constexpr int32_t kExteriorUnknown = 2;

// Report items of the add-on's message lists.
inline constexpr int32_t kErrBadWallRadius = 6;        // list 131: "Bad wall radius!"
inline constexpr int32_t kErrOpeningTooWide = 7;       // list 131: "Opening width too large!"
inline constexpr int32_t kErrDoorWindowParams = 73;    // list 131: door or window parameters unreadable (%u)
inline constexpr int32_t kWarnNotParallel = 25;        // list 132: door/window not parallel with the wall

} // namespace walls
