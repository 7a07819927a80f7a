// The session's file operations: STEP write and read with the header model, ifcXML write and read.
#include "edm/EdmFiles.h"

#include "edm/EdmFileFailure.h"
#include "edm/EdmFolders.h"
#include "edm/EdmSession.h"
#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"

#include "win/Clock.h"

#include <ctime>
#include <string>

namespace {

// The three entities that ISO 10303-21 requires in the header section of an exchange file.
// WriteHeaderModel and ReadHeaderModel both look them up by these names, so the two sides stay in
// step.
constexpr const char* kFileDescription = "file_description";
constexpr const char* kFileName = "file_name";
constexpr const char* kFileSchema = "file_schema";

// The header model's name: the model name with "_HDR", bounded.
std::string HeaderModelName(const char* modelName, int32_t limit) {
    // A null model name counts as empty, which leaves the suffix alone as the name.
    std::string name = modelName ? modelName : "";
    name += kHeaderModelSuffix;
    // The cut takes characters from the end. STEP writing and reading must pass the same limit, or
    // the reader would look for a header model under another name than the writer gave it.
    if (int32_t(name.size()) > limit)
        name.resize(size_t(limit));
    return name;
}

const char* PasswordOf(const EdmParameters& record) { return record.databasePassword; }

// Opens the record's database when its folder exists; false with nothing open otherwise.
bool OpenRecordDatabase(const EdmParameters& record, CXString& path) {
    // The path is handed back even when the result is false. An empty one stands for a database
    // name that EdmDatabasePath did not accept, and the folder test keeps a missing database from
    // reaching the toolkit's open call.
    path = EdmDatabasePath(record);
    if (path.IsEmpty() || !EdmFolderExists(path.GetText()))
        return false;
    return EdmOpenDatabase(path.GetText(), record.databaseName, PasswordOf(record)) == 0;
}

// A list of strings: a fresh aggregate with one member per non-null text.
void PutTextList(SdaiInstance instance, SdaiAttr attribute, std::initializer_list<const char*> texts) {
    // A null text adds no member while an empty one does: {"a", nullptr} gives a list of one,
    // {"a", ""} a list of two. Callers use this difference to choose between an omitted and an
    // empty entry.
    SdaiAggr aggregate = EdmCreateAggr(instance, attribute);
    if (aggregate == 0)
        return;
    for (const char* text : texts) {
        if (text)
            EdmAppendText(aggregate, sdaiSTRING, text);
    }
}

// The first instance of an entity in a model, or 0.
SdaiInstance FirstInstance(SdaiModel model, SdaiEntity entity) {
    SdaiAggr extent = EdmGetModelExtent(model, entity);
    if (extent == 0 || EdmGetMemberCount(extent) == 0)
        return 0;
    // At its beginning an SDAI iterator stands before the first member, so one move is needed
    // before there is an instance to fetch. If the move or the fetch fails, instance keeps its 0.
    EdmIterator iterator(extent);
    SdaiInstance instance = 0;
    EdmBeginning(iterator.Id());
    if (EdmMoveNext(iterator.Id()))
        EdmGetIteratorInstance(iterator.Id(), &instance);
    return instance;
}

// Reads the text of a string attribute into a session text; unset texts stay unset.
void ReadText(SdaiInstance instance, SdaiAttr attribute, CXString& target) {
    // The text is released here once EdmSetText has taken its contents, so nothing may hold on to
    // this pointer afterwards.
    char* text = EdmGetAttrText(instance, attribute, sdaiSTRING);
    EdmSetText(target, text);
    EdmFree(text);
}

// The members of a string list attribute into up to `count` session texts.
int32_t ReadTextList(SdaiInstance instance, SdaiAttr attribute, CXString* targets, int32_t count) {
    SdaiInteger aggregate = 0;
    if (!EdmGetAttr(instance, attribute, sdaiAGGR, &aggregate) || aggregate == 0)
        return 0;
    int32_t members = EdmGetMemberCount(SdaiAggr(aggregate));
    int32_t read = 0;
    char buffer[kEdmStringBufferSize];
    // Stops at the shorter of the list and the target array: three members with a count of 2 fill
    // two targets and return 2.
    for (int32_t i = 0; i < members && read < count; ++i) {
        if (EdmGetTextByIndex(SdaiAggr(aggregate), i, sdaiSTRING, buffer))
            EdmSetText(targets[read], buffer);
        // A member whose text cannot be fetched is counted too. That keeps each target at its list
        // position, so a second line never slides into the first slot, and the unread target stays
        // as the caller left it.
        ++read;
    }
    return read;
}

// The current time as an ISO 8601 time stamp in UTC.
std::string StepTimeStamp() {
    // The result has the form 2024-05-01T13:45:00, without a zone mark. These 19 characters and
    // the terminator fit well into the buffer of 32.
    std::time_t now = std::time_t(win::CurrentUnixTime());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%S", &parts);
    return buffer;
}

} // namespace

