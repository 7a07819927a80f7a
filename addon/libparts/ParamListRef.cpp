// The parameter-list adapter of the IFC settings page.
#include "libparts/ParamListRef.h"

#include "libparts/LibPartConstants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace libparts {

namespace {

// Lets a list control read and change the parameters of a CXAnyObjParamSet by row index. The typed
// accessors fetch a copy of the row through Param, which checks the set and the index; the setters
// change that copy and hand it back through Store. An element type without a set leaves set_
// empty, and reads and writes then fail. Rows that offer a choice of values point into one name
// list of the set, which the list functions search.
constexpr int32_t kTypeInteger = 0;        // host type code of integers in the list control
constexpr int32_t kFlagGrouped = 1;        // list flag of a grouped parameter
constexpr int32_t kFlagReadOnly = 0x44;    // list flags of a locked parameter
constexpr int32_t kFlagTitle = 32;         // list flags of a title row
constexpr int32_t kFlagTitleHeader = 34;   // ... whose header flag is set

bool HasSetFor(int32_t elemType) { return (elemType >= 1 && elemType <= 9) || elemType == 17; }

// Longer texts are cut to kListTextBuffer - 1 bytes plus the terminator, and null becomes an empty
// text; the buffer has to hold kListTextBuffer bytes.
void CopyText(char* buffer, const char* text) {
    std::snprintf(buffer, kListTextBuffer, "%s", text ? text : "");
}

} // namespace

ParamListRef::ParamListRef(int32_t elemType, int32_t option, int32_t libPartKind) {
    if (HasSetFor(elemType))
        set_ = std::make_unique<CXAnyObjParamSet>(elemType, option, libPartKind);
}

// The old set is destroyed before the new one is built, and its edits aren't carried over. The
// result is true even for an element type without a set.
bool ParamListRef::Recreate(int32_t elemType, int32_t option, int32_t libPartKind) {
    set_.reset();
    if (HasSetFor(elemType))
        set_ = std::make_unique<CXAnyObjParamSet>(elemType, option, libPartKind);
    return true;
}

bool ParamListRef::Param(int32_t i, CXAnyObjParam& out) const {
    return set_ && i >= 0 && i < set_->GetCount() && set_->GetParamWithValues(i, out, nullptr);
}

// Doesn't check the index itself; the setters come here only after Param has accepted it.
bool ParamListRef::Store(int32_t i, const CXAnyObjParam& param) { return set_ && set_->SetParam(i, param); }

int32_t ParamListRef::GetCount(int32_t* count) const {
    if (!set_)
        return -1;
    if (count)
        *count = set_->GetCount();
    return 0;
}

// Made for a walk that starts with a negative index: with three rows, -1 gives 0, then come 1, 2
// and finally -1.
int32_t ParamListRef::NextIndex(int32_t i) const {
    if (!set_)
        return -1;
    if (i < 0)
        return 0;
    return i + 1 < set_->GetCount() ? i + 1 : -1;
}

bool ParamListRef::GetParamType(int32_t i, int32_t* typeCode, int32_t* flags) const {
    CXAnyObjParam p;
    if (!Param(i, p))
        return false;
    // A locked, grouped row gets 0x44 | 1 = 0x45; a title row replaces these flags with its own.
    // The outputs are written only once the kind is known, so a failed call leaves them untouched.
    int32_t code = 0, listFlags = (p.isGrouped ? kFlagGrouped : 0) | (p.isReadOnly ? kFlagReadOnly : 0);
    switch (p.kind) {
    case CXAnyObjParam::kBoolean: code = kParamBooleanAlt; break;
    case CXAnyObjParam::kShort:
    case CXAnyObjParam::kInteger: code = kTypeInteger; break;
    case CXAnyObjParam::kReal:
    case CXAnyObjParam::kPositiveReal: code = kParamReal; break;
    case CXAnyObjParam::kText: code = kParamText; break;
    case CXAnyObjParam::kHeader:
        code = kParamTitle;
        listFlags = p.isHeader ? kFlagTitleHeader : kFlagTitle;
        break;
    default: return false;
    }
    if (typeCode)
        *typeCode = code;
    if (flags)
        *flags = listFlags;
    return true;
}

bool ParamListRef::GetName(int32_t i, char buffer[kListTextBuffer]) const {
    CXAnyObjParam p;
    if (!buffer || !Param(i, p))
        return false;
    CopyText(buffer, p.GetName());
    return true;
}

