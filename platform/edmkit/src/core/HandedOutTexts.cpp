// The slots of handed-out texts.
#include "core/HandedOutTexts.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define EDMKIT_TEXTS_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EDMKIT_TEXTS_POISON 1
#endif
#endif
#ifdef EDMKIT_TEXTS_POISON
#include <sanitizer/asan_interface.h>
#define TEXTS_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TEXTS_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TEXTS_POISON(p, n) ((void)(p), (void)(n))
#define TEXTS_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace edmkit::texts {
namespace {

constexpr unsigned kSizes = 4;           // slots of 32, 64, 128 and 256 bytes
constexpr size_t kSmallestSlot = 32;
static_assert(kSmallestSlot << (kSizes - 1) == kLongestSlot);
static_assert((kBlockBytes & (kBlockBytes - 1)) == 0 && kBlockBytes % kLongestSlot == 0);

constexpr size_t kSlotsPerBlock = kBlockBytes / kSmallestSlot; // of the smallest size; fewer of the others
constexpr size_t kWordBits = 64;

struct Block {
    char* base;
    unsigned size; // the slot size's number
    // The slots handed out and not released, a bit each: a release of a slot not out (a text released twice, or
    // an address inside a slot) is told from a good one before it could put a slot on its free list twice.
    uint64_t out[kSlotsPerBlock / kWordBits];
};

// A released slot keeps the address of the next released slot, then the number of its block, so that
// taking it again finds its bit without a search.
struct ReleasedSlot {
    char* next;
    size_t block;
};
static_assert(sizeof(ReleasedSlot) <= kSmallestSlot);

// Plain data with static storage: zero before the first use, nothing to run at the end.
struct Pool {
    Block blocks[kMaxBlocks];
    size_t blockCount;
    char* freeSlots[kSizes]; // released slots, each holding the address of the next
    char* next[kSizes];      // the next fresh slot of the newest block of each size
    size_t newest[kSizes];   // the number of that block
    char* end[kSizes];
    size_t out;              // pooled texts handed out and not released
};
static_assert(std::is_trivially_destructible_v<Pool>);
static_assert(std::is_trivially_destructible_v<std::atomic_flag>);

Pool g_pool;
std::atomic_flag g_busy = ATOMIC_FLAG_INIT;

class Hold {
public:
    Hold() {
        while (g_busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Hold() { g_busy.clear(std::memory_order_release); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// The bits of an offset within the smallest slot: a slot's number in its block is its offset shifted by these
// and by its size's number.
constexpr unsigned kSmallestWidth = unsigned(std::bit_width(kSmallestSlot - 1));

// The number of the smallest slot size that holds `bytes` (1 to kLongestSlot).
unsigned SizeNumber(size_t bytes) {
    return bytes <= kSmallestSlot ? 0u : unsigned(std::bit_width(bytes - 1)) - kSmallestWidth;
}

// The block of the pooled slot at `p` (its number), or false when `p` is no pooled text.
bool FindBlock(const void* p, size_t& block) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kBlockBytes - 1);
    for (size_t b = 0; b < g_pool.blockCount; ++b)
        if (reinterpret_cast<uintptr_t>(g_pool.blocks[b].base) == base) {
            block = b;
            return true;
        }
    return false;
}

// Marks the slot at `p` of the block as out.
void MarkOut(size_t block, const char* p) {
    Block& b = g_pool.blocks[block];
    const size_t slot = size_t(p - b.base) >> (kSmallestWidth + b.size);
    b.out[slot / kWordBits] |= uint64_t(1) << (slot % kWordBits);
}

// A release the pool cannot take: its free list would hand the slot out twice. Nothing sensible can go on.
[[noreturn]] void ReleasedWrongly(const void* p, const char* why) {
    std::fprintf(stderr, "edmkit: edmiFree(%p): %s; the texts' pool would be corrupted\n", p, why);
    std::abort();
}

// A slot of the size's number, null when the pool can take no more blocks or none is to be had.
char* TakeSlot(unsigned size) {
    const size_t slotBytes = kSmallestSlot << size;
    if (char* p = g_pool.freeSlots[size]) {
        TEXTS_UNPOISON(p, sizeof(ReleasedSlot));
        const ReleasedSlot released = *reinterpret_cast<ReleasedSlot*>(p);
        TEXTS_POISON(p, sizeof(ReleasedSlot)); // Take opens as many bytes as the text takes
        g_pool.freeSlots[size] = released.next;
        MarkOut(released.block, p);
        return p;
    }
    if (g_pool.next[size] == g_pool.end[size]) {
        if (g_pool.blockCount == kMaxBlocks)
            return nullptr;
        char* base = static_cast<char*>(std::aligned_alloc(kBlockBytes, kBlockBytes));
        if (!base)
            return nullptr;
        TEXTS_POISON(base, kBlockBytes);
        g_pool.newest[size] = g_pool.blockCount;
        g_pool.blocks[g_pool.blockCount++] = Block{base, size, {}};
        g_pool.next[size] = base;
        g_pool.end[size] = base + kBlockBytes;
    }
    char* p = g_pool.next[size];
    g_pool.next[size] = p + slotBytes;
    MarkOut(g_pool.newest[size], p);
    return p;
}

} // namespace

char* Take(size_t bytes) {
    if (bytes == 0 || bytes > kLongestSlot)
        return static_cast<char*>(std::malloc(bytes ? bytes : 1));
    char* p = nullptr;
    {
        Hold hold;
        p = TakeSlot(SizeNumber(bytes));
        if (p)
            ++g_pool.out;
    }
    if (!p)
        return static_cast<char*>(std::malloc(bytes));
    TEXTS_UNPOISON(p, bytes);
    return p;
}

void Give(void* text) {
    if (!text)
        return;
    {
        Hold hold;
        size_t block = 0;
        if (FindBlock(text, block)) {
            char* p = static_cast<char*>(text);
            Block& b = g_pool.blocks[block];
            const unsigned size = b.size;
            const size_t offset = size_t(p - b.base);
            const size_t slot = offset >> (kSmallestWidth + size);
            const uint64_t bit = uint64_t(1) << (slot % kWordBits);
            if (offset & ((kSmallestSlot << size) - 1))
                ReleasedWrongly(text, "the address is inside a text, not its start");
            if (!(b.out[slot / kWordBits] & bit))
                ReleasedWrongly(text, "the text was released before (or never handed out)");
            b.out[slot / kWordBits] &= ~bit;
            TEXTS_UNPOISON(p, sizeof(ReleasedSlot));
            *reinterpret_cast<ReleasedSlot*>(p) = ReleasedSlot{g_pool.freeSlots[size], block};
            TEXTS_POISON(p, kSmallestSlot << size);
            g_pool.freeSlots[size] = p;
            --g_pool.out;
            return;
        }
    }
    std::free(text);
}

void ReleaseIdle() {
    Hold hold;
    if (g_pool.out != 0)
        return;
    for (size_t b = 0; b < g_pool.blockCount; ++b) {
        TEXTS_UNPOISON(g_pool.blocks[b].base, kBlockBytes);
        std::free(g_pool.blocks[b].base);
    }
    g_pool = Pool{};
}

size_t PooledTextsOut() {
    Hold hold;
    return g_pool.out;
}

size_t BlocksHeld() {
    Hold hold;
    return g_pool.blockCount;
}

} // namespace edmkit::texts
