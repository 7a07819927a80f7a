// The merge cache of an IFC file merged into the open project: every rooted object of the file by its GlobalId
// and by its instance, the objects of the building being merged marked, the file's units and the project's
// older module-data records ('IFCR', 'IFCP').
//
// Keys: the key of a GlobalId is the XOR of the six little-endian 32-bit words of its 24-byte field (the text
// zero-terminated and zero-padded). Two GlobalIds may share a key; the key index then keeps the first item.
#pragma once

#include "foundation/CXSortedKeyTable.h"
#include "foundation/CXString.h"
#include "foundation/Guid.h"

#include <cstdint>
#include <memory>
#include <vector>

class CXIfcImporter;
class IfcBuilding_Hnd;
class IfcFactory;
class IfcObject_Hnd;
class IfcProject_Hnd;
class IfcSite_Hnd;

namespace ui {

// The import's unit factors: file units per SI unit (length in millimetres by default, angles in degrees).
struct IfcUnitFactors {
    double length = 1000.0;
    double area = 1.0;
    double volume = 1.0;
    double angle = 57.29577951308232;        // 180 / pi
    double secondAngle = 57.29577951308232;
};

// One object of the file.
struct CXCashDataItem {
    char globalId[24];   // the 22-character GlobalId, zero-terminated and zero-padded
    uint32_t key;        // GlobalIdKey of the field
    int32_t instance;    // the data manager's instance id
    uint32_t flags;      // kCashVisited, kCashCollected
};
static_assert(sizeof(CXCashDataItem) == 36);

inline constexpr uint32_t kCashVisited = 0x1;    // the merged building or reached from it (what is merged)
inline constexpr uint32_t kCashCollected = 0x2;  // passed while the buildings below the project were sought

// The key of a GlobalId field.
uint32_t GlobalIdKey(const char (&field)[24]);
// Fills the GlobalId field from a text: at most 23 bytes, the rest zero.
void SetGlobalIdField(char (&field)[24], const char* text);

// The items (item 0 an all-zero placeholder, real items from 1) and their two indexes.
class CXCashDataTable {
public:
    CXCashDataTable();
    void Reserve(int32_t count) { items_.reserve(size_t(count > 0 ? count : 0)); }
    // Appends the item; from the second item on (index >= 1) it enters the indexes unless its key or instance
    // is already there. Answers its index.
    int32_t Append(const CXCashDataItem& item);
    int32_t GetCount() const { return int32_t(items_.size()); }
    // Copies item index into out; false for an index out of range or no out.
    bool GetItem(int32_t index, CXCashDataItem* out) const;
    // The item of a GlobalId text / of an instance; 0 when absent.
    int32_t FindByGlobalId(const char* globalId) const;
    int32_t FindByInstance(int32_t instance) const;
    // Sets the bits on the instance's item; true when they were newly set (false for an instance not in the
    // cache, the placeholder, or an item that already holds any of the bits).
    bool MarkByInstance(int32_t instance, uint32_t bits);

private:
    std::vector<CXCashDataItem> items_;
    CXSortedKeyTable byKey_;
    CXSortedKeyTable byInstance_;
};

// The project's older module-data records: 'IFCR' (a name, an attribute key, a GUID and a 64-bit value, kept
// as two halves) and 'IFCP' (a name and an attribute key).
struct CXStringRecordList {
    struct NodeRecord {
        CXString name;
        int32_t key = 0;
        GUID guid{};
        uint32_t low = 0, high = 0;
    };
    struct PropertyRecord {
        CXString name;
        int32_t key = 0;
    };
    std::vector<NodeRecord> nodes;
    std::vector<PropertyRecord> properties;
    void Clear() {
        nodes.clear();
        properties.clear();
    }
};

class CXMergeCache {
public:
    CXMergeCache() = default;
    CXMergeCache(const CXMergeCache&) = delete;
    CXMergeCache& operator=(const CXMergeCache&) = delete;

    // Builds the cache of the model (see the file's head); site and building may be empty handles. True when
    // the objects were indexed and the project's module data held 'IFCR' records that were read; false for an
    // invalid project. The context lends its unit reading; its own factors are left as they were.
    bool Build(IfcFactory& model, CXIfcImporter& context, const IfcProject_Hnd& project, const IfcSite_Hnd& site,
               const IfcBuilding_Hnd& building);
    void Clear();

    const CXCashDataTable* Table() const { return table_.get(); }
    CXCashDataTable* Table() { return table_.get(); }
    const IfcUnitFactors& FileUnits() const { return fileUnits_; }
    const IfcUnitFactors& DefaultUnits() const { return defaultUnits_; }
    const CXStringRecordList& Records() const { return records_; }
    // The building whose contents were marked (empty when none was found).
    int32_t MarkedBuilding() const { return markedBuilding_; }

    // The buildings below the object through its aggregations, sites descended into; true when any was found.
    bool CollectBuildings(const IfcObject_Hnd& object, std::vector<IfcBuilding_Hnd>& buildings);
    // Marks what the object aggregates and, for a spatial structure element, what it contains, descending into
    // each newly marked object.
    void MarkObjectTree(const IfcObject_Hnd& object, int32_t depth);

private:
    bool ReadRecords();
    std::unique_ptr<CXCashDataTable> table_;
    IfcUnitFactors fileUnits_;
    IfcUnitFactors defaultUnits_;
    CXStringRecordList records_;
    int32_t markedBuilding_ = 0;
};

} // namespace ui
