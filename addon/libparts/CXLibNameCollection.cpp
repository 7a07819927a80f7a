// The index of generated library parts, their names and their reuse.
#include "libparts/CXLibNameCollection.h"

#include "foundation/CXMessageLog.h"
#include "hostkit/Library.h"
#include "hostlayer/HostLayer.h"
#include "libparts/IfcRootTypeParams.h"
#include "libparts/LibPartConstants.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace libparts {

namespace {

std::unique_ptr<CXLibNameCollection> g_collection;

constexpr const char* kGeneratedPrefix = "IFC2X";
constexpr int32_t kHashOpen = 7;   // position of the first "H"
constexpr int32_t kHashClose = 16; // position of the second "H"
constexpr size_t kMaxFoundInputBytes = size_t(16) << 20; // inputs kept for the parts found again
constexpr uint64_t kFrameSeed = 14695981039346656037ull; // start of a frame hash
// Sample points that agree slot by slot within the tolerance have sums of their coordinates that differ by at
// most 3 * kSampleSlots tolerances (the sums' rounding is far below one tolerance for coordinates within the
// reach). Filed by that sum in cells of twice the span, two agreeing sets lie in the same or neighbouring cells.
constexpr double kSampleSumCell = 2 * (3 * kSampleSlots + 2) * kSampleTolerance;
constexpr double kSampleGridReach = 1e6;

enum class SampleFiling { Never, OffGrid, InCell };

// Where an entry's sample points are filed: never (a coordinate not finite agrees with nothing), off the grid
// (a coordinate beyond the reach) or in the cell of their sum.
SampleFiling SampleCellOf(const LibPartHashEntry& entry, double reach, int64_t* cell) {
    if (!entry.hasSamples)
        return SampleFiling::Never;
    double sum = 0;
    bool far = false;
    for (int s = 0; s < kSampleSlots; ++s)
        for (double c : {entry.samples[s].x, entry.samples[s].y, entry.samples[s].z}) {
            if (!std::isfinite(c))
                return SampleFiling::Never;
            far = far || std::fabs(c) > reach;
            sum += c;
        }
    if (far)
        return SampleFiling::OffGrid;
    *cell = int64_t(std::floor(sum / kSampleSumCell));
    return SampleFiling::InCell;
}

uint64_t Mix(uint64_t h, uint64_t value) { return (h ^ value) * 0x100000001B3ull + (h >> 29); }

uint64_t SampleCellKey(int64_t cell, int32_t sampleCount) {
    return Mix(Mix(kFrameSeed, uint64_t(uint32_t(sampleCount))), uint64_t(cell));
}

uint64_t FrameKey(int32_t kind, uint64_t frameHash) { return Mix(frameHash, uint64_t(uint32_t(kind))); }

// Sample points of the same count that agree slot by slot within the tolerance.
bool SamplesAgree(const LibPartHashEntry& entry, const LibPartHashEntry& candidate) {
    if (!entry.hasSamples || !candidate.hasSamples || entry.sampleCount != candidate.sampleCount)
        return false;
    for (int s = 0; s < kSampleSlots; ++s) {
        const Vec3 &a = entry.samples[s], &b = candidate.samples[s];
        if (!(std::fabs(a.x - b.x) <= kSampleTolerance && std::fabs(a.y - b.y) <= kSampleTolerance &&
              std::fabs(a.z - b.z) <= kSampleTolerance))
            return false;
    }
    return true;
}

uint64_t FrameHashOf(const char* text2D, const char* text3D) {
    return ScriptFrameHash(text3D, ScriptFrameHash(text2D, kFrameSeed) ^ 0x3D);
}

ScriptReals RealsOf(const char* text2D, const char* text3D) {
    ScriptReals reals;
    AddScriptReals(text2D, reals);
    AddScriptReals(text3D, reals);
    return reals;
}

// Scripts of one frame that are the same within rounding have as many reals, pair by pair within the tolerance:
// their sums differ by at most count tolerances, and the sums' own rounding stays far below that while no real
// passes kRealSumReach. Filed by that sum in cells of four times that span, two such scripts lie in the same or
// in neighbouring cells; sums of larger or of non-finite reals have no cell.
constexpr double kRealSumReach = 1e5;

bool RealSumCell(const ScriptReals& reals, int64_t* cell) {
    if (!std::isfinite(reals.sum) || !(reals.largest <= kRealSumReach))
        return false;
    const double width = 4 * double(std::max<int64_t>(reals.count, 1)) * kScriptRoundingTolerance;
    const double at = std::floor(reals.sum / width);
    if (!(std::fabs(at) < 1e18))
        return false;
    *cell = int64_t(at);
    return true;
}

// A section of an indexed part as text; empty when the part has none.
std::string SectionText(int32_t index, const char (&code)[5]) {
    hostkit::HostSectionHeader header{};
    header.code = hostkit::MakeCode(code);
    HostHandle data = nullptr;
    std::string text;
    if (HostGetLibPartSection(index, &header, &data) == 0 && data) {
        int32_t size = MemHandle::GetSize(data);
        if (size > 0 && *data)
            text.assign(static_cast<const char*>(*data), size_t(size));
    }
    if (data)
        MemHandle::Kill(&data);
    return text;
}

std::string Narrow(const char16_t* text, size_t max) {
    std::string s;
    for (size_t k = 0; k < max && text[k]; ++k)
        s += text[k] < 0x80 ? char(text[k]) : '?';
    return s;
}

} // namespace

