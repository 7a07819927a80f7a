// CXString, CXHashString, HashName and the bounded C-text copies.
#include "foundation/CXString.h"

#include "foundation/CXStream.h"
#include "hostlayer/HostLayer.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

// Holds a text in one heap buffer with its length, its capacity and a grow step, and reports lack
// of memory through an empty or unchanged text or a false answer instead of an exception.
// Assignments and appends get their room from Reserve, which asks CapacityFor for the new size and
// moves the text. A string may have no buffer at all; GetText then hands out this shared
// terminator, so readers get a valid C text. While length_ is above 0 the buffer exists and ends
// in a zero at length_, and the searches rely on that.
const char kEmptyText[1] = {0};

// The numeric appends format into a local buffer: 80 bytes hold any 64-bit integer.
constexpr size_t kNumberBuffer = 80;
// "%.15f" of the largest double needs 309 integer digits, a sign, a point and 15 decimals.
constexpr size_t kRealBuffer = 352;

// Answers null both for a size of 0 or less and for failed memory, so callers test one result. The
// block comes from new[] and must be released with delete[].
char* AllocateText(int32_t size) {
    if (size <= 0)
        return nullptr;
    return new (std::nothrow) char[size_t(size)];
}

bool InsideText(const char* p, const char* buffer, int32_t capacity) {
    if (!p || !buffer)
        return false;
    // The addresses are compared as integers, because ordering pointers into unrelated blocks with
    // < has no specified result.
    auto a = reinterpret_cast<uintptr_t>(p);
    auto b = reinterpret_cast<uintptr_t>(buffer);
    return a >= b && a < b + uintptr_t(capacity);
}

} // namespace

// ---- construction ------------------------------------------------------------------------------------------

CXString::CXString() = default;

CXString::CXString(int32_t initialCapacity, int32_t growStep) : growStep_(GrowStepFor(growStep)) {
    buffer_ = AllocateText(initialCapacity);
    // Without a buffer capacity_ stays 0, and the object is still a usable empty string.
    if (buffer_) {
        buffer_[0] = 0;
        capacity_ = initialCapacity;
    }
}

CXString::CXString(const char* text) {
    if (!text)
        return;
    size_t n = std::strlen(text);
    // The terminator needs one more byte, so a length equal to the int32_t maximum is refused as
    // well.
    if (n >= size_t(std::numeric_limits<int32_t>::max()))
        return;
    buffer_ = AllocateText(int32_t(n + 1));
    if (!buffer_)
        return;
    std::memcpy(buffer_, text, n + 1);
    length_ = int32_t(n);
    capacity_ = int32_t(n + 1);
}

CXString::CXString(const char16_t* text) {
    if (!text)
        return;
    // The first call has no buffer and only yields the size, terminator included; a size of 1 is
    // an empty text and gets no buffer.
    int32_t size = HostWideToNarrow(text, nullptr, 0);
    if (size <= 1)
        return;
    char* buffer = AllocateText(size);
    if (!buffer)
        return;
    buffer[0] = 0;
    buffer_ = buffer;
    capacity_ = size;
    int32_t converted = HostWideToNarrow(text, buffer_, size);
    // A second result that differs from the first means the text cannot be relied on, so the
    // string is emptied; its buffer stays for later use.
    if (converted != size) {
        Clear();
        return;
    }
    buffer_[size - 1] = 0;
    length_ = int32_t(std::strlen(buffer_));
}

// The copy gets just the room for the text and its terminator, not the spare capacity of the
// source. If memory fails it is empty, which a caller can notice by comparing lengths, as
// FormatTextArgs does.
CXString::CXString(const CXString& other) : growStep_(GrowStepFor(other.growStep_)) {
    buffer_ = AllocateText(other.length_ + 1);
    if (!buffer_)
        return;
    std::memcpy(buffer_, other.GetText(), size_t(other.length_) + 1);
    length_ = other.length_;
    capacity_ = other.length_ + 1;
}

// Takes the buffer over and leaves the source with null and zeros, so its destructor frees nothing
// and it can be used again.
CXString::CXString(CXString&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)), length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), growStep_(other.growStep_) {}

CXString::~CXString() {
    delete[] buffer_;
}

