// The element record table: allocation, record and header accessors, pens and materials, and the memo.
#include "shell/ElemTable.h"

#include "foundation/CXMessageLog.h"

#include "hostlayer/HostLayer.h"
#include "shell/RecordEnvironment.h"
#include "shell/RecordUtilities.h"

#include <cstddef>
#include <cstring>

using namespace hostkit;
using namespace elemrec;

namespace {

// The largest possible distance, 3 x 255^2 = 195075, is still below this, so any pen whose colour
// can be read becomes a candidate in SetPenByColor.
constexpr int32_t kFarColor = 196608;  // 3 x 256^2: only closer pens count

// The record's contour pen, or null for types without one.
int16_t* ContourPen(HostElemRecord& e) {
    // The pointer leads into the record itself, which lets SetPenByColor change the pen through
    // it.
    switch (e.header.typeId) {
    case kElemWall: return &e.wall.contourPen;
    case kElemColumn: return &e.column.attr[0];
    case kElemBeam: return &e.beam.attr[0];
    case kElemWindow:
    case kElemDoor: return &e.window.attr[0];
    case kElemObject:
    case kElemLamp: return &e.object.attr[0];
    case kElemSlab: return &e.slab.attr[0];
    case kElemRoof: return &e.roof.attr[0];
    case kElemMesh: return &e.mesh.attr[0];
    case kElemZone: return &e.zone.attr[0];
    default: return nullptr;
    }
}

// Clears nothing itself: it relies on the host handing blocks over cleared, as Allocate does. A
// size of zero or less gives null, which callers store as an empty slot or report as failure.
HostHandle NewZeroed(int32_t size) { return size > 0 ? MemHandle::Allocate(size) : nullptr; }

// The spare one-record blocks of the open ElemRecordSpareScope; null outside one. The blocks stay locked.
struct SpareRecordBlocks {
    // Used as a stack: only the first count entries are live, and each is exactly one record
    // large.
    HostHandle blocks[ElemRecordSpareScope::kMaxSpareRecords] = {};
    int32_t count = 0;
};
// Owned by the outermost scope, which creates it and takes it down again.
SpareRecordBlocks* g_spareRecords = nullptr;

// What a record's users write: all but the reserved tail, which stays as the host handed the block over.
constexpr size_t kWrittenRecordBytes = offsetof(ElemRecord, reserved);

// The block kept last goes out first. It still holds the data of its former table, so the written
// part is cleared here, in place of the clearing a new block gets from the host.
HostHandle TakeSpareRecord() {
    if (!g_spareRecords || g_spareRecords->count == 0)
        return nullptr;
    HostHandle handle = g_spareRecords->blocks[--g_spareRecords->count];
    std::memset(*handle, 0, kWrittenRecordBytes);
    return handle;
}

// True when the block (of `records` records) was kept; the caller then forgets it.
bool KeepSpareRecord(HostHandle handle, int32_t records) {
    // Only single records are kept, because Allocate takes spares only for a count of 1 and reads
    // no size from them. A false result, also when the stack is full, leaves the caller to release
    // the block.
    if (records != 1 || !g_spareRecords || g_spareRecords->count == ElemRecordSpareScope::kMaxSpareRecords)
        return false;
    g_spareRecords->blocks[g_spareRecords->count++] = handle;
    return true;
}

// The memo takes over the new handle and the old one is killed first, so never pass the handle
// that is already in the slot. A null handle simply empties the slot.
void ReplaceSlot(HostElemMemo& memo, int slot, HostHandle handle) {
    MemHandle::Kill(&memo[slot]);
    memo[slot] = handle;
}

// Shifts 0, 8 and 16 pick the three colour bytes: 0x00FF8040 with shift 8 gives 0x80, which is
// 128.
int32_t Channel(int32_t color, int shift) { return (color >> shift) & 0xFF; }

} // namespace

// While a scope is open, freed one-record blocks are collected and handed out again, which saves a
// host allocation for each short-lived table. A nested scope shares the outer one's blocks and
// does nothing at its own end.
ElemRecordSpareScope::ElemRecordSpareScope() {
    if (g_spareRecords)
        return;
    g_spareRecords = new SpareRecordBlocks;
    outermost_ = true;
}

ElemRecordSpareScope::~ElemRecordSpareScope() {
    if (!outermost_)
        return;
    SpareRecordBlocks* spares = g_spareRecords;
    // Cleared before the blocks go, so a table that outlives the scope finds no spares and
    // releases its own block in the ordinary way.
    g_spareRecords = nullptr;
    for (int32_t k = 0; k < spares->count; ++k) {
        // Spares were kept locked, so each is unlocked before it is killed, as Free does for a
        // block it does not keep.
        MemHandle::Unlock(spares->blocks[k]);
        MemHandle::Kill(&spares->blocks[k]);
    }
    delete spares;
}

