// Host attributes, stories, library parts and the application information over the guarded layer.
#include "shell/EnvironmentServices.h"

#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "hostkit/Library.h"
#include "hostlayer/HostLayer.h"
#include "hostlayer/HostLayerRecords.h"
#include "shell/StoryTable.h"

#include <cstdio>
#include <cstring>
#include <ctime>

using namespace hostkit;

namespace {

constexpr int32_t kLibPartNameMax = 123;    // characters of a generated part's name, suffix included
constexpr int32_t kLibPartNameBuffer = 256;
constexpr int32_t kWideNameMax = 128;
constexpr double kResetStoryHeight = 2.9;   // metres, the one story left for an import

void CopyName(char* to, const char* from) {
    if (to)
        StrCopyBounded(to, from ? from : "", kAttributeNameSize);
}

// Index 0 selects the search by name, and the host then fills in the index; any other index
// ignores the name. The record is cleared first so that nothing from an earlier read reaches the
// host.
bool ReadAttribute(int32_t kind, int32_t index, const char* name, HostAttributeRecord* attr) {
    *attr = HostAttributeRecord{};
    attr->kind = kind;
    attr->index = int16_t(index);
    if (index == 0)
        CopyName(attr->name, name);
    return HostGetAttribute(attr) == kOk;
}

struct StoryCache {
    bool set = false;
    int32_t index = 0;
    double level = 0.0;
};

// The one cache of the process, created on first use and shared by SetCurrentStory,
// ResetStoriesForImport, ClearStoryCache and GetStoryCache.
StoryCache& Cache() {
    static StoryCache cache;
    return cache;
}

int32_t StoryChange(int32_t kind, int32_t index, double height = 0.0, double level = 0.0) {
    HostStoryCommand command{};
    command.kind = kind;
    command.index = int16_t(index);
    command.height = height;
    command.level = level;
    return StoryTable::Change(command);
}

// Gives the attribute's name, or a readable placeholder such as "Missing Fill (7)" for index 7.
// The result tells the two apart, and name is filled either way.
bool NameOrMissing(int32_t kind, int32_t index, const char* missingFormat, CXString* name) {
    char buffer[kAttributeNameSize];
    // The result can be ignored because GetAttributeName empties the buffer before anything can
    // fail.
    GetAttributeName(kind, index, buffer);
    if (buffer[0]) {
        *name = buffer;
        return true;
    }
    name->Format(missingFormat, int(index));
    return false;
}

} // namespace

// Attributes.

int32_t FindAttributeByName(int32_t kind, const char* name) {
    HostAttributeRecord attr;
    if (!name || !ReadAttribute(kind, 0, name, &attr))
        return 0;
    return attr.index;
}

// The buffer must hold kAttributeNameSize characters. It is emptied first, so a failed lookup
// leaves an empty name. Indexes below 1 are refused because ReadAttribute would take 0 as a search
// by name.
bool GetAttributeName(int32_t kind, int32_t index, char* name) {
    if (!name)
        return false;
    name[0] = 0;
    HostAttributeRecord attr;
    if (index < 1 || !ReadAttribute(kind, index, nullptr, &attr))
        return false;
    CopyName(name, attr.name);
    return true;
}

bool GetCompositeInfo(int32_t index, char* name, int32_t* skins, double* thickness) {
    // The name works in both directions: a non-empty one selects the composite and index is
    // ignored; an empty one is filled with the name of the composite at index.
    bool byName = name && name[0];
    HostAttributeRecord attr;
    if (!ReadAttribute(kAttrComposite, byName ? 0 : index, name, &attr))
        return false;
    if (name && !name[0])
        CopyName(name, attr.name);
    if (skins)
        *skins = attr.composite.skinCount;
    if (thickness)
        *thickness = attr.composite.thickness;
    return true;
}

// Skins count from 0. As in GetCompositeInfo, a non-empty name takes precedence over index, but
// here the name is never written back.
bool GetCompositeSkin(int32_t index, char* name, int32_t skin, int32_t* fill, char* fillName, double* thickness) {
    HostAttributeRecord attr{};
    attr.kind = kAttrComposite;
    if (name && name[0])
        CopyName(attr.name, name);
    else
        attr.index = int16_t(index);
    HostAttributeExtra extra{};
    bool ok = HostGetAttributeExtra(&attr, &extra) == kOk && skin >= 0 && skin < attr.composite.skinCount;
    if (ok) {
        // The attribute's skin count is not enough: the handle must really hold the entry. With a
        // count of 4 but memory for 3 skins, skin 3 is refused instead of read past the end.
        int32_t available = MemHandle::GetSize(extra.skins) / int32_t(sizeof(HostCompositeSkin));
        ok = extra.skins && skin < available;
    }
    if (ok) {
        HostCompositeSkin s;
        // Copied out by bytes, so the entry's place in the handle needs no particular alignment,
        // and s stays valid through the host call made for the fill name.
        std::memcpy(&s, *extra.skins + size_t(skin) * sizeof s, sizeof s);
        if (fill)
            *fill = s.fill;
        if (fillName)
            GetAttributeName(kAttrFill, s.fill, fillName);
        if (thickness)
            *thickness = s.thickness;
    }
    // Reached on every path, since the host may have allocated part of the data even when a check
    // failed.
    HostDisposeAttributeExtra(&extra);
    return ok;
}

