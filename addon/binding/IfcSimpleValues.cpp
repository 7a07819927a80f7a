// Simple values: implementations, their type-id cells, and the value classes that forward to them.
#include "binding/IfcSimpleValues.h"

#include "binding/IfcAnyValue_Imp.h"
#include "edm/EdmWrappers.h"
#include "hostlayer/HostLayer.h"

#include <cstring>
#include <new>

// Gives six simple value types their behaviour in two layers: a value object forwards its calls
// through Apply or Ask to the implementation it owns, which holds content, state and toolkit type
// id. Plain setters change content and keep the type id, while the Assign methods take over both,
// so the choice between them decides whether a value keeps its defined type. Type ids come from
// process-wide cells filled on first use. Reading a select runs through ReadFrom, which leaves the
// value alone when the content does not fit. The instantiations here supply the template members
// that the header declares extern.
template class IfcSimpleValue<IfcInt, IIfcInt, IfcInt_Imp>;
template class IfcSimpleValue<IfcReal, IIfcReal, IfcReal_Imp>;
template class IfcSimpleValue<IfcNumber, IIfcNumber, IfcNumber_Imp>;
template class IfcSimpleValue<IfcBoolean, IIfcBool, IfcBoolean_Imp>;
template class IfcSimpleValue<IfcLogical, IIfcLogical, IfcLogical_Imp>;
template class IfcSimpleValue<IfcString, IIfcString, IfcString_Imp>;

namespace {

// A cell holding 0 counts as empty, so a failed lookup (no database open yet) is repeated next time.
SdaiId LookupCached(SdaiId& cell, const char* typeName) {
    if (cell == 0)
        cell = EdmGetDefinedType(typeName);
    return cell;
}

// An implementation takes its id from these cells when it is constructed. One built while the
// lookup still fails keeps 0 even after the cell is filled, until something replaces its type id.
SdaiId gIntegerTypeId = 0;
SdaiId gRealTypeId = 0;
SdaiId gNumberTypeId = 0;
SdaiId gBooleanTypeId = 0;
SdaiId gLogicalTypeId = 0;
SdaiId gStringTypeId = 0; // never filled: plain strings carry no type path
SdaiId gBinaryTypeId = 0;

// Booleans and logicals are sibling classes, so each needs its own cast. Other implementations
// count as unknown (1). The code is passed on as stored, so one written through a raw setter may
// lie outside 0 to 2.
int32_t CodeOf(const IfcAnyType_Imp& imp) {
    if (auto* b = dynamic_cast<const IfcBoolean_Imp*>(&imp))
        return b->GetCode();
    if (auto* l = dynamic_cast<const IfcLogical_Imp*>(&imp))
        return l->GetCode();
    return kIfcUnknown;
}

// A copy of the text in a block of the binding's pool (null when none could be had); `size` gets the
// block's size for IfcPoolFree.
char* CopyText(const char* text, uint32_t& size) {
    // The terminator is part of the block: "abc" takes 4 bytes, and the same 4 must go back to
    // IfcPoolFree. The text must not be null, which SetText checks before calling.
    size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(IfcPoolTryAllocate(bytes));
    // `size` is left untouched here, so the caller's initial 0 stays paired with the null pointer.
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, bytes);
    size = uint32_t(bytes);
    return copy;
}

// The shared reading of a tagged value: when the tagged value's code fits the getter, the implementation takes
// its type id and stores the content with its main setter; otherwise it stays as it was.
template <class Content, class ImpT, class Setter>
void ReadContent(ImpT& imp, const IfcAnyValue_Imp& value, bool (IfcAnyValue_Imp::*getter)(Content*) const,
                 Setter store) {
    Content content{};
    if (!(value.*getter)(&content))
        return;
    // The qualified name calls the base version directly. A virtual call would land in the derived
    // ReadFrom that called this helper and recurse without end.
    imp.IfcAnyType_Imp::ReadFrom(value);
    (imp.*store)(content);
}

} // namespace

