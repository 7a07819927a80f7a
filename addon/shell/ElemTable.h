// ElemTable: the table of element records through which every element travels in import and export. A
// record holds the add-on's flattened description of the element, the host's element record, its memo, its
// library-part record and a section header, in one host memory block locked for the table's life.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "math/Vec3.h"
#include "hostkit/Elements.h"
#include "hostkit/Library.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CXParamArray;
namespace math {
struct LocalTran;
}
struct StoryRow;

// Sizes and codes of the element records.
namespace elemrec {
inline constexpr int32_t kRecordSize = 9160;        // one ElemRecord
inline constexpr int32_t kDescriptionSize = 2112;   // the element description
inline constexpr int32_t kShortTextSize = 28;       // 27 characters and a terminator
inline constexpr int32_t kNameSize = 256;           // layer, material and zone names
inline constexpr int32_t kElemTextSize = 16;        // 16-byte element texts, terminated in their last byte
inline constexpr int32_t kStoryRecordType = 51;     // the add-on's own story record; never reaches the host
inline constexpr int32_t kCreateThrew = -999;       // result of a creation during which the host threw
inline constexpr int32_t kUserDataVersion = 5;      // version of the element user-data header
inline constexpr int32_t kUserDataFlags = 10;       // flags of the request that attaches it
inline constexpr int32_t kMemoItemSize = 88;        // memo slot 6 items
} // namespace elemrec

// The common head of every description.
struct ElemDescHead {
    intptr_t recordPointer;  // a caller's pointer or integer
    char shortText[elemrec::kShortTextSize];
    uint8_t memoLoaded;
    uint8_t reserved[3];
};

// The identity most descriptions carry after the head.
struct ElemIdentity {
    int32_t elemIndex;
    hostkit::HostGuid guid;
    int16_t story;
    int16_t layer;
    char layerName[elemrec::kNameSize];
    char elemText[elemrec::kElemTextSize];
};

struct WallDesc {
    ElemDescHead head;
    ElemIdentity id;
    int32_t kind;            // 1 straight, 2 curved, 4 trapezoidal, 5 polygonal
    int32_t refSide;
    double bottom;
    double height;
    double thickness;
    double begin[2];
    double end[2];
    double refOffset;
    double faceOffset[3];
    double arcAngle;
    double endThickness;
    double endOffset;
    int32_t poly[9];         // polygonal walls: points, contours, arcs; the rest reserved
    int16_t attr[6];         // contour pen, fill pen, fill background pen, line type, fill or composite, section pen
    uint8_t flags[2];
    int32_t itemCount;       // memo slot 6
    hostkit::HostHandle itemHandle;
    int16_t material[3];
    char materialName[3][elemrec::kNameSize];
    uint8_t block[16];
    int16_t profileValue[2];
    double profileLength[2];
    int32_t refLineCode;     // the host's reference-line code of a prepared wall
    uint8_t refLineKnown;    // set by preparation: the write-back restores code and offsets as they were
};

struct ColumnDesc {
    ElemDescHead head;
    ElemIdentity id;
    int16_t value[2];
    double veneer;
    double width;
    double depth;
    double height;
    double level;
    double position[2];
    double angle;
    int16_t attr[10];
    uint8_t flags[4];
    int32_t hostValues[4];   // the host's four further words, copied unread
    double slantAngle;
    double additionalRotation;
    int16_t material;
    int16_t fill;
    uint8_t prepared;
};

struct BeamDesc {
    ElemDescHead head;
    ElemIdentity id;
    int16_t attr[6];
    double level;
    double begin[2];
    double end[2];
    double height;
    double width;
    double verticalOffset;
    double angleValue;
    double slantAngle;
    double further[4];
    int16_t material[5];
    int16_t fill;
    char materialName[5][elemrec::kNameSize];
    char fillName[elemrec::kNameSize];
    char text[elemrec::kElemTextSize];
    uint8_t hostFlags[4];    // the host beam's four flag bytes, copied unread and written back
    uint8_t prepared;
};
// The named flag bytes stay where the four unnamed ones were.
static_assert(offsetof(BeamDesc, hostFlags) == 2028 && sizeof(BeamDesc) == 2040);

