// The listing-database records, the element fetchers and the value objects read from single values.
#include "psets/listing/ListingRecords.h"

#include "binding/IfcAnySelect.h"
#include "binding/IfcAnyValue_Imp.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcPropertySingleValue.h"
#include "foundation/CXString.h"
#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "hostkit/Listing.h"
#include "hostlayer/HostLayer.h"
#include "psets/ElemFieldTables.h"
#include "shell/ElemTable.h"
#include "shell/RecordEnvironment.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

using namespace hostkit;

namespace listing {

// Cuts text that does not fit and still terminates the field: "QV_Key" into a field of size 4
// becomes "QV_". A null text empties the field. Text must not overlap field, because snprintf does
// not allow it.
void CopyText(char* field, size_t size, const char* text) {
    if (!field || size == 0)
        return;
    std::snprintf(field, size, "%s", text ? text : "");
}

// Null and empty count as the same text, so an unset field matches an empty one.
bool SameText(const char* a, const char* b) { return HostCompareTexts(a ? a : "", b ? b : "", false) == 0; }

// Databases match by name alone; databaseId takes no part, so two records with different ids and
// the same name are equal.
bool Equal(const CXListDBase& a, const CXListDBase& b) { return SameText(a.name, b.name); }

// A key is identified by set name, code and name together. The databaseId is left out here too, so
// the set name is what separates equal codes from different databases.
bool Equal(const CXListElemKey& a, const CXListElemKey& b) {
    return SameText(a.setName, b.setName) && SameText(a.code, b.code) && SameText(a.name, b.name);
}

// The casts select the key overload for the shared fields; without them the call would resolve to
// this function again and recurse. Quantity and unit are not compared, so two assignments that
// differ only in quantity are equal.
bool Equal(const CXListElemComponent& a, const CXListElemComponent& b) {
    return Equal(static_cast<const CXListElemKey&>(a), static_cast<const CXListElemKey&>(b)) &&
           SameText(a.keyCode, b.keyCode);
}

// Unlike keys and components, descriptors are compared without their name, and a differing long
// text does not make them different either.
bool Equal(const CXListElemDescriptor& a, const CXListElemDescriptor& b) {
    return SameText(a.setName, b.setName) && SameText(a.code, b.code) && SameText(a.keyCode, b.keyCode);
}

} // namespace listing

using listing::CopyText;

// ---- records ------------------------------------------------------------------------------------------------

bool CXListElemKey::LookUpName(int32_t kind) {
    // Only kind, database and code go into the search; the zeroed rest of the item is for the host
    // to fill.
    HostListItem item{};
    item.kind = kind;
    item.databaseId = databaseId;
    CopyText(item.code, sizeof item.code, code);
    // Cleared before the search, so a failed lookup leaves an empty name rather than one from an
    // earlier call.
    name[0] = 0;
    if (HostListDatabaseSearch(&item) != 0)
        return false;
    // The search can hand back a long text block along with the name. Only the name is wanted
    // here, so the block is freed at once.
    MemHandle::Kill(&item.longText);
    CopyText(name, sizeof name, item.name);
    return true;
}

// The long text is a block this object owns and its destructor frees, so a copy gets a block of
// its own. Sharing the handle would free it twice.
CXListElemDescriptor::CXListElemDescriptor(const CXListElemDescriptor& other) : CXListElem(other) {
    std::memcpy(keyCode, other.keyCode, sizeof keyCode);
    if (other.longText)
        SetLongText(other.LongText());
}

CXListElemDescriptor& CXListElemDescriptor::operator=(const CXListElemDescriptor& other) {
    // Without this test a self-assignment would free the long text below and then try to copy from
    // it.
    if (this == &other)
        return *this;
    CXListElem::operator=(other);
    std::memcpy(keyCode, other.keyCode, sizeof keyCode);
    // Freed even when other has no long text, so the old text does not survive the assignment.
    MemHandle::Kill(&longText);
    if (other.longText)
        SetLongText(other.LongText());
    return *this;
}