bool FindLayerByName(const char* name, int32_t* index) {
    if (index)
        *index = 0;
    HostAttributeRecord attr;
    if (!name || !ReadAttribute(kAttrLayer, 0, name, &attr))
        return false;
    // Finding a layer also shows and unlocks it, so this lookup can change the project. If the
    // host refuses the change, the layer counts as not found and index stays 0.
    if (attr.layer.flags & (kLayerHidden | kLayerLocked)) {
        attr.layer.flags &= ~(kLayerHidden | kLayerLocked);
        if (HostChangeAttribute(&attr, nullptr) != kOk)
            return false;
    }
    if (index)
        *index = attr.index;
    return true;
}

bool GetLayerFlags(int32_t index, bool* hidden, bool* locked) {
    HostAttributeRecord attr;
    if (index < 1 || !ReadAttribute(kAttrLayer, index, nullptr, &attr))
        return false;
    if (hidden)
        *hidden = (attr.layer.flags & kLayerHidden) != 0;
    if (locked)
        *locked = (attr.layer.flags & kLayerLocked) != 0;
    return true;
}

bool SetLayerFlags(int32_t index, bool hidden, bool locked) {
    HostAttributeRecord attr;
    if (index < 1 || !ReadAttribute(kAttrLayer, index, nullptr, &attr))
        return false;
    // Only the hidden and locked bits are replaced; all other flags of the layer are carried over.
    int32_t flags = (attr.layer.flags & ~(kLayerHidden | kLayerLocked)) | (hidden ? kLayerHidden : 0) |
                    (locked ? kLayerLocked : 0);
    // Flags that already match send no change to the host.
    if (flags == attr.layer.flags)
        return true;
    attr.layer.flags = flags;
    return HostChangeAttribute(&attr, nullptr) == kOk;
}

CXString GetLayerName(int32_t index) {
    char buffer[kAttributeNameSize];
    if (!GetAttributeName(kAttrLayer, index, buffer))
        return CXString("Undefined layer");
    return CXString(buffer);
}

int32_t GetLayerCount() { return HostGetAttributeCount(kAttrLayer); }

// An unknown layer counts as not shown, the same as a hidden one.
bool IsLayerShown(int32_t index) {
    bool hidden = true;
    return GetLayerFlags(index, &hidden, nullptr) && !hidden;
}

// One number stands for either kind: positive is a fill, negative a composite, so 5 reads fill 5
// and -3 reads composite 3. Zero is neither and returns false with an empty name.
bool GetFillOrCompositeName(int32_t index, char* name) {
    if (index > 0)
        return GetAttributeName(kAttrFill, index, name);
    return GetAttributeName(kAttrComposite, -index, name);
}

int32_t FindFillOrCompositeIndex(const char* name) {
    // Composites are searched first, so when a fill and a composite share a name the composite
    // wins. The result follows the sign rule of GetFillOrCompositeName, with 0 for no match.
    if (int32_t composite = FindAttributeByName(kAttrComposite, name))
        return -composite;
    return FindAttributeByName(kAttrFill, name);
}

int32_t FindFillByName(const char* name) { return FindAttributeByName(kAttrFill, name); }
int32_t FindPenByName(const char* name) { return FindAttributeByName(kAttrPen, name); }
int32_t FindLineTypeByName(const char* name) { return FindAttributeByName(kAttrLineType, name); }
int32_t FindMaterialByName(const char* name) { return FindAttributeByName(kAttrMaterial, name); }
bool GetMaterialName(int32_t index, char* name) { return GetAttributeName(kAttrMaterial, index, name); }

