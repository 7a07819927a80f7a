// The platform's resource manager: resource modules of (type, id) blocks, an active module, string lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win {

// A resource type is a four-character code whose bytes spell the code from the high byte down.
using ResType = uint32_t;

constexpr ResType MakeResType(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

inline constexpr ResType kResTypeData = MakeResType("DATA");
inline constexpr ResType kResTypeText = MakeResType("TEXT");
// A dialog description (the host's dialog-description text), stored like a TEXT block.
inline constexpr ResType kResTypeDialog = MakeResType("DLGT");
// A string list: the blob holds a count, then (index, length, bytes) per item, all little-endian 32-bit.
inline constexpr ResType kResTypeStringList = MakeResType("STR#");

// One embedded resource. DATA and TEXT blocks are stored as a 32-bit length followed by that many bytes.
struct ResourceEntry {
    ResType type;
    int32_t id;
    const unsigned char* data;
    uint32_t size;
};

// The resources of one module, as the build embeds them. The table must outlive its registration.
struct ResourceTable {
    const char* moduleName;
    const ResourceEntry* entries;
    size_t count;
};

// Module handles are small positive numbers; -1 means none.
using ModuleHandle = int32_t;
inline constexpr ModuleHandle kNoModule = -1;

// Registers a module's resources with the process-wide resource manager.
ModuleHandle RegisterResourceModule(const ResourceTable* table);
// Removes a registration; the active module falls back to none when it was this one.
void UnregisterResourceModule(ModuleHandle module);
ModuleHandle GetActiveResourceModule();
// Makes a module active and answers the one that was active before.
ModuleHandle SetActiveResourceModule(ModuleHandle module);
// The module registered under a name, or kNoModule.
ModuleHandle FindResourceModule(const char* moduleName);

// The raw block of a resource, or null when the module or the resource does not exist.
const ResourceEntry* FindResource(ModuleHandle module, ResType type, int32_t id);

// Item (1-based) of a string list resource; false when the list or the item does not exist.
bool LoadStringListItem(ModuleHandle module, int32_t listId, int32_t item, std::string& text);
// Number of items in a string list, 0 when there is none.
int32_t StringListItemCount(ModuleHandle module, int32_t listId);

} // namespace win
