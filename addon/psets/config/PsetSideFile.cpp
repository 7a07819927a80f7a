// The side file of imported property sets and groups: records, side-file object and persistence, writer and
// the export-run steps.
#include "psets/config/PsetSideFile.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcGroup.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProperty.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "binding/generated/entities/IfcPropertySingleValue.h"
#include "binding/generated/entities/IfcRelAssignsToGroup.h"
#include "binding/generated/entities/IfcRoot.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "hostlayer/HostLayer.h"
#include "hostlayer/HostLayerRecords.h"
#include "psets/CXPropertyHandler.h"
#include "psets/CXPropertyValue.h"
#include "psets/config/ConversionConfigFile.h"
#include "psets/config/ParamConversionConfig.h"
#include "shell/RecordUtilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

using namespace psetcfg;
namespace fs = std::filesystem;

namespace {

// The sets and groups met by an import, in the order they were recorded. They are created at the
// first record, turned into text by WritePsetAndGroupsXml and dropped by FreePsetGlobals.
std::unique_ptr<CXPagedArray<SideFilePsetEntry>> gPsets;
std::unique_ptr<CXPagedArray<SideFileGroupRecord>> gGroups;
// The one side-file object: memory text, path and index of sets and groups. It has its own
// lifetime and is not touched by FreePsetGlobals, so text waiting for a project's first save
// outlives the import records.
std::unique_ptr<CXInOutXML> gSideFile;

// Whether a host file exists at the path.
bool FileExists(const fs::path& path) {
    // The location is owned here, so it is disposed of once the answer has been taken from it.
    hostkit::HostFileLocation* location = HostNewLocation(path.string().c_str());
    if (!location)
        return false;
    bool exists = hostrec::LocationExists(location);
    HostDisposeLocation(location);
    return exists;
}

constexpr size_t kSideFileHeadBytes = 256; // bytes read to tell a side file by its root element

// Whether the file at the path is one this add-on wrote: a regular file whose root element, after the XML
// declaration, is the side file's. Anything else there (the user's own file, the ifcXML file being imported
// when the project is named after it) is never replaced.
bool IsOwnSideFile(const fs::path& path) {
    // Whatever lies at the path gets opened, so O_NONBLOCK keeps a named pipe without a writer
    // from blocking the call and O_NOCTTY keeps a terminal from becoming the controlling one. The
    // type is then checked on the open descriptor, which is the same file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    char head[kSideFileHeadBytes];
    // Stays 0 for anything but a regular file, and a failed read gives -1. Both lead to an empty
    // view below and so to the answer false.
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        got = ::read(fd, head, sizeof head);
    ::close(fd);
    std::string_view text(head, got > 0 ? size_t(got) : 0);
    auto skipBlanks = [&text] {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
    };
    skipBlanks();
    if (text.substr(0, 5) == "<?xml") {
        const size_t end = text.find("?>");
        // The declaration has to end within the bytes read; otherwise the root element cannot be
        // seen and the file counts as foreign.
        if (end == std::string_view::npos)
            return false;
        text.remove_prefix(end + 2);
        skipBlanks();
    }
    const std::string_view root = "<Ifc_Pset_And_Groups";
    if (text.substr(0, root.size()) != root)
        return false;
    // The character after the name must end it, so "<Ifc_Pset_And_GroupsX>" is refused although it
    // has the right beginning. Text that stops right after the name is treated as if ">" followed.
    const unsigned char after = text.size() > root.size() ? static_cast<unsigned char>(text[root.size()]) : '>';
    return after == '>' || std::isspace(after);
}

// Puts the text in place of the file at the path in one step, through a new file of an unpredictable name
// beside it; a file there that this add-on did not write is left alone. A refusal or a failure is one error
// line of the report naming the file.
bool WriteWholeFile(const fs::path& path, const CXString& text) {
    std::error_code ec;
    // symlink_status looks at the link itself, not at its target. A link that leads nowhere
    // therefore counts as something present, cannot be opened as a side file and is left alone.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (fs::exists(status) && !IsOwnSideFile(path)) {
        gMessageLog.Append("Error:   ").Append(path.string().c_str())
            .Append(": not replaced: it is no side file of imported property sets written by this add-on; the "
                    "imported property sets and groups are not saved\n");
        return false;
    }
    if (WriteFileReplacing(path, text.GetText(), size_t(text.GetLength())))
        return true;
    gMessageLog.Append("Error:   ").Append(path.string().c_str())
        .Append(": the side file of imported property sets cannot be written\n");
    return false;
}