int32_t ParamListRef::FindByName(const char* name) const {
    if (!set_ || !name)
        return -1;
    CXAnyObjParam p;
    for (int32_t i = 0; i < set_->GetCount(); ++i)
        if (Param(i, p) && std::strcmp(p.GetName(), name) == 0)
            return i;
    return -1;
}

bool ParamListRef::GetBool(int32_t i, bool* out) const {
    CXAnyObjParam p;
    return Param(i, p) && p.GetBool(out);
}

bool ParamListRef::GetShort(int32_t i, int16_t* out) const {
    CXAnyObjParam p;
    return Param(i, p) && p.GetShort(out);
}

bool ParamListRef::GetInt(int32_t i, int32_t* out) const {
    CXAnyObjParam p;
    if (!Param(i, p))
        return false;
    // A 16-bit parameter can be read as an integer too; with a null out the call still succeeds.
    if (p.kind == CXAnyObjParam::kShort) {
        int16_t value = 0;
        p.GetShort(&value);
        if (out)
            *out = value;
        return true;
    }
    return p.GetInt(out);
}

bool ParamListRef::GetReal(int32_t i, double* out) const {
    CXAnyObjParam p;
    return Param(i, p) && p.GetReal(out);
}

// Reports 0 for success and -1 for failure, unlike the bool getters beside it.
int32_t ParamListRef::GetString(int32_t i, char buffer[kListTextBuffer]) const {
    CXAnyObjParam p;
    if (!buffer || !Param(i, p) || p.kind != CXAnyObjParam::kText)
        return -1;
    CopyText(buffer, p.textValue.GetText());
    return 0;
}

// The chain stops at the first failure, so a value that the parameter refuses never reaches the
// set.
bool ParamListRef::SetBool(int32_t i, bool value) {
    CXAnyObjParam p;
    return Param(i, p) && p.SetBool(value) && Store(i, p);
}

bool ParamListRef::SetShort(int32_t i, int16_t value) {
    CXAnyObjParam p;
    return Param(i, p) && p.SetShort(value) && Store(i, p);
}

bool ParamListRef::SetInt(int32_t i, int32_t value) {
    CXAnyObjParam p;
    if (!Param(i, p))
        return false;
    // The cast needs a value between -32768 and 32767 to keep it intact.
    if (p.kind == CXAnyObjParam::kShort)
        return SetShort(i, int16_t(value));
    return p.SetInt(value) && Store(i, p);
}

bool ParamListRef::SetReal(int32_t i, double value) {
    CXAnyObjParam p;
    return Param(i, p) && p.SetReal(value) && Store(i, p);
}

bool ParamListRef::SetString(int32_t i, const char* value) {
    CXAnyObjParam p;
    return Param(i, p) && p.kind == CXAnyObjParam::kText && p.SetText(value ? value : "") && Store(i, p);
}

// Asks the set directly, whereas GetFlag1 reports isReadOnly from a copy of the row.
bool ParamListRef::IsEditable(int32_t i) const {
    return set_ && i >= 0 && i < set_->GetCount() && set_->IsParamActive(i);
}

void ParamListRef::SetEditable(int32_t i, bool value) {
    if (set_ && i >= 0 && i < set_->GetCount())
        set_->SetParamFlag(i, value);
}

void ParamListRef::SetFlag2(int32_t i, bool value) {
    if (set_ && i >= 0 && i < set_->GetCount())
        set_->SetParamFlag2(i, value);
}

bool ParamListRef::GetFlag1(int32_t i) const {
    CXAnyObjParam p;
    return Param(i, p) && p.isReadOnly != 0;
}

bool ParamListRef::SelectGroup(int32_t n) { return set_ && set_->SelectGroup(n); }
int32_t ParamListRef::CountGroups() const { return set_ ? set_->CountGroups() : -1; }
const char* ParamListRef::GetGroupName(int32_t n) const { return set_ ? set_->GetGroupName(n) : nullptr; }
bool ParamListRef::AddRowFromXml(const CXString& group, const CXString& name, const CXString& typeName) {
    return set_ && set_->AddRowFromXml(group, name, typeName);
}
int32_t ParamListRef::ListGroupNames(std::vector<CXString>& names) const { return set_ ? set_->ListGroupNames(names) : -1; }
// Both lists need a set; otherwise nothing is merged and the result is false.
bool ParamListRef::MergeRowsFrom(const ParamListRef& other) { return set_ && other.set_ && set_->MergeRowsFrom(*other.set_); }
bool ParamListRef::MergeRowsFrom2(const ParamListRef& other) {
    return set_ && other.set_ && set_->MergeRowsFrom2(*other.set_);
}
bool ParamListRef::GetSetName(CXString* label, int16_t* icon) const { return set_ && set_->GetSetName(label, icon); }
bool ParamListRef::WriteToStream(CXStream* stream) { return set_ && set_->WriteParametersToStream(stream); }
bool ParamListRef::ReadFromStream(CXStream& stream, bool includeReadOnly) {
    return set_ && set_->ReadParametersFromStream(stream, includeReadOnly);
}

