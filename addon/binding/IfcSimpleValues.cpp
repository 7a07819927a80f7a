// Simple values: implementations, their type-id cells, and the value classes that forward to them.
#include "binding/IfcSimpleValues.h"

#include "binding/IfcAnyValue_Imp.h"
#include "edm/EdmWrappers.h"
#include "hostlayer/HostLayer.h"

#include <cstring>
#include <new>

namespace {

// A cell holding 0 counts as empty, so a failed lookup (no database open yet) is repeated next time.
SdaiId LookupCached(SdaiId& cell, const char* typeName) {
    if (cell == 0)
        cell = EdmGetDefinedType(typeName);
    return cell;
}

SdaiId gIntegerTypeId = 0;
SdaiId gRealTypeId = 0;
SdaiId gNumberTypeId = 0;
SdaiId gBooleanTypeId = 0;
SdaiId gLogicalTypeId = 0;
SdaiId gStringTypeId = 0; // never filled: plain strings carry no type path
SdaiId gBinaryTypeId = 0;

int32_t CodeOf(const IfcAnyType_Imp& imp) {
    if (auto* b = dynamic_cast<const IfcBoolean_Imp*>(&imp))
        return b->GetCode();
    if (auto* l = dynamic_cast<const IfcLogical_Imp*>(&imp))
        return l->GetCode();
    return kIfcUnknown;
}

char* CopyText(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[size];
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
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
void IfcAnyType_Imp::CopyTypeId(const IfcAnyType_Imp& other) { typeId_ = other.typeId_; }

// ---- IfcInt_Imp ----

IfcInt_Imp::IfcInt_Imp() { typeId_ = LookupIntegerTypeId(); }
IfcInt_Imp::IfcInt_Imp(int32_t value) : set_(true), value_(value) { typeId_ = LookupIntegerTypeId(); }

void IfcInt_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    int32_t word = 0;
    if (!value.GetIntOrBoolean(&word))
        return;
    IfcAnyType_Imp::ReadFrom(value);
    SetInt(word);
}
int32_t IfcInt_Imp::IsSet() const { return set_ ? kIfcTrue : kIfcFalse; }
void IfcInt_Imp::Unset() { set_ = false; }
void IfcInt_Imp::Assign(const IfcInt_Imp& other) {
    typeId_ = other.typeId_;
    value_ = other.value_;
    set_ = other.set_;
}
void IfcInt_Imp::SetInt(int32_t value) {
    value_ = value;
    set_ = true;
}
int32_t IfcInt_Imp::Compare(const IfcInt_Imp& other) const {
    if (!set_ || !other.set_)
        return kIfcUnknown;
    return value_ == other.value_ ? kIfcTrue : kIfcFalse;
}
int32_t IfcInt_Imp::GetInt() const { return set_ ? value_ : kIfcUnsetInt; }
void IfcInt_Imp::SetRaw(int32_t value) { SetInt(value); }
void IfcInt_Imp::CopyValueOf(const IfcInt& other) {
    if (const IfcInt_Imp* imp = other.Imp()) {
        value_ = imp->value_;
        set_ = imp->set_;
    }
}

// ---- IfcReal_Imp ----

IfcReal_Imp::IfcReal_Imp() { typeId_ = LookupRealTypeId(); }
IfcReal_Imp::IfcReal_Imp(double value) : set_(true), value_(value) { typeId_ = LookupRealTypeId(); }

void IfcReal_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    double real = 0;
    if (!value.GetReal(&real))
        return;
    IfcAnyType_Imp::ReadFrom(value);
    SetReal(real);
}
int32_t IfcReal_Imp::IsSet() const { return set_ ? kIfcTrue : kIfcFalse; }
void IfcReal_Imp::Unset() { set_ = false; }
void IfcReal_Imp::Assign(const IfcReal_Imp& other) {
    typeId_ = other.typeId_;
    set_ = other.set_;
    value_ = other.value_;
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
double IfcReal_Imp::GetReal() const { return value_; }
int32_t IfcReal_Imp::Compare(const IfcReal_Imp& other) const {
    if (!set_ || !other.set_)
        return kIfcUnknown;
    return value_ == other.value_ ? kIfcTrue : kIfcFalse;
}
void IfcReal_Imp::SetRaw(double value) { SetReal(value); }
void IfcReal_Imp::CopyValueOf(const IfcReal& other) {
    if (const IfcReal_Imp* imp = other.Imp()) {
        value_ = imp->value_;
        set_ = imp->set_;
    }
}

// ---- IfcNumber_Imp ----

IfcNumber_Imp::IfcNumber_Imp() { typeId_ = LookupNumberTypeId(); }
IfcNumber_Imp::IfcNumber_Imp(double value) : real_(value), kind_(kReal) { typeId_ = LookupNumberTypeId(); }

void IfcNumber_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    double real = 0;
    if (!value.GetReal(&real))
        return;
    IfcAnyType_Imp::ReadFrom(value);
    SetReal(real);
}
int32_t IfcNumber_Imp::IsSet() const { return kind_ != kUnset ? kIfcTrue : kIfcFalse; }
void IfcNumber_Imp::Unset() { kind_ = kUnset; }
void IfcNumber_Imp::Assign(const IfcNumber_Imp& other) {
    typeId_ = other.typeId_;
    kind_ = other.kind_;
    real_ = other.real_;
    integer_ = other.integer_;
}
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
    if (kind_ == kInteger)
        result = integer_;
    return result;
}
double IfcNumber_Imp::GetReal() const {
    switch (kind_) {
    case kReal:
        return real_;
    case kInteger:
        return static_cast<double>(integer_);
    default:
        return kIfcUnsetReal;
    }
}
int32_t IfcNumber_Imp::GetInt() const { return kind_ == kInteger ? integer_ : kIfcUnsetInt; }
int32_t IfcNumber_Imp::Compare(const IfcNumber_Imp& other) const {
    if (kind_ == kUnset || other.kind_ != kind_)
        return kIfcUnknown;
    if (kind_ == kReal)
        return real_ == other.real_ ? kIfcTrue : kIfcFalse;
    return integer_ == other.integer_ ? kIfcTrue : kIfcFalse;
}
int32_t IfcNumber_Imp::IsReal() const { return kind_ == kReal ? 1 : 0; }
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
    if (const IfcNumber_Imp* imp = other.Imp()) {
        real_ = imp->real_;
        integer_ = imp->integer_;
        kind_ = imp->kind_;
    }
}

