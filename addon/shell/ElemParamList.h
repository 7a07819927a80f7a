// ElemParamList: one host element in a one-record table, with typed access to its library-part parameters
// by name or position and the fixed result codes below.
//
// Addressing: a scalar is addressed with row and column both below 0; an array cell with 0 <= row < rows and
// 0 <= column < columns (every index is checked against the array's real counts), cell = column + row *
// columns. Names are compared ignoring letter case unless an operation says otherwise.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "hostkit/Elements.h"
#include "math/Vec3.h"

#include <cstdint>
#include <memory>

class ElemTable;

enum ParamResult : int16_t {
    kParamDone = 0,
    kParamNotLoaded = 1,   // memo (or element) not loaded, or no parameters
    kParamNoName = 2,      // no parameter of that name
    kParamBadType = 3,     // type does not fit, or index or cell not valid (set and type-and-value operations)
    kParamBadCell = 4,     // array as scalar, scalar as array, or a cell outside the array (typed gets)
    kParamNotNumber = 5,   // the text is not a number
    kParamTextCut = 6,     // the text was cut to 255 characters
    kParamNoRecord = 7,    // no element record
};

class ElemParamList {
public:
    ElemParamList();
    ElemParamList(int32_t type, const hostkit::HostGuid& guid);
    ElemParamList(int32_t type, int32_t index);
    ElemParamList(int32_t type, const hostkit::HostGuid& guid, int32_t index);
    virtual ~ElemParamList();
    ElemParamList(const ElemParamList&) = delete;
    ElemParamList& operator=(const ElemParamList&) = delete;

    void Clear();
    bool LoadElement();  // true only when this call fetched the element
    bool LoadMemo();     // true only when this call fetched the memo
    // The 1336-byte library-part record of a loaded window, door, object, lamp or zone (its stamp).
    bool LoadLibPart();
    bool IsElementLoaded() const { return elementLoaded_; }
    bool IsMemoLoaded() const { return memoLoaded_; }
    bool IsLibPartLoaded() const { return libPartLoaded_; }

    // The record preparation of the loaded element's type (beams to lamps, walls, slabs, roofs, meshes,
    // zones); false for other types.
    bool PrepareByType();
    bool SetElemType(int32_t type, bool withMemo);
    bool PrepareWall();
    bool CreateElement();   // a new host element from the loaded record
    bool DeleteElement();
    bool ApplyParams();     // the record's element and parameters as a parameter change (openings, objects, zones)

    // Identity, layer and story.
    hostkit::HostGuid GetGuid() const; // null when the element is not loaded
    // The GUID that ties the element to others (objects, lamps, lines and arcs; a grouping element answers its
    // own GUID), without the loaded test; other types read and write the element's GUID.
    hostkit::HostGuid GetGuidField() const;
    void SetGuidField(const hostkit::HostGuid& guid);
    // The grouping element that holds a grouping element (type 28 only).
    bool SetLinkGuid(const hostkit::HostGuid& guid);
    // The GlobalId kept in the element's add-on data and the value stored after its GUID.
    bool GetStoredGlobalId(CXString* globalId, int32_t* value) const;
    bool GetLayerName(CXString& name) const;
    bool SetLayerByName(const char* name);
    void SetLayerIndex(int16_t layer);
    int16_t GetStoryIndex() const; // 0 when not loaded
    void SetStoryIndex(int16_t story);
    // A wall's windows' or doors' GUIDs, appended to guids (ElemTable::CollectWindowGuids).
    int32_t CollectWindowGuids(CXPagedArray<hostkit::HostGuid>& guids);
    int32_t CollectDoorGuids(CXPagedArray<hostkit::HostGuid>& guids);

    // Library part: index (windows, doors, objects, lamps, zones; 0 for other types), names and flags.
    int32_t GetLibPartIndex() const;
    bool SetLibPartIndex(int32_t index);
    // Sets the index, then gives the part's own and parent unique ids (both null ids when not found).
    bool GetLibPartNames(int32_t index, CXString& own, CXString& parent);
    bool GetLibPartName(CXString& name) const;     // at most 255 characters; needs the element
    bool GetLibPartFileText(char buffer[128]) const; // the loaded part record's name
    bool IsMirrored() const;                        // loaded windows, doors, objects and lamps

    int32_t GetParamCount() const;
    const char* GetParamName(int32_t i) const;

    int16_t GetParamBool(const char* name, int32_t row, int32_t column, bool* out) const;
    int16_t GetParamInt(const char* name, int32_t row, int32_t column, int32_t* out) const;
    int16_t GetParamReal(const char* name, int32_t row, int32_t column, double* out) const;
    int16_t GetParamString(const char* name, int32_t row, int32_t column, CXString* out) const;

