// The side file of imported property sets and groups "Ifc_Pset_And_Groups": the records an import keeps, the
// side-file object with its commands and its persistence beside the project, the writer, and the export-run
// steps that read the side file back (format: docs/pset-side-file.md).
//
// Persistence: opening the side file (project opened, or on demand) reads the file beside the project into the
// memory text and marks the text open; the writer's closing writes the text to that file (through a temporary
// file, replacing the old one in one step) before it empties the memory text; saving the project writes it
// under the project's current name; the export-run loader reads the file again before it indexes it. An
// untitled project (an import into a new project) keeps the written text in memory until its first save.
#pragma once

#include "binding/generated/entities/IfcGroup.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "foundation/CXNameList.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXStream.h"
#include "psets/config/ConfiguredValues.h"
#include "psets/config/PsetXmlReader.h"
#include "services/Services.h"

#include <cstdint>
#include <array>
#include <filesystem>
#include <map>
#include <utility>

// A property set the import met on an element.
struct SideFilePsetEntry {
    IfcPropertySet_Hnd set;
    int32_t elemType = 0;
    hostkit::HostGuid guid{};
};

// A group of the imported file, with the host elements made from its members.
struct SideFileGroupRecord {
    IfcGroup_Hnd group;
    CXPagedArray<SideFileGroupMember> members;
};

// The side-file object: the memory text, its text object, the index of its set and group elements and the
// measure names of the set reader.
class CXInOutXML {
public:
    CXInOutXML() : text(&file) {}
    virtual ~CXInOutXML() = default;
    CXInOutXML(const CXInOutXML&) = delete;
    CXInOutXML& operator=(const CXInOutXML&) = delete;

    // Records the path, reads the file there into the text (an empty text when there is none) and marks the
    // text open. False, with the text empty and not open, for a file that cannot be read.
    bool OpenAt(const std::filesystem::path& path);
    // Reads the recorded file again into the text; an empty text when there is none.
    bool Reload();
    // Writes the text to the recorded file when it was written since it was read; true when nothing needed
    // writing or it was written.
    bool Flush();
    // Writes what needs writing, then empties the text (which stays open).
    void CloseText();
    // Takes a new path (the project saved under another name): the text follows it.
    bool MoveTo(const std::filesystem::path& path);
    void MarkWritten() { written_ = true; }
    // Written text that has no file yet: the project is untitled.
    bool HasPendingText() const { return written_ && path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }

    CXMDFile file;
    CXMDFileXML text;
    CXPagedArray<SideFileSetEntry> sets;
    CXPagedArray<SideFileGroupEntry> groups;
    CXNameList measures;

private:
    std::filesystem::path path_;
    bool written_ = false;
};

// The side-file path of the open project: its file with the extension ".pln" (or any other) replaced by
// ".xml"; false when the project has no file.
bool GetSideFilePath(std::filesystem::path& path);

// Records of the import run.
void RecordImportedPset(const IfcPropertySet_Hnd& set, int32_t elemType, const hostkit::HostGuid& guid);
void RecordImportedGroup(const IfcGroup_Hnd& group);
// The group with the host elements the import made from its members (the members the next export finds).
void RecordImportedGroup(const IfcGroup_Hnd& group, const CXPagedArray<SideFileGroupMember>& members);
const CXPagedArray<SideFilePsetEntry>* RecordedPsets();
const CXPagedArray<SideFileGroupRecord>* RecordedGroups();
// Deletes the records and the conversion configuration (end of every import and export run).
void FreePsetGlobals();

// The side-file commands (SideFileCommand of the service registry): false when a save (2) did not write the
// side file (a report line says why: a file there that this add-on did not write is never replaced).
bool PsetXmlFileCommand(int32_t command, int32_t argument);
void CreatePsetXmlIo(int32_t argument);
CXInOutXML* GetPsetXmlIo();

// End of an import: writes the records into the side file and stores it beside the project.
void WritePsetAndGroupsXml();
// Export-run step: reads and indexes the side file; false when there is none to read.
bool LoadPsetAndGroupsXml();
// Export-run step after the loader: for every group of the side file, the exported objects of its members
// (registered in the GlobalId registry during this export) become the members of an IfcGroup with the
// group's GlobalId, name and purpose. False without a side-file object.
bool ExportPsetsFromXml(const ConfExportContext& context);
// End of an export run: a fresh side-file object, opened again beside the project.
void ReleasePsetXmlIo();

// The property sets the side file holds for one host element, read from the indexed text of the side-file
// object (LoadPsetAndGroupsXml first). The tree gives them back to the element's node.
int32_t ReadSideFileSetsOf(int32_t elemType, const hostkit::HostGuid& guid, CXPagedArray<SideFileSetRead>& sets);

// The side file's property sets indexed by element once, for reading those of many elements in a row (the
// tree's synchronisation). Reads and indexes the side file (LoadPsetAndGroupsXml); empty when there is none.
class SideFileSetIndex {
public:
    SideFileSetIndex();
    bool IsEmpty() const { return entries_.empty(); }
    // As ReadSideFileSetsOf.
    int32_t ReadSetsOf(int32_t elemType, const hostkit::HostGuid& guid, CXPagedArray<SideFileSetRead>& sets) const;

private:
    using Key = std::pair<int32_t, std::array<uint8_t, sizeof(hostkit::HostGuid)>>;
    static Key KeyOf(int32_t elemType, const hostkit::HostGuid& guid);
    std::multimap<Key, int32_t> entries_;
};

// The service the shell reaches through the registry.
class PsetSideFileService : public services::PropertySideFile {
public:
    bool Run(services::SideFileCommand command) override;
};
PsetSideFileService& ThePsetSideFileService();
