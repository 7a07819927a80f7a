// The conversion configuration file: path choice, whole-file reading and the reader of the tag list.
#include "psets/config/ConversionConfigFile.h"

#include "foundation/CXMLTag.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CX_Expat_XMLParser.h"
#include "hostlayer/HostLayer.h"
#include "hostlayer/HostLayerRecords.h"
#include "psets/config/ConfigConstants.h"
#include "psets/config/ParamConversionConfig.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace psetcfg;

namespace {

// Chooses the path of the conversion configuration, reads that file into memory and turns its
// parsed tags into the groups, link row and mapping rows of a ParamConversionConfig.
// LoadConversionConfig runs these steps in order and stops at the first that fails.
// ReadConversionConfig sends each tag to a reader picked by its nesting level, and the readers
// share one ReaderContext: outer tags store the section, command, group and set there, and inner
// tags use them. The result therefore depends on document order.
constexpr int32_t kPathBuffer = kMaxConfigPath + 1;

// Sections of the file (depth 2).
enum class Section { None, Usage, Groups, Link, Mapping };

// The reader's context: never reset when an element ends; every tag is read in the context the tags before
// it left.
struct ReaderContext {
    // Set by the last recognised level 2 tag. It decides how levels 3 and 4 are read, while levels
    // 5 and 6 go by the two flags below.
    Section section = Section::None;
    CXString groupName;
    // Zero stands for no command or an unknown word; rows read under it are not added.
    int32_t command = 0;
    bool mappingGroupRead = false;
    CXString setName;
    int32_t setKind = 0;
    bool setRead = false;
    CXString linkSetName;
};

// Looks at the first attribute only, so an element that puts another one before it counts as not
// having it. On false, value keeps what it held.
bool FirstAttributeIs(const CXMLTag& tag, const char* name, CXString& value) {
    if (tag.GetAttributeCount() < 1 || !tag.names.At(0).IsEqualExact(name))
        return false;
    value = tag.values.At(0);
    return true;
}

bool AttributeAtIs(const CXMLTag& tag, int32_t i, const char* name) {
    return i < tag.GetAttributeCount() && tag.names.At(i).IsEqualExact(name);
}

int32_t ElemTypeOfWord(const CXString& word) {
    if (word.IsEqualExact("Door"))
        return kElemDoor;
    if (word.IsEqualExact("Window"))
        return kElemWindow;
    if (word.IsEqualExact("Object"))
        return kElemObject;
    if (word.IsEqualExact("Zone"))
        return kElemZone;
    return 0;
}

int32_t CommandOfWord(const CXString& word) {
    if (word.IsEqualExact("Save"))
        return kCommandSave;
    if (word.IsEqualExact("Load"))
        return kCommandLoad;
    if (word.IsEqualExact("Update"))
        return kCommandUpdate;
    if (word.IsEqualExact("All"))
        return kCommandAll;
    return 0;
}

// An unknown or empty word is no error: it gives kConversionNone, for which the runs use a unit
// factor of 1.0.
int32_t ConversionOfWord(const CXString& word) {
    if (word.IsEqualExact("Length"))
        return kConversionLength;
    if (word.IsEqualExact("Angle"))
        return kConversionAngle;
    if (word.IsEqualExact("Area"))
        return kConversionArea;
    if (word.IsEqualExact("Volume"))
        return kConversionVolume;
    return kConversionNone;
}

// The row kind of a row element's name, and the word the invalid-line report uses for it; 0 for others.
int32_t RowKindOf(const CXString& name, const char** word) {
    static const struct {
        const char* element;
        const char* reportWord;
        int32_t kind;
    } kRows[] = {
        {"IfcSimpleProperty", "IfcSimplePoperty", kRowSimpleProperty},
        {"IfcPropertyListValue", "IfcPropertyListValue", kRowListValue},
        {"IfcQuantityLength", "IfcQuantityLength", kRowQuantityLength},
        {"IfcQuantityArea", "IfcQuantityArea", kRowQuantityArea},
        {"IfcQuantityVolume", "IfcQuantityVolume", kRowQuantityVolume},
    };
    for (const auto& row : kRows)
        if (name.IsEqualExact(row.element)) {
            *word = row.reportWord;
            return row.kind;
        }
    return 0;
}

void ReadDepth3(const CXMLTag& tag, ReaderContext& context, ParamConversionConfig& config) {
    CXString value;
    switch (context.section) {
    case Section::Usage:
        // Only the exact word "On" switches the warning on; no value here switches it off again.
        if (tag.name.IsEqualExact("AbsentWarning") && FirstAttributeIs(tag, "Value", value) &&
            value.IsEqualExact("On"))
            config.absentWarning = true;
        break;
    case Section::Groups:
        if (tag.name.IsEqualExact("Group")) {
            // Cleared first, so that a Group without a leading Name attribute does not add its
            // library names to the group before it.
            context.groupName.Clear();
            if (FirstAttributeIs(tag, "Name", value))
                context.groupName = value;
        }
        break;
    case Section::Link:
        if (tag.name.IsEqualExact("IfcPropertySet")) {
            context.linkSetName.Clear();
            if (FirstAttributeIs(tag, "Name", value))
                context.linkSetName = value;
        }
        break;
    case Section::Mapping:
        if (tag.name.IsEqualExact("Command")) {
            // An unnamed or unknown command sets 0, so its rows are dropped rather than added
            // under the previous command.
            context.command = 0;
            if (FirstAttributeIs(tag, "Name", value))
                context.command = CommandOfWord(value);
        }
        break;
    case Section::None:
        break;
    }
}

void ReadDepth4(const CXMLTag& tag, ReaderContext& context, ParamConversionConfig& config) {
    CXString value;
    if (context.section == Section::Groups) {
        if (tag.name.IsEqualExact("LibName")) {
            // Read by position: Type must be the first attribute and Name the second, or the tag
            // is skipped without a report.
            if (tag.GetAttributeCount() >= 2 && AttributeAtIs(tag, 0, "Type") && AttributeAtIs(tag, 1, "Name")) {
                int32_t type = ElemTypeOfWord(tag.values.At(0));
                if (type != 0)
                    config.AddLibName(context.groupName.GetText(), type, tag.values.At(1).GetText(), false);
            }
        } else if (tag.name.IsEqualExact("LibParentID") || tag.name.IsEqualExact("LibOwnerID")) {
            // The identifier takes the place of the library name; the last argument, true here and
            // false for LibName, tells the two apart.
            if (FirstAttributeIs(tag, "GUID", value))
                config.AddLibName(context.groupName.GetText(), kElemObject, value.GetText(), true);
        }
    } else if (context.section == Section::Link) {
        // The four attributes must come in exactly this order. No conversion, unit or expression
        // is read for the link row, so those fields keep their defaults.
        if (tag.name.IsEqualExact("IfcSimpleProperty") && tag.GetAttributeCount() >= 4 &&
            AttributeAtIs(tag, 0, "Name") && AttributeAtIs(tag, 1, "Type") && AttributeAtIs(tag, 2, "QVPARAMNAME") &&
            AttributeAtIs(tag, 3, "QVPARAMTYPE")) {
            CXPsetConfRow row;
            row.kind = kRowSimpleProperty;
            row.ifcName = tag.values.At(0);
            row.ifcType = tag.values.At(1);
            row.hostName = tag.values.At(2);
            row.hostType = tag.values.At(3);
            config.SetLinkRow(context.linkSetName, row);
        }
    } else if (context.section == Section::Mapping && tag.name.IsEqualExact("Group")) {
        context.groupName.Clear();
        if (FirstAttributeIs(tag, "Name", value))
            context.groupName = value;
        context.mappingGroupRead = true;
    }
}

void ReadDepth5(const CXMLTag& tag, ReaderContext& context) {
    if (!context.mappingGroupRead)
        return;
    CXString value;
    if (tag.name.IsEqualExact("IfcPropertySet")) {
        context.setName.Clear();
        if (FirstAttributeIs(tag, "Name", value)) {
            context.setName = value;
            context.setKind = kSetProperties;
            context.setRead = true;
        }
    } else if (tag.name.IsEqualExact("IfcElementQuantity")) {
        context.setName.Clear();
        // A quantity set goes by its MethodOfMeasurement, not by a Name. The kind is stored with
        // it because ReadRow checks each row against it.
        if (FirstAttributeIs(tag, "MethodOfMeasurement", value)) {
            context.setName = value;
            context.setKind = kSetQuantities;
            context.setRead = true;
        }
    }
}

void ReportInvalidRow(const ReaderContext& context, const char* word, const CXString values[4]) {
    gMessageLog.Append("\nInvalid configuration line - ")
        .Append(context.setKind == kSetProperties ? "IfcPropertySet" : "IfcElementQuantity")
        .Append(" ")
        .Append(word)
        .Append(" IFC Name:")
        .Append(values[0])
        .Append(" IFC Type:")
        .Append(values[1])
        .Append(" Quorvane Name:")
        .Append(values[2])
        .Append(" Quorvane Type:")
        .Append(values[3]);
}

void ReadRow(const CXMLTag& tag, ReaderContext& context, ParamConversionConfig& config) {
    if (!context.setRead || tag.GetAttributeCount() < 4)
        return;
    const char* word = nullptr;
    int32_t kind = RowKindOf(tag.name, &word);
    if (kind == 0)
        return;
    // Name, Type, QVPARAMNAME, QVPARAMTYPE, CONVERSION, Unit, OPTIONAL, CalcIfcVal, CalcQVVal.
    static const char* const kNames[] = {"Name", "Type", "QVPARAMNAME", "QVPARAMTYPE", "CONVERSION",
                                         "Unit", "OPTIONAL", "CalcIfcVal", "CalcQVVal"};
    constexpr int32_t kCount = int32_t(sizeof kNames / sizeof kNames[0]);
    CXString values[kCount];
    // Unlike at the upper levels, attributes are matched by name, so their order is free. An
    // unknown one is ignored and an absent one leaves its value empty.
    for (int32_t a = 0; a < tag.GetAttributeCount(); ++a)
        for (int32_t k = 0; k < kCount; ++k)
            if (tag.names.At(a).IsEqualExact(kNames[k]))
                values[k] = tag.values.At(a);
    int32_t groupIndex = config.GroupIndex(context.groupName.GetText());
    // Relies on the numeric order of the row kinds: simple property and list value lie at or below
    // kRowListValue, the quantity kinds above it. A new kind must be numbered on the matching
    // side.
    bool fits = (kind <= kRowListValue) ? context.setKind == kSetProperties : context.setKind == kSetQuantities;
    // Stands before the command and empty value tests, so a row in the wrong kind of set is
    // reported even if those would drop it.
    if (!fits) {
        ReportInvalidRow(context, word, values);
        return;
    }
    if (context.command == 0)
        return;
    // Names and types of both sides are required, and a row lacking one is dropped without a
    // report. The values from CONVERSION on may be empty.
    for (int32_t k = 0; k < 4; ++k)
        if (values[k].IsEmpty())
            return;
    CXPsetConfRow row;
    row.kind = kind;
    row.ifcName = values[0];
    row.ifcType = values[1];
    row.hostName = values[2];
    row.hostType = values[3];
    row.conversion = ConversionOfWord(values[4]);
    row.unit = values[5];
    row.optional = values[6].IsEqualExact("True");
    row.calcIfcVal = values[7];
    row.calcQVVal = values[8];
    config.AddRowForCommand(context.command, groupIndex, context.setName, row);
}

// Copies a path of at most kMaxConfigPath characters; false for an empty one.
bool TakePath(const char* buffer, CXString& path) {
    path.Clear();
    if (!buffer[0])
        return false;
    path.Assign(buffer);
    return path.GetLength() <= kMaxConfigPath;
}

} // namespace