// The whole memory text.
CXString TextOf(CXMDFile& file) {
    // The stream, its handle and the block behind the handle can each be missing. These cases give
    // an empty text, which MoveTo takes as nothing to carry over.
    CXString text;
    CXStream* stream = file.GetStream();
    if (stream && stream->GetHandle() && *stream->GetHandle() && stream->GetDataLength() > 0)
        text.Append(reinterpret_cast<const char*>(*stream->GetHandle()), stream->GetDataLength());
    return text;
}

// ---- writer ---------------------------------------------------------------------------------------------------

void WriteAttribute(CXString& line, const char* name, const CXString& value) {
    // Escaping happens here, so callers pass the plain value. The blank at the end separates the
    // attribute from whatever follows.
    line.Append(name).Append("=\"").Append(EscapeAttribute(value.GetText())).Append("\" ");
}

CXString Indent(int32_t blanks) {
    CXString text;
    for (int32_t i = 0; i < blanks; ++i)
        text.AppendChar(' ');
    return text;
}

// A handle without an instance is written as number 0.
CXString StepIdText(const IfcAnyHandle& handle) {
    CXString text;
    text.AppendInt(handle.IsValid() ? handle.GetStepId() : 0);
    return text;
}

CXString EncodedGlobalId(const IfcRoot_Hnd& root) {
    CXString text;
    if (root.IsValid()) {
        IfcGloballyUniqueId id = root.GetGlobalId();
        if (id.IsSet() == kIfcTrue)
            text.Assign(id.GetText());
    }
    HexEncode(text);
    return text;
}

CXString NameOf(const IfcRoot_Hnd& root) {
    CXString text;
    if (root.IsValid()) {
        IfcLabel name = root.GetName();
        if (name.IsSet() == kIfcTrue)
            text.Assign(name.GetText());
    }
    return text;
}

// The real measures written under their own name.
bool IsWrittenReal(const CXString& type) {
    // IfcReal is missing on purpose of the caller: ValueAttributeOf accepts it separately and
    // writes it under another word. The comparison is exact, including letter case.
    static const char* const kReals[] = {
        "IfcAmountOfSubstanceMeasure", "IfcAngularVelocityMeasure", "IfcAreaMeasure", "IfcContextDependentMeasure",
        "IfcCountMeasure", "IfcDynamicViscosityMeasure", "IfcElectricCurrentMeasure", "IfcElectricVoltageMeasure",
        "IfcEnergyMeasure", "IfcHeatFluxDensityMeasure", "IfcKinematicViscosityMeasure", "IfcLengthMeasure",
        "IfcLinearVelocityMeasure", "IfcLuminousIntensityMeasure", "IfcMassDensityMeasure",
        "IfcMassFlowRateMeasure", "IfcMassMeasure", "IfcMonetaryMeasure", "IfcNumericMeasure", "IfcParameterValue",
        "IfcPlaneAngleMeasure", "IfcPositiveLengthMeasure", "IfcPositivePlaneAngleMeasure",
        "IfcPositiveRatioMeasure", "IfcPowerMeasure", "IfcPressureMeasure", "IfcRatioMeasure",
        "IfcFrequencyMeasure", "IfcSolidAngleMeasure", "IfcThermalAdmittanceMeasure",
        "IfcThermalResistanceMeasure", "IfcThermalTransmittanceMeasure", "IfcThermodynamicTemperatureMeasure",
        "IfcTimeMeasure", "IfcVolumeMeasure"};
    for (const char* name : kReals)
        if (type.IsEqualExact(name))
            return true;
    return false;
}

