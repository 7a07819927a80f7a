// Zone records (category, stamp, name and number) and the add-on's story records, which find or insert the
// host story of an imported building story.
#include "shell/ElemTable.h"
#include "services/Services.h"

#include "foundation/CXMessageLog.h"
#include "foundation/CXString.h"
#include "foundation/IFCXString.h"
#include "shell/EnvironmentServices.h"
#include "hostlayer/HostLayer.h"
#include "shell/RecordEnvironment.h"
#include "shell/RecordUtilities.h"
#include "shell/StoryTable.h"
#include "shell/Tolerances.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace hostkit;
using namespace elemrec;

namespace {

// Both zone limits count bytes without the terminator; buffers that hold such a text are declared
// one byte longer.
constexpr int32_t kZoneNameChars = 248;
constexpr int32_t kZoneNumberChars = 24;
constexpr double kDefaultStoryHeight = 2.9;
constexpr int32_t kStoryRecordNameChars = 31;
constexpr int32_t kLastProjectElemType = 42;
constexpr const char* kStoryNameError = "Internal Error (Story)!";
// The numbers below select the message text that LogError loads, so each must match an entry whose
// placeholders fit the strings passed with it.
constexpr int32_t kErrSameNameOtherId = 91;
constexpr int32_t kErrCannotCreateCategory = 92;
constexpr int32_t kErrCategoryNameCut = 93;
constexpr int32_t kErrCategoryIdCut = 94;

// Packed as 0xRRGGBB, the order in which CreateZoneCategory shifts the channels out.
constexpr uint32_t kCategoryColors[10] = {0x0080FF, 0x8080FF, 0x00FFFF, 0x80FF80, 0x00FF80,
                                          0x00FF40, 0xFF0000, 0xFF8000, 0xFF8040, 0x808080};
// Shared by every category created, and counted up even when the host then refuses the new
// category, so a taken name also uses up a colour.
int32_t g_categoryCounter = 0;

// The text found for the number serves as the format string, with a, b and c filling its
// placeholders in that order. A missing c becomes an empty string, so a format with three
// placeholders never receives a null pointer.
void LogError(int32_t number, const char* a, const char* b, const char* c = nullptr) {
    IFCXString format;
    format.AppendError(number);
    CXString text;
    text.Format(format.GetText(), a, b, c ? c : "");
    gMessageLog.Append(text);
}

// The record is returned whether or not the lookup succeeds, so callers must test found before
// they use its index or its category data. An index of zero or below counts as not found.
HostAttributeRecord CategoryByName(const char* name, bool* found) {
    HostAttributeRecord attr{};
    attr.kind = kAttrZoneCategory;
    StrCopyBounded(attr.name, name, sizeof attr.name);
    *found = HostGetAttribute(&attr) == kOk && attr.index > 0;
    return attr;
}

// The whole field is cleared first, so no bytes of a longer earlier text remain, and the cut is
// held to size - 1 so the last byte stays zero. A 25-byte field with maxChars 24 takes at most 24
// bytes.
void SetZoneText(char* field, size_t size, const char* text, int32_t maxChars) {
    std::memset(field, 0, size);
    std::memcpy(field, text, Utf8CutLength(text, std::min(size_t(maxChars), size - 1)));
}

// Values that a command kind has no use for are passed as 0, and a null name leaves the command's
// name empty.
bool StoryCommandOn(int32_t kind, int16_t index, double height, double level, const char* name) {
    HostStoryCommand command{};
    command.kind = kind;
    command.index = index;
    command.height = height;
    command.level = level;
    if (name)
        StrCopyBounded(command.name, name, sizeof command.name);
    return recenv::StoryCommand(&command) == kOk;
}

// The id goes through int32_t so that a negative one is sign-extended: -1 gives data1 =
// 0xFFFFFFFF. The other parts of the GUID stay zero.
HostGuid StoryGuid(int16_t id) {
    HostGuid g{};
    g.data1 = uint32_t(int32_t(id));
    return g;
}

bool ProjectHasElements() {
    for (int32_t type = 1; type <= kLastProjectElemType; ++type)
        if (HostGetElemCount(type) > 0)
            return true;
    return false;
}

} // namespace