void LibPartHashEntry::SetSamplePoints(const geo::PointList& vertices) {
    int32_t n = vertices.GetCount();
    sampleCount = n;
    if (n <= 0)
        return;
    hasSamples = true;
    const int32_t at[9] = {0, n - 1, n / 2, n / 4, 3 * n / 4, n / 8, 3 * n / 8, 5 * n / 8, 7 * n / 8};
    for (int k = 0; k < 9; ++k)
        samples[k] = vertices.At(at[k]);
    samples[9] = Vec3{};
}

CXLibNameCollection& CXLibNameCollection::Get() {
    if (!g_collection)
        g_collection = std::make_unique<CXLibNameCollection>();
    return *g_collection;
}

void CXLibNameCollection::Delete() { g_collection.reset(); }

bool CXLibNameCollection::HashOfName(const char* name, uint32_t* hash) {
    if (!name || std::strncmp(name, kGeneratedPrefix, 5) != 0 || std::strlen(name) < 17)
        return false;
    if (name[kHashOpen] != 'H' || name[kHashClose] != 'H')
        return false;
    uint32_t value = 0;
    for (int32_t k = kHashOpen + 1; k < kHashClose; ++k) {
        char c = name[k];
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    if (hash)
        *hash = value;
    return true;
}

void CXLibNameCollection::Load() {
    int32_t count = std::min(HostGetLibPartCount(), kMaxIndexParts);
    for (int32_t index = 1; index <= count; ++index) {
        HostHandle record = nullptr;
        if (!LoadLibPartRecord(index, &record) || !record)
            continue;
        const hostkit::HostLibPartRecord* part = reinterpret_cast<const hostkit::HostLibPartRecord*>(*record);
        std::string name = Narrow(part->name, 128);
        LibPartHashEntry entry;
        if (HashOfName(name.c_str(), &entry.hash)) {
            entry.kind = part->kind;
            entry.libIndex = index;
            Push(entry);
        }
        MemHandle::Kill(&record);
    }
}

void CXLibNameCollection::Push(const LibPartHashEntry& entry) {
    const int32_t position = index_.GetCount();
    index_.Push(entry);
    byHash_[entry.hash].push_back(position);
    int64_t cell = 0;
    switch (SampleCellOf(entry, kSampleGridReach, &cell)) {
    case SampleFiling::InCell:
        bySampleCell_[SampleCellKey(cell, entry.sampleCount)].push_back(position);
        break;
    case SampleFiling::OffGrid:
        samplesOffGrid_.push_back(position);
        break;
    case SampleFiling::Never:
        break;
    }
    if (entry.hasFrame)
        FileFramed(position);
    else if (entry.libIndex > 0)
        unframed_[entry.kind].push_back(position);
}

void CXLibNameCollection::FileFramed(int32_t position) {
    const LibPartHashEntry& entry = index_.At(position);
    const uint64_t frame = FrameKey(entry.kind, entry.frameHash);
    const auto file = [position](std::vector<int32_t>& bucket) {
        bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), position), position);
    };
    file(byFrame_[frame]);
    int64_t cell = 0;
    if (RealSumCell(entry.reals, &cell))
        file(byFrameCell_[Mix(frame, uint64_t(cell))]);
    else
        file(byFrameOutside_[frame]);
}

