// Small IFC writers and readers shared by the property-set exchanges.
#include "psets/PsetIfc.h"

#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcObject.h"
#include "edm/EdmWrappers.h"
#include "foundation/Guid.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace pset {

// Either side may lack a text, which is tested first because strcmp must not get a null pointer.
// The comparison is exact, so "Width" against "WIDTH" gives kTextsDiffer.
int32_t CompareText(const IfcString& value, const char* text) {
    if (value.IsSet() != kIfcTrue || !value.GetText() || !text)
        return kTextUnset;
    return std::strcmp(value.GetText(), text) == 0 ? kTextsEqual : kTextsDiffer;
}

// An unset string comes out as an empty text, so a caller that must tell unset from empty has to
// ask IsSet itself, as PropertySetsByName does.
CXString TextOf(const IfcString& value) { return CXString(value.IsSet() == kIfcTrue ? value.GetText() : ""); }

namespace {

// Handles that are not valid are left out, so the list can be shorter than the vector: three
// members with one invalid give a list of two.
template <class Handle>
IfcTypedAggregate<IfcProperty_Hnd> ListOf(const std::vector<Handle>& members) {
    IfcTypedAggregate<IfcProperty_Hnd> list(true);
    for (const Handle& member : members)
        if (member.IsValid())
            list.AddHandle(member);
    return list;
}

// The result is a copy. Adding to the vector changes nothing in the model until SetMembers writes
// it back.
std::vector<IfcProperty_Hnd> Unpack(const IfcTypedAggregate<IfcProperty_Hnd>& list) {
    std::vector<IfcProperty_Hnd> out;
    const int32_t count = list.GetMemberCount();
    // A negative count cast to size_t would ask for an enormous block, so it is taken as zero; the
    // loop below then does not run either.
    out.reserve(size_t(count > 0 ? count : 0)); // one block, not grown member by member
    for (int32_t i = 0; i < count; ++i)
        out.push_back(list.GetAt(i));
    return out;
}

} // namespace

IfcPropertySingleValue_Hnd NewSingleValue(const ExportTarget& target, const char* name, const IfcValue& value) {
    // Tested before the factory pointer is dereferenced; the caller sees the refusal as a handle
    // that is not valid.
    if (!target.IsValid())
        return IfcPropertySingleValue_Hnd();
    return CreateIfcPropertySingleValue(*target.factory, IfcIdentifier(name), IfcText(), value, IfcUnit());
}

// A null usageName passes a default-constructed identifier. An empty member vector is not refused
// here, so a caller that needs at least one member must check before, as ExportProperty does.
IfcComplexProperty_Hnd NewComplex(const ExportTarget& target, const char* name, const char* usageName,
                                  const std::vector<IfcProperty_Hnd>& members) {
    if (!target.IsValid())
        return IfcComplexProperty_Hnd();
    return CreateIfcComplexProperty(*target.factory, IfcIdentifier(name), IfcText(),
                                    usageName ? IfcIdentifier(usageName) : IfcIdentifier(), ListOf(members));
}

IfcPropertySet_Hnd NewPropertySet(const ExportTarget& target, const char* globalId, const char* name,
                                  const char* description, const std::vector<IfcProperty_Hnd>& members) {
    if (!target.IsValid())
        return IfcPropertySet_Hnd();
    // A null and an empty globalId are treated alike: both get a newly made id. The set is not
    // tied to an object until RelateSet is called.
    IfcGloballyUniqueId id = globalId && *globalId ? IfcGloballyUniqueId(globalId)
                                                   : NewIfcGlobalId();
    return CreateIfcPropertySet(*target.factory, id, target.ownerHistory, IfcLabel(name),
                                description ? IfcText(description) : IfcText(), ListOf(members));
}

// Each call makes a new relation holding this one object. No existing relation is looked for, so
// calling it twice for the same pair makes two.
IfcRelDefinesByProperties_Hnd RelateSet(const ExportTarget& target, const IfcAnyHandle& object,
                                        const IfcPropertySetDefinition_Hnd& set, const char* name,
                                        const char* description) {
    if (!target.IsValid() || !object.IsValid() || !set.IsValid())
        return IfcRelDefinesByProperties_Hnd();
    IfcTypedAggregate<IfcObject_Hnd> related(true);
    related.AddHandleToSet(object);
    return CreateIfcRelDefinesByProperties(
        *target.factory, NewIfcGlobalId(), target.ownerHistory,
        name ? IfcLabel(name) : IfcLabel(), description ? IfcText(description) : IfcText(), related, set);
}

