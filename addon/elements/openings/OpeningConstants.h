// Tolerances and codes of the opening import, each with its meaning.
#pragma once

#include <cstdint>

namespace openings {

inline constexpr double kGeomTolerance = 0.00001;   // a horizontal axis shorter than this counts as none (m)
inline constexpr int32_t kTypeObject = 6;           // host element type of the opening objects
inline constexpr const char* kOpeningLayer = "IfcOpening2Hide"; // the hidden layer of the opening objects
inline constexpr const char* kFixedOpeningPart = "Ifc2x2_OpeningExtruded"; // the fixed extruded opening part

} // namespace openings
