// Simple values of the schema binding: INTEGER, REAL, NUMBER, BOOLEAN, LOGICAL and STRING, each as an
// interface, a value class owning its implementation, and the implementation that carries the toolkit id of
// the defined type the value stands for. The value classes share the owning template IfcSimpleValue, the
// implementations with a set flag beside their content share IfcFlaggedImp.
#pragma once

#include "binding/IfcBlockPool.h"
#include "binding/IfcNullMarker.h"

#include "edmkit/Types.h"

#include <cstdint>
#include <type_traits>
#include <utility>

class IfcAnyValue_Imp;

// Three-valued answers of the binding (IFC logical codes).
inline constexpr int32_t kIfcFalse = 0;
inline constexpr int32_t kIfcUnknown = 1;
inline constexpr int32_t kIfcTrue = 2;

// Contents of values that were never set.
inline constexpr int32_t kIfcUnsetInt = 2147483647;
inline constexpr double kIfcUnsetReal = 1.7976931348623157e308;

// Toolkit type codes under which the simple values travel as plain attributes.
inline constexpr int32_t kIfcIntTypeCode = sdaiINTEGER;
inline constexpr int32_t kIfcRealTypeCode = sdaiREAL;
inline constexpr int32_t kIfcNumberTypeCode = sdaiREAL;
inline constexpr int32_t kIfcBooleanTypeCode = sdaiBOOLEAN;
inline constexpr int32_t kIfcLogicalTypeCode = sdaiLOGICAL;
inline constexpr int32_t kIfcStringTypeCode = sdaiSTRING;

// Cached toolkit ids of the plain types, looked up by name in "IFC2X2_FINAL" once per process while the
// lookup succeeds (0 counts as not yet known).
SdaiId LookupIntegerTypeId(); // "IfcInteger"
SdaiId LookupRealTypeId();    // "IfcReal"
SdaiId LookupNumberTypeId();  // "IfcReal", a cell of its own
SdaiId LookupBooleanTypeId(); // "IfcBoolean"
SdaiId LookupLogicalTypeId(); // "IfcLogical"
SdaiId StringTypeId();        // always 0: plain strings travel without type path
SdaiId BinaryTypeId();        // always 0

// ---- Implementations -----------------------------------------------------------------------------------

class IfcAnyType_Imp {
public:
    IFC_POOLED_OBJECT

    IfcAnyType_Imp() = default;
    IfcAnyType_Imp(const IfcAnyType_Imp&) = default;
    IfcAnyType_Imp& operator=(const IfcAnyType_Imp&) = default;
    virtual ~IfcAnyType_Imp() = default;

    // Takes the tagged value's type id; the derived classes also take its content when its code fits.
    virtual void ReadFrom(const IfcAnyValue_Imp& value);
    virtual void CopyTypeId(const IfcAnyType_Imp& other);
    virtual int32_t IsSet() const = 0;
    virtual void Unset() = 0;

    SdaiId GetTypeId() const { return typeId_; }
    void SetTypeId(SdaiId id) { typeId_ = id; }

protected:
    explicit IfcAnyType_Imp(SdaiId typeId) : typeId_(typeId) {}

    SdaiId typeId_ = 0;
};

// An implementation whose content sits beside a set flag: unsetting clears the flag and keeps the content.
// Self is the implementation class, Content the type of what it holds.
template <class Self, class Content>
class IfcFlaggedImp : public IfcAnyType_Imp {
public:
    IfcFlaggedImp(const IfcFlaggedImp&) = default;
    IfcFlaggedImp& operator=(const IfcFlaggedImp&) = default;

    int32_t IsSet() const override { return set_ ? kIfcTrue : kIfcFalse; }
    void Unset() override { set_ = false; }
    // Type id, content and flag.
    virtual void Assign(const Self& other) {
        typeId_ = other.typeId_;
        value_ = other.value_;
        set_ = other.set_;
    }

protected:
    IfcFlaggedImp(SdaiId typeId, Content value, bool set) : IfcAnyType_Imp(typeId), set_(set), value_(value) {}

