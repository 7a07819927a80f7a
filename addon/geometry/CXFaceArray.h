// CXFaceArray: the list a face keeps its points, index entries or hole starts in: one contiguous block sized to
// what the face holds, behind a header of 24 bytes.
//
// Why not a paged list: a face holds a handful of entries, and the faces of a space-boundary pass number tens of
// thousands and live through the pass. A paged list carries its index levels, fill, default and scratch elements
// in its header (176 bytes for points) and a whole page per face; this list carries a pointer and three counts.
//
// It answers what a face asks of a paged list, the same way: At and Get of an index outside 0 .. count - 1 answer
// a zeroed scratch element (writes to it are lost); Push, Pop and Clear change the count as there. GetAllocated
// answers what a paged list of the same page size would have allocated after the same calls (Push adds a page
// when the count reaches it, Pop keeps it, Clear gives all back, an assignment keeps them only when neither the
// count nor the allocation of the source is smaller), so that code deciding by it reads the same. The block
// itself grows by doubling, and an assignment sizes it to the source's count. Blocks come from and go back to
// FaceBlockCache (kept for the next list while a pass that makes many faces has a cache open).
//
// Elements must be trivially copyable (they are moved as bytes). References into the list are invalidated by any growth (Push, an
// assignment); Push copies its argument first, so pushing an element of the list itself is safe.
#pragma once

#include "geometry/FaceBlockCache.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace geo {

template <class T>
class CXFaceArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit CXFaceArray(int32_t pageSize) : pageSize_(int16_t(pageSize > 0 && pageSize <= INT16_MAX ? pageSize : 1)) {}
    CXFaceArray(const CXFaceArray& other) : pageSize_(other.pageSize_) { *this = other; }
    CXFaceArray& operator=(const CXFaceArray& other) {
        if (this == &other)
            return *this;
        if (other.count_ < count_ || other.allocated_ < allocated_)
            Clear();
        if (other.count_ == 0)
            return *this;
        if (other.count_ > capacity_ && !Reserve(other.count_, other.count_))
            return *this;
        std::memcpy(static_cast<void*>(data_), other.data_, sizeof(T) * size_t(other.count_));
        count_ = other.count_;
        CoverCount();
        return *this;
    }
    ~CXFaceArray() { GiveFaceBlock(data_, sizeof(T) * size_t(capacity_)); }

    int32_t GetCount() const { return count_; }
    int32_t GetAllocated() const { return allocated_; }
    int32_t GetPageSize() const { return pageSize_; }
    // The elements the block has room for.
    int32_t GetCapacity() const { return capacity_; }
    // The entries held, in one run (null when the list has none).
    const T* Data() const { return data_; }

    T& At(int32_t i) { return static_cast<uint32_t>(i) < static_cast<uint32_t>(count_) ? data_[i] : Scratch(); }
    const T& At(int32_t i) const {
        return static_cast<uint32_t>(i) < static_cast<uint32_t>(count_) ? data_[i] : Scratch();
    }
    // As At: the list never grows by an index.
    T& Get(int32_t i) { return At(i); }

    // Appends v and answers the stored element; the scratch element when the block could not grow.
    T& Push(const T& v) {
        const T copy = v;
        if (count_ == capacity_ && !Reserve(count_ + 1, capacity_ < kFirstCapacity ? kFirstCapacity : 2 * capacity_))
            return Scratch();
        T& e = data_[count_++];
        e = copy;
        CoverCount();
        return e;
    }

    // Removes the last element, copying it to out; false (out zeroed) on an empty list. The block stays.
    bool Pop(T* out = nullptr) {
        if (count_ > 0) {
            --count_;
            if (out)
                *out = data_[count_];
            return true;
        }
        if (out)
            *out = T{};
        return false;
    }

    // Room for n elements in all: a block that is smaller grows to exactly n (entries kept). What GetAllocated
    // answers does not change by it. False, the list unchanged, when the block cannot be had.
    bool ReserveExact(int32_t n) { return n <= capacity_ || Reserve(n, n); }

    // A list that keeps its block (a scratch face filled again and again): Clear and a smaller assignment empty
    // it without giving the block back, so that it grows only to the largest face it held. What GetAllocated
    // answers does not change by it. A copy of the list does not inherit it.
    void KeepBlock() { keepBlock_ = true; }

    // Gives the block back (keeps it when KeepBlock was asked for).
    void Clear() {
        if (keepBlock_) {
            count_ = 0;
            allocated_ = 0;
            return;
        }
        GiveFaceBlock(data_, sizeof(T) * size_t(capacity_));
        data_ = nullptr;
        count_ = 0;
        capacity_ = 0;
        allocated_ = 0;
    }

private:
    static constexpr int32_t kFirstCapacity = 4;

    // A block of want elements (at least need), the entries kept; false, the list unchanged, when it cannot be had.
    bool Reserve(int32_t need, int32_t want) {
        if (want < need)
            want = need;
        const size_t old = sizeof(T) * size_t(capacity_), keep = sizeof(T) * size_t(count_);
        void* block = ResizeFaceBlock(data_, old, sizeof(T) * size_t(want), keep);
        if (!block) {
            block = ResizeFaceBlock(data_, old, sizeof(T) * size_t(need), keep);
            if (!block)
                return false;
            want = need;
        }
        data_ = static_cast<T*>(block);
        capacity_ = want;
        return true;
    }
    // The paged list's allocation after growing to the count: whole pages, added until they hold it.
    void CoverCount() {
        if (count_ > allocated_)
            allocated_ = (count_ + pageSize_ - 1) / pageSize_ * pageSize_;
    }
    static T& Scratch() {
        // Not thread_local: a thread object with a destructor would keep the add-on loaded past its unload.
        static T scratch;
        scratch = T{};
        return scratch;
    }

    T* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t allocated_ = 0;
    // Page sizes are small (a handful of entries): two bytes keep the header at 24 with the flag beside them.
    int16_t pageSize_;
    bool keepBlock_ = false;
};
static_assert(sizeof(CXFaceArray<double>) == 24);

} // namespace geo
