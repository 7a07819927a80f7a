// Toolkit call wrappers: each call in a try block, errors logged (unless expected) and turned into neutral answers.
#include "edm/EdmWrappers.h"

#include "edm/EdmFileFailure.h"
#include "edm/EdmFolders.h"
#include "edm/EdmState.h"
#include "edm/EdmUserQuestions.h"
#include "edmkit/sdai.h"
#include "edmkit/sdai_memory.h"
#include "edmkit/sdai_server.h"
#include "edmkit/sdai_unwritable.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CXString.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace {

// Turns toolkit errors into plain answers such as 99, 0, false, null or -1. The installed handler
// throws CXEMDIError out of the toolkit call; Guarded catches it, alone or under Status and Id,
// and logs it unless it is the expected code. Some functions catch by hand because one code means
// something special to them, or because they must tidy up or stay silent. The quiet flags, the
// first file failure and the database-open flag are process-wide and steer what is logged or
// looked up. Install the handler and open the database before asking the dictionary, whose lookups
// answer 0 while EdmDatabaseOpen is clear.
constexpr const char* kIfcSchemaName = "IFC2X2_FINAL";
constexpr const char* kDictionaryRepository = "DictionaryRepository";
constexpr const char* kIfcDictionaryModel = "IFC2X2_FINAL_DICTIONARY_DATA";

int32_t Mode(bool readWrite) { return readWrite ? sdaiRW : sdaiRO; }

// The caught-error step of every wrapper: nothing for the expected code, else the log line.
void Report(const char* label, int32_t code, int32_t expected) {
    // The marker is tested first, so a wrapper that expects nothing logs every code, even one that
    // happened to equal the marker.
    if (expected != kEdmNoExpectedCode && code == expected)
        return;
    EdmLogError(label, code);
}

// Runs a call whose normal return is success; answers whether it returned normally.
template <class Call>
bool Guarded(const char* label, int32_t expected, Call&& call) {
    // Only an exception counts as failure here. A status that the call returns is not looked at,
    // so a lambda whose status matters has to store it through its captures, as Status does.
    try {
        call();
        return true;
    } catch (CXEMDIError e) {
        Report(label, e.code, expected);
        // Tested after Report, so the log line is written before the run ends. A throw from inside
        // this clause leaves the function at once: the bad_alloc clause below belongs to the same
        // try and does not see it.
        if (e.code == edmiE_OUT_OF_MEMORY)
            throw std::bad_alloc(); // the data manager ran out: the run ends as when the add-on does
    } catch (const std::bad_alloc&) {
        // Without this clause the catch-all below would swallow the exception and the caller would
        // get an ordinary false.
        throw; // out of memory ends the run, whose handler says so: no call goes on as if it had answered
    } catch (...) {
        EdmLogUnknownError(label);
    }
    return false;
}

// A status wrapper: the toolkit's status, 99 after a caught error.
template <class Call>
int32_t Status(const char* label, int32_t expected, Call&& call) {
    // Starts at 99 because a throwing call never reaches the assignment in the lambda. So a thrown
    // code 1234 comes out as 99, while a status of 5 that the call returns normally comes out as
    // 5, without a log line.
    int32_t status = kEdmStatusFailed;
    Guarded(label, expected, [&] { status = call(); });
    return status;
}

// An id wrapper: the toolkit's answer, 0 after a caught error.
template <class Call>
auto Id(const char* label, int32_t expected, Call&& call) -> decltype(call()) {
    // Takes the type of the call's answer, so the same 0 serves as "no id" for ids, as zero for
    // counts and as a null pointer for texts.
    decltype(call()) id = 0;
    Guarded(label, expected, [&] { id = call(); });
    return id;
}

// The SDAI close and delete calls answer 0 or 99, whatever code the toolkit reported.
int32_t ZeroOr99(int32_t status) { return status == 0 ? 0 : kEdmStatusFailed; }

// Formatting null with %s and building a std::string from null are both undefined, so texts that
// may be null pass through here first.
const char* OrEmpty(const char* text) { return text ? text : ""; }

// While a read that answers "unset" as a value runs, the handler notes the unset code instead of throwing it:
// an optional attribute without value (the parent of every placement chain's root) is read often, and the
// throw and unwinding cost some fifty times the read.
bool g_quietUnset = false;
// Has a meaning only between the opening of a QuietUnsetScope, which clears it, and the next such
// scope. Read it straight after the toolkit call it belongs to.
bool g_unsetNoted = false;

// The first file failure logged since it was last forgotten.
std::string g_firstFileFailure;
// Kept beside the text so that later failures leave the first one alone: the first is usually the
// cause and the others its results.
bool g_fileFailureNoted = false;
// Set while a store that failed and was reported is tried again (EdmRepeatedFileFailureScope).
bool g_quietFileFailures = false;
// Set while a dialog looks something up on its own (EdmQuietErrorsScope).
bool g_quietErrors = false;

// Whether the label is a call that reaches the model server (or defines how to reach it).
bool IsServerCall(const char* label) {
    // The first 10 characters are the length of "EDMIRemote", so "EDMIRemoteListModels" matches,
    // while "EDMIGetServerContextId" does not and keeps the general text of its code. The labels
    // in the wrappers below are therefore more than log decoration.
    return label && (std::strncmp(label, "EDMIRemote", 10) == 0 || std::strcmp(label, "EDMIDefineServerContext") == 0);
}

// Switches the handler to noting the unset code for the lifetime of one block. The former setting
// is saved and put back, so scopes can nest, but opening an inner one clears the note of the outer
// one.
class QuietUnsetScope {
public:
    QuietUnsetScope() : previous_(g_quietUnset) {
        g_quietUnset = true;
        g_unsetNoted = false;
    }
    // Runs during unwinding too, before the catch clause of the same try is entered. Toolkit calls
    // made in or after that clause therefore meet a handler that throws again.
    ~QuietUnsetScope() { g_quietUnset = previous_; }
    QuietUnsetScope(const QuietUnsetScope&) = delete;
    QuietUnsetScope& operator=(const QuietUnsetScope&) = delete;

private:
    bool previous_;
};

} // namespace

// ---- Error handler and logging ----------------------------------------------------------------------

void EdmErrorHandler(EdmiError code) {
    // Returning lets the toolkit call carry on and come back normally, so its output must not be
    // taken as a value until g_unsetNoted has been checked. All other codes throw, even inside a
    // quiet scope.
    if (g_quietUnset && code == kEdmCodeValueUnset) {
        g_unsetNoted = true;
        return;
    }
    // The exception passes through the toolkit's own call up to the wrapper's catch clause, so a
    // call that reports an error this way never delivers a return value.
    throw CXEMDIError{code};
}

// The branches for particular codes, such as "already open" or "still referenced", rest on this
// handler, since it is what turns a code into a CXEMDIError.
void EdmInstallErrorHandler() { EdmSetErrorHandler(&EdmErrorHandler); }

