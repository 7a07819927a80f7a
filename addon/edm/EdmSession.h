// EdmSession, the one object that opens the local data-manager database and holds it open: the names and ids of
// database, toolkit session, repository and model, and the texts of the STEP header. Its file operations are in
// EdmFiles.cpp, its listings and server transfers in EdmServer.cpp.
//
// A session is closed (no ids held) after construction and after every close. OpenOrCreateDatabase, OpenModel
// and the server download leave it open with its model current (EdmCurrentModel); every opening operation closes
// first, so a session holds at most one model. The file operations and the listings open and close what they
// need themselves. Toolkit errors never escape: the wrappers log them and the operations answer false.
#pragma once

#include "edm/EdmText.h"
#include "edm/EdmParameters.h"
#include "edmkit/Types.h"
#include "foundation/CXString.h"

#include <cstdint>

struct StepHeaderInfo;
struct EdmModelEntry;

inline constexpr const char* kIfcSchemaName = "IFC2X2_FINAL";
inline constexpr int32_t kEdmCompileOptions = 0x40000000; // option word of the schema compilation

class EdmSession {
public:
    // The header texts, in the order of the STEP header fields they hold.
    enum HeaderText {
        kDescription1,
        kDescription2,
        kImplementationLevel,
        kName,
        kTimeStamp,
        kAuthor,
        kOrganisation,
        kPreprocessorVersion,
        kOriginatingSystem,
        kAuthorisation,
        kSchemaIdentifier,
        kHeaderTextCount
    };

    // Closed; EdmCurrentModel := 0; installs the toolkit error handler.
    EdmSession();
    // Closes.
    ~EdmSession();
    EdmSession(const EdmSession&) = delete;
    EdmSession& operator=(const EdmSession&) = delete;

