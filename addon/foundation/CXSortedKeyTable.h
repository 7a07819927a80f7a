// CXSortedKeyTable: {32-bit key, 32-bit value} items kept sorted by unsigned key, found by binary search.
#pragma once

#include <cstdint>

// Lookups answer 0 for an absent key, so the values stored must be non-zero.
class CXSortedKeyTable {
public:
    static constexpr int32_t kFirstAllocation = 4096; // items allocated at the first insertion
    static constexpr int32_t kGrowth = 4096;          // items added when the array is full

    struct Item {
        uint32_t key;
        int32_t value;
    };
    static_assert(sizeof(Item) == 8);

    CXSortedKeyTable() = default;
    ~CXSortedKeyTable() { Free(); }
    CXSortedKeyTable(const CXSortedKeyTable&) = delete;
    CXSortedKeyTable& operator=(const CXSortedKeyTable&) = delete;

    // The value of key, or 0 when absent.
    int32_t Find(uint32_t key) const;
    // The same for a key held in a pointer-sized value; a value that does not fit 32 bits was never a key.
    int32_t FindKey(uintptr_t key) const;
    // Inserts {key, value}: answers the value, or 0 when the key is present or the table cannot grow (the
    // table then stays as it was).
    int32_t Insert(uint32_t key, int32_t value);
    void Free();

    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    const Item& GetItem(int32_t i) const { return items_[i]; } // 0 <= i < GetCount()

private:
    Item* items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t firstAllocation_ = kFirstAllocation;
    int32_t growth_ = kGrowth;
};
