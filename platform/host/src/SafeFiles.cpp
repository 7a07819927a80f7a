// Bounded reading of regular files and replacement through private temporary files.
#include "host/SafeFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace host {

namespace fs = std::filesystem;

namespace {

std::string Why(int error) { return std::strerror(error); }

// What a file that is no regular file is, for the message that refuses it.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder, not a file";
    if (S_ISFIFO(mode))
        return "is a pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; false (errno kept) when the close reports a late write error.
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mode_t(0666) & ~mask;
}

} // namespace

bool ReadRegularFile(const fs::path& file, size_t maxBytes, std::string& text, std::string& error) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check below refuses it anyway.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        int e = errno;
        error = file.string() + (e == ENOENT ? ": no such file" : ": cannot be opened (" + Why(e) + ")");
        return false;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        error = file.string() + ": cannot be read (" + Why(errno) + ")";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = file.string() + ": " + KindOf(st.st_mode);
        return false;
    }
    if (uint64_t(st.st_size) > uint64_t(maxBytes)) {
        error = file.string() + ": larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::string bytes;
    bytes.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = file.string() + ": cannot be read (" + Why(errno) + ")";
            return false;
        }
        if (n == 0)
            break;
        // A file that grows while it is read is still held to the limit.
        if (bytes.size() + size_t(n) > maxBytes) {
            error = file.string() + ": larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        bytes.append(buffer, size_t(n));
    }
    text = std::move(bytes);
    return true;
}

namespace {

// A write to the file being made that failed, with its errno.
struct WriteFailure {
    int error;
};

} // namespace

namespace {

// The table the stop handler reads: fixed storage, a slot in use once its path is complete.
struct TemporarySlot {
    volatile sig_atomic_t used = 0;
    bool folder = false;
    char path[PATH_MAX] = {};
};
TemporarySlot gTemporaries[16];
// Every signal whose default ends the process and that a program does not use for timing: a stop asked for, a
// quit, a pipe or terminal gone, a limit of CPU time or file size passed.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU, SIGXFSZ};
constexpr size_t kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];
struct sigaction gPreviousStop[kStopSignalCount];

// The journal of the files this run made in the home (the parts of a library): a slot like a temporary's, with
// the descriptor the run appends to.
struct JournalSlot {
    volatile sig_atomic_t used = 0;
    int fd = -1;
    char path[PATH_MAX] = {};
};
JournalSlot gJournal;

// Unlinks each file a journal lists, one absolute path a line, read through a fixed buffer with calls a signal
// handler may make. A last line without its end (a write cut short) names nothing. With `under` (a folder's path
// without its last '/'), only files below that folder and named without a step up ("/../") go.
void RemoveJournaledFiles(const char* journal, const char* under = nullptr) {
    const int fd = ::open(journal, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    char buffer[4096];
    char line[PATH_MAX];
    size_t length = 0;
    bool tooLong = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                tooLong = tooLong || length + 1 >= sizeof line;
                if (!tooLong)
                    line[length++] = buffer[i];
                continue;
            }
            line[length] = '\0';
            const size_t folder = under ? std::strlen(under) : 0;
            const bool below = !under || (std::strncmp(line, under, folder) == 0 && line[folder] == '/' &&
                                          !std::strstr(line, "/../"));
            if (length > 0 && line[0] == '/' && !tooLong && below)
                ::unlink(line);
            length = 0;
            tooLong = false;
        }
    }
    ::close(fd);
}

void OnStop(int signal) {
    const int saved = errno;
    if (gJournal.used) {
        RemoveJournaledFiles(gJournal.path);
        ::unlink(gJournal.path);
    }
    // Files first: a staging folder empties before it goes.
    for (const TemporarySlot& slot : gTemporaries)
        if (slot.used && !slot.folder)
            ::unlink(slot.path);
    for (const TemporarySlot& slot : gTemporaries)
        if (slot.used && slot.folder)
            ::rmdir(slot.path);
    for (size_t i = 0; i < kStopSignalCount; ++i)
        if (kStopSignals[i] == signal)
            ::sigaction(signal, &gPreviousStop[i], nullptr);
    errno = saved;
    ::raise(signal); // delivered once this handler returns, to the handler before it or the default end
}

