// The instance store: creation, values, aggregates, extents, the reference index and deletion.
#include "model/Model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

namespace edmkit {

namespace {

// Sets longer than this keep a hash of their instance members.
constexpr size_t kSetHashFrom = 32;
// STEP ids up to this multiple of the instance count (plus a constant) are looked up in a dense vector.
constexpr uint32_t kDenseStepFactor = 4;
constexpr uint32_t kDenseStepSlack = 1u << 20;
// What a STEP data section of N bytes needs, by the files of real projects: an arena of about 1.9 N (at most;
// the instances, aggregates and texts take 1.5 to 1.8 N) and no more than N / 40 instances.
struct Ratio {
    uint64_t num, den;
};
constexpr Ratio kStepBytesPerArenaByte{19, 10};
constexpr uint64_t kStepBytesPerInstance = 40;
// Inverse attribute values kept by id at a time (each is read at once by its caller).
constexpr size_t kMaxInverseViews = 4096;
// A build of the reference index tells its progress after this many instances (a power of two).
constexpr size_t kIndexProgressEvery = 4096;
constexpr size_t kIndexFillPieces = 64; // the pieces in which the index's entries are made

Model::IndexProgress g_indexProgress = nullptr;
void* g_indexProgressUser = nullptr;
// Aggregates with fewer members than this grow in place to just the room asked for (Model::Grow).
constexpr uint32_t kExactGrowthBelow = 8;
// Nested aggregates deeper than this are refused (no schema nests that deep; the bound keeps copying safe).
constexpr int kMaxNesting = 32;

// Marks `n` codes unset. Code areas are padded to whole 8-byte words, so whole words are written: no call
// into memset for the few bytes an instance has. The words beside them need no clearing: arena storage
// comes zero-filled.
void FillUnset(uint8_t* codes, uint32_t n) {
    constexpr uint64_t kUnsetWord = 0x0101010101010101ull * code::Unset;
    for (uint32_t k = 0; k < n; k += 8) std::memcpy(codes + k, &kUnsetWord, 8);
}

uint64_t BackKey(SdaiId source, uint32_t attr) { return (uint64_t(source) << 32) | attr; }

bool IsSetKind(uint8_t kind) { return kind == sdaiSET_KIND || kind == sdaiUNIQUE_SET_KIND; }

uint8_t KindOf(const TypeDesc* t) {
    if (!t)
        return sdaiLIST_KIND;
    switch (t->aggregate) {
    case AggrKind::Set: return sdaiSET_KIND;
    case AggrKind::Bag: return sdaiBAG_KIND;
    case AggrKind::Array: return sdaiARRAY_KIND;
    default: return sdaiLIST_KIND;
    }
}

// The literal without surrounding dots.
std::string_view BareLiteral(const char* text) {
    std::string_view s(text);
    if (s.size() >= 2 && s.front() == '.' && s.back() == '.')
        s = s.substr(1, s.size() - 2);
    return s;
}

} // namespace

Extent* ExtentNumbers::table_[ExtentNumbers::kMax];

namespace {
// The numbers given back, taken again lowest first so that the table is used from its start; and the first
// never taken.
std::vector<uint32_t>& FreeExtentNumbers() {
    static std::vector<uint32_t>* numbers = new std::vector<uint32_t>(); // used by extents destroyed at exit
    return *numbers;
}
uint32_t gNextExtentNumber = 0;
} // namespace

uint32_t ExtentNumbers::Take(Extent* e) {
    std::vector<uint32_t>& free = FreeExtentNumbers();
    uint32_t n;
    if (!free.empty()) {
        std::pop_heap(free.begin(), free.end(), std::greater<>());
        n = free.back();
        free.pop_back();
    } else {
        if (gNextExtentNumber == kMax)
            throw std::bad_alloc();
        n = gNextExtentNumber++;
    }
    table_[n] = e;
    return n;
}

void ExtentNumbers::Give(uint32_t n) {
    table_[n] = nullptr;
    std::vector<uint32_t>& free = FreeExtentNumbers();
    free.push_back(n);
    std::push_heap(free.begin(), free.end(), std::greater<>());
}

// The extent table is made with the first instance: a model that stays empty (the dictionary, opened and closed
// for each entity name asked) costs no table of the schema's size.
Model::Model(SdaiId id, std::string name, Repository* repository, const SchemaDef& schema)
    : id_(id), name_(std::move(name)), repository_(repository), schema_(&schema) {}

Model::~Model() { Clear(); }

void Model::Clear() {
    IdSpace& ids = IdSpace::Instance();
    for (Instance* inst : instances_)
        if (inst)
            ids.Release(inst->id);
    for (AggrRef& ref : refs_)
        if (ref.id)
            ids.Release(ref.id);
    for (ExtentRef& ref : extentViews_)
        ids.Release(ref.id);
    for (auto& [key, view] : inverseViews_)
        ids.Release(view->id);
    instances_.clear();
    liveCount_ = 0;
    extents_.clear();
    byStepId_.clear();
    stepIds_.clear();
    sparseStepIds_.clear();
    maxStepId_ = 0;
    expectedInstances_ = 0;
    forward_.clear();
    refs_.clear();
    extentViews_.clear();
    inverseViews_.clear();
    inverseOrder_.clear();
    inverseRead_.reset();
    memberIndexes_.clear();
    indexReady_ = false;
    indexPartial_ = false;
    baseStart_ = {};
    baseRefs_ = {};
    ResetIndexLists();
    arena_.~Arena();
    new (&arena_) Arena();
}

// ---- Bulk path ----------------------------------------------------------------------------------------

Extent& Model::ExtentOf(const EntityDef& entity) {
    if (extents_.empty())
        extents_.resize(schema_->Entities().size());
    std::unique_ptr<Extent>& e = extents_[entity.index];
    if (!e) {
        e = std::make_unique<Extent>(instances_);
        e->model = this;
        e->entity = &entity;
        e->attrCount = uint32_t(entity.stepAttributes.size());
        e->hasInverses = !entity.inverseAttributes.empty();
        // During a large read every extent gets room for all the instances expected: address space only, so
        // that no extent is copied to grow.
        if (expectedInstances_ > instances_.size()) e->members.reserve(expectedInstances_ - instances_.size());
    }
    return *e;
}

Extent* Model::FindExtent(const EntityDef& entity) const {
    return entity.schema == schema_ && entity.index < extents_.size() ? extents_[entity.index].get() : nullptr;
}

Instance* Model::MakeDetachedInstance(Arena& arena, const EntityDef& entity) {
    const uint32_t n = uint32_t(entity.stepAttributes.size());
    void* mem = arena.Allocate(Instance::Bytes(n), alignof(Instance));
    Instance* inst = new (mem) Instance();
    if (n <= kInstanceInlineCodes)
        std::memset(inst->inlineCodes, code::Unset, kInstanceInlineCodes);
    else
        FillUnset(reinterpret_cast<uint8_t*>(inst->Words() + n), n);
    return inst;
}

Instance* Model::CreateInstance(const EntityDef& entity, uint32_t stepId) {
    Instance* inst = MakeDetachedInstance(arena_, entity);
    Register(*inst, entity, stepId);
    return inst;
}

bool Model::AdoptInstance(Instance& inst, const EntityDef& entity, uint32_t stepId) {
    if (stepId && FindByStepId(stepId))
        return false;
    Register(inst, entity, stepId);
    return true;
}

void Model::DetachedRun::Add(Instance& inst, const EntityDef& entity, uint32_t stepId) {
    inst.id = stepId;
    inst.extentNo = entity.index;
    instances.push_back(&inst);
    if (perEntity.empty()) perEntity.resize(entity.schema->Entities().size(), 0);
    if (perEntity[entity.index]++ == 0) entityOrder.push_back(entity.index);
    maxStepId = std::max(maxStepId, stepId);
}

bool Model::BeginAdoption(std::vector<DetachedRun*>& runs,
                          const std::function<void(const AdoptionRegions&)>& prepare) {
    size_t total = 0;
    uint32_t maxStepId = 0;
    for (const DetachedRun* run : runs) {
        total += run->instances.size();
        maxStepId = std::max(maxStepId, run->maxStepId);
    }
    if (!instances_.empty() || maxStepId >= kDenseStepFactor * total + kDenseStepSlack) return false;
    // Extents in the order of their entities' first instances, as one run after the other makes them.
    const auto& entities = schema_->Entities();
    for (const DetachedRun* run : runs)
        for (uint32_t index : run->entityOrder) ExtentOf(*entities[index]);
    std::vector<uint32_t> filled(entities.size(), 0);
    size_t pos = 0;
    for (DetachedRun* run : runs) {
        run->firstPos = pos;
        pos += run->instances.size();
        run->extentStart.assign(entities.size(), 0);
        for (uint32_t index : run->entityOrder) {
            run->extentStart[index] = filled[index];
            filled[index] += run->perEntity[index];
        }
    }
    if (prepare) {
        AdoptionRegions regions;
        const auto room = [&regions](auto& array, size_t size) {
            array.reserve(size);
            regions.emplace_back(reinterpret_cast<char*>(array.data()), size * sizeof(array[0]));
        };
        for (uint32_t index = 0; index < entities.size(); ++index)
            if (filled[index]) room(extents_[index]->members.Positions(), filled[index]);
        room(instances_, total);
        room(stepIds_, total);
        room(byStepId_, size_t(maxStepId) + 1);
        prepare(regions);
    }
    for (uint32_t index = 0; index < entities.size(); ++index)
        if (filled[index]) extents_[index]->members.Positions().resize(filled[index]);
    instances_.resize(total, nullptr);
    stepIds_.resize(total, 0);
    if (byStepId_.size() <= maxStepId) byStepId_.resize(size_t(maxStepId) + 1, 0);
    maxStepId_ = maxStepId;
    liveCount_ = total;
    // The ids, in order, as CreateInstance takes them: the instances are not touched here (AdoptRun writes them).
    IdSpace& ids = IdSpace::Instance();
    for (DetachedRun* run : runs) {
        run->idSteps.clear();
        uint32_t pos = uint32_t(run->firstPos);
        SdaiId expected = 0;
        for (uint32_t i = 0; i < run->instances.size(); ++i, ++pos) {
            const SdaiId id = ids.AllocateInstance(run->instances[i], &instances_, pos);
            if (i == 0 || id != expected) run->idSteps.emplace_back(i, id);
            expected = id + 1;
        }
    }
    indexReady_ = false;
    Touch();
    return true;
}

bool Model::AdoptRun(DetachedRun& run) {
    bool unique = true;
    uint32_t pos = uint32_t(run.firstPos);
    std::vector<uint32_t>& next = run.extentStart;
    size_t step = 0;
    for (uint32_t i = 0; i < run.instances.size(); ++i) {
        Instance* inst = run.instances[i];
        const uint32_t index = inst->extentNo;
        const uint32_t stepId = inst->id;
        Extent& e = *extents_[index];
        while (step + 1 < run.idSteps.size() && run.idSteps[step + 1].first <= i) ++step;
        inst->id = run.idSteps[step].second + (i - run.idSteps[step].first);
        inst->extentNo = e.number;
        inst->modelPos = pos;
        instances_[pos] = inst;
        e.members.Positions()[next[index]++] = pos + 1;
        stepIds_[pos] = stepId;
        if (stepId && std::atomic_ref<uint32_t>(byStepId_[stepId]).exchange(pos + 1, std::memory_order_relaxed))
            unique = false;
        ++pos;
    }
    return unique;
}

void Model::Register(Instance& inst, const EntityDef& entity, uint32_t stepId) {
    Extent& e = ExtentOf(entity);
    inst.extentNo = e.number;
    inst.modelPos = uint32_t(instances_.size());
    e.members.push_back(inst);
    instances_.push_back(&inst);
    ++liveCount_;
    inst.id = IdSpace::Instance().AllocateInstance(&inst, &instances_, inst.modelPos);
    if (stepId || !stepIds_.empty()) {
        stepIds_.resize(inst.modelPos, 0); // from the first instance with a STEP id on
        stepIds_.push_back(stepId);
    }
    if (stepId) {
        maxStepId_ = std::max(maxStepId_, stepId);
        if (stepId < kDenseStepFactor * instances_.size() + kDenseStepSlack) {
            if (stepId >= byStepId_.size())
                byStepId_.resize(std::max<size_t>(stepId + 1, byStepId_.size() + byStepId_.size() / 2), 0);
            byStepId_[stepId] = inst.modelPos + 1;
        } else {
            sparseStepIds_[stepId] = inst.modelPos + 1;
        }
    }
    indexReady_ = false;
    Touch();
}

void Model::Reserve(size_t n) {
    instances_.reserve(instances_.size() + n);
    stepIds_.reserve(instances_.size() + n);
    IdSpace::Instance().Reserve(n);
    size_t steps = std::min<size_t>(size_t(maxStepId_) + n + 1, kDenseStepFactor * (instances_.size() + n) + kDenseStepSlack);
    if (byStepId_.size() < steps)
        byStepId_.resize(steps, 0);
}

void Model::ExpectStepBytesIn(Arena& arena, uint64_t bytes) {
    arena.ExpectAbout(size_t(bytes / kStepBytesPerArenaByte.den * kStepBytesPerArenaByte.num));
}

void Model::ExpectStepBytes(uint64_t bytes, bool arenaToo) {
    if (bytes == 0) { // the read is over
        expectedInstances_ = 0;
        return;
    }
    if (arenaToo) ExpectStepBytesIn(arena_, bytes);
    const size_t instances = size_t(bytes / kStepBytesPerInstance);
    expectedInstances_ = instances_.size() + instances;
    instances_.reserve(expectedInstances_);
    stepIds_.reserve(expectedInstances_);
    byStepId_.reserve(std::min<size_t>(maxStepId_ + instances + 1, kDenseStepFactor * (instances_.size() + instances) +
                                                                      kDenseStepSlack));
    IdSpace::Instance().Reserve(instances);
}

Instance* Model::NewInstance(const EntityDef& entity) {
    const bool ready = indexReady_;
    Instance* inst = CreateInstance(entity, 0);
    indexReady_ = ready; // nothing refers to a new instance, and it refers to nothing yet
    return inst;
}

Instance* Model::FindByStepId(uint32_t stepId) const {
    uint32_t pos = 0;
    if (stepId < byStepId_.size())
        pos = byStepId_[stepId];
    if (!pos && !sparseStepIds_.empty()) {
        auto it = sparseStepIds_.find(stepId);
        if (it != sparseStepIds_.end())
            pos = it->second;
    }
    return pos ? instances_[pos - 1] : nullptr;
}

void Model::SetReference(SlotRef s, uint32_t stepId) {
    if (Instance* target = FindByStepId(stepId)) {
        SetInstance(s, *target);
        return;
    }
    s.word->bits = stepId;
    *s.code = code::ForwardRef;
    forward_.push_back(s);
    indexReady_ = false; // the bulk path does not maintain the index; it is rebuilt on demand
}

Aggregate* Model::AllocateAggregate(Arena& arena, uint8_t kind, uint32_t capacity) {
    void* mem = arena.Allocate(sizeof(Aggregate) + Aggregate::BodyBytes(capacity), alignof(Aggregate));
    Aggregate* a = new (mem) Aggregate();
    a->kind = kind;
    if (Aggregate::InlineCodes(capacity)) {
        a->SetCapacity(capacity, true);
        std::memset(a->Codes(), code::Unset, kInlineCodes);
    } else {
        a->SetCapacity(capacity, false);
        FillUnset(a->Codes(), capacity);
    }
    return a;
}

Aggregate* Model::NewAggregateIn(Arena& arena, SlotRef s, uint8_t kind, uint32_t count) {
    Aggregate* a = AllocateAggregate(arena, kind, count);
    a->size = count;
    s.word->aggr = a;
    *s.code = code::Aggregate;
    return a;
}

TaggedValue* Model::NewTaggedIn(Arena& arena, SlotRef s, const DefinedTypeDef& type) {
    TaggedValue* t = new (arena.Allocate(sizeof(TaggedValue), alignof(TaggedValue))) TaggedValue();
    t->typeId = type.id;
    s.word->tagged = t;
    *s.code = code::Tagged;
    return t;
}

bool Model::ResolveForwardReferences(std::vector<uint32_t>* unresolved) {
    bool all = true;
    for (SlotRef s : forward_) {
        if (*s.code != code::ForwardRef)
            continue;
        uint32_t stepId = uint32_t(s.word->bits);
        if (Instance* target = FindByStepId(stepId)) {
            SetInstance(s, *target);
        } else {
            all = false;
            if (unresolved)
                unresolved->push_back(stepId);
            SetUnset(s);
        }
    }
    forward_.clear();
    forward_.shrink_to_fit();
    indexReady_ = false;
    return all;
}

// ---- Checked values -----------------------------------------------------------------------------------

EdmiError Model::ExplicitIndex(const Instance& inst, const AttributeDef& attr, uint32_t& index) {
    const EntityDef& e = inst.Entity();
    if (attr.owner == nullptr || !e.IsKindOf(*attr.owner))
        return edmiE_BAD_PARAMETER;
    if (attr.kind != AttrKind::Explicit || attr.stepIndex < 0)
        return edmiE_NOT_EXPLICIT;
    index = uint32_t(attr.stepIndex);
    if (index >= inst.AttrCount())
        return edmiE_BAD_PARAMETER;
    if (index < e.stepDerived.size() && e.stepDerived[index])
        return edmiE_NOT_EXPLICIT;
    return edmiOK;
}

// Checks a value against the declared type and brings it to the stored form (integers into real slots,
// booleans into logical slots, literals to the schema's own text). Changes nothing else.
static EdmiError Normalize(const Model& model, const TypeDesc* t, Value& v, int depth = 0) {
    if (v.code == code::Unset || v.code == code::ForwardRef || v.code == code::Tagged)
        return edmiE_WRONG_TYPE;
    if (v.code == sdaiREAL8)
        v.code = code::Real;
    if ((v.code == code::String || v.code == code::Binary || v.code == code::Enumeration) && !v.word.text)
        return edmiE_BAD_PARAMETER;
    const Instance* target = nullptr; // the instance a reference names, looked up once
    if (v.code == code::Instance) {
        target = Model::InstanceById(v.word.ref);
        if (!target)
            return edmiE_BAD_PARAMETER;
        if (&target->Owner() != &model)
            return edmiE_BAD_PARAMETER; // references stay inside one model
    }
    if (v.code > code::Tagged && v.code != code::Unset)
        return edmiE_WRONG_TYPE;
    if (!t || depth > kMaxNesting)
        return edmiOK;
    // A value through a defined type is checked against that type.
    if (v.typeId) {
        const DefinedTypeDef* def = DefinedTypeById(v.typeId);
        if (!def || def->kind == DefinedTypeKind::Select)
            return edmiE_WRONG_TYPE;
        if (t->primitive == sdaiADB) {
            const DefinedTypeDef* sel = t->Select();
            if (sel && !sel->SelectAcceptsType(*def))
                return edmiE_WRONG_TYPE;
            const SdaiId typeId = v.typeId;
            v.typeId = 0;
            EdmiError e = Normalize(model, &def->underlying, v, depth + 1);
            v.typeId = typeId;
            return e;
        }
        v.typeId = 0; // a plain attribute keeps no type path
    }
    switch (t->primitive) {
    case sdaiINTEGER:
        return v.code == code::Integer ? edmiOK : edmiE_WRONG_TYPE;
    case sdaiREAL:
        if (v.code == code::Integer) {
            double d = v.word.integer;
            v.word.bits = 0;
            v.word.real = d;
            v.code = code::Real;
        }
        return v.code == code::Real ? edmiOK : edmiE_WRONG_TYPE;
    case sdaiBOOLEAN:
        if (v.code == code::Logical && v.word.integer != sdaiUNKNOWN)
            v.code = code::Boolean;
        if (v.code != code::Boolean)
            return edmiE_WRONG_TYPE;
        if (v.word.integer != sdaiFALSE && v.word.integer != sdaiTRUE)
            v.word.integer = v.word.integer ? sdaiTRUE : sdaiFALSE;
        return edmiOK;
    case sdaiLOGICAL:
        if (v.code == code::Boolean)
            v.code = code::Logical;
        if (v.code != code::Logical)
            return edmiE_WRONG_TYPE;
        return v.word.integer >= 0 && v.word.integer <= 2 ? edmiOK : edmiE_BAD_PARAMETER;
    case sdaiSTRING:
        return v.code == code::String ? edmiOK : edmiE_WRONG_TYPE;
    case sdaiBINARY:
        return v.code == code::Binary ? edmiOK : edmiE_WRONG_TYPE;
    case sdaiENUMERATION: {
        if (v.code != code::Enumeration)
            return edmiE_WRONG_TYPE;
        if (const DefinedTypeDef* en = t->Enumeration()) {
            int32_t i = en->LiteralIndex(BareLiteral(v.word.text));
            if (i < 0)
                return edmiE_BAD_PARAMETER;
            v.word.text = en->literals[size_t(i)].c_str();
            v.lasting = true;
        }
        return edmiOK;
    }
    case sdaiINSTANCE: {
        if (v.code != code::Instance)
            return edmiE_WRONG_TYPE;
        if (t->entity && !target->Entity().IsKindOf(*t->entity))
            return edmiE_WRONG_TYPE;
        return edmiOK;
    }
    case sdaiADB: {
        const DefinedTypeDef* sel = t->Select();
        if (v.code == code::Instance && sel) {
            if (!sel->SelectAcceptsEntity(target->Entity()))
                return edmiE_WRONG_TYPE;
        }
        if (v.code == code::Aggregate)
            return edmiE_WRONG_TYPE;
        return edmiOK;
    }
    case sdaiAGGR:
        return edmiE_WRONG_TYPE; // aggregates are made with CreateAggregate
    default:
        return edmiOK;
    }
}

// Copies a value into a slot, texts into `arena`; an aggregate value is copied member by member.
static void StoreInto(Arena& arena, SlotRef s, const Value& v, int depth);

static Aggregate* CopyAggregate(Arena& arena, const Aggregate& src, int depth) {
    Aggregate* a = Model::AllocateAggregate(arena, src.kind, src.size);
    a->size = src.size;
    if (src.size) {
        const Word* words = src.Words();
        for (uint32_t i = 0; i < src.size; ++i) {
            Value m;
            uint8_t c = src.Codes()[i];
            m.word = words[i];
            if (c == code::Tagged) {
                m.code = words[i].tagged->code;
                m.typeId = words[i].tagged->typeId;
                m.word = words[i].tagged->value;
            } else {
                m.code = c;
            }
            if (m.code == code::ForwardRef)
                m.code = code::Unset;
            StoreInto(arena, a->Member(i), m, depth + 1);
        }
    }
    return a;
}

static void StoreInto(Arena& arena, SlotRef s, const Value& v, int depth) {
    Word w = v.word;
    uint8_t c = v.code;
    if ((c == code::String || c == code::Binary || c == code::Enumeration) && !v.lasting) {
        std::string_view text = c == code::Enumeration ? BareLiteral(v.word.text) : std::string_view(v.word.text);
        w.text = arena.CopyText(text);
    } else if (c == code::Aggregate) {
        if (depth > kMaxNesting || !v.word.aggr) {
            c = code::Unset;
            w.bits = 0;
        } else {
            w.aggr = CopyAggregate(arena, *v.word.aggr, depth);
        }
    } else if (c == code::Unset) {
        w.bits = 0;
    }
    if (v.typeId && c != code::Unset) {
        TaggedValue* t = new (arena.Allocate(sizeof(TaggedValue), alignof(TaggedValue))) TaggedValue();
        t->typeId = v.typeId;
        t->code = c;
        t->value = w;
        s.word->tagged = t;
        *s.code = code::Tagged;
        return;
    }
    *s.word = w;
    *s.code = c;
}

void Model::StoreValue(Arena& arena, SlotRef s, const Value& v) { StoreInto(arena, s, v, 0); }

SlotRef Model::AppendNestedCopy(Arena& arena, Aggregate& a, const Value& v) {
    if (a.size == a.Capacity())
        Grow(arena, a, a.size + 1);
    SlotRef s = a.Member(a.size++);
    StoreInto(arena, s, v, 0);
    return s;
}

static Value Read(const Word& w, uint8_t c) { return ReadSlot(w, c); }

// The aggregate a slot holds, directly or as a defined type's value (IFCCOMPOUNDPLANEANGLEMEASURE((..)) in
// a select), else null.
static Aggregate* NestedAggregate(SlotRef s) {
    if (*s.code == code::Aggregate)
        return s.word->aggr;
    if (*s.code == code::Tagged && s.word->tagged->code == code::Aggregate)
        return s.word->tagged->value.aggr;
    return nullptr;
}

void Model::ReleaseAggregateIds(Aggregate& a) {
    if (a.flags & kAggrIndexed)
        DropMemberIndex(a);
    if (a.id) {
        if (AggrRef* ref = IdSpace::Instance().Find<AggrRef>(a.id, ObjectKind::Aggregate)) {
            ref->aggr = nullptr;
            ref->owner = nullptr;
        }
        IdSpace::Instance().Release(a.id);
        a.id = 0;
    }
    for (uint32_t i = 0; i < a.size; ++i)
        if (Aggregate* inner = NestedAggregate(a.Member(i)))
            ReleaseAggregateIds(*inner);
}

void Model::ReleaseValue(SlotRef s, Instance* owner, uint32_t attr) {
    if (owner && indexReady_)
        IndexValue(s, owner->id, attr, false);
    if (Aggregate* a = NestedAggregate(s))
        ReleaseAggregateIds(*a);
    SetUnset(s);
}

// ---- Reference index ----------------------------------------------------------------------------------

// Calls fn(target instance) for every reference a slot holds to an instance of this model.
template <typename Fn>
static void ForEachTarget(const Model& m, SlotRef s, Fn&& fn, int depth = 0) {
    switch (*s.code) {
    case code::Instance:
        if (Instance* t = Model::InstanceById(s.word->ref); t && &t->Owner() == &m)
            fn(*t);
        break;
    case code::Tagged:
        // A defined type's value: an instance cannot be one, but an aggregate of them can.
        if (s.word->tagged->code == code::Aggregate && depth < kMaxNesting)
            ForEachTarget(m, SlotRef{&s.word->tagged->value, &s.word->tagged->code}, fn, depth + 1);
        else if (s.word->tagged->code == code::Instance)
            if (Instance* t = Model::InstanceById(s.word->tagged->value.ref); t && &t->Owner() == &m)
                fn(*t);
        break;
    case code::Aggregate:
        if (depth < kMaxNesting) {
            Aggregate& a = *s.word->aggr;
            Word* words = a.Words();
            uint8_t* codes = a.CodesBehind(words);
            for (uint32_t i = 0; i < a.size; ++i)
                ForEachTarget(m, SlotRef{words + i, codes + i}, fn, depth + 1);
        }
        break;
    default:
        break;
    }
}

void Model::EnsureIndexFor(const Instance& target) {
    if (indexReady_ && (!indexPartial_ || target.Ext().hasInverses))
        return;
    BuildIndex(target.Ext().hasInverses);
}

void Model::EnsureFullIndex() {
    if (!indexReady_ || indexPartial_)
        BuildIndex(false);
}

void Model::BuildIndex(bool partial) {
    for (const std::unique_ptr<Extent>& e : extents_)
        if (e)
            BigVector<uint32_t>().swap(e->lists);
    ResetIndexLists();
    indexPartial_ = partial;
    // Two passes: count the references to each instance, then place them (the starts move on by the entries
    // placed, so that no second array of positions is needed, and move back when all are placed).
    // The whole index has a start per instance, by model position; the index of references to instances with
    // inverses only (a fraction of them) a start per instance of those entities, each extent's in a range of
    // its own, by place in the extent.
    size_t n = 0;
    if (partial) {
        for (const std::unique_ptr<Extent>& e : extents_)
            if (e && e->hasInverses) {
                e->indexBase = uint32_t(n);
                n += e->members.size();
            }
    } else {
        n = instances_.size();
    }
    for (const std::unique_ptr<Extent>& e : extents_)
        if (e)
            e->indexCount = partial && e->hasInverses ? uint32_t(e->members.size()) : 0;
    std::vector<uint32_t>().swap(baseStart_);
    baseStart_.assign(n + 1, 0);
    // The two passes go through every instance once each; between them the entries are made, in pieces, the
    // bar moving on as far as for a pass (hundreds of megabytes at a million elements, long enough to be seen).
    const IndexProgress progress = g_indexProgress;
    void* const progressUser = g_indexProgressUser;
    const int64_t passes = 3 * int64_t(instances_.size());
    int64_t gone = 0;
    auto tell = [&] {
        if (progress && (++gone & (kIndexProgressEvery - 1)) == 0)
            progress(gone, passes, progressUser);
    };
    if (progress)
        progress(0, passes, progressUser);
    // A partial index keeps the references it counts, each with its key, so that they are placed without a
    // second walk of the model (most instances hold one and would be walked again for it, every target
    // looked up once more).
    struct Kept {
        uint32_t key;
        BackRef ref;
    };
    std::vector<Kept> kept;
    for (Instance* inst : instances_) {
        tell();
        if (!inst)
            continue;
        for (uint32_t i = 0; i < inst->AttrCount(); ++i)
            ForEachTarget(*this, inst->Slot(i), [&](Instance& t) {
                if (!partial) {
                    ++baseStart_[t.modelPos + 1];
                } else if (t.Ext().hasInverses) {
                    const size_t key = BaseKey(t);
                    ++baseStart_[key + 1];
                    kept.push_back(Kept{uint32_t(key), BackRef{inst->id, uint16_t(i), 1}});
                }
            });
    }
    for (size_t i = 0; i < n; ++i)
        baseStart_[i + 1] += baseStart_[i];
    std::vector<BackRef>().swap(baseRefs_); // the old entries go before the new ones are made
    const size_t entries = baseStart_[n];
    baseRefs_.reserve(entries);
    for (size_t piece = 1; piece <= kIndexFillPieces; ++piece) {
        baseRefs_.resize(entries * piece / kIndexFillPieces, BackRef{0, 0, 0});
        if (progress)
            progress(int64_t(instances_.size() + instances_.size() * piece / kIndexFillPieces), passes, progressUser);
    }
    gone += int64_t(instances_.size());
    if (partial) {
        // In the order of the walk, as a second walk would place them; the bar goes through the third pass by
        // the share of the kept references placed.
        const size_t count = kept.size();
        for (size_t k = 0; k < count; ++k) {
            baseRefs_[baseStart_[kept[k].key]++] = kept[k].ref;
            if (progress && (k & (kIndexProgressEvery - 1)) == 0)
                progress(gone + int64_t(instances_.size() * k / count), passes, progressUser);
        }
        std::vector<Kept>().swap(kept);
    } else {
        for (Instance* inst : instances_) {
            tell();
            if (!inst)
                continue;
            for (uint32_t i = 0; i < inst->AttrCount(); ++i)
                ForEachTarget(*this, inst->Slot(i), [&](Instance& t) {
                    baseRefs_[baseStart_[t.modelPos]++] = BackRef{inst->id, uint16_t(i), 1};
                });
        }
    }
    // Each start now stands where the next one began.
    if (n)
        std::memmove(baseStart_.data() + 1, baseStart_.data(), n * sizeof(uint32_t));
    baseStart_[0] = 0;
    indexReady_ = true;
    if (progress)
        progress(passes, passes, progressUser);
}

void Model::SetIndexProgress(IndexProgress progress, void* user) {
    g_indexProgress = progress;
    g_indexProgressUser = user;
}

void Model::ResetIndexLists() {
    std::vector<std::unique_ptr<BackRef[]>>().swap(pool_);
    poolUsed_ = 0;
    for (std::vector<uint32_t>& blocks : freeBlocks_)
        std::vector<uint32_t>().swap(blocks);
    std::vector<uint32_t>().swap(freeSingles_);
    if (!longLists_.empty()) // a fresh deque allocates its first block
        std::deque<BackRefList>().swap(longLists_);
}

size_t Model::BaseKey(const Instance& target) const {
    if (!indexPartial_)
        return target.modelPos;
    const Extent& e = target.Ext();
    if (!e.indexCount)
        return SIZE_MAX;
    const size_t pos = ExtentPosition(e, target);
    return pos < e.indexCount ? e.indexBase + pos : SIZE_MAX; // else made after the index was built
}

uint32_t Model::ListOf(const Instance& inst) {
    const Extent& e = inst.Ext();
    if (e.lists.empty())
        return 0;
    const size_t pos = ExtentPosition(e, inst);
    return pos < e.lists.size() ? e.lists[pos] : 0;
}

uint32_t& Model::ListSlot(Instance& inst) {
    Extent& e = inst.Ext();
    const size_t pos = ExtentPosition(e, inst);
    if (pos >= e.lists.size())
        e.lists.resize(pos + 1, 0);
    return e.lists[pos];
}

Model::RefSpan Model::RefsOf(const Instance& target) const {
    const uint32_t own = ListOf(target);
    if (own & kLongList) {
        const std::vector<BackRef>& refs = longLists_[own & ~kLongList].refs;
        return RefSpan{refs.data(), refs.data() + refs.size()};
    }
    if (own & kSingle) {
        const BackRef* only = PoolAt(own & ~kSingle);
        return RefSpan{only, only + (only->count ? 1 : 0)};
    }
    if (own) {
        const BackRef* head = PoolAt(own - 1);
        return RefSpan{head + 1, head + 1 + head->source};
    }
    if (const size_t key = BaseKey(target); key != SIZE_MAX && key + 1 < baseStart_.size()) {
        const BackRef* base = baseRefs_.data();
        return RefSpan{base + baseStart_[key], base + baseStart_[key + 1]};
    }
    return RefSpan{nullptr, nullptr};
}

// A block of the pool with room for a head and 1 << sizeClass entries, the head set to no entries. Blocks do
// not cross chunks, so that chunks never move.
uint32_t Model::AllocateBlock(uint32_t sizeClass) {
    uint32_t pos = 0;
    if (!freeBlocks_[sizeClass].empty()) {
        pos = freeBlocks_[sizeClass].back();
        freeBlocks_[sizeClass].pop_back();
    } else {
        const uint32_t need = (1u << sizeClass) + 1;
        if (pool_.empty() || poolUsed_ + need > kPoolChunk) {
            pool_.push_back(std::unique_ptr<BackRef[]>(new BackRef[kPoolChunk])); // pages touched as used
            poolUsed_ = 0;
        }
        pos = uint32_t((pool_.size() - 1) << kPoolChunkBits) + poolUsed_;
        poolUsed_ += need;
    }
    *PoolAt(pos) = BackRef{0, uint16_t(sizeClass), 0};
    return pos;
}

void Model::FreeBlock(uint32_t pos) { freeBlocks_[PoolAt(pos)->attr].push_back(pos); }

// One entry of the pool, without a head (a list of at most one entry).
uint32_t Model::AllocateSingle() {
    if (!freeSingles_.empty()) {
        const uint32_t pos = freeSingles_.back();
        freeSingles_.pop_back();
        return pos;
    }
    if (pool_.empty() || poolUsed_ + 1 > kPoolChunk) {
        pool_.push_back(std::unique_ptr<BackRef[]>(new BackRef[kPoolChunk]));
        poolUsed_ = 0;
    }
    return uint32_t((pool_.size() - 1) << kPoolChunkBits) + poolUsed_++;
}

uint64_t Model::BackRefList::KeyAt(uint32_t pos) const { return BackKey(refs[pos].source, refs[pos].attr); }

size_t Model::BackRefList::Home(uint64_t key) const {
    return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots.size() - 1);
}

