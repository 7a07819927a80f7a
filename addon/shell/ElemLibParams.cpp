// Library-part parameters of element records (memo slot 5): loading defaults, defining the parameters of a
// part being created, reading and writing single values, sizes, the add-on's "IFC_" parameters and arrays.
#include "shell/ElemTable.h"

#include "shell/CXParamArray.h"
#include "hostlayer/HostLayer.h"
#include "hostlayer/HostLayerRecords.h"
#include "shell/RecordUtilities.h"

#include <cstring>
#include <string>

using namespace hostkit;
using namespace elemrec;

namespace {

constexpr int32_t kParamNameChars = 31;
// Counted in UTF-16 units of two bytes, so 256 units are the 512 bytes of kTextBytes. The two must
// change together.
constexpr int32_t kWideChars = 256;
constexpr int32_t kTextBytes = 512;

// Which item types an operation accepts.
bool ReadableNumber(int32_t t) { return (t >= 1 && t <= 4) || (t >= 8 && t <= 11) || t == 13; }
// These sets differ on purpose by operation. Listing is the widest and also takes 5 to 8.
bool ListableNumber(int32_t t) { return (t >= 1 && t <= 11) || t == 13; }
bool PlainNumber(int32_t t) { return (t >= 1 && t <= 4) || t == 13; }
// As ReadableNumber but without 8, so an item of type 8 can be read but not set by
// SetLibPartParam.
bool SettableNumber(int32_t t) { return (t >= 1 && t <= 4) || (t >= 9 && t <= 11) || t == 13; }
bool RealNumber(int32_t t) { return (t >= 1 && t <= 4) || t == 9 || t == 13; }

// Bounded by the size of the field, since a name that fills it may have no terminator.
std::string NameOf(const HostLibPartParam& p) { return std::string(p.name, strnlen(p.name, sizeof p.name)); }

bool NameIs(const HostLibPartParam& p, const char* name, bool caseSensitive) {
    return BoundedNameIs(p.name, sizeof p.name, name, caseSensitive);
}

// Makes narrow text from at most maxChars UTF-16 units; longer texts are cut there.
CXString WideText(const char16_t* text, int32_t maxChars) {
    std::u16string copy(text, std::char_traits<char16_t>::length(text) < size_t(maxChars)
                                  ? std::char_traits<char16_t>::length(text)
                                  : size_t(maxChars));
    return CXString(copy.c_str());
}

// The target must have the full 512 bytes. It is zeroed first, and the last unit is forced to
// zero, so at most 255 units of text remain. A null text stores an empty one.
void SetWide(char16_t* target, const char* text) {
    std::memset(target, 0, kTextBytes);
    HostNarrowToWide(text ? text : "", target, kWideChars);
    target[kWideChars - 1] = 0;
}

// The j-th terminated UTF-16 text of an array handle; null past the end.
const char16_t* NthText(HostHandle h, int32_t j) {
    if (!h || !*h)
        return nullptr;
    const char16_t* p = reinterpret_cast<const char16_t*>(*h);
    // The size is in bytes, the walk in units of two bytes.
    const char16_t* end = p + MemHandle::GetSize(h) / 2;
    for (int32_t k = 0; p < end; ++k) {
        // An empty text counts as an entry. In the units A, B, 0, 0, C, 0, entry 0 is AB, entry 1
        // is empty, entry 2 is C and entry 3 gives null. A negative j matches nothing.
        if (k == j)
            return p;
        while (p < end && *p)
            ++p;
        ++p;
    }
    return nullptr;
}

void FormatNumber(double value, CXString& text) {
    // AppendReal adds to what is there, so the text is emptied first; callers reuse one string for
    // many values.
    text.Clear();
    text.AppendReal(value);
}

} // namespace

// The pointer leads into the block of the memo handle and holds only until that slot is replaced
// or resized. The count comes from the size of the handle; without a handle the result is null and
// 0.
HostLibPartParam* ElemTable::ParamItems(RecordIndex i, int32_t* count) const {
    HostHandle h = GetRecord(i)->memo[kMemoParams];
    *count = h ? MemHandle::GetSize(h) / int32_t(sizeof(HostLibPartParam)) : 0;
    return h ? reinterpret_cast<HostLibPartParam*>(*h) : nullptr;
}