SdaiId LookupIntegerTypeId() { return LookupCached(gIntegerTypeId, "IfcInteger"); }
SdaiId LookupRealTypeId() { return LookupCached(gRealTypeId, "IfcReal"); }
SdaiId LookupNumberTypeId() { return LookupCached(gNumberTypeId, "IfcReal"); }
SdaiId LookupBooleanTypeId() { return LookupCached(gBooleanTypeId, "IfcBoolean"); }
SdaiId LookupLogicalTypeId() { return LookupCached(gLogicalTypeId, "IfcLogical"); }
SdaiId StringTypeId() { return gStringTypeId; }
SdaiId BinaryTypeId() { return gBinaryTypeId; }

// ---- IfcAnyType_Imp ----

void IfcAnyType_Imp::ReadFrom(const IfcAnyValue_Imp& value) { typeId_ = value.GetTypeId(); }
// Changes only the type id; the content and the set state stay.
void IfcAnyType_Imp::CopyTypeId(const IfcAnyType_Imp& other) { typeId_ = other.typeId_; }

// ---- IfcInt_Imp ----

IfcInt_Imp::IfcInt_Imp() : IfcFlaggedImp(LookupIntegerTypeId(), kIfcUnsetInt, false) {}
// The flag is set whatever the number is. An IfcInt_Imp built from 2147483647 is therefore set,
// although GetInt answers the same number as for an unset one; only IsSet tells them apart.
IfcInt_Imp::IfcInt_Imp(int32_t value) : IfcFlaggedImp(LookupIntegerTypeId(), value, true) {}

void IfcInt_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    ReadContent(*this, value, &IfcAnyValue_Imp::GetIntOrBoolean, &IfcInt_Imp::SetInt);
}
void IfcInt_Imp::SetInt(int32_t value) {
    value_ = value;
    set_ = true;
}
int32_t IfcInt_Imp::Compare(const IfcInt_Imp& other) const { return CompareContent(other); }
// Unset clears the flag but keeps value_, so the flag has to be checked here: after SetInt(5) and
// Unset this answers 2147483647, not 5.
int32_t IfcInt_Imp::GetInt() const { return set_ ? value_ : kIfcUnsetInt; }
void IfcInt_Imp::SetRaw(int32_t value) { SetInt(value); }
// Takes content and flag but keeps this value's type id, unlike Assign. A source without
// implementation changes nothing.
void IfcInt_Imp::CopyValueOf(const IfcInt& other) { CopyContentOf(other.Imp()); }

// ---- IfcReal_Imp ----

IfcReal_Imp::IfcReal_Imp() : IfcFlaggedImp(LookupRealTypeId(), kIfcUnsetReal, false) {}
IfcReal_Imp::IfcReal_Imp(double value) : IfcFlaggedImp(LookupRealTypeId(), value, true) {}

void IfcReal_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    ReadContent(*this, value, &IfcAnyValue_Imp::GetReal, &IfcReal_Imp::SetReal);
}
void IfcReal_Imp::SetInt(int32_t value) {
    value_ = static_cast<double>(value);
    set_ = true;
}
void IfcReal_Imp::SetLong(int32_t value) { SetInt(value); }
void IfcReal_Imp::SetReal(double value) {
    value_ = value;
    set_ = true;
}
void IfcReal_Imp::SetFromIntValue(const IfcInt_Imp& other) {
    value_ = static_cast<double>(other.GetInt());
    set_ = true;
}
// No flag check, unlike the integer's GetInt: after SetReal(3.5) and Unset this still answers 3.5.
// Callers that care must ask IsSet first.
double IfcReal_Imp::GetReal() const { return value_; }
// Equality is exact, without a tolerance: a stored 0.1 + 0.2 compared with 0.3 answers 0.
int32_t IfcReal_Imp::Compare(const IfcReal_Imp& other) const { return CompareContent(other); }
void IfcReal_Imp::SetRaw(double value) { SetReal(value); }
void IfcReal_Imp::CopyValueOf(const IfcReal& other) { CopyContentOf(other.Imp()); }

