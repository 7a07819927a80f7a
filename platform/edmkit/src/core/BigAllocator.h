// An allocator for the few large arrays of a model (its instance list, extents, STEP id table): arrays of
// 1 MB and more are anonymous mappings, whose pages the system provides only when they are first written.
// A read that expects many instances can so reserve room generously (address space, not memory) and never
// copy an array to grow it; smaller arrays come from the heap.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace edmkit {

namespace bigalloc {
void* Allocate(size_t bytes);             // throws std::bad_alloc
void Free(void* p, size_t bytes) noexcept; // `bytes` as allocated
} // namespace bigalloc

template <typename T>
struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <typename U>
    BigAllocator(const BigAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(bigalloc::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { bigalloc::Free(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const BigAllocator<U>&) const noexcept { return true; }
};

template <typename T>
using BigVector = std::vector<T, BigAllocator<T>>;

} // namespace edmkit
