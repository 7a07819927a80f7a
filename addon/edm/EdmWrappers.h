// The toolkit call wrappers: the only way the add-on calls the data manager.
//
// The data manager reports an error by calling the installed handler, EdmErrorHandler, which throws
// CXEMDIError. Every wrapper calls the toolkit inside a try block, catches that exception, writes
// "\nError - code:%d, message: %s -- %s" (code, the toolkit's text, the wrapper's label) to the report log
// unless the caller declared the code expected, and answers a neutral value instead:
//   status wrappers  the toolkit's status (0 success), 99 after a caught error;
//   id wrappers      the toolkit's id or count, 0 after an error;
//   flag wrappers    true on success, false after an error;
//   void wrappers    nothing.
// Any other exception is logged as "\nError - unknown:%s" with the label. Only EdmCreateInstance lets a
// toolkit error go on (its callers stop building the entity).
//
// Ownership: texts that a wrapper hands out (EdmGetErrorText) belong to the caller, who releases them with
// EdmFree. The label of a wrapper is the toolkit function's name with its first four letters in capitals unless
// noted. All calls run on the add-on's one thread.
#pragma once

#include "edmkit/Types.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The exception that the error handler throws: one toolkit error code, thrown and caught by value.
struct CXEMDIError {
    int32_t code;
};

// Neutral answers and the toolkit codes the add-on treats specially.
inline constexpr int32_t kEdmStatusFailed = 99;         // a status wrapper caught an error
inline constexpr int32_t kEdmNoExpectedCode = 0;        // no code declared expected
inline constexpr int32_t kEdmCodeNotFound = 4;          // repository (or object) not found
inline constexpr int32_t kEdmCodeNoSuchModel = 12;      // a model opened by name that does not exist
inline constexpr int32_t kEdmCodeBadParameter = 12;     // an argument out of range: an instance id no model holds
inline constexpr int32_t kEdmCodeValueUnset = 26;       // an attribute or member without value
inline constexpr int32_t kEdmCodeExists = 16;           // a repository (or model) of that name exists
inline constexpr int32_t kEdmCodeAlreadyOpen = 11053;   // the database is open already: counts as success
inline constexpr int32_t kEdmCodeNoDatabase = 11141;    // no database at the path (or a wrong password)
inline constexpr int32_t kEdmCodeReferenced = 11161;    // deletion refused while the instance is referenced
inline constexpr int32_t kEdmCodeNoSchema = 11178;      // the schema is not in the database
inline constexpr int32_t kEdmTrue = 2;                  // the toolkit's three-valued true
inline constexpr int32_t kEdmStringBufferSize = 512;    // buffer of a string member read by index

// ---- Error handler and logging ----------------------------------------------------------------------
// Handed to the toolkit: throws CXEMDIError with the code (but for an unset value while EdmGetAttr reads, which
// it notes for that wrapper to answer "no value").
void EdmErrorHandler(EdmiError code);
// Installs EdmErrorHandler (every session does so in its constructor).
void EdmInstallErrorHandler();
// "\nError - code:%d, message: %s -- %s" with the code, the toolkit's text for it and the label; for a call to the
// model server, the toolkit's account of what went wrong in place of the code's general text.
void EdmLogError(const char* label, int32_t code);
// "\nError - unknown:%s" with the label.
void EdmLogUnknownError(const char* label);
// While alive, failed toolkit calls leave no line in the report: for what a dialog looks up on its own, whose
// failures are not the command's.
class EdmQuietErrorsScope {
public:
    EdmQuietErrorsScope();
    ~EdmQuietErrorsScope();
    EdmQuietErrorsScope(const EdmQuietErrorsScope&) = delete;
    EdmQuietErrorsScope& operator=(const EdmQuietErrorsScope&) = delete;

private:
    bool before_;
};
// Shows "EDMI Error in fuction:" + label + " - " + text as an error alert (the code is not shown).
void EdmAlertServerError(const char* label, int32_t code, const char* text);
// What went wrong in the last failed server call, in words (the address, the step and the cause; never the
// password); empty when the toolkit has nothing to tell.
std::string EdmServerErrorDetail();