CXString& CXString::operator=(const CXString& other) {
    return Assign(other);
}

CXString& CXString::operator=(CXString&& other) noexcept {
    // Without this test a move onto itself would free the buffer it is about to take.
    if (this != &other) {
        delete[] buffer_;
        buffer_ = std::exchange(other.buffer_, nullptr);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        growStep_ = other.growStep_;
    }
    return *this;
}

CXString& CXString::operator=(const char* text) {
    return Assign(text);
}

// ---- content and capacity ----------------------------------------------------------------------------------

int32_t CXString::GrowStepFor(int32_t requested) {
    // The range is tested before rounding. A step within it goes up to a multiple of 8: 13 gives
    // 20 / 8 * 8 = 16.
    if (requested < kMinGrowStep || requested > kMaxGrowStep)
        return kDefaultGrowStep;
    return (requested + 7) / 8 * 8;
}

// -1 when no capacity can hold size bytes.
int32_t CXString::CapacityFor(int32_t size) const {
    if (capacity_ > 0 && capacity_ >= size)
        return capacity_;
    // A first buffer gets exactly what is asked; the minimum and the grow step apply from the
    // second allocation on, when the text has shown that it grows.
    if (capacity_ == 0)
        return size;
    int64_t n = size;
    if (n >= 1 && n < kMinGrownCapacity)
        n = kMinGrownCapacity;
    // Rounds up to a whole number of grow steps: with a step of 64, a size of 130 gives 193 / 64 *
    // 64 = 192. The 64-bit type keeps the sum from overflowing.
    n = (n + growStep_ - 1) / growStep_ * growStep_;
    if (n > std::numeric_limits<int32_t>::max())
        return -1;
    return int32_t(n);
}

// size counts the terminator, so callers pass the text length plus 1. The text is kept, and on
// failure buffer, length and capacity are as before. Success may move the buffer, which
// invalidates pointers obtained from GetText.
bool CXString::Reserve(int32_t size) {
    if (size <= capacity_)
        return true;
    int32_t capacity = CapacityFor(size);
    // Catches the -1 of CapacityFor.
    if (capacity < size)
        return false;
    char* buffer = AllocateText(capacity);
    if (!buffer)
        return false;
    if (buffer_)
        std::memcpy(buffer, buffer_, size_t(length_) + 1);
    else
        buffer[0] = 0;
    delete[] buffer_;
    buffer_ = buffer;
    capacity_ = capacity;
    return true;
}

const char* CXString::GetText() const {
    return buffer_ ? buffer_ : kEmptyText;
}

// i may equal length_, which reads the terminator; positions beyond it, or negative ones, also
// give 0.
char CXString::CharAt(int32_t i) const {
    if (!buffer_ || i < 0 || i > length_)
        return 0;
    return buffer_[i];
}

