// Text conversions of ifcXML documents.
#include "xml/XmlText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace edmkit::xml {
namespace {

// Converts text between UTF-8, UTF-16 and numbers and escapes it for XML, with no state kept
// between calls. DecodeUtf8 is the strict gate for UTF-8 input: Utf16 and AppendEscaped rely on it
// and, when it answers 0, take the single byte as a character instead. PutUtf8 is the way back,
// used by AppendUtf8 and AppendEscaped. The two number parsers accept a text only when all of it
// is consumed, so surrounding white space makes them fail.
bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Decodes one UTF-8 sequence at s[i]; answers its length, 0 when the bytes are not well-formed UTF-8.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    // Smallest code point that needs this length; anything below it is an overlong form. C0 AF
    // would decode to 0x2F, below 0x80, and is refused.
    uint32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which reads up to s[i + n - 1].
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        // E2 82 AC goes from 0x2 to 0x82 to 0x20AC. A later refusal leaves such a partial value in
        // cp, so callers must set it again.
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

} // namespace

// The code point is not checked: a surrogate would come out as three bytes that DecodeUtf8
// refuses, so callers must replace or reject it first.
void PutUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf8(std::string& out, const char16_t* text, size_t length) {
    size_t i = 0;
    // Runs of ASCII go over in one piece.
    while (i < length) {
        size_t j = i;
        while (j < length && text[j] < 0x80) ++j;
        if (j > i) {
            const size_t at = out.size();
            out.resize(at + (j - i));
            for (size_t k = i; k < j; ++k) out[at + (k - i)] = char(text[k]);
            i = j;
            if (i == length) break;
        }
        uint32_t c = text[i++];
        if (c >= 0xD800 && c <= 0xDBFF && i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Just the lone unit has been consumed, so the one after it is still read in its own
            // right.
            c = 0xFFFD;
        }
        PutUtf8(out, c);
    }
}

std::u16string Utf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) {
            // One byte is taken and decoding resumes at the next, so E9 followed by 't' gives
            // U+00E9 and then 't'.
            cp = static_cast<unsigned char>(s[i]);
            n = 1;
        }
        i += n;
        if (cp >= 0x10000) {
            // For 0x1F600 the offset is 0xF600, which splits into 0x3D and 0x200: D83D DE00.
            out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string_view TrimXmlSpace(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && Space(s[b])) ++b;
    while (e > b && Space(s[e - 1])) --e;
    // The result points into the caller's characters and lives no longer than they do.
    return s.substr(b, e - b);
}

bool IsXmlSpace(std::string_view s) {
    for (char c : s)
        if (!Space(c)) return false;
    // Empty text counts as white space.
    return true;
}

bool ParseXmlLong(std::string_view t, int64_t& value) {
    // from_chars takes a leading minus but no plus.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty() || t[0] == '+') return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), value, 10);
    // "12a" fails because parsing stops at the 'a', and 9223372036854775808 fails as out of range.
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool ParseXmlDouble(std::string_view t, double& value) {
    if (t == "INF" || t == "+INF") {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (t == "-INF") {
        value = -std::numeric_limits<double>::infinity();
        return true;
    }
    if (t == "NaN") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    // from_chars would also take "inf", "nan" and "infinity", which xs:double does not know: a number must
    // start with a digit, a sign or a point.
    const char c = t[0] == '-' && t.size() > 1 ? t[1] : t[0];
    if (!(c >= '0' && c <= '9') && c != '.') return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Writes no terminating zero and answers the end of the text; `out` must have room for
// kMaxDoubleChars.
char* FormatXmlDouble(double v, char* out) {
    if (std::isnan(v)) {
        std::memcpy(out, "NaN", 3);
        return out + 3;
    }
    if (std::isinf(v)) {
        const char* s = v < 0 ? "-INF" : "INF";
        const size_t n = std::strlen(s);
        std::memcpy(out, s, n);
        return out + n;
    }
    return std::to_chars(out, out + kMaxDoubleChars, v).ptr;
}

bool AppendEscaped(std::string& out, std::string_view s, bool attribute, uint32_t& bad) {
    const size_t start = out.size();
    size_t i = 0;
    while (i < s.size()) {
        // Copy the run that needs nothing.
        size_t j = i;
        while (j < s.size()) {
            const unsigned char c = static_cast<unsigned char>(s[j]);
            if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || (attribute && c == '"')) break;
            ++j;
        }
        out.append(s.data() + i, j - i);
        i = j;
        if (i == s.size()) break;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0x80) {
            n = DecodeUtf8(s, i, cp);
            if (n == 0) { // not UTF-8: the byte as an ISO 8859-1 character
                cp = c;
                n = 1;
            }
        }
        i += n;
        // The `continue` statements go on with the outer loop. A quote arrives here only for
        // attributes, since the run above copies it in character data.
        switch (cp) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        // A parser turns a literal carriage return into a line feed, so it needs a reference even
        // in character data.
        case '\r': out += "&#xD;"; continue;
        case '\n':
            if (attribute) out += "&#xA;";
            else out.push_back('\n');
            continue;
        case '\t':
            if (attribute) out += "&#x9;";
            else out.push_back('\t');
            continue;
        default: break;
        }
        // Tab, line feed and carriage return have already been handled above. Cutting back to
        // `start` also removes the runs appended before the bad character.
        if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) {
            out.resize(start);
            bad = cp;
            return false;
        }
        PutUtf8(out, cp);
    }
    return true;
}

} // namespace edmkit::xml
