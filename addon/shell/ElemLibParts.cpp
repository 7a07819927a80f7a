// Library parts of element records: kinds, lookup by name and unique id, names, sections, creation section by
// section, switching a record's part and the special object families.
#include "shell/ElemTable.h"

#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "hostlayer/HostLayer.h"
#include "hostlayer/HostLayerRecords.h"
#include "shell/FailedWrites.h"
#include "shell/LibPartSubtypeCache.h"
#include "shell/LibPartUnIdIndex.h"
#include "shell/EnvironmentServices.h"
#include "shell/RecordEnvironment.h"
#include "shell/RecordUtilities.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace hostkit;
using namespace elemrec;

namespace {
// The folder of the part being created (the host creates one at a time): a save that fails names it.
std::filesystem::path gCreatingFolder;
} // namespace

namespace {

constexpr int32_t kNameChars = 127;              // library-part names, UTF-16 characters
constexpr int32_t kUniqueNameBuffer = 256;       // a name made unique (MakeUniqueLibPartName)
constexpr int32_t kKindMismatchWarning = 20;     // list 132
constexpr const char* kMissingPartName = "MissingLibraryPart";
constexpr const char* kIfcLibObjFolder = "IFC_LIB_OBJ";

// One row of the table that SetSpecialObjectType walks: the unique id of an ancestor part in its
// two-part text form, and the variation given to elements whose part descends from it.
struct Family {
    const char* unId;
    HostCode variation;   // 0: the family ends the test without a variation
};

// Row order decides: the walk stops at the first row whose id is an ancestor of the part, so a
// part that descends from two listed families gets the variation of the earlier row. A row with 0
// leaves the variation cleared and still keeps the later rows from being tried.
const Family kFamilies[] = {
    {"{18369A2B-7FFC-4AD2-8070-FE3DFB27E6B4}-{00000000-0000-0000-0000-000000000000}", 0},
    {"{BFE5CCAD-BE4C-4B6D-9B9D-8162611C691A}-{00000000-0000-0000-0000-000000000000}", MakeCode("LBW2")},
    {"{37669729-B714-4F9B-B074-6C4DE055DAE0}-{00000000-0000-0000-0000-000000000000}", MakeCode("LBBE")},
    {"{1AD84E1C-BC67-403E-B55C-0682BE414A9E}-{00000000-0000-0000-0000-000000000000}", MakeCode("LBBE")},
    {"{ADE7F174-1585-45D7-ABEE-E84158A7C238}-{00000000-0000-0000-0000-000000000000}", MakeCode("LBCO")},
    {"{877CFE0D-8496-4C47-9671-D919BB1E3712}-{00000000-0000-0000-0000-000000000000}", MakeCode("LBCE")},
    {"{04A9E324-9963-4010-9737-CE77BC3A3ECF}-{00000000-0000-0000-0000-000000000000}", MakeCode("LBRO")},
    {"{11E85B84-8DD1-491B-A2FE-337454A91545}-{00000000-0000-0000-0000-000000000000}", MakeCode("LBDO")},
    {"{4ABD0A6E-634B-4931-B3AA-9BEE01F35CDF}-{00000000-0000-0000-0000-000000000000}", MakeCode("LBWI")},
    {"{A714DB74-67E4-4889-9796-26A6BDFC069B}-{00000000-0000-0000-0000-000000000000}", 0},
    {"{0E0831DD-3766-4A60-BBE7-19A9537F76E3}-{00000000-0000-0000-0000-000000000000}", 0},
    {"{57B7C584-5C0D-11D6-A0D8-036F034B6792}-{00000000-0000-0000-0000-000000000000}", MakeCode("SYST")},
    {"{C76BC373-89AE-4368-A490-BB2485825242}-{00000000-0000-0000-0000-000000000000}", 0},
};

const char* kNullUnId = "{00000000-0000-0000-0000-000000000000}-{00000000-0000-0000-0000-000000000000}";

// Clears the whole field first, so nothing of an earlier, longer name stays behind the new one.
// The unit at index 127 is forced to zero, which keeps the name terminated even when the
// conversion uses all 128 units it is given.
void SetWideName(HostLibPartRecord& part, const char* name) {
    std::memset(part.name, 0, sizeof part.name);
    HostNarrowToWide(name, part.name, kNameChars + 1);
    part.name[kNameChars] = 0;
}

// The own and parent unique ids of a part by index; false when the host has no such part.
bool UnIdsOf(int32_t index, CXString& own, CXString& parent) {
    HostLibPartRecord part{};
    part.index = index;
    // An index of 0 or less is answered without asking the host. On failure both outputs get the
    // null id, so a caller that ignores the result still holds well-formed ids and not those of an
    // earlier part.
    if (index <= 0 || HostGetLibPart(&part) != kOk) {
        own = kNullUnId;
        parent = kNullUnId;
        return false;
    }
    // The host can hand out a file location together with the record. Only the ids are wanted
    // here, so it is released at once; the other lookups below do the same.
    if (part.location)
        hostrec::DisposeLocation(&part.location);
    // One byte longer than the field and zero-filled, so an id that fills its field to the last
    // byte still ends in a terminator.
    char text[sizeof part.ownUnId + 1] = {};
    std::memcpy(text, part.ownUnId, sizeof part.ownUnId);
    own = text;
    std::memcpy(text, part.parentUnId, sizeof part.parentUnId);
    parent = text;
    return true;
}

} // namespace

