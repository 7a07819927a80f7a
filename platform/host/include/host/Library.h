// The host's library: library parts kept as files in library folders, with parameters and sections.
//
// A part file ("<name>.libpart", JSON, docs/host-library-format.md) holds the part's kind, name, unique ids,
// default sizes, parameters and sections. Parts are indexed from 1 in loading order (folders in the order
// given, files by name), parts created during a run following.
#pragma once

#include "host/Project.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

struct LibSection {
    hostkit::HostCode code = 0;
    int16_t subIndex = 0;
    std::string bytes;
};

struct LibPart {
    int32_t kind = 0;
    std::string name;                // UTF-8
    std::string unId;                // "{main}-{revision}"
    std::string parentUnId;          // the part it derives from; empty for a root part
    double a = 1.0;
    double b = 1.0;
    std::vector<StoredParam> params;
    std::vector<LibSection> sections;
    std::filesystem::path file;      // where the part lives; empty until saved
    bool missing = false;

    const LibSection* Section(hostkit::HostCode code, int16_t subIndex) const;
};

inline constexpr const char* kLibPartExtension = ".libpart";

// The unique ids of the host's base parts, the roots of the door, window and object families.
inline constexpr const char* kBaseDoorUnId =
    "{5B4A3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kBaseWindowUnId =
    "{6C5B4D3E-2F10-4B0C-9D8E-7F6A5B4C3D2E}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kBaseObjectUnId =
    "{7D6C5E4F-3021-4C1D-AE9F-80A1B2C3D4E5}-{00000000-0000-0000-0000-000000000000}";

class LibraryStore {
public:
    // Reads every part file of a folder (missing folders hold nothing). False with the file, place and
    // field named when a part file is malformed; parts read before it stay. With wrote, a file that holds the
    // very text that store last wrote to it is not parsed again (it was made from a part, so it reads): its part
    // holds its file only, for a caller that wants to know where the parts lie, not what they say.
    bool LoadFolder(const std::filesystem::path& folder, std::string& error, const LibraryStore* wrote = nullptr);
    void Clear();

    int32_t Count() const { return int32_t(parts_.size()); }
    // A part by its 1-based index; null outside. The changing form lets the caller change the part, so the
    // store looks its names and unique ids up afresh on the next search.
    LibPart* Find(int32_t index);
    const LibPart* Find(int32_t index) const;
    int32_t FindByName(int32_t kind, const std::string& name) const; // 0 when none; kind 0: any kind
    int32_t FindByUnId(const std::string& unId) const;            // by the main GUID; 0 when none
    int32_t Add(LibPart part);                                    // answers the new index

    // Writes a part to its file (atomically); false with a reason.
    bool Save(const LibPart& part, std::string& error) const;

    // True when the part with that unique id is the ancestor or derives from it through parent links
    // (compared by main GUID; the chain is followed through the parts this store knows).
    bool DerivesFrom(const std::string& unId, const std::string& ancestorUnId) const;

    // Folder entries LoadFolder skipped (link loops, dangling links, unreadable folders), one line each, for
    // the host to show; Clear empties it.
    std::vector<std::string> warnings;

    // The files of the parts the add-on created (SaveLibPart) in this process, in order: each a new file, as
    // CreateLibPart refuses a name whose file exists. The host program takes them away when the command that
    // made them fails.
    std::vector<std::filesystem::path> createdFiles;

    // The part being created between CreateLibPart and SaveLibPart, and its open section.
    std::optional<LibPart> creating;
    std::optional<LibSection> openSection;

private:
    // The search tables by name and by main GUID, built on the first search after a change: the export and the
    // import ask for parts by unique id for every library-part element, and scanning the parts each time made
    // that cost grow with the library.
    void Index() const;
    void IndexPart(size_t position) const;
    bool Wrote(const std::filesystem::path& file, const std::string& text) const;

    std::vector<LibPart> parts_;
    mutable bool indexed_ = false;
    mutable std::unordered_map<std::string, int32_t> byMain_;              // main GUID -> first part with it
    mutable std::unordered_map<std::string, std::vector<int32_t>> byName_; // name -> its parts, by index
    // The text Save last wrote to each file (by the file's full path): its length and hash.
    mutable std::unordered_map<std::string, std::pair<size_t, size_t>> written_;
};

// The main GUID of a unique id ("{main}-{revision}"), upper-cased; empty when malformed.
std::string UnIdMain(const std::string& unId);

// Part files as JSON text, and back (error names the place and the field).
std::string LibPartToJson(const LibPart& part);
bool LibPartFromJson(const std::string& text, const std::string& fileName, LibPart& part, std::string& error);

} // namespace host
