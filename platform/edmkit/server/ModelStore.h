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
    // Opens the store in `dataFolder` (made, readable by the owner only, when missing). One store per process,
    // and one per data folder: the store holds the folder's lock file until it closes, and refuses a folder
    // that another server holds, naming that server's process. The folder and everything in it must belong
    // to this user and are made owner-only (folders 0700, files 0600); a folder of another user is refused.
    EdmiError Open(const std::filesystem::path& dataFolder, std::string& detail);
    // Saves and closes the database, and lets the folder go.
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
    int lockFd_ = -1; // the data folder's lock file, locked while the store is open
};

// The name of the lock file in the data folder; it holds the process id of the server that has the folder.
inline constexpr const char* kLockFileName = "edmserver.lock";

} // namespace edmserver
