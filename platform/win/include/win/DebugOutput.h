// The platform debug output: a process-wide text channel that tests can capture.
#pragma once

#include <string>

namespace win {

// Writes a text to the debug output. While a capture runs the text is kept; otherwise it goes to stderr
// when the environment variable IFC2X2_DEBUG is set, and nowhere else.
void OutputDebugString(const char* text);

// Starts keeping everything written (dropping what an earlier capture kept).
void BeginDebugCapture();
// Answers what was kept since the capture began and stops the capture.
std::string EndDebugCapture();
// What was kept so far, without stopping.
std::string PeekDebugCapture();

} // namespace win
