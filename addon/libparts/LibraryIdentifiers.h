// The identifiers of the host library's own parts that the conversion recognises: the standard parts with the
// object kind each stands for, the two corner-window subtypes, and the grid-marker and structural-grid parts
// with their types. A library identifier is the part's main GUID in braces, "-", and its revision GUID in
// braces, all zeros, in upper-case hexadecimal.
#pragma once

#include <cstdint>

namespace libparts {

struct StandardPartEntry {
    const char* unId;
    int32_t kind; // the object kind of the classification
};

// Searched in order; a part that appears twice (a beam profile part, later as a plain beam) matches first.
inline constexpr int32_t kStandardPartCount = 101;
extern const StandardPartEntry kStandardParts[kStandardPartCount];

// Windows whose part derives from one of these are corner windows.
extern const char* const kCornerWindowSubtypes[2];

// Grid markers (one object per grid line) and structural grids: the standard parts, by identifier and by
// name, and the types they derive from.
extern const char* const kGridMarkerPartUnId;
extern const char* const kGridMarkerPartName;
extern const char* const kGridMarkerTypeUnId;
extern const char* const kStructuralGridPartUnId;
extern const char* const kStructuralGridPartName;
extern const char* const kStructuralGridTypeUnId;

} // namespace libparts