// The value attribute of a property line (word and text), false when the value is not one that is written.
bool ValueAttributeOf(const IfcValue& nominal, CXString& word, CXString& text) {
    if (!nominal.HasValue())
        return false;
    CXPropertyValue value;
    CXPropertyHandler_Brisel::IfcValueToValue(value, nominal);
    const CXString& type = value.GetDataType();
    // A measure keeps its type name as the attribute word, while IfcReal is written as IfcIfcReal.
    // A value of type IfcLengthMeasure thus gives the word IfcLengthMeasure, one of type IfcReal
    // the word IfcIfcReal.
    if (IsWrittenReal(type) || type.IsEqualExact("IfcReal")) {
        word = type.IsEqualExact("IfcReal") ? CXString("IfcIfcReal") : type;
        text.Clear();
        text.AppendReal(value.ToReal());
        return true;
    }
    if (type.IsEqualExact("IfcInteger") || type.IsEqualExact("IfcIntegerCountRateMeasure") ||
        type.IsEqualExact("IfcTimeStamp")) {
        word = type;
        text.Clear();
        text.AppendInt(value.ToLong());
        return true;
    }
    if (type.IsEqualExact("IfcBoolean")) {
        word = type;
        // Taken from the IFC value itself, not from the converted one. A code other than kIfcTrue
        // is written as False.
        text = nominal.AsIfcBoolean().GetCode() == kIfcTrue ? "True" : "False";
        return true;
    }
    // The text is passed on unescaped; WriteSetElement escapes it when it builds the line.
    if (type.IsEqualExact("IfcLabel") || type.IsEqualExact("IfcIdentifier") ||
        type.IsEqualExact("IfcDescriptiveMeasure")) {
        word = type;
        text = value.GetText();
        return true;
    }
    // Types not named above, such as IfcText and IfcLogical, have no attribute word. Their
    // property line is still written, just without a value.
    return false;
}

void WriteSetElement(CXMDFileXML& out, const SideFilePsetEntry& entry) {
    const int32_t n = kSetIndent;
    CXString line("\n");
    line.Append(Indent(n)).Append("<IfcPropertySet ");
    WriteAttribute(line, "Name", NameOf(entry.set));
    WriteAttribute(line, "IfcInstNum", StepIdText(entry.set));
    WriteAttribute(line, "IfcGloballyUniqueId", EncodedGlobalId(entry.set));
    CXString type;
    type.AppendInt(entry.elemType);
    WriteAttribute(line, "QV_TYPE", type);
    // One character longer than the identifier and filled with zeros, so the text is terminated
    // whatever the formatter writes after the last digit.
    char guid[kPlainGuidLength + 1] = {};
    FormatGuidPlain(entry.guid, guid);
    WriteAttribute(line, "QV_GUID", CXString(guid));
    line.Append(">\n");
    out.Write(line);
    // An invalid set still gives an element with type and identifier, but with an empty name,
    // instance number 0 and no properties.
    if (entry.set.IsValid()) {
        IfcTypedAggregate<IfcProperty_Hnd> members = entry.set.GetHasProperties();
        for (int32_t i = 0; i < members.GetMemberCount(); ++i) {
            IfcProperty_Hnd property = members.GetAt(i);
            // Other kinds of property are left out completely, not written as empty lines.
            if (!IsIfcPropertySingleValue(property))
                continue;
            CXString propertyLine("\n");
            propertyLine.Append(Indent(n + 2)).Append("<IfcSimpleProperty ");
            IfcIdentifier name = property.GetName();
            WriteAttribute(propertyLine, "Name", CXString(name.IsSet() == kIfcTrue ? name.GetText() : nullptr));
            propertyLine.Append("IfcInstNum=\"").Append(StepIdText(property)).Append("\"");
            CXString word, text;
            // The attribute is added with its own leading blank because the instance number before
            // it was written without a trailing one.
            if (ValueAttributeOf(AsIfcPropertySingleValue(property).GetNominalValue(), word, text))
                propertyLine.Append(" ").Append(word).Append("=\"").Append(EscapeAttribute(text.GetText())).Append("\"");
            propertyLine.Append(" />\n");
            out.Write(propertyLine);
        }
    }
    CXString closing("\n");
    closing.Append(Indent(n)).Append("</IfcPropertySet>\n");
    out.Write(closing);
}

