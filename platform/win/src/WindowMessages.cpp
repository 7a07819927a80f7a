// The process-wide table of registered window messages.
#include "win/WindowMessages.h"

#include <map>
#include <mutex>
#include <string>

namespace win {
namespace {

// Gives each distinct message name a number that stays the same while the process runs.
// Registering and querying both fold ASCII letters to upper case first, so "Abc" and "ABC" share
// an id; only registering adds a name. Both answer 0 for a null or empty name.
std::string Folded(const char* name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return key;
}

struct MessageTable {
    std::mutex mutex;
    std::map<std::string, uint32_t> ids;
    uint32_t next = kFirstRegisteredMessage;
};

MessageTable& Table() {
    static MessageTable* table = new MessageTable; // outlives every module's static destructors
    return *table;
}

} // namespace

uint32_t RegisterWindowMessage(const char* name) {
    if (!name || !*name)
        return 0;
    MessageTable& t = Table();
    std::string key = Folded(name);
    std::lock_guard lock(t.mutex);
    auto it = t.ids.find(key);
    if (it != t.ids.end())
        return it->second;
    // Tested after the lookup, so known names still resolve once the range is used up. The last id
    // itself is still handed out.
    if (t.next > kLastRegisteredMessage)
        return 0;
    uint32_t id = t.next++;
    t.ids.emplace(std::move(key), id);
    return id;
}

uint32_t RegisteredWindowMessage(const char* name) {
    if (!name || !*name)
        return 0;
    MessageTable& t = Table();
    std::string key = Folded(name);
    std::lock_guard lock(t.mutex);
    auto it = t.ids.find(key);
    return it == t.ids.end() ? 0 : it->second;
}

} // namespace win
