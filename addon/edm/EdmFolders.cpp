// The data access's folders: the host's special locations with the maker folder, unless chosen for a test.
#include "edm/EdmFolders.h"

#include "hostlayer/HostLayer.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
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

constexpr const char* kLockFileName = ".edm-lock";

// The lock file held open while this run holds the data folder's lock; -1 when none.
int& HeldLock() {
    static int descriptor = -1;
    return descriptor;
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

bool EdmLockDataFolder(const std::filesystem::path& folder, std::string& error) {
    if (HeldLock() >= 0)
        return true;
    if (!EdmCreateFolder(folder)) {
        error = "the add-on data folder " + folder.string() + " cannot be made; make its home writable";
        return false;
    }
    const std::filesystem::path file = folder / kLockFileName;
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        error = "the add-on data folder " + folder.string() + " cannot be used (" + std::strerror(errno) +
                "); make it writable";
        return false;
    }
    // Polled rather than waited for without end: a process that holds the lock and waits for a run it started
    // itself (a test driving the command line beside an add-on of its own) must not stop both for good.
    constexpr int kLockWaitSeconds = 60;
    constexpr int kLockPollsPerSecond = 20;
    for (int poll = 0; poll < kLockWaitSeconds * kLockPollsPerSecond; ++poll) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            HeldLock() = descriptor;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = "the add-on data folder " + folder.string() + " cannot be locked (" + std::strerror(errno) + ")";
            ::close(descriptor);
            return false;
        }
        ::usleep(1000000 / kLockPollsPerSecond);
    }
    ::close(descriptor);
    return true;
}

void EdmUnlockDataFolder() {
    if (HeldLock() < 0)
        return;
    ::close(HeldLock());
    HeldLock() = -1;
}