// Writes one log line for a code and remembers the first file failure. The quiet flags hold back
// only the line: an I/O failure met in a quiet scope is still remembered, so EdmFirstFileFailure
// can name it afterwards.
void EdmLogError(const char* label, int32_t code) {
    // The text lookup is itself a wrapper whose failure would log again; one level is enough.
    static bool inside = false;
    char* text = nullptr;
    // In the nested call text stays null, so a failing text lookup is logged once with an empty
    // message instead of calling itself without end.
    if (!inside) {
        inside = true;
        text = EdmGetErrorText(code);
        inside = false;
    }
    // The general text of a server call's code cannot tell which server, at which step, or why (it reads a
    // refused login as a local database's password): the toolkit's account of the call says it in words.
    const std::string detail = IsServerCall(label) ? EdmServerErrorDetail() : std::string();
    // Two levels of quiet: g_quietErrors silences every code, g_quietFileFailures only edmiE_IO.
    // While a failed store is tried again, a bad parameter, for example, still gets its line.
    if (!g_quietErrors && (code != edmiE_IO || !g_quietFileFailures))
        gMessageLog.AppendFormat("\nError - code:%d, message: %s -- %s", code, detail.empty() ? OrEmpty(text) : detail.c_str(),
                                 OrEmpty(label));
    // An empty text is not kept, and the flag then stays clear, so a later file failure that does
    // have words can still take the place.
    if (code == edmiE_IO && !g_fileFailureNoted && text && *text) {
        g_firstFileFailure = text;
        g_fileFailureNoted = true;
    }
    // The text was handed over by EdmGetErrorText and is released here, after both uses. It may be
    // null, which EdmFree accepts.
    EdmFree(text);
}

std::string EdmFirstFileFailure() { return g_firstFileFailure; }

// Call this before an operation whose own file failure is to be told; otherwise
// EdmFirstFileFailure still answers the one from an earlier operation. Clearing the flag is what
// lets the next failure be stored.
void EdmForgetFileFailure() {
    g_firstFileFailure.clear();
    g_fileFailureNoted = false;
}

// The old setting is saved before it is changed. The "or" means that an inner scope made with
// quiet false cannot turn the lines on again inside a quiet outer one.
EdmRepeatedFileFailureScope::EdmRepeatedFileFailureScope(bool quiet) : before_(g_quietFileFailures) {
    g_quietFileFailures = g_quietFileFailures || quiet;
}

EdmRepeatedFileFailureScope::~EdmRepeatedFileFailureScope() { g_quietFileFailures = before_; }

// There is no code to test here, so only the general quiet flag applies: a scope for repeated file
// failures does not hold this line back.
void EdmLogUnknownError(const char* label) {
    if (!g_quietErrors)
        gMessageLog.AppendFormat("\nError - unknown:%s", OrEmpty(label));
}

// Saves the former setting instead of assuming false, so the end of an inner scope leaves an outer
// one quiet.
EdmQuietErrorsScope::EdmQuietErrorsScope() : before_(g_quietErrors) { g_quietErrors = true; }

EdmQuietErrorsScope::~EdmQuietErrorsScope() { g_quietErrors = before_; }

// Goes to the user straight away and apart from the log, so none of the quiet scopes holds it
// back.
void EdmAlertServerError(const char* label, int32_t code, const char* text) {
    CXString message("EDMI Error in fuction:");
    message.Append(OrEmpty(label)).Append(" - ").Append(OrEmpty(text));
    EdmShowErrorAlert(message.GetText());
}

// Copies the toolkit's text before freeing it, and turns null into an empty string. On an empty
// answer EdmLogError falls back to the general text of the code.
std::string EdmServerErrorDetail() {
    char* detail = edmiGetServerErrorDetail();
    std::string text = OrEmpty(detail);
    EdmFree(detail);
    return text;
}

// ---- Database, session, repository, model -------------------------------------------------------------

int32_t EdmCreateDatabase(const char* path, const char* name, const char* password) {
    int32_t status = Status("EDMICreateDatabase", kEdmNoExpectedCode,
                            [&] { return edmiCreateDatabase(path, name, password); });
    // Set only on status 0: from then on the dictionary lookups ask the toolkit instead of
    // answering 0.
    if (status == 0)
        EdmDatabaseOpen = true;
    return status;
}

// Catches by hand instead of using Status, because one of the codes has to become a success. The
// remaining codes go through Report as in the other wrappers and leave the answer at 99.
int32_t EdmOpenDatabase(const char* path, const char* name, const char* password, int32_t expected) {
    int32_t status = kEdmStatusFailed;
    try {
        status = edmiOpenDatabase(path, name, password);
        if (status == 0)
            EdmDatabaseOpen = true;
    } catch (CXEMDIError e) {
        // A database that is open already is as good as one opened now. A second open throws this
        // code, and the caller gets 0 with the flag set, just as after the first.
        if (e.code == kEdmCodeAlreadyOpen) {
            status = 0;
            EdmDatabaseOpen = true;
        } else {
            Report("EDMIOpenDatabase", e.code, expected);
        }
    } catch (...) {
        EdmLogUnknownError("EDMIOpenDatabase");
    }
    return status;
}

int32_t EdmCloseDatabase(const char* password) {
    // Cleared before the call and not set again if the close fails, so no lookup goes to a
    // database that is closing or in doubt.
    EdmDatabaseOpen = false;
    const int32_t status = Status("EDMICloseDatabase", kEdmNoExpectedCode, [&] { return edmiCloseDatabase(password); });
    // Reached after a failed close as well, since Status answers 99 for an ordinary toolkit error
    // instead of throwing. The folder lock thus does not outlive the attempt.
    EdmUnlockDataFolder();
    return status;
}

SdaiSession EdmOpenSession() { return Id("SDAIOpenSession", kEdmNoExpectedCode, [] { return sdaiOpenSession(); }); }

int32_t EdmCloseSession(SdaiSession session) {
    // The caller sees two outcomes only: a returned status of 7 becomes 99, the same as a thrown
    // error. The code itself is found only in the log line, and only if it was thrown.
    return ZeroOr99(Status("SDAICloseSession", kEdmNoExpectedCode, [&] { return sdaiCloseSession(session); }));
}

int32_t EdmCreateRepository(const char* name, SdaiRepository* repository) {
    return Status("EDMICreateRepository", kEdmNoExpectedCode,
                  [&] { return edmiCreateRepository(name, repository); });
}

int32_t EdmOpenRepository(SdaiRepository repository, bool readWrite, int32_t expected) {
    // An expected code keeps the log quiet but does not turn the failure into a success: the
    // answer is still 99, and the caller has to act on it.
    return Status("EDMIOpenRepository", expected, [&] { return edmiOpenRepository(repository, Mode(readWrite)); });
}

int32_t EdmOpenRepositoryByName(const char* name, bool readWrite, SdaiRepository* repository, int32_t expected) {
    // The id reaches the caller's variable directly from the toolkit. The wrapper gives it no
    // value of its own on failure, so test the status before using the id.
    return Status("EDMIOpenRepositoryBN", expected,
                  [&] { return edmiOpenRepositoryBN(name, Mode(readWrite), repository); });
}