// ---- IfcBoolean_Imp ----

IfcBoolean_Imp::IfcBoolean_Imp() { typeId_ = LookupBooleanTypeId(); }
IfcBoolean_Imp::IfcBoolean_Imp(bool flag) : code_(flag ? kIfcTrue : kIfcFalse) { typeId_ = LookupBooleanTypeId(); }
IfcBoolean_Imp::IfcBoolean_Imp(int32_t code) : code_(code) { typeId_ = LookupBooleanTypeId(); }

void IfcBoolean_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    int32_t word = 0;
    if (!value.GetIntOrBoolean(&word))
        return;
    IfcAnyType_Imp::ReadFrom(value);
    SetCode(word);
}
int32_t IfcBoolean_Imp::IsSet() const { return code_ == kIfcUnknown ? kIfcFalse : kIfcTrue; }
void IfcBoolean_Imp::Unset() { code_ = kIfcUnknown; }
void IfcBoolean_Imp::Assign(const IfcBoolean_Imp& other) {
    typeId_ = other.typeId_;
    code_ = other.code_;
}
void IfcBoolean_Imp::SetCode(int32_t code) {
    code_ = (code >= kIfcFalse && code <= kIfcTrue) ? code : kIfcUnknown;
}
void IfcBoolean_Imp::SetCodeRaw(int32_t code) { code_ = code; }
void IfcBoolean_Imp::SetCodeOf(const IfcAnyType_Imp& other) { code_ = CodeOf(other); }
void IfcBoolean_Imp::SetFromIntValue(const IfcInt_Imp& other) { Assign(IfcBoolean_Imp(other.GetInt() != 0)); }
int32_t IfcBoolean_Imp::GetCode() const { return code_; }
int32_t IfcBoolean_Imp::Compare(const IfcAnyType_Imp& other) const {
    if (code_ == kIfcUnknown)
        return kIfcUnknown;
    return CodeOf(other) == code_ ? kIfcTrue : kIfcFalse;
}
void IfcBoolean_Imp::SetRaw(int32_t code) { SetCode(code); }

