// Creation of a library part: folder, subtype, parameters, sections, saving and switching the record.
#include "libparts/LibPartCreate.h"

#include "foundation/CXMessageLog.h"
#include "hostlayer/HostLayer.h"
#include "libparts/CXLibNameCollection.h"
#include "libparts/LibPartConstants.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace libparts {

namespace {

constexpr int32_t kElemWindow = 4;
constexpr int32_t kElemDoor = 5;
constexpr int32_t kElemObject = 6;
constexpr int32_t kElemLamp = 7;

bool IsSizeName(const CXString& name, const char*& which) {
    for (const char* s : {"A", "B", "ZZYZX"})
        if (strcasecmp(name.GetText(), s) == 0) {
            which = s;
            return true;
        }
    return false;
}

int32_t HostTypeCode(int32_t type) {
    return (type >= 1 && type <= 15) ? (type == kParamTitleAlt ? kParamTitle : type) : 0;
}

int32_t WriteSection(int32_t started, const ScriptChunkList* chunks, const char* text) {
    if (started != 0)
        return started;
    // The first failure is the answer (host codes are not flags: two of them or-ed make a third); the section
    // is ended whatever happened, so that the host holds no open section.
    int32_t result = 0;
    if (chunks)
        for (int32_t k = 0; k < chunks->GetCount() && result == 0; ++k)
            result = WriteLibPartSectionText(chunks->At(k).GetText());
    if (text && result == 0)
        result = WriteLibPartSectionText(text);
    const int32_t ended = EndLibPartSection();
    return result != 0 ? result : ended;
}

int32_t WriteParams(ElemTable& table, RecordIndex i, const LibPartDescriptor* params) {
    double sizes[3] = {1.0, 1.0, 1.0}; // A, B, ZZYZX
    int32_t count = params ? params->GetCount() : 0;
    int32_t n = count + 1;
    for (int32_t k = 0; k < count; ++k) {
        const char* which = nullptr;
        const CXParam& p = params->At(k);
        if (!IsSizeName(p.name, which))
            continue;
        --n;
        if (p.type == kParamLength)
            sizes[which[0] == 'A' ? 0 : which[0] == 'B' ? 1 : 2] = std::atof(p.value.GetText());
    }
    int32_t result = table.AllocLibPartParams(i, n);
    if (result != 0)
        return result;
    result = table.SetLibPartParamDef(i, 0, "ZZYZX", kParamLength, "Z dimension", nullptr, sizes[2], ParamDisplay{});
    int32_t slot = 1;
    for (int32_t k = 0; k < count && result == 0; ++k) {
        const CXParam& p = params->At(k);
        const char* which = nullptr;
        if (IsSizeName(p.name, which))
            continue;
        char name[kParamNameChars + 1];
        StrCopyBounded(name, p.name.GetText(), int32_t(sizeof name));
        char description[kParamDescriptionChars + 1];
        StrCopyBounded(description, p.description.GetText(), int32_t(sizeof description));
        double value = p.type == kParamText ? 0 : std::atof(p.value.GetText());
        result = table.SetLibPartParamDef(i, slot++, name, HostTypeCode(p.type), description, p.value.GetText(), value,
                                          ParamDisplay{p.child, p.bold});
    }
    if (result == 0)
        result = table.WriteLibPartParams(i, sizes[0], sizes[1]);
    return result;
}

} // namespace

int32_t ElemTypeOfKind(int32_t kind) {
    switch (kind) {
    case kKindWindow: return kElemWindow;
    case kKindDoor: return kElemDoor;
    case kKindObject: return kElemObject;
    case kKindLamp: return kElemLamp;
    default: return 0;
    }
}

void MakeSafePartName(const char* text, char* out, int32_t size) {
    if (!out || size <= 0)
        return;
    CXString name;
    for (const char* p = text ? text : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool reserved = c < 32 || c == 127 || std::strchr("/\\:*?\"<>|", c) != nullptr;
        if (c == '.' && p[1] == '.') { // no ".." anywhere: the name cannot climb out of its folder
            name.AppendChar('_');
            ++p;
            continue;
        }
        name.AppendChar(reserved ? '_' : char(c));
    }
    const char* t = name.GetText();
    int32_t begin = 0, end = name.GetLength();
    while (begin < end && (t[begin] == ' ' || t[begin] == '.'))
        ++begin;
    while (end > begin && (t[end - 1] == ' ' || t[end - 1] == '.'))
        --end;
    int32_t length = std::min(end - begin, std::min(kSafeNameChars, size - 1));
    // A cut inside a character of several bytes would leave the host a name that is no text: cut before it.
    auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    while (length > 0 && begin + length < end && continuation(t[begin + length]))
        --length;
    if (length <= 0) {
        StrCopyBounded(out, "IFC", size);
        return;
    }
    std::memcpy(out, t + begin, size_t(length));
    out[length] = '\0';
}

