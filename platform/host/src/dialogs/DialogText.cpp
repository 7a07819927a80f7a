// Lines and words of the kit's texts.
#include "DialogText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace host::dialogtext {

// Cuts a text into lines at newlines, cuts a line into words at blanks and converts single words
// to numbers; the helpers share no state. A carriage return before the newline is dropped and
// empty lines are kept, but a final newline adds no line, so "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

bool Words(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // Quoted and bare stretches join into one word until a blank outside quotes, so key="a b"
        // becomes key=a b, and "" alone gives an empty word.
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash inside quotes takes the next character as it is, so an escaped quote
                // does not end the stretch.
                if (c == '\\' && i < line.size())
                    c = line[i++];
                word += c;
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool Number(const std::string& word, int32_t& value) {
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so *end catches trailing text as in 12x.
    if (errno != 0 || *end != '\0' || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool Real(const std::string& word, double& value) {
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // isfinite turns away the inf and nan spellings that strtod accepts.
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace host::dialogtext
