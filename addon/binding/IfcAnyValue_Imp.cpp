// The tagged value in the toolkit's select record.
#include "binding/IfcAnyValue_Imp.h"

#include "edm/EdmWrappers.h"

namespace {
// For these codes the record's value is a pointer into text_, so whoever copies the record must
// point it at its own text again.
bool IsTextCode(int32_t code) { return code == sdaiSTRING || code == sdaiBINARY || code == sdaiENUMERATION; }
} // namespace

// record_ has no initial values of its own, so Reset supplies them. During construction and
// destruction the virtual DefaultTypeId resolves to this class's version, not to an override.
IfcAnyValue_Imp::IfcAnyValue_Imp() { Reset(); }

// Delegating first gives the record a valid state. A memberwise copy would leave typePath and the
// text pointer aimed at the other object.
IfcAnyValue_Imp::IfcAnyValue_Imp(const IfcAnyValue_Imp& other) : IfcAnyValue_Imp() { Assign(other); }

IfcAnyValue_Imp& IfcAnyValue_Imp::operator=(const IfcAnyValue_Imp& other) {
    if (&other != this)
        Assign(other);
    return *this;
}

IfcAnyValue_Imp::~IfcAnyValue_Imp() { Reset(); }

SdaiId IfcAnyValue_Imp::DefaultTypeId() const { return 0; }

// A path whose one entry is 0 would name no type: the count follows the id, also on a value set before.
void IfcAnyValue_Imp::SetPathCount(SdaiId typeId) { record_.nTypes = typeId != 0 ? 1 : 0; }

void IfcAnyValue_Imp::Reset() {
    record_.nTypes = 0;
    record_.type = sdaiUNSET;
    record_.value.pointer = nullptr;
    // The path is the object's own typeId_ field, so a count of 1 makes the toolkit read exactly
    // that id. text_ is not cleared here, but the record no longer points to it.
    record_.typePath = &typeId_;
    typeId_ = DefaultTypeId();
}

void IfcAnyValue_Imp::Assign(const IfcAnyValue_Imp& other) {
    // Without this test, Reset would wipe the source before it is copied.
    if (&other == this)
        return;
    Reset();
    record_.nTypes = other.record_.nTypes;
    record_.type = other.record_.type;
    record_.value = other.record_.value;
    typeId_ = other.typeId_;
    text_ = other.text_;
    // The value copied above still holds the other object's text pointer; text codes are moved to
    // the copy in text_, so this value outlives its source.
    if (IsTextCode(record_.type))
        record_.value.stringVal = const_cast<char*>(text_.GetText());
}

void IfcAnyValue_Imp::FromToolkitRecord(const SdaiSelect& record) {
    Reset();
    record_.type = record.type;
    // Only the first entry of a longer path is kept; a count without path (or a negative one) keeps none.
    if (record.nTypes >= 1 && record.typePath) {
        record_.nTypes = 1;
        // A path of 40, 12 with count 2 becomes count 1 and type id 40. Without a usable path the
        // id stays at the default that Reset stored.
        typeId_ = record.typePath[0];
    }
    switch (record.type) {
    case sdaiINTEGER:
    case sdaiBOOLEAN:
    case sdaiLOGICAL:
        record_.value.intVal = record.value.intVal;
        break;
    case sdaiINSTANCE:
        record_.value.instVal = record.value.instVal;
        break;
    case sdaiREAL:
    case sdaiREAL8:
        record_.value.realVal = record.value.realVal;
        break;
    case sdaiSTRING:
    case sdaiBINARY:
    case sdaiENUMERATION:
        text_.Assign(record.value.stringVal);
        // The pointer is taken after the copy, so the record refers to text_ and not to the
        // toolkit's buffer, which the caller may then release.
        record_.value.stringVal = const_cast<char*>(text_.GetText());
        break;
    default:
        break; // an unknown code keeps code and count but no value
    }
}

void IfcAnyValue_Imp::SetWord(SdaiId typeId, int32_t code, int32_t word) {
    record_.type = code;
    typeId_ = typeId;
    // The members of value share storage: clearing the pointer first leaves no bytes of an
    // earlier, wider value beside the word.
    record_.value.pointer = nullptr;
    record_.value.intVal = word;
    SetPathCount(typeId);
}