bool GetFillNameOrMissing(int32_t index, CXString* name) {
    return name && NameOrMissing(kAttrFill, index, "Missing Fill (%d)", name);
}
bool GetPenNameOrMissing(int32_t index, CXString* name) {
    return name && NameOrMissing(kAttrPen, index, "Missing Pen (%d)", name);
}
bool GetLineTypeNameOrMissing(int32_t index, CXString* name) {
    return name && NameOrMissing(kAttrLineType, index, "Missing Line (%d)", name);
}

// Stories.

StoryInfo::~StoryInfo() { Release(); }

// Leaves the empty range 0 to -1, for which GetCount answers 0 and Entry refuses every position.
void StoryInfo::Release() {
    MemHandle::Kill(&entries_);
    first_ = 0;
    last_ = -1;
    active_ = 0;
}

int32_t StoryInfo::Load() {
    Release();
    HostStoryInfo info{};
    if (EnvironmentRequest(kEnvGSTO, &info, 0) != kOk) {
        // A failed request may still have returned a handle, and nobody else would free it.
        MemHandle::Kill(&info.entries);
        return 0;
    }
    // From here the object owns the handle, and Release frees it.
    entries_ = info.entries;
    first_ = info.first;
    last_ = info.last;
    active_ = info.active;
    // The table answers only as many entries as the handle holds.
    int32_t held = MemHandle::GetSize(entries_) / int32_t(sizeof(HostStoryEntry));
    // Example: stories -1 to 3 make five, but if the handle holds four entries, last_ becomes -1 +
    // 4 - 1 = 2.
    if (GetCount() > held)
        last_ = first_ + held - 1;
    return GetCount();
}

int32_t StoryInfo::GetCount() const { return entries_ && last_ >= first_ ? last_ - first_ + 1 : 0; }

// Takes a position counted from 0, not a story index: with first_ = -1, position 0 is story -1.
// The pointer leads into the handle and is good only until the next Load or Release.
const void* StoryInfo::Entry(int32_t i) const {
    if (i < 0 || i >= GetCount())
        return nullptr;
    return *entries_ + size_t(i) * sizeof(HostStoryEntry);
}

CXString StoryInfo::GetName(int32_t i) const {
    const auto* e = static_cast<const HostStoryEntry*>(Entry(i));
    if (!e)
        return CXString();
    // One byte longer than the field, so a name that fills the field completely still ends in a
    // zero.
    char name[sizeof e->name + 1] = {};
    std::memcpy(name, e->name, sizeof e->name);
    return CXString(name);
}

GUID StoryInfo::GetGuid(int32_t i) const {
    const auto* e = static_cast<const HostStoryEntry*>(Entry(i));
    return e ? StoryIdToGuid(e->id) : GUID{};
}

double StoryInfo::GetLevel(int32_t i) const {
    const auto* e = static_cast<const HostStoryEntry*>(Entry(i));
    return e ? e->level : 0.0;
}

int32_t StoryInfo::GetIndex(int32_t i) const {
    const auto* e = static_cast<const HostStoryEntry*>(Entry(i));
    return e ? e->index : 0;
}

int32_t StoryInfo::GetId(int32_t i) const {
    const auto* e = static_cast<const HostStoryEntry*>(Entry(i));
    return e ? e->id : 0;
}

GUID StoryIdToGuid(int32_t id) {
    GUID guid{};
    // The identifier is cut to 16 bits and sign-extended: -2 becomes 0xFFFFFFFE, which StoryOfGuid
    // turns back into -2. The other fields stay zero.
    guid.data1 = uint32_t(int32_t(int16_t(id)));
    return guid;
}

namespace {

const StoryRow* StoryOfIndex(StoryTable* stories, int32_t index) {
    // The range is checked before narrowing; otherwise index 65537 would wrap to 1 and find the
    // wrong story.
    return stories && index >= INT16_MIN && index <= INT16_MAX ? stories->ByIndex(int16_t(index)) : nullptr;
}

} // namespace

bool GetStoryGuidByIndex(int32_t index, GUID* guid) {
    if (guid)
        *guid = GUID{};
    StoryTableScope scope;
    StoryTable* stories = StoryTable::Read();
    const StoryRow* row = StoryOfIndex(stories, index);
    int16_t id = 0;
    if (!row || !stories->IdOf(*row, &id))
        return false;
    if (guid)
        *guid = StoryIdToGuid(id);
    return true;
}

bool GetStoryNameByIndex(int32_t index, CXString* name) {
    const StoryRow* row = StoryOfIndex(StoryTable::Read(), index);
    if (!row)
        return false;
    if (name) {
        char text[sizeof row->name + 1] = {};
        std::memcpy(text, row->name, sizeof row->name);
        *name = text;
    }
    return true;
}