void WriteGroupElement(CXMDFileXML& out, const SideFileGroupRecord& record) {
    const int32_t n = kSetIndent;
    CXString line("\n");
    line.Append(Indent(n)).Append("<IfcGroup ");
    WriteAttribute(line, "Name", NameOf(record.group));
    WriteAttribute(line, "IfcInstNum", StepIdText(record.group));
    CXString purpose;
    if (record.group.IsValid()) {
        // The IFC object type travels under the name Purpose. ExportPsetsFromXml hands it back to
        // CreateIfcGroup from the group that was read.
        IfcLabel objectType = record.group.GetObjectType();
        if (objectType.IsSet() == kIfcTrue)
            purpose.Assign(objectType.GetText());
    }
    WriteAttribute(line, "Purpose", purpose);
    WriteAttribute(line, "IfcGloballyUniqueId", EncodedGlobalId(record.group));
    line.Append(">\n");
    out.Write(line);
    // Members are kept as element type and identifier, not as IFC instances. ExportPsetsFromXml
    // finds the objects of the new model by this pair.
    for (int32_t i = 0; i < record.members.GetCount(); ++i) {
        const SideFileGroupMember& member = record.members.At(i);
        CXString memberLine("\n");
        memberLine.Append(Indent(n + 2)).Append("<IfcGroupMember ");
        CXString type;
        type.AppendInt(member.elemType);
        WriteAttribute(memberLine, "QV_TYPE", type);
        char guid[kPlainGuidLength + 1] = {};
        FormatGuidPlain(member.guid, guid);
        WriteAttribute(memberLine, "QV_GUID", CXString(guid));
        memberLine.Append("/>\n");
        out.Write(memberLine);
    }
    CXString closing("\n");
    closing.Append(Indent(n)).Append("</IfcGroup>\n");
    out.Write(closing);
}

// A side-file object, opened beside the project when it is not open yet; null when there is none.
CXInOutXML* EnsureOpenSideFile() {
    // Command 0 creates the object and command 1 opens it, so the order matters: command 1 does
    // nothing without an object or without a project path.
    if (!gSideFile)
        PsetXmlFileCommand(0, 0);
    if (gSideFile && !gSideFile->text.IsOpen())
        PsetXmlFileCommand(1, 0);
    // An untitled project keeps its side file in memory until it is saved under a name.
    fs::path path;
    // The path is asked for again to tell two cases apart. Without a path the text is opened in
    // memory; with one, the text is still closed because the existing file could not be read, and
    // it must stay closed so that this file is not overwritten.
    if (gSideFile && !gSideFile->text.IsOpen() && !GetSideFilePath(path))
        gSideFile->OpenAt(fs::path());
    return gSideFile && gSideFile->text.IsOpen() ? gSideFile.get() : nullptr;
}

} // namespace

// ---- side-file object -----------------------------------------------------------------------------------------

bool CXInOutXML::OpenAt(const fs::path& path) {
    path_ = path;
    written_ = false;
    text.Open(path.string().c_str());
    // The text counts as closed while the content is being loaded and is opened after Reload has
    // succeeded. A failed load so leaves an object that EnsureOpenSideFile does not hand out.
    file.SetOpen(false);
    if (!Reload())
        return false;
    file.SetOpen(true);
    return true;
}

bool CXInOutXML::Reload() {
    // The index entries hold start and end positions in the text, so they are dropped before the
    // text can change. PsetXmlReader::IndexFile has to fill them again.
    sets.Clear();
    groups.Clear();
    if (path_.empty()) {
        // An untitled project: the text (written by an import, not yet saved) is all there is.
        file.Seek(0);
        return true;
    }
    // With a path, the file replaces the text in memory, so text that should survive has to be
    // flushed first. If there is no file yet, the result is an empty text and still a success.
    file.Clear();
    if (!FileExists(path_))
        return true;
    CXString content;
    // An existing file that cannot be read is left alone: the text stays closed, so it is never overwritten.
    if (!ReadFileText(&content, path_.string().c_str()))
        return false;
    file.Write(content.GetText());
    file.Seek(0);
    written_ = false;
    return true;
}

bool CXInOutXML::Flush() {
    if (!written_)
        return true;
    if (path_.empty())
        return true; // kept in memory until the project has a file
    if (!WriteWholeFile(path_, TextOf(file))) {
        // Said once: the text is not tried on that file again (a save under another name writes it there).
        written_ = false;
        return false;
    }
    written_ = false;
    return true;
}

// After a failed write the text stays open too, so a later MoveTo to another name can still write
// it.
void CXInOutXML::CloseText() {
    // Text that has no file yet (an untitled project) stays until the project is saved.
    if (Flush() && !HasPendingText())
        text.Close();
}

bool CXInOutXML::MoveTo(const fs::path& path) {
    // Saving under the same name writes just what is still marked as unwritten.
    if (path == path_)
        return Flush();
    // An empty text may mean that the content was never brought into memory, so it is read from
    // the old path first. This must happen before path_ changes, or the content would be sought
    // under the new name.
    if (TextOf(file).IsEmpty() && !Reload())
        return false;
    path_ = path;
    text.SetName(path.string().c_str());
    // Marked as unwritten because the new path has not received the text yet; without the mark
    // Flush would return at once. An empty text stays unmarked, so no file is made for it. The
    // file under the old name is not removed.
    written_ = !TextOf(file).IsEmpty();
    return Flush();
}

