// The folder-based library: part files, the index, unique ids and the subtype chain.
#include "host/Library.h"

#include "JsonCodec.h"
#include "host/Host.h"
#include "host/SafeFiles.h"
#include "hostkit/Library.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <functional>
#include <set>
#include <system_error>

namespace host {

using namespace hostkit;
using namespace codec;
namespace fs = std::filesystem;

namespace {
constexpr const char* kFormatName = "ifc2x2-library-part";
constexpr int kFormatVersion = 1;
constexpr size_t kMaxChain = 256; // parent links followed at most; a longer chain is a loop
} // namespace

// A linear scan that answers the first match, or nullptr when there is none. LibPartFromJson does
// not refuse two sections with the same code and subIndex, so for such a file the earlier one is
// seen. The pointer leads into `sections` and lasts only until that list changes.
const LibSection* LibPart::Section(HostCode code, int16_t subIndex) const {
    for (const LibSection& s : sections)
        if (s.code == code && s.subIndex == subIndex)
            return &s;
    return nullptr;
}

// The id has the form "{GUID}-{GUID}" and only the first GUID counts here: a brace at 0, 36
// characters at 1 to 36, a brace at 37, hence the 38. Whatever follows is ignored. The result is
// written anew by GuidText, so that ids compare in one form; an empty result means "not an id",
// which callers test for.
std::string UnIdMain(const std::string& unId) {
    if (unId.size() < 38 || unId[0] != '{' || unId[37] != '}')
        return {};
    HostGuid g{};
    if (!ParseGuid(unId.substr(1, 36), g))
        return {};
    return GuidText(g);
}

// byMain_ and byName_ may keep old entries here, since the cleared indexed_ makes Index rebuild
// them before the next lookup. The fingerprints in written_ are left as they are, so Wrote still
// knows the files saved before.
void LibraryStore::Clear() {
    parts_.clear();
    indexed_ = false;
    warnings.clear();
    creating.reset();
    openSection.reset();
}

namespace {

// The file's full path, the same however it was reached.
std::string FullPath(const fs::path& file) {
    // weakly_canonical also takes a path whose last parts do not exist yet. When it fails, the
    // path is only tidied as text, without following links.
    std::error_code ec;
    fs::path full = fs::weakly_canonical(file, ec);
    return (ec ? file.lexically_normal() : full).string();
}

// Size and hash stand for the text, so that written_ need not hold whole files. std::hash is only
// sure to repeat within one run, so the pair must not be stored for a later one.
std::pair<size_t, size_t> Fingerprint(const std::string& text) {
    return {text.size(), std::hash<std::string>{}(text)};
}

} // namespace

// True only while the file's text matches what this store last saved there; a file changed since
// by someone else gives another fingerprint.
bool LibraryStore::Wrote(const fs::path& file, const std::string& text) const {
    auto found = written_.find(FullPath(file));
    return found != written_.end() && found->second == Fingerprint(text);
}

// Appends to the parts already held. A folder that is missing or cannot be listed still answers
// true; false comes from a file that cannot be read or parsed, and the parts added before that
// file then stay in the store.
bool LibraryStore::LoadFolder(const fs::path& folder, std::string& error, const LibraryStore* wrote) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return true;
    // The non-throwing forms throughout: an entry that cannot be examined (a link loop, a dangling link, a
    // vanished file) is skipped with a warning, the rest of the folder is still read.
    std::vector<fs::path> files;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        warnings.push_back(folder.string() + ": cannot be read (" + ec.message() + ")");
        return true;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            warnings.push_back(folder.string() + ": cannot be read further (" + ec.message() + ")");
            break;
        }
        const fs::path& path = it->path();
        if (path.extension() != kLibPartExtension)
            continue;
        std::error_code entryError;
        bool regular = it->is_regular_file(entryError);
        if (entryError || !regular) {
            warnings.push_back(path.string() + ": skipped (" +
                               (entryError ? entryError.message() : std::string("not a regular file")) + ")");
            continue;
        }
        files.push_back(path);
    }
    // Directory order is unspecified. Sorting fixes the index each part gets, and with it which of
    // two parts of the same name is found first.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string text;
        if (!ReadRegularFile(file, kMaxLibPartFileBytes, text, error))
            return false;
        LibPart part;
        // A text that `wrote` saved itself is not parsed again. Its part is still appended, with
        // nothing but `file` filled in, so it takes up an index without having its contents here.
        if (!(wrote && wrote->Wrote(file, text)) && !LibPartFromJson(text, file.string(), part, error))
            return false;
        part.file = file;
        parts_.push_back(std::move(part));
        indexed_ = false;
    }
    return true;
}

// Indexes are 1-based. The caller may change the name or unId through this pointer, so the lookup
// tables are dropped at once. Make such changes before the next lookup: that one rebuilds the
// tables, and a later change through the same pointer would not drop them again.
LibPart* LibraryStore::Find(int32_t index) {
    if (index < 1 || index > int32_t(parts_.size()))
        return nullptr;
    indexed_ = false;
    return &parts_[size_t(index - 1)];
}