// Gives the memory back, whereas Clear keeps the buffer so that the next text can reuse it.
void CXString::FreeBuffer() {
    delete[] buffer_;
    buffer_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

void CXString::Clear() {
    length_ = 0;
    if (buffer_)
        buffer_[0] = 0;
}

bool CXString::ClearAndReserve(int32_t size) {
    Clear();
    return Reserve(size);
}

bool CXString::InitBuffer(int32_t capacity, int32_t growStep) {
    // The step has to be set before reserving, since CapacityFor rounds with it.
    growStep_ = GrowStepFor(growStep);
    return ClearAndReserve(capacity);
}

void CXString::SetGrowStepOnly(int32_t growStep) {
    growStep_ = GrowStepFor(growStep);
}

void CXString::Truncate(int32_t pos) {
    // A pos of 0 does not empty the text; like a position at or past the end, it changes nothing.
    if (length_ > 0 && pos > 0 && pos < length_) {
        length_ = pos;
        buffer_[pos] = 0;
    }
}

void CXString::KeepRight(int32_t count) {
    if (length_ > 0 && count >= 0 && count < length_) {
        // The extra byte brings the terminator along: keeping 2 of "abcdef" moves "ef" and its
        // zero to the front. With a count of 0 the zero alone moves.
        std::memmove(buffer_, buffer_ + (length_ - count), size_t(count) + 1);
        length_ = count;
    }
}

void CXString::Trim() {
    if (length_ == 0)
        return;
    int32_t end = length_;
    // Only the space character is trimmed, not tabs or line breaks. The end is cut first, so for a
    // text of spaces end reaches 0, the next loop does not run and the result is empty.
    while (end > 0 && buffer_[end - 1] == ' ')
        --end;
    int32_t start = 0;
    while (start < end && buffer_[start] == ' ')
        ++start;
    std::memmove(buffer_, buffer_ + start, size_t(end - start));
    length_ = end - start;
    buffer_[length_] = 0;
}

void CXString::ToUpper() {
    if (length_ > 0)
        HostUpperCaseText(buffer_);
}

// ---- assignment and appending ------------------------------------------------------------------------------

CXString& CXString::Assign(const char* text) {
    if (!text) {
        Clear();
        return *this;
    }
    size_t n = std::strlen(text);
    if (InsideText(text, buffer_, capacity_)) { // a tail of this very text: no growth needed
        // This comes before any call of Reserve, which could free the block text points into.
        // Source and target overlap, hence memmove.
        std::memmove(buffer_, text, n + 1);
        length_ = int32_t(n);
        return *this;
    }
    // A text that cannot be stored leaves the string empty, not with its former content; a failed
    // append, in contrast, keeps what was there.
    if (n >= size_t(std::numeric_limits<int32_t>::max()) || !Reserve(int32_t(n + 1))) {
        Clear();
        return *this;
    }
    std::memcpy(buffer_, text, n + 1);
    length_ = int32_t(n);
    return *this;
}

CXString& CXString::Assign(const CXString& other) {
    if (this == &other)
        return *this;
    if (!Reserve(other.length_ + 1)) {
        Clear();
        return *this;
    }
    // GetText supplies a terminator even when other has no buffer, so one byte can always be read
    // here.
    std::memcpy(buffer_, other.GetText(), size_t(other.length_) + 1);
    length_ = other.length_;
    return *this;
}

CXString& CXString::AssignWide(const char16_t* text) {
    CXString converted(text);
    return Assign(converted);
}

bool CXString::AppendBytes(const char* text, int32_t count) {
    if (!text || count <= 0)
        return true;
    // Summed in 64 bits, so that two long texts are refused instead of overflowing the 32-bit
    // length.
    int64_t needed = int64_t(length_) + count + 1;
    if (needed > std::numeric_limits<int32_t>::max())
        return false;
    // The text may be a piece of this string, whose buffer Reserve may move.
    bool inside = InsideText(text, buffer_, capacity_);
    // The offset is taken while the old buffer still exists; after Reserve the pointer is rebuilt
    // from it.
    ptrdiff_t offset = inside ? text - buffer_ : 0;
    if (!Reserve(int32_t(needed)))
        return false;
    if (inside)
        text = buffer_ + offset;
    std::memmove(buffer_ + length_, text, size_t(count));
    length_ += count;
    buffer_[length_] = 0;
    return true;
}

// The result of AppendBytes is dropped, so an append that found no room shows only in an unchanged
// length.
CXString& CXString::Append(const char* text) {
    if (text && *text) {
        size_t n = std::strlen(text);
        if (n < size_t(std::numeric_limits<int32_t>::max()))
            AppendBytes(text, int32_t(n));
    }
    return *this;
}

CXString& CXString::Append(const char* text, int32_t count) {
    if (!text || !*text || count <= 0)
        return *this;
    // Stops at a zero byte or after count bytes, so text needs no terminator within count.
    size_t n = strnlen(text, size_t(count));
    AppendBytes(text, int32_t(n));
    return *this;
}

CXString& CXString::Append(const CXString& other) {
    AppendBytes(other.GetText(), other.length_);
    return *this;
}

CXString& CXString::AppendWide(const char16_t* text) {
    CXString converted(text);
    return Append(converted);
}

CXString& CXString::AppendChar(char c) {
    AppendBytes(&c, 1);
    return *this;
}

// Integers in decimal, as "%d" writes them; to_chars spares the format parse of every number (a generated body
// script writes several for each of its edges and polygons).
CXString& CXString::AppendInt(int32_t value) { return AppendLong(value); }

CXString& CXString::AppendLong(int64_t value) {
    char text[kNumberBuffer];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator; the length comes from the pointer it returns.
    return Append(text, int32_t(written.ptr - text));
}

// Fifteen decimals, as printf's "%.15f" writes them: to_chars with a precision writes what printf would, in the
// "C" locale, without parsing a format for each number (a generated body script writes many coordinates).
CXString& CXString::AppendReal(double value) {
    char text[kRealBuffer];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 15);
    if (written.ec != std::errc())
        return Append(text, std::snprintf(text, sizeof text, "%.15f", value));
    return Append(text, int32_t(written.ptr - text));
}