int32_t ElemTable::GetLibPartParamCount(RecordIndex i) const {
    int32_t count = 0;
    ParamItems(i, &count);
    return count;
}

// Replaces the record's parameters with those the host keeps for the library part. The two sizes
// are fetched only because the call returns them.
bool ElemTable::SetLibPartParams(RecordIndex i, int32_t index) {
    if (index <= 0)
        return false;
    HostHandle params = nullptr;
    int32_t count = 0;
    double a = 0, b = 0;
    if (HostGetLibPartParams(index, &a, &b, &count, &params) != kOk) {
        HostDisposeLibPartParams(&params);
        return false;
    }
    // The new handle moves into the memo and must not be freed here. A part without parameters
    // leaves the record's old ones in place and still returns true.
    if (count >= 1 && params) {
        HostElemMemo& memo = GetRecord(i)->memo;
        HostDisposeLibPartParams(&memo[kMemoParams]);
        memo[kMemoParams] = params;
    } else {
        HostDisposeLibPartParams(&params);
    }
    return true;
}

// The old parameters are dropped in each case. Zero is a valid request for none and returns 0; a
// negative count or a failed allocation returns -1. The new items then have to be filled through
// SetLibPartParamDef.
int32_t ElemTable::AllocLibPartParams(RecordIndex i, int32_t n) {
    HostElemMemo& memo = GetRecord(i)->memo;
    HostDisposeLibPartParams(&memo[kMemoParams]);
    if (n <= 0)
        return n == 0 ? 0 : -1;
    memo[kMemoParams] = MemHandle::Allocate(n * int32_t(sizeof(HostLibPartParam)));
    return memo[kMemoParams] ? 0 : -1;
}

// Defines item k, counted from 0, in the array made by AllocLibPartParams; outside that array it
// returns -1. The type decides whether text or number is stored, and the other one is ignored.
int32_t ElemTable::SetLibPartParamDef(RecordIndex i, int32_t k, const char* name, int32_t type, const char* description,
                                      const char* text, double number, ParamDisplay display) {
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    if (!items || k < 0 || k >= count)
        return -1;
    HostLibPartParam& p = items[k];
    std::memset(p.name, 0, sizeof p.name);
    std::strncpy(p.name, name ? name : "", kParamNameChars);
    SetWide(p.description, description);
    p.type = type;
    if (type == kParamText)
        SetWide(p.text, text);
    else
        p.number = number;
    // Bits are only added: child gives 1, bold gives 2, both give 3. Flags already set in the item
    // stay.
    p.flags = int16_t(p.flags | (display.child ? 1 : 0) | (display.bold ? 2 : 0));
    return 0;
}

// The section header must be filled before the write, because the host's call is given only the
// sizes, handle and count.
int32_t ElemTable::WriteLibPartParams(RecordIndex i, double defaultSizeA, double defaultSizeB) {
    int32_t count = 0;
    ParamItems(i, &count);
    HostSectionHeader& section = GetRecord(i)->section;
    section = HostSectionHeader{};
    section.code = MakeCode("PARD");
    return HostWriteLibPartParams(defaultSizeA, defaultSizeB, GetRecord(i)->memo[kMemoParams], count);
}

// True means only that item k exists. The kind tells what was delivered: 1 a number, 2 a text, 0
// neither, as for arrays, and then number and text are not written. The text buffer needs 512
// bytes, the name buffer the size of the field.
bool ElemTable::GetLibPartParam(RecordIndex i, int32_t k, char* name, int32_t* kind, double* number, char* text,
                                int32_t* type) {
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    if (!items || k < 0 || k >= count)
        return false;
    const HostLibPartParam& p = items[k];
    if (name) {
        std::memcpy(name, p.name, sizeof p.name);
        name[sizeof p.name - 1] = 0;
    }
    if (type)
        *type = p.type;
    int32_t found = 0;
    if (!p.arrayFlag && ReadableNumber(p.type)) {
        found = 1;
        if (number)
            *number = p.number;
    } else if (!p.arrayFlag && p.type == kParamText) {
        found = 2;
        if (text)
            WideText(p.text, kWideChars).CopyTo(text, kTextBytes);
    }
    if (kind)
        *kind = found;
    return true;
}

