// The session's file operations: STEP write and read with the header model, ifcXML write and read.
#include "edm/EdmFiles.h"

#include "edm/EdmFolders.h"
#include "edm/EdmSession.h"
#include "edm/EdmWrappers.h"

#include "win/Clock.h"

#include <ctime>
#include <string>

namespace {

constexpr const char* kFileDescription = "file_description";
constexpr const char* kFileName = "file_name";
constexpr const char* kFileSchema = "file_schema";

// The header model's name: the model name with "_HDR", bounded.
std::string HeaderModelName(const char* modelName, int32_t limit) {
    std::string name = modelName ? modelName : "";
    name += kHeaderModelSuffix;
    if (int32_t(name.size()) > limit)
        name.resize(size_t(limit));
    return name;
}

const char* PasswordOf(const EdmParameters& record) { return record.databasePassword; }

// Opens the record's database when its folder exists; false with nothing open otherwise.
bool OpenRecordDatabase(const EdmParameters& record, CXString& path) {
    path = EdmDatabasePath(record);
    if (path.IsEmpty() || !EdmFolderExists(path.GetText()))
        return false;
    return EdmOpenDatabase(path.GetText(), record.databaseName, PasswordOf(record)) == 0;
}

// A list of strings: a fresh aggregate with one member per non-null text.
void PutTextList(SdaiInstance instance, SdaiAttr attribute, std::initializer_list<const char*> texts) {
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
    SdaiIterator iterator = EdmCreateIterator(extent);
    SdaiInstance instance = 0;
    EdmBeginning(iterator);
    if (EdmMoveNext(iterator))
        EdmGetIteratorInstance(iterator, &instance);
    EdmDeleteIterator(&iterator);
    return instance;
}

// Reads the text of a string attribute into a session text; unset texts stay unset.
void ReadText(SdaiInstance instance, SdaiAttr attribute, IfcString& target) {
    char* text = EdmGetAttrText(instance, attribute, sdaiSTRING);
    target.Assign(text);
    EdmFree(text);
}

// The members of a string list attribute into up to `count` session texts.
int32_t ReadTextList(SdaiInstance instance, SdaiAttr attribute, IfcString* targets, int32_t count) {
    SdaiInteger aggregate = 0;
    if (!EdmGetAttr(instance, attribute, sdaiAGGR, &aggregate) || aggregate == 0)
        return 0;
    int32_t members = EdmGetMemberCount(SdaiAggr(aggregate));
    int32_t read = 0;
    char buffer[kEdmStringBufferSize];
    for (int32_t i = 0; i < members && read < count; ++i) {
        if (EdmGetTextByIndex(SdaiAggr(aggregate), i, sdaiSTRING, buffer))
            targets[read].Assign(buffer);
        ++read;
    }
    return read;
}

// The current time as an ISO 8601 time stamp in UTC.
std::string StepTimeStamp() {
    std::time_t now = std::time_t(win::CurrentUnixTime());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%S", &parts);
    return buffer;
}

} // namespace

bool EdmSession::WriteStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header) {
    repositoryName_.Assign(record.repositoryName);
    modelName_.Assign(record.modelName);
    CXString databasePath;
    if (!OpenRecordDatabase(record, databasePath))
        return false;
    SdaiSession session = EdmOpenSession();
    const char* headerModel = WriteHeaderModel(repositoryName_.GetText(), modelName_.GetText(), header);
    int32_t options = kStepWriteOptions | (record.keepInstanceNumbers ? kStepKeepNumbersOption : 0);
    SdaiInteger written = 0, errors = 0, reserved = 0;
    int32_t status = EdmWriteStepFile(repositoryName_.GetText(), headerModel, modelName_.GetText(), path, nullptr,
                                      nullptr, options, kStepExchangeVersion, &written, &errors, &reserved);
    EdmCloseSession(session);
    EdmCloseDatabase(PasswordOf(record));
    return status == 0;
}

