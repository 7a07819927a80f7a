// New files that replace their targets only when complete, created exclusively under unpredictable names.
#include "core/ReplacingFile.h"

#include "core/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace edmkit {

namespace {

ReplaceFaultHook g_faultHook = nullptr;

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool SyncDescriptor(int fd) {
    // A signal can interrupt fsync before it is done, so only other errors count as failure.
    while (::fsync(fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

} // namespace

void SetReplaceFaultHook(ReplaceFaultHook hook) { g_faultHook = hook; }

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = SyncDescriptor(fd);
    // Kept across the close, which may set errno itself.
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

int ReplacingFile::Create(const std::string& target, Durability durability) {
    // Lets one object serve several files in turn: one not yet committed is removed before its
    // name is overwritten.
    Discard();
    target_ = target;
    durability_ = durability;
    mode_t mode;
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            NoteIoFailure(target_, errno);
            return -1;
        }
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a umask of 022 this gives 0644.
        mode = mode_t(0666) & ~mask;
    }
    const size_t slash = target_.rfind('/');
    // The new file goes in the target's own folder, because rename can't move a file between file
    // systems: "a/b.stp" is written as "a/.b.stp.XXXXXX".
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable, null-terminated copy;
    // `temporary_` is then taken from it.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        NoteIoFailure(target_, errno);
        return -1;
    }
    temporary_ = buffer.data();
    fd_ = fd;
    // mkostemp creates the file with mode 0600; fchmod sets the wanted mode without applying the
    // umask again.
    if (::fchmod(fd_, mode) != 0) {
        // Saved first, as the close and unlink in Discard may change errno.
        const int error = errno;
        Discard();
        NoteIoFailure(target_, error);
        errno = error;
        return -1;
    }
    return fd_;
}

bool ReplacingFile::Write(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller.
            if (n == 0)
                errno = EIO;
            NoteIoFailure(target_, errno);
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

int ReplacingFile::Release() {
    const int fd = fd_;
    // Neither Commit nor Discard closes the descriptor after this, but `temporary_` stays, so both
    // can still rename or remove the file.
    fd_ = -1;
    return fd;
}

bool ReplacingFile::Commit() {
    // Nothing was created, or it was already committed or discarded.
    if (temporary_.empty()) {
        errno = EBADF;
        return false;
    }
    if (fd_ >= 0) {
        const int fd = fd_;
        // Cleared before the close, so that Discard on the failure path doesn't close the same
        // number twice.
        fd_ = -1;
        const bool synced = durability_ == Durability::Plain || SyncDescriptor(fd);
        // The close comes first in the test, so the descriptor is closed even when the sync
        // failed.
        if (::close(fd) != 0 || !synced) {
            const int error = errno;
            Discard();
            NoteIoFailure(target_, error);
            errno = error;
            return false;
        }
    }
    if (g_faultHook)
        g_faultHook(target_);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Discard();
        NoteIoFailure(target_, error);
        errno = error;
        return false;
    }
    // The temporary name is gone after the rename; clearing it keeps the destructor from trying to
    // unlink it.
    temporary_.clear();
    // Without the folder on disk the rename may be lost with the power, while the caller already answered.
    return durability_ == Durability::Plain || SyncFolder(FolderOf(target_));
}

// Resets what it releases, so a second call, such as the destructor's after a failed Commit, does
// nothing.
void ReplacingFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size, Durability durability) {
    ReplacingFile file;
    // Stops at the first step that fails; the destructor of `file` then removes an unfinished new
    // file.
    return file.Create(path, durability) >= 0 && file.Write(data, size) && file.Commit();
}

} // namespace edmkit