// On false, code and name keep what the caller had in them.
bool ElemTable::GetZoneCategory(RecordIndex i, CXString& code, CXString& name) {
    HostZone* zone = GetZoneData(i);
    if (!zone)
        return false;
    HostAttributeRecord attr{};
    attr.kind = kAttrZoneCategory;
    attr.index = int16_t(zone->category);
    if (zone->category <= 0 || HostGetAttribute(&attr) != kOk)
        return false;
    // One byte longer than the host's field, so the text is terminated even when the code fills
    // that field completely.
    char text[sizeof attr.zoneCategory.code + 1] = {};
    std::memcpy(text, attr.zoneCategory.code, sizeof attr.zoneCategory.code);
    code = text;
    name = attr.name;
    return true;
}

// Returns the index of the new category, or that of the existing one when the host reports the
// name as taken; 0 means failure.
int32_t CreateZoneCategory(const char* code, const char* name, const char* stampName) {
    HostAttributeRecord attr{};
    attr.kind = kAttrZoneCategory;
    StrCopyBounded(attr.name, name ? name : "", sizeof attr.name);
    StrCopyBounded(attr.zoneCategory.code, code ? code : "", sizeof attr.zoneCategory.code);
    StrCopyBounded(attr.zoneCategory.stampName, stampName ? stampName : "", sizeof attr.zoneCategory.stampName);
    // The palette wraps around: the eleventh category gets the first colour again.
    uint32_t color = kCategoryColors[g_categoryCounter % 10];
    ++g_categoryCounter;
    // Each channel is scaled from 0..255 to 0..1, so 0xFF8040 becomes about 1.0, 0.502 and 0.251.
    attr.zoneCategory.color.red = double((color >> 16) & 0xFF) / 255.0;
    attr.zoneCategory.color.green = double((color >> 8) & 0xFF) / 255.0;
    attr.zoneCategory.color.blue = double(color & 0xFF) / 255.0;
    HostResult result = HostCreateAttribute(&attr, nullptr);
    if (result != kOk && result != kErrNameTaken)
        return 0;
    // The record is replaced by the one the host already holds. The code, stamp and colour
    // prepared above are dropped, and the existing category is not changed.
    if (result == kErrNameTaken) {
        bool found = false;
        attr = CategoryByName(name, &found);
        return found ? attr.index : 0;
    }
    return attr.index;
}

// An existing category with this name wins: the zone takes it together with its own stamp, and
// stampName is ignored. Otherwise a category is made, which needs both create and a non-empty
// stampName. When that fails, the zone is left as it was.
bool ElemTable::SetZoneCategoryAndStamp(RecordIndex i, const char* code, const char* name, bool create,
                                        const char* stampName) {
    HostZone* zone = GetZoneData(i);
    if (!zone || !name || !*name)
        return false;
    HostAttributeRecord probe{};
    // Lookup, creation and messages all use the cut name, so two long names that agree in the part
    // kept end up in the same category.
    char cutName[sizeof probe.name] = {};
    StrCopyBounded(cutName, name, sizeof cutName);
    if (std::strlen(name) >= sizeof probe.name)
        LogError(kErrCategoryNameCut, name, cutName);
    char cutCode[sizeof probe.zoneCategory.code] = {};
    StrCopyBounded(cutCode, code ? code : "", sizeof cutCode);
    if (code && std::strlen(code) >= sizeof cutCode)
        LogError(kErrCategoryIdCut, code, cutCode);
    char stamp[256] = {};
    if (stampName)
        StrCopyBounded(stamp, stampName, sizeof stamp);
    bool found = false;
    HostAttributeRecord existing = CategoryByName(cutName, &found);
    if (found) {
        zone->category = existing.index;
        char existingCode[sizeof existing.zoneCategory.code + 1] = {};
        std::memcpy(existingCode, existing.zoneCategory.code, sizeof existing.zoneCategory.code);
        // A differing code is only reported. The zone keeps the category it was just given, and
        // the category keeps its code.
        if (CompareTexts(existingCode, cutCode) != 0)
            LogError(kErrSameNameOtherId, cutName, existingCode, cutCode);
        char existingStamp[sizeof existing.zoneCategory.stampName + 1] = {};
        std::memcpy(existingStamp, existing.zoneCategory.stampName, sizeof existing.zoneCategory.stampName);
        StrCopyBounded(stamp, existingStamp, sizeof stamp);
    } else {
        if (!create || !stamp[0])
            return false;
        int32_t index = CreateZoneCategory(cutCode, cutName, stamp);
        if (!index) {
            LogError(kErrCannotCreateCategory, cutName, "");
            return false;
        }
        zone->category = index;
    }
    // A stamp that cannot be found does not fail the call: the zone then keeps its present library
    // part and still returns true.
    if (stamp[0]) {
        int32_t stampIndex = FindLibPartForElemType(kElemZone, stamp);
        if (stampIndex && stampIndex != zone->libIndex) {
            zone->libIndex = stampIndex;
            // The old parameters belong to the previous library part and must go before those of
            // the new one are set. This happens only when the part changes, so a repeated call
            // with the same stamp keeps the parameter values.
            HostDisposeLibPartParams(&GetRecord(i)->memo[kMemoParams]);
            SetLibPartParams(i, stampIndex);
        }
    }
    return true;
}