int32_t EdmCloseRepository(SdaiRepository repository) {
    return ZeroOr99(
        Status("SDAICloseRepository", kEdmNoExpectedCode, [&] { return sdaiCloseRepository(repository); }));
}

SdaiModel EdmCreateModel(SdaiRepository repository, const char* name, const char* schemaName) {
    return Id("SDAICreateModelBN", kEdmNoExpectedCode,
              [&] { return sdaiCreateModelBN(repository, name, schemaName); });
}

int32_t EdmDeleteModel(SdaiModel model) {
    return ZeroOr99(Status("SDAIDeleteModel", kEdmNoExpectedCode, [&] { return sdaiDeleteModel(model); }));
}

SdaiModel EdmOpenModel(SdaiModel model, bool readWrite, int32_t expected) {
    // A 0 covers both the expected code and a logged error; a caller that must tell them apart has
    // only the log or EdmErrorQuery to go by.
    return Id("SDAIOpenModel", expected, [&] { return sdaiOpenModel(model, Mode(readWrite)); });
}

SdaiModel EdmOpenModelByName(SdaiRepository repository, const char* name, bool readWrite, int32_t expected) {
    return Id("SDAIOpenModelBN", expected, [&] { return sdaiOpenModelBN(repository, name, Mode(readWrite)); });
}

int32_t EdmCloseModel(SdaiModel model) {
    return ZeroOr99(Status("SDAICloseModel", kEdmNoExpectedCode, [&] { return sdaiCloseModel(model); }));
}

// ---- Files, schema, versions, errors, tracing -----------------------------------------------------------

int32_t EdmWriteStepFile(const char* repositoryName, const char* headerModelName, const char* modelName,
                         const char* fileName, const char* diagnosticFile, const char* reserved1, int32_t options,
                         int32_t stepVersion, SdaiInteger* instancesWritten, SdaiInteger* errorCount,
                         SdaiInteger* reserved2) {
    return Status("EDMIWriteStepFile", kEdmNoExpectedCode, [&] {
        // The counters are filled by the toolkit through the caller's pointers. When the call
        // throws, the wrapper does not set them, so they should hold sensible values beforehand.
        return edmiWriteStepFile(repositoryName, headerModelName, modelName, fileName, diagnosticFile, reserved1,
                                 options, stepVersion, instancesWritten, errorCount, reserved2);
    });
}

int32_t EdmReadStepFile(const char* fileName, const char* diagnosticFile, const char* reserved1,
                        const char* repositoryName, const char* headerModelName, const char* modelName,
                        const char* schemaName, const char* reserved2, int32_t reserved3, int32_t options,
                        SdaiInteger* instancesRead) {
    return Status("EDMIReadStepFile", kEdmNoExpectedCode, [&] {
        // The options pass through as given. Unlike EdmReadXmlDocument, this wrapper does not add
        // a lenient flag by itself; a caller that wants one asks EdmLenientReading and puts it
        // into the options.
        return edmiReadStepFile(fileName, diagnosticFile, reserved1, repositoryName, headerModelName, modelName,
                                schemaName, reserved2, reserved3, options, instancesRead);
    });
}

int32_t EdmCompileFile(const char* path, int32_t options, SdaiInteger* errorCount, SdaiInteger* warningCount) {
    return Status("EDMICompileFile", kEdmNoExpectedCode,
                  [&] { return edmiCompileFile(path, nullptr, nullptr, options, errorCount, warningCount); });
}

int32_t EdmGetSchema(const char* schemaName, SdaiSchema* schema, int32_t expected) {
    return Status("EDMIGetSchema", expected, [&] { return edmiGetSchema(schemaName, schema); });
}

int32_t EdmTrace(int32_t code) {
    return Status("EDMITrace", kEdmNoExpectedCode, [&] { return edmiTrace(code, 0, 0, 0); });
}

int32_t EdmGetToolkitVersion(SdaiInteger* interfaceVersion, SdaiInteger* toolkitVersion) {
    // Both texts are released below although no caller sees them. They start as null so that the
    // release does no harm when the call throws before filling them.
    char* name = nullptr;
    char* text = nullptr;
    int32_t status = Status("EDMIVersion", kEdmNoExpectedCode,
                            [&] { return edmiVersion(interfaceVersion, toolkitVersion, &name, &text); });
    EdmFree(name);
    EdmFree(text);
    return status;
}

int32_t EdmGetDatabaseVersion(const char* path, const char* name, SdaiInteger* version, int32_t expected) {
    // These take two further results of the call, which are dropped. Only the version goes back to
    // the caller.
    SdaiInteger formatVersion = 0, reserved = 0;
    return Status("EDMIGetDatabaseVersion", expected,
                  [&] { return edmiGetDatabaseVersion(path, name, version, &formatVersion, &reserved); });
}

// The answer is an error code and not a status, so 99 here means that the query itself failed.
int32_t EdmErrorQuery() {
    int32_t code = kEdmStatusFailed;
    Guarded("EDMIErrorQuery", kEdmNoExpectedCode, [&] { code = sdaiErrorQuery(); });
    return code;
}

// The text belongs to the caller, who releases it with EdmFree as EdmLogError does. Null means
// that the lookup failed.
char* EdmGetErrorText(int32_t code) {
    return Id("EDMIGetErrorText", kEdmNoExpectedCode, [&] { return edmiGetErrorText(code); });
}

void EdmSetErrorHandler(SdaiErrorHandler handler) {
    Guarded("EDMISetErrorHandler", kEdmNoExpectedCode, [&] { sdaiSetErrorHandler(handler); });
}

void EdmFree(void* pointer) {
    // Null is skipped, so a caller can start a pointer at null and release it on every path
    // without asking whether it was filled.
    if (pointer)
        Guarded("EDMIFree", kEdmNoExpectedCode, [&] { edmiFree(pointer); });
}

// ---- ifcXML -----------------------------------------------------------------------------------------------------

int32_t EdmCreateXmlConfiguration(SdaiSchema schema, const char* configurationText, const char* nameSpace,
                                  const char* schemaLocation, SdaiId* configuration) {
    SdaiInteger unused = 0;
    return Status("EDMICreateXMLConfiguration", kEdmNoExpectedCode, [&] {
        return edmiCreateXMLConfiguration(schema, configurationText, nameSpace, nullptr, schemaLocation, 0, &unused,
                                          configuration);
    });
}

int32_t EdmGetXmlConfigurationId(SdaiSchema schema, const char* name, SdaiId* configuration, int32_t expected) {
    return Status("EDMIGetXMLConfigurationId", expected,
                  [&] { return edmiGetXMLConfigurationId(schema, name, configuration); });
}