CXListElemDescriptor::~CXListElemDescriptor() { MemHandle::Kill(&longText); }

// Replaces the owned block with a copy of text. The old block goes first, so text must not point
// into this object's own long text. A null text is treated like an empty one and gets a block of
// one byte.
void CXListElemDescriptor::SetLongText(const char* text) {
    MemHandle::Kill(&longText);
    const size_t length = text ? std::strlen(text) : 0;
    // The block size is passed as int32_t, so a text whose length plus one exceeds that range is
    // dropped and the object is left without long text.
    if (length + 1 > size_t(INT32_MAX))
        return;
    longText = MemHandle::Allocate(int32_t(length + 1));
    if (longText && length)
        std::memcpy(*longText, text, length);
}

// Valid ids run from 1 to the host's database count. The id is stored last, so after any failure
// the record holds databaseId 0 and an empty name.
bool CXQVDBase::LoadFromHost(int32_t id) {
    databaseId = 0;
    name[0] = 0;
    if (id <= 0 || id > HostListDatabaseCount())
        return false;
    HostListDatabase database{};
    database.id = id;
    if (HostListDatabaseGet(&database) != 0)
        return false;
    // The host's name is taken as a fixed-width field that may fill its whole width without a
    // terminator. The extra zero byte here ends it before it is handled as text.
    char shortName[listing::kDatabaseNameLength + 1] = {};
    std::memcpy(shortName, database.name, listing::kDatabaseNameLength);
    CopyText(name, sizeof name, shortName);
    databaseId = id;
    return true;
}

// ---- element fetchers ---------------------------------------------------------------------------------------

CXAPI_ElementAssignments::CXAPI_ElementAssignments(Kind kind, const ElemTable& table, RecordIndex record) {
    if (!table.IsValidIndex(record))
        return;
    const int32_t type = table.GetTypeId(record), index = table.GetElemIndex(record);
    // All three calls have the same shape: they return a result code, with 0 for success, and fill
    // the list block and its entry count.
    switch (kind) {
    case Kind::Components: result_ = HostGetListComponents(type, index, &list_, &count_); break;
    case Kind::Descriptors: result_ = HostGetListDescriptors(type, index, &list_, &count_); break;
    case Kind::Properties: result_ = HostGetListProperties(type, index, &list_, &count_); break;
    }
    // The check that follows multiplies in 64 bits, so a huge count cannot overflow and slip past
    // the size comparison. A count of 0 passes without a block. When the check fails, the count
    // becomes 0 and Entry answers null for every index.
    fetched_ = result_ == 0;
    // A count that the block cannot hold is not trusted.
    if (fetched_ && (count_ < 0 || (count_ > 0 && (!list_ || MemHandle::GetSize(list_) <
                                                                  int64_t(count_) * int64_t(sizeof(HostListEntry)))))) {
        fetched_ = false;
        count_ = 0;
    }
}

CXAPI_ElementAssignments::~CXAPI_ElementAssignments() { MemHandle::Kill(&list_); }

// The pointer leads into the list block that the destructor frees, so it must not be kept beyond
// this object's lifetime.
const HostListEntry* CXAPI_ElementAssignments::Entry(int32_t i) const {
    if (!fetched_ || i < 0 || i >= count_ || !list_ || !*list_)
        return nullptr;
    return reinterpret_cast<const HostListEntry*>(*list_) + i;
}

// Resolves an entry to its full database item, either directly by index or by a search for its
// code. The caller sets item.kind first, since the code search needs it. The host's code, or
// kResultBadReference for another reference kind, stays in result_.
bool CXAPI_ElementAssignments::FetchItem(const HostListEntry& entry, HostListItem& item) {
    if (entry.refKind == kListRefByIndex) {
        item.databaseId = entry.databaseId;
        item.index = entry.index;
        result_ = HostListDatabaseGetItem(&item);
    } else if (entry.refKind == kListRefByCode) {
        item.databaseId = entry.databaseId;
        // The entry's code may use its full width without a terminator, so it is copied into a
        // buffer one byte longer that is already zeroed.
        char code[sizeof entry.code + 1] = {};
        std::memcpy(code, entry.code, sizeof entry.code);
        CopyText(item.code, sizeof item.code, code);
        result_ = HostListDatabaseSearch(&item);
    } else {
        result_ = listing::kResultBadReference;
    }
    return result_ == 0;
}