// ---- IfcLogical_Imp ----

IfcLogical_Imp::IfcLogical_Imp() { typeId_ = LookupLogicalTypeId(); }
IfcLogical_Imp::IfcLogical_Imp(bool flag) : code_(flag ? kIfcTrue : kIfcFalse), set_(true) {
    typeId_ = LookupLogicalTypeId();
}
IfcLogical_Imp::IfcLogical_Imp(int32_t code) : code_(code), set_(true) { typeId_ = LookupLogicalTypeId(); }
IfcLogical_Imp::IfcLogical_Imp(const IfcLogical_Imp& other) : IfcAnyType_Imp(other), code_(other.code_), set_(true) {}

void IfcLogical_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    int32_t word = 0;
    if (!value.GetIntOrBoolean(&word))
        return;
    IfcAnyType_Imp::ReadFrom(value);
    SetCode(word);
}
int32_t IfcLogical_Imp::IsSet() const { return set_ ? kIfcTrue : kIfcFalse; }
void IfcLogical_Imp::Unset() { set_ = false; }
void IfcLogical_Imp::Assign(const IfcLogical_Imp& other) {
    typeId_ = other.typeId_;
    code_ = other.code_;
    set_ = other.set_;
}
void IfcLogical_Imp::SetCode(int32_t code) {
    if (code >= kIfcFalse && code <= kIfcTrue) {
        code_ = code;
        set_ = true;
    } else {
        code_ = kIfcUnknown;
        set_ = false;
    }
}
void IfcLogical_Imp::SetCodeRaw(int32_t code) { code_ = code; }
void IfcLogical_Imp::SetCodeOf(const IfcAnyType_Imp& other) { code_ = CodeOf(other); }
void IfcLogical_Imp::SetFromIntValue(const IfcInt_Imp& other) { Assign(IfcLogical_Imp(other.GetInt() != 0)); }
int32_t IfcLogical_Imp::GetCode() const { return code_; }
int32_t IfcLogical_Imp::Compare(const IfcAnyType_Imp& other) const {
    if (!set_ || other.IsSet() != kIfcTrue)
        return kIfcUnknown;
    return CodeOf(other) == code_ ? kIfcTrue : kIfcFalse;
}
void IfcLogical_Imp::SetRaw(int32_t code) { SetCode(code); }

// ---- IfcString_Imp ----

IfcString_Imp::IfcString_Imp() { typeId_ = StringTypeId(); }
IfcString_Imp::IfcString_Imp(const char* text) {
    typeId_ = StringTypeId();
    SetText(text);
}
IfcString_Imp::IfcString_Imp(const IfcString_Imp& other) : IfcAnyType_Imp(other) { SetText(other.text_); }
IfcString_Imp& IfcString_Imp::operator=(const IfcString_Imp& other) {
    Assign(other);
    return *this;
}
IfcString_Imp::~IfcString_Imp() { delete[] text_; }

void IfcString_Imp::ReadFrom(const IfcAnyValue_Imp& value) {
    IfcString text;
    if (!value.GetString(&text))
        return;
    IfcAnyType_Imp::ReadFrom(value);
    SetText(text.GetText());
}
int32_t IfcString_Imp::IsSet() const { return text_ ? kIfcTrue : kIfcFalse; }
void IfcString_Imp::Unset() {
    delete[] text_;
    text_ = nullptr;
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
    char* copy = text ? CopyText(text) : nullptr;
    Unset();
    text_ = copy; // a failed copy leaves the value unset
}
void IfcString_Imp::AssignTextOf(const IfcString_Imp& other) { Assign(IfcString_Imp(other.text_)); }
const char* IfcString_Imp::GetText() const { return text_; }
int32_t IfcString_Imp::Compare(const IfcString_Imp& other) const {
    if (&other == this)
        return kIfcTrue;
    if (!text_ || !other.text_)
        return kIfcUnknown;
    return HostCompareTexts(text_, other.text_, true) == 0 ? kIfcTrue : kIfcFalse;
}
void IfcString_Imp::SetRaw(const char* text) { SetText(text); }
void IfcString_Imp::CopyValueOf(const IfcString& other) {
    const char* text = other.GetText();
    if (text == text_)
        return;
    Unset();
    if (text)
        SetText(text);
}

