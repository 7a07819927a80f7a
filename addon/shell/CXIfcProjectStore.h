// CXIfcProjectStore: what stays the same for a project from one IFC exchange to the next (the GlobalIds of
// project, site, building and stories, the last exchanged file, the project's property-set configuration
// path, the tree browser's value), kept as the project's add-on data in a tagged image.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "hostkit/HostApi.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <memory>
#include <unordered_map>
#include <vector>

namespace projstore {
inline constexpr int16_t kVersion = 2;
inline constexpr int32_t kRecordSize = 1400;       // one record of the record list
inline constexpr int32_t kTagRecords = 101;
inline constexpr int32_t kTagFile = 102;
inline constexpr int32_t kTagProject = 103;
inline constexpr int32_t kTagSite = 104;
inline constexpr int32_t kTagBuilding = 105;
inline constexpr int32_t kTagStorey = 106;
inline constexpr int32_t kTagCarried = 107;
inline constexpr int32_t kTagPsetPath = 108;
inline constexpr int32_t kTagTreeValue = 110;
inline constexpr int32_t kTagEnd = 111;
inline constexpr int32_t kFileNameSize = 40;
inline constexpr int32_t kFilePathSize = 300;
inline constexpr int32_t kGlobalIdField = 24;
inline constexpr int32_t kTextField = 512;
inline constexpr int32_t kTextChars = 258;
} // namespace projstore

// The name and path of an exchanged file with the two values that travel with them.
struct CXFileRecord {
    CXString name;
    CXString path;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

class CXObjectData {
public:
    CXObjectData() = default;
    explicit CXObjectData(const char* globalId) : globalId_(globalId) {}
    CXObjectData(const char* globalId, const char* name) : globalId_(globalId), name_(name) {}
    virtual ~CXObjectData() = default;
    // A new object: a new GlobalId, and its GUID text as the second text.
    static CXObjectData MakeNew();
    void AssignNames(const CXObjectData& other);
    const CXString& GlobalId() const { return globalId_; }
    const CXString& Name() const { return name_; }

protected:
    CXString globalId_;
    CXString name_;
};

class CXBuildingStoreyData : public CXObjectData {
public:
    CXBuildingStoreyData() = default;
    CXBuildingStoreyData(const char* globalId, double elevation) : CXObjectData(globalId), elevation_(elevation) {}
    CXBuildingStoreyData(const char* globalId, const char* name, double elevation)
        : CXObjectData(globalId, name), elevation_(elevation) {}
    ~CXBuildingStoreyData() override = default;
    void Assign(const CXBuildingStoreyData& other);
    double Elevation() const { return elevation_; }
    int32_t Value() const { return value_; }

private:
    double elevation_ = 0.0;
    int32_t value_ = 0;
};

class CXIfcProjectStore {
public:
    CXIfcProjectStore();
    ~CXIfcProjectStore();
    CXIfcProjectStore(const CXIfcProjectStore&) = delete;
    CXIfcProjectStore& operator=(const CXIfcProjectStore&) = delete;

    // The store of the program, or null.
    static CXIfcProjectStore* Current();
    static bool InitRecords(bool skipReading);
    // Replaces the store by the project's add-on data; false, and no store, when the project has none.
    static bool Read();
    // Builds the image and hands it to the host as the project's add-on data, unless the project holds data
    // that the store has not read (then the project's data stays as it is).
    static bool Save(const CXFileRecord* file);
    static bool ApplyFlagsAndSave();
    static void Free();
    static void DropRecords();
    // The image of the current store in a new handle (the caller releases it); false without store.
    static bool BuildImage(hostkit::HostHandle* image);

    // True when the project's records hold a project (GetProjectGlobalId makes one when they do not).
    static bool HasProjectData();
    static CXString GetProjectGlobalId();
    static CXString GetSiteGlobalId();
    static CXString GetBuildingGlobalId();
    static CXString GetStoreyGlobalId(double elevation);
    // The GlobalId of the first stored storey within the level tolerance of this elevation that is not among
    // used; when every one is used, a new record with a new GlobalId. Two stories at one elevation so keep a
    // GlobalId each from export to export. Only the storeys near the elevation are looked at.
    static CXString GetUnusedStoreyGlobalId(double elevation, const std::set<std::string>& used);
    static void AddStorey(const char* globalId, const char* applicationName, double elevation);
    // An import keeps the GlobalIds of the project, site and building it read (null or empty: left as they are).
    static void SetSpatialGlobalIds(const char* project, const char* site, const char* building);
    static CXIfcProjectStore* SetPsetPath(bool given, const char* path);
    static bool GetPsetPath(char* buffer /* 259 */);
    static bool GetFileInfo(CXFileRecord& record);
    static void SetFileInfo(const CXFileRecord& record);
    static void SetTreeDialogValue(int32_t value);
    static int32_t GetTreeDialogValue();

    int32_t RecordCount() const;
    int32_t StoreyCount() const { return stories_.GetCount(); }
    // How many stored storeys the questions for an unused storey GlobalId have looked at since the store was
    // made: what such a question costs, for tests and benchmarks.
    int64_t StoreysExamined() const { return storeysExamined_; }

private:
    static CXIfcProjectStore* Ensure();
    bool MakeDefaultRecords();
    bool Parse(const uint8_t* data, int32_t size);
    static CXString FirstOrNew(CXPagedArray<CXObjectData>& list);

    hostkit::HostHandle records_ = nullptr;  // 32-bit count, then count records of 1,400 bytes
    // True once the store holds what the project stored (it was read from the project's data, or the project
    // had none). Until then Save does not hand its image to a project that holds data: a store made before
    // the project's data was read would replace the stored GlobalIds and file record by new ones.
    bool holdsProjectData_ = false;
    CXFileRecord file_;
    int32_t treeValue_ = 0;
    CXPagedArray<CXObjectData> projects_;
    CXPagedArray<CXObjectData> sites_;
    CXPagedArray<CXObjectData> buildings_;
    CXPagedArray<CXBuildingStoreyData> stories_;
    // The positions in stories_ by GlobalId text, kept with every storey added (stories_ only grows), so that
    // registering the storeys of an import does not compare each with all before it.
    std::unordered_map<std::string, std::vector<int32_t>> storeysByGlobalId_;
    // The positions in stories_ of each finite elevation, rising, so that the storeys of an elevation are found
    // without comparing it with every storey stored (an export asks once per story).
    std::map<double, std::vector<int32_t>> storeysByElevation_;
    int64_t storeysExamined_ = 0;
    // The positions in stories_ of the storeys within the level tolerance of elevation, rising.
    std::vector<int32_t> StoreysNear(double elevation) const;
    // The first of them; -1 when none.
    int32_t FirstStoreyNear(double elevation) const;
    void PushStorey(const CXBuildingStoreyData& storey);
    char carried_[projstore::kTextChars + 1] = {};
    uint8_t carriedFlags_[2] = {};
    uint8_t psetGiven_ = 0;
    uint8_t psetSet_ = 0;
    char psetPath_[projstore::kTextChars + 1] = {};
};

CXString ConcatNames(const char* first, const char* second);
