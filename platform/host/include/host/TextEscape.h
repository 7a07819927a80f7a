// Texts from projects, files and the add-on made safe to show on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// A text as a terminal may show it: control characters other than line break and tab become \xHH, so
// bytes from a project or a file never drive the terminal; a carriage return before a line break is the
// text's own line end and goes.
std::string EscapeControls(const std::string& text);
// The same on one line: line breaks and tabs become \n, \r and \t as well (messages that quote a file);
// with keepTabs, tabs stay (the columns of a dialog's list entries).
std::string OneLine(const std::string& text, bool keepTabs = false);
// A message of several lines on one line: each run of line breaks becomes one space (an alert's own line ends),
// then as OneLine.
std::string JoinedLines(const std::string& text);

// A name as the host stores it: valid UTF-8 of at most maxBytes bytes, cut before the first character that
// does not fit whole, with each byte that begins or continues no character replaced by '?'. What the host
// keeps is then written to the project file byte for byte and reads back within its length.
std::string FitUtf8(std::string_view text, size_t maxBytes);

} // namespace host
