// Toolkit call wrappers over the binding's value objects.
#include "binding/EdmValueWrappers.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcAnySelect.h"
#include "binding/IfcAnyValue_Imp.h"
#include "binding/IfcBaseTypeEnums.h"
#include "binding/IfcSimpleValues.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"

#include <cstring>
#include <new>

namespace {

// Keeps an unset attribute apart from a failed read, because the getters below answer true for the
// first and false for the second.
enum class Read { Set, Unset, Failed };

// Reads an attribute once: Unset without a log line for an attribute the read answers with the "unset" code
// (which EdmReadAttr keeps quiet, so no attribute test need come first).
template <class Out>
Read ReadAttribute(const char* label, SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, Out* out) {
    // EdmReadAttr answers 1 for a value and 0 for an unset attribute; whatever else it returns
    // counts as a failure.
    switch (EdmReadAttr(label, instance, attribute, typeCode, out)) {
    case 1:
        return Read::Set;
    case 0:
        return Read::Unset;
    default:
        return Read::Failed;
    }
}

// Common body of the integer, boolean and logical getters. The caller's store receives the raw
// word and decides how it enters the value, so no conversion happens here. A failed read leaves
// the value as it was, while an unset attribute makes it unset.
template <class Value, class Store>
bool GetWordInto(const char* label, SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, Value& value,
                 Store&& store) {
    // Rejected before the toolkit is asked, so the value keeps its former content.
    if (instance == 0 || attribute == 0)
        return false;
    SdaiInteger word = 0;
    switch (ReadAttribute(label, instance, attribute, typeCode, &word)) {
    case Read::Set:
        store(word);
        return true;
    case Read::Unset:
        value.Unset();
        return true;
    case Read::Failed:
        break;
    }
    return false;
}

// The counterpart of GetWordInto for doubles, with the same three outcomes. The label is fixed
// because both callers read through the same toolkit function.
template <class Value, class Store>
bool GetRealInto(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, Value& value, Store&& store) {
    if (instance == 0 || attribute == 0)
        return false;
    double real = 0.0;
    switch (ReadAttribute("SDAIGetAttrReal", instance, attribute, typeCode, &real)) {
    case Read::Set:
        store(real);
        return true;
    case Read::Unset:
        value.Unset();
        return true;
    case Read::Failed:
        break;
    }
    return false;
}

// Takes a record the toolkit filled into a select and releases the toolkit's text.
void TakeRecord(SdaiSelect& record, IfcAnySelect& value) {
    // The record goes through a temporary so that its text can be released before the select is
    // touched. The temporary must not depend on that text any more, since Assign reads it after
    // the EdmFree.
    IfcAnyValue_Imp taken;
    taken.FromToolkitRecord(record);
    // Only these three types carry a text in stringVal; for another type the field is no pointer
    // to free. The release does not depend on the select, so a select without implementation leaks
    // nothing.
    if (record.type == sdaiSTRING || record.type == sdaiBINARY || record.type == sdaiENUMERATION)
        EdmFree(record.value.stringVal);
    // Without an implementation there is nowhere to put the value: it is dropped, and the callers
    // still answer true.
    if (value.Imp())
        value.Imp()->Assign(taken);
}

// A fresh record with a type-path slot of our own for the toolkit to write into.
struct RecordBuffer {
    // The record points at this member, so a buffer has to stay where it was built: a copy would
    // still point at the typeId of the first one.
    SdaiId typeId = 0;
    SdaiSelect record{};
    RecordBuffer() {
        record.type = sdaiUNSET;
        record.typePath = &typeId;
    }
};

} // namespace

bool EdmGetAttrInt(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcInt& value) {
    return GetWordInto("SDAIGetAttrLong", instance, attribute, typeCode, value,
                       [&](SdaiInteger word) { value = int32_t(word); });
}

// The word goes to SetCode unconverted, so the value object itself interprets the code.
bool EdmGetAttrBoolean(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcBoolean& value) {
    return GetWordInto("SDAIGetAttrLong", instance, attribute, typeCode, value,
                       [&](SdaiInteger word) { value.SetCode(word); });
}

// The word read is the stored logical code (0 false, 1 unknown, 2 true), kept as it is: taken as a flag, every
// non-zero word would turn an unknown logical into true.
bool EdmGetAttrLogical(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcLogical& value) {
    return GetWordInto("SDAIGetAttrLong", instance, attribute, typeCode, value,
                       [&](SdaiInteger word) { value.SetCode(word); });
}

bool EdmGetAttrReal(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcReal& value) {
    return GetRealInto(instance, attribute, typeCode, value, [&](double real) { value.SetDouble(real); });
}

bool EdmGetAttrNumber(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcNumber& value) {
    return GetRealInto(instance, attribute, typeCode, value, [&](double real) { value.SetReal(real); });
}

