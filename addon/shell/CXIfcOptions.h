// CXIfcOptions: the user's options of the add-on, one program-wide object kept in the options file
// "IFC2XPOption.dat" of the maker's preferences folder; the unit factors derived from them; and the save
// scope (CXElementsForSave) that turns the "Save element" option into a per-element test.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "hostkit/HostApi.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;

namespace ifcopt {
inline constexpr const char* kFileName = "IFC2XPOption.dat";
inline constexpr int32_t kBlockSize = 2120;       // the option block, the file's first part
// Offsets of the option block.
inline constexpr int32_t kOffSize = 0;
inline constexpr int32_t kOffLengthUnit = 4;
inline constexpr int32_t kOffAreaUnit = 8;
inline constexpr int32_t kOffVolumeUnit = 12;
inline constexpr int32_t kOffAngleUnit = 16;
inline constexpr int32_t kOffSiteExport = 20;
inline constexpr int32_t kOffSiteGeometry = 24;
// The option bytes (1 on, 0 off, unless the name ends in Off: then 0 means the option is on).
inline constexpr int32_t kOffDoorBrep = 28;        // doors and windows are written with their bodies
inline constexpr int32_t kOffObjectBrep = 29;      // objects that stand for no IFC entity are written with their bodies
inline constexpr int32_t kOffAreaCalc = 30;        // quantities (areas and volumes) are written
inline constexpr int32_t kOffExtended = 31;        // extended properties and listing data are written
inline constexpr int32_t kOffShowOptions = 33;     // the options dialog comes up before an export
inline constexpr int32_t kOffKeepGuids = 34;       // the IFC GlobalIds stored with the elements are kept
inline constexpr int32_t kOffShowProjectData = 38; // the selection dialog comes up even for a file of one building
inline constexpr int32_t kOffShowTree = 39;        // the tree browser comes up before an export without project data
inline constexpr int32_t kOffSaveScope = 40;
inline constexpr int32_t kOffBoundariesOff = 46;   // 0: space boundaries are written
inline constexpr int32_t kOffDefaultDoor = 47;     // a generic door or window operation is written as no operation
inline constexpr int32_t kOffContainmentOff = 48;  // 0: elements are contained in the spaces they stand in
inline constexpr int32_t kOffPsetEnabled = 45;
inline constexpr int32_t kOffPsetPath = 306;       // 256 bytes
inline constexpr int32_t kOffExtraPresent = 562;
inline constexpr int32_t kOffExtraSize = 564;
inline constexpr int32_t kOffExtraReserved = 568;  // ignored when read, written as 0
inline constexpr int32_t kOffLibraryPath = 572;    // 512 bytes
inline constexpr int32_t kOffEdmFolder = 1084;     // 256 bytes
inline constexpr int32_t kOffEdmDatabase = 1340;   // 32 bytes
inline constexpr int32_t kOffPassword = 1692;      // 32 bytes, always zero in the file
inline constexpr int32_t kOffEdmRepository = 1724; // 128 bytes
inline constexpr int32_t kOffEdmModel = 1852;      // 128 bytes
inline constexpr int32_t kOffSpaceTolerance = 1984; // the space-boundary tolerance (mm), a real
inline constexpr int32_t kOffShowLibrary = 1992;     // the library folder is asked for before an import
inline constexpr int32_t kOffShowDatabase = 1993;    // the local database dialog comes up before a file run
inline constexpr int32_t kPsetPathChars = 255;
inline constexpr int32_t kLibraryPathSize = 512;
inline constexpr int32_t kPasswordSize = 32;
inline constexpr int32_t kLoadPathLimit = 510;     // the folder path must be shorter than this minus the name
inline constexpr int32_t kSavePathLimit = 298;
} // namespace ifcopt

// The program-wide unit factors: file units per host unit.
struct UnitFactors {
    double length = 1000.0;
    double area = 1.0;
    double volume = 1.0;
    double angle = 57.29577951308232;
};
UnitFactors& GetUnitFactors();

class CXIfcOptions {
public:
    CXIfcOptions();
    ~CXIfcOptions();
    CXIfcOptions(const CXIfcOptions&) = delete;
    CXIfcOptions& operator=(const CXIfcOptions&) = delete;

    // The single object, created and loaded on first use; null while it cannot be made.
    static CXIfcOptions* Get();

    void SetDefaults();
    bool IsValid() const;

    // The option values as they stand (block and extra block), to be put back when an edit is abandoned.
    struct Values {
        std::array<uint8_t, ifcopt::kBlockSize> block{};
        std::vector<uint8_t> extra;
    };
    Values GetValues() const;
    void SetValues(const Values& values);
    bool Load(const char* fileName = ifcopt::kFileName);
    // True only when the whole file was written and closed.
    bool Save(const char* fileName = ifcopt::kFileName);

