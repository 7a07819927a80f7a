// Databases, repositories and models on disk: the catalog, opening and closing, saving models.
#include "model/Database.h"

#include "core/Errors.h"
#include "model/Bytes.h"
#include "model/ModelFile.h"
#include "schema/DatabaseSchemas.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace edmkit {

namespace {

// The first eight bytes of a catalog. ReadVersion and LoadCatalog answer edmiE_CORRUPT when they
// differ, before reading any other field.
constexpr char kCatalogMagic[8] = {'E', 'D', 'M', 'K', 'C', 'T', 'L', 'G'};
// Magic, format, version, payload length and payload checksum: 8 + 4 + 4 + 8 + 8 = 32 bytes.
// SaveCatalog patches the last two at offsets 16 and 24, so a change of this layout must be made
// there and in both readers.
constexpr size_t kCatalogHeader = 8 + 4 + 4 + 8 + 8;
constexpr const char* kCatalogFile = "catalog.edmk";
// Not stored in the catalog: with another count, the hashes already stored would no longer match
// their passwords.
constexpr int kPasswordRounds = 4096;

// Create stamps it into new catalogs and LoadCatalog demands the same value. A database already
// open keeps the version it was loaded with.
int32_t g_version = EDMI_DATABASE_VERSION;
Database* g_current = nullptr;
// An id and not a pointer. CloseModel, DeleteModel and ReleaseIds set it back to 0 when the model
// it names goes.
SdaiModel g_currentModel = 0;

// Starts from the checksum of the salt, then feeds the password and the round number through the
// checksum, each seeded with the result so far. The salt and the round number go in as raw memory
// bytes, so their types and the order of the steps are part of what a stored hash means.
uint64_t HashPassword(uint64_t salt, const std::string& password) {
    uint64_t h = Checksum(&salt, sizeof salt);
    for (int i = 0; i < kPasswordRounds; ++i) {
        h = Checksum(password.data(), password.size(), h);
        h = Checksum(&i, sizeof i, h);
    }
    return h;
}

std::string CatalogPath(const std::string& folder) { return (fs::path(folder) / kCatalogFile).string(); }

// A schema by name: one of the open database's, or one this process compiled (which the database then
// keeps, so a later process can open the model).
const SchemaDef* FindSchema(std::string_view name, bool adopt) {
    DatabaseSchemas& dbs = DatabaseSchemas::Instance();
    if (const SchemaDef* s = dbs.Find(name))
        return s;
    const SchemaDef* s = SchemaRegistry::Instance().Find(name);
    // Only creating or replacing a model adopts. When the schema cannot be kept with the database,
    // the answer is the same as for an unknown one, so no model is made that a later process could
    // not open.
    if (s && adopt && dbs.Add({s}) != edmiOK)
        return nullptr;
    return s;
}

// Two spellings of one folder, such as "db" and "./db", count as the same. If either path cannot
// be resolved, the texts are compared as given.
bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    fs::path pa = fs::weakly_canonical(a, ec1), pb = fs::weakly_canonical(b, ec2);
    return ec1 || ec2 ? a == b : pa == pb;
}

} // namespace

SdaiModel CurrentModel() { return g_currentModel; }
void SetCurrentModel(SdaiModel model) { g_currentModel = model; }

int32_t Database::CurrentVersion() { return g_version; }
void Database::SetCurrentVersion(int32_t version) { g_version = version; }
Database* Database::Current() { return g_current; }

const Repository::Previous* Repository::FindPrevious(std::string_view modelName) const {
    for (const Previous& p : previous)
        if (p.name == modelName)
            return &p;
    return nullptr;
}