uint32_t* Model::BackRefList::Find(uint64_t key) {
    if (slots.empty())
        return nullptr;
    for (size_t i = Home(key);; i = (i + 1) & (slots.size() - 1)) {
        if (slots[i] == kNoSlot)
            return nullptr;
        if (KeyAt(slots[i]) == key)
            return &slots[i];
    }
}

void Model::BackRefList::Rehash(size_t size) {
    std::vector<uint32_t> old = std::move(slots);
    slots.assign(size, kNoSlot);
    for (uint32_t pos : old)
        if (pos != kNoSlot)
            for (size_t i = Home(KeyAt(pos));; i = (i + 1) & (slots.size() - 1))
                if (slots[i] == kNoSlot) {
                    slots[i] = pos;
                    break;
                }
}

void Model::BackRefList::Assign(uint64_t key, uint32_t pos) {
    if (uint32_t* at = Find(key)) {
        *at = pos;
        return;
    }
    if (2 * (size_t(used) + 1) > slots.size())
        Rehash(std::max<size_t>(64, 2 * slots.size()));
    for (size_t i = Home(key);; i = (i + 1) & (slots.size() - 1))
        if (slots[i] == kNoSlot) {
            slots[i] = pos;
            ++used;
            return;
        }
}

// Linear probing's deletion: the entries after the freed slot that would no longer be found move back into it.
void Model::BackRefList::Erase(uint64_t key) {
    uint32_t* at = Find(key);
    if (!at)
        return;
    const size_t mask = slots.size() - 1;
    size_t hole = size_t(at - slots.data());
    slots[hole] = kNoSlot;
    --used;
    for (size_t i = (hole + 1) & mask; slots[i] != kNoSlot; i = (i + 1) & mask) {
        const size_t home = Home(KeyAt(slots[i]));
        // The entry stays unless its home lies cyclically in (hole, i].
        const bool stays = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!stays) {
            slots[hole] = slots[i];
            slots[i] = kNoSlot;
            hole = i;
        }
    }
}

