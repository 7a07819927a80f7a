// Texts from projects, files and the add-on made safe to show on a terminal.
#pragma once

#include <string>

namespace host {

// A text as a terminal may show it: control characters other than line break and tab become \xHH, so
// bytes from a project or a file never drive the terminal; a carriage return before a line break is the
// text's own line end and goes.
std::string EscapeControls(const std::string& text);
// The same on one line: line breaks and tabs become \n, \r and \t as well (messages that quote a file);
// with keepTabs, tabs stay (the columns of a dialog's list entries).
std::string OneLine(const std::string& text, bool keepTabs = false);

} // namespace host