// Like GetLibPartParam, but for an array it also gives the element count and element j. For a
// single value count is not written, so the caller should preset it.
bool ElemTable::GetLibPartParamForExport(RecordIndex i, int32_t k, int32_t j, int32_t* count, char* name, int32_t* kind,
                                         double* number, char* text, int32_t* type) {
    if (!GetLibPartParam(i, k, name, kind, number, text, type))
        return false;
    int32_t n = 0;
    const HostLibPartParam& p = ParamItems(i, &n)[k];
    if (!p.arrayFlag)
        return true;
    int32_t size = p.rows * p.columns;
    if (count)
        *count = size;
    // An element out of range is no error: the count is delivered and kind stays 0. A caller can
    // pass -1 to learn the count first.
    if (j < 0 || j >= size || !p.array)
        return true;
    if (p.type == kParamText) {
        if (const char16_t* t = NthText(p.array, j)) {
            if (text)
                WideText(t, kWideChars).CopyTo(text, kWideChars);
            if (kind)
                *kind = 2;
        }
    } else if (ReadableNumber(p.type) && MemHandle::GetSize(p.array) >= (j + 1) * int32_t(sizeof(double))) {
        if (number)
            *number = reinterpret_cast<const double*>(*p.array)[j];
        if (kind)
            *kind = 1;
    }
    return true;
}

// Finds the first plain number of that name, ignoring case. For an array only flag 2 is read, and
// j is the row. True means that the item was found; number stays unchanged when j is out of range,
// so the caller should preset it.
bool ElemTable::GetLibPartParamNumber(RecordIndex i, const char* name, int32_t j, double* number) {
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    for (int32_t k = 0; k < count && name; ++k) {
        const HostLibPartParam& p = items[k];
        // The host's upper case folds a to z only, as the comparison without case does.
        if (!NameIs(p, name, false) || !PlainNumber(p.type))
            continue;
        if (!p.arrayFlag) {
            if (number)
                *number = p.number;
        } else if (p.arrayFlag == 2 && j >= 0 && j < p.rows && p.array &&
                   MemHandle::GetSize(p.array) >= (j + 1) * int32_t(sizeof(double))) {
            if (number)
                *number = reinterpret_cast<const double*>(*p.array)[j];
        }
        return true;
    }
    return false;
}

// For a single text j is ignored. A null name finds nothing.
bool ElemTable::GetLibPartParamTextAt(RecordIndex i, const char* name, int32_t j, char* buffer, int32_t size) {
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    for (int32_t k = 0; k < count && name; ++k) {
        const HostLibPartParam& p = items[k];
        if (!NameIs(p, name, false) || p.type != kParamText)
            continue;
        if (!p.arrayFlag) {
            CXString text = WideText(p.text, kWideChars);
            // A text that does not fit with its terminator leaves the buffer as it was, yet the
            // item counts as found.
            if (buffer && text.GetLength() < size)
                text.CopyTo(buffer, size);
        } else if (const char16_t* t = NthText(p.array, j)) {
            if (buffer)
                WideText(t, kWideChars).CopyTo(buffer, size);
        }
        return true;
    }
    return false;
}

// Gives text and numbers alike as text. Case counts here, unlike in the two methods above, and the
// first single item of that name decides, even if its type cannot be shown.
bool ElemTable::GetLibPartParamText(RecordIndex i, const char* name, CXString& text) {
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    for (int32_t k = 0; k < count && name; ++k) {
        const HostLibPartParam& p = items[k];
        if (p.arrayFlag || !NameIs(p, name, true))
            continue;
        if (ReadableNumber(p.type)) {
            FormatNumber(p.number, text);
            return true;
        }
        if (p.type == kParamText) {
            text = WideText(p.text, kWideChars);
            return true;
        }
        return false;
    }
    return false;
}

