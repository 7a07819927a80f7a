// ElemParamList: typed access to one element's library-part parameters.
#include "shell/ElemParamList.h"

#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"
#include "shell/HostParamTypes.h"
#include "shell/RecordUtilities.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using hostkit::HostLibPartParam;

namespace {

// The terminator is not counted, so a text field filled up to this limit needs room for 256
// characters.
constexpr int32_t kTextChars = 255; // characters of a text value

// This set decides what SetParamFromText parses as a number, while the real, boolean and integer
// sets below decide which typed get accepts a parameter. A new numeric type number has to go into
// this test and into one of those to be both written and read.
bool IsNumberType(int32_t t) { return (t >= 1 && t <= 11) || t == kParamBooleanAlt; }
bool IsRealType(int32_t t) { return t == kParamLength || t == kParamAngle || t == kParamReal || t == 7; }
bool IsBoolType(int32_t t) { return t == kParamBoolean || t == kParamBooleanAlt; }
bool IsIntType(int32_t t) { return t == kParamInteger || t == 6 || (t >= 8 && t <= 11); }

// Characters below 0x100 keep their value in one byte and the others become '?', so a surrogate
// pair gives two question marks. The text must not be null, because its first character is read
// without a test.
CXString Narrow(const char16_t* text, size_t max) {
    CXString s;
    for (size_t k = 0; k < max && text[k]; ++k)
        s.AppendChar(text[k] < 0x100 ? char(text[k]) : '?');
    return s;
}

void SetWide(char16_t* target, const char* text, size_t max) {
    size_t k = 0;
    // Where char is signed, byte 0xE9 would widen to 0xFFE9 without the cast to unsigned char;
    // with it the result is 0x00E9. The terminator lands at index max at the latest, so the target
    // needs max + 1 characters.
    for (; k < max && text[k]; ++k)
        target[k] = char16_t(static_cast<unsigned char>(text[k]));
    target[k] = 0;
}

} // namespace

// The table holds a single record, which the methods reach through kFirstRecord. The other
// constructors delegate to this one and then store only the type and identity; the element counts
// as not loaded until LoadElement succeeds.
ElemParamList::ElemParamList() : table_(std::make_unique<ElemTable>(1)) {}

ElemParamList::ElemParamList(int32_t type, const hostkit::HostGuid& guid) : ElemParamList() {
    table_->SetTypeId(kFirstRecord, type);
    table_->SetGuid(kFirstRecord, guid);
}

ElemParamList::ElemParamList(int32_t type, int32_t index) : ElemParamList() {
    table_->SetTypeId(kFirstRecord, type);
    table_->SetElemIndex(kFirstRecord, index);
}

ElemParamList::ElemParamList(int32_t type, const hostkit::HostGuid& guid, int32_t index) : ElemParamList(type, guid) {
    table_->SetElemIndex(kFirstRecord, index);
}

// The destructor is defined here because unique_ptr needs the complete ElemTable to delete it, and
// the header only declares that class.
ElemParamList::~ElemParamList() {
    if (table_)
        table_->ReleaseRecord(kFirstRecord);
}

void ElemParamList::Clear() {
    if (table_)
        table_->ReleaseRecord(kFirstRecord);
    // While one of these flags is set, its loader answers false without fetching, so they must be
    // reset here before the same object can load again.
    elementLoaded_ = memoLoaded_ = libPartLoaded_ = false;
}

bool ElemParamList::LoadElement() {
    if (elementLoaded_ || !table_)
        return false;
    elementLoaded_ = table_->FetchElem(kFirstRecord);
    return elementLoaded_;
}

// The memo is fetched only after LoadElement has succeeded. A second call answers false although
// the memo is there, so use IsMemoLoaded to tell that case from a failed fetch.
bool ElemParamList::LoadMemo() {
    if (memoLoaded_ || !table_ || !elementLoaded_)
        return false;
    memoLoaded_ = table_->LoadMemo(kFirstRecord);
    return memoLoaded_;
}

