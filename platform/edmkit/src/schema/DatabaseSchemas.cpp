// The schemas of the open database, kept as EXPRESS texts in the database folder.
#include "schema/DatabaseSchemas.h"

#include "core/Errors.h"
#include "core/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

namespace edmkit {
namespace {

// Keeps the list of schemas that belong to the open database folder, as pointers to objects the
// registry owns. Open compiles the stored texts through SchemaRegistry and publishes the list only
// once all of them have compiled. Add writes further texts to the folder and updates the same
// list, which Find and Schemas read while a database is open; otherwise those two ask the
// registry.
constexpr const char* kSchemaFolder = "schemas";
constexpr const char* kSchemaExtension = ".exp";

} // namespace

DatabaseSchemas& DatabaseSchemas::Instance() {
    // Never deleted, so the reference stays usable while static objects are destroyed at exit.
    static DatabaseSchemas* instance = new DatabaseSchemas;
    return *instance;
}

EdmiError DatabaseSchemas::Open(const std::filesystem::path& databaseFolder) {
    // Closing first means that each early return below leaves no database open, even if one was
    // open before.
    Close();
    namespace fs = std::filesystem;
    std::vector<const SchemaDef*> found;
    SchemaRegistry& registry = SchemaRegistry::Instance();
    found.push_back(&registry.HeaderSchema());
    found.push_back(&registry.SystemSchema());
    std::error_code ec;
    fs::path dir = databaseFolder / kSchemaFolder;
    if (fs::exists(dir, ec)) {
        std::vector<fs::path> files;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == kSchemaExtension)
                files.push_back(it->path());
        // The error_code overloads end the loop on a failure instead of throwing, so this test
        // tells a broken listing from a finished one.
        if (ec)
            return edmiE_IO;
        std::sort(files.begin(), files.end()); // the same order on every open
        for (const fs::path& file : files) {
            CompileResult r = registry.CompileFile(file);
            if (!r.ok())
                return r.error.line == 0 ? edmiE_IO : edmiE_SCHEMA;
            // A text declaring schemas A and B is stored whole as both A.exp and B.exp. Compiling
            // A.exp lists both; B.exp then gives the same two pointers from the registry, and the
            // search skips them.
            for (const SchemaDef* s : r.schemas)
                if (std::find(found.begin(), found.end(), s) == found.end())
                    found.push_back(s);
        }
    }
    folder_ = databaseFolder;
    schemas_ = std::move(found);
    open_ = true;
    return edmiOK;
}

void DatabaseSchemas::Close() {
    open_ = false;
    folder_.clear();
    schemas_.clear();
}

EdmiError DatabaseSchemas::Add(const std::vector<const SchemaDef*>& schemas) {
    if (!open_)
        return edmiE_NOT_OPEN;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = folder_ / kSchemaFolder;
    const bool made = !fs::exists(dir, ec) && fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        // If a plain file occupies the folder's name, exists is true, creation is skipped and ec
        // stays clear, so ENOTDIR supplies the reason.
        NoteIoFailure(dir.string(), ec ? ec.value() : ENOTDIR);
        return edmiE_IO;
    }
    // A model stored next may name this schema: the new folder must reach the disk before the catalog does.
    if (made && !SyncFolder(folder_.string()))
        return edmiE_IO;
    for (const SchemaDef* s : schemas) {
        if (s == &SchemaRegistry::Instance().HeaderSchema() || s == &SchemaRegistry::Instance().SystemSchema())
            continue;
        const fs::path target = dir / (s->upperName + kSchemaExtension);
        // The list changes only after the write succeeds. A failure here returns at once, leaving
        // schemas handled earlier in the loop both stored and listed.
        if (!WriteFileReplacing(target.string(), s->source.data(), s->source.size(), Durability::Synced))
            return edmiE_IO;
        // A schema of the same name replaces the earlier one in this database.
        auto same = std::find_if(schemas_.begin(), schemas_.end(),
                                 [&](const SchemaDef* d) { return d->upperName == s->upperName; });
        if (same != schemas_.end())
            *same = s;
        else
            schemas_.push_back(s);
    }
    return edmiOK;
}

const SchemaDef* DatabaseSchemas::Find(std::string_view schemaName) const {
    if (!open_) {
        // The built-in names go through accessors that compile on first use; a plain registry
        // lookup would miss them before that.
        SchemaRegistry& registry = SchemaRegistry::Instance();
        if (NamesEqual(schemaName, kHeaderSchemaName))
            return &registry.HeaderSchema();
        if (NamesEqual(schemaName, kSystemSchemaName))
            return &registry.SystemSchema();
        return registry.Find(schemaName);
    }
    for (const SchemaDef* s : schemas_)
        if (NamesEqual(s->name, schemaName))
            return s;
    return nullptr;
}

std::vector<const SchemaDef*> DatabaseSchemas::Schemas() const {
    if (open_)
        return schemas_;
    return SchemaRegistry::Instance().Schemas();
}

} // namespace edmkit
