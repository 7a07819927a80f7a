// Library-part UnID texts and the index of loaded library parts by main GUID.
#include "shell/LibPartUnIdIndex.h"

#include "hostkit/Library.h"
#include "hostlayer/HostLayer.h"

#include <cstring>
#include <memory>

using namespace hostkit;

namespace {

// Converts library-part UnIDs between text and GUID pairs, and maps them to the host's part
// indices and back. The first lookup builds one shared index by walking the host's parts; later
// lookups search that copy linearly and do not ask the host again. Two parallel lists hold the
// parsed UnID and the host index of each part, so an entry must be added to both together. The
// index is not refreshed when the library changes: it has to be freed, after which the next lookup
// builds it anew.
constexpr int kMaxGuidChars = 59;

std::unique_ptr<LibPartUnIdIndex> g_index;

// Reads "{...}" at p into a GUID; p moves past the closing brace.
bool ReadBraced(const char*& p, HostGuid& guid) {
    // The caller's pointer advances even when a later check fails, so after false it must not be
    // used to go on parsing.
    if (*p != '{')
        return false;
    ++p;
    char text[kMaxGuidChars + 1];
    int n = 0;
    while (*p && *p != '}') {
        // Checked before the write, so at most 59 characters are stored and the 60th place stays
        // free for the terminator. A 36-character GUID fits easily; longer text is refused, not
        // cut.
        if (n == kMaxGuidChars)
            return false;
        text[n++] = *p++;
    }
    if (*p != '}')
        return false;
    ++p;
    text[n] = 0;
    return HostGuidFromText(text, &guid);
}

} // namespace

int32_t FormatUnId(const LibPartUnId& unId, CXString& text) {
    // 36 characters and the terminator fit in 40. The finished text has 1 + 36 + 3 + 36 + 1 = 77
    // characters.
    char main[40] = {}, revision[40] = {};
    HostGuidToText(&unId.main, main, sizeof main);
    HostGuidToText(&unId.revision, revision, sizeof revision);
    text.Clear();
    text.Append("{").Append(main).Append("}-{").Append(revision).Append("}");
    return 0;
}

int32_t ParseUnId(const char* text, LibPartUnId& unId) {
    if (!text)
        return kUnIdParseError;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    LibPartUnId parsed{};
    if (!ReadBraced(p, parsed.main))
        return kUnIdParseError;
    // If p[0] is the terminator the test stops there, so p[1] is never read past the end of the
    // text.
    if (p[0] != '-' || p[1] != '{')
        return kUnIdParseError;
    // Skips the dash only, because ReadBraced expects to stand on the opening brace.
    ++p;
    if (!ReadBraced(p, parsed.revision))
        return kUnIdParseError;
    // Assigned only once both halves have parsed. IsSameUnId, Build and FindIndex ignore the
    // result code and rely on their zeroed UnID staying zero after a failure.
    unId = parsed;
    return 0;
}

bool IsSameUnId(const char* a, const char* b) {
    LibPartUnId ua{}, ub{};
    ParseUnId(a, ua);
    ParseUnId(b, ub);
    return SameGuid(ua.main, ub.main);
}

bool LibPartUnIdIndex::Build() {
    unIds_.clear();
    indices_.clear();
    // lastFound_ is a position in the two lists just cleared, so it would point at the wrong entry
    // after a rebuild.
    lastFound_ = -1;
    int32_t count = HostGetLibPartCount();
    for (int32_t index = 1, handled = 0; handled < count; ++index) {
        HostLibPartRecord part{};
        part.index = index;
        if (HostGetLibPart(&part) != kOk)
            break;
        ++handled;
        // One byte longer than the field and zeroed, so the text is terminated even when the UnID
        // fills the whole field.
        char text[sizeof part.ownUnId + 1] = {};
        std::memcpy(text, part.ownUnId, sizeof part.ownUnId);
        LibPartUnId unId{};
        ParseUnId(text, unId);
        unIds_.push_back(unId);
        indices_.push_back(index);
        // Each record can bring its own location, which has to be released in every round or it
        // leaks once per part.
        if (part.location)
            HostDisposeLocation(part.location);
    }
    return true;
}

bool LibPartUnIdIndex::FindIndex(const char* text, int32_t* index) {
    if (!text || !index)
        return false;
    LibPartUnId wanted{};
    ParseUnId(text, wanted);
    for (size_t k = 0; k < unIds_.size(); ++k)
        if (SameGuid(unIds_[k].main, wanted.main)) {
            *index = indices_[k];
            // Remembers the position in the lists, not the host index, so that FindUnId can answer
            // for the same part without a search.
            lastFound_ = int32_t(k);
            return true;
        }
    return false;
}

bool LibPartUnIdIndex::FindUnId(int32_t index, CXString* text) {
    if (!text)
        return false;
    // Shortcut for asking the UnID of the part that FindIndex has just found. The remembered entry
    // is used only if its host index matches; otherwise the full search below runs.
    if (lastFound_ >= 0 && size_t(lastFound_) < indices_.size() && indices_[size_t(lastFound_)] == index)
        return FormatUnId(unIds_[size_t(lastFound_)], *text) == 0;
    for (size_t k = 0; k < indices_.size(); ++k)
        if (indices_[k] == index)
            return FormatUnId(unIds_[k], *text) == 0;
    return false;
}

namespace {
LibPartUnIdIndex* Index() {
    if (!g_index) {
        g_index = std::make_unique<LibPartUnIdIndex>();
        if (!g_index->Build()) {
            // A half-built index is dropped, so the next call tries again instead of searching an
            // incomplete list.
            g_index.reset();
            return nullptr;
        }
    }
    return g_index.get();
}
} // namespace

bool GetLibPartIndexByUnId(const char* text, int32_t* index) {
    LibPartUnIdIndex* built = Index();
    return built && built->FindIndex(text, index);
}

bool GetUnIdByLibPartIndex(int32_t index, CXString* text) {
    LibPartUnIdIndex* built = Index();
    return built && built->FindUnId(index, text);
}

// Pointers obtained from Index() dangle after this, so they must not be kept across calls.
void FreeLibPartUnIdIndex() { g_index.reset(); }
