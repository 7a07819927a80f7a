// The import report built from the trace records.
#include "import/ImportReport.h"

#include "foundation/FreedBlocks.h"
#include "shell/Progress.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

// ---- the import report ----------------------------------------------------------------------------------------------

namespace import {

const char* HostTypeNameOfField(const std::string& field) {
    static const char* const kSingle[] = {"Wall", "Column", "Beam", "Window", "Door",
                                          "Object", "Lamp", "Slab", "Roof"};
    if (field.size() == 1)
        return field[0] >= '1' && field[0] <= '9' ? kSingle[field[0] - '1'] : "Undefined";
    static const struct {
        const char* text;
        const char* name;
    } kLonger[] = {{"10", "Mesh"}, {"15", "Text"},     {"16", "Label"}, {"17", "Zone"}, {"18", "Hatch"},
                   {"19", "Line"}, {"20", "Polyline"}, {"21", "Arc"},   {"22", "Circle"}};
    for (const auto& entry : kLonger)
        if (field == entry.text)
            return entry.name;
    return "Undefined";
}

bool ImportReportBuilder::SignedLess::operator()(const std::string& a, const std::string& b) const {
    // Character codes compared as signed 8-bit values; a name that begins a longer one comes first.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

void ImportReportBuilder::Feed(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n' || c == '\r') {
            EndRecord();
        } else if (c == ';') {
            fields_.push_back(field_);
            field_.clear();
            fieldOpen_ = false;
        } else {
            field_.push_back(c);
            fieldOpen_ = true;
        }
    }
}

void ImportReportBuilder::EndRecord() {
    // A remnant after the record's last ";" (a trace cut short) is no field.
    field_.clear();
    fieldOpen_ = false;
    if (fields_.empty())
        return;
    const size_t n = fields_.size();
    Entry entry;
    entry.number = fields_[0];
    if (n >= 2)
        entry.entity = fields_[1];
    if (n >= 3)
        entry.globalId = fields_[2];
    // The product's own result comes first; the results of elements made with it (the hidden opening objects of
    // its clippings, recesses) follow in the same record and do not change its verdict.
    const bool ownFailed = n >= 4 && !fields_[3].empty() && fields_[3][0] == 'F';
    if (n == 3)
        entry.verdict = kNotConverted;
    else if (ownFailed)
        entry.verdict = kFailed;
    else if (n >= 5)
        entry.verdict = kConverted;
    if (n >= 4)
        entry.type = fields_[3];
    if (n >= 5 && !ownFailed)
        entry.uid = fields_[4];
    fields_.clear();

    char* end = nullptr;
    const long long number = std::strtoll(entry.number.c_str(), &end, 10);
    if (!end || *end != '\0' || entry.number.empty()) {
        instances_.push_back(std::move(entry)); // no number to know it again by
        return;
    }
    const auto [known, added] = byNumber_.emplace(int64_t(number), instances_.size());
    if (added) {
        instances_.push_back(std::move(entry));
        return;
    }
    Entry& earlier = instances_[known->second];
    if (entry.verdict > earlier.verdict) {
        if (entry.entity.empty())
            entry.entity = earlier.entity;
        earlier = std::move(entry);
    }
}

void ImportReportBuilder::LetGo(const std::function<void(size_t done)>& told) {
    constexpr size_t kMergeEvery = 4096; // blocks given back between two merges of the allocator's free blocks
    size_t done = 0;
    auto gone = [&] {
        if (++done % kMergeEvery == 0)
            MergeFreedBlocks();
        told(done);
    };
    while (!instances_.empty()) {
        instances_.pop_back();
        gone();
    }
    while (!byNumber_.empty()) {
        byNumber_.erase(byNumber_.begin());
        gone();
    }
    byNumber_ = {};
    MergeFreedBlocks();
}

