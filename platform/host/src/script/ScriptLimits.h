// Limits and tolerances of the script interpreter, each with its meaning.
#pragma once

#include <cstddef>

namespace host::script {

inline constexpr size_t kMaxScriptBytes = 8u << 20;    // a section longer than this is refused
inline constexpr size_t kMaxStatements = 1u << 20;     // statements run per section
inline constexpr int kMaxExpressionDepth = 64;          // nesting of parentheses and unary signs
inline constexpr size_t kMaxTransforms = 4096;          // transformations pushed at once
inline constexpr size_t kMaxPrimitives = 1u << 20;      // VERT, EDGE and PGON lines of one body
inline constexpr int kMaxRows = 1 << 16;                // rows of one EXTRUDE, CUTPOLY or WALLHOLE
inline constexpr size_t kMaxPieces = 4096;              // pieces a body may fall into by polygon cuts
inline constexpr size_t kMaxCuts = 256;                 // cuts open at once
inline constexpr size_t kMaxCutWork = 1u << 17;        // corners that a script's polygon cuts clip in all
inline constexpr int kMaxArcSegments = 720;             // segments of one arc row
inline constexpr size_t kMaxTriangulationSteps = 1u << 24; // corners looked at to split one cut's polygon

inline constexpr double kOnPlane = 1e-9;               // a point this close to a cutting plane lies on it
inline constexpr double kDegenerate = 1e-12;           // shorter vectors and smaller areas count as zero
inline constexpr double kClosePoint = 1e-9;            // contour points this close are one point

} // namespace host::script
