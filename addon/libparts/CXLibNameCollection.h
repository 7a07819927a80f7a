// The index of generated library parts: names made from the hash of a part's scripts and parameters, and the
// reuse of an indexed part when the same part would be made again.
//
// A generated part is named "IFC2X", a two-letter code, "H", eight hexadecimal digits of the hash and "H"
// (the host may append a time suffix). The index is built from the host library's parts of that form, so
// parts made by an earlier import are found again. A part is reused only when its kind and its 2D and 3D
// scripts equal the new ones: an equal hash or equal sample points alone never join different bodies.
// Scripts whose reals differ only by rounding (SameScriptWithinRounding) count as equal: a body that a
// rounding step moved in the last digits shares the part of its like, though its own hash would differ.
#pragma once

#include "libparts/LibPartScript.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;

namespace libparts {

class IfcRootTypeParams;

struct LibPartHashEntry {
    int32_t kind = 0;
    uint32_t hash = 0;
    int32_t libIndex = 0;
    bool hasSamples = false;
    int32_t sampleCount = 0;
    Vec3 samples[10] = {};
    // For the reuse within rounding: the frame hash of the 2D and 3D scripts (ScriptFrameHash) and the hash of
    // everything else that names the part (its parameters' names, root-type parameters and value-list script),
    // which a part read from the library does not tell.
    bool hasFrame = false;
    uint64_t frameHash = 0;
    ScriptReals reals; // of the 2D and 3D scripts, with the frame

    bool restKnown = false;
    uint32_t restHash = 0;

    void SetSamplePoints(const geo::PointList& vertices);
};

class CXLibNameCollection {
public:
    CXLibNameCollection() = default;
    virtual ~CXLibNameCollection() = default;

    // The program-wide index of the current import: created on first use, deleted at the import's end.
    static CXLibNameCollection& Get();
    static void Delete();

    // Completes the name (base "IFC2X" and the type code on entry) with the hash; true when an indexed part
    // was put on record i (its library index in foundIndex, when given), false when the caller shall create
    // the part.
    bool HashNameAndFind(ElemTable& table, RecordIndex i, int32_t kind, char* name, const ScriptChunkList& script2D,
                         const ScriptChunkList& script3D, const IfcRootTypeParams* rootParams,
                         const CXString* valueList, const LibPartDescriptor* params, LibPartHashEntry* candidate,
                         int32_t* foundIndex = nullptr);
    // After a creation: enters the record's part with the candidate's hash and kind.
    void AddCreated(ElemTable& table, RecordIndex i, LibPartHashEntry* candidate);
    // Puts the indexed part on record i (its parameters from the part, then params' values by name); false when
    // a parameter is of no known type or the part has no such parameter.
    bool PutFoundPart(ElemTable& table, RecordIndex i, int32_t libIndex, const LibPartDescriptor* params);

    // The parts found again for the same inputs of a maker (a text that names everything its scripts and
    // parameters are made of): the part found the last time, or 0. A maker that meets the same inputs again
    // puts that part on its record (PutFoundPart) without writing and comparing the scripts again.
    int32_t FoundForInputs(const std::string& inputs) const;
    void RememberFound(std::string inputs, int32_t libIndex);
    // Forgets every part found for inputs: a part is being created, which may replace a part of the same name.
    static void ForgetFound();

    // A list of parameters that a maker fills once and copies for every part of one kind (slot 0 to
    // kFixedParamSlots - 1) while the import runs; empty until the maker fills it.
    static constexpr int32_t kFixedParamSlots = 2;
    LibPartDescriptor& FixedParams(int32_t slot) { return fixedParams_[slot]; }

    int32_t GetCount() const { return index_.GetCount(); }
    const LibPartHashEntry& At(int32_t k) const { return index_.At(k); }

    // The hash of a generated part's name, when the name has the form above.
    static bool HashOfName(const char* name, uint32_t* hash);

private:
    void Load();
    bool SameScripts(const LibPartHashEntry& entry, int32_t kind, const ScriptChunkList& script2D,
                     const ScriptChunkList& script3D) const;
    // The first indexed part of the kind whose scripts are the candidate's within rounding; null when none.
    const LibPartHashEntry* FindWithinRounding(const LibPartHashEntry& candidate, const CXString& text2D,
                                               const CXString& text3D, const CXString* valueList);
    bool SameWithinRounding(LibPartHashEntry& entry, const LibPartHashEntry& candidate, const CXString& text2D,
                            const CXString& text3D, const CXString* valueList);
    // Appends an entry to the index and files it in the lookups below.
    void Push(const LibPartHashEntry& entry);
    void FileFramed(int32_t position);
    // The positions, ascending, of the entries that could stand for the candidate with the very same scripts:
    // those of its hash and those whose sample points may agree with the candidate's.
    std::vector<int32_t> ExactCandidates(const LibPartHashEntry& candidate) const;

    CXPagedArray<LibPartHashEntry> index_;
    // Lookups into index_ (positions, ascending), so that a part not in the index costs only the entries that
    // could match it, not a walk over the whole index: by hash; by the cell of the sum of the sample points
    // (samplesOffGrid_: points too far out for a cell); by kind and frame hash; and, by kind, the entries whose
    // frame is not known yet (a part read from the library), framed in order when a search of their kind
    // reaches them.
    std::unordered_map<uint32_t, std::vector<int32_t>> byHash_;
    std::unordered_map<uint64_t, std::vector<int32_t>> bySampleCell_;
    std::vector<int32_t> samplesOffGrid_;
    std::unordered_map<uint64_t, std::vector<int32_t>> byFrame_;
    // Within a frame, by the cell of the sum of the reals (byFrameOutside_: sums not filed in a cell).
    std::unordered_map<uint64_t, std::vector<int32_t>> byFrameCell_;
    std::unordered_map<uint64_t, std::vector<int32_t>> byFrameOutside_;
    std::unordered_map<int32_t, std::deque<int32_t>> unframed_;
    bool loaded_ = false;
    std::unordered_map<std::string, int32_t> foundForInputs_;
    size_t foundInputBytes_ = 0;
    LibPartDescriptor fixedParams_[kFixedParamSlots];
};

} // namespace libparts