// Goes from library part kind to element type, the reverse of LibPartKindOfElemType, but not for
// every kind: a zone stamp has no case here and gives 0.
int32_t LibPartKindOfType(int32_t kind) {
    switch (kind) {
    case kLibWindow: return kElemWindow;
    case kLibDoor: return kElemDoor;
    case kLibObject: return kElemObject;
    case kLibLamp: return kElemLamp;
    default: return 0;
    }
}

// The output is written on failure too, as 0, and may be null when the caller only asks whether
// the element type can have a library part.
bool LibPartKindOfElemType(int32_t type, int32_t* kind) {
    int32_t k = 0;
    switch (type) {
    case kElemWindow: k = kLibWindow; break;
    case kElemDoor: k = kLibDoor; break;
    case kElemObject: k = kLibObject; break;
    case kElemLamp: k = kLibLamp; break;
    case kElemZone: k = kLibZoneStamp; break;
    default: break;
    }
    if (kind)
        *kind = k;
    return k != 0;
}

int32_t FindLibPartForElemType(int32_t type, const char* name) {
    int32_t kind = 0;
    if (!LibPartKindOfElemType(type, &kind) || !name)
        return 0;
    return FindLibPartByName(name, kind);
}

// Copies at most four characters, and the fifth byte stays zero, so "LBW2x" is looked up as "LBW2"
// and a shorter name keeps its own terminator.
int32_t SearchLibPartByShortName(int32_t kind, const char* fourCharacters) {
    if (!fourCharacters)
        return 0;
    char name[5] = {};
    std::strncpy(name, fourCharacters, 4);
    return FindLibPartByName(name, kind);
}

// Kind 0 accepts a part of whatever kind the host finds; any other kind must match the part found.
// The result is the part's index, or 0 for no match.
int32_t SearchLibPartByUnID(int32_t kind, const char* unId) {
    if (!unId)
        return 0;
    HostLibPartRecord part{};
    part.kind = kind;
    StrCopyBounded(part.ownUnId, unId, sizeof part.ownUnId);
    HostResult result = HostSearchLibPart(&part);
    if (part.location)
        hostrec::DisposeLocation(&part.location);
    // Success from the host is not enough: the record can be flagged as missing, or be of another
    // kind than the one asked for.
    if (result != kOk || part.missing || (kind && part.kind != kind))
        return 0;
    return part.index;
}

// The element type is tested first because it also yields the part kind that the host's record is
// compared with further down.
bool ElemTable::GetLibPartName(RecordIndex i, char* buffer, int32_t size) {
    int32_t kind = 0;
    if (!buffer || size <= 0 || !LibPartKindOfElemType(GetTypeId(i), &kind))
        return false;
    int32_t index = GetLibIndex(i);
    if (index <= 0)
        return false;
    HostLibPartRecord part{};
    part.index = index;
    if (HostGetLibPart(&part) != kOk)
        return false;
    if (part.location)
        hostrec::DisposeLocation(&part.location);
    // An index that names a part of another kind (a window part as a zone's stamp) gives the element no part:
    // its name would pass for the element's own in the stamp, the conversion groups and the reports.
    if (part.kind != kind)
        return false;
    part.name[kNameChars] = 0;
    CXString name(part.name);
    return name.CopyTo(buffer, size);
}

