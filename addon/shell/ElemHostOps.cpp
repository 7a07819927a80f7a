// Moving element records between the add-on and the host's element database: defaults, fetch, creation with
// the add-on's user-data header, parameter changes, deletion, selection walks, links and wall moves.
#include "shell/ElemTable.h"

#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "hostlayer/HostLayer.h"
#include "hostlayer/HostLayerRecords.h"
#include "shell/RecordEnvironment.h"
#include "shell/RecordUtilities.h"
#include "math/VecMath.h"
#include "shell/Tolerances.h"

#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

using namespace hostkit;
using namespace elemrec;

namespace {

constexpr int32_t kIfcLayerWord = 42;   // list 133: "IFC", the layer of elements without one
constexpr int32_t kFilterBits = 0x1F;   // the host's element filter takes the low five bits

// A new handle holding one copy of the header.
HostHandle HeaderHandle(const HostElemHeader& header) {
    // The caller owns the returned handle and must kill it; it is null when the allocation fails.
    HostHandle h = MemHandle::Allocate(int32_t(sizeof(HostElemHeader)));
    if (h)
        std::memcpy(*h, &header, sizeof header);
    return h;
}

// Converts the fields wider than one byte in place, each by its own width. Fields made of single
// bytes have no byte order and are left out, and platformSign keeps its stored value. A new
// multi-byte header field needs a line here.
void ConvertHeader(ElemUserDataHeader& h, int32_t sign) {
    HostConvertByteOrder(sign, &h.version, 2);
    HostConvertByteOrder(sign, &h.guid.data1, 4);
    HostConvertByteOrder(sign, &h.guid.data2, 2);
    HostConvertByteOrder(sign, &h.guid.data3, 2);
    HostConvertByteOrder(sign, &h.stepId, 4);
    HostConvertByteOrder(sign, &h.reserved, 4);
}

// The user-data header of an element: false when it has none of at least 52 bytes. `blocks`, when given,
// receives the bytes behind it (the data blocks kept there).
bool ReadHeaderBlock(const HostElemHeader& elem, ElemUserDataHeader& out, std::vector<uint8_t>* blocks = nullptr) {
    HostElemUserDataRecord record{};
    record.elemType = elem.typeId;
    record.elemIndex = elem.index;
    record.guid = elem.guid;
    // A successful call that yields no data counts as having no header.
    if (HostGetElemUserData(&record) != kOk || !record.data)
        return false;
    const int32_t size = MemHandle::GetSize(record.data);
    // A longer block is accepted and a shorter one refused: with a header of 52 bytes, a block of
    // 80 puts 28 bytes into blocks.
    bool ok = size >= int32_t(sizeof out);
    if (ok) {
        std::memcpy(&out, *record.data, sizeof out);
        if (blocks)
            blocks->assign(reinterpret_cast<const uint8_t*>(*record.data) + sizeof out,
                           reinterpret_cast<const uint8_t*>(*record.data) + size);
    }
    // Freed before the size result is looked at, so the handle is released on both paths.
    MemHandle::Kill(&record.data);
    if (!ok)
        return false;
    uint16_t sign = out.platformSign;
    if (sign != kPlatformSignWin) {
        // The sign may itself be stored in the other byte order, so it is tried both as stored and
        // converted, and the stored reading wins if known. When neither is known, the header is
        // returned unconverted with true, and callers have to check its version and GUID.
        HostConvertByteOrder(sign, &sign, 2);
        if (IsKnownPlatformSign(sign) || IsKnownPlatformSign(out.platformSign)) {
            int32_t from = IsKnownPlatformSign(out.platformSign) ? out.platformSign : sign;
            ConvertHeader(out, from);
        }
    }
    return true;
}

// Hands header and blocks to the host as one run of bytes. A caller that wants to keep blocks
// already stored must read them first and pass them in, as UpdateUserDataHeader does; the default
// writes the header alone.
bool WriteHeaderBlock(const HostElemHeader& elem, const ElemUserDataHeader& header,
                      const std::vector<uint8_t>& blocks = {}) {
    HostHandle data = MemHandle::Allocate(int32_t(sizeof header + blocks.size()));
    if (!data)
        return false;
    std::memcpy(*data, &header, sizeof header);
    if (!blocks.empty())
        std::memcpy(*data + sizeof header, blocks.data(), blocks.size());
    HostElemUserDataRecord record{};
    record.elemType = elem.typeId;
    record.elemIndex = elem.index;
    record.guid = elem.guid;
    record.version = kUserDataVersion;
    record.platformSign = uint16_t(GetPlatformSign());
    record.flags = kUserDataFlags;
    record.data = data;
    bool ok = HostSetElemUserData(&record) == kOk;
    // The handle is freed here whether or not the host accepted the data.
    MemHandle::Kill(&data);
    return ok;
}

} // namespace