bool GetConversionConfigPath(CXString& path) {
    path.Clear();
    char buffer[kPathBuffer] = {};
    // A stored project choice ends the search: if its path is empty, TakePath answers false and
    // the options are not asked.
    if (CXIfcProjectStore::GetPsetPath(buffer))
        return TakePath(buffer, path);
    CXIfcOptions* options = CXIfcOptions::Get();
    if (!options) {
        path.Assign(kDefaultConfigName);
        return true;
    }
    if (!options->GetPath(buffer))
        return false;
    return TakePath(buffer, path);
}

bool IsPsetXmlPathSet() {
    char buffer[kPathBuffer] = {};
    if (CXIfcProjectStore::GetPsetPath(buffer))
        return buffer[0] != 0;
    // Same order of choice as in GetConversionConfigPath, but missing options mean false here,
    // while that function falls back to the default name. With the null argument no path is
    // fetched, only the answer is used.
    CXIfcOptions* options = CXIfcOptions::Get();
    return options && options->GetPath(nullptr);
}

bool ReadFileText(CXString* text, const char* path) {
    if (!text || !path)
        return false;
    text->Clear();
    hostkit::HostFileLocation* location = HostNewLocation(path);
    if (!location)
        return false;
    int64_t length = 0;
    // Empty and oversized files are refused before opening. The limit of 16777216 bytes also keeps
    // the later cast of the length to int32_t in range.
    bool ok = hostrec::GetFileLength(location, &length) == hostkit::kOk && length > 0 &&
              length <= kMaxConfigFileBytes;
    hostkit::HostFile* file = nullptr;
    if (ok)
        ok = hostrec::OpenFile(location, hostkit::kFileRead, &file) == hostkit::kOk && file;
    // Disposed of here, after the attempt to open, so that one call covers success and every
    // failure above.
    HostDisposeLocation(location);
    if (!ok)
        return false;
    std::vector<char> bytes(static_cast<size_t>(length));
    // Goes in as the buffer size and comes back as the number of bytes read; only that many are
    // used.
    int32_t count = int32_t(length);
    ok = hostrec::ReadFile(file, bytes.data(), &count) == hostkit::kOk && count > 0;
    // Closed before the result is tested, so a failed read does not leave the file open.
    hostrec::CloseFile(file);
    if (!ok)
        return false;
    // A zero byte would end the text early: the file is taken up to it.
    text->Append(bytes.data(), int32_t(strnlen(bytes.data(), size_t(count))));
    return !text->IsEmpty();
}

