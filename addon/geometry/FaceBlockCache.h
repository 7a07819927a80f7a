// FaceBlockCache: the blocks of face lists (CXFaceArray) given back while a pass that makes and drops many small
// faces runs, kept by size for the next list that asks for a block of that size.
//
// Why: a pass that compares faces pair by pair builds a geometry's faces, cuts them into parts, copies the
// parts and drops them all again, tens of thousands of times; every face holds two or three small blocks. The
// general allocator pays most for such bursts of frees (its own per-size caches hold a handful of blocks); a
// list of the blocks just given back, by size, hands the same blocks out again for a few instructions.
//
// Sizes: a block is asked for by the bytes its elements take, rounded up to what the general allocator would
// give for that request anyway (16 k + 8 bytes, at least 24, on 64-bit glibc), so a block made outside a scope
// and given back inside one has the room of its size class, and a list's block takes no more memory than
// before. Blocks above kFaceBlockCacheMaxBytes are never kept.
//
// Scope: blocks are kept only while a FaceBlockCacheScope is open on the calling thread; closing it frees what it
// keeps. Outside a scope (and on other threads) Take and Give are malloc and free. A block taken from the cache
// is an ordinary allocation: it may be given back or freed after the scope has closed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace geo {

// The largest block kept (bytes: a block of a few dozen faces), how many blocks of one size at most, and how
// many bytes in all.
inline constexpr size_t kFaceBlockCacheMaxBytes = 16376;
inline constexpr int32_t kFaceBlockCacheMaxPerSize = 4096;
inline constexpr size_t kFaceBlockCacheMaxKeptBytes = size_t(4) << 20;

// The bytes a block for `bytes` is asked for with (see above).
constexpr size_t FaceBlockBytes(size_t bytes) {
    return bytes <= 24 ? 24 : ((bytes + 8 + 15) & ~size_t(15)) - 8;
}

// A block of at least `bytes` (asked as FaceBlockBytes(bytes)); null when none can be had.
void* TakeFaceBlock(size_t bytes);
// Gives back a block that TakeFaceBlock or ResizeFaceBlock made for `bytes`; null is ignored.
void GiveFaceBlock(void* block, size_t bytes);
// As realloc for a block made for oldBytes, now for newBytes; the first `keep` bytes stay. Null (the block
// unchanged) when none can be had.
void* ResizeFaceBlock(void* block, size_t oldBytes, size_t newBytes, size_t keep);

class FaceBlockCacheScope {
public:
    // Opens a cache on this thread unless one is open already (then this scope does nothing).
    FaceBlockCacheScope();
    ~FaceBlockCacheScope();
    FaceBlockCacheScope(const FaceBlockCacheScope&) = delete;
    FaceBlockCacheScope& operator=(const FaceBlockCacheScope&) = delete;

    // The blocks the open cache keeps now (0 without one): for tests.
    static int32_t KeptBlocks();

    struct Cache;

private:
    Cache* cache_ = nullptr;
};

} // namespace geo
