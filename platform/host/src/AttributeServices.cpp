// Attribute services: pens, layers, line types, fills, composites, materials, zone categories and cities.
#include "host/Host.h"
#include "host/ProjectFile.h"

#include "hostkit/Attributes.h"

#include <cstring>

namespace host {

using namespace hostkit;

namespace {

// The kinds from pen to material form one unbroken range; zone category and city are tested
// separately. Services that take a kind call this before they touch the project's lists.
bool KnownKind(int32_t kind) {
    return (kind >= kAttrPen && kind <= kAttrMaterial) || kind == kAttrZoneCategory || kind == kAttrCity;
}

// A positive index wins and the name is then ignored. With no index and an empty name the result
// is null, which the callers report as kErrNotFound.
Attribute* Lookup(Project& project, const HostAttributeRecord& query) {
    if (query.index > 0)
        return project.FindAttribute(query.kind, query.index);
    // One byte longer than the field, so a name that fills it without a terminator still ends in
    // zero.
    char name[sizeof query.name + 1] = {};
    std::memcpy(name, query.name, sizeof query.name);
    return name[0] ? project.FindAttributeByName(query.kind, name) : nullptr;
}

std::string NameOf(const HostAttributeRecord& r) { return std::string(r.name, strnlen(r.name, sizeof r.name)); }

HostResult GetAttributeCount(AddOnToken, int32_t kind, int32_t* count) {
    Host& host = Host::Current();
    // Enter runs before the arguments are checked, here and in the other services, so refused
    // calls pass through it too.
    host.Enter(kSlotGetAttributeCount);
    if (!count || !KnownKind(kind))
        return kErrBadParameter;
    *count = int32_t(host.CurrentProject().AttributesOf(kind).size());
    return kOk;
}

HostResult GetAttribute(AddOnToken, HostAttributeRecord* attr) {
    Host& host = Host::Current();
    host.Enter(kSlotGetAttribute);
    if (!attr || !KnownKind(attr->kind))
        return kErrBadParameter;
    // The record is both query and answer: it is overwritten only once the lookup has succeeded.
    Attribute* found = Lookup(host.CurrentProject(), *attr);
    if (!found)
        return kErrNotFound;
    *attr = found->record;
    return kOk;
}

HostResult GetAttributeExtra(AddOnToken, HostAttributeRecord* attr, HostAttributeExtra* extra) {
    Host& host = Host::Current();
    host.Enter(kSlotGetAttributeExtra);
    if (!attr || !extra || !KnownKind(attr->kind))
        return kErrBadParameter;
    // Cleared before the lookup, so an attribute that is not found, or has no skins, leaves null
    // handles rather than the caller's old values.
    std::memset(extra, 0, sizeof *extra);
    Attribute* found = Lookup(host.CurrentProject(), *attr);
    if (!found)
        return kErrNotFound;
    *attr = found->record;
    if (!found->skins.empty()) {
        // The new block goes to the caller, who returns it through DisposeAttributeExtra. If it
        // cannot be allocated, the record has already been filled in.
        extra->skins = NewBlockFrom(found->skins.data(), found->skins.size() * sizeof(HostCompositeSkin));
        if (!extra->skins)
            return kErrNoMemory;
    }
    return kOk;
}

// Without a skin block nothing changes, so ChangeAttribute keeps the skins already stored.
void TakeSkins(Attribute& a, const HostAttributeExtra* extra) {
    if (!extra || !extra->skins)
        return;
    // The block's size gives the count, and a trailing partial skin is dropped. Count and total
    // thickness replace the caller's figures: skins of 0.1, 0.2 and 0.1 give count 3 and thickness
    // 0.4.
    size_t n = size_t(BlockSize(extra->skins)) / sizeof(HostCompositeSkin);
    a.skins.assign(reinterpret_cast<const HostCompositeSkin*>(*extra->skins),
                   reinterpret_cast<const HostCompositeSkin*>(*extra->skins) + n);
    a.record.composite.skinCount = int32_t(n);
    double total = 0.0;
    for (const HostCompositeSkin& s : a.skins)
        total += s.thickness;
    a.record.composite.thickness = total;
}

HostResult CreateAttribute(AddOnToken, HostAttributeRecord* attr, const HostAttributeExtra* extra) {
    Host& host = Host::Current();
    host.Enter(kSlotCreateAttribute);
    if (!attr || !KnownKind(attr->kind) || NameOf(*attr).empty())
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    std::string name = NameOf(*attr);
    if (project.FindAttributeByName(attr->kind, name.c_str()))
        return kErrNameTaken;
    std::vector<Attribute>& list = project.AttributesOf(attr->kind);
    // Indexes are 16-bit: with 32,766 entries the new one gets 32,767, the largest that fits, and
    // the next creation is refused.
    if (list.size() >= 32767)
        return kErrGeneral;
    Attribute a;
    a.record = *attr;
    // The index is the entry's position in its kind's list, counted from 1; whatever the caller
    // put there is ignored.
    a.record.index = int16_t(list.size() + 1);
    a.record.name[sizeof a.record.name - 1] = 0;
    if (attr->kind == kAttrComposite)
        TakeSkins(a, extra);
    // Runs after TakeSkins so that the summed thickness is tested too, and before the list grows,
    // so a refused attribute leaves no trace.
    if (!NonFiniteNumberOf(a.record, a.skins).empty())
        return kErrNotFinite;
    list.push_back(a);
    attr->index = a.record.index;
    return kOk;
}

// Finds its target by index alone, because the name in the record may be the new one.
HostResult ChangeAttribute(AddOnToken, const HostAttributeRecord* attr, const HostAttributeExtra* extra) {
    Host& host = Host::Current();
    host.Enter(kSlotChangeAttribute);
    if (!attr || !KnownKind(attr->kind) || attr->index < 1 || NameOf(*attr).empty())
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    Attribute* target = project.FindAttribute(attr->kind, attr->index);
    if (!target)
        return kErrNotFound;
    std::string name = NameOf(*attr);
    Attribute* same = project.FindAttributeByName(attr->kind, name.c_str());
    // Finding the target itself under this name is fine: the attribute is keeping its name.
    if (same && same != target)
        return kErrNameTaken;
    // Edits a copy, so a refusal below leaves the stored attribute as it was. The record is
    // replaced whole, not merged field by field.
    Attribute changed = *target;
    changed.record = *attr;
    changed.record.name[sizeof changed.record.name - 1] = 0;
    if (attr->kind == kAttrComposite)
        TakeSkins(changed, extra);
    if (!NonFiniteNumberOf(changed.record, changed.skins).empty())
        return kErrNotFinite;
    *target = std::move(changed);
    return kOk;
}

void DisposeAttributeExtra(AddOnToken, HostAttributeExtra* extra) {
    Host::Current().Enter(kSlotDisposeAttributeExtra);
    if (!extra)
        return;
    FreeBlock(extra->skins);
    FreeBlock(extra->texture);
    // Nulled so the caller's record no longer points at released blocks.
    extra->skins = extra->texture = nullptr;
}

} // namespace

// The services have internal linkage, so code outside reaches them through the slots filled here.
void InstallAttributeServices(HostFunctionTable& table) {
    PutService<GetAttributeCountFn>(table, kSlotGetAttributeCount, GetAttributeCount);
    PutService<GetAttributeFn>(table, kSlotGetAttribute, GetAttribute);
    PutService<GetAttributeExtraFn>(table, kSlotGetAttributeExtra, GetAttributeExtra);
    PutService<CreateAttributeFn>(table, kSlotCreateAttribute, CreateAttribute);
    PutService<ChangeAttributeFn>(table, kSlotChangeAttribute, ChangeAttribute);
    PutService<DisposeAttributeExtraFn>(table, kSlotDisposeAttributeExtra, DisposeAttributeExtra);
}

} // namespace host