// Looks among the current models only, not in `previous`, which is why a deleted model's name can
// be used again at once. For the dictionary repository a lookup may add a slot, so don't call it
// there while iterating over `models`.
ModelSlot* Repository::FindModel(std::string_view modelName) {
    for (auto& m : models)
        if (m->name == modelName)
            return m.get();
    // The dictionary has one model per schema known to the process, including those compiled after the
    // database was opened.
    if (builtin && name == kDictionaryRepositoryName) {
        std::string_view suffix = kDictionaryModelSuffix;
        // The strict size test keeps the bare suffix, with no schema name before it, from
        // matching.
        if (modelName.size() > suffix.size() && NamesEqual(modelName.substr(modelName.size() - suffix.size()), suffix)) {
            std::string_view schemaName = modelName.substr(0, modelName.size() - suffix.size());
            if (const SchemaDef* s = DatabaseSchemas::Instance().Find(schemaName)) {
                auto slot = std::make_unique<ModelSlot>();
                slot->name = std::string(modelName);
                slot->schemaName = s->name;
                slot->repository = this;
                slot->builtin = ModelSlot::Builtin::Dictionary;
                // The id maps to the slot's heap address, which stays the same when the vector of
                // unique_ptrs grows or the pointer is moved into it.
                slot->id = IdSpace::Instance().Allocate(ObjectKind::Model, slot.get());
                models.push_back(std::move(slot));
                return models.back().get();
            }
        }
    }
    return nullptr;
}

Database::~Database() { ReleaseIds(); }

// Frees open models without saving them; Close has saved them by the time it deletes the database.
// Ids are released while their objects still exist, and only then are the repositories cleared.
void Database::ReleaseIds() {
    IdSpace& ids = IdSpace::Instance();
    for (auto& r : repositories_) {
        for (auto& m : r->models) {
            if (m->id == g_currentModel)
                g_currentModel = 0;
            m->model.reset();
            ids.Release(m->id);
        }
        ids.Release(r->id);
    }
    repositories_.clear();
}

// Changes memory only. The callers that need the repository on disk call SaveCatalog and take the
// entry out again if that fails.
Repository& Database::AddRepository(const std::string& name, bool builtin) {
    auto r = std::make_unique<Repository>();
    r->name = name;
    r->database = this;
    r->builtin = builtin;
    r->id = IdSpace::Instance().Allocate(ObjectKind::Repository, r.get());
    repositories_.push_back(std::move(r));
    return *repositories_.back();
}

// Also changes memory only, and does not check for a duplicate name: callers do. The slot starts
// closed, with no Model behind it.
ModelSlot& Database::AddModel(Repository& repo, const std::string& name, const std::string& schema, uint32_t file) {
    auto m = std::make_unique<ModelSlot>();
    m->name = name;
    m->schemaName = schema;
    m->fileNumber = file;
    m->repository = &repo;
    m->id = IdSpace::Instance().Allocate(ObjectKind::Model, m.get());
    repo.models.push_back(std::move(m));
    return *repo.models.back();
}

// Reads just the two fields after the magic, without checking the password, the checksum or the
// version, so it also answers for a catalog that Open refuses with edmiE_DB_VERSION.
EdmiError Database::ReadVersion(const std::string& path, int32_t& version, int32_t& format) {
    std::string bytes;
    if (!ReadWholeFile(CatalogPath(path), bytes))
        return edmiE_NOT_FOUND;
    if (bytes.size() < kCatalogHeader || std::memcmp(bytes.data(), kCatalogMagic, 8) != 0)
        return edmiE_CORRUPT;
    ByteReader r(bytes.data() + 8, 8);
    format = int32_t(r.U32());
    version = r.I32();
    return edmiOK;
}

// Writes a catalog without repositories and leaves the database closed: `db` is a local object
// that serves only to fill in SaveCatalog's fields, and Current() does not change.
EdmiError Database::Create(const std::string& path, const std::string& name, const std::string& password) {
    if (path.empty() || name.empty())
        return edmiE_BAD_PARAMETER;
    std::error_code ec;
    if (fs::exists(CatalogPath(path), ec))
        return edmiE_ALREADY_EXISTS; // never overwrite a database
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
        // With no error code set, the path exists but is not a folder, hence ENOTDIR.
        NoteIoFailure(path, ec ? ec.value() : ENOTDIR);
        return edmiE_IO;
    }
    Database db;
    db.path_ = path;
    db.name_ = name;
    db.version_ = g_version;
    std::random_device rd;
    // Two draws make 64 bits, the first in the upper half and the second in the lower.
    db.salt_ = (uint64_t(rd()) << 32) ^ rd();
    db.passwordHash_ = HashPassword(db.salt_, password);
    return db.SaveCatalog();
}

