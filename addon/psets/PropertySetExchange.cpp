// The property sets of model-tree nodes written to IFC and read back.
#include "psets/PropertySetExchange.h"

#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcPropertyBoundedValue.h"
#include "binding/generated/entities/IfcPropertyEnumeratedValue.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcTypeObject.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "psets/CXAttribute.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertyHandler.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PsetConstants.h"
#include "psets/SetPropertyIndex.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pset {

namespace {

// An attribute is taken when present and either not optional or set.
const CXAttribute* Taken(const CXAttributeSet& attributes, int32_t key) {
    const CXAttribute* attribute = attributes.FindByKey(key);
    return attribute && (!attribute->isOptional || attribute->isSet) ? attribute : nullptr;
}

IfcText DescriptionOf(const CXAttributeSet& attributes) {
    const CXAttribute* description = Taken(attributes, psets::kKeyDescription);
    return description ? IfcText(description->value.GetText()) : IfcText();
}

// The member list of a set as the export makes it: read once, added to in memory and written back once, with the
// names of its single values at hand. Reading and rewriting the list for every property made a set of n
// properties cost n*n.
struct MembersBeingWritten {
    IfcPropertySet_Hnd set; // not valid while a set of the name is not written yet
    CXString setName;
    std::vector<IfcProperty_Hnd> members;
    std::unordered_set<std::string> singleNames;
    bool changed = false;

    MembersBeingWritten(const IfcPropertySet_Hnd& written, const CXString& name)
        : set(written), setName(name), members(MembersOf(written)) {
        for (const IfcProperty_Hnd& member : members) {
            IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(member);
            if (single.IsValid())
                singleNames.insert(NameKey(TextOf(single.GetName())));
        }
    }
    // Property names are compared ignoring letter case: "Width" in the set keeps out a later "WIDTH".
    static std::string NameKey(const CXString& name) {
        CXString key(name.GetText());
        key.ToUpper();
        return key.GetText() ? key.GetText() : "";
    }
    void Add(const IfcProperty_Hnd& member) {
        members.push_back(member);
        changed = true;
    }
    void WriteBack() {
        if (changed)
            SetMembers(set, members);
        changed = false;
    }
};

// False for a value of a real kind whose text reads as NaN or an infinity.
bool IsFiniteOrNoReal(const CXPropertyValue& value) {
    if (GetValueKind(value.GetDataType()) != kValueReal || !value.GetText().GetText())
        return true;
    char* end = nullptr;
    const double x = std::strtod(value.GetText().GetText(), &end);
    return end == value.GetText().GetText() || std::isfinite(x);
}

// Names the object whose property is left out by its entity and GlobalId, as the export's other lines about an
// element do (the instance's number in the model is not the one the written file gives it).
void ReportNotFinite(const IfcAnyHandle& object, const CXString& name, const MembersBeingWritten& set) {
    CXString entity;
    object.GetEntityName(entity);
    const IfcGloballyUniqueId id = AsIfcRoot(object).GetGlobalId();
    gMessageLog.AppendFormat("Error:   %s '%s': the property %s of the property set %s is not a finite number; it is "
                             "not written\n",
                             entity.GetText() ? entity.GetText() : "", id.IsSet() && id.GetText() ? id.GetText() : "",
                             name.GetText() ? name.GetText() : "", set.setName.GetText() ? set.setName.GetText() : "");
}

// A complex property's own members are gathered in `complexMembers` and written by the complex's caller; a single
// value whose name the set already holds among its single values is left as it is.
void ExportProperty(const ExportTarget& target, const IfcAnyHandle& object, const CXProperty& property,
                    MembersBeingWritten& set, std::vector<IfcProperty_Hnd>* complexMembers) {
    if (!property.HasValue())
        return;
    const CXString name = property.GetName();
    if (set.singleNames.count(MembersBeingWritten::NameKey(name)))
        return;
    if (property.TypeCode() == psets::kCodeComplex) {
        // Its members first: a complex property none of whose members is written is left out, since the schema
        // wants at least one (HasProperties is a set of one or more).
        std::vector<IfcProperty_Hnd> own;
        const auto& members = static_cast<const CXPropertyComplex&>(property);
        for (int32_t i = 0; i < members.GetCount(); ++i)
            if (const CXProperty* member = members.GetProperty(i))
                ExportProperty(target, object, *member, set, &own);
        if (own.empty())
            return;
        const CXAttribute* usage = property.Attributes().FindByKey(psets::kKeyUsageName);
        IfcComplexProperty_Hnd created = CreateIfcComplexProperty(
            *target.factory, IfcIdentifier(name.GetText()), DescriptionOf(property.Attributes()),
            usage ? IfcIdentifier(usage->value.GetText()) : IfcIdentifier(), IfcTypedAggregate<IfcProperty_Hnd>(true));
        if (!created.IsValid())
            return;
        SetMembers(created, own);
        if (complexMembers)
            complexMembers->push_back(created);
        else
            set.Add(created);
        return;
    }
    if (property.TypeCode() != psets::kCodeSingleValue)
        return;
    const CXPropertyValue& value = static_cast<const CXPropertySingleValue&>(property).value;
    if (!IsFiniteOrNoReal(value)) {
        // A value kept from before as NaN or infinite is no measure: it would go out as some other number.
        ReportNotFinite(object, name, set);
        return;
    }
    IfcValue nominal;
    if (!CXPropertyHandler_Brisel::ValueToIfcValue(value, nominal))
        return; // a data type that does not convert writes nothing
    IfcPropertySingleValue_Hnd single = CreateIfcPropertySingleValue(
        *target.factory, IfcIdentifier(name.GetText()), DescriptionOf(property.Attributes()), nominal, IfcUnit());
    if (!single.IsValid())
        return;
    if (complexMembers) {
        complexMembers->push_back(single);
    } else {
        set.Add(single);
        set.singleNames.insert(MembersBeingWritten::NameKey(name));
    }
}

} // namespace