const char* EdmSession::WriteHeaderModel(const char* repositoryName, const char* modelName,
                                         const StepHeaderInfo* header) {
    if (!header)
        return nullptr;
    if (!OpenOrCreateRepository(repositoryName))
        return nullptr;

    header_[kDescription1].Assign(header->description1);
    header_[kDescription2].Assign(header->description2);
    header_[kAuthor].Assign(header->author);
    header_[kOrganisation].Assign(header->organisation);
    header_[kAuthorisation].Assign(header->authorisation);
    header_[kImplementationLevel].Assign(kStepImplementationLevel);
    header_[kPreprocessorVersion].Assign(kStepPreprocessorVersion);
    header_[kOriginatingSystem].Assign(kStepOriginatingSystem);
    header_[kSchemaIdentifier].Assign(kIfcSchemaName);

    headerModelName_.Assign(HeaderModelName(modelName, kHeaderModelNameLimit).c_str());
    const char* name = headerModelName_.GetText();
    SdaiModel old = EdmOpenModelByName(repositoryId_, name, true, kEdmCodeNoSuchModel);
    if (old != 0 && (EdmCloseModel(old) != 0 || EdmDeleteModel(old) != 0))
        return nullptr;
    SdaiModel created = EdmCreateModel(repositoryId_, name, kHeaderSchemaName);
    if (created == 0)
        return nullptr;
    modelId_ = EdmOpenModel(created, true);
    if (modelId_ != created)
        return nullptr;

    // Header attributes are not optional in an exchange file: a text the caller left out is written empty,
    // and a model that never read a header gets the time of writing as its time stamp.
    if (!header_[kTimeStamp].GetText())
        header_[kTimeStamp].Assign(StepTimeStamp().c_str());
    auto text = [this](HeaderText which) {
        const char* t = header_[which].GetText();
        return t ? t : "";
    };
    auto attribute = [](SdaiEntity entity, const char* attributeName) {
        return EdmGetAttrDefinition(entity, attributeName);
    };

    SdaiEntity description = EdmGetEntityInSchema(kHeaderSchemaName, kFileDescription);
    SdaiInstance instance = EdmCreateInstanceIn(modelId_, description);
    PutTextList(instance, attribute(description, "description"),
                {text(kDescription1), header_[kDescription2].GetText()});
    EdmPutAttr(instance, attribute(description, "implementation_level"), sdaiSTRING, text(kImplementationLevel));

    SdaiEntity fileName = EdmGetEntityInSchema(kHeaderSchemaName, kFileName);
    instance = EdmCreateInstanceIn(modelId_, fileName);
    EdmPutAttr(instance, attribute(fileName, "name"), sdaiSTRING, text(kName));
    EdmPutAttr(instance, attribute(fileName, "time_stamp"), sdaiSTRING, text(kTimeStamp));
    PutTextList(instance, attribute(fileName, "author"), {text(kAuthor)});
    PutTextList(instance, attribute(fileName, "organisation"), {text(kOrganisation)});
    EdmPutAttr(instance, attribute(fileName, "preprocessor_version"), sdaiSTRING, text(kPreprocessorVersion));
    EdmPutAttr(instance, attribute(fileName, "originating_system"), sdaiSTRING, text(kOriginatingSystem));
    EdmPutAttr(instance, attribute(fileName, "authorisation"), sdaiSTRING, text(kAuthorisation));

    SdaiEntity fileSchema = EdmGetEntityInSchema(kHeaderSchemaName, kFileSchema);
    instance = EdmCreateInstanceIn(modelId_, fileSchema);
    PutTextList(instance, attribute(fileSchema, "schema_identifiers"), {text(kSchemaIdentifier)});

    EdmCloseModel(modelId_);
    // The repository stays open in the toolkit until the database is closed; the session forgets it.
    repositoryId_ = 0;
    modelId_ = 0;
    return name;
}

bool EdmSession::ReadStepFile(const EdmParameters& record, const char* path, StepHeaderInfo* header) {
    std::string headerModel = HeaderModelName(record.modelName, kHeaderModelNameLimit);
    CXString databasePath;
    if (!OpenRecordDatabase(record, databasePath))
        return false;
    repositoryName_.Assign(record.repositoryName);
    modelName_.Assign(record.modelName);
    SdaiSession session = EdmOpenSession();
    SdaiInteger read = 0;
    int32_t status = EdmReadStepFile(path, nullptr, nullptr, repositoryName_.GetText(), headerModel.c_str(),
                                     modelName_.GetText(), "", "", 0, kStepReadOptions, &read);
    ReadHeaderModel(repositoryName_.GetText(), modelName_.GetText(), header);
    EdmCloseSession(session);
    EdmCloseDatabase(PasswordOf(record));
    return status == 0;
}

