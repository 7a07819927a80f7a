// Requests of the model server against its database: listings, repositories, models in and out.
#include "ModelStore.h"

#include "model/Bytes.h"
#include "model/Database.h"
#include "model/ModelFile.h"
#include "remote/Protocol.h"
#include "remote/Query.h"
#include "schema/DatabaseSchemas.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <set>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace edmkit;
using namespace edmkit::remote;

namespace edmserver {

namespace {

// The database inside the data folder. Its password protects nothing the folder's permissions do not:
// whoever can read the folder can read the files.
constexpr const char* kStoreFolder = "store";
constexpr const char* kStoreName = "edmserver";
constexpr const char* kStorePassword = "";

std::string Refuse(Message type, EdmiError code, std::string_view message) {
    return EncodeAnswer(type, code, message);
}

std::string Names(const std::vector<std::string>& names) {
    ByteWriter w;
    w.U32(uint32_t(names.size()));
    for (const std::string& n : names)
        w.Str(n);
    return std::move(w.Buffer());
}

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

// Folders the owner alone may enter, files the owner alone may read: models are the users' data.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Makes one entry of the data folder owner-only; refuses what is not this user's, and links inside it (a link
// could lead a later write out of the folder). The data folder itself may be reached through a link.
bool MakeOwnerOnly(const fs::path& path, std::string& detail, bool isDataFolder = false) {
    struct stat st {};
    if ((isDataFolder ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        detail = path.string() + " cannot be examined: " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        detail = path.string() + " is a link; the data folder holds none";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        detail = path.string() + " belongs to another user";
        return false;
    }
    const mode_t wanted = S_ISDIR(st.st_mode) ? kFolderMode : kFileMode;
    const mode_t mode = st.st_mode & 07777;
    if ((mode & ~wanted) != 0 && ::chmod(path.c_str(), mode & wanted) != 0) {
        detail = path.string() + " cannot be made owner-only: " + std::strerror(errno);
        return false;
    }
    return true;
}

// The folder itself and everything below it.
bool MakeTreeOwnerOnly(const fs::path& folder, std::string& detail) {
    if (!MakeOwnerOnly(folder, detail, true))
        return false;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!MakeOwnerOnly(it->path(), detail))
            return false;
    if (ec) {
        detail = folder.string() + " cannot be read: " + ec.message();
        return false;
    }
    return true;
}

// The process id written in a lock file, or 0.
long LockHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// Whether a name is one a new file of the data manager has before it replaces its target: ".NAME.XXXXXX",
// six letters or digits at the end (see ReplacingFile).
bool IsReplacingFileName(const std::string& name) {
    constexpr size_t kSuffix = 7; // ".XXXXXX"
    if (name.size() < 1 + 1 + kSuffix || name[0] != '.' || name[name.size() - kSuffix] != '.')
        return false;
    for (size_t i = name.size() - kSuffix + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Whether a name is one of the store's model files, "mN.edmm"; its number in `number`.
bool IsModelFileName(const std::string& name, uint32_t& number) {
    constexpr std::string_view kExtension = ".edmm";
    if (name.size() <= 1 + kExtension.size() || name[0] != 'm' ||
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return false;
    const std::string digits = name.substr(1, name.size() - 1 - kExtension.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = uint32_t(std::stoul(digits));
    return true;
}

// Removes what a crash of an earlier server left in the store: new files never renamed over their target, and
// model files that the catalog does not name (stored, then cut off by the crash before the catalog named them,
// or replaced before the old file could be removed). Only regular files of those names, in the store's folder
// and its schema folder, are touched; anything else stays. Answers how many files and bytes went.
void RemoveCrashLeftovers(const Database& db, size_t& files, uintmax_t& bytes) {
    std::set<uint32_t> named;
    for (const auto& repo : db.Repositories()) {
        for (const auto& m : repo->models)
            named.insert(m->fileNumber);
        for (const auto& p : repo->previous)
            named.insert(p.fileNumber);
    }
    const fs::path store(db.Path());
    for (const fs::path& folder : {store, store / "schemas"}) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            uint32_t number = 0;
            const bool leftover = IsReplacingFileName(name) ||
                                  (folder == store && IsModelFileName(name, number) && named.count(number) == 0);
            std::error_code fileEc;
            if (!leftover || !it->is_regular_file(fileEc) || it->is_symlink(fileEc))
                continue;
            const uintmax_t size = it->file_size(fileEc);
            if (fs::remove(it->path(), fileEc)) {
                ++files;
                bytes += fileEc ? 0 : size;
            }
        }
    }
}

// The answer to a request whose store failed (`error`: the errno of the failure, 0 when unknown). A full disk,
// or a file size limit, fails every store that follows: the log says so, with the cause and the room left there,
// where the person running the server looks (what was stored is named by its kind only: the log never holds
// a client's names).
std::string Unwritten(const Database* db, Message type, EdmiError code, const char* what, int error) {
    std::string cause = error != 0 ? std::strerror(error) : "unknown cause";
    struct statvfs room {};
    std::string left;
    if (db && ::statvfs(db->Path().c_str(), &room) == 0)
        left = "; " + std::to_string(uintmax_t(room.f_bavail) * uintmax_t(room.f_frsize)) + " bytes free there";
    std::fprintf(stderr, "edmserver: %s could not be written to the store in %s: %s%s\n", what,
                 db ? db->Path().c_str() : "?", cause.c_str(), left.c_str());
    return Refuse(type, code, std::string(what) + " could not be written: " + cause);
}

} // namespace

EdmiError ModelStore::Open(const fs::path& dataFolder, std::string& detail) {
    std::error_code ec;
    if (!fs::exists(dataFolder, ec)) {
        fs::create_directories(dataFolder, ec);
        if (!ec)
            fs::permissions(dataFolder, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (ec) {
            detail = "the data folder " + dataFolder.string() + " cannot be made: " + ec.message();
            return edmiE_IO;
        }
    }
    if (!fs::is_directory(dataFolder, ec)) {
        detail = "the data folder " + dataFolder.string() + " is not a folder";
        return edmiE_IO;
    }
    if (!MakeOwnerOnly(dataFolder, detail, true)) {
        detail = "the data folder cannot be used: " + detail;
        return edmiE_IO;
    }
    // The lock comes before anything in the folder is touched: two servers on one folder would overwrite each
    // other's models and catalog. flock ends with the process, so a crashed server leaves no stale lock.
    const fs::path lockPath = dataFolder / kLockFileName;
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (lockFd_ < 0) {
        detail = "the lock file " + lockPath.string() + " cannot be opened: " + std::strerror(errno);
        return edmiE_IO;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            detail = "the data folder " + dataFolder.string() + " is in use by another server (process " +
                     std::to_string(LockHolder(lockFd_)) + ")";
        else
            detail = "the lock file " + lockPath.string() + " cannot be locked: " + std::strerror(error);
        ::close(lockFd_);
        lockFd_ = -1;
        return edmiE_IO;
    }
    const std::string pid = std::to_string(long(::getpid())) + "\n";
    if (::ftruncate(lockFd_, 0) != 0 || ::pwrite(lockFd_, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
        detail = "the lock file " + lockPath.string() + " cannot be written: " + std::strerror(errno);
        Close();
        return edmiE_IO;
    }
    if (!MakeTreeOwnerOnly(dataFolder, detail)) {
        detail = "the data folder cannot be used: " + detail;
        Close();
        return edmiE_IO;
    }
    const std::string path = (dataFolder / kStoreFolder).string();
    int32_t version = 0, format = 0;
    if (Database::ReadVersion(path, version, format) == edmiE_NOT_FOUND) {
        if (EdmiError e = Database::Create(path, kStoreName, kStorePassword)) {
            detail = "the store in " + path + " cannot be made";
            Close();
            return e;
        }
    }
    if (EdmiError e = Database::Open(path, kStoreName, kStorePassword)) {
        detail = "the store in " + path + " cannot be opened (damaged, or of another version)";
        Close();
        return e;
    }
    db_ = Database::Current();
    size_t files = 0;
    uintmax_t bytes = 0;
    RemoveCrashLeftovers(*db_, files, bytes);
    if (files > 0)
        std::fprintf(stderr, "edmserver: %zu file(s) left by an earlier crash removed from %s (%ju bytes)\n", files,
                     path.c_str(), bytes);
    return edmiOK;
}

void ModelStore::Close() {
    if (db_)
        db_->Close(kStorePassword);
    db_ = nullptr;
    if (lockFd_ >= 0)
        ::close(lockFd_); // lets the folder go
    lockFd_ = -1;
}

Repository* ModelStore::FindRepository(std::string_view name) const {
    for (const auto& r : db_->Repositories())
        if (!r->builtin && NamesEqual(r->name, name))
            return r.get();
    return nullptr;
}

ModelSlot* ModelStore::FindModel(Repository& repo, std::string_view name) {
    for (auto& m : repo.models)
        if (NamesEqual(m->name, name))
            return m.get();
    return nullptr;
}

std::string ModelStore::Handle(std::string_view request) {
    if (request.empty())
        return Refuse(Message::Hello, edmiE_BAD_PARAMETER, "empty request");
    const Message type = Message(uint8_t(request[0]));
    if (!db_)
        return Refuse(type, edmiE_IO, "the server's store is not open");
    switch (type) {
    case Message::ListRepositories:
        return ListRepositories(request.substr(1));
    case Message::ListModels:
        return ListModels(request.substr(1));
    case Message::CreateRepository:
        return CreateRepository(request.substr(1));
    case Message::PutModel:
        return PutModel(request.substr(1));
    case Message::GetModel:
        return GetModel(request.substr(1));
    default:
        return Refuse(type, edmiE_NOT_SUPPORTED, "unknown request");
    }
}

std::string ModelStore::ListRepositories(std::string_view request) {
    constexpr Message kType = Message::ListRepositories;
    ByteReader r(request.data(), request.size());
    std::string_view queryText = r.Str();
    if (!r.ok() || r.Remaining() != 0)
        return Refuse(kType, edmiE_BAD_PARAMETER, "malformed request");
    Query query;
    std::string detail;
    if (EdmiError e = Query::Parse(queryText, {"NAME"}, query, detail))
        return Refuse(kType, e, "repository " + detail);
    std::vector<std::string> names;
    for (const auto& repo : db_->Repositories())
        if (!repo->builtin && query.Matches([&](std::string_view) { return std::string_view(repo->name); }))
            names.push_back(repo->name);
    return EncodeAnswer(kType, edmiOK, {}, Names(names));
}

std::string ModelStore::ListModels(std::string_view request) {
    constexpr Message kType = Message::ListModels;
    ByteReader r(request.data(), request.size());
    std::string_view repoText = r.Str();
    std::string_view modelText = r.Str();
    if (!r.ok() || r.Remaining() != 0)
        return Refuse(kType, edmiE_BAD_PARAMETER, "malformed request");
    Query repoQuery, modelQuery;
    std::string detail;
    if (EdmiError e = Query::Parse(repoText, {"NAME"}, repoQuery, detail))
        return Refuse(kType, e, "repository " + detail);
    if (EdmiError e = Query::Parse(modelText, {"NAME", "MODEL"}, modelQuery, detail))
        return Refuse(kType, e, "model " + detail);
    std::vector<std::string> names;
    for (const auto& repo : db_->Repositories()) {
        if (repo->builtin || !repoQuery.Matches([&](std::string_view) { return std::string_view(repo->name); }))
            continue;
        for (const auto& m : repo->models) {
            bool match = modelQuery.Matches([&](std::string_view attribute) {
                return std::string_view(attribute == "MODEL" ? m->name : m->schemaName);
            });
            if (match)
                names.push_back(repo->name + "." + m->name);
        }
    }
    return EncodeAnswer(kType, edmiOK, {}, Names(names));
}

std::string ModelStore::CreateRepository(std::string_view request) {
    constexpr Message kType = Message::CreateRepository;
    ByteReader r(request.data(), request.size());
    std::string_view name = r.Str();
    if (!r.ok() || r.Remaining() != 0)
        return Refuse(kType, edmiE_BAD_PARAMETER, "malformed request");
    if (!IsValidName(name))
        return Refuse(kType, edmiE_BAD_PARAMETER, "a repository name is 1 to 127 letters, digits, '_' or '-'");
    if (Repository* existing = FindRepository(name))
        return Refuse(kType, edmiE_ALREADY_EXISTS, "the repository " + Quote(existing->name) + " exists");
    Repository* repo = nullptr;
    errno = 0;
    if (EdmiError e = db_->CreateRepository(std::string(name), repo))
        return Unwritten(db_, kType, e, "a repository", errno);
    return EncodeAnswer(kType, edmiOK, {});
}

std::string ModelStore::PutModel(std::string_view request) {
    constexpr Message kType = Message::PutModel;
    ByteReader r(request.data(), request.size());
    std::string_view repoName = r.Str();
    std::string_view modelName = r.Str();
    std::string_view schemaName = r.Str();
    std::string_view schemaText = r.Str();
    std::string_view modelView = r.Str();
    if (!r.ok() || r.Remaining() != 0)
        return Refuse(kType, edmiE_BAD_PARAMETER, "malformed request");
    if (!IsValidName(repoName) || !IsValidName(modelName))
        return Refuse(kType, edmiE_BAD_PARAMETER, "a repository or model name is 1 to 127 letters, digits, '_' or '-'");
    if (!IsValidName(schemaName))
        return Refuse(kType, edmiE_BAD_PARAMETER, "malformed schema name");
    Repository* repo = FindRepository(repoName);
    if (!repo)
        return Refuse(kType, edmiE_NOT_FOUND, "no repository " + Quote(repoName));

    // The schema: the store's own when it has one of that name, else the client's text compiled and kept.
    DatabaseSchemas& dbs = DatabaseSchemas::Instance();
    const SchemaDef* schema = dbs.Find(schemaName);
    if (!schema) {
        CompileResult compiled = SchemaRegistry::Instance().CompileText(schemaText);
        if (compiled.ok())
            for (const SchemaDef* s : compiled.schemas)
                if (NamesEqual(s->name, schemaName))
                    schema = s;
        if (!schema)
            return Refuse(kType, edmiE_SCHEMA, "the schema " + Quote(schemaName) + " does not compile");
        errno = 0;
        if (EdmiError e = dbs.Add({schema}))
            return Unwritten(db_, kType, e, "a schema", errno);
    }

    // The model is checked whole before anything of the store changes; the store then writes it to a new
    // file and switches its catalog over, so the model it replaces stays whole until the new one is.
    const std::string bytes(modelView);
    ModelSlot* slot = FindModel(*repo, modelName);
    Model model(0, slot ? slot->name : std::string(modelName), repo, *schema);
    if (EdmiError e = ModelFile::Decode(bytes, model))
        return Refuse(kType, e == edmiE_SCHEMA ? e : edmiE_CORRUPT, "the model failed its checks");
    if (slot && slot->model)
        if (EdmiError e = db_->CloseModel(*slot))
            return Refuse(kType, e, "the stored model could not be closed");
    errno = 0;
    if (EdmiError e = db_->ReplaceModel(*repo, slot, slot ? slot->name : std::string(modelName), schema->name, model))
        return Unwritten(db_, kType, e, "a model", errno);
    return EncodeAnswer(kType, edmiOK, {});
}

std::string ModelStore::GetModel(std::string_view request) {
    constexpr Message kType = Message::GetModel;
    ByteReader r(request.data(), request.size());
    std::string_view repoName = r.Str();
    std::string_view modelName = r.Str();
    if (!r.ok() || r.Remaining() != 0)
        return Refuse(kType, edmiE_BAD_PARAMETER, "malformed request");
    if (!IsValidName(repoName) || !IsValidName(modelName))
        return Refuse(kType, edmiE_BAD_PARAMETER, "a repository or model name is 1 to 127 letters, digits, '_' or '-'");
    Repository* repo = FindRepository(repoName);
    ModelSlot* slot = repo ? FindModel(*repo, modelName) : nullptr;
    if (!slot)
        return Refuse(kType, edmiE_NOT_FOUND, "no model " + Quote(modelName) + " in repository " + Quote(repoName));
    const SchemaDef* schema = DatabaseSchemas::Instance().Find(slot->schemaName);
    if (!schema)
        return Refuse(kType, edmiE_SCHEMA, "the model's schema is missing from the store");
    const bool wasOpen = slot->model != nullptr;
    if (!wasOpen)
        if (EdmiError e = db_->OpenModel(*slot, true))
            return Refuse(kType, e, "the stored model cannot be read");
    ByteWriter w;
    w.Str(schema->name);
    w.Str(schema->source);
    w.Str(ModelFile::Encode(*slot->model));
    if (!wasOpen)
        db_->CloseModel(*slot);
    if (w.Size() + 64 > kMaxFrame)
        return Refuse(kType, edmiE_NOT_SUPPORTED, "the model is larger than a transfer may be");
    return EncodeAnswer(kType, edmiOK, {}, w.Buffer());
}

} // namespace edmserver
