// The count of the models' memory against the data manager's limit.
#include "core/MemoryLimit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace edmkit::memory {

namespace {

std::atomic<size_t> gTaken{0};

size_t LimitFromEnvironment() {
    const char* text = std::getenv(kLimitVariable);
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const unsigned long long megabytes = std::strtoull(text, &end, 10);
    if (*end != '\0' || megabytes > (size_t(-1) >> 20))
        return 0; // not a number of megabytes: no limit rather than a surprising one
    return size_t(megabytes) << 20;
}

std::atomic<size_t>& Limit() {
    static std::atomic<size_t> limit{LimitFromEnvironment()};
    return limit;
}

} // namespace

void Take(size_t bytes) {
    const size_t limit = Limit().load(std::memory_order_relaxed);
    const size_t before = gTaken.fetch_add(bytes, std::memory_order_relaxed);
    if (limit != 0 && (before + bytes < before || before + bytes > limit)) {
        gTaken.fetch_sub(bytes, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
}

void Give(size_t bytes) noexcept { gTaken.fetch_sub(bytes, std::memory_order_relaxed); }

size_t SetMemoryLimit(size_t bytes) { return Limit().exchange(bytes); }

size_t Taken() { return gTaken.load(std::memory_order_relaxed); }

} // namespace edmkit::memory