// The value is not touched when the attribute is unset, unlike with the numeric getters. A caller
// that reuses one IfcString for several instances would see the previous text again, so it should
// pass a fresh or unset value.
bool EdmGetAttrString(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcString& value) {
    if (instance == 0 || attribute == 0)
        return false;
    char* text = nullptr;
    switch (ReadAttribute("SDAIGetAttrString", instance, attribute, typeCode, &text)) {
    case Read::Set:
        value.Assign(text);
        // The text is the caller's to release, and only after Assign has read it.
        EdmFree(text);
        return true;
    case Read::Unset:
        return true;
    case Read::Failed:
        break;
    }
    value.Unset();
    return false;
}

bool EdmGetAttrEnum(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, IfcBaseTypeEnums& value) {
    if (instance == 0 || attribute == 0)
        return false;
    char* text = nullptr;
    switch (ReadAttribute("SDAIGetAttrEnum", instance, attribute, typeCode, &text)) {
    case Read::Set:
        // A successful read can still deliver a null text; SetFromText is called only with a real
        // one.
        if (text)
            value.SetFromText(text);
        else
            value.Unset();
        EdmFree(text);
        return true;
    case Read::Unset:
        return true;
    case Read::Failed:
        break;
    }
    value.Unset();
    return false;
}

bool EdmGetAttrSelect(SdaiInstance instance, SdaiAttr attribute, IfcAnySelect& value) {
    if (instance == 0 || attribute == 0)
        return false;
    // sdaiADB asks for the tagged record, which brings its own type along; that is why this getter
    // takes no type code.
    RecordBuffer buffer;
    switch (ReadAttribute("SDAIGetAttrSelect", instance, attribute, sdaiADB, &buffer.record)) {
    case Read::Set:
        TakeRecord(buffer.record, value);
        return true;
    case Read::Unset:
        if (value.Imp())
            value.Imp()->Reset();
        return true;
    case Read::Failed:
        break;
    }
    return false;
}

bool EdmPutAttrSelect(SdaiInstance instance, SdaiAttr attribute, const IfcAnySelect* value) {
    // The toolkit is called directly here, so its exceptions have to be turned into a log line and
    // false on the spot. The bad_alloc handler must stay ahead of the catch-all, which would
    // otherwise swallow it.
    try {
        if (!value || !value->Imp())
            sdaiUnsetAttr(instance, attribute);
        else
            sdaiPutAttr(instance, attribute, sdaiADB, value->Imp()->ToolkitRecord());
        return true;
    } catch (CXEMDIError e) {
        EdmLogError("SDAIPutAttrSelect", e.code);
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        EdmLogUnknownError("SDAIPutAttrSelect");
    }
    return false;
}

// A null text means that nothing was read, and the value then keeps its former content.
bool EdmGetIteratorString(SdaiIterator iterator, IfcString& value) {
    char* text = EdmGetIteratorText(iterator);
    if (!text)
        return false;
    value.Assign(text);
    EdmFree(text);
    return true;
}

bool EdmGetIteratorSelect(SdaiIterator iterator, IfcAnySelect& value) {
    RecordBuffer buffer;
    try {
        sdaiGetAggrByIterator(iterator, sdaiADB, &buffer.record);
        // Inside the try as well, so an error while the record is converted is logged under the
        // same label as one from the read.
        TakeRecord(buffer.record, value);
        return true;
    } catch (CXEMDIError e) {
        EdmLogError("SDAIGetAggrByIterator", e.code);
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        EdmLogUnknownError("SDAIGetAggrByIterator");
    }
    return false;
}

bool EdmGetStringByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, IfcString& value) {
    // The text arrives in a local buffer of fixed size, so there is nothing to release, unlike in
    // EdmGetIteratorString.
    char buffer[kEdmStringBufferSize];
    if (!EdmGetTextByIndex(aggregate, index, typeCode, buffer))
        return false;
    value.Assign(buffer);
    return true;
}

// True does not promise an instance: a zero member also succeeds and leaves the handle detached,
// so callers must check the handle before using it.
bool EdmGetInstanceByIndex(SdaiAggr aggregate, int32_t index, IfcAnyHandle& handle) {
    SdaiInteger word = 0;
    if (!EdmGetIntByIndex(aggregate, index, sdaiINSTANCE, &word))
        return false;
    SdaiInstance instance = SdaiInstance(word);
    if (instance == 0) {
        handle.Detach();
        return true;
    }
    handle.Adopt(new IfcAnyHandle_Imp(EdmGetInstanceType(instance), instance));
    return true;
}

bool EdmPutRealByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, const IfcReal& value) {
    // Passes the plain number to the overload of the same name that takes one, so this is no
    // recursion.
    return EdmPutRealByIndex(aggregate, index, typeCode, value.GetReal());
}

// A select without implementation has no record to hand over; the answer is then false without a
// toolkit call or a log line.
bool EdmAppendSelect(SdaiAggr aggregate, const IfcAnySelect& value) {
    return value.Imp() && EdmAppendSelectRecord(aggregate, value.Imp()->ToolkitRecord());
}

bool EdmAddSelect(SdaiAggr aggregate, const IfcAnySelect& value) {
    return value.Imp() && EdmAddSelectRecord(aggregate, value.Imp()->ToolkitRecord());
}
