// Requests of the model server against its database: listings, repositories, models in and out.
#include "ModelStore.h"

#include "model/Bytes.h"
#include "model/Database.h"
#include "model/ModelFile.h"
#include "remote/Protocol.h"
#include "remote/Query.h"
#include "schema/DatabaseSchemas.h"

#include <memory>
#include <system_error>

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
    const std::string path = (dataFolder / kStoreFolder).string();
    int32_t version = 0, format = 0;
    if (Database::ReadVersion(path, version, format) == edmiE_NOT_FOUND) {
        if (EdmiError e = Database::Create(path, kStoreName, kStorePassword)) {
            detail = "the store in " + path + " cannot be made";
            return e;
        }
    }
    if (EdmiError e = Database::Open(path, kStoreName, kStorePassword)) {
        detail = "the store in " + path + " cannot be opened (damaged, or of another version)";
        return e;
    }
    db_ = Database::Current();
    return edmiOK;
}

void ModelStore::Close() {
    if (db_)
        db_->Close(kStorePassword);
    db_ = nullptr;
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
    if (EdmiError e = db_->CreateRepository(std::string(name), repo))
        return Refuse(kType, e, "the repository could not be stored");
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
        if (EdmiError e = dbs.Add({schema}))
            return Refuse(kType, e, "the schema could not be stored");
    }

    // The model is checked whole before anything of the store changes; a model it replaces stays on disk
    // until the new one has been written (the database writes model files through a rename).
    const std::string bytes(modelView);
    ModelSlot* slot = FindModel(*repo, modelName);
    if (slot && !NamesEqual(slot->schemaName, schema->name)) {
        {
            Model probe(0, std::string(modelName), repo, *schema);
            if (EdmiError e = ModelFile::Decode(bytes, probe))
                return Refuse(kType, e == edmiE_SCHEMA ? e : edmiE_CORRUPT, "the model failed its checks");
        }
        if (EdmiError e = db_->DeleteModel(*slot))
            return Refuse(kType, e, "the model of another schema could not be replaced");
        slot = nullptr;
    }
    bool created = false;
    if (!slot) {
        if (EdmiError e = db_->CreateModel(*repo, std::string(modelName), schema->name, slot))
            return Refuse(kType, e, "the model could not be made");
        created = true;
    }
    if (slot->model)
        db_->CloseModel(*slot);
    auto model = std::make_unique<Model>(slot->id, slot->name, repo, *schema);
    if (EdmiError e = ModelFile::Decode(bytes, *model)) {
        model.reset();
        if (created)
            db_->DeleteModel(*slot);
        return Refuse(kType, e == edmiE_SCHEMA ? e : edmiE_CORRUPT, "the model failed its checks");
    }
    model->SetDirty(true);
    slot->model = std::move(model);
    slot->readOnly = false;
    if (EdmiError e = db_->CloseModel(*slot)) {
        slot->model.reset();
        if (created)
            db_->DeleteModel(*slot);
        return Refuse(kType, e, "the model could not be written");
    }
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