std::vector<IfcProperty_Hnd> MembersOf(const IfcPropertySet_Hnd& set) {
    return set.IsValid() ? Unpack(set.GetHasProperties()) : std::vector<IfcProperty_Hnd>();
}

std::vector<IfcProperty_Hnd> MembersOf(const IfcComplexProperty_Hnd& complex) {
    return complex.IsValid() ? Unpack(complex.GetHasProperties()) : std::vector<IfcProperty_Hnd>();
}

// Reads the whole list and writes it back for one member, so 100 appends to an empty set write 1 +
// 2 + ... + 100 = 5050 entries. For many members, gather them first and call SetMembers once.
// Duplicates are not looked for.
bool AppendMember(const IfcPropertySet_Hnd& set, const IfcProperty_Hnd& member) {
    if (!set.IsValid() || !member.IsValid())
        return false;
    std::vector<IfcProperty_Hnd> members = MembersOf(set);
    members.push_back(member);
    SetMembers(set, members);
    return true;
}

bool AppendMember(const IfcComplexProperty_Hnd& complex, const IfcProperty_Hnd& member) {
    if (!complex.IsValid() || !member.IsValid())
        return false;
    std::vector<IfcProperty_Hnd> members = MembersOf(complex);
    members.push_back(member);
    SetMembers(complex, members);
    return true;
}

// Replaces the whole list, so members that should stay must be in the vector too. The cast is
// there because the setter is called through a const reference.
void SetMembers(const IfcPropertySet_Hnd& set, const std::vector<IfcProperty_Hnd>& members) {
    if (set.IsValid())
        const_cast<IfcPropertySet_Hnd&>(set).SetHasProperties(ListOf(members));
}

void SetMembers(const IfcComplexProperty_Hnd& complex, const std::vector<IfcProperty_Hnd>& members) {
    if (complex.IsValid())
        const_cast<IfcComplexProperty_Hnd&>(complex).SetHasProperties(ListOf(members));
}

// Keeps the order of the object's relations and drops those of other kinds, such as the relation
// to a type object. Anything that is not an IfcObject gives an empty vector.
std::vector<IfcRelDefinesByProperties_Hnd> PropertyRelationsOf(const IfcAnyHandle& object) {
    std::vector<IfcRelDefinesByProperties_Hnd> out;
    IfcObject_Hnd typed = AsIfcObject(object);
    if (!typed.IsValid())
        return out;
    IfcTypedAggregate<IfcRelDefines_Hnd> relations = typed.GetIsDefinedBy();
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
        IfcRelDefinesByProperties_Hnd relation = AsIfcRelDefinesByProperties(relations.GetAt(r));
        if (relation.IsValid())
            out.push_back(relation);
    }
    return out;
}

namespace {

// Every property below the complex property, deepest first, each instance once.
void CollectBelow(const IfcComplexProperty_Hnd& complex, std::vector<IfcProperty_Hnd>& out,
                  std::set<SdaiInstance>& seen, int32_t depth) {
    if (depth > kMaxPropertyDepth)
        return;
    for (const IfcProperty_Hnd& member : MembersOf(complex)) {
        // The insert fails for an instance met before, which ends circles and keeps one listed
        // twice from being deleted twice.
        if (!member.IsValid() || !seen.insert(member.GetInstanceId()).second)
            continue;
        IfcComplexProperty_Hnd inner = AsIfcComplexProperty(member);
        // Going down before adding the member itself gives the deepest-first order: a complex X
        // holding a and b, followed by c, yields a, b, X, c.
        if (inner.IsValid())
            CollectBelow(inner, out, seen, depth + 1);
        out.push_back(member);
    }
}

} // namespace

void DeleteComplexDeep(const IfcComplexProperty_Hnd& complex) {
    // LeaveSharedMember is not a mere test: it gives back one hand-out. While other sets still
    // hold the complex, it answers false and nothing is deleted.
    if (!complex.IsValid() || !LeaveSharedMember(complex))
        return;
    std::vector<IfcProperty_Hnd> doomed;
    // The starting complex counts as seen, so a circle leading back to it cannot put it among the
    // doomed; it is deleted last, below.
    std::set<SdaiInstance> seen{complex.GetInstanceId()};
    CollectBelow(complex, doomed, seen, 0);
    // Each member goes before the complex that lists it, so it is still referred to when it goes: its references
    // are removed and it goes deeply, as a plain deletion would after being refused (asked directly, without the
    // refusal and the error raised for it).
    for (IfcProperty_Hnd& property : doomed) {
        EdmDeepDeleteInstance(property.GetInstanceId());
        // The instance is gone, and the handle would otherwise still name it.
        property.Detach();
    }
    IfcComplexProperty_Hnd self = complex;
    self.DeleteInstance();
}

