// The bump allocator's block management.
#include "core/Arena.h"

namespace edmkit {

void* Arena::AllocateSlow(size_t n, size_t align) {
    size_t need = n + align;
    if (need > nextBlock_ / 4) {
        // A large request gets a block of its own, so the current block keeps serving small ones.
        blocks_.emplace_back(new char[need]);
        reserved_ += need;
        uintptr_t p = (reinterpret_cast<uintptr_t>(blocks_.back().get()) + (align - 1)) & ~uintptr_t(align - 1);
        return reinterpret_cast<void*>(p);
    }
    size_t size = nextBlock_;
    if (nextBlock_ < kLargestBlock)
        nextBlock_ *= 2;
    blocks_.emplace_back(new char[size]);
    reserved_ += size;
    cur_ = blocks_.back().get();
    end_ = cur_ + size;
    return Allocate(n, align);
}

} // namespace edmkit
