// The GlobalId registry: for each host element type a table that pairs host element GUIDs with the IFC instances
// made for them, so that exporters find the instance of an element and the element behind an instance; and
// UserData, through which the importers offer data for an instance handle.
//
// The registry is one process-wide object of sixty tables (host element type ids 0 to 59), made at start-up and
// handed to the globals' unload slot (gGuidRegistry) so that it is destroyed at unload in its place of the order.
// Type ids of 60 or more have no table: operations given one do nothing or find nothing. Each table keeps its
// entries in order, in blocks of kGuidEntryBlock entries made as they fill (a table holds at most one block
// more than its entries need, and no block moves), and finds them by GUID and by GlobalId through two flat
// indexes of the first entry of each: arrays of entry numbers with open addressing, at most three quarters
// full, that grow by doubling.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "binding/IfcTypedAggregate.h"
#include "foundation/Guid.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class RecordIndex : int32_t; // shell/ElemTable.h

inline constexpr int32_t kGuidTableCount = 60;         // host element type ids 0 .. 59
inline constexpr int32_t kGuidEntryBlock = 512;        // entries of one of a table's blocks
inline constexpr int32_t kGuidEntryTextSize = 28;      // bytes of an entry's GlobalId text (27 characters)
inline constexpr int32_t kObjectTypeTable = 6;         // instances without a host element go to the objects' table
inline constexpr int32_t kElementFilterBits = 0x20;    // host element filter of the rebuild from the project

// The list of all IfcRoot instances of the model that lookups from stored GlobalIds walk.
using IfcRootList = IfcTypedAggregate<IfcAnyHandle>;

// One pair: the host element's GUID (null for an instance without host element), the instance, its STEP number
// and its GlobalId text.
struct IfcGuidEntry {
    GUID guid;
    int32_t instanceId;  // 0 when the instance was not found
    int32_t stepNumber;  // EdmGetStepId of the instance
    char globalId[kGuidEntryTextSize];
};
static_assert(sizeof(IfcGuidEntry) == 16 + 4 + 4 + kGuidEntryTextSize);

class IfcGuidTable {
public:
    IfcGuidTable();
    ~IfcGuidTable();
    IfcGuidTable(const IfcGuidTable&) = delete;
    IfcGuidTable& operator=(const IfcGuidTable&) = delete;

    // Frees the entries and both indexes.
    void Clear();
    // Appends the GUID with the handle's instance, GlobalId and STEP number.
    void Add(const GUID& guid, const IfcAnyHandle& handle);
    // Appends the GUID with a stored STEP number and GlobalId; the instance is the root of the list whose
    // GlobalId equals the text in its first 22 characters, or 0.
    void AddFromModel(const IfcRootList& roots, const GUID& guid, int32_t stepNumber, const char* globalId);
    // The instance of the first entry with the GUID, or an empty handle.
    IfcAnyHandle FindByGuid(const GUID& guid) const;
    // The first registered instance whose GlobalId equals the text in its first 22 characters, or an empty handle.
    IfcAnyHandle FindByGlobalId(const char* globalId) const;
    // The GUID of the first entry whose GlobalId equals the handle's in the first 22 characters.
    bool FindGuidOfHandle(const IfcAnyHandle& handle, GUID& guid) const;

    int32_t GetCount() const { return count_; }
    // The entries the blocks made so far have room for.
    int32_t GetCapacity() const { return int32_t(blocks_.size()) * kGuidEntryBlock; }
    // Entry i (0 <= i < GetCount()), in the order added.
    const IfcGuidEntry& GetEntry(int32_t i) const { return blocks_[size_t(i / kGuidEntryBlock)][i % kGuidEntryBlock]; }
    // The bytes the table holds: its blocks, their list and both indexes.
    size_t GetHeldBytes() const;

private:
    // An open-addressing index of entry numbers (stored + 1; 0 is an empty slot), linear probing.
    struct Index {
        std::unique_ptr<uint32_t[]> slots;
        uint32_t mask = 0; // slot count - 1; no slots while mask is 0 and slots null
        uint32_t used = 0;
    };
    IfcGuidEntry& Entry(int32_t i) { return blocks_[size_t(i / kGuidEntryBlock)][i % kGuidEntryBlock]; }
    // A zeroed entry at the end; null when no block can be made (nothing changes then).
    IfcGuidEntry* NewEntry();
    // Indexes the entry just filled (the first entry of a GUID or GlobalId keeps its place).
    void IndexLast();
    // Makes room in an index for one more entry number; false when it cannot grow.
    template <typename HashOf>
    static bool Reserve(Index& index, HashOf hashOf);