void DeletePropertySetDeep(const IfcPropertySet_Hnd& set) {
    if (!set.IsValid())
        return;
    // Read before anything is deleted, since the list belongs to the set, which goes last.
    std::vector<IfcProperty_Hnd> members = MembersOf(set);
    for (IfcProperty_Hnd& member : members) {
        IfcComplexProperty_Hnd complex = AsIfcComplexProperty(member);
        // DeleteComplexDeep leaves the shared member itself; calling LeaveSharedMember here as
        // well would count one set twice.
        if (complex.IsValid())
            DeleteComplexDeep(complex);
        else if (member.IsValid() && LeaveSharedMember(member))
            member.DeleteInstance();
    }
    IfcPropertySet_Hnd self = set;
    self.DeleteInstance();
}

// ---- members shared as they are made ---------------------------------------------------------------------------

namespace {

// The maps are kept in step: a kept member has an entry in each. keyOf is the way back from
// instance to key, so a member can be forgotten without its key being known.
struct SharedMembers {
    struct Kept {
        IfcProperty_Hnd member;
        int32_t sets = 0; // hand-outs not yet left
    };
    std::unordered_map<std::string, SdaiInstance> byKey;
    std::unordered_map<SdaiInstance, Kept> byInstance;
    std::unordered_map<SdaiInstance, std::string> keyOf;
};

std::unique_ptr<SharedMembers> gShared; // the running scope's members, null without a scope

} // namespace

SharedMemberScope::SharedMemberScope() {
    // A scope opened inside another joins the sharing already running, and only the one that made
    // gShared clears it.
    if (gShared)
        return;
    gShared = std::make_unique<SharedMembers>();
    owner_ = true;
}

SharedMemberScope::~SharedMemberScope() {
    if (owner_)
        gShared.reset();
}

// An invalid handle means there is nothing to share, and the caller makes the member and passes it
// to KeepSharedMember. A successful take counts one more set.
IfcProperty_Hnd TakeSharedMember(std::string_view key) {
    if (!gShared)
        return IfcProperty_Hnd();
    const auto found = gShared->byKey.find(std::string(key));
    if (found == gShared->byKey.end())
        return IfcProperty_Hnd();
    SharedMembers::Kept& kept = gShared->byInstance[found->second];
    ++kept.sets;
    return kept.member;
}

void KeepSharedMember(std::string_view key, const IfcProperty_Hnd& member) {
    if (!gShared || !member.IsValid())
        return;
    const SdaiInstance id = member.GetInstanceId();
    // Clears an earlier record of the same instance, which might be under another key and would
    // otherwise leave a stale entry in byKey.
    ForgetSharedMember(member);
    const auto [place, added] = gShared->byKey.emplace(std::string(key), id);
    if (!added)
        return; // the key keeps the member it has; this one is a member of one set
    // The count starts at 1 for the set the member was made for.
    gShared->byInstance[id] = SharedMembers::Kept{member, 1};
    gShared->keyOf.emplace(id, place->first);
}

// Only asks and changes no count. A kept member that has not been taken again has a count of 1 and
// is not shared yet.
bool IsSharedMember(const IfcProperty_Hnd& member) {
    if (!gShared || !member.IsValid())
        return false;
    const auto found = gShared->byInstance.find(member.GetInstanceId());
    return found != gShared->byInstance.end() && found->second.sets > 1;
}

// True means that the caller may delete the member. Kept once and taken twice, it has a count of
// 3: two calls answer false and bring it to 1, the third answers true. Members not kept, or no
// running scope, also give true.
bool LeaveSharedMember(const IfcProperty_Hnd& member) {
    if (!gShared || !member.IsValid())
        return true;
    const auto found = gShared->byInstance.find(member.GetInstanceId());
    if (found == gShared->byInstance.end())
        return true;
    if (found->second.sets > 1) {
        --found->second.sets;
        return false;
    }
    // The record goes before the caller deletes the instance, so a later TakeSharedMember cannot
    // hand out a deleted one.
    ForgetSharedMember(member);
    return true;
}

void ForgetSharedMember(const IfcProperty_Hnd& member) {
    if (!gShared || !member.IsValid())
        return;
    const SdaiInstance id = member.GetInstanceId();
    if (const auto key = gShared->keyOf.find(id); key != gShared->keyOf.end()) {
        // byKey is erased first because the key text lives in the keyOf entry removed next.
        gShared->byKey.erase(key->second);
        gShared->keyOf.erase(key);
    }
    gShared->byInstance.erase(id);
}

} // namespace pset