int32_t ElemRecordSpareScope::SpareCount() { return g_spareRecords ? g_spareRecords->count : 0; }

ElemTable::ElemTable(int32_t n) { Reset(n); }

ElemTable::~ElemTable() { ReleaseAll(); }

// Gives a locked block of n cleared records, or null. The limit keeps n * kRecordSize within
// int32_t. A request for one record is served from the open spare scope first.
HostHandle ElemTable::Allocate(int32_t n) {
    if (n <= 0 || n > INT32_MAX / kRecordSize)
        return nullptr;
    if (n == 1)
        if (HostHandle spare = TakeSpareRecord())
            return spare;
    HostHandle handle = MemHandle::Allocate(n * kRecordSize);
    if (!handle)
        return nullptr;
    MemHandle::Lock(handle); // the host hands the block over cleared
    return handle;
}

// Works on a bare handle and updates no table. The block is unlocked so that it can move, then
// locked again, so record pointers taken before the call must be fetched anew.
HostHandle ElemTable::Resize(HostHandle handle, int32_t n) {
    if (!handle || n <= 0 || n > INT32_MAX / kRecordSize)
        return nullptr;
    int32_t old = MemHandle::GetSize(handle) / kRecordSize;
    MemHandle::Unlock(handle);
    HostHandle resized = MemHandle::Resize(handle, n * kRecordSize);
    if (!resized)
        return nullptr;
    MemHandle::Lock(resized);
    // Only the added records are cleared: growing from 2 to 5 clears three records from offset 2 *
    // kRecordSize. Shrinking releases nothing that the cut records own.
    if (n > old)
        std::memset(*resized + size_t(old) * kRecordSize, 0, size_t(n - old) * kRecordSize);
    return resized;
}

// Releases the block alone, not the memos and locations its records point to; ReleaseRecord has to
// deal with those first, unless the records were copied elsewhere as in SetCount. The result is 0
// on every path.
int32_t ElemTable::Free(ElemTable* table) {
    if (table && table->records_) {
        if (KeepSpareRecord(table->records_, table->count_)) {
            table->records_ = nullptr;
            return 0;
        }
        MemHandle::Unlock(table->records_);
        MemHandle::Kill(&table->records_);
    }
    return 0;
}

// The old records are released before the new block is requested, so a failure leaves the table
// empty. SetCount, in contrast, leaves the table as it was when it fails.
bool ElemTable::Reset(int32_t n) {
    ReleaseAll();
    HostHandle handle = Allocate(n);
    if (!handle)
        return false;
    records_ = handle;
    count_ = n;
    return true;
}

// Changes the number of records and keeps the first ones. Going from 5 to 3 releases records 3 and
// 4 and copies 0 to 2; going from 3 to 5 copies three and leaves two cleared. A count of 0 fails,
// because Allocate refuses it.
bool ElemTable::SetCount(int32_t n) {
    HostHandle handle = Allocate(n);
    if (!handle)
        return false;
    // Dropped records are not copied, so what they own has to be released while the old block is
    // still there.
    for (int32_t dropped = n; dropped < count_; ++dropped)
        ReleaseRecord(RecordAt(dropped));
    const int32_t kept = count_ < n ? count_ : n;
    if (records_ && kept > 0)
        std::memcpy(*handle, *records_, size_t(kept) * kRecordSize);
    // The copied bytes carry the handles over to the new block, so only the old block goes;
    // calling ReleaseAll here would kill memos the kept records still use.
    Free(this);
    records_ = handle;
    count_ = n;
    return true;
}

// Each record gives up its memo and location before the block that holds their handles goes away.
void ElemTable::ReleaseAll() {
    if (!records_)
        return;
    for (RecordIndex i : Records())
        ReleaseRecord(i);
    Free(this);
}

// Gives back what the record owns but leaves its other fields, so it is not the same as
// ClearRecord, which zeroes fields without releasing anything.
void ElemTable::ReleaseRecord(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->libPart.location) {
        HostDisposeLocation(r->libPart.location);
        // Set to null so that a second release of the same record does not dispose of the location
        // twice.
        r->libPart.location = nullptr;
    }
    HostDisposeMemo(&r->memo);
    // Handles the host does not know (attached by the add-on) are released here as well.
    for (HostHandle& h : r->memo.slot)
        if (h)
            MemHandle::Kill(&h);
    // Without this LoadMemo would report the emptied memo as loaded and not fetch it again.
    r->desc.head.memoLoaded = 0;
}

