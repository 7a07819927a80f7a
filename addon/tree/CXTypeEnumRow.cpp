// Configuration rows and parameters of the element settings pages.
#include "tree/CXTypeEnumRow.h"

#include "tree/AttributeKeys.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The items of a "|"-separated list.
std::vector<std::string> Items(const CXString& list) {
    // An empty text gives no items at all, but empty parts between separators are kept: "A||B"
    // gives "A", "" and "B", and "A|" gives "A" and "".
    std::vector<std::string> items;
    const char* text = list.GetText() ? list.GetText() : "";
    if (!*text)
        return items;
    std::string current;
    // The loop has no end condition because the terminator must also pass through the body: it
    // closes the last item, which no separator follows.
    for (const char* c = text;; ++c) {
        if (*c == '|' || *c == '\0') {
            items.push_back(current);
            current.clear();
            if (!*c)
                break;
        } else {
            current += *c;
        }
    }
    return items;
}

} // namespace

// ---- CXTypeEnumRow ----------------------------------------------------------------------------------------------

CXTypeEnumRow::CXTypeEnumRow(const char* rowName, double value) : name(rowName), kind(kReal), number(value) {}

CXTypeEnumRow::CXTypeEnumRow(const char* rowName, int32_t value) : name(rowName), kind(kInteger), number(value) {}

// Booleans share the number field with integers and reals, as 1.0 or 0.0.
CXTypeEnumRow::CXTypeEnumRow(const char* rowName, bool value)
    : name(rowName), kind(kBoolean), number(value ? 1.0 : 0.0) {}

CXTypeEnumRow::CXTypeEnumRow(const char* rowName, const char* value) : name(rowName), kind(kText), text(value) {}

CXTypeEnumRow::CXTypeEnumRow(const char* rowName, const char* value, int32_t position, const char* enumList)
    : name(rowName), kind(kText), number(position), text(value) {
    // Without a list the row stays a text row, though position is still kept in number. With one,
    // the caller must pass a text that matches position, since neither is checked against the
    // list.
    if (enumList) {
        list.Assign(enumList);
        kind = kEnumeration;
    }
}

void CXTypeEnumRow::InitFromProperty(const CXString& groupName, const CXString& rowName, const CXString& type,
                                     const CXString& value) {
    group = groupName;
    name = rowName;
    typeName = type;
    valueType = value;
    // The value is reset before the kind is chosen, so a reused row carries no old value. The list
    // and the three flags are left as they were; a list from earlier use has no effect while the
    // kind is not enumeration.
    number = 0.0;
    text.Assign("");
    if (value.IsEqualExact("IfcInteger") || value.IsEqualExact("IfcIntegerCountrateMeasure")) {
        kind = kInteger;
    } else if (value.IsEqualExact("IfcDescriptiveMeasure") || value.IsEqualExact("IfcString") ||
               value.IsEqualExact("IfcLabel") || value.IsEqualExact("IfcIdentifier")) {
        kind = kText;
        text.Assign("Undefined");
    } else if (value.IsEqualExact("IfcBoolean")) {
        kind = kBoolean;
    } else {
        // Every value type not named above lands here, for example IfcLengthMeasure.
        kind = kReal;
    }
}

void CXTypeEnumRow::InitFromDefinition(const CXString& groupName, const CXString& rowName, const CXString& type,
                                       const CXString& value, const char* enumList) {
    // Runs first because it sets kind and text from the value type, which a given list then
    // overrides. With "A|B" the text becomes "A" while number stays 0.0.
    InitFromProperty(groupName, rowName, type, value);
    if (enumList) {
        list.Assign(enumList);
        const std::vector<std::string> items = Items(list);
        text.Assign(items.empty() ? "" : items.front().c_str());
        kind = kEnumeration;
    }
}

bool CXTypeEnumRow::GetBool(bool* out) const {
    if (kind != kBoolean || !out)
        return false;
    *out = number != 0.0;
    return true;
}

bool CXTypeEnumRow::GetInt(int32_t* out) const {
    if (kind != kInteger || !out)
        return false;
    *out = int32_t(number);
    return true;
}

bool CXTypeEnumRow::GetReal(double* out) const {
    if (kind != kReal || !out)
        return false;
    *out = number;
    return true;
}

bool CXTypeEnumRow::GetText(CXString* out) const {
    if ((kind != kText && kind != kEnumeration) || !out)
        return false;
    *out = text;
    return true;
}

// The setters of a row fix the kind of an undefined row at the first value, after which values of
// other kinds are refused. They neither check isReadOnly nor set isChanged; that is left to the
// caller.
bool CXTypeEnumRow::SetBool(int32_t value) {
    if (kind != kBoolean && kind != kUndefined)
        return false;
    kind = kBoolean;
    // Only the low byte counts: 256 is stored as 0 and reads back false, -1 is stored as 255 and
    // reads back true.
    number = double(uint8_t(value & 0xFF));
    return true;
}

bool CXTypeEnumRow::SetInt(int32_t value) {
    if (kind != kInteger && kind != kUndefined)
        return false;
    kind = kInteger;
    number = value;
    return true;
}

bool CXTypeEnumRow::SetReal(double value) {
    if (kind != kReal && kind != kUndefined)
        return false;
    kind = kReal;
    number = value;
    return true;
}

// On an enumeration row the text is taken without looking it up in the list, and number keeps its
// former position.
bool CXTypeEnumRow::SetText(const CXString& value) {
    if (kind != kText && kind != kEnumeration && kind != kUndefined)
        return false;
    if (kind == kUndefined)
        kind = kText;
    text = value;
    return true;
}

bool CXTypeEnumRow::SetText(const char* value) {
    if (!value)
        return false;
    return SetText(CXString(value));
}

