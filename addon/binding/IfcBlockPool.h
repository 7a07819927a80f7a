// Recycled storage of the binding's small objects: the implementations behind handles, values, selects and
// enumerations, the aggregates and their holders, and the texts of string values. A run makes and drops
// millions of them (a handle copy makes a new implementation, a label read makes a value and its text), so
// they come from free lists by size class instead of from the general heap.
//
// Blocks are sized in steps of kIfcPoolStep bytes up to kIfcPoolLargest; larger requests go to the general
// heap. A size class carves its blocks from chunks of kIfcPoolChunk bytes and keeps freed blocks on a list
// for the next request of that class; chunks live until the process ends. Every class has its own lock, so a
// block may be freed on another thread than the one that took it (the file reader's scanning thread touches
// no binding object, but nothing here relies on that).
//
// Builds with the address sanitizer bypass the pool for the binding's objects (IfcPoolAllocate and IfcPoolFree
// are the general heap's new and delete), so that a use after free of a handle's implementation is still
// reported. The build decides that for all its files at once (IFC2X2_POOL_BYPASS): a fuzz build instruments only
// some libraries, and a file's own view would free blocks to the wrong allocator. A pool compiled under the
// sanitizer poisons the blocks it holds free.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IFC_POOL_UNDER_ASAN 1
#endif
#endif
#if !defined(IFC_POOL_UNDER_ASAN) && defined(__SANITIZE_ADDRESS__)
#define IFC_POOL_UNDER_ASAN 1
#endif
#if defined(IFC_POOL_UNDER_ASAN) && !defined(IFC2X2_POOL_BYPASS)
#error "a file under the address sanitizer in a build that keeps the binding's pool: the build sets IFC2X2_POOL_BYPASS"
#endif

inline constexpr size_t kIfcPoolStep = 8;     // bytes between size classes; blocks are 8-byte aligned
inline constexpr size_t kIfcPoolLargest = 128; // the largest block a size class serves
inline constexpr size_t kIfcPoolClasses = kIfcPoolLargest / kIfcPoolStep;
inline constexpr size_t kIfcPoolChunk = size_t(16) << 10; // bytes carved into blocks at a time

// One pool: a free list and a chunk being carved per size class. The binding uses one process-wide pool
// (IfcPoolAllocate, IfcPoolFree); tests make their own.
class IfcBlockPool {
public:
    IfcBlockPool() = default;
    IfcBlockPool(const IfcBlockPool&) = delete;
    IfcBlockPool& operator=(const IfcBlockPool&) = delete;
    // Gives the chunks back; every block taken from this pool must be free by then.
    ~IfcBlockPool();

    // A block of at least `size` bytes (1 to kIfcPoolLargest), or null when no chunk could be had.
    void* TryTake(size_t size) noexcept {
        const size_t sizeClass = ClassOf(size);
        SizeClass& c = classes_[sizeClass];
        Lock(c);
        FreeBlock* head = c.free;
        if (!head || !Reuse(head, sizeClass))
            return Carve(c, sizeClass); // unlocks
        c.free = head->next;
        Unlock(c);
        return head;
    }
    // Puts back a block taken with the same size (any size of the same class will do).
    void Give(void* block, size_t size) noexcept {
        const size_t sizeClass = ClassOf(size);
        SizeClass& c = classes_[sizeClass];
        Lock(c);
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = c.free;
        c.free = freed;
        Release(freed, sizeClass);
        Unlock(c);
    }

    static constexpr bool Serves(size_t size) { return size > 0 && size <= kIfcPoolLargest; }
    static constexpr size_t ClassOf(size_t size) { return (size - 1) / kIfcPoolStep; }
    static constexpr size_t BlockSize(size_t sizeClass) { return (sizeClass + 1) * kIfcPoolStep; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Chunk {
        Chunk* previous;
    };
    struct SizeClass {
        std::atomic<bool> locked{false};
        FreeBlock* free = nullptr;
        char* carve = nullptr; // the next block not yet handed out in the newest chunk
        char* end = nullptr;
        Chunk* chunks = nullptr;
    };
    static void Lock(SizeClass& c) noexcept {
        if (c.locked.exchange(true, std::memory_order_acquire))
            WaitAndLock(c);
    }
    static void Unlock(SizeClass& c) noexcept { c.locked.store(false, std::memory_order_release); }
    static void WaitAndLock(SizeClass& c) noexcept;
    // A block from the newest chunk, or from a new one; the class is locked on entry and unlocked on return.
    static void* Carve(SizeClass& c, size_t sizeClass) noexcept;
#if defined(IFC_POOL_UNDER_ASAN)
    // The free list's blocks are poisoned: the head is opened to read its link (always true).
    static bool Reuse(FreeBlock* head, size_t sizeClass) noexcept;
    static void Release(FreeBlock* block, size_t sizeClass) noexcept;
#else
    static bool Reuse(FreeBlock*, size_t) noexcept { return true; }
    static void Release(FreeBlock*, size_t) noexcept {}
#endif

    SizeClass classes_[kIfcPoolClasses];
};

// The binding's storage: the process-wide pool for sizes it serves, the general heap otherwise and under
// AddressSanitizer. IfcPoolAllocate throws std::bad_alloc as new does; IfcPoolTryAllocate answers null.
#if defined(IFC2X2_POOL_BYPASS)

inline void* IfcPoolTryAllocate(size_t size) noexcept { return ::operator new(size, std::nothrow); }
[[gnu::returns_nonnull]] inline void* IfcPoolAllocate(size_t size) { return ::operator new(size); }
inline void IfcPoolFree(void* block, size_t) noexcept { ::operator delete(block); }

#else

// Never destroyed: objects of the binding may still be freed by destructors of statics that run after the
// end of main. Constant-initialised, so it is ready before any static constructor asks for a block.
union IfcProcessPool {
    constexpr IfcProcessPool() : pool() {}
    ~IfcProcessPool() {}
    IfcBlockPool pool;
};
[[gnu::visibility("hidden")]] extern IfcProcessPool gIfcProcessPool;

inline void* IfcPoolTryAllocate(size_t size) noexcept {
    if (!IfcBlockPool::Serves(size))
        return ::operator new(size, std::nothrow);
    return gIfcProcessPool.pool.TryTake(size);
}
[[noreturn]] void IfcPoolOutOfMemory();
[[gnu::returns_nonnull]] inline void* IfcPoolAllocate(size_t size) {
    void* block = IfcPoolTryAllocate(size);
    if (!block)
        IfcPoolOutOfMemory();
    return block;
}
inline void IfcPoolFree(void* block, size_t size) noexcept {
    if (!block)
        return;
    if (!IfcBlockPool::Serves(size))
        ::operator delete(block);
    else
        gIfcProcessPool.pool.Give(block, size);
}

#endif

// Class-level new and delete for a base class whose objects (and those of every class derived from it) have
// at most 8-byte alignment: `IFC_POOLED_OBJECT` inside the class body. The sized delete gets the size of the
// most derived class from the virtual destructor.
#define IFC_POOLED_OBJECT                                                                                  \
    [[gnu::returns_nonnull]] static void* operator new(size_t size) { return IfcPoolAllocate(size); }      \
    static void operator delete(void* block, size_t size) noexcept { IfcPoolFree(block, size); }
