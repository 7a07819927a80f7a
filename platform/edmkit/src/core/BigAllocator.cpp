// Large arrays in their own mappings.
#include "core/BigAllocator.h"

#include "core/Arena.h"
#include "core/MemoryLimit.h"

#include <sys/mman.h>

#include <cstdlib>

namespace edmkit::bigalloc {

// Storage below Arena::kMappedFrom bytes comes from the heap, larger storage from anonymous
// mappings, and both are counted against the memory limit before they are taken. Free chooses its
// route from the size alone, so it needs the byte count that was allocated.
void* Allocate(size_t bytes) {
    memory::Take(bytes);
    if (bytes < Arena::kMappedFrom) {
        // malloc(0) may answer null, which would pass for a failure here.
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) {
            memory::Give(bytes);
            throw std::bad_alloc();
        }
        return p;
    }
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        memory::Give(bytes);
        throw std::bad_alloc();
    }
    return p;
}

void Free(void* p, size_t bytes) noexcept {
    if (!p) return;
    memory::Give(bytes);
    if (bytes < Arena::kMappedFrom) std::free(p);
    else ::munmap(p, bytes);
}

} // namespace edmkit::bigalloc
