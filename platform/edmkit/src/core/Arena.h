// A bump allocator for objects that live as long as their owner (a model's instances, aggregates, texts):
// blocks grow geometrically, nothing is freed one by one, everything goes with the arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace edmkit {

class Arena {
public:
    Arena() = default;
    explicit Arena(size_t firstBlock) : nextBlock_(firstBlock) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Uninitialised storage of n bytes, aligned to `align` (a power of two, at most 16).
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
    // A writable text of `length` bytes plus a terminating zero (already written).
    char* AllocateText(size_t length) {
        char* p = static_cast<char*>(Allocate(length + 1, 1));
        p[length] = 0;
        return p;
    }
    const char* CopyText(std::string_view s) {
        char* p = AllocateText(s.size());
        if (!s.empty())
            std::memcpy(p, s.data(), s.size());
        return p;
    }

    size_t BytesReserved() const { return reserved_; }

private:
    void* AllocateSlow(size_t n, size_t align);

    static constexpr size_t kFirstBlock = 64 * 1024;
    static constexpr size_t kLargestBlock = 8 * 1024 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* cur_ = nullptr;
    char* end_ = nullptr;
    size_t nextBlock_ = kFirstBlock;
    size_t reserved_ = 0;
};

} // namespace edmkit
