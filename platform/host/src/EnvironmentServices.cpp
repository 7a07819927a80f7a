// Environment requests by four-character code: application, views, stories, project, place, units,
// polygons, library unique ids and the small switches around element changes.
#include "host/FileSystem.h"
#include "host/Host.h"
#include "host/TextEscape.h"

#include "hostkit/Elements.h"
#include "hostkit/Environment.h"
#include "hostkit/Library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace host {

using namespace hostkit;

namespace {

// Answers an add-on's environment requests: a four-character code picks the case, and an untyped
// record carries the question, the answer or both. Four entry functions differ in the slot they
// report and share one dispatcher; two more take a flag or a pair of pointers. Simple cases copy
// fields between the record and the current project, while story commands also renumber elements
// and library commands read the folders again. A request is entered and logged before it is
// judged, so refused codes are in the log too. InstallEnvironmentServices puts the functions into
// the table through which they are called.
constexpr HostCode kAPPL = MakeCode("APPL");
constexpr HostCode kGDAT = MakeCode("GDAT");
constexpr HostCode kCDAT = MakeCode("CDAT");
constexpr HostCode kGSTO = MakeCode("GSTO");
constexpr HostCode kCSTO = MakeCode("CSTO");
constexpr HostCode kPROJ = MakeCode("PROJ");
constexpr HostCode kSHAR = MakeCode("SHAR");
constexpr HostCode kGPRF = MakeCode("GPRF");
constexpr HostCode kGPLA = MakeCode("GPLA");
constexpr HostCode kCPLA = MakeCode("CPLA");
constexpr HostCode kPOLY = MakeCode("POLY");
constexpr HostCode kGSCL = MakeCode("GSCL");
constexpr HostCode kGOFS = MakeCode("GOFS");
constexpr HostCode kZOOM = MakeCode("ZOOM");
constexpr HostCode kRDRW = MakeCode("RDRW");
constexpr HostCode kRBLD = MakeCode("RBLD");
constexpr HostCode kEDRW = MakeCode("EDRW");
constexpr HostCode kSECF = MakeCode("SECF");
constexpr HostCode kRLPC = MakeCode("RLPC");
constexpr HostCode kGLUI = MakeCode("GLUI");
constexpr HostCode kCLST = MakeCode("CLST");
constexpr HostCode kGMGR = MakeCode("GMGR");
constexpr HostCode kGI3D = MakeCode("GI3D");
constexpr HostCode kGLIB = MakeCode("GLIB");
constexpr HostCode kSLIB = MakeCode("SLIB");
constexpr HostCode kALIB = MakeCode("ALIB");
constexpr HostCode kNLIB = MakeCode("NLIB");
constexpr HostCode kCLIB = MakeCode("CLIB");
constexpr HostCode kRLIB = MakeCode("RLIB");
constexpr HostCode kGPRN = MakeCode("GPRN");
constexpr HostCode kCPRN = MakeCode("CPRN");
constexpr HostCode kGC3D = MakeCode("GC3D");

// Index 0 stays in place: stories above ground count up from 0, those below down from -1. The stories are
// ordered by index, so those that move are the ones from `from` to the end (up) or to the start (down).
void RenumberAfterInsert(Project& project, int16_t from, int16_t delta) {
    // The first story whose index is not below `from`; the binary search relies on the index order
    // that PlaceStory keeps. With stories -1, 0, 1, 2 and `from` 1 it is story 1, with `from` 5 it
    // is the end.
    auto split = std::lower_bound(project.stories.begin(), project.stories.end(), from,
                                  [](const Story& s, int16_t index) { return s.index < index; });
    // Moving one whole end of the list by the same step keeps the order and leaves `from` free:
    // -1, 0, 1, 2 with `from` 1 and delta 1 become -1, 0, 2, 3, and the caller then puts the new
    // story at 1.
    if (delta > 0) {
        for (auto s = split; s != project.stories.end(); ++s)
            s->index = int16_t(s->index + delta);
    } else {
        // Downwards the story at `from` has to move as well, so the end lies one past it when it
        // exists. With -2, -1, 0, `from` -1 and delta -1 the result is -3, -2, 0.
        const auto end = split != project.stories.end() && split->index == from ? split + 1 : split;
        for (auto s = project.stories.begin(); s != end; ++s)
            s->index = int16_t(s->index + delta);
    }
    bool wallsMoved = false;
    for (auto& [type, list] : project.elements)
        for (Element& e : list)
            if ((delta > 0 && e.Header().story >= from) || (delta < 0 && e.Header().story <= from)) {
                // Elements refer to their story by index, so they take the same step as the
                // stories; otherwise they would end up on the new one.
                e.MutableHeader().story = int16_t(e.Header().story + delta);
                wallsMoved = wallsMoved || type == kElemWall;
            }
    // The walls are filed for their joins by story: a wall on a story of a new number is filed again.
    if (wallsMoved)
        project.ForgetWallPlan();
    // The current story is kept by index too, and shifting it keeps the same story current: with
    // current 2 and an insert at 1 it becomes 3.
    if ((delta > 0 && project.currentStory >= from) || (delta < 0 && project.currentStory <= from))
        project.currentStory = int16_t(project.currentStory + delta);
}

// Puts a new story in its place of the index order (the others are ordered already).
void PlaceStory(Project& project, Story fresh) {
    // RenumberAfterInsert must have run first: it frees the index, so that no two stories share a
    // number. The order kept here is what both binary searches depend on.
    auto at = std::lower_bound(project.stories.begin(), project.stories.end(), fresh.index,
                               [](const Story& s, int16_t index) { return s.index < index; });
    project.stories.insert(at, std::move(fresh));
}

// A story's name as the project keeps it: a text the project file holds as it is, cut on a character.
std::string NameOf(const HostStoryCommand& c) {
    // strnlen stops at the end of the array, so a name that fills it without a terminator is read
    // no further.
    return FitUtf8(std::string_view(c.name, strnlen(c.name, sizeof c.name)), size_t(kStoryNameMax));
}

// Carries out one story command on the story that c.index names. The finite and range checks come
// first, then the kind decides. An insert works out the new index and level, lets
// RenumberAfterInsert make room and calls PlaceStory; a delete marks the elements, removes the
// story and closes the gap. The remaining kinds set a field or two.
HostResult StoryCommand(Project& project, const HostStoryCommand& c) {
    Story* story = project.FindStory(c.index);
    if (!story)
        return kErrBadIndex;
    // A level or height that is not finite is refused: the project could not hold it.
    const bool setsLevel = c.kind == kStorySetLevel || c.kind == kStorySetHeightAndLevel;
    // Only the numbers a kind uses are checked, so a rename may carry anything in level and
    // height.
    const bool setsHeight = c.kind == kStoryInsertAbove || c.kind == kStoryInsertBelow ||
                            c.kind == kStorySetHeightAndLevel || c.kind == kStorySetHeight;
    if ((setsLevel && !std::isfinite(c.level)) || (setsHeight && !std::isfinite(c.height)))
        return kErrNotFinite;
    // Nor a level farther than a project reaches, given or reached by a story put above or below.
    const double level = c.kind == kStoryInsertAbove   ? story->level + story->height
                         : c.kind == kStoryInsertBelow ? story->level - c.height
                                                       : c.level;
    // Written as a negated <= so that a NaN is refused along with values out of range; the limit
    // itself is allowed. A story put above one at level 3.0 with height 2.8 is tested at 5.8, and
    // one of height 2.8 put below it at 0.2.
    if ((setsLevel || c.kind == kStoryInsertAbove || c.kind == kStoryInsertBelow) &&
        !(std::fabs(level) <= kMaxCoordinate))
        return kErrNotFinite;
    project.NoteChange();
    switch (c.kind) {
    case kStoryMakeCurrent:
        project.currentStory = c.index;
        return kOk;
    case kStoryDelete: {
        // At least one story has to remain: the code below reads stories.front().
        if (project.stories.size() == 1)
            return kErrBadParameter;
        int16_t gone = c.index;
        // Marking has to come before the renumbering: once the gap is closed, the elements of the
        // next story carry this same number and would be marked too. The elements stay in their
        // lists with the mark set.
        for (auto& [type, list] : project.elements)
            for (Element& e : list)
                if (e.Header().story == gone)
                    e.deleted = true;
        // `story` points into this list and must not be used from here on.
        std::erase_if(project.stories, [&](const Story& s) { return s.index == gone; });
        // The stories beyond close the gap, towards index 0.
        for (Story& s : project.stories)
            if ((gone >= 0 && s.index > gone) || (gone < 0 && s.index < gone))
                s.index = int16_t(s.index + (gone >= 0 ? -1 : 1));
        // Elements follow their stories by the same test and step. After story 1 of 0, 1, 2, 3
        // goes, elements on 2 and 3 move to 1 and 2; after -1 goes, those on -2 move to -1.
        for (auto& [type, list] : project.elements)
            for (Element& e : list)
                if ((gone >= 0 && e.Header().story > gone) || (gone < 0 && e.Header().story < gone))
                    e.MutableHeader().story = int16_t(e.Header().story + (gone >= 0 ? -1 : 1));
        // Its walls went and the walls above or below it moved to other story numbers.
        project.ForgetWallPlan();
        // When no story has the current number any more, the lowest story is taken if it is not
        // below ground, otherwise index 0.
        if (!project.FindStory(project.currentStory))
            project.currentStory = project.stories.front().index >= 0 ? project.stories.front().index : 0;
        // Index 0 may be gone as well: when story 0 of -2, -1, 0 is deleted, nothing comes down
        // from above to fill it, so the lowest story, -2, becomes current.
        if (!project.FindStory(project.currentStory))
            project.currentStory = project.stories.front().index;
        // Comes last, when the elements have been marked and carry their final story numbers.
        project.RebuildOpeningLinks();
        return kOk;
    }
    case kStoryInsertAbove:
    case kStoryInsertBelow: {
        // Zero and negative heights are refused here; NaN and infinity were turned away above.
        if (c.height <= 0.0)
            return kErrBadParameter;
        // Story ids are never reused; when they are used up no story can be added.
        if (project.nextStoryId < 1 || project.nextStoryId >= INT16_MAX)
            return kErrGeneral;
        Story fresh;
        // Taken after the checks, so a refused insert uses up no id. The id stays with the story,
        // while its index changes with inserts and deletes around it.
        fresh.id = project.nextStoryId++;
        fresh.name = NameOf(c);
        fresh.height = c.height;
        // From 0 upwards the new story takes the next index and pushes the higher ones up: above 0
        // it gets 1 and the old 1 becomes 2. Below ground it takes the index of the given story,
        // which moves down instead: above -1 it gets -1 and the old -1 becomes -2.
        if (c.kind == kStoryInsertAbove) {
            // The new story sits on top of the given one. The level has to be read before
            // PlaceStory, because inserting into the list can leave `story` pointing at the wrong
            // place.
            fresh.level = story->level + story->height;
            if (c.index >= 0) {
                fresh.index = int16_t(c.index + 1);
                RenumberAfterInsert(project, fresh.index, 1);
            } else {
                fresh.index = c.index;
                RenumberAfterInsert(project, c.index, -1);
            }
        } else {
            fresh.level = story->level - c.height;
            // The test is > here but >= above, because index 0 must not move: a story put below 0
            // gets -1 and the old -1 becomes -2, while one put below 2 takes 2 and the old 2
            // becomes 3.
            if (c.index > 0) {
                fresh.index = c.index;
                RenumberAfterInsert(project, c.index, 1);
            } else {
                fresh.index = int16_t(c.index - 1);
                RenumberAfterInsert(project, fresh.index, -1);
            }
        }
        PlaceStory(project, std::move(fresh));
        return kOk;
    }
    case kStorySetLevel:
        story->level = c.level;
        return kOk;
    case kStoryRename:
        story->name = NameOf(c);
        return kOk;
    case kStorySetHeightAndLevel:
        // Checked before either field is written, so a refusal leaves both height and level as
        // they were.
        if (c.height <= 0.0)
            return kErrBadParameter;
        story->height = c.height;
        story->level = c.level;
        return kOk;
    case kStorySetHeight:
        if (c.height <= 0.0)
            return kErrBadParameter;
        story->height = c.height;
        return kOk;
    default:
        return kErrBadParameter;
    }
}

// Fills the record with the story range, the current story and a block of one entry per story in
// index order. If the block cannot be made, the numbers are already filled in but entries is null.
HostResult StoryTable(Project& project, HostStoryInfo& info) {
    std::memset(&info, 0, sizeof info);
    info.first = project.FirstStory();
    info.last = project.LastStory();
    info.active = project.currentStory;
    std::vector<HostStoryEntry> entries;
    for (const Story& s : project.stories) {
        HostStoryEntry e{};
        e.index = s.index;
        e.id = s.id;
        e.level = s.level;
        // snprintf cuts a name that is too long for the array and still terminates it.
        std::snprintf(e.name, sizeof e.name, "%s", s.name.c_str());
        entries.push_back(e);
    }
    // The block goes to the caller with the record; nothing here frees it.
    info.entries = NewBlockFrom(entries.data(), entries.size() * sizeof(HostStoryEntry));
    return info.entries ? kOk : kErrNoMemory;
}

// Hands out copies of two memo slots of an element, its coordinates and its contour ends. An
// element that lacks either slot is answered like one that does not exist.
HostResult Polygon(Project& project, HostPolygonRequest& r) {
    Element* e = project.FindElement(r.elemType, r.elemIndex);
    if (!e)
        return kErrNotFound;
    auto coords = e->memo.slots.find(kMemoCoords);
    auto ends = e->memo.slots.find(kMemoEnds);
    if (coords == e->memo.slots.end() || ends == e->memo.slots.end())
        return kErrNotFound;
    // Both counts are one less than the entries in the slot, while the blocks are copied whole: 6
    // coordinates give points 5, and 2 ends give contours 1.
    r.points = int32_t(coords->second.size() / sizeof(HostCoord)) - 1;
    r.contours = int32_t(ends->second.size() / sizeof(int32_t)) - 1;
    r.coords = NewBlockFrom(coords->second);
    r.ends = NewBlockFrom(ends->second);
    // The caller gets both blocks or neither. Clearing the pointers keeps a released block from
    // staying in the record.
    if (!r.coords || !r.ends) {
        FreeBlock(r.coords);
        FreeBlock(r.ends);
        r.coords = r.ends = nullptr;
        return kErrNoMemory;
    }
    return kOk;
}

// Reads the library folders again; a part file that has gone bad leaves the library empty and says so.
HostResult ReloadLibrary(Host& host) {
    // The text of the error goes to the report; the caller sees just kErrFileIO.
    std::string error;
    if (!host.LoadProjectLibraries(error)) {
        host.AppendReport(("Library: " + error + "\n").c_str(), 0, 0);
        return kErrFileIO;
    }
    return kOk;
}

// The shared body of the four general entries. Codes that need no record are answered first, then
// a null record is dealt with, and after that each case casts the record to the type that belongs
// to its code. The cast cannot be checked, so code and record type must agree on the caller's
// side.
HostResult Dispatch(HostSlot slot, HostCode code, void* record, intptr_t arg) {
    Host& host = Host::Current();
    host.Enter(slot);
    host.requestLog.push_back(Host::Request{code, slot});
    Project& project = host.CurrentProject();
    switch (code) {
    case kZOOM:
        ++host.zoomRequests;
        return kOk;
    case kCLIB:
        // The folder list is emptied before the reload, which then runs without folders.
        project.libraries.clear();
        return ReloadLibrary(host);
    case kRLIB:
        return ReloadLibrary(host);
    // These three are counted together; nothing is drawn here.
    case kRDRW:
    case kRBLD:
    case kEDRW:
        ++host.redrawRequests;
        return kOk;
    default:
        break;
    }
    if (!record) {
        // These are the codes of the switch below. A code added there belongs here too, or a null
        // record would get it noted as unsupported instead of answered with kErrBadParameter.
        bool known = code == kAPPL || code == kGDAT || code == kCDAT || code == kGSTO || code == kCSTO ||
                     code == kPROJ || code == kSHAR || code == kGPRF || code == kGPLA || code == kCPLA ||
                     code == kPOLY || code == kGSCL || code == kGOFS || code == kGI3D || code == kGC3D ||
                     code == kGLIB || code == kSLIB || code == kALIB || code == kNLIB || code == kGPRN ||
                     code == kCPRN;
        if (known)
            return kErrBadParameter;
        host.NoteUnsupportedRequest(code);
        return kErrNotSupported;
    }
    switch (code) {
    case kAPPL:
        *static_cast<HostAppInfo*>(record) = project.app;
        return kOk;
    case kGDAT: {
        auto* db = static_cast<HostDatabaseInfo*>(record);
        std::memset(db, 0, sizeof *db);
        // Type and index both carry the current database number, and the id is fixed at 1.
        db->type = project.currentDatabase;
        db->index = project.currentDatabase;
        db->id = 1;
        return kOk;
    }
    case kCDAT: {
        auto* db = static_cast<HostDatabaseInfo*>(record);
        // Both ends of the range are allowed. A host set to refuse the change gives the same
        // answer as a bad type.
        if (host.refuseDatabaseChange || db->type < kDatabaseFloorPlan || db->type > kDatabase3D)
            return kErrBadParameter;
        project.currentDatabase = db->type;
        return kOk;
    }
    case kGSTO:
        return StoryTable(project, *static_cast<HostStoryInfo*>(record));
    case kCSTO:
        return StoryCommand(project, *static_cast<const HostStoryCommand*>(record));
    // Both codes get the same answer; the field `shared` tells the two kinds of project apart.
    case kPROJ:
    case kSHAR: {
        auto* info = static_cast<HostProjectInfo*>(record);
        std::memset(info, 0, sizeof *info);
        info->untitled = host.ProjectFile().empty() ? 1 : 0;
        info->shared = project.info.shared ? 1 : 0;
        info->userId = project.info.userId;
        std::snprintf(info->name, sizeof info->name, "%s", project.info.name.c_str());
        // A shared project reports its shared location. If that is empty, or the project is not
        // shared, the host's project file is used.
        std::filesystem::path file = project.info.shared && !project.info.sharedLocation.empty()
                                         ? std::filesystem::path(project.info.sharedLocation)
                                         : host.ProjectFile();
        // Without a file the location stays null from the memset and the request still succeeds.
        // Otherwise the record receives a new location, which has to be released through
        // DeleteLocation, as the DisposeLocation service does.
        if (!file.empty() && !(info->location = MakeLocation(file)))
            return kErrNoMemory;
        return kOk;
    }
    case kGPRF: {
        auto* prefs = static_cast<HostPreferences*>(record);
        std::memset(prefs, 0, sizeof *prefs);
        // The kind comes back from the argument; whatever the record held before was wiped by the
        // memset.
        prefs->kind = int32_t(arg);
        prefs->areaUnit = project.areaUnit;
        return kOk;
    }
    case kGPLA: {
        auto* place = static_cast<HostPlaceInfo*>(record);
        std::memset(place, 0, sizeof *place);
        place->north = project.place.north;
        place->latitude = project.place.latitude;
        place->longitude = project.place.longitude;
        place->altitude = project.place.altitude;
        place->cityIndex = project.place.city;
        return kOk;
    }
    case kCPLA: {
        const auto* place = static_cast<const HostPlaceInfo*>(record);
        // City 0 passes without a lookup; any other number must belong to an existing city
        // attribute.
        if (place->cityIndex != 0 && !project.FindAttribute(kAttrCity, place->cityIndex))
            return kErrBadParameter;
        // The checks come before the first assignment, so a refused request leaves the whole place
        // unchanged.
        if (!std::isfinite(place->north) || !std::isfinite(place->latitude) || !std::isfinite(place->longitude) ||
            !std::isfinite(place->altitude))
            return kErrNotFinite;
        project.place.north = place->north;
        project.place.latitude = place->latitude;
        project.place.longitude = place->longitude;
        project.place.altitude = place->altitude;
        project.place.city = place->cityIndex;
        return kOk;
    }
    case kPOLY:
        return Polygon(project, *static_cast<HostPolygonRequest*>(record));
    case kGI3D: {
        auto* info = static_cast<HostImage3DInfo*>(record);
        std::memset(info, 0, sizeof *info);
        const View3D& v = project.view3D;
        auto shows = [&](int32_t type) -> uint8_t {
            return std::find(v.shownTypes.begin(), v.shownTypes.end(), type) != v.shownTypes.end() ? 1 : 0;
        };
        info->walls = shows(kElemWall);
        info->columns = shows(kElemColumn);
        info->objects = shows(kElemObject);
        info->lamps = shows(kElemLamp);
        info->slabs = shows(kElemSlab);
        info->meshes = shows(kElemMesh);
        info->roofs = shows(kElemRoof);
        info->windows = shows(kElemWindow);
        info->doors = shows(kElemDoor);
        info->beams = shows(kElemBeam);
        info->zones = shows(kElemZone);
        info->allStories = v.allStories ? 1 : 0;
        // With all stories shown the range is the project's present one; the view's own range
        // counts only when allStories is off.
        info->firstStory = v.allStories ? project.FirstStory() : v.firstStory;
        info->lastStory = v.allStories ? project.LastStory() : v.lastStory;
        return kOk;
    }
    case kGC3D: {
        auto* info = static_cast<HostCut3DInfo*>(record);
        std::memset(info, 0, sizeof *info);
        info->on = project.view3D.cutting ? 1 : 0;
        info->count = project.view3D.cutPlanes;
        return kOk;
    }
    case kGLIB:
    case kNLIB: {
        auto* list = static_cast<HostLibraryList*>(record);
        std::memset(list, 0, sizeof *list);
        list->count = int32_t(project.libraries.size());
        // kNLIB asks for the number alone: paths stays null and no block is made.
        if (code == kNLIB)
            return kOk;
        // The folders go out in one run, each with its own terminator: A and BC become the five
        // bytes A, 0, B, C, 0. kSLIB and kALIB expect the same form.
        std::string paths;
        for (const std::string& folder : project.libraries)
            paths += folder + '\0';
        list->paths = NewBlockFrom(paths);
        return list->paths ? kOk : kErrNoMemory;
    }
    case kSLIB:
    case kALIB: {
        const auto* list = static_cast<const HostLibraryList*>(record);
        // Collected apart from the project, so that a bad block or a wrong count leaves
        // project.libraries as it was.
        std::vector<std::string> folders;
        std::string bytes = BlockBytes(list->paths);
        for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find('\0', at);
            if (end == std::string::npos)
                return kErrBadParameter; // every path is terminated
            // An empty path is skipped and does not count: A, 0, 0, B, 0 gives two folders, so
            // count must be 2.
            if (end > at)
                folders.push_back(bytes.substr(at, end - at));
            at = end + 1;
        }
        if (int32_t(folders.size()) != list->count)
            return kErrBadParameter;
        // kSLIB replaces the list; kALIB adds to its end without looking for duplicates. The list
        // has to be changed before the reload that follows.
        if (code == kSLIB)
            project.libraries = folders;
        else
            project.libraries.insert(project.libraries.end(), folders.begin(), folders.end());
        return ReloadLibrary(host);
    }
    case kGPRN: {
        auto* notes = static_cast<HostProjectNotes*>(record);
        std::memset(notes, 0, sizeof *notes);
        notes->text = NewBlockFrom(project.notes);
        return notes->text ? kOk : kErrNoMemory;
    }
    case kCPRN:
        // The bytes are copied into the project; the caller's block is not freed here.
        project.notes = BlockBytes(static_cast<const HostProjectNotes*>(record)->text);
        return kOk;
    case kGSCL:
        static_cast<HostScaleInfo*>(record)->scale = project.drawingScale;
        return kOk;
    case kGOFS:
        *static_cast<HostOffsetInfo*>(record) = HostOffsetInfo{project.offsetX, project.offsetY};
        return kOk;
    default:
        // Codes that belong to the other two entry functions, such as kSECF or kGMGR, end here as
        // well.
        host.NoteUnsupportedRequest(code);
        return kErrNotSupported;
    }
}