// Tries three sources in turn: the host's name for the part, the caller's fallback, then the fixed
// placeholder. When it returns false at the end, none of the texts fitted and the buffer has not
// been written.
bool GetLibPartNameOrMissing(int32_t kind, int32_t index, const char* fallback, char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return false;
    HostLibPartRecord part{};
    part.kind = kind;
    part.index = index;
    if (index > 0 && HostGetLibPart(&part) == kOk) {
        if (part.location)
            hostrec::DisposeLocation(&part.location);
        part.name[kNameChars] = 0;
        return CXString(part.name).CopyTo(buffer, size);
    }
    // The fallback is used only if it fits whole with its terminator; a longer one gives way to
    // the placeholder. An empty fallback fits, so the name comes out empty and not as the
    // placeholder.
    if (fallback && int32_t(std::strlen(fallback)) < size)
        return StrCopyBounded(buffer, fallback, size);
    // The placeholder has 18 characters, so a buffer of 19 bytes takes it and one of 18 does not.
    if (size >= int32_t(std::strlen(kMissingPartName)) + 1)
        return StrCopyBounded(buffer, kMissingPartName, size);
    return false;
}

bool ElemTable::GetLibPartUnIDs(RecordIndex i, CXString& own, CXString& parent) {
    return UnIdsOf(GetLibIndex(i), own, parent);
}

bool GetLibPartUnIDs(int32_t index, CXString& own, CXString& parent) { return UnIdsOf(index, own, parent); }

namespace {

// Gives 0 when the first part is the ancestor itself or descends from it, and the host's non-zero
// code otherwise.
int32_t AskLibPartSubtype(const char* own, const char* ancestor) {
    LibPartUnId a{}, b{};
    // Equal main halves settle the question without the host, whatever the second halves say. An
    // id that does not parse is not rejected here but goes on to the host.
    if (ParseUnId(own, a) == 0 && ParseUnId(ancestor, b) == 0 && std::memcmp(&a.main, &b.main, 16) == 0)
        return 0;
    char ownText[128] = {}, ancestorText[128] = {};
    StrCopyBounded(ownText, own, sizeof ownText);
    StrCopyBounded(ancestorText, ancestor, sizeof ancestorText);
    int32_t result = HostLibraryTextsRequest(MakeCode("CLST"), ownText, ancestorText);
    if (result == 0)
        return 0;
    // A stored ancestor of an older revision: ask again with the loaded part's unique id.
    int32_t index = 0;
    CXString loaded;
    // The second question is asked only when the ancestor resolves to a loaded part and that
    // part's id can be read; otherwise the first non-zero answer stands.
    if (GetLibPartIndexByUnId(ancestor, &index) && GetUnIdByLibPartIndex(index, &loaded)) {
        StrCopyBounded(ancestorText, loaded.GetText(), sizeof ancestorText);
        result = HostLibraryTextsRequest(MakeCode("CLST"), ownText, ancestorText);
    }
    return result;
}

} // namespace

// Zero means yes, so callers must compare with 0 and not use the result as a truth value. Null
// arguments are turned away before the cache is touched.
int32_t CheckLibPartSubtype(const char* own, const char* ancestor) {
    if (!own || !ancestor)
        return kErrBadParameter;
    int32_t result = 0;
    if (FindCachedLibPartSubtype(own, ancestor, &result))
        return result;
    result = AskLibPartSubtype(own, ancestor);
    // Non-zero answers are stored as well, so a repeated question about an unrelated pair can be
    // met from the cache without going back to the host.
    StoreCachedLibPartSubtype(own, ancestor, result);
    return result;
}

