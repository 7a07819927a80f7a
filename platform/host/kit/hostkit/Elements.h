// Host element records: the 104-byte header, the type-specific parts, the memo and the records of selection,
// user data, element-default data and links.
//
// Lengths are in metres, angles in radians, levels relative to the element's story. Attribute indices are
// 16-bit; a negative fill index names a composite. Records are plain bytes: an all-zero record is valid.
#pragma once

#include "hostkit/HostApi.h"

#include <cstddef>
#include <cstdint>

namespace hostkit {

// The farthest a coordinate of a project lies from its origin, either way (metres; the project offset too): more
// than any place on earth is from another. Far beyond it the small parts of a coordinate are lost (a face's
// corners fall together, bodies snap to metre steps) and whole numbers of it overflow, so a project or file
// that gives one is refused where it is read.
inline constexpr double kMaxCoordinate = 1e7;

// Host element types.
inline constexpr int32_t kElemWall = 1;
inline constexpr int32_t kElemColumn = 2;
inline constexpr int32_t kElemBeam = 3;
inline constexpr int32_t kElemWindow = 4;
inline constexpr int32_t kElemDoor = 5;
inline constexpr int32_t kElemObject = 6;
inline constexpr int32_t kElemLamp = 7;
inline constexpr int32_t kElemSlab = 8;
inline constexpr int32_t kElemRoof = 9;
inline constexpr int32_t kElemMesh = 10;
inline constexpr int32_t kElemZone = 17;
inline constexpr int32_t kElemLine = 19;      // a line of the plan
inline constexpr int32_t kElemArc = 21;       // an arc of the plan
inline constexpr int32_t kElemGroup = 28;     // the grouping element (a grid, an axis of a grid)
inline constexpr int32_t kElemTypeMax = 28;   // types above are no host elements

struct HostElemHeader {
    int32_t typeId;
    HostCode variation;      // 'SYST', 'SKLT', 'CRWD', 'GREL', 'LBW2', ...; 0 none
    int32_t index;           // 1-based within the type
    int32_t reserved0;
    HostGuid guid;
    uint64_t modStamp;       // grows with every change of the project
    int32_t reserved1;
    int16_t story;
    int16_t layer;
    uint8_t hasMemo;
    uint8_t reserved[55];
};
static_assert(offsetof(HostElemHeader, variation) == 4);
static_assert(offsetof(HostElemHeader, index) == 8);
static_assert(offsetof(HostElemHeader, guid) == 16);
static_assert(offsetof(HostElemHeader, modStamp) == 32);
static_assert(offsetof(HostElemHeader, story) == 44);
static_assert(offsetof(HostElemHeader, layer) == 46);
static_assert(offsetof(HostElemHeader, hasMemo) == 48);
static_assert(sizeof(HostElemHeader) == 104);

// The polygon counts of polygonal elements.
struct HostPolyCounts {
    int32_t points;          // including the closing point of each contour
    int32_t contours;
    int32_t arcs;
};

struct HostWall {
    int32_t form;            // 0 straight or curved, 1 trapezoidal, 2 polygonal
    int32_t refLine;         // reference-line code 0..3
    double begin[2];
    double end[2];
    double bottom;           // bottom value (level of the base)
    double height;
    double thickness;
    double endThickness;     // trapezoidal walls
    double refOffset;
    double endOffset;
    double arcAngle;         // 0 for a straight wall
    double further[3];
    double profileLength[2];
    int32_t profileMode;
    int32_t profileValue;
    int16_t contourPen;
    int16_t fillPen;
    int16_t fillBackPen;
    int16_t lineType;
    int16_t fillOrComposite;
    int16_t sectionPen;
    int16_t material[3];     // reference side, opposite side, edges
    uint8_t flags[2];
    uint8_t hasLinkedA;      // memo slot 26 holds linked elements (windows)
    uint8_t hasLinkedB;      // memo slot 27 holds linked elements (doors)
    HostPolyCounts poly;     // polygonal walls
    int32_t reserved0;
    uint8_t block[16];
    double secondThickness;
    double secondOffset;
    // Settings the add-on's extended properties carry (field places: docs/host-element-fields.md).
    char layerName[256];
    char info[16];
    char materialName[3][256]; // reference side, side, opposite side
    int16_t contourPen3D;
    uint8_t useCompositePens;
    uint8_t useCompositeBackPen;
};

struct HostColumn {
    double level;
    double position[2];
    double height;
    double angle;
    double additionalRotation;
    double coreWidth;
    double coreDepth;
    double veneerThickness;
    double slantAngle;       // pi/2 for an upright column
    double further[2];
    int16_t attr[10];        // contour pen first
    int16_t material;
    int16_t fill;
    int16_t value[2];        // value[0] 1: circular section
    uint8_t flags[4];
    int32_t values[4];
    // Settings the add-on's extended properties carry (field places: docs/host-element-fields.md).
    char layerName[256];
    char info[16];
    int16_t coreType;
    int16_t coreAnchor;
    int16_t corePen;
    int16_t coreFillPen;
    int16_t coreBackPen;
    int16_t veneerPen;
    int16_t veneerFill;
    int16_t veneerBackPen;
    int16_t contourPen3D;
    int16_t contourLineType;
    int16_t wrapping;
    uint8_t customSection;   // 1: drawn from its own section drawing (memo slot 21 in, 22 out)
};

struct HostBeam {
    double begin[2];
    double end[2];
    double level;
    double height;
    double width;
    double verticalOffset;
    double angleValue;
    double slantAngle;
    double further[4];
    int16_t attr[6];         // contour pen first
    int16_t material[5];
    int16_t fill;
    char text[16];
    uint8_t flags[4];
    // Settings the add-on's extended properties carry (field places: docs/host-element-fields.md).
    char layerName[256];
    int32_t structureType;
    int32_t holeType;
    uint8_t holeContourOn;
    uint8_t showAlways;
    uint8_t showAbove;
    uint8_t showBelow;
    int16_t pen;
    int16_t lineType;
    int16_t refPen;
    int16_t refLineType;
    int16_t sectionPen;
    int16_t sectionFillPen;
    int16_t sectionBackPen;
    double holeWidth;
    double holeHeight;
    double holeLevel;
    char fillName[256];
    char materialName[5][256]; // reference side, side, opposite side, left, right
    uint8_t customSection;   // 1: drawn from its own section drawing (memo slot 21 in, 22 out)
};

// Windows and doors: an opening in a wall.
struct HostOpening {
    HostGuid ownerGuid;      // the wall the opening sits in
    HostGuid secondGuid;
    int32_t libIndex;
    int32_t reserved0;
    double width;
    double height;
    double centerPosition;   // along the wall, from its begin
    double sill;
    double frame[4];
    double further[4];
    uint8_t orientation[4];
    char openingName[16];
    uint8_t flags[4];
    int16_t attr[4];         // contour pen first
    int16_t material;
    int16_t reserved1;
    int32_t values[4];
    // Settings the add-on's extended properties carry (field places: docs/host-element-fields.md).
    uint8_t reveal;
    uint8_t reflected;
    uint8_t swingToInterior;
    uint8_t refSide;
    uint8_t hingeAtStart;      // doors
    double headDepth;
    double sillDepth;
    double jambDepth;
    double jambDepth2;
};

// Objects and lamps: an instance of a library part.
struct HostObject {
    int32_t libIndex;
    int32_t reserved0;
    double position[2];
    double level;
    double angle;
    double a;
    double b;
    double further[2];
    int16_t attr[7];         // contour pen first; attr[6] the fill
    int16_t value;
    int16_t material;
    uint8_t mirror;
    uint8_t reserved1;
    uint8_t flags[4];
    int32_t values[4];
    char text[16];
    // Settings the add-on's extended properties carry (field places: docs/host-element-fields.md).
    char layerName[256];
    int16_t sectionFillPen;
    int16_t sectionBackPen;
    int16_t sectionContourPen;
    int16_t lineType;
    uint8_t useObjectPens;
    uint8_t useObjectLineTypes;
    uint8_t useObjectMaterials;
    uint8_t useXYFixSize;
    uint8_t showAlways;
    uint8_t showAbove;
    uint8_t showBelow;
    double offsetX;
    double offsetY;
    double xRatio;
    double yRatio;
    // The GUID that ties the object to other elements: a grid marker to the grouping element of its grid, the
    // tag of a structural axis to its lines and arcs. Null for none.
    HostGuid guidField;
};

struct HostSlab {
    double level;
    double thickness;
    int16_t attr[5];         // contour pen first
    int16_t fillOrComposite;
    int16_t material[3];     // top, bottom, sides
    uint8_t flags[2];
    HostPolyCounts poly;
    int32_t values[4];
    char text[16];
    uint8_t block[16];
    // Settings the add-on's extended properties carry (field places: docs/host-element-fields.md).
    char layerName[256];
    int16_t sectionPen;
    int16_t sectionFillPen;
    int16_t sectionBackPen;
    int16_t sectionContourPen;
    uint8_t useCompositePens;
    uint8_t useBackPen;
    uint8_t showAlways;
    uint8_t showAbove;
    uint8_t showBelow;
    char materialName[3][256]; // reference side, side, opposite side
};

struct HostRoof {
    double level;
    double thickness;        // vertical
    double slopeAngle;
    double pivotBegin[2];
    double pivotEnd[2];
    int32_t roofKind;        // 0 plain, 1, 2, 3 polygonal
    uint8_t sideFlag;        // the roof rises on the left of the pivot line
    uint8_t flags[2];
    uint8_t reserved0;
    int16_t attr[5];
    int16_t fillOrComposite;
    int16_t material[3];
    int16_t reserved1;
    HostPolyCounts poly;
    int32_t values[4];
    char text[16];
    uint8_t block[16];
    // Settings the add-on's extended properties carry (field places: docs/host-element-fields.md).
    char layerName[256];
    int16_t sectionPen;
    int16_t sectionFillPen;
    int16_t sectionBackPen;
    int16_t sectionContourPen;
    uint8_t useCompositePens;
    uint8_t useBackPen;
    uint8_t showAlways;
    uint8_t showAbove;
    uint8_t showBelow;
    char materialName[3][256]; // reference side, side, opposite side
    int32_t sideType;
};

struct HostMesh {
    double level;
    double skirtHeight;
    HostPolyCounts poly;
    int32_t levelPoints;
    int32_t levelLines;
    int32_t values[4];
    int16_t attr[11];        // contour pen first; attr[10] the fill
    int16_t material;
    char text[16];
    // Settings the add-on's extended properties carry (field places: docs/host-element-fields.md).
    char layerName[256];
    int16_t contourPen;
    int16_t levelPen;
    int16_t lineType;
    int16_t sectionFill;
    int16_t sectionFillPen;
    int16_t sectionBackPen;
    int16_t sectionContourPen;
    int16_t topMaterial;
    int16_t sideMaterial;
    int16_t bottomMaterial;
    uint8_t showAlways;
    uint8_t showAbove;
    uint8_t smoothRidges;
};

struct HostZone {
    int32_t libIndex;        // the zone stamp
    int32_t category;        // zone category attribute
    char name[256];
    char number[32];
    double bottom;
    double height;
    double floorThickness;
    double stampPosition[2];
    double further[3];
    HostPolyCounts poly;
    int16_t attr[2];         // contour pen first
    uint8_t flags[3];
    uint8_t zoneFlag;
    int32_t values[4];
    // Settings the add-on's extended properties carry (field places: docs/host-element-fields.md).
    char layerName[256];
    char info[16];
    int32_t libType;
    char libName[256];
    int16_t categoryIndex;
    uint8_t useStampPens;
    uint8_t manual;
    uint8_t refLineFlag;
    char roomName[256];
    char roomNumber[32];
    double roomLsize;
    double roomArea;
    double roomPerim;
    double roomHolesPerim;
    double roomWallsPerim;
    double roomCorners;
    double roomConcaves;
    double roomWallsSurf;
    double roomDoorsWidth;
    double roomDoorsSurf;
    double roomWindsWidth;
    double roomWindsSurf;
    double roomBaseLevel;
    double roomFloorThickness;
    double roomHeight;
};

// A line of the plan (type 19): from begin to end, drawn with a pen and a line type.
struct HostLine {
    double begin[2];
    double end[2];
    int16_t pen;
    int16_t reserved0;
    int32_t lineType;
    HostGuid guidField;      // as HostObject::guidField
};

// An arc of the plan (type 21): counter-clockwise from the begin angle to the end angle around its centre;
// ratio is that of the axes of an elliptic arc (1 for a circle).
struct HostArc {
    double center[2];
    double radius;
    double beginAngle;
    double endAngle;
    double ratio;
    int16_t pen;
    int16_t reserved0;
    int32_t lineType;
    HostGuid guidField;      // as HostObject::guidField
};

// The grouping element (type 28): the elements whose GUID field names it belong to it; link names the grouping
// element that holds this one (null for none), as an axis is held by its grid.
struct HostGroup {
    HostGuid link;
};

// The element as the host's element services take and return it.
struct HostElemRecord {
    HostElemHeader header;
    union {
        HostWall wall;
        HostColumn column;
        HostBeam beam;
        HostOpening window;
        HostOpening door;
        HostObject object;
        HostObject lamp;
        HostSlab slab;
        HostRoof roof;
        HostMesh mesh;
        HostZone zone;
        HostLine line;
        HostArc arc;
        HostGroup group;
        uint8_t bytes[2760 - sizeof(HostElemHeader)];
    };
};
static_assert(sizeof(HostElemRecord) == 2760);
static_assert(offsetof(HostElemRecord, wall) == 104);

// Places of the record fields that the add-on's element field tables carry as extended properties, fixed
// for the exchange format (docs/host-element-fields.md lists them as offsets within HostElemRecord).
static_assert(offsetof(HostElemRecord, column) == 104);
static_assert(offsetof(HostElemRecord, beam) == 104);
static_assert(offsetof(HostElemRecord, window) == 104);
static_assert(offsetof(HostElemRecord, door) == 104);
static_assert(offsetof(HostElemRecord, object) == 104);
static_assert(offsetof(HostElemRecord, lamp) == 104);
static_assert(offsetof(HostElemRecord, slab) == 104);
static_assert(offsetof(HostElemRecord, roof) == 104);
static_assert(offsetof(HostElemRecord, mesh) == 104);
static_assert(offsetof(HostElemRecord, zone) == 104);
static_assert(offsetof(HostWall, layerName) == 216);
static_assert(offsetof(HostWall, info) == 472);
static_assert(offsetof(HostWall, materialName[0]) == 488);
static_assert(offsetof(HostWall, materialName[1]) == 744);
static_assert(offsetof(HostWall, materialName[2]) == 1000);
static_assert(offsetof(HostWall, contourPen) == 144);
static_assert(offsetof(HostWall, lineType) == 150);
static_assert(offsetof(HostWall, contourPen3D) == 1256);
static_assert(offsetof(HostWall, fillPen) == 146);
static_assert(offsetof(HostWall, fillBackPen) == 148);
static_assert(offsetof(HostWall, useCompositePens) == 1258);
static_assert(offsetof(HostWall, useCompositeBackPen) == 1259);
static_assert(offsetof(HostColumn, layerName) == 144);
static_assert(offsetof(HostColumn, info) == 400);
static_assert(offsetof(HostColumn, veneerThickness) == 64);
static_assert(offsetof(HostColumn, coreType) == 416);
static_assert(offsetof(HostColumn, coreAnchor) == 418);
static_assert(offsetof(HostColumn, corePen) == 420);
static_assert(offsetof(HostColumn, fill) == 118);
static_assert(offsetof(HostColumn, coreFillPen) == 422);
static_assert(offsetof(HostColumn, coreBackPen) == 424);
static_assert(offsetof(HostColumn, veneerPen) == 426);
static_assert(offsetof(HostColumn, veneerFill) == 428);
static_assert(offsetof(HostColumn, veneerBackPen) == 430);
static_assert(offsetof(HostColumn, contourPen3D) == 432);
static_assert(offsetof(HostColumn, contourLineType) == 434);
static_assert(offsetof(HostColumn, material) == 116);
static_assert(offsetof(HostColumn, wrapping) == 436);
static_assert(offsetof(HostBeam, layerName) == 156);
static_assert(offsetof(HostBeam, text) == 136);
static_assert(offsetof(HostBeam, structureType) == 412);
static_assert(offsetof(HostBeam, holeType) == 416);
static_assert(offsetof(HostBeam, holeContourOn) == 420);
static_assert(offsetof(HostBeam, pen) == 424);
static_assert(offsetof(HostBeam, lineType) == 426);
static_assert(offsetof(HostBeam, refPen) == 428);
static_assert(offsetof(HostBeam, refLineType) == 430);
static_assert(offsetof(HostBeam, sectionPen) == 432);
static_assert(offsetof(HostBeam, sectionFillPen) == 434);
static_assert(offsetof(HostBeam, sectionBackPen) == 436);
static_assert(offsetof(HostBeam, holeWidth) == 440);
static_assert(offsetof(HostBeam, holeHeight) == 448);
static_assert(offsetof(HostBeam, holeLevel) == 456);
static_assert(offsetof(HostBeam, fillName) == 464);
static_assert(offsetof(HostBeam, materialName[0]) == 720);
static_assert(offsetof(HostBeam, materialName[1]) == 976);
static_assert(offsetof(HostBeam, materialName[2]) == 1232);
static_assert(offsetof(HostBeam, materialName[3]) == 1488);
static_assert(offsetof(HostBeam, materialName[4]) == 1744);
static_assert(offsetof(HostBeam, showAlways) == 421);
static_assert(offsetof(HostBeam, showAbove) == 422);
static_assert(offsetof(HostBeam, showBelow) == 423);
static_assert(offsetof(HostOpening, openingName) == 140);
static_assert(offsetof(HostOpening, reveal) == 188);
static_assert(offsetof(HostOpening, headDepth) == 200);
static_assert(offsetof(HostOpening, sillDepth) == 208);
static_assert(offsetof(HostOpening, jambDepth) == 216);
static_assert(offsetof(HostOpening, jambDepth2) == 224);
static_assert(offsetof(HostOpening, reflected) == 189);
static_assert(offsetof(HostOpening, swingToInterior) == 190);
static_assert(offsetof(HostOpening, refSide) == 191);
static_assert(offsetof(HostOpening, hingeAtStart) == 192);
static_assert(offsetof(HostObject, layerName) == 128);
static_assert(offsetof(HostObject, text) == 112);
static_assert(offsetof(HostObject, attr[0]) == 72);
static_assert(offsetof(HostObject, mirror) == 90);
static_assert(offsetof(HostObject, material) == 88);
static_assert(offsetof(HostObject, lineType) == 390);
static_assert(offsetof(HostObject, attr[6]) == 84);
static_assert(offsetof(HostObject, sectionFillPen) == 384);
static_assert(offsetof(HostObject, sectionBackPen) == 386);
static_assert(offsetof(HostObject, sectionContourPen) == 388);
static_assert(offsetof(HostObject, useObjectPens) == 392);
static_assert(offsetof(HostObject, useObjectLineTypes) == 393);
static_assert(offsetof(HostObject, useObjectMaterials) == 394);
static_assert(offsetof(HostObject, angle) == 32);
static_assert(offsetof(HostObject, level) == 24);
static_assert(offsetof(HostObject, position[0]) == 8);
static_assert(offsetof(HostObject, position[1]) == 16);
static_assert(offsetof(HostObject, offsetX) == 400);
static_assert(offsetof(HostObject, offsetY) == 408);
static_assert(offsetof(HostObject, xRatio) == 416);
static_assert(offsetof(HostObject, yRatio) == 424);
static_assert(offsetof(HostObject, useXYFixSize) == 395);
static_assert(offsetof(HostObject, showAlways) == 396);
static_assert(offsetof(HostObject, showAbove) == 397);
static_assert(offsetof(HostObject, showBelow) == 398);
static_assert(offsetof(HostSlab, layerName) == 96);
static_assert(offsetof(HostSlab, text) == 64);
static_assert(offsetof(HostSlab, sectionPen) == 352);
static_assert(offsetof(HostSlab, sectionFillPen) == 354);
static_assert(offsetof(HostSlab, sectionBackPen) == 356);
static_assert(offsetof(HostSlab, sectionContourPen) == 358);
static_assert(offsetof(HostSlab, useCompositePens) == 360);
static_assert(offsetof(HostSlab, useBackPen) == 361);
static_assert(offsetof(HostSlab, materialName[0]) == 365);
static_assert(offsetof(HostSlab, materialName[1]) == 621);
static_assert(offsetof(HostSlab, materialName[2]) == 877);
static_assert(offsetof(HostSlab, showAlways) == 362);
static_assert(offsetof(HostSlab, showAbove) == 363);
static_assert(offsetof(HostSlab, showBelow) == 364);
static_assert(offsetof(HostRoof, layerName) == 144);
static_assert(offsetof(HostRoof, text) == 112);
static_assert(offsetof(HostRoof, sideType) == 1184);
static_assert(offsetof(HostRoof, sectionPen) == 400);
static_assert(offsetof(HostRoof, sectionFillPen) == 402);
static_assert(offsetof(HostRoof, sectionBackPen) == 404);
static_assert(offsetof(HostRoof, sectionContourPen) == 406);
static_assert(offsetof(HostRoof, useCompositePens) == 408);
static_assert(offsetof(HostRoof, useBackPen) == 409);
static_assert(offsetof(HostRoof, materialName[0]) == 413);
static_assert(offsetof(HostRoof, materialName[1]) == 669);
static_assert(offsetof(HostRoof, materialName[2]) == 925);
static_assert(offsetof(HostRoof, showAlways) == 410);
static_assert(offsetof(HostRoof, showAbove) == 411);
static_assert(offsetof(HostRoof, showBelow) == 412);
static_assert(offsetof(HostMesh, layerName) == 92);
static_assert(offsetof(HostMesh, text) == 76);
static_assert(offsetof(HostMesh, contourPen) == 348);
static_assert(offsetof(HostMesh, levelPen) == 350);
static_assert(offsetof(HostMesh, lineType) == 352);
static_assert(offsetof(HostMesh, sectionFill) == 354);
static_assert(offsetof(HostMesh, sectionFillPen) == 356);
static_assert(offsetof(HostMesh, sectionBackPen) == 358);
static_assert(offsetof(HostMesh, sectionContourPen) == 360);
static_assert(offsetof(HostMesh, topMaterial) == 362);
static_assert(offsetof(HostMesh, sideMaterial) == 364);
static_assert(offsetof(HostMesh, bottomMaterial) == 366);
static_assert(offsetof(HostMesh, showAlways) == 368);
static_assert(offsetof(HostMesh, showAbove) == 369);
static_assert(offsetof(HostMesh, smoothRidges) == 370);
static_assert(offsetof(HostZone, layerName) == 396);
static_assert(offsetof(HostZone, info) == 652);
static_assert(offsetof(HostZone, libIndex) == 0);
static_assert(offsetof(HostZone, libType) == 668);
static_assert(offsetof(HostZone, libName) == 672);
static_assert(offsetof(HostZone, categoryIndex) == 928);
static_assert(offsetof(HostZone, useStampPens) == 930);
static_assert(offsetof(HostZone, manual) == 931);
static_assert(offsetof(HostZone, refLineFlag) == 932);
static_assert(offsetof(HostZone, name) == 8);
static_assert(offsetof(HostZone, number) == 264);
static_assert(offsetof(HostZone, roomName) == 933);
static_assert(offsetof(HostZone, roomNumber) == 1189);
static_assert(offsetof(HostZone, roomLsize) == 1224);
static_assert(offsetof(HostZone, roomArea) == 1232);
static_assert(offsetof(HostZone, roomPerim) == 1240);
static_assert(offsetof(HostZone, roomHolesPerim) == 1248);
static_assert(offsetof(HostZone, roomWallsPerim) == 1256);
static_assert(offsetof(HostZone, roomCorners) == 1264);
static_assert(offsetof(HostZone, roomConcaves) == 1272);
static_assert(offsetof(HostZone, roomWallsSurf) == 1280);
static_assert(offsetof(HostZone, roomDoorsWidth) == 1288);
static_assert(offsetof(HostZone, roomDoorsSurf) == 1296);
static_assert(offsetof(HostZone, roomWindsWidth) == 1304);
static_assert(offsetof(HostZone, roomWindsSurf) == 1312);
static_assert(offsetof(HostZone, roomBaseLevel) == 1320);
static_assert(offsetof(HostZone, roomFloorThickness) == 1328);
static_assert(offsetof(HostZone, roomHeight) == 1336);

// The memo: the handles of an element's variable-length data. Slot numbers are 1-based.
inline constexpr int kMemoSlots = 45;
struct HostElemMemo {
    HostHandle slot[kMemoSlots];
    HostHandle& operator[](int number) { return slot[number - 1]; }
    HostHandle operator[](int number) const { return slot[number - 1]; }
};
static_assert(sizeof(HostElemMemo) == kMemoSlots * sizeof(void*));
inline constexpr int kMemoCoords = 1;      // HostCoord, point 0 empty
inline constexpr int kMemoEnds = 2;        // int32 per contour end, entry 0 is 0
inline constexpr int kMemoArcs = 3;        // HostPolyArc
inline constexpr int kMemoParams = 5;      // HostLibPartParam
inline constexpr int kMemoItems = 6;       // HostMemoItem
inline constexpr int kMemoEdgeAngles = 7;  // HostEdgeAngle, item 0 empty
inline constexpr int kMemoMeshLevels = 8;  // double per point
inline constexpr int kMemoMeshPoints = 9;  // HostMeshPoint
inline constexpr int kMemoMeshLines = 10;  // int32
// A wall's joins, which the host finds itself (HostWallJoin items; never taken from an add-on).
inline constexpr int kMemoJoinsAtBegin = 11;   // walls joined at the wall's begin
inline constexpr int kMemoJoinsAtEnd = 12;     // walls joined at its end
inline constexpr int kMemoJoinsOnOthers = 13;  // walls on whose reference line its begin or end lies
inline constexpr int kMemoJoinsOnItself = 14;  // walls whose begin or end lies on its reference line
inline constexpr int kMemoExtraIn = 21;    // raw bytes the add-on attaches
inline constexpr int kMemoExtraOut = 22;   // raw bytes the host offers (custom sections)
inline constexpr int kMemoLinkedA = 26;    // HostGuid
inline constexpr int kMemoLinkedB = 27;    // HostGuid

struct HostCoord {
    double x;
    double y;
};
static_assert(sizeof(HostCoord) == 16);
struct HostPolyArc {
    int32_t begin;
    int32_t end;
    double angle;
};
static_assert(sizeof(HostPolyArc) == 16);
// One item of a wall's join lists (24 bytes): the other wall, and 1 in atBegin when the join is at the begin,
// 0 when at the end, of the wall the list names: the other wall in the lists of slots 11, 12 and 14, the wall
// itself in that of slot 13.
struct HostWallJoin {
    HostGuid other;
    uint8_t atBegin;
    uint8_t reserved[7];
};
static_assert(sizeof(HostWallJoin) == 24);
static_assert(offsetof(HostWallJoin, atBegin) == 16);
// An 88-byte item of an element: eight values and an optional polygon (element index for 'POLY').
struct HostMemoItem {
    double value[8];
    int32_t polygon;
    int32_t flags;
    uint8_t reserved[16];
};
static_assert(sizeof(HostMemoItem) == 88);
struct HostEdgeAngle {
    int32_t reserved;
    int32_t kind;            // 0 vertical, 1 perpendicular, 2 horizontal, 3 custom angle
    double angle;
};
static_assert(sizeof(HostEdgeAngle) == 16);
struct HostMeshPoint {
    double x;
    double y;
    double z;
    int32_t pointIndex;
    int32_t flags;
};
static_assert(sizeof(HostMeshPoint) == 32);

// One library-part parameter (1,080 bytes).
struct HostLibPartParam {
    int32_t type;            // 12 text, 9 material; numbers 1-4, 8, 10, 11, 13
    int16_t reserved0;
    int16_t arrayFlag;       // 0 single value; 2 array
    char name[32];
    char16_t description[256];
    int32_t rows;
    int32_t columns;
    int16_t flags;
    uint8_t reserved1[6];
    union {
        double number;
        char16_t text[256];
        HostHandle array;    // rows x columns doubles, or rows x columns terminated UTF-16 texts
        uint8_t valueBytes[512];
    };
};
static_assert(offsetof(HostLibPartParam, arrayFlag) == 6);
static_assert(offsetof(HostLibPartParam, name) == 8);
static_assert(offsetof(HostLibPartParam, description) == 40);
static_assert(offsetof(HostLibPartParam, rows) == 552);
static_assert(offsetof(HostLibPartParam, flags) == 560);
static_assert(offsetof(HostLibPartParam, number) == 568);
static_assert(sizeof(HostLibPartParam) == 1080);
inline constexpr int32_t kParamText = 12;
inline constexpr int32_t kParamMaterial = 9;

// The zone relations of a zone's memo, by part mask: kZonePartWalls fills handle 0 with HostZoneWallRelation
// entries (wallCount of them), kZonePartColumns handle 1 with the int32 host indices of the bounding columns
// (columnCount). The record is cleared by the caller; DisposeZoneRelations releases the handles and clears it.
inline constexpr int32_t kZonePartWalls = 1;
inline constexpr int32_t kZonePartColumns = 2;
inline constexpr int kZoneRelationHandles = 14;
struct HostZoneRelationMemo {
    HostHandle handle[kZoneRelationHandles];
    uint8_t reserved0[16];
    int32_t wallCount;
    int32_t columnCount;
    uint8_t reserved1[64];
};
static_assert(offsetof(HostZoneRelationMemo, wallCount) == kZoneRelationHandles * sizeof(HostHandle) + 16);
static_assert(offsetof(HostZoneRelationMemo, columnCount) == kZoneRelationHandles * sizeof(HostHandle) + 20);
// One wall that bounds an edge of the zone polygon: the interval along the wall (from its begin) that the edge
// covers. Edges are numbered from 1 over all contours.
struct HostZoneWallRelation {
    int32_t wall;
    int32_t edge;
    double start;
    double end;
};
static_assert(sizeof(HostZoneWallRelation) == 24);

// The selection.
struct HostSelectionInfo {
    int32_t kind;            // 0 nothing selected, 1 elements, 2 marquee
    int32_t count;
    int32_t marquee;
    int32_t reserved[5];
};
static_assert(sizeof(HostSelectionInfo) == 32);
struct HostSelectionItem {
    int32_t kind;            // selection item kind (1-4 wall, 5 column, ...)
    int32_t reserved;
    HostGuid guid;
    int32_t elemIndex;
    int32_t reserved1;
};
static_assert(sizeof(HostSelectionItem) == 32);

// An element's user data: read fills version, sign and a new handle; write stores a copy of the handle.
struct HostElemUserDataRecord {
    int32_t elemType;
    int32_t elemIndex;
    HostGuid guid;           // names the element when not null
    int16_t version;
    uint16_t platformSign;
    int32_t flags;
    HostHandle data;
    uint8_t reserved[104 - 40];
};
static_assert(offsetof(HostElemUserDataRecord, version) == 24);
static_assert(offsetof(HostElemUserDataRecord, data) == 32);
static_assert(sizeof(HostElemUserDataRecord) == 104);

// Add-on data on an element default, registered under a module identity (0, 0: the calling add-on).
struct HostDefaultDataRecord {
    int32_t developerId;
    int32_t localId;
    uint16_t platformSign;
    int16_t version;
    int32_t flags;
    int32_t dataSize;
    int32_t reserved;
};
static_assert(sizeof(HostDefaultDataRecord) == 24);

// A link between two elements.
struct HostLinkItem {
    HostGuid guid;
    int32_t flags;
    int32_t reserved;
};
static_assert(sizeof(HostLinkItem) == 24);

// The argument of the 'STRE' edit: a reference point and the point it moves to.
struct HostEditPair {
    double from[2];
    double to[2];
};
static_assert(sizeof(HostEditPair) == 32);

} // namespace hostkit