namespace {

// The story whose identifier the GUID carries (in its first word, sign-extended).
const StoryRow* StoryOfGuid(StoryTable* stories, const GUID& id) {
    const int32_t value = int32_t(id.data1);
    // A first word outside the 16-bit range cannot come from StoryIdToGuid, so it matches no
    // story. The other GUID fields are not compared.
    if (!stories || value < INT16_MIN || value > INT16_MAX)
        return nullptr;
    return stories->ById(int16_t(value));
}

} // namespace

bool FindStoryIndexById(const GUID& id, int32_t* index) {
    const StoryRow* row = StoryOfGuid(StoryTable::Read(), id);
    if (!row)
        return false;
    if (index)
        *index = row->index;
    return true;
}

bool RenameStory(const GUID& id, const char* name) {
    if (!name)
        return false;
    StoryTableScope scope;
    const StoryRow* row = StoryOfGuid(StoryTable::Read(), id);
    if (!row)
        return false;
    char current[sizeof row->name + 1] = {};
    std::memcpy(current, row->name, sizeof row->name);
    // A name that compares equal is success without a command, so the project is not changed
    // needlessly.
    if (HostCompareTexts(current, name, true) == 0)
        return true;
    HostStoryCommand command{};
    command.kind = kStoryRename;
    // The host's command addresses the story by index, so the identifier had to be resolved to a
    // row first.
    command.index = row->index;
    // Longer names are cut to kStoryNameMax characters plus the terminator.
    StrCopyBounded(command.name, name, kStoryNameMax + 1);
    return StoryTable::Change(command) == kOk;
}

// With cache set, the new story's index and level are also remembered for GetStoryCache. If the
// level cannot be read, the earlier cache stays and the result is still true, because it reports
// only the switch itself.
bool SetCurrentStory(int32_t index, bool cache) {
    if (StoryChange(kStoryMakeCurrent, index) != kOk)
        return false;
    StoryTable* stories = StoryTable::Read();
    if (cache && stories && index >= INT16_MIN && index <= INT16_MAX)
        if (const StoryRow* row = stories->WithLevel(int16_t(index)))
            Cache() = StoryCache{true, index, row->level};
    return true;
}

bool GetFirstStoryIndex(int32_t* index) {
    StoryTable* stories = StoryTable::Read();
    if (!stories || stories->Count() == 0)
        return false;
    if (index)
        *index = stories->First();
    return true;
}

// Reduces the project to its lowest story, at level 0 with the reset height. The result reports
// the final height and level command; without any stories it is false and nothing changes.
bool ResetStoriesForImport() {
    StoryInfo stories;
    int32_t count = stories.Load();
    if (count == 0)
        return false;
    // Keeps which story was active before the deletions. The cache's set flag is left alone, so
    // this index alone does not make GetStoryCache return true.
    Cache().index = stories.Active();
    int32_t first = stories.First();
    // Goes from the top down, so a deletion cannot shift the index of a story still to be deleted.
    // With stories -1 to 2 it deletes 2, 1 and 0, and keeps -1.
    for (int32_t index = stories.Last(); index > first; --index)
        StoryChange(kStoryDelete, index);
    StoryChange(kStoryMakeCurrent, first);
    return StoryChange(kStorySetHeightAndLevel, first, kResetStoryHeight, 0.0) == kOk;
}

void ClearStoryCache() { Cache() = StoryCache{}; }

// Both values are written in any case; the result tells whether SetCurrentStory has stored them
// since the last clearing.
bool GetStoryCache(int32_t* index, double* level) {
    if (index)
        *index = Cache().index;
    if (level)
        *level = Cache().level;
    return Cache().set;
}

// Library parts.

int32_t GetLibPartCount() { return HostGetLibPartCount(); }

bool GetLibPartInfo(int32_t index, int32_t* kind, CXString* name) {
    HostLibPartRecord part{};
    part.index = index;
    bool ok = HostGetLibPart(&part) == kOk;
    if (ok) {
        if (kind)
            *kind = part.kind;
        if (name) {
            part.name[kWideNameMax - 1] = 0;
            name->AssignWide(part.name);
        }
    }
    // The location is disposed of after a failed read as well.
    HostDisposeLocation(part.location);
    return ok;
}

int32_t FindLibPartByName(const char* name, int32_t kind) {
    if (!name)
        return 0;
    HostLibPartRecord part{};
    part.kind = kind;
    HostNarrowToWide(name, part.name, kWideNameMax);
    // Guarantees an end within the field for a name that fills it.
    part.name[kWideNameMax - 1] = 0;
    int32_t result = HostSearchLibPart(&part);
    HostDisposeLocation(part.location);
    // A part the host knows by name but marks as missing counts as not found.
    if (result != kOk || part.missing)
        return 0;
    return part.index;
}

