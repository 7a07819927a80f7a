// Whether what the host's 3D window shows is a complete picture of the elements that the options say must be
// saved: only then may an export take the element bodies from the 3D window's model.
#pragma once

#include "foundation/CXPagedArray.h"

#include <cstdint>

namespace exportrun {

// Problem codes of the check and of its report.
inline constexpr int32_t kProblemZonesVisible = 0;
inline constexpr int32_t kProblemCutPlane = 1;
inline constexpr int32_t kProblemMarquee = 2;
inline constexpr int32_t kProblemSelection = 3;

struct Window3DProblems {
    CXPagedArray<int32_t> problems;
    CXPagedArray<int32_t> stories;  // story indices that hold saved elements the window does not show
    CXPagedArray<int32_t> layers;   // hidden layers that hold saved elements
    CXPagedArray<int32_t> types;    // element types with saved elements that the window does not show
    bool Empty() const;
};

// False when a host request failed or the save scope is outside 1..5 (no report then); true when the check
// ran, with suitable true exactly when it found nothing. Reports what it found.
bool Check3DWindowForExport(bool* suitable, Window3DProblems* found = nullptr);
// The report block in the report window; nothing when every list is empty.
void Report3DWindowProblems(const Window3DProblems& problems);

} // namespace exportrun
