// CXSortedStringContainer: binary search over the sorted index array; strings never move once stored.
#include "foundation/CXSortedStringContainer.h"

#include <new>

// Keeps texts in the order they arrived and sorts a separate array of indices, so an insertion
// shifts integers and no strings: adding "b" then "a" gives sorted_ = 1, 0. LowerBound halves that
// array and serves both Find, which accepts its answer after an exact comparison, and Insert,
// which takes it as the place for the new index.
int32_t CXSortedStringContainer::LowerBound(const CXString& text) const {
    int32_t low = 0;
    int32_t high = GetCount() - 1;
    int32_t result = -1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const int32_t c = Entry(middle).Compare(text);
        if (c < 0) {
            low = middle + 1;
        } else if (c == 0) {
            return middle;
        } else {
            result = middle;
            high = middle - 1;
        }
    }
    return result;
}

int32_t CXSortedStringContainer::Find(const CXString& text) const {
    const int32_t p = LowerBound(text);
    if (p >= 0 && Entry(p).IsEqualExact(text))
        return p;
    return -1;
}

int32_t CXSortedStringContainer::Insert(const CXString& text) {
    int32_t position = 0;
    if (GetCount() > 0) {
        position = LowerBound(text);
        if (position >= 0 && Entry(position).IsEqualExact(text))
            return position;
        // No entry is greater, so the new index goes at the end.
        if (position < 0)
            position = GetCount();
    }
    try {
        auto copy = std::make_shared<CXString>(text);
        if (copy->GetLength() != text.GetLength())
            return -1; // the copy could not get a buffer
        // Room for the index is made before the string is pushed: the insert below then needs no
        // allocation and cannot fail with a string stored but not indexed.
        sorted_.reserve(sorted_.size() + 1);
        const int32_t index = strings_.GetCount();
        strings_.Push(copy);
        // An unchanged count means the push did not take; stopping here keeps sorted_ free of an
        // index that has no string.
        if (strings_.GetCount() != index + 1)
            return -1;
        sorted_.insert(sorted_.begin() + position, index);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return position;
}

int32_t CXSortedStringContainer::AddUnique(const CXString& text) {
    const int32_t p = Find(text);
    return p >= 0 ? p : Insert(text);
}

void CXSortedStringContainer::GetAt(int32_t i, CXString& out) const {
    if (i >= 0 && i < GetCount())
        out = Entry(i);
}