bool GetLibPartNameByIndex(int32_t index, int32_t* kind, char* name, int32_t size) {
    CXString text;
    if (!GetLibPartInfo(index, kind, &text))
        return false;
    return StrCopyBounded(name, text.GetText(), size);
}

void GetLibPartDefaultSize(int32_t index, double* a, double* b) {
    double sizeA = 1.0;
    double sizeB = 1.0;
    if (index >= 1) {
        int32_t count = 0;
        HostHandle params = nullptr;
        if (HostGetLibPartParams(index, &sizeA, &sizeB, &count, &params) != kOk)
            sizeA = sizeB = 1.0;
        HostDisposeLibPartParams(&params);
    }
    if (a)
        *a = sizeA;
    if (b)
        *b = sizeB;
}

int32_t GetElemCountOfType(int32_t elemType) { return HostGetElemCount(elemType); }

// The caller's buffer must hold at least kLibPartNameBuffer characters: the last of them is
// written here, and the suffix is appended in place.
void MakeUniqueLibPartName(char* name) {
    static uint32_t calls = 0;
    if (!name)
        return;
    ++calls;
    name[kLibPartNameBuffer - 1] = 0;
    char suffix[32];
    // The time separates sessions and the counter separates calls within the same second.
    std::snprintf(suffix, sizeof suffix, "%x%x", unsigned(uint32_t(std::time(nullptr))), unsigned(calls));
    // The name gives way to the suffix, never the reverse. Eight hex digits of time and one of
    // counter make 9, so 123 - 9 = 114 characters of the name remain.
    const size_t room = size_t(kLibPartNameMax) - std::strlen(suffix);
    if (std::strlen(name) > room)
        name[room] = 0;
    std::strcat(name, suffix);
}

void ReleaseLibPartLocation(HostLibPartRecord* part) {
    if (!part)
        return;
    HostDisposeLocation(part->location);
    // Cleared so that a second release of the same record does not dispose of the old location
    // again.
    part->location = nullptr;
}

// Application and texts.

bool IsFullApplication() { return GetApplicationInfo() == kAppInteractive; }
bool Is3DEngineApplication() { return GetApplicationInfo() == kApp3DEngine; }

// Translates the host's version index to a version number. Indexes without a case of their own,
// such as 0 or 7 to 9, give 13.0. The outputs are written even when the result is false, which
// means another kind of application.
bool GetHostVersion(double* version, int32_t* release) {
    int16_t versionIndex = 0;
    int16_t rel = 0;
    int32_t kind = GetApplicationInfo(&versionIndex, &rel);
    double v = 13.0;
    switch (versionIndex) {
    case 1: v = 6.0; break;
    case 2: v = 6.5; break;
    case 3: v = 7.0; break;
    case 4: v = 8.0; break;
    case 5: v = 8.1; break;
    case 6: v = 9.0; break;
    case 10: v = 10.0; break;
    case 11: v = 11.0; break;
    case 12: v = 12.0; break;
    default: v = 13.0; break;
    }
    if (rel > 10)
        rel = 1;
    if (version)
        *version = v;
    if (release)
        *release = rel;
    return kind == kAppInteractive || kind == kApp3DEngine;
}

int32_t Get3DComponentValue(int32_t index) {
    int32_t value = 0;
    hostrec::Get3DCount(index, &value);
    return value;
}

// Changes the text in place and returns its length. Bytes outside a to z, accented letters
// included, stay as they are.
int32_t StrToUpperAscii(char* text) {
    if (!text)
        return 0;
    int32_t n = 0;
    for (; text[n]; ++n)
        if (text[n] >= 'a' && text[n] <= 'z')
            text[n] = char(text[n] - 'a' + 'A');
    return n;
}

// A null text sorts before any other, and two nulls are equal. Otherwise the first differing byte
// decides: "ab" against "ABC" compares the terminator with C and gives 0 - 67 = -67.
int32_t CompareNoCaseAscii(const char* a, const char* b) {
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    for (;; ++a, ++b) {
        char x = fold(*a);
        char y = fold(*b);
        // The unsigned casts place bytes above 127 after the ASCII ones, whether or not char is
        // signed.
        if (x != y || !x)
            return int32_t(static_cast<unsigned char>(x)) - int32_t(static_cast<unsigned char>(y));
    }
}

void AppendWarningToLog(int32_t number) {
    IFCXString warning;
    warning.AppendWarning(number);
    gMessageLog.Append(warning);
}
