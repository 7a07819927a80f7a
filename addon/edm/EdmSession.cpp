// The data-manager session: opening or creating the local database, repository, schema and model, and closing.
#include "edm/EdmSession.h"

#include "edm/EdmFolders.h"
#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The toolkit answers a schema that is not in the database with its "not found" code.
constexpr int32_t kEdmCodeSchemaMissing = kEdmCodeNotFound;

// A name that stays one element inside its folder.
bool IsPlainFolderName(const char* name) {
    if (!name || !*name)
        return false;
    std::string text(name);
    return text != "." && text != ".." && text.find('/') == std::string::npos &&
           text.find('\\') == std::string::npos;
}

} // namespace

CXString EdmDatabasePath(const EdmParameters& record) {
    if (!record.databaseFolder[0] || !IsPlainFolderName(record.databaseName))
        return CXString();
    return CXString((fs::path(record.databaseFolder) / record.databaseName).string().c_str());
}

EdmSession::EdmSession() {
    EdmCurrentModel = 0;
    EdmInstallErrorHandler();
}

EdmSession::~EdmSession() { Close(); }

void EdmSession::TakeNames(const EdmParameters& record) {
    EdmSetText(repositoryName_, record.repositoryName);
    EdmSetText(modelName_, record.modelName);
    EdmSetText(databasePassword_, record.databasePassword);
}

bool EdmSession::OpenOrCreateRepository(const char* name) {
    repositoryId_ = 0;
    if (EdmOpenRepositoryByName(name, true, &repositoryId_, kEdmCodeNotFound) == 0)
        return true;
    return EdmCreateRepository(name, &repositoryId_) == 0 && EdmOpenRepository(repositoryId_, true) == 0;
}

bool EdmSession::OpenOrCreateDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                                      bool reportStepIds) {
    if (!OpenOrCreateStore(record, schemaFile, schemaName, reportStepIds))
        return false;
    // Every open-or-create starts from an empty model. The data manager keeps the previous model's stored file
    // until the new one is stored, so a run that cannot store its model leaves the previous one.
    SdaiModel old = EdmOpenModelByName(repositoryId_, EdmTextOrNull(modelName_), true, kEdmCodeNoSuchModel);
    if (old != 0 && (EdmCloseModel(old) != 0 || EdmDeleteModel(old) != 0)) {
        Close();
        return false;
    }
    SdaiModel created = EdmCreateModel(repositoryId_, EdmTextOrNull(modelName_), schemaName);
    if (created == 0) {
        Close();
        return false;
    }
    modelId_ = EdmOpenModel(created, true);
    if (modelId_ != created) {
        Close();
        return false;
    }
    open_ = true;
    EdmCurrentModel = modelId_;
    return true;
}

bool EdmSession::PrepareDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                                 bool reportStepIds) {
    bool prepared = OpenOrCreateStore(record, schemaFile, schemaName, reportStepIds);
    if (prepared) {
        // A stored model is opened only to be found (not decoded) and left as it is; a database without the model
        // gets it empty, of the schema, so that the read refuses a file of another schema as such.
        SdaiModel stored = EdmOpenModelByName(repositoryId_, EdmTextOrNull(modelName_), true, kEdmCodeNoSuchModel);
        if (stored != 0)
            prepared = EdmCloseModel(stored) == 0;
        else
            prepared = EdmCreateModel(repositoryId_, EdmTextOrNull(modelName_), schemaName) != 0;
    }
    Close();
    return prepared;
}