bool ParamListRef::HasValueList(int32_t i) const {
    CXAnyObjParam p;
    return Param(i, p) && p.valueNameCount > 0;
}

const char* ParamListRef::GetListName(int32_t n) const { return set_ ? set_->GetListName(n) : nullptr; }

int32_t ParamListRef::FindListIndexByText(int32_t i, const char* text) const {
    CXAnyObjParam p;
    if (!text || !Param(i, p))
        return -1;
    for (int32_t k = 0; k < p.valueNameCount; ++k) {
        // k counts within the row's own stretch of the name list, which starts at firstValueName;
        // set_ can't be null here because Param succeeded.
        const char* item = set_->GetListName(p.firstValueName + k);
        if (item && std::strcmp(item, text) == 0)
            return k;
    }
    return -1;
}

int32_t ParamListRef::FindListIndexByNumber(int32_t i, double number) const {
    CXAnyObjParam p;
    if (!Param(i, p))
        return -1;
    for (int32_t k = 0; k < p.valueNameCount; ++k) {
        const char* item = set_->GetListName(p.firstValueName + k);
        char* end = nullptr;
        double value = item ? std::strtod(item, &end) : 0;
        // An end equal to item means that no number was read, so a plain word never matches 0.
        // strtod stops at the first foreign character, so "2.5 m" matches 2.5.
        if (item && end != item && std::fabs(value - number) < kListNumberTolerance)
            return k;
    }
    return -1;
}

bool ParamListRef::GetListText(int32_t i, int32_t n, char buffer[kListTextBuffer]) const {
    CXAnyObjParam p;
    // This test relies on the order of the kind constants between kShort and kText.
    if (!buffer || !Param(i, p) || p.kind < CXAnyObjParam::kShort || p.kind > CXAnyObjParam::kText || n < 0 ||
        n >= p.valueNameCount)
        return false;
    CopyText(buffer, set_->GetListName(p.firstValueName + n));
    return true;
}

bool ParamListRef::GetListNumber(int32_t i, int32_t n, double* out) const {
    CXAnyObjParam p;
    if (!out || !Param(i, p) || n < 0 || n >= p.valueNameCount)
        return false;
    const char* item = set_->GetListName(p.firstValueName + n);
    if (!item)
        return false;
    // An integer row drops decimals, so "2.7" gives 2; an item that doesn't start with a number
    // gives 0.
    if (p.kind == CXAnyObjParam::kShort || p.kind == CXAnyObjParam::kInteger)
        *out = double(std::atol(item));
    else if (p.kind == CXAnyObjParam::kReal || p.kind == CXAnyObjParam::kPositiveReal)
        *out = std::atof(item);
    else
        return false;
    return true;
}

int32_t ParamListRef::CurrentListPosition(const char* name, double number, const char* text) const {
    int32_t i = FindByName(name);
    if (!HasValueList(i))
        return -1;
    // A text takes precedence over the number. The result counts from 1, so index 2 gives 3; an
    // unknown name (-1) has already failed in HasValueList.
    int32_t k = text ? FindListIndexByText(i, text) : FindListIndexByNumber(i, number);
    return k >= 0 ? k + 1 : -1;
}

bool ParamListRef::ListEntry(const char* name, int32_t position, double* number, char buffer[kListTextBuffer]) const {
    int32_t i = FindByName(name);
    if (!HasValueList(i))
        return false;
    bool any = false;
    // position counts from 1, as CurrentListPosition returns it, so 0 is refused as index -1. Each
    // call stands before the || so that the number is still fetched when the text was found; one
    // success is enough.
    if (buffer)
        any = GetListText(i, position - 1, buffer) || any;
    if (number)
        any = GetListNumber(i, position - 1, number) || any;
    return any;
}

} // namespace libparts
