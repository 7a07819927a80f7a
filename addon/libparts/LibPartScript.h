// Library-part parameters, script texts and the body script primitives (VERT, VECT, EDGE, PGON, BODY).
//
// A script section is a ScriptChunkList: chunks of at most kChunkGrowStep - 1 characters filled line by line
// (a line is never split), so that the same script always falls into the same chunks; the part hash depends
// on the chunk boundaries. A body is a vertex list and a flat index list in which -1 starts a hole of the
// current face, -2 ends a face and -3 ends the body, with the position of each face's first entry.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "geometry/PolygonMeasures.h"

#include <cstdint>

namespace libparts {

// One parameter of a part to be created.
class CXParam {
public:
    CXParam() = default;
    CXParam(const char* name, const char* description, const char* value, int32_t type, bool child, bool bold);
    CXParam(const char* name, const char* description, const CXString& value, int32_t type, bool child, bool bold);
    CXParam(const CXString& name, const CXString& description, const CXString& value, int32_t type, bool child,
            bool bold);
    CXParam(const CXParam& other) = default;
    CXParam& operator=(const CXParam& other) = default;
    virtual ~CXParam() = default;

    CXString name;
    CXString description;
    CXString value;
    bool child = false;
    bool bold = false;
    int32_t type = 0;
};

// The ordered parameters of a part to be created (after "ZZYZX").
class LibPartDescriptor {
public:
    void Add(const CXParam& param) { params_.Push(param); }
    int32_t GetCount() const { return params_.GetCount(); }
    const CXParam& At(int32_t i) const { return params_.At(i); }
    CXParam& At(int32_t i) { return params_.At(i); }

private:
    CXPagedArray<CXParam> params_;
};

class ScriptChunkList {
public:
    void Append(const char* text);
    void Append(const CXString& text) { Append(text.GetText()); }
    int32_t GetCount() const { return chunks_.GetCount(); }
    const CXString& At(int32_t i) const { return chunks_.At(i); }
    // The section text: the chunks laid end to end.
    CXString Text() const;
    // The XOR of the chunks' text hashes (TextHash, positions restarting per chunk).
    uint32_t Hash() const;

private:
    CXPagedArray<CXString> chunks_;
};

// The part hash of a text: printable characters (33 to 122) rotated by a running count and xored with their
// position; other characters count as positions only.
uint32_t TextHash(const char* text);

// 1: an edge is used twice in the same direction; 2: open (some edge lacks its reverse); 3: closed.
int32_t ClassifyEdgeUse(const geo::IndexList& loops);

// Appends the VERT, VECT, EDGE, PGON and BODY lines of one body.
void WriteBodyScript(const geo::PointList& vertices, const geo::IndexList& loops, const geo::IndexList& faceStarts,
                     ScriptChunkList& chunks);

// Decimals of a real in a generated script.
inline constexpr int kScriptRealDecimals = 15;
// A real as the scripts write it: what "%*.*f" writes with width 1 and precision 15.
void AppendScriptReal(CXString& text, double value);

// Scripts that differ only by rounding. A real of a script is a '-' (where no word or ')' stands before it),
// digits with one '.', and no word character before or after; texts in quotes and comments hold none.
// Integers, names and everything else make the script's frame. Two scripts are the same within rounding
// when their frames are equal and each pair of their reals lies within kScriptRoundingTolerance.
// ScriptFrameHash hashes the frame, each real standing as one mark, so that scripts
// the same within rounding have the same frame hash.
uint64_t ScriptFrameHash(const char* text, uint64_t seed);
// The reals of a script as SameScriptWithinRounding reads them: their count, sum and largest magnitude.
struct ScriptReals {
    int64_t count = 0;
    double sum = 0;
    double largest = 0;
};
void AddScriptReals(const char* text, ScriptReals& reals);
bool SameScriptWithinRounding(const char* first, const char* second);

// The host subtype of an IFC type key: null for null or an unknown key, the key itself when it starts with
// "{", otherwise the unique id of the row (keys compared exactly).
const char* LibPartSubtypeForKey(const char* key);
bool IsStairSubtype(const char* identifier);

} // namespace libparts
