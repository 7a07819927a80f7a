// Error reporting, error texts, the call log and the toolkit's small general calls.
#include "core/Errors.h"

#include "core/HandedOutTexts.h"

#include "edmkit/sdai_memory.h"
#include "edmkit/sdai_model.h"

#include <cstdlib>
#include <cstring>

namespace edmkit {

// Keeps the error state that the C calls share and answers questions about it. A failing call goes
// through Fail, which settles the state and then calls the installed handler; a successful one
// resets the code with ClearError. The reason of a file failure travels separately: NoteIoFailure
// stores it, the next Fail takes it over or drops it, and edmiGetErrorText appends it. Texts given
// to callers are copies made by HandOutText and go back through edmiFree.
EdmiError g_lastError = 0;
bool g_callLogOn = false;

namespace {

SdaiErrorHandler g_handler = nullptr;
int g_traceLevel = 0;
std::string g_ioNote;      // the failed file operation noted last, waiting for its failure to be reported
bool g_ioNoted = false;
std::string g_ioFailure;   // the note given to the last edmiE_IO failure

// Built at its first use, so a call logged while another file's statics are initialised finds it
// ready.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

struct CodeText {
    EdmiError code;
    const char* text;
};

// ErrorText searches this from the top, so the first entry of a code wins; a code without an entry
// gets the unknown-code text.
constexpr CodeText kTexts[] = {
    {edmiOK, "No error"},
    {edmiE_NOT_FOUND, "Object not found: no repository, model or object of that name or id"},
    {edmiE_BAD_PARAMETER, "Bad parameter: a required argument is missing, out of range or names no object"},
    {edmiE_NOT_OPEN, "The database, session, repository or model is not open"},
    {edmiE_WRONG_TYPE, "The value is of another type than the call asks for or the attribute allows"},
    {edmiE_READ_ONLY, "The model or aggregate is read-only"},
    {edmiE_ALREADY_EXISTS, "An object of that name already exists"},
    {edmiE_INDEX_RANGE, "Aggregate index out of range"},
    {edmiE_NO_CURRENT_MEMBER, "The iterator is not positioned on a member"},
    {edmiE_CORRUPT, "Stored data is damaged and cannot be read"},
    {edmiE_IO, "A file or folder could not be read or written"},
    {edmiE_NOT_EXPLICIT, "Derived and inverse attributes cannot be written"},
    {edmiE_ABSTRACT, "An abstract entity cannot be instantiated"},
    {edmiE_SCHEMA, "The schema is not known or could not be compiled"},
    {edmiE_STEP_SYNTAX, "The STEP physical file is malformed"},
    {edmiE_VALUE_UNSET, "Value unset: the attribute or aggregate member holds no value"},
    {edmiE_NOT_SUPPORTED, "The operation is not supported by this data manager"},
    // The codes of the ifcXML and server calls, declared with those calls.
    {28, "The ifcXML document is malformed"},
    {edmiE_OUT_OF_MEMORY, "Out of memory: the system or the data manager's memory limit refused what was needed"},
    {11301, "The model server cannot be reached"},
    {11302, "The model server's answer is malformed or incomplete, or the connection broke"},
    {11303, "The model server did not answer in time"},
    {edmiE_DB_ALREADY_OPEN, "The database is already open"},
    {edmiE_OTHER_DB_OPEN, "Another database is open; close it first"},
    {edmiE_WRONG_PASSWORD, "Wrong password, or no database at the given path"},
    {edmiE_INSTANCE_REFERENCED, "The instance is referenced by other instances and cannot be deleted"},
    {edmiE_DB_VERSION, "The database was written by another version of the data manager"},
};

} // namespace

// Replaces a note still waiting. On Linux, path a.stp with error 2 gives "a.stp (No such file or
// directory)"; error 0 means no errno was available.
void NoteIoFailure(const std::string& path, int error) {
    g_ioNote = path + " (" + (error != 0 ? std::strerror(error) : "no reason given") + ")";
    g_ioNoted = true;
}

const std::string& LastIoFailure() { return g_ioFailure; }

EdmiError Fail(EdmiError code) {
    // Swapping moves the note without allocating. The older text it leaves in g_ioNote is not
    // read, since g_ioNoted goes false below and the next note overwrites it. An I/O failure
    // without a note clears the text, so it cannot name an earlier failure's file.
    if (code == edmiE_IO && g_ioNoted)
        g_ioFailure.swap(g_ioNote);
    else if (code == edmiE_IO)
        g_ioFailure.clear();
    g_ioNoted = false;
    // Set before the handler runs, because the handler may throw and may itself query the error.
    g_lastError = code;
    if (g_handler)
        g_handler(code);
    return code;
}

const char* ErrorText(EdmiError code) {
    for (const CodeText& t : kTexts)
        if (t.code == code)
            return t.text;
    return "Unknown error code";
}

void LogCallSlow(const char* name) { Log().emplace_back(name); }
const std::vector<std::string>& CallLog() { return Log(); }

// `length` excludes the terminating zero: 255 characters still fit the longest pooled slot of 256
// bytes, 256 go to the heap.
char* HandOutText(const char* text, size_t length) {
    char* p = texts::Take(length + 1);
    if (!p)
        return nullptr;
    // memcpy must not get a null pointer even for zero bytes, so an empty text may come with a
    // null `text`.
    if (length)
        std::memcpy(p, text, length);
    p[length] = 0;
    return p;
}

} // namespace edmkit

