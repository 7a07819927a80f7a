// The report of a lenient read: one line for every instance or value that did not fit the schema and was
// skipped or repaired, in file order, for the caller to read back after the read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace edmkit {

// Lines a report keeps; a hostile file with millions of bad instances must not grow it without bound.
// Beyond this the lines are counted, and the last kept line says how many were left out.
constexpr size_t kMaxReportLines = 10000;

class ReadReport {
public:
    void Add(std::string line) {
        if (lines_.size() < kMaxReportLines) lines_.push_back(std::move(line));
        else ++omitted_;
    }
    // Whether a further case is only counted: a reader that knows it need not make the line's text (nor find
    // its place in the file).
    bool Full() const { return lines_.size() >= kMaxReportLines; }
    // Cases that would have come after the listed lines, counted without a line.
    void AddUnlisted(uint64_t cases) { omitted_ += cases; }
    void Clear() {
        lines_.clear();
        omitted_ = 0;
    }
    // The lines, with a closing "... and N more" line when some were left out.
    std::vector<std::string> Lines() const {
        std::vector<std::string> all = lines_;
        if (omitted_) all.push_back("... and " + std::to_string(omitted_) + " more cases not listed");
        return all;
    }
    // Cases reported, listed or not.
    uint64_t Count() const { return lines_.size() + omitted_; }

private:
    std::vector<std::string> lines_;
    uint64_t omitted_ = 0;
};

} // namespace edmkit