    // Both set: 2 when the contents are equal, else 0; otherwise 1.
    int32_t CompareContent(const Self& other) const {
        if (!set_ || !other.set_)
            return kIfcUnknown;
        return value_ == other.value_ ? kIfcTrue : kIfcFalse;
    }
    // The other's content and flag; this keeps its own type id.
    void CopyContentOf(const Self* other) {
        if (other) {
            value_ = other->value_;
            set_ = other->set_;
        }
    }

    bool set_;
    Content value_;
};

class IfcInt;
class IfcReal;
class IfcNumber;
class IfcString;

class IfcInt_Imp : public IfcFlaggedImp<IfcInt_Imp, int32_t> {
public:
    IfcInt_Imp();
    explicit IfcInt_Imp(int32_t value);
    IfcInt_Imp(const IfcInt_Imp&) = default;
    IfcInt_Imp& operator=(const IfcInt_Imp&) = default;

    void ReadFrom(const IfcAnyValue_Imp& value) override;
    virtual void SetInt(int32_t value);
    virtual int32_t Compare(const IfcInt_Imp& other) const;
    virtual int32_t GetInt() const;
    virtual void SetRaw(int32_t value);

    void CopyValueOf(const IfcInt& other);
};

class IfcReal_Imp : public IfcFlaggedImp<IfcReal_Imp, double> {
public:
    IfcReal_Imp();
    explicit IfcReal_Imp(double value);
    IfcReal_Imp(const IfcReal_Imp&) = default;
    IfcReal_Imp& operator=(const IfcReal_Imp&) = default;

    void ReadFrom(const IfcAnyValue_Imp& value) override;
    virtual void SetInt(int32_t value);
    virtual void SetLong(int32_t value);
    virtual void SetReal(double value);
    virtual void SetFromIntValue(const IfcInt_Imp& other);
    virtual double GetReal() const; // the stored number, set or not
    virtual int32_t Compare(const IfcReal_Imp& other) const;
    virtual void SetRaw(double value);

    void CopyValueOf(const IfcReal& other);
};

class IfcNumber_Imp : public IfcAnyType_Imp {
public:
    enum Kind : int32_t { kReal = 0, kInteger = 1, kUnset = 2 };

    IfcNumber_Imp();
    explicit IfcNumber_Imp(double value);
    IfcNumber_Imp(const IfcNumber_Imp&) = default;
    IfcNumber_Imp& operator=(const IfcNumber_Imp&) = default;

    void ReadFrom(const IfcAnyValue_Imp& value) override;
    int32_t IsSet() const override;
    void Unset() override;
    virtual void Assign(const IfcNumber_Imp& other);
    virtual void SetInt(int32_t value);
    virtual void SetLong(int32_t value);
    virtual void SetReal(double value);
    virtual void SetFromIntValue(const IfcInt_Imp& other);
    virtual void SetFromRealValue(const IfcReal_Imp& other);
    virtual IfcReal GetAsReal() const;
    virtual IfcInt GetAsInt() const;
    virtual double GetReal() const;
    virtual int32_t GetInt() const;
    virtual int32_t Compare(const IfcNumber_Imp& other) const;
    virtual int32_t IsReal() const;
    virtual void AssignInt(const IfcInt& value);
    virtual void AssignReal(const IfcReal& value);
    virtual void SetRaw(double value);
    virtual void SetRawInt(int32_t value);

    void CopyValueOf(const IfcNumber& other);
    Kind GetKind() const { return kind_; }

protected:
    double real_ = kIfcUnsetReal;
    int32_t integer_ = 0;
    Kind kind_ = kUnset;
};

// Booleans and logicals hold the IFC logical codes 0 false, 1 unknown, 2 true. A boolean has no flag of its
// own: code 1 is both unknown and unset.
class IfcBoolean_Imp : public IfcAnyType_Imp {
public:
    IfcBoolean_Imp();
    explicit IfcBoolean_Imp(bool flag);
    explicit IfcBoolean_Imp(int32_t code);
    IfcBoolean_Imp(const IfcBoolean_Imp&) = default;
    IfcBoolean_Imp& operator=(const IfcBoolean_Imp&) = default;

