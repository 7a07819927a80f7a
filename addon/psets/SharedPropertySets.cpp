// Property sets shared by several objects: content keys and the merge of copies.
#include "psets/SharedPropertySets.h"

#include "binding/IfcBinding.h"
#include "binding/IfcExtentCollector.h"
#include "binding/IfcFactorySession.h"
#include "binding/generated/entities/IfcElementQuantity.h"
#include "binding/generated/entities/IfcQuantityArea.h"
#include "binding/generated/entities/IfcQuantityLength.h"
#include "binding/generated/entities/IfcQuantityVolume.h"
#include "binding/generated/entities/IfcRoot.h"
#include "psets/CXPropertyHandler.h"
#include "psets/CXPropertyValue.h"
#include "psets/ElementProperties.h"
#include "psets/PsetIfc.h"

#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pset {

namespace {

// Each part of a key is its length and its text, so that no two different sequences of parts read alike.
void AppendPart(std::string& key, const char* text) {
    const std::string_view part = text ? text : "";
    key.append(std::to_string(part.size())).append(":").append(part);
}

void AppendText(std::string& key, const IfcString& value) {
    AppendPart(key, value.IsSet() == kIfcTrue ? value.GetText() : nullptr);
    key.push_back(value.IsSet() == kIfcTrue ? '+' : '-');
}

void AppendValue(std::string& key, const IfcValue& value) {
    if (!value.HasValue()) {
        key.append("~");
        return;
    }
    CXPropertyValue read;
    CXPropertyHandler_Brisel::IfcValueToValue(read, value);
    AppendPart(key, read.GetDataType().GetText());
    AppendPart(key, read.GetText().GetText());
}

void AppendProperty(std::string& key, const IfcProperty_Hnd& property, int32_t depth) {
    // The entity name's text is kept from call to call (a static: it is appended before any member's key is
    // made), so that a name is read into room already there.
    static CXString entity;
    property.GetEntityName(entity);
    AppendPart(key, entity.GetText());
    AppendText(key, property.GetName());
    AppendText(key, property.GetDescription());
    if (IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(property); single.IsValid()) {
        AppendValue(key, single.GetNominalValue());
    } else if (IfcPropertyBoundedValue_Hnd bounded = AsIfcPropertyBoundedValue(property); bounded.IsValid()) {
        AppendValue(key, bounded.GetLowerBoundValue());
        AppendValue(key, bounded.GetUpperBoundValue());
    } else if (IfcPropertyEnumeratedValue_Hnd enumerated = AsIfcPropertyEnumeratedValue(property);
               enumerated.IsValid()) {
        IfcTypedAggregate<IfcValue> values = enumerated.GetEnumerationValues();
        IfcTypedIterator<IfcValue> item(values);
        key.append("[");
        for (int32_t i = 0; i < values.GetMemberCount(); ++i, item.Next())
            AppendValue(key, *item);
        key.append("]");
    } else if (IfcComplexProperty_Hnd complex = AsIfcComplexProperty(property); complex.IsValid()) {
        AppendText(key, complex.GetUsageName());
        key.append("{");
        if (depth < kMaxPropertyDepth)
            for (const IfcProperty_Hnd& member : MembersOf(complex))
                if (member.IsValid())
                    AppendProperty(key, member, depth + 1);
        key.append("}");
    } else {
        // A kind whose values the exchange does not read: its instance alone says the same as itself.
        key.append("#").append(std::to_string(property.GetStepId()));
    }
}

// A real as the shortest text that reads back as the same double: equal texts are equal values.
void AppendExactReal(std::string& key, double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    key.append(text, written.ptr).push_back(';');
}

// The exact content of a value: its defined type, its type code and the value itself. False for a kind that is
// not compared here (an instance, an aggregate, a binary).
bool AppendExactValue(std::string& key, const IfcAnySelect& value) {
    const IfcAnySelect_Imp* imp = value.Imp();
    if (!imp || !value.HasValue()) {
        key.append("~");
        return true;
    }
    const SdaiSelect* record = imp->ToolkitRecord();
    key.append(std::to_string(imp->GetStoredTypeId())).push_back(':');
    key.append(std::to_string(record->type)).push_back(':');
    switch (record->type) {
    case sdaiINTEGER:
    case sdaiBOOLEAN:
    case sdaiLOGICAL: key.append(std::to_string(record->value.intVal)).push_back(';'); return true;
    case sdaiREAL:
    case sdaiREAL8: AppendExactReal(key, record->value.realVal); return true;
    case sdaiSTRING:
    case sdaiENUMERATION: {
        IfcString text;
        if (!imp->GetString(&text))
            return false;
        AppendPart(key, text.GetText());
        return true;
    }
    default: return false;
    }
}

void AppendMeasure(std::string& key, const IfcReal& measure) {
    if (measure.IsSet() == kIfcTrue)
        AppendExactReal(key, measure.GetReal());
    else
        key.append("~");
}

// The exact content of a plain value member, or an empty text for a member that is not shared.
std::string ExactMemberKey(const IfcProperty_Hnd& property) {
    std::string key;
    IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(property);
    if (!single.IsValid() || property.GetPartOfComplex().GetMemberCount() != 0)
        return key;
    key.append("P");
    AppendText(key, property.GetName());
    AppendText(key, property.GetDescription());
    if (!AppendExactValue(key, single.GetNominalValue()))
        return std::string();
    const IfcUnit unit = single.GetUnit();
    const SdaiInstance unitInstance = unit.Imp() ? unit.Imp()->GetInstance() : 0;
    if (unit.HasValue() && unitInstance == 0)
        return std::string();
    key.append("u").append(std::to_string(unitInstance));
    return key;
}

std::string ExactMemberKey(const IfcPhysicalQuantity_Hnd& quantity) {
    std::string key;
    if (IfcQuantityArea_Hnd area = AsIfcQuantityArea(quantity); area.IsValid()) {
        key.append("A");
        AppendMeasure(key, area.GetAreaValue());
    } else if (IfcQuantityVolume_Hnd volume = AsIfcQuantityVolume(quantity); volume.IsValid()) {
        key.append("V");
        AppendMeasure(key, volume.GetVolumeValue());
    } else if (IfcQuantityLength_Hnd length = AsIfcQuantityLength(quantity); length.IsValid()) {
        key.append("L");
        AppendMeasure(key, length.GetLengthValue());
    } else {
        return key;
    }
    AppendText(key, quantity.GetName());
    AppendText(key, quantity.GetDescription());
    const IfcNamedUnit_Hnd unit = AsIfcPhysicalSimpleQuantity(quantity).GetUnit();
    key.append("u").append(std::to_string(unit.IsValid() ? unit.GetInstanceId() : 0));
    return key;
}

// Replaces the members of one set by the first instance of their content; a member whose first instance the
// set lists already keeps its place (a set lists an instance once). Answers whether the list changed. A member
// listed by many sets (as the draughting members are) has its content read once: `firstOfMember` holds, by
// instance, the first instance of its content, or no instance for a member that is not shared. Reading whether a
// member is part of a complex property walks every reference to it, so a member listed by every set would make
// the walk grow with the square of the sets. Nothing changes a member while the sets are walked.
template <class Member>
bool ShareMembersOf(std::vector<Member>& members, std::unordered_map<std::string, Member>& firstOfContent,
                    std::unordered_map<SdaiInstance, Member>& firstOfMember, std::vector<Member>& replaced,
                    std::unordered_set<SdaiInstance>& kept) {
    std::unordered_set<SdaiInstance> listed;
    for (const Member& member : members)
        if (member.IsValid())
            listed.insert(member.GetInstanceId());
    bool changed = false;
    for (Member& member : members) {
        if (!member.IsValid())
            continue;
        const SdaiInstance id = member.GetInstanceId();
        auto known = firstOfMember.find(id);
        if (known == firstOfMember.end()) {
            const std::string key = ExactMemberKey(member);
            known = firstOfMember.emplace(id, key.empty() ? Member() : firstOfContent.emplace(key, member).first->second)
                        .first;
        }
        if (!known->second.IsValid())
            continue;
        const SdaiInstance firstId = known->second.GetInstanceId();
        if (firstId == id)
            continue;
        if (!listed.insert(firstId).second) {
            kept.insert(id);
            continue;
        }
        replaced.push_back(member);
        member = known->second;
        changed = true;
    }
    return changed;
}

} // namespace

