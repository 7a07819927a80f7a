// The standard steel-section parts of the host library: their names, the profile kind each name fixes and
// where the part lies when it carries no extrusion vector, and the profile outlines built from their sizes.
//
// Sizes (parameters of the part): ws width, ds depth, wt web or wall thickness, ft flange thickness, bs the
// width of a rectangular hollow section. Outlines are centred on their bounding box, turned by prr and moved
// to (ltpx, ltpy); fillet radii are not part of the outline.
#pragma once

#include "libparts/ExtrudedLibPart.h"

#include <cstdint>
#include <map>
#include <string>

namespace libparts {

enum class SteelPlacement : int32_t {
    FirstFamilyBeam,  // lies along its length ZZYZX
    SecondFamilyBeam, // lies along its length A
    Standing,         // columns of both families: stand with the length ZZYZX
};

struct SteelSection {
    const char* name;
    int32_t profileKind; // kProfileI .. kProfileZ, kProfileTSInt (hollow rectangle), kProfileTSUS (tube), kProfileP (circular hollow)
    SteelPlacement placement;
};

inline constexpr int32_t kSteelSectionCount = 50;
extern const SteelSection kSteelSections[kSteelSectionCount];

// The section of that part name (letter case included); null when it is none.
const SteelSection* FindSteelSection(const char* partName);

// The outline and holes of a steel profile from the part's values (by parameter name); false when a size
// the kind needs is missing or not positive, or the walls leave no inside.
bool MakeSteelProfile(int32_t profileKind, const std::map<std::string, double>& values, ExtrudedShape& shape);

} // namespace libparts