// Rewrites the whole catalog from memory. Callers change the lists first, call this, and undo
// their change if it fails, so that memory goes on matching what the catalog is taken to hold.
EdmiError Database::SaveCatalog() {
    ByteWriter w;
    w.Bytes(kCatalogMagic, 8);
    w.U32(kCatalogFormat);
    w.I32(version_);
    // Placeholders for the length and the checksum, which are known only once the payload is
    // written; they are patched below.
    w.U64(0);
    w.U64(0);
    const size_t start = w.Size();
    w.Str(name_);
    w.U64(salt_);
    w.U64(passwordHash_);
    w.U32(nextFile_);
    // Builtin repositories are not stored, since Open adds them afresh. The count must leave them
    // out too, or the reader would run past the last entry.
    uint32_t userRepos = 0;
    for (auto& r : repositories_)
        userRepos += r->builtin ? 0 : 1;
    w.U32(userRepos);
    for (auto& r : repositories_) {
        if (r->builtin)
            continue;
        w.Str(r->name);
        // A previous model stands in the stored catalog in place of the model of its name, until that one is
        // stored (DropPrevious); one deleted without a successor stands as it was.
        uint32_t stored = uint32_t(r->models.size());
        // Counts only previous models without a current namesake. With models A and B and previous
        // A and C, the count is 2 + 1 = 3: A with its previous file, B, and C.
        for (const Repository::Previous& p : r->previous)
            stored += r->FindModel(p.name) ? 0 : 1;
        w.U32(stored);
        for (auto& m : r->models) {
            // File number and schema are taken from the same source, because the previous file can
            // only be read with the schema it was stored under.
            const Repository::Previous* p = r->FindPrevious(m->name);
            w.Str(m->name);
            w.Str(p ? p->schemaName : m->schemaName);
            w.U32(p ? p->fileNumber : m->fileNumber);
        }
        for (const Repository::Previous& p : r->previous) {
            if (r->FindModel(p.name))
                continue;
            w.Str(p.name);
            w.Str(p.schemaName);
            w.U32(p.fileNumber);
        }
    }
    const size_t len = w.Size() - start;
    w.PatchU64(16, len);
    w.PatchU64(24, Checksum(w.Buffer().data() + start, len));
    return WriteFileAtomically(CatalogPath(path_), w.Buffer()) ? edmiOK : edmiE_IO;
}

// Fills a fresh Database whose path and name are already set. On an error the object may be half
// filled, and Open discards it.
EdmiError Database::LoadCatalog(const std::string& password) {
    std::string bytes;
    if (!ReadWholeFile(CatalogPath(path_), bytes))
        return edmiE_WRONG_PASSWORD; // no database here: the caller creates one
    if (bytes.size() < kCatalogHeader || std::memcmp(bytes.data(), kCatalogMagic, 8) != 0)
        return edmiE_CORRUPT;
    ByteReader head(bytes.data() + 8, kCatalogHeader - 8);
    uint32_t format = head.U32();
    version_ = head.I32();
    uint64_t len = head.U64();
    uint64_t sum = head.U64();
    if (format != kCatalogFormat)
        return edmiE_CORRUPT;
    // Tested before the length and checksum, so a catalog of another version is reported as such
    // and its payload is not read.
    if (version_ != g_version)
        return edmiE_DB_VERSION;
    // The length is compared first, and the checksum runs only when it fits, so a wrong length
    // cannot make it read past the buffer.
    if (len != bytes.size() - kCatalogHeader || sum != Checksum(bytes.data() + kCatalogHeader, len))
        return edmiE_CORRUPT;
    ByteReader r(bytes.data() + kCatalogHeader, len);
    std::string storedName(r.Str());
    salt_ = r.U64();
    passwordHash_ = r.U64();
    nextFile_ = r.U32();
    // The fields must have been read whole before the password is hashed with the salt and
    // compared.
    if (!r.ok())
        return edmiE_CORRUPT;
    if (HashPassword(salt_, password) != passwordHash_)
        return edmiE_WRONG_PASSWORD;
    if (storedName != name_)
        return edmiE_NOT_FOUND;
    uint32_t repoCount = r.U32();
    for (uint32_t i = 0; i < repoCount && r.ok(); ++i) {
        Repository& repo = AddRepository(std::string(r.Str()), false);
        uint32_t modelCount = r.U32();
        for (uint32_t j = 0; j < modelCount && r.ok(); ++j) {
            std::string name(r.Str());
            std::string schema(r.Str());
            uint32_t file = r.U32();
            AddModel(repo, name, schema, file);
        }
    }
    // Leftover bytes count as damage as much as missing ones: the counts and the entries must use
    // up the payload exactly.
    if (!r.ok() || r.Remaining() != 0)
        return edmiE_CORRUPT;
    return edmiOK;
}

