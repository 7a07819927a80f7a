// CXString, the program's own 8-bit text, CXHashString (a text with its cached hash) and bounded C-text copies.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class CXStream;

// An owned, growable, 0-terminated 8-bit text. A string without buffer reads as the empty text everywhere.
// Appends never throw: when the buffer cannot grow the string stays as it was.
class CXString {
public:
    static constexpr int32_t kDefaultGrowStep = 256;
    static constexpr int32_t kMinGrowStep = 32;       // smaller requested steps fall back to the default
    static constexpr int32_t kMaxGrowStep = 65536;    // larger requested steps fall back to the default
    static constexpr int32_t kMinGrownCapacity = 32;  // a growing buffer never gets fewer bytes
    static constexpr int32_t kFormatReserve = 1024;   // Format results are cut to kFormatReserve - 1 characters

    CXString();
    CXString(int32_t initialCapacity, int32_t growStep);
    CXString(const char* text);
    explicit CXString(const char16_t* text); // through the host's UTF-16 conversion
    CXString(const CXString& other);
    CXString(CXString&& other) noexcept;
    virtual ~CXString();

    CXString& operator=(const CXString& other);
    CXString& operator=(CXString&& other) noexcept;
    CXString& operator=(const char* text);

    // Content and capacity.
    const char* GetText() const;
    int32_t GetLength() const { return length_; }
    int32_t GetCapacity() const { return capacity_; }
    int32_t GetGrowStep() const { return growStep_; }
    bool HasBuffer() const { return buffer_ != nullptr; }
    bool IsEmpty() const { return length_ == 0; }
    char CharAt(int32_t i) const;
    void FreeBuffer();
    void Clear();
    bool ClearAndReserve(int32_t size);
    bool InitBuffer(int32_t capacity, int32_t growStep);
    void SetGrowStepOnly(int32_t growStep);
    bool Reserve(int32_t size); // room for size bytes, terminator included
    void Truncate(int32_t pos);
    void KeepRight(int32_t count);
    void Trim();
    void ToUpper();

    // Assignment and appending.
    CXString& Assign(const char* text);
    CXString& Assign(const CXString& other);
    CXString& AssignWide(const char16_t* text);
    CXString& Append(const char* text);
    CXString& Append(const char* text, int32_t count);
    CXString& Append(const CXString& other);
    CXString& AppendWide(const char16_t* text);
    CXString& AppendChar(char c);
    CXString& AppendInt(int32_t value);
    CXString& AppendLong(int64_t value);
    CXString& AppendReal(double value);
    CXString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The format is a message text; an empty one leaves the string unchanged.
    template <typename... Args>
    CXString& FormatText(const CXString& format, Args... args) {
        return FormatTextArgs(&format, args...);
    }

    // Searching and comparing.
    const char* Find(const char* pattern) const;
    const char* Find(const CXString& pattern) const;
    bool FindFrom(const CXString& pattern, int32_t offset, int32_t& pos) const;
    bool FindNoCaseFrom(const char* pattern, int32_t offset, int32_t& pos) const;
    bool FindNoCase(const char* pattern) const;
    bool IsEqual(const char* text) const;          // ignores letter case
    bool IsEqual(const CXString& other) const;     // ignores letter case
    bool IsEqualExact(const char* text) const;     // respects letter case
    bool IsEqualExact(const CXString& other) const;
    int32_t Compare(const CXString& other) const;
    bool MatchWildcard(const char* text) const;    // this string is the pattern ('*' and '?')
    bool MatchWildcard(const CXString& text) const;
    uint32_t Hash() const;
    // Replaces every occurrence of name in text, found without regard to case, by replacement. The text comes
    // back upper-cased apart from the replacements (also when nothing matched). An empty name changes nothing.
    static bool ReplaceAllNoCase(CXString& text, const char* name, const char* replacement);

    // Copying out and persistence.
    bool CopyTo(char* buffer, int32_t size) const;
    bool AppendTo(char* buffer, int32_t size) const;
    bool Write(CXStream& stream) const;
    bool Read(CXStream& stream);

private:
    static int32_t GrowStepFor(int32_t requested);
    int32_t CapacityFor(int32_t size) const;
    bool AppendBytes(const char* text, int32_t count);
    CXString& FormatArgs(const char* format, va_list args);
    // va_start needs a last named parameter that is not a reference.
    CXString& FormatTextArgs(const CXString* format, ...);

    char* buffer_ = nullptr;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
    int32_t growStep_ = kDefaultGrowStep;
};

// A text with its HashName, the key type of the configuration tables.
class CXHashString {
public:
    CXHashString() = default;
    CXHashString(const char* text);
    CXHashString(const CXString& text);
    virtual ~CXHashString() = default;

    void Assign(const char* text);
    bool operator==(const CXHashString& other) const;
    bool operator!=(const CXHashString& other) const { return !(*this == other); }
    const CXString& GetString() const { return text_; }
    const char* GetText() const { return text_.GetText(); }
    uint32_t GetHash() const { return hash_; }

private:
    CXString text_;
    uint32_t hash_ = 0;
};

// 32-bit hash of a text: the tail bytes packed high to low, then each little-endian word rotated and xored in.
uint32_t HashName(const char* text);

// How many bytes of a UTF-8 text to keep when it must fit in maxBytes: all of it when it fits (up to its
// terminator), else at most maxBytes, cut before a character that would not fit whole, so that a name cut to
// the size of a field stays text (a byte that continues no character is not looked behind more than 3 bytes).
std::size_t Utf8CutLength(const char* text, std::size_t maxBytes);

// Copy or append a C text into a fixed buffer of size bytes, always terminated and cut on a character
// (Utf8CutLength); false when the text was cut or the buffer is null, true for size 0 (nothing written).
bool StrCopyBounded(char* buffer, const char* text, int32_t size);
bool StrAppendBounded(char* buffer, const char* text, int32_t size);