// The four flag bytes of a window's and of a door's description: read from the opening's four orientation bytes
// b0..b3 (hostkit::HostOpening::orientation; the host draws the filling opening to the right-hand face of the
// wall when b1 is set, and mirrored when b0 differs from b1) when the description is prepared, and written back
// into them by the placement write-back. Windows and doors order them differently; a door keeps whether it is
// mirrored where a window keeps b0. None of them is the opening's record flag byte (HostOpening::flags[0], the
// one InitOpeningRecord writes): a window's export copies its first flag into the filling's frameFlag only
// because that is the description's first flag, and writes it nowhere (CXOpening::WriteFiller).
struct WindowFlags {
    uint8_t opensToLeftFace; // b1 clear: the side the filling opens to, not its hand (that is b0 against b1)
    uint8_t flipByte;        // b2 set (an opening the add-on makes gets b1 xor its OpeningSides::flipSide)
    uint8_t mirrorByte;      // b0 set
    uint8_t lastByte;        // b3 set
};
struct DoorFlags {
    uint8_t unmirrored;      // b0 equals b1: the door is drawn unmirrored
    uint8_t opensToLeftFace; // b1 clear: the side the filling opens to, not its hand
    uint8_t flipByte;        // b2 set
    uint8_t lastByte;        // b3 set
};
union OpeningFlags {
    WindowFlags window;
    DoorFlags door;
};
static_assert(sizeof(OpeningFlags) == 4);

// Windows and doors. Doors carry neither GUID nor opening name; the door write-back keeps the door's own.
struct OpeningDesc {
    ElemDescHead head;
    hostkit::HostGuid guid;  // windows only
    double width;
    double height;
    double start;            // along the wall: centre position - width / 2
    double zero;
    double sill;
    double frame[4];
    double further[4];
    int32_t libIndex;
    OpeningFlags flags;      // flags.window of a window, flags.door of a door
    int32_t hostValues[4];   // the host's four further words, copied unread
    char openingName[elemrec::kElemTextSize]; // windows only
    int16_t attr[4];
    int16_t material;
};
// The named flag bytes stay where the four unnamed ones were.
static_assert(offsetof(OpeningDesc, flags) == 164 && sizeof(OpeningDesc) == 216);

struct ObjectDesc {
    ElemDescHead head;
    ElemIdentity id;
    int16_t attr[7];
    uint8_t mirror;
    uint8_t mirrorValid;     // the mirror byte is written back only when set
    int16_t value;
    int16_t material;
    double angle;
    double level;
    double position[2];
    double further[2];
    double sizeA;            // the library part's A and B as placed
    double sizeB;
    int32_t libIndex;
    int32_t hostValues[4];   // the host's four further words, copied unread
    uint8_t flags[4];
    uint8_t prepared;
};

struct SlabDesc {
    ElemDescHead head;
    ElemIdentity id;
    uint8_t block[16];
    double level;
    double thickness;
    int16_t attr[5];
    uint8_t flags[2];
    int16_t fill;
    int16_t material[3];
    char materialName[3][elemrec::kNameSize];
    int32_t hostValues[4];   // the host's four further words, copied unread
    int32_t poly[3];
    uint8_t prepared;
};

struct RoofDesc {
    ElemDescHead head;
    ElemIdentity id;
    uint8_t block[16];
    double level;
    double thickness;        // perpendicular to the roof plane
    double slope;            // negative when the roof's side flag is clear
    double pivotBegin[2];
    double pivotEnd[2];
    int32_t hostValues[4];   // the host's four further words, copied unread
    int16_t attr[5];
    uint8_t flags[2];
    int16_t fill;
    int16_t material[3];
    char materialName[3][elemrec::kNameSize];
    int32_t roofKind;
    int32_t poly[3];
    uint8_t prepared;
};

struct MeshDesc {
    ElemDescHead head;
    ElemIdentity id;
    int16_t attr[11];
    int16_t material;
    double level;
    double skirtHeight;
    int32_t poly[3];
    int32_t levelPoints;
    int32_t levelLines;
    int32_t hostValues[4];   // the host's four further words, copied unread
    uint8_t prepared;
};

// The zone-stamp values read from its ROOM_* parameters.
struct ZoneRoomValues {
    char name[256];
    char number[32];
    double lsize;
    double area;
    double perim;
    double holesPrm;
    double wallsPrm;
    double corners;
    double concaves;
    double wallsSurf;
    double doorsWid;
    double doorsSurf;
    double windsWid;
    double windsSurf;
    double baseLev;
    double flThick;
    double height;
};

struct ZoneDesc {
    ElemDescHead head;
    int32_t elemIndex;
    hostkit::HostGuid guid;
    int16_t story;
    int16_t layer;
    char layerName[elemrec::kNameSize];
    int16_t attr[2];
    uint8_t flags[3];
    int32_t hostValues[4];   // the host's four further words, copied unread
    char name[256];
    char number[256];
    double bottom;
    double height;
    double floorThickness;
    double stampPosition[2];
    double further[3];
    int32_t poly[3];
    int32_t stampKind;
    char stampName[256];
    ZoneRoomValues room;
    uint8_t prepared;
};

