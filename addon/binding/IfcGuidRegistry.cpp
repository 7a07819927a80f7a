// The GlobalId registry's tables, the rebuild from an existing model, and instance user data.
#include "binding/IfcGuidRegistry.h"

#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcObject.h"

#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Globals.h"
#include "foundation/IFCXString.h"
#include "shell/ElemTable.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// SameGlobalId and ComparedLength share this limit, so the linear walks and the hash index agree
// on which texts are equal. Entries keep up to 27 characters, and characters 23 to 27 never affect
// a match.
constexpr int32_t kGlobalIdCompared = 22; // GlobalIds are compared in their first 22 characters
constexpr int32_t kUserDataWarning = 1;   // list 132: "Try to add UserData to an undefined IFC Handle!"

// The host element types whose elements carry stored GlobalIds: wall, column, beam, window, door, object, lamp,
// slab, roof, mesh and zone.
constexpr int32_t kStoredTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17};

// The kinds that the rebuild registers without a host element, tested in this order.
constexpr const char* kRegisteredKinds[] = {
    "IFCBEAM",   "IFCCOLUMN",     "IFCCOVERING",           "IFCCURTAINWALL",      "IFCRAILING",
    "IFCRAMP",   "IFCRAMPFLIGHT", "IFCSTAIR",              "IFCSTAIRFLIGHT",      "IFCDISTRIBUTIONELEMENT",
    "IFCEQUIPMENTELEMENT",        "IFCDOOR",               "IFCWINDOW",           "IFCOPENINGELEMENT",
    "IFCROOF",   "IFCSLAB",       "IFCWALL",               "IFCSPACE",            "IFCPROXY"};

// A null text matches nothing, but two empty texts compare equal because strncmp stops at the
// terminator.
bool SameGlobalId(const char* a, const char* b) {
    return a && b && std::strncmp(a, b, kGlobalIdCompared) == 0;
}

// Instance 0 becomes an empty handle, so callers can pass on the result of InstanceAttribute or a
// stored instanceId without testing it first.
IfcAnyHandle HandleOf(SdaiInstance instance) {
    if (instance == 0)
        return IfcAnyHandle();
    return IfcAnyHandle(new IfcAnyHandle_Imp(EdmGetInstanceType(instance), instance));
}

bool IsKind(const IfcAnyHandle& handle, const char* entityName) {
    // An entity name that the schema does not define yields definition 0, and the answer is then
    // false for every handle.
    SdaiEntity entity = EdmGetEntityDefinition(entityName);
    return entity != 0 && handle.IsKindOf(entity);
}

// The GlobalId of an instance into a buffer (cut, terminated); empty when unset.
void GlobalIdOf(SdaiInstance instance, char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return;
    // Cleared before anything can fail, so a zero instance or an unset attribute leaves an empty
    // text and not the text of the caller's previous loop pass.
    buffer[0] = 0;
    if (instance == 0)
        return;
    // The attribute is looked up on IFCROOT, which declares GlobalId for all its subtypes, so one
    // lookup suits instances of any rooted type.
    SdaiAttr attribute = EdmGetAttrDefinition(EdmGetEntityDefinition("IFCROOT"), "GlobalId");
    char* text = EdmGetAttrText(instance, attribute, sdaiSTRING);
    if (text)
        StrCopyBounded(buffer, text, size);
    EdmFree(text);
}

// The instances of an aggregate-valued (or inverse) attribute of the instance.
std::vector<SdaiInstance> Members(SdaiInstance instance, const char* attributeName) {
    return EdmAggregateMembers(instance, EdmGetAttrDefinition(EdmGetInstanceType(instance), attributeName));
}

SdaiInstance InstanceAttribute(SdaiInstance instance, const char* attributeName) {
    // Looked up on the instance's own type, because the relation attributes asked for here are
    // declared on particular relationship entities. An undefined or unset attribute gives 0, which
    // HandleOf turns into an empty handle.
    SdaiAttr attribute = EdmGetAttrDefinition(EdmGetInstanceType(instance), attributeName);
    SdaiInteger value = 0;
    if (attribute == 0 || !EdmGetAttr(instance, attribute, sdaiINSTANCE, &value))
        return 0;
    return SdaiInstance(value);
}