// ---- Database, session, repository, model -------------------------------------------------------------
// readWrite true is the toolkit's access mode 1, false mode 0.
int32_t EdmCreateDatabase(const char* path, const char* name, const char* password);
// Code 11053 (already open) answers 0 without a log line. Sets EdmDatabaseOpen after a normal return.
int32_t EdmOpenDatabase(const char* path, const char* name, const char* password,
                        int32_t expected = kEdmNoExpectedCode);
// Clears EdmDatabaseOpen before the call.
int32_t EdmCloseDatabase(const char* password);
SdaiSession EdmOpenSession();
int32_t EdmCloseSession(SdaiSession session);
int32_t EdmCreateRepository(const char* name, SdaiRepository* repository);
int32_t EdmOpenRepository(SdaiRepository repository, bool readWrite, int32_t expected = kEdmNoExpectedCode);
int32_t EdmOpenRepositoryByName(const char* name, bool readWrite, SdaiRepository* repository,
                                int32_t expected = kEdmNoExpectedCode);
int32_t EdmCloseRepository(SdaiRepository repository);
SdaiModel EdmCreateModel(SdaiRepository repository, const char* name, const char* schemaName);
int32_t EdmDeleteModel(SdaiModel model);
SdaiModel EdmOpenModel(SdaiModel model, bool readWrite, int32_t expected = kEdmNoExpectedCode);
SdaiModel EdmOpenModelByName(SdaiRepository repository, const char* name, bool readWrite,
                             int32_t expected = kEdmNoExpectedCode);
int32_t EdmCloseModel(SdaiModel model);

// ---- Files, schema, versions, errors, tracing -----------------------------------------------------------
int32_t EdmWriteStepFile(const char* repositoryName, const char* headerModelName, const char* modelName,
                         const char* fileName, const char* diagnosticFile, const char* reserved1, int32_t options,
                         int32_t stepVersion, SdaiInteger* instancesWritten, SdaiInteger* errorCount,
                         SdaiInteger* reserved2);
int32_t EdmReadStepFile(const char* fileName, const char* diagnosticFile, const char* reserved1,
                        const char* repositoryName, const char* headerModelName, const char* modelName,
                        const char* schemaName, const char* reserved2, int32_t reserved3, int32_t options,
                        SdaiInteger* instancesRead);
int32_t EdmCompileFile(const char* path, int32_t options, SdaiInteger* errorCount, SdaiInteger* warningCount);
int32_t EdmGetSchema(const char* schemaName, SdaiSchema* schema, int32_t expected = kEdmNoExpectedCode);
int32_t EdmTrace(int32_t code);
// The toolkit's two version texts are released here. Label "EDMIVersion".
int32_t EdmGetToolkitVersion(SdaiInteger* interfaceVersion, SdaiInteger* toolkitVersion);
int32_t EdmGetDatabaseVersion(const char* path, const char* name, SdaiInteger* version,
                              int32_t expected = kEdmNoExpectedCode);
// The toolkit's current error code; 99 after an error. Label "EDMIErrorQuery".
int32_t EdmErrorQuery();
// The toolkit's text for a code (the caller releases it with EdmFree); null after an error.
char* EdmGetErrorText(int32_t code);
// Label "EDMISetErrorHandler".
void EdmSetErrorHandler(SdaiErrorHandler handler);
void EdmFree(void* pointer);

// ---- ifcXML -----------------------------------------------------------------------------------------------------
// Status wrappers over the toolkit's XML calls.
int32_t EdmCreateXmlConfiguration(SdaiSchema schema, const char* configurationText, const char* nameSpace,
                                  const char* schemaLocation, SdaiId* configuration);
