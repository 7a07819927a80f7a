// Host records of the protocol, the handlers and the environment requests, with their byte layouts.
//
// Records that hold pointers or handles use pointer-width fields; their field order is the host's. Every
// offset that an add-on relies on is asserted below.
//
// Environment requests the host serves, by code and record (any of the four request services reaches them):
//   'APPL' HostAppInfo          'GDAT' 'CDAT' HostDatabaseInfo   'GSTO' HostStoryInfo   'CSTO' HostStoryCommand
//   'PROJ' 'SHAR' HostProjectInfo   'GPRF' HostPreferences (argument: the kind)   'GPLA' 'CPLA' HostPlaceInfo
//   'POLY' HostPolygonRequest   'GSCL' HostScaleInfo   'GOFS' HostOffsetInfo   'GI3D' HostImage3DInfo
//   'GC3D' HostCut3DInfo   'GLIB' 'SLIB' 'ALIB' 'NLIB' HostLibraryList   'GPRN' 'CPRN' HostProjectNotes
//   'ZOOM' 'RDRW' 'RBLD' 'EDRW' 'CLIB' 'RLIB' (no record needed)
// Through the flag service: 'SECF' (the element-change flag), 'RLPC' (library reload). Through the text
// service: 'GLUI' (a: int32 selector 187/188/189, b: char[128] unique id), 'CLST' (a, b: unique ids; kOk when
// a derives from b), 'GMGR' (a: element GUID, b: the GUID of its group, left as it was when none; a grouping
// element of type 28 answers the outermost grouping element that its links lead to, itself when it has none).
// Any other code answers kErrNotSupported and is noted by the host.
#pragma once

#include "hostkit/HostApi.h"

#include <cstddef>
#include <cstdint>

