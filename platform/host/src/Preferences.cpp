// The preference store: a JSON file of {domain, key, name, value} entries under the host root.
#include "host/Preferences.h"

#include "host/SafeFiles.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace host {

using nlohmann::json;

// A missing file is not an error: the store starts empty and writable, and a later Set creates the
// file. After any failure the store is empty and read-only, so later Set calls change memory
// alone.
bool Preferences::Bind(const std::filesystem::path& file, std::string& error) {
    file_ = file;
    values_.clear();
    writable_ = true;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    auto fail = [&](const std::string& why) {
        values_.clear();
        writable_ = false; // a broken store is reported, never overwritten
        error = file.string() + ": " + why;
        return false;
    };
    std::string text;
    if (!ReadRegularFile(file, kMaxPreferencesBytes, text, error)) {
        values_.clear();
        writable_ = false;
        return false;
    }
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check turns into an ordinary failure.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") || !doc["values"].is_array())
        return fail("not a preference file (expected an object with \"values\")");
    size_t i = 0;
    for (const json& v : doc["values"]) {
        std::string place = "values[" + std::to_string(i++) + "]";
        if (!v.is_object() || !v.contains("domain") || !v["domain"].is_number_integer() || !v.contains("key") ||
            !v["key"].is_string() || !v.contains("name") || !v["name"].is_string() || !v.contains("value") ||
            !v["value"].is_number_integer())
            return fail(place + ": needs integer \"domain\", text \"key\", text \"name\", integer \"value\"");
        // Entries are keyed by domain, key and name together; if a triple occurs twice, the later
        // value replaces the earlier one.
        values_[{v["domain"].get<int32_t>(), v["key"].get<std::string>(), v["name"].get<std::string>()}] =
            v["value"].get<int32_t>();
    }
    return true;
}

// An absent entry gives an empty optional, so callers can tell it from a stored 0.
std::optional<int32_t> Preferences::Get(int32_t domain, const std::string& key, const std::string& name) const {
    auto it = values_.find({domain, key, name});
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

// The whole store is written out on each call, whether or not the value changed.
void Preferences::Set(int32_t domain, const std::string& key, const std::string& name, int32_t value) {
    values_[{domain, key, name}] = value;
    Write();
}

void Preferences::Write() const {
    // Without a bound file, or after a failed Bind, there is nothing that may be written.
    if (!file_ || !writable_)
        return;
    json values = json::array();
    for (const auto& [k, v] : values_)
        values.push_back({{"domain", std::get<0>(k)}, {"key", std::get<1>(k)}, {"name", std::get<2>(k)}, {"value", v}});
    std::error_code ec;
    // The error code is ignored here, because a directory that can't be made also makes the
    // replacement below fail.
    std::filesystem::create_directories(file_->parent_path(), ec);
    std::string error;
    // A failed write keeps the old store; the values stay in memory for this run.
    ReplaceFileContents(*file_, json{{"values", values}}.dump(2) + "\n", error);
}

} // namespace host