bool GetSideFilePath(fs::path& path) {
    hostkit::HostFileLocation* location = nullptr;
    if (!GetProjectLocation(&location))
        return false;
    fs::path project = hostrec::LocationPath(location);
    hostrec::DisposeLocation(&location);
    // Needs a file name to derive from; on false the caller's path is unchanged.
    if (project.empty() || !project.has_filename())
        return false;
    path = project;
    // A project house.pln gets house.xml. A project that is itself house.xml gets house.psets.xml,
    // as the plain replacement would give the project's own path.
    if (path.extension() == ".xml")
        path.replace_extension(".psets.xml");
    else
        path.replace_extension(".xml");
    return true;
}

// ---- records --------------------------------------------------------------------------------------------------

void RecordImportedPset(const IfcPropertySet_Hnd& set, int32_t elemType, const hostkit::HostGuid& guid) {
    // Without memory for the list the record is dropped silently and the import goes on.
    if (!gPsets)
        gPsets.reset(new (std::nothrow) CXPagedArray<SideFilePsetEntry>());
    if (!gPsets)
        return;
    SideFilePsetEntry entry;
    entry.set = set;
    entry.elemType = elemType;
    entry.guid = guid;
    // Duplicates are not looked for. A set recorded for two elements gives two entries and later
    // two elements in the file, each with the type and identifier of its host element.
    gPsets->Push(entry);
}

void RecordImportedGroup(const IfcGroup_Hnd& group) { RecordImportedGroup(group, CXPagedArray<SideFileGroupMember>()); }

void RecordImportedGroup(const IfcGroup_Hnd& group, const CXPagedArray<SideFileGroupMember>& members) {
    if (!gGroups)
        gGroups.reset(new (std::nothrow) CXPagedArray<SideFileGroupRecord>());
    if (!gGroups)
        return;
    SideFileGroupRecord record;
    record.group = group;
    record.members = members;
    gGroups->Push(record);
}

// Null until something has been recorded. The pointers are borrowed and end with FreePsetGlobals.
const CXPagedArray<SideFilePsetEntry>* RecordedPsets() { return gPsets.get(); }
const CXPagedArray<SideFileGroupRecord>* RecordedGroups() { return gGroups.get(); }

void FreePsetGlobals() {
    gPsets.reset();
    gGroups.reset();
    FreeConversionConfig();
}

// ---- commands -------------------------------------------------------------------------------------------------

void CreatePsetXmlIo(int32_t argument) {
    // The former object goes first and is not flushed here, so a caller that still needs its text
    // has to write it beforehand.
    gSideFile.reset();
    try {
        gSideFile.reset(new (std::nothrow) CXInOutXML());
    } catch (...) {
        gSideFile.reset();
    }
    if (gSideFile)
        gSideFile->text.Init(argument);
}

CXInOutXML* GetPsetXmlIo() { return gSideFile.get(); }

// The result is true except for command 2 on an open text, which passes on the result of MoveTo.
// An unknown command does nothing.
bool PsetXmlFileCommand(int32_t command, int32_t argument) {
    fs::path path;
    switch (command) {
    case 0: CreatePsetXmlIo(argument); break;
    case 1:
        // Opens again even when the text is open already, which replaces the text in memory.
        // EnsureOpenSideFile therefore checks for an open text before it sends this command.
        if (gSideFile && GetSideFilePath(path))
            gSideFile->OpenAt(path);
        break;
    case 2:
        // Three cases: without a project path the object is made anew, an open text moves to the
        // new path, and a closed one is opened there.
        if (!GetSideFilePath(path))
            CreatePsetXmlIo(argument);
        else if (gSideFile && gSideFile->text.IsOpen())
            return gSideFile->MoveTo(path);
        else if (gSideFile)
            gSideFile->OpenAt(path);
        break;
    case 3:
        // The object is deleted whether or not the write succeeds.
        if (gSideFile)
            gSideFile->Flush();
        gSideFile.reset();
        break;
    default: break;
    }
    return true;
}

