// The data access's folders: the host's special locations with the maker folder, unless chosen for a test.
#include "edm/EdmFolders.h"

#include "hostlayer/HostLayer.h"

#include <cstdint>
#include <system_error>

namespace {

std::optional<std::filesystem::path>& ChosenDataFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::optional<std::filesystem::path>& ChosenPreferencesFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

constexpr int32_t kAddOnDataLocation = 5;   // the host's special location of add-on data
constexpr int32_t kPreferencesLocation = 7; // ... and of preferences
constexpr int32_t kPathBuffer = 1024;

// A host special location with the maker folder appended; empty when the host has none.
std::filesystem::path MakerFolderIn(int32_t location) {
    char buffer[kPathBuffer];
    if (!HostGetSpecialLocationPath(location, buffer, sizeof(buffer)) || !buffer[0])
        return {};
    return std::filesystem::path(buffer) / kMakerFolderName;
}

} // namespace

std::filesystem::path EdmAddOnDataFolder() {
    if (ChosenDataFolder())
        return *ChosenDataFolder();
    return MakerFolderIn(kAddOnDataLocation);
}

std::filesystem::path EdmPreferencesFolder() {
    if (ChosenPreferencesFolder())
        return *ChosenPreferencesFolder();
    return MakerFolderIn(kPreferencesLocation);
}

void SetEdmAddOnDataFolder(std::optional<std::filesystem::path> folder) { ChosenDataFolder() = std::move(folder); }

void SetEdmPreferencesFolder(std::optional<std::filesystem::path> folder) {
    ChosenPreferencesFolder() = std::move(folder);
}

bool EdmFolderExists(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool EdmCreateFolder(const std::filesystem::path& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return EdmFolderExists(path);
}