    // A text that is no number for a numeric parameter answers kParamNotNumber and leaves the value as it was.
    int16_t SetParamFromText(int32_t index, const char* name, int32_t row, int32_t column, const char* text);
    // typeWord: "Real", "Bool", "String" or "Integer"; a text parameter gives its wide text instead of a value.
    int16_t GetParamTypeAndValue(int32_t index, const char* name, int32_t row, int32_t column, CXString* typeWord,
                                 CXString* value, const char16_t** wide) const;
    // The pseudo parameters "@_A", "@_B" and (reading only) "@_UID", compared exactly.
    int16_t GetParamText(const char* pseudoName, CXString* typeWord, CXString* value) const;
    int16_t SetSizeFromText(const char* pseudoName, const char* text);

    // The scalar text parameter of exactly that name (letter case included), cut to 255 characters.
    bool GetParamStringByName(const char* name, char buffer[256]) const;
    // Replaces the parameters by the defaults of the element's library part and extraSlots empty items.
    bool LoadDefaultParams(int32_t extraSlots, double* a, double* b);
    // Kinds of AddParam and the parameter type each makes.
    enum AddKind : int32_t { kAddLength = 1, kAddText = 2, kAddBool = 3, kAddInt = 4, kAddTitle = 5, kAddAngle = 6 };
    // slot >= 0: defines a new scalar parameter there; slot < 0: sets the value of the parameter of exactly
    // that name. number serves the length, boolean, integer and angle kinds, text the text and title kinds.
    bool AddParam(int32_t slot, const char* name, const char* description, int32_t kind, double number,
                  const char* text, bool child);

    // Geometric fields of the loaded element (walls, openings, columns, objects, lamps, zones, polygons); each
    // answers false and changes nothing when the record, the loaded element or the element type does not fit.
    // kind: 1 straight wall, 2 curved, 4 trapezoidal, 5 polygonal.
    bool GetWallGeometry(Vec3* start, Vec3* end, bool* flipped, double* offset, double* thickness, double* arcAngle,
                         int16_t* fill, int32_t* kind) const;
    bool GetWallItemGeometry(hostkit::HostGuid* owner, int32_t* libIndex, double* position, double* width,
                             double* sill, double* height, double* headDepth, uint8_t* flag) const;
    bool GetPosition(Vec3* point, Vec3* direction) const;
    bool SetPosition(const Vec3& point, const Vec3& direction);
    bool SetHotspotVector(const Vec3& point);  // zones: the stamp point
    bool SetObjectOrigin(const Vec3& point);   // objects
    bool SetZoneNameNumber(const char* name, const char* number, uint8_t flag);
    bool GetZoneShortField(int16_t* value) const;
    bool SetZoneShortField(int16_t value);     // refuses 0
    bool GetZoneReal(double* value) const;
    // Lines (type 19) and arcs (type 21) of the plan; the getters need the loaded element and answer z = 0.
    bool GetLineStart(Vec3* point) const;
    bool GetLineEnd(Vec3* point) const;
    bool SetLineStart(const Vec3& point);
    bool SetLineEnd(const Vec3& point);
    bool GetArcCenter(Vec3* point) const;
    bool SetArcCenter(const Vec3& point);   // and the ratio 1
    bool GetArcRadius(double* radius) const;
    bool SetArcRadius(double radius);
    bool GetArcBeginAngle(double* angle) const;
    bool SetArcBeginAngle(double angle);
    bool GetArcEndAngle(double* angle) const;
    bool SetArcEndAngle(double angle);
    bool SetArcRatio(double ratio);
    // The pen of an object, line or arc, and the line type of a line or arc.
    bool SetShortAttribute(int16_t value);
    bool SetIntAttribute(int32_t value);
    // The polygon of a slab, roof or zone, in host style: point 0 a placeholder, contour ends starting with 0,
    // arcs by angle, first and last point. Takes the level from point 1's z.
    bool SetPolygon(const CXPagedArray<Vec3>& points, const CXPagedArray<int32_t>& ends,
                    const CXPagedArray<double>& arcAngles, const CXPagedArray<int32_t>& arcFirst,
                    const CXPagedArray<int32_t>& arcLast);

    ElemTable* Table() { return table_.get(); }
    const ElemTable* Table() const { return table_.get(); }

private:
    hostkit::HostLibPartParam* Items(int32_t* count) const;
    hostkit::HostLibPartParam* FindByName(const char* name) const;
    // The parameter at index when it has that name, else the one of that name: kParamDone with it, or why not
    // (no record, not loaded, no such name).
    int16_t FindParam(int32_t index, const char* name, hostkit::HostLibPartParam** found) const;
    int16_t Address(const hostkit::HostLibPartParam& p, int32_t row, int32_t column, int32_t* cell,
                    int16_t badCode) const;
    template <typename T, typename Accept, typename Convert>
    int16_t TypedGet(const char* name, int32_t row, int32_t column, T* out, Accept accept, Convert convert) const;

    std::unique_ptr<ElemTable> table_;
    bool elementLoaded_ = false;
    bool memoLoaded_ = false;
    bool libPartLoaded_ = false;
};
