// Simple values of the schema binding: INTEGER, REAL, NUMBER, BOOLEAN, LOGICAL and STRING, each as an
// interface, a value class owning its implementation, and the implementation that carries the toolkit id of
// the defined type the value stands for.
#pragma once

#include "binding/IfcNullMarker.h"

#include "edmkit/Types.h"

#include <cstdint>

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
    SdaiId typeId_ = 0;
};

class IfcInt;
class IfcReal;
class IfcNumber;
class IfcString;

class IfcInt_Imp : public IfcAnyType_Imp {
public:
    IfcInt_Imp();
    explicit IfcInt_Imp(int32_t value);
    IfcInt_Imp(const IfcInt_Imp&) = default;

    void ReadFrom(const IfcAnyValue_Imp& value) override;
    int32_t IsSet() const override;
    void Unset() override;
    virtual void Assign(const IfcInt_Imp& other);
    virtual void SetInt(int32_t value);
    virtual int32_t Compare(const IfcInt_Imp& other) const;
    virtual int32_t GetInt() const;
    virtual void SetRaw(int32_t value);

    void CopyValueOf(const IfcInt& other);

protected:
    bool set_ = false;
    int32_t value_ = kIfcUnsetInt;
};

class IfcReal_Imp : public IfcAnyType_Imp {
public:
    IfcReal_Imp();
    explicit IfcReal_Imp(double value);
    IfcReal_Imp(const IfcReal_Imp&) = default;

    void ReadFrom(const IfcAnyValue_Imp& value) override;
    int32_t IsSet() const override;
    void Unset() override;
    virtual void Assign(const IfcReal_Imp& other);
    virtual void SetInt(int32_t value);
    virtual void SetLong(int32_t value);
    virtual void SetReal(double value);
    virtual void SetFromIntValue(const IfcInt_Imp& other);
    virtual double GetReal() const; // the stored number, set or not
    virtual int32_t Compare(const IfcReal_Imp& other) const;
    virtual void SetRaw(double value);

    void CopyValueOf(const IfcReal& other);

protected:
    bool set_ = false;
    double value_ = kIfcUnsetReal;
};

class IfcNumber_Imp : public IfcAnyType_Imp {
public:
    enum Kind : int32_t { kReal = 0, kInteger = 1, kUnset = 2 };

    IfcNumber_Imp();
    explicit IfcNumber_Imp(double value);
    IfcNumber_Imp(const IfcNumber_Imp&) = default;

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

class IfcLogical_Imp : public IfcAnyType_Imp {
public:
    IfcLogical_Imp();
    explicit IfcLogical_Imp(bool flag);
    explicit IfcLogical_Imp(int32_t code);
    // A copy is always set and keeps the code.
    IfcLogical_Imp(const IfcLogical_Imp& other);
    IfcLogical_Imp& operator=(const IfcLogical_Imp&) = default;

    void ReadFrom(const IfcAnyValue_Imp& value) override;
    int32_t IsSet() const override;
    void Unset() override;
    virtual void Assign(const IfcLogical_Imp& other);
    virtual void SetCode(int32_t code);
    virtual void SetCodeRaw(int32_t code);
    virtual void SetCodeOf(const IfcAnyType_Imp& other);
    virtual void SetFromIntValue(const IfcInt_Imp& other);
    virtual int32_t GetCode() const;
    virtual int32_t Compare(const IfcAnyType_Imp& other) const;
    virtual void SetRaw(int32_t code);

protected:
    int32_t code_ = kIfcUnknown;
    bool set_ = false;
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

// ---- Value classes -------------------------------------------------------------------------------------
// Each owns its implementation; copies copy it, so two values never share one. A value may hold no
// implementation (only when an adopting constructor was given none): it then answers neutral results.

class IfcInt : public IIfcInt {
public:
    IfcInt();
    IfcInt(const IfcNullMarker&);
    IfcInt(const IfcInt& other);
    explicit IfcInt(IfcInt_Imp* imp);
    IfcInt(int32_t value);
    IfcInt& operator=(const IfcInt& other);
    ~IfcInt() override;

    void SetInt(int32_t value) override;
    int32_t IsSet() const override;
    void Unset() override;
    int32_t GetInt() const override;
    virtual void SetLong(int32_t value);
    virtual int32_t Compare(const IfcInt& other) const;

    // Stores the integer with the plain integer's type id.
    IfcInt& operator=(int32_t value);

    IfcInt_Imp* Imp() const { return imp_; }

protected:
    IfcInt_Imp* imp_;
};

class IfcReal : public IIfcReal {
public:
    IfcReal();
    IfcReal(const IfcNullMarker&);
    IfcReal(const IfcReal& other);
    explicit IfcReal(IfcReal_Imp* imp);
    IfcReal(double value);
    IfcReal& operator=(const IfcReal& other); // type id, flag and value
    ~IfcReal() override;