const LibPart* LibraryStore::Find(int32_t index) const {
    if (index < 1 || index > int32_t(parts_.size()))
        return nullptr;
    return &parts_[size_t(index - 1)];
}

// emplace leaves an existing entry alone, so of two parts with the same main GUID the earlier one
// is found. Names collect all their indexes in ascending order. A part whose unId does not parse
// can be found by name only.
void LibraryStore::IndexPart(size_t position) const {
    const LibPart& part = parts_[position];
    const int32_t index = int32_t(position + 1);
    if (std::string main = UnIdMain(part.unId); !main.empty())
        byMain_.emplace(std::move(main), index);
    byName_[part.name].push_back(index);
}

// Built on the first lookup after a change, so that loading many parts costs one pass.
void LibraryStore::Index() const {
    if (indexed_)
        return;
    byMain_.clear();
    byName_.clear();
    for (size_t i = 0; i < parts_.size(); ++i)
        IndexPart(i);
    indexed_ = true;
}

// Kind 0 matches any kind; otherwise the lowest index with both name and kind wins. 0 can mean
// "not found" because indexes start at 1.
int32_t LibraryStore::FindByName(int32_t kind, const std::string& name) const {
    Index();
    auto found = byName_.find(name);
    if (found == byName_.end())
        return 0;
    for (int32_t index : found->second)
        if (kind == 0 || parts_[size_t(index - 1)].kind == kind)
            return index;
    return 0;
}

int32_t LibraryStore::FindByUnId(const std::string& unId) const {
    std::string main = UnIdMain(unId);
    if (main.empty())
        return 0;
    Index();
    auto found = byMain_.find(main);
    return found == byMain_.end() ? 0 : found->second;
}

// Extends the tables only when they are current; otherwise the next lookup covers the new part
// too. With 4 parts held, the new one lands at position 4 and the answer is index 5.
int32_t LibraryStore::Add(LibPart part) {
    parts_.push_back(std::move(part));
    if (indexed_)
        IndexPart(parts_.size() - 1);
    return int32_t(parts_.size());
}

// Writes the file only; the part does not join the store. On failure errno belongs to the answer:
// 0 when there is no system reason, ENOMEM when memory ran out, and otherwise what
// ReplaceFileContents left.
bool LibraryStore::Save(const LibPart& part, std::string& error) const {
    if (part.file.empty()) {
        error = "library part \"" + part.name + "\" has no file";
        errno = 0;
        return false;
    }
    std::error_code ec;
    // The error code is not looked at: the write below reports its own failure if the folder is
    // not there.
    fs::create_directories(part.file.parent_path(), ec);
    std::string text;
    // The whole text is made before the file is touched, so a value that cannot be written leaves
    // an existing file as it was.
    try {
        text = LibPartToJson(part);
    } catch (const std::bad_alloc&) {
        error = part.file.string() + ": cannot be written (out of memory)";
        errno = ENOMEM;
        return false;
    } catch (const std::exception& e) {
        error = part.file.string() + ": cannot be written (" + e.what() + ")";
        errno = 0;
        return false;
    }
    if (!ReplaceFileContents(part.file, text, error))
        return false;
    // Recorded only after the file was replaced, so that a failed save is never taken for our own
    // text.
    written_[FullPath(part.file)] = Fingerprint(text);
    return true;
}

// A part counts as derived from itself. The comparison comes before the lookup, so the ancestor
// need not be in the library: with A's parent B and B's parent C, where C is not loaded, the steps
// compare A, B and then C, and answer true.
bool LibraryStore::DerivesFrom(const std::string& unId, const std::string& ancestorUnId) const {
    std::string target = UnIdMain(ancestorUnId);
    std::string current = UnIdMain(unId);
    if (target.empty() || current.empty())
        return false;
    std::set<std::string> seen;
    std::string parent = unId;
    for (size_t step = 0; step < kMaxChain; ++step) {
        if (current == target)
            return true;
        // Catches a loop at its first repeat: A, B, A stops at the second A.
        if (!seen.insert(current).second)
            return false;
        int32_t index = FindByUnId(parent);
        if (!index)
            return false;
        parent = parts_[size_t(index - 1)].parentUnId;
        current = UnIdMain(parent);
        if (current.empty())
            return false;
    }
    return false;
}

