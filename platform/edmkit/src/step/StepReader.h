// Stage 2 of the STEP reader: builds instances from the scanner's tokens, converting each value as it is
// stored into the model's slots.
//
// The reader pulls batches of whole statements from the scanner (StepScanner.h) into one token buffer that
// is reserved once and reused, and walks them with the schema at hand: each parameter goes to the attribute
// slot of its STEP position, strings are decoded, reals converted with from_chars, enumerations mapped to
// the schema's literals, typed parameters (IFCLABEL('x') in a select slot) become tagged values, and
// references to instances not yet read are kept by STEP number until the end of the data section. A
// complex instance (A(...)B(...)) is read when its partial entities are exactly one entity and its
// supertypes; other combinations cannot be held by the model and are refused.
//
// Lenient reading (SetLenient): an instance or value that does not fit the schema is skipped or repaired
// by the rules of docs/edmkit-lenient-reading.md instead of stopping the read, and each such case becomes a
// line of the caller's report. Syntax errors, truncation and the header stay fatal.
//
// Errors: the first error stops the read with a code, the byte offset, line and column and the #id of the
// instance (StepError.h). The model is then emptied: a read either fills the model completely or leaves
// nothing in it. The inner loops do not throw (an allocation failure may).
#pragma once

#include "step/StepError.h"
#include "step/StepBatchFeed.h"
#include "step/StepScanner.h"

#include "core/ReadReport.h"
#include "model/Model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace edmkit::step {

// Limits of the reader, against hostile input.
constexpr int kMaxAggregateDepth = 64;            // nesting of aggregates and typed parameters
constexpr size_t kTokensPerBatch = 64 * 1024;     // the token buffer's size (grows only for one huge statement)
constexpr size_t kTokensPerPartBatch = 16 * 1024; // the same for a reader of a part (one of several at once)

// What the read of one part of a data section made (StepReader::ReadPart), for a reader that reads the parts on
// several threads and then adopts them into the model in file order (StepParts.h).
struct StepPart {
    uint64_t begin = 0;  // the part: the statements starting at begin or later and before limit
    uint64_t limit = 0;
    uint64_t end = 0;    // where its last statement ended (limit or just beyond when the split was right)
    bool sawEnd = false; // it read the end of the data section and of the file
    Arena arena;         // its instances, aggregates and texts
    // Its instances in file order, which no model knows yet (Model::DetachedRun). Their references hold STEP ids
    // (code::ForwardRef), whatever they refer to.
    Model::DetachedRun run;
};

class StepReader {
public:
    StepReader(const char* data, size_t size);
    // A reader of the part [begin, limit) of the data section only (ReadPart).
    StepReader(const char* data, size_t size, uint64_t begin, uint64_t limit);

    // Called after each batch with the file offset below which the reader will not look again (except to
    // locate an error), so a caller that mapped the file can drop those pages.
    void SetReleaseHook(std::function<void(uint64_t)> hook) { release_ = std::move(hook); }

    // Reads leniently, reporting every repair and skip into `report` (which must outlive the read); null
    // (the default) reads strictly.
    void SetLenient(ReadReport* report) { report_ = report; }

    // Reads "ISO-10303-21;" and the header section into `header` (a model of the header schema, which
    // should be empty), through the DATA keyword. On failure `header` is emptied.
    bool ReadHeader(Model& header, StepError& err);
    // The schema names FILE_SCHEMA lists (after ReadHeader).
    const std::vector<std::string>& SchemaNames() const { return schemaNames_; }

    // Reads the data sections into `model` (which should be empty) and the end of the file; checks that
    // the file names the model's schema, resolves every reference and checks its target's entity. On
    // failure the model is emptied.
    bool ReadData(Model& model, StepError& err);

    // Instances read by ReadData.
    uint64_t InstancesRead() const { return instancesRead_; }
    // Whether FILE_SCHEMA names the schema (after ReadHeader); ReadData refuses a model of another one.
    bool NamesSchema(const SchemaDef& schema) const;
    // The file offset where the data section's first statement may start (after ReadHeader).
    uint64_t DataStart() const { return pos_ ? batch_.FileOffset(batch_.tokens[pos_ - 1]) + 1 : feed_.Position(); }

    // Reads the statements of this reader's part (the second constructor) of a file of the schema into
    // `part`, strictly. False on any error or anything the part cannot decide on its own; `part` then holds
    // what was read so far, to be dropped.
    bool ReadPart(const SchemaDef& schema, StepPart& part, StepError& err);
    // Resolves the references of the model's instances [from, to) (adopted from parts) and checks their targets'
    // entities; false at the first reference to no instance or to one its attribute does not take (the read
    // is then made again on one thread, for its error). Parts of the model may be resolved on several threads
    // at once.
    static bool ResolveAdopted(Model& model, size_t from, size_t to);

private:
    struct Pending { // a reference to an instance not read yet, checked once all are read
        SlotRef slot;        // null word: a reference to an instance skipped before it, dropped when it was read
        const TypeDesc* type;
        uint64_t offset;
        uint32_t sourceId;
        uint32_t targetId;   // the STEP id referred to
        Aggregate* aggr;     // the aggregate the slot is a member of, null for an attribute
        // Lenient reading: the place of the reference, found while its page is still read, so that the report
        // made at the end need not read the file again from its start.
        uint32_t line = 0;
        uint32_t column = 0;
    };

    // STEP ids of the instances a lenient read left out: a bit per id up to `limit` (the file's size in bytes,
    // which no instance number of a real file comes near), a set for ids beyond.
    class SkippedIds {
    public:
        void SetLimit(uint64_t limit) { limit_ = limit; }
        void Insert(uint32_t id);
        bool Contains(uint32_t id) const;

