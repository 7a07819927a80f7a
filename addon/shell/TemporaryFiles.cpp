// The registered temporaries, their removal on a stop signal, and the removal of an earlier run's leftovers.
#include "shell/TemporaryFiles.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>

namespace shell {

namespace {

// Every signal whose default ends the process and that a program does not use for timing: a stop asked for, a
// quit, a pipe or terminal gone, a limit of CPU time or file size passed.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU, SIGXFSZ};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr size_t kRandomPartLength = 6; // the XXXXXX of mkstemps

// The table is read by the signal handler: fixed storage, a slot in use when its flag is set, the flag set only
// after the path is complete and cleared before the path is touched again.
struct Slot {
    volatile sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};
Slot gSlots[kMaxTemporaries];
struct sigaction gPrevious[kSignalCount];
// Whether the handler was put on the signal: one the process ignores (a run under nohup, a file-size limit the
// caller checks by its error) stays ignored, since the run goes on and still needs its temporaries.
bool gHandled[kSignalCount] = {};
bool gInstalled = false;

void RemoveRegistered() {
    for (Slot& slot : gSlots)
        if (slot.used)
            ::unlink(slot.path);
}

void OnStopSignal(int signal) {
    const int savedErrno = errno;
    RemoveRegistered();
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal)
            ::sigaction(signal, &gPrevious[i], nullptr);
    errno = savedErrno;
    // Delivered once this handler returns, to the handler that was there before (or the default: the end).
    ::raise(signal);
}

} // namespace

void InstallTemporaryCleanup() {
    if (gInstalled)
        return;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < kSignalCount; ++i) {
        gHandled[i] = ::sigaction(kSignals[i], nullptr, &gPrevious[i]) == 0 && gPrevious[i].sa_handler != SIG_IGN;
        if (gHandled[i])
            ::sigaction(kSignals[i], &action, nullptr);
    }
    gInstalled = true;
}

void UninstallTemporaryCleanup() {
    if (!gInstalled)
        return;
    for (size_t i = 0; i < kSignalCount; ++i)
        if (gHandled[i])
            ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
}

bool RegisterTemporary(const char* path) {
    if (!path || std::strlen(path) >= PATH_MAX)
        return false;
    for (Slot& slot : gSlots) {
        if (slot.used)
            continue;
        std::strcpy(slot.path, path);
        slot.used = 1;
        return true;
    }
    return false;
}

void ForgetTemporary(const char* path) {
    if (!path)
        return;
    for (Slot& slot : gSlots)
        if (slot.used && std::strcmp(slot.path, path) == 0)
            slot.used = 0;
}

bool ProcessIsAlive(long pid) {
    if (pid <= 0 || pid > long(INT_MAX))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

int RemoveLeftoverTemporaries(const std::filesystem::path& folder, std::string_view stem, std::string_view extension) {
    namespace fs = std::filesystem;
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= stem.size() + extension.size() + kRandomPartLength + 1 || name.rfind(stem, 0) != 0 ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        // stem, digits of the process id, '-', six characters, extension: nothing else is ours.
        const std::string middle = name.substr(stem.size(), name.size() - stem.size() - extension.size());
        const size_t dash = middle.size() - kRandomPartLength - 1;
        if (middle[dash] != '-' || dash == 0 || dash > 10)
            continue;
        bool digits = true;
        for (size_t i = 0; i < dash; ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(middle[i]));
        if (!digits)
            continue;
        const long pid = std::stol(middle.substr(0, dash));
        if (pid == long(::getpid()) || ProcessIsAlive(pid))
            continue;
        std::error_code removeError;
        const fs::file_status status = fs::symlink_status(it->path(), removeError);
        if (!removeError && (fs::is_regular_file(status) || fs::is_symlink(status)) &&
            fs::remove(it->path(), removeError))
            ++removed;
    }
    return removed;
}

} // namespace shell