// A null name clears the field. Call this after SetZoneCategoryAndStamp: a change of stamp there
// disposes of the parameters that ROOM_NAME is written to.
bool ElemTable::SetZoneName(RecordIndex i, const char* name) {
    HostZone* zone = GetZoneData(i);
    if (!zone)
        return false;
    char cut[kZoneNameChars + 1] = {};
    StrCopyBounded(cut, name ? name : "", int32_t(sizeof cut));
    SetZoneText(zone->name, sizeof zone->name, cut, kZoneNameChars);
    // Without stamp parameters only the zone's own field is set, and that still counts as success.
    if (GetRecord(i)->memo[kMemoParams])
        SetIfcTextParam(i, "ROOM_NAME", cut);
    return true;
}

// Works as SetZoneName does, with the shorter limit and the ROOM_NUMBER parameter, and the same
// order of calls applies.
bool ElemTable::SetZoneNumber(RecordIndex i, const char* number) {
    HostZone* zone = GetZoneData(i);
    if (!zone)
        return false;
    char cut[kZoneNumberChars + 1] = {};
    StrCopyBounded(cut, number ? number : "", int32_t(sizeof cut));
    SetZoneText(zone->number, sizeof zone->number, cut, kZoneNumberChars);
    if (GetRecord(i)->memo[kMemoParams])
        SetIfcTextParam(i, "ROOM_NUMBER", cut);
    return true;
}

// Sets the library index to 0 when the host cannot supply that part. The result only says whether
// the record is a zone, not whether its stamp was found. A location handed back with the part has
// to be disposed of here.
bool ElemTable::CheckZoneStamp(RecordIndex i) {
    HostZone* zone = GetZoneData(i);
    if (!zone)
        return false;
    HostLibPartRecord part{};
    part.index = zone->libIndex;
    if (zone->libIndex <= 0 || HostGetLibPart(&part) != kOk)
        zone->libIndex = 0;
    else if (part.location)
        HostDisposeLocation(part.location);
    return true;
}

// The number is kept in the GUID's data1, where MakeStoryForRecord reads it for its warning, until
// ResolveStoryForRecord replaces the GUID. An empty name with number 42 gives "Ifc_Storey{#42}".
void ElemTable::InitStoryRecord(RecordIndex i, double level, const char* name, int32_t number) {
    ElemRecord* r = GetRecord(i);
    r->elem.header.typeId = kStoryRecordType;
    r->elem.header.guid = HostGuid{};
    r->elem.header.guid.data1 = uint32_t(number);
    r->desc.story.level = level;
    std::memset(r->desc.story.name, 0, sizeof r->desc.story.name);
    if (name && *name)
        StrCopyBounded(r->desc.story.name, name, int32_t(sizeof r->desc.story.name));
    else
        std::snprintf(r->desc.story.name, sizeof r->desc.story.name, "Ifc_Storey{#%" PRId32 "}", number);
}

