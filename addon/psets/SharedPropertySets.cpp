// Property sets shared by several objects: content keys and the merge of copies.
#include "psets/SharedPropertySets.h"

#include "binding/IfcBinding.h"
#include "psets/CXPropertyHandler.h"
#include "psets/CXPropertyValue.h"
#include "psets/PsetIfc.h"

#include <string>
#include <vector>

namespace pset {

namespace {

// Each part of a key is its length and its text, so that no two different sequences of parts read alike.
void AppendPart(std::string& key, const char* text) {
    const std::string part = text ? text : "";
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
    CXString entity;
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

bool MergePropertySetCopy(const IfcPropertySet_Hnd& kept, const IfcPropertySet_Hnd& copy) {
    if (!kept.IsValid() || !copy.IsValid() || kept.GetInstanceId() == copy.GetInstanceId() ||
        copy.GetDefinesType().GetMemberCount() > 0)
        return false;
    // What refers to the copy is read before anything changes.
    std::vector<IfcRelDefinesByProperties_Hnd> copyRelations;
    IfcTypedAggregate<IfcRelDefinesByProperties_Hnd> relations = copy.GetPropertyDefinitionOf();
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r)
        if (relations.GetAt(r).IsValid())
            copyRelations.push_back(relations.GetAt(r));
    IfcTypedAggregate<IfcRelDefinesByProperties_Hnd> keptRelations = kept.GetPropertyDefinitionOf();
    IfcRelDefinesByProperties_Hnd target = keptRelations.GetMemberCount() > 0 ? keptRelations.GetAt(0)
                                                                               : IfcRelDefinesByProperties_Hnd();
    for (IfcRelDefinesByProperties_Hnd& relation : copyRelations) {
        if (!target.IsValid()) {
            // The kept set has no relationship of its own: the copy's first one becomes its.
            relation.SetRelatingPropertyDefinition(kept);
            target = relation;
            continue;
        }
        IfcTypedAggregate<IfcObject_Hnd> objects = target.GetRelatedObjects();
        IfcTypedAggregate<IfcObject_Hnd> moved = relation.GetRelatedObjects();
        IfcTypedAggregate<IfcObject_Hnd> joined(true);
        for (int32_t k = 0; k < objects.GetMemberCount(); ++k)
            joined.AddHandleToSet(objects.GetAt(k));
        for (int32_t k = 0; k < moved.GetMemberCount(); ++k)
            joined.AddHandleToSet(moved.GetAt(k));
        target.SetRelatedObjects(joined);
        relation.DeleteInstance();
    }
    DeletePropertySetDeep(copy);
    return true;
}

} // namespace pset