void WritePsetAndGroupsXml() {
    // An import that met no property set and no group has nothing to keep: no side file is written (nor an
    // existing one emptied).
    if ((!gPsets || gPsets->GetCount() == 0) && (!gGroups || gGroups->GetCount() == 0))
        return;
    CXInOutXML* side = EnsureOpenSideFile();
    if (!side)
        return;
    CXMDFileXML& out = side->text;
    // The file is built anew from the records of this import; nothing of its former content is
    // merged in. The index is not refreshed here, so LoadPsetAndGroupsXml has to run before sets
    // are read by position.
    side->file.Clear();
    out.Write("<?xml version=\"1.0\"?>\n");
    out.Write("\n");
    out.Write(Indent(kRootIndent).Append("<Ifc_Pset_And_Groups>\n"));
    if (gPsets)
        for (int32_t i = 0; i < gPsets->GetCount(); ++i)
            WriteSetElement(out, gPsets->At(i));
    if (gGroups)
        for (int32_t i = 0; i < gGroups->GetCount(); ++i)
            WriteGroupElement(out, gGroups->At(i));
    out.Write("\n");
    out.Write(Indent(kRootIndent).Append("</Ifc_Pset_And_Groups>\n"));
    // The mark comes before CloseText, because the Flush inside it skips text that is not marked
    // as unwritten.
    side->MarkWritten();
    side->CloseText();
}

bool LoadPsetAndGroupsXml() {
    // Opening may have loaded the file already; Reload also covers a text that was open before and
    // puts the position back to the start.
    CXInOutXML* side = EnsureOpenSideFile();
    if (!side || !side->Reload())
        return false;
    // The measure names are filled before the reader that uses them is made. IndexFile then notes
    // where sets and groups lie; their content is read later, on request.
    FillMeasureNames(side->measures);
    PsetXmlReader reader(side->text, &side->measures);
    reader.IndexFile(side->sets, side->groups);
    return true;
}

// Writes the groups and their relationships; the property sets are fetched per element through
// ReadSideFileSetsOf or SideFileSetIndex. The groups come from the index, so LoadPsetAndGroupsXml
// has to run first. Without a side-file object the answer is false.
bool ExportPsetsFromXml(const ConfExportContext& context) {
    CXInOutXML* side = gSideFile.get();
    if (!side)
        return false;
    PsetXmlReader reader(side->text, &side->measures);
    for (int32_t g = 0; g < side->groups.GetCount(); ++g) {
        SideFileGroupRead group;
        reader.ReadGroup(side->groups.At(g), group);
        IfcTypedAggregate<IfcObject_Hnd> objects(true);
        int32_t found = 0;
        for (int32_t m = 0; m < group.members.GetCount(); ++m) {
            const SideFileGroupMember& member = group.members.At(m);
            // Members whose element has no object in the registry are skipped, so a partial export
            // gives a group with the members that are present.
            IfcAnyHandle object = TheGuidRegistry().FindObject(member.elemType, member.guid);
            if (object.IsValid() && objects.AddHandleToSet(object))
                ++found;
        }
        // IFC requires at least one related object in the assignment relationship, so a group
        // without any found member is left out.
        if (found == 0 || !context.factory)
            continue;
        // The imported identifier is kept when it has the right length, so the group remains the
        // same one across import and export. Otherwise it gets a new one.
        CXString globalId = group.globalId.GetLength() == kGlobalIdLength ? group.globalId : NewGlobalIdString();
        // The model tree wrote the group already (it holds the imported group with its attributes and sets).
        if (context.writtenGroups && context.writtenGroups->count(globalId.GetText()))
            continue;
        IfcGroup_Hnd made = CreateIfcGroup(*context.factory, IfcGloballyUniqueId(globalId.GetText()),
                                           context.ownerHistory,
                                           group.name.IsEmpty() ? IfcLabel() : IfcLabel(group.name.GetText()),
                                           IfcText(),
                                           group.purpose.IsEmpty() ? IfcLabel() : IfcLabel(group.purpose.GetText()));
        // The relationship refers to the group, so it is made after it and just when the group
        // exists. It gets an identifier of its own.
        if (made.IsValid())
            CreateIfcRelAssignsToGroup(*context.factory, NewIfcGlobalId(),
                                       context.ownerHistory, IfcLabel(), IfcText(), objects, IfcObjectTypeEnum(),
                                       made);
    }
    return true;
}