EdmiError Database::Open(const std::string& path, const std::string& name, const std::string& password) {
    if (path.empty())
        return edmiE_BAD_PARAMETER;
    if (g_current)
        return SamePath(g_current->path_, path) ? edmiE_DB_ALREADY_OPEN : edmiE_OTHER_DB_OPEN;
    // The constructor is private, so std::make_unique cannot be used. Until the release below, an
    // early return destroys the object, and its destructor gives back the ids handed out so far.
    std::unique_ptr<Database> db(new Database());
    db->path_ = path;
    db->name_ = name;
    if (EdmiError e = db->LoadCatalog(password))
        return e;
    // The schemas stored with the database, compiled unless this process knows them already.
    if (EdmiError e = DatabaseSchemas::Instance().Open(path))
        return e;
    // Starts with no models; FindModel adds a dictionary model when it is first asked for.
    Repository& dict = db->AddRepository(kDictionaryRepositoryName, true);
    dict.readOnly = true;
    Repository& sys = db->AddRepository(kSystemRepositoryName, true);
    sys.readOnly = true;
    ModelSlot& sm = db->AddModel(sys, kSystemModelName, kSystemSchemaName, 0);
    sm.builtin = ModelSlot::Builtin::System;
    // Set last, so Current() does not show a database that failed to open.
    g_current = db.release();
    return edmiOK;
}

// On success the object deletes itself, so the caller's pointer and the repositories and slots
// reached through it are gone. On an error the database stays open and usable.
EdmiError Database::Close(const std::string& password) {
    if (HashPassword(salt_, password) != passwordHash_)
        return edmiE_WRONG_PASSWORD;
    EdmiError result = edmiOK;
    for (auto& r : repositories_)
        for (auto& m : r->models)
            if (m->model)
                if (EdmiError e = SaveModel(*m))
                    result = e;
    if (result)
        return result; // stays open: nothing unsaved is dropped
    if (EdmiError e = DropAllPrevious())
        return e;
    if (g_current == this)
        g_current = nullptr;
    DatabaseSchemas::Instance().Close();
    delete this;
    return edmiOK;
}

Repository* Database::FindRepository(std::string_view name) {
    for (auto& r : repositories_)
        if (r->name == name)
            return r.get();
    return nullptr;
}

EdmiError Database::CreateRepository(const std::string& name, Repository*& out) {
    if (name.empty())
        return edmiE_BAD_PARAMETER;
    if (FindRepository(name))
        return edmiE_ALREADY_EXISTS;
    Repository& r = AddRepository(name, false);
    if (EdmiError e = SaveCatalog()) {
        IdSpace::Instance().Release(r.id);
        repositories_.pop_back();
        return e;
    }
    // Set only on success; on an error the caller's pointer is left as it was.
    out = &r;
    return edmiOK;
}

std::string Database::ModelPath(const ModelSlot& slot) const { return ModelPath(slot.fileNumber); }

std::string Database::ModelPath(uint32_t fileNumber) const {
    return (fs::path(path_) / ("m" + std::to_string(fileNumber) + ".edmm")).string();
}

bool Database::HasStoredFile(const ModelSlot& slot) const {
    std::error_code ec;
    return slot.builtin == ModelSlot::Builtin::No && fs::exists(ModelPath(slot), ec);
}

