// The instance store of one model: instances with STEP ids in an arena, their attribute values in compact
// slots, aggregates as arena arrays, entity extents, and the index of references that answers inverse
// attributes and guards deletion. The layout is described in docs/edmkit-model.md.
//
// Two ways in:
//  - the bulk path for the STEP reader and writer (CreateInstance with a STEP id, Slot/SetXxx by attribute
//    index, forward references by STEP id resolved at the end, direct reads of slots and members): no name
//    lookups, no per-value heap allocation, no checks beyond what keeps memory safe;
//  - the checked operations behind the C API (Put, Get, Unset, aggregates by id, deletion), which validate
//    types and keep the reference index current. They answer an error code and change nothing on failure.
//
// Not thread-safe: one thread uses a model at a time.
#pragma once

#include "core/Arena.h"
#include "core/BigAllocator.h"
#include "core/IdSpace.h"
#include "edmkit/Types.h"
#include "schema/Schema.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace edmkit {

class Model;
class Repository;
struct Aggregate;
struct AggrRef;
struct TaggedValue;
struct Extent;

// Codes of stored values: the primitive type codes of Types.h, plus two of the store's own.
namespace code {
constexpr uint8_t Integer = sdaiINTEGER;
constexpr uint8_t Real = sdaiREAL;
constexpr uint8_t Boolean = sdaiBOOLEAN;         // word 0 false, 2 true
constexpr uint8_t Logical = sdaiLOGICAL;         // word 0 false, 1 unknown, 2 true
constexpr uint8_t String = sdaiSTRING;           // word: text in the model's arena
constexpr uint8_t Binary = sdaiBINARY;           // word: hex digits, as STEP writes them without quotes
constexpr uint8_t Enumeration = sdaiENUMERATION; // word: the literal (upper case, no dots)
constexpr uint8_t Instance = sdaiINSTANCE;       // word: instance id
constexpr uint8_t Aggregate = sdaiAGGR;          // word: Aggregate*
constexpr uint8_t Tagged = sdaiADB;              // word: TaggedValue* (a select value through a defined type)
constexpr uint8_t Unset = sdaiUNSET;
constexpr uint8_t ForwardRef = 30;               // word: a STEP id not yet resolved (bulk path only)
} // namespace code

// One stored value: 8 bytes, its code kept beside it.
union Word {
    int64_t bits;
    int32_t integer;
    double real;
    const char* text;
    SdaiId ref;
    Aggregate* aggr;
    TaggedValue* tagged;
    Word* aggrWords; // where an aggregate's members moved (Aggregate::Words)
};
static_assert(sizeof(Word) == 8);

// A select value that carries its defined type (IFCLABEL('x') in a select slot). Arena-allocated.
struct TaggedValue {
    SdaiId typeId = 0;    // the defined type's id
    uint8_t code = code::Unset;
    Word value{};
};

// Where a value lives: an instance's attribute slot or an aggregate's member.
struct SlotRef {
    Word* word;
    uint8_t* code;
};

// Instances of at most this many attributes keep their codes in their header.
constexpr uint32_t kInstanceInlineCodes = 4;

// An instance: a 16-byte header followed by its explicit attributes in STEP order, their words (8 bytes each);
// an instance of at most kInstanceInlineCodes attributes (nearly every one: points, directions, placements,
// loops, faces) keeps their codes (1 byte each) in its header, a larger one behind its words (padded to 8).
// What every instance of an entity shares (the attribute count) is its extent's, which the header names by its
// number (ExtentNumbers); its place in the extent is found from its model position (both lists are in creation
// order), and a deleted instance is one its model's list no longer names. Its STEP entity number is kept by its
// model (Model::StepIdOf), and its own list in the reference index, which few instances have, by its extent
// (Extent::lists).
struct alignas(8) Instance {
    SdaiId id = 0;
    uint32_t modelPos = 0;      // position in the model's instance list
    uint32_t extentNo = 0;      // the number of the model's extent of this instance's entity
    uint8_t inlineCodes[kInstanceInlineCodes] = {}; // the codes of an instance of that many attributes at most

    inline uint32_t AttrCount() const;
    Word* Words() { return reinterpret_cast<Word*>(this + 1); }
    const Word* Words() const { return reinterpret_cast<const Word*>(this + 1); }
    uint8_t* Codes() {
        const uint32_t n = AttrCount();
        return n <= kInstanceInlineCodes ? inlineCodes : reinterpret_cast<uint8_t*>(Words() + n);
    }
    const uint8_t* Codes() const { return const_cast<Instance*>(this)->Codes(); }
    SlotRef Slot(uint32_t index) { return SlotRef{Words() + index, Codes() + index}; }
    // The same for an instance of `attrCount` attributes that no extent names yet (Model::MakeDetachedInstance).
    SlotRef SlotIn(uint32_t index, uint32_t attrCount) {
        uint8_t* codes = attrCount <= kInstanceInlineCodes ? inlineCodes : reinterpret_cast<uint8_t*>(Words() + attrCount);
        return SlotRef{Words() + index, codes + index};
    }
    // The bytes of an instance of `attrCount` attributes.
    static size_t Bytes(uint32_t attrCount) {
        return sizeof(Instance) + size_t(attrCount) * sizeof(Word) +
               (attrCount <= kInstanceInlineCodes ? 0 : ((attrCount + 7) & ~7u));
    }