// Does not return null, which is why the accessors use the result unchecked. A valid pointer lasts
// until the block is replaced, for instance by SetCount. An invalid index is logged and gets the
// table's scratch record.
ElemRecord* ElemTable::GetRecord(RecordIndex i) const {
    if (IsValidIndex(i))
        return reinterpret_cast<ElemRecord*>(*records_ + size_t(RecordNumber(i)) * kRecordSize);
    gMessageLog.AppendFormat("Error: element record %d outside the table of %d\n", int(RecordNumber(i)),
                             int(count_));
    if (!scratch_)
        scratch_ = std::make_unique<ElemRecord>();
    // Cleared on every miss, so nothing written through one invalid index shows up at the next.
    // All misses share this record, so a pointer from an earlier one sees its data vanish.
    std::memset(static_cast<void*>(scratch_.get()), 0, sizeof(ElemRecord));
    return scratch_.get();
}

// The reserved tail is left: nothing writes it, so it is as the block came, cleared.
void ElemTable::ClearRecord(RecordIndex i) { std::memset(GetRecord(i), 0, kWrittenRecordBytes); }
void ElemTable::ClearHostHeader(RecordIndex i) { GetRecord(i)->elem.header = hostkit::HostElemHeader{}; }
void ElemTable::SetRecordPointer(RecordIndex i, intptr_t value) { GetRecord(i)->desc.head.recordPointer = value; }
intptr_t ElemTable::GetRecordPointer(RecordIndex i) const { return GetRecord(i)->desc.head.recordPointer; }

// Longer text is cut to kShortTextSize - 1 bytes; the clearing beforehand supplies the terminator
// and removes the rest of an earlier, longer text.
void ElemTable::SetShortText(RecordIndex i, const CXString& text) {
    char* target = GetRecord(i)->desc.head.shortText;
    std::memset(target, 0, kShortTextSize);
    int32_t n = std::min<int32_t>(text.GetLength(), kShortTextSize - 1);
    if (n > 0)
        std::memcpy(target, text.GetText(), size_t(n));
}

const char* ElemTable::GetShortText(RecordIndex i) const { return GetRecord(i)->desc.head.shortText; }
int32_t ElemTable::GetTypeId(RecordIndex i) const { return GetRecord(i)->elem.header.typeId; }
void ElemTable::SetTypeId(RecordIndex i, int32_t type) { GetRecord(i)->elem.header.typeId = type; }
int32_t ElemTable::GetElemIndex(RecordIndex i) const { return GetRecord(i)->elem.header.index; }
void ElemTable::SetElemIndex(RecordIndex i, int32_t index) { GetRecord(i)->elem.header.index = index; }
const HostGuid* ElemTable::GetGuid(RecordIndex i) const { return &GetRecord(i)->elem.header.guid; }
void ElemTable::SetGuid(RecordIndex i, const HostGuid& guid) { GetRecord(i)->elem.header.guid = guid; }
uint64_t ElemTable::GetModStamp(RecordIndex i) const { return GetRecord(i)->elem.header.modStamp; }

CXString ElemTable::GuidText(RecordIndex i) const {
    char text[kPlainGuidLength + 1];
    FormatGuidPlain(*GetGuid(i), text);
    return CXString(text);
}

// Needs all five targets and writes none of them unless the record is a wall of form 0 to 2.
// Polygonal walls from InitPolyWall have form 2 and are therefore accepted.
bool ElemTable::GetWallLine(RecordIndex i, double* bx, double* by, double* ex, double* ey, double* arc) const {
    const HostElemRecord& e = GetRecord(i)->elem;
    if (!bx || !by || !ex || !ey || !arc || e.header.typeId != kElemWall || e.wall.form < 0 || e.wall.form > 2)
        return false;
    *bx = e.wall.begin[0];
    *by = e.wall.begin[1];
    *ex = e.wall.end[0];
    *ey = e.wall.end[1];
    *arc = e.wall.arcAngle;
    return true;
}

// Ignored without notice for types other than window and door. InitOpeningRecord clears the owner,
// so set it after that call.
void ElemTable::SetOwnerGuid(RecordIndex i, const HostGuid& guid) {
    HostElemRecord& e = GetRecord(i)->elem;
    if (e.header.typeId == kElemWindow || e.header.typeId == kElemDoor)
        e.window.ownerGuid = guid;
}