int32_t EdmGetXmlConfigurationId(SdaiSchema schema, const char* name, SdaiId* configuration,
                                 int32_t expected = kEdmNoExpectedCode);
// One document through one XML handle: the toolkit's error state is reset before the first call and after each
// call; a handle that cannot be made answers 99 without a log line. Labels "EDMIWriteXMLDocument",
// "EDMIReadXMLDocument".
int32_t EdmWriteXmlDocument(SdaiModel model, SdaiId configuration, SdaiModel headerModel, const char* path);
int32_t EdmReadXmlDocument(SdaiModel model, const char* path);

// Lenient reading (docs/edmkit-lenient-reading.md): while switched on, the session's STEP and ifcXML reads skip
// or repair what does not fit the schema instead of refusing the file. Off by default; the import run switches
// it on for its read. The report of the last read (STEP or ifcXML): its line count and line i (null past the
// end), and the text of the last failed read (empty after a success); owned by the data manager.
void EdmSetLenientReading(bool lenient);
bool EdmLenientReading();
// The progress of the session's STEP reads: `progress` is told, on the reading thread, the bytes of the file
// read so far and the file's size after each batch of statements, with `user`; it must not call the data
// manager. Null switches it off.
using EdmReadProgressFn = void (*)(int64_t bytesRead, int64_t fileSize, void* user);
void EdmSetStepReadProgress(EdmReadProgressFn progress, void* user);
// The progress of opening a stored model (the data manager checks it and decodes it from its database folder):
// `progress` is told, on the opening thread, how far it has come of a total, every few megabytes or thousand
// instances, with `user`; it must not call the data manager. Null switches it off.
using EdmModelOpenProgressFn = void (*)(int64_t done, int64_t total, void* user);
void EdmSetModelOpenProgress(EdmModelOpenProgressFn progress, void* user);
// The progress of storing a changed model into its database folder (closing it): `progress` is told the
// instances written of all, every few thousand, with `user`; the same rules. Null switches it off.
void EdmSetModelStoreProgress(EdmModelOpenProgressFn progress, void* user);
// The progress of building a model's reference index (the first read of an inverse attribute makes it, a pass
// over every instance): `progress` is told the instances gone through of a total, every few thousand, with
// `user`; the same rules. Null switches it off.
void EdmSetModelIndexProgress(EdmModelOpenProgressFn progress, void* user);
int32_t EdmReadReportCount(bool xml);
const char* EdmReadReportLine(bool xml, int32_t index);
const char* EdmLastReadErrorText(bool xml);

// ---- Model server ---------------------------------------------------------------------------------------------
// Status wrappers; the fields are those of the connection record. The lists handed out are null-terminated
// arrays of texts that the caller releases with EdmFree.
int32_t EdmDefineServerContext(const char* contextName, const char* field1, const char* field2,
                               const char* password, const char* communicationType, const char* field5,
                               const char* field6, const char* field7, const char* field8, const char* field9,
                               const char* field10, const char* field11, SdaiId* context);
int32_t EdmGetServerContextId(const char* contextName, SdaiId* context, int32_t expected = kEdmNoExpectedCode);
int32_t EdmRemoteListRepositories(SdaiId context, char*** repositoryNames);
int32_t EdmRemoteListModels(SdaiId context, const char* repositoryQuery, const char* modelQuery, char*** modelNames);
int32_t EdmRemoteImportModel(SdaiId context, const char* serverRepository, const char* serverModel,
                             const char* localRepository, const char* localModel, const char* diagnosticsFile,
                             SdaiInteger* out1, SdaiInteger* out2, SdaiInteger* out3);
int32_t EdmRemoteExportModel(SdaiId context, const char* serverRepository, const char* serverModel,
                             const char* localRepository, const char* localModel, const char* diagnosticsFile,
                             SdaiInteger* out1, SdaiInteger* out2, SdaiInteger* out3);
int32_t EdmRemoteCreateRepository(SdaiId context, const char* repositoryName, int32_t expected = kEdmNoExpectedCode);

