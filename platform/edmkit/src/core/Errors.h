// Error reporting of the toolkit calls: the installed handler, the last error, texts for every code, and
// the call log that tests switch on.
#pragma once

#include "edmkit/Types.h"

#include <string>
#include <vector>

namespace edmkit {

// Records the code as the last error and calls the installed handler, which may throw. Every C call reports
// its failure through this, after it has left the data manager consistent; the call then answers its
// neutral value. Answers the code for `return Fail(c);` chains.
EdmiError Fail(EdmiError code);
// Success of a call: the last error becomes 0.
inline void ClearError();
const char* ErrorText(EdmiError code); // never null

// A file operation that failed with errno `error` on path: the next failure reported with edmiE_IO carries
// them, so that its text (edmiGetErrorText) says which file and why, not only that some file could not be
// read or written. Any other failure reported first drops the note.
void NoteIoFailure(const std::string& path, int error);
// The path and reason given to the last edmiE_IO failure ("PATH (REASON)"), empty when it had none.
const std::string& LastIoFailure();

// The call log: the names of the C calls in the order they were made, kept while switched on.
extern bool g_callLogOn;
void LogCallSlow(const char* name);
inline void LogCall(const char* name) {
    if (g_callLogOn)
        LogCallSlow(name);
}
const std::vector<std::string>& CallLog();

extern EdmiError g_lastError;
inline void ClearError() { g_lastError = 0; }

// A copy of a text that the caller releases with edmiFree (a pooled slot when short: core/HandedOutTexts.h);
// null when out of memory.
char* HandOutText(const char* text, size_t length);

} // namespace edmkit