EdmiError Database::DropPrevious(Repository& repo, const std::string& name) {
    auto at = std::find_if(repo.previous.begin(), repo.previous.end(),
                           [&](const Repository::Previous& p) { return p.name == name; });
    if (at == repo.previous.end())
        return edmiOK;
    // A copy, because erasing destroys the element, and its values are needed to put it back or to
    // remove its file.
    const Repository::Previous dropped = *at;
    const long index = long(at - repo.previous.begin());
    repo.previous.erase(at);
    // The catalog goes first: if the process ends before the removal, an unused file remains, and
    // not a catalog entry whose file is gone.
    if (EdmiError e = SaveCatalog()) {
        repo.previous.insert(repo.previous.begin() + index, dropped);
        return e;
    }
    std::error_code ec;
    fs::remove(ModelPath(dropped.fileNumber), ec);
    return edmiOK;
}

EdmiError Database::DropAllPrevious() {
    std::vector<std::pair<Repository*, std::vector<Repository::Previous>>> dropped;
    for (auto& r : repositories_)
        if (!r->previous.empty())
            dropped.emplace_back(r.get(), std::move(r->previous));
    if (dropped.empty())
        return edmiOK;
    // A moved-from vector holds unspecified contents, so it is emptied explicitly before
    // SaveCatalog reads it.
    for (auto& [repo, list] : dropped)
        repo->previous.clear();
    if (EdmiError e = SaveCatalog()) {
        for (auto& [repo, list] : dropped)
            repo->previous = std::move(list);
        return e;
    }
    std::error_code ec;
    for (auto& [repo, list] : dropped)
        for (const Repository::Previous& p : list)
            fs::remove(ModelPath(p.fileNumber), ec);
    return edmiOK;
}

EdmiError Database::CreateModel(Repository& repo, const std::string& name, const std::string& schemaName,
                                ModelSlot*& out) {
    if (name.empty())
        return edmiE_BAD_PARAMETER;
    if (repo.builtin)
        return edmiE_READ_ONLY;
    if (repo.FindModel(name))
        return edmiE_ALREADY_EXISTS;
    const SchemaDef* schema = FindSchema(schemaName, true);
    if (!schema)
        return edmiE_SCHEMA;
    // The number is taken before the catalog is written: with nextFile_ at 5, the model gets 5 and
    // the catalog stores 6. No file is made here; until the first save, opening the model finds
    // none and gives an empty one.
    ModelSlot& m = AddModel(repo, name, schema->name, nextFile_++);
    if (EdmiError e = SaveCatalog()) {
        IdSpace::Instance().Release(m.id);
        repo.models.pop_back();
        return e;
    }
    out = &m;
    return edmiOK;
}

EdmiError Database::ReplaceModel(Repository& repo, ModelSlot* existing, const std::string& name,
                                 const std::string& schemaName, const Model& content) {
    if (name.empty())
        return edmiE_BAD_PARAMETER;
    if (repo.builtin || (existing && existing->builtin != ModelSlot::Builtin::No))
        return edmiE_READ_ONLY;
    // The slot must be closed, since an open Model would keep the old content and could later be
    // saved over the new file.
    if (existing && (existing->repository != &repo || existing->model))
        return edmiE_BAD_PARAMETER;
    if (!existing && repo.FindModel(name))
        return edmiE_ALREADY_EXISTS;
    const SchemaDef* schema = FindSchema(schemaName, true);
    if (!schema)
        return edmiE_SCHEMA;
    // A number no catalog ever named: a crash before the catalog names it leaves a stray file, never a
    // model that points at the wrong content.
    const uint32_t file = nextFile_++;
    // Never joins a repository; it only carries file numbers to ModelPath.
    ModelSlot probe;
    probe.fileNumber = file;
    const std::string newPath = ModelPath(probe);
    // Up to here the repository is unchanged, so a failure needs no undoing. The number stays used
    // up, and the next try takes a new one.
    if (!ModelFile::Save(content, newPath))
        return edmiE_IO;
    std::error_code ec;
    // A previous model of the name (deleted in this opening) gives way to the new content with the same
    // catalog write.
    std::vector<Repository::Previous> previous;
    // Taken out before the catalog is written, because SaveCatalog would otherwise store the
    // previous file number under this name and not the new one.
    for (auto it = repo.previous.begin(); it != repo.previous.end();) {
        if (it->name == name) {
            previous.push_back(*it);
            it = repo.previous.erase(it);
        } else {
            ++it;
        }
    }
    auto restorePrevious = [&] { repo.previous.insert(repo.previous.end(), previous.begin(), previous.end()); };
    auto removePrevious = [&] {
        for (const Repository::Previous& p : previous)
            fs::remove(ModelPath(p.fileNumber), ec);
    };
    if (existing) {
        const uint32_t oldFile = existing->fileNumber;
        const std::string oldSchema = existing->schemaName;
        existing->fileNumber = file;
        existing->schemaName = schema->name;
        // A failed catalog may still have reached the disk (its folder did not sync): the new file stays.
        if (EdmiError e = SaveCatalog()) {
            existing->fileNumber = oldFile;
            existing->schemaName = oldSchema;
            restorePrevious();
            return e;
        }
        probe.fileNumber = oldFile;
        // The old files go only after the catalog has stopped naming them. A failed removal is
        // ignored, as it leaves just an unused file.
        fs::remove(ModelPath(probe), ec);
        removePrevious();
        return edmiOK;
    }
    ModelSlot& m = AddModel(repo, name, schema->name, file);
    if (EdmiError e = SaveCatalog()) {
        IdSpace::Instance().Release(m.id);
        repo.models.pop_back();
        restorePrevious();
        return e;
    }
    removePrevious();
    return edmiOK;
}

