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

bool ReplaceFileStreamed(const fs::path& file, const std::function<void(const FileSink&)>& produce,
                         std::string& error) {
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
    Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return fail(Why(errno));
    const std::string temp(name.data());
    auto discard = [&](int e) {
        ::unlink(temp.c_str());
        return fail(Why(e));
    };
    if (::fchmod(fd.Get(), mode) != 0)
        return discard(errno);
    const FileSink sink = [&fd](const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw WriteFailure{errno};
            }
            done += size_t(n);
        }
    };
    try {
        produce(sink);
    } catch (const WriteFailure& failure) {
        return discard(failure.error);
    } catch (const std::exception& e) {
        ::unlink(temp.c_str());
        return fail(e.what());
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    if (!fd.Close())
        return discard(errno);
    if (::rename(temp.c_str(), file.c_str()) != 0)
        return discard(errno);
    return true;
}

bool ReplaceFileContents(const fs::path& file, const std::string& bytes, std::string& error) {
    return ReplaceFileStreamed(file, [&bytes](const FileSink& sink) { sink(bytes); }, error);
}

} // namespace host
