// The import report: the trace file's records read back (a line break, then fields each ended by ";": instance
// number; entity name; GlobalId, empty for an object that is no IfcRoot; "F" or the host element type; the
// element's GUID), a verdict line per record, the entity names with their counts and the totals. Records are
// parsed by field position, so an empty GlobalId keeps the following fields in their places. An instance recorded
// more than once (a product passed over by one step and converted by a later one) counts once, with its best
// verdict: converted before failed before not converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace import {

// The import report of a trace, built while the trace's bytes are fed in pieces (a record may span pieces).
class ImportReportBuilder {
public:
    explicit ImportReportBuilder(bool extended) : extended_(extended) {}
    void Feed(const char* data, size_t size);
    // Ends the last record and answers the report text (verdict lines, entity summary, totals); the counts below
    // are those of the last Finish.
    std::string Finish();

    int32_t Converted() const { return converted_; }
    int32_t Failed() const { return failed_; }
    int32_t NotConverted() const { return notConverted_; }
    // Whether the trace holds a record of the instance (by its STEP number).
    bool WasVisited(int64_t stepNumber) const { return visited_.count(stepNumber) != 0; }
    // The entities of the records that made no host element (not converted or failed), with their counts.
    const std::map<std::string, int32_t>& Unconverted() const { return unconverted_; }

private:
    // One instance of the trace with its best record so far.
    struct Entry {
        std::string number; // the record's first field as written
        std::string entity;
        std::string globalId;
        std::string type;
        std::string uid;
        int verdict = kNoVerdict;
    };
    static constexpr int kNoVerdict = -1, kNotConverted = 0, kFailed = 1, kConverted = 2;
    void EndRecord();
    struct SignedLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    bool extended_;
    std::string field_;
    bool fieldOpen_ = false;
    std::vector<std::string> fields_;
    std::vector<Entry> instances_;                  // in the order of their first record
    std::map<int64_t, size_t> byNumber_;            // numbered instances: their place in instances_
    std::map<std::string, int32_t, SignedLess> entities_;
    std::map<std::string, int32_t> unconverted_;
    std::set<int64_t> visited_;
    int32_t converted_ = 0;
    int32_t failed_ = 0;
    int32_t notConverted_ = 0;
};

// What the import skipped: the entities of the file's products that made no host element, either visited and not
// converted (`unconverted`) or never reached by the walk of the spatial structure (`unreached`), with their
// counts; empty when nothing was skipped. The lines follow the report's entity summary:
//   "\nSkipped: N products not converted, M products not reached" and one "\t%8d - Entity (why)" line each.
std::string SkippedProductsReport(const std::map<std::string, int32_t>& unconverted,
                                  const std::map<std::string, int32_t>& unreached);

// The host type name of a trace record's type field ("1" Wall ... "22" Circle; anything else "Undefined").
const char* HostTypeNameOfField(const std::string& field);

} // namespace import
