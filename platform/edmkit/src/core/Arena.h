// A bump allocator for objects that live as long as their owner (a model's instances, aggregates, texts):
// blocks grow geometrically, nothing is freed one by one, everything goes with the arena.
//
// Storage comes zero-filled: blocks are fresh from the system (calloc for small ones, anonymous mappings for
// large ones, whose pages the kernel hands out zeroed on first touch) and a block's bytes are handed out
// once. Callers rely on this and do not clear what they get, so each page is written once, by its first
// user. Large blocks are aligned to 2 MB and asked for transparent huge pages where the system offers them,
// which takes the kernel's page-fault path 512 times less often.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace edmkit {

class Arena {
public:
    Arena() = default;
    explicit Arena(size_t firstBlock) : nextBlock_(firstBlock) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // Zero-filled storage of n bytes, aligned to `align` (a power of two, at most 16).
    void* Allocate(size_t n, size_t align = 8) {
        uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + (align - 1)) & ~uintptr_t(align - 1);
        if (cur_ == nullptr || p + n > reinterpret_cast<uintptr_t>(end_))
            return AllocateSlow(n, align);
        cur_ = reinterpret_cast<char*>(p + n);
        return reinterpret_cast<void*>(p);
    }
    template <typename T>
    T* AllocateArray(size_t n) {
        return static_cast<T*>(Allocate(n * sizeof(T), alignof(T)));
    }
    // A writable text of `length` bytes plus a terminating zero (already there).
    char* AllocateText(size_t length) { return static_cast<char*>(Allocate(length + 1, 1)); }
    const char* CopyText(std::string_view s) {
        char* p = AllocateText(s.size());
        if (!s.empty())
            std::memcpy(p, s.data(), s.size());
        return p;
    }

    // Lengthens the last allocation in place: true when `p` (of `oldBytes`) ends where the arena hands out next
    // and its block has room for `newBytes`; the added bytes are zero like all fresh storage.
    bool Extend(void* p, size_t oldBytes, size_t newBytes) {
        char* end = static_cast<char*>(p) + oldBytes;
        if (end != cur_ || newBytes < oldBytes || size_t(end_ - cur_) < newBytes - oldBytes)
            return false;
        cur_ = static_cast<char*>(p) + newBytes;
        return true;
    }

    // The next block is made at least `bytes` large (a reader that knows its input's size asks for the room
    // it will need at once, so that the arena is one mapping touched front to back).
    void ExpectAbout(size_t bytes) {
        if (bytes > nextBlock_) nextBlock_ = bytes;
    }

    // Takes over the blocks of `other`, which is left empty: what was made there lives as long as this arena.
    // This arena goes on handing out from its own current block.
    void TakeBlocks(Arena& other);

    size_t BytesReserved() const { return reserved_; }
    // Empties the arena for reuse: its first block is kept (cleared where it was handed out, so that storage
    // still comes zero-filled) and the later ones are freed. Meant for small arenas that are made and dropped
    // often.
    void Reset();

private:
    struct Block {
        char* data;
        size_t size;
        bool mapped; // an anonymous mapping (else calloc)
    };
    void* AllocateSlow(size_t n, size_t align);
    Block NewBlock(size_t size);
    static void FreeBlock(const Block& b);

    std::vector<Block> blocks_;
    char* cur_ = nullptr;
    char* end_ = nullptr;
    size_t nextBlock_ = kFirstBlock;
    size_t reserved_ = 0;

public:
    static constexpr size_t kFirstBlock = 64 * 1024;          // the first block of an arena that expects nothing
    static constexpr size_t kLargestBlock = 64 * 1024 * 1024;   // blocks stop doubling here
    static constexpr size_t kMappedFrom = 1024 * 1024;          // blocks from this size are anonymous mappings
    static constexpr size_t kHugePage = 2 * 1024 * 1024;        // the transparent huge page size of x86-64
};

} // namespace edmkit