CXString& CXString::FormatArgs(const char* format, va_list args) {
    // Formatted apart first: an argument may be this string's own text.
    char text[kFormatReserve];
    // vsnprintf answers the length the whole result would have, which may exceed the local buffer.
    // Such a result is cut below to kFormatReserve - 1 characters.
    int written = std::vsnprintf(text, sizeof text, format, args);
    Clear();
    if (written < 0 || !Reserve(kFormatReserve))
        return *this;
    size_t n = size_t(written) < sizeof text ? size_t(written) : sizeof text - 1;
    std::memcpy(buffer_, text, n);
    buffer_[n] = 0;
    length_ = int32_t(n);
    return *this;
}

CXString& CXString::Format(const char* format, ...) {
    if (!format) {
        Clear();
        return *this;
    }
    va_list args;
    va_start(args, format);
    FormatArgs(format, args);
    va_end(args);
    return *this;
}

CXString& CXString::FormatTextArgs(const CXString* format, ...) {
    // A null or empty format leaves the text alone, whereas Format empties it for a null format.
    if (!format || format->length_ == 0)
        return *this;
    // A copy, since the format may be this string.
    CXString pattern(*format);
    // Lengths differ when the copy got no memory; the text is then left as it is.
    if (pattern.length_ != format->length_)
        return *this;
    va_list args;
    va_start(args, format);
    FormatArgs(pattern.GetText(), args);
    va_end(args);
    return *this;
}

// ---- searching and comparing -------------------------------------------------------------------------------

const char* CXString::Find(const char* pattern) const {
    if (!pattern || !*pattern || length_ == 0)
        return nullptr;
    return std::strstr(buffer_, pattern);
}

const char* CXString::Find(const CXString& pattern) const {
    if (pattern.length_ == 0 || length_ == 0)
        return nullptr;
    // Both lengths are above 0 here, so neither buffer can be null.
    return std::strstr(buffer_, pattern.buffer_);
}

bool CXString::FindFrom(const CXString& pattern, int32_t offset, int32_t& pos) const {
    if (pattern.length_ == 0 || length_ == 0 || offset < 0 || offset >= length_)
        return false;
    // The search starts at offset, but pos is counted from the start of the text: "bc" in "abcabc"
    // from offset 2 is found at 4. pos is written only on success.
    const char* found = std::strstr(buffer_ + offset, pattern.buffer_);
    if (!found)
        return false;
    pos = int32_t(found - buffer_);
    return true;
}

bool CXString::FindNoCaseFrom(const char* pattern, int32_t offset, int32_t& pos) const {
    if (!pattern || !*pattern || length_ == 0)
        return false;
    // Both sides are upper-cased in copies, so this string stays unchanged. ToUpper works in place
    // and keeps the length, so a position in the copy is used as one in this text.
    CXString upperText(*this);
    CXString upperPattern(pattern);
    upperText.ToUpper();
    upperPattern.ToUpper();
    return upperText.FindFrom(upperPattern, offset, pos);
}

bool CXString::FindNoCase(const char* pattern) const {
    int32_t pos = 0;
    return FindNoCaseFrom(pattern, 0, pos);
}

bool CXString::IsEqual(const char* text) const {
    // A null text equals nothing here, while IsEqualExact takes it as equal to a string without a
    // buffer.
    if (!text || std::strlen(text) != size_t(length_))
        return false;
    return HostCompareTexts(GetText(), text, false) == 0;
}

bool CXString::IsEqual(const CXString& other) const {
    if (length_ != other.length_)
        return false;
    // Two strings without a buffer are equal, but one without a buffer differs from an empty one
    // that has a buffer.
    if (!buffer_ || !other.buffer_)
        return !buffer_ && !other.buffer_;
    return HostCompareTexts(buffer_, other.buffer_, false) == 0;
}