// ---- IfcInt ----

IfcInt::IfcInt() : imp_(new IfcInt_Imp()) {}
IfcInt::IfcInt(const IfcNullMarker&) : imp_(new IfcInt_Imp()) {}
IfcInt::IfcInt(const IfcInt& other) : imp_(other.imp_ ? new IfcInt_Imp(*other.imp_) : new IfcInt_Imp()) {}
IfcInt::IfcInt(IfcInt_Imp* imp) : imp_(imp) {}
IfcInt::IfcInt(int32_t value) : imp_(new IfcInt_Imp(value)) {}
IfcInt& IfcInt::operator=(const IfcInt& other) {
    if (&other != this && imp_ && other.imp_)
        imp_->Assign(*other.imp_);
    return *this;
}
IfcInt::~IfcInt() { delete imp_; }

void IfcInt::SetInt(int32_t value) {
    if (imp_)
        imp_->SetInt(value);
}
int32_t IfcInt::IsSet() const { return imp_ ? imp_->IsSet() : kIfcFalse; }
void IfcInt::Unset() {
    if (imp_)
        imp_->Unset();
}
int32_t IfcInt::GetInt() const { return imp_ ? imp_->GetInt() : 1; }
void IfcInt::SetLong(int32_t value) { SetInt(value); }
int32_t IfcInt::Compare(const IfcInt& other) const {
    if (&other == this)
        return kIfcTrue;
    if (!imp_ || !other.imp_)
        return kIfcUnknown;
    return imp_->Compare(*other.imp_);
}
IfcInt& IfcInt::operator=(int32_t value) {
    if (imp_)
        imp_->Assign(IfcInt_Imp(value));
    return *this;
}

// ---- IfcReal ----

IfcReal::IfcReal() : imp_(new IfcReal_Imp()) {}
IfcReal::IfcReal(const IfcNullMarker&) : imp_(new IfcReal_Imp()) {}
IfcReal::IfcReal(const IfcReal& other) : imp_(other.imp_ ? new IfcReal_Imp(*other.imp_) : nullptr) {}
IfcReal::IfcReal(IfcReal_Imp* imp) : imp_(imp) {}
IfcReal::IfcReal(double value) : imp_(new IfcReal_Imp(value)) {}
IfcReal& IfcReal::operator=(const IfcReal& other) {
    if (&other != this && imp_ && other.imp_)
        imp_->Assign(*other.imp_);
    return *this;
}
IfcReal::~IfcReal() { delete imp_; }

void IfcReal::SetInt(int32_t value) {
    if (imp_)
        imp_->SetInt(value);
}
void IfcReal::SetLong(int32_t value) {
    if (imp_)
        imp_->SetLong(value);
}
void IfcReal::SetReal(double value) {
    if (imp_)
        imp_->SetReal(value);
}
int32_t IfcReal::IsSet() const { return imp_ ? imp_->IsSet() : kIfcFalse; }
void IfcReal::Unset() {
    if (imp_)
        imp_->Unset();
}
double IfcReal::GetReal() const { return imp_ ? imp_->GetReal() : 0.0; }
void IfcReal::SetFromInt(const IfcInt& value) {
    if (imp_ && value.Imp())
        imp_->SetFromIntValue(*value.Imp());
}
int32_t IfcReal::Compare(const IfcReal& other) const {
    if (!imp_ || !other.imp_)
        return kIfcUnknown;
    return imp_->Compare(*other.imp_);
}
IfcReal& IfcReal::SetDouble(double value) {
    if (imp_)
        imp_->SetReal(value);
    return *this;
}
IfcReal& IfcReal::SetIntValue(int32_t value) {
    if (imp_)
        imp_->SetLong(value);
    return *this;
}

// ---- IfcNumber ----