// ---- Dictionary and instances ---------------------------------------------------------------------------
// The three lookups answer 0 without a call while no database is open.
SdaiEntity EdmGetEntityDefinition(const char* entityName); // in "IFC2X2_FINAL"
SdaiEntity EdmGetEntityInSchema(const char* schemaName, const char* entityName);
SdaiAttr EdmGetAttrDefinition(SdaiEntity entity, const char* attributeName);
// In "IFC2X2_FINAL"; the log line's label is the type name, the unknown-error label "EDMIGetDefinedTypeBN".
SdaiDefinedType EdmGetDefinedType(const char* typeName);
SdaiEntity EdmGetInstanceType(SdaiInstance instance);
// Whether the instance is still in its model: false for 0 and for a deleted instance, without a log line.
bool EdmInstanceExists(SdaiInstance instance);
bool EdmIsKindOf(SdaiInstance instance, SdaiEntity entity);
// The extent in the current model; 0 without a call when there is none.
SdaiAggr EdmGetEntityExtent(SdaiEntity entity);
SdaiAggr EdmGetModelExtent(SdaiModel model, SdaiEntity entity);
// In the current model. A toolkit error is logged and thrown on as a new CXEMDIError.
SdaiInstance EdmCreateInstance(SdaiEntity entity);
SdaiInstance EdmCreateInstanceIn(SdaiModel model, SdaiEntity entity);
// A referenced instance (11161) is deep-deleted instead, without a log line.
void EdmDeleteInstance(SdaiInstance instance);
// Removes the references to the instance, then deletes it and what only it referred to.
// Label "SDAIDeepDeleteInstance".
void EdmDeepDeleteInstance(SdaiInstance instance);
// The instance's number in the file it was read from, when EdmReportStepIds is set and the toolkit knows one;
// otherwise the instance id.
int32_t EdmGetStepId(SdaiInstance instance);
// The entity name of the instance into the buffer (cut to fit, always terminated): 0, or 0 with the buffer
// untouched for an instance without type, -1 when the dictionary cannot be opened.
// Label "EDMIGetEntityNameOfInstance".
int32_t EdmGetEntityNameOfInstance(SdaiInstance instance, char* buffer, int32_t size);
// The instance in an instance-valued attribute (by name); 0 when unset or after an error.
SdaiInstance EdmGetAttrInstanceByName(SdaiInstance instance, const char* attributeName);

// ---- Untyped attribute access -------------------------------------------------------------------------
// The 32-bit word of an attribute read with the type code (an aggregate id for code 9, an instance for 8);
// out word := 0 when unset or after an error. Answers false after a logged error. Label "SDAIGetAttr".
bool EdmGetAttr(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, SdaiInteger* word);
// Reads an attribute into out as the toolkit's read does, its "unset" code kept quiet (neither thrown nor
// logged): 1 when the attribute holds a value, 0 when it is unset (out untouched), -1 after an error, logged
// under the label. A read that fails where the toolkit's attribute test says "no value" counts as unset, without
// a log line: the answer of a test followed by a read, with one toolkit call where the value is set or unset.
int32_t EdmReadAttr(const char* label, SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, void* out);
// True only when the toolkit's attribute test says the attribute holds no value: the read can be left out,
// without the unset error it raises. False when set, and (without a log line) when the test failed: the read
// that follows reports what is wrong.
bool EdmAttrIsUnset(SdaiInstance instance, SdaiAttr attribute);
// A text attribute (code 4 or 6) as a copy the caller releases with EdmFree; null when unset (no log line) or
// after an error. Label "SDAIGetAttrString".
char* EdmGetAttrText(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode);
// Writes a pointer-valued attribute (a text for codes 4, 5, 6); a null pointer unsets the attribute instead.
// Label "SDAIPutAttr".
bool EdmPutAttr(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, const void* value);
// Writes a 32-bit word (an instance for code 8, an integer, boolean or logical code); 0 unsets the attribute
// instead, as a null pointer does above. Label "SDAIPutAttr".
bool EdmPutAttrWord(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, int32_t value);
bool EdmPutAttrReal(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, double value);
// 0 is written as a value. Label "SDAIPutAttr".
bool EdmPutAttrSimple(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, int32_t value);

