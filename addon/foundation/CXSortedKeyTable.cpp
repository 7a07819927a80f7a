// CXSortedKeyTable: binary search and insertion that keeps the items in ascending unsigned key order.
#include "foundation/CXSortedKeyTable.h"

#include <cstring>
#include <limits>
#include <new>

// Looks a key up by halving an array whose items stand in ascending unsigned key order, and keeps
// that order by placing each new item where the search for it ends. Insert looks the key up, grows
// a full array, then searches again for the slot. Since 0 stands for absent, a key stored with the
// value 0 is missing to Find, yet it still blocks a second insertion.
int32_t CXSortedKeyTable::Find(uint32_t key) const {
    if (!items_ || count_ == 0)
        return 0;
    int32_t low = 0;
    int32_t high = count_ - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint32_t k = items_[middle].key;
        if (k == key)
            return items_[middle].value;
        if (k < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

int32_t CXSortedKeyTable::FindKey(uintptr_t key) const {
    if (key > std::numeric_limits<uint32_t>::max())
        return 0;
    return Find(uint32_t(key));
}

int32_t CXSortedKeyTable::Insert(uint32_t key, int32_t value) {
    if (Find(key) != 0)
        return 0;
    if (!items_ || count_ == capacity_) {
        // The sum is formed in 64 bits, so a capacity near the int32_t limit is refused below
        // instead of wrapping to a negative size.
        const int64_t wanted = items_ ? int64_t(capacity_) + growth_ : int64_t(firstAllocation_);
        if (wanted > std::numeric_limits<int32_t>::max())
            return 0;
        Item* grown = new (std::nothrow) Item[size_t(wanted)]();
        if (!grown)
            return 0;
        if (items_) {
            // Item is two plain integers, so its bytes can be copied. The old array is freed after
            // that, and a failed allocation has left the table untouched.
            std::memcpy(grown, items_, sizeof(Item) * size_t(count_));
            delete[] items_;
        }
        items_ = grown;
        capacity_ = int32_t(wanted);
    }
    int32_t low = 0;
    int32_t high = count_ - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint32_t k = items_[middle].key;
        if (k == key)
            return 0; // a key stored with the value 0
        if (k < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // low is now the index of the first greater key: inserting 30 among 10, 20, 40 ends with low =
    // 2, and one item moves up. The ranges overlap, hence memmove.
    std::memmove(items_ + low + 1, items_ + low, sizeof(Item) * size_t(count_ - low));
    items_[low] = Item{key, value};
    ++count_;
    return value;
}

void CXSortedKeyTable::Free() {
    delete[] items_;
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}