int16_t ElemTable::GetStoryIndex(RecordIndex i) const { return GetRecord(i)->elem.header.story; }
int16_t ElemTable::GetLayer(RecordIndex i) const { return GetRecord(i)->elem.header.layer; }
void ElemTable::SetLayer(RecordIndex i, int16_t layer) { GetRecord(i)->elem.header.layer = layer; }
bool ElemTable::HasMemoFlag(RecordIndex i) const { return GetRecord(i)->elem.header.hasMemo != 0; }
void ElemTable::SetVariationStair(RecordIndex i) { GetRecord(i)->elem.header.variation = MakeCode("SYST"); }
void ElemTable::SetVariationGrel(RecordIndex i) { GetRecord(i)->elem.header.variation = MakeCode("GREL"); }

void ElemTable::SetLibIndexRaw(RecordIndex i, int32_t index) { SetLibIndex(i, index); }

// Types without a library part give 0, which a caller cannot tell from a record whose index is 0.
int32_t ElemTable::GetLibIndex(RecordIndex i) const {
    const HostElemRecord& e = GetRecord(i)->elem;
    switch (e.header.typeId) {
    case kElemWindow:
    case kElemDoor: return e.window.libIndex;
    case kElemObject:
    case kElemLamp: return e.object.libIndex;
    case kElemZone: return e.zone.libIndex;
    default: return 0;
    }
}

// The result is false, and nothing changes, for types that carry no library index.
bool ElemTable::SetLibIndex(RecordIndex i, int32_t index) {
    HostElemRecord& e = GetRecord(i)->elem;
    switch (e.header.typeId) {
    case kElemWindow:
    case kElemDoor: e.window.libIndex = index; return true;
    case kElemObject:
    case kElemLamp: e.object.libIndex = index; return true;
    case kElemZone: e.zone.libIndex = index; return true;
    default: return false;
    }
}

// The sign tells the two uses apart: a positive value is a fill, a negative one a composite. For
// objects this is the same attribute that GetExtrusionFrame reports as the fill.
bool ElemTable::GetCompositeOrFill(RecordIndex i, int16_t* out) const {
    const HostElemRecord& e = GetRecord(i)->elem;
    if (!out)
        return false;
    switch (e.header.typeId) {
    case kElemWall: *out = e.wall.fillOrComposite; return true;
    case kElemColumn: *out = e.column.fill; return true;
    case kElemBeam: *out = e.beam.fill; return true;
    case kElemSlab: *out = e.slab.fillOrComposite; return true;
    case kElemRoof: *out = e.roof.fillOrComposite; return true;
    case kElemObject: *out = e.object.attr[6]; return true;
    case kElemMesh: *out = e.mesh.attr[10]; return true;
    default: return false;
    }
}

bool ElemTable::SetCompositeOrFill(RecordIndex i, int16_t value) {
    HostElemRecord& e = GetRecord(i)->elem;
    // A fill is positive and a composite its negated index; 0 names no material at all.
    if (value == 0)
        return false;
    switch (e.header.typeId) {
    case kElemWall: e.wall.fillOrComposite = value; return true;
    case kElemColumn: e.column.fill = value; return true;
    case kElemBeam: e.beam.fill = value; return true;
    case kElemSlab: e.slab.fillOrComposite = value; return true;
    case kElemRoof: e.roof.fillOrComposite = value; return true;
    case kElemObject: e.object.attr[6] = value; return true;
    case kElemMesh: e.mesh.attr[10] = value; return true;
    default: return false;
    }
}

// The pointer leads into the record and follows the same lifetime rule as GetRecord; other types
// give null.
HostZone* ElemTable::GetZoneData(RecordIndex i) const {
    HostElemRecord& e = GetRecord(i)->elem;
    return e.header.typeId == kElemZone ? &e.zone : nullptr;
}

char* ElemTable::GetZoneStampData(RecordIndex i) const {
    HostZone* zone = GetZoneData(i);
    return zone ? zone->name : nullptr;
}

bool ElemTable::GetDoorFlag(RecordIndex i) const {
    const HostElemRecord& e = GetRecord(i)->elem;
    return e.header.typeId == kElemDoor && e.door.orientation[0] != 0;
}

bool ElemTable::IsObjectMirrored(RecordIndex i) const {
    const HostElemRecord& e = GetRecord(i)->elem;
    return e.header.typeId == kElemObject && e.object.mirror != 0;
}

// Writes the flag to the host part and to the descriptor and marks it valid, which is what makes
// SetPlacement keep it. SetObjectPlacement clears the host flag regardless, so call this
// afterwards.
bool ElemTable::SetObjectMirrored(RecordIndex i, bool mirrored) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemObject)
        return false;
    r->elem.object.mirror = r->desc.object.mirror = mirrored ? 1 : 0;
    r->desc.object.mirrorValid = 1;
    return true;
}