int32_t Do_LibObjectFromCStr(ElemTable& table, RecordIndex i, int32_t kind, const char* name, const ScriptChunkList& script2D,
                             const ScriptChunkList& script3D, const char* key, const LibPartDescriptor* params,
                             const CXString* valueList, const char* ifcSection, bool uniqueName) {
    // A part made now may take the place of a part found before under the same name.
    CXLibNameCollection::ForgetFound();
    // Without a folder the host would get a part with no place to live: refuse with a clear line instead.
    std::filesystem::path folder;
    if (!GetDefaultIfcLibraryFolder(folder)) {
        gMessageLog.Append("\nERROR: (Do_LibObjectFromCStr) err = no default IFC Library").EndLine();
        return kErrNoLibraryFolder;
    }
    hostkit::HostFileLocation* location = HostNewLocation(folder.string().c_str());
    if (!location) {
        gMessageLog.Append("\nERROR: (Do_LibObjectFromCStr) err = no default IFC Library").EndLine();
        return kErrNoLibraryFolder;
    }
    const char* parent = LibPartSubtypeForKey(key);
    bool stair = IsStairSubtype(parent);
    char safeName[kPartNameChars + 1];
    MakeSafePartName(name, safeName, int32_t(sizeof safeName));
    int32_t result = table.CreateLibPart(i, kind, safeName, uniqueName, location, parent);
    if (result == kErrNoLib && !uniqueName) {
        // The name is taken by another part: that part stays as it is, and this body gets a name of its own.
        gMessageLog.Append("\nWARNING: (Do_LibObjectFromCStr) the part name is taken: ").Append(safeName).EndLine();
        result = table.CreateLibPart(i, kind, safeName, true, location, parent);
    }
    // Parts of equal hash but different kind or script may meet within one second of the time suffix: a
    // running number after the name keeps them apart (the name's leading form stays).
    for (int32_t attempt = 1; result == kErrNoLib && attempt <= kMaxNameAttempts; ++attempt) {
        char numbered[kPartNameChars + 16];
        std::snprintf(numbered, sizeof numbered, "%s%d", safeName, attempt);
        result = table.CreateLibPart(i, kind, numbered, true, location, parent);
    }
    HostDisposeLocation(location);
    if (result == kErrNoLib) {
        gMessageLog.Append("\nERROR: (Do_LibObjectFromCStr) err = APIERR_NOLIB").EndLine();
        return kErrNoLib;
    }
    if (result == kErrTmpLib) {
        gMessageLog.Append("\nERROR: (Do_LibObjectFromCStr) err = tmplib99").EndLine();
        return kErrTmpLib;
    }
    if (result != 0)
        return result;
    table.ReleaseRecord(i);
    result = WriteParams(table, i, params);
    table.ReleaseRecord(i);
    // The first failure is the answer, and what follows it is not done: a part that lacks its parameters or a
    // section is not saved into the library.
    if (result == 0)
        result = WriteSection(table.StartLibPart2DScript(i), &script2D, nullptr);
    if (result == 0)
        result = WriteSection(table.StartLibPart3DScript(i), &script3D, nullptr);
    if (result == 0 && valueList && valueList->GetLength() > 0)
        result = WriteSection(table.StartLibPartValueListScript(i), nullptr, valueList->GetText());
    const char* ifcText = ifcSection ? ifcSection : key;
    if (result == 0 && ifcText)
        result = WriteSection(table.StartLibPartIfcSection(i), nullptr, ifcText);
    if (result == 0)
        result = table.SaveLibPart(i);
    if (result != 0)
        return result;
    int32_t type = ElemTypeOfKind(kind);
    if (type == 0) {
        gMessageLog.Append("\nERROR: (Do_LibObjectFromCStr) Illegal LibTypeID").EndLine();
        return kErrIllegalKind;
    }
    result = table.ChangeLibPart(i, type);
    if (result == 0 && stair)
        table.SetVariationStair(i);
    return result;
}

} // namespace libparts