namespace {

// The object's property sets by name, the first of each name (read once: the object's relations are found through
// an inverse attribute, whose every read walks all the references to the object).
using SetsByName = std::unordered_map<std::string, IfcPropertySet_Hnd>;

SetsByName PropertySetsByName(const IfcAnyHandle& object) {
    SetsByName sets;
    for (const IfcRelDefinesByProperties_Hnd& relation : PropertyRelationsOf(object)) {
        IfcPropertySet_Hnd present = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        IfcLabel name = present.IsValid() ? present.GetName() : IfcLabel();
        if (name.IsSet() == kIfcTrue && name.GetText())
            sets.try_emplace(name.GetText(), present);
    }
    return sets;
}

IfcPropertySet_Hnd CreatePropertySet(const ExportTarget& target, const IfcAnyHandle& object,
                                     const CXPropertySet& set, const CXString& name) {
    const CXString globalId = set.GetGlobalId();
    IfcPropertySet_Hnd created =
        CreateIfcPropertySet(*target.factory,
                             globalId.GetLength() > 0 ? IfcGloballyUniqueId(globalId.GetText())
                                                      : NewIfcGlobalId(),
                             target.ownerHistory, IfcLabel(name.GetText()), DescriptionOf(set.Attributes()),
                             IfcTypedAggregate<IfcProperty_Hnd>(true));
    RelateSet(target, object, created, nullptr, nullptr);
    return created;
}

} // namespace

void ExportPropertySets(const ExportTarget& target, const IfcAnyHandle& object,
                        const std::vector<const CXPropertySet*>& sets) {
    if (!target.IsValid() || !object.IsValid())
        return;
    // Found once for all sets, and kept up to date as sets are made: a lookup per set through the object's
    // relations made an object of n sets cost n*n.
    SetsByName written;
    bool found = false;
    for (const CXPropertySet* set : sets) {
        if (!set)
            continue;
        bool valued = false;
        for (int32_t i = 0; i < set->GetCount() && !valued; ++i)
            valued = set->GetProperty(i) && set->GetProperty(i)->HasValue();
        if (!valued)
            continue;
        if (!found) {
            written = PropertySetsByName(object);
            found = true;
        }
        const CXString name = set->GetName();
        auto at = written.find(name.GetText());
        // A set not written yet is made once its properties are: one of which none is written (its values all
        // of kinds the export does not write) is left out, since the schema wants at least one property.
        MembersBeingWritten members(at == written.end() ? IfcPropertySet_Hnd() : at->second, name);
        for (int32_t i = 0; i < set->GetCount(); ++i)
            if (const CXProperty* property = set->GetProperty(i))
                ExportProperty(target, object, *property, members, nullptr);
        if (at == written.end()) {
            if (members.members.empty())
                continue;
            members.set = CreatePropertySet(target, object, *set, name);
            if (!members.set.IsValid())
                continue;
            written.try_emplace(name.GetText(), members.set);
        }
        members.WriteBack();
    }
}