    void ReadFrom(const IfcAnyValue_Imp& value) override;
    int32_t IsSet() const override;
    void Unset() override;
    virtual void Assign(const IfcBoolean_Imp& other);
    virtual void SetCode(int32_t code);
    virtual void SetCodeRaw(int32_t code);
    virtual void SetCodeOf(const IfcAnyType_Imp& other); // a boolean or logical implementation
    virtual void SetFromIntValue(const IfcInt_Imp& other);
    virtual int32_t GetCode() const;
    virtual int32_t Compare(const IfcAnyType_Imp& other) const;
    virtual void SetRaw(int32_t code);

protected:
    int32_t code_ = kIfcUnknown;
};

// The logical's content is its code.
class IfcLogical_Imp : public IfcFlaggedImp<IfcLogical_Imp, int32_t> {
public:
    IfcLogical_Imp();
    explicit IfcLogical_Imp(bool flag);
    explicit IfcLogical_Imp(int32_t code);
    // A copy is always set and keeps the code.
    IfcLogical_Imp(const IfcLogical_Imp& other);
    IfcLogical_Imp& operator=(const IfcLogical_Imp&) = default;

    void ReadFrom(const IfcAnyValue_Imp& value) override;
    virtual void SetCode(int32_t code);
    virtual void SetCodeRaw(int32_t code);
    virtual void SetCodeOf(const IfcAnyType_Imp& other);
    virtual void SetFromIntValue(const IfcInt_Imp& other);
    virtual int32_t GetCode() const;
    virtual int32_t Compare(const IfcAnyType_Imp& other) const;
    virtual void SetRaw(int32_t code);
};

class IfcString_Imp : public IfcAnyType_Imp {
public:
    IfcString_Imp();
    explicit IfcString_Imp(const char* text);
    IfcString_Imp(const IfcString_Imp& other);
    IfcString_Imp& operator=(const IfcString_Imp& other);
    ~IfcString_Imp() override;

    void ReadFrom(const IfcAnyValue_Imp& value) override;
    int32_t IsSet() const override;
    void Unset() override;
    virtual void Assign(const IfcString_Imp& other);
    virtual void SetText(const char* text);
    virtual void AssignTextOf(const IfcString_Imp& other);
    virtual const char* GetText() const;
    virtual int32_t Compare(const IfcString_Imp& other) const;
    virtual void SetRaw(const char* text);

    void CopyValueOf(const IfcString& other);

protected:
    char* text_ = nullptr;
    uint32_t textSize_ = 0; // bytes of text_'s block (the text and its terminator), handed back with it
};

// ---- Interfaces ----------------------------------------------------------------------------------------

class IIfcInt {
public:
    virtual ~IIfcInt() = default;
    virtual void SetInt(int32_t value) = 0;
    virtual int32_t IsSet() const = 0;
    virtual void Unset() = 0;
    virtual int32_t GetInt() const = 0;
};

class IIfcReal {
public:
    virtual ~IIfcReal() = default;
    virtual void SetInt(int32_t value) = 0;
    virtual void SetLong(int32_t value) = 0;
    virtual void SetReal(double value) = 0;
    virtual int32_t IsSet() const = 0;
    virtual void Unset() = 0;
    virtual double GetReal() const = 0;
};

class IIfcNumber {
public:
    virtual ~IIfcNumber() = default;
    virtual void SetInt(int32_t value) = 0;
    virtual void SetLong(int32_t value) = 0;
    virtual void SetReal(double value) = 0;
    virtual double GetReal() const = 0;
    virtual int32_t GetInt() const = 0;
    virtual int32_t IsSet() const = 0;
    virtual void Unset() = 0;
    virtual int32_t IsReal() const = 0;
};

class IIfcBool {
public:
    virtual ~IIfcBool() = default;
    virtual void SetCodeRaw(int32_t code) = 0;
    virtual void SetCode(int32_t code) = 0;
    virtual int32_t GetCode() const = 0;
    virtual int32_t IsSet() const = 0;
    virtual void Unset() = 0;
};