// Fills the record with the host's defaults for a type, with the memo on request. The type goes in
// first because it tells the host which defaults to fetch.
bool ElemTable::SetElemType(RecordIndex i, int32_t type, bool withMemo) {
    ElemRecord* r = GetRecord(i);
    r->elem.header.typeId = type;
    if (HostGetElemDefaults(&r->elem, withMemo ? &r->memo : nullptr) != kOk)
        return false;
    // Set again so that the record has the requested type whatever the call wrote into the header.
    r->elem.header.typeId = type;
    // Types that use a library part start without one, so the part of the host's default is not
    // taken over; the caller has to set its own.
    if (type == kElemWindow || type == kElemDoor || type == kElemObject || type == kElemLamp)
        SetLibIndex(i, 0);
    return true;
}

// The header must already name the element, for example by type and GUID, as GetOwnerLayerName
// sets them.
bool ElemTable::FetchElem(RecordIndex i) { return HostGetElement(&GetRecord(i)->elem) == kOk; }

// The order matters: the layer must exist before the element is created, and the user data can be
// attached only to an element that exists. The return value is that of the creation; a failed
// write of the header does not change it. Story records end early and get no user data.
int32_t ElemTable::CreateElem(RecordIndex i, const char* globalId, int32_t stepId) {
    EnsureLayer(i);
    int32_t result = CreateHostElem(i);
    if (result != kOk || GetTypeId(i) == kStoryRecordType)
        return result;
    ElemUserDataHeader header{};
    header.platformSign = uint16_t(GetPlatformSign());
    header.version = kUserDataVersion;
    header.guid = *GetGuid(i);
    header.stepId = stepId;
    // Shorter ids are padded by the zeroed header and longer ones are cut. An id that fills the
    // field has no terminator there; ReadUserDataHeader adds one.
    if (globalId)
        std::memcpy(header.globalId, globalId, std::min<size_t>(std::strlen(globalId), sizeof header.globalId));
    WriteHeaderBlock(GetRecord(i)->elem.header, header);
    return result;
}

int32_t ElemTable::CreateHostElem(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    int32_t type = r->elem.header.typeId;
    // A story record is not created as an element but resolved to a story, so none of the code
    // below applies to it.
    if (type == kStoryRecordType)
        return ResolveStoryForRecord(*this, i, FilterStoryLevelOfImport);
    if (type > kElemTypeMax)
        return kErrMissingService;
    // The host may adjust these while creating; the record keeps the add-on's values.
    double refOffset = r->elem.wall.refOffset, endOffset = r->elem.wall.endOffset;
    double roofThickness = r->elem.roof.thickness;
    int32_t result;
    // An exception becomes the result kCreateThrew plus a log entry, so one element that fails
    // does not end the run.
    try {
        result = hostrec::CreateElementUnguarded(&r->elem, &r->memo);
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        gMessageLog.Append("Create Element exception!!! id:").AppendInt(type);
        if (type == kElemZone) {
            // One byte longer than the fields and zeroed, so the texts are terminated even when a
            // field is full.
            char name[sizeof r->elem.zone.name + 1] = {};
            char number[sizeof r->elem.zone.number + 1] = {};
            std::memcpy(name, r->elem.zone.name, sizeof r->elem.zone.name);
            std::memcpy(number, r->elem.zone.number, sizeof r->elem.zone.number);
            gMessageLog.Append(" Room name:").Append(name).Append(" Room number:").Append(number);
        }
        gMessageLog.Append("\n");
        result = kCreateThrew;
    }
    // The saved values were read without looking at the type and go back only into the matching
    // one. This also happens after a failed creation.
    if (type == kElemWall) {
        r->elem.wall.refOffset = refOffset;
        r->elem.wall.endOffset = endOffset;
    } else if (type == kElemRoof) {
        r->elem.roof.thickness = roofThickness;
    }
    return result;
}