// Works on a database that it opens and closes itself, unlike WriteOpenModelStepFile, which uses
// the session's open model. The header model has to be in the repository before the file is
// written, because the toolkit is given its name and not its texts.
bool EdmSession::WriteStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header) {
    EdmSetText(repositoryName_, record.repositoryName);
    EdmSetText(modelName_, record.modelName);
    CXString databasePath;
    if (!OpenRecordDatabase(record, databasePath))
        return false;
    SdaiSession session = EdmOpenSession();
    // Null when the caller gave no header or the header model could not be made; the file write is
    // attempted in both cases. The call also leaves repositoryId_ and modelId_ at 0.
    const char* headerModel = WriteHeaderModel(EdmTextOrNull(repositoryName_), EdmTextOrNull(modelName_), header);
    int32_t options = kStepWriteOptions | (record.keepInstanceNumbers ? kStepKeepNumbersOption : 0);
    SdaiInteger written = 0, errors = 0, reserved = 0;
    int32_t status = EdmWriteStepFile(EdmTextOrNull(repositoryName_), headerModel, EdmTextOrNull(modelName_), path, nullptr,
                                      nullptr, options, kStepExchangeVersion, &written, &errors, &reserved);
    EdmCloseSession(session);
    EdmCloseDatabase(PasswordOf(record));
    return status == 0;
}

bool EdmSession::WriteOpenModelStepFile(const EdmParameters& record, const char* path,
                                        const StepHeaderInfo* header) {
    // Needs an open session with a model, and leaves both open for further work.
    if (!open_ || modelId_ == 0)
        return false;
    // headerModelName_ is set while OpenHeaderModel runs, so it may be read only after that call.
    // The && gives this order, and a header that fails turns into a null name instead of an older
    // one.
    const char* headerModel = header && OpenHeaderModel(header) != 0 ? EdmTextOrNull(headerModelName_) : nullptr;
    int32_t options = kStepWriteOptions | (record.keepInstanceNumbers ? kStepKeepNumbersOption : 0);
    SdaiInteger written = 0, errors = 0, reserved = 0;
    int32_t status = EdmWriteStepFile(EdmTextOrNull(repositoryName_), headerModel, EdmTextOrNull(modelName_), path, nullptr,
                                      nullptr, options, kStepExchangeVersion, &written, &errors, &reserved);
    return status == 0;
}