std::string ImportReportBuilder::Finish(const SkipReasons* reasons, CXProgressSpan* progress) {
    EndRecord();
    converted_ = failed_ = notConverted_ = 0;
    entities_.clear();
    skipped_.clear();
    std::string report;
    // Verdict lines listed and left out per entity and verdict (0 failed, 1 not converted).
    std::map<std::pair<int, std::string>, int32_t> listed, unlisted;
    // An instance's identity text is made only for a line that shows it.
    auto identity = [](const Entry& entry) {
        return " instance number: #" + entry.number + " Ifc GUID: " + entry.globalId + " Ifc Entity: " + entry.entity;
    };
    for (size_t at = 0; at < instances_.size(); ++at) {
        if (progress)
            progress->Advance(int64_t(at));
        const Entry& entry = instances_[at];
        if (!entry.entity.empty())
            ++entities_[entry.entity];
        const SkipReason* reason = nullptr;
        if (reasons && entry.verdict != kConverted) {
            char* end = nullptr;
            const long long number = std::strtoll(entry.number.c_str(), &end, 10);
            const auto found = end && *end == '\0' ? reasons->find(int64_t(number)) : reasons->end();
            if (found != reasons->end())
                reason = &found->second;
        }
        int verdict = entry.verdict;
        if (verdict == kNotConverted && reason && reason->failed)
            verdict = kFailed;
        if (verdict == kNotConverted || verdict == kFailed) {
            const int kind = verdict == kFailed ? 0 : 1;
            if (kind == 0)
                ++failed_;
            else
                ++notConverted_;
            if (!entry.entity.empty())
                ++skipped_[{kind, entry.entity, reason ? reason->why : std::string()}];
            int32_t& shown = listed[{kind, entry.entity}];
            if (shown < kMaxVerdictLinesPerEntity) {
                ++shown;
                report += kind == 0 ? "\nProcessed but couldn't convert to QV element;"
                                    : "\nProcessed but no converted to QV element;";
                report += identity(entry);
                if (kind == 0 && reason && !reason->label.empty())
                    report += "\n" + NotImportedLine(reason->label, reason->why);
            } else {
                ++unlisted[{kind, entry.entity}];
            }
        } else if (verdict == kConverted) {
            ++converted_;
            if (extended_)
                report += "\nProcessed and converted to QV element;" + identity(entry) + " QV type: " +
                          HostTypeNameOfField(entry.type) + ", " + entry.type + " QV uid: " + entry.uid;
        }
    }
    for (const auto& [key, count] : unlisted)
        report += "\n... and " + std::to_string(count) + " more " + key.second +
                  (key.first == 0 ? " that could not be converted" : " not converted") + ", not listed";
    char line[64];
    for (const auto& [name, count] : entities_) {
        std::snprintf(line, sizeof line, "\n\t%8d - ", int(count));
        report += line;
        report += name;
    }
    std::snprintf(line, sizeof line, "\n\nProcessed: %d", int(converted_ + failed_ + notConverted_));
    report += line;
    std::snprintf(line, sizeof line, ", failed: %d", int(failed_));
    report += line;
    std::snprintf(line, sizeof line, ", not converted to QV element: %d\n\n", int(notConverted_));
    report += line;
    return report;
}

std::string NotImportedLine(const std::string& label, const std::string& why) {
    return "Warning: " + label + ": not imported: " + (why.empty() ? std::string("no reason was given") : why);
}

std::string SkippedProductsReport(const SkippedCounts& skipped, const std::map<std::string, int32_t>& unreached,
                                  const std::map<std::string, int32_t>& deleted) {
    int32_t failed = 0, notConverted = 0, notReached = 0, markedDeleted = 0;
    for (const auto& [key, count] : skipped)
        (std::get<0>(key) == 0 ? failed : notConverted) += count;
    for (const auto& entry : unreached)
        notReached += entry.second;
    for (const auto& entry : deleted)
        markedDeleted += entry.second;
    if (failed == 0 && notConverted == 0 && notReached == 0 && markedDeleted == 0)
        return std::string();
    char line[400];
    std::snprintf(line, sizeof line, "Skipped: %d products not converted, %d products not reached, %d products failed",
                  int(notConverted), int(notReached), int(failed));
    std::string report = line;
    if (markedDeleted > 0) {
        std::snprintf(line, sizeof line, ", %d products marked deleted", int(markedDeleted));
        report += line;
    }
    report += "\n";
    for (const auto& [key, count] : skipped) {
        const std::string& why = std::get<2>(key);
        std::snprintf(line, sizeof line, "\t%8d - %.100s (%s%s%.200s)\n", int(count), std::get<1>(key).c_str(),
                      std::get<0>(key) == 0 ? "failed" : "not converted", why.empty() ? "" : ": ", why.c_str());
        report += line;
    }
    for (const auto& [name, count] : unreached) {
        std::snprintf(line, sizeof line, "\t%8d - %.100s (not reached: in no storey, building or site)\n",
                      int(count), name.c_str());
        report += line;
    }
    for (const auto& [name, count] : deleted) {
        std::snprintf(line, sizeof line, "\t%8d - %.100s (not imported: %s)\n", int(count), name.c_str(),
                      kMarkedDeleted);
        report += line;
    }
    return report + "\n";
}

} // namespace import