// The add-on's story record (type 51).
struct StoryDesc {
    ElemDescHead head;
    double level;
    char name[256];
};

union ElemDescription {
    ElemDescHead head;
    WallDesc wall;
    ColumnDesc column;
    BeamDesc beam;
    OpeningDesc window;
    OpeningDesc door;
    ObjectDesc object;
    SlabDesc slab;
    RoofDesc roof;
    MeshDesc mesh;
    ZoneDesc zone;
    StoryDesc story;
    uint8_t bytes[elemrec::kDescriptionSize];
};
static_assert(sizeof(ElemDescription) == elemrec::kDescriptionSize);

struct ElemRecord {
    ElemDescription desc;
    hostkit::HostElemRecord elem;
    hostkit::HostElemMemo memo;
    hostkit::HostLibPartRecord libPart;
    hostkit::HostSectionHeader section;
    uint8_t reserved[elemrec::kRecordSize - sizeof(ElemDescription) - sizeof(hostkit::HostElemRecord) -
                     sizeof(hostkit::HostElemMemo) - sizeof(hostkit::HostLibPartRecord) -
                     sizeof(hostkit::HostSectionHeader)];
};
static_assert(sizeof(ElemRecord) == elemrec::kRecordSize);
static_assert(offsetof(ElemRecord, elem) == elemrec::kDescriptionSize);

// The 52-byte header the add-on attaches as user data to every element it creates.
#pragma pack(push, 1)
struct ElemUserDataHeader {
    uint16_t platformSign;
    int16_t version;
    hostkit::HostGuid guid;
    int32_t stepId;
    char globalId[22];
    uint8_t gap[2];
    int32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(ElemUserDataHeader) == 52);
static_assert(offsetof(ElemUserDataHeader, stepId) == 20);
static_assert(offsetof(ElemUserDataHeader, globalId) == 24);

// An element seen as an extrusion: its profile plane through the origin (normal and x axis), the direction and
// length it is swept along, and the element's own reference direction. Directions start as the global axes.
struct ExtrusionFrame {
    Vec3 origin;
    Vec3 second;                        // a second point on the profile's base line
    Vec3 planeNormal{0, 0, 1};          // of the profile plane
    Vec3 planeXAxis{1, 0, 0};           // of the profile plane
    Vec3 direction{0, 0, 1};            // of the sweep; a slanted column or beam leans
    Vec3 referenceAxis{1, 0, 0};        // the element's own x direction (a column's or beam's angle)
    double height = 0.0;                // length along the sweep
    double offset = 0.0;                // shift along the sweep (a beam's vertical offset, negated)
    int16_t fill = 0;                   // the fill or composite index
};

// How a door or window sits in its wall: mirrored, on which side it opens and whether that side is flipped.
// They become the opening's orientation bytes: mirrored, not side, and (not side) xor flipSide.
struct OpeningSides {
    bool mirrored = false;
    bool side = false;
    bool flipSide = false;
};

// How a library-part parameter shows in the host's list: as a child of the row above, in bold.
struct ParamDisplay {
    bool child = false;
    bool bold = false;
};

// While one is open, the blocks of one-record tables are kept when the table is freed and handed to the next
// one-record table (at most kMaxSpareRecords of them), cleared but for the record's reserved tail, which nothing
// writes. The export and the import make one or more one-record tables per element; a fresh 9 KB host block
// (allocated and cleared, then freed) was most of their cost. The blocks still kept go back to the host when the
// outermost scope closes; a scope opened within another adds nothing.
class ElemRecordSpareScope {
public:
    static constexpr int32_t kMaxSpareRecords = 8;
    ElemRecordSpareScope();
    ~ElemRecordSpareScope();
    ElemRecordSpareScope(const ElemRecordSpareScope&) = delete;
    ElemRecordSpareScope& operator=(const ElemRecordSpareScope&) = delete;
    // The blocks kept now (0 outside a scope).
    static int32_t SpareCount();

private:
    bool outermost_ = false;
};

// The index of a record in an ElemTable, a type of its own: the host element's index, element types, memo item
// numbers and counts are int32_t too, and none of them is accepted where a record is meant. It is never stored
// in a record. A number becomes an index only through RecordAt, and an index a number only through
// RecordNumber (offsets inside the table, report lines); loops walk ElemTable::Records().
enum class RecordIndex : int32_t {};
// The first record, and the only one of a one-record table.
inline constexpr RecordIndex kFirstRecord{0};
constexpr RecordIndex RecordAt(int32_t number) { return RecordIndex{number}; }
constexpr int32_t RecordNumber(RecordIndex i) { return static_cast<int32_t>(i); }

