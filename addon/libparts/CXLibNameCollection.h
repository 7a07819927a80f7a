// The index of generated library parts: names made from the hash of a part's scripts and parameters, and the
// reuse of an indexed part when the same part would be made again.
//
// A generated part is named "IFC2X", a two-letter code, "H", eight hexadecimal digits of the hash and "H"
// (the host may append a time suffix). The index is built from the host library's parts of that form, so
// parts made by an earlier import are found again. A part is reused only when its kind and its 2D and 3D
// scripts equal the new ones: an equal hash or equal sample points alone never join different bodies.
#pragma once

#include "libparts/LibPartScript.h"

#include <cstdint>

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
    // was put on record i, false when the caller shall create the part.
    bool HashNameAndFind(ElemTable& table, RecordIndex i, int32_t kind, char* name, const ScriptChunkList& script2D,
                         const ScriptChunkList& script3D, const IfcRootTypeParams* rootParams,
                         const CXString* valueList, const LibPartDescriptor* params, LibPartHashEntry* candidate);
    // After a creation: enters the record's part with the candidate's hash and kind.
    void AddCreated(ElemTable& table, RecordIndex i, LibPartHashEntry* candidate);

    int32_t GetCount() const { return index_.GetCount(); }
    const LibPartHashEntry& At(int32_t k) const { return index_.At(k); }

    // The hash of a generated part's name, when the name has the form above.
    static bool HashOfName(const char* name, uint32_t* hash);

private:
    void Load();
    bool SameScripts(const LibPartHashEntry& entry, int32_t kind, const ScriptChunkList& script2D,
                     const ScriptChunkList& script3D) const;

    CXPagedArray<LibPartHashEntry> index_;
    bool loaded_ = false;
};

} // namespace libparts