namespace {

// Resets the toolkit's error state without a log line: the document calls leave it as they found it.
void ResetErrorState() {
    // Whatever the query throws is dropped. This runs between the steps of a document call and
    // inside its catch clause, where a new exception would take the place of the result or of the
    // error being handled.
    try {
        sdaiErrorQuery();
    } catch (...) {
    }
}

// Runs one document call on a handle that lives only that long: make the handle, set its file
// name, call, free it, with the toolkit's error state reset around the steps. A status returned by
// the call is passed on without a log line; only thrown errors are logged.
template <class Call>
int32_t XmlDocument(const char* label, const char* path, Call&& call) {
    int32_t result = kEdmStatusFailed;
    EdmiXml* xml = nullptr;
    ResetErrorState();
    try {
        // A failure status and a missing handle are treated alike: 99 without a log line, and
        // nothing to free.
        if (edmiNewXML(&xml) != 0 || !xml) {
            ResetErrorState();
            return kEdmStatusFailed;
        }
        ResetErrorState();
        xml->fileName = path;
        result = call(xml);
        // The status is already in result, so resetting the toolkit's state here and after the
        // free cannot lose it.
        ResetErrorState();
        edmiFreeXML(xml);
        ResetErrorState();
        return result;
    } catch (CXEMDIError e) {
        // The handle has to be freed on the error path too. The inner try keeps a failing free
        // from replacing the error that is still to be logged.
        if (xml) {
            try {
                edmiFreeXML(xml);
            } catch (...) {
            }
        }
        // The code is held in e, so the toolkit's own state can be cleared before the log line is
        // written.
        ResetErrorState();
        if (!xml)
            return kEdmStatusFailed; // no handle: no log line
        EdmLogError(label, e.code);
        if (e.code == edmiE_OUT_OF_MEMORY)
            throw std::bad_alloc(); // the data manager ran out: the run ends as when the add-on does
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        EdmLogUnknownError(label);
    }
    return kEdmStatusFailed;
}

} // namespace

int32_t EdmWriteXmlDocument(SdaiModel model, SdaiId configuration, SdaiModel headerModel, const char* path) {
    return XmlDocument("EDMIWriteXMLDocument", path, [&](EdmiXml* xml) {
        // The toolkit wants a place for the number of instances written. It is dropped, so the
        // status is all that tells a caller how the write went.
        SdaiInteger written = 0;
        return edmiWriteXMLDocument(model, 0, 0, nullptr, &written, nullptr, headerModel, configuration, nullptr, 0,
                                    0x2000000, xml);
    });
}

namespace {
// Process-wide and off at the start. In these wrappers only EdmReadXmlDocument looks at it, at the
// moment of the call.
bool gLenientReading = false;
} // namespace

// Stays in force for later reads until it is set again, so a caller that wants it for one file has
// to put the old value back.
void EdmSetLenientReading(bool lenient) { gLenientReading = lenient; }
// The four progress setters call the toolkit without Guarded, so an error from them is neither
// logged nor turned into an answer here.
void EdmSetStepReadProgress(EdmReadProgressFn progress, void* user) { edmiSetStepReadProgress(progress, user); }
void EdmSetModelOpenProgress(EdmModelOpenProgressFn progress, void* user) { edmiSetModelOpenProgress(progress, user); }
void EdmSetModelStoreProgress(EdmModelOpenProgressFn progress, void* user) {
    edmiSetModelStoreProgress(progress, user);
}
void EdmSetModelIndexProgress(EdmModelOpenProgressFn progress, void* user) {
    edmiSetModelIndexProgress(progress, user);
}
bool EdmLenientReading() { return gLenientReading; }

// The toolkit keeps one report for ifcXML and another for STEP. Use the same xml flag for the
// count, the lines and the error text, and the one that matches the read just done; otherwise the
// count of one report is used on the lines of the other.
int32_t EdmReadReportCount(bool xml) {
    return int32_t(xml ? edmiGetXMLReportCount() : edmiGetStepReportCount());
}

const char* EdmReadReportLine(bool xml, int32_t index) {
    return xml ? edmiGetXMLReportLine(index) : edmiGetStepReportLine(index);
}

const char* EdmLastReadErrorText(bool xml) {
    // Null is turned into an empty text, so callers can format the answer without testing it.
    const char* text = xml ? edmiGetXMLErrorText() : edmiGetStepErrorText();
    return text ? text : "";
}

int32_t EdmReadXmlDocument(SdaiModel model, const char* path) {
    // The lenient bit is joined to the fixed option word, so switching it on leaves the other
    // options as they are.
    const SdaiInteger options = 0x2000000 | (gLenientReading ? EDMI_XML_LENIENT : 0);
    return XmlDocument("EDMIReadXMLDocument", path,
                       [&](EdmiXml* xml) { return edmiReadXMLDocument(xml, model, nullptr, options); });
}

// ---- Model server ---------------------------------------------------------------------------------------------

int32_t EdmDefineServerContext(const char* contextName, const char* field1, const char* field2,
                               const char* password, const char* communicationType, const char* field5,
                               const char* field6, const char* field7, const char* field8, const char* field9,
                               const char* field10, const char* field11, SdaiId* context) {
    // IsServerCall compares this label as a whole. With another spelling the log line would lose
    // the server's own account and show the general text of the code.
    return Status("EDMIDefineServerContext", kEdmNoExpectedCode, [&] {
        return edmiDefineServerContext(contextName, field1, field2, password, communicationType, field5, field6,
                                       field7, field8, field9, field10, field11, context);
    });
}

int32_t EdmGetServerContextId(const char* contextName, SdaiId* context, int32_t expected) {
    return Status("EDMIGetServerContextId", expected,
                  [&] { return edmiGetServerContextId(contextName, context); });
}

int32_t EdmRemoteListRepositories(SdaiId context, char*** repositoryNames) {
    return Status("EDMIRemoteListRepositories", kEdmNoExpectedCode,
                  [&] { return edmiRemoteListRepositories(context, 0, 0, 0, 0, repositoryNames, nullptr); });
}

int32_t EdmRemoteListModels(SdaiId context, const char* repositoryQuery, const char* modelQuery,
                            char*** modelNames) {
    return Status("EDMIRemoteListModels", kEdmNoExpectedCode, [&] {
        return edmiRemoteListModels(context, repositoryQuery, 0, 0, 0, modelQuery, 0, modelNames, nullptr);
    });
}

int32_t EdmRemoteImportModel(SdaiId context, const char* serverRepository, const char* serverModel,
                             const char* localRepository, const char* localModel, const char* diagnosticsFile,
                             SdaiInteger* out1, SdaiInteger* out2, SdaiInteger* out3) {
    // Import is seen from the server's side: the local model goes up to it. The server's names
    // come first and the local ones second, and swapping the pairs would still compile.
    return Status("EDMIRemoteImportModel", kEdmNoExpectedCode, [&] {
        return edmiRemoteImportModel(context, serverRepository, serverModel, localRepository, localModel,
                                     diagnosticsFile, 0, 0, out1, out2, out3, nullptr);
    });
}

