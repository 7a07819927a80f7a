// The mapping of a whole file and the bus error handler that guards it.
#include "core/MappedFile.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace edmkit {

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22 // Linux 5.14; older kernels refuse it and the pages fault in one by one
#endif

// A mapping listed for the bus error handler (see MappedFile.h).
struct MappingGuard {
    // Claims the place by an atomic exchange, so two threads mapping at once never share one; the
    // handler goes by `begin` and `size` alone.
    std::atomic<bool> taken{false};
    std::atomic<char*> begin{nullptr};
    std::atomic<size_t> size{0};
    std::atomic<bool> faulted{false};
};

namespace {

constexpr size_t kGuardedMappings = 64; // reads at once that are guarded; further ones read unguarded
MappingGuard g_guards[kGuardedMappings];
struct sigaction g_previousBusHandler{};
uintptr_t g_pageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context) {
    // Faults can come from any mapping in the process, so the address is matched against every
    // listed range; a null `begin` marks a place not in use.
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (MappingGuard& guard : g_guards) {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(guard.begin.load(std::memory_order_acquire));
        if (!begin || at < begin || at - begin >= guard.size.load(std::memory_order_acquire)) continue;
        // Clears the low bits to find the start of the page: with 4096-byte pages, 0x12345 becomes
        // 0x12000.
        void* page = reinterpret_cast<void*>(at & ~(g_pageSize - 1));
        // MAP_FIXED swaps this one page where it lies, so the read that faulted runs again on
        // return and finds zeros.
        if (::mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
        guard.faulted.store(true, std::memory_order_relaxed);
        return;
    }
    const struct sigaction& previous = g_previousBusHandler;
    // SA_SIGINFO tells which of the two handler forms the earlier action holds, and so which
    // arguments it takes.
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
        // Set before the handler is installed, which rounds addresses with it.
        g_pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action{};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previousBusHandler);
    });
    for (MappingGuard& guard : g_guards) {
        // True from the exchange means that the place already belongs to another mapping.
        if (guard.taken.exchange(true, std::memory_order_acquire)) continue;
        guard.faulted.store(false, std::memory_order_relaxed);
        // The size goes in before `begin`: the handler skips the place while `begin` is null, so
        // it never pairs the new address with a missing size.
        guard.size.store(size, std::memory_order_release);
        guard.begin.store(data, std::memory_order_release);
        return &guard;
    }
    return nullptr;
}

void UnguardMapping(MappingGuard* guard) {
    if (!guard) return;
    // Undone in the opposite order: the handler stops matching first, and the place is free for
    // others only once both values are cleared.
    guard->begin.store(nullptr, std::memory_order_release);
    guard->size.store(0, std::memory_order_release);
    guard->taken.store(false, std::memory_order_release);
}

} // namespace

MappedFile::~MappedFile() {
    // Unlisted before the unmapping, since the system may give the same addresses to another
    // mapping, whose faults would then count as this one's.
    UnguardMapping(guard_);
    if (data_ && size_) ::munmap(data_, size_);
    if (fd_ >= 0) ::close(fd_);
}

bool MappedFile::Map(int fd, const struct stat& st) {
    fd_ = fd;
    size_ = size_t(st.st_size);
    opened_ = st;
    // mmap refuses a length of zero, so an empty file keeps `data_` null and counts as mapped.
    if (size_ == 0) return true;
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) {
        // Forgotten so that the destructor doesn't close a descriptor that is still the caller's.
        fd_ = -1;
        size_ = 0;
        return false;
    }
    data_ = static_cast<char*>(p);
    guard_ = GuardMapping(data_, size_);
    ::madvise(data_, size_, MADV_SEQUENTIAL);
    Populate(0);
    return true;
}

void MappedFile::Release(uint64_t offset) {
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    uint64_t end = offset / page * page;
    // With 4096-byte pages and nothing released yet, an offset of 2 MiB drops nothing and one of 2
    // MiB + 4096 drops all before it.
    if (end > released_ + kReleaseStep) {
        ::madvise(data_ + released_, size_t(end - released_), MADV_DONTNEED);
        released_ = end;
    }
    Populate(offset);
}

void MappedFile::ReleaseRange(uint64_t from, uint64_t to) const {
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    // Rounds inwards, so pages shared with neighbouring ranges stay: with 4096-byte pages, [5000,
    // 13000) drops only [8192, 12288).
    from = (from + page - 1) / page * page;
    to = to / page * page;
    if (to > from) ::madvise(data_ + from, size_t(to - from), MADV_DONTNEED);
}

void MappedFile::PopulateRange(uint64_t from, uint64_t to) const {
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    // Rounds outwards here, as madvise takes only a page-aligned start.
    from = from / page * page;
    to = std::min<uint64_t>(to, size_);
    if (to > from) ::madvise(data_ + from, size_t(to - from), MADV_POPULATE_READ);
}

bool MappedFile::Changed() const {
    // Asked first, because a fault means zeros were put in, whatever size and time say now.
    if (guard_ && guard_->faulted.load(std::memory_order_relaxed)) return true;
    struct stat st{};
    if (::fstat(fd_, &st) != 0) return true;
    return st.st_size != opened_.st_size || st.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
           st.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec;
}

void MappedFile::Populate(uint64_t offset) {
    // Waits until less than half a window is left ahead: with 8 MiB populated, the next call to
    // act is at offset 4 MiB, and it maps 8 to 12 MiB of a larger file.
    if (offset + kPopulateWindow / 2 < populated_ || populated_ >= size_) return;
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    const uint64_t from = std::max(populated_, offset / page * page);
    const uint64_t to = std::min<uint64_t>(size_, offset + kPopulateWindow);
    if (to > from) ::madvise(data_ + from, size_t(to - from), MADV_POPULATE_READ);
    populated_ = to;
}

} // namespace edmkit