// Adds to the stored centre, so repeated calls add up and a negative distance moves the opening
// back.
bool ElemTable::ShiftOpening(RecordIndex i, double distance) {
    HostElemRecord& e = GetRecord(i)->elem;
    if (e.header.typeId != kElemWindow && e.header.typeId != kElemDoor)
        return false;
    e.window.centerPosition += distance;
    return true;
}

// Pen numbers start at 1; zero or less means there is no pen whose colour could be looked up.
bool ElemTable::GetPenColor(RecordIndex i, int32_t* color) const {
    int16_t* pen = ContourPen(GetRecord(i)->elem);
    if (!pen || *pen <= 0)
        return false;
    return recenv::GetPenColor(*pen, color);
}

// Takes an RGB colour and stores the number of a matching pen, or of the nearest one found. False
// means only that the type has no contour pen; a search without result returns true and leaves the
// pen alone.
bool ElemTable::SetPenByColor(RecordIndex i, int32_t color) {
    HostElemRecord& e = GetRecord(i)->elem;
    int16_t* pen = ContourPen(e);
    if (!pen)
        return false;
    int32_t own = 0;
    // A contour pen that already has the colour ends the call at once, so the further pens set at
    // the end are not touched in that case.
    if (*pen > 0 && recenv::GetPenColor(*pen, &own) && own == color)
        return true;
    int32_t count = recenv::GetAttributeCount(kAttrPen);
    int32_t found = 0, best = kFarColor;
    for (int32_t k = 1; k <= count; ++k) {
        if (k == *pen)
            continue;
        int32_t c = 0;
        if (!recenv::GetPenColor(k, &c))
            continue;
        // The first exact match ends the search, since no later pen can be closer.
        if (c == color) {
            found = k;
            break;
        }
        int32_t dr = Channel(c, 0) - Channel(color, 0), dg = Channel(c, 8) - Channel(color, 8),
                db = Channel(c, 16) - Channel(color, 16);
        // Squared distance in RGB, which needs no root for a comparison: (255, 0, 0) against (250,
        // 10, 0) gives 25 + 100 = 125. The strict comparison below keeps the lower pen number on a
        // tie.
        int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            found = k;
        }
    }
    // No pen colour could be read from the attributes, so there is nothing to assign.
    if (!found)
        return true;
    *pen = int16_t(found);
    // Further pens of the element follow the contour pen.
    switch (e.header.typeId) {
    // A wall's section pen follows the contour, while its fill pen is set to 0 instead of the
    // found number.
    case kElemWall: e.wall.sectionPen = int16_t(found); e.wall.fillPen = 0; break;
    case kElemColumn: e.column.attr[1] = int16_t(found); break;
    case kElemBeam: e.beam.attr[1] = int16_t(found); break;
    case kElemSlab: e.slab.attr[1] = int16_t(found); break;
    case kElemRoof: e.roof.attr[1] = int16_t(found); break;
    default: break;
    }
    return true;
}

// Where the type keeps several surface materials, all of them get the same value. Zero and
// negative numbers are refused before the record is touched.
bool ElemTable::SetSurfaceMaterial(RecordIndex i, int16_t material) {
    HostElemRecord& e = GetRecord(i)->elem;
    if (material <= 0)
        return false;
    switch (e.header.typeId) {
    case kElemColumn: e.column.material = material; return true;
    case kElemBeam:
        for (int16_t& m : e.beam.material)
            m = material;
        return true;
    case kElemWall:
        for (int16_t& m : e.wall.material)
            m = material;
        return true;
    case kElemSlab:
        for (int16_t& m : e.slab.material)
            m = material;
        return true;
    case kElemRoof:
        for (int16_t& m : e.roof.material)
            m = material;
        return true;
    case kElemMesh: e.mesh.material = material; return true;
    case kElemWindow:
    case kElemDoor:
        e.window.material = material;
        // For elements with a library part the material is written twice, to the record field and
        // to the part's parameters, so change both together.
        SetFillMaterialParam(i, material);
        return true;
    case kElemObject:
    case kElemLamp:
        e.object.material = material;
        SetFillMaterialParam(i, material);
        return true;
    default: return false;
    }
}

bool ElemTable::SetLibPartFlag(RecordIndex i, uint8_t flag) {
    HostElemRecord& e = GetRecord(i)->elem;
    switch (e.header.typeId) {
    case kElemWindow:
    case kElemDoor: e.window.flags[3] = flag; return true;
    case kElemObject:
    case kElemLamp: e.object.flags[3] = flag; return true;
    default: return false;
    }
}