// Fills the component from the i-th entry and answers false for an index outside the list or an
// item the host cannot find. The set name is not written here, although Equal compares it, so it
// has to come from elsewhere.
bool CXAPI_ElementComponents::GetComponent(int32_t i, CXListElemComponent* component) {
    const HostListEntry* entry = Entry(i);
    if (!entry || !component)
        return false;
    HostListItem item{};
    item.kind = kListComponent;
    if (!FetchItem(*entry, item))
        return false;
    MemHandle::Kill(&item.longText);
    // This is the fallback; it stands when the key search below finds nothing.
    component->databaseId = item.databaseId;
    if (entry->refKind == kListRefByCode) {
        // The component's database is that of the key its key code names.
        HostListItem key{};
        key.kind = kListKey;
        key.databaseId = item.databaseId;
        CopyText(key.code, sizeof key.code, item.keyCode);
        if (HostListDatabaseSearch(&key) == 0)
            component->databaseId = key.databaseId;
        MemHandle::Kill(&key.longText);
    }
    CopyText(component->code, sizeof component->code, item.code);
    CopyText(component->name, sizeof component->name, item.name);
    CopyText(component->keyCode, sizeof component->keyCode, item.keyCode);
    CopyText(component->unitCode, sizeof component->unitCode, item.unitCode);
    component->quantity = item.quantity;
    component->unitRef = item.unitRef;
    return true;
}

bool CXAPI_ElementDescriptors::GetDescriptor(int32_t i, CXListElemDescriptor* descriptor) {
    const HostListEntry* entry = Entry(i);
    if (!entry || !descriptor)
        return false;
    HostListItem item{};
    item.kind = kListDescriptor;
    if (!FetchItem(*entry, item))
        return false;
    descriptor->databaseId = item.databaseId;
    CopyText(descriptor->code, sizeof descriptor->code, item.code);
    CopyText(descriptor->keyCode, sizeof descriptor->keyCode, item.keyCode);
    // Drops any text from an earlier use of the same descriptor, so an item without long text does
    // not appear with the previous one's.
    MemHandle::Kill(&descriptor->longText);
    if (item.longText && *item.longText) {
        // The host's text is terminated within its block; a block without terminator is cut at its end.
        const int32_t size = MemHandle::GetSize(item.longText);
        std::string text(*item.longText, strnlen(*item.longText, size_t(size > 0 ? size : 0)));
        descriptor->SetLongText(text.c_str());
    }
    // The descriptor holds its own copy by now, and the item's block belongs to this function.
    MemHandle::Kill(&item.longText);
    return true;
}

bool CXAPI_ElementProperties::GetProperty(int32_t, CXListElemProperty*) { return false; }

// ---- values read from single values -------------------------------------------------------------------------

bool CPropValue::ReadName(const IfcPropertySingleValue_Hnd& property) {
    IfcIdentifier name = property.GetName();
    name_.SetText(name.IsSet() == kIfcTrue ? name.GetText() : "");
    return true;
}

bool CPropInteger::ReadFrom(const IfcPropertySingleValue_Hnd& property) {
    if (!property.IsValid())
        return false;
    IfcValue nominal = property.GetNominalValue();
    // The value is stored before the name is read, and only an integer is accepted here; reals are
    // left to CPropDouble.
    if (!nominal.IsIntegerValue() || !nominal.Imp() || !nominal.Imp()->GetIntOrBoolean(&value))
        return false;
    return ReadName(property);
}

bool CPropInteger::GetValue(void* buffer, size_t size) const {
    if (!buffer || size < sizeof value)
        return false;
    std::memcpy(buffer, &value, sizeof value);
    return true;
}

bool CPropInteger::ToText(CXString& text) const {
    text.Format("%ld", long(value));
    return true;
}