IfcNumber::IfcNumber() : imp_(new IfcNumber_Imp()) {}
IfcNumber::IfcNumber(const IfcNullMarker&) : imp_(new IfcNumber_Imp()) {}
IfcNumber::IfcNumber(const IfcNumber& other)
    : imp_(other.imp_ ? new IfcNumber_Imp(*other.imp_) : new IfcNumber_Imp()) {}
IfcNumber::IfcNumber(IfcNumber_Imp* imp) : imp_(imp) {}
IfcNumber& IfcNumber::operator=(const IfcNumber& other) {
    if (&other != this && imp_ && other.imp_)
        imp_->Assign(*other.imp_);
    return *this;
}
IfcNumber::~IfcNumber() { delete imp_; }

void IfcNumber::SetInt(int32_t value) {
    if (imp_)
        imp_->SetInt(value);
}
void IfcNumber::SetLong(int32_t value) {
    if (imp_)
        imp_->SetLong(value);
}
void IfcNumber::SetReal(double value) {
    if (imp_)
        imp_->SetReal(value);
}
double IfcNumber::GetReal() const { return imp_ ? imp_->GetReal() : kIfcUnsetReal; }
int32_t IfcNumber::GetInt() const { return imp_ ? imp_->GetInt() : kIfcUnsetInt; }
int32_t IfcNumber::IsSet() const { return imp_ ? imp_->IsSet() : kIfcFalse; }
void IfcNumber::Unset() {
    if (imp_)
        imp_->Unset();
}
int32_t IfcNumber::IsReal() const { return imp_ ? imp_->IsReal() : 0; }
void IfcNumber::SetFromInt(const IfcInt& value) {
    if (imp_ && value.Imp())
        imp_->SetFromIntValue(*value.Imp());
}
void IfcNumber::SetFromReal(const IfcReal& value) {
    if (imp_ && value.Imp())
        imp_->SetFromRealValue(*value.Imp());
}
IfcReal IfcNumber::GetAsReal() const { return imp_ ? imp_->GetAsReal() : IfcReal(); }
IfcInt IfcNumber::GetAsInt() const { return imp_ ? imp_->GetAsInt() : IfcInt(); }
int32_t IfcNumber::Compare(const IfcNumber& other) const {
    if (!imp_ || !other.imp_)
        return kIfcUnknown;
    return imp_->Compare(*other.imp_);
}

// ---- IfcBoolean ----

IfcBoolean::IfcBoolean() : imp_(new IfcBoolean_Imp()) {}
IfcBoolean::IfcBoolean(const IfcNullMarker&) : imp_(new IfcBoolean_Imp()) {}
IfcBoolean::IfcBoolean(const IfcBoolean& other)
    : imp_(other.imp_ ? new IfcBoolean_Imp(*other.imp_) : new IfcBoolean_Imp()) {}
IfcBoolean::IfcBoolean(IfcBoolean_Imp* imp) : imp_(imp) {}
IfcBoolean::IfcBoolean(bool flag) : imp_(new IfcBoolean_Imp(flag)) {}
IfcBoolean::IfcBoolean(int32_t code) : imp_(new IfcBoolean_Imp(code)) {}
IfcBoolean& IfcBoolean::operator=(const IfcBoolean& other) {
    if (&other != this && imp_ && other.imp_)
        imp_->Assign(*other.imp_);
    return *this;
}
IfcBoolean::~IfcBoolean() { delete imp_; }

void IfcBoolean::SetCodeRaw(int32_t code) {
    if (imp_)
        imp_->SetCodeRaw(code);
}
void IfcBoolean::SetCode(int32_t code) {
    if (imp_)
        imp_->SetCode(code);
}
int32_t IfcBoolean::GetCode() const { return imp_ ? imp_->GetCode() : 0; }
int32_t IfcBoolean::IsSet() const { return imp_ ? imp_->IsSet() : kIfcFalse; }
void IfcBoolean::Unset() {
    if (imp_)
        imp_->Unset();
}
void IfcBoolean::SetCodeOf(const IfcBoolean& other) {
    if (imp_ && other.imp_)
        imp_->SetCodeOf(*other.imp_);
}
void IfcBoolean::SetFromInt(const IfcInt& value) { SetCode(value.GetInt()); }
int32_t IfcBoolean::Compare(const IfcBoolean& other) const {
    if (!imp_ || !other.imp_)
        return kIfcUnknown;
    return imp_->Compare(*other.imp_);
}

