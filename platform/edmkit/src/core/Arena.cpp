// The arena's blocks.
#include "core/Arena.h"

#include "core/MemoryLimit.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace edmkit {

void Arena::FreeBlock(const Block& b) {
    memory::Give(b.size);
    if (b.mapped) ::munmap(b.data, b.size);
    else std::free(b.data);
}

Arena::~Arena() {
    for (const Block& b : blocks_)
        FreeBlock(b);
}

void Arena::TakeBlocks(Arena& other) {
    blocks_.insert(blocks_.end(), other.blocks_.begin(), other.blocks_.end());
    reserved_ += other.reserved_;
    other.blocks_.clear();
    other.cur_ = other.end_ = nullptr;
    other.reserved_ = 0;
}

void Arena::Reset() {
    if (blocks_.empty())
        return;
    const Block first = blocks_.front();
    for (size_t i = 1; i < blocks_.size(); ++i)
        FreeBlock(blocks_[i]);
    blocks_.resize(1);
    // The first block was handed out up to cur_ when it is still the current one, else (a later block took
    // over) as far as it went, which is not kept: clear it all.
    const bool current = cur_ >= first.data && cur_ <= first.data + first.size;
    std::memset(first.data, 0, current ? size_t(cur_ - first.data) : first.size);
    cur_ = first.data;
    end_ = first.data + first.size;
    nextBlock_ = std::min(first.size * 2, kLargestBlock);
    reserved_ = first.size;
}

Arena::Block Arena::NewBlock(size_t size) {
    if (size < kMappedFrom) {
        memory::Take(size);
        void* p = std::calloc(1, size);
        if (!p) {
            memory::Give(size);
            throw std::bad_alloc();
        }
        return Block{static_cast<char*>(p), size, false};
    }
    // Whole huge pages, at a 2 MB boundary: map one huge page more and trim the ends.
    size = (size + kHugePage - 1) & ~(kHugePage - 1);
    memory::Take(size);
    const size_t span = size + kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) {
        memory::Give(size);
        throw std::bad_alloc();
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t tail = aligned + size, end = start + span;
    if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
    char* data = reinterpret_cast<char*>(aligned);
    ::madvise(data, size, MADV_HUGEPAGE); // a hint: without huge pages the block works all the same
    return Block{data, size, true};
}

void* Arena::AllocateSlow(size_t n, size_t align) {
    size_t need = n + align;
    if (need > nextBlock_ / 4) {
        // A large request gets a block of its own, so the current block keeps serving small ones.
        blocks_.push_back(NewBlock(need));
        reserved_ += blocks_.back().size;
        uintptr_t p = (reinterpret_cast<uintptr_t>(blocks_.back().data) + (align - 1)) & ~uintptr_t(align - 1);
        return reinterpret_cast<void*>(p);
    }
    const size_t size = nextBlock_;
    if (nextBlock_ < kLargestBlock)
        nextBlock_ = std::min(nextBlock_ * 2, std::max(kLargestBlock, nextBlock_));
    blocks_.push_back(NewBlock(size));
    reserved_ += blocks_.back().size;
    cur_ = blocks_.back().data;
    end_ = cur_ + blocks_.back().size;
    return Allocate(n, align);
}

} // namespace edmkit