bool CPropDouble::ReadFrom(const IfcPropertySingleValue_Hnd& property) {
    if (!property.IsValid())
        return false;
    IfcValue nominal = property.GetNominalValue();
    if (!nominal.Imp() || !(nominal.IsRealValue() || nominal.IsNumberValue()))
        return false;
    int32_t whole = 0;
    // A number may be held as a whole number inside. If it cannot be read as a real it is read as
    // an integer and widened, so 3 becomes 3.0.
    if (!nominal.Imp()->GetReal(&value)) {
        if (!nominal.Imp()->GetIntOrBoolean(&whole))
            return false;
        value = whole;
    }
    if (!std::isfinite(value))
        return false; // only a damaged file holds one; no record field or parameter takes it
    return ReadName(property);
}

bool CPropDouble::GetValue(void* buffer, size_t size) const {
    if (!buffer || size < sizeof value)
        return false;
    std::memcpy(buffer, &value, sizeof value);
    return true;
}

// Writes six decimals, so 0.25 becomes "0.250000".
bool CPropDouble::ToText(CXString& text) const {
    text.Format("%f", value);
    return true;
}

bool CPropString::ReadFrom(const IfcPropertySingleValue_Hnd& property) {
    if (!property.IsValid())
        return false;
    IfcValue nominal = property.GetNominalValue();
    if (!nominal.IsStringValue() || !nominal.Imp() || !nominal.Imp()->GetString(&value))
        return false;
    return ReadName(property);
}

// A text too long for the buffer is cut and still counts as success, whereas the numeric classes
// refuse a buffer that is too small.
bool CPropString::GetValue(void* buffer, size_t size) const {
    if (!buffer || size == 0)
        return false;
    CopyText(static_cast<char*>(buffer), size, value.IsSet() == kIfcTrue ? value.GetText() : "");
    return true;
}

bool CPropString::ToText(CXString& text) const {
    text = value.IsSet() == kIfcTrue ? value.GetText() : "";
    return true;
}

namespace {

// The row of table named name whose kind is one of kinds; null when there is none. A row must lie inside the
// host record.
const ElemFieldRow* FieldRowNamed(const ElemFieldRow* table, const IfcString& name, std::initializer_list<int16_t> kinds) {
    if (!table || name.IsSet() != kIfcTrue)
        return nullptr;
    // The table has no length; it ends at the row of kind kFieldEnd. A row with the right name but
    // an unwanted kind does not end the search, so a later row of the same name can still match.
    for (const ElemFieldRow* row = table; row->kind != kFieldEnd; ++row) {
        if (!row->name || std::strcmp(row->name, name.GetText()) != 0)
            continue;
        for (int16_t kind : kinds) {
            if (row->kind != kind)
                continue;
            // Bytes the store will write: 1, 4 or 8 for the numeric kinds, the row's own size for
            // text, and 2 for shorts and attribute indices. A kind added to the table with another
            // width must be added here, or the bounds check below would test 2 bytes.
            size_t width = kind == kFieldByte ? 1 : kind == kFieldInt ? 4 : kind == kFieldReal ? 8
                         : kind == kFieldText ? row->size : 2;
            // The sign is tested before the cast to size_t, which would turn a negative place into
            // a huge one. A field may end exactly at the end of the record: a real may start at
            // most 8 bytes before it.
            if (row->place < 0 || width == 0 || size_t(row->place) + width > sizeof(hostkit::HostElemRecord))
                return nullptr;
            return row;
        }
    }
    return nullptr;
}

// Fill is the default, so a new attribute field kind needs its own case or its names would be
// looked up among the fills.
int32_t AttributeKindOfField(int16_t kind) {
    switch (kind) {
    case kFieldPen: return hostkit::kAttrPen;
    case kFieldLineType: return hostkit::kAttrLineType;
    case kFieldMaterial: return hostkit::kAttrMaterial;
    default: return hostkit::kAttrFill;
    }
}

// The prefix joins the property's name to the parameter's: "Width" is stored as "IFC_Width".
std::string ParameterName(const IfcString& name) {
    return std::string("IFC_") + (name.IsSet() == kIfcTrue ? name.GetText() : "");
}

} // namespace

