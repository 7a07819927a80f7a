// CXNameList: lookups compare the cheap hash before asking the host to compare the texts.
#include "foundation/CXNameList.h"

#include "hostlayer/HostLayer.h"

#include <cstring>

// Names stay in the order they were added, each with its hash, and are found by a scan from the
// front. AddNames passes a null-ended list through AddUnique, which appends a name only when no
// exact copy is stored.
int32_t CXNameList::Find(const char* name) const {
    if (!name)
        return -1;
    const uint32_t hash = HashName(name);
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const CXNameEntry& e = entries_.At(i);
        if (e.hash == hash && HostCompareTexts(e.name.GetText(), name, true) == 0)
            return i;
    }
    return -1;
}

bool CXNameList::AddUnique(const char* name) {
    if (!name)
        return false;
    CXNameEntry candidate;
    candidate.name = name;
    if (candidate.name.GetLength() != int32_t(std::strlen(name)))
        return false; // no room for the copy
    candidate.hash = HashName(name);
    candidate.uniqueHash = 1;
    bool present = false;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        CXNameEntry& e = entries_.At(i);
        if (e.hash != candidate.hash)
            continue;
        if (e.name.IsEqualExact(candidate.name))
            present = true;
        // Cleared even when the match is the name itself: adding "a" twice leaves the stored "a"
        // with uniqueHash 0.
        e.uniqueHash = 0;
        candidate.uniqueHash = 0;
    }
    if (present)
        return false;
    const int32_t before = entries_.GetCount();
    entries_.Push(candidate);
    // Push answers an element even when no page could be added, so only the count shows success.
    return entries_.GetCount() > before;
}

bool CXNameList::AddNames(const char* const* names) {
    if (names)
        for (; *names; ++names)
            AddUnique(*names);
    return entries_.GetCount() > 0;
}