std::vector<int32_t> CXLibNameCollection::ExactCandidates(const LibPartHashEntry& candidate) const {
    std::vector<int32_t> positions;
    if (auto same = byHash_.find(candidate.hash); same != byHash_.end())
        positions = same->second;
    // An entry whose points agree with the candidate's is in the cell of the candidate's sum or next to it, or off
    // the grid. A candidate beyond the grid's reach (by more than the tolerance) can only meet entries off it.
    int64_t cell = 0;
    const SampleFiling filing = SampleCellOf(candidate, kSampleGridReach + 1, &cell);
    if (filing == SampleFiling::Never)
        return positions;
    if (filing == SampleFiling::InCell)
        for (int64_t near = cell - 1; near <= cell + 1; ++near)
            if (auto found = bySampleCell_.find(SampleCellKey(near, candidate.sampleCount));
                found != bySampleCell_.end())
                positions.insert(positions.end(), found->second.begin(), found->second.end());
    positions.insert(positions.end(), samplesOffGrid_.begin(), samplesOffGrid_.end());
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

bool CXLibNameCollection::SameScripts(const LibPartHashEntry& entry, int32_t kind, const ScriptChunkList& script2D,
                                      const ScriptChunkList& script3D) const {
    if (entry.kind != kind || entry.libIndex <= 0)
        return false;
    return SectionText(entry.libIndex, "3DSC") == script3D.Text().GetText() &&
           SectionText(entry.libIndex, "2DSC") == script2D.Text().GetText();
}

bool CXLibNameCollection::HashNameAndFind(ElemTable& table, RecordIndex i, int32_t kind, char* name,
                                          const ScriptChunkList& script2D, const ScriptChunkList& script3D,
                                          const IfcRootTypeParams* rootParams, const CXString* valueList,
                                          const LibPartDescriptor* params, LibPartHashEntry* candidate,
                                          int32_t* foundIndex) {
    if (!loaded_) {
        Load();
        loaded_ = true;
    }
    uint32_t hash = script2D.Hash() ^ script3D.Hash() ^ (rootParams ? rootParams->Hash() : 0);
    if (valueList && !valueList->IsEmpty())
        hash ^= TextHash(valueList->GetText());
    if (params)
        for (int32_t k = 0; k < params->GetCount(); ++k)
            hash ^= TextHash(params->At(k).name.GetText());
    if (name) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "H%08lXH", static_cast<unsigned long>(hash));
        StrAppendBounded(name, suffix, kNameBuffer);
    }
    if (!candidate)
        return false;
    candidate->kind = kind;
    candidate->hash = hash;
    candidate->restHash = hash ^ script2D.Hash() ^ script3D.Hash();
    candidate->restKnown = true;
    // The first indexed part, in the order of the index, whose hash or sample points match and that has the very
    // same scripts: only a part of the same kind with the very same scripts stands for this body.
    const LibPartHashEntry* found = nullptr;
    for (int32_t k : ExactCandidates(*candidate)) {
        const LibPartHashEntry& e = index_.At(k);
        if ((e.hash == candidate->hash || SamplesAgree(e, *candidate)) && SameScripts(e, kind, script2D, script3D)) {
            found = &e;
            break;
        }
    }
    if (!found) {
        // No part with the very same scripts: one whose scripts a rounding step alone sets apart stands for
        // this body as well. The candidate keeps its frame, so that a part made of it is found so.
        const CXString text2D = script2D.Text(), text3D = script3D.Text();
        candidate->frameHash = FrameHashOf(text2D.GetText(), text3D.GetText());
        candidate->reals = RealsOf(text2D.GetText(), text3D.GetText());
        candidate->hasFrame = true;
        found = FindWithinRounding(*candidate, text2D, text3D, valueList);
    }
    if (!found)
        return false;
    if (foundIndex)
        *foundIndex = found->libIndex;
    return PutFoundPart(table, i, found->libIndex, params);
}