// Handed to gGuidRegistry together with the object in TheGuidRegistry, so the slot can destroy the
// registry without knowing its type.
void DestroyRegistry(IfcGuidRegistry* registry) { delete registry; }

} // namespace

// ---- Tables ----------------------------------------------------------------------------------------------

namespace {

// Must be a power of two: slots are picked with a mask of slot count - 1, and doubling keeps that
// property. Sixteen slots take 12 numbers before Reserve doubles them to 32.
constexpr uint32_t kFirstIndexSlots = 16;

// Spreads a key's bits over the whole word, so that the low bits that pick a slot depend on all of them.
uint64_t Mix(uint64_t h) {
    // Each step can be reversed (a shifted xor, or a multiplication by an odd number), so
    // different keys keep different 64-bit results; collisions arise only when the result is cut
    // down to a slot.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// The GUID is copied into two 64-bit halves with memcpy, which avoids reading it through a pointer
// of another type. Mixing the second half before the xor makes the order of the halves count and
// stops equal halves from cancelling out.
uint64_t HashOfGuid(const GUID& guid) {
    static_assert(sizeof(GUID) == 16);
    uint64_t half[2];
    std::memcpy(half, &guid, sizeof half);
    return Mix(half[0] ^ Mix(half[1]));
}

// The compared part of an entry's GlobalId text: its first characters up to the end or 22.
size_t ComparedLength(const char* text) { return strnlen(text, kGlobalIdCompared); }

// The caller passes ComparedLength as the length, so two texts that differ only after character 22
// get the same hash, as SameText requires. Hashing the full text would send equal keys to
// different slots.
uint64_t HashOfText(const char* text, size_t length) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < length; ++i)
        h = (h ^ uint8_t(text[i])) * 0x100000001B3ull;
    return Mix(h ^ length);
}

// aLength must already be ComparedLength(a); only b is measured here. The comparison is
// case-sensitive, as upper and lower case are different digits in a GlobalId.
bool SameText(const char* a, size_t aLength, const char* b) {
    return ComparedLength(b) == aLength && std::memcmp(a, b, aLength) == 0;
}

} // namespace

IfcGuidTable::IfcGuidTable() = default;

IfcGuidTable::~IfcGuidTable() = default;

size_t IfcGuidTable::GetHeldBytes() const {
    // Whole blocks are counted, not just the entries in use: a table with one entry already holds
    // 512 entries' worth of bytes.
    size_t bytes = blocks_.capacity() * sizeof(blocks_[0]) + blocks_.size() * kGuidEntryBlock * sizeof(IfcGuidEntry);
    for (const Index* index : {&byGuid_, &byGlobalId_})
        bytes += index->slots ? (size_t(index->mask) + 1) * sizeof(uint32_t) : 0;
    return bytes;
}

template <typename HashOf>
bool IfcGuidTable::Reserve(Index& index, HashOf hashOf) {
    const uint64_t slots = index.slots ? uint64_t(index.mask) + 1 : 0;
    // Keeps the index at most three quarters full, counting the number about to be added. With 16
    // slots and 11 used, 12 * 4 = 48 still fits 16 * 3 = 48; with 12 used, 52 exceeds 48 and the
    // index grows. The slots left empty are what end every probe loop.
    if ((uint64_t(index.used) + 1) * 4 <= slots * 3)
        return true;
    const uint64_t grown = slots ? slots * 2 : kFirstIndexSlots;
    // Stops at 2^31 slots, so that the slot count and its mask stay within 32 bits.
    if (grown > (uint64_t(1) << 31))
        return false;
    // The trailing parentheses zero the array, which marks all slots empty. If the allocation
    // fails, the old index has not been touched and still answers lookups.
    std::unique_ptr<uint32_t[]> fresh(new (std::nothrow) uint32_t[grown]());
    if (!fresh)
        return false;
    const uint32_t mask = uint32_t(grown - 1);
    // Each number is placed again, since its slot depends on the mask. Keys need no comparison
    // here: IndexLast has let in only one number per key, so the first empty slot will do.
    for (uint64_t k = 0; k < slots; ++k) {
        const uint32_t number = index.slots[k];
        if (number == 0)
            continue;
        uint32_t at = uint32_t(hashOf(int32_t(number - 1))) & mask;
        while (fresh[at] != 0)
            at = (at + 1) & mask;
        fresh[at] = number;
    }
    index.slots = std::move(fresh);
    index.mask = mask;
    return true;
}

