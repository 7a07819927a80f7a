// Conversions between the encoded values of a STEP file and their values in memory: strings (ISO 10303-21
// escapes to and from UTF-8), reals (shortest text that reads back bit for bit), integers and binaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace edmkit::step {

// Decodes the body of a string token (without its quotes) into UTF-8, appending to out. Handles '' and \\,
// \S\c with the code page of the last \P?\ (ISO 8859-1 to -9, A to I), \X\hh (ISO 8859-1), UCS-2 runs
// \X2\...\X0\ and UCS-4 runs \X4\...\X0\ and drops line breaks (a long string may be folded over lines). Bytes of
// 128 and above that stand outside any escape are taken as they are (UTF-8 written by lenient writers).
// Answers false on a bad escape and sets errorAt to its offset within the body.
bool DecodeStepString(std::string_view body, std::string& out, size_t& errorAt);
// The same into `out`, which holds at least body.size() bytes: no escape decodes to more bytes than it takes in
// the file, so a string is decoded where it will stay. Its length goes into `length`; nothing is terminated.
bool DecodeStepStringInto(std::string_view body, char* out, size_t& length, size_t& errorAt);

// True when the body has nothing to decode (no quote, backslash or line break): then the body is the value.
inline bool IsPlainStepString(std::string_view body) {
    for (unsigned char c : body)
        if (c == '\'' || c == '\\' || c < 0x20) return false;
    return true;
}

// Appends 'text' encoded for a STEP file: printable ASCII as is, ' as '', \ as \\, every other character
// (UTF-8) in \X2\...\X0\ (or \X4\...\X0\ beyond the 16-bit plane). A byte that is not valid UTF-8 is taken
// as an ISO 8859-1 character. Answers the number of bytes appended.
size_t EncodeStepString(std::string_view text, std::string& out);
// The same into a raw buffer of at least MaxEncodedStepString(text.size()) bytes; answers the end.
char* EncodeStepString(std::string_view text, char* out);
constexpr size_t MaxEncodedStepString(size_t n) { return 2 + n * 12 + 8; }

// Parses a REAL or INTEGER token as a double; false when the text is not a number or is out of range.
bool ParseStepReal(std::string_view text, double& value);
// Parses an INTEGER token; false when it has no digits or does not fit 64 bits.
bool ParseStepInteger(std::string_view text, int64_t& value);

// Writes a real as the shortest STEP REAL that reads back to the same bits: always with a '.', exponent
// with 'E' ("1.", "0.5", "-0.", "1.E-05", "1.7976931348623157E+308"). Answers the end, or null for an
// infinite or NaN value, which STEP cannot hold. out needs kMaxStepRealChars bytes.
constexpr size_t kMaxStepRealChars = 32;
char* FormatStepReal(double value, char* out);

} // namespace edmkit::step