// ---- Aggregates and iterators -----------------------------------------------------------------------------
int32_t EdmGetMemberCount(SdaiAggr aggregate);     // 0 for aggregate 0
SdaiIterator EdmCreateIterator(SdaiAggr aggregate); // 0 for aggregate 0
// Nothing for a null slot or id 0; the slot is set to 0 after a successful deletion.
void EdmDeleteIterator(SdaiIterator* iterator);
void EdmBeginning(SdaiIterator iterator);   // label "SDAIMoveFirst"
void EdmEnd(SdaiIterator iterator);         // label "SDAIMoveLast"
bool EdmMoveNext(SdaiIterator iterator);    // label "SDAIMoveNext"
bool EdmMovePrev(SdaiIterator iterator);    // label "SDAIMovePrev"
void EdmDeleteMember(SdaiIterator iterator); // label "SDAIDelete"
bool EdmGetIteratorInstance(SdaiIterator iterator, SdaiInstance* instance); // label "SDAIGetAggrByIterator"
// The current string member as a copy the caller releases with EdmFree; null after an error.
char* EdmGetIteratorText(SdaiIterator iterator); // label "SDAIGetAggrByIterator"

// Owns one toolkit iterator: created over an aggregate (EdmCreateIterator) and deleted (EdmDeleteIterator) when
// the owner goes or is reset, so no path leaks one. Id 0 when there is none (aggregate 0, or the toolkit
// refused); the moves and reads of this section take Id() as they stand.
class EdmIterator {
public:
    EdmIterator() = default;
    explicit EdmIterator(SdaiAggr aggregate) : id_(EdmCreateIterator(aggregate)) {}
    ~EdmIterator() { EdmDeleteIterator(&id_); }
    EdmIterator(const EdmIterator&) = delete;
    EdmIterator& operator=(const EdmIterator&) = delete;
    EdmIterator(EdmIterator&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    EdmIterator& operator=(EdmIterator&& other) noexcept {
        if (this != &other) {
            EdmDeleteIterator(&id_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }

    SdaiIterator Id() const { return id_; }
    // Deletes the iterator held, then holds a new one over the aggregate (none for aggregate 0).
    void Reset(SdaiAggr aggregate = 0) {
        EdmDeleteIterator(&id_);
        id_ = aggregate != 0 ? EdmCreateIterator(aggregate) : 0;
    }

private:
    SdaiIterator id_ = 0;
};

// The instances of an aggregate-valued (or inverse) attribute of the instance, in member order; empty when the
// attribute holds no aggregate.
std::vector<SdaiInstance> EdmAggregateMembers(SdaiInstance instance, SdaiAttr attribute);

// Leaves the instance out of its model with what only it referred to; a relation or other instance that referred
// to it and would be left without a required value goes with it. Label "EDMILeaveOutInstance".
bool EdmLeaveOutInstance(SdaiInstance instance);
// The instances referring to the instance, each once; empty after an error. Label "EDMIGetInstanceUsers".
std::vector<SdaiInstance> EdmGetInstanceUsers(SdaiInstance instance);
// The instances of the model holding an infinite or NaN real, which no file can hold; empty after an error.
// Label "EDMIGetNonFiniteInstances".
std::vector<SdaiInstance> EdmGetNonFiniteInstances(SdaiModel model);

bool EdmGetIntByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, SdaiInteger* word); // "SDAIIndexGet"
bool EdmGetRealByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, double* value);    // "SDAIIndexGet"
// The member's text into a zero-filled buffer of kEdmStringBufferSize bytes. Label "SDAIIndexGet".
bool EdmGetTextByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, char* buffer);
bool EdmPutRealByIndex(SdaiAggr aggregate, int32_t index, int32_t typeCode, double value); // "SDAIIndexPut"
SdaiAggr EdmCreateScratchAggr(int32_t kind, int32_t unused1, int32_t unused2, int32_t elementType,
                              SdaiId elementTypeId);