// Runs after the entry's GUID and text are filled in, because both are hashed here. The two
// indexes are updated independently: if one cannot grow, the entry stays in its block without a
// number in that index. Entries that repeat a key, such as those sharing the null GUID, are kept
// in the blocks but not indexed again.
void IfcGuidTable::IndexLast() {
    const int32_t last = count_ - 1;
    const IfcGuidEntry& entry = Entry(last);
    auto guidHash = [this](int32_t i) { return HashOfGuid(Entry(i).guid); };
    if (Reserve(byGuid_, guidHash)) {
        uint32_t at = uint32_t(HashOfGuid(entry.guid)) & byGuid_.mask;
        bool known = false;
        // If the loop ends with known still false, it stopped on an empty slot, and at is exactly
        // where the new number belongs.
        for (uint32_t number; !known && (number = byGuid_.slots[at]) != 0; at = (at + 1) & byGuid_.mask)
            known = SameGuid(Entry(int32_t(number - 1)).guid, entry.guid);
        if (!known) {
            // Stored as the entry number + 1, because 0 marks an empty slot: entry 0 is stored as
            // 1. Lookups subtract the 1 again.
            byGuid_.slots[at] = uint32_t(last) + 1;
            ++byGuid_.used;
        }
    }
    auto textHash = [this](int32_t i) {
        const char* text = Entry(i).globalId;
        return HashOfText(text, ComparedLength(text));
    };
    if (Reserve(byGlobalId_, textHash)) {
        const size_t length = ComparedLength(entry.globalId);
        uint32_t at = uint32_t(HashOfText(entry.globalId, length)) & byGlobalId_.mask;
        bool known = false;
        for (uint32_t number; !known && (number = byGlobalId_.slots[at]) != 0; at = (at + 1) & byGlobalId_.mask)
            known = SameText(entry.globalId, length, Entry(int32_t(number - 1)).globalId);
        if (!known) {
            byGlobalId_.slots[at] = uint32_t(last) + 1;
            ++byGlobalId_.used;
        }
    }
}

void IfcGuidTable::Clear() {
    byGuid_ = Index();
    byGlobalId_ = Index();
    // Swapping with a temporary releases the list's own memory as well as the blocks, which a
    // plain clear() would leave reserved.
    std::vector<std::unique_ptr<IfcGuidEntry[]>>().swap(blocks_);
    count_ = 0;
}

IfcGuidEntry* IfcGuidTable::NewEntry() {
    // True for an empty table too (0 == 0), so the first block is made with the first entry.
    if (count_ == GetCapacity()) {
        // Keeps count and capacity within int32_t once another block of 512 is added.
        if (count_ > INT32_MAX - kGuidEntryBlock)
            return nullptr;
        // Value-initialised, so a new entry starts with instanceId 0 and an empty text.
        // AddFromModel relies on this when no root matches.
        std::unique_ptr<IfcGuidEntry[]> block(new (std::nothrow) IfcGuidEntry[kGuidEntryBlock]());
        if (!block)
            return nullptr;
        blocks_.push_back(std::move(block));
    }
    return &Entry(count_++);
}

