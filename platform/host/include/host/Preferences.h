// The host's preference store: integer values under a domain, a key and a name, kept in a JSON file under
// the host root (or in memory only, without one).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace host {

class Preferences {
public:
    // Binds the store to a file and reads it; a missing file is an empty store. False with a reason when
    // the file is malformed (the store then stays empty and is not written back).
    bool Bind(const std::filesystem::path& file, std::string& error);

    std::optional<int32_t> Get(int32_t domain, const std::string& key, const std::string& name) const;
    // Sets a value and writes the file when bound.
    void Set(int32_t domain, const std::string& key, const std::string& name, int32_t value);

private:
    void Write() const;

    std::optional<std::filesystem::path> file_;
    bool writable_ = true;
    std::map<std::tuple<int32_t, std::string, std::string>, int32_t> values_;
};

} // namespace host
