// Conversions between the texts of an ifcXML document and values in memory: UTF-16 from the XML reader to
// UTF-8, xs:long and xs:double texts, the shortest xs:double that reads back bit for bit, and escaping of
// character data and attribute values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace edmkit::xml {

// Appends one character (a code point) as UTF-8.
void PutUtf8(std::string& out, uint32_t cp);
// Appends UTF-16 text as UTF-8; a lone surrogate (which a conforming reader never hands over) becomes U+FFFD.
void AppendUtf8(std::string& out, const char16_t* text, size_t length);

// UTF-8 as UTF-16; bytes that are not UTF-8 are taken as ISO 8859-1 characters.
std::u16string Utf16(std::string_view text);

// The text without leading and trailing XML white space (space, tab, line feed, carriage return).
std::string_view TrimXmlSpace(std::string_view s);
bool IsXmlSpace(std::string_view s);

// xs:long: optional sign, decimal digits; false when not a number or beyond 64 bits.
bool ParseXmlLong(std::string_view text, int64_t& value);
// xs:double: decimal or exponent form with optional sign, "INF", "-INF", "NaN"; false otherwise.
bool ParseXmlDouble(std::string_view text, double& value);
// The shortest xs:double text that reads back to the same bits ("0.1", "1e+300", "-0", "INF", "NaN").
constexpr size_t kMaxDoubleChars = 32;
char* FormatXmlDouble(double value, char* out);

// Escaping of UTF-8 text for character data (`attribute` false) or a double-quoted attribute value: '&', '<'
// and '>' (and '"' in attributes) as references, carriage returns (and tabs and line feeds in attributes) as
// character references so that they read back unchanged, bytes that are not UTF-8 taken as ISO 8859-1.
// Answers false, appending nothing, when the text holds a character XML 1.0 cannot carry (U+0000 to U+001F
// other than tab, line feed and carriage return, U+FFFE, U+FFFF); `bad` then receives that character.
bool AppendEscaped(std::string& out, std::string_view text, bool attribute, uint32_t& bad);
// True when the text can be copied without escaping (printable ASCII without markup characters).
inline bool IsPlainXmlText(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7F || c == '&' || c == '<' || c == '>' || c == '"') return false;
    return true;
}

} // namespace edmkit::xml