bool ElemTable::CheckObjectSubtype(RecordIndex i, const char* ancestor) {
    if (GetTypeId(i) != kElemObject)
        return false;
    CXString own, parent;
    return GetLibPartUnIDs(i, own, parent) && CheckLibPartSubtype(own.GetText(), ancestor) == 0;
}

// On success the caller owns the new handle, which holds a plain copy of the record. On failure
// the output is left as it was.
bool LoadLibPartRecord(int32_t index, HostHandle* out) {
    if (!out)
        return false;
    HostLibPartRecord part{};
    part.index = index;
    if (HostGetLibPart(&part) != kOk)
        return false;
    // Released before the record is copied, so that the handle does not become a second holder of
    // the location.
    if (part.location)
        hostrec::DisposeLocation(&part.location);
    HostHandle h = MemHandle::Allocate(int32_t(sizeof part));
    if (!h)
        return false;
    std::memcpy(*h, &part, sizeof part);
    *out = h;
    return true;
}

// Takes nothing but the index from the record. The section data comes back in a handle that passes
// to the caller, who has to free it; the size is optional.
bool ReadLibPartSectionOf(const HostLibPartRecord* record, HostHandle* out, int32_t* size) {
    if (!record || !out)
        return false;
    HostSectionHeader section{};
    section.code = MakeCode("3DSC");
    if (HostGetLibPartSection(record->index, &section, out) != kOk || !*out)
        return false;
    if (size)
        *size = MemHandle::GetSize(*out);
    return true;
}

// Returns the full length of the section, 0 for an empty one, and -1 when the type differs, the
// element has no part or the section cannot be read. The text and the buffer are independent
// outputs, and either may be null.
int32_t ElemTable::ReadSection(RecordIndex i, int32_t type, HostCode code, int16_t subIndex, CXString* text, char* buffer,
                               int32_t size) {
    if (GetTypeId(i) != type)
        return -1;
    int32_t index = GetLibIndex(i);
    if (index <= 0)
        return -1;
    HostSectionHeader section{};
    section.code = code;
    section.subIndex = subIndex;
    HostHandle data = nullptr;
    if (HostGetLibPartSection(index, &section, &data) != kOk || !data)
        return -1;
    int32_t length = MemHandle::GetSize(data);
    // The buffer may hold less than the returned length: a section of 500 bytes read into 100
    // gives 99 bytes, a terminator and the result 500. A caller detects the cut by comparing the
    // result with size - 1.
    if (buffer && size > 0) {
        int32_t n = std::min(length, size - 1);
        std::memcpy(buffer, *data, size_t(n));
        buffer[n] = 0;
    }
    if (text) {
        text->Clear();
        text->Append(*data, length);
    }
    MemHandle::Kill(&data);
    return length;
}

// Sub-index -1 matches the one StartLibPartIfcSection writes with; the script sections use 0.
int32_t ElemTable::ReadLibPartIfcSection(RecordIndex i, int32_t type, char* buffer, int32_t size) {
    return ReadSection(i, type, MakeCode("IFCS"), -1, nullptr, buffer, size);
}

int32_t ElemTable::ReadLibPartSectionByIndex(RecordIndex i, int32_t type, char* buffer, int32_t size) {
    return ReadSection(i, type, MakeCode("3DSC"), 0, nullptr, buffer, size);
}

// Passes the element's own type, so the type test in ReadSection holds for any element type that
// has a part. The text receives the whole section, uncut.
int32_t ElemTable::ReadLibPartSectionText(RecordIndex i, CXString& text) {
    return ReadSection(i, GetTypeId(i), MakeCode("3DSC"), 0, &text, nullptr, 0);
}