// Takes the instance straight from the handle, without searching the model as AddFromModel does.
// When no entry can be made, the pair is dropped and the caller is not told.
void IfcGuidTable::Add(const GUID& guid, const IfcAnyHandle& handle) {
    IfcGuidEntry* entry = NewEntry();
    if (!entry)
        return;
    entry->guid = guid;
    entry->instanceId = int32_t(handle.GetInstanceId());
    GetGlobalIdText(handle, &entry->stepNumber, entry->globalId, kGuidEntryTextSize);
    IndexLast();
}

void IfcGuidTable::AddFromModel(const IfcRootList& roots, const GUID& guid, int32_t stepNumber,
                                const char* globalId) {
    IfcGuidEntry* entry = NewEntry();
    if (!entry)
        return;
    entry->guid = guid;
    entry->stepNumber = stepNumber;
    StrCopyBounded(entry->globalId, globalId ? globalId : "", kGuidEntryTextSize);
    IfcTypedIterator<IfcAnyHandle> it(roots);
    char text[kGuidEntryTextSize];
    // Walks the roots until the first match, so each call can read the GlobalId of every root in
    // the model. Without a match the entry is still kept, with instanceId 0; its GUID and text
    // remain searchable.
    for (bool more = it.Restart(); more; more = it.Next()) {
        IfcAnyHandle root = it.Current();
        GlobalIdOf(root.GetInstanceId(), text, sizeof(text));
        if (SameGlobalId(text, entry->globalId)) {
            entry->instanceId = int32_t(root.GetInstanceId());
            break;
        }
    }
    IndexLast();
}

// The first entry with the GUID decides: if its instanceId is 0 the result is an empty handle, and
// later entries with the same GUID are not consulted.
IfcAnyHandle IfcGuidTable::FindByGuid(const GUID& guid) const {
    if (!byGuid_.slots)
        return IfcAnyHandle();
    for (uint32_t at = uint32_t(HashOfGuid(guid)) & byGuid_.mask, number; (number = byGuid_.slots[at]) != 0;
         at = (at + 1) & byGuid_.mask) {
        const IfcGuidEntry& entry = GetEntry(int32_t(number - 1));
        if (SameGuid(entry.guid, guid))
            return HandleOf(SdaiInstance(entry.instanceId));
    }
    return IfcAnyHandle();
}

// Reads each instance's GlobalId from the model at the time of the call instead of using the
// stored text, so byGlobalId_ cannot serve here and the search is linear. Entries without an
// instance are skipped, even when their stored text would match.
IfcAnyHandle IfcGuidTable::FindByGlobalId(const char* globalId) const {
    char text[kGuidEntryTextSize];
    for (int32_t i = 0; i < count_; ++i) {
        SdaiInstance instance = SdaiInstance(GetEntry(i).instanceId);
        if (instance == 0)
            continue;
        GlobalIdOf(instance, text, sizeof(text));
        if (SameGlobalId(text, globalId))
            return HandleOf(instance);
    }
    return IfcAnyHandle();
}

// The reverse direction: the handle's current GlobalId is hashed like the stored texts and probed
// in byGlobalId_. The instance ids are not compared, so an entry whose instance was not found can
// still supply its GUID. On false, guid is left as it was.
bool IfcGuidTable::FindGuidOfHandle(const IfcAnyHandle& handle, GUID& guid) const {
    if (count_ == 0 || !byGlobalId_.slots)
        return false;
    char text[kGuidEntryTextSize];
    int32_t stepNumber = 0;
    GetGlobalIdText(handle, &stepNumber, text, sizeof(text));
    const size_t length = ComparedLength(text);
    for (uint32_t at = uint32_t(HashOfText(text, length)) & byGlobalId_.mask, number;
         (number = byGlobalId_.slots[at]) != 0; at = (at + 1) & byGlobalId_.mask) {
        const IfcGuidEntry& entry = GetEntry(int32_t(number - 1));
        if (SameText(text, length, entry.globalId)) {
            guid = entry.guid;
            return true;
        }
    }
    return false;
}