const LibPartHashEntry* CXLibNameCollection::FindWithinRounding(const LibPartHashEntry& candidate,
                                                                const CXString& text2D, const CXString& text3D,
                                                                const CXString* valueList) {
    // The first match in the order of the index: among the framed entries of the candidate's kind and frame, and
    // among the entries of its kind still unframed before that one, which are framed (once) on the way, as a
    // walk over the whole index would frame them.
    // Framed entries: those whose sum of reals lies in the candidate's cell or next to it and those without a
    // cell; all of the frame when the candidate's sum has no cell.
    const uint64_t frame = FrameKey(candidate.kind, candidate.frameHash);
    std::vector<int32_t> framed;
    const auto take = [&framed](const std::unordered_map<uint64_t, std::vector<int32_t>>& map, uint64_t key) {
        if (auto found = map.find(key); found != map.end())
            framed.insert(framed.end(), found->second.begin(), found->second.end());
    };
    int64_t cell = 0;
    if (RealSumCell(candidate.reals, &cell)) {
        for (int64_t near = cell - 1; near <= cell + 1; ++near)
            take(byFrameCell_, Mix(frame, uint64_t(near)));
        take(byFrameOutside_, frame);
        std::sort(framed.begin(), framed.end());
    } else {
        take(byFrame_, frame);
    }
    int32_t first = -1;
    for (int32_t k : framed)
        if (SameWithinRounding(index_.At(k), candidate, text2D, text3D, valueList)) {
            first = k;
            break;
        }
    if (auto waiting = unframed_.find(candidate.kind); waiting != unframed_.end()) {
        std::deque<int32_t>& queue = waiting->second;
        while (!queue.empty() && (first < 0 || queue.front() < first)) {
            const int32_t k = queue.front();
            queue.pop_front();
            // A part read from the library: its frame once from its scripts.
            LibPartHashEntry& e = index_.At(k);
            const std::string section2D = SectionText(e.libIndex, "2DSC"), section3D = SectionText(e.libIndex, "3DSC");
            e.frameHash = FrameHashOf(section2D.c_str(), section3D.c_str());
            e.reals = RealsOf(section2D.c_str(), section3D.c_str());
            e.hasFrame = true;
            FileFramed(k);
            if (SameWithinRounding(e, candidate, text2D, text3D, valueList))
                return &e;
        }
    }
    return first >= 0 ? &index_.At(first) : nullptr;
}

bool CXLibNameCollection::SameWithinRounding(LibPartHashEntry& e, const LibPartHashEntry& candidate,
                                             const CXString& text2D, const CXString& text3D,
                                             const CXString* valueList) {
    if (e.kind != candidate.kind || e.libIndex <= 0 || !e.hasFrame)
        return false;
    if (e.frameHash != candidate.frameHash || (e.restKnown && e.restHash != candidate.restHash))
        return false;
    // Without the names it was made with, a library part's value-list script must be the candidate's.
    if (!e.restKnown &&
        SectionText(e.libIndex, "VLSC") != (valueList && !valueList->IsEmpty() ? valueList->GetText() : ""))
        return false;
    return SameScriptWithinRounding(SectionText(e.libIndex, "3DSC").c_str(), text3D.GetText()) &&
           SameScriptWithinRounding(SectionText(e.libIndex, "2DSC").c_str(), text2D.GetText());
}

bool CXLibNameCollection::PutFoundPart(ElemTable& table, RecordIndex i, int32_t libIndex,
                                       const LibPartDescriptor* params) {
    table.SetElemType(i, table.GetTypeId(i), true);
    table.SetLibIndex(i, libIndex);
    // The part's parameters come with the part: they are read once, unless the part itself could not be read
    // (then the record takes the parameters alone).
    if (!table.SetLibPartByIndex(i, libIndex))
        table.SetLibPartParams(i, libIndex);
    if (params)
        for (int32_t k = 0; k < params->GetCount(); ++k) {
            const CXParam& p = params->At(k);
            if (p.type == kParamTitleAlt || p.type == kParamTitle)
                continue;
            if (p.type < 1 || p.type > kParamTitle)
                return false;
            bool ok = p.type == kParamText
                          ? table.SetLibPartParam(i, p.name.GetText(), 2, 0, p.value.GetText())
                          : table.SetLibPartParam(i, p.name.GetText(), 1, std::atof(p.value.GetText()), nullptr);
            if (!ok)
                return false;
        }
    return true;
}

int32_t CXLibNameCollection::FoundForInputs(const std::string& inputs) const {
    auto found = foundForInputs_.find(inputs);
    return found != foundForInputs_.end() ? found->second : 0;
}

void CXLibNameCollection::RememberFound(std::string inputs, int32_t libIndex) {
    // The inputs hold a body's points: the memory kept for them stays bounded.
    if (libIndex <= 0 || foundInputBytes_ + inputs.size() > kMaxFoundInputBytes)
        return;
    foundInputBytes_ += inputs.size();
    foundForInputs_.emplace(std::move(inputs), libIndex);
}

void CXLibNameCollection::ForgetFound() {
    if (g_collection) {
        g_collection->foundForInputs_.clear();
        g_collection->foundInputBytes_ = 0;
    }
}

void CXLibNameCollection::AddCreated(ElemTable& table, RecordIndex i, LibPartHashEntry* candidate) {
    if (!candidate)
        return;
    candidate->libIndex = table.GetLibPartRef(i)->index;
    if (candidate->libIndex > 0 && candidate->hash != 0 && candidate->kind != 0)
        Push(*candidate);
}

} // namespace libparts