bool ProcessGone(long pid) {
    if (pid <= 0 || pid > long(INT_MAX) || pid == long(::getpid()))
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

void InstallStopCleanup() {
    static bool installed = false;
    if (installed)
        return;
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
        sigaddset(&action.sa_mask, signal);
    // A signal the process ignores stays ignored (a run under nohup, a file-size limit the writer checks by its
    // error): the run goes on and still needs its temporaries.
    for (size_t i = 0; i < kStopSignalCount; ++i)
        if (::sigaction(kStopSignals[i], nullptr, &gPreviousStop[i]) == 0 && gPreviousStop[i].sa_handler != SIG_IGN)
            ::sigaction(kStopSignals[i], &action, nullptr);
    installed = true;
}

StopSignalsHeld::StopSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kStopSignals)
        sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

bool RegisterTemporary(const fs::path& path, bool folder) {
    const std::string text = fs::absolute(path).string();
    if (text.size() >= PATH_MAX)
        return false;
    for (TemporarySlot& slot : gTemporaries) {
        if (slot.used)
            continue;
        std::memcpy(slot.path, text.c_str(), text.size() + 1);
        slot.folder = folder;
        slot.used = 1;
        return true;
    }
    return false;
}

void ForgetTemporary(const fs::path& path) {
    const std::string text = fs::absolute(path).string();
    for (TemporarySlot& slot : gTemporaries)
        if (slot.used && text == slot.path)
            slot.used = 0;
}

std::string TemporaryTag() { return std::to_string(::getpid()) + "-XXXXXX"; }

namespace {

constexpr size_t kTagRandomChars = 6; // the characters mkostemp puts after the process id and '-'

// The process id of a temporary's name part PID + "-" + six characters; -1 when the text has not that form.
long TaggedPid(std::string_view tagged) {
    if (tagged.size() < kTagRandomChars + 2 || tagged[tagged.size() - kTagRandomChars - 1] != '-')
        return -1;
    const std::string_view pid = tagged.substr(0, tagged.size() - kTagRandomChars - 1);
    const std::string_view random = tagged.substr(tagged.size() - kTagRandomChars);
    const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
    const auto letterOrDigit = [](unsigned char c) { return std::isalnum(c) != 0; }; // what mkostemp puts there
    if (pid.empty() || pid.size() > 10 || !std::all_of(pid.begin(), pid.end(), digit) ||
        !std::all_of(random.begin(), random.end(), letterOrDigit))
        return -1;
    return std::stol(std::string(pid));
}

// Removes a killed run's entry: a regular file, or with `folders` a folder holding regular files only.
int RemoveLeftover(const fs::path& entry, bool folders) {
    std::error_code status;
    const fs::file_status kind = fs::symlink_status(entry, status);
    if (status)
        return 0;
    if (fs::is_regular_file(kind))
        return fs::remove(entry, status) ? 1 : 0;
    if (!folders || !fs::is_directory(kind))
        return 0;
    // Only what an export stages there: regular files, no deeper folders.
    bool plain = true;
    for (fs::directory_iterator in(entry, status), last; !status && in != last; in.increment(status))
        plain = plain && fs::is_regular_file(in->symlink_status());
    if (status || !plain)
        return 0;
    for (fs::directory_iterator in(entry, status), last; !status && in != last; in.increment(status))
        fs::remove(in->path(), status);
    return fs::remove(entry, status) ? 1 : 0;
}

// The killed runs' files that were to replace files of a folder (named "." + NAME + "." + PID + "-" + six
// characters, whatever file NAME they were to replace), removed at the first file this run replaces in the
// folder: a run that saves many files into one folder (the parts of a library) reads it once, not once per
// file, and a run killed while saving one name leaves nothing for good when later runs save others there. A
// leftover that appears later waits for the next run.
class FolderLeftovers {
public:
    void RemoveFrom(const fs::path& folder) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            std::error_code ec;
            fs::path key = fs::absolute(folder, ec).lexically_normal();
            if (ec)
                key = folder;
            if (!swept_.insert(key.string()).second)
                return;
        }
        std::error_code ec;
        std::vector<fs::path> found;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() < 2 || name[0] != '.')
                continue;
            const size_t dot = name.rfind('.');
            if (dot == 0 || dot == 1)
                continue;
            const long pid = TaggedPid(std::string_view(name).substr(dot + 1));
            if (pid >= 0 && ProcessGone(pid))
                found.push_back(it->path());
        }
        for (const fs::path& entry : found)
            RemoveLeftover(entry, false);
    }