// ---- IfcNumber_Imp ----

IfcNumber_Imp::IfcNumber_Imp() : IfcAnyType_Imp(LookupNumberTypeId()) {}
IfcNumber_Imp::IfcNumber_Imp(double value)
    : IfcAnyType_Imp(LookupNumberTypeId()), real_(value), kind_(kReal) {}

void IfcNumber_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    // The content arrives through SetReal, so a number read from a select has the kind kReal.
    ReadContent(*this, value, &IfcAnyValue_Imp::GetReal, &IfcNumber_Imp::SetReal);
}
int32_t IfcNumber_Imp::IsSet() const { return kind_ != kUnset ? kIfcTrue : kIfcFalse; }
// Both contents stay in place; the getters and Compare go by kind_ and so do not hand out the old
// numbers.
void IfcNumber_Imp::Unset() { kind_ = kUnset; }
void IfcNumber_Imp::Assign(const IfcNumber_Imp& other) {
    typeId_ = other.typeId_;
    kind_ = other.kind_;
    real_ = other.real_;
    integer_ = other.integer_;
}
// real_ keeps its former number. kind_ alone says which of the two fields counts, so each setter
// has to write it together with its content.
void IfcNumber_Imp::SetInt(int32_t value) {
    kind_ = kInteger;
    integer_ = value;
}
void IfcNumber_Imp::SetLong(int32_t value) { SetInt(value); }
void IfcNumber_Imp::SetReal(double value) {
    kind_ = kReal;
    real_ = value;
}
void IfcNumber_Imp::SetFromIntValue(const IfcInt_Imp& other) {
    kind_ = kInteger;
    integer_ = other.GetInt();
}
void IfcNumber_Imp::SetFromRealValue(const IfcReal_Imp& other) {
    kind_ = kReal;
    real_ = other.GetReal();
}
// The result starts unset with the plain real's type id, not this number's, and stays unset when
// this number is.
IfcReal IfcNumber_Imp::GetAsReal() const {
    IfcReal result;
    if (kind_ == kReal)
        result.SetDouble(real_);
    else if (kind_ == kInteger)
        result.SetIntValue(integer_);
    return result;
}
IfcInt IfcNumber_Imp::GetAsInt() const {
    IfcInt result;
    // A real is not converted, even a whole one: a number holding 3.0 gives an unset integer.
    if (kind_ == kInteger)
        result = integer_;
    return result;
}
double IfcNumber_Imp::GetReal() const {
    switch (kind_) {
    case kReal:
        return real_;
    case kInteger:
        // The reverse direction is open: an integer 7 is answered as 7.0, and a double holds each
        // 32-bit integer exactly.
        return static_cast<double>(integer_);
    default:
        return kIfcUnsetReal;
    }
}
// A real is not truncated; it gives the same 2147483647 as an unset number.
int32_t IfcNumber_Imp::GetInt() const { return kind_ == kInteger ? integer_ : kIfcUnsetInt; }
int32_t IfcNumber_Imp::Compare(const IfcNumber_Imp& other) const {
    // Kinds must match before contents are compared: integer 2 against real 2.0 answers 1, not 2.
    // An unset other side is caught too, since its kind differs from this one's.
    if (kind_ == kUnset || other.kind_ != kind_)
        return kIfcUnknown;
    if (kind_ == kReal)
        return real_ == other.real_ ? kIfcTrue : kIfcFalse;
    return integer_ == other.integer_ ? kIfcTrue : kIfcFalse;
}
int32_t IfcNumber_Imp::IsReal() const { return kind_ == kReal ? 1 : 0; }
// Unsetting first makes an unset source leave this number unset, rather than storing the integer's
// 2147483647 marker as content. IsSet answers 0 or 2, so it works as a plain condition. The type
// id stays.
void IfcNumber_Imp::AssignInt(const IfcInt& value) {
    Unset();
    if (value.IsSet())
        SetLong(value.GetInt());
}
void IfcNumber_Imp::AssignReal(const IfcReal& value) {
    Unset();
    if (value.IsSet())
        SetReal(value.GetReal());
}
void IfcNumber_Imp::SetRaw(double value) { SetReal(value); }
void IfcNumber_Imp::SetRawInt(int32_t value) { SetInt(value); }
void IfcNumber_Imp::CopyValueOf(const IfcNumber& other) {
    // A source without implementation leaves the old content in place. The type id is left out on
    // purpose of the copy: Assign is the method that takes it as well.
    if (const IfcNumber_Imp* imp = other.Imp()) {
        real_ = imp->real_;
        integer_ = imp->integer_;
        kind_ = imp->kind_;
    }
}