// The records 0..count-1 in order, for a range-for.
class RecordRange {
public:
    class Iterator {
    public:
        constexpr explicit Iterator(int32_t number) : number_(number) {}
        constexpr RecordIndex operator*() const { return RecordAt(number_); }
        constexpr Iterator& operator++() { ++number_; return *this; }
        constexpr bool operator!=(const Iterator& other) const { return number_ != other.number_; }

    private:
        int32_t number_;
    };
    constexpr explicit RecordRange(int32_t count) : count_(count < 0 ? 0 : count) {}
    constexpr Iterator begin() const { return Iterator(0); }
    constexpr Iterator end() const { return Iterator(count_); }

private:
    int32_t count_;
};

// Callback of the selection walk: the table, the record index and the caller's context; false stops.
class ElemTable;
using SelectedElementCallback = bool (*)(ElemTable& table, RecordIndex i, void* context);

class ElemTable {
public:
    explicit ElemTable(int32_t n = 1);
    virtual ~ElemTable();
    ElemTable(const ElemTable&) = delete;
    ElemTable& operator=(const ElemTable&) = delete;

    // The handle of n zeroed records, locked; null without memory. One record may be a kept spare block
    // (ElemRecordSpareScope).
    static hostkit::HostHandle Allocate(int32_t n);
    // Resizes keeping the first records and zeroing new ones; null on failure (the old handle is then gone).
    static hostkit::HostHandle Resize(hostkit::HostHandle handle, int32_t n);
    static int32_t Free(ElemTable* table);

    bool Reset(int32_t n);
    // n records, the first ones kept (records dropped are released, new ones zeroed); false, with the table as
    // it was, when n is not positive or the memory cannot be had.
    bool SetCount(int32_t n);
    void ReleaseAll();
    void ReleaseRecord(RecordIndex i);
    hostkit::HostHandle Handle() const { return records_; }
    int32_t Count() const { return count_; }
    // Every record of the table, first to last.
    RecordRange Records() const { return RecordRange(count_); }

    // Record and header. An index outside the table (or a table without records) gets a zeroed scratch record
    // and a report line, so that a caller's fault cannot reach memory outside the table; what is written into
    // the scratch record is lost.
    ElemRecord* GetRecord(RecordIndex i) const;
    bool IsValidIndex(RecordIndex i) const { return records_ && Contains(i); }
    // Whether i is one of the Count() records, whether or not the table holds its memory.
    bool Contains(RecordIndex i) const { return RecordNumber(i) >= 0 && RecordNumber(i) < count_; }
    hostkit::HostElemRecord* GetHostElem(RecordIndex i) const { return &GetRecord(i)->elem; }
    hostkit::HostLibPartRecord* GetLibPartRef(RecordIndex i) const { return &GetRecord(i)->libPart; }
    ElemDescription* GetDesc(RecordIndex i) const { return &GetRecord(i)->desc; }
    // Clears the record (all a record's users write of it).
    void ClearRecord(RecordIndex i);
    // Clears only the host element's header, which names the element a fetch reads. A fetch that succeeds
    // writes the whole host element; the rest of the record stays as it was.
    void ClearHostHeader(RecordIndex i);
    void SetRecordPointer(RecordIndex i, intptr_t value);
    intptr_t GetRecordPointer(RecordIndex i) const;
    void SetShortText(RecordIndex i, const CXString& text);
    const char* GetShortText(RecordIndex i) const;
    int32_t GetTypeId(RecordIndex i) const;
    void SetTypeId(RecordIndex i, int32_t type);
    int32_t GetElemIndex(RecordIndex i) const;
    void SetElemIndex(RecordIndex i, int32_t index);
    const hostkit::HostGuid* GetGuid(RecordIndex i) const;
    void SetGuid(RecordIndex i, const hostkit::HostGuid& guid);
    uint64_t GetModStamp(RecordIndex i) const;
    CXString GuidText(RecordIndex i) const;
    bool GetWallLine(RecordIndex i, double* bx, double* by, double* ex, double* ey, double* arc) const;
    void SetOwnerGuid(RecordIndex i, const hostkit::HostGuid& guid);
    int16_t GetStoryIndex(RecordIndex i) const;
    int16_t GetLayer(RecordIndex i) const;
    void SetLayer(RecordIndex i, int16_t layer);
    bool HasMemoFlag(RecordIndex i) const;
    void SetVariationStair(RecordIndex i);
    void SetVariationGrel(RecordIndex i);
    void SetLibIndexRaw(RecordIndex i, int32_t index);
    int32_t GetLibIndex(RecordIndex i) const;
    bool SetLibIndex(RecordIndex i, int32_t index);
    bool GetCompositeOrFill(RecordIndex i, int16_t* out) const;
    bool SetCompositeOrFill(RecordIndex i, int16_t value);
    hostkit::HostZone* GetZoneData(RecordIndex i) const;
    char* GetZoneStampData(RecordIndex i) const;
    bool GetDoorFlag(RecordIndex i) const;
    bool IsObjectMirrored(RecordIndex i) const;
    // Mirrors an object (or not) for good: the placement keeps it.
    bool SetObjectMirrored(RecordIndex i, bool mirrored);
    bool ShiftOpening(RecordIndex i, double distance);
    bool GetPenColor(RecordIndex i, int32_t* color) const;
    bool SetPenByColor(RecordIndex i, int32_t color);
    bool SetSurfaceMaterial(RecordIndex i, int16_t material);
    bool SetLibPartFlag(RecordIndex i, uint8_t flag);