// A short list that outgrew its largest block becomes a long one, with a hash of its entries' positions.
void Model::MakeLong(uint32_t& own) {
    const uint32_t pos = own - 1;
    const BackRef* head = PoolAt(pos);
    BackRefList& list = longLists_.emplace_back();
    list.refs.assign(head + 1, head + 1 + head->source);
    for (uint32_t i = 0; i < list.refs.size(); ++i) {
        // A key of more than one entry (a full counter and a further one): the hash names the last.
        const uint64_t key = BackKey(list.refs[i].source, list.refs[i].attr);
        if (uint32_t* at = list.Find(key)) {
            list.splitKeys = true;
            *at = i;
        } else {
            list.Assign(key, i);
        }
    }
    FreeBlock(pos);
    own = kLongList | uint32_t(longLists_.size() - 1);
}

// The instance's own list, made from its part of the built index the first time it changes (entries of
// the same referring instance and slot merged into one count).
void Model::MakeOwnList(const Instance& target, uint32_t& own) {
    if (own)
        return;
    const RefSpan built = RefsOf(target);
    const size_t n = size_t(built.end() - built.begin());
    if (n <= 1) {
        const uint32_t pos = AllocateSingle();
        *PoolAt(pos) = n ? BackRef{built.first->source, built.first->attr, 1} : BackRef{0, 0, 0};
        own = kSingle | pos;
        return;
    }
    if (n <= kShortListMax) {
        uint32_t sizeClass = 0;
        while ((1u << sizeClass) < n)
            ++sizeClass;
        const uint32_t pos = AllocateBlock(sizeClass);
        BackRef* head = PoolAt(pos);
        BackRef* refs = head + 1;
        uint32_t size = 0;
        for (const BackRef& r : built) {
            BackRef* same = nullptr;
            for (uint32_t i = 0; i < size; ++i)
                if (refs[i].source == r.source && refs[i].attr == r.attr && refs[i].count < UINT16_MAX)
                    same = &refs[i];
            if (same)
                ++same->count;
            else
                refs[size++] = BackRef{r.source, r.attr, 1};
        }
        head->source = size;
        own = pos + 1;
        return;
    }
    BackRefList& list = longLists_.emplace_back();
    own = kLongList | uint32_t(longLists_.size() - 1);
    for (const BackRef& r : built) {
        BackRef* same = nullptr;
        const uint64_t key = BackKey(r.source, r.attr);
        if (uint32_t* at = list.Find(key))
            same = &list.refs[*at];
        if (same && same->count < UINT16_MAX) {
            ++same->count;
            continue;
        }
        if (same)
            list.splitKeys = true;
        list.refs.push_back(BackRef{r.source, r.attr, 1});
        list.Assign(key, uint32_t(list.refs.size() - 1));
    }
}

