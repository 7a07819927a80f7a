// The shared steps of the generated accessors and dictionary lookups.
#include "binding/IfcAttributeAccess.h"

#include "binding/IfcAggregate.h"
#include "binding/IfcAnyHandle.h"
#include "binding/IfcAnySelect.h"
#include "binding/IfcBaseTypeEnums.h"
#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/IfcSimpleValues.h"
#include "binding/EdmValueWrappers.h"
#include "edm/EdmWrappers.h"

#include <algorithm>
#include <vector>

// ---- Dictionary ----

SdaiEntity LookupEntityDefinition(const char* name, SdaiEntity* cell) {
    if (!name || !cell)
        return 0;
    if (*cell == 0)
        *cell = EdmGetEntityDefinition(name);
    return *cell;
}

SdaiEntity IfcLookupDefinitionsOfRow(const char* entityName, SdaiEntity& entityCell, SdaiAttr* cells,
                                     const char* const* attributeNames, int32_t count) {
    LookupEntityDefinition(entityName, &entityCell);
    // The attribute steps run even when the entity is still unknown; the wrapper then answers 0 (and asks
    // nothing while no database is open), so the cells are tried again at the next call.
    for (int32_t i = 0; i < count; ++i)
        if (cells[i] == 0)
            cells[i] = EdmGetAttrDefinition(entityCell, attributeNames[i]);
    return entityCell;
}

// ---- Single values ----

namespace {
bool Usable(SdaiInstance instance, SdaiAttr attribute) { return instance != 0 && attribute != 0; }

// The aggregate a write replaces: on a new instance mostly unset, which the attribute test tells for less than a
// read that finds nothing, so the test comes first here.
SdaiAggr OldAggregateId(SdaiInstance instance, SdaiAttr attribute) {
    SdaiInteger word = 0;
    if (EdmAttrIsUnset(instance, attribute) || !EdmGetAttr(instance, attribute, sdaiAGGR, &word))
        return 0;
    return SdaiAggr(word);
}
} // namespace

void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcInt& value) {
    if (Usable(instance, attribute))
        EdmGetAttrInt(instance, attribute, sdaiINTEGER, value);
}
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcReal& value) {
    if (Usable(instance, attribute))
        EdmGetAttrReal(instance, attribute, sdaiREAL, value);
}
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcNumber& value) {
    if (Usable(instance, attribute))
        EdmGetAttrNumber(instance, attribute, sdaiREAL, value);
}
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcBoolean& value) {
    if (Usable(instance, attribute))
        EdmGetAttrBoolean(instance, attribute, sdaiBOOLEAN, value);
}
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcLogical& value) {
    if (Usable(instance, attribute))
        EdmGetAttrLogical(instance, attribute, sdaiLOGICAL, value);
}
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcString& value) {
    if (Usable(instance, attribute))
        EdmGetAttrString(instance, attribute, sdaiSTRING, value);
}
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcBaseTypeEnums& value) {
    if (Usable(instance, attribute))
        EdmGetAttrEnum(instance, attribute, sdaiENUMERATION, value);
}
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcAnySelect& value) {
    if (Usable(instance, attribute))
        EdmGetAttrSelect(instance, attribute, value);
}

SdaiInstance IfcReadInstance(SdaiInstance instance, SdaiAttr attribute) {
    SdaiInteger word = 0;
    // An unset reference (a placement at the root of its chain, a product without shape) reads as 0 without an
    // error or a log line: EdmReadAttr keeps the toolkit's "unset" code quiet, so no attribute test comes first
    // (for an inverse attribute the test would walk the references the read walks again).
    if (Usable(instance, attribute) && EdmReadAttr("SDAIGetAttr", instance, attribute, sdaiINSTANCE, &word) != 1)
        word = 0;
    return SdaiInstance(word);
}

bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcInt& value) {
    return Usable(instance, attribute) && EdmPutAttrSimple(instance, attribute, sdaiINTEGER, value.GetInt());
}
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcReal& value) {
    return Usable(instance, attribute) && EdmPutAttrReal(instance, attribute, sdaiREAL, value.GetReal());
}
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcNumber& value) {
    return Usable(instance, attribute) && EdmPutAttrReal(instance, attribute, sdaiREAL, value.GetReal());
}
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcBoolean& value) {
    return Usable(instance, attribute) && EdmPutAttrSimple(instance, attribute, sdaiBOOLEAN, value.GetCode());
}
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcLogical& value) {
    return Usable(instance, attribute) && EdmPutAttrSimple(instance, attribute, sdaiLOGICAL, value.GetCode());
}
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcString& value) {
    return Usable(instance, attribute) && EdmPutAttr(instance, attribute, sdaiSTRING, value.GetText());
}
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcBaseTypeEnums& value) {
    return Usable(instance, attribute) && EdmPutAttr(instance, attribute, sdaiENUMERATION, value.ToText());
}
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcAnySelect& value) {
    return Usable(instance, attribute) && EdmPutAttrSelect(instance, attribute, &value);
}
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcAnyHandle& value) {
    return Usable(instance, attribute) &&
           EdmPutAttrWord(instance, attribute, sdaiINSTANCE, int32_t(value.GetInstanceId()));
}

// ---- Set tests ----

bool IfcArgumentIsSet(const IfcInt& value) { return value.IsSet() != 0; }
bool IfcArgumentIsSet(const IfcReal& value) { return value.IsSet() != 0; }
bool IfcArgumentIsSet(const IfcNumber& value) { return value.IsSet() != 0; }
bool IfcArgumentIsSet(const IfcBoolean& value) { return value.IsSet() != 0; }
bool IfcArgumentIsSet(const IfcLogical& value) { return value.IsSet() != 0; }
bool IfcArgumentIsSet(const IfcString& value) { return value.IsSet() != 0; }
bool IfcArgumentIsSet(const IfcBaseTypeEnums& value) { return value.IsSet(); }
bool IfcArgumentIsSet(const IfcAnySelect& value) { return value.HasValue(); }
bool IfcArgumentIsSet(const IfcAnyHandle& value) { return value.IsValid(); }
bool IfcArgumentIsSet(const IfcCompoundPlaneAngleMeasure& value) { return IfcAggregateIsSet(value.List().Aggregate()); }
bool IfcAggregateIsSet(const IfcAggregate* aggregate) { return aggregate && aggregate->Exists() != 0; }

// ---- Aggregates ----

SdaiAggr IfcReadAggregateId(SdaiInstance instance, SdaiAttr attribute) {
    SdaiInteger word = 0;
    // An unset aggregate reads as 0 without an error or a log line (every aggregate written to a new instance
    // asks for the old one first).
    if (!Usable(instance, attribute) || EdmReadAttr("SDAIGetAttr", instance, attribute, sdaiAGGR, &word) != 1 ||
        word == 0)
        return 0;
    // An inverse attribute reads as a view even when nothing refers to the instance, where the attribute test
    // says "unset"; only an empty aggregate asks the test, so an empty inverse stays unset and an explicit
    // empty aggregate stays set.
    if (EdmGetMemberCount(SdaiAggr(word)) == 0 && EdmAttrIsUnset(instance, attribute))
        return 0;
    return SdaiAggr(word);
}

bool IfcReadInstanceMembers(SdaiInstance instance, SdaiAttr attribute, std::vector<SdaiInstance>& out) {
    out.resize(std::max<size_t>(out.capacity(), 16));
    int32_t count = Usable(instance, attribute)
                        ? EdmReadAggrValues(instance, attribute, sdaiINSTANCE, int32_t(out.size()), out.data())
                        : -1;
    if (count > int32_t(out.size())) {
        out.resize(size_t(count));
        count = EdmReadAggrValues(instance, attribute, sdaiINSTANCE, count, out.data());
    }
    out.resize(count > 0 ? size_t(count) : 0);
    return count >= 0;
}

