// Conversions of STEP string, real and integer values.
#include "step/StepText.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace edmkit::step {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads exactly the given number of digits, up to 8 for 32 bits, and refuses when the text is
// shorter. After a false answer the value may hold part of the number.
bool ReadHex(std::string_view s, size_t at, size_t digits, uint32_t& value) {
    if (at + digits > s.size()) return false;
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int h = HexValue(s[at + i]);
        if (h < 0) return false;
        value = value << 4 | uint32_t(h);
    }
    return true;
}

// Where a decoded string goes: a std::string, or a buffer known to be large enough (TextBuffer).
struct TextBuffer {
    // The next free byte. Nothing here checks for room; DecodeStepStringInto relies on its caller
    // for that.
    char* at;
    void append(const char* bytes, size_t n) {
        // An empty string_view may have a null data pointer, which memcpy must not be given even
        // for zero bytes.
        if (n) std::memcpy(at, bytes, n);
        at += n;
    }
    void push_back(char c) { *at++ = c; }
};

// Does not test for surrogates or values above 0x10FFFF; Decode refuses those before calling.
// U+00E9 goes out as C3 A9: 0xC0 | 3, then 0x80 | 0x29.
template <typename Out>
void AppendUtf8(uint32_t cp, Out& out) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | cp >> 6));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | cp >> 12));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | cp >> 18));
        out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The upper half of ISO 8859-n (n = 2..9) through the C library's converters; 8859-1 needs none.
template <typename Out>
bool AppendCodePageChar(char page, unsigned char byte, Out& out) {
    // For page A, and below 0xA0 on the other pages too, the byte value is the code point itself,
    // so no converter is opened.
    if (page == 'A' || byte < 0xA0) {
        AppendUtf8(byte, out);
        return true;
    }
    char name[] = "ISO-8859-0";
    // Page 'C' gives '1' + 2, that is ISO-8859-3. Decode admits only 'A' to 'I', which keeps this
    // a single digit from 1 to 9.
    name[9] = char('1' + (page - 'A'));
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == iconv_t(-1)) return false;
    char in[1] = {char(byte)};
    char buf[8];
    char* ip = in;
    size_t il = 1;
    char* op = buf;
    size_t ol = sizeof buf;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // A byte the page leaves unassigned cannot be converted, and the whole string is then refused.
    if (r == size_t(-1)) return false;
    out.append(buf, size_t(op - buf));
    return true;
}

// Next code point of UTF-8 text; an invalid sequence yields its first byte as an ISO 8859-1 character.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    // Leads 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF && cont(1)) {
        uint32_t cp = uint32_t(c & 0x1F) << 6 | (s[i + 1] & 0x3F);
        i += 2;
        return cp;
    }
    if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
        uint32_t cp = uint32_t(c & 0x0F) << 12 | uint32_t(s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
        // Overlong forms and surrogates fall through to the single-byte case at the end. ED A0 80
        // would be U+D800, so ED comes back as U+00ED and the next two calls return A0 and 80.
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            i += 3;
            return cp;
        }
    }
    if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        uint32_t cp = uint32_t(c & 0x07) << 18 | uint32_t(s[i + 1] & 0x3F) << 12 | uint32_t(s[i + 2] & 0x3F) << 6 |
                      (s[i + 3] & 0x3F);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            i += 4;
            return cp;
        }
    }
    ++i;
    return c;
}

char* PutHex(char* o, uint32_t v, int digits) {
    for (int k = digits - 1; k >= 0; --k) *o++ = kHex[(v >> (4 * k)) & 0xF];
    return o;
}

