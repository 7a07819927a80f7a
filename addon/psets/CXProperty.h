// The property classes of the property model: the abstract CXProperty, the six simple classes that follow
// the IFC 2x2 simple property entities, and CXPropertyComplex.
//
// Stored form of a property (after its class code, which the owner writes): the base part, which is the
// attribute set above stream version 8 and the Name text up to it, then a flags byte (bit 0 switchable,
// bit 1 read-only, bit 2 reserved); then the class part:
//   single      value record, has-value byte
//   enumerated  enumeration name, 32-bit count, that many value records, has-value byte
//   list, table, reference   has-value byte (items and rows are not stored)
//   bounded     lower record, upper record, has-value byte (has-upper and has-lower are not stored)
//   complex     32-bit member count, then per member its class code and stored form
// The version is the stream's own (CXStream::GetVersion), set by the owner of the stream.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "psets/CXAttribute.h"
#include "psets/CXPropertyValue.h"

#include <cstdint>

class CXStream;

class CXProperty {
public:
    CXProperty();
    virtual ~CXProperty() = default;
    CXProperty(const CXProperty&) = delete;
    CXProperty& operator=(const CXProperty&) = delete;

    // Reads the stored form; ExceptionCXStream when the data is short or damaged. depth counts the complex
    // properties around this one.
    virtual void Read(CXStream& stream, int32_t depth = 0);
    // Switchable properties answer their has-value flag; the others always have a value.
    virtual bool HasValue() const = 0;
    // Takes the value of a property of the same class; false (nothing changed) for another class.
    virtual bool AssignValue(const CXProperty& other) = 0;
    virtual int32_t TypeCode() const;
    virtual void Write(CXStream& stream) const;
    // A new property of the same class and content; null when memory runs out.
    virtual CXProperty* Clone() const = 0;

    CXString GetName() const;
    void SetName(const char* name);
    void SetName(const CXString& name) { SetName(name.GetText()); }
    // Copies the attribute set and the three flags.
    void CopyBaseFrom(const CXProperty& other);

    CXAttributeSet& Attributes() { return attributes_; }
    const CXAttributeSet& Attributes() const { return attributes_; }

    bool switchable = true;
    bool readOnly = false;
    bool reserved = false;

protected:
    // Reads and writes the has-value byte (bit 0).
    static bool ReadFlag(CXStream& stream);
    static void WriteFlag(CXStream& stream, bool flag);

    CXAttributeSet attributes_;
};

// Base of the six simple classes.
class CXPropertySimple : public CXProperty {};

class CXPropertySingleValue : public CXPropertySimple {
public:
    void Read(CXStream& stream, int32_t depth = 0) override;
    bool HasValue() const override;
    bool AssignValue(const CXProperty& other) override;
    int32_t TypeCode() const override;
    void Write(CXStream& stream) const override;
    CXProperty* Clone() const override;

    void SetValueText(const char* text);
    void SetValueText(const CXString& text) { SetValueText(text.GetText()); }
    void SetValueBool(bool flag);
    void SetValueLong(int32_t n);
    void SetValueReal(double x);
    // Clearing also frees the value text; the data-type name stays.
    void SetHasValue(bool flag);
    bool GetHasValue() const { return hasValue; }
    // "UNKNOWN|FALSE|TRUE" for a logical value, else empty.
    CXString GetLogicalChoices() const;

    CXPropertyValue value;
    bool hasValue = false;
};

class CXPropertyEnumValue : public CXPropertySimple {
public:
    void Read(CXStream& stream, int32_t depth = 0) override;
    bool HasValue() const override;
    bool AssignValue(const CXProperty& other) override;
    int32_t TypeCode() const override;
    void Write(CXStream& stream) const override;
    CXProperty* Clone() const override;

    // Appends a value not yet selected (IsEqual) and sets the has-value flag.
    void AddValue(const CXPropertyValue& selected);
    // Clearing also empties the selected values.
    void SetHasValue(bool flag);

    CXPagedArray<CXPropertyValue> values;
    bool hasValue = false;
    CXString enumerationName;
};

class CXPropertyListValue : public CXPropertySimple {
public:
    void Read(CXStream& stream, int32_t depth = 0) override;
    bool HasValue() const override;
    bool AssignValue(const CXProperty& other) override;
    int32_t TypeCode() const override;
    void Write(CXStream& stream) const override;
    CXProperty* Clone() const override;

    CXPagedArray<CXPropertyValue> items;
    bool hasValue = false;
};

class CXPropertyBoundedValue : public CXPropertySimple {
public:
    void Read(CXStream& stream, int32_t depth = 0) override;
    bool HasValue() const override;
    bool AssignValue(const CXProperty& other) override;
    int32_t TypeCode() const override;
    void Write(CXStream& stream) const override;
    CXProperty* Clone() const override;

    void SetLowerBound(const CXPropertyValue& bound);
    void SetUpperBound(const CXPropertyValue& bound);
    void SetDataType(const char* name); // both bounds

    CXPropertyValue lower;
    CXPropertyValue upper;
    bool hasValue = false;
    bool hasUpper = false;
    bool hasLower = false;
};

class CXPropertyTableValue : public CXPropertySimple {
public:
    void Read(CXStream& stream, int32_t depth = 0) override;
    bool HasValue() const override;
    bool AssignValue(const CXProperty& other) override;
    int32_t TypeCode() const override;
    void Write(CXStream& stream) const override;
    CXProperty* Clone() const override; // rows are not copied

    CXPagedArray<CXPropertyTableRow> rows;
    bool hasValue = false;
};

class CXPropertyReferenceValue : public CXPropertySimple {
public:
    void Read(CXStream& stream, int32_t depth = 0) override;
    bool HasValue() const override;
    bool AssignValue(const CXProperty& other) override;
    int32_t TypeCode() const override;
    void Write(CXStream& stream) const override;
    CXProperty* Clone() const override;

    bool hasValue = false;
};

// A named group of owned member properties; its attributes also hold UsageName.
class CXPropertyComplex : public CXProperty {
public:
    CXPropertyComplex();
    ~CXPropertyComplex() override;

    // A member count beyond the data left, an unknown member class or nesting deeper than
    // psets::kMaxNestingDepth throws ExceptionCXStream; members read so far are then dropped.
    void Read(CXStream& stream, int32_t depth = 0) override;
    bool HasValue() const override; // any member has a value
    bool AssignValue(const CXProperty& other) override;
    int32_t TypeCode() const override;
    void Write(CXStream& stream) const override;
    CXProperty* Clone() const override;

    void AddProperty(CXProperty* member); // takes ownership; null is ignored
    int32_t GetCount() const { return members_.GetCount(); }
    CXProperty* GetProperty(int32_t i) const;
    // As CXPropertySet::FindProperty, over the members.
    CXProperty* FindProperty(const CXString& name) const;
    void RemoveAll();

private:
    CXPagedArray<CXProperty*> members_;
};

// A new empty property of the class of a stored code; null for any other code or without memory.
CXProperty* CreatePropertyByTypeCode(int32_t code);

// Searches a list of properties by name (letter case ignored); a complex property is not compared itself
// but searched, depth first, and a hit inside it ends the search.
CXProperty* FindPropertyIn(const CXPagedArray<CXProperty*>& list, const CXString& name);

// Appends a property to an owning list; deletes it when the list cannot grow. False then.
bool AppendOwned(CXPagedArray<CXProperty*>& list, CXProperty* property);