// Only looks for a story within the tolerance around the record's level; it never creates one, and
// returns false when none is there.
bool ElemTable::MakeStoryCurrentByLevel(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kStoryRecordType)
        return false;
    StoryTable* stories = StoryTable::Read();
    if (!stories)
        return false;
    const double level = r->desc.story.level;
    // Stories below ground have negative indices, -1 among them: a match is a row, not an index.
    const StoryRow* found =
        stories->FirstBetween(level - shell::kStoryLevelTolerance, level + shell::kStoryLevelTolerance);
    return found && recenv::SetCurrentStory(found->index, true);
}

// Replaces the whole state, so the level, the index and the first-story mark of one import do not
// carry over into the next.
void ResetStoryImportState() { recenv::StoryState() = recenv::StoryImportState{}; }

double FilterStoryLevelOfImport(double level) { return services::Tree().FilterStoryLevel(level); }

// Tries three ways in turn: take over the first story of an empty project, reuse a story at the
// same level, or insert a new one next to its nearest neighbour. Returns 0 on success and -1 on
// failure. The row in made can be set even when a later command fails.
int32_t MakeStoryForRecord(ElemTable& table, RecordIndex i, StoryLevelFilterFn levelFilter, const StoryRow** made) {
    *made = nullptr;
    ElemRecord* r = table.GetRecord(i);
    double d = r->desc.story.level;
    if (levelFilter)
        d = levelFilter(d);
    recenv::StoryImportState& state = recenv::StoryState();
    // Recorded after filtering and before anything can fail, so it holds this record's level even
    // when -1 is returned.
    state.currentLevel = d;
    char name[kStoryRecordNameChars + 1] = {};
    // The story's name is cut to the field of the story record; `name` is cleared, so it stays terminated.
    const char* source = r->elem.header.typeId == kStoryRecordType ? r->desc.story.name : kStoryNameError;
    const size_t kept = Utf8CutLength(source, kStoryRecordNameChars);
    std::memcpy(name, source, kept);
    if (source[kept] != '\0')
        gMessageLog.AppendFormat("Warning: #%d (IfcBuildingStorey): its name is longer than the %d bytes a story "
                                 "name holds; the story's name is cut there\n",
                                 int(r->elem.header.guid.data1), int(kStoryRecordNameChars));

    StoryTable* stories = StoryTable::Read();
    if (!stories || stories->Count() == 0)
        return -1;

    // The mark is tested first, so the host's element counts are queried only until the first
    // story has been dealt with.
    if (!state.firstStoryTaken && !ProjectHasElements()) {
        // An empty project: the first story becomes the imported one.
        const StoryRow& first = stories->At(0);
        const int16_t index = first.index;
        const double level = first.level;
        *made = &first;
        bool renamed = StoryCommandOn(kStoryRename, index, 0, 0, name);
        bool ok = renamed;
        // Skipped when the story was renamed and already lies at the wanted level. Written as a
        // negated "less than" so that a level that is not a number also leads to the command.
        if (!(std::fabs(level - d) < shell::kStoryLevelTolerance) || !renamed)
            ok = StoryCommandOn(kStorySetHeightAndLevel, index, d > 0 ? d + kDefaultStoryHeight : kDefaultStoryHeight,
                                d, nullptr);
        state.currentIndex = index;
        state.firstStoryTaken = true;
        return ok ? 0 : -1;
    }
    // Set although no story was taken over: later records of this import must not claim the first
    // story, even while the project still has no elements.
    state.firstStoryTaken = true;

    // With a tolerance t, rows from d - 2t to d + 2t are searched, but the test accepts only those
    // nearer than t. The wider range keeps rounding at its ends from losing a valid row.
    const double reach = 2 * shell::kSameStoryLevel; // every level the test below takes lies within
    if (const StoryRow* same = stories->FirstBetween(d - reach, d + reach, [&](double level) {
            return std::fabs(level - d) < shell::kSameStoryLevel;
        })) {
        const int16_t index = same->index;
        *made = same;
        // A reused story takes the imported name, so of several records at one level the last one
        // names it.
        StoryCommandOn(kStoryRename, index, 0, 0, name);
        state.currentIndex = index;
        recenv::SetCurrentStory(index, true);
        return 0;
    }
    const StoryRow* below = stories->Below(d);
    const StoryRow* above = stories->Above(d);
    // Copied before any insertion, so the height worked out later uses the level the upper story
    // had at the start.
    const double aboveLevel = above ? above->level : 0.0;
    int32_t result = -1;
    // With stories at 0 and 3 and d = 2, the new story goes in above the one at 0 with that
    // story's height as 2, is set to level 2, and then gets the height 3 - 2 = 1.
    if (below) {
        const int16_t newIndex = StoryTable::InsertedIndex(kStoryInsertAbove, below->index);
        result = StoryCommandOn(kStoryInsertAbove, below->index, d - below->level, 0, name) ? kOk : -1;
        if (result == kOk) {
            state.currentIndex = newIndex;
            *made = stories->ByIndex(newIndex);
            result = StoryCommandOn(kStorySetLevel, newIndex, 0, d, nullptr) ? kOk : -1;
            if (above)
                result = StoryCommandOn(kStorySetHeight, newIndex, aboveLevel - d, 0, nullptr) ? kOk : -1;
            recenv::SetCurrentStory(newIndex, true);
        }
    } else if (above) {
        // Nothing lies below, so the new story becomes the lowest and its height is the distance
        // up to the next: with d = -3 and the lowest story at 0, that is 3.
        const int16_t newIndex = StoryTable::InsertedIndex(kStoryInsertBelow, above->index);
        result = StoryCommandOn(kStoryInsertBelow, above->index, aboveLevel - d, 0, name) ? kOk : -1;
        if (result == kOk) {
            state.currentIndex = newIndex;
            *made = stories->ByIndex(newIndex);
            recenv::SetCurrentStory(newIndex, true);
        }
    }
    return result;
}