// Decoding comes first for a model that was opened deferred, so a load error is returned before
// its read-only state can change. For a closed slot that step does nothing, and the call below
// loads the file at once.
EdmiError Database::OpenModel(ModelSlot& slot, bool readOnly) {
    if (EdmiError e = Decoded(slot))
        return e;
    return OpenModelDeferred(slot, readOnly, false);
}

EdmiError Database::OpenModelDeferred(ModelSlot& slot, bool readOnly) {
    return OpenModelDeferred(slot, readOnly, !ModelFile::LoadWatched());
}

EdmiError Database::Decoded(ModelSlot& slot) {
    if (!slot.model || !slot.decodePending)
        return edmiOK;
    Model& model = *slot.model;
    const bool ro = model.IsReadOnly();
    // Loading fills the model, so read-only is lifted for its duration and then restored, whether
    // or not the load worked.
    model.SetReadOnly(false);
    const EdmiError e = ModelFile::Load(ModelPath(slot), model, &slot.seal);
    model.SetReadOnly(ro);
    // What came from the file is not a change; left dirty, the model would be written back at
    // close.
    model.SetDirty(false);
    // After an error the flag stays set: the next use tries again, and SaveModel goes on skipping
    // the model.
    if (!e)
        slot.decodePending = false;
    return e;
}

EdmiError Database::OpenModelDeferred(ModelSlot& slot, bool readOnly, bool defer) {
    if (slot.model) {
        // An open model can go from read-only to read-write but not back: asking for read-only
        // when it is open read-write leaves it writable. Builtin models stay read-only.
        if (!readOnly && slot.readOnly && slot.builtin == ModelSlot::Builtin::No) {
            slot.readOnly = false;
            slot.model->SetReadOnly(false);
        }
        return edmiOK;
    }
    SchemaRegistry& reg = SchemaRegistry::Instance();
    if (slot.builtin == ModelSlot::Builtin::System) {
        auto model = std::make_unique<Model>(slot.id, slot.name, slot.repository, reg.SystemSchema());
        // Built from the repositories as they are now. Later changes to them show only after the
        // model is closed and opened again.
        BuildSystemModel(*model);
        model->SetReadOnly(true);
        model->SetDirty(false);
        slot.model = std::move(model);
        slot.readOnly = true;
        return edmiOK;
    }
    // Without adopting: opening a model should not add a schema to the database.
    const SchemaDef* schema = FindSchema(slot.schemaName, false);
    if (!schema)
        return edmiE_SCHEMA;
    auto model = std::make_unique<Model>(slot.id, slot.name, slot.repository, *schema);
    if (slot.builtin == ModelSlot::Builtin::No) {
        std::error_code ec;
        // A model that was created but not yet saved has no file and opens empty, without an
        // error.
        if (fs::exists(ModelPath(slot), ec)) {
            if (defer) {
                ModelFile::Seal seal;
                if (EdmiError e = ModelFile::Check(ModelPath(slot), seal))
                    return e;
                slot.seal = seal;
                slot.decodePending = true;
            } else if (EdmiError e = ModelFile::Load(ModelPath(slot), *model)) {
                return e;
            }
        }
    }
    bool ro = readOnly || slot.builtin != ModelSlot::Builtin::No;
    model->SetReadOnly(ro);
    model->SetDirty(false);
    slot.readOnly = ro;
    // The slot takes the model only here, so a failed check or load leaves it closed.
    slot.model = std::move(model);
    return edmiOK;
}