// ---- Registry --------------------------------------------------------------------------------------------

IfcGuidTable* IfcGuidRegistry::GetTable(int32_t typeId) {
    return typeId >= 0 && typeId < kGuidTableCount ? &tables_[typeId] : nullptr;
}

const IfcGuidTable* IfcGuidRegistry::GetTable(int32_t typeId) const {
    return typeId >= 0 && typeId < kGuidTableCount ? &tables_[typeId] : nullptr;
}

void IfcGuidRegistry::ClearAll() {
    for (IfcGuidTable& table : tables_)
        table.Clear();
}

void IfcGuidRegistry::AddToTable(const GUID& guid, int32_t typeId, const IfcAnyHandle& handle) {
    if (IfcGuidTable* table = GetTable(typeId))
        table->Add(guid, handle);
}

// False means only that the element has no user-data header. A type id without a table still gives
// true, though nothing is added.
bool IfcGuidRegistry::AddElementFromModel(const IfcRootList& roots, IfcGuidElements& elements, RecordIndex record) {
    char globalId[kGuidEntryTextSize] = {};
    int32_t stepNumber = 0;
    if (!elements.ReadUserDataHeader(record, globalId, &stepNumber))
        return false;
    // Ends the text within the buffer whatever the adapter wrote into its last byte.
    globalId[kGuidEntryTextSize - 1] = 0;
    if (IfcGuidTable* table = GetTable(elements.GetTypeId(record)))
        table->AddFromModel(roots, elements.GetGuid(record), stepNumber, globalId);
    return true;
}

IfcAnyHandle IfcGuidRegistry::FindRootInTable(int32_t typeId, const GUID& guid) const {
    const IfcGuidTable* table = GetTable(typeId);
    return table ? table->FindByGuid(guid) : IfcAnyHandle();
}

// Tables are searched in type id order, and one whose entry has no instance does not end the
// search, so a later table can still supply a valid handle.
IfcAnyHandle IfcGuidRegistry::FindRoot(const GUID& guid) const {
    for (const IfcGuidTable& table : tables_) {
        IfcAnyHandle found = table.FindByGuid(guid);
        if (found.IsValid())
            return found;
    }
    return IfcAnyHandle();
}

IfcAnyHandle IfcGuidRegistry::FindObject(int32_t typeId, const GUID& guid) const {
    IfcAnyHandle found = FindRootInTable(typeId, guid);
    return IsIfcObject(found) ? found : IfcAnyHandle();
}

// typeId and guid are written only on success; the table with the lowest type id wins.
bool IfcGuidRegistry::FindGuid(const IfcAnyHandle& handle, int32_t& typeId, GUID& guid) const {
    for (int32_t i = 0; i < kGuidTableCount; ++i) {
        if (tables_[i].FindGuidOfHandle(handle, guid)) {
            typeId = i;
            return true;
        }
    }
    return false;
}

// The order matters: RegisterObject refuses GlobalIds found in any table, so the project's
// elements must be entered first to keep their own GUIDs. Both steps run whatever the first
// returns. Elements or objects that are skipped do not make the result false.
bool IfcGuidRegistry::Build(const IfcRootList& roots, const IfcAnyHandle& building, IfcGuidElements& elements) {
    bool filled = FillFromProject(roots, elements);
    bool registered = RegisterBuildingContents(building, roots);
    return filled && registered;
}