// A to D differ in the slot they pass on, which goes into the request log. The last argument is
// ignored, and arg1 matters to kGPRF alone.
HostResult EnvRequestA(AddOnToken, HostCode code, void* record, intptr_t arg1, intptr_t) {
    return Dispatch(kSlotEnvRequestA, code, record, arg1);
}
HostResult EnvRequestB(AddOnToken, HostCode code, void* record, intptr_t arg1, intptr_t) {
    return Dispatch(kSlotEnvRequestB, code, record, arg1);
}
HostResult EnvRequestC(AddOnToken, HostCode code, void* record, intptr_t arg1, intptr_t) {
    return Dispatch(kSlotEnvRequestC, code, record, arg1);
}
HostResult EnvRequestD(AddOnToken, HostCode code, void* record, intptr_t arg1, intptr_t) {
    return Dispatch(kSlotEnvRequestD, code, record, arg1);
}

HostResult EnvRequestFlag(AddOnToken, HostCode code, uint8_t flag) {
    Host& host = Host::Current();
    host.Enter(kSlotEnvRequestFlag);
    host.requestLog.push_back(Host::Request{code, kSlotEnvRequestFlag});
    if (code == kSECF) {
        host.elementChangeFlag = flag;
        return kOk;
    }
    // Just counted, whatever the flag: unlike kRLIB, this code does not read the folders.
    if (code == kRLPC) {
        ++host.libraryReloads;
        return kOk;
    }
    host.NoteUnsupportedRequest(code);
    return kErrNotSupported;
}

