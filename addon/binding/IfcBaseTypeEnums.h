// Enumeration values of the schema binding: a facade owning an implementation that holds a set flag and the
// index of the chosen literal, and for each enumeration type a static, null-terminated table of its
// literals in schema order. The types themselves are generated from the schema (binding/generated/IfcEnums.h).
#pragma once

#include "binding/IfcBlockPool.h"
#include "binding/IfcNullMarker.h"

#include <cstdint>

class IfcBaseTypeEnums_Imp {
public:
    IFC_POOLED_OBJECT

    IfcBaseTypeEnums_Imp() = default;
    explicit IfcBaseTypeEnums_Imp(int32_t index) : set_(true), value_(index) {}
    IfcBaseTypeEnums_Imp(const IfcBaseTypeEnums_Imp&) = default;
    IfcBaseTypeEnums_Imp& operator=(const IfcBaseTypeEnums_Imp&) = default;
    virtual ~IfcBaseTypeEnums_Imp() = default;

    // Sets the value to the literal that matches the text exactly (letter case counts); no match, or a null
    // text, leaves the value as it was. The base has no literals and does nothing.
    virtual void Parse(const char* text);

    bool IsSet() const { return set_; }
    void SetValue(int32_t index) {
        set_ = true;
        value_ = index;
    }
    void Unset() { set_ = false; }
    int32_t GetRawValue() const { return value_; }

protected:
    // The shared work of the generated implementations, over one literal table.
    void ParseIn(const char* const* literals, const char* text);
    const char* TextIn(const char* const* literals) const;
    int32_t ValueIn(int32_t literalCount) const;
    int32_t CompareWith(const IfcBaseTypeEnums_Imp& other) const;

    bool set_ = false;
    int32_t value_ = 0;
};

class IfcBaseTypeEnums {
public:
    IfcBaseTypeEnums(const IfcBaseTypeEnums&) = delete;
    IfcBaseTypeEnums& operator=(const IfcBaseTypeEnums&) = delete;
    virtual ~IfcBaseTypeEnums();

    virtual const char* ToText() const = 0; // the static literal, or null
    virtual bool IsSet() const;
    virtual void Unset();
    virtual IfcBaseTypeEnums_Imp* CloneImp() const = 0; // owned by the caller

    void SetValue(int32_t index);
    void SetFromText(const char* text);

    IfcBaseTypeEnums_Imp* Imp() const { return imp_; }

protected:
    explicit IfcBaseTypeEnums(IfcBaseTypeEnums_Imp* imp) : imp_(imp) {}
    void ReplaceImp(IfcBaseTypeEnums_Imp* imp);

    IfcBaseTypeEnums_Imp* imp_;
};

// The implementation of one enumeration type E_Imp; Derived provides `static const char* const kLiterals[]`
// (null-terminated) and `static constexpr int32_t kLiteralCount`.
template <class Derived>
class IfcEnumerationImp : public IfcBaseTypeEnums_Imp {
public:
    IfcEnumerationImp() = default;
    explicit IfcEnumerationImp(int32_t index) : IfcBaseTypeEnums_Imp(index) {}

    void Parse(const char* text) override { ParseIn(Derived::kLiterals, text); }
    const char* ToText() const { return TextIn(Derived::kLiterals); }
    int32_t GetValue() const { return ValueIn(Derived::kLiteralCount); }
    int32_t Compare(const Derived& other) const { return CompareWith(other); }
};

// The facade of one enumeration type E over its implementation ImpT.
template <class E, class ImpT>
class IfcEnumeration : public IfcBaseTypeEnums {
public:
    IfcEnumeration() : IfcBaseTypeEnums(new ImpT()) {}
    IfcEnumeration(const IfcNullMarker&) : IfcBaseTypeEnums(new ImpT()) {}
    explicit IfcEnumeration(int32_t index) : IfcBaseTypeEnums(new ImpT(index)) {}
    IfcEnumeration(const IfcEnumeration& other) : IfcBaseTypeEnums(other.CloneImp()) {}

    E& operator=(const IfcEnumeration& other) {
        if (&other != this)
            ReplaceImp(other.CloneImp());
        return static_cast<E&>(*this);
    }
    E& operator=(const IfcNullMarker&) {
        Unset();
        return static_cast<E&>(*this);
    }

    const char* ToText() const override { return imp_ ? static_cast<const ImpT*>(imp_)->ToText() : nullptr; }
    IfcBaseTypeEnums_Imp* CloneImp() const override {
        return imp_ ? new ImpT(*static_cast<const ImpT*>(imp_)) : new ImpT();
    }
    // The index when set, otherwise that of the type's last literal.
    int32_t GetValue() const { return imp_ ? static_cast<const ImpT*>(imp_)->GetValue() : ImpT::kLiteralCount - 1; }
    // An IFC logical: 2 equal, 0 different, 1 when either side is unset.
    int32_t Compare(const E& other) const;

    static constexpr int32_t LiteralCount() { return ImpT::kLiteralCount; }
    static const char* const* Literals() { return ImpT::kLiterals; }
};

template <class E, class ImpT>
int32_t IfcEnumeration<E, ImpT>::Compare(const E& other) const {
    if (!imp_)
        return 1;
    if (&other == this)
        return imp_->IsSet() ? 2 : 1;
    if (!other.imp_)
        return 1;
    return static_cast<const ImpT*>(imp_)->Compare(*static_cast<const ImpT*>(other.imp_));
}