class IIfcLogical {
public:
    virtual ~IIfcLogical() = default;
    virtual void SetCodeRaw(int32_t code) = 0;
    virtual void SetFlag(bool flag) = 0;
    virtual int32_t GetCode() const = 0;
    virtual int32_t IsSet() const = 0;
    virtual void Unset() = 0;
};

class IIfcString {
public:
    virtual ~IIfcString() = default;
    virtual void SetText(const char* text) = 0;
    virtual const char* GetText() const = 0;
    virtual int32_t IsSet() const = 0;
    virtual void Unset() = 0;
};

// ---- The value-class template --------------------------------------------------------------------------
// Self is the value class, Interface its pure interface, ImpT its implementation. The value owns one
// implementation: copies copy it, so two values never share one. A value may hold no implementation (only when
// an adopting constructor was given none): it then answers neutral results and its setters do nothing.
//
// Self may hide two defaults of the template by members of the same name:
// - `static ImpT* CopyImp(const ImpT* source)`: the implementation of a copy; by default a copy of the source's,
//   or a new unset one when the source has none;
// - `static constexpr bool kSameObjectIsEqual`: whether Compare answers 2 for the value itself before asking
//   the implementation; false by default.
template <class Self, class Interface, class ImpT>
class IfcSimpleValue : public Interface {
public:
    IfcSimpleValue() : imp_(new ImpT()) {}
    IfcSimpleValue(const IfcNullMarker&) : imp_(new ImpT()) {}
    explicit IfcSimpleValue(ImpT* imp) : imp_(imp) {}
    IfcSimpleValue(const IfcSimpleValue& other) : imp_(Self::CopyImp(other.imp_)) {}
    // Type id and content of the other's implementation when both have one.
    IfcSimpleValue& operator=(const IfcSimpleValue& other) {
        if (&other != this && imp_ && other.imp_)
            imp_->Assign(*other.imp_);
        return *this;
    }
    ~IfcSimpleValue() override { delete imp_; }

    int32_t IsSet() const override { return imp_ ? imp_->IsSet() : kIfcFalse; }
    void Unset() override { Apply(&ImpT::Unset); }
    // An IFC logical: 2 equal, 0 different, 1 when either side is unset or has no implementation.
    virtual int32_t Compare(const Self& other) const {
        if (Self::kSameObjectIsEqual && &other == this)
            return kIfcTrue;
        if (!imp_ || !other.imp_)
            return kIfcUnknown;
        return imp_->Compare(*other.imp_);
    }

    ImpT* Imp() const { return imp_; }

protected:
    static ImpT* CopyImp(const ImpT* source) { return source ? new ImpT(*source) : new ImpT(); }
    static constexpr bool kSameObjectIsEqual = false;

    // Runs an operation of the implementation, when there is one.
    template <class Operation, class... Args>
    void Apply(Operation operation, Args&&... args) {
        if (imp_)
            (imp_->*operation)(std::forward<Args>(args)...);
    }
    // The answer of a getter of the implementation, or the neutral answer when there is none.
    template <class Getter>
    std::invoke_result_t<Getter, const ImpT&> Ask(Getter getter,
                                                   std::invoke_result_t<Getter, const ImpT&> neutral) const {
        return imp_ ? (imp_->*getter)() : neutral;
    }

    ImpT* imp_;
};

// ---- Value classes -------------------------------------------------------------------------------------

class IfcInt : public IfcSimpleValue<IfcInt, IIfcInt, IfcInt_Imp> {
public:
    using IfcSimpleValue::IfcSimpleValue;
    IfcInt() = default;
    IfcInt(int32_t value);

    void SetInt(int32_t value) override;
    int32_t GetInt() const override; // 1 without implementation
    virtual void SetLong(int32_t value);

    // Stores the integer with the plain integer's type id.
    IfcInt& operator=(int32_t value);

    static constexpr bool kSameObjectIsEqual = true;
};

class IfcReal : public IfcSimpleValue<IfcReal, IIfcReal, IfcReal_Imp> {
public:
    using IfcSimpleValue::IfcSimpleValue;
    IfcReal() = default;
    IfcReal(double value);