template <typename Out>
bool Decode(std::string_view s, Out& out, size_t& errorAt) {
    char page = 'A';
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        // Copy the run of bytes that need no decoding in one go.
        size_t j = i;
        while (j < n && s[j] != '\\' && s[j] != '\'' && s[j] != '\n' && s[j] != '\r') ++j;
        out.append(s.data() + i, j - i);
        i = j;
        if (i >= n) break;
        char c = s[i];
        // A raw line break is dropped, so a string wrapped over two lines of the file reads as one
        // piece.
        if (c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '\'') { // the scanner only lets doubled quotes through
            out.push_back('\'');
            i += (i + 1 < n && s[i + 1] == '\'') ? 2 : 1;
            continue;
        }
        errorAt = i;
        // A backslash: one of the escapes.
        if (i + 1 >= n) return false;
        char e = s[i + 1];
        if (e == '\\') {
            out.push_back('\\');
            i += 2;
        } else if (e == 'S' && i + 3 < n && s[i + 2] == '\\') {
            unsigned char ch = static_cast<unsigned char>(s[i + 3]);
            if (ch < 0x20 || ch > 0x7E) return false;
            if (!AppendCodePageChar(page, static_cast<unsigned char>(ch + 0x80), out)) return false;
            i += 4;
            // \S\' stands for the character 0xA7 and its quote is doubled like any other.
            if (ch == '\'' && i < n && s[i] == '\'') ++i;
        } else if (e == 'P' && i + 3 < n && s[i + 3] == '\\') {
            char p = s[i + 2];
            if (p < 'A' || p > 'I') return false;
            page = p;
            i += 4;
        } else if (e == 'X' && i + 2 < n && s[i + 2] == '\\') {
            uint32_t v;
            if (!ReadHex(s, i + 3, 2, v)) return false;
            AppendUtf8(v, out);
            i += 5;
        } else if (e == 'X' && i + 3 < n && (s[i + 2] == '2' || s[i + 2] == '4') && s[i + 3] == '\\') {
            const size_t width = s[i + 2] == '2' ? 4 : 8;
            i += 4;
            uint32_t pendingHigh = 0;
            for (;;) {
                // Looked for before each group of digits, as it is the only way out of the loop
                // that does not fail. When it is missing, ReadHex sooner or later meets a
                // non-digit or the end and refuses.
                if (i + 3 < n && s[i] == '\\' && s[i + 1] == 'X' && s[i + 2] == '0' && s[i + 3] == '\\') {
                    i += 4;
                    break;
                }
                uint32_t v;
                errorAt = i;
                if (!ReadHex(s, i, width, v)) return false;
                i += width;
                if (width == 4 && v >= 0xD800 && v <= 0xDBFF) {
                    if (pendingHigh) return false;
                    pendingHigh = v;
                    continue;
                }
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    if (!pendingHigh || width != 4) return false;
                    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600. Pairs are accepted only in the four-digit form.
                    v = 0x10000 + ((pendingHigh - 0xD800) << 10) + (v - 0xDC00);
                    pendingHigh = 0;
                } else if (pendingHigh || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) {
                    return false;
                }
                AppendUtf8(v, out);
            }
            if (pendingHigh) return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

// The body comes without its outer quotes, since a lone quote would be decoded as text. The result
// is appended to what out already holds.
bool DecodeStepString(std::string_view body, std::string& out, size_t& errorAt) {
    return Decode(body, out, errorAt);
}

// No form takes fewer bytes than it yields, so a buffer as long as the body is enough. No
// terminator is written, and length is set only on success.
bool DecodeStepStringInto(std::string_view body, char* out, size_t& length, size_t& errorAt) {
    TextBuffer buffer{out};
    if (!Decode(body, buffer, errorAt)) return false;
    length = size_t(buffer.at - out);
    return true;
}

namespace {

// Whether any of the eight bytes of a word is written otherwise than as itself: outside printable ASCII, a quote
// or a backslash (the tests of bytes below a bound and equal to a value, on all eight at once).
bool AnySpecialByte(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const auto zeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    // As in FindControl, a borrow can mark an extra byte only when a lower one is truly below
    // 0x20, so the yes or no for the word stays exact.
    const uint64_t below = (x - kOnes * 0x20) & ~x & kHighs;
    return (below | (x & kHighs) | zeroByte(x ^ (kOnes * 0x7F)) | zeroByte(x ^ (kOnes * '\'')) |
            zeroByte(x ^ (kOnes * '\\'))) != 0;
}

} // namespace

// Writes the outer quotes but no terminator and returns the end. The buffer must hold
// MaxEncodedStepString(s.size()) bytes, as nothing is checked on the way.
char* EncodeStepString(std::string_view s, char* o) {
    *o++ = '\'';
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        // Eight characters that stand for themselves go out as they are.
        uint64_t word;
        if (i + 8 <= n && (std::memcpy(&word, s.data() + i, 8), !AnySpecialByte(word))) {
            std::memcpy(o, &word, 8);
            o += 8;
            i += 8;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c <= 0x7E) {
            if (c == '\'' || c == '\\') *o++ = char(c);
            *o++ = char(c);
            ++i;
            continue;
        }
        // A run of characters outside printable ASCII, in the narrowest form that holds each.
        int width = 0; // 0 none open, 2 or 4
        // Neighbouring characters share one escape while their width stays the same; é alone
        // becomes \X2\00E9\X0\. Control characters take this path too, so a line feed goes out as
        // 000A and survives Decode, which drops raw ones.
        while (i < n) {
            unsigned char d = static_cast<unsigned char>(s[i]);
            if (d >= 0x20 && d <= 0x7E) break;
            size_t k = i;
            uint32_t cp = NextCodePoint(s, k);
            int want = cp > 0xFFFF ? 4 : 2;
            if (want != width) {
                if (width) o = std::copy_n("\\X0\\", 4, o);
                o = std::copy_n(want == 2 ? "\\X2\\" : "\\X4\\", 4, o);
                width = want;
            }
            o = PutHex(o, cp, width == 2 ? 4 : 8);
            i = k;
        }
        o = std::copy_n("\\X0\\", 4, o);
    }
    *o++ = '\'';
    return o;
}

