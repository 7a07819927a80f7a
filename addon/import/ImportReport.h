// The import report: the trace file's records read back (a line break, then fields each ended by ";": instance
// number; entity name; GlobalId, empty for an object that is no IfcRoot; "F" or the host element type; the
// element's GUID), a verdict line per record (the first few of each entity), the entity names with their counts
// and the totals. Records are parsed by field position, so an empty GlobalId keeps the following fields in their
// places. An instance recorded more than once (a product passed over by one step and converted by a later one)
// counts once, with its best verdict: converted before failed before not converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CXProgressSpan;

namespace import {

// Why a product made no host element, as the step that gave it up said: it failed (the import tried and could
// not), or it was left out (the import converts no such product, or another element stands for it).
struct SkipReason {
    bool failed = false;
    std::string why;
    std::string label; // the product as "Entity GlobalId 'Name'" (ProductLabel); empty when not known
};
// The reasons of one run, by STEP number.
using SkipReasons = std::map<int64_t, SkipReason>;

// The products that made no host element, counted by verdict, entity and reason: the key is (0 failed, 1 not
// converted; entity; reason, empty when no step gave one).
using SkippedCounts = std::map<std::tuple<int, std::string, std::string>, int32_t>;

// Verdict lines are listed for at most this many products of one entity and verdict; the rest are counted.
inline constexpr int32_t kMaxVerdictLinesPerEntity = 10;

// The import report of a trace, built while the trace's bytes are fed in pieces (a record may span pieces).
class ImportReportBuilder {
public:
    explicit ImportReportBuilder(bool extended) : extended_(extended) {}
    void Feed(const char* data, size_t size);
    // Ends the last record and answers the report text (verdict lines, entity summary, totals); the counts below
    // are those of the last Finish. A record without a result whose product a step reported failed (reasons,
    // may be null) counts as failed; a failed product whose reason carries its label has a line naming it and
    // the reason below its verdict line ("Warning: Entity GlobalId 'Name': not imported: why"). Verdict lines are listed for the first kMaxVerdictLinesPerEntity products of
    // each entity and verdict, then one line counts the rest. `progress` (may be null) follows the instances.
    std::string Finish(const SkipReasons* reasons = nullptr, CXProgressSpan* progress = nullptr);
    // The instances recorded so far (a record still open not among them).
    size_t InstanceCount() const { return instances_.size(); }

    int32_t Converted() const { return converted_; }
    int32_t Failed() const { return failed_; }
    int32_t NotConverted() const { return notConverted_; }
    // Whether the trace holds a record of the instance (by its STEP number).
    bool WasVisited(int64_t stepNumber) const { return byNumber_.count(stepNumber) != 0; }
    // The records that made no host element (not converted or failed) by verdict, entity and reason.
    const SkippedCounts& Skipped() const { return skipped_; }
    // The tables of the trace's instances (a million-element import traces millions), given back one instance at
    // a time by LetGo, which tells `told` how many are gone after each; the builder is empty after it.
    size_t TableBlocks() const { return instances_.size() + byNumber_.size(); }
    void LetGo(const std::function<void(size_t done)>& told);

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
    std::deque<Entry> instances_;                   // in the order of their first record; never moved as it grows
    std::unordered_map<int64_t, size_t> byNumber_;  // numbered instances: their place in instances_
    std::map<std::string, int32_t, SignedLess> entities_;
    SkippedCounts skipped_;
    int32_t converted_ = 0;
    int32_t failed_ = 0;
    int32_t notConverted_ = 0;
};

// What the import skipped: the file's products that made no host element, either visited and failed or not
// converted (`skipped`, with the reasons the steps gave), never reached by the walk of the spatial structure
// (`unreached`) or passed over as the file marks them deleted (`deleted`), with their counts by entity; empty when
// nothing was skipped. The lines follow the report's totals:
//   "Skipped: N products not converted, M products not reached, F products failed" (", D products marked deleted"
//   when there are any) and one line each, "\t%8d - Entity (failed: why)", "(not converted: why)",
//   "(not reached: in no storey, building or site)" or "(not imported: its owner history marks it deleted)".
// The line naming a product the import left out, with why (no line break).
std::string NotImportedLine(const std::string& label, const std::string& why);

std::string SkippedProductsReport(const SkippedCounts& skipped, const std::map<std::string, int32_t>& unreached,
                                  const std::map<std::string, int32_t>& deleted = {});

// Why a product the file marks deleted (its owner history's ChangeAction) is not imported.
inline constexpr const char* kMarkedDeleted = "its owner history marks it deleted";

// The host type name of a trace record's type field ("1" Wall ... "22" Circle; anything else "Undefined").
const char* HostTypeNameOfField(const std::string& field);

} // namespace import