int32_t EdmRemoteExportModel(SdaiId context, const char* serverRepository, const char* serverModel,
                             const char* localRepository, const char* localModel, const char* diagnosticsFile,
                             SdaiInteger* out1, SdaiInteger* out2, SdaiInteger* out3) {
    // The other direction, from the server into the local database. The order of the names stays
    // the same, server first, although the server is now the source.
    return Status("EDMIRemoteExportModel", kEdmNoExpectedCode, [&] {
        return edmiRemoteExportModel(context, serverRepository, serverModel, localRepository, localModel,
                                     diagnosticsFile, 0, 0, out1, out2, out3);
    });
}

int32_t EdmRemoteCreateRepository(SdaiId context, const char* repositoryName, int32_t expected) {
    return Status("EDMIRemoteCreateRepository", expected,
                  [&] { return edmiRemoteCreateRepository(context, repositoryName, nullptr); });
}

// ---- Dictionary and instances ---------------------------------------------------------------------------

SdaiEntity EdmGetEntityDefinition(const char* entityName) { return EdmGetEntityInSchema(kIfcSchemaName, entityName); }

SdaiEntity EdmGetEntityInSchema(const char* schemaName, const char* entityName) {
    // Without an open database there is no dictionary to ask. The answer is 0 with no log line, so
    // code that looks up definitions early does not fill the log.
    if (!EdmDatabaseOpen)
        return 0;
    SdaiEntity entity = 0;
    // The local variable is handed on only after a normal return, so an id written before an error
    // was thrown does not reach the caller.
    if (!Guarded("EDMIGetEntityInSchemaBN", kEdmNoExpectedCode,
                 [&] { edmiGetEntityInSchemaBN(schemaName, entityName, &entity); }))
        return 0;
    return entity;
}

SdaiAttr EdmGetAttrDefinition(SdaiEntity entity, const char* attributeName) {
    if (!EdmDatabaseOpen)
        return 0;
    return Id("SDAIGetAttrDefinition", kEdmNoExpectedCode,
              [&] { return sdaiGetAttrDefinition(entity, attributeName); });
}

SdaiDefinedType EdmGetDefinedType(const char* typeName) {
    if (!EdmDatabaseOpen)
        return 0;
    SdaiDefinedType type = 0;
    try {
        type = edmiGetDefinedTypeBN(kIfcSchemaName, typeName);
    } catch (CXEMDIError e) {
        // The type's name stands where the call's name usually does, so the log line says which
        // type could not be looked up. An error without a code gets the call's name instead.
        EdmLogError(typeName, e.code);
        type = 0;
    } catch (...) {
        EdmLogUnknownError("EDMIGetDefinedTypeBN");
        type = 0;
    }
    return type;
}

SdaiEntity EdmGetInstanceType(SdaiInstance instance) {
    return Id("SDAIGetInstanceType", kEdmNoExpectedCode, [&] { return sdaiGetInstanceType(instance); });
}

bool EdmInstanceExists(SdaiInstance instance) {
    if (instance == 0)
        return false;
    // Asks for the instance's type simply to see whether the toolkit knows the id. A bad-parameter
    // code is the normal sign of a dead id and stays out of the log; another error is logged, and
    // the answer is false in both cases.
    return Id("SDAIGetInstanceType", kEdmCodeBadParameter, [&] { return sdaiGetInstanceType(instance); }) != 0;
}

bool EdmIsKindOf(SdaiInstance instance, SdaiEntity entity) {
    // After an error Id answers 0, which differs from kEdmTrue, so a failed test reads as "not of
    // this kind".
    return Id("SDAIIsKindOf", kEdmNoExpectedCode, [&] { return sdaiIsKindOf(instance, entity); }) == kEdmTrue;
}

SdaiAggr EdmGetEntityExtent(SdaiEntity entity) {
    // With no model open there is nothing to search; answering 0 here avoids a toolkit error and
    // its log line.
    if (EdmCurrentModel == 0)
        return 0;
    return EdmGetModelExtent(EdmCurrentModel, entity);
}

SdaiAggr EdmGetModelExtent(SdaiModel model, SdaiEntity entity) {
    return Id("SDAIGetEntityExtent", kEdmNoExpectedCode, [&] { return sdaiGetEntityExtent(model, entity); });
}

SdaiInstance EdmCreateInstance(SdaiEntity entity) {
    try {
        return sdaiCreateInstance(EdmCurrentModel, entity);
    } catch (CXEMDIError e) {
        EdmLogError("SDAICreateInstance", e.code);
        // Unlike the other instance wrappers this one throws the toolkit's code on after logging
        // it. Callers must be ready for a CXEMDIError, and also for 0, which an error without a
        // code gives.
        throw CXEMDIError{e.code};
    } catch (...) {
        EdmLogUnknownError("SDAICreateInstance");
    }
    return 0;
}

SdaiInstance EdmCreateInstanceIn(SdaiModel model, SdaiEntity entity) {
    // Differs from EdmCreateInstance in two ways: the caller chooses the model, and a toolkit
    // error comes back as 0 instead of an exception.
    return Id("SDAICreateInstance", kEdmNoExpectedCode, [&] { return sdaiCreateInstance(model, entity); });
}

void EdmDeleteInstance(SdaiInstance instance) {
    bool referenced = false;
    try {
        sdaiDeleteInstance(instance);
    } catch (CXEMDIError e) {
        // Being referenced is no failure here, only the sign that the plain delete is not enough,
        // so it gets no log line.
        if (e.code == kEdmCodeReferenced)
            referenced = true;
        else
            EdmLogError("SDAIDeleteInstance", e.code);
    } catch (...) {
        EdmLogUnknownError("SDAIDeleteInstance");
    }
    // Done after the try block, when the first exception is finished with. The deep delete guards
    // its own calls, so its errors are logged under its own label.
    if (referenced)
        EdmDeepDeleteInstance(instance);
}

void EdmDeepDeleteInstance(SdaiInstance instance) {
    Guarded("SDAIDeepDeleteInstance", kEdmNoExpectedCode, [&] {
        // The references go first, because they are what makes a plain delete refuse. Both calls
        // share one guard: if this one throws, the deep delete is not tried.
        edmiDeleteInstanceReferences(instance);
        edmiDeepDeleteInstance(instance);
    });
}

bool EdmLeaveOutInstance(SdaiInstance instance) {
    return Guarded("EDMILeaveOutInstance", kEdmNoExpectedCode, [&] { edmiLeaveOutInstance(instance); });
}

namespace {
// A counted list of instances: read into room for a few, and again only when the count says there are more
// (each call walks the whole model or all the references again).
constexpr size_t kCountedInstancesRoom = 16;

// Asks with room for 16 and uses the reported count to decide on a second call. With 5 instances
// one call is enough and the list shrinks to 5; with 40 the list grows to 40 and the call is made
// again with that capacity.
template <class Call>
std::vector<SdaiInstance> CountedInstances(const char* label, Call&& call) {
    std::vector<SdaiInstance> list(kCountedInstancesRoom);
    Guarded(label, kEdmNoExpectedCode, [&] {
        SdaiInteger count = 0;
        call(SdaiInteger(list.size()), list.data(), &count);
        if (count > SdaiInteger(list.size())) {
            list.resize(size_t(count));
            call(count, list.data(), &count);
        }
        // Cuts the list to what was really filled. A count below zero gives an empty list, and if
        // the second call reports 45 for a room of 40, the 40 entries are kept and nothing is read
        // past them.
        list.resize(size_t(std::max<SdaiInteger>(0, std::min<SdaiInteger>(count, SdaiInteger(list.size())))));
    });
    return list;
}
} // namespace