bool EdmSession::OpenOrCreateStore(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                                   bool reportStepIds) {
    Close();
    EdmReportStepIds = reportStepIds;
    TakeNames(record);
    EdmSetText(databasePath_, record.databaseFolder);
    EdmSetText(header_[kName], record.databaseName);

    if (!EdmFolderExists(record.databaseFolder))
        return false;
    CXString path = EdmDatabasePath(record);
    if (path.IsEmpty() || !EdmCreateFolder(path.GetText()))
        return false;
    EdmSetText(databasePath_, path.GetText());

    const char* password = databasePassword_.GetText();
    if (EdmOpenDatabase(path.GetText(), record.databaseName, password, kEdmCodeNoDatabase) != 0) {
        if (EdmCreateDatabase(path.GetText(), record.databaseName, password) != 0)
            return false;
        if (EdmOpenDatabase(path.GetText(), record.databaseName, password) != 0)
            return false;
    }
    sessionId_ = EdmOpenSession();

    if (!OpenOrCreateRepository(EdmTextOrNull(repositoryName_))) {
        Close();
        return false;
    }

    SdaiSchema schema = 0;
    if (EdmGetSchema(schemaName, &schema, kEdmCodeSchemaMissing) != 0) {
        fs::path schemaPath = fs::path(record.databaseFolder) / (schemaFile ? schemaFile : "");
        SdaiInteger errors = 0, warnings = 0;
        if (EdmCompileFile(schemaPath.string().c_str(), kEdmCompileOptions, &errors, &warnings) != 0) {
            Close();
            return false;
        }
    }
    return true;
}

bool EdmSession::OpenModel(const EdmParameters& record) {
    Close();
    TakeNames(record);
    CXString path = EdmDatabasePath(record);
    if (path.IsEmpty() || !EdmFolderExists(path.GetText()))
        return false;
    EdmSetText(databasePath_, path.GetText());
    const char* password = databasePassword_.GetText();
    if (EdmOpenDatabase(path.GetText(), record.databaseName, password) != 0)
        return false;
    sessionId_ = EdmOpenSession();
    return OpenSessionModel();
}

bool EdmSession::OpenSessionModel() {
    repositoryId_ = 0;
    if (EdmOpenRepositoryByName(EdmTextOrNull(repositoryName_), true, &repositoryId_) != 0) {
        Close();
        return false;
    }
    modelId_ = EdmOpenModelByName(repositoryId_, EdmTextOrNull(modelName_), true);
    if (modelId_ == 0) {
        Close();
        return false;
    }
    open_ = true;
    EdmCurrentModel = modelId_;
    return true;
}

bool EdmSession::GetDatabaseVersion(const EdmParameters& record, int32_t* toolkitVersion, int32_t* databaseVersion) {
    SdaiInteger interfaceVersion = 0, toolkit = 0;
    EdmGetToolkitVersion(&interfaceVersion, &toolkit);
    if (toolkitVersion)
        *toolkitVersion = toolkit;
    CXString path = EdmDatabasePath(record);
    if (path.IsEmpty() || !EdmFolderExists(path.GetText()))
        return false;
    SdaiInteger version = 0;
    // A folder without the database yet (made by an earlier step of the run) is no error: there is no version.
    if (EdmGetDatabaseVersion(path.GetText(), record.databaseName, &version, kEdmCodeNotFound) != 0)
        return false;
    if (databaseVersion)
        *databaseVersion = version;
    return true;
}

bool EdmSession::Close() {
    open_ = false;
    if (modelId_ != 0) {
        const bool stored = EdmCloseModel(modelId_) == 0;
        modelId_ = 0;
        // The header model never stands stored beside a model that is not: it is dropped unstored, and the
        // stored catalog goes on naming the previous one.
        if (headerModelId_ != 0) {
            if (stored)
                EdmCloseModel(headerModelId_);
            else
                EdmDeleteModel(headerModelId_);
            headerModelId_ = 0;
        }
        if (repositoryId_ != 0) {
            EdmCloseRepository(repositoryId_);
            repositoryId_ = 0;
        }
    }
    if (sessionId_ != 0) {
        EdmCloseSession(sessionId_);
        sessionId_ = 0;
        EdmCloseDatabase(databasePassword_.GetText());
    }
    EdmCurrentModel = 0;
    return true;
}

bool EdmSession::CloseAfterRemote() { return Close(); }

int32_t EdmSession::ErrorQuery() { return EdmErrorQuery(); }

CXString EdmSession::GetErrorText(int32_t code) {
    char* text = EdmGetErrorText(code);
    CXString copy(text ? text : "");
    EdmFree(text);
    return copy;
}
