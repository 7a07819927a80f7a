/*
 * Recycles blocks through one stack per size, linked through the blocks' own memory. Taking,
 * giving and resizing round the byte count the same way and derive the stack from it, so a block
 * must come back with the byte count it was made for. They share the thread's open cache, set and
 * cleared by the outermost scope; without one they go straight to the C allocator.
 */
#include "geometry/FaceBlockCache.h"

#include <cstdlib>
#include <cstring>

namespace geo {

namespace {

// One class for each 16-byte step from 24 to 16376: 16352 / 16 + 1 = 1023. The assertion ensures
// the largest size is itself a rounded one, so its index is the last.
constexpr size_t kSizeClasses = (kFaceBlockCacheMaxBytes - 24) / 16 + 1;
static_assert(FaceBlockBytes(kFaceBlockCacheMaxBytes) == kFaceBlockCacheMaxBytes);

// Expects a rounded size: a request for 30 bytes becomes 40, which is class 1.
size_t SizeClass(size_t blockBytes) { return (blockBytes - 24) / 16; }

} // namespace

// A kept block holds the address of the next kept block of its size in its first bytes.
struct FaceBlockCacheScope::Cache {
    void* heads[kSizeClasses] = {};
    int32_t counts[kSizeClasses] = {};
    int32_t kept = 0;
    size_t keptBytes = 0;
};

namespace {

// Trivially destructible: nothing runs at a thread's end (the add-on may be unloaded by then).
thread_local FaceBlockCacheScope::Cache* tOpenCache = nullptr;

} // namespace

void* TakeFaceBlock(size_t bytes) {
    const size_t blockBytes = FaceBlockBytes(bytes);
    FaceBlockCacheScope::Cache* cache = tOpenCache;
    if (cache && blockBytes <= kFaceBlockCacheMaxBytes) {
        const size_t c = SizeClass(blockBytes);
        if (void* block = cache->heads[c]) {
            std::memcpy(&cache->heads[c], block, sizeof(void*));
            --cache->counts[c];
            --cache->kept;
            cache->keptBytes -= blockBytes;
            return block;
        }
    }
    return std::malloc(blockBytes);
}

void GiveFaceBlock(void* block, size_t bytes) {
    if (!block)
        return;
    const size_t blockBytes = FaceBlockBytes(bytes);
    FaceBlockCacheScope::Cache* cache = tOpenCache;
    if (cache && blockBytes <= kFaceBlockCacheMaxBytes) {
        const size_t c = SizeClass(blockBytes);
        if (cache->counts[c] < kFaceBlockCacheMaxPerSize &&
            cache->keptBytes + blockBytes <= kFaceBlockCacheMaxKeptBytes) {
            // The link must be stored before the head is replaced, or the rest of the stack would
            // be lost.
            std::memcpy(block, &cache->heads[c], sizeof(void*));
            cache->heads[c] = block;
            ++cache->counts[c];
            ++cache->kept;
            cache->keptBytes += blockBytes;
            return;
        }
    }
    std::free(block);
}

void* ResizeFaceBlock(void* block, size_t oldBytes, size_t newBytes, size_t keep) {
    if (!block)
        return TakeFaceBlock(newBytes);
    const size_t oldBlock = FaceBlockBytes(oldBytes);
    const size_t newBlock = FaceBlockBytes(newBytes);
    if (newBlock == oldBlock)
        return block;
    if (!tOpenCache)
        return std::realloc(block, newBlock);
    void* grown = TakeFaceBlock(newBytes);
    if (!grown)
        return nullptr;
    // Copy before giving back, because giving overwrites the block's first bytes or frees it.
    std::memcpy(grown, block, keep < newBlock ? keep : newBlock);
    GiveFaceBlock(block, oldBytes);
    return grown;
}

FaceBlockCacheScope::FaceBlockCacheScope() {
    if (!tOpenCache) {
        cache_ = new Cache;
        tOpenCache = cache_;
    }
}

FaceBlockCacheScope::~FaceBlockCacheScope() {
    // A nested scope owns no cache and must leave the outer one open.
    if (!cache_)
        return;
    tOpenCache = nullptr;
    for (void* head : cache_->heads) {
        while (head) {
            void* next = nullptr;
            // Read the link before the block holding it is freed.
            std::memcpy(&next, head, sizeof(void*));
            std::free(head);
            head = next;
        }
    }
    delete cache_;
}

int32_t FaceBlockCacheScope::KeptBlocks() { return tOpenCache ? tOpenCache->kept : 0; }

} // namespace geo
