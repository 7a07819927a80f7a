// The property classes: values, copies, assignment between properties and the stored forms.
#include "psets/CXProperty.h"

#include "foundation/CXStream.h"
#include "psets/PsetConstants.h"
#include "psets/StreamChecks.h"

#include <memory>
#include <new>

namespace {
// These bits are part of the stored form: Read and Write share them, so a changed value would
// misread existing data.
constexpr uint8_t kFlagSwitchable = 0x01;
constexpr uint8_t kFlagReadOnly = 0x02;
constexpr uint8_t kFlagReserved = 0x04;

// Copies the values of list into a fresh paged array (the list's own copy keeps its geometry and scratch).
void CopyValues(CXPagedArray<CXPropertyValue>& target, const CXPagedArray<CXPropertyValue>& source) {
    // The target is emptied first, so it must not be the source itself: the loop would then find
    // nothing to copy. CXPropertyEnumValue::AssignValue tests for that case before calling.
    target.Clear();
    for (int32_t i = 0; i < source.GetCount(); ++i)
        target.Push(source.At(i));
}
} // namespace

// ---- Helpers over property lists ---------------------------------------------------------------------------

CXProperty* FindPropertyIn(const CXPagedArray<CXProperty*>& list, const CXString& name) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        CXProperty* property = list.At(i);
        if (!property)
            continue;
        // A complex property is searched, never matched by its own name. In a list of a complex
        // "Size" holding "Width", followed by a simple "Width", a search for "Width" gives the
        // inner one and a search for "Size" gives null.
        if (property->TypeCode() == psets::kCodeComplex) {
            if (auto* complex = dynamic_cast<CXPropertyComplex*>(property)) {
                if (CXProperty* hit = complex->FindProperty(name))
                    return hit;
            }
        } else if (property->GetName().IsEqual(name)) {
            // The first match in list order wins, so a later property of the same name cannot be
            // reached by name. The list keeps ownership of the result.
            return property;
        }
    }
    return nullptr;
}

// Ownership passes in with the call whatever the outcome: on false the property is already deleted
// and the caller must not touch it. Null is refused, so lists filled through here hold no null
// entries.
bool AppendOwned(CXPagedArray<CXProperty*>& list, CXProperty* property) {
    if (!property)
        return false;
    const int32_t before = list.GetCount();
    list.Push(property);
    // Growth is judged by the count before and after, as the failure of Push shows in no other way
    // here.
    if (list.GetCount() != before)
        return true;
    delete property;
    return false;
}

// The counterpart of the TypeCode overrides: a complex property writes each member's TypeCode, and
// its Read passes that number here. A new property class needs a case here as well as its own
// override, or its stored form cannot be read back. An unknown code and a failed allocation both
// give null.
CXProperty* CreatePropertyByTypeCode(int32_t code) {
    switch (code) {
    case psets::kCodeSingleValue: return new (std::nothrow) CXPropertySingleValue();
    case psets::kCodeEnumValue: return new (std::nothrow) CXPropertyEnumValue();
    case psets::kCodeListValue: return new (std::nothrow) CXPropertyListValue();
    case psets::kCodeBoundedValue: return new (std::nothrow) CXPropertyBoundedValue();
    case psets::kCodeTableValue: return new (std::nothrow) CXPropertyTableValue();
    case psets::kCodeReferenceValue: return new (std::nothrow) CXPropertyReferenceValue();
    case psets::kCodeComplex: return new (std::nothrow) CXPropertyComplex();
    default: return nullptr;
    }
}

// ---- CXProperty ------------------------------------------------------------------------------------------

CXProperty::CXProperty() { propattr::BuildPropertyAttributes(attributes_); }

void CXProperty::Read(CXStream& stream, int32_t depth) {
    // Newer streams hold the whole attribute set, older ones only the name. Write makes the same
    // test, so both sides agree on the layout for any one version.
    if (stream.GetVersion() > psets::kVersionTextIds) {
        // Read into a set of its own first: when the data is damaged and the read throws,
        // attributes_ is still as it was.
        CXAttributeSet stored;
        stored.Read(stream, depth);
        attributes_.CopyValuesFrom(stored);
    } else {
        CXString name;
        stream >> name;
        // The name goes into the Name attribute that the constructor has built; the other
        // attributes keep their initial state, since an old stream says nothing about them.
        SetName(name);
    }
    const uint8_t flags = psets::ReadByte(stream);
    switchable = (flags & kFlagSwitchable) != 0;
    readOnly = (flags & kFlagReadOnly) != 0;
    reserved = (flags & kFlagReserved) != 0;
}