bool CXString::IsEqualExact(const char* text) const {
    if (!text)
        return !buffer_;
    if (std::strlen(text) != size_t(length_))
        return false;
    return HostCompareTexts(GetText(), text, true) == 0;
}

bool CXString::IsEqualExact(const CXString& other) const {
    if (length_ != other.length_)
        return false;
    if (!buffer_ || !other.buffer_)
        return !buffer_ && !other.buffer_;
    return HostCompareTexts(buffer_, other.buffer_, true) == 0;
}

int32_t CXString::Compare(const CXString& other) const {
    // Empty strings are settled first because they may have no buffer for the loop to read.
    if (length_ == 0)
        return other.length_ == 0 ? 0 : -1;
    if (other.length_ == 0)
        return 1;
    int32_t n = length_ < other.length_ ? length_ : other.length_;
    // The loop includes the terminator of the shorter text, which decides when one is the start of
    // the other: "ab" against "abc" gives 0 - 99 at index 2. Bytes are signed, so those from 0x80
    // up sort before ASCII letters; arrays sorted with this order are searched with it and depend
    // on it staying the same.
    for (int32_t i = 0; i <= n; ++i) {
        auto a = static_cast<signed char>(buffer_[i]);
        auto b = static_cast<signed char>(other.buffer_[i]);
        if (a != b)
            return int32_t(a) - int32_t(b);
    }
    return 0;
}

bool CXString::MatchWildcard(const char* text) const {
    if (!text || !*text || length_ == 0)
        return false;
    size_t textLength = std::strlen(text);
    // A pattern longer than the text fails at once, so a star needs at least one character left:
    // "ab*" matches "abc" but not "ab".
    if (size_t(length_) > textLength)
        return false;
    size_t i = 0;
    for (int32_t p = 0; p < length_; ++p) {
        char c = buffer_[p];
        if (c == '*') {
            // The star takes all that remains, so it works as the last character of a pattern.
            i = textLength;
        } else if (c == '?') {
            ++i;
        } else {
            if (i >= textLength || text[i] != c)
                return false;
            ++i;
        }
    }
    // Each '?' advances without looking at the end, so i can pass textLength; the equality rejects
    // that as well as text left over.
    return i == textLength;
}

bool CXString::MatchWildcard(const CXString& text) const {
    if (!text.buffer_)
        return false;
    return MatchWildcard(text.buffer_);
}

uint32_t CXString::Hash() const {
    return HashName(GetText());
}

bool CXString::ReplaceAllNoCase(CXString& text, const char* name, const char* replacement) {
    // An empty name would match everywhere and never advance.
    if (!name || !*name)
        return false;
    CXString upper(text);
    upper.ToUpper();
    CXString upperName(name);
    upperName.ToUpper();
    CXString replaced;
    int32_t from = 0;
    int32_t found = 0;
    while (upper.FindFrom(upperName, from, found)) {
        replaced.Append(upper.GetText() + from, found - from);
        replaced.Append(replacement ? replacement : "");
        // The search goes on behind the match in the source, so a replacement that contains the
        // name is not replaced again.
        from = found + upperName.GetLength();
    }
    replaced.Append(upper.GetText() + from);
    if (!replaced.IsEqualExact(text))
        text = replaced;
    return true;
}

// ---- copying out -------------------------------------------------------------------------------------------

bool CXString::CopyTo(char* buffer, int32_t size) const {
    return StrCopyBounded(buffer, GetText(), size);
}

bool CXString::AppendTo(char* buffer, int32_t size) const {
    return StrAppendBounded(buffer, GetText(), size);
}

// ---- persistence ---------------------------------------------------------------------------------------------

bool CXString::Write(CXStream& stream) const {
    // A failure leaves as an ExceptionCXStream from the stream operator, not as false; the same
    // holds for Read.
    stream << *this;
    return true;
}

bool CXString::Read(CXStream& stream) {
    stream >> *this;
    return true;
}

// ---- CXHashString ------------------------------------------------------------------------------------------

CXHashString::CXHashString(const char* text) : text_(text), hash_(HashName(text)) {}

CXHashString::CXHashString(const CXString& text) : text_(text), hash_(text.GetLength() ? text.Hash() : 0) {}