// First step of building a part. It leaves the record in libPart for SaveLibPart; between the two,
// each section is opened with one of the Start methods, filled by WriteLibPartSectionText and
// closed by EndLibPartSection.
int32_t ElemTable::CreateLibPart(RecordIndex i, int32_t kind, const char* name, bool uniqueSuffix,
                                 const HostFileLocation* folder, const char* parentUnId) {
    ElemRecord* r = GetRecord(i);
    // A mismatch is only logged; the part is still created with the kind that was passed.
    if (LibPartKindOfType(kind) != GetTypeId(i))
        gMessageLog.Append(IFCXString().AppendWarning(kKindMismatchWarning)).EndLine();
    // Must come before the memset, which would wipe the only reference to the old location.
    if (r->libPart.location)
        hostrec::DisposeLocation(&r->libPart.location);
    std::memset(&r->libPart, 0, sizeof r->libPart);
    HostLibPartRecord& part = r->libPart;
    part.kind = kind;
    CXString text;
    // A null name becomes an empty one, and a long name is cut to 127 bytes before it is made
    // unique.
    text.Append(name ? name : "", std::min<int32_t>(kNameChars, name ? int32_t(std::strlen(name)) : 0));
    if (uniqueSuffix) {
        char unique[kUniqueNameBuffer];
        StrCopyBounded(unique, text.GetText(), kUniqueNameBuffer);
        MakeUniqueLibPartName(unique);
        text = unique;
    }
    SetWideName(part, text.GetText());
    part.creating = 1;
    // Windows and doors have base parts of their own; lamps and all other kinds descend from the
    // object base.
    int32_t selector = kind == kLibWindow ? kBaseWindowPart : kind == kLibDoor ? kBaseDoorPart : kBaseObjectPart;
    int32_t previous = UseOwnResModule();
    // Fills in the base part's id as the default parent. The add-on's own resource module is
    // active just for this request, and the previous one is put back straight after.
    HostLibraryTextsRequest(MakeCode("GLUI"), &selector, part.parentUnId);
    ResetResModule(previous);
    // Runs after the default is in place, so a parent given by the caller wins, while a null or
    // empty one keeps the base part.
    if (parentUnId && *parentUnId)
        StrCopyBounded(part.parentUnId, parentUnId, kNameChars + 1);
    if (folder)
        hostrec::CopyLocation(folder, &part.location);
    // Remembered because SaveLibPart gets no folder. Without a folder the path is emptied, so a
    // later failure does not name the folder of an earlier part.
    gCreatingFolder = folder ? hostrec::LocationPath(folder) : std::filesystem::path();
    HostResult result = HostCreateLibPart(&part);
    // An existing part gets the fixed result -3, so callers can tell it from the host codes passed
    // through below.
    if (result == kErrLibPartExists)
        return -3;
    hostrec::DisposeLocation(&part.location);
    return result;
}

// The header is reset as a whole, so no field of the previous section carries over into the new
// one.
int32_t ElemTable::StartSection(RecordIndex i, HostCode code, int16_t subIndex) {
    HostSectionHeader& section = GetRecord(i)->section;
    section = HostSectionHeader{};
    section.code = code;
    section.subIndex = subIndex;
    return HostStartLibPartSection(&section);
}

int32_t ElemTable::StartLibPart2DScript(RecordIndex i) { return StartSection(i, MakeCode("2DSC"), 0); }
int32_t ElemTable::StartLibPart3DScript(RecordIndex i) { return StartSection(i, MakeCode("3DSC"), 0); }
int32_t ElemTable::StartLibPartValueListScript(RecordIndex i) { return StartSection(i, MakeCode("VLSC"), 0); }
int32_t ElemTable::StartLibPartIfcSection(RecordIndex i) { return StartSection(i, MakeCode("IFCS"), -1); }

// Writes the text without its terminator; a null text counts as zero bytes.
int32_t WriteLibPartSectionText(const char* text) {
    return HostWriteLibPartSection(text, text ? int32_t(std::strlen(text)) : 0);
}

int32_t EndLibPartSection() { return HostEndLibPartSection(); }

int32_t ElemTable::SaveLibPart(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    int32_t result = HostSaveLibPart(&r->libPart);
    if (result == kErrFileIO) {
        // The host leaves the system's reason in errno: read before any other call can change it. The run
        // ends on it; the element whose part this was is not to blame.
        const int reason = errno;
        const CXString name(r->libPart.name);
        shell::NoteFailedWrite(std::string("the library part ") + (name.GetText() ? name.GetText() : ""),
                               gCreatingFolder, reason);
    }
    // Released whether the save succeeded or not. The host's result is returned unchanged, also
    // after a failed write has been noted.
    if (r->libPart.location)
        hostrec::DisposeLocation(&r->libPart.location);
    return result;
}