// The result points straight into the memo's block, so do not keep it across Clear or
// LoadDefaultParams. The count comes from the block's size in bytes and is 0 whenever null is
// returned, which lets callers loop over it without testing the pointer.
HostLibPartParam* ElemParamList::Items(int32_t* count) const {
    *count = 0;
    if (!table_ || !memoLoaded_)
        return nullptr;
    hostkit::HostHandle h = table_->GetRecord(kFirstRecord)->memo[hostkit::kMemoParams];
    if (!h || !*h)
        return nullptr;
    *count = MemHandle::GetSize(h) / int32_t(sizeof(HostLibPartParam));
    return reinterpret_cast<HostLibPartParam*>(*h);
}

int32_t ElemParamList::GetParamCount() const {
    int32_t count = 0;
    Items(&count);
    return count;
}

const char* ElemParamList::GetParamName(int32_t i) const {
    int32_t count = 0;
    HostLibPartParam* items = Items(&count);
    return items && i >= 0 && i < count ? items[i].name : nullptr;
}

HostLibPartParam* ElemParamList::FindByName(const char* name) const {
    int32_t count = 0;
    HostLibPartParam* items = Items(&count);
    if (!name)
        return nullptr;
    for (int32_t k = 0; k < count; ++k)
        if (BoundedNameIs(items[k].name, sizeof items[k].name, name, false))
            return &items[k];
    return nullptr;
}

// Turns row and column into a cell number, with -1 standing for the scalar value. In an array of 2
// rows and 3 columns, row 1 and column 2 give 2 + 1 * 3 = 5, the last of six cells. The caller
// passes badCode because the typed gets and the set operations report a bad address differently.
int16_t ElemParamList::Address(const HostLibPartParam& p, int32_t row, int32_t column, int32_t* cell,
                               int16_t badCode) const {
    *cell = -1;
    if (p.arrayFlag == 0)
        return row < 0 && column < 0 ? int16_t(kParamDone) : badCode;
    // Every index against the array's own counts: row 0 and column 0 are no exception.
    if (row < 0 || column < 0 || row >= p.rows || column >= p.columns || !p.array || !*p.array)
        return badCode;
    *cell = column + row * p.columns;
    return kParamDone;
}

// The shared path of the typed gets. The order of the tests fixes which code is answered when
// several things are wrong: record, loaded parameters, name, type, then cell. The output is
// written only on success, and a null out turns the call into a pure check.
template <typename T, typename Accept, typename Convert>
int16_t ElemParamList::TypedGet(const char* name, int32_t row, int32_t column, T* out, Accept accept,
                                Convert convert) const {
    if (!table_)
        return kParamNoRecord;
    if (GetParamCount() == 0)
        return kParamNotLoaded;
    const HostLibPartParam* p = FindByName(name);
    if (!p)
        return kParamNoName;
    if (!accept(p->type))
        return kParamBadType;
    int32_t cell = -1;
    if (int16_t r = Address(*p, row, column, &cell, kParamBadCell); r != kParamDone)
        return r;
    if (out)
        *out = convert(*p, cell);
    return kParamDone;
}

namespace {

// Array cells of numeric parameters are doubles whatever the parameter's type, so booleans and
// integers are read the same way as reals and converted by the caller.
double NumberAt(const HostLibPartParam& p, int32_t cell) {
    if (cell < 0)
        return p.number;
    return reinterpret_cast<const double*>(*p.array)[cell];
}

// The text of a cell: texts stand one after the other, each with its terminator.
const char16_t* TextAt(const HostLibPartParam& p, int32_t cell) {
    if (cell < 0)
        return p.text;
    const char16_t* t = reinterpret_cast<const char16_t*>(*p.array);
    // The size in characters bounds the walk. With "ab" and "cd" stored in 6 characters, cell 1
    // moves at from 0 to 2, steps over the terminator to 3 and finds "cd"; cell 2 reaches 6, which
    // is the size, and gives null.
    int32_t size = MemHandle::GetSize(p.array) / int32_t(sizeof(char16_t));
    int32_t at = 0;
    for (int32_t k = 0; k < cell && at < size; ++k) {
        while (at < size && t[at])
            ++at;
        ++at;
    }
    return at < size ? t + at : nullptr;
}

} // namespace