    private:
        std::vector<uint64_t> bits_;
        std::unordered_set<uint32_t> beyond_;
        uint64_t limit_ = 0;
    };

    // Token access within the current batch; statements never span batches.
    const Token& Tok() const { return batch_.tokens[pos_]; }
    TokenKind Kind() const { return pos_ < batch_.tokens.size() ? batch_.tokens[pos_].kind() : TokenKind::End; }
    std::string_view Text() const { return batch_.Text(data_, batch_.tokens[pos_]); }
    uint64_t Offset() const {
        return pos_ < batch_.tokens.size() ? batch_.FileOffset(batch_.tokens[pos_]) : feed_.Position();
    }
    bool NextStatement(StepError& err); // refills the batch when it is used up; false at the end or on error

    bool Fail(StepErrorCode code, uint64_t offset, std::string detail);
    bool Expect(TokenKind kind, const char* what);
    bool ExpectedHere(const char* what);

    bool ReadEntityParameters(Instance& inst, const EntityDef& entity);
    // One parameter into its slot; in lenient mode a value that does not fit is reported and left unset.
    bool ReadParameter(const EntityDef& entity, uint32_t index, Instance& inst);
    bool ReadComplexInstance(uint32_t stepId);
    // Lenient mode: the parameter count did not fit; reports it and moves to the list's ')'.
    bool RepairParameterCount(const EntityDef& entity, size_t expected, size_t found);
    // Lenient mode: the instance being read is left out; moves to its ';'.
    bool SkipInstance(uint64_t offset, const std::string& why);
    void SkipValue();     // moves past one parameter value (to the ',' or ')' after it)
    void DropReference(SlotRef slot, Aggregate* aggr); // unsets the slot or marks the member for removal
    void CompactAggregates(); // removes the members DropReference marked
    void Note(uint64_t offset, const std::string& what); // one report line (only counted once the report is full)
    void NoteAt(const Pending& p, const std::string& what); // the same at a reference's place found before
    // Lenient mode: a reference to an instance skipped earlier; the slot is unset or the member removed at once,
    // and the report gets its line with those of the references resolved at the end.
    void DropSkippedReference(SlotRef slot, uint64_t offset, uint32_t targetId);
    bool Truncated();     // the file ends inside the statement at pos_
    void Locate(uint64_t offset, uint32_t& line, uint32_t& column); // line and column, counted onwards
    bool ReadValue(const TypeDesc& type, SlotRef slot, bool derived, int depth);
    bool ReadAggregate(const TypeDesc& type, SlotRef slot, int depth);
    bool ReadTyped(const DefinedTypeDef* select, SlotRef slot, int depth);
    bool ReadReference(const TypeDesc& type, SlotRef slot);
    bool ReadString(SlotRef slot);
    static bool ReferenceFits(const TypeDesc& type, const Instance& target);
    Instance* NewInstance(const EntityDef& entity, uint32_t stepId);
    bool ReadStatements(StepError& err); // the statements of the data sections, through the file's end
    const EntityDef* LookupEntity(std::string_view name);
    bool Finish(StepError& err, bool ok);

    const char* data_;
    size_t size_;
    StepBatchFeed feed_;
    TokenBatch batch_;
    size_t pos_ = 0;
    StepError* err_ = nullptr;
    Model* model_ = nullptr;    // null while a part is read
    const SchemaDef* schema_ = nullptr;
    Arena* arena_ = nullptr;    // where aggregates and texts go: the model's, or the part's
    StepPart* part_ = nullptr;  // the part being read (ReadPart)
    uint64_t currentId_ = 0;
    std::vector<Pending> pending_;
    std::vector<std::string> schemaNames_;
    std::function<void(uint64_t)> release_;
    uint64_t instancesRead_ = 0;
    uint64_t fileSchemaOffset_ = 0;
    bool started_ = false; // past "ISO-10303-21"

    // Lenient reading.
    ReadReport* report_ = nullptr;
    SkippedIds skipped_;                   // STEP ids of instances left out
    // References to skipped instances dropped as they were read: those kept in pending_ for the report, and
    // those beyond what the report can list, only counted.
    size_t droppedKept_ = 0;
    uint64_t droppedUnlisted_ = 0;
    Aggregate* memberOf_ = nullptr;        // the aggregate whose member is being read, null for an attribute
    std::vector<Aggregate*> holed_;        // aggregates with members to remove
    bool skippedStatement_ = false;        // the instance just read was left out
    // Where Locate last counted to, so that reports in file order count each line once.
    uint64_t locatedOffset_ = 0;
    uint64_t locatedLineStart_ = 0;
    uint32_t locatedLine_ = 1;

    // Keyword lookups by the exact bytes of the keyword, in front of the schema's case-insensitive maps:
    // a file names a few hundred entities and types millions of times.
    struct NameCache {
        struct Entry {
            uint64_t hash = 0;
            std::string name;
            const void* def = nullptr;
        };
        static constexpr size_t kSlots = 1024; // a power of two, well above the names of a schema
        std::vector<Entry> slots = std::vector<Entry>(kSlots);
        size_t used = 0;
        static uint64_t Hash(std::string_view s);
        // The cached definition, or null with `slot` where to put it (kSlots when the cache is full).
        const void* Find(std::string_view s, uint64_t h, size_t& slot) const;
        void Put(size_t slot, std::string_view s, uint64_t h, const void* def);
    };
    NameCache entityCache_, typeCache_;
    const SchemaDef* cachedSchema_ = nullptr;
    const DefinedTypeDef* LookupType(std::string_view name);
    void ResetCaches(); // the caches hold names of one schema
};

} // namespace edmkit::step