bool IfcGuidRegistry::FillFromProject(const IfcRootList& roots, IfcGuidElements& elements) {
    for (int32_t typeId : kStoredTypes) {
        int32_t count = elements.GetElemCountOfType(typeId);
        // Host element indexes start at 1, so the last one equals the count.
        for (int32_t index = 1; index <= count; ++index) {
            // The filter is asked first, so elements it rejects are never fetched. FetchElem
            // reuses the same record on each pass, which is why its data is copied into a table
            // before the next one.
            if (!elements.ElementPassesFilter(typeId, index, kElementFilterBits) ||
                !elements.FetchElem(typeId, index))
                continue;
            char globalId[kGuidEntryTextSize] = {};
            int32_t stepNumber = 0;
            if (!elements.ReadUserDataHeader(kFirstRecord, globalId, &stepNumber))
                continue;
            globalId[kGuidEntryTextSize - 1] = 0;
            // The table is chosen by the type id in the fetched record, not by the loop's typeId.
            if (IfcGuidTable* table = GetTable(elements.GetTypeId(kFirstRecord)))
                table->AddFromModel(roots, elements.GetGuid(kFirstRecord), stepNumber, globalId);
        }
    }
    return true;
}

// Enters an instance that has no host element, under the null GUID in the objects' table. False
// means it was not entered: the handle is empty, its kind is not listed, it is a filled opening,
// or its GlobalId is already registered.
bool IfcGuidRegistry::RegisterObject(const IfcAnyHandle& handle, const IfcRootList& roots) {
    if (!handle.IsValid())
        return false;
    int32_t stepNumber = 0;
    char globalId[kGuidEntryTextSize];
    GetGlobalIdText(handle, &stepNumber, globalId, sizeof(globalId));
    bool registrable = false;
    for (const char* kind : kRegisteredKinds) {
        if (IsKind(handle, kind)) {
            registrable = true;
            break;
        }
    }
    if (!registrable)
        return false;
    // An opening with a filling is left out; RegisterOpenings offers the door or window that fills
    // it instead.
    if (IsKind(handle, "IFCOPENINGELEMENT") && !Members(handle.GetInstanceId(), "HasFillings").empty())
        return false;
    // All tables are searched, because the element that claimed this GlobalId may be of any host
    // type. This also stops an object reached by two paths from being entered twice.
    for (const IfcGuidTable& table : tables_) {
        if (table.FindByGlobalId(globalId).IsValid())
            return false;
    }
    static const GUID kNullGuid{};
    // The instance is searched again among the roots by its GlobalId, so the entry refers to the
    // first root with that text; only the STEP number and the text come from the handle.
    tables_[kObjectTypeTable].AddFromModel(roots, kNullGuid, stepNumber, globalId);
    return true;
}

// Follows wall, opening relation, opening, filling relation, filling. For a wall with one window
// this offers the opening, which is refused because it is filled, and then the window. Refusals
// are ignored, so the walk goes on.
bool IfcGuidRegistry::RegisterOpenings(const IfcAnyHandle& wall, const IfcRootList& roots) {
    for (SdaiInstance relation : Members(wall.GetInstanceId(), "HasOpenings")) {
        IfcAnyHandle opening = HandleOf(InstanceAttribute(relation, "RelatedOpeningElement"));
        if (!IsKind(opening, "IFCOPENINGELEMENT"))
            continue;
        RegisterObject(opening, roots);
        for (SdaiInstance fills : Members(opening.GetInstanceId(), "HasFillings"))
            RegisterObject(HandleOf(InstanceAttribute(fills, "RelatedBuildingElement")), roots);
    }
    return true;
}

namespace {

// Registers an object, and the openings and fillings of a wall.
void RegisterWithOpenings(IfcGuidRegistry& registry, const IfcAnyHandle& object, const IfcRootList& roots) {
    // The result is not checked on purpose of the walk: a wall already claimed by a host element
    // can still have openings and fillings that nobody has registered.
    registry.RegisterObject(object, roots);
    if (IsKind(object, "IFCWALL"))
        registry.RegisterOpenings(object, roots);
}

// The related objects of the IfcRelAggregates in an object's IsDecomposedBy that are IfcObjects.
std::vector<SdaiInstance> AggregatedObjects(SdaiInstance object) {
    std::vector<SdaiInstance> objects;
    SdaiEntity aggregates = EdmGetEntityDefinition("IFCRELAGGREGATES");
    SdaiEntity ifcObject = EdmGetEntityDefinition("IFCOBJECT");
    for (SdaiInstance relation : Members(object, "IsDecomposedBy")) {
        // IsDecomposedBy can hold other kinds of decomposition as well, so only aggregations are
        // followed. Just one level is collected; parts of the parts are not.
        if (!EdmIsKindOf(relation, aggregates))
            continue;
        for (SdaiInstance related : Members(relation, "RelatedObjects")) {
            if (EdmIsKindOf(related, ifcObject))
                objects.push_back(related);
        }
    }
    return objects;
}

} // namespace

