// The import run's named numbers: message entries, limits of its walks and the tolerances of its decisions.
#pragma once

#include <cstdint>

namespace import {

// ---- true north ----
inline constexpr double kNorthTolerance = 0.00001; // a north shorter than this is none; two norths differ above it

// ---- message lists (foundation/IFCXString.h) ----
inline constexpr int32_t kErrMoreThanOneProject = 2;        // list 131: "More than one project found in the file!"
inline constexpr int32_t kErrProjectNotFound = 3;           // list 131: "Project is not found in the file!"
inline constexpr int32_t kErrMoreThanOneProjectInModel = 108; // list 131: the same of a data-manager model
inline constexpr int32_t kErrProjectNotFoundInModel = 109;    // list 131: the same of a data-manager model
inline constexpr int32_t kMaxProjectsNamed = 8;             // projects of a file the error line names
inline constexpr int32_t kErrMoreThanOneBaseContainer = 21; // list 131, with the storey's #id
inline constexpr int32_t kErrPsetConfigDisabled = 64;       // list 131: "IFC Property Set configuration disabled!"
inline constexpr int32_t kErrNorthConflict = 83;            // list 131: contexts define different north directions
inline constexpr int32_t kWarnElevationOverridden = 9;      // list 132, with the storey's #id
inline constexpr int32_t kWarnFileNotLoaded = 46;           // list 132: "The IFC file is not loaded!"
inline constexpr int32_t kWarnTwoMaterialRelations = 30;    // list 132, element #id and relation #id
inline constexpr int32_t kWarnLayerSetWithoutName = 35;     // list 132, the set's #id
inline constexpr int32_t kWarnLayerSetRenamed = 36;         // list 132, original and used name
inline constexpr int32_t kWarnLayerSetTooManyLayers = 37;   // list 132, the set's #id
inline constexpr int32_t kLabelConversionTitle = 10;        // list 135: "Conversion from IFC Product"
inline constexpr int32_t kLabelLevelPhase = 12;             // list 135: "Level: %d"
inline constexpr int32_t kLabelBuildingProducts = 125;      // list 135: "Products in the building"
inline constexpr int32_t kNameNoMaterial = 1;               // list 134: "IFC_NOMATERIAL"
inline constexpr int32_t kNameInvalidMaterial = 2;          // list 134: "IFC_INVALID"

// ---- limits ----
// Buildings nested in buildings deeper than this below the imported one contribute no storeys.
inline constexpr int32_t kMaxDecompositionDepth = 3;
inline constexpr int32_t kMaxContainmentDepth = 2;
// Objects visited within one another (the parts of assemblies, curtain walls and other decomposed objects, the
// contents of spaces): an object nested deeper is reported and not imported, nor anything in it.
inline constexpr int32_t kMaxVisitDepth = 64;
// The host element types whose default layer is cached (1 to this, exclusive).
inline constexpr int32_t kLayerTypeLimit = 200;
// The report reads the trace file through a window of this many bytes.
inline constexpr int32_t kReportWindow = 4096;
// A report record holds at most this many stored fields.
inline constexpr int32_t kReportFields = 5;
// ---- reasons the report gives for products that made no host element ----
inline constexpr const char* kAnnotationsLeftOut = "2D annotations are not imported";
inline constexpr const char* kNoConverterForEntity = "the import has no converter for this entity";
inline constexpr const char* kUnreadablePosition = "a point or direction of its place or shape could not be read";
// The file-name buffers of the update command (512 bytes, as the file dialog takes them).
inline constexpr int32_t kUpdatePathBuffer = 512;

// ---- progress ----
// The phases of the steps before the elements.
inline constexpr const char* kPhaseCollecting = "Collecting the objects";
// The steps of a phase that follows a pass of the data manager or the binding by percent.
inline constexpr int32_t kPercentSteps = 100;
inline constexpr const char* kPhaseGlobalIds = "Checking the GlobalIds"; // one step per percent of the roots
inline constexpr int32_t kGlobalIdSteps = 100;
inline constexpr const char* kPhaseBuildTree = "Building the model tree";

inline constexpr const char* kPhaseStoreTree = "Storing the model tree";
inline constexpr const char* kPhaseStories = "Stories";
// The phases of the steps after the elements.
inline constexpr const char* kPhaseGroups = "Groups";
inline constexpr const char* kPhaseTreeObjects = "Ramps, roofs, stairs, zones and groups";
inline constexpr int32_t kTreeObjectSteps = 600; // a hundred steps for each of its six kinds
inline constexpr const char* kPhaseWallConnections = "Wall connections";
inline constexpr const char* kPhaseCoverings = "Coverings";
// The steps of the wall connections' and the coverings' phases: a hundred collecting, a hundred going through.
inline constexpr int32_t kRelationSteps = 200;
// The coverings' phase has a third hundred: letting go of the placements' levels kept since the elements.
inline constexpr int32_t kCoveringSteps = 300;
inline constexpr const char* kPhasePropertySets = "Property sets";
inline constexpr const char* kPhaseReport = "Import report";
inline constexpr int32_t kReportPartSteps = 100; // the steps of each of the four parts of the report's phase
inline constexpr const char* kPhaseTree = "Model tree";
inline constexpr const char* kPhaseReleaseTree = "Letting go of the model tree";
inline constexpr const char* kPhaseReleaseTables = "Letting go of the run's tables";
inline constexpr int32_t kReleaseTableSteps = 100; // one per percent of the tables' blocks

// ---- tolerances (host metres) ----
// A storey's Elevation and its placement height differ when they are further apart than this.
inline constexpr double kElevationTolerance = 0.00001;
// Thickness comparisons of material layers and composite skins.
inline constexpr double kThicknessTolerance = 0.00001;

// ---- units ----
inline constexpr double kFootInMetres = 0.3048;
inline constexpr double kInchInMetres = 0.0254;
inline constexpr double kDegreeInRadians = 0.017453292519943295;
// A "DEGREE" unit whose value lies further than this from the radians of one degree is mended.
inline constexpr double kDegreeValueTolerance = 0.01;

// ---- host element types (the host's numbering) ----
inline constexpr int32_t kHostWall = 1;
inline constexpr int32_t kHostColumn = 2;
inline constexpr int32_t kHostBeam = 3;
inline constexpr int32_t kHostObject = 6;
inline constexpr int32_t kHostLamp = 7;
inline constexpr int32_t kHostSlab = 8;
inline constexpr int32_t kHostRoof = 9;
inline constexpr int32_t kHostMesh = 10;
inline constexpr int32_t kHostZone = 17;
inline constexpr int32_t kHostLayoutType47 = 47;

} // namespace import
