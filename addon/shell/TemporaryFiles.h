// The add-on's temporary files that a stopped process must not leave behind: removed by a handler of the
// catchable stop signals, and their leftovers of a process that died uncaught removed by a later run.
#pragma once

#include <filesystem>
#include <string_view>

namespace shell {

// At most this many temporaries are registered at once (one file read needs one).
inline constexpr int kMaxTemporaries = 8;

// Installs the handler of SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU and SIGXFSZ (once; not on one the
// process ignores): it removes the registered temporaries with async-signal-safe calls, puts back the handler
// that was there before and raises the signal again, so the host program's own handling and the default end
// follow. Called at load; UninstallTemporaryCleanup at unload puts
// the earlier handlers back, since the handler's code goes with the library.
void InstallTemporaryCleanup();
void UninstallTemporaryCleanup();

// A temporary the handler removes until it is forgotten; false when the table is full or the path too long
// (the file is then only removed by its owner or a later run). Forget it once it has been removed or renamed.
bool RegisterTemporary(const char* path);
void ForgetTemporary(const char* path);

// Removes from `folder` the files named stem + PID + "-" + six characters + extension whose process PID is
// gone: copies of an earlier run that was killed. Names of any other form, and files of a live process (this
// one among them), are left alone. Answers how many were removed.
int RemoveLeftoverTemporaries(const std::filesystem::path& folder, std::string_view stem, std::string_view extension);

// Whether a process of that id runs (or may run: one of another user counts as running).
bool ProcessIsAlive(long pid);

} // namespace shell