int16_t ElemParamList::GetParamBool(const char* name, int32_t row, int32_t column, bool* out) const {
    return TypedGet(name, row, column, out, IsBoolType,
                    [](const HostLibPartParam& p, int32_t cell) { return NumberAt(p, cell) != 0; });
}

int16_t ElemParamList::GetParamInt(const char* name, int32_t row, int32_t column, int32_t* out) const {
    // Truncation goes toward zero: 2.9 is read as 2 and -2.9 as -2.
    return TypedGet(name, row, column, out, IsIntType,
                    [](const HostLibPartParam& p, int32_t cell) { return int32_t(std::trunc(NumberAt(p, cell))); });
}

int16_t ElemParamList::GetParamReal(const char* name, int32_t row, int32_t column, double* out) const {
    return TypedGet(name, row, column, out, IsRealType,
                    [](const HostLibPartParam& p, int32_t cell) { return NumberAt(p, cell); });
}

int16_t ElemParamList::GetParamString(const char* name, int32_t row, int32_t column, CXString* out) const {
    // Cells of text arrays are refused before TypedGet, and an array addressed as a scalar fails
    // in Address, so the conversion below works on scalar texts.
    if (row >= 0 || column >= 0) {
        const HostLibPartParam* p = FindByName(name);
        if (p && p->type == kParamText && p->arrayFlag)
            return kParamBadCell;
    }
    return TypedGet(name, row, column, out, [](int32_t t) { return t == kParamText; },
                    [](const HostLibPartParam& p, int32_t cell) {
                        const char16_t* t = TextAt(p, cell);
                        return t ? Narrow(t, 256) : CXString();
                    });
}

int16_t ElemParamList::FindParam(int32_t index, const char* name, HostLibPartParam** found) const {
    if (!table_)
        return kParamNoRecord;
    int32_t count = 0;
    HostLibPartParam* items = Items(&count);
    if (!items || count == 0)
        return kParamNotLoaded;
    // An index in range must carry the given name; if it does not, the answer is kParamNoName and
    // no other parameter is searched. An index out of range, such as -1, selects by name alone.
    if (index >= 0 && index < count) {
        if (!BoundedNameIs(items[index].name, sizeof items[index].name, name, true))
            return kParamNoName;
        *found = &items[index];
        return kParamDone;
    }
    *found = FindByName(name);
    return *found ? kParamDone : kParamNoName;
}

int16_t ElemParamList::SetParamFromText(int32_t index, const char* name, int32_t row, int32_t column,
                                        const char* text) {
    HostLibPartParam* p = nullptr;
    if (const int16_t found = FindParam(index, name, &p); found != kParamDone)
        return found;
    int32_t cell = -1;
    if (Address(*p, row, column, &cell, kParamBadType) != kParamDone)
        return kParamBadType;
    if (IsNumberType(p->type)) {
        double value = 0;
        // sscanf takes the leading number and ignores what follows, so "2.5 m" stores 2.5. The
        // decimal sign it accepts follows the current C locale.
        if (!text || std::sscanf(text, "%lf", &value) != 1)
            return kParamNotNumber; // a text that is no number leaves the value as it was
        (cell < 0 ? p->number : reinterpret_cast<double*>(*p->array)[cell]) = value;
        return kParamDone;
    }
    if (p->type == kParamText && cell < 0) {
        const char* t = text ? text : "";
        // The length is measured before copying because the result code depends on it. A text of
        // 300 characters is stored as its first 255 and answers kParamTextCut, so that code does
        // not mean that nothing was written.
        bool cut = std::strlen(t) > size_t(kTextChars);
        SetWide(p->text, t, kTextChars);
        return cut ? kParamTextCut : kParamDone;
    }
    return kParamBadType;
}

