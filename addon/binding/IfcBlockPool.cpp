// Recycled storage of the binding's small objects.
#include "binding/IfcBlockPool.h"

#include <cstdlib>

#if defined(IFC_POOL_UNDER_ASAN)
#include <sanitizer/asan_interface.h>
// Cuts blocks front to back from malloc'd chunks when a class's free list is empty, and waits when
// its lock is taken. Carve is entered locked and unlocks on both ways out. Under the address
// sanitizer, bytes not handed out stay poisoned.
#define IFC_POOL_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define IFC_POOL_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define IFC_POOL_POISON(block, size) ((void)(block), (void)(size))
#define IFC_POOL_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

IfcBlockPool::~IfcBlockPool() {
    for (SizeClass& c : classes_) {
        for (Chunk* chunk = c.chunks; chunk;) {
            Chunk* previous = chunk->previous;
            IFC_POOL_UNPOISON(chunk, kIfcPoolChunk);
            std::free(chunk);
            chunk = previous;
        }
    }
}

void IfcBlockPool::WaitAndLock(SizeClass& c) noexcept {
    do {
        // Waiting on a plain load keeps the cache line shared; the exchange runs only once the
        // lock looks free.
        while (c.locked.load(std::memory_order_relaxed)) {
        }
    } while (c.locked.exchange(true, std::memory_order_acquire));
}

void* IfcBlockPool::Carve(SizeClass& c, size_t sizeClass) noexcept {
    const size_t blockSize = BlockSize(sizeClass);
    // Both pointers start null, so the first request sees 0 bytes and takes a chunk. A short tail
    // is given up: 16384 - 8 = 16376 bytes hold 127 blocks of 128, leaving 120.
    if (size_t(c.end - c.carve) < blockSize) {
        // A new chunk; its first bytes link it to the older ones, the rest is carved into blocks.
        auto* chunk = static_cast<Chunk*>(std::malloc(kIfcPoolChunk));
        if (!chunk) {
            Unlock(c);
            return nullptr;
        }
        chunk->previous = c.chunks;
        c.chunks = chunk;
        c.carve = reinterpret_cast<char*>(chunk) + kIfcPoolStep;
        c.end = reinterpret_cast<char*>(chunk) + kIfcPoolChunk;
        IFC_POOL_POISON(c.carve, size_t(c.end - c.carve));
    }
    char* block = c.carve;
    c.carve += blockSize;
    IFC_POOL_UNPOISON(block, blockSize);
    Unlock(c);
    return block;
}

#if defined(IFC_POOL_UNDER_ASAN)

bool IfcBlockPool::Reuse(FreeBlock* head, size_t sizeClass) noexcept {
    IFC_POOL_UNPOISON(head, BlockSize(sizeClass));
    return true;
}

void IfcBlockPool::Release(FreeBlock* block, size_t sizeClass) noexcept {
    // Give has already stored the link inside these bytes, so Reuse must open them before TryTake
    // reads it.
    IFC_POOL_POISON(block, BlockSize(sizeClass));
}

#else

constinit IfcProcessPool gIfcProcessPool;

void IfcPoolOutOfMemory() { throw std::bad_alloc(); }

#endif
