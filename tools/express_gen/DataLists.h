// The data lists that choose what the generator writes: one entry a line, "#" starts a comment, the first
// word is the name and further words are key=value options or plain flags.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace express_gen {

struct ListEntry {
    std::string name;
    std::map<std::string, std::string> options; // key=value words
    std::vector<std::string> flags;              // other words, in order
    int line = 0;
};

struct DataList {
    std::string path;
    std::vector<ListEntry> entries;
};

// Reads a list; throws std::runtime_error naming the file when it cannot be read.
DataList ReadDataList(const std::string& path);

// Splits "a,b,c" into its parts (empty parts dropped).
std::vector<std::string> SplitCommas(const std::string& text);

} // namespace express_gen