int16_t ElemParamList::GetParamTypeAndValue(int32_t index, const char* name, int32_t row, int32_t column,
                                            CXString* typeWord, CXString* value, const char16_t** wide) const {
    HostLibPartParam* found = nullptr;
    if (const int16_t result = FindParam(index, name, &found); result != kParamDone)
        return result;
    const HostLibPartParam* p = found;
    if (p->type < 1 || p->type > kParamBooleanAlt)
        return kParamBadType;
    int32_t cell = -1;
    if (Address(*p, row, column, &cell, kParamBadType) != kParamDone)
        return kParamBadType;
    // The longest "%f" output of a finite double has a sign, 309 digits, the point and 6 decimals,
    // 317 characters in all, so it fits.
    char text[400];
    if (p->type == kParamText) {
        if (typeWord)
            *typeWord = "String";
        // The pointer leads into the parameter's own storage and must be used before the memo is
        // released or replaced. It is null when the cell lies beyond the stored texts.
        if (wide)
            *wide = TextAt(*p, cell);
        return kParamDone;
    }
    double number = NumberAt(*p, cell);
    if (IsRealType(p->type)) {
        std::snprintf(text, sizeof text, "%f", number);
        if (typeWord)
            *typeWord = "Real";
    } else if (IsBoolType(p->type)) {
        std::snprintf(text, sizeof text, "%d", number != 0 ? 1 : 0);
        if (typeWord)
            *typeWord = "Bool";
    } else {
        // Every type in range that is not text, real or boolean ends here, even one that
        // GetParamInt would refuse.
        std::snprintf(text, sizeof text, "%d", int32_t(std::trunc(number)));
        if (typeWord)
            *typeWord = "Integer";
    }
    if (value)
        *value = text;
    return kParamDone;
}

// Reads fields of the element itself, so the element must be loaded but the memo need not be. The
// type words are lower case here, unlike those of GetParamTypeAndValue, which matters to callers
// that compare them.
int16_t ElemParamList::GetParamText(const char* pseudoName, CXString* typeWord, CXString* value) const {
    if (!table_)
        return kParamNoRecord;
    if (!elementLoaded_)
        return kParamNotLoaded;
    if (!pseudoName)
        return kParamNoName;
    const hostkit::HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    int32_t type = e.header.typeId;
    char text[400];
    if (std::strcmp(pseudoName, "@_UID") == 0) {
        FormatGuidPlain(e.header.guid, text);
        if (typeWord)
            *typeWord = "string";
        if (value)
            *value = text;
        return kParamDone;
    }
    bool isA = std::strcmp(pseudoName, "@_A") == 0, isB = std::strcmp(pseudoName, "@_B") == 0;
    if (!isA && !isB)
        return kParamNoName;
    double size = 0;
    // Windows and doors share the window fields, objects and lamps the object fields. For a window
    // 0.9 wide and 2.1 high, "@_A" gives "0.900000" and "@_B" gives "2.100000".
    if (type == hostkit::kElemWindow || type == hostkit::kElemDoor)
        size = isA ? e.window.width : e.window.height;
    else if (type == hostkit::kElemObject || type == hostkit::kElemLamp)
        size = isA ? e.object.a : e.object.b;
    else
        return kParamNoName;
    std::snprintf(text, sizeof text, "%f", size);
    if (typeWord)
        *typeWord = "real";
    if (value)
        *value = text;
    return kParamDone;
}

int16_t ElemParamList::SetSizeFromText(const char* pseudoName, const char* text) {
    if (!table_)
        return kParamNoRecord;
    if (!elementLoaded_)
        return kParamNotLoaded;
    if (!pseudoName)
        return kParamNoName;
    bool isA = std::strcmp(pseudoName, "@_A") == 0, isB = std::strcmp(pseudoName, "@_B") == 0;
    hostkit::HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    int32_t type = e.header.typeId;
    bool opening = type == hostkit::kElemWindow || type == hostkit::kElemDoor;
    bool object = type == hostkit::kElemObject || type == hostkit::kElemLamp;
    // "@_UID" is refused here with kParamNoName, as is an element type without these size fields.
    if ((!isA && !isB) || (!opening && !object))
        return kParamNoName;
    double value = 0;
    if (!text || std::sscanf(text, "%lf", &value) != 1)
        return kParamNotNumber;
    // The number is already parsed at this point, so a bad text leaves the size as it was. Only
    // the record in memory changes here.
    if (opening)
        (isA ? e.window.width : e.window.height) = value;
    else
        (isA ? e.object.a : e.object.b) = value;
    return kParamDone;
}