bool EdmSession::ReadHeaderModel(const char* repositoryName, const char* modelName, StepHeaderInfo* header) {
    if (!header)
        return false;
    *header = StepHeaderInfo{};
    SdaiRepository repository = 0;
    if (EdmOpenRepositoryByName(repositoryName, true, &repository) != 0)
        return false;
    headerModelName_.Assign(HeaderModelName(modelName, kHeaderModelNameLimit).c_str());
    SdaiModel model = EdmOpenModelByName(repository, headerModelName_.GetText(), true);
    if (model == 0)
        return false;
    for (IfcString& text : header_)
        text.Unset();

    SdaiEntity description = EdmGetEntityInSchema(kHeaderSchemaName, kFileDescription);
    if (SdaiInstance instance = FirstInstance(model, description)) {
        ReadText(instance, EdmGetAttrDefinition(description, "implementation_level"), header_[kImplementationLevel]);
        header->implementationLevel = header_[kImplementationLevel].GetText();
        int32_t lines = ReadTextList(instance, EdmGetAttrDefinition(description, "description"),
                                     &header_[kDescription1], 2);
        if (lines >= 1)
            header->description1 = header_[kDescription1].GetText();
        if (lines >= 2)
            header->description2 = header_[kDescription2].GetText();
    }
    SdaiEntity fileName = EdmGetEntityInSchema(kHeaderSchemaName, kFileName);
    if (SdaiInstance instance = FirstInstance(model, fileName)) {
        if (ReadTextList(instance, EdmGetAttrDefinition(fileName, "author"), &header_[kAuthor], 1))
            header->author = header_[kAuthor].GetText();
        if (ReadTextList(instance, EdmGetAttrDefinition(fileName, "organisation"), &header_[kOrganisation], 1))
            header->organisation = header_[kOrganisation].GetText();
        ReadText(instance, EdmGetAttrDefinition(fileName, "name"), header_[kName]);
        ReadText(instance, EdmGetAttrDefinition(fileName, "time_stamp"), header_[kTimeStamp]);
        ReadText(instance, EdmGetAttrDefinition(fileName, "preprocessor_version"), header_[kPreprocessorVersion]);
        ReadText(instance, EdmGetAttrDefinition(fileName, "originating_system"), header_[kOriginatingSystem]);
        ReadText(instance, EdmGetAttrDefinition(fileName, "authorisation"), header_[kAuthorisation]);
        header->name = header_[kName].GetText();
        header->timeStamp = header_[kTimeStamp].GetText();
        header->preprocessorVersion = header_[kPreprocessorVersion].GetText();
        header->originatingSystem = header_[kOriginatingSystem].GetText();
        header->authorisation = header_[kAuthorisation].GetText();
    }
    SdaiEntity fileSchema = EdmGetEntityInSchema(kHeaderSchemaName, kFileSchema);
    if (SdaiInstance instance = FirstInstance(model, fileSchema)) {
        if (ReadTextList(instance, EdmGetAttrDefinition(fileSchema, "schema_identifiers"),
                         &header_[kSchemaIdentifier], 1))
            header->schemaIdentifier = header_[kSchemaIdentifier].GetText();
    }
    EdmCloseModel(model);
    return true;
}

bool EdmSession::SetupXmlConfiguration(const char* name, const char* configurationText, SdaiId* configuration) {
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

bool EdmSession::WriteXmlFile(const EdmParameters& record, const char* path, const char* configurationText) {
    repositoryName_.Assign(record.repositoryName);
    modelName_.Assign(record.modelName);
    CXString databasePath;
    if (!OpenRecordDatabase(record, databasePath))
        return false;
    SdaiSession session = EdmOpenSession();
    bool result = false;
    SdaiRepository repository = 0;
    EdmOpenRepositoryByName(repositoryName_.GetText(), false, &repository);
    if (repository != 0) {
        SdaiModel model = EdmOpenModelByName(repository, modelName_.GetText(), false);
        std::string headerName = HeaderModelName(modelName_.GetText(), kXmlHeaderModelNameLimit);
        headerModelName_.Assign(headerName.c_str());
        if (model != 0) {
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
    CXString databasePath;
    if (!OpenRecordDatabase(record, databasePath))
        return false;
    SdaiSession session = EdmOpenSession();
    repositoryName_.Assign(record.repositoryName);
    modelName_.Assign(record.modelName);
    bool result = false;
    SdaiRepository repository = 0;
    EdmOpenRepositoryByName(repositoryName_.GetText(), true, &repository);
    SdaiModel old = EdmOpenModelByName(repository, modelName_.GetText(), true, kEdmCodeNoSuchModel);
    if (old != 0) {
        EdmCloseModel(old);
        EdmDeleteModel(old);
    }
    EdmCreateModel(repository, modelName_.GetText(), kIfcSchemaName);
    SdaiModel model = EdmOpenModelByName(repository, modelName_.GetText(), true);
    if (session != 0 && model != 0) {
        SdaiId configuration = 0;
        if (SetupXmlConfiguration(kIfcXmlConfigurationName, configurationText, &configuration))
            result = EdmReadXmlDocument(model, path) == 0;
        EdmCloseModel(model);
    }
    if (repository != 0)
        EdmCloseRepository(repository);
    EdmCloseSession(session);
    EdmCloseDatabase(PasswordOf(record));
    return result;
}