// An ordered_json keeps its members in the order they are added, so the order of the assignments
// is the order in the file.
std::string LibPartToJson(const LibPart& part) {
    Json j;
    j["format"] = kFormatName;
    j["version"] = kFormatVersion;
    j["name"] = part.name;
    j["kind"] = part.kind;
    j["unId"] = part.unId;
    if (!part.parentUnId.empty())
        j["parentUnId"] = part.parentUnId;
    j["a"] = part.a;
    j["b"] = part.b;
    Json params = Json::array();
    for (const StoredParam& p : part.params)
        params.push_back(ParamToJson(p));
    j["parameters"] = std::move(params);
    Json sections = Json::array();
    size_t room = 4096; // the text is mostly the sections', a few in a hundred longer where line ends are escaped
    for (const LibSection& s : part.sections) {
        room += s.bytes.size() + s.bytes.size() / 16;
        Json e{{"code", CodeToText(s.code)}};
        if (s.subIndex)
            e["subIndex"] = s.subIndex;
        // One byte outside printable ASCII, tab and line ends sends the whole section to base64,
        // so every byte survives the round trip. An empty section passes the test and is written
        // as an empty text.
        bool text = std::all_of(s.bytes.begin(), s.bytes.end(), [](char c) {
            unsigned char u = static_cast<unsigned char>(c);
            return u == '\n' || u == '\r' || u == '\t' || (u >= 32 && u < 127);
        });
        if (text)
            e["text"] = s.bytes;
        else
            e["data"] = Base64Encode(s.bytes);
        sections.push_back(std::move(e));
    }
    j["sections"] = std::move(sections);
    return Pretty(j, room);
}

// Everything is read into a local part and moved out at the end, so a failure leaves `part`
// untouched. Fail throws FormatError, which becomes the false answer below.
bool LibPartFromJson(const std::string& text, const std::string& fileName, LibPart& part, std::string& error) {
    Json j;
    if (!ParseJson(text, fileName, j, error))
        return false;
    try {
        const std::string top = "(top)";
        RequireObject(j, top);
        OnlyKeys(j, top, {"format", "version", "name", "kind", "unId", "parentUnId", "a", "b", "parameters", "sections"});
        if (TextField(j, "format", top, "") != kFormatName)
            Fail(top, std::string("field \"format\": expected \"") + kFormatName + "\"");
        // The fallback 0 differs from the expected version, so a missing field is refused like a
        // wrong one.
        if (IntField(j, "version", top, 0, 0, INT32_MAX) != kFormatVersion)
            Fail(top, "field \"version\": expected " + std::to_string(kFormatVersion));
        LibPart p;
        p.name = TextField(j, "name", top, "");
        // Counted in UTF-16 units, as the add-on's record holds 128 of them with the closing zero.
        // A character outside the basic plane counts as two.
        if (p.name.empty() || Utf8ToUtf16(p.name).size() >= 128)
            Fail(top, "field \"name\": expected a text of 1 to 127 characters");
        p.kind = int32_t(IntField(j, "kind", top, 0, kLibWindow, kLibZoneStamp));
        // Without this a missing kind would stay at the fallback 0, which FindByName takes to mean
        // any kind.
        if (!j.contains("kind"))
            Fail(top, "field \"kind\" is missing");
        p.unId = TextField(j, "unId", top, "");
        if (UnIdMain(p.unId).empty() || p.unId.size() != size_t(kUnIdLength))
            Fail(top, "field \"unId\": expected \"{GUID}-{GUID}\"");
        p.parentUnId = TextField(j, "parentUnId", top, "");
        if (!p.parentUnId.empty() && UnIdMain(p.parentUnId).empty())
            Fail(top, "field \"parentUnId\": expected \"{GUID}-{GUID}\"");
        p.a = NumberField(j, "a", top, 1.0);
        p.b = NumberField(j, "b", top, 1.0);
        // Asked first because operator[] on a document that is not const would add the missing
        // member as null.
        if (j.contains("parameters")) {
            size_t k = 0;
            RequireArray(j["parameters"], top, "parameters");
            for (const Json& e : j["parameters"])
                p.params.push_back(ParamFromJson(e, "parameters[" + std::to_string(k++) + "]"));
        }
        if (j.contains("sections")) {
            size_t k = 0;
            RequireArray(j["sections"], top, "sections");
            for (const Json& e : j["sections"]) {
                std::string at = "sections[" + std::to_string(k++) + "]";
                RequireObject(e, at);
                OnlyKeys(e, at, {"code", "subIndex", "text", "data"});
                LibSection s;
                s.code = CodeFromText(TextField(e, "code", at, ""), at, "code");
                // The bounds make the narrowing cast exact.
                s.subIndex = int16_t(IntField(e, "subIndex", at, 0, INT16_MIN, INT16_MAX));
                // The two are equal when both are there or both are missing, and either case is
                // refused.
                if (e.contains("text") == e.contains("data"))
                    Fail(at, "needs exactly one of \"text\" and \"data\"");
                s.bytes = e.contains("text") ? TextField(e, "text", at, "") : BytesField(e, "data", at);
                p.sections.push_back(std::move(s));
            }
        }
        part = std::move(p);
    } catch (const FormatError& e) {
        // Names quoted from the file may hold line breaks: the message stays one line.
        error = fileName + ": " + OneLine(e.place + ": " + e.message);
        return false;
    } catch (const std::exception& e) {
        // Whatever else is thrown while reading, such as running out of memory, also ends as a
        // message and not as an exception for the caller.
        error = fileName + ": " + OneLine(e.what());
        return false;
    }
    return true;
}

} // namespace host