bool ReadConversionConfig(const CXMLParser& parser, ParamConversionConfig& config) {
    ReaderContext context;
    // The tag table holds the tags in document order.
    for (int32_t i = 0; i < parser.tags.GetSize(); ++i) {
        const CXMLTag* tag = parser.GetTag(i);
        if (!tag)
            continue;
        // For example Mapping (2), Command (3), Group (4), IfcPropertySet (5) and
        // IfcSimpleProperty (6) lead to one row. An unknown name at level 2 leaves the section as
        // it was.
        switch (tag->level) {
        case 2:
            if (tag->name.IsEqualExact("Usage"))
                context.section = Section::Usage;
            else if (tag->name.IsEqualExact("Groups"))
                context.section = Section::Groups;
            else if (tag->name.IsEqualExact("Link"))
                context.section = Section::Link;
            else if (tag->name.IsEqualExact("Mapping"))
                context.section = Section::Mapping;
            break;
        case 3: ReadDepth3(*tag, context, config); break;
        case 4: ReadDepth4(*tag, context, config); break;
        case 5: ReadDepth5(*tag, context); break;
        case 6: ReadRow(*tag, context, config); break;
        default: break;
        }
    }
    return true;
}

bool LoadConversionConfig(ParamConversionConfig* config) {
    if (!config)
        return false;
    CXString path;
    if (!GetConversionConfigPath(path))
        return false;
    CXString text;
    if (!ReadFileText(&text, path.GetText()))
        return false;
    std::unique_ptr<CX_Expat_XMLParser> parser(new (std::nothrow) CX_Expat_XMLParser());
    if (!parser || !parser->Parse(CXString("Ifc_Pset_Config"), text))
        return false;
    // The configuration is first touched here, so every earlier failure leaves it unchanged.
    return ReadConversionConfig(*parser, *config);
}
