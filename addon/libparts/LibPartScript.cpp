// Library-part parameters, script texts, the part hash of a text and the body script primitives.
#include "libparts/LibPartScript.h"

#include "foundation/CXMessageLog.h"
#include "foundation/Globals.h"
#include "libparts/LibPartConstants.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

namespace libparts {

using geo::IndexList;
using geo::PointList;

// Turns the geometry of a body into script text, and gives the hashes and comparisons by which
// such texts are matched. WriteBodyScript classifies the index list with ClassifyEdgeUse, and
// WriteBody then puts out vertices, normals, edges and polygons in that order into a
// ScriptChunkList. ScriptFrameHash, AddScriptReals and SameScriptWithinRounding walk a text in the
// same way, with RealAt finding the reals and FrameState telling when quotes or comments hide
// them, so a change to either helper affects all three. The CXParam constructors and the subtype
// table stand apart from this path.
CXParam::CXParam(const char* n, const char* d, const char* v, int32_t t, bool c, bool b) {
    // Without a name the object keeps its member defaults, and the other arguments are dropped
    // too.
    if (!n)
        return;
    name = n;
    description = d ? d : "";
    if (v && *v)
        value = v;
    type = t;
    child = c;
    bold = b;
}

CXParam::CXParam(const char* n, const char* d, const CXString& v, int32_t t, bool c, bool b) {
    if (!n)
        return;
    name = n;
    description = d ? d : "";
    if (!v.IsEmpty())
        value = v;
    type = t;
    child = c;
    bold = b;
}

CXParam::CXParam(const CXString& n, const CXString& d, const CXString& v, int32_t t, bool c, bool b) {
    if (n.IsEmpty())
        return;
    name = n;
    description = d;
    if (!v.IsEmpty())
        value = v;
    type = t;
    child = c;
    bold = b;
}

void ScriptChunkList::Append(const char* text) {
    if (!text)
        return;
    int32_t length = int32_t(std::strlen(text));
    int32_t count = chunks_.GetCount();
    bool fresh = count == 0;
    if (!fresh) {
        const CXString& last = chunks_.At(count - 1);
        // One character of the capacity is kept for the terminator: a chunk of capacity 100 that
        // holds 90 takes a text of 9, while one of 10 opens a new chunk.
        fresh = length > last.GetCapacity() - last.GetLength() - 1;
    }
    if (fresh) {
        CXString chunk;
        chunk.SetGrowStepOnly(kChunkGrowStep);
        chunks_.Push(chunk);
        ++count;
    }
    CXString& last = chunks_.At(count - 1);
    if (fresh)
        last.SetGrowStepOnly(kChunkGrowStep);
    last.Append(text);
}

CXString ScriptChunkList::Text() const {
    // The whole length is reserved first: a text that grows by its fixed step as chunks are appended is copied
    // whole at nearly every chunk, which for the script of a body of thousands of faces costs seconds.
    int64_t length = 0;
    for (int32_t k = 0; k < chunks_.GetCount(); ++k)
        length += chunks_.At(k).GetLength();
    CXString all;
    // The 64-bit sum can't wrap before this test. When the total is too long or the reservation
    // fails, the result is empty, just as for an empty list.
    if (length >= std::numeric_limits<int32_t>::max() || !all.Reserve(int32_t(length + 1)))
        return all;
    for (int32_t k = 0; k < chunks_.GetCount(); ++k)
        all.Append(chunks_.At(k));
    return all;
}

// Two counters run here: i moves on with each character, r only with those that are hashed. For "A
// B", 'A' gives 65 ^ 0 = 65, the blank only moves i, and 'B' (66) rotated by 1 is 132, which with
// position 2 gives 134; the hash is 65 ^ 134 = 199.
uint32_t TextHash(const char* text) {
    if (!text)
        return 0;
    uint32_t h = 0, r = 0;
    for (uint32_t i = 0; text[i]; ++i) {
        int c = static_cast<signed char>(text[i]);
        if (c >= 33 && c <= 122) {
            uint32_t v = uint32_t(c);
            // Without the case for 0 the right shift would be by 32, which is undefined here.
            uint32_t rotated = r == 0 ? v : (v << r) | (v >> (32 - r));
            h ^= rotated ^ i;
            r = (r + 1) % 32;
        }
    }
    return h;
}

// Positions and rotation restart with each chunk: "AB" in one chunk gives 65 ^ 133 = 196, while
// "A" and "B" in two give 65 ^ 66 = 3.
uint32_t ScriptChunkList::Hash() const {
    uint32_t h = 0;
    for (int32_t k = 0; k < chunks_.GetCount(); ++k)
        h ^= TextHash(chunks_.At(k).GetText());
    return h;
}

void AppendScriptReal(CXString& text, double value) {
    static_assert(kScriptRealDecimals == 15, "CXString::AppendReal writes fifteen decimals");
    text.AppendReal(value);
}

namespace {

bool IsWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the real that starts at text[at], 0 when none starts there (see ScriptFrameHash).
size_t RealAt(const char* text, size_t at) {
    const char before = at > 0 ? text[at - 1] : ' ';
    // A start inside a word or number is refused, so the digits of A1.5 stay in the frame. After
    // ')' a minus is a subtraction and stays there too.
    if (IsWordChar(before) || (text[at] == '-' && before == ')'))
        return 0;
    size_t end = at + (text[at] == '-' ? 1 : 0);
    bool dot = false, digit = false;
    for (;; ++end) {
        if (IsDigit(text[end]))
            digit = true;
        else if (text[end] == '.' && !dot)
            dot = true;
        else
            break;
    }
    // Both a point and a digit are needed: "-0.5," gives 4, the integer 12 gives 0, and 1.5e3
    // gives 0 because a word character follows the digits.
    if (!dot || !digit || IsWordChar(text[end]))
        return 0;
    return end - at;
}

double RealOf(const char* text, size_t length) {
    // from_chars ignores the locale and needs no terminator; if it fails, the value stays 0.
    double value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

// Where a script's frame holds texts in quotes and comments, which carry no reals.
struct FrameState {
    char quote = 0;
    bool comment = false;
    bool InText() const { return quote != 0 || comment; }
    // The order of the tests matters: a quote inside a comment opens nothing, a '!' in quotes
    // starts no comment, and a text ends only at the quote character that opened it.
    void Step(char c) {
        if (comment)
            comment = c != '\n';
        else if (quote)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '!')
            comment = true;
    }
};

constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr char kRealMark = 1; // a real's place in the frame hash: no script character

} // namespace

// A null or empty text returns the seed unchanged. A result can seed the hash of a further text,
// but quotes and comments start afresh with each call.
uint64_t ScriptFrameHash(const char* text, uint64_t seed) {
    uint64_t h = seed;
    if (!text)
        return h;
    FrameState state;
    for (size_t i = 0; text[i];) {
        if (!state.InText())
            if (const size_t length = RealAt(text, i); length > 0) {
                h = (h ^ uint8_t(kRealMark)) * kFnvPrime;
                i += length;
                continue;
            }
        h = (h ^ uint8_t(text[i])) * kFnvPrime;
        state.Step(text[i++]);
    }
    return h;
}

void AddScriptReals(const char* text, ScriptReals& reals) {
    if (!text)
        return;
    FrameState state;
    for (size_t i = 0; text[i];) {
        if (!state.InText())
            if (const size_t length = RealAt(text, i); length > 0) {
                const double value = RealOf(text + i, length);
                ++reals.count;
                reals.sum += value;
                reals.largest = std::max(reals.largest, std::fabs(value));
                i += length;
                continue;
            }
        state.Step(text[i++]);
    }
}

bool SameScriptWithinRounding(const char* first, const char* second) {
    if (!first || !second)
        return first == second;
    // One state serves both texts, because the walk goes on only while their characters outside
    // the reals agree.
    FrameState state;
    size_t i = 0, j = 0;
    for (;;) {
        if (!state.InText()) {
            const size_t a = RealAt(first, i), b = RealAt(second, j);
            if (a > 0 || b > 0) {
                if (a == 0 || b == 0)
                    return false;
                const double x = RealOf(first + i, a), y = RealOf(second + j, b);
                if (!(std::fabs(x - y) <= kScriptRoundingTolerance))
                    return false;
                i += a;
                j += b;
                continue;
            }
        }
        if (first[i] != second[j])
            return false;
        if (!first[i])
            return true;
        state.Step(first[i]);
        ++i;
        ++j;
    }
}

// Each directed edge gets a number, and one that runs against a numbered edge marks that edge as
// matched instead. The triangle 0 1 2 -2 alone leaves three edges unmatched and gives 2; followed
// by 0 2 1 -2 -3, each edge meets its reverse and the result is 3.
int32_t ClassifyEdgeUse(const IndexList& loops) {
    int32_t n = loops.GetCount();
    if (n < 2)
        return 3;
    std::map<std::pair<int32_t, int32_t>, int32_t> number;
    // Entry 0 is a filler that counts as matched, so edge numbers start at 1 and index the vector
    // directly.
    std::vector<bool> matched(1, true);
    bool newLoop = true;
    int32_t loopStart = 0;
    for (int32_t i = 0; i < n - 1; ++i) {
        int32_t d = loops.At(i);
        if (d < 0) {
            newLoop = true;
            continue;
        }
        if (newLoop) {
            loopStart = i;
            newLoop = false;
        }
        int32_t next = loops.At(i + 1);
        // The last index of a loop joins back to its first. The list has to end with a negative
        // mark, since its final entry is read only as a successor.
        int32_t e = next < 0 ? loops.At(loopStart) : next;
        if (number.count({d, e}))
            return 1;
        auto reverse = number.find({e, d});
        if (reverse != number.end()) {
            if (reverse->second < 1)
                return 1;
            matched[size_t(reverse->second)] = true;
        } else {
            number[{d, e}] = int32_t(matched.size());
            matched.push_back(false);
        }
    }
    for (bool m : matched)
        if (!m)
            return 2;
    return 3;
}

namespace {

struct BodyEdge {
    // Vertices count from 0, polygons from 1; polygon2 stays -1 until another face runs along the
    // edge in reverse.
    int32_t first, second, polygon1, polygon2;
};

void EndLine(CXString& line, int32_t number, ScriptChunkList& chunks) {
    line.Append("    !#").AppendInt(number).Append("\n");
    chunks.Append(line);
    line.Clear();
}

// The loops of one face as runs of entries: the first run is the outer loop.
std::vector<std::vector<int32_t>> FaceLoops(const IndexList& loops, int32_t start) {
    // One run exists from the start, so callers may read the first even of an empty face. 0 1 2 3
    // -1 4 5 6 -2 gives {0,1,2,3} and {4,5,6}.
    std::vector<std::vector<int32_t>> out(1);
    for (int32_t k = start; k < loops.GetCount(); ++k) {
        int32_t v = loops.At(k);
        if (v < -1)
            break;
        if (v == -1) {
            if (!out.back().empty())
                out.emplace_back();
            continue;
        }
        out.back().push_back(v);
    }
    if (out.size() > 1 && out.back().empty())
        out.pop_back();
    return out;
}

// Later lines refer to earlier ones by number. All faces are worked through before the first EDGE
// is written, because the second face of an edge may come much later in the list.
void WriteBody(const PointList& vertices, const IndexList& loops, const IndexList& faceStarts, ScriptChunkList& chunks,
               int32_t kind) {
    CXString line(kLineCapacity, kLineCapacity);
    for (int32_t v = 0; v < vertices.GetCount(); ++v) {
        const Vec3& p = vertices.At(v);
        line.Append("VERT ");
        AppendScriptReal(line, p.x);
        line.Append(", ");
        AppendScriptReal(line, p.y);
        line.Append(", ");
        AppendScriptReal(line, p.z);
        EndLine(line, v + 1, chunks);
    }
    int32_t faces = faceStarts.GetCount();
    std::vector<int32_t> vectorOf(size_t(faces), 0), startOffset(size_t(faces), 0);
    int32_t vectors = 0;
    for (int32_t f = 0; f < faces; ++f) {
        std::vector<std::vector<int32_t>> faceLoops = FaceLoops(loops, faceStarts.At(f));
        PointList outer;
        for (int32_t v : faceLoops[0])
            if (v < vertices.GetCount())
                outer.Push(vertices.At(v));
        Vec3 normal;
        double area = 0;
        if (outer.GetCount() < 3 || !geo::PolygonNormalAndArea(outer, &normal, &area))
            continue;
        line.Append("VECT ");
        AppendScriptReal(line, normal.x);
        line.Append(", ");
        AppendScriptReal(line, normal.y);
        line.Append(", ");
        AppendScriptReal(line, normal.z);
        EndLine(line, f + 1, chunks);
        // Counts the VECT lines written, while the line's own comment carries the face number: if
        // face 2 of 3 has no normal, face 3 is marked 3 but uses vector 2.
        vectorOf[size_t(f)] = ++vectors;
        int32_t index = 0, flag = 0;
        if (geo::LargestFanTriangle(outer, normal, &index, &flag))
            startOffset[size_t(f)] = index;
    }
    std::vector<BodyEdge> edges;
    std::map<std::pair<int32_t, int32_t>, int32_t> edgeOf;
    auto refs = std::vector<std::vector<std::vector<int32_t>>>(size_t(faces));
    for (int32_t f = 0; f < faces; ++f) {
        for (const std::vector<int32_t>& loop : FaceLoops(loops, faceStarts.At(f))) {
            std::vector<int32_t> loopRefs;
            for (size_t k = 0; k < loop.size(); ++k) {
                int32_t d = loop[k], e = loop[(k + 1) % loop.size()];
                if (d == e)
                    continue;
                auto reverse = edgeOf.find({e, d});
                // Sharing needs two different faces: if face 1 made edge 1 from 0 to 1, face 2
                // going from 1 to 0 refers to it as -1 and becomes its polygon2. A reverse within
                // the same face makes a new edge.
                if (reverse != edgeOf.end() && edges[size_t(reverse->second - 1)].polygon1 != f + 1) {
                    edges[size_t(reverse->second - 1)].polygon2 = f + 1;
                    loopRefs.push_back(-reverse->second);
                } else {
                    edges.push_back(BodyEdge{d, e, f + 1, -1});
                    int32_t number = int32_t(edges.size());
                    edgeOf[{d, e}] = number;
                    loopRefs.push_back(number);
                }
            }
            refs[size_t(f)].push_back(std::move(loopRefs));
        }
    }
    for (size_t n = 0; n < edges.size(); ++n) {
        const BodyEdge& e = edges[n];
        line.Append("EDGE ").AppendInt(e.first + 1).Append(", ").AppendInt(e.second + 1).Append(", ");
        if (kind == 1)
            line.Append("-1, -1, 0");
        else
            line.AppendInt(e.polygon1).Append(", ").AppendInt(e.polygon2).Append(", 0");
        EndLine(line, int32_t(n + 1), chunks);
    }
    for (int32_t f = 0; f < faces; ++f) {
        const std::vector<std::vector<int32_t>>& faceRefs = refs[size_t(f)];
        // Each hole adds 1 for the 0 that separates it: an outer loop of 4 edges and a hole of 3
        // give 8.
        int32_t total = 0;
        for (size_t l = 0; l < faceRefs.size(); ++l)
            total += int32_t(faceRefs[l].size()) + (l > 0 ? 1 : 0);
        if (total == 0)
            continue;
        // The count is that of the references written, so the line always agrees with itself.
        line.Append("PGON ").AppendInt(total).Append(", ").AppendInt(vectorOf[size_t(f)]).Append(", -1");
        int32_t onLine = 0;
        auto put = [&](int32_t ref) {
            if (onLine < kRefsPerLine) {
                line.Append(", ");
                ++onLine;
            } else {
                line.Append(",\n            ");
                // The reference that opens a continuation line isn't counted, so such a line holds
                // up to kRefsPerLine + 1. Other line breaks would change the part hash.
                onLine = 0;
            }
            if (ref == 0)
                gMessageLog.Append("Error: ie = ").AppendInt(ref).Append("\n");
            line.AppendInt(ref);
        };
        const std::vector<int32_t>& outer = faceRefs[0];
        int32_t offset = startOffset[size_t(f)];
        // The offset was found among the outline's points, and skipped zero-length edges can leave
        // fewer references than points, so its range is checked first.
        if (offset < 0 || offset >= int32_t(outer.size()))
            offset = 0;
        for (size_t k = 0; k < outer.size(); ++k)
            put(outer[(size_t(offset) + k) % outer.size()]);
        for (size_t l = 1; l < faceRefs.size(); ++l) {
            line.Append(",\n            0");
            onLine = 0;
            for (int32_t ref : faceRefs[l])
                put(ref);
        }
        EndLine(line, f + 1, chunks);
    }
    char text[64];
    // An open body (2) is written as BODY 0, a closed one (3) as BODY 1, and a single face (1) as
    // BODY -1.
    std::snprintf(text, sizeof text, "BODY %d", kind == 2 ? 0 : kind == 3 ? 1 : -1);
    line.Append(text);
    EndLine(line, 1, chunks);
}

} // namespace

void WriteBodyScript(const PointList& vertices, const IndexList& loops, const IndexList& faceStarts,
                     ScriptChunkList& chunks) {
    int32_t kind = ClassifyEdgeUse(loops);
    if (kind != 1) {
        WriteBody(vertices, loops, faceStarts, chunks, kind);
        return;
    }
    // Each face becomes a body of its own with copied vertices, so faces no longer share edges: 7
    // 9 8 -2 turns into 0 1 2 over a new vertex list.
    int32_t n = loops.GetCount();
    int32_t k = 0;
    while (k < n) {
        PointList faceVertices;
        IndexList faceLoops;
        for (; k < n && loops.At(k) >= -1; ++k) {
            int32_t v = loops.At(k);
            if (v == -1) {
                faceLoops.Push(-1);
            } else if (v < vertices.GetCount()) {
                faceLoops.Push(faceVertices.GetCount());
                faceVertices.Push(vertices.At(v));
            }
        }
        ++k; // the face's closing entry
        if (faceLoops.GetCount() > 2) {
            faceLoops.Push(-2);
            IndexList starts;
            starts.Push(0);
            WriteBody(faceVertices, faceLoops, starts, chunks, 1);
        }
    }
}

namespace {

struct SubtypeRow {
    const char* key;
    // Counts from 1 to kSubtypeCount. SubtypeId writes it as the last two hexadecimal digits of
    // the first GUID, so renumbering a row changes the id its keys stand for.
    int row;
};

// The keys of the host's library subtypes; rows sharing a number share one subtype.
constexpr SubtypeRow kSubtypeRows[] = {
    {"IFCFURNITURE", 1},        {"IFCBEAM_ARBITRARY", 2},     {"IFCBEAM_ADVANCED", 2},
    {"IFCBEAM_STANDARD", 2},    {"IFCCOLUMN_ARBITRARY", 3},   {"IFCCOLUMN_ADVANCED", 3},
    {"IFCCOLUMN_STANDARD", 3},  {"IFCROOFSLAB_ARBITRARY", 4}, {"IFCFLOORSLAB_ARBITRARY", 5},
    {"IFCCURTAINWALL", 6},      {"IFCWALL_STANDARD", 7},      {"IFCWALL_ADVANCED", 7},
    {"IFCWALL_ARBITRARY", 7},   {"IFCDOOR_ARBITRARY", 8},     {"IFCWINDOW_ARBITRARY", 9},
    {"IFCDOOR_STANDALONE", 10}, {"IFCWINDOW_STANDALONE", 11}, {"IFCDOOR_FILLING", 12},
    {"IFCWINDOW_FILLING", 13},  {"IFCSTAIR", 14},             {"IFCSTAIRFLIGHT", 15},
    {"IFCROOF", 16},            {"IFCRAMP", 17},              {"IFCRAILING", 18},
    {"IFCRAMPFLIGHT", 19},      {"DISTRIBUTIONCONTROLELEMENT", 20}, {"DISTRIBUTIONFLOWELEMENT", 21},
    {"FLOWTREATMENTDEVICE", 22}, {"FLOWMOVINGDEVICE", 23},    {"FLOWCONTROLLER", 24},
    {"ELECTRICDISTRIBUTIONPOINT", 24},
    {"FLOWSTORAGEDEVICE", 25},  {"FLOWFITTING", 26},          {"FLOWSEGMENT", 27},
    {"FLOWTERMINAL", 28},       {"IFCFOOTING", 29},           {"IFCMEMBER", 30},
    {"IFCPILE", 31},            {"IFCREINFORCINGBAR", 32},    {"IFCREINFORCINGMESH", 33},
    {"IFCTENDON", 34},          {"IFCTENDONANCHOR", 35},      {"IFCPLATE", 36},
    {"IFCTRANSPORTELEMENT", 37}, {"IFCLIGHTFIXTURE", 38},     {"IFCBUILDINGELEMENTPART", 39},
};
constexpr int kStairRow = 14;
constexpr int kSubtypeCount = 39;

// The unique id of subtype row n: the host subtype under which a generated part is filed (the object
// classification knows the kind each stands for).
const char* SubtypeId(int row) {
    // Filled on the first call and kept for the life of the program, so callers may hold the
    // pointer but must not free it. Row 14 ends in 0E.
    static char ids[kSubtypeCount + 1][80];
    static bool made = false;
    if (!made) {
        for (int n = 1; n <= kSubtypeCount; ++n)
            std::snprintf(ids[n], sizeof ids[n], "{1FC2A000-5B7E-4D10-9C00-0000000000%02X}-{00000000-0000-0000-0000-000000000000}", n);
        made = true;
    }
    return row >= 1 && row <= kSubtypeCount ? ids[row] : nullptr;
}

} // namespace

const char* LibPartSubtypeForKey(const char* key) {
    if (!key)
        return nullptr;
    if (key[0] == '{')
        return key;
    for (const SubtypeRow& r : kSubtypeRows)
        if (std::strcmp(r.key, key) == 0)
            return SubtypeId(r.row);
    return nullptr;
}

// The comparison is exact, so the identifier has to be in upper case. IFCSTAIRFLIGHT has its own
// row and doesn't count as a stair.
bool IsStairSubtype(const char* identifier) {
    return identifier && std::strcmp(identifier, SubtypeId(kStairRow)) == 0;
}

} // namespace libparts