    int32_t GetInt(int32_t offset) const;
    void SetInt(int32_t offset, int32_t value);
    uint8_t GetByte(int32_t offset) const { return block_[size_t(offset)]; }
    void SetByte(int32_t offset, uint8_t value) { block_[size_t(offset)] = value; }
    double GetReal(int32_t offset) const;
    void SetReal(int32_t offset, double value);
    const uint8_t* Block() const { return block_; }
    const std::vector<uint8_t>& Extra() const { return extra_; }

    // The options as the runs read them (the meanings beside the offsets in ifcopt); without an options object,
    // the values noted.
    static int32_t GetValue20();      // kOffSiteExport: the host elements of the site (0 none); 1 without options
    static int32_t GetValue24();      // kOffSiteGeometry: the site body's representation kind; 1 without options
    static int32_t GetSaveScope();    // kOffSaveScope: which elements are saved, 1 to 5 (1 all)
    static bool GetFlag28();          // kOffDoorBrep
    static bool GetFlag29();          // kOffObjectBrep
    static bool GetFlag30();          // kOffAreaCalc
    static bool GetFlag31();          // kOffExtended
    static bool GetFlag33();          // kOffShowOptions
    static bool GetKeepIfcGuids();    // kOffKeepGuids
    static bool GetFlag38();          // kOffShowProjectData
    static bool GetFlag39();          // kOffShowTree
    static bool IsFlag46Clear();      // kOffBoundariesOff is 0: space boundaries are written; false without options
    static bool GetFlag47();          // kOffDefaultDoor
    static bool IsFlag48Clear();      // kOffContainmentOff is 0: space containment is written; false without options
    static double GetReal1984();      // kOffSpaceTolerance; 0 without options
    static bool GetFlag1992();        // kOffShowLibrary
    static bool GetFlag1993();        // kOffShowDatabase

    void SetPath(bool enabled, const char* text);
    bool GetPath(char* buffer /* 256 */) const;
    bool SetLibraryPath(const CXString& path);
    void GetLibraryPath(CXString& path) const;
    bool SetEdmText1(const char* text);
    bool SetEdmText2(const char* text);
    bool SetEdmText4(const char* text);
    bool SetEdmText5(const char* text);

    void UpdateUnitFactors() const;

    void SetLayerList(bool use, const CXPagedArray<CXString>& exterior, const CXPagedArray<CXString>& interior);
    bool SplitLayerList(CXPagedArray<CXString>& exterior, CXPagedArray<CXString>& interior) const;
    // 1 exterior layer, 0 interior layer, 2 neither.
    int32_t GetElementLayerSide(ElemTable& table, RecordIndex i);
    bool PickSideLayer(bool exterior, int16_t* layer);

private:
    bool BuildLayerSides();
    bool SetText(int32_t offset, int32_t size, const char* text);
    static std::filesystem::path FilePath(const char* fileName, int32_t limit, bool* fits);

    // Reads the extra block of the stated size that follows the option block; false when the file ends first.
    bool ReadExtraBlock(hostkit::HostFile* file, uint32_t extraSize);
    uint8_t block_[ifcopt::kBlockSize];
    std::vector<uint8_t> extra_;
    CXPagedArray<int16_t> exteriorLayers_;
    CXPagedArray<int16_t> interiorLayers_;
    bool layersBuilt_ = false;
};

void FreeIfcOptions();
bool SaveIfcOptions();
// The folder for generated library parts: the stored one, else "DEFAULT_IFC_LIB" in the add-on data folder
// (created when missing).
bool GetDefaultIfcLibraryFolder(std::filesystem::path& folder);

// One element of a selection: its type and GUID.
class CXSelElem {
public:
    CXSelElem() = default;
    CXSelElem(int32_t type, const hostkit::HostGuid& guid) : type_(type), guid_(guid) {}
    virtual ~CXSelElem() = default;
    bool operator==(const CXSelElem& other) const;
    int32_t Type() const { return type_; }
    const hostkit::HostGuid& Guid() const { return guid_; }

private:
    int32_t type_ = 0;
    hostkit::HostGuid guid_{};
};

// The save scope of an export.
class CXElementsForSave {
public:
    explicit CXElementsForSave(bool reportSelection = false);
    virtual ~CXElementsForSave() = default;
    bool IsElementSaved(ElemTable& table, RecordIndex i) const;
    bool IsElementSavedEx(ElemTable& table, RecordIndex i, bool* selected) const;

private:
    void CollectSelection();
    bool IsSelected(ElemTable& table, RecordIndex i) const;

    bool selectionScope_ = false;
    bool layerFilter_ = false;
    bool storyFilter_ = false;
    CXPagedArray<int16_t> visibleLayers_;
    CXPagedArray<CXSelElem> selected_;
    int16_t currentStory_ = 0;
    bool reportSelection_ = false;
};