SdaiAggr EdmCreateAggr(SdaiInstance instance, SdaiAttr attribute);
int32_t EdmCopyAggr(SdaiAggr source, int32_t sourceIndex, SdaiAggr target, int32_t targetIndex, int32_t count);
int32_t EdmDeleteAggr(SdaiAggr aggregate);
// Room for `count` more members, so that adding them moves and rehashes nothing; the members stay as they would
// be without it. Label "EDMIReserveAggr".
int32_t EdmReserveAggr(SdaiAggr aggregate, int32_t count);
// Whole aggregates of an attribute in one call, with no aggregate id handed out (the toolkit keeps nothing for
// the aggregate beyond its members). The put gives the attribute a new aggregate of the `count` values (in the
// C form of typeCode: int32_t, double, const char* or SdaiInstance); the copy one of the members of `source`.
// A refused put changes nothing and is logged (labels "EDMIPutAttrAggr", "EDMIPutAttrAggrCopy").
bool EdmPutAggrValues(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, int32_t count, const void* values);
bool EdmPutAggrCopy(SdaiInstance instance, SdaiAttr attribute, SdaiAggr source);
// Reads the first `capacity` members of the attribute's aggregate into `values` and answers the member count;
// without a log line kEdmAggrUnset when the attribute (or a member read) is unset, -1 when the toolkit refuses
// the read otherwise (a member not of typeCode), so that the caller can take the member-by-member path, which
// reports as it does.
inline constexpr int32_t kEdmAggrUnset = -2;
int32_t EdmReadAggrValues(SdaiInstance instance, SdaiAttr attribute, int32_t typeCode, int32_t capacity, void* values);
// Appends copies of the members of the attribute's aggregate to `target`, with no id handed out for the
// attribute's aggregate: the toolkit's status (label "EDMICopyAttrAggr"), 99 after a caught error.
int32_t EdmCopyAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiAggr target);
// The same copy without a log line: true when the toolkit copied the members; false when it refused (an unset
// attribute or member, an attribute that holds no aggregate), target as it was, so that the caller can take the
// path that reports as it does.
bool EdmTryCopyAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiAggr target);
bool EdmAppendInt(SdaiAggr aggregate, int32_t typeCode, int32_t value);
bool EdmAppendReal(SdaiAggr aggregate, int32_t typeCode, double value);
// Answers whether the text was appended (an error is logged).
bool EdmAppendText(SdaiAggr aggregate, int32_t typeCode, const char* text);
// A pointer-valued member (a text for codes 4, 5, 6, a tagged record for 10); false at once for a null pointer.
bool EdmAppendPointer(SdaiAggr aggregate, int32_t typeCode, const void* pointer);
// Adds to a set (a member already there changes nothing); false at once for a null pointer. Label "SDAIAdd".
bool EdmAddPointer(SdaiAggr aggregate, int32_t typeCode, const void* pointer);
// Instance members travel as 32-bit ids, not as pointers: false at once for instance 0.
bool EdmAppendInstance(SdaiAggr aggregate, SdaiInstance instance); // label "SDAIAppend"
bool EdmAddInstance(SdaiAggr aggregate, SdaiInstance instance);    // label "SDAIAdd"
// Appends or adds a select value given as the toolkit's tagged record. Labels "SDAIAppend", "SDAIAdd".
bool EdmAppendSelectRecord(SdaiAggr aggregate, const SdaiSelect* record);
bool EdmAddSelectRecord(SdaiAggr aggregate, const SdaiSelect* record);