void Model::IndexValue(SlotRef s, SdaiId source, uint32_t attr, bool add) {
    if (add)
        ForEachTarget(*this, s, [&](Instance& t) { AddBackRef(t, source, attr); });
    else
        ForEachTarget(*this, s, [&](Instance& t) { RemoveBackRef(t, source, attr); });
}

void Model::AddBackRef(Instance& target, SdaiId source, uint32_t attr) {
    if (indexPartial_ && !target.Ext().hasInverses)
        return;
    uint32_t& own = ListSlot(target);
    MakeOwnList(target, own);
    if (own & kSingle) {
        const uint32_t old = own & ~kSingle;
        BackRef* only = PoolAt(old);
        if (!only->count) {
            *only = BackRef{source, uint16_t(attr), 1};
            return;
        }
        if (only->source == source && only->attr == attr && only->count < UINT16_MAX) {
            ++only->count;
            return;
        }
        const uint32_t pos = AllocateBlock(1); // a short list of two
        BackRef* head = PoolAt(pos);
        head[1] = *PoolAt(old); // chunks do not move, but read it again after the allocation all the same
        head[2] = BackRef{source, uint16_t(attr), 1};
        head->source = 2;
        freeSingles_.push_back(old);
        own = pos + 1;
        return;
    }
    if (!(own & kLongList)) {
        BackRef* head = PoolAt(own - 1);
        BackRef* refs = head + 1;
        const uint32_t size = head->source;
        for (uint32_t i = 0; i < size; ++i)
            if (refs[i].source == source && refs[i].attr == attr && refs[i].count < UINT16_MAX) {
                ++refs[i].count;
                return;
            }
        if (size < (1u << head->attr)) {
            refs[size] = BackRef{source, uint16_t(attr), 1};
            head->source = size + 1;
            return;
        }
        if (head->attr + 1u < kShortClasses) { // into a block twice the size
            const uint32_t old = own - 1;
            const uint32_t pos = AllocateBlock(head->attr + 1u);
            BackRef* grown = PoolAt(pos);
            head = PoolAt(old); // the same chunk's memory; chunks do not move
            std::copy(head + 1, head + 1 + size, grown + 1);
            grown[1 + size] = BackRef{source, uint16_t(attr), 1};
            grown->source = size + 1;
            FreeBlock(old);
            own = pos + 1;
            return;
        }
        MakeLong(own);
    }
    BackRefList& list = longLists_[own & ~kLongList];
    const uint64_t key = BackKey(source, attr);
    uint32_t* at = list.Find(key);
    if (at && list.refs[*at].count < UINT16_MAX) {
        ++list.refs[*at].count;
        return;
    }
    if (at)
        list.splitKeys = true;
    list.refs.push_back(BackRef{source, uint16_t(attr), 1});
    list.Assign(key, uint32_t(list.refs.size() - 1));
}

