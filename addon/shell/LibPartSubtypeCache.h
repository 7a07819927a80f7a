// Answers learnt from the host's library during one run (an export): whether a part derives from another, and
// what a part's UnID classifies as. They are kept only while a scope is open, and forgotten as soon as the
// add-on changes the library (HostLibraryChangeCount) or the last scope closes.
#pragma once

#include <cstdint>

class LibPartSubtypeCacheScope {
public:
    LibPartSubtypeCacheScope();
    ~LibPartSubtypeCacheScope();
    LibPartSubtypeCacheScope(const LibPartSubtypeCacheScope&) = delete;
    LibPartSubtypeCacheScope& operator=(const LibPartSubtypeCacheScope&) = delete;
};

// The kept answer of CheckLibPartSubtype(own, ancestor); false outside a scope or when none is kept.
bool FindCachedLibPartSubtype(const char* own, const char* ancestor, int32_t* result);
void StoreCachedLibPartSubtype(const char* own, const char* ancestor, int32_t result);

// A value that a caller derived from the library for a part's UnID text (the object kind of the part), kept
// like the subtype answers.
bool FindCachedLibPartKind(const char* unId, int32_t* kind);
void StoreCachedLibPartKind(const char* unId, int32_t kind);