// CreatePropertyByTypeCode has no case for this code; the concrete classes each override it with a
// code that it knows.
int32_t CXProperty::TypeCode() const { return psets::kCodeBase; }

void CXProperty::Write(CXStream& stream) const {
    if (stream.GetVersion() > psets::kVersionTextIds)
        attributes_.Write(stream);
    else
        stream << GetName();
    // The cast matters: the | operators yield an int, and the stored form has a single byte here.
    // A new property, switchable only, gives 1; one that is also read-only gives 1 | 2 = 3.
    stream << uint8_t((switchable ? kFlagSwitchable : 0) | (readOnly ? kFlagReadOnly : 0) |
                      (reserved ? kFlagReserved : 0));
}

// Looks the name up on each call and returns a copy; a set without a Name attribute gives an empty
// string.
CXString CXProperty::GetName() const {
    const CXAttribute* name = attributes_.FindByKey(psets::kKeyName);
    return name ? name->value.ToString() : CXString();
}

// Changes an existing Name attribute only; without one the call does nothing, and no attribute is
// added.
void CXProperty::SetName(const char* name) {
    if (CXAttribute* attribute = attributes_.FindByKey(psets::kKeyName))
        attribute->SetTextC(name);
}

// Has-value flags and values belong to the derived classes, so each Clone calls this first and
// then copies its own members.
void CXProperty::CopyBaseFrom(const CXProperty& other) {
    attributes_.Assign(other.attributes_);
    switchable = other.switchable;
    readOnly = other.readOnly;
    reserved = other.reserved;
}

// Only bit 0 counts: a stored 3 reads as true, a stored 2 as false.
bool CXProperty::ReadFlag(CXStream& stream) { return (psets::ReadByte(stream) & 0x01) != 0; }

void CXProperty::WriteFlag(CXStream& stream, bool flag) { stream << uint8_t(flag ? 1 : 0); }

// ---- Single value --------------------------------------------------------------------------------------

void CXPropertySingleValue::Read(CXStream& stream, int32_t depth) {
    // The base part comes first, then the class part, in the order in which Write puts them out;
    // the stream has no field marks, so a swapped step would misread everything after it.
    CXProperty::Read(stream, depth);
    value.Read(stream);
    hasValue = ReadFlag(stream);
}

// A property that is not switchable answers true even while hasValue is false, which is why
// callers should ask this method and not the field.
bool CXPropertySingleValue::HasValue() const { return switchable ? hasValue : true; }

bool CXPropertySingleValue::AssignValue(const CXProperty& other) {
    const auto* single = dynamic_cast<const CXPropertySingleValue*>(&other);
    if (!single)
        return false;
    // A source without a value still gives true, but the value here stays. The test is HasValue
    // and not the field, so a source that is not switchable passes its value on even with its flag
    // down, and the flag here goes up.
    if (single->HasValue()) {
        value.Assign(single->value);
        hasValue = true;
    }
    return true;
}

int32_t CXPropertySingleValue::TypeCode() const { return psets::kCodeSingleValue; }

void CXPropertySingleValue::Write(CXStream& stream) const {
    CXProperty::Write(stream);
    value.Write(stream);
    WriteFlag(stream, hasValue);
}

CXProperty* CXPropertySingleValue::Clone() const {
    auto* copy = new (std::nothrow) CXPropertySingleValue();
    if (copy) {
        copy->CopyBaseFrom(*this);
        copy->value.Assign(value);
        copy->hasValue = hasValue;
    }
    return copy;
}

// Like the other typed setters, raises the flag along with the value; otherwise a switchable
// property would go on reporting no value.
void CXPropertySingleValue::SetValueText(const char* text) {
    value.SetText(text);
    hasValue = true;
}

void CXPropertySingleValue::SetValueBool(bool flag) {
    value.SetBool(flag);
    hasValue = true;
}

void CXPropertySingleValue::SetValueLong(int32_t n) {
    value.SetLong(n);
    hasValue = true;
}

void CXPropertySingleValue::SetValueReal(double x) {
    value.SetReal(x);
    hasValue = true;
}

// Raising the flag leaves the value alone. Lowering it on a property that is not switchable drops
// the text, yet HasValue still answers true.
void CXPropertySingleValue::SetHasValue(bool flag) {
    hasValue = flag;
    if (!flag)
        value.FreeText();
}