void ReleasePsetXmlIo() {
    if (!gSideFile)
        return;
    // Must be asked before the flush and reset below, which would lose text that has no file to go
    // to.
    if (gSideFile->HasPendingText()) {
        // The text waits for the project's first save; only the index goes.
        gSideFile->sets.Clear();
        gSideFile->groups.Clear();
        return;
    }
    // The text is written first, then the object is replaced by a new one and opened at the
    // current project path. The new object starts with an empty index, so sets can be read again
    // after the next load.
    gSideFile->Flush();
    gSideFile.reset();
    PsetXmlFileCommand(0, 0);
    PsetXmlFileCommand(1, 0);
}

namespace {

// Reads the set an index entry points at and appends it.
void AppendSetRead(PsetXmlReader& reader, const SideFileSetEntry& entry, CXPagedArray<SideFileSetRead>& sets) {
    // The two positions tell the reader which part of the text to parse, so they are set before
    // ReadPropertySet.
    SideFileSetRead read;
    read.start = entry.start;
    read.end = entry.end;
    reader.ReadPropertySet(read);
    sets.Push(read);
}

} // namespace

// Goes through the whole index on each call and appends to the list without clearing it. It needs
// the index of an earlier LoadPsetAndGroupsXml; without it the count is 0.
int32_t ReadSideFileSetsOf(int32_t elemType, const hostkit::HostGuid& guid, CXPagedArray<SideFileSetRead>& sets) {
    CXInOutXML* side = gSideFile.get();
    if (!side)
        return 0;
    FillMeasureNames(side->measures);
    PsetXmlReader reader(side->text, &side->measures);
    int32_t count = 0;
    for (int32_t i = 0; i < side->sets.GetCount(); ++i) {
        const SideFileSetEntry& entry = side->sets.At(i);
        // Type and identifier both have to match, the identifier byte by byte. KeyOf copies the
        // same bytes, so both ways of searching agree.
        if (entry.elemType != elemType || std::memcmp(&entry.guid, &guid, sizeof guid) != 0)
            continue;
        AppendSetRead(reader, entry, sets);
        ++count;
    }
    return count;
}

// The identifier is copied as raw bytes into a container that can be compared and ordered, as the
// lookup in entries_ needs.
SideFileSetIndex::Key SideFileSetIndex::KeyOf(int32_t elemType, const hostkit::HostGuid& guid) {
    Key key{elemType, {}};
    std::memcpy(key.second.data(), &guid, sizeof guid);
    return key;
}

// Loads the side file and notes the position of each set under its element. After a failed load
// the index is empty and ReadSetsOf answers 0.
SideFileSetIndex::SideFileSetIndex() {
    if (!LoadPsetAndGroupsXml())
        return;
    const CXInOutXML* side = gSideFile.get();
    // Positions in side->sets are stored, not copies, so this object is valid as long as the side
    // file is not indexed anew.
    for (int32_t i = 0; side && i < side->sets.GetCount(); ++i)
        entries_.emplace(KeyOf(side->sets.At(i).elemType, side->sets.At(i).guid), i);
}

int32_t SideFileSetIndex::ReadSetsOf(int32_t elemType, const hostkit::HostGuid& guid,
                                     CXPagedArray<SideFileSetRead>& sets) const {
    CXInOutXML* side = gSideFile.get();
    if (!side || entries_.empty())
        return 0;
    PsetXmlReader reader(side->text, &side->measures);
    int32_t count = 0;
    // An element can own several sets under the same key, so the whole range is read.
    auto range = entries_.equal_range(KeyOf(elemType, guid));
    for (auto it = range.first; it != range.second; ++it) {
        // The side file may have been released or reloaded since the index was built, which
        // empties its list. Positions beyond the end are then passed over.
        if (it->second >= side->sets.GetCount())
            continue;
        AppendSetRead(reader, side->sets.At(it->second), sets);
        ++count;
    }
    return count;
}

// ---- service --------------------------------------------------------------------------------------------------

bool PsetSideFileService::Run(services::SideFileCommand command) {
    // The enumerator values are used directly as command codes, so they have to stay equal to the
    // cases of PsetXmlFileCommand.
    return PsetXmlFileCommand(static_cast<int32_t>(command), 0);
}

PsetSideFileService& ThePsetSideFileService() {
    // Created at the first call and shared by later callers; the state lies in gSideFile, not in
    // the service.
    static PsetSideFileService service;
    return service;
}