std::vector<SdaiInstance> EdmGetInstanceUsers(SdaiInstance instance) {
    return CountedInstances("EDMIGetInstanceUsers", [&](SdaiInteger capacity, SdaiInstance* out, SdaiInteger* count) {
        edmiGetInstanceUsers(instance, capacity, out, count);
    });
}

std::vector<SdaiInstance> EdmGetNonFiniteInstances(SdaiModel model) {
    return CountedInstances("EDMIGetNonFiniteInstances",
                            [&](SdaiInteger capacity, SdaiInstance* out, SdaiInteger* count) {
                                edmiGetNonFiniteInstances(model, capacity, out, count);
                            });
}

int32_t EdmGetStepId(SdaiInstance instance) {
    // While the flag is clear the instance id itself is the answer. With it set, an instance with
    // id 500 that was read from line #12 of a file answers 12; an instance without a file number
    // still answers 500.
    if (!EdmReportStepIds)
        return int32_t(instance);
    try {
        SdaiInteger number = 0;
        // Both tests are needed: a number of 0 stands for "none" even if the call succeeded, and
        // it falls through to the instance id.
        if (edmiGetStepIdOfInstance(instance, &number) == 0 && number != 0)
            return number;
    } catch (CXEMDIError) {
        // An instance made in this run has no file number: its id stands for it, without a log line.
    } catch (...) {
        EdmLogUnknownError("EDMIGetStepIdOfInstance");
    }
    return int32_t(instance);
}

int32_t EdmGetEntityNameOfInstance(SdaiInstance instance, char* buffer, int32_t size) {
    // The dictionary is opened for the lookup and closed again, so repeated calls hold nothing open. An entity's
    // name is kept once read (entity ids are never reused within the process, and a name never changes): opening
    // the dictionary cost far more than the lookup, and the export asks for the names of thousands of properties.
    static std::unordered_map<SdaiEntity, std::string> names;
    SdaiRepository repository = 0;
    SdaiModel dictionary = 0;
    // Stays -1 unless the name was looked up, so a repository or dictionary model that does not
    // open, even without an exception, is reported as failure.
    int32_t result = -1;
    if (instance == 0)
        return 0; // no instance, no type: the buffer stays as it was
    try {
        SdaiEntity entity = sdaiGetInstanceType(instance);
        if (entity == 0)
            return 0;
        // A known name is answered before anything is opened, so this early return has nothing to
        // close. StrCopyBounded gets the caller's size on both paths.
        if (auto known = names.find(entity); known != names.end()) {
            StrCopyBounded(buffer, known->second.c_str(), size);
            return 0;
        }
        repository = sdaiOpenRepositoryBN(kDictionaryRepository);
        if (repository != 0)
            dictionary = sdaiOpenModelBN(repository, kIfcDictionaryModel, sdaiRO);
        if (repository != 0 && dictionary != 0) {
            char* text = nullptr;
            // The entity id is used as an instance id here: in the dictionary model the schema's
            // entities are themselves instances, and their Name attribute is the text wanted.
            sdaiGetAttrBN(entity, "Name", sdaiSTRING, &text);
            if (text) {
                StrCopyBounded(buffer, text, size);
                // The inner try keeps a failed insertion from reaching the outer catch-all, which
                // would skip the release of the text and turn a finished lookup into -1.
                try {
                    names.emplace(entity, text);
                } catch (const std::bad_alloc&) {
                    // Not kept: the next lookup opens the dictionary again.
                }
                edmiFree(text);
            } else if (buffer && size > 0) {
                buffer[0] = 0;
            }
            result = 0;
        }
    } catch (CXEMDIError e) {
        EdmLogError("EDMIGetEntityNameOfInstance", e.code);
        result = -1;
    } catch (...) {
        EdmLogUnknownError("EDMIGetEntityNameOfInstance");
        result = -1;
    }
    // Placed after the try so that success and error both pass through. The model is closed before
    // the repository that holds it, and an id still at 0 was never opened.
    if (dictionary != 0)
        EdmCloseModel(dictionary);
    if (repository != 0)
        EdmCloseRepository(repository);
    return result;
}

SdaiInstance EdmGetAttrInstanceByName(SdaiInstance instance, const char* attributeName) {
    SdaiInstance value = 0;
    // No QuietUnsetScope is open here, so an unset value that the toolkit reports as an error is
    // logged like any other, and the answer is 0.
    if (!Guarded("SDAIGetAttrBN", kEdmNoExpectedCode,
                 [&] { sdaiGetAttrBN(instance, attributeName, sdaiINSTANCE, &value); }))
        return 0;
    return value;
}

// ---- Untyped attribute access -------------------------------------------------------------------------

bool EdmGetAttr(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, SdaiInteger* word) {
    // Cleared before the argument checks, so the caller's word is defined on every path, failed
    // ones included.
    if (word)
        *word = 0;
    if (instance == 0 || attribute == 0 || !word)
        return false;
    SdaiInteger value = 0;
    try {
        QuietUnsetScope quiet;
        sdaiGetAttr(instance, attribute, typeCode, &value);
        // When the handler noted "unset", the word stays 0 and the answer is still true. True
        // therefore means that the read worked; a word of 0 may be an unset attribute or a stored
        // zero.
        if (!g_unsetNoted)
            *word = value;
        return true;
    } catch (CXEMDIError e) {
        if (e.code == kEdmCodeValueUnset)
            return true;
        EdmLogError("SDAIGetAttr", e.code);
    } catch (...) {
        EdmLogUnknownError("SDAIGetAttr");
    }
    return false;
}

int32_t EdmReadAttr(const char* label, SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, void* out) {
    int32_t code = 0;
    // Tells the two kinds of failure apart after the try: with a toolkit code in code, or without
    // one.
    bool known = true;
    try {
        QuietUnsetScope quiet;
        sdaiGetAttr(instance, attribute, typeCode, out);
        // Answers 1 for a value in out, 0 for an unset attribute and -1 for an error. On 0 or -1
        // the content of out must not be used.
        return g_unsetNoted ? 0 : 1;
    } catch (CXEMDIError e) {
        if (e.code == kEdmCodeValueUnset)
            return 0;
        code = e.code;
    } catch (...) {
        known = false;
    }
    // What the read refuses but the attribute test calls unset (an attribute a subtype derives, an inverse the
    // toolkit cannot follow) is unset without a log line, as it was when the test came first.
    if (EdmAttrIsUnset(instance, attribute))
        return 0;
    if (known)
        EdmLogError(label, code);
    else
        EdmLogUnknownError(label);
    return -1;
}

