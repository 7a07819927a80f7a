// Property values as text: stored form, comparisons and the number and flag readings of the text.
#include "psets/CXPropertyValue.h"

#include "foundation/CXStream.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdlib>

CXPropertyValue::CXPropertyValue(const char* text, const char* dataType) {
    text_.Assign(text);
    SetDataType(dataType);
}

void CXPropertyValue::Assign(const CXPropertyValue& other) {
    if (&other == this)
        return;
    text_ = other.text_;
    dataType_ = other.dataType_;
}

bool CXPropertyValue::IsEqual(const CXPropertyValue& other) const {
    return &other == this || (text_.IsEqual(other.text_) && dataType_.IsEqual(other.dataType_));
}

void CXPropertyValue::Read(CXStream& stream) {
    stream >> text_;
    stream >> dataType_;
}

void CXPropertyValue::Write(CXStream& stream) const { stream << text_ << dataType_; }

void CXPropertyValue::SetDataType(const char* name) {
    dataType_.Assign(name);
    dataType_.Trim();
}

void CXPropertyValue::SetBool(bool flag) { text_.Assign(flag ? "1" : "0"); }

void CXPropertyValue::SetLong(int32_t n) { text_.Format("%" PRId32, n); }

void CXPropertyValue::SetReal(double x) {
    text_.Clear();
    text_.AppendReal(x);
}

bool CXPropertyValue::ToBool() const { return text_.GetLength() == 1 && text_.CharAt(0) != '0'; }

int32_t CXPropertyValue::ToLong() const {
    // Leading blanks, a sign and digits, as the 32-bit "%ld" scan takes them; out-of-range values are held
    // at the nearest end of the range.
    const char* text = text_.GetText();
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return int32_t(n);
}

double CXPropertyValue::ToReal() const {
    const char* text = text_.GetText();
    char* end = nullptr;
    const double x = std::strtod(text, &end);
    // "nan", "inf" or a number beyond the double range is no value a file can carry: it reads as no number.
    return end == text || !std::isfinite(x) ? 0.0 : x;
}