void Model::RemoveBackRef(Instance& target, SdaiId source, uint32_t attr) {
    if (indexPartial_ && !target.Ext().hasInverses)
        return;
    if (!ListOf(target) && RefsOf(target).empty())
        return;
    uint32_t& own = ListSlot(target);
    MakeOwnList(target, own);
    if (own & kSingle) {
        BackRef* only = PoolAt(own & ~kSingle);
        if (only->count && only->source == source && only->attr == attr)
            --only->count; // at 0 the list is empty
        return;
    }
    if (!(own & kLongList)) {
        BackRef* head = PoolAt(own - 1);
        BackRef* refs = head + 1;
        const uint32_t size = head->source;
        for (uint32_t i = 0; i < size; ++i)
            if (refs[i].source == source && refs[i].attr == attr) {
                if (--refs[i].count == 0) {
                    std::copy(refs + i + 1, refs + size, refs + i);
                    head->source = size - 1;
                }
                return;
            }
        return;
    }
    BackRefList& list = longLists_[own & ~kLongList];
    uint32_t pos = UINT32_MAX;
    const uint64_t key = BackKey(source, attr);
    if (const uint32_t* found = list.Find(key))
        pos = *found;
    else if (list.splitKeys) // a second entry of a full counter, not in the hash
        for (uint32_t i = 0; i < list.refs.size(); ++i)
            if (list.refs[i].source == source && list.refs[i].attr == attr) {
                pos = i;
                break;
            }
    if (pos == UINT32_MAX)
        return;
    if (--list.refs[pos].count > 0)
        return;
    if (const uint32_t* at = list.Find(key); at && *at == pos)
        list.Erase(key);
    uint32_t last = uint32_t(list.refs.size() - 1);
    if (pos != last) {
        list.refs[pos] = list.refs[last]; // the last entry's key is found through either copy
        uint32_t* moved = list.Find(BackKey(list.refs[pos].source, list.refs[pos].attr));
        if (moved && *moved == last)
            *moved = pos;
    }
    list.refs.pop_back();
    // A further entry of the same key (a full counter) takes over in the hash; only a list with such
    // entries is searched, so that removing the references to a much-referenced instance stays linear.
    if (list.splitKeys && !list.Find(key))
        for (uint32_t i = 0; i < list.refs.size(); ++i)
            if (list.refs[i].source == source && list.refs[i].attr == attr) {
                list.Assign(key, i);
                break;
            }
}

bool Model::ReferencedByOthers(const Instance& inst) const {
    for (const BackRef& r : RefsOf(inst))
        if (r.source != inst.id && r.count)
            return true;
    return false;
}

