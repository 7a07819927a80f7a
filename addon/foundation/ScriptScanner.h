// ScriptScanner: reads the items of the library-part scripts that the add-on generated, one item per call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CXString;

// Every reader takes a 0-terminated text and a position that it advances. A reader that fails leaves the
// position where it stopped, so a caller abandons the whole pattern on the first failure.
// Blanks are tab, line feed, carriage return and space; '!' starts a comment that runs to the end of the line.
namespace ScriptScanner {

// True when a non-blank character is reached; false at the end of the text or for a null text.
bool SkipBlanks(const char* text, uint32_t& pos);
// Blanks, one ',', blanks; a comma that ends the text fails.
bool SkipComma(const char* text, uint32_t& pos);
// A letter followed by letters and digits, folded to upper case and appended (after emptying with clear set).
bool ReadIdentifier(const char* text, uint32_t& pos, CXString& out, bool clear);
// An optional '-', digits with at most one '.', followed by ')', '+', ',', '-', '=', a blank, '!' or the end.
bool ReadReal(const char* text, uint32_t& pos, double& out);
// An optional '-' and decimal digits within 32 bits, followed by ')', '+', ',', '-', '=', ']', a blank, '!'
// or the end.
bool ReadInteger(const char* text, uint32_t& pos, int32_t& out);
// A text in double quotes (no escapes) appended to out; the position moves past the closing quote.
bool ReadString(const char* text, uint32_t& pos, CXString& out);
// True when the next non-blank character is c; that character is consumed either way.
bool ExpectChar(const char* text, uint32_t& pos, char c);
// Appends up to a line feed, carriage return, ',' or the end; with skipBlank set, spaces and tabs are passed
// over without being appended.
bool ReadWord(const char* text, uint32_t& pos, CXString& out, bool skipBlank);

} // namespace ScriptScanner

// Reads one library-part section of an element: read(buffer, size) copies at most size - 1 bytes of the
// section and a terminator into buffer and answers the section's full length (below 1 when it has none).
using SectionReader = std::function<int32_t(char* buffer, int32_t size)>;

// The whole section as a new terminated text; null when the section is empty or missing, the allocation
// fails, or the section changed length between the probe and the read.
std::unique_ptr<char[]> ReadElementText(const SectionReader& read);