bool ElemTable::GetLibPartParamArray(RecordIndex i, int32_t k, CXParamArray& array) {
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    if (!items || k < 0 || k >= count)
        return false;
    const HostLibPartParam& p = items[k];
    int32_t size = p.rows * p.columns;
    // A size of 0 is refused here, which also keeps the division by the columns below from
    // dividing by zero.
    if (!p.arrayFlag || size <= 0 || !p.array)
        return false;
    bool isText = p.type == kParamText;
    if (!isText && !ReadableNumber(p.type))
        return false;
    array.Set(NameOf(p).c_str(), isText, p.rows, p.columns);
    for (int32_t e = 0; e < size; ++e) {
        // Elements lie row by row: with three columns, element 4 is row 1, column 1.
        int32_t r = e / p.columns, c = e % p.columns;
        if (isText) {
            // Elements that the handle does not hold are skipped and stay as Set left them.
            if (const char16_t* t = NthText(p.array, e))
                array.SetText(r, c, WideText(t, kWideChars).GetText());
        } else if (MemHandle::GetSize(p.array) >= (e + 1) * int32_t(sizeof(double))) {
            array.SetValue(r, c, reinterpret_cast<const double*>(*p.array)[e]);
        }
    }
    return true;
}

bool ElemTable::GetLibPartSizes(RecordIndex i, double* a, double* b, double* height) {
    const HostElemRecord& e = GetRecord(i)->elem;
    switch (e.header.typeId) {
    case kElemWindow:
    case kElemDoor:
        if (a)
            *a = e.window.width;
        // Windows and doors have no second plan size here, so a neutral 1.0 is given.
        if (b)
            *b = 1.0;
        if (height)
            *height = e.window.height;
        return true;
    case kElemObject:
    case kElemLamp: {
        if (a)
            *a = e.object.a;
        if (b)
            *b = e.object.b;
        // The preset covers a parameter that is found but not written; the line after the search
        // covers one that is missing. Either way the height is 1.0.
        double zzyzx = 1.0;
        if (!GetLibPartParamNumber(i, "ZZYZX", 0, &zzyzx))
            zzyzx = 1.0;
        if (height)
            *height = zzyzx;
        return true;
    }
    default:
        return false;
    }
}

bool ElemTable::GetLibPartExportInfo(RecordIndex i, char* name, double* a, double* b) {
    const HostElemRecord& e = GetRecord(i)->elem;
    double sizeA = 0, sizeB = 0;
    switch (e.header.typeId) {
    case kElemWindow:
    case kElemDoor: sizeA = e.window.width; sizeB = e.window.height; break;
    case kElemObject:
    case kElemLamp: sizeA = e.object.a; sizeB = e.object.b; break;
    case kElemZone: sizeA = e.zone.height; sizeB = e.zone.floorThickness; break;
    default: return false;
    }
    // The name buffer must hold 128 bytes. Without a name there is nothing to export, so the call
    // fails.
    if (!name || !GetLibPartName(i, name, 128))
        return false;
    HostHandle params = nullptr;
    double da = 0, db = 0;
    int32_t count = 0;
    // The parameters themselves are not used: the call tests whether the host knows the part. If
    // not, a and b are not written, though the result is still true.
    if (HostGetLibPartParams(GetLibIndex(i), &da, &db, &count, &params) == kOk) {
        if (a)
            *a = sizeA;
        if (b)
            *b = sizeB;
    }
    HostDisposeLibPartParams(&params);
    return true;
}