bool EdmAttrIsUnset(SdaiInstance instance, SdaiAttr attribute) {
    if (instance == 0 || attribute == 0)
        return false;
    try {
        // Only kEdmTrue counts as set; every other answer of the test reads as unset.
        return sdaiTestAttr(instance, attribute) != kEdmTrue;
    } catch (...) {
        // A test that fails proves nothing, so the answer is "not unset", without a log line.
        // EdmReadAttr relies on this: it then logs the error of its own read.
        return false;
    }
}

char* EdmGetAttrText(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode) {
    if (instance == 0 || attribute == 0)
        return nullptr;
    char* text = nullptr;
    try {
        sdaiGetAttr(instance, attribute, typeCode, &text);
        return text;
    } catch (CXEMDIError e) {
        // Null stands for an unset attribute as well as for a failed read, and only the failed
        // read leaves a log line. The unset code arrives as an exception because no quiet scope is
        // open.
        if (e.code != kEdmCodeValueUnset)
            EdmLogError("SDAIGetAttrString", e.code);
    } catch (...) {
        EdmLogUnknownError("SDAIGetAttrString");
    }
    return nullptr;
}

bool EdmPutAttr(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, const void* value) {
    return Guarded("SDAIPutAttr", kEdmNoExpectedCode, [&] {
        // A null value clears the attribute instead of storing something. Both ways log under the
        // same label, so a log line does not tell which of them failed.
        if (value)
            sdaiPutAttr(instance, attribute, typeCode, value);
        else
            sdaiUnsetAttr(instance, attribute);
    });
}

bool EdmPutAttrWord(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, int32_t value) {
    return Guarded("SDAIPutAttr", kEdmNoExpectedCode, [&] {
        // Zero means "no value" here and unsets the attribute, which suits ids. A number or flag
        // whose 0 is a real value has to go through EdmPutAttrSimple.
        if (value != 0)
            sdaiPutAttr(instance, attribute, typeCode, value);
        else
            sdaiUnsetAttr(instance, attribute);
    });
}

bool EdmPutAttrReal(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, double value) {
    // The value is passed as a double, not as a word, and 0.0 is stored like any other number
    // instead of unsetting the attribute.
    return Guarded("SDAIPutAttr", kEdmNoExpectedCode, [&] { sdaiPutAttr(instance, attribute, typeCode, value); });
}

bool EdmPutAttrSimple(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, int32_t value) {
    // Stores the value whatever it is: a 0 is written as 0, where EdmPutAttrWord would leave the
    // attribute unset.
    return Guarded("SDAIPutAttr", kEdmNoExpectedCode, [&] { sdaiPutAttr(instance, attribute, typeCode, value); });
}

// ---- Aggregates and iterators -----------------------------------------------------------------------------

int32_t EdmGetMemberCount(SdaiAggr aggregate) {
    // No aggregate counts as an empty one. A failed count gives 0 too, so 0 does not prove that
    // the aggregate is empty.
    if (aggregate == 0)
        return 0;
    return Id("SDAIGetMemberCount", kEdmNoExpectedCode, [&] { return sdaiGetMemberCount(aggregate); });
}

SdaiIterator EdmCreateIterator(SdaiAggr aggregate) {
    if (aggregate == 0)
        return 0;
    return Id("SDAICreateIterator", kEdmNoExpectedCode, [&] { return sdaiCreateIterator(aggregate); });
}

void EdmDeleteIterator(SdaiIterator* iterator) {
    if (!iterator || *iterator == 0)
        return;
    // The caller's variable is cleared only after a delete that worked. A second call then finds 0
    // and does nothing, so one iterator is not deleted twice.
    if (Guarded("SDAIDeleteIterator", kEdmNoExpectedCode, [&] { sdaiDeleteIterator(*iterator); }))
        *iterator = 0;
}

void EdmBeginning(SdaiIterator iterator) {
    // Puts the iterator in front of the first member and not on it. The first EdmMoveNext then
    // reaches member one, which is why loops call this once and then test EdmMoveNext.
    Guarded("SDAIMoveFirst", kEdmNoExpectedCode, [&] { sdaiBeginning(iterator); });
}

void EdmEnd(SdaiIterator iterator) {
    // The counterpart for walking backwards: the position is behind the last member, and the first
    // EdmMovePrev reaches it.
    Guarded("SDAIMoveLast", kEdmNoExpectedCode, [&] { sdaiEnd(iterator); });
}

bool EdmMoveNext(SdaiIterator iterator) {
    // False at the end and after an error alike, so a loop on this answer stops in both cases
    // instead of spinning on a broken iterator.
    return Id("SDAIMoveNext", kEdmNoExpectedCode, [&] { return sdaiNext(iterator); }) == kEdmTrue;
}

bool EdmMovePrev(SdaiIterator iterator) {
    return Id("SDAIMovePrev", kEdmNoExpectedCode, [&] { return sdaiPrevious(iterator); }) == kEdmTrue;
}

void EdmDeleteMember(SdaiIterator iterator) {
    Guarded("SDAIDelete", kEdmNoExpectedCode, [&] { sdaiDelete(iterator); });
}

bool EdmGetIteratorInstance(SdaiIterator iterator, SdaiInstance* instance) {
    return Guarded("SDAIGetAggrByIterator", kEdmNoExpectedCode,
                   [&] { sdaiGetAggrByIterator(iterator, sdaiINSTANCE, instance); });
}

char* EdmGetIteratorText(SdaiIterator iterator) {
    char* text = nullptr;
    if (!Guarded("SDAIGetAggrByIterator", kEdmNoExpectedCode,
                 [&] { sdaiGetAggrByIterator(iterator, sdaiSTRING, &text); }))
        return nullptr;
    return text;
}

bool EdmGetIntByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, SdaiInteger* word) {
    // The caller's word is not cleared first, unlike in EdmGetRealByIndex, so on false it should
    // not be used.
    return Guarded("SDAIIndexGet", kEdmNoExpectedCode,
                   [&] { sdaiGetAggrByIndex(aggregate, index, typeCode, word); });
}

bool EdmGetRealByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, double* value) {
    if (value)
        *value = 0.0;
    return Guarded("SDAIIndexGet", kEdmNoExpectedCode,
                   [&] { sdaiGetAggrByIndex(aggregate, index, typeCode, value); });
}

bool EdmGetTextByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, char* buffer) {
    if (!buffer)
        return false;
    // Clears the full kEdmStringBufferSize bytes, so the caller's buffer must be at least that
    // large. After a failed read it holds an empty text or a terminated part, never old content.
    std::memset(buffer, 0, kEdmStringBufferSize);
    bool ok = Guarded("SDAIIndexGet", kEdmNoExpectedCode,
                      [&] { sdaiGetAggrByIndex(aggregate, index, typeCode, buffer); });
    // Ends the text even when the toolkit filled the buffer to the last byte; such a text loses
    // that one character.
    buffer[kEdmStringBufferSize - 1] = 0;
    return ok;
}

bool EdmPutRealByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, double value) {
    return Guarded("SDAIIndexPut", kEdmNoExpectedCode,
                   [&] { sdaiPutAggrByIndex(aggregate, index, typeCode, value); });
}