bool EdmSession::WriteOpenModelXmlFile(const char* path, const char* configurationText,
                                       const StepHeaderInfo* header) {
    if (!open_ || modelId_ == 0)
        return false;
    SdaiModel headerModel = 0;
    // Tells who has to close the header model. One made by OpenHeaderModel belongs to the session,
    // which still has to store it, whereas one opened by name below is closed before returning.
    bool headerOpenedHere = false;
    if (header) {
        headerModel = OpenHeaderModel(header);
    } else {
        // Without texts of its own the write takes the header model stored with the model, when there is one.
        const std::string name = HeaderModelName(EdmTextOrNull(modelName_), kXmlHeaderModelNameLimit);
        // The error code passed names the outcome that is expected here: a model without a stored
        // header gives 0, and the document is then written with no header model.
        headerModel = EdmOpenModelByName(repositoryId_, name.c_str(), false, kEdmCodeNoSuchModel);
        headerOpenedHere = headerModel != 0;
    }
    SdaiId configuration = 0;
    // The document is written only once a configuration id is there. The outcome is held in a
    // variable so that the header model is closed after a failure as well.
    const bool written = SetupXmlConfiguration(kIfcXmlConfigurationName, configurationText, &configuration) &&
                         EdmWriteXmlDocument(modelId_, configuration, headerModel, path) == 0;
    if (headerOpenedHere)
        EdmCloseModel(headerModel);
    return written;
}

// Makes the header model beside the session's open model and returns its id, or 0. It stays open
// and is remembered in headerModelId_.
SdaiModel EdmSession::OpenHeaderModel(const StepHeaderInfo* header) {
    // A header made by an earlier write of this opening is replaced, never stored on the way.
    if (headerModelId_ != 0) {
        EdmDeleteModel(headerModelId_);
        headerModelId_ = 0;
    }
    // WriteHeaderModel uses repositoryId_ and modelId_ as its own working fields and sets them to
    // 0 at the end. Without these copies the session would lose its open model.
    const SdaiRepository repository = repositoryId_;
    const SdaiModel model = modelId_;
    const char* name = WriteHeaderModel(EdmTextOrNull(repositoryName_), EdmTextOrNull(modelName_), header, true);
    // Restored before the result is looked at, so a header that failed halfway leaves the session
    // on its own model too.
    repositoryId_ = repository;
    modelId_ = model;
    EdmCurrentModel = model;
    return name ? headerModelId_ : 0;
}

// This form closes the header model before it returns and leaves headerModelId_ alone.
const char* EdmSession::WriteHeaderModel(const char* repositoryName, const char* modelName,
                                         const StepHeaderInfo* header) {
    return WriteHeaderModel(repositoryName, modelName, header, false);
}