    // The extent: gives entity, model and attribute count.
    inline Extent& Ext() const;
    inline const EntityDef& Entity() const;
    inline Model& Owner() const;
    // The STEP entity number, 0 when none was given.
    inline uint32_t StepId() const;
};
static_assert(sizeof(Instance) == 16);

// The extents alive in the process by number, so that an instance names its extent in 4 bytes: one table of
// pointers for all models, its numbers used again once their extent is gone (the lowest free first). The table
// is address space until used, and a number is taken per entity with instances in an open model. Like the id
// space, it is used from one thread.
class ExtentNumbers {
public:
    static constexpr uint32_t kMax = 1u << 20;
    static uint32_t Take(Extent* e); // throws std::bad_alloc when every number is in use
    static void Give(uint32_t n);
    static Extent* At(uint32_t n) { return table_[n]; }

private:
    static Extent* table_[kMax];
};

// The instance members of a long set (Model::MemberIndex): ids (never 0) in a table of a power of two at most half
// full, by linear probing; a removal moves the later ids of its run back instead of leaving a marker. 8 to 16
// bytes an id (a node-based set takes about 40).
class IdSet {
public:
    bool Contains(SdaiId id) const;
    void Insert(SdaiId id);
    void Erase(SdaiId id);
    void Clear();
    // Room for `count` ids in all, so that inserting up to that many rehashes nowhere.
    void Reserve(size_t count);
    size_t Size() const { return used_; }
    size_t Room() const { return slots_.size(); } // the table's slots (twice the ids it takes at least)

private:
    size_t Home(SdaiId id) const { return size_t((uint64_t(id) * 0x9E3779B97F4A7C15ull) >> shift_); }
    void Rehash(size_t size);
    std::vector<SdaiId> slots_;
    size_t used_ = 0;
    unsigned shift_ = 64;
};

// Aggregate::flags: the set keeps a hash of its instance members (Model::MemberIndex).
constexpr uint8_t kAggrIndexed = 1;
// Aggregate::flags: the members moved out of the aggregate (their address is where they were).
constexpr uint8_t kAggrMoved = 2;
// Aggregate::flags: the members' codes are kept in the header (room for at most kInlineCodes members), and the
// capacity in the flags' high bits (from kInlineCapacityShift).
constexpr uint8_t kAggrInline = 4;
constexpr uint32_t kInlineCodes = 4;
constexpr unsigned kInlineCapacityShift = 4;

// An aggregate: a 16-byte header followed by its members, made with it in one piece (at least one word: an empty
// aggregate has room for the address below). An aggregate with room for at most kInlineCodes members (nearly
// every one: coordinates, directions, the items of a shape) keeps their codes in the header, where a larger one
// keeps its capacity, and its members are `capacity` words; a larger one's are `capacity` words and then
// `capacity` codes (padded to 8). Members that outgrow their place where they cannot grow in it move elsewhere in
// the arena, and the first word of their old place then holds their address (kAggrMoved). Model aggregates live
// in the model's arena; scratch aggregates in their own. Aggregates are never copied as objects (their members
// would stay behind).
struct alignas(8) Aggregate {
    uint32_t size = 0;
    uint32_t room = 0;          // the capacity; with kAggrInline the members' codes (Capacity, Codes)
    SdaiId id = 0;              // given when the aggregate is first handed out by id
    uint8_t kind = sdaiLIST_KIND;
    uint8_t flags = 0;
    // Handed out by id as the value of an attribute: how many element steps its declared type lies from the
    // attribute's type (kNoTypeDepth: not known). Read by AggrRef::DeclaredType.
    uint16_t typeDepth = 0;

    Aggregate() = default;
    Aggregate(const Aggregate&) = delete;
    Aggregate& operator=(const Aggregate&) = delete;

    uint32_t Capacity() const { return flags & kAggrInline ? uint32_t(flags >> kInlineCapacityShift) & 7u : room; }
    // Sets the capacity of members whose codes are kept as `inlineCodes` says (their codes are then the caller's
    // to place: in the header, left as they were when it kept them before, or behind the words).
    void SetCapacity(uint32_t capacity, bool inlineCodes) {
        flags = uint8_t(flags & (kAggrIndexed | kAggrMoved));
        if (inlineCodes)
            flags = uint8_t(flags | kAggrInline | (capacity << kInlineCapacityShift));
        else
            room = capacity;
    }
    static bool InlineCodes(uint32_t capacity) { return capacity <= kInlineCodes; }
    Word* Words() {
        Word* here = reinterpret_cast<Word*>(this + 1);
        return flags & kAggrMoved ? here->aggrWords : here;
    }
    const Word* Words() const { return const_cast<Aggregate*>(this)->Words(); }
    uint8_t* Codes() { return CodesBehind(Words()); }
    const uint8_t* Codes() const { return const_cast<Aggregate*>(this)->Codes(); }
    SlotRef Member(uint32_t i) {
        Word* w = Words();
        return SlotRef{w + i, CodesBehind(w) + i};
    }
    // The codes of members whose words are at `words`.
    uint8_t* CodesBehind(Word* words) {
        return flags & kAggrInline ? reinterpret_cast<uint8_t*>(&room) : reinterpret_cast<uint8_t*>(words + room);
    }
    // The bytes of the members of an aggregate of `capacity` made in one piece with its header.
    static size_t BodyBytes(uint32_t capacity) {
        if (InlineCodes(capacity))
            return capacity ? size_t(capacity) * sizeof(Word) : sizeof(Word);
        return size_t(capacity) * sizeof(Word) + ((capacity + 7) & ~7u);
    }
};
static_assert(sizeof(Aggregate) == 16);