// Writes into the field that the table names, in that field's own width. The record must be a full
// HostElemRecord, because the row's place was checked against that size. Nothing is written when
// no row fits.
bool CPropInteger::StoreIntoRecord(void* record, const ElemFieldRow* table) const {
    const ElemFieldRow* row = FieldRowNamed(table, name_, {kFieldByte, kFieldShort, kFieldInt});
    if (!record || !row)
        return false;
    uint8_t* field = static_cast<uint8_t*>(record) + row->place;
    if (row->kind == kFieldByte) {
        *field = uint8_t(value);
    } else if (row->kind == kFieldShort) {
        // Converted first so that exactly two bytes are copied; memcpy also avoids relying on the
        // field's alignment.
        int16_t s = int16_t(value);
        std::memcpy(field, &s, sizeof s);
    } else {
        std::memcpy(field, &value, sizeof value);
    }
    return true;
}

bool CPropDouble::StoreIntoRecord(void* record, const ElemFieldRow* table) const {
    const ElemFieldRow* row = FieldRowNamed(table, name_, {kFieldReal});
    if (!record || !row)
        return false;
    std::memcpy(static_cast<uint8_t*>(record) + row->place, &value, sizeof value);
    return true;
}

// A text field takes the text itself, cut to the row's size. Pen, line type, material and fill
// fields hold an attribute index, so there the text is taken as an attribute name and looked up.
bool CPropString::StoreIntoRecord(void* record, const ElemFieldRow* table) const {
    const ElemFieldRow* row = FieldRowNamed(table, name_, {kFieldText, kFieldPen, kFieldLineType, kFieldMaterial, kFieldFill});
    if (!record || !row)
        return false;
    char* field = static_cast<char*>(record) + row->place;
    const char* text = value.IsSet() == kIfcTrue ? value.GetText() : "";
    if (row->kind == kFieldText) {
        CopyText(field, row->size, text);
        return true;
    }
    int32_t index = recenv::FindAttributeByName(AttributeKindOfField(row->kind), text);
    // An unknown name leaves the field as it was instead of storing an index that refers to
    // nothing.
    if (index <= 0)
        return false;
    int16_t s = int16_t(index);
    std::memcpy(field, &s, sizeof s);
    return true;
}

bool CPropInteger::SetAsParameter(ElemTable& table, RecordIndex record) const {
    return table.IsValidIndex(record) && table.SetLibPartParam(record, ParameterName(name_).c_str(), 1, value, nullptr);
}

bool CPropDouble::SetAsParameter(ElemTable& table, RecordIndex record) const {
    return table.IsValidIndex(record) && table.SetLibPartParam(record, ParameterName(name_).c_str(), 1, value, nullptr);
}

// Text goes through the last argument with type 2 and a zero number; the numeric classes pass type
// 1 with the value and a null text.
bool CPropString::SetAsParameter(ElemTable& table, RecordIndex record) const {
    const char* text = value.IsSet() == kIfcTrue ? value.GetText() : "";
    return table.IsValidIndex(record) && table.SetLibPartParam(record, ParameterName(name_).c_str(), 2, 0.0, text);
}

// Answers a new object that the caller must delete, or null when the property fits none of the
// three classes.
CPropValue* CreatePropValue(const IfcPropertySingleValue_Hnd& property) {
    // The order matters: the integer class is tried first, so a whole number the real class could
    // also read stays an integer.
    CPropValue* candidates[] = {new CPropInteger, new CPropDouble, new CPropString};
    CPropValue* chosen = nullptr;
    for (CPropValue*& candidate : candidates) {
        // Once one is chosen the rest are not read. The loop variable is a reference, so clearing
        // it empties the array slot and the delete below does nothing for the chosen object while
        // it frees the others.
        if (!chosen && candidate->ReadFrom(property)) {
            chosen = candidate;
            candidate = nullptr;
        }
        delete candidate;
    }
    return chosen;
}