// ---- IfcBoolean_Imp ----

IfcBoolean_Imp::IfcBoolean_Imp() : IfcAnyType_Imp(LookupBooleanTypeId()) {}
// The argument's type picks the constructor: `true` is stored as code 2, whereas the integer 1
// goes to the code constructor and means unknown.
IfcBoolean_Imp::IfcBoolean_Imp(bool flag)
    : IfcAnyType_Imp(LookupBooleanTypeId()), code_(flag ? kIfcTrue : kIfcFalse) {}
IfcBoolean_Imp::IfcBoolean_Imp(int32_t code) : IfcAnyType_Imp(LookupBooleanTypeId()), code_(code) {}

void IfcBoolean_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    ReadContent(*this, value, &IfcAnyValue_Imp::GetIntOrBoolean, &IfcBoolean_Imp::SetCode);
}
// Only code 1 counts as unset, so an unchecked code such as 7 from the constructor or SetCodeRaw
// is reported as set.
int32_t IfcBoolean_Imp::IsSet() const { return code_ == kIfcUnknown ? kIfcFalse : kIfcTrue; }
void IfcBoolean_Imp::Unset() { code_ = kIfcUnknown; }
void IfcBoolean_Imp::Assign(const IfcBoolean_Imp& other) {
    typeId_ = other.typeId_;
    code_ = other.code_;
}
// The range test relies on the codes being consecutive, 0 to 2. A code of 5 becomes 1, which also
// makes the boolean unset.
void IfcBoolean_Imp::SetCode(int32_t code) {
    code_ = (code >= kIfcFalse && code <= kIfcTrue) ? code : kIfcUnknown;
}
void IfcBoolean_Imp::SetCodeRaw(int32_t code) { code_ = code; }
void IfcBoolean_Imp::SetCodeOf(const IfcAnyType_Imp& other) { code_ = CodeOf(other); }
// Any nonzero integer is true: 5 gives code 2. Assigning a temporary also puts the plain boolean's
// type id in place of this value's own.
void IfcBoolean_Imp::SetFromIntValue(const IfcInt_Imp& other) { Assign(IfcBoolean_Imp(other.GetInt() != 0)); }
int32_t IfcBoolean_Imp::GetCode() const { return code_; }
int32_t IfcBoolean_Imp::Compare(const IfcAnyType_Imp& other) const {
    if (code_ == kIfcUnknown)
        return kIfcUnknown;
    return CodeOf(other) == code_ ? kIfcTrue : kIfcFalse;
}
void IfcBoolean_Imp::SetRaw(int32_t code) { SetCode(code); }

// ---- IfcLogical_Imp ----

IfcLogical_Imp::IfcLogical_Imp() : IfcFlaggedImp(LookupLogicalTypeId(), kIfcUnknown, false) {}
IfcLogical_Imp::IfcLogical_Imp(bool flag)
    : IfcFlaggedImp(LookupLogicalTypeId(), flag ? kIfcTrue : kIfcFalse, true) {}
IfcLogical_Imp::IfcLogical_Imp(int32_t code) : IfcFlaggedImp(LookupLogicalTypeId(), code, true) {}
// Assign, by contrast, carries the source's flag over. Copying an unset logical by constructor
// gives a set one with whatever code the source still held.
IfcLogical_Imp::IfcLogical_Imp(const IfcLogical_Imp& other) : IfcFlaggedImp(other) { set_ = true; }