    // Memo.
    bool LoadMemo(RecordIndex i);
    bool EnsureMemo(RecordIndex i);
    int32_t GetMemoItemCount(RecordIndex i) const;
    bool AllocMemoItems(RecordIndex i, int32_t n);
    bool SetMemoItem(RecordIndex i, int32_t k, const double values[8]);
    void AllocPolygonMemo(RecordIndex i, int32_t points, int32_t contours, int32_t arcs);
    bool AllocEdgeAngles(RecordIndex i, int32_t n);
    void AllocMeshMemo(RecordIndex i, int32_t points, int32_t contours, int32_t levels, int32_t lines);
    void LockMeshMemo(RecordIndex i);
    void UnlockMeshMemo(RecordIndex i);
    hostkit::HostHandle* GetPolygonMemo(RecordIndex i) const;
    hostkit::HostHandle GetEndsMemo(RecordIndex i) const;
    hostkit::HostHandle* GetArcsMemo(RecordIndex i) const;
    hostkit::HostHandle* GetEdgeAngles(RecordIndex i) const;
    hostkit::HostHandle GetMeshLevels(RecordIndex i) const;
    hostkit::HostHandle GetVertexIds(RecordIndex i) const;
    hostkit::HostMeshPoint* GetMemoPoint(RecordIndex i, int32_t k) const;
    void SetEnd(RecordIndex i, int32_t k, int32_t value);
    void SetPolygonCounts(RecordIndex i, int32_t points, int32_t contours, int32_t arcs);
    bool GetSlabPolygon(RecordIndex i, int32_t* points, int32_t* contours, int32_t* arcs) const;
    bool GetWallPolygon(RecordIndex i, int32_t* points, int32_t* contours, int32_t* arcs) const;
    bool GetRoofPolygon(RecordIndex i, int32_t* points, int32_t* contours, int32_t* arcs) const;
    bool GetZonePolygon(RecordIndex i, int32_t* points, int32_t* contours, int32_t* arcs) const;
    bool GetMeshPolygon(RecordIndex i, int32_t* points, int32_t* contours, int32_t* arcs) const;
    hostkit::HostHandle GetExtraHandle(RecordIndex i) const;
    void SetExtraHandle(RecordIndex i, hostkit::HostHandle handle);
    // The GUIDs of the windows (memo slot kMemoLinkedA), or of the doors (kMemoLinkedB), of wall record i,
    // appended to guids; the count of guids, 0 when the record is no wall or has no memo to load.
    int32_t CollectWindowGuids(RecordIndex i, CXPagedArray<hostkit::HostGuid>& guids);
    int32_t CollectDoorGuids(RecordIndex i, CXPagedArray<hostkit::HostGuid>& guids);

    // Descriptions by type: preparation from the host record, and write-back.
    ElemRecord* PrepareWall(RecordIndex i);
    ElemRecord* PrepareColumn(RecordIndex i);
    ElemRecord* PrepareBeam(RecordIndex i);
    ElemRecord* PrepareWindow(RecordIndex i);
    ElemRecord* PrepareDoor(RecordIndex i);
    ElemRecord* PrepareObject(RecordIndex i);
    ElemRecord* PrepareSlab(RecordIndex i);
    ElemRecord* PrepareRoof(RecordIndex i);
    ElemRecord* PrepareMesh(RecordIndex i);
    ElemRecord* PrepareZone(RecordIndex i);
    bool ApplyWallLine(RecordIndex i);
    bool ApplyColumnPlacement(RecordIndex i);
    bool ApplyBeamPlacement(RecordIndex i);
    bool ApplyWindowPlacement(RecordIndex i);
    bool ApplyDoorPlacement(RecordIndex i);
    bool SyncObjectParams(RecordIndex i);
    bool ApplySlabPlacement(RecordIndex i);
    bool PrepareRoofLevel(RecordIndex i);
    bool SetMeshFromDescription(RecordIndex i, int32_t points, int32_t levelPoints, int32_t levelLines,
                                double skirtHeight);
    bool ApplyZonePlacement(RecordIndex i);

