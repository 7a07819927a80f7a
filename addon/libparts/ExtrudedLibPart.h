// Library parts of extruded solids ("SHAPE_EXTRUDED"): a script in named sections (object and extrusion local
// systems, cut planes, cut polygons, profile placement and shape) whose parameters carry the geometry.
//
// Notation: the object system maps the part's coordinates to the element's (only its rotation is written:
// the element's own placement carries the origin and the turn about z); the extrusion placement (origin,
// axis = local z, reference direction = local x) maps the extrusion's local system into the object system.
// The profile lies in the local xy plane as contour rows (x, y, status): 0 a corner, 900 an arc centre, 4000
// an arc of y degrees around it. Cut planes and cut polygons are given in element coordinates; a cut plane
// removes the side where normal . p > distance, a cut polygon the tube of the polygon along its direction.
#pragma once

#include "geometry/GeoVec.h"
#include "libparts/LibPartScript.h"

#include <cstdint>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;

namespace libparts {

class IfcRootTypeParams;

struct ProfileRow {
    double x = 0, y = 0;
    int32_t status = 0;
};
using ProfileRows = std::vector<ProfileRow>;

struct ExtrusionCutPlane {
    Vec3 normal;
    double distance = 0;
};

struct ExtrusionCutPolygon {
    ProfileRows rows;   // in the element's xy plane (z = 0)
    Vec3 direction;     // zero: the extrusion direction
};

// Profile kinds of an extrusion.
enum ProfileKind : int32_t {
    kProfileNone = 0, kProfileC = 1, kProfileI = 2, kProfileL = 3, kProfileU = 4, kProfileT = 5, kProfileZ = 6,
    kProfileEllipse = 7, kProfileCircle = 8, kProfileHollowCircle = 9, kProfileTrapezium = 10, kProfileRailA = 11,
    kProfileRailF = 12, kProfileRectangle = 13, kProfileHollowRectangle = 14, kProfileTSInt = 15, kProfileTSUS = 16,
    kProfileP = 17, kProfileComposite = 18, kProfileArbitrary = 19,
};

// A profile recognised in the extrusion plane as one of the parametric types of the fixed extruded parts: its
// iProfileType code (0: none), its sizes in the order of the type's size parameters (ProfileTypeSizeNames),
// the centre of gravity where the recogniser gives it, and the profile's position and direction.
struct RecognizedProfile {
    static constexpr int32_t kMaxSizes = 11;
    int32_t profileType = 0;
    double sizes[kMaxSizes] = {};
    double cogx = 0, cogy = 0;
    Vec3 position{};
    Vec3 direction{1, 0, 0};
};

struct ExtrudedShape {
    Vec3 objectX{1, 0, 0}, objectZ{0, 0, 1};                 // object system axes (in element coordinates)
    Vec3 origin{}, axis{0, 0, 1}, refDirection{1, 0, 0};     // extrusion placement in the object system
    Vec3 direction{0, 0, 1};                                  // in the extrusion's local system
    double depth = 0;
    int32_t profileKind = kProfileNone;
    ProfileRows outer;                       // the profile's outline
    std::vector<ProfileRows> holes;          // its inner contours
    std::vector<ProfileRows> subProfiles;    // the parts of a composite profile
    // Sizes of the parametric kinds: rectangle (width, depth), circle (diameter), I shape (all five).
    double width = 0, profileDepth = 0, webThickness = 0, flangeThickness = 0, filletRadius = 0, diameter = 0;
    Vec3 profilePosition{};                  // centre of a rectangle or circle, position of an I shape
    Vec3 profileDirection{1, 0, 0};          // the profile's x direction
    std::vector<ExtrusionCutPlane> cutPlanes;
    std::vector<ExtrusionCutPolygon> cutPolygons;
    RecognizedProfile recognized;            // used by the fixed extruded parts when its type is set
    int16_t sectionFill = 0;                 // the fill of the section ("SectFill"); 0 or less: none
};

// The extruded part of record i (kind from the record's element type): created, or an equal part reused.
bool MakeExtrudedLibPart(const ExtrudedShape& shape, ElemTable& table, RecordIndex i, const char* docName,
                         const char* nameSuffix, const IfcRootTypeParams* rootParams);

// The same part with the whole placement as one XFORM of the twelve parameters T11 .. T34 (object system
// after extrusion placement) in place of the local-system and cut-plane sections. Rectangles, circles, I
// shapes and arbitrary profiles only (hollow rectangles and circles by their outer size); other kinds are
// reported as unhandled and make no part.
bool MakeExtrudedLibPartXForm(const ExtrudedShape& shape, ElemTable& table, RecordIndex i, const char* docName,
                              const char* nameSuffix, const IfcRootTypeParams* rootParams);
bool WriteExtrudedScriptsXForm(const ExtrudedShape& shape, const char* docName, ScriptChunkList& script2D,
                               ScriptChunkList& script3D, LibPartDescriptor& params, CXString& valueList,
                               const IfcRootTypeParams* rootParams);

// The scripts and parameters of an extruded part, without creating it; false when a section cannot be
// written (the reason goes to the report log).
bool WriteExtrudedScripts(const ExtrudedShape& shape, const char* docName, ScriptChunkList& script2D,
                          ScriptChunkList& script3D, LibPartDescriptor& params, CXString& valueList,
                          CXString& ifcSection, const IfcRootTypeParams* rootParams);

} // namespace libparts
