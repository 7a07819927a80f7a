// Names, codes and tolerances of the usable-area tools. Lengths in metres, angles in radians.
#pragma once

#include <cstdint>

namespace usable {

// The layer of the usable-area zones and the zone-stamp parameters the tools read and write.
inline constexpr const char* kLayerName = "GSA_USABLE_AREA";
inline constexpr const char* kRoomNumber = "ROOM_NUMBER";
inline constexpr const char* kRoomName = "ROOM_NAME";
inline constexpr const char* kRoomNetArea = "ROOM_NET_AREA";
inline constexpr const char* kUsableArea = "gsa_usable_space_area";
inline constexpr const char* kRentableArea = "gsa_rentable_space_area";
inline constexpr const char* kAreaUnitParam = "gsa_area_unit";
inline constexpr const char* kCategoryParam = "gsa_cat_ANSI_BOMA";

// Host element types the tools meet.
inline constexpr int32_t kTypeWall = 1;
inline constexpr int32_t kTypeColumn = 2;
inline constexpr int32_t kTypeWindow = 4;
inline constexpr int32_t kTypeZone = 17;

// Bounding kinds of a contour segment.
inline constexpr int32_t kBoundNone = 0;
inline constexpr int32_t kBoundWall = 1;
inline constexpr int32_t kBoundZone = 17;

// Order-list markers: the end of a contour, the end of the list.
inline constexpr int32_t kEndContour = -1;
inline constexpr int32_t kEndList = -2;

// Wall kinds as the wall geometry reports them.
inline constexpr int32_t kWallStraight = 1;
inline constexpr int32_t kWallCurved = 2;

inline constexpr double kTolerance = 0.00001;        // points, lengths and angles that count as equal or zero
inline constexpr double kJoinGap = 0.001;            // segment ends closer than this already meet
inline constexpr double kMinEdge = 0.001;            // shortest edge matched geometrically against walls
inline constexpr double kWallReach = 0.1;            // a wall's reference line may lie this far beyond its thickness
inline constexpr double kColumnTouch = 0.001;        // a segment end this close to a column's outline lies on it
inline constexpr double kSameCentre = 0.1;           // arc centres closer than this are the same
inline constexpr double kSharedEdgeDistance = 0.1;   // two zones' edges closer than this run along each other
inline constexpr double kMinNicheDepth = 0.1;        // shallower door and window niches are left out
inline constexpr double kOwnZoneOverlap = 0.001;     // plan area (m2) a usable-area zone must share with its source zone

// Area units: the class the host's preference answers, the unit name and the factor from square metres.
inline constexpr double kSquareFeetPerSquareMetre = 3.2808398950131 * 3.2808398950131;
inline constexpr double kSquareInchesPerSquareMetre = 39.370078740157 * 39.370078740157;

// Message entries of list 134 (names) and 132 (warnings).
inline constexpr int32_t kTitleGeneration = 4;
inline constexpr int32_t kTitleRecalculation = 5;
inline constexpr int32_t kTitleListing = 6;
inline constexpr int32_t kTitleDeletion = 7;
inline constexpr int32_t kPhaseText = 8;
inline constexpr int32_t kAskDelete = 9;
inline constexpr int32_t kAskRecalculate = 10;
inline constexpr int32_t kAskGenerate = 11;
inline constexpr int32_t kDialogCount = 12;
inline constexpr int32_t kWarnZoneNotFound = 54;
inline constexpr int32_t kWarnAlreadyCalculated = 55;
inline constexpr int32_t kWarnCannotUpdate = 56;
inline constexpr int32_t kWarnNoSelection = 57;

// The command's dialog and its items.
inline constexpr int32_t kDialogId = 32664;
inline constexpr int32_t kItemOk = 1;
inline constexpr int32_t kItemCancel = 2;
inline constexpr int32_t kItemCountText = 3;
inline constexpr int32_t kItemListing = 5;
inline constexpr int32_t kItemGeneration = 6;
inline constexpr int32_t kItemRecalculation = 7;
inline constexpr int32_t kItemDeletion = 8;

inline constexpr int32_t kGenerationPhases = 8;

} // namespace usable