// Appends to three parallel lists, where one index means one parameter throughout. A and B come
// first, then the single values of the record; arrays are left out.
bool ElemTable::ListLibPartParams(RecordIndex i, CXPagedArray<CXString>& names, CXPagedArray<int32_t>& types,
                                  CXPagedArray<CXString>& values) {
    const HostElemRecord& e = GetRecord(i)->elem;
    int32_t type = e.header.typeId;
    if (type != kElemWindow && type != kElemDoor && type != kElemObject && type != kElemLamp)
        return false;
    int32_t index = GetLibIndex(i);
    HostHandle params = nullptr;
    double da = 1, db = 1;
    int32_t n = 0;
    if (index <= 0 || HostGetLibPartParams(index, &da, &db, &n, &params) != kOk) {
        HostDisposeLibPartParams(&params);
        return false;
    }
    // Only the default sizes were wanted, so the handle goes back at once. The values listed below
    // are the record's own.
    HostDisposeLibPartParams(&params);
    double a = 0, b = 0;
    if (type == kElemWindow || type == kElemDoor) {
        a = e.window.width;
        b = e.window.height;
    } else {
        // For objects and lamps the record's sizes act as factors on the part's defaults: 2 with a
        // default of 0.5 lists 1.
        a = e.object.a * da;
        b = e.object.b * db;
    }
    CXString text;
    names.Push(CXString("A"));
    types.Push(2);
    FormatNumber(a, text);
    values.Push(text);
    names.Push(CXString("B"));
    types.Push(2);
    FormatNumber(b, text);
    values.Push(text);
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    for (int32_t k = 0; k < count; ++k) {
        const HostLibPartParam& p = items[k];
        if (p.arrayFlag)
            continue;
        if (ListableNumber(p.type))
            FormatNumber(p.number, text);
        else if (p.type == kParamText)
            text = WideText(p.text, kWideChars);
        else
            continue;
        names.Push(CXString(NameOf(p).c_str()));
        types.Push(p.type);
        values.Push(text);
    }
    return true;
}

// A value kind of 1 uses number and 2 uses text. An item of the right name but the wrong type is
// passed over, and the search goes on.
bool ElemTable::SetLibPartParam(RecordIndex i, const char* name, int32_t valueKind, double number, const char* text) {
    if (!name)
        return false;
    HostElemRecord& e = GetRecord(i)->elem;
    bool isObject = e.header.typeId == kElemObject || e.header.typeId == kElemLamp;
    // A and B are fields of the object, not items of the list, and only upper case leads here. For
    // other element types or a text value the call returns true and stores nothing.
    if (std::strcmp(name, "A") == 0 || std::strcmp(name, "B") == 0) {
        if (isObject && valueKind == 1)
            (name[0] == 'A' ? e.object.a : e.object.b) = number;
        return true;
    }
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    for (int32_t k = 0; k < count; ++k) {
        HostLibPartParam& p = items[k];
        if (p.arrayFlag || !NameIs(p, name, false))
            continue;
        if (valueKind == 1 && SettableNumber(p.type)) {
            p.number = number;
            return true;
        }
        if (valueKind == 2 && p.type == kParamText) {
            SetWide(p.text, text);
            return true;
        }
    }
    return false;
}

bool ElemTable::SetLibPartParamReal(RecordIndex i, const char* name, double number) {
    if (!name)
        return false;
    // Both spellings are accepted with exact case: Width finds Width or IFC_Width, whichever comes
    // first in the list.
    std::string prefixed = std::string("IFC_") + name;
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    for (int32_t k = 0; k < count; ++k) {
        HostLibPartParam& p = items[k];
        if (p.arrayFlag || !RealNumber(p.type))
            continue;
        if (NameIs(p, name, true) || NameIs(p, prefixed.c_str(), true)) {
            p.number = number;
            return true;
        }
    }
    return false;
}

// The text counterpart of SetLibPartParamReal, with the same two spellings; only items of text
// type are considered.
bool ElemTable::SetIfcTextParam(RecordIndex i, const char* name, const char* text) {
    if (!name)
        return false;
    std::string prefixed = std::string("IFC_") + name;
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    for (int32_t k = 0; k < count; ++k) {
        HostLibPartParam& p = items[k];
        if (p.arrayFlag || p.type != kParamText)
            continue;
        if (NameIs(p, name, true) || NameIs(p, prefixed.c_str(), true)) {
            SetWide(p.text, text);
            return true;
        }
    }
    return false;
}

