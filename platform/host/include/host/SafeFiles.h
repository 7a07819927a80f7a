// Reading and replacing the host's own files (projects, library parts, preferences) without trusting the
// paths: only regular files of a bounded size are read, and a file is replaced through a private temporary
// file created beside it (never through a name someone could have planted), then renamed into place.
#pragma once

#include <cstddef>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

namespace host {

// Largest files the host reads whole (bytes).
inline constexpr size_t kMaxProjectFileBytes = size_t(1) << 30;  // a project file
inline constexpr size_t kMaxLibPartFileBytes = size_t(256) << 20; // one library-part file
inline constexpr size_t kMaxPreferencesBytes = size_t(16) << 20;  // the preference store

// Reads a whole regular file of at most maxBytes into text. Folders, FIFOs, devices, sockets and larger files
// are refused without reading; error is then "FILE: why".
bool ReadRegularFile(const std::filesystem::path& file, size_t maxBytes, std::string& text, std::string& error);

// Replaces file by bytes: they go into a new temporary file in the same folder (created exclusively, under
// an unpredictable name, never following a link), which is then renamed over file. A target that exists and
// is no regular file (a folder, a device, a FIFO) is refused and left alone. A new file gets the mode a new
// file gets (0666 less the umask), a replaced one keeps its mode. On failure error is "FILE: cannot be
// written (why)", errno holds the system's reason (0 for one of the host's own) and file is unchanged.
bool ReplaceFileContents(const std::filesystem::path& file, const std::string& bytes, std::string& error);

// The file being made that replaces `file` as ReplaceFileContents does, written a piece at a time by its owner:
// Open creates the new file beside the target (exclusively, under an unpredictable name), Write adds bytes,
// Commit renames it over the target. One that is never committed (or whose write failed) is removed and the
// target stays as it was. Each failure answers false with error "FILE: ...". Open first removes what killed runs
// left in the folder while they replaced a file there (named "." + NAME + "." + TemporaryTag()); a folder is
// looked through for such files once per run, at the first Open in it.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement() { Discard(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool Open(const std::filesystem::path& file, std::string& error);
    bool Write(const void* bytes, size_t size, std::string& error);
    bool Commit(std::string& error);
    void Discard();
    // The system's reason of the last failure (an errno value; 0 when none or one of the host's own).
    int LastError() const { return lastError_; }

private:
    bool Failed(int error, std::string& text);

    std::filesystem::path target_;
    std::string temporary_;
    int fd_ = -1;
    int lastError_ = 0;
};

// The temporaries of this process that a stop must not leave behind (files made beside the user's files, the
// staging folder of an export): a handler of SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU and SIGXFSZ (each
// one the process does not ignore) removes them with async-signal-safe calls, puts back the handler that was
// there before and raises the signal again. InstallStopCleanup is called once by
// the host program at start; Register answers false when the table is full (the owner still removes it).
void InstallStopCleanup();
bool RegisterTemporary(const std::filesystem::path& path, bool folder = false);
void ForgetTemporary(const std::filesystem::path& path);
// Holds those signals back while it lives: a temporary made and registered under it is never left
// by a stop that came between the two; a stop that came meanwhile is handled when it goes.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// The name part a temporary beside a user's file carries: the process id, then '-' and six characters, so that a
// later run can tell a killed run's leftover from a live process's file.
std::string TemporaryTag();
// Removes from `folder` the entries named prefix + PID + "-" + six characters whose process PID is gone: regular
// files, or with `folders` folders (and the regular files in them). Any other name, and those of a live process,
// stay. Answers how many were removed.
int RemoveLeftoverTemporaries(const std::filesystem::path& folder, const std::string& prefix, bool folders = false);

// The journal of the files a command makes in the home that a stop must take away with it (the library parts an
// import generates): a file named ".ifc2x2-made-" + TemporaryTag() in `folder`, listing each made file's absolute
// path, one a line. The stop handler of InstallStopCleanup removes the files it lists and then the journal. Open
// first acts on the journals of killed runs in that folder (the files they list below the folder go, then the
// journals) and answers false when no journal could be made (the run goes on without one); Journal adds a file
// (nothing without an open journal; a new file is named before it is made, so that a kill leaves none of its files
// unnamed); Close removes the journal alone (the files stay, or their owner removed them).
bool OpenMadeFilesJournal(const std::filesystem::path& folder);
void JournalMadeFile(const std::filesystem::path& file);
void CloseMadeFilesJournal();

// Takes the bytes of the file being made, one piece at a time.
using FileSink = std::function<void(const std::string& bytes)>;
// Replaces file as ReplaceFileContents does, with the bytes that `produce` hands to its sink piece by piece, so
// that a large file never needs to be held whole. An exception thrown by `produce` (its text becomes the
// reason) or a failed write leaves file unchanged; after a failed write errno holds its reason.
bool ReplaceFileStreamed(const std::filesystem::path& file, const std::function<void(const FileSink&)>& produce,
                         std::string& error);

} // namespace host
