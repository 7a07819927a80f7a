// Splitting the kit's description and answers texts into lines and words, and the kit's limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::dialogtext {

// Most items a dialog description may hold.
inline constexpr size_t kMaxItems = 512;
// Most entries a pop-up, list or tree may hold.
inline constexpr size_t kMaxEntries = 1u << 20;
// Longest text an item keeps; longer texts are cut.
inline constexpr size_t kMaxTextLength = 4096;

std::vector<std::string> Lines(const std::string& text);
// Words separated by blanks; "quoted words" may hold blanks, \" and \\; key="value" keeps `key=` in front.
// False with the reason on an unterminated quote.
bool Words(const std::string& line, std::vector<std::string>& words, std::string& error);
// A whole decimal integer in range, else false.
bool Number(const std::string& word, int32_t& value);
bool Real(const std::string& word, double& value);

} // namespace host::dialogtext