void IfcAnyValue_Imp::SetReal(SdaiId typeId, int32_t code, double value) {
    record_.type = code;
    typeId_ = typeId;
    record_.value.realVal = value;
    SetPathCount(typeId);
}

void IfcAnyValue_Imp::SetInstance(SdaiId typeId, int32_t code, SdaiInstance instance) {
    record_.type = code;
    typeId_ = typeId;
    record_.value.pointer = nullptr;
    record_.value.instVal = instance;
    // An instance travels without type path.
    if (code != sdaiINSTANCE)
        SetPathCount(typeId);
}

void IfcAnyValue_Imp::SetString(SdaiId typeId, int32_t code, const char* text) {
    record_.type = code;
    typeId_ = typeId;
    text_.Assign(text);
    // The pointer must be fetched again after each Assign, since the text may then lie elsewhere.
    record_.value.stringVal = const_cast<char*>(text_.GetText());
    SetPathCount(typeId);
}

bool IfcAnyValue_Imp::GetReal(double* value) const {
    // Only sdaiREAL fits: a value that FromToolkitRecord took under sdaiREAL8 is set but is not
    // handed out here.
    if (!value || record_.type != sdaiREAL)
        return false;
    *value = record_.value.realVal;
    return true;
}

bool IfcAnyValue_Imp::GetIntOrBoolean(int32_t* value) const {
    // A logical is refused although it also sits in intVal.
    if (!value || (record_.type != sdaiINTEGER && record_.type != sdaiBOOLEAN))
        return false;
    *value = record_.value.intVal;
    return true;
}

bool IfcAnyValue_Imp::GetWord(uint32_t* word) const {
    if (!word)
        return false;
    // Instance, aggregate and the other listed codes come out as a plain 32-bit word; reals,
    // booleans, logicals and text are refused.
    switch (record_.type) {
    case sdaiINTEGER:
    case sdaiWORD:
    case sdaiINSTANCE:
    case sdaiAGGR:
    case sdaiADB:
        *word = static_cast<uint32_t>(record_.value.intVal);
        return true;
    default:
        return false;
    }
}

bool IfcAnyValue_Imp::GetString(IfcString* text) const {
    if (!text || !IsTextCode(record_.type))
        return false;
    text->Assign(record_.value.stringVal);
    return true;
}

// The code alone does not decide: null text and instance 0 count as unset, while integer 0 and a
// false boolean are set.
int32_t IfcAnyValue_Imp::IsSet() const {
    if (record_.type == sdaiUNSET)
        return kIfcFalse;
    if (IsTextCode(record_.type) && record_.value.stringVal == nullptr)
        return kIfcFalse;
    if (record_.type == sdaiINSTANCE && record_.value.instVal == 0)
        return kIfcFalse;
    return kIfcTrue;
}

SdaiId IfcAnyValue_Imp::GetTypeId() const {
    // The toolkit is asked at each call, so the answer can differ from GetStoredTypeId, which
    // returns the field as it was set.
    if (record_.type == sdaiINSTANCE)
        return record_.value.instVal ? EdmGetInstanceType(record_.value.instVal) : 0;
    return typeId_;
}

// True is 1 here, not kIfcTrue as in the tests below, so do not compare the result with kIfcTrue.
// Only the code is looked at: instance 0 also gives 1.
int32_t IfcAnyValue_Imp::IsInstance() const { return record_.type == sdaiINSTANCE ? 1 : 0; }
int32_t IfcAnyValue_Imp::IsInteger() const { return record_.type == sdaiINTEGER ? kIfcTrue : kIfcFalse; }
int32_t IfcAnyValue_Imp::IsReal() const { return record_.type == sdaiREAL ? kIfcTrue : kIfcFalse; }
int32_t IfcAnyValue_Imp::IsBoolean() const { return record_.type == sdaiBOOLEAN ? kIfcTrue : kIfcFalse; }
int32_t IfcAnyValue_Imp::IsString() const { return record_.type == sdaiSTRING ? kIfcTrue : kIfcFalse; }
int32_t IfcAnyValue_Imp::IsBinary() const { return record_.type == sdaiBINARY ? kIfcTrue : kIfcFalse; }
