// The import report: the trace file's records read back (a line break, then fields each ended by ";": instance
// number; entity name; GlobalId, empty for an object that is no IfcRoot; "F" or the host element type; the
// element's GUID), a verdict line per record, the entity names with their counts and the totals. Records are
// parsed by field position, so an empty GlobalId keeps the following fields in their places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace import {

// The import report of a trace, built while the trace's bytes are fed in pieces (a record may span pieces).
class ImportReportBuilder {
public:
    explicit ImportReportBuilder(bool extended) : extended_(extended) {}
    void Feed(const char* data, size_t size);
    // Ends the last record and answers the report text (verdict lines, entity summary, totals).
    std::string Finish();

    int32_t Converted() const { return converted_; }
    int32_t Failed() const { return failed_; }
    int32_t NotConverted() const { return notConverted_; }

private:
    void EndRecord();
    struct SignedLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    bool extended_;
    std::string field_;
    bool fieldOpen_ = false;
    std::vector<std::string> fields_;
    std::map<std::string, int32_t, SignedLess> entities_;
    std::string out_;
    int32_t converted_ = 0;
    int32_t failed_ = 0;
    int32_t notConverted_ = 0;
};

// The host type name of a trace record's type field ("1" Wall ... "22" Circle; anything else "Undefined").
const char* HostTypeNameOfField(const std::string& field);

} // namespace import