// The meaning of the two pointers depends on the code: for kGLUI a part number and a text buffer
// to fill, for kCLST two texts to compare, for kGMGR an element's guid and the guid to fill in.
HostResult EnvRequestTexts(AddOnToken, HostCode code, void* a, void* b) {
    Host& host = Host::Current();
    host.Enter(kSlotEnvRequestTexts);
    host.requestLog.push_back(Host::Request{code, kSlotEnvRequestTexts});
    if (code == kGLUI) {
        if (!a || !b)
            return kErrBadParameter;
        const char* unId = nullptr;
        switch (*static_cast<const int32_t*>(a)) {
        case kBaseDoorPart: unId = kBaseDoorUnId; break;
        case kBaseWindowPart: unId = kBaseWindowUnId; break;
        case kBaseObjectPart: unId = kBaseObjectUnId; break;
        default: return kErrBadParameter;
        }
        // The buffer behind b must have room for 128 bytes; its size is not passed in, so this is
        // a duty of the caller.
        std::snprintf(static_cast<char*>(b), 128, "%s", unId);
        return kOk;
    }
    if (code == kCLST) {
        if (!a || !b)
            return kErrBadParameter;
        // The result code is the answer, kOk for yes and kErrNotFound for no; neither text is
        // changed.
        return host.Library().DerivesFrom(static_cast<const char*>(a), static_cast<const char*>(b)) ? kOk
                                                                                                  : kErrNotFound;
    }
    if (code == kGMGR) {
        // The group of an element; the answer keeps its value when the element is in none.
        if (!a || !b)
            return kErrBadParameter;
        const auto* element = static_cast<const HostGuid*>(a);
        // Direct membership goes before the links, and the first group that lists the element
        // wins.
        for (const Group& g : host.CurrentProject().groups)
            for (const HostGuid& m : g.members)
                if (SameGuid(m, *element)) {
                    *static_cast<HostGuid*>(b) = g.guid;
                    return kOk;
                }
        // A grouping element answers the outermost grouping element that holds it through the links, itself
        // when none holds it. A chain longer than the project has grouping elements is a loop: no answer then.
        Project& project = host.CurrentProject();
        const Element* top = project.FindElement(*element);
        // An unknown element, or one that is no grouping element, also gives kOk with b untouched.
        // A caller that wants to notice this must set b beforehand.
        if (!top || top->Header().typeId != kElemGroup)
            return kOk;
        // Climbs link by link. With two grouping elements a sound chain needs at most one climb;
        // if they link to each other, two climbs bring steps to 0 and the third round gives up. A
        // link that leads to no grouping element ends the climb at the last one found.
        for (int32_t steps = project.ElementCount(kElemGroup); !IsNullGuid(top->BodyPart<HostGroup>().link); --steps) {
            const Element* up = project.FindElement(top->BodyPart<HostGroup>().link);
            if (!up || up->Header().typeId != kElemGroup)
                break;
            if (steps <= 0)
                return kOk;
            top = up;
        }
        *static_cast<HostGuid*>(b) = top->Header().guid;
        return kOk;
    }
    host.NoteUnsupportedRequest(code);
    return kErrNotSupported;
}

} // namespace

// Each function goes into the slot that it also reports to Host::Enter, so the two have to be
// changed together.
void InstallEnvironmentServices(HostFunctionTable& table) {
    PutService<EnvRequestFn>(table, kSlotEnvRequestA, EnvRequestA);
    PutService<EnvRequestFn>(table, kSlotEnvRequestB, EnvRequestB);
    PutService<EnvRequestFn>(table, kSlotEnvRequestC, EnvRequestC);
    PutService<EnvRequestFn>(table, kSlotEnvRequestD, EnvRequestD);
    PutService<EnvRequestFlagFn>(table, kSlotEnvRequestFlag, EnvRequestFlag);
    PutService<EnvRequestTextsFn>(table, kSlotEnvRequestTexts, EnvRequestTexts);
}

} // namespace host
