// Host projects as JSON files (docs/host-project-format.md): lossless load and save.
#pragma once

#include "host/Project.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Reads a project. On failure answers false with "FILE: PLACE: FIELD ..." naming the offending value; the
// project is then left unchanged.
bool LoadProject(const std::filesystem::path& file, Project& project, std::string& error);
bool ProjectFromJsonText(const std::string& text, const std::string& fileName, Project& project,
                         std::string& error);

// What a save changes in the project as it writes it (Host::SavingChanges): the library folders the file names,
// and the library-part index under which the next run finds each part of the project.
struct SaveChanges {
    std::vector<std::string> libraries;
    std::vector<int32_t> libIndex; // by the project's index; 0 when the part is not found; others stay as they are
    // Gives the record's library-part index (of the types that place a part) its index in the saved file.
    void Renumber(int32_t type, hostkit::HostElemRecord& record) const;
};

// Told while a project is written: the elements written so far of all the project's elements, every few
// thousand and once at the end.
using SaveProgress = std::function<void(size_t written, size_t total)>;

// Writes a project (through a temporary file renamed into place: a failed save leaves the old file), with
// `changes` applied when given. The text is written as it is made, element by element.
bool SaveProject(const std::filesystem::path& file, const Project& project, std::string& error,
                 const SaveChanges* changes = nullptr, const SaveProgress& progress = {});
std::string ProjectToJsonText(const Project& project, const SaveChanges* changes = nullptr);
// The same text made through a document per element (the writer the direct one must agree with byte for byte;
// for tests).
std::string ProjectToJsonTextByDocument(const Project& project);

// What the project file cannot hold is refused on the way in: the first number of an element's record or memo
// (its library-part parameters among them) that is not finite, named as the file names it ("field \"begin\"",
// "memo: field \"coords\"", "parameter \"A\""); empty when every number is finite.
std::string NonFiniteNumberOf(const hostkit::HostElemRecord& record, const Memo& memo);
// The same for an attribute and the skins of a composite.
std::string NonFiniteNumberOf(const hostkit::HostAttributeRecord& record,
                              const std::vector<hostkit::HostCompositeSkin>& skins);
// The same for library-part parameters alone.
std::string NonFiniteParameterOf(const std::vector<StoredParam>& params);
// The first coordinate of an element (its record's plan points and levels, its polygon's and mesh's points, its mesh's
// outline heights) that lies farther than hostkit::kMaxCoordinate from the origin, as "field \"begin\": VALUE is out of
// range ..."; empty when all lie within. Refused on the way in as a number that is not finite is.
std::string FarCoordinateOf(const hostkit::HostElemRecord& record, const Memo& memo);

// Element type names of the file ("wall", "column", ...) and back; 0 for an unknown name.
const char* ElemTypeName(int32_t type);
int32_t ElemTypeFromName(const std::string& name);

} // namespace host
