// The server's repositories and models: a database of this data manager in the server's data folder, and
// the handling of one request against it.
//
// Names are matched without regard to case, and a name that differs from an existing one only in case
// is taken as that one, so listings and queries (which compare without regard to case) stay unambiguous.
// Repository and model names are kept in the database's catalog and never become paths; names outside
// the name rule of the protocol are refused all the same.
#pragma once

#include "edmkit/Types.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace edmkit {
class Database;
class Repository;
struct ModelSlot;
} // namespace edmkit

namespace edmserver {

class ModelStore {
public:
    // Opens the store in `dataFolder` (made, readable by the owner only, when missing). One store per process.
    EdmiError Open(const std::filesystem::path& dataFolder, std::string& detail);
    // Saves and closes the database.
    void Close();
    ~ModelStore() { Close(); }

    // The answer frame body to one request frame body.
    std::string Handle(std::string_view request);

private:
    std::string ListRepositories(std::string_view request);
    std::string ListModels(std::string_view request);
    std::string CreateRepository(std::string_view request);
    std::string PutModel(std::string_view request);
    std::string GetModel(std::string_view request);

    edmkit::Repository* FindRepository(std::string_view name) const;
    static edmkit::ModelSlot* FindModel(edmkit::Repository& repo, std::string_view name);

    edmkit::Database* db_ = nullptr;
};

} // namespace edmserver