// The name parameter decides the result. A part without the description parameter still succeeds.
bool ElemTable::SetIfcNameParams(RecordIndex i, const char* name, const char* description) {
    if (!SetLibPartParam(i, "IFC2x2AName", 2, 0.0, name))
        return false;
    SetLibPartParam(i, "IFC2x2ADescription", 2, 0.0, description);
    return true;
}

// The material index is kept in the number field of the item. A record without the memo flag is
// refused before its items are searched.
bool ElemTable::SetFillMaterialParam(RecordIndex i, int16_t material) {
    if (!HasMemoFlag(i))
        return false;
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    for (int32_t k = 0; k < count; ++k) {
        HostLibPartParam& p = items[k];
        if (p.type == kParamMaterial && !p.arrayFlag && NameIs(p, "yk_fill_mat", false)) {
            p.number = material;
            return true;
        }
    }
    return false;
}

// Overwrites the values of an array parameter the part already has; none is added. The item must
// match in name, ignoring case, and in being text or number, otherwise the search goes on.
bool ElemTable::SetLibPartParamArray(RecordIndex i, const CXParamArray& array) {
    int32_t count = 0;
    HostLibPartParam* items = ParamItems(i, &count);
    for (int32_t k = 0; k < count; ++k) {
        HostLibPartParam& p = items[k];
        if (!p.arrayFlag || !NameIs(p, array.GetName().GetText(), false))
            continue;
        bool textItem = p.type == kParamText;
        if (textItem != array.IsText() || (!textItem && !RealNumber(p.type)))
            continue;
        if (!textItem) {
            // The block grows but never shrinks: a 2 by 3 array needs 48 bytes, and a larger old
            // block is kept. Rows and columns tell how much of it counts.
            int32_t bytes = array.Size() * int32_t(sizeof(double));
            if (!p.array)
                p.array = MemHandle::Allocate(bytes);
            else if (MemHandle::GetSize(p.array) < bytes)
                p.array = MemHandle::Resize(p.array, bytes);
            if (!p.array)
                return false;
            auto* values = reinterpret_cast<double*>(*p.array);
            // Row by row, the order in which GetLibPartParamArray reads it back.
            for (int32_t r = 0; r < array.Rows(); ++r)
                for (int32_t c = 0; c < array.Columns(); ++c)
                    values[r * array.Columns() + c] = array.GetValue(r, c);
        } else {
            // The texts travel as UTF-16: two bytes a character, each text with its terminator.
            std::u16string all;
            for (int32_t r = 0; r < array.Rows(); ++r)
                for (int32_t c = 0; c < array.Columns(); ++c) {
                    const CXString* t = array.GetText(r, c);
                    const char* narrow = t ? t->GetText() : "";
                    // The first call has no target and only asks for the length; the second
                    // converts into a buffer of that size.
                    int32_t units = HostNarrowToWide(narrow, nullptr, 0);
                    std::u16string wide(size_t(units > 0 ? units : 1), u'\0');
                    if (units > 0)
                        HostNarrowToWide(narrow, wide.data(), units);
                    // Cuts at the first zero, so a terminator counted in the length is not doubled
                    // by the one pushed below. NthText would read a second zero as an extra empty
                    // text.
                    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
                    all += wide;
                    all.push_back(u'\0');
                }
            int32_t bytes = int32_t(all.size() * sizeof(char16_t));
            if (!p.array)
                p.array = MemHandle::Allocate(bytes);
            else if (MemHandle::GetSize(p.array) < bytes)
                p.array = MemHandle::Resize(p.array, bytes);
            if (!p.array)
                return false;
            // The block may be larger than the new texts, and old ones left behind them would be
            // found by NthText as further elements.
            std::memset(*p.array, 0, size_t(MemHandle::GetSize(p.array)));
            std::memcpy(*p.array, all.data(), size_t(bytes));
        }
        // Set last, so a failed allocation leaves the old dimensions in place.
        p.rows = array.Rows();
        p.columns = array.Columns();
        return true;
    }
    return false;
}