// The instances of an extent as positions in their model's instance list (4 bytes each instead of an address):
// position + 1, with kHole set where a deleted instance was. Both lists are in creation order, so the positions
// ascend, holes included: a hole keeps its instance's position, so that a place is found by halving however many
// holes lie in a row.
class ExtentMembers {
public:
    static constexpr uint32_t kHole = 0x80000000u;

    explicit ExtentMembers(const BigVector<Instance*>& all) : all_(&all) {}
    size_t size() const { return positions_.size(); }
    Instance* operator[](size_t i) const {
        return positions_[i] & kHole ? nullptr : (*all_)[positions_[i] - 1];
    }
    void push_back(const Instance& inst) { positions_.push_back(inst.modelPos + 1); }
    void reserve(size_t n) { positions_.reserve(n); }
    void Clear(size_t i) { positions_[i] |= kHole; }
    // The positions themselves (+ 1; with kHole for a hole).
    BigVector<uint32_t>& Positions() { return positions_; }
    const BigVector<uint32_t>& Positions() const { return positions_; }

private:
    const BigVector<Instance*>* all_;
    BigVector<uint32_t> positions_;
};

// The instances of one entity in one model, in creation order. Deleted instances leave a hole until the
// extent is compacted (before it is handed out by id, and once half of it are holes), which waits while
// iterators walk it.
struct Extent {
    explicit Extent(const BigVector<Instance*>& all) : number(ExtentNumbers::Take(this)), members(all) {}
    ~Extent() { ExtentNumbers::Give(number); }
    Extent(const Extent&) = delete;
    Extent& operator=(const Extent&) = delete;
    const uint32_t number;
    Model* model = nullptr;
    const EntityDef* entity = nullptr;
    uint32_t attrCount = 0;     // explicit attributes of an instance (the entity's STEP attributes)
    bool hasInverses = false;   // the entity declares or inherits inverse attributes
    ExtentMembers members;
    uint32_t holes = 0;
    uint32_t iterators = 0;     // iterators made over its view and not deleted (their positions must stay right)
    AggrRef* view = nullptr;    // the extent as an aggregate, made on first request
    // The members' own lists in the model's reference index, by place in `members` (a single entry, a short or
    // a long list: Model::kSingle, kLongList; 0: the built one), as far as one was made: empty while none has
    // one, and shorter than `members` when the last have none.
    BigVector<uint32_t> lists;
    // The index of references to instances with inverses only: where the extent's starts begin and how many of
    // its places had one when it was built (Model::BaseKey).
    uint32_t indexBase = 0;
    uint32_t indexCount = 0;
    uint32_t Count() const { return uint32_t(members.size()) - holes; }
};

inline Extent& Instance::Ext() const { return *ExtentNumbers::At(extentNo); }
inline uint32_t Instance::AttrCount() const { return Ext().attrCount; }
inline const EntityDef& Instance::Entity() const { return *Ext().entity; }
inline Model& Instance::Owner() const { return *Ext().model; }

// What an aggregate id stands for.
enum class AggrRole : uint8_t {
    Owned,       // the value of an attribute (or nested in one) of an instance
    Scratch,     // belongs to no instance (edmiCreateScratchAggr)
    ExtentView,  // an entity extent, read-only
    InverseView, // an inverse attribute's value, read-only, refreshed on each read
};

// Aggregate::typeDepth of an aggregate whose declared type is not known.
constexpr uint16_t kNoTypeDepth = 0xFFFF;