    void SetInt(int32_t value) override;
    void SetLong(int32_t value) override;
    void SetReal(double value) override;
    double GetReal() const override; // 0.0 without implementation
    virtual void SetFromInt(const IfcInt& value);

    IfcReal& SetDouble(double value);
    IfcReal& SetIntValue(int32_t value);

    // A copy of a value without implementation has none either.
    static IfcReal_Imp* CopyImp(const IfcReal_Imp* source) { return source ? new IfcReal_Imp(*source) : nullptr; }
};

class IfcNumber : public IfcSimpleValue<IfcNumber, IIfcNumber, IfcNumber_Imp> {
public:
    using IfcSimpleValue::IfcSimpleValue;
    IfcNumber() = default;

    void SetInt(int32_t value) override;
    void SetLong(int32_t value) override;
    void SetReal(double value) override;
    double GetReal() const override;
    int32_t GetInt() const override;
    int32_t IsReal() const override;
    virtual void SetFromInt(const IfcInt& value);
    virtual void SetFromReal(const IfcReal& value);
    virtual IfcReal GetAsReal() const;
    virtual IfcInt GetAsInt() const;
};

class IfcBoolean : public IfcSimpleValue<IfcBoolean, IIfcBool, IfcBoolean_Imp> {
public:
    using IfcSimpleValue::IfcSimpleValue;
    IfcBoolean() = default;
    IfcBoolean(bool flag);
    explicit IfcBoolean(int32_t code); // stored unchecked

    void SetCodeRaw(int32_t code) override;
    void SetCode(int32_t code) override;
    int32_t GetCode() const override;
    virtual void SetCodeOf(const IfcBoolean& other);
    virtual void SetFromInt(const IfcInt& value);
};

class IfcLogical : public IfcSimpleValue<IfcLogical, IIfcLogical, IfcLogical_Imp> {
public:
    using IfcSimpleValue::IfcSimpleValue;
    IfcLogical() = default;
    explicit IfcLogical(int32_t code); // stored unchecked, marked set

    void SetCodeRaw(int32_t code) override;
    void SetFlag(bool flag) override;
    int32_t GetCode() const override;
    virtual void SetCodeOf(const IfcLogical& other);
    virtual void SetFromInt(const IfcInt& value);

    IfcLogical& SetFromFlag(int32_t flag);
    // Same rule as the boolean's SetCode: 0, 1 and 2 set the value, any other code leaves it unset.
    void SetCode(int32_t code);

    static constexpr bool kSameObjectIsEqual = true;
};

class IfcString : public IfcSimpleValue<IfcString, IIfcString, IfcString_Imp> {
public:
    using IfcSimpleValue::IfcSimpleValue;
    IfcString() = default;
    IfcString(const char* text);

    void SetText(const char* text) override;
    const char* GetText() const override; // held, not copied; valid until the value changes or dies
    virtual void AssignTextOf(const IfcString& other);

    IfcString& Assign(const char* text);
    // Takes the other's text and set state and keeps this value's own type id (a label stays a label).
    IfcString& AssignString(const IfcString& other);

    // A copy holds the source's text only: it carries the plain string's type id 0.
    static IfcString_Imp* CopyImp(const IfcString_Imp* source) {
        return new IfcString_Imp(source ? source->GetText() : nullptr);
    }
    static constexpr bool kSameObjectIsEqual = true;
};

extern template class IfcSimpleValue<IfcInt, IIfcInt, IfcInt_Imp>;
extern template class IfcSimpleValue<IfcReal, IIfcReal, IfcReal_Imp>;
extern template class IfcSimpleValue<IfcNumber, IIfcNumber, IfcNumber_Imp>;
extern template class IfcSimpleValue<IfcBoolean, IIfcBool, IfcBoolean_Imp>;
extern template class IfcSimpleValue<IfcLogical, IIfcLogical, IfcLogical_Imp>;
extern template class IfcSimpleValue<IfcString, IIfcString, IfcString_Imp>;
