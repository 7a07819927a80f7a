// Selects of the schema binding: a facade owning an implementation that is a tagged value (the toolkit's
// select record), with a kind test and a getter per bound alternative. The nine select types are generated
// (binding/generated/IfcSelects.h) on the bases here.
#pragma once

#include "binding/IfcAnyValue_Imp.h"
#include "binding/IfcNullMarker.h"
#include "binding/IfcSimpleValues.h"

#include <cstdint>

class IfcAnyHandle;

class IfcAnySelect_Imp : public IfcAnyValue_Imp {
public:
    IfcAnySelect_Imp() = default;
    explicit IfcAnySelect_Imp(const IfcAnyValue_Imp& value);
    IfcAnySelect_Imp(const IfcAnySelect_Imp& other) = default;
    IfcAnySelect_Imp& operator=(const IfcAnySelect_Imp& other);
    // Each takes the value with the type id it carries (Int 0, Real/Number 1, Boolean 2, Logical 3,
    // String 4 with its own copy of the text, handle 8); a value without implementation gives nothing.
    explicit IfcAnySelect_Imp(const IfcInt& value);
    explicit IfcAnySelect_Imp(const IfcReal& value);
    explicit IfcAnySelect_Imp(const IfcNumber& value);
    explicit IfcAnySelect_Imp(const IfcBoolean& value);
    explicit IfcAnySelect_Imp(const IfcLogical& value);
    explicit IfcAnySelect_Imp(const IfcString& value);
    explicit IfcAnySelect_Imp(const IfcAnyHandle& handle);

    virtual int32_t Reserved3() const { return 0; }
    // The toolkit type a new set (slot 4) or list (slot 5) of this select is created with; 0 for none.
    virtual SdaiId GetAggregateElementType() const { return 0; }
    virtual SdaiId GetValueListElementType() const { return 0; }
    virtual int32_t Reserved6() const { return 0; }
    // The toolkit definition of the select type itself; 0 for the base.
    virtual SdaiId SelectTypeId() const { return 0; }

    // An IFC logical, 2 or 0: an instance is tested with the toolkit's kind-of test, other values by their
    // primitive kind against the ids of IfcBoolean, IfcInteger, IfcReal, IfcLogical and the string type id.
    int32_t IsKindOf(SdaiId typeId) const;
};

class IfcAnySelect {
public:
    explicit IfcAnySelect(IfcAnySelect_Imp* imp) : imp_(imp) {}
    IfcAnySelect(const IfcAnySelect&) = delete;
    // Copies the other's tagged value when both sides have an implementation.
    IfcAnySelect& operator=(const IfcAnySelect& other);
    virtual ~IfcAnySelect();

    bool HasValue() const;

    IfcAnySelect_Imp* Imp() const { return imp_; }
    // For lists: true only for the select whose lists are value lists (IfcValue).
    static constexpr bool kValueList = false;

protected:
    IfcAnySelect_Imp* imp_;
};

// The domain of an attribute of an entity ("IfcGeometricSet".Elements): the element type of new sets and
// lists of a select. 0 when any step fails or no database is open; not cached.
SdaiId LookupAttributeDomain(const char* entityName, const char* attributeName);