std::string PropertySetContentKey(const IfcPropertySet_Hnd& set) {
    std::string key;
    if (!set.IsValid())
        return key;
    AppendText(key, set.GetName());
    AppendText(key, set.GetDescription());
    key.append("(");
    for (const IfcProperty_Hnd& member : MembersOf(set))
        if (member.IsValid())
            AppendProperty(key, member, 0);
    key.append(")");
    return key;
}

bool CanMergePropertySetCopy(const IfcPropertySet_Hnd& kept, const IfcPropertySet_Hnd& copy) {
    return kept.IsValid() && copy.IsValid() && kept.GetInstanceId() != copy.GetInstanceId() &&
           copy.GetDefinesType().GetMemberCount() == 0;
}

int32_t MergePropertySetCopies(const IfcPropertySet_Hnd& kept, const std::vector<IfcPropertySet_Hnd>& copies) {
    // What refers to the copies is read before anything changes.
    std::vector<IfcPropertySet_Hnd> merged;
    std::vector<IfcRelDefinesByProperties_Hnd> moved;
    for (const IfcPropertySet_Hnd& copy : copies) {
        if (!CanMergePropertySetCopy(kept, copy))
            continue;
        merged.push_back(copy);
        IfcTypedAggregate<IfcRelDefinesByProperties_Hnd> relations = copy.GetPropertyDefinitionOf();
        for (int32_t r = 0; r < relations.GetMemberCount(); ++r)
            if (relations.GetAt(r).IsValid())
                moved.push_back(relations.GetAt(r));
    }
    if (merged.empty())
        return 0;
    IfcTypedAggregate<IfcRelDefinesByProperties_Hnd> keptRelations = kept.GetPropertyDefinitionOf();
    IfcRelDefinesByProperties_Hnd target = keptRelations.GetMemberCount() > 0 ? keptRelations.GetAt(0)
                                                                               : IfcRelDefinesByProperties_Hnd();
    size_t first = 0;
    if (!target.IsValid() && !moved.empty()) {
        // The kept set has no relationship of its own: the first copy's becomes its.
        target = moved.front();
        target.SetRelatingPropertyDefinition(kept);
        first = 1;
    }
    if (first < moved.size()) {
        // One new object list for all the copies' objects, each once, written once.
        std::unordered_set<SdaiInstance> seen;
        IfcTypedAggregate<IfcObject_Hnd> joined(true);
        const auto join = [&](const IfcTypedAggregate<IfcObject_Hnd>& objects) {
            for (int32_t k = 0; k < objects.GetMemberCount(); ++k) {
                const IfcObject_Hnd object = objects.GetAt(k);
                if (object.IsValid() && seen.insert(object.GetInstanceId()).second)
                    joined.AddHandleToSet(object);
            }
        };
        join(target.GetRelatedObjects());
        for (size_t r = first; r < moved.size(); ++r)
            join(moved[r].GetRelatedObjects());
        target.SetRelatedObjects(joined);
        for (size_t r = first; r < moved.size(); ++r)
            moved[r].DeleteInstance();
    }
    for (const IfcPropertySet_Hnd& copy : merged)
        DeletePropertySetDeep(copy);
    return int32_t(merged.size());
}

