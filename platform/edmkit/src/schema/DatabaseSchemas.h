// The schemas of the open database. A database keeps the EXPRESS text of each schema compiled into it
// (<database folder>/schemas/<SCHEMA NAME>.exp) and compiles those texts again when it is opened; since
// the registry answers a known text with the known schema, ids stay the same across closes and re-opens.
//
// The database layer calls Open when it opens a database folder and Close when it closes it;
// edmiCompileFile adds to the open database. One database is open at a time.
#pragma once

#include "schema/Schema.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace edmkit {

class DatabaseSchemas {
public:
    static DatabaseSchemas& Instance();

    // Compiles every schema stored in the database folder. edmiE_SCHEMA when a stored text no longer
    // compiles, edmiE_IO when the folder cannot be read; the database then counts as closed.
    EdmiError Open(const std::filesystem::path& databaseFolder);
    void Close();
    bool IsOpen() const { return open_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // Stores the text of compiled schemas in the open database (written to a new file, then renamed over
    // the old one, so a failed write keeps what was there). edmiE_NOT_OPEN without an open database.
    EdmiError Add(const std::vector<const SchemaDef*>& schemas);

    // A schema of the open database, or of the process when none is open. The header and system schemas
    // are in every database.
    const SchemaDef* Find(std::string_view schemaName) const;
    // The schemas of the open database (built-in ones first).
    std::vector<const SchemaDef*> Schemas() const;

private:
    bool open_ = false;
    std::filesystem::path folder_;
    std::vector<const SchemaDef*> schemas_;
};

} // namespace edmkit
