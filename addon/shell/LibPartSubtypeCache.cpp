// Answers learnt from the host's library, kept while a scope is open and the library is unchanged.
#include "shell/LibPartSubtypeCache.h"

#include "hostlayer/HostLayer.h"

#include <string>
#include <unordered_map>

namespace {

struct Cache {
    int32_t scopes = 0;
    uint32_t libraryChanges = 0; // HostLibraryChangeCount when the answers below were learnt
    std::unordered_map<std::string, int32_t> subtypes; // "own\nancestor" -> CheckLibPartSubtype's answer
    std::unordered_map<std::string, int32_t> kinds;    // UnID -> the caller's kind

    void Forget() {
        subtypes.clear();
        kinds.clear();
    }
    // The cache while a scope is open, emptied when the library changed since it was filled; else null.
    Cache* Current() {
        if (scopes <= 0)
            return nullptr;
        const uint32_t changes = HostLibraryChangeCount();
        if (changes != libraryChanges) {
            Forget();
            libraryChanges = changes;
        }
        return this;
    }
};

Cache g_cache;

std::string PairKey(const char* own, const char* ancestor) {
    std::string key(own);
    key.push_back('\n');
    key.append(ancestor);
    return key;
}

bool Find(const std::unordered_map<std::string, int32_t>& map, const std::string& key, int32_t* value) {
    auto it = map.find(key);
    if (it == map.end())
        return false;
    if (value)
        *value = it->second;
    return true;
}

} // namespace

LibPartSubtypeCacheScope::LibPartSubtypeCacheScope() {
    if (g_cache.scopes++ == 0) {
        g_cache.Forget();
        g_cache.libraryChanges = HostLibraryChangeCount();
    }
}

LibPartSubtypeCacheScope::~LibPartSubtypeCacheScope() {
    if (--g_cache.scopes == 0)
        g_cache.Forget();
}

bool FindCachedLibPartSubtype(const char* own, const char* ancestor, int32_t* result) {
    Cache* cache = g_cache.Current();
    return cache && own && ancestor && Find(cache->subtypes, PairKey(own, ancestor), result);
}

void StoreCachedLibPartSubtype(const char* own, const char* ancestor, int32_t result) {
    if (Cache* cache = g_cache.Current(); cache && own && ancestor)
        cache->subtypes[PairKey(own, ancestor)] = result;
}

bool FindCachedLibPartKind(const char* unId, int32_t* kind) {
    Cache* cache = g_cache.Current();
    return cache && unId && Find(cache->kinds, std::string(unId), kind);
}

void StoreCachedLibPartKind(const char* unId, int32_t kind) {
    if (Cache* cache = g_cache.Current(); cache && unId)
        cache->kinds[unId] = kind;
}