// Fetches the memo from the host once; later calls return at the memoLoaded mark. The element's
// guid must be set, since the host finds the memo by it.
bool ElemTable::LoadMemo(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (!r->elem.header.hasMemo)
        return false;
    if (r->desc.head.memoLoaded)
        return true;
    // The host fills all slots anew, so handles still there would be lost without being released.
    // This includes blocks made by the Alloc methods: load first, then attach your own.
    HostDisposeMemo(&r->memo);
    for (HostHandle& h : r->memo.slot)
        if (h)
            MemHandle::Kill(&h);
    if (HostGetElemMemo(&r->elem.header.guid, &r->memo) != kOk)
        return false;
    r->desc.head.memoLoaded = 1;
    return true;
}

// Looks at the parameters alone. If they were attached by the add-on, nothing is fetched and the
// other slots may still be empty, so use LoadMemo when those are needed.
bool ElemTable::EnsureMemo(RecordIndex i) { return GetRecord(i)->memo[kMemoParams] ? true : LoadMemo(i); }

// The count is not stored but follows from the size of the block.
int32_t ElemTable::GetMemoItemCount(RecordIndex i) const {
    return MemHandle::GetSize(GetRecord(i)->memo[kMemoItems]) / kMemoItemSize;
}

// The new block is made before the old one goes, so a failed call, or one with n of 0, leaves the
// existing items in place.
bool ElemTable::AllocMemoItems(RecordIndex i, int32_t n) {
    HostHandle h = NewZeroed(n * kMemoItemSize);
    if (!h)
        return false;
    ReplaceSlot(GetRecord(i)->memo, kMemoItems, h);
    return true;
}

// Writes the eight values only; the polygon number in the same item, which GetPolygonPoints reads,
// stays as it was.
bool ElemTable::SetMemoItem(RecordIndex i, int32_t k, const double values[8]) {
    ElemRecord* r = GetRecord(i);
    int32_t count = GetMemoItemCount(i);
    if (k < 0 || k >= count)
        return false;
    auto* items = reinterpret_cast<HostMemoItem*>(*r->memo[kMemoItems]);
    std::memcpy(items[k].value, values, 8 * sizeof(double));
    // Refreshed on each write, because AllocMemoItems may have replaced the block since the
    // descriptor was last set.
    r->desc.wall.itemHandle = r->memo[kMemoItems];
    r->desc.wall.itemCount = count;
    return true;
}

// Sizes are counts of entries, including the empty point 0 and the leading 0 of the ends;
// InitPolyWall therefore passes n + 2 points and 2 ends for one contour. A failed allocation
// leaves a null slot, which callers have to test. With no arcs requested the arc slot is left as
// it is.
void ElemTable::AllocPolygonMemo(RecordIndex i, int32_t points, int32_t contours, int32_t arcs) {
    if (points <= 0)
        return;
    HostElemMemo& memo = GetRecord(i)->memo;
    ReplaceSlot(memo, kMemoCoords, NewZeroed(points * int32_t(sizeof(HostCoord))));
    ReplaceSlot(memo, kMemoEnds, NewZeroed(contours * int32_t(sizeof(int32_t))));
    if (arcs > 0)
        ReplaceSlot(memo, kMemoArcs, NewZeroed(arcs * int32_t(sizeof(HostPolyArc))));
}

// With n of 0 or less nothing is allocated and the call only tells whether a block is there.
// Entries are numbered like the contour points, so a caller has to count the unused entry 0 as
// well.
bool ElemTable::AllocEdgeAngles(RecordIndex i, int32_t n) {
    HostElemMemo& memo = GetRecord(i)->memo;
    if (n > 0)
        ReplaceSlot(memo, kMemoEdgeAngles, NewZeroed(n * int32_t(sizeof(HostEdgeAngle))));
    return memo[kMemoEdgeAngles] && *memo[kMemoEdgeAngles];
}

// The three groups are allocated independently, each only if its count is positive. Coordinates
// and mesh levels run in parallel with one level for each point, so they are sized together, the
// empty point 0 included.
void ElemTable::AllocMeshMemo(RecordIndex i, int32_t points, int32_t contours, int32_t levels, int32_t lines) {
    HostElemMemo& memo = GetRecord(i)->memo;
    if (points > 0) {
        ReplaceSlot(memo, kMemoCoords, NewZeroed(points * int32_t(sizeof(HostCoord))));
        ReplaceSlot(memo, kMemoMeshLevels, NewZeroed(points * int32_t(sizeof(double))));
        ReplaceSlot(memo, kMemoEnds, NewZeroed(contours * int32_t(sizeof(int32_t))));
    }
    if (levels > 0)
        ReplaceSlot(memo, kMemoMeshPoints, NewZeroed(levels * int32_t(sizeof(HostMeshPoint))));
    if (lines > 0)
        ReplaceSlot(memo, kMemoMeshLines, NewZeroed(lines * int32_t(sizeof(int32_t))));
}