    void SetInt(int32_t value) override;
    void SetLong(int32_t value) override;
    void SetReal(double value) override;
    int32_t IsSet() const override;
    void Unset() override;
    double GetReal() const override;
    virtual void SetFromInt(const IfcInt& value);
    virtual int32_t Compare(const IfcReal& other) const;

    IfcReal& SetDouble(double value);
    IfcReal& SetIntValue(int32_t value);

    IfcReal_Imp* Imp() const { return imp_; }

protected:
    IfcReal_Imp* imp_;
};

class IfcNumber : public IIfcNumber {
public:
    IfcNumber();
    IfcNumber(const IfcNullMarker&);
    IfcNumber(const IfcNumber& other);
    explicit IfcNumber(IfcNumber_Imp* imp);
    IfcNumber& operator=(const IfcNumber& other);
    ~IfcNumber() override;

    void SetInt(int32_t value) override;
    void SetLong(int32_t value) override;
    void SetReal(double value) override;
    double GetReal() const override;
    int32_t GetInt() const override;
    int32_t IsSet() const override;
    void Unset() override;
    int32_t IsReal() const override;
    virtual void SetFromInt(const IfcInt& value);
    virtual void SetFromReal(const IfcReal& value);
    virtual IfcReal GetAsReal() const;
    virtual IfcInt GetAsInt() const;
    virtual int32_t Compare(const IfcNumber& other) const;

    IfcNumber_Imp* Imp() const { return imp_; }

protected:
    IfcNumber_Imp* imp_;
};

class IfcBoolean : public IIfcBool {
public:
    IfcBoolean();
    IfcBoolean(const IfcNullMarker&);
    IfcBoolean(const IfcBoolean& other);
    explicit IfcBoolean(IfcBoolean_Imp* imp);
    IfcBoolean(bool flag);
    explicit IfcBoolean(int32_t code); // stored unchecked
    IfcBoolean& operator=(const IfcBoolean& other);
    ~IfcBoolean() override;

    void SetCodeRaw(int32_t code) override;
    void SetCode(int32_t code) override;
    int32_t GetCode() const override;
    int32_t IsSet() const override;
    void Unset() override;
    virtual void SetCodeOf(const IfcBoolean& other);
    virtual void SetFromInt(const IfcInt& value);
    virtual int32_t Compare(const IfcBoolean& other) const;

    IfcBoolean_Imp* Imp() const { return imp_; }

protected:
    IfcBoolean_Imp* imp_;
};

class IfcLogical : public IIfcLogical {
public:
    IfcLogical();
    IfcLogical(const IfcNullMarker&);
    IfcLogical(const IfcLogical& other);
    explicit IfcLogical(IfcLogical_Imp* imp);
    explicit IfcLogical(int32_t code); // stored unchecked, marked set
    IfcLogical& operator=(const IfcLogical& other);
    ~IfcLogical() override;

    void SetCodeRaw(int32_t code) override;
    void SetFlag(bool flag) override;
    int32_t GetCode() const override;
    int32_t IsSet() const override;
    void Unset() override;
    virtual void SetCodeOf(const IfcLogical& other);
    virtual void SetFromInt(const IfcInt& value);
    virtual int32_t Compare(const IfcLogical& other) const;

    IfcLogical& SetFromFlag(int32_t flag);
    // Same rule as the boolean's SetCode: 0, 1 and 2 set the value, any other code leaves it unset.
    void SetCode(int32_t code);

    IfcLogical_Imp* Imp() const { return imp_; }

protected:
    IfcLogical_Imp* imp_;
};

class IfcString : public IIfcString {
public:
    IfcString();
    IfcString(const IfcNullMarker&);
    IfcString(const IfcString& other); // the text only; the copy carries type id 0
    explicit IfcString(IfcString_Imp* imp);
    IfcString(const char* text);
    IfcString& operator=(const IfcString& other); // type id and text
    ~IfcString() override;

    void SetText(const char* text) override;
    const char* GetText() const override; // held, not copied; valid until the value changes or dies
    int32_t IsSet() const override;
    void Unset() override;
    virtual void AssignTextOf(const IfcString& other);
    virtual int32_t Compare(const IfcString& other) const;

    IfcString& Assign(const char* text);
    // Takes the other's text and set state and keeps this value's own type id (a label stays a label).
    IfcString& AssignString(const IfcString& other);

    IfcString_Imp* Imp() const { return imp_; }

protected:
    IfcString_Imp* imp_;
};
