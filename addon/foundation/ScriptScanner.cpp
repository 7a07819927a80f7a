// Readers of script items: blanks and comments, identifiers, numbers, quoted texts and words.
#include "foundation/ScriptScanner.h"

#include "foundation/CXString.h"

#include <limits>
#include <new>

namespace {

constexpr int32_t kProbeSize = 9; // enough to learn the section's length

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool EndsReal(char c) {
    return c == ')' || c == '+' || c == ',' || c == '-' || c == '=' || c == '!' || IsBlank(c);
}

// Only integers may be closed by ']': "3]" is accepted by ReadInteger and refused by ReadReal.
bool EndsInteger(char c) { return EndsReal(c) || c == ']'; }

} // namespace

namespace ScriptScanner {

// On success text[pos] is neither blank, nor '!', nor the terminator, which lets the other readers
// examine it without a further check.
bool SkipBlanks(const char* text, uint32_t& pos) {
    if (!text)
        return false;
    for (;;) {
        char c = text[pos];
        if (c == 0)
            return false;
        if (IsBlank(c)) {
            ++pos;
        } else if (c == '!') {
            // Stops on the line feed, which the next round skips as a blank, or on the terminator,
            // which the next round reports as the end. A carriage return alone does not end a
            // comment.
            while (text[pos] != 0 && text[pos] != '\n')
                ++pos;
        } else {
            return true;
        }
    }
}

bool SkipComma(const char* text, uint32_t& pos) {
    if (!SkipBlanks(text, pos) || text[pos] != ',')
        return false;
    ++pos;
    return SkipBlanks(text, pos);
}

bool ReadIdentifier(const char* text, uint32_t& pos, CXString& out, bool clear) {
    if (!SkipBlanks(text, pos) || !IsLetter(text[pos]))
        return false;
    // Done only once a letter has been found, so a failed read leaves the caller's text untouched.
    if (clear)
        out.Clear();
    int32_t appended = 0;
    for (char c = text[pos]; IsLetter(c) || IsDigit(c); c = text[++pos]) {
        out.AppendChar(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
        ++appended;
    }
    return appended > 0;
}

bool ReadReal(const char* text, uint32_t& pos, double& out) {
    out = 0;
    if (!SkipBlanks(text, pos))
        return false;
    // The sign must touch the number: in "- 5" the loop below meets the blank first, finds no
    // digit and the read fails.
    bool negative = text[pos] == '-';
    if (negative)
        ++pos;
    long double value = 0;
    long double place = 1;
    bool digits = false;
    bool fraction = false;
    // For "-12.5" value grows to 1 and 12, the point sets fraction, place drops to 0.1 and value
    // becomes 12.5; the sign is applied at the end. A second point leaves the loop and is then
    // refused as an ending, so "1.2.3" fails.
    for (;; ++pos) {
        char c = text[pos];
        if (IsDigit(c)) {
            digits = true;
            if (fraction) {
                place /= 10;
                value += (c - '0') * place;
            } else {
                value = value * 10 + (c - '0');
            }
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            break;
        }
    }
    // "12abc" is refused instead of being read as 12, and out stays 0.
    char next = text[pos];
    if (next != 0 && !EndsReal(next))
        return false;
    out = double(negative ? -value : value);
    // A lone "-" or "." gets this far but has no digits, so it fails.
    return digits;
}

bool ReadInteger(const char* text, uint32_t& pos, int32_t& out) {
    out = 0;
    if (!SkipBlanks(text, pos))
        return false;
    bool negative = text[pos] == '-';
    if (negative)
        ++pos;
    // Scripts come from library parts on disk: a run of digits beyond 32 bits is refused, not wrapped.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    // The limit is one higher for negative numbers: "-2147483648" is read, "2147483648" is
    // refused.
    int64_t value = 0;
    bool digits = false;
    bool overflow = false;
    for (; IsDigit(text[pos]); ++pos) {
        digits = true;
        // Later digits are still passed over but no longer added, so the 64-bit value cannot
        // overflow itself, however long the run is.
        if (!overflow) {
            value = value * 10 + (text[pos] - '0');
            overflow = value > limit;
        }
    }
    char next = text[pos];
    if (overflow || (next != 0 && !EndsInteger(next)))
        return false;
    out = int32_t(negative ? -value : value);
    return digits;
}

bool ReadString(const char* text, uint32_t& pos, CXString& out) {
    if (!SkipBlanks(text, pos) || text[pos] != '"')
        return false;
    ++pos;
    uint32_t start = pos;
    while (text[pos] != '"') {
        if (text[pos] == 0) {
            // An unclosed text at the end of the script is still appended, though the read fails.
            out.Append(text + start, int32_t(pos - start));
            return false;
        }
        if (text[pos] == '\n') {
            // A line feed before the closing quote empties out completely, including anything it
            // held before the call.
            out.Clear();
            return false;
        }
        ++pos;
    }
    out.Append(text + start, int32_t(pos - start));
    ++pos;
    return true;
}

bool ExpectChar(const char* text, uint32_t& pos, char c) {
    if (!SkipBlanks(text, pos))
        return false;
    return text[pos++] == c;
}

// Nothing is cleared first, and an item that is empty because a ',' comes at once still succeeds.
// Blanks and comments ahead of the word are skipped in either mode, but a '!' inside it is an
// ordinary character.
bool ReadWord(const char* text, uint32_t& pos, CXString& out, bool skipBlank) {
    if (!SkipBlanks(text, pos))
        return false;
    for (char c = text[pos]; c != 0 && c != '\n' && c != '\r' && c != ','; c = text[++pos]) {
        if (skipBlank && (c == ' ' || c == '\t'))
            continue;
        out.AppendChar(c);
    }
    return true;
}

} // namespace ScriptScanner

// Calls the reader twice, first with a small buffer just for the length, then with one that holds
// the whole section.
std::unique_ptr<char[]> ReadElementText(const SectionReader& read) {
    if (!read)
        return nullptr;
    char probe[kProbeSize] = {};
    int32_t length = read(probe, kProbeSize);
    // The largest int32 is refused because length + 1 below would overflow.
    if (length <= 0 || length == std::numeric_limits<int32_t>::max())
        return nullptr;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(length) + 1]);
    if (!text)
        return nullptr;
    text[0] = 0;
    // The reader copies at most size - 1 bytes, so length + 1 is needed to get all of them. A
    // different answer from the probe's discards the text.
    if (read(text.get(), length + 1) != length)
        return nullptr;
    text[length] = 0;
    return text;
}
