// Selects: construction from values and handles, the kind query, and the facade base.
#include "binding/IfcAnySelect.h"

#include "binding/IfcAnyHandle.h"
#include "edm/EdmWrappers.h"

// The base constructor has already reset the record and pointed its path at this object; Assign
// then copies the content and gives text its own copy.
IfcAnySelect_Imp::IfcAnySelect_Imp(const IfcAnyValue_Imp& value) { IfcAnyValue_Imp::Assign(value); }

IfcAnySelect_Imp& IfcAnySelect_Imp::operator=(const IfcAnySelect_Imp& other) {
    if (&other != this)
        Assign(other);
    return *this;
}

// The value is taken whatever its state: an unset number still travels with its stored content.
IfcAnySelect_Imp::IfcAnySelect_Imp(const IfcInt& value) {
    if (const IfcInt_Imp* imp = value.Imp())
        SetWord(imp->GetTypeId(), sdaiINTEGER, imp->GetInt());
}
IfcAnySelect_Imp::IfcAnySelect_Imp(const IfcReal& value) {
    if (const IfcReal_Imp* imp = value.Imp())
        SetReal(imp->GetTypeId(), sdaiREAL, imp->GetReal());
}
// A number is stored under the real code, so afterwards the select cannot tell it from an IfcReal
// by its code.
IfcAnySelect_Imp::IfcAnySelect_Imp(const IfcNumber& value) {
    if (const IfcNumber_Imp* imp = value.Imp())
        SetReal(imp->GetTypeId(), sdaiREAL, imp->GetReal());
}
IfcAnySelect_Imp::IfcAnySelect_Imp(const IfcBoolean& value) {
    if (const IfcBoolean_Imp* imp = value.Imp())
        SetWord(imp->GetTypeId(), sdaiBOOLEAN, imp->GetCode());
}
IfcAnySelect_Imp::IfcAnySelect_Imp(const IfcLogical& value) {
    if (const IfcLogical_Imp* imp = value.Imp())
        SetWord(imp->GetTypeId(), sdaiLOGICAL, imp->GetCode());
}
IfcAnySelect_Imp::IfcAnySelect_Imp(const IfcString& value) {
    // An unset string has no text and leaves the select without value.
    if (const IfcString_Imp* imp = value.Imp(); imp && imp->GetText())
        SetString(imp->GetTypeId(), sdaiSTRING, imp->GetText());
}
// An invalid handle leaves the select unset. The handle's entity id goes into the stored type
// field, but GetTypeId asks the toolkit for an instance's entity and does not read that field.
IfcAnySelect_Imp::IfcAnySelect_Imp(const IfcAnyHandle& handle) {
    if (const IfcAnyHandle_Imp* imp = handle.Imp(); imp && imp->GetInstanceId() != 0)
        SetInstance(imp->GetEntityId(), sdaiINSTANCE, imp->GetInstanceId());
}

int32_t IfcAnySelect_Imp::IsKindOf(SdaiId typeId) const {
    // This also rejects a text code with a null pointer and an instance code with id 0, so the
    // toolkit is not asked about instance 0.
    if (IsSet() != kIfcTrue)
        return kIfcFalse;
    const int32_t code = GetCode();
    if (code == sdaiINSTANCE) {
        if (typeId == 0)
            return kIfcFalse;
        // An exact match is settled here; the kind-of test below is needed for supertypes, as when
        // an IfcWall is tested against IfcProduct.
        if (GetTypeId() == typeId)
            return kIfcTrue;
        return EdmIsKindOf(GetInstance(), typeId) ? kIfcTrue : kIfcFalse;
    }
    // The ids are looked up before comparing: 0 (not known) must not match a plain string's 0.
    if (code == sdaiBOOLEAN)
        return typeId != 0 && typeId == LookupBooleanTypeId() ? kIfcTrue : kIfcFalse;
    // The primitive code decides, not the stored type id: an integer stored with type id 57
    // matches the id of IfcInteger, and 57 itself matches only if it is that id.
    if (code == sdaiINTEGER)
        return typeId != 0 && typeId == LookupIntegerTypeId() ? kIfcTrue : kIfcFalse;
    if (code == sdaiREAL)
        return typeId != 0 && typeId == LookupRealTypeId() ? kIfcTrue : kIfcFalse;
    if (code == sdaiLOGICAL)
        return typeId != 0 && typeId == LookupLogicalTypeId() ? kIfcTrue : kIfcFalse;
    if (code == sdaiSTRING)
        return typeId == StringTypeId() ? kIfcTrue : kIfcFalse;
    if (code == sdaiBINARY)
        return typeId == BinaryTypeId() ? kIfcTrue : kIfcFalse;
    // Codes without a branch above, such as sdaiENUMERATION and sdaiREAL8, match no type id.
    return kIfcFalse;
}

IfcAnySelect& IfcAnySelect::operator=(const IfcAnySelect& other) {
    // The target keeps its implementation object, and with it the class that supplies the element
    // types for sets and lists.
    if (&other != this && imp_ && other.imp_)
        imp_->Assign(*other.imp_);
    return *this;
}

IfcAnySelect::~IfcAnySelect() {
    delete imp_;
    imp_ = nullptr;
}

bool IfcAnySelect::HasValue() const { return imp_ && imp_->IsSet() == kIfcTrue; }

SdaiId LookupAttributeDomain(const char* entityName, const char* attributeName) {
    SdaiEntity entity = EdmGetEntityDefinition(entityName);
    if (entity == 0)
        return 0;
    SdaiAttr attribute = EdmGetAttrDefinition(entity, attributeName);
    if (attribute == 0)
        return 0;
    // The attribute definition is itself read as an instance of the dictionary: its "domain"
    // attribute names the type wanted.
    return EdmGetAttrInstanceByName(attribute, "domain");
}