bool ElemTable::SetLibPartByIndex(RecordIndex i, int32_t index) {
    ElemRecord* r = GetRecord(i);
    r->libPart.index = index;
    if (HostGetLibPart(&r->libPart) != kOk)
        return false;
    if (r->libPart.location)
        hostrec::DisposeLocation(&r->libPart.location);
    // The old parameters are dropped only once the host has confirmed the new part, so a failed
    // lookup leaves them in place.
    HostDisposeLibPartParams(&r->memo[kMemoParams]);
    return SetLibPartParams(i, index);
}

// The caller must already have put what identifies the wanted part into the record's libPart,
// since the search runs on it.
int32_t ElemTable::ChangeLibPart(RecordIndex i, int32_t type) {
    ElemRecord* r = GetRecord(i);
    if (GetTypeId(i) != type)
        return -1;
    // The search comes before anything is cleared, so when the part is not found the element and
    // its memo stay as they were.
    HostResult result = HostSearchLibPart(&r->libPart);
    if (result != kOk)
        return result;
    if (r->libPart.location)
        hostrec::DisposeLocation(&r->libPart.location);
    int32_t index = r->libPart.index;
    // Wipes the type, story and library index along with everything else, which is why each of
    // them is set again below. The memo goes too, and memoLoaded is cleared so that the flag
    // agrees with it.
    std::memset(&r->elem, 0, sizeof r->elem);
    HostDisposeMemo(&r->memo);
    r->desc.head.memoLoaded = 0;
    SetElemType(i, type, false);
    SetLibPartParams(i, index);
    int16_t story = 0;
    recenv::GetStoryCache(&story, nullptr);
    r->elem.header.story = story;
    SetLibIndex(i, index);
    if (type == kElemObject || type == kElemLamp)
        r->elem.object.further[0] = r->elem.object.further[1] = 0.0;
    return 0;
}

// Gives the element the named part of its own type and, for objects, the variation of its family.
// When the name is not found the result is false and the library index is not set, but the
// variation has already been cleared.
bool ElemTable::SetSpecialObjectType(RecordIndex i, const char* name) {
    ElemRecord* r = GetRecord(i);
    int32_t type = GetTypeId(i);
    // The family test below decides the variation; a variation of an earlier part must not survive.
    r->elem.header.variation = 0;
    SetElemType(i, type, false);
    int32_t index = 0;
    switch (type) {
    case kElemLamp:
        index = FindLibPartByName(name, kLibLamp);
        break;
    case kElemObject:
        index = FindLibPartByName(name, kLibObject);
        break;
    case kElemWindow:
        index = FindLibPartByName(name, kLibWindow);
        break;
    case kElemDoor:
        index = FindLibPartByName(name, kLibDoor);
        break;
    default:
        return false;
    }
    if (!index)
        return false;
    SetLibIndex(i, index);
    if (type == kElemObject) {
        CXString own, parent;
        // The scope operator picks the function that takes a part index; the member of the same
        // name takes a record index and would hide it.
        if (::GetLibPartUnIDs(index, own, parent)) {
            for (const Family& family : kFamilies) {
                // A non-zero answer may mean unrelated or a failed request; either way the next
                // family is tried.
                if (CheckLibPartSubtype(own.GetText(), family.unId) != 0)
                    continue;
                if (family.variation)
                    r->elem.header.variation = family.variation;
                break;
            }
        }
    }
    r->desc.object.mirrorValid = 1;
    SetLibPartParams(i, index);
    return true;
}

int32_t ReloadLibraries(uint8_t flag) { return HostReloadLibraryParts(flag); }

bool GetIfcLibObjFolder(CXString& path) {
    char buffer[4096];
    // The folder sits in the add-on data location, where the add-on's library parts live, not beside the host
    // program, which a user often may not write to.
    if (!HostGetSpecialLocationPath(kLocAddOnData, buffer, int32_t(sizeof buffer)))
        return false;
    // Only composes the path; the folder is neither created nor checked here. The output is
    // untouched when the data location is unavailable.
    path = (std::filesystem::path(buffer) / kIfcLibObjFolder).string().c_str();
    return true;
}