size_t EncodeStepString(std::string_view text, std::string& out) {
    size_t old = out.size();
    // Grown to the worst case, then cut to what was written. The text must not point into out,
    // because the resize may move its bytes.
    out.resize(old + MaxEncodedStepString(text.size()));
    char* e = EncodeStepString(text, out.data() + old);
    out.resize(size_t(e - out.data()));
    return out.size() - old;
}

bool ParseStepReal(std::string_view t, double& value) {
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars takes no leading '+', which the scanner allows in a number.
    if (b < e && *b == '+') ++b;
    if (b == e) return false;
    auto r = std::from_chars(b, e, value);
    if (r.ec == std::errc() && r.ptr == e) return true;
    if (r.ec != std::errc::result_out_of_range) return false;
    // Out of range: an underflow reads as the nearest denormal or zero; an overflow is refused.
    std::string copy(b, e);
    errno = 0;
    char* stop = nullptr;
    double v = std::strtod(copy.c_str(), &stop);
    // 1.E-400 reads as 0 and is accepted, 1.E400 becomes infinite and is refused; in the second
    // case value is left as it was.
    if (stop != copy.c_str() + copy.size() || std::isinf(v)) return false;
    value = v;
    return true;
}

// The whole text has to be consumed, so 12A is refused, as is an empty text or a number beyond 64
// bits.
bool ParseStepInteger(std::string_view t, int64_t& value) {
    const char* b = t.data();
    const char* e = b + t.size();
    if (b < e && *b == '+') ++b;
    auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

// to_chars gives the shortest digits that read back as the same double. Infinities and NaN have no
// STEP form and answer null. Part of the buffer is held back for the '.' that may be inserted
// below.
char* FormatStepReal(double value, char* out) {
    if (!std::isfinite(value)) return nullptr;
    auto r = std::to_chars(out, out + kMaxStepRealChars - 2, value);
    char* end = r.ptr;
    char* exp = std::find(out, end, 'e');
    // Without a '.', 12 would be scanned as an Integer, and ScanBatch would refuse 1e-05 outright.
    if (std::find(out, exp, '.') == exp) {
        // "1e-05" -> "1.e-05", "12" -> "12."
        std::memmove(exp + 1, exp, size_t(end - exp));
        *exp = '.';
        ++end;
        ++exp;
    }
    if (exp != end) *exp = 'E';
    return end;
}

} // namespace edmkit::step