CXString CXPropertySingleValue::GetLogicalChoices() const {
    // The order follows the text codes of a logical value, 1 UNKNOWN, 2 FALSE and 3 TRUE, so the
    // position of a choice, counted from 1, is its code.
    return value.GetDataType().IsEqual("IfcLogical") ? CXString("UNKNOWN|FALSE|TRUE") : CXString();
}

// ---- Enumerated value ----------------------------------------------------------------------------------

void CXPropertyEnumValue::Read(CXStream& stream, int32_t depth) {
    CXProperty::Read(stream, depth);
    stream >> enumerationName;
    // The count is read against the smallest size of a stored value, so that a damaged count is
    // caught before the loop starts.
    const int32_t count = psets::ReadCount(stream, psets::kMinStoredValueBytes);
    // Collected aside and copied over only after the flag has been read: if a record throws,
    // values still holds the earlier selection, though the base part and enumerationName have
    // already changed.
    CXPagedArray<CXPropertyValue> read;
    for (int32_t i = 0; i < count; ++i) {
        CXPropertyValue selected;
        selected.Read(stream);
        read.Push(selected);
    }
    hasValue = ReadFlag(stream);
    CopyValues(values, read);
}

bool CXPropertyEnumValue::HasValue() const { return switchable ? hasValue : true; }

// Replaces the whole selection and does not merge it. The enumerationName here stays, even when
// the source names another enumeration.
bool CXPropertyEnumValue::AssignValue(const CXProperty& other) {
    const auto* enumerated = dynamic_cast<const CXPropertyEnumValue*>(&other);
    if (!enumerated)
        return false;
    if (enumerated->HasValue()) {
        // Assigning a property to itself has to skip the copy, because CopyValues empties its
        // target first.
        if (enumerated != this)
            CopyValues(values, enumerated->values);
        hasValue = true;
    }
    return true;
}

int32_t CXPropertyEnumValue::TypeCode() const { return psets::kCodeEnumValue; }

void CXPropertyEnumValue::Write(CXStream& stream) const {
    CXProperty::Write(stream);
    stream << enumerationName << int32_t(values.GetCount());
    for (int32_t i = 0; i < values.GetCount(); ++i)
        values.At(i).Write(stream);
    WriteFlag(stream, hasValue);
}

CXProperty* CXPropertyEnumValue::Clone() const {
    auto* copy = new (std::nothrow) CXPropertyEnumValue();
    if (copy) {
        copy->CopyBaseFrom(*this);
        CopyValues(copy->values, values);
        copy->hasValue = hasValue;
        copy->enumerationName = enumerationName;
    }
    return copy;
}

void CXPropertyEnumValue::AddValue(const CXPropertyValue& selected) {
    for (int32_t i = 0; i < values.GetCount(); ++i) {
        // A value already selected ends the call at once, with list and flag as they were; this
        // keeps the selection free of duplicates.
        if (values.At(i).IsEqual(selected))
            return;
    }
    values.Push(selected);
    hasValue = true;
}

void CXPropertyEnumValue::SetHasValue(bool flag) {
    hasValue = flag;
    // Only the selection goes; enumerationName stays, so values can be picked again later.
    if (!flag)
        values.Clear();
}

// ---- List, table and reference values: only the has-value flag is stored --------------------------------

void CXPropertyListValue::Read(CXStream& stream, int32_t depth) {
    CXProperty::Read(stream, depth);
    hasValue = ReadFlag(stream);
}

bool CXPropertyListValue::HasValue() const { return switchable ? hasValue : true; }

bool CXPropertyListValue::AssignValue(const CXProperty& other) {
    return dynamic_cast<const CXPropertyListValue*>(&other) != nullptr;
}

int32_t CXPropertyListValue::TypeCode() const { return psets::kCodeListValue; }

void CXPropertyListValue::Write(CXStream& stream) const {
    CXProperty::Write(stream);
    WriteFlag(stream, hasValue);
}

CXProperty* CXPropertyListValue::Clone() const {
    auto* copy = new (std::nothrow) CXPropertyListValue();
    if (copy) {
        copy->CopyBaseFrom(*this);
        // The items are copied although the stored form leaves them out, so a clone keeps what
        // writing and reading back would lose.
        CopyValues(copy->items, items);
        copy->hasValue = hasValue;
    }
    return copy;
}

void CXPropertyTableValue::Read(CXStream& stream, int32_t depth) {
    CXProperty::Read(stream, depth);
    hasValue = ReadFlag(stream);
}

bool CXPropertyTableValue::HasValue() const { return switchable ? hasValue : true; }

bool CXPropertyTableValue::AssignValue(const CXProperty& other) {
    return dynamic_cast<const CXPropertyTableValue*>(&other) != nullptr;
}

