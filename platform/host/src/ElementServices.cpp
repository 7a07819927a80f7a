// The element database services: elements, memos, defaults, changes by mask, deletion, selection, links,
// solid-operation links, user data and add-on data on element defaults.
#include "host/Host.h"
#include "host/MemberSection.h"
#include "host/ProjectFile.h"
#include "host/WallJoins.h"
#include "host/WallSection.h"

#include "hostkit/Elements.h"

#include "ParamHandles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace host {

using namespace hostkit;

namespace {

// Serves an add-on's reads and changes of the current project's elements. A call finds its element
// by GUID or by type and index, checks the input, edits a copy of the record and stores it; Serve
// writes the stored record back to the add-on. Memos go out as new blocks that DisposeMemo frees
// and come in as bytes copied by TakeMemo. Two things derived from the elements must follow the
// changes: the wall plan used for joins, forgotten when walls move or go, and the lists of
// openings kept in each wall's memo. The parameter handle functions at the end convert between
// stored parameters and blocks.
constexpr double kPointTolerance = 1e-9; // metres; points compared for the stretch edit

bool SupportedType(int32_t type) {
    // The first test is a range over the type numbers, so a type numbered between wall and mesh is
    // accepted without being named here.
    return (type >= kElemWall && type <= kElemMesh) || type == kElemZone || type == kElemLine || type == kElemArc ||
           type == kElemGroup;
}

// The element a header names: by GUID when it has one, else by type and index.
Element* Named(Project& project, const HostElemHeader& header) {
    // A GUID decides alone: when it finds nothing, type and index are not tried.
    if (!IsNullGuid(header.guid))
        return project.FindElement(header.guid);
    return project.FindElement(header.typeId, header.index);
}

// Picks the error for a header that Named could not resolve. Deleted elements stay in their list,
// so an index inside the list means the element was deleted: with 5 walls stored, a failed index 3
// gives kErrDeleted and index 6 kErrNotFound. A header with a GUID gets kErrNotFound.
HostResult Missing(Project& project, const HostElemHeader& header) {
    auto it = project.elements.find(header.typeId);
    if (IsNullGuid(header.guid) && it != project.elements.end() && header.index >= 1 &&
        header.index <= int32_t(it->second.size()))
        return kErrDeleted;
    return kErrNotFound;
}

// Memo handles from stored data. Every handle is new; the caller releases them with DisposeMemo.
bool HandlesFromMemo(const Memo& memo, HostElemMemo& out) {
    // Cleared first, so that after a failure halfway the handles not yet made are null and
    // ReleaseMemoHandles can run over the whole memo.
    std::memset(&out, 0, sizeof out);
    for (const auto& [slot, bytes] : memo.slots) {
        // Slots count from 1; data stored under a number outside the memo's range is not handed
        // out.
        if (slot < 1 || slot > kMemoSlots)
            continue;
        if (!(out[slot] = NewBlockFrom(bytes)))
            return false;
    }
    // Parameters need their own conversion because an array parameter holds a further handle
    // inside the block.
    if (!memo.params.empty() && !(out[kMemoParams] = HandleFromParams(memo.params)))
        return false;
    return true;
}

void ReleaseMemoHandles(HostElemMemo& memo) {
    // Freed first and by its own function, which also frees the arrays' handles. It is then set to
    // null so that the loop over the slots does not free the block a second time.
    FreeParamHandle(memo[kMemoParams]);
    memo[kMemoParams] = nullptr;
    for (HostHandle& h : memo.slot) {
        FreeBlock(h);
        h = nullptr;
    }
}

// Takes the slots a memo record holds into stored data; slots left null stay as they were.
void TakeMemo(const HostElemMemo& memo, Memo& into) {
    for (int slot = 1; slot <= kMemoSlots; ++slot) {
        HostHandle h = memo[slot];
        // The lists of a wall's windows and doors are kept by the host, so an add-on's copy of
        // them is not taken.
        if (!h || slot == kMemoLinkedA || slot == kMemoLinkedB)
            continue;
        if (slot == kMemoParams)
            into.params = ParamsFromHandle(h);
        else
            into.slots[slot] = BlockBytes(h);
    }
}

// What the host derives for a wall (its joins and the outline they trim) is the host's: what an add-on hands in
// for those slots is dropped.
void DropDerivedSlots(Element& e) {
    // Leaves before the record is copied, which is large, when there is nothing to drop.
    if (e.memo.slots.empty())
        return;
    const HostElemRecord record = e.RecordCopy();
    std::erase_if(e.memo.slots, [&](const auto& slot) { return IsDerivedWallSlot(record, slot.first); });
}

// A wall's memo as the host hands it out: its stored slots with the derived ones in place of any stored there.
bool AddDerivedSlots(Host& host, const Element& e, HostElemMemo& memo) {
    // Other elements have no derived slots, so their memo is complete as it is.
    if (e.Header().typeId != kElemWall)
        return true;
    const WallPlanPart plan = e.BodyPart<WallPlanPart>();
    for (int slot = 1; slot <= kMemoSlots; ++slot)
        if (memo[slot] && IsDerivedWallSlot(e.Header(), plan, slot)) {
            // A stored block in a derived slot is freed before the new one takes its place. It
            // goes even when no new one follows, so old joins are not handed out.
            FreeBlock(memo[slot]);
            memo[slot] = nullptr;
        }
    // Given to the call below as storage the answer may point into, so it has to live as long as
    // the answer is used.
    std::string spare;
    const std::string* joined = PackedWallJoinSlotsOf(host, e, spare);
    if (!joined)
        return true;
    return ForEachPackedSlot(*joined, [&](int slot, const char* data, size_t size) {
        return (memo[slot] = NewBlockFrom(data, size)) != nullptr;
    });
}

// Both the story and the layer named in the header must exist in the project.
bool ValidPlacement(Project& project, const HostElemRecord& r) {
    return project.FindStory(r.header.story) && project.FindAttribute(kAttrLayer, r.header.layer);
}

bool IsOpening(int32_t type) { return type == kElemWindow || type == kElemDoor; }

// A record as the host hands it out. A door or window has one mirroring, the one it is drawn with (its first
// orientation byte differing from its second); its "reflected" byte and, for a door, its hinge at the start
// (which differs from its swing to the interior when the door is mirrored) say the same.
// Written straight into the add-on's record: an element record is large, and every get and create hands one out.
void Serve(const Element& e, HostElemRecord& served) {
    e.RecordInto(served);
    const int32_t type = served.header.typeId;
    if (IsOpening(type)) {
        HostOpening& o = type == kElemDoor ? served.door : served.window;
        // Example for a door: orientation bytes 0 and 1 mean mirrored, so reflected is 1, and a
        // door that swings to the interior gets hingeAtStart 0. With equal bytes the same door
        // gets reflected 0 and hingeAtStart 1.
        const bool mirrored = o.orientation[0] != o.orientation[1];
        o.reflected = mirrored ? 1 : 0;
        if (type == kElemDoor)
            o.hingeAtStart = (o.swingToInterior != 0) != mirrored ? 1 : 0;
    }
}

int32_t GetElemCount(AddOnToken, int32_t type) {
    Host& host = Host::Current();
    host.Enter(kSlotGetElemCount);
    return host.CurrentProject().ElementCount(type);
}

// The header of the record says which element is wanted; the whole record is then overwritten with
// it.
HostResult GetElement(AddOnToken, HostElemRecord* elem) {
    Host& host = Host::Current();
    host.Enter(kSlotGetElement);
    if (!elem)
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    Element* e = Named(project, elem->header);
    if (!e)
        return Missing(project, elem->header);
    // A type of 0 accepts whatever the GUID finds. A type that contradicts the element found is
    // answered as not found.
    if (elem->header.typeId != 0 && elem->header.typeId != e->Header().typeId)
        return kErrNotFound;
    Serve(*e, *elem);
    return kOk;
}

HostResult GetElemMemo(AddOnToken, const HostGuid* guid, HostElemMemo* memo) {
    Host& host = Host::Current();
    host.Enter(kSlotGetElemMemo);
    if (!guid || !memo)
        return kErrBadParameter;
    Element* e = host.CurrentProject().FindElement(*guid);
    if (!e)
        return kErrNotFound;
    // Either step can fail with some handles already made, so the whole memo is released before
    // the error is returned. After success the handles belong to the caller.
    if (!HandlesFromMemo(e->memo, *memo) || !AddDerivedSlots(host, *e, *memo)) {
        ReleaseMemoHandles(*memo);
        return kErrNoMemory;
    }
    return kOk;
}

HostResult GetElemDefaults(AddOnToken, HostElemRecord* elem, HostElemMemo* memo) {
    Host& host = Host::Current();
    host.Enter(kSlotGetElemDefaults);
    if (!elem || !SupportedType(elem->header.typeId))
        return kErrBadParameter;
    const ElemDefault& d = host.ToolDefault(elem->header.typeId);
    // Read before the record is overwritten by the default.
    HostCode variation = elem->header.variation;
    *elem = d.record;
    // A variation the caller asked for is kept, and 0 takes the default's own. The story is the
    // current one, whatever the default was stored with.
    elem->header.variation = variation ? variation : d.record.header.variation;
    elem->header.story = host.CurrentProject().currentStory;
    if (memo && !HandlesFromMemo(d.memo, *memo)) {
        ReleaseMemoHandles(*memo);
        return kErrNoMemory;
    }
    return kOk;
}

// Checks the record and memo, stores them as a new element and writes the stored record back. The
// element is added after the last check, so a refused call leaves none behind.
HostResult CreateElement(AddOnToken, HostElemRecord* elem, const HostElemMemo* memo) {
    Host& host = Host::Current();
    host.Enter(kSlotCreateElement);
    if (!elem)
        return kErrBadParameter;
    int32_t type = elem->header.typeId;
    // A number outside the type range is a bad parameter; a real type the host does not create is
    // answered with kErrNotSupported below.
    if (type < 1 || type > kElemTypeMax)
        return kErrBadParameter;
    if (!SupportedType(type))
        return kErrNotSupported;
    Project& project = host.CurrentProject();
    if (!ValidPlacement(project, *elem))
        return kErrBadParameter;
    if (IsOpening(type)) {
        // The owner is read through window for doors as well, here and in the other services that
        // deal with openings.
        Element* wall = project.FindElement(elem->window.ownerGuid);
        if (!wall || wall->Header().typeId != kElemWall)
            return kErrBadParameter;
        // An opening stands on its wall's story, whatever story the caller gave.
        elem->header.story = wall->Header().story;
    }
    // The record is settled here, then stored once.
    HostElemRecord record = *elem;
    // The identity is cleared, so a record read from one element can be used to create another
    // without carrying over its GUID.
    record.header.guid = HostGuid{};
    record.header.modStamp = 0;
    Element e;
    if (memo) {
        TakeMemo(*memo, e.memo);
        // Judged by the local record, because the element has no record of its own yet.
        std::erase_if(e.memo.slots, [&](const auto& slot) { return IsDerivedWallSlot(record, slot.first); });
    }
    // Each check answers a non-empty text when it finds an offending number. Both lead to
    // kErrNotFinite, coordinates that are too far out included.
    if (!NonFiniteNumberOf(record, e.memo).empty() || !FarCoordinateOf(record, e.memo).empty())
        return kErrNotFinite;
    if (DrawnFromSection(record)) {
        // The element's own section drawing (a wall's, beam's or column's): refused unless it holds a polygon;
        // the host keeps it and offers it back as the element's custom section.
        auto drawn = e.memo.slots.find(kMemoExtraIn);
        // The polygons are read just to prove that the drawing holds one; what is kept is the
        // slot's bytes as they came.
        std::vector<SectionPolygon> section;
        std::string error;
        if (drawn == e.memo.slots.end() || !ReadWallSection(drawn->second, section, error))
            return kErrBadParameter;
        e.memo.slots[kMemoExtraOut] = drawn->second;
        record.header.hasMemo = 1;
    }
    // Called on the settled record while the new wall is not yet among the project's elements.
    if (type == kElemWall)
        JoinWallBegin(project, record);
    e.SetRecord(record);
    // The local element is moved from here; what follows works on the stored one.
    Element& created = project.AddElement(std::move(e));
    if (IsOpening(type)) {
        // The wall lists its new opening; a full rebuild per opening would make imports quadratic.
        Element* wall = project.FindElement(record.window.ownerGuid);
        // Windows are listed in one slot and doors in the other, each as a plain run of GUIDs: a
        // third window appended makes the slot 3 * sizeof(HostGuid) bytes long.
        int slot = type == kElemWindow ? kMemoLinkedA : kMemoLinkedB;
        wall->memo.slots[slot].append(reinterpret_cast<const char*>(&created.Header().guid), sizeof(HostGuid));
        // The flag in the wall's record has to agree with the slot just filled.
        wall->Edit([&](HostElemRecord& w) { (type == kElemWindow ? w.wall.hasLinkedA : w.wall.hasLinkedB) = 1; });
        wall->MutableHeader().hasMemo = 1;
    }
    // Gives the caller the record as stored, with the GUID the new element received.
    Serve(created, *elem);
    return kOk;
}

HostResult DeleteElements(AddOnToken, HostHandle headers, int32_t count) {
    Host& host = Host::Current();
    host.Enter(kSlotDeleteElements);
    // The count is checked against the block's size, so that the loop does not read headers beyond
    // its end.
    if (!headers || count < 0 || size_t(BlockSize(headers)) < size_t(count) * sizeof(HostElemHeader))
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    const auto* list = reinterpret_cast<const HostElemHeader*>(*headers);
    // All headers are resolved before anything is removed, so one that names no element refuses
    // the whole call. A wall and its own window may both be listed: removing the window a second
    // time changes nothing.
    std::vector<Element*> doomed;
    for (int32_t i = 0; i < count; ++i) {
        Element* e = Named(project, list[i]);
        if (!e)
            return Missing(project, list[i]);
        doomed.push_back(e);
    }
    // Placed after the checks, so a refused call is not noted as a change.
    project.NoteChange();
    // What the host files its walls in for their joins holds the walls that are there.
    if (std::any_of(doomed.begin(), doomed.end(), [](const Element* e) { return e->Header().typeId == kElemWall; }))
        project.ForgetWallPlan();
    // The element is marked, not taken out of its list: the indices of the others stay as they are
    // and Missing can still tell a deleted element from an unknown one. What refers to it by GUID
    // (links, solid links, selection, group members) is removed.
    auto remove = [&](Element& e) {
        e.deleted = true;
        const HostGuid g = e.Header().guid;
        std::erase_if(project.links, [&](const Link& l) { return SameGuid(l.a, g) || SameGuid(l.b, g); });
        std::erase_if(project.solidLinks,
                      [&](const SolidLink& l) { return SameGuid(l.target, g) || SameGuid(l.op, g); });
        std::erase_if(project.selection, [&](const HostGuid& s) { return SameGuid(s, g); });
        for (Group& group : project.groups)
            std::erase_if(group.members, [&](const HostGuid& m) { return SameGuid(m, g); });
    };
    for (Element* e : doomed) {
        // An opening goes with its wall.
        if (e->Header().typeId == kElemWall)
            for (int32_t type : {kElemWindow, kElemDoor})
                for (Element& o : project.elements[type])
                    if (!o.deleted && SameGuid(o.BodyPart<HostOpening>().ownerGuid, e->Header().guid))
                        remove(o);
        remove(*e);
    }
    // Done once after the whole list, to bring the walls' lists of openings in line with what is
    // left.
    project.RebuildOpeningLinks();
    return kOk;
}

// Merges the masked parts of elem into a copy of the stored record, checks the result, then stores
// it together with the memo slots handed in. The record written back is the element as it now
// stands.
HostResult ChangeElement(AddOnToken, HostElemRecord* elem, const HostElemRecord* mask, const HostElemMemo* memo) {
    Host& host = Host::Current();
    host.Enter(kSlotChangeElement);
    if (!elem)
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    Element* e = Named(project, elem->header);
    if (!e)
        return Missing(project, elem->header);
    HostElemRecord changed = e->RecordCopy();
    // Kept before the merge below overwrites it, to tell later whether an opening changed its
    // wall.
    const HostGuid oldOwner = changed.window.ownerGuid;
    auto* target = reinterpret_cast<unsigned char*>(&changed);
    const auto* source = reinterpret_cast<const unsigned char*>(elem);
    const auto* bits = reinterpret_cast<const unsigned char*>(mask);
    for (size_t i = 0; i < sizeof changed; ++i) {
        // Without a mask the whole record is taken.
        unsigned char m = bits ? bits[i] : 0xFF;
        // Bits set in the mask come from the caller, the others stay: stored 5A, given C3 and mask
        // 0F (hex) make 53.
        target[i] = static_cast<unsigned char>((target[i] & ~m) | (source[i] & m));
    }
    // The identity of an element is the host's.
    changed.header.typeId = e->Header().typeId;
    // Type, index and GUID are put back even when the mask covered them, so a change cannot turn
    // one element into another.
    changed.header.index = e->Header().index;
    changed.header.guid = e->Header().guid;
    if (!ValidPlacement(project, changed))
        return kErrBadParameter;
    // Asked of openings alone, since the owner field has a meaning just for them.
    bool ownerChanged = IsOpening(changed.header.typeId) &&
                        !SameGuid(changed.window.ownerGuid, oldOwner);
    if (ownerChanged) {
        Element* wall = project.FindElement(changed.window.ownerGuid);
        if (!wall || wall->Header().typeId != kElemWall)
            return kErrBadParameter;
    }
    // Set whether or not the owner changed, so an opening cannot be moved to another story apart
    // from its wall.
    if (IsOpening(changed.header.typeId))
        changed.header.story = project.FindElement(changed.window.ownerGuid)->Header().story;
    // Checked before anything changes (the record and the slots handed in; the slots kept were checked when
    // they came): a refused change leaves the element as it was.
    Memo incoming;
    if (memo)
        TakeMemo(*memo, incoming);
    if (!NonFiniteNumberOf(changed, incoming).empty() || !FarCoordinateOf(changed, incoming).empty())
        return kErrNotFinite;
    // Has to be worked out before SetRecord, while the old story can still be read from the
    // element.
    bool storyMoved = changed.header.typeId == kElemWall && changed.header.story != e->Header().story;
    // What the host files its walls by (their plan, for joins) is kept unless the wall's plan moved: an import
    // changes every wall it makes, mostly not where it stands, and filing all walls again each time made it
    // quadratic.
    bool planMoved = storyMoved;
    // A story change has already settled the question, so the plans are compared only when the
    // story stayed.
    if (changed.header.typeId == kElemWall && !storyMoved) {
        const WallPlanPart before = e->BodyPart<WallPlanPart>();
        WallPlanPart after;
        // Takes the first bytes of the wall body as its plan part, so WallPlanPart must match the
        // start of the wall's layout. The comparison is by bytes: a difference without meaning
        // costs one more filing, while a real one is not missed.
        std::memcpy(&after, &changed.wall, sizeof after);
        planMoved = std::memcmp(&before, &after, sizeof before) != 0;
    }
    e->SetRecord(changed);
    if (storyMoved) {
        // Openings stand on their wall's story.
        for (int32_t type : {kElemWindow, kElemDoor})
            for (Element& o : project.elements[type])
                if (!o.deleted && SameGuid(o.BodyPart<HostOpening>().ownerGuid, changed.header.guid))
                    o.MutableHeader().story = changed.header.story;
    }
    if (memo) {
        // Slots handed in replace those stored; slots the caller left null keep their data.
        for (auto& [slot, bytes] : incoming.slots)
            e->memo.slots[slot] = std::move(bytes);
        // The handle is tested, not the list read from it, so a block that holds no parameters
        // clears the stored ones while a null handle keeps them.
        if ((*memo)[kMemoParams])
            e->memo.params = std::move(incoming.params);
    }
    // Runs after the new record and slots are in place, because what counts as derived depends on
    // the record.
    DropDerivedSlots(*e);
    e->MutableHeader().modStamp = project.NextStamp();
    if (planMoved)
        project.ForgetWallPlan();
    e->MutableHeader().hasMemo = e->memo.Empty() ? 0 : 1;
    // Both the wall that lost the opening and the one that gained it need a new list.
    if (ownerChanged)
        project.RebuildOpeningLinks();
    Serve(*e, *elem);
    return kOk;
}

// Gives each listed element the same parameters. The other slots of the memo are not looked at.
HostResult ChangeElemParams(AddOnToken, HostHandle headers, int32_t count, const HostElemMemo* memo) {
    Host& host = Host::Current();
    host.Enter(kSlotChangeElemParams);
    if (!headers || !memo || count < 0 || size_t(BlockSize(headers)) < size_t(count) * sizeof(HostElemHeader))
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    auto* list = reinterpret_cast<HostElemHeader*>(*headers);
    const std::vector<StoredParam> params = ParamsFromHandle((*memo)[kMemoParams]);
    if (!NonFiniteParameterOf(params).empty())
        return kErrNotFinite;
    // The elements are changed one after the other: a header that names none ends the call with
    // those before it already changed.
    for (int32_t i = 0; i < count; ++i) {
        Element* e = Named(project, list[i]);
        if (!e)
            return Missing(project, list[i]);
        e->memo.params = params;
        e->MutableHeader().modStamp = project.NextStamp();
        e->MutableHeader().hasMemo = e->memo.Empty() ? 0 : 1;
        // The caller's block gets the new header, with the new stamp and memo flag.
        list[i] = e->Header();
    }
    return kOk;
}

bool Selected(const Project& project, const HostGuid& g) {
    for (const HostGuid& s : project.selection)
        if (SameGuid(s, g))
            return true;
    return false;
}

// Each bit set in the filter adds a condition and the element must meet them all: 5 asks for a
// visible layer and a place in the selection. With 0, an existing element passes.
int32_t ElementFilter(AddOnToken, int32_t type, int32_t index, int32_t filter) {
    Host& host = Host::Current();
    host.Enter(kSlotElementFilter);
    Project& project = host.CurrentProject();
    Element* e = project.FindElement(type, index);
    if (!e)
        return 0;
    if (filter & 0x01) {
        Attribute* layer = project.FindAttribute(kAttrLayer, e->Header().layer);
        // An element whose layer cannot be found counts as hidden.
        if (!layer || (layer->record.layer.flags & kLayerHidden))
            return 0;
    }
    if ((filter & 0x02) && e->Header().story != project.currentStory)
        return 0;
    if ((filter & 0x04) && !Selected(project, e->Header().guid))
        return 0;
    return 1;
}

bool SamePoint(const double* a, const double* b) {
    // Compared axis by axis and strictly: coordinates 0.5e-9 apart are the same, 1e-9 or more
    // apart are not.
    return std::fabs(a[0] - b[0]) < kPointTolerance && std::fabs(a[1] - b[1]) < kPointTolerance;
}

// The edit code decides what arg points to: STRE takes a pair of points, MOVE a shift of two
// numbers. Elements are stored one by one as the loop reaches them.
HostResult ElementEdit(AddOnToken, HostCode edit, HostHandle headers, int32_t count, const void* arg) {
    Host& host = Host::Current();
    host.Enter(kSlotElementEdit);
    if (!headers || !arg || count < 0 || size_t(BlockSize(headers)) < size_t(count) * sizeof(HostElemHeader))
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    const auto* list = reinterpret_cast<const HostElemHeader*>(*headers);
    if (edit == MakeCode("STRE")) {
        const auto* pair = static_cast<const HostEditPair*>(arg);
        for (int32_t i = 0; i < count; ++i) {
            Element* e = Named(project, list[i]);
            if (!e)
                return Missing(project, list[i]);
            HostElemRecord r = e->RecordCopy();
            double *begin, *end;
            // The two pointers lead into the local copy of the record, so nothing changes until it
            // is stored below.
            if (r.header.typeId == kElemWall) {
                begin = r.wall.begin;
                end = r.wall.end;
            } else if (r.header.typeId == kElemBeam) {
                begin = r.beam.begin;
                end = r.beam.end;
            } else {
                return kErrNotSupported;
            }
            // The begin point is tried first, so it is the one that moves when both ends lie at
            // the given point. A point at neither end refuses the edit.
            double* point = SamePoint(begin, pair->from) ? begin : SamePoint(end, pair->from) ? end : nullptr;
            if (!point)
                return kErrBadParameter;
            point[0] = pair->to[0];
            point[1] = pair->to[1];
            e->SetRecord(r);
            e->MutableHeader().modStamp = project.NextStamp();
            // The wall's ends are part of what walls are filed by, so the filing is dropped once
            // the new record is stored.
            if (e->Header().typeId == kElemWall)
                project.ForgetWallPlan();
        }
        return kOk;
    }
    if (edit == MakeCode("MOVE")) {
        const auto* d = static_cast<const double*>(arg); // dx, dy
        for (int32_t i = 0; i < count; ++i) {
            Element* e = Named(project, list[i]);
            if (!e)
                return Missing(project, list[i]);
            HostElemRecord r = e->RecordCopy();
            // Shifts the x and y of a point in the local record; the record has no effect until
            // SetRecord.
            auto shift = [&](double* p) {
                p[0] += d[0];
                p[1] += d[1];
            };
            switch (r.header.typeId) {
            case kElemWall:
                shift(r.wall.begin);
                shift(r.wall.end);
                break;
            case kElemBeam:
                shift(r.beam.begin);
                shift(r.beam.end);
                break;
            case kElemColumn:
                shift(r.column.position);
                break;
            // A lamp's position is reached through object, as the two share this case.
            case kElemObject:
            case kElemLamp:
                shift(r.object.position);
                break;
            case kElemRoof:
                shift(r.roof.pivotBegin);
                shift(r.roof.pivotEnd);
                // A roof has its pivot line in the record and its outline in the memo, so it goes
                // on to the outline code after the line is moved.
                [[fallthrough]];
            default: {
                // Types not named above are moved by the coordinates in their memo. One without
                // that slot has no points to shift here.
                auto it = e->memo.slots.find(kMemoCoords);
                if (it != e->memo.slots.end()) {
                    size_t n = it->second.size() / sizeof(HostCoord);
                    auto* c = reinterpret_cast<HostCoord*>(it->second.data());
                    // Entry 0 stays as it is, since the points count from 1: of 5 entries, 1 to 4
                    // are moved. The stored bytes are changed in place.
                    for (size_t k = 1; k < n; ++k) {
                        c[k].x += d[0];
                        c[k].y += d[1];
                    }
                }
                if (r.header.typeId == kElemZone) {
                    // A zone's stamp has its own position in the record and would stay behind if
                    // only the outline moved.
                    r.zone.stampPosition[0] += d[0];
                    r.zone.stampPosition[1] += d[1];
                }
            }
            }
            // Set on the copy before it is stored, so that SetRecord brings the new stamp with it.
            r.header.modStamp = project.NextStamp();
            e->SetRecord(r);
            if (r.header.typeId == kElemWall)
                project.ForgetWallPlan();
        }
        return kOk;
    }
    return kErrNotSupported;
}

// The counterpart of GetElemMemo and GetElemDefaults: frees the blocks they made and sets the
// handles to null, so the record can be filled again.
void DisposeMemo(AddOnToken, HostElemMemo* memo) {
    Host::Current().Enter(kSlotDisposeMemo);
    if (memo)
        ReleaseMemoHandles(*memo);
}

// Selection items use their own numbers for the kinds of element, not the type ids. A type without
// one gives 0.
int32_t SelectionKindOf(int32_t type) {
    switch (type) {
    case kElemWall: return 1;
    case kElemColumn: return 5;
    case kElemBeam: return 6;
    case kElemWindow: return 9;
    case kElemDoor: return 11;
    case kElemObject: return 13;
    case kElemLamp: return 14;
    case kElemSlab: return 15;
    case kElemRoof: return 17;
    case kElemMesh: return 20;
    case kElemZone: return 33;
    default: return 0;
    }
}

// Answers what is selected; items may be null when the caller wants just the count. A block handed
// out is the caller's to free, and an empty selection leaves the handle null.
HostResult GetSelection(AddOnToken, HostSelectionInfo* info, HostHandle* items) {
    Host& host = Host::Current();
    host.Enter(kSlotGetSelection);
    if (!info)
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    std::vector<HostSelectionItem> list;
    for (const HostGuid& g : project.selection) {
        Element* e = project.FindElement(g);
        // A selected GUID that no longer finds an element is skipped, so the count covers what was
        // found.
        if (!e)
            continue;
        HostSelectionItem item{};
        item.kind = SelectionKindOf(e->Header().typeId);
        item.guid = g;
        item.elemIndex = e->Header().index;
        list.push_back(item);
    }
    std::memset(info, 0, sizeof *info);
    info->kind = list.empty() ? 0 : 1;
    info->count = int32_t(list.size());
    if (items) {
        *items = nullptr;
        if (!list.empty() && !(*items = NewBlockFrom(list.data(), list.size() * sizeof(HostSelectionItem))))
            return kErrNoMemory;
    }
    return kOk;
}

HostResult SelectElements(AddOnToken, const HostSelectionItem* items, int32_t count, int32_t add) {
    Host& host = Host::Current();
    host.Enter(kSlotSelectElements);
    if (count < 0 || (count > 0 && !items))
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    // Checked for the whole list before the selection is cleared, so an unknown element leaves the
    // old selection as it was.
    for (int32_t i = 0; i < count; ++i)
        if (!project.FindElement(items[i].guid))
            return kErrNotFound;
    // Without add the list replaces the selection, so a count of 0 empties it.
    if (!add)
        project.selection.clear();
    for (int32_t i = 0; i < count; ++i)
        if (!Selected(project, items[i].guid))
            project.selection.push_back(items[i].guid);
    return kOk;
}

// Follows the rule of Named for the user data record: the GUID decides when there is one, else
// type and index.
Element* UserDataTarget(Project& project, const HostElemUserDataRecord& r) {
    if (!IsNullGuid(r.guid))
        return project.FindElement(r.guid);
    return project.FindElement(r.elemType, r.elemIndex);
}

HostResult GetElemUserData(AddOnToken, HostElemUserDataRecord* record) {
    Host& host = Host::Current();
    host.Enter(kSlotGetElemUserData);
    if (!record)
        return kErrBadParameter;
    Element* e = UserDataTarget(host.CurrentProject(), *record);
    if (!e)
        return kErrNotFound;
    // Stays null when the element holds no user data, which is still answered with kOk.
    record->data = nullptr;
    record->version = e->userData.version;
    record->platformSign = e->userData.platformSign;
    record->flags = e->userData.flags;
    if (e->userData.present && !(record->data = NewBlockFrom(e->userData.bytes)))
        return kErrNoMemory;
    return kOk;
}

HostResult SetElemUserData(AddOnToken, HostElemUserDataRecord* record) {
    Host& host = Host::Current();
    host.Enter(kSlotSetElemUserData);
    if (!record)
        return kErrBadParameter;
    Element* e = UserDataTarget(host.CurrentProject(), *record);
    if (!e)
        return kErrNotFound;
    // A null handle removes the element's user data, together with its version and flags.
    if (!record->data) {
        e->userData = UserData{};
        return kOk;
    }
    e->userData.present = true;
    e->userData.version = record->version;
    e->userData.platformSign = record->platformSign;
    e->userData.flags = record->flags;
    // The element keeps the bytes of the block, not the handle.
    e->userData.bytes = BlockBytes(record->data);
    return kOk;
}

// An owner given in the record comes before the calling add-on: one nonzero id is enough. With
// both at 0 the caller's own ids are used, or zeros when the token is unknown.
ModuleId OwnerOf(Host& host, AddOnToken token, const HostDefaultDataRecord& r) {
    if (r.developerId != 0 || r.localId != 0)
        return {r.developerId, r.localId};
    AddOnRecord* a = host.AddOn(token);
    return a ? ModuleId{a->developerId, a->localId} : ModuleId{0, 0};
}

HostResult GetDefaultAddOnData(AddOnToken token, int32_t type, int32_t index, HostDefaultDataRecord* record,
                               HostHandle* data) {
    Host& host = Host::Current();
    host.Enter(kSlotGetDefaultAddOnData);
    if (!record || !SupportedType(type))
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    if (!project.HasDefault(type, index))
        return kErrNotFound;
    ModuleId owner = OwnerOf(host, token, *record);
    // The first match is the answer, since SetDefaultAddOnData keeps a single entry per owner.
    for (const DefaultAddOnData& d : project.Default(type, index).addOnData) {
        if (d.owner != owner)
            continue;
        record->platformSign = d.platformSign;
        record->version = d.version;
        record->flags = d.flags;
        record->dataSize = int32_t(d.bytes.size());
        // A caller may pass no data pointer to learn the size and version alone.
        if (data && !(*data = NewBlockFrom(d.bytes)))
            return kErrNoMemory;
        return kOk;
    }
    return kErrNotFound;
}

HostResult SetDefaultAddOnData(AddOnToken token, int32_t type, int32_t index, HostDefaultDataRecord* record,
                               HostHandle* data) {
    Host& host = Host::Current();
    host.Enter(kSlotSetDefaultAddOnData);
    if (!record || !data || !*data || !SupportedType(type))
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    if (!project.HasDefault(type, index))
        return kErrNotFound;
    DefaultAddOnData entry;
    entry.owner = OwnerOf(host, token, *record);
    entry.platformSign = record->platformSign;
    entry.version = record->version;
    entry.flags = record->flags;
    entry.bytes = BlockBytes(*data);
    auto& list = project.Default(type, index).addOnData;
    // The owner's earlier entry goes before the new one is added, which keeps one entry per owner.
    // Entries of other owners on the same default are not touched.
    std::erase_if(list, [&](const DefaultAddOnData& d) { return d.owner == entry.owner; });
    list.push_back(std::move(entry));
    // An index of 0 or below stands for the tool's own default. A change to it is reported to an
    // open settings page, if one has set the hook; a change to a cloned default is not.
    if (host.elemDefaultChanged && index <= 0)
        host.elemDefaultChanged(type, kToolDataUserData);
    return kOk;
}

HostResult CloneElemDefault(AddOnToken, int32_t type, int32_t index, int32_t* newIndex) {
    Host& host = Host::Current();
    host.Enter(kSlotCloneElemDefault);
    if (!newIndex || !SupportedType(type))
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    if (!project.HasDefault(type, index))
        return kErrNotFound;
    // Copied to a local first: the source may itself be in the list, and push_back can move the
    // list's contents while it grows.
    ElemDefault copy = project.Default(type, index);
    // The clone's index is the list's new length, so clones count from 1: with two there already,
    // the next one is 3.
    project.defaults[type].push_back(std::move(copy));
    *newIndex = int32_t(project.defaults[type].size());
    return kOk;
}

// Links have a direction: one from a to b is not found when asked for from b to a.
Link* FindLink(Project& project, const HostGuid& a, const HostGuid& b) {
    for (Link& l : project.links)
        if (SameGuid(l.a, a) && SameGuid(l.b, b))
            return &l;
    return nullptr;
}

// Lists the elements that guid links to, with the flags of each link; links that point at guid are
// left out. No links gives a null handle and kOk.
HostResult GetLinkedElements(AddOnToken, const HostGuid* guid, HostHandle* links) {
    Host& host = Host::Current();
    host.Enter(kSlotGetLinkedElements);
    if (!guid || !links)
        return kErrBadParameter;
    *links = nullptr;
    std::vector<HostLinkItem> list;
    for (const Link& l : host.CurrentProject().links)
        if (SameGuid(l.a, *guid))
            list.push_back(HostLinkItem{l.b, l.flags, 0});
    if (!list.empty() && !(*links = NewBlockFrom(list.data(), list.size() * sizeof(HostLinkItem))))
        return kErrNoMemory;
    return kOk;
}

HostResult GetLinkFlags(AddOnToken, const HostGuid* a, const HostGuid* b, int32_t* flags) {
    Host& host = Host::Current();
    host.Enter(kSlotGetLinkFlags);
    if (!a || !b || !flags)
        return kErrBadParameter;
    Link* l = FindLink(host.CurrentProject(), *a, *b);
    if (!l)
        return kErrNotFound;
    *flags = l->flags;
    return kOk;
}

HostResult CreateLink(AddOnToken, const HostGuid* a, const HostGuid* b, int32_t flags) {
    Host& host = Host::Current();
    host.Enter(kSlotCreateLink);
    Project& project = host.CurrentProject();
    // Both ends must exist, and an element cannot be linked to itself.
    if (!a || !b || SameGuid(*a, *b) || !project.FindElement(*a) || !project.FindElement(*b))
        return kErrBadParameter;
    // Creating a link that exists replaces its flags, so a pair in one direction is stored once.
    if (Link* l = FindLink(project, *a, *b))
        l->flags = flags;
    else
        project.links.push_back(Link{*a, *b, flags});
    return kOk;
}

HostResult DeleteLink(AddOnToken, const HostGuid* a, const HostGuid* b) {
    Host& host = Host::Current();
    host.Enter(kSlotDeleteLink);
    if (!a || !b)
        return kErrBadParameter;
    Project& project = host.CurrentProject();
    // The length before the erase shows afterwards whether there was such a link.
    size_t before = project.links.size();
    std::erase_if(project.links, [&](const Link& l) { return SameGuid(l.a, *a) && SameGuid(l.b, *b); });
    return project.links.size() == before ? kErrNotFound : kOk;
}

// Keeps one entry per target and operator: creating the pair again replaces its kind and flags.
// The same two elements with their roles swapped make a separate entry.
HostResult CreateSolidLink(AddOnToken, const HostGuid* target, const HostGuid* op, int32_t kind, int32_t flags) {
    Host& host = Host::Current();
    host.Enter(kSlotCreateSolidLink);
    Project& project = host.CurrentProject();
    if (!target || !op || SameGuid(*target, *op) || !project.FindElement(*target) || !project.FindElement(*op))
        return kErrBadParameter;
    for (SolidLink& l : project.solidLinks)
        if (SameGuid(l.target, *target) && SameGuid(l.op, *op)) {
            l.kind = kind;
            l.flags = flags;
            return kOk;
        }
    project.solidLinks.push_back(SolidLink{*target, *op, kind, flags});
    return kOk;
}

// Serves both directions with one scan: with targetsOfOperator the guid is matched as operator and
// the targets are listed, otherwise the other way round. The services that call it have entered
// their own slot first.
HostResult SolidLinks(const HostGuid* guid, HostHandle* guids, bool targetsOfOperator) {
    if (!guid || !guids)
        return kErrBadParameter;
    *guids = nullptr;
    std::vector<HostGuid> list;
    for (const SolidLink& l : Host::Current().CurrentProject().solidLinks) {
        if (targetsOfOperator && SameGuid(l.op, *guid))
            list.push_back(l.target);
        if (!targetsOfOperator && SameGuid(l.target, *guid))
            list.push_back(l.op);
    }
    if (!list.empty() && !(*guids = NewBlockFrom(list.data(), list.size() * sizeof(HostGuid))))
        return kErrNoMemory;
    return kOk;
}

HostResult GetSolidLinkTargets(AddOnToken, const HostGuid* op, HostHandle* guids) {
    Host::Current().Enter(kSlotGetSolidLinkTargets);
    return SolidLinks(op, guids, true);
}

HostResult GetSolidLinkOperators(AddOnToken, const HostGuid* target, HostHandle* guids) {
    Host::Current().Enter(kSlotGetSolidLinkOperators);
    return SolidLinks(target, guids, false);
}

// Looks for the guid on either side of a link and answers for the first one found, in the order
// they were created.
HostResult GetSolidLinkData(AddOnToken, const HostGuid* guid, int32_t* kind, int32_t* flags) {
    Host& host = Host::Current();
    host.Enter(kSlotGetSolidLinkData);
    if (!guid || !kind || !flags)
        return kErrBadParameter;
    for (const SolidLink& l : host.CurrentProject().solidLinks)
        if (SameGuid(l.target, *guid) || SameGuid(l.op, *guid)) {
            *kind = l.kind;
            *flags = l.flags;
            return kOk;
        }
    return kErrNotFound;
}

// The id here is the element's index within its type, the number that ElemIdFromGuid gives back.
HostResult GuidFromElemId(AddOnToken, int32_t type, int32_t id, HostGuid* guid) {
    Host& host = Host::Current();
    host.Enter(kSlotGuidFromElemId);
    if (!guid)
        return kErrBadParameter;
    Element* e = host.CurrentProject().FindElement(type, id);
    if (!e)
        return kErrNotFound;
    *guid = e->Header().guid;
    return kOk;
}

int32_t ElemIdFromGuid(AddOnToken, const HostGuid* guid) {
    Host& host = Host::Current();
    host.Enter(kSlotElemIdFromGuid);
    Element* e = guid ? host.CurrentProject().FindElement(*guid) : nullptr;
    // 0 stands for a null or unknown GUID; element indices start at 1.
    return e ? e->Header().index : 0;
}

} // namespace