// Returns false and leaves guid untouched when there is no row, no table or no id for the row.
bool StoryGuidOfMade(const StoryRow* made, HostGuid* guid) {
    StoryTable* stories = made ? StoryTable::Read() : nullptr;
    int16_t id = 0;
    if (!stories || !stories->IdOf(*made, &id))
        return false;
    *guid = StoryGuid(id);
    return true;
}

// The scope is opened first so that it spans both the making of the story and the id lookup, which
// uses the row found. If no GUID can be obtained, the record keeps the one it had.
int32_t ResolveStoryForRecord(ElemTable& table, RecordIndex i, StoryLevelFilterFn levelFilter) {
    StoryTableScope scope;
    const StoryRow* made = nullptr;
    const int32_t result = MakeStoryForRecord(table, i, levelFilter, &made);
    HostGuid guid{};
    if (made && StoryGuidOfMade(made, &guid))
        table.GetRecord(i)->elem.header.guid = guid;
    return result;
}

double GetStoryLevel(int16_t storyIndex) { return recenv::GetStoryLevel(storyIndex); }

// On false, the caller's index is not written.
bool GetCurrentStoryIndex(int16_t* index) {
    if (!index)
        return false;
    StoryTable* stories = StoryTable::Read();
    if (!stories)
        return false;
    *index = stories->Active();
    return true;
}

// A record outside the table or of another type yields an error text, not an empty name, so
// callers cannot detect failure by testing for emptiness.
CXString GetStoryNameOfRecord(ElemTable& table, RecordIndex i) {
    CXString name;
    if (table.Contains(i) && table.GetHostElem(i)->header.typeId == elemrec::kStoryRecordType) {
        // The extra zero byte ends the text even when the name fills all the bytes copied.
        char text[hostkit::kStoryNameMax + 1] = {};
        std::memcpy(text, table.GetDesc(i)->story.name, hostkit::kStoryNameMax);
        name = text;
    } else {
        name = "Internal Error (Story)!";
    }
    return name;
}
