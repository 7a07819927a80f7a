// The listing-database records: the entries of the host's listing databases as the exchange keeps them, the
// fetchers of one element's assignments, and the value objects that read a named value back from an
// IfcPropertySingleValue.
//
// Texts are fixed-size, zero-terminated buffers; every copy cuts at the buffer size minus one. Equality of
// records compares texts through the host's case-insensitive comparison.
#pragma once

#include "binding/IfcSimpleValues.h"
#include "binding/generated/entities/IfcComplexProperty.h"
#include "binding/generated/entities/IfcPropertySingleValue.h"
#include "hostkit/HostApi.h"
#include "hostkit/Listing.h"

#include <cstddef>
#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;
struct ElemFieldRow;

namespace listing {

inline constexpr size_t kSetNameSize = 128;
inline constexpr size_t kCodeSize = 32;
inline constexpr size_t kNameSize = 128;
inline constexpr size_t kDatabaseNameLength = 32;   // characters taken from the host's database record
inline constexpr int32_t kResultBadReference = int32_t(0x8106012E); // an assignment of an unknown reference kind

// Copies text into a fixed buffer, cut and terminated.
void CopyText(char* field, size_t size, const char* text);
// The host's case-insensitive comparison: true when both texts are equal.
bool SameText(const char* a, const char* b);

} // namespace listing

struct CXListElem {
    virtual ~CXListElem() = default;
    int32_t databaseId = 0;
    int32_t reserved = 0;
    char setName[listing::kSetNameSize] = {};
    char code[listing::kCodeSize] = {};
};

struct CXListElemKey : CXListElem {
    char name[listing::kNameSize] = {};
    // The name of the host item of this record's database id and code (kind 1 key, 2 unit); false, with the
    // name empty, when the host reports an error.
    bool LookUpName(int32_t kind);
};
struct CXListElemUnit : CXListElemKey {};

struct CXListElemComponent : CXListElemKey {
    char keyCode[listing::kCodeSize] = {};
    char unitCode[listing::kCodeSize] = {};
    double quantity = 0.0;
    int16_t unitRef = 0;
};

// A descriptor or property: the long text is a host handle owned by the record (null when it has none).
struct CXListElemDescriptor : CXListElem {
    CXListElemDescriptor() = default;
    CXListElemDescriptor(const CXListElemDescriptor& other);
    CXListElemDescriptor& operator=(const CXListElemDescriptor& other);
    ~CXListElemDescriptor() override;
    char keyCode[listing::kCodeSize] = {};
    hostkit::HostHandle longText = nullptr;
    const char* LongText() const { return longText && *longText ? *longText : ""; }
    void SetLongText(const char* text);
};
struct CXListElemProperty : CXListElemDescriptor {};

struct CXListDBase {
    virtual ~CXListDBase() = default;
    int32_t databaseId = 0;
    char name[listing::kNameSize] = {};
};

// The records bound to the complex property written for (or read from) the IFC model.
struct CXQVDBase : CXListDBase {
    IfcComplexProperty_Hnd complex;
    // Clears id and name; takes the name of the host database of that id; false for an unknown id.
    bool LoadFromHost(int32_t id);
};
struct CXQVKey : CXListElemKey {
    IfcComplexProperty_Hnd complex;
};
struct CXQVComp : CXListElemComponent {
    IfcComplexProperty_Hnd complex;
};
struct CXQVDesc : CXListElemDescriptor {
    IfcComplexProperty_Hnd complex;
};
struct CXQVProp : CXListElemProperty {
    IfcComplexProperty_Hnd complex;
};

namespace listing {
bool Equal(const CXListDBase& a, const CXListDBase& b);
bool Equal(const CXListElemKey& a, const CXListElemKey& b);             // set name, code, name
bool Equal(const CXListElemComponent& a, const CXListElemComponent& b); // set name, code, name, key code
bool Equal(const CXListElemDescriptor& a, const CXListElemDescriptor& b); // set name, code, key code
} // namespace listing

// One element's components, descriptors or properties, fetched from the host at construction.
class CXAPI_ElementAssignments {
public:
    enum class Kind { Components, Descriptors, Properties };
    CXAPI_ElementAssignments(Kind kind, const ElemTable& table, RecordIndex record);
    ~CXAPI_ElementAssignments();
    CXAPI_ElementAssignments(const CXAPI_ElementAssignments&) = delete;
    CXAPI_ElementAssignments& operator=(const CXAPI_ElementAssignments&) = delete;