// Replaces the header model of the given model and returns its name, or null on failure. It
// overwrites repositoryId_ and modelId_, so a caller with a model open has to save both, as
// OpenHeaderModel does.
const char* EdmSession::WriteHeaderModel(const char* repositoryName, const char* modelName,
                                         const StepHeaderInfo* header, bool storeWithModel) {
    if (!header)
        return nullptr;
    // The model calls below work in repositoryId_, so the repository has to be there first.
    if (!OpenOrCreateRepository(repositoryName))
        return nullptr;

    // The name and the time stamp are not taken from the caller. Their slots in header_ keep what
    // an earlier ReadHeaderModel put there; without one, the name is written empty and the time is
    // filled in below.
    EdmSetText(header_[kDescription1], header->description1);
    EdmSetText(header_[kDescription2], header->description2);
    EdmSetText(header_[kAuthor], header->author);
    EdmSetText(header_[kOrganisation], header->organisation);
    EdmSetText(header_[kAuthorisation], header->authorisation);
    EdmSetText(header_[kImplementationLevel], kStepImplementationLevel);
    EdmSetText(header_[kPreprocessorVersion], kStepPreprocessorVersion);
    EdmSetText(header_[kOriginatingSystem], kStepOriginatingSystem);
    EdmSetText(header_[kSchemaIdentifier], kIfcSchemaName);

    EdmSetText(headerModelName_, HeaderModelName(modelName, kHeaderModelNameLimit).c_str());
    const char* name = EdmTextOrNull(headerModelName_);
    // The old header model is opened to learn whether it exists, and closed again before it is
    // deleted. If either step fails the function gives up, since the new model is to take the same
    // name.
    SdaiModel old = EdmOpenModelByName(repositoryId_, name, true, kEdmCodeNoSuchModel);
    if (old != 0 && (EdmCloseModel(old) != 0 || EdmDeleteModel(old) != 0))
        return nullptr;
    SdaiModel created = EdmCreateModel(repositoryId_, name, kHeaderSchemaName);
    if (created == 0)
        return nullptr;
    // Success means that the open call returns the very id that was created. From here on modelId_
    // means the header model, and the instances below are created in it.
    modelId_ = EdmOpenModel(created, true);
    if (modelId_ != created)
        return nullptr;

    // Header attributes are not optional in an exchange file: a text the caller left out is written empty,
    // and a model that never read a header gets the time of writing as its time stamp.
    if (!EdmTextOrNull(header_[kTimeStamp]))
        EdmSetText(header_[kTimeStamp], StepTimeStamp().c_str());
    // Turns an unset text into an empty one, so that the attribute is still written.
    auto text = [this](HeaderText which) {
        const char* t = EdmTextOrNull(header_[which]);
        return t ? t : "";
    };
    auto attribute = [](SdaiEntity entity, const char* attributeName) {
        return EdmGetAttrDefinition(entity, attributeName);
    };

    SdaiEntity description = EdmGetEntityInSchema(kHeaderSchemaName, kFileDescription);
    SdaiInstance instance = EdmCreateInstanceIn(modelId_, description);
    // The first line goes through text() and is thus a member even when unset, while the second is
    // passed as null when unset and then left out. With no description at all the list holds one
    // empty string.
    PutTextList(instance, attribute(description, "description"),
                {text(kDescription1), EdmTextOrNull(header_[kDescription2])});
    EdmPutAttr(instance, attribute(description, "implementation_level"), sdaiSTRING, text(kImplementationLevel));

    SdaiEntity fileName = EdmGetEntityInSchema(kHeaderSchemaName, kFileName);
    instance = EdmCreateInstanceIn(modelId_, fileName);
    EdmPutAttr(instance, attribute(fileName, "name"), sdaiSTRING, text(kName));
    EdmPutAttr(instance, attribute(fileName, "time_stamp"), sdaiSTRING, text(kTimeStamp));
    // In the header schema author and organisation are lists, so a single text is written as a
    // list of one member, empty when unset.
    PutTextList(instance, attribute(fileName, "author"), {text(kAuthor)});
    PutTextList(instance, attribute(fileName, "organisation"), {text(kOrganisation)});
    EdmPutAttr(instance, attribute(fileName, "preprocessor_version"), sdaiSTRING, text(kPreprocessorVersion));
    EdmPutAttr(instance, attribute(fileName, "originating_system"), sdaiSTRING, text(kOriginatingSystem));
    EdmPutAttr(instance, attribute(fileName, "authorisation"), sdaiSTRING, text(kAuthorisation));

    SdaiEntity fileSchema = EdmGetEntityInSchema(kHeaderSchemaName, kFileSchema);
    instance = EdmCreateInstanceIn(modelId_, fileSchema);
    // Holds the schema name set above from kIfcSchemaName; a schemaIdentifier in the caller's
    // header has no influence.
    PutTextList(instance, attribute(fileSchema, "schema_identifiers"), {text(kSchemaIdentifier)});

    if (storeWithModel) {
        // Left open and unstored: closing the session stores it after the model, or drops it when the model
        // cannot be stored, so that the stored pair stays the previous one.
        headerModelId_ = modelId_;
    } else {
        // The caller needs only the name in this case, so the model does not stay open.
        EdmCloseModel(modelId_);
    }
    // The repository stays open in the toolkit until the database is closed; the session forgets it.
    repositoryId_ = 0;
    // modelId_ still held the header model here; 0 keeps later calls from taking that for the
    // session's data model.
    modelId_ = 0;
    // Points into headerModelName_, so the name holds only until that member is set again, which
    // the next header write or read does.
    return name;
}