bool IfcCopyAttributeInto(IfcAggregate& target, SdaiInstance instance, SdaiAttr attribute, bool setFlavour) {
    if (!Usable(instance, attribute))
        return false;
    // The members are copied at once, the attribute's aggregate (or an inverse's members) found once; an empty
    // aggregate leaves the list as it was. A refused copy (an unset attribute among the reasons) leaves it so too and
    // is told apart by the count below.
    if (target.TryCopyFromAttribute(instance, attribute, setFlavour))
        return true;
    // Counting reads no member, so "unset" is the attribute's (an inverse reads as a view, never unset).
    const int32_t count = EdmReadAggrValues(instance, attribute, sdaiINSTANCE, 0, nullptr);
    if (count == kEdmAggrUnset)
        return true;
    if (count < 0)
        return false;
    target.CopyFromAttribute(instance, attribute, count, setFlavour);
    return true;
}

void IfcCopyAggregateInto(IfcAggregate& target, SdaiAggr source, int32_t elementCode, bool setFlavour) {
    IfcAggregate* wrapper = IfcAggregate::Bind(elementCode, source);
    if (setFlavour)
        target.ReplaceContents(*wrapper);
    else
        target.CopyFrom(*wrapper);
    IfcAggregate::Release(wrapper);
}

void IfcWriteAggregate(SdaiInstance instance, SdaiAttr attribute, int32_t elementCode, bool setFlavour,
                       const IfcAggregate* source) {
    (void)elementCode;
    (void)setFlavour; // the attribute's own kind decides whether the copy keeps each member once
    if (!Usable(instance, attribute))
        return;
    // The toolkit fills the new aggregate before it replaces the old one, and changes nothing when it refuses
    // a member: the attribute then keeps its old value.
    SdaiAggr from = source ? source->GetAggregateId() : 0;
    if (from != 0 && EdmGetMemberCount(from) > 0)
        EdmPutAggrCopy(instance, attribute, from);
    else
        EdmPutAggrValues(instance, attribute, sdaiINTEGER, 0, nullptr);
}

void IfcWriteIntegers(SdaiInstance instance, SdaiAttr attribute, const IfcAggregate* source) {
    if (!source || source->GetMemberCount() == 0 || !Usable(instance, attribute))
        return;
    std::vector<int32_t> values(size_t(source->GetMemberCount()));
    for (size_t i = 0; i < values.size(); ++i) {
        IfcInt member;
        source->GetIntAt(int32_t(i), member);
        values[i] = member.GetInt();
    }
    EdmPutAggrValues(instance, attribute, sdaiINTEGER, int32_t(values.size()), values.data());
}

void IfcWriteReals(SdaiInstance instance, SdaiAttr attribute, const double* values, int32_t count) {
    if (!Usable(instance, attribute))
        return;
    if (!EdmPutAggrValues(instance, attribute, kIfcElementReal, count, values))
        EdmPutAttr(instance, attribute, sdaiAGGR, nullptr);
}

bool IfcAddToInstanceSet(const IfcAnyHandle& owner, const char* attributeName, const IfcAnyHandle& member) {
    const SdaiInstance instance = owner.GetInstanceId(), added = member.GetInstanceId();
    if (instance == 0 || added == 0 || !attributeName)
        return false;
    const SdaiAttr attribute = EdmGetAttrDefinition(owner.GetEntityDefinition(), attributeName);
    if (attribute == 0)
        return false;
    SdaiAggr set = OldAggregateId(instance, attribute);
    const bool made = set == 0;
    if (made)
        set = EdmCreateAggr(instance, attribute);
    if (set == 0)
        return false;
    if (EdmAddInstance(set, added))
        return true;
    if (made)
        EdmPutAttr(instance, attribute, sdaiAGGR, nullptr);
    return false;
}

SdaiInstance IfcReadFirstMember(SdaiInstance instance, SdaiAttr attribute) {
    SdaiAggr aggregate = IfcReadAggregateId(instance, attribute);
    if (aggregate == 0 || EdmGetMemberCount(aggregate) == 0)
        return 0;
    SdaiInstance member = 0;
    EdmIterator iterator(aggregate);
    if (iterator.Id() != 0 && EdmMoveNext(iterator.Id()) && !EdmGetIteratorInstance(iterator.Id(), &member))
        member = 0;
    return member;
}