// Locks the five mesh blocks so that raw pointers into them hold while they are filled. Pair it
// with UnlockMeshMemo, which goes through the same slots; empty ones are passed over in both.
void ElemTable::LockMeshMemo(RecordIndex i) {
    HostElemMemo& memo = GetRecord(i)->memo;
    for (int slot : {kMemoCoords, kMemoMeshLevels, kMemoEnds, kMemoMeshPoints, kMemoMeshLines})
        if (memo[slot])
            MemHandle::Lock(memo[slot]);
}

void ElemTable::UnlockMeshMemo(RecordIndex i) {
    HostElemMemo& memo = GetRecord(i)->memo;
    for (int slot : {kMemoCoords, kMemoMeshLevels, kMemoEnds, kMemoMeshPoints, kMemoMeshLines})
        if (memo[slot])
            MemHandle::Unlock(memo[slot]);
}

// Returns the address of the slot, not the handle, so a caller can put another handle there and
// becomes responsible for the old one. GetEndsMemo and the mesh getters return the handle itself.
HostHandle* ElemTable::GetPolygonMemo(RecordIndex i) const { return &GetRecord(i)->memo[kMemoCoords]; }
HostHandle ElemTable::GetEndsMemo(RecordIndex i) const { return GetRecord(i)->memo[kMemoEnds]; }
HostHandle* ElemTable::GetArcsMemo(RecordIndex i) const { return &GetRecord(i)->memo[kMemoArcs]; }
HostHandle* ElemTable::GetEdgeAngles(RecordIndex i) const { return &GetRecord(i)->memo[kMemoEdgeAngles]; }
HostHandle ElemTable::GetMeshLevels(RecordIndex i) const { return GetRecord(i)->memo[kMemoMeshLevels]; }
HostHandle ElemTable::GetVertexIds(RecordIndex i) const { return GetRecord(i)->memo[kMemoMeshLines]; }

// Null for an empty slot or an index outside the block. The pointer leads into the block and ends
// when AllocMeshMemo replaces it.
HostMeshPoint* ElemTable::GetMemoPoint(RecordIndex i, int32_t k) const {
    HostHandle h = GetRecord(i)->memo[kMemoMeshPoints];
    int32_t count = MemHandle::GetSize(h) / int32_t(sizeof(HostMeshPoint));
    if (!h || k < 0 || k >= count)
        return nullptr;
    return reinterpret_cast<HostMeshPoint*>(*h) + k;
}

// k is the raw entry, where 0 is the empty point and the first corner is 1. An index outside the
// block or a null handle is ignored without notice, so a missing allocation shows up only as
// missing points.
void SetMemoCoord(HostHandle handle, int32_t k, double x, double y) {
    if (!handle || k < 0 || k >= MemHandle::GetSize(handle) / int32_t(sizeof(HostCoord)))
        return;
    reinterpret_cast<HostCoord*>(*handle)[k] = HostCoord{x, y};
}

// Begin and end are raw point entries, counted from 1; SetPolyWallArc does that conversion for its
// callers. The arcs themselves are numbered from 0.
void SetMemoArc(HostHandle handle, int32_t k, int32_t begin, int32_t end, double angle) {
    if (!handle || k < 0 || k >= MemHandle::GetSize(handle) / int32_t(sizeof(HostPolyArc)))
        return;
    reinterpret_cast<HostPolyArc*>(*handle)[k] = HostPolyArc{begin, end, angle};
}

void SetEdgeAngleItem(HostHandle handle, int32_t k, int32_t kind, double angle) {
    if (!handle || k < 0 || k >= MemHandle::GetSize(handle) / int32_t(sizeof(HostEdgeAngle)))
        return;
    auto& item = reinterpret_cast<HostEdgeAngle*>(*handle)[k];
    // The two members are set singly, so whatever else the item holds is preserved.
    item.kind = kind;
    item.angle = angle;
}

// Entry 0 has to be 0 and entry k the last point of the k-th contour, because readers such as
// GetRoofExtrusion take entry k + 1 as the start of the next one.
void ElemTable::SetEnd(RecordIndex i, int32_t k, int32_t value) {
    HostHandle h = GetEndsMemo(i);
    if (!h || k < 0 || k >= MemHandle::GetSize(h) / int32_t(sizeof(int32_t)))
        return;
    reinterpret_cast<int32_t*>(*h)[k] = value;
}

