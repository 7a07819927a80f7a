// Reading the generator's data lists.
#include "DataLists.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace express_gen {

// Turns a text list into entries: text from "#" on is cut, a line left without words adds no
// entry, and the first word becomes the name even if it holds "=". A repeated key keeps its last
// value.
DataList ReadDataList(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read data list " + path);
    DataList list;
    list.path = path;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so entry.line is the line's place in the file.
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string word;
        ListEntry entry;
        entry.line = number;
        while (words >> word) {
            if (entry.name.empty()) {
                entry.name = word;
            } else if (auto eq = word.find('='); eq != std::string::npos) {
                // The split is at the first "=": "a=b=c" stores "b=c" under "a".
                entry.options[word.substr(0, eq)] = word.substr(eq + 1);
            } else {
                entry.flags.push_back(word);
            }
        }
        if (!entry.name.empty())
            list.entries.push_back(std::move(entry));
    }
    return list;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ','))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

} // namespace express_gen