    std::vector<std::unique_ptr<IfcGuidEntry[]>> blocks_;
    Index byGuid_;
    Index byGlobalId_; // the compared first characters of the entry's text
    int32_t count_ = 0;
};

// What the registry needs of the host's element records: the element record table offers it through an
// adapter. Records are addressed by their index in the table.
class IfcGuidElements {
public:
    virtual ~IfcGuidElements() = default;
    virtual int32_t GetTypeId(RecordIndex record) const = 0;
    virtual GUID GetGuid(RecordIndex record) const = 0;
    // Writes the GlobalId text and STEP number into the element's user-data header.
    virtual bool UpdateUserDataHeader(RecordIndex record, const char* globalId, int32_t stepNumber) = 0;
    // Reads them back (the text into kGuidEntryTextSize bytes); false when the element has no header.
    virtual bool ReadUserDataHeader(RecordIndex record, char* globalId, int32_t* stepNumber) const = 0;
    // Walking the project: the number of elements of a host type, the host's element filter, and fetching
    // the element of a type and 1-based index into record 0.
    virtual int32_t GetElemCountOfType(int32_t typeId) const = 0;
    virtual bool ElementPassesFilter(int32_t typeId, int32_t index, int32_t filterBits) const = 0;
    virtual bool FetchElem(int32_t typeId, int32_t index) = 0;
};

class IfcGuidRegistry {
public:
    IfcGuidRegistry() = default;

    // Empties all sixty tables (an export starts, the IFC file state is closed).
    void ClearAll();
    void AddToTable(const GUID& guid, int32_t typeId, const IfcAnyHandle& handle);
    bool AddElementFromModel(const IfcRootList& roots, IfcGuidElements& elements, RecordIndex record);
    IfcAnyHandle FindRootInTable(int32_t typeId, const GUID& guid) const;
    IfcAnyHandle FindRoot(const GUID& guid) const;
    // The instance when it is an IfcObject, else an empty handle.
    IfcAnyHandle FindObject(int32_t typeId, const GUID& guid) const;
    bool FindGuid(const IfcAnyHandle& handle, int32_t& typeId, GUID& guid) const;

    // Rebuilds the registry from an existing model: the elements' stored GlobalIds, then the building's
    // contents that no element claimed.
    bool Build(const IfcRootList& roots, const IfcAnyHandle& building, IfcGuidElements& elements);
    bool FillFromProject(const IfcRootList& roots, IfcGuidElements& elements);
    bool RegisterObject(const IfcAnyHandle& handle, const IfcRootList& roots);
    bool RegisterOpenings(const IfcAnyHandle& wall, const IfcRootList& roots);
    bool RegisterStoreyContents(const IfcRootList& roots, const IfcAnyHandle& storey);
    bool RegisterBuildingContents(const IfcAnyHandle& building, const IfcRootList& roots);

    IfcGuidTable* GetTable(int32_t typeId);
    const IfcGuidTable* GetTable(int32_t typeId) const;

private:
    IfcGuidTable tables_[kGuidTableCount];
};

// The process-wide registry, made on first use and handed to the globals' unload slot.
IfcGuidRegistry& TheGuidRegistry();

// Registers the element's instance in the table of its type and writes the instance's GlobalId and STEP number
// into the element's user-data header; nothing for a type id of 60 or more.
void RegisterElementHandle(IfcGuidElements& elements, RecordIndex record, const IfcAnyHandle& handle);

// The handle's GlobalId, cut to size - 1 characters (empty when unset), and its STEP number.
void GetGlobalIdText(const IfcAnyHandle& handle, int32_t* stepNumber, char* buffer, int32_t size);

// The base of the data that importers offer for an instance handle.
class IfcUserData {
public:
    IfcUserData() = default;
    virtual ~IfcUserData() = default;

protected:
    int32_t field_ = 0;
    bool flag_ = false;
};

class UserData : public IfcUserData {
public:
    UserData(const IfcAnyHandle* handle, int32_t value, void* data);

    // Nothing is kept for the instance: the object is made (warning 1 of list 132 for a handle without
    // instance) and deleted again. A null handle does nothing. Always 0.
    static int32_t Attach(const IfcAnyHandle* handle, int32_t value, void* data);

    int32_t GetValue() const { return value_; }
    void* GetData() const { return data_; }

private:
    int32_t value_;
    void* data_;
};
