// The numeric tolerances of the foundation's computations, with their meaning.
#pragma once

namespace foundation {

// A formula's divisor closer than this to 0 makes the quotient saturate, and a dividend as close counts as 0
// (CXExpEval::Divide).
inline constexpr double kNearZeroDivisor = 0.00001;

} // namespace foundation
