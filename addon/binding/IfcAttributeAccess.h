// What the generated accessors share: the dictionary lookup of an entity with its attribute cells, the reads
// and writes of single values by the kind of the value class, the set tests the handle setters apply, and the
// aggregate accessor template (copies in a scratch aggregate, never the model's own storage).
#pragma once

#include "binding/IfcAggregate.h"
#include "binding/IfcTypedAggregate.h"
#include "edmkit/Types.h"

#include <cstdint>
#include <vector>

class IfcAnyHandle;
class IfcAnySelect;
class IfcBaseTypeEnums;
class IfcBoolean;
class IfcCompoundPlaneAngleMeasure;
class IfcInt;
class IfcLogical;
class IfcNumber;
class IfcReal;
class IfcString;

// ---- Dictionary ----

// The entity definition of `name` in the cell, looked up while the cell holds 0; null name or cell give 0.
SdaiEntity LookupEntityDefinition(const char* name, SdaiEntity* cell);
// The same, under the name the dictionary's second block uses.
inline SdaiEntity FindEntityDefinition(const char* name, SdaiEntity* cell) { return LookupEntityDefinition(name, cell); }
// One entity's row: its cell first, then each of its attribute cells that still holds 0, in order. Answers
// the entity cell's content (0 while no database is open).
SdaiEntity IfcLookupDefinitionsOfRow(const char* entityName, SdaiEntity& entityCell, SdaiAttr* cells,
                                     const char* const* attributeNames, int32_t count);
// The same; a row whose cells are all filled (every call but the first few: each handle made runs the
// lookups of its class and all its supertypes) is answered here, without a call.
inline SdaiEntity IfcLookupDefinitions(const char* entityName, SdaiEntity& entityCell, SdaiAttr* cells,
                                       const char* const* attributeNames, int32_t count) {
    if (entityCell != 0) {
        int32_t filled = 0;
        while (filled < count && cells[filled] != 0)
            ++filled;
        if (filled == count)
            return entityCell;
    }
    return IfcLookupDefinitionsOfRow(entityName, entityCell, cells, attributeNames, count);
}

// The entity and every attribute cell of its row are known: the row's lookup has nothing left to ask.
inline bool IfcRowIsComplete(SdaiEntity entity, const SdaiAttr* cells, int32_t count) {
    if (entity == 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (cells[i] == 0)
            return false;
    return true;
}

// The attribute's cell after its entity's lookup ran when the cell was still 0.
inline SdaiAttr IfcAttributeCell(const SdaiAttr& cell, SdaiEntity (*lookup)()) {
    if (cell == 0)
        lookup();
    return cell;
}

// ---- Single values ----

// Reads into the value (left unset when the attribute is unset, or instance or attribute is 0).
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcInt& value);
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcReal& value);
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcNumber& value);
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcBoolean& value);
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcLogical& value);
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcString& value);
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcBaseTypeEnums& value);
void IfcReadValue(SdaiInstance instance, SdaiAttr attribute, IfcAnySelect& value);
// The referenced instance; 0 when unset or on failure.
SdaiInstance IfcReadInstance(SdaiInstance instance, SdaiAttr attribute);

// Writes with the kind's type code; true when the toolkit took it.
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcInt& value);
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcReal& value);
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcNumber& value);
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcBoolean& value);
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcLogical& value);
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcString& value);
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcBaseTypeEnums& value);
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcAnySelect& value);
bool IfcWriteValue(SdaiInstance instance, SdaiAttr attribute, const IfcAnyHandle& value);

// ---- Set tests of the handle setters: only a set argument is written ----

bool IfcArgumentIsSet(const IfcInt& value);
bool IfcArgumentIsSet(const IfcReal& value);
bool IfcArgumentIsSet(const IfcNumber& value);
bool IfcArgumentIsSet(const IfcBoolean& value); // an unknown boolean is not set
bool IfcArgumentIsSet(const IfcLogical& value);
bool IfcArgumentIsSet(const IfcString& value); // an empty text is set
bool IfcArgumentIsSet(const IfcBaseTypeEnums& value);
bool IfcArgumentIsSet(const IfcAnySelect& value);
bool IfcArgumentIsSet(const IfcAnyHandle& value);
bool IfcArgumentIsSet(const IfcCompoundPlaneAngleMeasure& value);
bool IfcAggregateIsSet(const IfcAggregate* aggregate);
template <class T>
bool IfcArgumentIsSet(const IfcTypedAggregate<T>& value) {
    return IfcAggregateIsSet(value.Aggregate());
}