// Keeps the record's layer if the host can name it; the name is read only as that test. Otherwise
// the fallback layer is looked up and, if missing, created. False means that no layer could be
// made and the record is unchanged.
bool ElemTable::EnsureLayer(RecordIndex i) {
    char name[kNameSize];
    if (recenv::GetAttributeName(kAttrLayer, GetLayer(i), name))
        return true;
    IFCXString layerName;
    layerName.AppendText133(kIfcLayerWord);
    int32_t index = recenv::FindLayerByName(layerName.GetText());
    if (!index) {
        int16_t created = 0;
        if (!CreateLayer(layerName.GetText(), &created))
            return false;
        index = created;
    }
    SetLayer(i, int16_t(index));
    return true;
}

// Returns early when the current layer already has this name. Otherwise an existing layer is
// preferred to a new one, so repeated calls with one name share a layer.
bool ElemTable::SetLayerByName(RecordIndex i, const char* name) {
    char current[kNameSize];
    if (recenv::GetAttributeName(kAttrLayer, GetLayer(i), current) && CompareTexts(current, name) == 0)
        return true;
    int32_t index = recenv::FindLayerByName(name);
    if (index <= 0) {
        // Stays 0 when the creation fails, and the test below then turns that into false.
        int16_t created = 0;
        CreateLayer(name, &created);
        index = created;
    }
    if (index <= 0)
        return false;
    SetLayer(i, int16_t(index));
    return true;
}

bool ElemTable::GetOwnerLayerName(RecordIndex i, CXString& name) {
    char text[kNameSize];
    int32_t layer = GetLayer(i);
    const HostElemRecord& e = GetRecord(i)->elem;
    if ((e.header.typeId == kElemWindow || e.header.typeId == kElemDoor) && !IsNullGuid(e.window.ownerGuid)) {
        ElemTable owner(1);
        // From here the opening's own layer no longer counts: if the wall cannot be fetched, -1
        // goes to the name lookup.
        layer = -1;
        // The temporary table must really hold its one record before it is used.
        if (owner.Count() == 1) {
            owner.SetTypeId(kFirstRecord, kElemWall);
            owner.SetGuid(kFirstRecord, e.window.ownerGuid);
            if (owner.FetchElem(kFirstRecord))
                layer = owner.GetLayer(kFirstRecord);
        }
    }
    recenv::GetLayerName(layer, text);
    name = text;
    return true;
}

// True tells that the type has parameters and the header handle could be made. A refusal by the
// host does not make it false; the record's header then just stays as it was.
bool ElemTable::ApplyParamsToHost(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    int32_t type = r->elem.header.typeId;
    if (type != kElemWindow && type != kElemDoor && type != kElemObject && type != kElemLamp && type != kElemZone)
        return false;
    HostHandle headers = HeaderHandle(r->elem.header);
    if (!headers)
        return false;
    // The host works on the header in the handle, so what it left there is copied back, but only
    // after success.
    if (HostChangeElemParams(headers, 1, &r->memo) == kOk)
        std::memcpy(&r->elem.header, *headers, sizeof(HostElemHeader));
    MemHandle::Kill(&headers);
    return true;
}

// Deletes the element in the host's database; the record stays in the table with its old header.
int32_t ElemTable::DeleteHostElem(RecordIndex i) {
    HostHandle headers = HeaderHandle(GetRecord(i)->elem.header);
    if (!headers)
        return kErrNoMemory;
    int32_t result = HostDeleteElements(headers, 1);
    MemHandle::Kill(&headers);
    return result;
}

// Returns the id and step number kept with the element. The globalId buffer needs one byte more
// than the header field, for the terminator.
bool ElemTable::ReadUserDataHeader(RecordIndex i, char* globalId, int32_t* stepId) {
    ElemUserDataHeader header{};
    if (!ReadHeaderBlock(GetRecord(i)->elem.header, header))
        return false;
    // The header holds the GUID of the element it was written for. User data found on an element
    // with another GUID is therefore refused, as is another version.
    if (header.version != kUserDataVersion || !SameGuid(header.guid, *GetGuid(i)))
        return false;
    if (globalId) {
        std::memcpy(globalId, header.globalId, sizeof header.globalId);
        globalId[sizeof header.globalId] = 0;
    }
    if (stepId)
        *stepId = header.stepId;
    return true;
}

