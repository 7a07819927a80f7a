// Whole-file STEP reads from memory and from disk.
#include "step/StepFile.h"

#include "step/StepParts.h"
#include "step/StepReader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace edmkit::step {
namespace {

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22 // Linux 5.14; older kernels refuse it and the pages fault in one by one
#endif

// The pages of a mapping that lie past the end of its file (the file was cut short while it was read) raise
// SIGBUS when touched, which would end the process. While a file is read its mapping is listed here; a bus
// error inside a listed mapping puts a page of zeros in the missing page's place and marks the mapping, so
// the reader goes on over zeros (which fail or end its parse) and the read is then refused as a file that
// changed. A bus error anywhere else goes to the handler that was there before.
struct MappingGuard {
    std::atomic<bool> taken{false};
    std::atomic<char*> begin{nullptr};
    std::atomic<size_t> size{0};
    std::atomic<bool> faulted{false};
};
constexpr size_t kGuardedMappings = 64; // reads at once that are guarded; further ones read unguarded
MappingGuard g_guards[kGuardedMappings];
struct sigaction g_previousBusHandler{};
uintptr_t g_pageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (MappingGuard& guard : g_guards) {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(guard.begin.load(std::memory_order_acquire));
        if (!begin || at < begin || at - begin >= guard.size.load(std::memory_order_acquire)) continue;
        void* page = reinterpret_cast<void*>(at & ~(g_pageSize - 1));
        if (::mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
        guard.faulted.store(true, std::memory_order_relaxed);
        return;
    }
    const struct sigaction& previous = g_previousBusHandler;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
        previous.sa_handler(signal);
    } else {
        // The fault comes back on return and takes the default action.
        ::signal(SIGBUS, SIG_DFL);
    }
}

// Lists a mapping for the bus error handler (installed on first use); null when every place is taken.
MappingGuard* GuardMapping(char* data, size_t size) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action{};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previousBusHandler);
    });
    for (MappingGuard& guard : g_guards) {
        if (guard.taken.exchange(true, std::memory_order_acquire)) continue;
        guard.faulted.store(false, std::memory_order_relaxed);
        guard.size.store(size, std::memory_order_release);
        guard.begin.store(data, std::memory_order_release);
        return &guard;
    }
    return nullptr;
}

void UnguardMapping(MappingGuard* guard) {
    if (!guard) return;
    guard->begin.store(nullptr, std::memory_order_release);
    guard->size.store(0, std::memory_order_release);
    guard->taken.store(false, std::memory_order_release);
}

// A read-only private mapping of a whole file.
class MappedFile {
public:
    ~MappedFile() {
        UnguardMapping(guard_);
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
        opened_ = st;
        if (size_ == 0) return true;
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED) {
            err.code = StepErrorCode::FileOpen;
            err.detail = path + ": " + std::strerror(errno);
            size_ = 0;
            return false;
        }
        data_ = static_cast<char*>(p);
        guard_ = GuardMapping(data_, size_);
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
    // The same for a reader of a part of the file, on any thread: its pages [from, to) leave memory, and
    // those of [from, to) are mapped in one call.
    void ReleaseRange(uint64_t from, uint64_t to) const {
        const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
        from = (from + page - 1) / page * page;
        to = to / page * page;
        if (to > from) ::madvise(data_ + from, size_t(to - from), MADV_DONTNEED);
    }
    void PopulateRange(uint64_t from, uint64_t to) const {
        const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
        from = from / page * page;
        to = std::min<uint64_t>(to, size_);
        if (to > from) ::madvise(data_ + from, size_t(to - from), MADV_POPULATE_READ);
    }
    const char* data() const { return data_ ? data_ : ""; }
    size_t size() const { return size_; }
    // Whether the file was cut short, grown or rewritten since it was opened (as far as the mapping's faults,
    // its size and its modification time tell).
    bool Changed() const {
        if (guard_ && guard_->faulted.load(std::memory_order_relaxed)) return true;
        struct stat st{};
        if (::fstat(fd_, &st) != 0) return true;
        return st.st_size != opened_.st_size || st.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
               st.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec;
    }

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
    struct stat opened_{};
    MappingGuard* guard_ = nullptr;
};

// Refuses a read whose file changed under it, whatever the reader made of the bytes it saw (a model it filled
// is emptied; one it failed on it has already left as it was).
bool RefuseIfChanged(const MappedFile& file, const std::string& path, bool read, Model& header, Model& model,
                     StepError& err) {
    if (!file.Changed()) return false;
    header.Clear();
    if (read) model.Clear();
    err = StepError{};
    err.code = StepErrorCode::FileChanged;
    err.detail = path;
    return true;
}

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
                  StepReadStats* stats, ReadReport* lenient, const ReadProgress& progress,
                  const PartedReadSettings& settings) {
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
    // On several threads when the file is large enough; on one when it is not, or to report or repair what the
    // parts found wrong.
    uint64_t instances = 0;
    PartedReadHooks hooks;
    hooks.populate = [&file](uint64_t from, uint64_t to) { file.PopulateRange(from, to); };
    hooks.release = [&file](uint64_t from, uint64_t to) { file.ReleaseRange(from, to); };
    const uint64_t dataStart = reader.DataStart();
    if (progress)
        hooks.progress = [&](uint64_t done, uint64_t) { progress(dataStart + done, file.size()); };
    const unsigned parts = reader.NamesSchema(model->Schema())
                               ? ReadDataInParts(file.data(), file.size(), dataStart, *model, ReadThreads(settings),
                                                 settings.minPartBytes, hooks, instances,
                                                 stats ? &stats->times : nullptr)
                               : 0;
    const bool read = parts ? true : reader.ReadData(*model, err);
    if (!parts) instances = reader.InstancesRead();
    if (RefuseIfChanged(file, path, read, header, *model, err)) return false;
    if (!read) {
        header.Clear();
        return false;
    }
    if (stats) {
        stats->instances = instances;
        stats->bytes = file.size();
        stats->parts = std::max(parts, 1u);
    }
    return true;
}

} // namespace edmkit::step