// The id-space object of an aggregate handed out by id. One is kept for every such aggregate while its model is
// open (an export hands out hundreds of thousands, nearly all owned): the model keeps them in blocks (no heap
// block each), in 24 bytes. What only the rare roles need lives elsewhere: the model of an owned aggregate is
// its owner's, its declared type follows from its owner's attribute and the aggregate's type depth, the extent
// of an extent view is its ExtentRef's, the iterator count of an extent view is the extent's, the member hash of
// a long set is kept by the model, and scratch aggregates and inverse views are DetachedRefs with an arena of
// their own.
struct AggrRef {
    SdaiId id = 0;
    uint16_t attrIndex = 0;         // Owned: that attribute's slot (attribute counts are 16-bit)
    AggrRole role = AggrRole::Owned;
    uint8_t elemCode = code::Unset; // the declared member code, Unset when not known
    Aggregate* aggr = nullptr;      // null for an extent view
    Instance* owner = nullptr;      // Owned, InverseView: the instance whose attribute holds it
    bool ReadOnly() const { return role == AggrRole::ExtentView || role == AggrRole::InverseView; }
    // ExtentView: the extent (the object is an ExtentRef).
    inline Extent* ViewedExtent() const;
    // InverseView: the inverse attribute (the object is a DetachedRef).
    inline const AttributeDef* Inverse() const;
    // Owned: the declared type of this aggregate, null when not known or when its storage was released.
    const TypeDesc* DeclaredType() const {
        if (role != AggrRole::Owned || !aggr || !owner || aggr->typeDepth == kNoTypeDepth)
            return nullptr;
        const TypeDesc* t = &owner->Entity().stepAttributes[attrIndex]->type;
        for (uint16_t d = aggr->typeDepth; t && d > 0; --d)
            t = t->element;
        return t;
    }
    // The model it belongs to: its owner's or its extent's; null for a scratch aggregate and for an owned one
    // whose storage was released.
    Model* OwnerModel() const;
};
static_assert(sizeof(AggrRef) == 24);

// An extent view.
struct ExtentRef : AggrRef {
    Extent* extent = nullptr;
};

// A scratch aggregate or an inverse view: members and texts in an arena of its own.
struct DetachedRef : AggrRef {
    SdaiId elemTypeId = 0;          // Scratch: the declared member type
    const AttributeDef* inverse = nullptr; // InverseView: the inverse attribute
    std::unique_ptr<Arena> arena;
    // Scratch sets: the instance members, kept once the set grows long so that adding stays O(1).
    std::unique_ptr<IdSet> memberIndex;
};

inline Extent* AggrRef::ViewedExtent() const { return static_cast<const ExtentRef*>(this)->extent; }
inline const AttributeDef* AggrRef::Inverse() const { return static_cast<const DetachedRef*>(this)->inverse; }
inline Model* AggrRef::OwnerModel() const {
    if (role == AggrRole::ExtentView)
        return ViewedExtent()->model;
    return owner ? &owner->Owner() : nullptr;
}

// A value passed into or out of the checked operations. Texts are borrowed (the store copies them in).
struct Value {
    uint8_t code = code::Unset;
    bool lasting = false; // the text lives as long as the process (a schema literal): stored without a copy
    SdaiId typeId = 0;    // the defined type of a select value, 0 when none
    const SdaiId* typePath = nullptr; // read values: where the store keeps typeId
    Word word{};
};

// The value of a slot (a tagged value unwrapped, texts borrowed; a forward reference reads as unset).
inline Value ReadSlot(const Word& w, uint8_t c) {
    Value v;
    if (c == code::Tagged) {
        v.code = w.tagged->code;
        v.typeId = w.tagged->typeId;
        v.typePath = &w.tagged->typeId;
        v.word = w.tagged->value;
    } else {
        v.code = c == code::ForwardRef ? code::Unset : c;
        v.word = w;
    }
    return v;
}

class Model {
public:
    Model(SdaiId id, std::string name, Repository* repository, const SchemaDef& schema);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    // Who a build of the reference index tells how far it has come: the instances gone through of `total` (two
    // passes over the model, and as much again for making the index's entries between them), every few
    // thousand. Null switches it off.
    using IndexProgress = void (*)(int64_t done, int64_t total, void* user);
    static void SetIndexProgress(IndexProgress progress, void* user);

    SdaiId Id() const { return id_; }
    const std::string& Name() const { return name_; }
    Repository* Repo() const { return repository_; }
    const SchemaDef& Schema() const { return *schema_; }