private:
    std::mutex lock_;
    std::unordered_set<std::string> swept_;
};

FolderLeftovers& Leftovers() {
    static FolderLeftovers leftovers;
    return leftovers;
}

} // namespace

namespace {

// Calls `remove` for each entry of `folder` named prefix + PID + "-" + six characters whose process is gone;
// answers the sum of what it answered.
int ForEachLeftover(const fs::path& folder, const std::string& prefix,
                    const std::function<int(const fs::path&)>& remove) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const long pid = TaggedPid(std::string_view(name).substr(prefix.size()));
        if (pid < 0 || !ProcessGone(pid))
            continue;
        removed += remove(it->path());
    }
    return removed;
}

constexpr const char* kJournalPrefix = ".ifc2x2-made-";

} // namespace

int RemoveLeftoverTemporaries(const fs::path& folder, const std::string& prefix, bool folders) {
    return ForEachLeftover(folder, prefix, [folders](const fs::path& entry) { return RemoveLeftover(entry, folders); });
}

bool OpenMadeFilesJournal(const fs::path& folder) {
    CloseMadeFilesJournal();
    std::error_code ec;
    const fs::path home = fs::absolute(folder, ec).lexically_normal();
    if (ec)
        return false;
    // A killed run's journal: the files it lists below the folder go, then the journal.
    const std::string below = (home / "").string();
    ForEachLeftover(home, kJournalPrefix, [&below](const fs::path& journal) {
        std::error_code status;
        if (!fs::is_regular_file(fs::symlink_status(journal, status)))
            return 0;
        RemoveJournaledFiles(journal.c_str(), below.substr(0, below.size() - 1).c_str());
        return fs::remove(journal, status) ? 1 : 0;
    });
    const std::string pattern = (home / (kJournalPrefix + TemporaryTag())).string();
    if (pattern.size() >= PATH_MAX)
        return false;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const StopSignalsHeld held;
    const int fd = ::mkostemp(name.data(), O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::memcpy(gJournal.path, name.data(), name.size());
    gJournal.fd = fd;
    gJournal.used = 1;
    return true;
}

void JournalMadeFile(const fs::path& file) {
    if (!gJournal.used)
        return;
    std::error_code ec;
    const std::string line = fs::absolute(file, ec).lexically_normal().string() + '\n';
    // A name with a line break in it would read as two names; such a file is only taken away by its owner.
    if (ec || line.find('\n') != line.size() - 1 || line.size() >= PATH_MAX)
        return;
    // One write with O_APPEND: the line goes in whole, or (the disk full) a piece that names no file joined to
    // the next line; the file it names is then taken away by its owner alone.
    while (::write(gJournal.fd, line.data(), line.size()) < 0 && errno == EINTR) {
    }
}

void CloseMadeFilesJournal() {
    if (!gJournal.used)
        return;
    // Gone before it is forgotten: a journal left behind would have the next run take away the files it lists.
    const StopSignalsHeld held;
    ::unlink(gJournal.path);
    gJournal.used = 0;
    ::close(gJournal.fd);
    gJournal.fd = -1;
}

bool FileReplacement::Open(const fs::path& file, std::string& error) {
    Discard();
    target_ = file;
    lastError_ = 0;
    auto fail = [&](const std::string& why) {
        error = file.string() + ": cannot be written (" + why + ")";
        return false;
    };
    if (file.filename().empty())
        return fail("no file name");
    mode_t mode = NewFileMode();
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = file.string() + ": " + KindOf(st.st_mode) + "; not replaced";
            return false;
        }
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        lastError_ = errno;
        return fail(Why(lastError_));
    }
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    // Killed runs' files beside this one go first; the process id in the name tells whose a file is.
    const std::string prefix = "." + file.filename().string() + ".";
    Leftovers().RemoveFrom(folder);
    std::string pattern = (folder / (prefix + TemporaryTag())).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    {
        const StopSignalsHeld held;
        // mkostemp creates the file with O_CREAT | O_EXCL: a link or file planted under the name makes it fail.
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            lastError_ = errno;
            return fail(Why(lastError_));
        }
        fd_ = fd;
        temporary_ = name.data();
        RegisterTemporary(temporary_);
    }
    if (::fchmod(fd_, mode) != 0) {
        lastError_ = errno;
        Discard();
        return fail(Why(lastError_));
    }
    return true;
}