// Builds the block an add-on receives: one record per parameter, with a handle of its own for each
// array. The result is to be freed with FreeParamHandle, since freeing the outer block alone would
// lose the arrays.
HostHandle HandleFromParams(const std::vector<StoredParam>& params) {
    // Every byte of every record is written first; the arrays' handles, which share their place with the single
    // value, are made after that (a failure frees those made so far and finds the rest null).
    HostHandle handle = NewBlockToFill(params.size() * sizeof(HostLibPartParam));
    if (!handle)
        return nullptr;
    auto* items = reinterpret_cast<HostLibPartParam*>(*handle);
    for (size_t i = 0; i < params.size(); ++i) {
        // Also writes the array flag, which FreeParamHandle reads to decide which records hold a
        // handle.
        params[i].ItemInto(items[i]);
        if (params[i].ArrayFlag() != 0)
            items[i].array = nullptr;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].ArrayFlag() == 0)
            continue;
        if (!(items[i].array = NewBlockFrom(params[i].arrayBytes.data(), params[i].arrayBytes.size()))) {
            FreeParamHandle(handle);
            return nullptr;
        }
    }
    return handle;
}

std::vector<StoredParam> ParamsFromHandle(HostHandle params) {
    std::vector<StoredParam> out;
    // Whole records are counted, so bytes left over at the end that do not make up a record are
    // ignored.
    size_t n = size_t(BlockSize(params)) / sizeof(HostLibPartParam);
    const auto* items = params ? reinterpret_cast<const HostLibPartParam*>(*params) : nullptr;
    out.reserve(n); // an element keeps its parameters for the whole run: no room for more than it has
    for (size_t i = 0; i < n; ++i) {
        // Flag 0 means that the value lies in the record itself, so the record is stored as it is.
        if (items[i].arrayFlag == 0) {
            out.emplace_back(items[i]);
            continue;
        }
        // The array's handle is not kept: its bytes are, and the value's place is left clear.
        HostLibPartParam item = items[i];
        std::memset(item.valueBytes, 0, sizeof item.valueBytes);
        // The array's bytes are copied out and its handle stays with the caller, who still has to
        // free it.
        out.emplace_back(item, BlockBytes(items[i].array));
    }
    return out;
}

