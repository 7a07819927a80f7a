// Attribute and story lookups of the element records, over the host environment services.
#include "shell/RecordEnvironment.h"

#include "foundation/CXString.h"
#include "hostlayer/HostLayer.h"
#include "shell/EnvironmentServices.h"
#include "shell/StoryTable.h"

#include <algorithm>
#include <cstring>

using namespace hostkit;

namespace recenv {
namespace {

// One state for the whole add-on: StoryState hands out a reference to it, so what one caller
// writes stays for the next until it is overwritten.
StoryImportState g_storyState;

// The record is cleared first, so no field carries over from an earlier read, and it stays cleared
// apart from kind and index when index is 0 or below, which never reaches the host.
bool ReadAttribute(int32_t kind, int32_t index, HostAttributeRecord& attr) {
    std::memset(&attr, 0, sizeof attr);
    attr.kind = kind;
    attr.index = int16_t(index);
    return index > 0 && HostGetAttribute(&attr) == kOk;
}

} // namespace

// The leading :: picks the global function; without it the call would mean this one. An attribute
// whose name is empty also gives false, and the buffer then holds an empty text.
bool GetAttributeName(int32_t kind, int32_t index, char* buffer) {
    buffer[0] = 0;
    return index > 0 && ::GetAttributeName(kind, index, buffer) && buffer[0] != 0;
}

int32_t FindAttributeByName(int32_t kind, const char* name) {
    return name && *name ? ::FindAttributeByName(kind, name) : 0;
}

void GetLayerName(int32_t index, char* buffer) { StrCopyBounded(buffer, ::GetLayerName(index).GetText(), 256); }

int32_t FindLayerByName(const char* name) {
    int32_t index = 0;
    if (!name || !*name || !::FindLayerByName(name, &index))
        return 0;
    return index;
}

int32_t GetAttributeCount(int32_t kind) { return HostGetAttributeCount(kind); }

void GetMaterialName(int32_t index, char* buffer) {
    buffer[0] = 0;
    if (index > 0)
        ::GetMaterialName(index, buffer);
}

// Unlike the material lookup, the index is passed on unchecked, because 0 and negative values
// select a composite here.
void GetFillOrCompositeName(int32_t index, char* buffer) {
    buffer[0] = 0;
    ::GetFillOrCompositeName(index, buffer);
}

bool GetPenColor(int32_t pen, int32_t* color) {
    HostAttributeRecord attr;
    if (!color || !ReadAttribute(kAttrPen, pen, attr))
        return false;
    // The fraction is cut off, not rounded: red 1.0, green 0.5 and blue 0 give 255 + 256 * 127 =
    // 32767.
    auto channel = [](double f) { return int32_t(f * 255.0); };
    *color = channel(attr.pen.color.red) + 256 * channel(attr.pen.color.green) +
             65536 * channel(attr.pen.color.blue);
    return true;
}

// A successful request without an entries handle counts as failure too. After true, the caller has
// to pass info to ReleaseStories.
bool LoadStories(HostStoryInfo* info) {
    std::memset(info, 0, sizeof *info);
    return EnvironmentRequest(kEnvGSTO, info, 0) == kOk && info->entries;
}

// The count is the smaller of the story range and what the handle can hold: stories -1 to 2 make 4
// entries, but a handle with room for 3 gives 3. The result points into the handle's memory, so it
// must not be used after ReleaseStories.
const HostStoryEntry* StoryEntries(const HostStoryInfo& info, int32_t* count) {
    *count = 0;
    if (!info.entries || !*info.entries)
        return nullptr;
    *count = std::min<int32_t>(info.last - info.first + 1,
                               MemHandle::GetSize(info.entries) / int32_t(sizeof(HostStoryEntry)));
    return reinterpret_cast<const HostStoryEntry*>(*info.entries);
}

void ReleaseStories(HostStoryInfo* info) { MemHandle::Kill(&info->entries); }

int32_t StoryCommand(HostStoryCommand* command) { return command ? StoryTable::Change(*command) : kErrBadParameter; }

bool SetCurrentStory(int16_t index, bool cache) { return ::SetCurrentStory(index, cache); }

void ClearStoryCache() { ::ClearStoryCache(); }

// The global function works with a 32-bit index, so it goes through a local and is narrowed; a
// null index skips that part of the answer.
bool GetStoryCache(int16_t* index, double* level) {
    int32_t cached = 0;
    bool set = ::GetStoryCache(&cached, level);
    if (index)
        *index = int16_t(cached);
    return set;
}

// Gives 0.0 when the table or the row is missing, which a caller cannot tell from a story that
// lies at level 0.
double GetStoryLevel(int16_t index) {
    StoryTable* stories = StoryTable::Read();
    const StoryRow* row = stories ? stories->WithLevel(index) : nullptr;
    return row ? row->level : 0.0;
}

StoryImportState& StoryState() { return g_storyState; }

} // namespace recenv