using namespace edmkit;

extern "C" {

// A null handler switches the callback off; Fail then only records the code.
void sdaiSetErrorHandler(SdaiErrorHandler handler) {
    LogCall("sdaiSetErrorHandler");
    g_handler = handler;
}

SdaiErrorHandler edmiGetErrorHandler(void) { return g_handler; }

EdmiError sdaiErrorQuery(void) {
    LogCall("sdaiErrorQuery");
    EdmiError code = g_lastError;
    g_lastError = 0; // the query resets the error state
    return code;
}

char* edmiGetErrorText(EdmiError code) {
    LogCall("edmiGetErrorText");
    const char* t = ErrorText(code);
    // The reason outlasts sdaiErrorQuery, which resets only the code, so it can still be asked for
    // after the query.
    if (code == edmiE_IO && !LastIoFailure().empty()) {
        const std::string text = std::string(t) + ": " + LastIoFailure();
        return HandOutText(text.data(), text.size());
    }
    return HandOutText(t, std::strlen(t));
}

void edmiFree(void* p) { texts::Give(p); }

EdmiError edmiVersion(SdaiInteger* interfaceVersion, SdaiInteger* toolkitVersion, char** name, char** text) {
    LogCall("edmiVersion");
    if (interfaceVersion)
        *interfaceVersion = EDMI_DATABASE_VERSION;
    if (toolkitVersion)
        *toolkitVersion = EDMI_DATABASE_VERSION;
    static const char kName[] = "edmkit";
    static const char kText[] = "EXPRESS data manager, database version 5100";
    // Either text may be declined with a null pointer; the size leaves out the literal's zero
    // because HandOutText writes its own.
    if (name)
        *name = HandOutText(kName, sizeof kName - 1);
    if (text)
        *text = HandOutText(kText, sizeof kText - 1);
    ClearError();
    return edmiOK;
}

EdmiError edmiTrace(SdaiInteger code, SdaiInteger, SdaiInteger, SdaiInteger) {
    LogCall("edmiTrace");
    g_traceLevel = code;
    ClearError();
    return edmiOK;
}

// Switching on starts an empty log; switching off keeps the entries, so they can be read
// afterwards.
void edmiSetCallLog(SdaiBoolean on) {
    g_callLogOn = on != 0;
    if (on)
        Log().clear();
}

SdaiInteger edmiGetCallLogCount(void) { return SdaiInteger(Log().size()); }

// The pointer leads into the log's own string: it is not for edmiFree, and it holds only until
// another call is logged or the log is cleared.
const char* edmiGetCallLogEntry(SdaiInteger index) {
    return index >= 0 && size_t(index) < Log().size() ? Log()[size_t(index)].c_str() : nullptr;
}

} // extern "C"
