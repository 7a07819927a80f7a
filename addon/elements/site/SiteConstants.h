// The codes, texts and tolerances of the site family: the site in both directions, its body and its terrain.
#pragma once

#include <cstdint>

namespace site {

// Host element type ids used by the site.
inline constexpr int32_t kElemObject = 6;
inline constexpr int32_t kElemLamp = 7;
inline constexpr int32_t kElemMesh = 10;

// The site-elements option (0 no site, 1 without geometry, 2 meshes, 3 site objects, 4 both).
inline constexpr int32_t kSiteMeshes = 2;
inline constexpr int32_t kSiteObjects = 3;
inline constexpr int32_t kSiteMeshesAndObjects = 4;
// The site-representation option (1 geometric set, 2 surface based, 3 brep).
inline constexpr int32_t kSiteAsGeometricSet = 1;
inline constexpr int32_t kSiteAsSurface = 2;
inline constexpr int32_t kSiteAsBrep = 3;

// Filter flags of the site candidates.
inline constexpr int32_t kMeshFilterFlags = 0;
inline constexpr int32_t kObjectFilterFlags = 0x20;

inline constexpr double kSiteEps = 1e-5;          // equal points, a project offset that counts (host metres)
inline constexpr int32_t kLibPartNameChars = 255; // library-part names read for the site-part test

// Library parts that stand for a site: the generated site parts ("IFC2X" "SI" + hash, letter case counts)
// and "IFC_SITE" (any letter case).
inline constexpr const char* kGeneratedPartPrefix = "IFC2X";
inline constexpr const char* kSitePartCode = "SI";
inline constexpr const char* kSitePartName = "IFC_SITE";
// The IFC type text of a generated site part.
inline constexpr const char* kSitePartType = "IFCSITE_ARBITRARY";

// Representation identifiers and the description of the site's shape.
inline constexpr const char* kSurveyPointsIdentifier = "SurveyPoints";
inline constexpr const char* kMeshIdentifier = "Mesh";
inline constexpr const char* kBodyIdentifier = "Body";
inline constexpr const char* kFootPrintIdentifier = "FootPrint";
inline constexpr const char* kSiteShapeDescription = "Site";

// Polyline index-list markers of a site geometry.
inline constexpr int32_t kInnerBoundary = -1; // an inner boundary of the outline group follows
inline constexpr int32_t kGroupEnd = -2;      // ends an outline group or a mesh polyline
inline constexpr int32_t kListEnd = -3;       // ends the list

// Messages of the add-on's lists.
inline constexpr int32_t kErrLoadCoordinates = 80;     // list 131, with the site's #id
inline constexpr int32_t kErrOtherCoordinates = 82;    // list 131, with the site's #id
inline constexpr int32_t kWarnIncompleteLocation = 38; // list 132, with the site's #id
inline constexpr int32_t kWarnElevationLost = 39;      // list 132, with the site's #id
inline constexpr int32_t kLabelConversionTitle = 10;   // list 135: "Conversion from IFC Product"
inline constexpr int32_t kLabelElements = 47;          // list 135: "Elements"

// The mesh kind a mesh built from points gets in its description.
inline constexpr int32_t kMeshKindFromPoints = 3;

// The deepest nesting of sites in sites that an import follows.
inline constexpr int32_t kMaxSiteNesting = 16;

} // namespace site