void IfcLogical_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    // A select holds a logical under the logical code, which the integer-like getter does not answer; the
    // select's logical kind test holds for that code alone, so without it a logical never came out of a select.
    if (value.GetCode() == sdaiLOGICAL) {
        IfcAnyType_Imp::ReadFrom(value);
        // The code is read straight from the toolkit record and goes through SetCode, so a number
        // outside 0 to 2 leaves the logical unset.
        SetCode(value.ToolkitRecord()->value.intVal);
        return;
    }
    ReadContent(*this, value, &IfcAnyValue_Imp::GetIntOrBoolean, &IfcLogical_Imp::SetCode);
}
// Unlike in a boolean, code 1 is real content here: SetCode(1) gives a logical that is set and
// unknown. Only codes outside 0 to 2 unset it.
void IfcLogical_Imp::SetCode(int32_t code) {
    if (code >= kIfcFalse && code <= kIfcTrue) {
        value_ = code;
        set_ = true;
    } else {
        value_ = kIfcUnknown;
        set_ = false;
    }
}
// Writes the code alone; the set flag stays as it was, so IsSet answers as before.
void IfcLogical_Imp::SetCodeRaw(int32_t code) { value_ = code; }
void IfcLogical_Imp::SetCodeOf(const IfcAnyType_Imp& other) { value_ = CodeOf(other); }
void IfcLogical_Imp::SetFromIntValue(const IfcInt_Imp& other) { Assign(IfcLogical_Imp(other.GetInt() != 0)); }
int32_t IfcLogical_Imp::GetCode() const { return value_; }
// Two set logicals that both hold unknown compare as equal (2), because the codes are matched as
// plain content. A boolean holding code 1 counts as unset and gives 1.
int32_t IfcLogical_Imp::Compare(const IfcAnyType_Imp& other) const {
    if (!set_ || other.IsSet() != kIfcTrue)
        return kIfcUnknown;
    return CodeOf(other) == value_ ? kIfcTrue : kIfcFalse;
}
void IfcLogical_Imp::SetRaw(int32_t code) { SetCode(code); }

// ---- IfcString_Imp ----

IfcString_Imp::IfcString_Imp() : IfcAnyType_Imp(StringTypeId()) {}
IfcString_Imp::IfcString_Imp(const char* text) : IfcAnyType_Imp(StringTypeId()) { SetText(text); }
// The base copy brings the type id, and SetText makes a separate block, so two implementations do
// not free the same text.
IfcString_Imp::IfcString_Imp(const IfcString_Imp& other) : IfcAnyType_Imp(other) { SetText(other.text_); }
IfcString_Imp& IfcString_Imp::operator=(const IfcString_Imp& other) {
    Assign(other);
    return *this;
}
IfcString_Imp::~IfcString_Imp() { Unset(); }