// All kinds but text are written into scratch, so the returned reference changes with the next
// call on the same row. An enumeration row gives "" here; its value comes from GetText.
const CXString& CXTypeEnumRow::GetValueText() {
    switch (kind) {
    case kBoolean: scratch.Assign(number != 0.0 ? "True" : "False"); return scratch;
    case kReal: scratch.Format("%f", number); return scratch;
    case kInteger: scratch.Format("%ld", long(number)); return scratch;
    case kText: return text;
    default: scratch.Assign(""); return scratch;
    }
}

int32_t CXTypeEnumRow::CountEnumItems() const {
    if (kind != kEnumeration || list.IsEmpty())
        return 0;
    // One more than the separators, which agrees with Items: "A|B|C" has two separators and three
    // items.
    int32_t count = 1;
    for (int32_t i = 0; i < list.GetLength(); ++i)
        count += list.CharAt(i) == '|';
    return count;
}

bool CXTypeEnumRow::GetEnumItem(int32_t n, CXString& out) const {
    if (kind != kEnumeration || list.IsEmpty())
        return false;
    // Positions count from 1, so n = 1 reads items[0]; 0 and numbers past the end are refused with
    // out untouched.
    const std::vector<std::string> items = Items(list);
    if (n < 1 || n > int32_t(items.size()))
        return false;
    out.Assign(items[size_t(n - 1)].c_str());
    return true;
}

// The item is fetched into a local first, so a refused position leaves text and number as they
// were. On success both are set together.
bool CXTypeEnumRow::SelectEnumItem(int32_t n) {
    CXString item;
    if (n <= 0 || !GetEnumItem(n, item))
        return false;
    text = item;
    number = n;
    return true;
}

// The search goes by text and not by number, so it also follows a value put in through SetText.
int32_t CXTypeEnumRow::FindEnumItem() const {
    if (kind != kEnumeration || list.IsEmpty())
        return 0;
    return FindEnumerationItem(list.GetText(), text.GetText() ? text.GetText() : "");
}

// ---- CXAnyObjParam ----------------------------------------------------------------------------------------------

CXAnyObjParam::CXAnyObjParam(const char* headerName) : isHeader(1), kind(kHeader), name(headerName) {}

// No constructor produces kShort or kPositiveReal; a parameter of these kinds needs its kind
// assigned afterwards.
CXAnyObjParam::CXAnyObjParam(const char* paramName, bool readOnly, bool header, bool grouped, bool value)
    : isReadOnly(readOnly), isHeader(header), isGrouped(grouped), kind(kBoolean), name(paramName), boolValue(value) {}

CXAnyObjParam::CXAnyObjParam(const char* paramName, bool readOnly, bool header, bool grouped, int32_t value)
    : isReadOnly(readOnly), isHeader(header), isGrouped(grouped), kind(kInteger), name(paramName), intValue(value) {}

CXAnyObjParam::CXAnyObjParam(const char* paramName, bool readOnly, bool header, bool grouped, double value)
    : isReadOnly(readOnly), isHeader(header), isGrouped(grouped), kind(kReal), name(paramName), realValue(value) {}

CXAnyObjParam::CXAnyObjParam(const char* paramName, bool readOnly, bool header, bool grouped, const char* value)
    : isReadOnly(readOnly), isHeader(header), isGrouped(grouped), kind(kText), name(paramName), textValue(value) {}

// Unlike the getters of a row, a null output is accepted here, so a call with null just asks
// whether the kind matches.
bool CXAnyObjParam::GetBool(bool* out) const {
    if (kind != kBoolean)
        return false;
    if (out)
        *out = boolValue != 0;
    return true;
}

bool CXAnyObjParam::GetShort(int16_t* out) const {
    if (kind != kShort)
        return false;
    // A short lives in intValue, and the low 16 bits restore it with its sign: -1 is masked to
    // 65535 and becomes -1 again.
    if (out)
        *out = int16_t(intValue & 0xFFFF);
    return true;
}

bool CXAnyObjParam::GetInt(int32_t* out) const {
    if (kind != kInteger)
        return false;
    if (out)
        *out = intValue;
    return true;
}

bool CXAnyObjParam::GetReal(double* out) const {
    if (kind != kReal && kind != kPositiveReal)
        return false;
    if (out)
        *out = realValue;
    return true;
}

bool CXAnyObjParam::GetText(CXString* out) const {
    if (kind != kText && kind != kHeader)
        return false;
    // A header has no value of its own and answers with its name.
    if (out)
        *out = kind == kHeader ? name : textValue;
    return true;
}

// The setters of a parameter never change its kind, so an undefined parameter refuses them all.
bool CXAnyObjParam::SetBool(bool value) {
    if (kind != kBoolean)
        return false;
    boolValue = value ? 1 : 0;
    return true;
}

bool CXAnyObjParam::SetShort(int16_t value) {
    if (kind != kShort)
        return false;
    intValue = value;
    return true;
}

bool CXAnyObjParam::SetInt(int32_t value) {
    if (kind != kInteger)
        return false;
    intValue = value;
    return true;
}

bool CXAnyObjParam::SetReal(double value) {
    if (kind != kReal && kind != kPositiveReal)
        return false;
    // Only the positive kind is raised to the limit: 0.0 or -5.0 is stored as 1e-12, while a plain
    // real keeps them. The call still answers true, so a caller that needs the stored value must
    // read it back.
    realValue = kind == kPositiveReal && value < kLeastPositive ? kLeastPositive : value;
    return true;
}

// Headers are refused although GetText reads them. A null value clears the text, where a row would
// refuse it.
bool CXAnyObjParam::SetText(const char* value) {
    if (kind != kText)
        return false;
    textValue.Assign(value ? value : "");
    return true;
}