// Frees a block made by HandleFromParams or laid out like one. Null is accepted, so a memo without
// parameters can be released too.
void FreeParamHandle(HostHandle params) {
    if (!params)
        return;
    size_t n = size_t(BlockSize(params)) / sizeof(HostLibPartParam);
    auto* items = reinterpret_cast<HostLibPartParam*>(*params);
    // The arrays go first, because their handles can be read only while the outer block still
    // exists.
    for (size_t i = 0; i < n; ++i)
        if (items[i].arrayFlag != 0)
            FreeBlock(items[i].array);
    FreeBlock(params);
}

// Some pairs share one function type, such as getting and setting user data, or solid-link targets
// and operators. The compiler would not notice if the two functions of such a pair were swapped,
// so their slots need care.
void InstallElementServices(HostFunctionTable& table) {
    PutService<GetElemCountFn>(table, kSlotGetElemCount, GetElemCount);
    PutService<GetElementFn>(table, kSlotGetElement, GetElement);
    PutService<GetElemMemoFn>(table, kSlotGetElemMemo, GetElemMemo);
    PutService<GetElemDefaultsFn>(table, kSlotGetElemDefaults, GetElemDefaults);
    PutService<CreateElementFn>(table, kSlotCreateElement, CreateElement);
    PutService<DeleteElementsFn>(table, kSlotDeleteElements, DeleteElements);
    PutService<ChangeElementFn>(table, kSlotChangeElement, ChangeElement);
    PutService<ChangeElemParamsFn>(table, kSlotChangeElemParams, ChangeElemParams);
    PutService<ElementFilterFn>(table, kSlotElementFilter, ElementFilter);
    PutService<ElementEditFn>(table, kSlotElementEdit, ElementEdit);
    PutService<DisposeMemoFn>(table, kSlotDisposeMemo, DisposeMemo);
    PutService<GetSelectionFn>(table, kSlotGetSelection, GetSelection);
    PutService<SelectElementsFn>(table, kSlotSelectElements, SelectElements);
    PutService<ElemUserDataFn>(table, kSlotGetElemUserData, GetElemUserData);
    PutService<ElemUserDataFn>(table, kSlotSetElemUserData, SetElemUserData);
    PutService<DefaultAddOnDataFn>(table, kSlotGetDefaultAddOnData, GetDefaultAddOnData);
    PutService<DefaultAddOnDataFn>(table, kSlotSetDefaultAddOnData, SetDefaultAddOnData);
    PutService<CloneElemDefaultFn>(table, kSlotCloneElemDefault, CloneElemDefault);
    PutService<GetLinkedElementsFn>(table, kSlotGetLinkedElements, GetLinkedElements);
    PutService<GetLinkFlagsFn>(table, kSlotGetLinkFlags, GetLinkFlags);
    PutService<CreateLinkFn>(table, kSlotCreateLink, CreateLink);
    PutService<DeleteLinkFn>(table, kSlotDeleteLink, DeleteLink);
    PutService<CreateSolidLinkFn>(table, kSlotCreateSolidLink, CreateSolidLink);
    PutService<GetSolidLinksFn>(table, kSlotGetSolidLinkTargets, GetSolidLinkTargets);
    PutService<GetSolidLinksFn>(table, kSlotGetSolidLinkOperators, GetSolidLinkOperators);
    PutService<GetSolidLinkDataFn>(table, kSlotGetSolidLinkData, GetSolidLinkData);
    PutService<GuidFromElemIdFn>(table, kSlotGuidFromElemId, GuidFromElemId);
    PutService<ElemIdFromGuidFn>(table, kSlotElemIdFromGuid, ElemIdFromGuid);
}

} // namespace host