void IfcString_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    // The getter fills an IfcString instead of a plain content type, so ReadContent does not fit.
    // SetText copies the text before this temporary is destroyed.
    IfcString text;
    if (!value.GetString(&text))
        return;
    IfcAnyType_Imp::ReadFrom(value);
    SetText(text.GetText());
}
int32_t IfcString_Imp::IsSet() const { return text_ ? kIfcTrue : kIfcFalse; }
void IfcString_Imp::Unset() {
    // Unset strings pass null and 0 here, which IfcPoolFree has to accept. Clearing both fields
    // afterwards keeps a second Unset, or the destructor, from returning the block twice.
    IfcPoolFree(text_, textSize_);
    text_ = nullptr;
    textSize_ = 0;
}
void IfcString_Imp::Assign(const IfcString_Imp& other) {
    if (&other == this)
        return;
    typeId_ = other.typeId_;
    SetText(other.text_);
}
void IfcString_Imp::SetText(const char* text) {
    if (text == text_)
        return; // the value's own text: nothing changes
    uint32_t size = 0;
    // The copy is made before the old block is freed, because `text` may point into that block,
    // for example at text_ + 2.
    char* copy = text ? CopyText(text, size) : nullptr;
    Unset();
    text_ = copy; // a failed copy leaves the value unset
    textSize_ = size;
}
// The temporary carries the plain string's type id, and Assign takes it along with the text.
// CopyValueOf is the variant that keeps this value's own id.
void IfcString_Imp::AssignTextOf(const IfcString_Imp& other) { Assign(IfcString_Imp(other.text_)); }
const char* IfcString_Imp::GetText() const { return text_; }
int32_t IfcString_Imp::Compare(const IfcString_Imp& other) const {
    // An unset string therefore equals itself (2), while two different unset strings answer 1.
    if (&other == this)
        return kIfcTrue;
    if (!text_ || !other.text_)
        return kIfcUnknown;
    return HostCompareTexts(text_, other.text_, true) == 0 ? kIfcTrue : kIfcFalse;
}
void IfcString_Imp::SetRaw(const char* text) { SetText(text); }
void IfcString_Imp::CopyValueOf(const IfcString& other) {
    const char* text = other.GetText();
    // Equal pointers mean the same implementation's text or two unset values; nothing has to
    // change in either case.
    if (text == text_)
        return;
    // Freeing first works here because the other value's text lies in its own block. A source that
    // is unset or has no implementation leaves this string unset.
    Unset();
    if (text)
        SetText(text);
}

// ---- Value classes: what each adds to the shared template ----

IfcInt::IfcInt(int32_t value) : IfcSimpleValue(new IfcInt_Imp(value)) {}
void IfcInt::SetInt(int32_t value) { Apply(&IfcInt_Imp::SetInt, value); }
int32_t IfcInt::GetInt() const { return Ask(&IfcInt_Imp::GetInt, 1); }
void IfcInt::SetLong(int32_t value) { SetInt(value); }
// SetInt would keep the current type id; assigning a temporary resets it.
IfcInt& IfcInt::operator=(int32_t value) {
    if (imp_)
        imp_->Assign(IfcInt_Imp(value));
    return *this;
}

IfcReal::IfcReal(double value) : IfcSimpleValue(new IfcReal_Imp(value)) {}
void IfcReal::SetInt(int32_t value) { Apply(&IfcReal_Imp::SetInt, value); }
void IfcReal::SetLong(int32_t value) { Apply(&IfcReal_Imp::SetLong, value); }
void IfcReal::SetReal(double value) { Apply(&IfcReal_Imp::SetReal, value); }
double IfcReal::GetReal() const { return Ask(&IfcReal_Imp::GetReal, 0.0); }
void IfcReal::SetFromInt(const IfcInt& value) {
    if (value.Imp())
        Apply(&IfcReal_Imp::SetFromIntValue, *value.Imp());
}
IfcReal& IfcReal::SetDouble(double value) {
    Apply(&IfcReal_Imp::SetReal, value);
    return *this;
}
IfcReal& IfcReal::SetIntValue(int32_t value) {
    Apply(&IfcReal_Imp::SetLong, value);
    return *this;
}

void IfcNumber::SetInt(int32_t value) { Apply(&IfcNumber_Imp::SetInt, value); }
void IfcNumber::SetLong(int32_t value) { Apply(&IfcNumber_Imp::SetLong, value); }
void IfcNumber::SetReal(double value) { Apply(&IfcNumber_Imp::SetReal, value); }
// Without an implementation the answer is the same marker as for an unset number, whereas IfcReal
// answers 0.0 in that case.
double IfcNumber::GetReal() const { return Ask(&IfcNumber_Imp::GetReal, kIfcUnsetReal); }
int32_t IfcNumber::GetInt() const { return Ask(&IfcNumber_Imp::GetInt, kIfcUnsetInt); }
int32_t IfcNumber::IsReal() const { return Ask(&IfcNumber_Imp::IsReal, 0); }
void IfcNumber::SetFromInt(const IfcInt& value) {
    if (value.Imp())
        Apply(&IfcNumber_Imp::SetFromIntValue, *value.Imp());
}
void IfcNumber::SetFromReal(const IfcReal& value) {
    if (value.Imp())
        Apply(&IfcNumber_Imp::SetFromRealValue, *value.Imp());
}
// The conditional builds the empty IfcReal only when it is needed; as an argument of Ask it would
// be built on each call.
IfcReal IfcNumber::GetAsReal() const { return imp_ ? imp_->GetAsReal() : IfcReal(); }
IfcInt IfcNumber::GetAsInt() const { return imp_ ? imp_->GetAsInt() : IfcInt(); }

