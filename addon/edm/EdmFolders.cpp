// The data access's folders, until the host's file-system services are reachable through the guarded layer.
#include "edm/EdmFolders.h"

#include <cstdlib>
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

// The host program's root folder: $IFC2X2_HOME, else ~/.ifc2x2.
std::filesystem::path HostRoot() {
    if (const char* home = std::getenv("IFC2X2_HOME"); home && *home)
        return home;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".ifc2x2";
    return {};
}

} // namespace

std::filesystem::path EdmAddOnDataFolder() {
    if (ChosenDataFolder())
        return *ChosenDataFolder();
    std::filesystem::path root = HostRoot();
    return root.empty() ? root : root / "Data" / kMakerFolderName;
}

std::filesystem::path EdmPreferencesFolder() {
    if (ChosenPreferencesFolder())
        return *ChosenPreferencesFolder();
    std::filesystem::path root = HostRoot();
    return root.empty() ? root : root / "Preferences" / kMakerFolderName;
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