EdmiError Database::SaveModel(ModelSlot& slot) {
    // The decodePending test matters most: such a model is still empty in memory, and saving it
    // would replace the stored content with nothing.
    if (!slot.model || slot.decodePending || slot.readOnly || !slot.model->IsDirty() || slot.builtin != ModelSlot::Builtin::No)
        return edmiOK;
    if (!ModelFile::Save(*slot.model, ModelPath(slot)))
        return edmiE_IO;
    // Stored whole: now the catalog may name it instead of the previous model of its name.
    if (EdmiError e = DropPrevious(*slot.repository, slot.name))
        return e; // stays changed: the next save names it again
    // Cleared only after both the file and the catalog are written, so a failure of either makes
    // the next save repeat both steps.
    slot.model->SetDirty(false);
    return edmiOK;
}

// The slot and its id outlive the close, so the same id can open the model again. DeleteModel or
// the end of the database releases it.
EdmiError Database::CloseModel(ModelSlot& slot) {
    if (!slot.model)
        return edmiE_NOT_OPEN;
    if (EdmiError e = SaveModel(slot))
        return e; // stays open: nothing unsaved is dropped
    if (slot.id == g_currentModel)
        g_currentModel = 0;
    slot.model.reset();
    slot.decodePending = false;
    return edmiOK;
}

// Drops unsaved changes along with the model. On success the slot is destroyed, so the caller's
// reference must not be used afterwards.
EdmiError Database::DeleteModel(ModelSlot& slot) {
    if (slot.builtin != ModelSlot::Builtin::No)
        return edmiE_READ_ONLY;
    Repository& repo = *slot.repository;
    size_t pos = 0;
    while (pos < repo.models.size() && repo.models[pos].get() != &slot)
        ++pos;
    if (pos == repo.models.size())
        return edmiE_NOT_FOUND;
    // A stored model stays on disk, named by the stored catalog, until a successor is stored or the database
    // closes; a model never stored, or the unstored successor of a previous one, goes at once.
    const bool keep = HasStoredFile(slot) && !repo.FindPrevious(slot.name);
    // Taken out of the vector before the erase, so the slot survives and can go back to the same
    // position if the catalog cannot be written.
    std::unique_ptr<ModelSlot> owned = std::move(repo.models[pos]);
    repo.models.erase(repo.models.begin() + long(pos));
    if (keep)
        repo.previous.push_back({owned->name, owned->schemaName, owned->fileNumber});
    if (EdmiError e = SaveCatalog()) {
        if (keep)
            repo.previous.pop_back();
        repo.models.insert(repo.models.begin() + long(pos), std::move(owned));
        return e;
    }
    std::error_code ec;
    if (!keep)
        fs::remove(ModelPath(*owned), ec);
    if (owned->id == g_currentModel)
        g_currentModel = 0;
    owned->model.reset();
    IdSpace::Instance().Release(owned->id);
    return edmiOK;
}

