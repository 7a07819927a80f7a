// Recycled storage of the binding's small objects.
#include "binding/IfcBlockPool.h"

#include <cstdlib>

#if defined(IFC_POOL_UNDER_ASAN)
#include <sanitizer/asan_interface.h>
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

void IfcBlockPool::Lock(SizeClass& c) noexcept {
    while (c.locked.exchange(true, std::memory_order_acquire))
        while (c.locked.load(std::memory_order_relaxed)) {
        }
}

void* IfcBlockPool::TryTake(size_t size) noexcept {
    const size_t sizeClass = ClassOf(size);
    const size_t blockSize = BlockSize(sizeClass);
    SizeClass& c = classes_[sizeClass];
    Lock(c);
    void* block = nullptr;
    if (c.free) {
        FreeBlock* head = c.free;
        IFC_POOL_UNPOISON(head, blockSize);
        c.free = head->next;
        block = head;
    } else {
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
        block = c.carve;
        c.carve += blockSize;
        IFC_POOL_UNPOISON(block, blockSize);
    }
    Unlock(c);
    return block;
}

void IfcBlockPool::Give(void* block, size_t size) noexcept {
    if (!block)
        return;
    const size_t sizeClass = ClassOf(size);
    SizeClass& c = classes_[sizeClass];
    Lock(c);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = c.free;
    c.free = freed;
    IFC_POOL_POISON(block, BlockSize(sizeClass));
    Unlock(c);
}

#if defined(IFC_POOL_UNDER_ASAN)

void* IfcPoolAllocate(size_t size) { return ::operator new(size); }
void* IfcPoolTryAllocate(size_t size) noexcept { return ::operator new(size, std::nothrow); }
void IfcPoolFree(void* block, size_t) noexcept { ::operator delete(block); }

#else

namespace {
// Never destroyed: objects of the binding may still be freed by destructors of statics that run after the
// end of main. Constant-initialised, so it is ready before any static constructor asks for a block.
union ProcessPoolStorage {
    constexpr ProcessPoolStorage() : pool() {}
    ~ProcessPoolStorage() {}
    IfcBlockPool pool;
};
constinit ProcessPoolStorage gProcessPool;
IfcBlockPool& ProcessPool() { return gProcessPool.pool; }
} // namespace

void* IfcPoolTryAllocate(size_t size) noexcept {
    if (!IfcBlockPool::Serves(size))
        return ::operator new(size, std::nothrow);
    return ProcessPool().TryTake(size);
}

void* IfcPoolAllocate(size_t size) {
    void* block = IfcPoolTryAllocate(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void IfcPoolFree(void* block, size_t size) noexcept {
    if (!block)
        return;
    if (!IfcBlockPool::Serves(size)) {
        ::operator delete(block);
        return;
    }
    ProcessPool().Give(block, size);
}

#endif