// Reads a file into the record's database and closes everything again. The toolkit puts the data
// and the header into two models, and the header texts are then fetched from the second one.
bool EdmSession::ReadStepFile(const EdmParameters& record, const char* path, StepHeaderInfo* header) {
    std::string headerModel = HeaderModelName(record.modelName, kHeaderModelNameLimit);
    CXString databasePath;
    if (!OpenRecordDatabase(record, databasePath))
        return false;
    EdmSetText(repositoryName_, record.repositoryName);
    EdmSetText(modelName_, record.modelName);
    SdaiSession session = EdmOpenSession();
    SdaiInteger read = 0;
    int32_t status = EdmReadStepFile(path, nullptr, nullptr, EdmTextOrNull(repositoryName_), headerModel.c_str(),
                                     EdmTextOrNull(modelName_), "", "", 0,
                                     kStepReadOptions | (EdmLenientReading() ? EDMI_STEP_LENIENT : 0), &read);
    // Has to come before the session and the database are closed, as it opens the header model. It
    // runs whatever the status was, and its own result does not change the answer: a file without
    // a readable header can still count as read.
    ReadHeaderModel(EdmTextOrNull(repositoryName_), EdmTextOrNull(modelName_), header);
    EdmCloseSession(session);
    EdmCloseDatabase(PasswordOf(record));
    return status == 0;
}

bool EdmSession::ReadStepFileOpen(const EdmParameters& record, const char* path, StepHeaderInfo* header) {
    // Ends any earlier opening first, because the names, the path and the session id are all
    // replaced below.
    Close();
    TakeNames(record);
    std::string headerModel = HeaderModelName(record.modelName, kHeaderModelNameLimit);
    CXString databasePath;
    if (!OpenRecordDatabase(record, databasePath))
        return false;
    EdmSetText(databasePath_, databasePath.GetText());
    // Kept in the member and not in a local variable as in ReadStepFile, because the session
    // outlives this call.
    sessionId_ = EdmOpenSession();
    SdaiInteger read = 0;
    int32_t status = EdmReadStepFile(path, nullptr, nullptr, EdmTextOrNull(repositoryName_), headerModel.c_str(),
                                     EdmTextOrNull(modelName_), "", "", 0,
                                     kStepReadOptions | kStepKeepOpenOption |
                                         (EdmLenientReading() ? EDMI_STEP_LENIENT : 0),
                                     &read);
    ReadHeaderModel(EdmTextOrNull(repositoryName_), EdmTextOrNull(modelName_), header);
    // The header is fetched before this test, since Close ends the opening it depends on.
    if (status != 0) {
        Close();
        return false;
    }
    // The model the read left open becomes the session's model, as OpenModel would open it from the store.
    return OpenSessionModel();
}