void CXHashString::Assign(const char* text) {
    text_.Clear();
    hash_ = 0;
    if (text) {
        text_.Assign(text);
        // Hashed from the stored copy, not from the argument, so that text and hash still agree if
        // the copy got no memory.
        hash_ = text_.Hash();
    }
}

bool CXHashString::operator==(const CXHashString& other) const {
    // Differing hashes settle most unequal pairs cheaply; the texts are still compared, as
    // different texts can share a hash.
    return hash_ == other.hash_ && text_.IsEqualExact(other.text_);
}

// ---- free functions ----------------------------------------------------------------------------------------

uint32_t HashName(const char* text) {
    if (!text)
        return 0;
    size_t length = std::strlen(text);
    size_t words = length / 4;
    size_t tail = length % 4;
    auto bytes = reinterpret_cast<const unsigned char*>(text);
    uint32_t result = 0;
    // The 0 to 3 bytes behind the last whole word are taken first, and their number is the
    // starting rotation. For "abcde" the result starts as 0x65; the word 0x64636261 rotated by 1
    // is 0xC8C6C4C2, and the two combine to 0xC8C6C4A7.
    for (size_t k = 0; k < tail; ++k)
        result = (result << 8) + bytes[words * 4 + k];
    uint32_t rotation = uint32_t(tail);
    for (size_t j = 0; j < words; ++j) {
        const unsigned char* b = bytes + 4 * j;
        // Put together byte by byte, so the hash does not depend on the alignment of the text or
        // the byte order of the machine.
        uint32_t w = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        // A rotation of 0 is skipped, because shifting a 32-bit value by 32 is undefined.
        if (rotation != 0)
            w = (w << rotation) | (w >> (32 - rotation));
        result ^= w;
        if (++rotation == 32)
            rotation = 0;
    }
    return result;
}

size_t Utf8CutLength(const char* text, size_t maxBytes) {
    if (!text)
        return 0;
    const size_t length = strnlen(text, maxBytes + 1);
    if (length <= maxBytes)
        return length;
    constexpr size_t kMaxContinuation = 3; // bytes a UTF-8 character carries after its first
    size_t cut = maxBytes;
    const auto continues = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    // Steps back while the first byte left out continues a character, so no character is split:
    // for the bytes 61 C3 A9 and a limit of 2, A9 continues, the cut moves to 1, and only 61 is
    // kept.
    for (size_t backed = 0; cut > 0 && backed < kMaxContinuation && continues(cut); ++backed)
        --cut;
    // Still on a continuation byte after backing up, the text is not valid UTF-8 and is cut at the
    // plain limit.
    return continues(cut) ? maxBytes : cut;
}

bool StrCopyBounded(char* buffer, const char* text, int32_t size) {
    if (!buffer || !text || size < 0)
        return false;
    if (size == 0)
        return true;
    size_t n = strnlen(text, size_t(size));
    // No terminator within size bytes means the text does not fit. The buffer still gets a
    // terminated beginning of it, and false tells the caller about the cut.
    if (n >= size_t(size)) {
        const size_t kept = Utf8CutLength(text, size_t(size) - 1);
        std::memcpy(buffer, text, kept);
        buffer[kept] = 0;
        return false;
    }
    std::memcpy(buffer, text, n + 1);
    return true;
}

bool StrAppendBounded(char* buffer, const char* text, int32_t size) {
    if (!buffer || !text || size < 0)
        return false;
    if (size == 0)
        return true;
    // The text already there is read only within the buffer's size.
    size_t used = strnlen(buffer, size_t(size));
    // The buffer held no terminator within its size; one is forced into the last byte and nothing
    // is appended.
    if (used >= size_t(size)) {
        buffer[size - 1] = 0;
        return false;
    }
    // Room for characters, the terminator already taken off: a size of 8 holding "abc" leaves 4.
    size_t room = size_t(size) - 1 - used;
    size_t n = strnlen(text, room + 1);
    if (n <= room) {
        std::memcpy(buffer + used, text, n + 1);
        return true;
    }
    const size_t kept = Utf8CutLength(text, room);
    std::memcpy(buffer + used, text, kept);
    buffer[used + kept] = 0;
    return false;
}
