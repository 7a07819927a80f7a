// Library-part UnIDs ("{main GUID}-{revision GUID}") and the cached index of the loaded library parts,
// searched by main GUID so that a stored UnID of an older revision still finds its part.
#pragma once

#include "foundation/CXString.h"
#include "hostkit/HostApi.h"

#include <cstdint>
#include <vector>

struct LibPartUnId {
    hostkit::HostGuid main;
    hostkit::HostGuid revision;
};
static_assert(sizeof(LibPartUnId) == 32);

inline constexpr int32_t kUnIdParseError = -7003;

int32_t FormatUnId(const LibPartUnId& unId, CXString& text);
// 0, or -7003 with the UnID unchanged.
int32_t ParseUnId(const char* text, LibPartUnId& unId);
// Same main GUID; a text that does not parse counts as the null UnID.
bool IsSameUnId(const char* a, const char* b);

class LibPartUnIdIndex {
public:
    bool Build();
    bool FindIndex(const char* text, int32_t* index);
    bool FindUnId(int32_t index, CXString* text);
    int32_t Count() const { return int32_t(indices_.size()); }

private:
    std::vector<LibPartUnId> unIds_;
    std::vector<int32_t> indices_;
    int32_t lastFound_ = -1;
};

bool GetLibPartIndexByUnId(const char* text, int32_t* index);
bool GetUnIdByLibPartIndex(int32_t index, CXString* text);
void FreeLibPartUnIdIndex();