    // Host element creation, change and deletion.
    bool SetElemType(RecordIndex i, int32_t type, bool withMemo);
    bool FetchElem(RecordIndex i);
    int32_t CreateElem(RecordIndex i, const char* globalId, int32_t stepId);
    int32_t CreateHostElem(RecordIndex i);
    bool EnsureLayer(RecordIndex i);
    bool SetLayerByName(RecordIndex i, const char* name);
    bool GetOwnerLayerName(RecordIndex i, CXString& name);
    bool ApplyParamsToHost(RecordIndex i);
    int32_t DeleteHostElem(RecordIndex i);
    bool ReadUserDataHeader(RecordIndex i, char* globalId, int32_t* stepId);
    bool UpdateUserDataHeader(RecordIndex i, const char* globalId, int32_t stepId);
    bool MoveWithLinked(RecordIndex i, double bx, double by, double ex, double ey, double shift);

    // Placement and geometry.
    bool GetPlacementAxes(RecordIndex i, Vec3* origin, Vec3* zAxis, Vec3* xAxis, bool* mirrored);
    bool SetPlacement(RecordIndex i, const Vec3& zAxis, const Vec3& xAxis, const Vec3& origin, bool keepRotation);
    bool SetPlacementFromTran(RecordIndex i, const math::LocalTran& tran, bool keepRotation);
    bool SetObjectPlacement(RecordIndex i, int32_t libIndex, const Vec3& origin, const Vec3& direction);
    // The element of record i as an extrusion; false for types without one. A zone also gives its floor
    // thickness to zoneRecord's description when one is given.
    bool GetExtrusionFrame(RecordIndex i, ExtrusionFrame* frame, ElemRecord* zoneRecord = nullptr);
    bool GetRoofExtrusion(RecordIndex i, int32_t contour, Vec3* direction);
    bool InitPolyWall(RecordIndex i, double height, int32_t n, int32_t arcs);
    bool SetPolyWallPoint(RecordIndex i, int32_t k, double x, double y);
    bool SetPolyWallArc(RecordIndex i, int32_t k, int32_t first, int32_t last, double angle);
    // A new window or door record: its lengths, its name, its part and its orientation bytes from sides;
    // recordFlag goes to the record's first flag byte (HostOpening::flags[0]), which is no orientation byte and
    // which neither the host nor the add-on reads back.
    bool InitOpeningRecord(RecordIndex i, const char* name, int16_t layer, double width, double height, double start,
                           double sill, const double frame[4], uint8_t recordFlag, int32_t libIndex,
                           OpeningSides sides);
    bool SetOpeningGeometry(RecordIndex i, const double frame[4]);
    bool GetPolygonPoints(RecordIndex i, int32_t k, double values[8], CXPagedArray<Vec3>* points);

    // Library parts.
    bool GetLibPartName(RecordIndex i, char* buffer, int32_t size);
    bool GetLibPartUnIDs(RecordIndex i, CXString& own, CXString& parent);
    bool CheckObjectSubtype(RecordIndex i, const char* ancestor);
    int32_t ReadLibPartIfcSection(RecordIndex i, int32_t type, char* buffer, int32_t size);
    int32_t ReadLibPartSectionByIndex(RecordIndex i, int32_t type, char* buffer, int32_t size);
    int32_t ReadLibPartSectionText(RecordIndex i, CXString& text);
    int32_t CreateLibPart(RecordIndex i, int32_t kind, const char* name, bool uniqueSuffix,
                          const hostkit::HostFileLocation* folder, const char* parentUnId);
    int32_t StartLibPart2DScript(RecordIndex i);
    int32_t StartLibPart3DScript(RecordIndex i);
    int32_t StartLibPartValueListScript(RecordIndex i);
    int32_t StartLibPartIfcSection(RecordIndex i);
    int32_t SaveLibPart(RecordIndex i);
    bool SetLibPartByIndex(RecordIndex i, int32_t index);
    int32_t ChangeLibPart(RecordIndex i, int32_t type);
    bool SetSpecialObjectType(RecordIndex i, const char* name);