    // Opens (creating what is missing) the database, repository and schema of the record and starts the model
    // of the record afresh: an existing model of that name is deleted. True when the model is open and current.
    bool OpenOrCreateDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                              bool reportStepIds);
    // Opens (creating what is missing) the database, repository, schema and model of the record as
    // OpenOrCreateDatabase does, and closes them again, leaving a stored model of the record as it is: a file read
    // after it replaces that model only once the read model is stored. True when all of it is there.
    bool PrepareDatabase(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                         bool reportStepIds);
    // Opens the existing database, repository and model of the record; true when the model is open and current.
    bool OpenModel(const EdmParameters& record);
    // The toolkit's version, and the version of the record's database; false when there is no database folder
    // or the toolkit could not tell.
    bool GetDatabaseVersion(const EdmParameters& record, int32_t* toolkitVersion, int32_t* databaseVersion);
    // Closes model (then the header model of a write from it), repository, toolkit session and database, in
    // that order; always true.
    bool Close();
    bool CloseAfterRemote();
    // The toolkit's current error code, and its text for a code (a copy).
    int32_t ErrorQuery();
    CXString GetErrorText(int32_t code);

    // STEP and ifcXML files (EdmFiles.cpp). Each opens the database by itself and closes it before answering;
    // the session must be closed before.
    bool WriteStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header);
    // The same from the model this session holds open (no store and reopen of it before the write); the
    // session stays open with its model, and closing it stores the model as before. The header model made for
    // the write is stored by the close too, after the model, and only when the model could be stored: a model
    // that cannot be stored leaves the previous model and header model of its name as they were.
    bool WriteOpenModelStepFile(const EdmParameters& record, const char* path, const StepHeaderInfo* header);
    // The ifcXML file of the model this session holds open, its header model made and stored as by
    // WriteOpenModelStepFile; without header texts the header model stored with the model is written, when there
    // is one.
    bool WriteOpenModelXmlFile(const char* path, const char* configurationText, const StepHeaderInfo* header);
    bool ReadStepFile(const EdmParameters& record, const char* path, StepHeaderInfo* header);
    // Reads the file as ReadStepFile does and leaves the session open with the model read current, as OpenModel
    // leaves it, without storing the model and decoding it again in between; closing the session stores it.
    // False, with the session closed, when the read fails.
    bool ReadStepFileOpen(const EdmParameters& record, const char* path, StepHeaderInfo* header);
    bool WriteXmlFile(const EdmParameters& record, const char* path, const char* configurationText);
    bool ReadXmlFile(const EdmParameters& record, const char* path, const char* configurationText);
    // Why the last ReadXmlFile could not store the model it read (the file was read whole); null when it could,
    // or when the read itself failed.
    const char* GetStoreFailure() const { return EdmTextOrNull(storeFailure_); }
    // The header model's name, or null when it could not be built.
    const char* WriteHeaderModel(const char* repositoryName, const char* modelName, const StepHeaderInfo* header);
    bool ReadHeaderModel(const char* repositoryName, const char* modelName, StepHeaderInfo* header);
    bool SetupXmlConfiguration(const char* name, const char* configurationText, SdaiId* configuration);

    // Listings and server transfers (EdmServer.cpp). The entry arrays belong to the caller (delete[]).
    static bool ListLocalModels(const EdmParameters& record, EdmModelEntry** entries);
    // Always false; the caller uses the array.
    static bool RemoteListModels(const EdmParameters& record, EdmModelEntry** entries);
    // Upload of the local model; true when the server took it.
    static bool RemoteImportModel(const EdmParameters& record);
    // Download into the local database, which this session then holds open with the model current.
    bool RemoteExportModel(const EdmParameters& record);
    // "YKTest" and eight hexadecimal digits; false only for a null buffer.
    static bool MakeContextName(const EdmParameters& record, char* buffer, int32_t size);

    // State, for the callers and tests.
    bool IsOpen() const { return open_; }
    SdaiModel GetModelId() const { return modelId_; }
    SdaiRepository GetRepositoryId() const { return repositoryId_; }
    SdaiSession GetSessionId() const { return sessionId_; }
    const char* GetDatabasePath() const { return EdmTextOrNull(databasePath_); }
    const char* GetHeaderModelName() const { return EdmTextOrNull(headerModelName_); }
    const char* GetHeaderText(HeaderText which) const { return EdmTextOrNull(header_[which]); }

private:
    // Copies repository, model and password from the record.
    void TakeNames(const EdmParameters& record);
    // The database, toolkit session, repository and schema of OpenOrCreateDatabase, without its model; false
    // with the session closed when one of them cannot be had.
    bool OpenOrCreateStore(const EdmParameters& record, const char* schemaFile, const char* schemaName,
                           bool reportStepIds);
    // Repository by name, created when missing (the "not found" code is expected); false when neither works.
    bool OpenOrCreateRepository(const char* name);
    // Opens the named repository and model read-write as the session's current model; closes the session when
    // either is missing.
    bool OpenSessionModel();
    // The header model of the texts for a write from the open model, left open and unstored for Close; 0 when
    // it could not be made.
    SdaiModel OpenHeaderModel(const StepHeaderInfo* header);
    // WriteHeaderModel, the header model closed (stored) at once or, with storeWithModel, left to Close.
    const char* WriteHeaderModel(const char* repositoryName, const char* modelName, const StepHeaderInfo* header,
                                 bool storeWithModel);

    bool open_ = false;
    CXString repositoryName_;
    CXString modelName_;
    CXString databasePath_;
    CXString databasePassword_;
    SdaiRepository repositoryId_ = 0;
    SdaiModel modelId_ = 0;
    SdaiSession sessionId_ = 0;
    SdaiModel headerModelId_ = 0; // the header model of a write from the open model, until Close stores it
    CXString headerModelName_;
    CXString header_[kHeaderTextCount];
    CXString storeFailure_;
};

// The path of the record's database: databaseFolder with databaseName appended as one path element; empty when
// the name is empty or not a single plain folder name.
CXString EdmDatabasePath(const EdmParameters& record);
