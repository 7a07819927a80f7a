// Bounded reading of regular files and replacement through private temporary files.
#include "host/SafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
        error = file.string() + (e == ENOENT ? ": cannot be opened" : ": cannot be opened (" + Why(e) + ")");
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

bool FileReplacement::Open(const fs::path& file, std::string& error) {
    Discard();
    target_ = file;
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
        return fail(Why(errno));
    }
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp creates the file with O_CREAT | O_EXCL: a link or file planted under the name makes it fail.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(Why(errno));
    fd_ = fd;
    temporary_ = name.data();
    if (::fchmod(fd_, mode) != 0) {
        const int e = errno;
        Discard();
        return fail(Why(e));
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
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            Discard();
            error = target_.string() + ": cannot be written (" + Why(e) + ")";
            return false;
        }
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
    if (e) {
        Discard();
        error = target_.string() + ": cannot be written (" + Why(e) + ")";
        return false;
    }
    temporary_.clear();
    return true;
}

void FileReplacement::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool ReplaceFileStreamed(const fs::path& file, const std::function<void(const FileSink&)>& produce,
                         std::string& error) {
    FileReplacement replacement;
    if (!replacement.Open(file, error))
        return false;
    std::string writeError;
    const FileSink sink = [&](const std::string& bytes) {
        if (!replacement.Write(bytes.data(), bytes.size(), writeError))
            throw WriteFailure{0};
    };
    try {
        produce(sink);
    } catch (const WriteFailure&) {
        error = writeError;
        return false;
    } catch (const std::exception& e) {
        error = file.string() + ": cannot be written (" + e.what() + ")";
        return false;
    }
    return replacement.Commit(error);
}

bool ReplaceFileContents(const fs::path& file, const std::string& bytes, std::string& error) {
    return ReplaceFileStreamed(file, [&bytes](const FileSink& sink) { sink(bytes); }, error);
}

} // namespace host
