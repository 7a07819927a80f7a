// CXNameList: a list of names found by HashName first and then by a case-respecting text comparison.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>

struct CXNameEntry {
    CXString name;
    uint32_t hash = 0;      // HashName of the name
    uint8_t uniqueHash = 0; // set while no other name of the list shares the hash
};

class CXNameList {
public:
    // The index of name, or -1 (also for a null name).
    int32_t Find(const char* name) const;
    // Adds name unless it is null or present; clears the unique-hash flag of every entry whose hash it
    // shares, present or not.
    bool AddUnique(const char* name);
    // Adds each name of a list that ends with a null entry; answers whether the list holds names afterwards.
    bool AddNames(const char* const* names);
    int32_t GetCount() const { return entries_.GetCount(); }
    const CXNameEntry& GetEntry(int32_t i) const { return entries_.At(i); }

private:
    CXPagedArray<CXNameEntry> entries_;
};
