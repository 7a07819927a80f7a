// Every fixed text, code and tolerance of the export run, with its meaning.
#pragma once

#include <cstdint>

namespace exportrun {

// ---- host element type ids ----
inline constexpr int32_t kTypeWall = 1;
inline constexpr int32_t kTypeColumn = 2;
inline constexpr int32_t kTypeBeam = 3;
inline constexpr int32_t kTypeWindow = 4;
inline constexpr int32_t kTypeDoor = 5;
inline constexpr int32_t kTypeObject = 6;
inline constexpr int32_t kTypeLamp = 7;
inline constexpr int32_t kTypeSlab = 8;
inline constexpr int32_t kTypeRoof = 9;
inline constexpr int32_t kTypeMesh = 10;
inline constexpr int32_t kTypeZone = 17;
inline constexpr int32_t kGuidTableStoreys = 51;    // the GlobalId registry's table of the run's storeys

// ---- host results ----
inline constexpr int32_t kRunEndedEarly = int32_t(0x81060003); // the run stopped before writing (cancel, no model)

// ---- owner history and application ----
inline constexpr const char* kApplicationIdentifier = "Quorvane";
inline constexpr const char* kOrganizationDescription = "Halvorsten";
inline constexpr const char* kDeveloperId = "YK";
inline constexpr const char* kDeveloperName = "Halvorsten";
inline constexpr int32_t kHostVersionIndex = 9;     // the host version this add-on is made for (12.0)
inline constexpr const char* kFallbackApplicationName = "QV";
inline constexpr const char* kFallbackApplicationVersion = "4.17";
inline constexpr const char* kDefaultFamilyName = "Undefined";
inline constexpr const char* kDefaultOrganizationName = "OrganizationName";

// ---- relation names ----
inline constexpr const char* kProjectContainer = "ProjectContainer";
inline constexpr const char* kProjectContainerDescription = "ProjectContainer for Sites";
inline constexpr const char* kSiteContainer = "SiteContainer";
inline constexpr const char* kSiteContainerDescription = "SiteContainer For Buildings";
inline constexpr const char* kBuildingContainer = "BuildingContainer";
inline constexpr const char* kBuildingContainerDescription = "BuildingContainer for BuildigStories";
inline constexpr const char* kStoreyContainer = "BuildingStoreyContainer";
inline constexpr const char* kStoreyElementsDescription = "BuildingStoreyContainer for Building Elements";
inline constexpr const char* kStoreySpacesDescription = "BuildingStoreyContainer for Spaces";
inline constexpr const char* kSpaceContainer = "SpaceContainer";
inline constexpr const char* kSpaceContainerDescription = "SpaceContainer for Products";

// ---- site ----
inline constexpr int32_t kErrSaveCoordinates = 81; // list 131: the project location could not be read

// ---- units ----
inline constexpr double kUnitEqualTolerance = 1e-12;           // a factor equals a table value
inline constexpr int32_t kWrittenQuantityDigits = 12;          // significant digits of a written area or volume
inline constexpr int32_t kExactPowersOfTen = 22;               // 10^k is an exact double up to this k
inline constexpr double kInchFactor = 39.370078740157;         // inches per metre
inline constexpr double kFeetPerMetre = 3.2808398950131;
inline constexpr double kSquareFootFactor = kFeetPerMetre * kFeetPerMetre;
inline constexpr double kCubicFootFactor = kFeetPerMetre * kFeetPerMetre * kFeetPerMetre;
inline constexpr double kDegreeFactor = 57.29577951308232;     // degrees per radian
inline constexpr double kInchInMetres = 0.0254;
inline constexpr double kSquareFootInSquareMetres = 0.09290304;
inline constexpr double kCubicFootInCubicMetres = 0.028316846592000004;
inline constexpr double kDegreeInRadians = 0.017453292519943295;
inline constexpr double kDefaultLengthFactor = 1000.0;         // millimetres, the factor at load
// A host length is written only when this many times it, in file units, is still finite: the sums and
// differences a conversion makes of a few lengths then stay finite too.
inline constexpr double kWritableLengthHeadroom = 16.0;

// ---- storeys, containment and quantities ----
inline constexpr double kStoreyLevelTolerance = 0.001;         // imported storey levels are kept this far apart (m)
inline constexpr double kLevelChangeReportTolerance = 0.00001; // a smaller move of a level is not reported
inline constexpr double kSpaceTestTolerance = 0.01;            // a tracked element's point lies in a zone within this
inline constexpr double kThicknessTolerance = 0.00001;         // thickness decisions of materials (m)
// Layer-set usages whose thickness and offset agree on this grid are one usage (m): far below the thickness
// tolerance, far above the last digits in which walls measured from their bodies differ.
inline constexpr double kUsageKeyGrid = 1e-9;
inline constexpr double kQuantityTolerance = 0.00001;          // skins and composites thinner than this get no quantity
inline constexpr const char* kQuantityVolume = "NetVolume";
inline constexpr const char* kQuantityFootprint = "NetFootprintArea";
inline constexpr const char* kQuantityDescription = "QTO_CLASSIFICATION";

// ---- materials ----
inline constexpr const char* kReservedNoMaterial = "IFC_NOMATERIAL";
inline constexpr const char* kReservedInvalid = "IFC_INVALID";

// ---- header texts ----
inline constexpr const char* kDefaultDescription = "IFC file generated by Halvorsten.";
inline constexpr const char* kFullApplicationDescription = "Quorvane %4.2f Release %d generated IFC file.";
inline constexpr const char* k3DEngineDescription = "IFC file generated by Quorvane's 3DEngine %4.2f Release  %d.";
inline constexpr int32_t kBuildTextItem = 6;     // fixed string list: "Build Number of the Ifc 2x2 interface: "
inline constexpr int32_t kBuildStampResource = 1000; // TEXT resource: the build stamp
inline constexpr const char* kHeaderAuthor = "Architect";
inline constexpr const char* kHeaderOrganisation = "Building Designer Office";
inline constexpr const char* kHeaderPreprocessor = "PreProc";
inline constexpr const char* kHeaderOriginatingSystem = "Windows";
inline constexpr const char* kHeaderAuthorisation = "The authorising person";

// ---- numbers no file can hold ----
// Rounds of leaving out the elements that use such a number before the write: what another element shares is
// found again through that element in the next round; a model that does not get better stops here and fails.
inline constexpr int kMaxLeaveOutRounds = 16;

} // namespace exportrun
