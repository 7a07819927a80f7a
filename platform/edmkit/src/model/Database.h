// Databases as folders on disk, their repositories and models, and sessions.
//
// A database folder holds "catalog.edmk" (version, name, salted password hash, repositories with their
// models), the EXPRESS texts of its schemas (DatabaseSchemas, so a later process can open the models) and
// one "m<N>.edmm" file per model that has been saved. One database is open per process. A model's
// instances are in memory only while it is open: opening reads its file, closing saves it when it was
// opened read-write and changed, and frees it.
//
// A model deleted while the database is open leaves the repository at once, but its stored file stays and the
// stored catalog goes on naming it until a model of the same name is stored in its place or the database is
// closed. So a delete followed by a new model of the same name (the usual way to start a model afresh) loses
// nothing on disk until the new model is stored whole: a store that fails (a full disk) or a process that ends
// before it leaves the previous model for the next opening.
#pragma once

#include "model/Model.h"
#include "model/ModelFile.h"

#include <memory>
#include <string>
#include <vector>

namespace edmkit {

class Database;

// A model of a repository, open or not. Its id is the model id of the C API.
struct ModelSlot {
    SdaiId id = 0;
    std::string name;
    std::string schemaName;
    uint32_t fileNumber = 0;
    Repository* repository = nullptr;
    std::unique_ptr<Model> model; // while open
    bool readOnly = false;
    // Opened with its stored file checked but not yet decoded into `model` (which stays empty until then):
    // a model opened only to be closed or deleted is never decoded. Database::Decoded decodes it.
    bool decodePending = false;
    ModelFile::Seal seal; // what the check at the open saw, while decodePending
    enum class Builtin : uint8_t { No, Dictionary, System } builtin = Builtin::No;
};

class Repository {
public:
    SdaiId id = 0;
    std::string name;
    Database* database = nullptr;
    bool open = false;
    bool readOnly = false;
    bool builtin = false;
    std::vector<std::unique_ptr<ModelSlot>> models;
    // Deleted models whose stored files the stored catalog still names (see above): by name, at most one each.
    struct Previous {
        std::string name;
        std::string schemaName;
        uint32_t fileNumber = 0;
    };
    std::vector<Previous> previous;

    ModelSlot* FindModel(std::string_view modelName);
    const Previous* FindPrevious(std::string_view modelName) const;
};

class Database {
public:
    static constexpr uint32_t kCatalogFormat = 1;

    // The version that databases are created with and must carry to open.
    static int32_t CurrentVersion();
    static void SetCurrentVersion(int32_t version);

    static EdmiError Create(const std::string& path, const std::string& name, const std::string& password);
    static EdmiError Open(const std::string& path, const std::string& name, const std::string& password);
    static EdmiError ReadVersion(const std::string& path, int32_t& version, int32_t& format);
    static Database* Current();

    EdmiError Close(const std::string& password);

    Repository* FindRepository(std::string_view name);
    EdmiError CreateRepository(const std::string& name, Repository*& out);
    EdmiError CreateModel(Repository& repo, const std::string& name, const std::string& schemaName, ModelSlot*& out);
    // Removes the model from its repository; a stored file of it stays named in the stored catalog until a
    // model of the same name is stored or the database closes (see above).
    EdmiError DeleteModel(ModelSlot& slot);
    // Stores `content` as the model `name` of the repository, in place of `existing` (which must be closed)
    // when given, also when the schema changes. The content goes to a new file, flushed to the disk, before
    // the catalog switches to it in one rename, so that the old model or the new one is whole at every
    // instant, also across a crash or a power loss; the old file goes last.
    EdmiError ReplaceModel(Repository& repo, ModelSlot* existing, const std::string& name,
                           const std::string& schemaName, const Model& content);
    // Opens the model (whole; a model opened deferred is decoded now).
    EdmiError OpenModel(ModelSlot& slot, bool readOnly);
    // Opens the model with its stored file checked, leaving the decoding to the first use (Decoded), unless
    // someone watches loads: a damaged file is refused here as by OpenModel.
    EdmiError OpenModelDeferred(ModelSlot& slot, bool readOnly);
    // An open model made whole: decodes a deferred model's stored file (its error answered, and again at the
    // next use); edmiOK for a model already whole or not open.
    EdmiError Decoded(ModelSlot& slot);
    EdmiError CloseModel(ModelSlot& slot);
    // Saves a model that is open read-write and changed.
    EdmiError SaveModel(ModelSlot& slot);
    // Whether a file of the model is on disk (it was stored at least once).
    bool HasStoredFile(const ModelSlot& slot) const;

    const std::string& Path() const { return path_; }
    const std::string& Name() const { return name_; }
    const std::vector<std::unique_ptr<Repository>>& Repositories() const { return repositories_; }

    ~Database();

private:
    Database() = default;
    EdmiError LoadCatalog(const std::string& password);
    EdmiError SaveCatalog();
    std::string ModelPath(const ModelSlot& slot) const;
    std::string ModelPath(uint32_t fileNumber) const;
    // The previous model of the name, once a model of that name is stored in its place: the stored catalog
    // names the new file, then the previous file goes. edmiOK when there is none.
    EdmiError DropPrevious(Repository& repo, const std::string& name);
    // Every previous model (the database closes): the catalog without them, then their files.
    EdmiError DropAllPrevious();
    Repository& AddRepository(const std::string& name, bool builtin);
    ModelSlot& AddModel(Repository& repo, const std::string& name, const std::string& schema, uint32_t file);
    void BuildSystemModel(Model& model);
    EdmiError OpenModelDeferred(ModelSlot& slot, bool readOnly, bool defer);
    void ReleaseIds();

    std::string path_;
    std::string name_;
    int32_t version_ = 0;
    uint64_t salt_ = 0;
    uint64_t passwordHash_ = 0;
    uint32_t nextFile_ = 1;
    std::vector<std::unique_ptr<Repository>> repositories_;
};

// The process-wide current model (0: none); forgotten when that model closes.
SdaiModel CurrentModel();
void SetCurrentModel(SdaiModel model);

// Sessions: ids with nothing behind them but their open state.
SdaiSession OpenSession();
bool CloseSession(SdaiSession session);

} // namespace edmkit