    // Library-part parameters.
    bool SetLibPartParams(RecordIndex i, int32_t index);
    int32_t AllocLibPartParams(RecordIndex i, int32_t n);
    int32_t SetLibPartParamDef(RecordIndex i, int32_t k, const char* name, int32_t type, const char* description,
                               const char* text, double number, ParamDisplay display = {});
    // Writes the parameters of record i into the part being created, with the part's default sizes A and B.
    int32_t WriteLibPartParams(RecordIndex i, double defaultSizeA, double defaultSizeB);
    int32_t GetLibPartParamCount(RecordIndex i) const;
    bool GetLibPartParam(RecordIndex i, int32_t k, char* name, int32_t* kind, double* number, char* text,
                         int32_t* type);
    bool GetLibPartParamForExport(RecordIndex i, int32_t k, int32_t j, int32_t* count, char* name, int32_t* kind,
                                  double* number, char* text, int32_t* type);
    bool GetLibPartParamNumber(RecordIndex i, const char* name, int32_t j, double* number);
    bool GetLibPartParamTextAt(RecordIndex i, const char* name, int32_t j, char* buffer, int32_t size);
    bool GetLibPartParamText(RecordIndex i, const char* name, CXString& text);
    bool GetLibPartParamArray(RecordIndex i, int32_t k, CXParamArray& array);
    bool GetLibPartSizes(RecordIndex i, double* a, double* b, double* height);
    bool GetLibPartExportInfo(RecordIndex i, char* name, double* a, double* b);
    bool ListLibPartParams(RecordIndex i, CXPagedArray<CXString>& names, CXPagedArray<int32_t>& types,
                           CXPagedArray<CXString>& values);
    bool SetLibPartParam(RecordIndex i, const char* name, int32_t valueKind, double number, const char* text);
    bool SetLibPartParamReal(RecordIndex i, const char* name, double number);
    bool SetIfcTextParam(RecordIndex i, const char* name, const char* text);
    bool SetIfcNameParams(RecordIndex i, const char* name, const char* description);
    bool SetFillMaterialParam(RecordIndex i, int16_t material);
    bool SetLibPartParamArray(RecordIndex i, const CXParamArray& array);

    // Zones and stories.
    bool GetZoneCategory(RecordIndex i, CXString& code, CXString& name);
    bool SetZoneCategoryAndStamp(RecordIndex i, const char* code, const char* name, bool create, const char* stampName);
    bool SetZoneName(RecordIndex i, const char* name);
    bool SetZoneNumber(RecordIndex i, const char* number);
    bool CheckZoneStamp(RecordIndex i);
    void InitStoryRecord(RecordIndex i, double level, const char* name, int32_t number);
    bool MakeStoryCurrentByLevel(RecordIndex i);

private:
    int32_t CollectLinkedGuids(RecordIndex i, int slot, CXPagedArray<hostkit::HostGuid>& guids);
    int32_t StartSection(RecordIndex i, hostkit::HostCode code, int16_t subIndex);
    int32_t ReadSection(RecordIndex i, int32_t type, hostkit::HostCode code, int16_t subIndex, CXString* text,
                        char* buffer, int32_t size);
    hostkit::HostLibPartParam* ParamItems(RecordIndex i, int32_t* count) const;

    hostkit::HostHandle records_ = nullptr;
    int32_t count_ = 0;
    mutable std::unique_ptr<ElemRecord> scratch_;
};

// The memo of another element as the wall-connection code reads it: points (from 1), 32-bit items (contour
// ends), 16-byte pairs (arcs) and four lists of 24-byte edge items, each with its count.
class ElemGeometryData {
public:
    ElemGeometryData() = default;
    ~ElemGeometryData() { Free(); }
    ElemGeometryData(const ElemGeometryData&) = delete;
    ElemGeometryData& operator=(const ElemGeometryData&) = delete;

    bool Load(const hostkit::HostGuid& element);
    void Free();
    // The k-th item when k is within its list (points and items: k <= count; pairs and edges: k < count);
    // the list's count always.
    bool GetPoint(int32_t k, hostkit::HostCoord* point, int32_t* count) const;
    bool GetHandleItem(int32_t k, int32_t* item, int32_t* count) const;
    bool GetPair(int32_t k, hostkit::HostPolyArc* pair, int32_t* count) const;
    // Edges give their flag byte inverted.
    bool GetEdge(int32_t list, int32_t k, uint8_t value[16], uint8_t* flag, int32_t* count) const;

    static constexpr int kEdgeSlots[4] = {11, 12, 13, 14};

private:
    int32_t CountOf(int slot, int32_t itemSize) const;
    hostkit::HostElemMemo memo_{};
    bool loaded_ = false;
};