// ---- import -----------------------------------------------------------------------------------------------------

bool IsHostInternalSetName(const char* name, bool ofTypeObject) {
    static const char* const kInternal[] = {"PSet_Draughting", "QV_Database",    "QV_DatabaseSet", "QV_Key",
                                            "QV_Component",    "QV_Descriptor",  "QV_Property",    "QV_Components",
                                            "QV_Descriptors",  "QV_Properties"};
    if (!name)
        return false;
    if (std::strstr(name, kMakerName))
        return true;
    if (ofTypeObject)
        return false;
    for (const char* internal : kInternal)
        if (std::strcmp(name, internal) == 0)
            return true;
    return false;
}

namespace {

void SetDescription(CXProperty& property, const IfcText& description) {
    if (description.IsSet() != kIfcTrue)
        return;
    if (CXAttribute* attribute = property.Attributes().FindByKey(psets::kKeyDescription)) {
        attribute->SetTextC(description.GetText());
        attribute->isSet = 1;
    }
}

void ReadValue(CXProperty& property, const IfcProperty_Hnd& source) {
    SetDescription(property, source.GetDescription());
    if (IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(source); single.IsValid()) {
        if (property.TypeCode() != psets::kCodeSingleValue)
            return;
        CXPropertyValue value;
        CXPropertyHandler_Brisel::IfcValueToValue(value, single.GetNominalValue());
        auto& target = static_cast<CXPropertySingleValue&>(property);
        target.SetValueText(value.GetText());
        target.value.SetDataType(value.GetDataType());
    } else if (IfcPropertyBoundedValue_Hnd bounded = AsIfcPropertyBoundedValue(source); bounded.IsValid()) {
        if (property.TypeCode() != psets::kCodeBoundedValue)
            return;
        auto& target = static_cast<CXPropertyBoundedValue&>(property);
        IfcValue lower = bounded.GetLowerBoundValue(), upper = bounded.GetUpperBoundValue();
        if (lower.HasValue()) {
            CXPropertyValue value;
            CXPropertyHandler_Brisel::IfcValueToValue(value, lower);
            target.SetLowerBound(value);
        }
        if (upper.HasValue()) {
            CXPropertyValue value;
            CXPropertyHandler_Brisel::IfcValueToValue(value, upper);
            target.SetUpperBound(value);
        }
    } else if (IfcPropertyEnumeratedValue_Hnd enumerated = AsIfcPropertyEnumeratedValue(source);
               enumerated.IsValid()) {
        if (property.TypeCode() != psets::kCodeEnumValue)
            return;
        auto& target = static_cast<CXPropertyEnumValue&>(property);
        IfcTypedAggregate<IfcValue> values = enumerated.GetEnumerationValues();
        CXPropertyValue value; // one record for all items, as the values are read one after the other
        IfcTypedIterator<IfcValue> item(values); // the members of a select list are read through an iterator
        for (int32_t i = 0; i < values.GetMemberCount(); ++i, item.Next()) {
            CXPropertyHandler_Brisel::IfcValueToValue(value, *item);
            target.AddValue(value);
        }
    }
}

void ImportPropertyIndexed(const IfcProperty_Hnd& property, CXPropertySet& set, CXPropertyComplex* complex,
                           int32_t depth, psets::SetPropertyIndex* index);

void ImportSet(const IfcPropertySet_Hnd& source, const AddPropertySetFn& addSet) {
    CXPropertySet* set = addSet(TextOf(source.GetName()));
    if (!set)
        return;
    IfcText description = source.GetDescription();
    if (description.IsSet() == kIfcTrue)
        if (CXAttribute* attribute = set->Attributes().FindByKey(psets::kKeyDescription)) {
            attribute->SetTextC(description.GetText());
            attribute->isSet = 1;
        }
    set->SetGlobalId(TextOf(source.GetGlobalId()).GetText());
    psets::SetPropertyIndex index(*set);
    for (const IfcProperty_Hnd& member : MembersOf(source))
        ImportPropertyIndexed(member, *set, nullptr, 0, &index);
}

void ImportPropertyIndexed(const IfcProperty_Hnd& property, CXPropertySet& set, CXPropertyComplex* complex,
                           int32_t depth, psets::SetPropertyIndex* index) {
    if (!property.IsValid() || depth > kMaxPropertyDepth)
        return;
    const CXString name = TextOf(property.GetName());
    if (IfcComplexProperty_Hnd source = AsIfcComplexProperty(property); source.IsValid()) {
        CXPropertyComplex* created = CXPropertySetFactory::CreateComplex(name.GetText(), false);
        if (created) {
            SetDescription(*created, source.GetDescription());
            if (CXAttribute* usage = created->Attributes().FindByKey(psets::kKeyUsageName)) {
                usage->SetText(TextOf(source.GetUsageName()));
                usage->isSet = 1;
            }
            if (complex)
                complex->AddProperty(created);
            else
                set.AddProperty(created);
        }
        for (const IfcProperty_Hnd& member : MembersOf(source))
            ImportPropertyIndexed(member, set, created ? created : complex, depth + 1, index);
        return;
    }
    const bool single = IsIfcPropertySingleValue(property), enumerated = IsIfcPropertyEnumeratedValue(property),
               bounded = IsIfcPropertyBoundedValue(property);
    if (!single && !enumerated && !bounded)
        return;
    CXProperty* present = complex ? complex->FindProperty(name) : index ? index->Find(name) : set.FindProperty(name);
    if (!present) {
        if (single)
            present = CXPropertySetFactory::CreateSingleValue(name.GetText(), "", false, true, nullptr);
        else if (enumerated)
            present = CXPropertySetFactory::CreateEnumValue(name.GetText(), "", false, true);
        else
            present = CXPropertySetFactory::CreateBoundedValue(name.GetText(), "", false, true);
        if (!present)
            return;
        if (complex)
            complex->AddProperty(present);
        else
            set.AddProperty(present);
        if (index)
            index->Added(present, complex != nullptr);
    }
    ReadValue(*present, property);
}

} // namespace