// A storey reaches its contents in two ways: elements by containment, and parts such as spaces by
// aggregation. Both are walked, and the GlobalId test in RegisterObject drops whatever turns up in
// both.
bool IfcGuidRegistry::RegisterStoreyContents(const IfcRootList& roots, const IfcAnyHandle& storey) {
    for (SdaiInstance relation : Members(storey.GetInstanceId(), "ContainsElements")) {
        for (SdaiInstance element : Members(relation, "RelatedElements"))
            RegisterWithOpenings(*this, HandleOf(element), roots);
    }
    for (SdaiInstance object : AggregatedObjects(storey.GetInstanceId()))
        RegisterWithOpenings(*this, HandleOf(object), roots);
    return true;
}

// Only objects aggregated directly under the building are visited. A storey has its contents
// registered first; the call for the storey itself then adds nothing, since a storey is none of
// the registered kinds.
bool IfcGuidRegistry::RegisterBuildingContents(const IfcAnyHandle& building, const IfcRootList& roots) {
    for (SdaiInstance object : AggregatedObjects(building.GetInstanceId())) {
        IfcAnyHandle handle = HandleOf(object);
        if (IsIfcBuildingStorey(handle))
            RegisterStoreyContents(roots, handle);
        RegisterWithOpenings(*this, handle, roots);
    }
    return true;
}

IfcGuidRegistry& TheGuidRegistry() {
    if (!gGuidRegistry.Get())
        gGuidRegistry.Set(new IfcGuidRegistry, &DestroyRegistry);
    return *gGuidRegistry.Get();
}

void RegisterElementHandle(IfcGuidElements& elements, RecordIndex record, const IfcAnyHandle& handle) {
    int32_t typeId = elements.GetTypeId(record);
    // Checked up front so that GetTable cannot return null below, and so that an element without a
    // table gets no header either.
    if (typeId < 0 || typeId >= kGuidTableCount)
        return;
    IfcGuidTable* table = TheGuidRegistry().GetTable(typeId);
    table->Add(elements.GetGuid(record), handle);
    char globalId[kGuidEntryTextSize];
    int32_t stepNumber = 0;
    GetGlobalIdText(handle, &stepNumber, globalId, sizeof(globalId));
    // Stores the same GlobalId and STEP number that the table entry received. FillFromProject
    // reads this header back in a rebuild and uses the text to find the instance again.
    elements.UpdateUserDataHeader(record, globalId, stepNumber);
}

// stepNumber may be null when only the text is wanted; buffer needs room for size bytes, including
// the terminator.
void GetGlobalIdText(const IfcAnyHandle& handle, int32_t* stepNumber, char* buffer, int32_t size) {
    GlobalIdOf(handle.GetInstanceId(), buffer, size);
    if (stepNumber)
        *stepNumber = int32_t(handle.GetStepId());
}

// ---- User data -------------------------------------------------------------------------------------------

UserData::UserData(const IfcAnyHandle* handle, int32_t value, void* data) : value_(value), data_(data) {
    // Warns only when a handle was passed and it has no instance; a null pointer is accepted
    // silently.
    if (handle && !handle->IsValid())
        gMessageLog.Append(IFCXString(MessageKind::Warning, kUserDataWarning));
}

int32_t UserData::Attach(const IfcAnyHandle* handle, int32_t value, void* data) {
    if (!handle)
        return 0;
    // Nothing is attached to the instance: the object only reports a handle without instance.
    delete new (std::nothrow) UserData(handle, value, data);
    return 0;
}
