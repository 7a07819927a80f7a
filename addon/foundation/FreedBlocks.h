// Small blocks given back one at a time, merged by the allocator as they go.
#pragma once

#include <cstddef>
#include <cstdlib>

// A table of millions of small entries let go in steps leaves as many small free blocks, which the allocator
// keeps aside and merges all at once at its next large request or release: a second or more in one call at a
// million elements, wherever that falls (the table's own end, the next step of the run). Called once a step, this
// asks for a large block and gives it back, so that what the step freed is merged with the step.
inline void MergeFreedBlocks() {
#if defined(__GLIBC__)
    constexpr size_t kLargeRequest = 4096; // above the small blocks the allocator keeps aside, below its mappings
    void* volatile block = std::malloc(kLargeRequest);
    std::free(block);
#endif
}