namespace hostkit {

// The add-on description that CheckEnvironment fills: name at byte 128, description at byte 384.
// The add-on may fill its module identity (developer and local id), under which the host keeps its module
// data, project data and element-default data; (0, 0) when it leaves them.
struct HostAddOnDescription {
    int32_t hostVersion;     // the host's version index, for information
    int32_t reserved0;
    int32_t developerId;
    int32_t localId;
    int32_t reserved1[28];
    char name[256];
    char description[256];
};
static_assert(offsetof(HostAddOnDescription, developerId) == 8);
static_assert(offsetof(HostAddOnDescription, name) == 128);
static_assert(offsetof(HostAddOnDescription, description) == 384);
static_assert(sizeof(HostAddOnDescription) == 640);

// 'APPL': the application information.
struct HostAppInfo {
    int32_t kind;            // 0 the interactive application, 1 the 3D engine, others
    int16_t versionIndex;    // 12 for this host generation
    int16_t release;
    int32_t reserved[14];
};
static_assert(offsetof(HostAppInfo, versionIndex) == 4);
static_assert(offsetof(HostAppInfo, release) == 6);
static_assert(sizeof(HostAppInfo) == 64);
inline constexpr int32_t kAppInteractive = 0;
inline constexpr int32_t kApp3DEngine = 1;

// 'GDAT' / 'CDAT': a drawing database (view). Type 1 is the floor plan.
struct HostDatabaseInfo {
    int32_t type;            // 1 floor plan, 2 section, 3 detail, 4 layout, 5 3D window
    int32_t index;           // identifying words of the database
    int32_t id;
    int32_t reserved0;
    char name[256];
    uint8_t reserved[1600 - 272];
};
static_assert(sizeof(HostDatabaseInfo) == 1600);
inline constexpr int32_t kDatabaseFloorPlan = 1;
inline constexpr int32_t kDatabase3D = 5;

// 'GSTO': the story table. The entries are a handle of HostStoryEntry from first to last; the caller owns it.
struct HostStoryInfo {
    int16_t first;
    int16_t last;
    int16_t active;
    int16_t reserved0;
    HostHandle entries;
    uint8_t reserved[112 - 16];
};
static_assert(offsetof(HostStoryInfo, active) == 4);
static_assert(offsetof(HostStoryInfo, entries) == 8);
static_assert(sizeof(HostStoryInfo) == 112);

struct HostStoryEntry {
    int16_t index;
    int16_t id;              // never reused within a project
    int32_t reserved0;
    double level;
    char name[48];
};
static_assert(offsetof(HostStoryEntry, id) == 2);
static_assert(offsetof(HostStoryEntry, level) == 8);
static_assert(offsetof(HostStoryEntry, name) == 16);
static_assert(sizeof(HostStoryEntry) == 64);

// 'CSTO': a change of the story table; the kind is the first word.
struct HostStoryCommand {
    int32_t kind;            // kStoryMakeCurrent, ...
    int16_t index;           // the story the command acts on
    int16_t reserved0;
    double height;           // insert, set height and level
    double level;            // set level, set height and level
    char name[48];           // rename, insert (at most 32 characters are kept)
    uint8_t reserved[40];
};
static_assert(sizeof(HostStoryCommand) == 112);
inline constexpr int32_t kStoryMakeCurrent = 0;
inline constexpr int32_t kStoryDelete = 1;
inline constexpr int32_t kStoryInsertAbove = 2;
inline constexpr int32_t kStoryInsertBelow = 3;
inline constexpr int32_t kStorySetLevel = 4;
inline constexpr int32_t kStoryRename = 5;
inline constexpr int32_t kStorySetHeightAndLevel = 6;
inline constexpr int32_t kStorySetHeight = 7;
inline constexpr int32_t kStoryNameMax = 32;

// 'PROJ' (and 'SHAR'): the project information. The location is a new host location the caller disposes of.
struct HostProjectInfo {
    uint8_t untitled;        // never saved
    uint8_t shared;          // a shared multi-user project
    int16_t userId;          // the user's id in a shared project
    int32_t reserved0;
    HostFileLocation* location;
    char name[256];
    uint8_t reserved[64];
};
static_assert(offsetof(HostProjectInfo, location) == 8);
static_assert(sizeof(HostProjectInfo) == 336);

// 'GPRF': the working-unit preferences; the further argument selects the kind (3: area unit).
struct HostPreferences {
    int32_t kind;
    int32_t lengthUnit;
    int32_t areaUnit;        // 0 m², 1 km², 2 cm², 3 mm², 4 ft², 5 in², 6 yd², 7 acre
    int32_t volumeUnit;
    int32_t angleUnit;
    int32_t reserved[11];
};
static_assert(sizeof(HostPreferences) == 64);

// 'GPLA' / 'CPLA': the place of the project.
struct HostPlaceInfo {
    double reserved0;
    double north;            // north direction, radians
    double latitude;         // degrees
    double longitude;        // degrees
    double altitude;
    int32_t cityIndex;       // the project's city attribute, 0 when none
    int32_t reserved1;
    uint8_t reserved[32];
};
static_assert(offsetof(HostPlaceInfo, north) == 8);
static_assert(sizeof(HostPlaceInfo) == 80);

// 'POLY': the points of an element's polygon; the record names the element index and receives a new
// handle of 2D points (x, y doubles; point 0 empty) and the counts.
struct HostPolygonRequest {
    int32_t elemIndex;       // first word
    int32_t elemType;
    int32_t points;
    int32_t contours;
    HostHandle coords;
    HostHandle ends;
};
static_assert(offsetof(HostPolygonRequest, coords) == 16);
static_assert(sizeof(HostPolygonRequest) == 32);

// 'GSCL' answers the drawing scale, 'GOFS' two story offsets.
struct HostScaleInfo {
    double scale;
};
static_assert(sizeof(HostScaleInfo) == 8);
struct HostOffsetInfo {
    double a;
    double b;
};
static_assert(sizeof(HostOffsetInfo) == 16);

// 'GI3D': what the 3D window shows: a flag per element type, in the order the fields stand, and the stories.
struct HostImage3DInfo {
    uint8_t walls;
    uint8_t columns;
    uint8_t objects;
    uint8_t lamps;
    uint8_t slabs;
    uint8_t meshes;
    uint8_t roofs;
    uint8_t windows;
    uint8_t doors;
    uint8_t beams;
    uint8_t zones;
    uint8_t allStories;
    int16_t firstStory;
    int16_t lastStory;
    uint8_t reserved[48];
};
static_assert(offsetof(HostImage3DInfo, allStories) == 11);
static_assert(offsetof(HostImage3DInfo, firstStory) == 12);
static_assert(sizeof(HostImage3DInfo) == 64);

// 'GC3D': the cutting planes of the 3D window.
struct HostCut3DInfo {
    uint8_t on;
    uint8_t reserved0[3];
    int32_t count;           // its sign is the host's; the count is its absolute value
    uint8_t reserved[24];
};
static_assert(sizeof(HostCut3DInfo) == 32);

// 'GLIB', 'SLIB', 'ALIB', 'NLIB': the library folders. 'GLIB' answers the count and a new handle of the
// folder paths, each terminated by a zero byte (the caller releases it); 'NLIB' only the count; 'SLIB'
// replaces the folders by those of the handle and 'ALIB' adds them, both reloading the library. 'CLIB'
// empties the list and 'RLIB' reloads the library; neither needs a record.
struct HostLibraryList {
    int32_t count;
    int32_t reserved0;
    HostHandle paths;
    uint8_t reserved[16];
};
static_assert(offsetof(HostLibraryList, paths) == 8);
static_assert(sizeof(HostLibraryList) == 32);

// 'GPRN' / 'CPRN': the project notes, a new handle of text (no terminator) the caller releases, or the
// handle whose text replaces them.
struct HostProjectNotes {
    HostHandle text;
    uint8_t reserved[24];
};
static_assert(sizeof(HostProjectNotes) == 32);

// The record a save handler receives. The location belongs to the host for the call: the handler reads it
// (or copies it) and never disposes of it.
struct HostFileRecord {
    int16_t fileTypeIndex;   // 1-based, in registration order
    int16_t viewKind;        // kViewFloorPlan, kView3D, ...
    int32_t reserved0;
    HostFileLocation* location;
    const char* secondName;  // optional working file name, null when none
    uint8_t reserved1[16];
    void* data;              // a request can hand data back here
    uint8_t reserved[40];
};
static_assert(offsetof(HostFileRecord, viewKind) == 2);
static_assert(offsetof(HostFileRecord, location) == 8);
static_assert(offsetof(HostFileRecord, secondName) == 16);
static_assert(offsetof(HostFileRecord, data) == 40);
static_assert(sizeof(HostFileRecord) == 88);
inline constexpr int16_t kViewFloorPlan = 4;
inline constexpr int16_t kView3D = 5;

// The request of an add-on command: the file record's layout, with the request kind in the view-kind place.
// Its location, like the file record's, stays the caller's.
struct HostCommandRequest {
    int16_t fileTypeIndex;
    int16_t requestKind;     // 1 open a file, 2, 4 export the floor plan, 7 hand over module data
    int32_t reserved0;
    HostFileLocation* location;
    const char* secondName;
    uint8_t reserved1[16];
    void* data;              // the callee's answer (ProvideModulData: a malloc block the caller frees)
    int32_t dataSize;
    uint8_t reserved[36];
};
static_assert(offsetof(HostCommandRequest, requestKind) == 2);
static_assert(offsetof(HostCommandRequest, location) == 8);
static_assert(offsetof(HostCommandRequest, data) == 40);
static_assert(sizeof(HostCommandRequest) == 88);

// A menu command: the menu's string list and the item (1-based after the title).
struct HostMenuRecord {
    int32_t menuListId;
    int32_t itemIndex;
    int32_t reserved[6];
};
static_assert(offsetof(HostMenuRecord, itemIndex) == 4);
static_assert(sizeof(HostMenuRecord) == 32);

// An element notification.
struct HostNotificationRecord {
    int32_t kind;            // 1 created, 2, 4, 5 modified, -1, -2 (end of a group of changes)
    int32_t reserved0;
    int32_t elemType;
    int32_t variation;
    int32_t elemIndex;
    int32_t reserved1;
    HostGuid guid;
    uint8_t reserved[24];
};
static_assert(offsetof(HostNotificationRecord, elemType) == 8);
static_assert(offsetof(HostNotificationRecord, guid) == 24);
static_assert(sizeof(HostNotificationRecord) == 64);
inline constexpr int32_t kNoteCreated = 1;
inline constexpr int32_t kNoteModified = 5;
inline constexpr int32_t kNoteDeleted = 4;
inline constexpr int32_t kNoteEndOfChanges = -2;

// A file type registration.
struct HostFileTypeRecord {
    const char* extension;   // without the dot; required
    const char* name;        // required
    HostCode fileTypeCode;   // 'TEXT'
    HostCode creatorCode;
    int32_t icon;
    int32_t flags;
};
static_assert(sizeof(HostFileTypeRecord) == 32);

// Module data info record: stored with the block. When storing, handOver 1 gives the handle's bytes up: the host
// may take them instead of copying them and then leaves the handle empty (size 0); the caller kills the handle
// either way, and a host that copies stores the same bytes.
struct HostModuleDataInfo {
    int32_t version;
    uint16_t platformSign;
    uint8_t handOver;
    uint8_t reserved[49];
};
static_assert(offsetof(HostModuleDataInfo, platformSign) == 4);
static_assert(sizeof(HostModuleDataInfo) == 56);

// Special locations of the host file system.
inline constexpr int32_t kLocApplication = 2;   // the host program's folder
inline constexpr int32_t kLocTemporary = 3;
inline constexpr int32_t kLocAddOnData = 5;     // data folder of add-ons
inline constexpr int32_t kLocPreferences = 7;   // user preferences

// File open modes.
inline constexpr int32_t kFileRead = 0;
inline constexpr int32_t kFileWrite = 1;
inline constexpr int32_t kFileAppend = 2;
// Replaces the file when it is closed: the writes go into a new file beside it (created exclusively under an
// unpredictable name, never through a link planted there), which CloseFile renames over the file when every
// write succeeded and removes otherwise. A location that exists and is no regular file is refused.
inline constexpr int32_t kFileReplace = 3;

// Project events.
inline constexpr int32_t kEventNewProject = 1;
inline constexpr int32_t kEventNewAndReset = 2;
inline constexpr int32_t kEventOpen = 4;
inline constexpr int32_t kEventSave = 16;
inline constexpr int32_t kEventClose = 32;
inline constexpr int32_t kEventQuit = 64;
inline constexpr int32_t kEventSendChanges = 256;
inline constexpr int32_t kEventReceiveChanges = 512;
inline constexpr int32_t kEventOpenShared = 8192;
inline constexpr int32_t kEventStoriesChanged = 0x40000;
inline constexpr int32_t kEventSpatialChanged = 0x100000;

} // namespace hostkit