// Reads the old header with its blocks, replaces the identity fields and writes it all back. An
// element without a usable header gets a new one.
bool ElemTable::UpdateUserDataHeader(RecordIndex i, const char* globalId, int32_t stepId) {
    if (!globalId)
        return false;
    ElemUserDataHeader header{};
    std::vector<uint8_t> blocks;
    bool found = ReadHeaderBlock(GetRecord(i)->elem.header, header, &blocks);
    if (!found || !IsKnownPlatformSign(header.platformSign) || header.version != kUserDataVersion) {
        // Bytes behind something that is no header of ours are no blocks either: they go with it.
        header = ElemUserDataHeader{};
        header.version = kUserDataVersion;
        blocks.clear();
    }
    // The fields are in this platform's byte order once they have been read, so the sign has to
    // say so too.
    header.platformSign = uint16_t(GetPlatformSign());
    header.guid = *GetGuid(i);
    header.stepId = stepId;
    // Cleared first, or a shorter id would keep the tail of the old one: ABC over ABCDEF would
    // still read ABCDEF.
    std::memset(header.globalId, 0, sizeof header.globalId);
    std::memcpy(header.globalId, globalId, std::min<size_t>(std::strlen(globalId), sizeof header.globalId));
    // The data blocks behind the header are the element's too: rewriting the header keeps them.
    return WriteHeaderBlock(GetRecord(i)->elem.header, header, blocks);
}

// Stores the caller's bytes without the add-on's header. The element is named by type and index
// only, and the handle is not freed here.
bool SetElemUserDataRaw(int32_t type, int32_t index, int16_t version, uint16_t platformSign, HostHandle data) {
    HostElemUserDataRecord record{};
    record.elemType = type;
    record.elemIndex = index;
    record.version = version;
    record.platformSign = platformSign;
    record.flags = kUserDataFlags;
    record.data = data;
    return HostSetElemUserData(&record) == kOk;
}

// On success the handle passes to the caller, who must free it; with a null data pointer it is
// freed here and the call only tests for data. Empty data counts as none, and on false no output
// is written.
bool GetElemUserDataRaw(int32_t type, int32_t index, int16_t* version, uint16_t* platformSign, HostHandle* data) {
    HostElemUserDataRecord record{};
    record.elemType = type;
    record.elemIndex = index;
    if (HostGetElemUserData(&record) != kOk || !record.data)
        return false;
    if (MemHandle::GetSize(record.data) <= 0) {
        MemHandle::Kill(&record.data);
        return false;
    }
    if (version)
        *version = record.version;
    if (platformSign)
        *platformSign = record.platformSign;
    if (data)
        *data = record.data;
    else
        MemHandle::Kill(&record.data);
    return true;
}

HostGuid GetElemGuidByIndex(int32_t index, int32_t type) {
    // An index past the number of elements gives the null GUID: with 10 elements of the type,
    // index 11 is answered without asking further.
    if (HostGetElemCount(type) < index)
        return HostGuid{};
    // Asked for every boundary face and every element of the tree: the host names the element's GUID without
    // handing out its record.
    return HostGuidFromElemId(type, index);
}

int32_t GetElemIndexByGuid(const HostGuid& guid) { return HostElemIdFromGuid(&guid); }

// Several selection kinds lead to one element type, since a selection can name different parts of
// an element: 1 to 4 all give a wall. Unlisted kinds such as 25 give 0, which
// ForEachSelectedElement skips.
int32_t SelectionKindToElemType(int32_t kind) {
    if (kind >= 1 && kind <= 4) return kElemWall;
    if (kind == 5) return kElemColumn;
    if (kind >= 6 && kind <= 8) return kElemBeam;
    if (kind == 9 || kind == 10) return kElemWindow;
    if (kind == 11 || kind == 12) return kElemDoor;
    if (kind == 13) return kElemObject;
    if (kind == 14) return kElemLamp;
    if (kind == 15 || kind == 16) return kElemSlab;
    if (kind >= 17 && kind <= 19) return kElemRoof;
    if (kind == 20 || kind == 21) return kElemMesh;
    if (kind >= 33 && kind <= 35) return kElemZone;
    if (kind == 39 || kind == 40) return 19;
    if (kind == 43 || kind == 44) return 21;
    if (kind == 45 || kind == 46) return 22;
    return 0;
}