    // ---- Bulk path (STEP reader) -------------------------------------------------------------------------
    // A new instance with every attribute unset. `stepId` 0 means none; a STEP id given twice is the
    // reader's error to report (the later instance wins the lookup). Abstract entities are allowed here.
    // The reference index counts as stale afterwards (the static writers below do not maintain it): the
    // next question rebuilds it.
    Instance* CreateInstance(const EntityDef& entity, uint32_t stepId = 0);
    // The two halves of CreateInstance, for a reader that builds instances on several threads: an instance with
    // every attribute unset in `arena`, which no model knows yet (its slots are reached through Instance::SlotIn),
    // and its adoption by this model, in the order CreateInstance would have made it (the same id, position and
    // extent). AdoptInstance answers false, adopting nothing, when `stepId` names an instance already.
    static Instance* MakeDetachedInstance(Arena& arena, const EntityDef& entity);
    bool AdoptInstance(Instance& inst, const EntityDef& entity, uint32_t stepId);
    // Several runs of detached instances adopted at once, the runs on threads of their own: BeginAdoption (one
    // thread) places the runs in order and takes their ids, AdoptRun (each run on any thread, the runs at once)
    // files a run's instances. The model then is as CreateInstance would have left it (the same ids, positions
    // and extents), up to where it keeps a STEP id.
    struct DetachedRun {
        // The run's instances in order. Until adopted, an instance's `id` holds its STEP id and its `extentNo` its
        // entity's index in the schema.
        BigVector<Instance*> instances; // reserved generously: address space until used, given back whole
        std::vector<uint32_t> entityOrder; // entity indexes in the order of their first instance in the run
        std::vector<uint32_t> perEntity;   // instances by entity index (sized on the first one)
        uint32_t maxStepId = 0;
        // Placed by BeginAdoption.
        size_t firstPos = 0;
        std::vector<uint32_t> extentStart; // by entity index: where the run's instances begin in the extent
        // The ids given: (position in the run, id) where ids stop following one another.
        std::vector<std::pair<uint32_t, SdaiId>> idSteps;
        // Notes one more instance (the reader that made it).
        void Add(Instance& inst, const EntityDef& entity, uint32_t stepId);
    };
    // False, with nothing changed, unless the model is empty and every STEP id of the runs falls within the table
    // of ids it keeps densely (the caller then adopts one instance after the other).
    // `prepare` is handed the arrays the adoption fills (address and bytes, within their reserved room: storage of
    // plain numbers and addresses) before they are first written, for a caller that writes them on several threads
    // first (the first write of a fresh page is the costly one).
    using AdoptionRegions = std::vector<std::pair<char*, size_t>>;
    bool BeginAdoption(std::vector<DetachedRun*>& runs, const std::function<void(const AdoptionRegions&)>& prepare);
    // False at a STEP id given twice, here or in another run (the model is then to be cleared).
    bool AdoptRun(DetachedRun& run);
    // Takes over the storage of `arena` (instances, aggregates and texts made there for this model).
    void AdoptArena(Arena& arena) { arena_.TakeBlocks(arena); }
    // Where the bulk path puts the aggregates and texts of this model's instances.
    Arena& BulkArena() { return arena_; }
    Instance* FindByStepId(uint32_t stepId) const;
    // The STEP entity number of an instance of this model, 0 when none was given.
    uint32_t StepIdOf(const Instance& inst) const {
        return inst.modelPos < stepIds_.size() ? stepIds_[inst.modelPos] : 0;
    }
    // Makes room for about n more instances (with STEP ids up to about the same count), so that a large read
    // does not pay for growing its tables by doubling, which briefly holds both copies.
    void Reserve(size_t n);
    // Prepares for reading about `bytes` bytes of a STEP data section: the arena and the instance list are
    // sized once from it (room not used costs address space, not memory). 0 ends the expectation.
    // Sizes an arena for the instances of about `bytes` bytes of a STEP data section (ExpectStepBytes does it for
    // the model's own).
    static void ExpectStepBytesIn(Arena& arena, uint64_t bytes);
    // `arenaToo` false sizes the lists only (the instances are made in arenas of their own and adopted).
    void ExpectStepBytes(uint64_t bytes, bool arenaToo = true);

    // Writers of one slot. Texts must already be in this model's arena (AllocateText/CopyText), literals
    // the schema's own strings (DefinedTypeDef::literals[i].c_str()) or arena texts.
    static void SetInteger(SlotRef s, int32_t v) { s.word->bits = 0; s.word->integer = v; *s.code = code::Integer; }
    static void SetReal(SlotRef s, double v) { s.word->real = v; *s.code = code::Real; }
    static void SetBoolean(SlotRef s, bool v) { s.word->bits = v ? 2 : 0; *s.code = code::Boolean; }
    static void SetLogical(SlotRef s, int32_t v) { s.word->bits = v; *s.code = code::Logical; } // 0, 1, 2
    static void SetText(SlotRef s, uint8_t textCode, const char* arenaText) { s.word->text = arenaText; *s.code = textCode; }
    static void SetInstance(SlotRef s, const Instance& target) { s.word->bits = 0; s.word->ref = target.id; *s.code = code::Instance; }
    static void SetUnset(SlotRef s) { s.word->bits = 0; *s.code = code::Unset; }
    // A reference by STEP id: resolved at once when that instance exists, else kept until
    // ResolveForwardReferences. The slot must not move meanwhile (slots of instances and of aggregates made
    // by NewAggregate never do).
    void SetReference(SlotRef s, uint32_t stepId);
    // A new aggregate of `count` unset members in the slot; the members are then filled through Member(i).
    Aggregate* NewAggregate(SlotRef s, uint8_t kind, uint32_t count) {
        indexReady_ = false;
        return NewAggregateIn(arena_, s, kind, count);
    }
    static Aggregate* NewAggregateIn(Arena& arena, SlotRef s, uint8_t kind, uint32_t count);
    // A select value through a defined type; the caller fills the returned value's code and word.
    TaggedValue* NewTagged(SlotRef s, const DefinedTypeDef& type) { return NewTaggedIn(arena_, s, type); }
    static TaggedValue* NewTaggedIn(Arena& arena, SlotRef s, const DefinedTypeDef& type);
    // An aggregate of `capacity` unset members (size 0) in `arena`, its header and members in one piece.
    static Aggregate* AllocateAggregate(Arena& arena, uint8_t kind, uint32_t capacity);
    char* AllocateText(size_t length) { return arena_.AllocateText(length); }
    const char* CopyText(std::string_view s) { return arena_.CopyText(s); }
    // Resolves the forward references; STEP ids without an instance are appended to `unresolved` and their
    // slots become unset. Answers whether all resolved.
    bool ResolveForwardReferences(std::vector<uint32_t>* unresolved);