bool FileReplacement::Write(const void* bytes, size_t size, std::string& error) {
    const auto* data = static_cast<const char*>(bytes);
    size_t done = 0;
    while (fd_ >= 0 && done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Failed(n < 0 ? errno : EIO, error);
        done += size_t(n);
    }
    if (fd_ < 0) {
        error = target_.string() + ": cannot be written (not open)";
        return false;
    }
    return true;
}

bool FileReplacement::Commit(std::string& error) {
    if (fd_ < 0) {
        error = target_.string() + ": cannot be written (not open)";
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    int e = ::close(fd) == 0 ? 0 : errno;
    if (!e && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        e = errno;
    if (!e)
        ForgetTemporary(temporary_);
    if (e)
        return Failed(e, error);
    temporary_.clear();
    return true;
}

bool FileReplacement::Failed(int error, std::string& text) {
    lastError_ = error;
    Discard();
    text = target_.string() + ": cannot be written (" + Why(error) + ")";
    return false;
}

void FileReplacement::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        ForgetTemporary(temporary_);
    }
    temporary_.clear();
}

namespace {

// Answers false with errno set to the replacement's reason: the cleanup after the failure may have changed it.
bool FailedWith(const FileReplacement& replacement) {
    errno = replacement.LastError();
    return false;
}

} // namespace

bool ReplaceFileStreamed(const fs::path& file, const std::function<void(const FileSink&)>& produce,
                         std::string& error) {
    FileReplacement replacement;
    if (!replacement.Open(file, error))
        return FailedWith(replacement);
    std::string writeError;
    const FileSink sink = [&](const std::string& bytes) {
        if (!replacement.Write(bytes.data(), bytes.size(), writeError))
            throw WriteFailure{0};
    };
    try {
        produce(sink);
    } catch (const WriteFailure&) {
        error = writeError;
        return FailedWith(replacement);
    } catch (const std::bad_alloc&) {
        replacement.Discard();
        error = file.string() + ": cannot be written (" + Why(ENOMEM) + ")";
        errno = ENOMEM;
        return false;
    } catch (const std::exception& e) {
        replacement.Discard();
        error = file.string() + ": cannot be written (" + e.what() + ")";
        errno = 0;
        return false;
    }
    return replacement.Commit(error) || FailedWith(replacement);
}

bool ReplaceFileContents(const fs::path& file, const std::string& bytes, std::string& error) {
    return ReplaceFileStreamed(file, [&bytes](const FileSink& sink) { sink(bytes); }, error);
}

} // namespace host