// ---- IfcLogical ----

IfcLogical::IfcLogical() : imp_(new IfcLogical_Imp()) {}
IfcLogical::IfcLogical(const IfcNullMarker&) : imp_(new IfcLogical_Imp()) {}
IfcLogical::IfcLogical(const IfcLogical& other)
    : imp_(other.imp_ ? new IfcLogical_Imp(*other.imp_) : new IfcLogical_Imp()) {}
IfcLogical::IfcLogical(IfcLogical_Imp* imp) : imp_(imp) {}
IfcLogical::IfcLogical(int32_t code) : imp_(new IfcLogical_Imp(code)) {}
IfcLogical& IfcLogical::operator=(const IfcLogical& other) {
    if (&other != this && imp_ && other.imp_)
        imp_->Assign(*other.imp_);
    return *this;
}
IfcLogical::~IfcLogical() { delete imp_; }

void IfcLogical::SetCodeRaw(int32_t code) {
    if (imp_)
        imp_->SetCodeRaw(code);
}
void IfcLogical::SetFlag(bool flag) {
    if (imp_)
        imp_->Assign(IfcLogical_Imp(flag));
}
int32_t IfcLogical::GetCode() const { return imp_ ? imp_->GetCode() : 0; }
int32_t IfcLogical::IsSet() const { return imp_ ? imp_->IsSet() : kIfcFalse; }
void IfcLogical::Unset() {
    if (imp_)
        imp_->Unset();
}
void IfcLogical::SetCodeOf(const IfcLogical& other) {
    if (imp_)
        imp_->SetCodeRaw(other.GetCode());
}
void IfcLogical::SetFromInt(const IfcInt& value) {
    if (imp_ && value.Imp())
        imp_->SetFromIntValue(*value.Imp());
}
int32_t IfcLogical::Compare(const IfcLogical& other) const {
    if (&other == this)
        return kIfcTrue;
    if (!imp_ || !other.imp_)
        return kIfcUnknown;
    return imp_->Compare(*other.imp_);
}
IfcLogical& IfcLogical::SetFromFlag(int32_t flag) {
    SetFlag(flag != 0);
    return *this;
}
void IfcLogical::SetCode(int32_t code) {
    if (imp_)
        imp_->SetCode(code);
}

// ---- IfcString ----

IfcString::IfcString() : imp_(new IfcString_Imp()) {}
IfcString::IfcString(const IfcNullMarker&) : imp_(new IfcString_Imp()) {}
IfcString::IfcString(const IfcString& other) : imp_(new IfcString_Imp(other.GetText())) {}
IfcString::IfcString(IfcString_Imp* imp) : imp_(imp) {}
IfcString::IfcString(const char* text) : imp_(new IfcString_Imp(text)) {}
IfcString& IfcString::operator=(const IfcString& other) {
    if (&other != this && imp_ && other.imp_)
        imp_->Assign(*other.imp_);
    return *this;
}
IfcString::~IfcString() {
    delete imp_;
    imp_ = nullptr;
}

void IfcString::SetText(const char* text) {
    if (imp_)
        imp_->SetText(text);
}
const char* IfcString::GetText() const { return imp_ ? imp_->GetText() : nullptr; }
int32_t IfcString::IsSet() const { return imp_ ? imp_->IsSet() : kIfcFalse; }
void IfcString::Unset() {
    if (imp_)
        imp_->Unset();
}
void IfcString::AssignTextOf(const IfcString& other) {
    if (imp_ && other.imp_)
        imp_->AssignTextOf(*other.imp_);
}
int32_t IfcString::Compare(const IfcString& other) const {
    if (&other == this)
        return kIfcTrue;
    if (!imp_ || !other.imp_)
        return kIfcUnknown;
    return imp_->Compare(*other.imp_);
}
IfcString& IfcString::Assign(const char* text) {
    if (imp_)
        imp_->SetText(text);
    return *this;
}
IfcString& IfcString::AssignString(const IfcString& other) {
    if (imp_ && &other != this)
        imp_->CopyValueOf(other);
    return *this;
}