int32_t ShareDraughtingMembers(IfcFactory&) {
    // The property sets only, in the order a walk of every root meets them: an entity without subtypes has its
    // instances in its own extent, which the walk of the roots lists whole and in order.
    static SdaiEntity (*const kSetEntity[])() = {&LookupIfcPropertySetDefinitions};
    IfcTypedAggregate<IfcPropertySet_Hnd> sets;
    IfcCollectExtents(sets.Aggregate(), kSetEntity, 1);
    std::unordered_map<std::string, IfcProperty_Hnd> firstOfContent;
    // The first member of each member's content, by the member's instance: a member made once for many sets (as
    // the export makes them) has its key made once. Nothing changes a member while the sets are walked.
    std::unordered_map<SdaiInstance, IfcProperty_Hnd> firstOfMember;
    std::vector<IfcProperty_Hnd> replaced;
    std::string key; // one text for every member's key: it is copied into the table only for a new content
    const int32_t count = sets.GetMemberCount();
    for (int32_t i = 0; i < count; ++i) {
        const IfcPropertySet_Hnd set = sets.GetAt(i);
        if (!set.IsValid() || CompareText(set.GetName(), kDraughtingSetName) != kTextsEqual)
            continue;
        std::vector<IfcProperty_Hnd> members = MembersOf(set);
        bool changed = false;
        for (IfcProperty_Hnd& member : members) {
            if (!member.IsValid())
                continue;
            const auto known = firstOfMember.find(member.GetInstanceId());
            const IfcProperty_Hnd* first = known != firstOfMember.end() ? &known->second : nullptr;
            if (!first) {
                if (!IsIfcPropertySingleValue(member) && !IsIfcComplexProperty(member))
                    continue;
                key.clear();
                AppendProperty(key, member, 0);
                const auto [place, added] = firstOfContent.try_emplace(key, member);
                first = &firstOfMember.emplace(member.GetInstanceId(), place->second).first->second;
                if (added)
                    continue;
            }
            if (first->GetInstanceId() == member.GetInstanceId())
                continue;
            replaced.push_back(member);
            member = *first;
            changed = true;
        }
        if (changed)
            SetMembers(set, members);
    }
    // Deleted once no set lists them any more: a member listed by two sets is replaced in both.
    std::unordered_set<SdaiInstance> deleted;
    for (IfcProperty_Hnd& member : replaced) {
        if (!deleted.insert(member.GetInstanceId()).second)
            continue;
        ForgetSharedMember(member); // every set that listed it lists its content's first member now
        if (IfcComplexProperty_Hnd complex = AsIfcComplexProperty(member); complex.IsValid())
            DeleteComplexDeep(complex);
        else
            member.DeleteInstance();
    }
    return int32_t(deleted.size());
}