// Asks for the selection without its items first. Having nothing selected is a success, and the
// callback is then not called.
bool ForEachSelectedElementIfAny(ElemTable& table, RecordIndex i, void* context, SelectedElementCallback callback) {
    HostSelectionInfo info{};
    if (HostGetSelection(&info, nullptr) != kOk || info.kind == 0)
        return true;
    return ForEachSelectedElement(table, i, context, callback);
}

// Puts one selected element after another into record i and calls back. The result is true on each
// path, so a callback that stops the walk must report the cause through its context.
bool ForEachSelectedElement(ElemTable& table, RecordIndex i, void* context, SelectedElementCallback callback) {
    HostSelectionInfo info{};
    HostHandle items = nullptr;
    if (HostGetSelection(&info, &items) != kOk || !items)
        return true;
    int32_t count = MemHandle::GetSize(items) / int32_t(sizeof(HostSelectionItem));
    for (int32_t k = 0; k < count; ++k) {
        HostSelectionItem item = reinterpret_cast<const HostSelectionItem*>(*items)[k];
        int32_t type = SelectionKindToElemType(item.kind);
        if (!type)
            continue;
        // The index is cleared so that none is left from the previous element and the GUID
        // decides. Only the header is set; a callback that needs more must fetch the element.
        table.SetElemIndex(i, 0);
        table.SetTypeId(i, type);
        table.SetGuid(i, item.guid);
        if (!callback(table, i, context))
            break;
    }
    MemHandle::Kill(&items);
    return true;
}

bool ElementPassesFilter(int32_t type, int32_t index, int32_t flags) {
    return HostElementFilter(type, index, flags & kFilterBits);
}

// Adds bits to a link by deleting it and creating it again with old and new bits together: 1 and 4
// give 5. Without an earlier link the flags are used alone.
bool AddElementLinkFlags(const HostGuid& a, const HostGuid& b, int32_t flags) {
    int32_t old = 0;
    if (HostGetLinkFlags(&a, &b, &old) != kOk) {
        old = 0;
        return HostCreateLink(&a, &b, flags) == kOk;
    }
    if (HostDeleteLink(&a, &b) != kOk)
        return false;
    return HostCreateLink(&a, &b, old | flags) == kOk;
}

bool RemoveElementLinkFlags(const HostGuid& a, const HostGuid& b, int32_t flags) {
    int32_t old = 0;
    if (HostGetLinkFlags(&a, &b, &old) != kOk)
        return false;
    if (HostDeleteLink(&a, &b) != kOk)
        return false;
    // From old flags 5, removing 4 leaves 1 and the link is made again. Removing 5 leaves 0, and
    // the link stays deleted.
    int32_t rest = old & ~flags;
    return rest == 0 || HostCreateLink(&a, &b, rest) == kOk;
}

// Appends to guids without clearing it first. One bit shared with the mask is enough, and true
// with nothing added means that no link matched.
bool CollectLinkedElements(const HostGuid& guid, int32_t mask, CXPagedArray<HostGuid>& guids) {
    HostHandle links = nullptr;
    if (HostGetLinkedElements(&guid, &links) != kOk)
        return false;
    int32_t count = MemHandle::GetSize(links) / int32_t(sizeof(HostLinkItem));
    for (int32_t k = 0; k < count; ++k) {
        const HostLinkItem& item = reinterpret_cast<const HostLinkItem*>(*links)[k];
        if (item.flags & mask)
            guids.Push(item.guid);
    }
    MemHandle::Kill(&links);
    return true;
}