    // ---- Reading ----------------------------------------------------------------------------------------
    // Every instance in creation order; deleted ones are null.
    const BigVector<Instance*>& Instances() const { return instances_; }
    size_t InstanceCount() const { return liveCount_; }
    uint32_t MaxStepId() const { return maxStepId_; }
    // The extent of an entity of this model's schema (null when no instance was ever made of it).
    Extent* FindExtent(const EntityDef& entity) const;
    Extent& ExtentOf(const EntityDef& entity);
    static Instance* InstanceById(SdaiId id) { return IdSpace::Instance().Find<Instance>(id, ObjectKind::Instance); }

    // ---- Checked operations (the C API) -----------------------------------------------------------------
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool ro) { readOnly_ = ro; }
    bool IsDirty() const { return dirty_; }
    void SetDirty(bool d) { dirty_ = d; }

    // A new instance for the checked operations, which keep the reference index as it is.
    Instance* NewInstance(const EntityDef& entity);
    // The slot index of an explicit attribute of the instance's entity; error code when it is not one.
    static EdmiError ExplicitIndex(const Instance& inst, const AttributeDef& attr, uint32_t& index);
    // The slot and declared type of an aggregate attribute whose value a call replaces (the model writable).
    EdmiError AggregateAttribute(const Instance& inst, const AttributeDef& attr, uint32_t& index,
                                 const TypeDesc*& type) const;
    EdmiError Put(Instance& inst, const AttributeDef& attr, const Value& v);
    EdmiError Unset(Instance& inst, const AttributeDef& attr);
    // Reads an explicit attribute's stored value (aggregates as Aggregate*); 26 when unset.
    EdmiError Get(Instance& inst, const AttributeDef& attr, Value& out);
    // Explicit: set or not. Inverse: some instance refers. Derived: not evaluated, answers false.
    bool Test(Instance& inst, const AttributeDef& attr);
    // A new empty aggregate as the attribute's value (replacing any earlier one).
    EdmiError CreateAggregate(Instance& inst, const AttributeDef& attr, AggrRef*& out);
    // A new aggregate of the attribute's kind as its value (replacing any earlier one), holding the `count`
    // values in order, each checked and stored as a member appended through an id is (a set keeps each once;
    // an aggregate value is copied whole where the members may be aggregates). No id is handed out for it, so
    // the model keeps nothing for it beyond its members. Changes nothing on an error.
    EdmiError PutAggregate(Instance& inst, const AttributeDef& attr, const Value* values, uint32_t count);
    // The id object of an owned aggregate (made on first request).
    AggrRef& RefOf(Aggregate& aggr, Instance& owner, uint32_t attrIndex, const TypeDesc* type);
    // The inverse attribute's value: the referring instances, in creation order, as a read-only aggregate.
    AggrRef& InverseOf(Instance& inst, const AttributeDef& inverse);
    // The same members for a caller that reads them at once and keeps no id (the whole-aggregate reads): one
    // aggregate the model keeps for such reads, filled again by the next call, so that no view, id or arena is
    // made per read and the views handed out by id stay as they are.
    AggrRef& InverseRead(Instance& inst, const AttributeDef& inverse);
    AggrRef& ExtentView(const EntityDef& entity);
    // Closes the gaps deleted instances left, unless an iterator is walking the extent.
    void CompactExtent(Extent& e);

    // Member changes of an owned or scratch aggregate (the reference index follows).
    static EdmiError PutMember(AggrRef& ref, uint32_t index, const Value& v);
    static EdmiError InsertMember(AggrRef& ref, uint32_t index, const Value& v); // index == size appends
    static EdmiError RemoveMember(AggrRef& ref, uint32_t index);
    // Room for `more` members beyond those held, and for a set their member hash, so that adding them one by
    // one moves and rehashes nothing; the members and answers are those of the same adds without it.
    static EdmiError ReserveMembers(AggrRef& ref, uint32_t more);
    // Copies `count` members of src from srcIndex to the end of dst.
    static EdmiError CopyMembers(AggrRef& src, uint32_t srcIndex, AggrRef& dst, uint32_t count);

    // Deletion. DeleteInstance refuses (11161) while another instance refers to it.
    EdmiError DeleteInstance(Instance& inst);
    // Removes every reference to the instance from the other instances of the model.
    EdmiError RemoveReferencesTo(Instance& inst);
    // Deletes the instance and then, one by one, the instances it referred to that nothing refers to any more.
    EdmiError DeepDelete(Instance& inst);
    // Instances referring to `inst` (each once, in creation order).
    std::vector<Instance*> ReferencesTo(Instance& inst);
    // Leaves the instance out of the model: the references to it are removed and it is deleted deep; an
    // instance that referred to it and is then left without a required value (an unset attribute that is
    // neither optional nor derived, or an aggregate below its lower bound) is left out the same way, so that
    // what stays is as complete as it was.
    EdmiError LeaveOut(Instance& inst);

    // ---- Values a file cannot hold ------------------------------------------------------------------------
    // The instances holding an infinite or NaN real (an attribute, an aggregate member at any depth, a select
    // value), in creation order. One pass over the values; the reference index is not asked.
    std::vector<Instance*> NonFiniteInstances() const;

    // Scratch aggregates (belong to no model, but are made here so they share the code paths).
    static AggrRef* NewScratch(uint8_t kind, uint8_t elemCode, SdaiId elemTypeId);
    static void DeleteScratch(AggrRef* ref);

    // Empties the model: every instance and aggregate id is released.
    void Clear();
    size_t BytesReserved() const { return arena_.BytesReserved(); }
    // Entries of the reference index as last built (for tests of what it holds).
    size_t BuiltIndexEntries() const { return baseRefs_.size(); }

