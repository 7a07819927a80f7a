// The host file system: special locations under a root folder, file locations and open files.
//
// The root is chosen by the host program ($IFC2X2_HOME or ~/.ifc2x2 for the command line, a temporary
// folder in tests); without a root no special location exists, so nothing touches a real home by accident.
#pragma once

#include "hostkit/HostApi.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

class FileSystem {
public:
    // Also points the credential store at the root, so that nothing of a host with a root lands in the
    // real user's folders.
    void SetRoot(const std::filesystem::path& root);
    const std::optional<std::filesystem::path>& Root() const { return root_; }
    // The program folder (special location 2).
    void SetApplicationFolder(const std::filesystem::path& folder) { application_ = folder; }

    // The folder of a special location (created when missing), or nullopt when the host has none.
    std::optional<std::filesystem::path> SpecialLocation(int32_t which) const;

    // The preference store's file, or nullopt without a root.
    std::optional<std::filesystem::path> PreferencesFile() const;

private:
    std::optional<std::filesystem::path> root_;
    std::optional<std::filesystem::path> application_;
};

// File location objects as the host hands them to add-ons (the add-on releases them with DisposeLocation).
hostkit::HostFileLocation* MakeLocation(const std::filesystem::path& path);
void DeleteLocation(hostkit::HostFileLocation* location);
// The path a location names (empty for null).
std::filesystem::path LocationPath(const hostkit::HostFileLocation* location);
void SetLocationPath(hostkit::HostFileLocation* location, const std::filesystem::path& path);

// The root the command line uses: $IFC2X2_HOME, else ~/.ifc2x2; nullopt when neither is known.
std::optional<std::filesystem::path> DefaultHostRoot();

} // namespace host