int32_t CXPropertyTableValue::TypeCode() const { return psets::kCodeTableValue; }

void CXPropertyTableValue::Write(CXStream& stream) const {
    CXProperty::Write(stream);
    WriteFlag(stream, hasValue);
}

CXProperty* CXPropertyTableValue::Clone() const {
    auto* copy = new (std::nothrow) CXPropertyTableValue();
    if (copy) {
        copy->CopyBaseFrom(*this);
        copy->hasValue = hasValue;
    }
    return copy;
}

void CXPropertyReferenceValue::Read(CXStream& stream, int32_t depth) {
    CXProperty::Read(stream, depth);
    hasValue = ReadFlag(stream);
}

bool CXPropertyReferenceValue::HasValue() const { return switchable ? hasValue : true; }

bool CXPropertyReferenceValue::AssignValue(const CXProperty& other) {
    return dynamic_cast<const CXPropertyReferenceValue*>(&other) != nullptr;
}

int32_t CXPropertyReferenceValue::TypeCode() const { return psets::kCodeReferenceValue; }

void CXPropertyReferenceValue::Write(CXStream& stream) const {
    CXProperty::Write(stream);
    WriteFlag(stream, hasValue);
}

CXProperty* CXPropertyReferenceValue::Clone() const {
    auto* copy = new (std::nothrow) CXPropertyReferenceValue();
    if (copy) {
        copy->CopyBaseFrom(*this);
        copy->hasValue = hasValue;
    }
    return copy;
}

// ---- Bounded value -------------------------------------------------------------------------------------

void CXPropertyBoundedValue::Read(CXStream& stream, int32_t depth) {
    CXProperty::Read(stream, depth);
    lower.Read(stream);
    upper.Read(stream);
    hasValue = ReadFlag(stream);
    // The stored form has no place for these two, so they are reset and not left over from earlier
    // content. After a read hasValue can be true with both of them false, even if the records hold
    // bounds.
    hasUpper = false;
    hasLower = false;
}

bool CXPropertyBoundedValue::HasValue() const { return switchable ? hasValue : true; }

bool CXPropertyBoundedValue::AssignValue(const CXProperty& other) {
    const auto* bounded = dynamic_cast<const CXPropertyBoundedValue*>(&other);
    if (!bounded)
        return false;
    if (bounded->HasValue()) {
        lower.Assign(bounded->lower);
        upper.Assign(bounded->upper);
        hasValue = true;
    }
    return true;
}

int32_t CXPropertyBoundedValue::TypeCode() const { return psets::kCodeBoundedValue; }

void CXPropertyBoundedValue::Write(CXStream& stream) const {
    CXProperty::Write(stream);
    lower.Write(stream);
    upper.Write(stream);
    WriteFlag(stream, hasValue);
}

CXProperty* CXPropertyBoundedValue::Clone() const {
    auto* copy = new (std::nothrow) CXPropertyBoundedValue();
    if (copy) {
        copy->CopyBaseFrom(*this);
        copy->lower.Assign(lower);
        copy->upper.Assign(upper);
        copy->hasValue = hasValue;
        // Copied in memory, unlike in the stored form, so a clone still knows which of the bounds
        // were set.
        copy->hasUpper = hasUpper;
        copy->hasLower = hasLower;
    }
    return copy;
}

// One bound is enough to give the property a value; hasLower and hasUpper tell which side was set.
void CXPropertyBoundedValue::SetLowerBound(const CXPropertyValue& bound) {
    lower.Assign(bound);
    hasValue = true;
    hasLower = true;
}

void CXPropertyBoundedValue::SetUpperBound(const CXPropertyValue& bound) {
    upper.Assign(bound);
    hasValue = true;
    hasUpper = true;
}

// Both sides get the same type name, and the three flags stay as they are: naming a type does not
// count as giving a value.
void CXPropertyBoundedValue::SetDataType(const char* name) {
    lower.SetDataType(name);
    upper.SetDataType(name);
}

// ---- Complex property ----------------------------------------------------------------------------------

CXPropertyComplex::CXPropertyComplex() { propattr::BuildComplexPropertyAttributes(attributes_); }

CXPropertyComplex::~CXPropertyComplex() { RemoveAll(); }

// Clearing an array of raw pointers would not free what they point to, so the members are deleted
// first. Pointers obtained from GetProperty or FindProperty are dead after this.
void CXPropertyComplex::RemoveAll() {
    for (int32_t i = 0; i < members_.GetCount(); ++i)
        delete members_.At(i);
    members_.Clear();
}

