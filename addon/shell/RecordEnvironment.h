// The attribute and story lookups that the element records need, over the guarded layer: layer, material
// and fill names, layers by name, pens, the story table and the cached current story.
#pragma once

#include "hostkit/Attributes.h"
#include "hostkit/Environment.h"

#include <cstdint>

namespace recenv {

inline constexpr const char* kUndefinedLayer = "Undefined layer";

// The name of an attribute of a kind into a 256-byte buffer; empty when the host has none. False then.
bool GetAttributeName(int32_t kind, int32_t index, char* buffer);
// The index of the attribute of a kind with that name; 0 when none.
int32_t FindAttributeByName(int32_t kind, const char* name);
// A layer's name, or "Undefined layer".
void GetLayerName(int32_t index, char* buffer);
// The layer of that name, made visible and unlocked; 0 when missing or when the change fails.
int32_t FindLayerByName(const char* name);
int32_t GetAttributeCount(int32_t kind);
// A material's name; empty for a missing one.
void GetMaterialName(int32_t index, char* buffer);
// Fill name above 0; the name of composite -index at 0 or below.
void GetFillOrCompositeName(int32_t index, char* buffer);
// A pen's colour as red + 256 green + 65536 blue, channels 0 to 255; false for a missing pen.
bool GetPenColor(int32_t pen, int32_t* color);

// The story table ('GSTO'): info and its entries; the entries handle is the caller's.
bool LoadStories(hostkit::HostStoryInfo* info);
const hostkit::HostStoryEntry* StoryEntries(const hostkit::HostStoryInfo& info, int32_t* count);
void ReleaseStories(hostkit::HostStoryInfo* info);
// 'CSTO' with a command.
int32_t StoryCommand(hostkit::HostStoryCommand* command);
// Makes a story current; with caching, remembers its index and level.
bool SetCurrentStory(int16_t index, bool cache);
void ClearStoryCache();
// The cached story: index, level, and whether one is cached.
bool GetStoryCache(int16_t* index, double* level);
double GetStoryLevel(int16_t index);

// Per-import story resolution state.
struct StoryImportState {
    bool firstStoryTaken = false;
    int16_t currentIndex = 0;
    double currentLevel = 0.0;
};
StoryImportState& StoryState();

} // namespace recenv