// Gives a wall new end points in the host and then shifts the openings linked to it. A curved wall
// is changed through its fields, a straight one through an edit of one end.
bool ElemTable::MoveWithLinked(RecordIndex i, double bx, double by, double ex, double ey, double shift) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemWall)
        return false;
    HostWall& w = r->elem.wall;
    if (std::fabs(w.arcAngle) > shell::kZeroLength) {
        // The centre comes from the old ends and angle, and the new sweep is measured around it,
        // so the centre stays put while the ends move.
        Vec3 centre;
        if (!math::ArcCenter(Vec3(w.begin[0], w.begin[1], 0), Vec3(w.end[0], w.end[1], 0), w.arcAngle, centre))
            return false;
        // The arc keeps the sense in which it turned: the angle between the two radii alone lies in [0, pi],
        // which turned a clockwise wall the other way and cut an arc of more than half a turn short.
        const double fromX = bx - centre.x, fromY = by - centre.y, toX = ex - centre.x, toY = ey - centre.y;
        // Cross and dot product give the signed angle from the new begin to the new end. Around
        // (0, 0), from (1, 0) to (0, -1), it is -pi/2; a wall that turned with a positive angle
        // gets 2 pi added and becomes 3 pi/2.
        double angle = std::atan2(fromX * toY - fromY * toX, fromX * toX + fromY * toY);
        if (w.arcAngle > 0 && angle < 0)
            angle += 2 * std::numbers::pi;
        else if (w.arcAngle < 0 && angle > 0)
            angle -= 2 * std::numbers::pi;
        HostElemRecord mask{};
        HostElemRecord changed = r->elem;
        changed.wall.begin[0] = bx;
        changed.wall.begin[1] = by;
        changed.wall.end[0] = ex;
        changed.wall.end[1] = ey;
        changed.wall.arcAngle = angle;
        // Bytes of 0xFF in the mask mark the fields to change and zeros leave the rest alone, so a
        // field changed above needs its line here as well.
        std::memset(&mask.wall.begin, 0xFF, sizeof mask.wall.begin);
        std::memset(&mask.wall.end, 0xFF, sizeof mask.wall.end);
        std::memset(&mask.wall.arcAngle, 0xFF, sizeof mask.wall.arcAngle);
        if (HostChangeElement(&changed, &mask, nullptr, 0) != kOk)
            return false;
        // The record takes the new values only after the host has accepted them.
        r->elem = changed;
    } else {
        // One pair moves one end from its old to its new place: the begin point if it differs
        // beyond the tolerance, otherwise the end point.
        bool beginChanged = NotNearlyEqual(w.begin[0], bx) || NotNearlyEqual(w.begin[1], by);
        HostEditPair pair{};
        if (beginChanged) {
            pair = HostEditPair{{w.begin[0], w.begin[1]}, {bx, by}};
        } else {
            pair = HostEditPair{{w.end[0], w.end[1]}, {ex, ey}};
        }
        HostHandle headers = HeaderHandle(r->elem.header);
        if (!headers)
            return false;
        HostResult result = HostElementEdit(MakeCode("STRE"), headers, 1, &pair);
        MemHandle::Kill(&headers);
        if (result != kOk)
            return false;
        // The edit was given a header and points, not the record, so the wall is read again to
        // bring the record up to date.
        FetchElem(i);
    }
    if (std::fabs(shift) > shell::kZeroLength) {
        CXPagedArray<HostGuid> openings;
        // The memo read before the move must not count as loaded when the linked openings are
        // collected below.
        r->desc.head.memoLoaded = 0;
        CollectLinkedGuids(i, kMemoLinkedB, openings);
        CollectLinkedGuids(i, kMemoLinkedA, openings);
        ElemTable one(1);
        if (one.Count() != 1)
            return true;
        for (int32_t k = 0; k < openings.GetCount(); ++k) {
            // Empties the record so that nothing of the previous opening is left when the next one
            // is fetched by GUID.
            one.ClearRecord(kFirstRecord);
            one.SetGuid(kFirstRecord, openings.At(k));
            if (!one.FetchElem(kFirstRecord))
                continue;
            HostElemRecord mask{};
            // Only the position is marked, so size and other fields of the opening stay as the
            // host has them. An opening that cannot be fetched or changed does not stop the
            // others.
            std::memset(&mask.window.centerPosition, 0xFF, sizeof mask.window.centerPosition);
            HostElemRecord& o = *one.GetHostElem(kFirstRecord);
            o.window.centerPosition += shift;
            HostChangeElement(&o, &mask, nullptr, 0);
        }
    }
    return true;
}