namespace {
// Finds the polygon counts inside the record; the pointer is used for reading by GivePoly and for
// writing by SetPolygonCounts.
HostPolyCounts* PolyCounts(HostElemRecord& e) {
    switch (e.header.typeId) {
    case kElemSlab: return &e.slab.poly;
    case kElemRoof: return &e.roof.poly;
    case kElemZone: return &e.zone.poly;
    case kElemMesh: return &e.mesh.poly;
    case kElemWall: return &e.wall.poly;
    default: return nullptr;
    }
}

bool GivePoly(HostElemRecord& e, int32_t type, int32_t* points, int32_t* contours, int32_t* arcs) {
    if (e.header.typeId != type)
        return false;
    // Not null here: the type has just been matched, and callers pass only the five types that
    // PolyCounts knows. Keep that in mind when adding a getter for another type.
    HostPolyCounts* c = PolyCounts(e);
    if (points)
        *points = c->points;
    if (contours)
        *contours = c->contours;
    if (arcs)
        *arcs = c->arcs;
    return true;
}
} // namespace

// Records the counts only; the arrays they describe come from AllocPolygonMemo and must be sized
// to match. The point count leaves out the empty point 0, so it is one less than the number of
// coordinate entries.
void ElemTable::SetPolygonCounts(RecordIndex i, int32_t points, int32_t contours, int32_t arcs) {
    HostElemRecord& e = GetRecord(i)->elem;
    int32_t type = e.header.typeId;
    if (type != kElemSlab && type != kElemRoof && type != kElemZone && type != 18 && type != 20)
        return;
    HostPolyCounts* c = PolyCounts(e);
    if (!c) // further host types keep their counts where a slab does
        c = &e.slab.poly;
    *c = HostPolyCounts{points, contours, arcs};
}

// The test on the block lets an empty table answer false quietly, where GetRecord would log an
// error.
bool ElemTable::GetSlabPolygon(RecordIndex i, int32_t* p, int32_t* c, int32_t* a) const {
    return records_ && GivePoly(GetRecord(i)->elem, kElemSlab, p, c, a);
}
bool ElemTable::GetWallPolygon(RecordIndex i, int32_t* p, int32_t* c, int32_t* a) const {
    return records_ && GivePoly(GetRecord(i)->elem, kElemWall, p, c, a);
}
bool ElemTable::GetRoofPolygon(RecordIndex i, int32_t* p, int32_t* c, int32_t* a) const {
    return GivePoly(GetRecord(i)->elem, kElemRoof, p, c, a);
}
bool ElemTable::GetZonePolygon(RecordIndex i, int32_t* p, int32_t* c, int32_t* a) const {
    return GivePoly(GetRecord(i)->elem, kElemZone, p, c, a);
}
bool ElemTable::GetMeshPolygon(RecordIndex i, int32_t* p, int32_t* c, int32_t* a) const {
    return records_ && GivePoly(GetRecord(i)->elem, kElemMesh, p, c, a);
}

// Reads the slot kMemoExtraOut, whereas SetExtraHandle writes kMemoExtraIn.
HostHandle ElemTable::GetExtraHandle(RecordIndex i) const { return GetRecord(i)->memo[kMemoExtraOut]; }

// The record takes ownership: ReleaseRecord frees the handle together with the memo, so the caller
// must not kill it.
void ElemTable::SetExtraHandle(RecordIndex i, HostHandle handle) {
    ReplaceSlot(GetRecord(i)->memo, kMemoExtraIn, handle);
}

// Appends the guids stored in one memo slot of a wall. The result is the size of the whole array,
// including guids that were in it before, but 0 if the record is no wall or has no memo. The memo
// is loaded on demand, with the loss of attached handles described in LoadMemo.
int32_t ElemTable::CollectLinkedGuids(RecordIndex i, int slot, CXPagedArray<HostGuid>& guids) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemWall || !r->elem.header.hasMemo || !LoadMemo(i))
        return 0;
    HostHandle h = r->memo[slot];
    int32_t n = MemHandle::GetSize(h) / int32_t(sizeof(HostGuid));
    for (int32_t k = 0; k < n; ++k)
        guids.Push(reinterpret_cast<const HostGuid*>(*h)[k]);
    return guids.GetCount();
}

// Windows and doors sit in two separate slots of the wall's memo; collecting both into one array
// makes the second result the total of the two.
int32_t ElemTable::CollectWindowGuids(RecordIndex i, CXPagedArray<HostGuid>& guids) {
    return CollectLinkedGuids(i, kMemoLinkedA, guids);
}

int32_t ElemTable::CollectDoorGuids(RecordIndex i, CXPagedArray<HostGuid>& guids) {
    return CollectLinkedGuids(i, kMemoLinkedB, guids);
}