void ImportProperty(const IfcProperty_Hnd& property, CXPropertySet& set, CXPropertyComplex* complex) {
    ImportPropertyIndexed(property, set, complex, 0, nullptr);
}

void ImportPropertyAt(const IfcProperty_Hnd& property, CXPropertySet& set, CXPropertyComplex* complex,
                      int32_t depth) {
    ImportPropertyIndexed(property, set, complex, depth, nullptr);
}

void ImportPropertySets(const IfcAnyHandle& object, const AddPropertySetFn& addSet) {
    IfcObject_Hnd typed = AsIfcObject(object);
    if (!typed.IsValid() || !addSet)
        return;
    IfcTypedAggregate<IfcRelDefines_Hnd> relations = typed.GetIsDefinedBy();
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
        IfcRelDefines_Hnd relation = relations.GetAt(r);
        if (IfcRelDefinesByProperties_Hnd byProperties = AsIfcRelDefinesByProperties(relation);
            byProperties.IsValid()) {
            IfcPropertySet_Hnd set = AsIfcPropertySet(byProperties.GetRelatingPropertyDefinition());
            if (set.IsValid() && !IsHostInternalSetName(TextOf(set.GetName()).GetText(), false))
                ImportSet(set, addSet);
        } else if (IfcRelDefinesByType_Hnd byType = AsIfcRelDefinesByType(relation); byType.IsValid()) {
            IfcTypeObject_Hnd type = byType.GetRelatingType();
            if (!type.IsValid())
                continue;
            IfcTypedAggregate<IfcPropertySetDefinition_Hnd> sets = type.GetHasPropertySets();
            for (int32_t s = 0; s < sets.GetMemberCount(); ++s) {
                IfcPropertySet_Hnd set = AsIfcPropertySet(sets.GetAt(s));
                if (set.IsValid() && !IsHostInternalSetName(TextOf(set.GetName()).GetText(), true))
                    ImportSet(set, addSet);
            }
        }
    }
}

} // namespace pset