// Must run before the model is made read-only, as it creates instances. It describes every
// repository in the list, the builtin ones included.
void Database::BuildSystemModel(Model& model) {
    const SchemaDef& s = model.Schema();
    const EntityDef* mgrE = s.FindEntity("EXPRESS_DATA_MANAGER");
    const EntityDef* repoE = s.FindEntity("EDM_REPOSITORY");
    const EntityDef* modelE = s.FindEntity("EDM_MODEL");
    const EntityDef* schemaE = s.FindEntity("EDM_SCHEMA");
    // Without these entities the model is left empty; a missing attribute, by contrast, is just
    // skipped.
    if (!mgrE || !repoE || !modelE || !schemaE)
        return;
    auto attr = [](const EntityDef* e, const char* n) { return e->FindAttribute(n); };
    auto putText = [&](Instance* i, const AttributeDef* a, const std::string& text) {
        if (!a)
            return;
        Value v;
        v.code = code::String;
        v.word.text = text.c_str();
        model.Put(*i, *a, v);
    };
    auto putRef = [&](Instance* i, const AttributeDef* a, Instance* target) {
        if (!a)
            return;
        Value v;
        v.code = code::Instance;
        v.word.ref = target->id;
        model.Put(*i, *a, v);
    };
    Instance* mgr = model.CreateInstance(*mgrE);
    AggrRef* repos = nullptr;
    if (const AttributeDef* a = attr(mgrE, "REPOSITORIES"))
        model.CreateAggregate(*mgr, *a, repos);
    AggrRef* schemasAggr = nullptr;
    if (const AttributeDef* a = attr(mgrE, "SCHEMAS"))
        model.CreateAggregate(*mgr, *a, schemasAggr);
    std::vector<std::pair<std::string, Instance*>> schemas;
    // One instance per schema name, made at first use and then shared: two models of one schema
    // refer to the same instance, and SCHEMAS lists it once.
    auto schemaInstance = [&](const std::string& name) {
        for (auto& [n, inst] : schemas)
            if (NamesEqual(n, name))
                return inst;
        Instance* inst = model.CreateInstance(*schemaE);
        putText(inst, attr(schemaE, "NAME"), name);
        schemas.emplace_back(name, inst);
        if (schemasAggr) {
            Value v;
            v.code = code::Instance;
            v.word.ref = inst->id;
            // Inserting at the current size appends, so members keep the order in which they were
            // made.
            Model::InsertMember(*schemasAggr, schemasAggr->aggr->size, v);
        }
        return inst;
    };
    for (auto& r : repositories_) {
        Instance* ri = model.CreateInstance(*repoE);
        putText(ri, attr(repoE, "NAME"), r->name);
        if (repos) {
            Value v;
            v.code = code::Instance;
            v.word.ref = ri->id;
            Model::InsertMember(*repos, repos->aggr->size, v);
        }
        AggrRef* models = nullptr;
        if (const AttributeDef* a = attr(repoE, "MODELS"))
            model.CreateAggregate(*ri, *a, models);
        std::vector<std::pair<std::string, std::string>> entries;
        if (r->builtin && r->name == kDictionaryRepositoryName) {
            // Taken from the schemas and not from the repository's slots, which exist only for the
            // dictionary models someone has already looked up.
            for (const SchemaDef* sd : DatabaseSchemas::Instance().Schemas())
                entries.emplace_back(sd->name + kDictionaryModelSuffix, sd->name);
        } else {
            for (auto& m : r->models)
                entries.emplace_back(m->name, m->schemaName);
        }
        for (auto& [mname, sname] : entries) {
            Instance* mi = model.CreateInstance(*modelE);
            putText(mi, attr(modelE, "NAME"), mname);
            putRef(mi, attr(modelE, "SCHEMA"), schemaInstance(sname));
            putRef(mi, attr(modelE, "REPOSITORY"), ri);
            if (models) {
                Value v;
                v.code = code::Instance;
                v.word.ref = mi->id;
                Model::InsertMember(*models, models->aggr->size, v);
            }
        }
    }
}

// ---- Sessions -----------------------------------------------------------------------------------------

namespace {
// Exists so that the id has an object to map to; CloseSession finds it again through the id and
// frees it.
struct Session {
    SdaiId id = 0;
};
} // namespace

SdaiSession OpenSession() {
    auto* s = new Session();
    s->id = IdSpace::Instance().Allocate(ObjectKind::Session, s);
    return s->id;
}

bool CloseSession(SdaiSession session) {
    // An id that is unknown, already closed or of another kind finds nothing and is answered with
    // false.
    Session* s = IdSpace::Instance().Find<Session>(session, ObjectKind::Session);
    if (!s)
        return false;
    // Released before the delete, so the id does not lead to freed memory.
    IdSpace::Instance().Release(session);
    delete s;
    return true;
}

} // namespace edmkit
