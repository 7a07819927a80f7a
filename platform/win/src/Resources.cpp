// Process-wide resource manager over the modules' embedded resource tables.
#include "win/Resources.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace win {
namespace {

// Keeps the modules' resource tables and answers lookups by handle, type and id. A module
// registers its table and gets the handle that lookups take; the string-list readers first find
// their blob, then walk it. The mutex covers the list and the active handle but not that walk, so
// a table must stay valid while its entries are in use.
struct Registry {
    std::mutex mutex;
    std::vector<const ResourceTable*> modules; // index + 1 is the handle; null marks a freed slot
    ModuleHandle active = kNoModule;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry; // never destroyed: modules unregister during unload
    return *registry;
}

// The caller must hold the mutex. With two slots, handles 1 and 2 are in range, while 0 and 3 give
// null, as a freed slot does.
const ResourceTable* TableOf(Registry& r, ModuleHandle module) {
    if (module <= 0 || size_t(module) > r.modules.size())
        return nullptr;
    return r.modules[size_t(module) - 1];
}

uint32_t ReadLe32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Walks a string-list blob; calls visit(index, text, length) until it answers true.
template <typename Visit>
bool WalkStringList(const ResourceEntry* entry, Visit visit) {
    if (!entry || entry->size < 4)
        return false;
    const unsigned char* p = entry->data;
    const unsigned char* end = p + entry->size;
    uint32_t count = ReadLe32(p);
    p += 4;
    for (uint32_t i = 0; i < count; ++i) {
        // An item is a 4-byte index, a 4-byte length and the text, so three characters take 11
        // bytes. A blob cut short ends the walk, but items before the cut have already been
        // visited.
        if (end - p < 8)
            return false;
        uint32_t index = ReadLe32(p);
        uint32_t length = ReadLe32(p + 4);
        p += 8;
        if (uint32_t(end - p) < length)
            return false;
        if (visit(index, reinterpret_cast<const char*>(p), length))
            return true;
        p += length;
    }
    return false;
}

} // namespace

ModuleHandle RegisterResourceModule(const ResourceTable* table) {
    if (!table)
        return kNoModule;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Freed slots are not reused, so an old handle can't come to name a newer module.
    r.modules.push_back(table);
    return ModuleHandle(r.modules.size());
}

void UnregisterResourceModule(ModuleHandle module) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (!TableOf(r, module))
        return;
    // Erasing the slot instead would shift the handles of later modules.
    r.modules[size_t(module) - 1] = nullptr;
    if (r.active == module)
        r.active = kNoModule;
}

ModuleHandle GetActiveResourceModule() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.active;
}

ModuleHandle SetActiveResourceModule(ModuleHandle module) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    ModuleHandle previous = r.active;
    r.active = module;
    return previous;
}

ModuleHandle FindResourceModule(const char* moduleName) {
    if (!moduleName)
        return kNoModule;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Searching from the newest slot makes the latest registration win when two modules share a
    // name.
    for (size_t i = r.modules.size(); i-- > 0;) {
        const ResourceTable* t = r.modules[i];
        if (t && t->moduleName && std::strcmp(t->moduleName, moduleName) == 0)
            return ModuleHandle(i + 1);
    }
    return kNoModule;
}

const ResourceEntry* FindResource(ModuleHandle module, ResType type, int32_t id) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const ResourceTable* table = TableOf(r, module);
    if (!table)
        return nullptr;
    for (size_t i = 0; i < table->count; ++i) {
        const ResourceEntry& e = table->entries[i];
        if (e.type == type && e.id == id)
            return &e;
    }
    return nullptr;
}

bool LoadStringListItem(ModuleHandle module, int32_t listId, int32_t item, std::string& text) {
    const ResourceEntry* entry = FindResource(module, kResTypeStringList, listId);
    // Without this test, -1 would turn into 4294967295 in the comparison below and could match a
    // stored index.
    if (item <= 0)
        return false;
    // The text is left untouched when no item matches.
    return WalkStringList(entry, [&](uint32_t index, const char* s, uint32_t length) {
        if (index != uint32_t(item))
            return false;
        text.assign(s, length);
        return true;
    });
}

int32_t StringListItemCount(ModuleHandle module, int32_t listId) {
    const ResourceEntry* entry = FindResource(module, kResTypeStringList, listId);
    int32_t count = 0;
    // Answering false keeps the walk going. Only whole items count: a header that says 5 over a
    // blob holding 3 gives 3.
    WalkStringList(entry, [&](uint32_t, const char*, uint32_t) {
        ++count;
        return false;
    });
    return count;
}

} // namespace win