void CXPropertyComplex::Read(CXStream& stream, int32_t depth) {
    // Tested before anything is read, so damaged or endlessly nested data cannot exhaust the call
    // stack. The outermost property has depth 0, so depths 0 to kMaxNestingDepth - 1 are accepted.
    if (depth >= psets::kMaxNestingDepth)
        throw ExceptionCXStream(ExceptionCXStream::kType);
    CXProperty::Read(stream, depth);
    const int32_t count = psets::ReadCount(stream, psets::kMinStoredPropertyBytes);
    CXPagedArray<CXProperty*> read;
    try {
        for (int32_t i = 0; i < count; ++i) {
            // Held by the smart pointer while its content is read, so an exception from Read below
            // frees this member; the ones finished earlier are freed in the catch block.
            std::unique_ptr<CXProperty> member(CreatePropertyByTypeCode(psets::ReadInt32(stream)));
            if (!member)
                throw ExceptionCXStream(ExceptionCXStream::kType);
            member->Read(stream, depth + 1);
            // The release hands ownership to AppendOwned, which deletes the member itself on
            // failure; the catch block then finds only members that were really appended and
            // deletes none twice.
            if (!AppendOwned(read, member.release()))
                throw ExceptionCXStream(ExceptionCXStream::kAllocation);
        }
    } catch (...) {
        for (int32_t i = 0; i < read.GetCount(); ++i)
            delete read.At(i);
        throw;
    }
    // Reached only when every member was read in full. The pointers move to members_, behind any
    // members already there, and the local array goes without deleting them.
    for (int32_t i = 0; i < read.GetCount(); ++i)
        AddProperty(read.At(i));
}

// Asks the members only; the complex property's own switchable flag plays no part. Without members
// the answer is false.
bool CXPropertyComplex::HasValue() const {
    for (int32_t i = 0; i < members_.GetCount(); ++i) {
        if (members_.At(i) && members_.At(i)->HasValue())
            return true;
    }
    return false;
}

bool CXPropertyComplex::AssignValue(const CXProperty& other) {
    const auto* complex = dynamic_cast<const CXPropertyComplex*>(&other);
    if (!complex)
        return false;
    if (complex == this)
        return true;
    for (int32_t i = 0; i < complex->GetCount(); ++i) {
        const CXProperty* member = complex->GetProperty(i);
        if (!member)
            continue;
        if (member->TypeCode() == psets::kCodeComplex) {
            // The inner group is spread over this whole property, not over a group of the same
            // name. A source "Width" inside a group "Frame" thus reaches a "Width" at any level
            // here, so the nesting of the two sides need not match.
            AssignValue(*member);
        } else if (CXProperty* target = FindProperty(member->GetName())) {
            // The result is not looked at: a target of the same name but another class refuses and
            // keeps its value, and the loop goes on. Source members with no namesake here are
            // passed over.
            target->AssignValue(*member);
        }
    }
    return true;
}

int32_t CXPropertyComplex::TypeCode() const { return psets::kCodeComplex; }

void CXPropertyComplex::Write(CXStream& stream) const {
    CXProperty::Write(stream);
    stream << int32_t(members_.GetCount());
    for (int32_t i = 0; i < members_.GetCount(); ++i) {
        const CXProperty* member = members_.At(i);
        // The code has to come before the member, since Read must know which class to create
        // before it can read the content.
        stream << member->TypeCode();
        member->Write(stream);
    }
}

// A deep copy: each member is cloned through its own class, nested groups included, so the two
// share no members.
CXProperty* CXPropertyComplex::Clone() const {
    auto* copy = new (std::nothrow) CXPropertyComplex();
    if (!copy)
        return nullptr;
    copy->CopyBaseFrom(*this);
    for (int32_t i = 0; i < members_.GetCount(); ++i)
        copy->AddProperty(members_.At(i)->Clone());
    return copy;
}

// The result of AppendOwned is not passed on: if the list could not grow, the member is already
// deleted when this returns. GetCount before and after shows whether it was taken.
void CXPropertyComplex::AddProperty(CXProperty* member) { AppendOwned(members_, member); }

// The member stays owned by this property, so the caller must not delete it.
CXProperty* CXPropertyComplex::GetProperty(int32_t i) const {
    return i >= 0 && i < members_.GetCount() ? members_.At(i) : nullptr;
}

CXProperty* CXPropertyComplex::FindProperty(const CXString& name) const { return FindPropertyIn(members_, name); }
