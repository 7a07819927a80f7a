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

void IfcCopyAggregateInto(IfcAggregate& target, SdaiAggr source, int32_t elementCode, bool setFlavour) {
    IfcAggregate* wrapper = IfcAggregate::Bind(elementCode, source);
    if (setFlavour)
        target.ReplaceContents(*wrapper);
    else
        target.CopyFrom(*wrapper);
    IfcAggregate::Release(wrapper);
}

namespace {

// A copy of an aggregate's members outside the model, to put back when a write fails half-way.
SdaiAggr SaveMembers(SdaiAggr aggregate, int32_t elementCode, bool setFlavour) {
    int32_t count = EdmGetMemberCount(aggregate);
    SdaiAggr copy = EdmCreateScratchAggr(setFlavour ? sdaiSET_KIND : sdaiLIST_KIND, 0, 0, elementCode, 0);
    if (copy != 0 && count > 0 && EdmCopyAggr(aggregate, 0, copy, 0, count) != 0) {
        EdmDeleteAggr(copy);
        return 0;
    }
    return copy;
}

// Creates the attribute's new aggregate and copies `count` members of `source` into it; false when the
// toolkit refused either step (a set may hold fewer members than its source, so the status decides).
bool PutCopy(SdaiInstance instance, SdaiAttr attribute, SdaiAggr source, int32_t count) {
    SdaiAggr target = EdmCreateAggr(instance, attribute);
    if (target == 0)
        return false;
    return source == 0 || count <= 0 || EdmCopyAggr(source, 0, target, 0, count) == 0;
}

} // namespace

namespace {

// Puts the attribute's old value back after a refused write: its saved members, or the unset state it had.
void RestoreAggregate(SdaiInstance instance, SdaiAttr attribute, SdaiAggr old, SdaiAggr backup) {
    if (backup != 0)
        PutCopy(instance, attribute, backup, EdmGetMemberCount(backup));
    else if (old == 0)
        EdmPutAttr(instance, attribute, sdaiAGGR, nullptr);
}

// Creates the attribute's new aggregate and appends the source's integers; false when the toolkit refused
// the aggregate or any member.
bool PutIntegers(SdaiInstance instance, SdaiAttr attribute, const IfcAggregate& source) {
    SdaiAggr target = EdmCreateAggr(instance, attribute);
    if (target == 0)
        return false;
    for (int32_t i = 0; i < source.GetMemberCount(); ++i) {
        IfcInt member;
        source.GetIntAt(i, member);
        if (!EdmAppendInt(target, sdaiINTEGER, member.GetInt()))
            return false;
    }
    return true;
}

} // namespace

void IfcWriteAggregate(SdaiInstance instance, SdaiAttr attribute, int32_t elementCode, bool setFlavour,
                       const IfcAggregate* source) {
    if (!Usable(instance, attribute))
        return;
    SdaiAggr from = source ? source->GetAggregateId() : 0;
    int32_t count = from ? EdmGetMemberCount(from) : 0;
    SdaiAggr old = OldAggregateId(instance, attribute);
    SdaiAggr backup = old != 0 ? SaveMembers(old, elementCode, setFlavour) : 0;
    if (!PutCopy(instance, attribute, from, count))
        RestoreAggregate(instance, attribute, old, backup);
    if (backup != 0)
        EdmDeleteAggr(backup);
}

void IfcWriteIntegers(SdaiInstance instance, SdaiAttr attribute, const IfcAggregate* source) {
    if (!source || source->GetMemberCount() == 0 || !Usable(instance, attribute))
        return;
    SdaiAggr old = OldAggregateId(instance, attribute);
    // An untyped copy takes the old members whatever the toolkit holds in them.
    SdaiAggr backup = old != 0 ? SaveMembers(old, sdaiUNSET, false) : 0;
    if (!PutIntegers(instance, attribute, *source))
        RestoreAggregate(instance, attribute, old, backup);
    if (backup != 0)
        EdmDeleteAggr(backup);
}

void IfcWriteReals(SdaiInstance instance, SdaiAttr attribute, const double* values, int32_t count) {
    if (!Usable(instance, attribute))
        return;
    SdaiAggr target = EdmCreateAggr(instance, attribute);
    bool written = target != 0;
    for (int32_t i = 0; written && i < count; ++i)
        written = EdmAppendReal(target, kIfcElementReal, values[i]);
    if (!written)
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
