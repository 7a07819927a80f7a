// The object kind of a host library-part object or lamp: which IFC entity it stands for. The classification
// (objects/) answers it; the converters of every family and the model tree read it.
#pragma once

#include <cstdint>

namespace elements {

using ObjectKind = int32_t;

namespace kind {
inline constexpr ObjectKind kNone = 0;                 // nothing known: a building-element proxy
inline constexpr ObjectKind kColumnStandard = 1, kColumnAdvanced = 2, kColumnArbitrary = 3;
inline constexpr ObjectKind kBeamStandard = 4, kBeamAdvanced = 5, kBeamArbitrary = 6;
inline constexpr ObjectKind kCoveringStandard = 7, kCoveringAdvanced = 8, kCoveringArbitrary = 9;
inline constexpr ObjectKind kCoveringFirstFurther = 10, kCoveringLastFurther = 13;
inline constexpr ObjectKind kActuator = 14, kSensor = 15;
inline constexpr ObjectKind kRoofSlab = 16, kFloorSlab = 17;
inline constexpr ObjectKind kWall = 18;
inline constexpr ObjectKind kWindowKeptApart = 19;     // a standard window part the wall export keeps apart
inline constexpr ObjectKind kDoor = 20, kDoorEmptyHole = 21, kDoorExported = 22, kDoorOther = 23;
inline constexpr ObjectKind kWindow = 24, kWindowEmptyHole = 25, kWindowExported = 26, kWindowOther = 27,
                            kWindowExported2 = 28;
inline constexpr ObjectKind kFurniture = 29, kFixture = 30, kEquipment = 31;
inline constexpr ObjectKind kDistributionElement = 33, kDiscreteElement = 34, kSystemFurniture = 35;
inline constexpr ObjectKind kRampFlight = 36, kVisualScreen = 37, kStairFlight = 38, kCurtainWall = 39;
inline constexpr ObjectKind kPermeableCovering = 40;
inline constexpr ObjectKind kDistributionControl = 41, kFlowTerminal = 49; // 41..49: the distribution family
inline constexpr ObjectKind kNoCounterpart = 51, kFurnishingElement = 52;
inline constexpr ObjectKind kStair = 53, kRamp = 54, kRailing = 55, kRoof = 56, kOpening = 57;
inline constexpr ObjectKind kFooting = 61, kBuildingElementPart = 69; // 61..69: the structural family
inline constexpr ObjectKind kSpace = 72, kDesignGrid = 73;
inline constexpr ObjectKind kProfileBeam = 75, kProfileColumn = 76;
inline constexpr ObjectKind kStandardMember = 77, kStandardPlate = 78, kStandardFooting = 79, kStandardPile = 80;
inline constexpr ObjectKind kTransportElement = 81;
inline constexpr ObjectKind kLast = 81;
} // namespace kind

} // namespace elements