std::vector<Instance*> Model::ReferencesTo(Instance& inst) {
    EnsureIndexFor(inst);
    std::vector<Instance*> out;
    for (const BackRef& r : RefsOf(inst))
        if (Instance* s = InstanceById(r.source))
            out.push_back(s);
    std::sort(out.begin(), out.end(), [](Instance* a, Instance* b) { return a->id < b->id; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// ---- Checked attribute operations ---------------------------------------------------------------------

EdmiError Model::Put(Instance& inst, const AttributeDef& attr, const Value& in) {
    if (readOnly_)
        return edmiE_READ_ONLY;
    uint32_t index = 0;
    if (EdmiError e = ExplicitIndex(inst, attr, index))
        return e;
    const AttributeDef& slotAttr = *inst.Entity().stepAttributes[index];
    Value v = in;
    if (EdmiError e = Normalize(*this, &slotAttr.type, v))
        return e;
    SlotRef s = inst.Slot(index);
    ReleaseValue(s, &inst, index);
    StoreValue(arena_, s, v);
    if (indexReady_)
        IndexValue(s, inst.id, index, true);
    Touch();
    return edmiOK;
}

EdmiError Model::Unset(Instance& inst, const AttributeDef& attr) {
    if (readOnly_)
        return edmiE_READ_ONLY;
    uint32_t index = 0;
    if (EdmiError e = ExplicitIndex(inst, attr, index))
        return e;
    ReleaseValue(inst.Slot(index), &inst, index);
    Touch();
    return edmiOK;
}

EdmiError Model::Get(Instance& inst, const AttributeDef& attr, Value& out) {
    uint32_t index = 0;
    if (EdmiError e = ExplicitIndex(inst, attr, index))
        return e;
    out = Read(inst.Words()[index], inst.Codes()[index]);
    return out.code == code::Unset ? edmiE_VALUE_UNSET : edmiOK;
}

bool Model::Test(Instance& inst, const AttributeDef& attr) {
    if (attr.kind == AttrKind::Inverse) {
        if (!attr.invertedAttr || attr.invertedAttr->stepIndex < 0 || !attr.inverseEntity)
            return false;
        EnsureIndexFor(inst);
        for (const BackRef& r : RefsOf(inst))
            if (r.attr == uint32_t(attr.invertedAttr->stepIndex))
                if (Instance* s = InstanceById(r.source); s && s->Entity().IsKindOf(*attr.inverseEntity))
                    return true;
        return false;
    }
    uint32_t index = 0;
    if (ExplicitIndex(inst, attr, index) != edmiOK)
        return false;
    uint8_t c = inst.Codes()[index];
    return c != code::Unset && c != code::ForwardRef;
}

AggrRef& Model::RefOf(Aggregate& aggr, Instance& owner, uint32_t attrIndex, const TypeDesc* type) {
    if (aggr.id)
        if (AggrRef* r = IdSpace::Instance().Find<AggrRef>(aggr.id, ObjectKind::Aggregate))
            return *r;
    AggrRef& ref = refs_.emplace_back();
    ref.role = AggrRole::Owned;
    ref.aggr = &aggr;
    ref.owner = &owner;
    ref.attrIndex = uint16_t(attrIndex);
    // The declared type is the attribute's or lies some element steps from it (a nested aggregate's).
    uint16_t depth = kNoTypeDepth;
    if (type) {
        const TypeDesc* t = &owner.Entity().stepAttributes[attrIndex]->type;
        for (uint16_t d = 0; t && d < kNoTypeDepth; ++d, t = t->element)
            if (t == type) {
                depth = d;
                break;
            }
    }
    aggr.typeDepth = depth;
    if (type && type->element)
        ref.elemCode = uint8_t(type->element->primitive);
    ref.id = IdSpace::Instance().Allocate(ObjectKind::Aggregate, &ref);
    aggr.id = ref.id;
    return ref;
}

EdmiError Model::AggregateAttribute(const Instance& inst, const AttributeDef& attr, uint32_t& index,
                                    const TypeDesc*& type) const {
    if (readOnly_)
        return edmiE_READ_ONLY;
    if (EdmiError e = ExplicitIndex(inst, attr, index))
        return e;
    type = &inst.Entity().stepAttributes[index]->type;
    return type->primitive == sdaiAGGR ? edmiOK : edmiE_WRONG_TYPE;
}

EdmiError Model::CreateAggregate(Instance& inst, const AttributeDef& attr, AggrRef*& out) {
    uint32_t index = 0;
    const TypeDesc* type = nullptr;
    if (EdmiError e = AggregateAttribute(inst, attr, index, type))
        return e;
    SlotRef s = inst.Slot(index);
    ReleaseValue(s, &inst, index);
    Aggregate* a = AllocateAggregate(arena_, KindOf(type), 0);
    s.word->aggr = a;
    *s.code = code::Aggregate;
    Touch();
    out = &RefOf(*a, inst, index, type);
    return edmiOK;
}

EdmiError Model::PutAggregate(Instance& inst, const AttributeDef& attr, const Value* values, uint32_t count) {
    uint32_t index = 0;
    const TypeDesc* type = nullptr;
    if (EdmiError e = AggregateAttribute(inst, attr, index, type))
        return e;
    // The new aggregate is filled before it replaces the old value, through an id object of its own that no id
    // names (the checks find the declared type through it), and joins the reference index whole at the end.
    Aggregate* a = AllocateAggregate(arena_, KindOf(type), count);
    a->typeDepth = 0;
    AggrRef ref;
    ref.aggr = a;
    ref.owner = &inst;
    ref.attrIndex = uint16_t(index);
    if (type->element)
        ref.elemCode = uint8_t(type->element->primitive);
    const TypeDesc* elem = type->element;
    for (uint32_t i = 0; i < count; ++i) {
        const Value& v = values[i];
        EdmiError e = edmiOK;
        if (v.code == code::Aggregate) {
            // A nested aggregate is copied whole (as a copy of members does), where the members are aggregates.
            if (!v.word.aggr || (elem && elem->primitive != sdaiAGGR && elem->primitive != sdaiADB)) {
                e = edmiE_WRONG_TYPE;
            } else {
                AppendNestedCopy(arena_, *a, v);
            }
        } else {
            e = Insert(ref, a->size, v, false);
        }
        if (e) {
            // Nothing refers to the unfinished aggregate: it stays behind in the arena, unreached.
            if (a->flags & kAggrIndexed)
                DropMemberIndex(*a);
            return e;
        }
    }
    SlotRef s = inst.Slot(index);
    ReleaseValue(s, &inst, index);
    s.word->aggr = a;
    *s.code = code::Aggregate;
    if (indexReady_)
        IndexValue(s, inst.id, index, true);
    Touch();
    return edmiOK;
}

AggrRef& Model::InverseOf(Instance& inst, const AttributeDef& inverse) {
    EnsureIndexFor(inst);
    const uint64_t key = (uint64_t(inst.id) << 32) | inverse.id;
    std::unique_ptr<DetachedRef>& slot = inverseViews_[key];
    if (!slot) {
        auto ref = std::make_unique<DetachedRef>();
        ref->role = AggrRole::InverseView;
        ref->owner = &inst;
        ref->elemCode = code::Instance;
        ref->inverse = &inverse;
        ref->arena = std::make_unique<Arena>(256);
        ref->aggr = AllocateAggregate(*ref->arena, sdaiSET_KIND, 0);
        ref->id = IdSpace::Instance().Allocate(ObjectKind::Aggregate, ref.get(), IdLife::Brief);
        ref->aggr->id = ref->id;
        slot = std::move(ref);
        inverseOrder_.push_back(key);
        while (inverseViews_.size() > kMaxInverseViews && !inverseOrder_.empty()) {
            uint64_t old = inverseOrder_.front();
            inverseOrder_.pop_front();
            auto it = inverseViews_.find(old);
            if (it == inverseViews_.end() || old == key)
                continue;
            IdSpace::Instance().Release(it->second->id);
            inverseViews_.erase(it);
        }
        // Keys of views dropped with their instances linger in the order; keep it near the map's size.
        if (inverseOrder_.size() > 2 * kMaxInverseViews) {
            std::deque<uint64_t> live;
            for (uint64_t k : inverseOrder_)
                if (inverseViews_.count(k))
                    live.push_back(k);
            inverseOrder_.swap(live);
        }
    }
    DetachedRef* view = inverseViews_[key].get();
    FillInverse(*view, inst, inverse);
    return *view;
}

AggrRef& Model::InverseRead(Instance& inst, const AttributeDef& inverse) {
    EnsureIndexFor(inst);
    if (!inverseRead_) {
        auto ref = std::make_unique<DetachedRef>();
        ref->role = AggrRole::InverseView;
        ref->elemCode = code::Instance;
        ref->arena = std::make_unique<Arena>(256);
        ref->aggr = AllocateAggregate(*ref->arena, sdaiSET_KIND, 0);
        inverseRead_ = std::move(ref);
    }
    inverseRead_->owner = &inst;
    inverseRead_->inverse = &inverse;
    FillInverse(*inverseRead_, inst, inverse);
    return *inverseRead_;
}

void Model::FillInverse(DetachedRef& view, Instance& inst, const AttributeDef& inverse) {
    // Refresh from the index: only the lists of this instance are read.
    std::vector<SdaiId>& sources = inverseSources_;
    sources.clear();
    if (inverse.invertedAttr && inverse.invertedAttr->stepIndex >= 0 && inverse.inverseEntity) {
        const uint32_t slot = uint32_t(inverse.invertedAttr->stepIndex);
        for (const BackRef& r : RefsOf(inst))
            if (r.attr == slot)
                if (Instance* s = InstanceById(r.source); s && s->Entity().IsKindOf(*inverse.inverseEntity))
                    sources.push_back(r.source);
    }
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    Aggregate& a = *view.aggr;
    if (sources.size() > a.Capacity())
        Grow(*view.arena, a, uint32_t(sources.size()));
    a.size = uint32_t(sources.size());
    Word* words = a.Words();
    uint8_t* codes = a.Codes();
    for (uint32_t i = 0; i < a.size; ++i) {
        words[i].bits = 0;
        words[i].ref = sources[i];
        codes[i] = code::Instance;
    }
}

void Model::CompactExtent(Extent& e) {
    if (!e.holes || e.iterators)
        return;
    // The built index of references to instances with inverses finds an instance's references by its place in
    // its extent, which moves now: the index is built again when next asked (the instances' own lists are made
    // again then too, from the model as it is).
    if (indexReady_ && indexPartial_ && e.indexCount)
        indexReady_ = false;
    size_t w = 0;
    BigVector<uint32_t>& positions = e.members.Positions();
    // The own lists of the reference index move with their instances.
    const size_t lists = e.lists.size();
    size_t listsKept = 0;
    for (size_t i = 0; i < positions.size(); ++i)
        if (!(positions[i] & ExtentMembers::kHole)) {
            if (i < lists) {
                e.lists[w] = e.lists[i];
                listsKept = w + 1;
            }
            positions[w++] = positions[i];
        }
    positions.resize(w);
    e.lists.resize(listsKept);
    e.holes = 0;
}

AggrRef& Model::ExtentView(const EntityDef& entity) {
    Extent& e = ExtentOf(entity);
    CompactExtent(e);
    if (!e.view) {
        ExtentRef& ref = extentViews_.emplace_back();
        ref.role = AggrRole::ExtentView;
        ref.extent = &e;
        ref.elemCode = code::Instance;
        ref.id = IdSpace::Instance().Allocate(ObjectKind::Aggregate, &ref);
        e.view = &ref;
    }
    return *e.view;
}

// ---- Aggregate members --------------------------------------------------------------------------------

// Members of an aggregate that is still the arena's last allocation (filled member by member, nothing made in
// between) grow in place, small ones to just the room asked for, so that they take no more than they hold
// (nearly every aggregate an export writes has one to six members). Elsewhere they move to room for twice
// as many, or to just what is asked the first time (a copy asks for all it brings).
void Model::Grow(Arena& arena, Aggregate& a, uint32_t need) {
    const uint32_t old = a.Capacity();
    Word* const words = a.Words();
    {
        const uint32_t cap = old < kExactGrowthBelow ? need : std::max(need, old * 2);
        if (arena.Extend(words, Aggregate::BodyBytes(old), Aggregate::BodyBytes(cap))) {
            if (a.flags & kAggrInline) {
                std::memset(words + old, 0, (cap - old) * sizeof(Word));
                uint8_t* codes = a.Codes();
                if (Aggregate::InlineCodes(cap)) { // the codes stay in the header
                    std::memset(codes + a.size, code::Unset, kInlineCodes - a.size);
                    a.SetCapacity(cap, true);
                    return;
                }
                // The codes move from the header behind the words.
                uint8_t kept[kInlineCodes];
                std::memcpy(kept, codes, kInlineCodes);
                uint8_t* behind = reinterpret_cast<uint8_t*>(words + cap);
                std::memcpy(behind, kept, a.size);
                std::memset(behind + a.size, code::Unset, cap - a.size);
                a.SetCapacity(cap, false);
                return;
            }
            if (cap <= 8) {
                // The codes are one word, which moves up behind the longer words.
                constexpr uint64_t kUnsetWord = 0x0101010101010101ull * code::Unset;
                uint64_t codes;
                std::memcpy(&codes, words + old, 8);
                const uint64_t kept = a.size ? ~uint64_t{0} >> (64 - 8 * a.size) : 0; // a.size < old < 8
                codes = (codes & kept) | (kUnsetWord & ~kept);
                words[old].bits = 0;
                std::memcpy(words + cap, &codes, 8);
            } else {
                uint8_t* codes = reinterpret_cast<uint8_t*>(words + cap);
                std::memmove(codes, words + old, a.size);
                std::memset(words + old, 0, (cap - old) * sizeof(Word)); // where the codes were
                std::memset(codes + a.size, code::Unset, cap - a.size);
            }
            a.SetCapacity(cap, false);
            return;
        }
    }
    uint32_t cap = old == 0 ? need : std::max<uint32_t>({4, old * 2, need});
    Word* moved = static_cast<Word*>(arena.Allocate(Aggregate::BodyBytes(cap), 8));
    std::memcpy(moved, words, a.size * sizeof(Word));
    if (Aggregate::InlineCodes(cap)) { // the codes stay in the header (so did the smaller one's)
        std::memset(a.Codes() + a.size, code::Unset, kInlineCodes - a.size);
    } else {
        uint8_t* codes = reinterpret_cast<uint8_t*>(moved + cap);
        if (a.size) {
            std::memcpy(codes, a.Codes(), a.size);
            std::memset(codes + a.size, code::Unset, cap - a.size);
        } else {
            FillUnset(codes, cap);
        }
    }
    // The first word of the place made with the header (always there) names where the members went.
    reinterpret_cast<Word*>(&a + 1)->aggrWords = moved;
    a.flags |= kAggrMoved;
    a.SetCapacity(cap, Aggregate::InlineCodes(cap));
}

bool IdSet::Contains(SdaiId id) const {
    if (!used_)
        return false;
    const size_t mask = slots_.size() - 1;
    for (size_t pos = Home(id);; pos = (pos + 1) & mask) {
        if (slots_[pos] == id)
            return true;
        if (!slots_[pos])
            return false;
    }
}

void IdSet::Insert(SdaiId id) {
    if ((used_ + 1) * 2 > slots_.size())
        Rehash(std::max<size_t>(16, slots_.size() * 2));
    const size_t mask = slots_.size() - 1;
    size_t pos = Home(id);
    for (; slots_[pos]; pos = (pos + 1) & mask)
        if (slots_[pos] == id)
            return;
    slots_[pos] = id;
    ++used_;
}

void IdSet::Reserve(size_t count) {
    size_t size = std::max<size_t>(16, slots_.size());
    while (count * 2 > size)
        size *= 2;
    if (size != slots_.size())
        Rehash(size);
}

void IdSet::Erase(SdaiId id) {
    if (!used_)
        return;
    const size_t mask = slots_.size() - 1;
    size_t hole = Home(id);
    for (; slots_[hole] != id; hole = (hole + 1) & mask)
        if (!slots_[hole])
            return;
    --used_;
    // The later ids of the run move back into the hole when it lies between their home and them.
    for (size_t k = (hole + 1) & mask; slots_[k]; k = (k + 1) & mask)
        if (((k - Home(slots_[k])) & mask) >= ((k - hole) & mask)) {
            slots_[hole] = slots_[k];
            hole = k;
        }
    slots_[hole] = 0;
}

void IdSet::Clear() {
    std::vector<SdaiId>().swap(slots_);
    used_ = 0;
    shift_ = 64;
}

void IdSet::Rehash(size_t size) {
    std::vector<SdaiId> old;
    old.swap(slots_);
    slots_.assign(size, 0);
    unsigned bits = 0;
    while ((size_t(1) << bits) < size)
        ++bits;
    shift_ = 64 - bits;
    const size_t mask = size - 1;
    for (SdaiId id : old)
        if (id) {
            size_t pos = Home(id);
            while (slots_[pos])
                pos = (pos + 1) & mask;
            slots_[pos] = id;
        }
}

IdSet* Model::FindMemberIndex(AggrRef& ref) {
    if (ref.role != AggrRole::Owned)
        return static_cast<DetachedRef&>(ref).memberIndex.get();
    auto& indexes = ref.owner->Owner().memberIndexes_;
    auto it = indexes.find(ref.aggr);
    return it == indexes.end() ? nullptr : &it->second;
}

IdSet& Model::NewMemberIndex(AggrRef& ref) {
    ref.aggr->flags |= kAggrIndexed;
    if (ref.role != AggrRole::Owned) {
        auto& index = static_cast<DetachedRef&>(ref).memberIndex;
        index = std::make_unique<IdSet>();
        return *index;
    }
    IdSet& index = ref.owner->Owner().memberIndexes_[ref.aggr];
    index.Clear();
    return index;
}

void Model::DropMemberIndex(Aggregate& a) {
    memberIndexes_.erase(&a);
    a.flags &= uint8_t(~kAggrIndexed);
}

static bool SameValue(const Value& a, const Value& b) {
    if (a.code != b.code || a.typeId != b.typeId)
        return false;
    switch (a.code) {
    case code::String:
    case code::Binary:
        return std::strcmp(a.word.text, b.word.text) == 0;
    case code::Enumeration:
        return BareLiteral(a.word.text) == BareLiteral(b.word.text);
    case code::Real:
        return a.word.real == b.word.real;
    case code::Instance:
        return a.word.ref == b.word.ref;
    case code::Aggregate:
        return a.word.aggr == b.word.aggr;
    default:
        return a.word.integer == b.word.integer;
    }
}

static EdmiError CheckElement(const AggrRef& ref, Value& v) {
    // Scratch aggregates declare a member code; members of another code are refused, except integers
    // into real aggregates and anything into select (code 10) or untyped (21) ones.
    if (ref.role != AggrRole::Scratch)
        return edmiOK;
    if (v.code == code::Integer && ref.elemCode == code::Real) {
        double d = v.word.integer;
        v.word.bits = 0;
        v.word.real = d;
        v.code = code::Real;
    }
    if (ref.elemCode == code::Unset || ref.elemCode == code::Tagged || ref.elemCode == v.code)
        return edmiOK;
    if (ref.elemCode <= code::Enumeration && v.code >= code::String && v.code <= code::Enumeration &&
        ref.elemCode >= code::String)
        return edmiOK;
    if ((ref.elemCode == code::Boolean || ref.elemCode == code::Logical) &&
        (v.code == code::Boolean || v.code == code::Logical))
        return edmiOK;
    return edmiE_WRONG_TYPE;
}

// Prepares a member value for the aggregate: type checks and normal form.
static EdmiError PrepareMember(const Model* model, const AggrRef& ref, Value& v) {
    const TypeDesc* type = ref.DeclaredType();
    const TypeDesc* elem = type ? type->element : nullptr;
    if (v.code == code::Instance && !elem) { // else Normalize checks the reference
        Instance* target = Model::InstanceById(v.word.ref);
        if (!target)
            return edmiE_BAD_PARAMETER;
        if (model && &target->Owner() != model)
            return edmiE_BAD_PARAMETER;
    }
    if (v.code == sdaiREAL8)
        v.code = code::Real;
    if ((v.code == code::String || v.code == code::Binary || v.code == code::Enumeration) && !v.word.text)
        return edmiE_BAD_PARAMETER;
    if (v.code == code::Unset || v.code == code::ForwardRef || v.code == code::Tagged || v.code > code::Tagged)
        return edmiE_WRONG_TYPE;
    if (v.code == code::Aggregate)
        return edmiE_WRONG_TYPE;
    if (elem)
        return Normalize(*model, elem, v);
    return ref.role == AggrRole::Owned ? edmiOK : CheckElement(ref, v);
}

EdmiError Model::PutMember(AggrRef& ref, uint32_t index, const Value& in) {
    Model* const model = ref.OwnerModel();
    if (ref.ReadOnly() || (model && model->readOnly_))
        return edmiE_READ_ONLY;
    Aggregate* a = ref.aggr;
    if (!a)
        return edmiE_NOT_FOUND;
    if (index >= a->size)
        return edmiE_INDEX_RANGE;
    Value v = in;
    if (EdmiError e = PrepareMember(model, ref, v))
        return e;
    Arena& arena = ArenaOf(ref);
    SlotRef s = a->Member(index);
    Model* m = ref.role == AggrRole::Owned ? model : nullptr;
    IdSet* members = MemberIndex(ref);
    if (members && *s.code == code::Instance)
        members->Erase(s.word->ref);
    if (m)
        m->ReleaseValue(s, ref.owner, ref.attrIndex);
    else
        SetUnset(s);
    StoreInto(arena, s, v, 0);
    if (members && *s.code == code::Instance)
        members->Insert(s.word->ref);
    if (m) {
        if (m->indexReady_)
            m->IndexValue(s, ref.owner->id, ref.attrIndex, true);
        m->Touch();
    }
    return edmiOK;
}

EdmiError Model::InsertMember(AggrRef& ref, uint32_t index, const Value& in) { return Insert(ref, index, in, true); }

EdmiError Model::Insert(AggrRef& ref, uint32_t index, const Value& in, bool indexed) {
    Model* const model = ref.OwnerModel();
    if (ref.ReadOnly() || (model && model->readOnly_))
        return edmiE_READ_ONLY;
    Aggregate* a = ref.aggr;
    if (!a)
        return edmiE_NOT_FOUND;
    if (index > a->size)
        return edmiE_INDEX_RANGE;
    Value v = in;
    if (EdmiError e = PrepareMember(model, ref, v))
        return e;
    IdSet* members = MemberIndex(ref);
    if (IsSetKind(a->kind)) {
        if (v.code == code::Instance && members) {
            if (members->Contains(v.word.ref))
                return edmiOK;
        } else {
            for (uint32_t i = 0; i < a->size; ++i)
                if (SameValue(Read(a->Words()[i], a->Codes()[i]), v))
                    return edmiOK;
        }
    }
    Arena& arena = ArenaOf(ref);
    if (a->size == a->Capacity())
        Grow(arena, *a, a->size + 1);
    if (index < a->size) {
        std::memmove(a->Words() + index + 1, a->Words() + index, (a->size - index) * sizeof(Word));
        std::memmove(a->Codes() + index + 1, a->Codes() + index, a->size - index);
    }
    ++a->size;
    SlotRef s = a->Member(index);
    StoreInto(arena, s, v, 0);
    if (IsSetKind(a->kind)) {
        if (!members && a->size > kSetHashFrom) {
            FillMemberIndex(ref, a->size);
        } else if (members && *s.code == code::Instance) {
            members->Insert(s.word->ref);
        }
    }
    if (ref.role == AggrRole::Owned && indexed) {
        Model* m = model;
        if (m->indexReady_)
            m->IndexValue(s, ref.owner->id, ref.attrIndex, true);
        m->Touch();
    }
    return edmiOK;
}

void Model::FillMemberIndex(AggrRef& ref, uint32_t room) {
    IdSet& members = NewMemberIndex(ref);
    members.Reserve(room);
    const Aggregate& a = *ref.aggr;
    for (uint32_t i = 0; i < a.size; ++i)
        if (a.Codes()[i] == code::Instance)
            members.Insert(a.Words()[i].ref);
}

EdmiError Model::ReserveMembers(AggrRef& ref, uint32_t more) {
    Model* const model = ref.OwnerModel();
    if (ref.ReadOnly() || (model && model->readOnly_))
        return edmiE_READ_ONLY;
    Aggregate* a = ref.aggr;
    if (!a)
        return edmiE_NOT_FOUND;
    if (more > UINT32_MAX - a->size)
        return edmiE_BAD_PARAMETER;
    const uint32_t need = a->size + more;
    if (need > a->Capacity())
        Grow(ArenaOf(ref), *a, need);
    // A set keeps its hash from the size at which Insert would make it; made now, it is the same table.
    if (IsSetKind(a->kind) && need > kSetHashFrom) {
        if (IdSet* members = MemberIndex(ref))
            members->Reserve(need);
        else
            FillMemberIndex(ref, need);
    }
    return edmiOK;
}

EdmiError Model::RemoveMember(AggrRef& ref, uint32_t index) {
    Model* const model = ref.OwnerModel();
    if (ref.ReadOnly() || (model && model->readOnly_))
        return edmiE_READ_ONLY;
    Aggregate* a = ref.aggr;
    if (!a)
        return edmiE_NOT_FOUND;
    if (index >= a->size)
        return edmiE_INDEX_RANGE;
    SlotRef s = a->Member(index);
    if (IdSet* members = MemberIndex(ref); members && *s.code == code::Instance)
        members->Erase(s.word->ref);
    if (ref.role == AggrRole::Owned) {
        model->ReleaseValue(s, ref.owner, ref.attrIndex);
        model->Touch();
    }
    std::memmove(a->Words() + index, a->Words() + index + 1, (a->size - index - 1) * sizeof(Word));
    std::memmove(a->Codes() + index, a->Codes() + index + 1, a->size - index - 1);
    --a->size;
    a->Codes()[a->size] = code::Unset;
    return edmiOK;
}

EdmiError Model::CopyMembers(AggrRef& src, uint32_t srcIndex, AggrRef& dst, uint32_t count) {
    Model* const dstModel = dst.OwnerModel();
    if (dst.ReadOnly() || (dstModel && dstModel->readOnly_))
        return edmiE_READ_ONLY;
    if (!dst.aggr)
        return edmiE_NOT_FOUND;
    if (src.role != AggrRole::ExtentView && !src.aggr)
        return edmiE_NOT_FOUND;
    // The members are read where they are, unless the source is the destination (which the copy changes):
    // then they are gathered first. Views are read once either way (an extent's gaps are skipped).
    std::vector<Value> gathered;
    const bool gather = src.role == AggrRole::ExtentView || src.aggr == dst.aggr;
    if (src.role == AggrRole::ExtentView) {
        const ExtentMembers& members = src.ViewedExtent()->members;
        for (size_t k = 0; k < members.size(); ++k)
            if (const Instance* inst = members[k]) {
                Value v;
                v.code = code::Instance;
                v.word.ref = inst->id;
                gathered.push_back(v);
            }
    } else if (gather) {
        for (uint32_t i = 0; i < src.aggr->size; ++i)
            gathered.push_back(Read(src.aggr->Words()[i], src.aggr->Codes()[i]));
    }
    const size_t available = gather ? gathered.size() : src.aggr->size;
    auto valueAt = [&](uint32_t i) {
        return gather ? gathered[i] : Read(src.aggr->Words()[i], src.aggr->Codes()[i]);
    };
    if (srcIndex > available)
        return edmiE_INDEX_RANGE;
    if (count == 0 || count > available - srcIndex)
        count = uint32_t(available - srcIndex);
    // Check every member before changing anything.
    for (uint32_t i = 0; i < count; ++i) {
        Value v = valueAt(srcIndex + i);
        if (v.code == code::Aggregate)
            continue; // nested aggregates are copied whole
        if (v.code == code::Unset)
            return edmiE_VALUE_UNSET;
        if (EdmiError e = PrepareMember(dstModel, dst, v))
            return e;
    }
    Arena& arena = ArenaOf(dst);
    if (dst.aggr->size + count > dst.aggr->Capacity()) // room for all at once (a set may take fewer)
        Grow(arena, *dst.aggr, dst.aggr->size + count);
    for (uint32_t i = 0; i < count; ++i) {
        const Value v = valueAt(srcIndex + i);
        if (v.code == code::Aggregate) {
            SlotRef s = AppendNestedCopy(arena, *dst.aggr, v);
            if (dst.role == AggrRole::Owned && dstModel->indexReady_)
                dstModel->IndexValue(s, dst.owner->id, dst.attrIndex, true);
            continue;
        }
        if (EdmiError e = InsertMember(dst, dst.aggr->size, v))
            return e;
    }
    return edmiOK;
}

// Scratch aggregates are made and deleted by the ten thousand (the binding copies members through them): the
// objects of deleted ones, with the first block of their arena, are kept for the next ones, up to a bound. A
// recycled object gets a new id; the old one names nothing any more.
namespace {
constexpr size_t kSpareScratch = 64;
std::vector<DetachedRef*>& SpareScratch() {
    static auto* spare = new std::vector<DetachedRef*>(); // lives until exit: scratch aggregates may go in teardown
    return *spare;
}
} // namespace

AggrRef* Model::NewScratch(uint8_t kind, uint8_t elemCode, SdaiId elemTypeId) {
    std::vector<DetachedRef*>& spare = SpareScratch();
    DetachedRef* ref = nullptr;
    if (!spare.empty()) {
        ref = spare.back();
        spare.pop_back();
        std::unique_ptr<Arena> arena = std::move(ref->arena);
        *ref = DetachedRef();
        ref->arena = std::move(arena);
    } else {
        ref = new DetachedRef();
        ref->arena = std::make_unique<Arena>(512);
    }
    ref->role = AggrRole::Scratch;
    ref->elemCode = elemCode;
    ref->elemTypeId = elemTypeId;
    ref->aggr = AllocateAggregate(*ref->arena, kind, 0);
    ref->id = IdSpace::Instance().Allocate(ObjectKind::Aggregate, ref, IdLife::Brief);
    ref->aggr->id = ref->id;
    return ref;
}

void Model::DeleteScratch(AggrRef* scratch) {
    DetachedRef* ref = static_cast<DetachedRef*>(scratch);
    IdSpace::Instance().Release(ref->id);
    std::vector<DetachedRef*>& spare = SpareScratch();
    if (spare.size() >= kSpareScratch) {
        delete ref;
        return;
    }
    ref->id = 0;
    ref->aggr = nullptr;
    ref->memberIndex.reset();
    ref->arena->Reset();
    spare.push_back(ref);
}

// ---- Deletion -----------------------------------------------------------------------------------------

// An instance's place in its extent: the extent lists its instances in creation order, as the model does, so
// their model positions ascend; deleted ones are holes that keep their position (ExtentMembers::kHole), so the
// order holds over them too.
size_t Model::ExtentPosition(const Extent& e, const Instance& inst) {
    const BigVector<uint32_t>& m = e.members.Positions();
    const uint32_t key = inst.modelPos + 1;
    size_t lo = 0, hi = m.size();
    if (!e.holes) {
        // The instances of an extent spread over the model: a few guesses in proportion narrow the search
        // (the reference index asks this for every reference it places), then halving.
        for (int guess = 0; guess < 3 && hi - lo > 8; ++guess) {
            const uint32_t first = m[lo], last = m[hi - 1];
            if (key < first || key > last)
                return m.size();
            const size_t mid = lo + size_t(uint64_t(key - first) * (hi - 1 - lo) / (last - first));
            if (m[mid] == key)
                return mid;
            if (m[mid] < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        const uint32_t* found = std::lower_bound(m.data() + lo, m.data() + hi, key);
        return found != m.data() + hi && *found == key ? size_t(found - m.data()) : m.size();
    }
    // A hole compares by the position it keeps; the instance's own entry is the one without the mark.
    const uint32_t* found = std::lower_bound(m.data(), m.data() + hi, key, [](uint32_t entry, uint32_t wanted) {
        return (entry & ~ExtentMembers::kHole) < wanted;
    });
    return found != m.data() + hi && *found == key ? size_t(found - m.data()) : m.size();
}

void Model::Destroy(Instance& inst) {
    for (uint32_t i = 0; i < inst.AttrCount(); ++i)
        ReleaseValue(inst.Slot(i), &inst, i);
    for (const AttributeDef* inv : inst.Entity().inverseAttributes) {
        auto it = inverseViews_.find((uint64_t(inst.id) << 32) | inv->id);
        if (it != inverseViews_.end()) {
            IdSpace::Instance().Release(it->second->id);
            inverseViews_.erase(it);
        }
    }
    Extent& e = inst.Ext();
    if (const size_t pos = ExtentPosition(e, inst); pos < e.members.size()) {
        if (pos < e.lists.size()) {
            const uint32_t own = e.lists[pos];
            if (own & kLongList)
                longLists_[own & ~kLongList] = BackRefList{};
            else if (own & kSingle)
                freeSingles_.push_back(own & ~kSingle);
            else if (own)
                FreeBlock(own - 1);
            e.lists[pos] = 0;
        }
        e.members.Clear(pos);
        ++e.holes;
    }
    if (const uint32_t stepId = StepIdOf(inst)) {
        if (stepId < byStepId_.size() && byStepId_[stepId] == inst.modelPos + 1)
            byStepId_[stepId] = 0;
        else
            sparseStepIds_.erase(stepId);
    }
    instances_[inst.modelPos] = nullptr;
    --liveCount_;
    IdSpace::Instance().Release(inst.id);
    // Deleting half of an extent compacts it (unless an iterator walks it), so that finding a place in it
    // steps over few holes.
    if (e.holes > e.members.size() / 2)
        CompactExtent(e);
    Touch();
}

EdmiError Model::DeleteInstance(Instance& inst) {
    if (readOnly_)
        return edmiE_READ_ONLY;
    EnsureIndexFor(inst);
    if (ReferencedByOthers(inst))
        return edmiE_INSTANCE_REFERENCED;
    Destroy(inst);
    return edmiOK;
}

void Model::RemoveRefsIn(SlotRef s, SdaiId target, Instance& owner, uint32_t attr) {
    switch (*s.code) {
    case code::Instance:
        if (s.word->ref == target)
            ReleaseValue(s, &owner, attr);
        break;
    case code::Tagged:
        if (s.word->tagged->code == code::Instance && s.word->tagged->value.ref == target)
            ReleaseValue(s, &owner, attr);
        else if (s.word->tagged->code == code::Aggregate)
            RemoveRefsIn(SlotRef{&s.word->tagged->value, &s.word->tagged->code}, target, owner, attr);
        break;
    case code::Aggregate: {
        Aggregate& a = *s.word->aggr;
        uint32_t w = 0;
        for (uint32_t i = 0; i < a.size; ++i) {
            SlotRef m = a.Member(i);
            bool drop = (*m.code == code::Instance && m.word->ref == target) ||
                        (*m.code == code::Tagged && m.word->tagged->code == code::Instance &&
                         m.word->tagged->value.ref == target);
            if (drop) {
                IndexValue(m, owner.id, attr, false);
                continue;
            }
            if (*m.code == code::Aggregate)
                RemoveRefsIn(m, target, owner, attr);
            a.Words()[w] = a.Words()[i];
            a.Codes()[w] = a.Codes()[i];
            ++w;
        }
        for (uint32_t i = w; i < a.size; ++i)
            a.Codes()[i] = code::Unset;
        a.size = w;
        if (a.flags & kAggrIndexed) // rebuilt when the set grows again
            DropMemberIndex(a);
        break;
    }
    default:
        break;
    }
}

EdmiError Model::RemoveReferencesTo(Instance& inst) {
    if (readOnly_)
        return edmiE_READ_ONLY;
    EnsureIndexFor(inst);
    RefSpan span = RefsOf(inst);
    std::vector<BackRef> refs(span.begin(), span.end());
    for (const BackRef& r : refs) {
        if (r.source == inst.id)
            continue;
        Instance* s = InstanceById(r.source);
        if (!s || r.attr >= s->AttrCount())
            continue;
        RemoveRefsIn(s->Slot(r.attr), inst.id, *s, r.attr);
    }
    Touch();
    return edmiOK;
}

EdmiError Model::DeepDelete(Instance& root) {
    if (readOnly_)
        return edmiE_READ_ONLY;
    std::vector<SdaiId> targets;
    for (uint32_t i = 0; i < root.AttrCount(); ++i)
        ForEachTarget(*this, root.Slot(i), [&](Instance& t) {
            if (t.id != root.id)
                targets.push_back(t.id);
        });
    if (targets.empty()) {
        // Nothing below it: the index need only answer for the instance itself, as for a plain deletion (the
        // whole index is built only when instances it refers to must be asked about).
        EnsureIndexFor(root);
        if (ReferencedByOthers(root))
            return edmiE_INSTANCE_REFERENCED;
        Destroy(root);
        return edmiOK;
    }
    EnsureFullIndex(); // the instances it refers to are asked about too
    if (ReferencedByOthers(root))
        return edmiE_INSTANCE_REFERENCED;
    std::vector<Instance*> work{&root};
    while (!work.empty()) {
        Instance* inst = work.back();
        work.pop_back();
        if (instances_[inst->modelPos] != inst || ReferencedByOthers(*inst)) // deleted already, or referred to
            continue;
        targets.clear();
        for (uint32_t i = 0; i < inst->AttrCount(); ++i)
            ForEachTarget(*this, inst->Slot(i), [&](Instance& t) { targets.push_back(t.id); });
        const SdaiId self = inst->id;
        Destroy(*inst);
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        for (SdaiId t : targets) {
            if (t == self)
                continue;
            Instance* target = InstanceById(t);
            if (target && &target->Owner() == this && !ReferencedByOthers(*target))
                work.push_back(target);
        }
    }
    return edmiOK;
}

// Whether a slot that referred to an instance before its references were removed still gives its owner what the
// schema asks there: a value where the attribute is not optional, and enough members for the aggregate's bound.
static bool StillComplete(const Instance& owner, uint32_t attr) {
    const EntityDef& entity = owner.Entity();
    if (attr >= entity.stepAttributes.size() || (attr < entity.stepDerived.size() && entity.stepDerived[attr]))
        return true;
    const AttributeDef& def = *entity.stepAttributes[attr];
    const uint8_t c = owner.Codes()[attr];
    if (c == code::Unset || c == code::ForwardRef)
        return def.optional;
    if (c == code::Aggregate && def.type.aggregate != AggrKind::None)
        return int64_t(owner.Words()[attr].aggr->size) >= def.type.lower;
    return true;
}

EdmiError Model::LeaveOut(Instance& root) {
    if (readOnly_)
        return edmiE_READ_ONLY;
    std::vector<SdaiId> work{root.id};
    std::vector<BackRef> users;
    while (!work.empty()) {
        Instance* inst = InstanceById(work.back());
        work.pop_back();
        if (!inst || &inst->Owner() != this)
            continue; // gone with an instance left out before it
        EnsureFullIndex();
        RefSpan span = RefsOf(*inst);
        users.assign(span.begin(), span.end());
        if (EdmiError e = RemoveReferencesTo(*inst))
            return e;
        if (EdmiError e = DeepDelete(*inst))
            return e;
        for (const BackRef& r : users) {
            if (r.count == 0)
                continue; // an entry whose references were removed before
            const Instance* user = InstanceById(r.source); // null for the instance itself, deleted now
            if (user && &user->Owner() == this && !StillComplete(*user, r.attr))
                work.push_back(r.source);
        }
    }
    return edmiOK;
}

// Whether a slot holds an infinite or NaN real, at any depth.
static bool HoldsNonFinite(const Word& w, uint8_t c, int depth = 0) {
    switch (c) {
    case code::Real:
        return !std::isfinite(w.real);
    case code::Tagged:
        return HoldsNonFinite(w.tagged->value, w.tagged->code, depth + 1);
    case code::Aggregate:
        if (depth < kMaxNesting) {
            const Aggregate& a = *w.aggr;
            const Word* words = a.Words();
            const uint8_t* codes = a.Codes();
            for (uint32_t i = 0; i < a.size; ++i)
                if (HoldsNonFinite(words[i], codes[i], depth + 1))
                    return true;
        }
        return false;
    default:
        return false;
    }
}

// Whether a value of the type may hold a real: a REAL or NUMBER, an aggregate of such, or a select (whose
// defined types may be real-valued).
static bool MayHoldReal(const TypeDesc* type, int depth = 0) {
    if (!type || depth > kMaxNesting)
        return false;
    switch (type->primitive) {
    case sdaiREAL:
    case sdaiREAL8:
    case sdaiADB:
        return true;
    case sdaiAGGR:
        return MayHoldReal(type->element, depth + 1);
    default:
        return false;
    }
}

std::vector<Instance*> Model::NonFiniteInstances() const {
    // Only the slots that may hold a real are read, and the extents of entities without one (placements,
    // representations, loops, faces, relations) not at all: most of a model is skipped without a look.
    std::vector<Instance*> out;
    std::vector<uint32_t> slots;
    for (const std::unique_ptr<Extent>& extent : extents_) {
        if (!extent || extent->Count() == 0)
            continue;
        const EntityDef& entity = *extent->entity;
        slots.clear();
        for (uint32_t i = 0; i < extent->attrCount && i < entity.stepAttributes.size(); ++i)
            if (MayHoldReal(&entity.stepAttributes[i]->type))
                slots.push_back(i);
        if (slots.empty())
            continue;
        for (size_t k = 0; k < extent->members.size(); ++k) {
            Instance* inst = extent->members[k];
            if (!inst)
                continue;
            const Word* words = inst->Words();
            const uint8_t* codes = inst->Codes();
            for (uint32_t i : slots)
                if (HoldsNonFinite(words[i], codes[i])) {
                    out.push_back(inst);
                    break;
                }
        }
    }
    std::sort(out.begin(), out.end(), [](const Instance* a, const Instance* b) { return a->modelPos < b->modelPos; });
    return out;
}

} // namespace edmkit