int32_t ShareEqualSetValues(IfcFactory&) {
    std::vector<IfcProperty_Hnd> replacedProperties;
    std::vector<IfcPhysicalQuantity_Hnd> replacedQuantities;
    std::unordered_set<SdaiInstance> kept;
    {
        static SdaiEntity (*const kSetEntity[])() = {&LookupIfcPropertySetDefinitions};
        IfcTypedAggregate<IfcPropertySet_Hnd> sets;
        IfcCollectExtents(sets.Aggregate(), kSetEntity, 1);
        std::unordered_map<std::string, IfcProperty_Hnd> firstOfContent;
        std::unordered_map<SdaiInstance, IfcProperty_Hnd> firstOfMember;
        const int32_t count = sets.GetMemberCount();
        for (int32_t i = 0; i < count; ++i) {
            const IfcPropertySet_Hnd set = sets.GetAt(i);
            std::vector<IfcProperty_Hnd> members = MembersOf(set);
            if (ShareMembersOf(members, firstOfContent, firstOfMember, replacedProperties, kept))
                SetMembers(set, members);
        }
    }
    {
        static SdaiEntity (*const kQuantityEntity[])() = {&LookupIfcElementQuantityDefinitions};
        IfcTypedAggregate<IfcElementQuantity_Hnd> sets;
        IfcCollectExtents(sets.Aggregate(), kQuantityEntity, 1);
        std::unordered_map<std::string, IfcPhysicalQuantity_Hnd> firstOfContent;
        std::unordered_map<SdaiInstance, IfcPhysicalQuantity_Hnd> firstOfMember;
        const int32_t count = sets.GetMemberCount();
        for (int32_t i = 0; i < count; ++i) {
            IfcElementQuantity_Hnd set = sets.GetAt(i);
            if (!set.IsValid())
                continue;
            IfcTypedAggregate<IfcPhysicalQuantity_Hnd> list = set.GetQuantities();
            std::vector<IfcPhysicalQuantity_Hnd> members;
            for (int32_t k = 0; k < list.GetMemberCount(); ++k)
                members.push_back(list.GetAt(k));
            if (!ShareMembersOf(members, firstOfContent, firstOfMember, replacedQuantities, kept))
                continue;
            IfcTypedAggregate<IfcPhysicalQuantity_Hnd> shared(true);
            for (const IfcPhysicalQuantity_Hnd& member : members)
                if (member.IsValid())
                    shared.AddHandleToSet(member);
            set.SetQuantities(shared);
        }
    }
    // Deleted once no set lists them any more.
    std::unordered_set<SdaiInstance> deleted;
    const auto remove = [&](auto& member) {
        if (kept.count(member.GetInstanceId()) == 0 && deleted.insert(member.GetInstanceId()).second)
            member.DeleteInstance();
    };
    for (IfcProperty_Hnd& member : replacedProperties)
        remove(member);
    for (IfcPhysicalQuantity_Hnd& member : replacedQuantities)
        remove(member);
    return int32_t(deleted.size());
}

} // namespace pset
