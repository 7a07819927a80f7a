// The codes, names and limits of the space converters.
#pragma once

#include <cstdint>

namespace elements::spaces {

inline constexpr int32_t kElemObject = 6;   // host library-part object (a space object when of the space kind)
inline constexpr int32_t kElemZone = 17;    // host zone

// The layer of the usable-area zones that the zone tools generate; they stay out of the file.
inline constexpr const char* kUsableAreaLayer = "GSA_USABLE_AREA";

// The space object's text parameters, and what a missing one is written as.
inline constexpr const char* kNumberParam = "number";
inline constexpr const char* kNameParam = "name";
inline constexpr const char* kCategoryParam = "category";
inline constexpr const char* kNotDefined = "NotDefined";
inline constexpr const char* kObjectCategoryCode = "0";

// The zone stamp an imported zone's category is made with.
inline constexpr const char* kImportedZoneStamp = "Zone_Stamp_IFC_01";

// The zone's parameters of base level and height.
inline constexpr const char* kBaseLevelParam = "ROOM_BASELEV";
inline constexpr const char* kHeightParam = "ROOM_HEIGHT";

// Error 95 of list 131: a classification reference without code and name (a STEP number format).
inline constexpr int32_t kErrEmptyClassification = 95;

// Labels of list 135 of the contained elements' progress.
inline constexpr int32_t kLabelConversionTitle = 10; // "Conversion from IFC Product"
inline constexpr int32_t kLabelElements = 47;        // "Elements"

// An extrusion becomes a zone only when its sweep is vertical and its profile level within this (host metres).
inline constexpr double kVerticalTolerance = 0.00001;
// The shortest zone height and the least outline area a zone is made with (host metres, square metres).
inline constexpr double kMinZoneHeight = 0.00001;
inline constexpr double kMinZoneArea = 1e-10;
// A zone whose volume differs from its body's by more than this share of it is named in the import's report.
inline constexpr double kZoneVolumeShare = 0.005;
// A zone outline whose area over half its perimeter (its mean width) is not above this has no area: it lies on a
// line or a point, and is no space (host metres; the tolerance of geometric decisions).
inline constexpr double kMinZoneOutlineWidth = 0.00001;

} // namespace elements::spaces