// Memo helpers on raw handles.
void SetMemoCoord(hostkit::HostHandle handle, int32_t k, double x, double y);
void SetMemoArc(hostkit::HostHandle handle, int32_t k, int32_t begin, int32_t end, double angle);
void SetEdgeAngleItem(hostkit::HostHandle handle, int32_t k, int32_t kind, double angle);

// Element helpers outside a table, among the element creation services.
bool SetElemUserDataRaw(int32_t type, int32_t index, int16_t version, uint16_t platformSign, hostkit::HostHandle data);
bool GetElemUserDataRaw(int32_t type, int32_t index, int16_t* version, uint16_t* platformSign,
                        hostkit::HostHandle* data);
hostkit::HostGuid GetElemGuidByIndex(int32_t index, int32_t type);
int32_t GetElemIndexByGuid(const hostkit::HostGuid& guid);
bool ForEachSelectedElementIfAny(ElemTable& table, RecordIndex i, void* context, SelectedElementCallback callback);
bool ForEachSelectedElement(ElemTable& table, RecordIndex i, void* context, SelectedElementCallback callback);
int32_t SelectionKindToElemType(int32_t kind);
bool ElementPassesFilter(int32_t type, int32_t index, int32_t flags);
bool AddElementLinkFlags(const hostkit::HostGuid& a, const hostkit::HostGuid& b, int32_t flags);
bool RemoveElementLinkFlags(const hostkit::HostGuid& a, const hostkit::HostGuid& b, int32_t flags);
bool CollectLinkedElements(const hostkit::HostGuid& guid, int32_t mask, CXPagedArray<hostkit::HostGuid>& guids);

// The opening name rule: the source up to "{" or "Ifc<prefix>-<number>", at most 15 characters.
void MakeOpeningName(char* destination, const char* prefix, const char* source, int32_t number);

// Zones and stories outside a table.
using StoryLevelFilterFn = double (*)(double level);
// Finds or inserts the host story for a story record; 0 on success, -1 or the host's error otherwise.
int32_t ResolveStoryForRecord(ElemTable& table, RecordIndex i, StoryLevelFilterFn levelFilter);
// The same without asking for the story's identifier (the record's GUID is left as it is): the story found or
// made is handed back as its row of the kept story table, for StoryGuidOfMade. Called within a
// StoryTableScope, which keeps the row; `made` is null when no story was found or made.
int32_t MakeStoryForRecord(ElemTable& table, RecordIndex i, StoryLevelFilterFn levelFilter, const StoryRow** made);
// The GUID that carries the identifier of a story that MakeStoryForRecord handed back; false when the host no
// longer has it.
bool StoryGuidOfMade(const StoryRow* made, hostkit::HostGuid* guid);
// Clears the story state of an import (first story taken, current story and level); called with the reset of
// the host's stories before an import.
void ResetStoryImportState();
// The level story creation matches a story record at: the import's story-level register (the model tree's
// service) applied to the record's level.
double FilterStoryLevelOfImport(double level);
int32_t CreateZoneCategory(const char* code, const char* name, const char* stampName);
// The story name of record i when it is the add-on's story record (type 51), else "Internal Error (Story)!";
// at most 32 characters.
CXString GetStoryNameOfRecord(ElemTable& table, RecordIndex i);
double GetStoryLevel(int16_t storyIndex);
bool GetCurrentStoryIndex(int16_t* index);

// Library parts outside a table.
int32_t LibPartKindOfType(int32_t kind);
bool LibPartKindOfElemType(int32_t type, int32_t* kind);
int32_t FindLibPartForElemType(int32_t type, const char* name);
int32_t SearchLibPartByShortName(int32_t kind, const char* fourCharacters);
int32_t SearchLibPartByUnID(int32_t kind, const char* unId);
bool GetLibPartNameOrMissing(int32_t kind, int32_t index, const char* fallback, char* buffer, int32_t size);
bool GetLibPartUnIDs(int32_t index, CXString& own, CXString& parent);
int32_t CheckLibPartSubtype(const char* own, const char* ancestor);
bool LoadLibPartRecord(int32_t index, hostkit::HostHandle* out);
bool ReadLibPartSectionOf(const hostkit::HostLibPartRecord* record, hostkit::HostHandle* out, int32_t* size);
int32_t WriteLibPartSectionText(const char* text);
int32_t EndLibPartSection();
int32_t ReloadLibraries(uint8_t flag);
// The folder "IFC_LIB_OBJ" in the host's add-on data location (special location 5); it is not created.
bool GetIfcLibObjFolder(CXString& path);