IfcBoolean::IfcBoolean(bool flag) : IfcSimpleValue(new IfcBoolean_Imp(flag)) {}
IfcBoolean::IfcBoolean(int32_t code) : IfcSimpleValue(new IfcBoolean_Imp(code)) {}
void IfcBoolean::SetCodeRaw(int32_t code) { Apply(&IfcBoolean_Imp::SetCodeRaw, code); }
void IfcBoolean::SetCode(int32_t code) { Apply(&IfcBoolean_Imp::SetCode, code); }
int32_t IfcBoolean::GetCode() const { return Ask(&IfcBoolean_Imp::GetCode, 0); }
void IfcBoolean::SetCodeOf(const IfcBoolean& other) {
    if (other.imp_)
        Apply(&IfcBoolean_Imp::SetCodeOf, *other.imp_);
}
// The integer is taken as a logical code, not as a truth value: 2 gives true, 1 unknown, and 5 or
// an unset integer's 2147483647 leaves the boolean unset. IfcLogical::SetFromInt tests for nonzero
// instead.
void IfcBoolean::SetFromInt(const IfcInt& value) { SetCode(value.GetInt()); }

IfcLogical::IfcLogical(int32_t code) : IfcSimpleValue(new IfcLogical_Imp(code)) {}
void IfcLogical::SetCodeRaw(int32_t code) { Apply(&IfcLogical_Imp::SetCodeRaw, code); }
// Replaces code, flag and type id together, so the value becomes a set plain logical; SetCode
// keeps the type id.
void IfcLogical::SetFlag(bool flag) {
    if (imp_)
        imp_->Assign(IfcLogical_Imp(flag));
}
int32_t IfcLogical::GetCode() const { return Ask(&IfcLogical_Imp::GetCode, 0); }
void IfcLogical::SetCodeOf(const IfcLogical& other) { Apply(&IfcLogical_Imp::SetCodeRaw, other.GetCode()); }
void IfcLogical::SetFromInt(const IfcInt& value) {
    if (value.Imp())
        Apply(&IfcLogical_Imp::SetFromIntValue, *value.Imp());
}
// The argument is a truth value, not a logical code: 1 is stored as code 2 (true), not as unknown.
IfcLogical& IfcLogical::SetFromFlag(int32_t flag) {
    SetFlag(flag != 0);
    return *this;
}
void IfcLogical::SetCode(int32_t code) { Apply(&IfcLogical_Imp::SetCode, code); }

IfcString::IfcString(const char* text) : IfcSimpleValue(new IfcString_Imp(text)) {}
void IfcString::SetText(const char* text) { Apply(&IfcString_Imp::SetText, text); }
const char* IfcString::GetText() const { return Ask(&IfcString_Imp::GetText, nullptr); }
void IfcString::AssignTextOf(const IfcString& other) {
    if (other.imp_)
        Apply(&IfcString_Imp::AssignTextOf, *other.imp_);
}
IfcString& IfcString::Assign(const char* text) {
    Apply(&IfcString_Imp::SetText, text);
    return *this;
}
IfcString& IfcString::AssignString(const IfcString& other) {
    // CopyValueOf receives the value object rather than its implementation, so a source without
    // one reads as null text and unsets this string.
    if (&other != this)
        Apply(&IfcString_Imp::CopyValueOf, other);
    return *this;
}
