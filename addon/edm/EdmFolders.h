// Where the data access keeps its files: the add-on data folder (the local database lives in its "EDMDB") and
// the maker's preferences folder (the connection record "edmParam.dat"), with the folder checks it needs.
//
// The data folder is the host's special location 5 with the maker folder appended, the preferences folder the
// host's preferences location (7) with the same maker folder; tests may point both at temporary folders.
// Folder checks use the file system directly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

inline constexpr const char* kMakerFolderName = "Halvorsten";
inline constexpr const char* kEdmDatabaseFolderName = "EDMDB";

// The add-on data folder; empty when none can be determined. Not created here.
std::filesystem::path EdmAddOnDataFolder();
// The maker's preferences folder; empty when none can be determined. Not created here.
std::filesystem::path EdmPreferencesFolder();
// Tests and the host program choose the folders; nullopt gives back the default.
void SetEdmAddOnDataFolder(std::optional<std::filesystem::path> folder);
void SetEdmPreferencesFolder(std::optional<std::filesystem::path> folder);

// True when a folder exists at the path.
bool EdmFolderExists(const std::filesystem::path& path);
// Creates the folder (and missing parents); true when it exists afterwards.
bool EdmCreateFolder(const std::filesystem::path& path);

// Takes the add-on data folder's lock (the file ".edm-lock" in it), waiting while another run holds it: the local
// database is created and used by one run at a time. Held until the database is closed (EdmUnlockDataFolder);
// taking it again while held does nothing. A lock that another process keeps longer than kLockWaitSeconds (a
// process that took it and runs on without closing its database) is waited for no longer: the run goes on
// without it. False with the reason (the folder named) when the lock file cannot be made.
bool EdmLockDataFolder(const std::filesystem::path& folder, std::string& error);
// Gives the lock back (called when the local database is closed); nothing when it is not held.
void EdmUnlockDataFolder();
