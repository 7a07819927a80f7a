// CXSortedStringContainer: a set of texts kept in insertion order, with an index array in ascending order.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>
#include <memory>
#include <vector>

// Ordering is CXString::Compare (signed bytes); equality respects letter case, so texts that differ only
// in case are separate entries. Positions are positions in the sorted order. Nothing throws: a string that
// cannot be stored answers -1.
class CXSortedStringContainer {
public:
    // The position of an entry equal to text, else the smallest position of a greater entry, else -1.
    int32_t LowerBound(const CXString& text) const;
    // The position of text, or -1.
    int32_t Find(const CXString& text) const;
    // Stores a copy of text at its sorted place unless it is held already; answers its position.
    int32_t Insert(const CXString& text);
    int32_t AddUnique(const CXString& text);
    // Copies the string at sorted position i into out; nothing outside 0 .. count - 1.
    void GetAt(int32_t i, CXString& out) const;
    int32_t GetCount() const { return int32_t(sorted_.size()); }

private:
    const CXString& Entry(int32_t position) const { return *strings_.At(sorted_[size_t(position)]); }

    CXPagedArray<std::shared_ptr<CXString>> strings_; // insertion order
    std::vector<int32_t> sorted_;                      // indices into strings_, ascending by text
};
