// Codes, limits and tolerances of library-part generation, each with its meaning.
#pragma once

#include "shell/HostParamTypes.h"  // the parameter type codes of the host

#include <cstdint>

namespace libparts {

// Library-part kinds and the host element type each becomes.
inline constexpr int32_t kKindWindow = 2;
inline constexpr int32_t kKindDoor = 3;
inline constexpr int32_t kKindObject = 4;
inline constexpr int32_t kKindLamp = 5;

inline constexpr int32_t kChunkGrowStep = 3000;     // grow step (and capacity step) of a script chunk
inline constexpr int32_t kLineCapacity = 3000;      // scratch capacity of one script line
inline constexpr int32_t kParamNameChars = 32;      // parameter name characters that reach the host
inline constexpr int32_t kParamDescriptionChars = 256; // description characters that reach the host
inline constexpr int32_t kPartNameChars = 128;      // part name characters that reach the host
inline constexpr int32_t kNameBuffer = 80;          // buffer of a generated part's name, terminator included
inline constexpr int32_t kSafeNameChars = 63;       // a name made from file text is cut to this many characters
inline constexpr int32_t kRefsPerLine = 5;          // PGON references on one script line
inline constexpr int32_t kSampleSlots = 10;         // sample points of a brep part
inline constexpr int32_t kMaxIndexParts = 1 << 20;  // library parts looked at by the index load
inline constexpr int32_t kMaxNameAttempts = 99;     // numbered names tried when a generated name is taken

inline constexpr double kSampleTolerance = 0.00001; // sample points this close agree
inline constexpr double kGeoTolerance = 0.00001;    // geometric decisions (zero lengths, collinearity)
inline constexpr double kMergeTolerance = 1e-12;    // vertices this close are one vertex of a body script
inline constexpr double kDegenerateLength = 1e-12;  // shorter vectors have no direction
inline constexpr double kSnapStep = 0.00001;        // wall-hole corners are snapped to this step
// Reals of two generated scripts this close are one number moved by rounding. Absolute, not relative: the reals
// are coordinates in metres in the part's own system (or fractions of its size) and unit normals, so a relative
// bound would join parts millimetres apart far from the origin; a nanometre stays far above what double
// arithmetic leaves in coordinates up to a million metres (a unit in the last place there is 1.2e-10).
inline constexpr double kScriptRoundingTolerance = 1e-9;
inline constexpr double kRadToDeg = 57.29577951308232;

// Results of Do_LibObjectFromCStr beside the host's own codes.
inline constexpr int32_t kErrNoLib = -3;            // the host refused: a part of that name exists
inline constexpr int32_t kErrTmpLib = -2;
inline constexpr int32_t kErrIllegalKind = -4;      // a kind outside 2 to 5
inline constexpr int32_t kErrNoLibraryFolder = -5;  // no library folder could be found or created

} // namespace libparts