private:
    friend class ModelFile;
    // Files a new instance: its extent, position, id and STEP id (CreateInstance, AdoptInstance).
    void Register(Instance& inst, const EntityDef& entity, uint32_t stepId);
    // One reference to an instance: which instance, through which attribute slot, how many times.
    struct BackRef {
        SdaiId source;
        uint16_t attr;
        uint16_t count;
    };
    static_assert(sizeof(BackRef) == 8);
    // A long list (more than kShortListMax entries once): its entries with a hash of their positions by key
    // (referring instance and slot). The hash is open-addressed: a table of positions, at most half full,
    // whose keys are read from the entries themselves, so that an entry costs 8 to 16 bytes of hash (a
    // node-based map took about 40), the large part of the index in an export.
    struct BackRefList {
        std::vector<BackRef> refs;
        std::vector<uint32_t> slots; // positions in refs, kNoSlot when free; a power of two in size
        uint32_t used = 0;
        bool splitKeys = false; // some key has more than one entry (a full counter and a further one)
        static constexpr uint32_t kNoSlot = UINT32_MAX;
        // The position the hash names for the key, or null.
        uint32_t* Find(uint64_t key);
        // Names `pos` for the key (added or replaced).
        void Assign(uint64_t key, uint32_t pos);
        void Erase(uint64_t key);
    private:
        size_t Home(uint64_t key) const;
        uint64_t KeyAt(uint32_t pos) const;
        void Rehash(size_t size);
    };
    struct RefSpan {
        const BackRef* first;
        const BackRef* last;
        const BackRef* begin() const { return first; }
        const BackRef* end() const { return last; }
        bool empty() const { return first == last; }
    };
    RefSpan RefsOf(const Instance& target) const;
    // The instance's start in the built index (SIZE_MAX: it has none).
    size_t BaseKey(const Instance& target) const;
    // The instance's own list (0: none, the built one holds its references) and where it is kept, made as 0.
    static uint32_t ListOf(const Instance& inst);
    static uint32_t& ListSlot(Instance& inst);
    void MakeOwnList(const Instance& target, uint32_t& own);
    // Short lists: a block of the pool, its first entry the head (`source` the entry count, `attr` the
    // capacity's class: room for 1 << class entries).
    BackRef* PoolAt(uint32_t pos) { return &pool_[pos >> kPoolChunkBits][pos & (kPoolChunk - 1)]; }
    const BackRef* PoolAt(uint32_t pos) const { return &pool_[pos >> kPoolChunkBits][pos & (kPoolChunk - 1)]; }
    uint32_t AllocateBlock(uint32_t sizeClass);
    uint32_t AllocateSingle();
    void FreeBlock(uint32_t pos);
    void MakeLong(uint32_t& own);
    void ResetIndexLists();

    // InsertMember; `indexed` false leaves the reference index and the changed flag to the caller.
    static EdmiError Insert(AggrRef& ref, uint32_t index, const Value& v, bool indexed);
    void StoreValue(Arena& arena, SlotRef s, const Value& v);
    // Where an aggregate's members and texts go.
    static Arena& ArenaOf(AggrRef& ref) {
        return ref.role == AggrRole::Owned ? ref.owner->Owner().arena_ : *static_cast<DetachedRef&>(ref).arena;
    }
    // The member hash of a set (null when it keeps none), made on request; dropped when the set changes
    // otherwise than member by member.
    static IdSet* MemberIndex(AggrRef& ref) {
        return ref.aggr && (ref.aggr->flags & kAggrIndexed) ? FindMemberIndex(ref) : nullptr;
    }
    static IdSet* FindMemberIndex(AggrRef& ref);
    static IdSet& NewMemberIndex(AggrRef& ref);
    // A new member hash of the set with room for `room` ids, holding its instance members.
    static void FillMemberIndex(AggrRef& ref, uint32_t room);
    void DropMemberIndex(Aggregate& a);
    static void Grow(Arena& arena, Aggregate& a, uint32_t need);
    // Appends a copy of a nested aggregate as the last member of an aggregate; the member's slot.
    static SlotRef AppendNestedCopy(Arena& arena, Aggregate& a, const Value& v);
    void ReleaseValue(SlotRef s, Instance* owner, uint32_t attr);
    void ReleaseAggregateIds(Aggregate& a);
    // Reference index.
    // The index as far as questions about `target` need it: only the references to instances of entities with
    // inverse attributes (all that inverse attributes ask) while only such instances are asked about; the
    // first question about another instance (whether it may be deleted, who refers to it) makes it whole, and
    // it is kept whole until it is next built. Most instances of a model (points, directions, placements,
    // loops, faces) have no inverse attribute, and most references go to them.
    void EnsureIndexFor(const Instance& target);
    void EnsureFullIndex();
    void BuildIndex(bool partial);
    void IndexValue(SlotRef s, SdaiId source, uint32_t attr, bool add);
    void AddBackRef(Instance& target, SdaiId source, uint32_t attr);
    void RemoveBackRef(Instance& target, SdaiId source, uint32_t attr);
    bool ReferencedByOthers(const Instance& inst) const;
    void RemoveRefsIn(SlotRef s, SdaiId target, Instance& owner, uint32_t attr);
    void Destroy(Instance& inst);
    // Makes the view's members the instances referring to `inst` through `inverse` (each once, by id).
    void FillInverse(DetachedRef& view, Instance& inst, const AttributeDef& inverse);
    static size_t ExtentPosition(const Extent& e, const Instance& inst);
    void Touch() { dirty_ = true; }

    SdaiId id_;
    std::string name_;
    Repository* repository_;
    const SchemaDef* schema_;
    Arena arena_;
    BigVector<Instance*> instances_;
    size_t liveCount_ = 0;
    std::vector<std::unique_ptr<Extent>> extents_; // by EntityDef::index
    BigVector<uint32_t> byStepId_;                 // STEP id -> position in instances_ + 1
    // Position in instances_ -> STEP id (0: none), as far as the last instance made with one: an export makes
    // its instances without and keeps none.
    BigVector<uint32_t> stepIds_;
    std::unordered_map<uint32_t, uint32_t> sparseStepIds_; // the same for ids far beyond the instance count
    uint32_t maxStepId_ = 0;
    size_t expectedInstances_ = 0;                 // of a read in progress (ExpectStepBytes), 0 otherwise
    std::vector<SlotRef> forward_;
    std::deque<AggrRef> refs_;                     // owned aggregates handed out by id
    std::deque<ExtentRef> extentViews_;            // extent views handed out by id
    // Inverse attribute values handed out by id, by (instance, attribute); the oldest are dropped beyond a
    // bound (their ids then name nothing), since callers read them at once and keep copies.
    std::unordered_map<uint64_t, std::unique_ptr<DetachedRef>> inverseViews_;
    std::unique_ptr<DetachedRef> inverseRead_;      // InverseRead's aggregate, made at its first call
    std::vector<SdaiId> inverseSources_;           // FillInverse's scratch, kept from call to call
    // Owned sets grown long (Aggregate::flags kAggrIndexed): their instance members, so that adding stays O(1).
    std::unordered_map<const Aggregate*, IdSet> memberIndexes_;
    std::deque<uint64_t> inverseOrder_;
    // The reference index: built in one pass as one array of entries with a start per instance (by model
    // position); an instance whose references change afterwards gets a list of its own. A model written
    // through the checked operations after its index was built (an export) gives nearly every instance one,
    // so a short list is one block of a pool, its head and its entries (16 bytes for one entry), blocks of a
    // size reused once freed; a list that grows past kShortListMax entries becomes a long one in longLists_,
    // which grows in blocks (no copy of all lists, and no second array beside the first, each time it is full).
    static constexpr uint32_t kLongList = 0x80000000u; // Extent::lists: an index into longLists_
    // Extent::lists: a list of at most one entry, that entry of the pool without a head (its count 0 when
    // the list is empty): most instances of an export are referred to once, and 8 bytes each are spared.
    static constexpr uint32_t kSingle = 0x40000000u;
    static constexpr uint32_t kShortClasses = 5;      // short lists of room for 1, 2, 4, 8, 16 entries
    static constexpr uint32_t kShortListMax = 1u << (kShortClasses - 1);
    static constexpr uint32_t kPoolChunkBits = 15;
    static constexpr uint32_t kPoolChunk = 1u << kPoolChunkBits; // entries of a pool chunk
    bool indexReady_ = false;
    bool indexPartial_ = false; // the index holds only the references to instances of entities with inverses
    std::vector<uint32_t> baseStart_;
    std::vector<BackRef> baseRefs_;
    std::vector<std::unique_ptr<BackRef[]>> pool_;
    uint32_t poolUsed_ = 0;                         // entries used of the last chunk
    std::vector<uint32_t> freeBlocks_[kShortClasses];
    std::vector<uint32_t> freeSingles_;
    std::deque<BackRefList> longLists_;
    bool readOnly_ = false;
    bool dirty_ = false;
};

inline uint32_t Instance::StepId() const { return Owner().StepIdOf(*this); }

} // namespace edmkit