// ---- Aggregates ----

// The attribute's aggregate id; 0 when unset, or instance or attribute is 0.
SdaiAggr IfcReadAggregateId(SdaiInstance instance, SdaiAttr attribute);
// The instance members of the attribute's aggregate, read in one call with no aggregate id handed out; false
// (out empty) when the toolkit will not read them so: an unset attribute or member, a member that is no
// instance. The caller then reads the list through its id, which reports as it does.
bool IfcReadInstanceMembers(SdaiInstance instance, SdaiAttr attribute, std::vector<SdaiInstance>& out);
// Copies the members of the model's aggregate into `target` (which creates its scratch aggregate).
void IfcCopyAggregateInto(IfcAggregate& target, SdaiAggr source, int32_t elementCode, bool setFlavour);
// The same from the aggregate the attribute holds, with no aggregate id handed out for it (nothing is copied
// when the attribute is unset or its aggregate empty); false when the toolkit will not count its members so,
// and the caller copies through the aggregate's id.
bool IfcCopyAttributeInto(IfcAggregate& target, SdaiInstance instance, SdaiAttr attribute, bool setFlavour);
// Gives the attribute a new aggregate with copies of the source's members (the attribute's kind decides whether
// it keeps each once; an empty or missing source gives an empty aggregate). The attribute keeps its old value
// when the copy does not come out complete. The toolkit hands out no id for the new aggregate, so it keeps
// nothing for it beyond its members.
void IfcWriteAggregate(SdaiInstance instance, SdaiAttr attribute, int32_t elementCode, bool setFlavour,
                       const IfcAggregate* source);
// Gives the attribute a new aggregate of the list's integers in one call; an empty list leaves the attribute,
// and so does a list the toolkit refuses.
void IfcWriteIntegers(SdaiInstance instance, SdaiAttr attribute, const IfcAggregate* source);
// Gives the attribute a new aggregate of `count` reals in one call, with no list of their own made and copied
// first and no aggregate id; a value the toolkit refuses leaves the attribute unset.
void IfcWriteReals(SdaiInstance instance, SdaiAttr attribute, const double* values, int32_t count);
// Adds `member` to the set of instances that the attribute `attributeName` of `owner` holds, in the model's own
// storage: the set's other members are neither read nor copied, so filling a relation one object at a time
// stays linear. An unset attribute gets a new set. False (the set as it was) when owner has no such attribute
// or the toolkit refused the member; true when the member was there already.
bool IfcAddToInstanceSet(const IfcAnyHandle& owner, const char* attributeName, const IfcAnyHandle& member);
// The first member of an inverse aggregate; 0 when there is none.
SdaiInstance IfcReadFirstMember(SdaiInstance instance, SdaiAttr attribute);

// The getter of every aggregate attribute: a new list of T with copies of the members, or an unset list.
template <class T>
IfcTypedAggregate<T> GetAggregateAttribute(SdaiInstance instance, SdaiAttr attribute, int32_t elementCode,
                                              bool setFlavour) {
    IfcTypedAggregate<T> result;
    if (result.Aggregate() && IfcCopyAttributeInto(*result.Aggregate(), instance, attribute, setFlavour))
        return result;
    if (SdaiAggr source = IfcReadAggregateId(instance, attribute); source != 0 && result.Aggregate())
        IfcCopyAggregateInto(*result.Aggregate(), source, elementCode, setFlavour);
    return result;
}

// The shared getters: a list over the instance's own aggregate (appending reaches the model; releasing the
// list never deletes it), or an unset list of its own when the attribute is unset.
template <class T>
IfcTypedAggregate<T> IfcGetSharedAggregate(SdaiInstance instance, SdaiAttr attribute, int32_t elementCode) {
    SdaiAggr own = IfcReadAggregateId(instance, attribute);
    if (own == 0)
        return IfcTypedAggregate<T>();
    return IfcTypedAggregate<T>(IfcAggregate::Bind(elementCode, own));
}