    int32_t Count() const { return fetched_ ? count_ : 0; }
    bool IsFetched() const { return fetched_; }
    int32_t LastResult() const { return result_; }

protected:
    // Entry i, or null when not fetched or out of range.
    const hostkit::HostListEntry* Entry(int32_t i) const;
    // Fills item (kind set by the caller) from the entry's reference; false, with the result stored, when the
    // host does not find it or the reference kind is unknown.
    bool FetchItem(const hostkit::HostListEntry& entry, hostkit::HostListItem& item);

    hostkit::HostHandle list_ = nullptr;
    int32_t count_ = 0;
    int32_t result_ = 0;
    bool fetched_ = false;
};

class CXAPI_ElementComponents : public CXAPI_ElementAssignments {
public:
    CXAPI_ElementComponents(const ElemTable& table, RecordIndex record)
        : CXAPI_ElementAssignments(Kind::Components, table, record) {}
    bool GetComponent(int32_t i, CXListElemComponent* component);
};

class CXAPI_ElementDescriptors : public CXAPI_ElementAssignments {
public:
    CXAPI_ElementDescriptors(const ElemTable& table, RecordIndex record)
        : CXAPI_ElementAssignments(Kind::Descriptors, table, record) {}
    bool GetDescriptor(int32_t i, CXListElemDescriptor* descriptor);
};

// Counts the element's property assignments. Reading one is not offered by the host's listing services, so
// GetProperty always answers false and no property assignment reaches an export.
class CXAPI_ElementProperties : public CXAPI_ElementAssignments {
public:
    CXAPI_ElementProperties(const ElemTable& table, RecordIndex record)
        : CXAPI_ElementAssignments(Kind::Properties, table, record) {}
    bool GetProperty(int32_t i, CXListElemProperty* property);
};

// A named value read from an IfcPropertySingleValue.
class CPropValue {
public:
    virtual ~CPropValue() = default;
    virtual bool ReadFrom(const IfcPropertySingleValue_Hnd& property) = 0;
    virtual bool GetValue(void* buffer, size_t size) const = 0;
    virtual bool ToText(CXString& text) const = 0;
    virtual int32_t TypeCode() const = 0; // 1 integer, 2 real, 3 text
    // Stores the value into the field of a host element record (hostkit::HostElemRecord) whose row in table
    // carries this value's name; false when no row of a kind this value fits has the name.
    virtual bool StoreIntoRecord(void* record, const ElemFieldRow* table) const = 0;
    // Sets the value as the "IFC_"-prefixed parameter of its name on the record's library part: a real
    // parameter for numbers, a text parameter for texts.
    virtual bool SetAsParameter(ElemTable& table, RecordIndex record) const = 0;
    const IfcString& Name() const { return name_; }

protected:
    bool ReadName(const IfcPropertySingleValue_Hnd& property);
    IfcString name_;
};

class CPropInteger : public CPropValue {
public:
    bool ReadFrom(const IfcPropertySingleValue_Hnd& property) override;
    bool GetValue(void* buffer, size_t size) const override;
    bool ToText(CXString& text) const override;
    bool StoreIntoRecord(void* record, const ElemFieldRow* table) const override;
    bool SetAsParameter(ElemTable& table, RecordIndex record) const override;
    int32_t TypeCode() const override { return 1; }
    int32_t value = 0;
};

class CPropDouble : public CPropValue {
public:
    bool ReadFrom(const IfcPropertySingleValue_Hnd& property) override;
    bool GetValue(void* buffer, size_t size) const override;
    bool ToText(CXString& text) const override;
    bool StoreIntoRecord(void* record, const ElemFieldRow* table) const override;
    bool SetAsParameter(ElemTable& table, RecordIndex record) const override;
    int32_t TypeCode() const override { return 2; }
    double value = 0.0;
};

class CPropString : public CPropValue {
public:
    bool ReadFrom(const IfcPropertySingleValue_Hnd& property) override;
    bool GetValue(void* buffer, size_t size) const override;
    bool ToText(CXString& text) const override;
    bool StoreIntoRecord(void* record, const ElemFieldRow* table) const override;
    bool SetAsParameter(ElemTable& table, RecordIndex record) const override;
    int32_t TypeCode() const override { return 3; }
    IfcString value;
};

// The integer, the real or the text reading of the property, tried in this order; null when none reads it.
// The object is the caller's.
CPropValue* CreatePropValue(const IfcPropertySingleValue_Hnd& property);