// Fills the caller's structure with pointers into header_, not with copies. They hold until the
// session's header texts are next changed, by another header read or write. When the repository or
// the header model cannot be opened, the structure is left at its defaults.
bool EdmSession::ReadHeaderModel(const char* repositoryName, const char* modelName, StepHeaderInfo* header) {
    if (!header)
        return false;
    *header = StepHeaderInfo{};
    SdaiRepository repository = 0;
    if (EdmOpenRepositoryByName(repositoryName, true, &repository) != 0)
        return false;
    EdmSetText(headerModelName_, HeaderModelName(modelName, kHeaderModelNameLimit).c_str());
    SdaiModel model = EdmOpenModelByName(repository, EdmTextOrNull(headerModelName_), true);
    if (model == 0)
        return false;
    // Clears the texts of an earlier header, so that an attribute missing from this one does not
    // show the old value. Pointers handed out by an earlier read end here.
    for (CXString& text : header_)
        text.FreeBuffer();

    SdaiEntity description = EdmGetEntityInSchema(kHeaderSchemaName, kFileDescription);
    if (SdaiInstance instance = FirstInstance(model, description)) {
        ReadText(instance, EdmGetAttrDefinition(description, "implementation_level"), header_[kImplementationLevel]);
        header->implementationLevel = EdmTextOrNull(header_[kImplementationLevel]);
        // Passes two neighbouring slots as one array, so kDescription2 must directly follow
        // kDescription1 in the enumeration. Further description lines in the file are not taken
        // over.
        int32_t lines = ReadTextList(instance, EdmGetAttrDefinition(description, "description"),
                                     &header_[kDescription1], 2);
        if (lines >= 1)
            header->description1 = EdmTextOrNull(header_[kDescription1]);
        if (lines >= 2)
            header->description2 = EdmTextOrNull(header_[kDescription2]);
    }
    SdaiEntity fileName = EdmGetEntityInSchema(kHeaderSchemaName, kFileName);
    if (SdaiInstance instance = FirstInstance(model, fileName)) {
        // Only the first author is kept, and the same goes for the organisation. An empty list
        // returns 0 and leaves the caller's pointer at its default.
        if (ReadTextList(instance, EdmGetAttrDefinition(fileName, "author"), &header_[kAuthor], 1))
            header->author = EdmTextOrNull(header_[kAuthor]);
        if (ReadTextList(instance, EdmGetAttrDefinition(fileName, "organisation"), &header_[kOrganisation], 1))
            header->organisation = EdmTextOrNull(header_[kOrganisation]);
        ReadText(instance, EdmGetAttrDefinition(fileName, "name"), header_[kName]);
        ReadText(instance, EdmGetAttrDefinition(fileName, "time_stamp"), header_[kTimeStamp]);
        ReadText(instance, EdmGetAttrDefinition(fileName, "preprocessor_version"), header_[kPreprocessorVersion]);
        ReadText(instance, EdmGetAttrDefinition(fileName, "originating_system"), header_[kOriginatingSystem]);
        ReadText(instance, EdmGetAttrDefinition(fileName, "authorisation"), header_[kAuthorisation]);
        header->name = EdmTextOrNull(header_[kName]);
        header->timeStamp = EdmTextOrNull(header_[kTimeStamp]);
        header->preprocessorVersion = EdmTextOrNull(header_[kPreprocessorVersion]);
        header->originatingSystem = EdmTextOrNull(header_[kOriginatingSystem]);
        header->authorisation = EdmTextOrNull(header_[kAuthorisation]);
    }
    SdaiEntity fileSchema = EdmGetEntityInSchema(kHeaderSchemaName, kFileSchema);
    if (SdaiInstance instance = FirstInstance(model, fileSchema)) {
        // Of several schema identifiers only the first is reported.
        if (ReadTextList(instance, EdmGetAttrDefinition(fileSchema, "schema_identifiers"),
                         &header_[kSchemaIdentifier], 1))
            header->schemaIdentifier = EdmTextOrNull(header_[kSchemaIdentifier]);
    }
    EdmCloseModel(model);
    return true;
}

// Finds the named configuration in the schema or creates it, and hands back its id. A
// configuration that already exists is used as it is, and configurationText then has no effect;
// the text counts only at creation.
bool EdmSession::SetupXmlConfiguration(const char* name, const char* configurationText, SdaiId* configuration) {
    // Cleared first, so a caller sees 0 after every failure. The pointer itself may be null when
    // the id is not wanted.
    if (configuration)
        *configuration = 0;
    SdaiSchema schema = 0;
    if (EdmGetSchema(kIfcSchemaName, &schema) != 0) {
        EdmErrorQuery();
        return false;
    }
    SdaiId id = 0;
    // A configuration that is not there yet is the normal first case: no log line for it.
    if (EdmGetXmlConfigurationId(schema, name, &id, kEdmCodeNotFound) != 0 || id == 0) {
        EdmErrorQuery();
        if (EdmCreateXmlConfiguration(schema, configurationText, kIfcXmlNamespace, kIfcXmlSchemaLocation, &id) !=
            0) {
            EdmErrorQuery();
            return false;
        }
    }
    if (configuration)
        *configuration = id;
    return true;
}

