// Whole-file STEP reads from memory and from disk.
#include "step/StepFile.h"

#include "step/StepReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace edmkit::step {
namespace {

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22 // Linux 5.14; older kernels refuse it and the pages fault in one by one
#endif

// A read-only private mapping of a whole file.
class MappedFile {
public:
    ~MappedFile() {
        if (data_ && size_) ::munmap(data_, size_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool Open(const std::string& path, StepError& err) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            err.code = StepErrorCode::FileOpen;
            err.detail = path + ": " + (fd_ < 0 || errno ? std::strerror(errno) : "not a file");
            return false;
        }
        size_ = size_t(st.st_size);
        if (size_ == 0) return true;
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED) {
            err.code = StepErrorCode::FileOpen;
            err.detail = path + ": " + std::strerror(errno);
            size_ = 0;
            return false;
        }
        data_ = static_cast<char*>(p);
        ::madvise(data_, size_, MADV_SEQUENTIAL);
        Populate(0);
        return true;
    }
    // The reader is past `offset`: its pages leave memory (they come back from the file if an error needs
    // to count lines).
    void Release(uint64_t offset) {
        const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
        uint64_t end = offset / page * page;
        if (end > released_ + kReleaseStep) {
            ::madvise(data_ + released_, size_t(end - released_), MADV_DONTNEED);
            released_ = end;
        }
        Populate(offset);
    }
    const char* data() const { return data_ ? data_ : ""; }
    size_t size() const { return size_; }

private:
    // Maps the pages of the window ahead of `offset` in one call, rather than one page fault at a time.
    void Populate(uint64_t offset) {
        if (offset + kPopulateWindow / 2 < populated_ || populated_ >= size_) return;
        const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
        const uint64_t from = std::max(populated_, offset / page * page);
        const uint64_t to = std::min<uint64_t>(size_, offset + kPopulateWindow);
        if (to > from) ::madvise(data_ + from, size_t(to - from), MADV_POPULATE_READ);
        populated_ = to;
    }

    static constexpr uint64_t kReleaseStep = 2u << 20;    // pages behind the reader leave memory in steps of this
    static constexpr uint64_t kPopulateWindow = 8u << 20; // pages ahead of it are mapped in windows of this
    uint64_t populated_ = 0;
    int fd_ = -1;
    char* data_ = nullptr;
    size_t size_ = 0;
    uint64_t released_ = 0;
};

// Holds the first read of the process at the gate of kReadGateVariable, if one is named.
void PassReadGate() {
    static std::atomic<bool> passed{false};
    const char* gate = std::getenv(kReadGateVariable);
    if (!gate || !*gate || passed.exchange(true)) return;
    const int fd = ::open(gate, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char bytes[64];
    for (;;) {
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(fd);
}

} // namespace

bool ReadStepBuffer(const char* data, size_t size, Model& header, Model& model, StepError& err,
                    ReadReport* lenient) {
    StepReader reader(data, size);
    reader.SetLenient(lenient);
    if (!reader.ReadHeader(header, err)) {
        model.Clear();
        return false;
    }
    if (!reader.ReadData(model, err)) {
        header.Clear();
        return false;
    }
    return true;
}

bool ReadStepFile(const std::string& path, Model& header, const ModelChooser& choose, StepError& err,
                  StepReadStats* stats, ReadReport* lenient, const ReadProgress& progress) {
    PassReadGate();
    MappedFile file;
    if (!file.Open(path, err)) return false;
    StepReader reader(file.data(), file.size());
    reader.SetLenient(lenient);
    reader.SetReleaseHook([&file, &progress](uint64_t offset) {
        file.Release(offset);
        if (progress) progress(offset, file.size());
    });
    if (!reader.ReadHeader(header, err)) return false;
    Model* model = choose(reader.SchemaNames(), err);
    if (!model) {
        header.Clear();
        if (!err) {
            err.code = StepErrorCode::SchemaMismatch;
            err.detail = "no model for the file's schema";
        }
        return false;
    }
    if (!reader.ReadData(*model, err)) {
        header.Clear();
        return false;
    }
    if (stats) {
        stats->instances = reader.InstancesRead();
        stats->bytes = file.size();
    }
    return true;
}

} // namespace edmkit::step
