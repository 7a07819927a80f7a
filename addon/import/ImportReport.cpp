// The import report built from the trace records.
#include "import/ImportReport.h"

#include <algorithm>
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
    if (n >= 2 && !fields_[1].empty())
        ++entities_[fields_[1]];
    {
        char* end = nullptr;
        const long long number = std::strtoll(fields_[0].c_str(), &end, 10);
        if (end && *end == '\0' && !fields_[0].empty())
            visited_.insert(int64_t(number));
    }
    auto identity = [&] {
        return std::string(" instance number: #") + fields_[0] + " Ifc GUID: " + fields_[2] + " Ifc Entity: " +
               fields_[1];
    };
    if (n == 3) {
        out_ += "\nProcessed but no converted to QV element;" + identity();
        ++notConverted_;
        if (!fields_[1].empty())
            ++unconverted_[fields_[1]];
    } else if (n == 4 && !fields_[3].empty() && fields_[3][0] == 'F') {
        out_ += "\nProcessed but couldn't convert to QV element;" + identity();
        ++failed_;
        if (n >= 2 && !fields_[1].empty())
            ++unconverted_[fields_[1]];
    } else if (n == 5) {
        ++converted_;
        if (extended_)
            out_ += "\nProcessed and converted to QV element;" + identity() + " QV type: " +
                    HostTypeNameOfField(fields_[3]) + ", " + fields_[3] + " QV uid: " + fields_[4];
    }
    fields_.clear();
}

std::string ImportReportBuilder::Finish() {
    EndRecord();
    std::string report = out_;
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

std::string SkippedProductsReport(const std::map<std::string, int32_t>& unconverted,
                                  const std::map<std::string, int32_t>& unreached) {
    int32_t notConverted = 0, notReached = 0;
    for (const auto& entry : unconverted)
        notConverted += entry.second;
    for (const auto& entry : unreached)
        notReached += entry.second;
    if (notConverted == 0 && notReached == 0)
        return std::string();
    char line[160];
    std::snprintf(line, sizeof line, "Skipped: %d products not converted, %d products not reached\n",
                  int(notConverted), int(notReached));
    std::string report = line;
    for (const auto& [name, count] : unconverted) {
        std::snprintf(line, sizeof line, "\t%8d - %.100s (not converted)\n", int(count), name.c_str());
        report += line;
    }
    for (const auto& [name, count] : unreached) {
        std::snprintf(line, sizeof line, "\t%8d - %.100s (in no storey, building or site)\n", int(count),
                      name.c_str());
        report += line;
    }
    return report + "\n";
}

} // namespace import