// Writes from the stored model, with the database opened for this call alone. What was opened is
// closed in reverse order: header model, model, repository, session, database.
bool EdmSession::WriteXmlFile(const EdmParameters& record, const char* path, const char* configurationText) {
    EdmSetText(repositoryName_, record.repositoryName);
    EdmSetText(modelName_, record.modelName);
    CXString databasePath;
    if (!OpenRecordDatabase(record, databasePath))
        return false;
    SdaiSession session = EdmOpenSession();
    bool result = false;
    SdaiRepository repository = 0;
    EdmOpenRepositoryByName(EdmTextOrNull(repositoryName_), false, &repository);
    if (repository != 0) {
        SdaiModel model = EdmOpenModelByName(repository, EdmTextOrNull(modelName_), false);
        std::string headerName = HeaderModelName(EdmTextOrNull(modelName_), kXmlHeaderModelNameLimit);
        EdmSetText(headerModelName_, headerName.c_str());
        if (model != 0) {
            // The header is optional: without a stored header model the id is 0 and is passed on
            // as such.
            SdaiModel headerModel = EdmOpenModelByName(repository, headerName.c_str(), false);
            SdaiId configuration = 0;
            if (SetupXmlConfiguration(kIfcXmlConfigurationName, configurationText, &configuration))
                result = EdmWriteXmlDocument(model, configuration, headerModel, path) == 0;
            if (headerModel != 0)
                EdmCloseModel(headerModel);
            EdmCloseModel(model);
        }
        EdmCloseRepository(repository);
    }
    EdmCloseSession(session);
    EdmCloseDatabase(PasswordOf(record));
    return result;
}

bool EdmSession::ReadXmlFile(const EdmParameters& record, const char* path, const char* configurationText) {
    // Emptied at the start, so that a text found here afterwards belongs to this read and means
    // that storing failed, not reading.
    storeFailure_.FreeBuffer();
    CXString databasePath;
    if (!OpenRecordDatabase(record, databasePath))
        return false;
    SdaiSession session = EdmOpenSession();
    EdmSetText(repositoryName_, record.repositoryName);
    EdmSetText(modelName_, record.modelName);
    bool result = false;
    SdaiRepository repository = 0;
    EdmOpenRepositoryByName(EdmTextOrNull(repositoryName_), true, &repository);
    // The file replaces a model of the same name: the old one is closed and deleted and an empty
    // one made in its place, so instances of an earlier read do not mix with the new ones.
    SdaiModel old = EdmOpenModelByName(repository, EdmTextOrNull(modelName_), true, kEdmCodeNoSuchModel);
    if (old != 0) {
        EdmCloseModel(old);
        EdmDeleteModel(old);
    }
    EdmCreateModel(repository, EdmTextOrNull(modelName_), kIfcSchemaName);
    // The result of this open decides whether there is a model to read into; the id returned by
    // the creation is not used.
    SdaiModel model = EdmOpenModelByName(repository, EdmTextOrNull(modelName_), true);
    if (session != 0 && model != 0) {
        SdaiId configuration = 0;
        // The read call takes no configuration id, yet the read depends on the configuration being
        // there: if it cannot be found or created, the document is not read.
        if (SetupXmlConfiguration(kIfcXmlConfigurationName, configurationText, &configuration))
            result = EdmReadXmlDocument(model, path) == 0;
        // Closing stores the model read: a store the system refuses (a full disk) fails the read here, with the
        // data manager's reason kept, rather than leaving the model in memory only for the run to lose at its end.
        EdmForgetFileFailure();
        // The close stands first in the condition so that it happens after a failed read too. A
        // reason is recorded only when the read itself had succeeded, because otherwise the answer
        // is false already.
        if (EdmCloseModel(model) != 0 && result) {
            // The earlier failure was forgotten just before the close, so a text returned here
            // comes from storing this model.
            const std::string failure = EdmFirstFileFailure();
            // The substitute text keeps storeFailure_ from being empty, so a store that failed
            // without a reported reason can still be told from a failed read.
            EdmSetText(storeFailure_, failure.empty() ? "the data manager gave no reason" : failure.c_str());
            result = false;
        }
    }
    if (repository != 0)
        EdmCloseRepository(repository);
    EdmCloseSession(session);
    EdmCloseDatabase(PasswordOf(record));
    return result;
}