SdaiAggr EdmCreateScratchAggr(int32_t kind, int32_t unused1, int32_t unused2, int32_t elementType,
                              SdaiId elementTypeId) {
    return Id("EDMICreateScratchAggr", kEdmNoExpectedCode,
              [&] { return edmiCreateScratchAggr(kind, unused1, unused2, elementType, elementTypeId); });
}

SdaiAggr EdmCreateAggr(SdaiInstance instance, SdaiAttr attribute) {
    return Id("SDAICreateAggr", kEdmNoExpectedCode, [&] { return sdaiCreateAggr(instance, attribute); });
}

bool EdmPutAggrValues(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, int32_t count, const void* values) {
    return Guarded("EDMIPutAttrAggr", kEdmNoExpectedCode,
                   [&] { edmiPutAttrAggr(instance, attribute, typeCode, count, values); });
}

bool EdmPutAggrCopy(SdaiInstance instance, SdaiAttr attribute, SdaiAggr source) {
    return Guarded("EDMIPutAttrAggrCopy", kEdmNoExpectedCode,
                   [&] { edmiPutAttrAggrCopy(instance, attribute, source); });
}

int32_t EdmReadAggrValues(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, int32_t capacity, void* values) {
    SdaiInteger count = 0;
    try {
        QuietUnsetScope quiet; // an unset attribute or member is answered, not thrown
        const EdmiError status = edmiGetAttrAggr(instance, attribute, typeCode, capacity, values, &count);
        // Three outcomes: the number of members, kEdmAggrUnset when the toolkit returns the unset
        // code, and -1 for any other status. An exception gives -1 too, and nothing is logged.
        return status == 0 ? count : status == kEdmCodeValueUnset ? kEdmAggrUnset : -1;
    } catch (...) {
        return -1;
    }
}

int32_t EdmCopyAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiAggr target) {
    return Status("EDMICopyAttrAggr", kEdmNoExpectedCode, [&] { return edmiCopyAttrAggr(instance, attribute, target); });
}

// Makes the same call as EdmCopyAttrAggr for callers that have another way to go on: every status
// but 0 and every exception become false, without a log line.
bool EdmTryCopyAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiAggr target) {
    try {
        QuietUnsetScope quiet; // an unset attribute or member is answered, not thrown
        return edmiCopyAttrAggr(instance, attribute, target) == 0;
    } catch (...) {
        return false;
    }
}

int32_t EdmCopyAggr(SdaiAggr source, int32_t sourceIndex, SdaiAggr target, int32_t targetIndex, int32_t count) {
    return Status("EDMICopyAggr", kEdmNoExpectedCode,
                  [&] { return edmiCopyAggr(source, sourceIndex, target, targetIndex, count); });
}

int32_t EdmDeleteAggr(SdaiAggr aggregate) {
    return Status("EDMIDeleteAggr", kEdmNoExpectedCode, [&] { return edmiDeleteAggr(aggregate); });
}

int32_t EdmReserveAggr(SdaiAggr aggregate, int32_t count) {
    return Status("EDMIReserveAggr", kEdmNoExpectedCode, [&] { return edmiReserveAggr(aggregate, count); });
}

bool EdmAppendInt(SdaiAggr aggregate, int32_t typeCode, int32_t value) {
    return Guarded("SDAIAppend", kEdmNoExpectedCode, [&] { sdaiAppend(aggregate, typeCode, value); });
}

bool EdmAppendReal(SdaiAggr aggregate, int32_t typeCode, double value) {
    return Guarded("SDAIAppend", kEdmNoExpectedCode, [&] { sdaiAppend(aggregate, typeCode, value); });
}

// A failed append answers false like the other appends: a caller told "appended" would go on with a list one
// member short (a header list, a list of labels) and write it as complete.
bool EdmAppendText(SdaiAggr aggregate, int32_t typeCode, const char* text) {
    return Guarded("SDAIAppend", kEdmNoExpectedCode, [&] { sdaiAppend(aggregate, typeCode, text); });
}

bool EdmAppendPointer(SdaiAggr aggregate, int32_t typeCode, const void* pointer) {
    // Null is refused here without a log line, so the caller learns of it only by the answer.
    if (!pointer)
        return false;
    return Guarded("SDAIAppend", kEdmNoExpectedCode, [&] { sdaiAppend(aggregate, typeCode, pointer); });
}

bool EdmAddPointer(SdaiAggr aggregate, int32_t typeCode, const void* pointer) {
    if (!pointer)
        return false;
    // Add is the SDAI call for aggregates without order, such as sets, and append the one for
    // lists. The aggregate's declared kind decides which of the two wrappers fits.
    return Guarded("SDAIAdd", kEdmNoExpectedCode, [&] { sdaiAdd(aggregate, typeCode, pointer); });
}

bool EdmAppendInstance(SdaiAggr aggregate, SdaiInstance instance) {
    // An id of 0 means that no instance was made or found; refusing it keeps an empty reference
    // out of the list.
    if (instance == 0)
        return false;
    return Guarded("SDAIAppend", kEdmNoExpectedCode, [&] { sdaiAppend(aggregate, sdaiINSTANCE, instance); });
}

bool EdmAddInstance(SdaiAggr aggregate, SdaiInstance instance) {
    if (instance == 0)
        return false;
    return Guarded("SDAIAdd", kEdmNoExpectedCode, [&] { sdaiAdd(aggregate, sdaiINSTANCE, instance); });
}

bool EdmAppendSelectRecord(SdaiAggr aggregate, const SdaiSelect* record) {
    if (!record)
        return false;
    // The record is passed by address under the code sdaiADB, because a select value has to carry
    // its own type along with the value.
    return Guarded("SDAIAppend", kEdmNoExpectedCode, [&] { sdaiAppend(aggregate, sdaiADB, record); });
}

bool EdmAddSelectRecord(SdaiAggr aggregate, const SdaiSelect* record) {
    if (!record)
        return false;
    return Guarded("SDAIAdd", kEdmNoExpectedCode, [&] { sdaiAdd(aggregate, sdaiADB, record); });
}

std::vector<SdaiInstance> EdmAggregateMembers(SdaiInstance instance, SdaiAttr attribute) {
    std::vector<SdaiInstance> members;
    SdaiInteger aggregate = 0;
    // An unset attribute reads as true with a word of 0, so the last test is what catches it.
    // Unset, unreadable and missing attributes all give an empty list.
    if (attribute == 0 || !EdmGetAttr(instance, attribute, sdaiAGGR, &aggregate) || aggregate == 0)
        return members;
    EdmIterator iterator{SdaiAggr(aggregate)};
    EdmBeginning(iterator.Id());
    while (EdmMoveNext(iterator.Id())) {
        SdaiInstance member = 0;
        // A member that cannot be read, or reads as 0, is left out and the walk goes on. The list
        // keeps the aggregate's order but can be shorter than EdmGetMemberCount says.
        if (EdmGetIteratorInstance(iterator.Id(), &member) && member != 0)
            members.push_back(member);
    }
    return members;
}
