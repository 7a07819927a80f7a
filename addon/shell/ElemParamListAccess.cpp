// ElemParamList: loading and preparing the element, its identity, layer, story and library part, the
// parameters by exact name, the default parameters of its part and the parameters added to a record.
#include "shell/ElemParamList.h"

#include "hostkit/Library.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"
#include "shell/HostParamTypes.h"
#include "shell/RecordUtilities.h"

#include <cstring>

using hostkit::HostGuid;
using hostkit::HostLibPartParam;

namespace {

// Leaves out the terminator, so fields and buffers filled to this limit hold 256 characters.
constexpr int32_t kTextChars = 255;        // characters of a text value or description
// Counts the terminator, unlike kTextChars: at most 127 characters are copied before it.
constexpr int32_t kPartRecordText = 128;   // characters of the part record's text
constexpr const char* kNullUnIds = "{00000000-0000-0000-0000-000000000000}-{00000000-0000-0000-0000-000000000000}";

// Guards the operations that need a part: LoadLibPart fetches, and SetLibPartIndex writes, for
// these types alone.
bool HasLibPart(int32_t type) {
    return type == hostkit::kElemWindow || type == hostkit::kElemDoor || type == hostkit::kElemObject ||
           type == hostkit::kElemLamp || type == hostkit::kElemZone;
}

// A null text gives an empty one, since the loop tests the pointer before reading. The target
// needs max + 1 characters because the terminator is written after the last one copied.
void SetWideText(char16_t* target, const char* text, size_t max) {
    size_t k = 0;
    for (; text && k < max && text[k]; ++k)
        target[k] = char16_t(static_cast<unsigned char>(text[k]));
    target[k] = 0;
}

} // namespace

// Needs a loaded element and a part index above 0. After a failed fetch the flag stays false, so
// the call can be repeated; after a successful one it answers false until Clear resets the flag.
bool ElemParamList::LoadLibPart() {
    if (!table_ || !elementLoaded_ || libPartLoaded_)
        return false;
    int32_t index = GetLibPartIndex();
    if (!HasLibPart(table_->GetTypeId(kFirstRecord)) || index <= 0)
        return false;
    hostkit::HostLibPartRecord& part = *table_->GetLibPartRef(kFirstRecord);
    // The location must be disposed of before the memset below, which would wipe the only pointer
    // the record has to it.
    if (part.location)
        HostDisposeLocation(part.location);
    std::memset(&part, 0, sizeof part);
    part.index = index;
    libPartLoaded_ = HostGetLibPart(&part) == 0;
    return libPartLoaded_;
}

// The table's preparations answer a pointer, and null counts as failure. Objects and lamps share
// one preparation, as they share the object fields elsewhere.
bool ElemParamList::PrepareByType() {
    if (!table_ || !elementLoaded_)
        return false;
    switch (table_->GetTypeId(kFirstRecord)) {
    case hostkit::kElemBeam: return table_->PrepareBeam(kFirstRecord) != nullptr;
    case hostkit::kElemColumn: return table_->PrepareColumn(kFirstRecord) != nullptr;
    case hostkit::kElemDoor: return table_->PrepareDoor(kFirstRecord) != nullptr;
    case hostkit::kElemWindow: return table_->PrepareWindow(kFirstRecord) != nullptr;
    case hostkit::kElemSlab: return table_->PrepareSlab(kFirstRecord) != nullptr;
    case hostkit::kElemRoof: return table_->PrepareRoof(kFirstRecord) != nullptr;
    case hostkit::kElemZone: return table_->PrepareZone(kFirstRecord) != nullptr;
    case hostkit::kElemMesh: return table_->PrepareMesh(kFirstRecord) != nullptr;
    case hostkit::kElemWall: return table_->PrepareWall(kFirstRecord) != nullptr;
    case hostkit::kElemObject:
    case hostkit::kElemLamp: return table_->PrepareObject(kFirstRecord) != nullptr;
    default: return false;
    }
}

bool ElemParamList::SetElemType(int32_t type, bool withMemo) { return table_ && table_->SetElemType(kFirstRecord, type, withMemo); }

bool ElemParamList::PrepareWall() { return table_ && table_->PrepareWall(kFirstRecord) != nullptr; }

// The table answers 0 for success, which becomes true here. Creating needs a loaded element, while
// DeleteElement below has no such test and also runs on a record that was only given its identity.
bool ElemParamList::CreateElement() { return table_ && elementLoaded_ && table_->CreateHostElem(kFirstRecord) == 0; }

bool ElemParamList::DeleteElement() { return table_ && table_->DeleteHostElem(kFirstRecord) == 0; }

bool ElemParamList::ApplyParams() { return table_ && table_->ApplyParamsToHost(kFirstRecord); }

HostGuid ElemParamList::GetGuid() const {
    if (!table_ || !elementLoaded_)
        return HostGuid{};
    return table_->GetHostElem(kFirstRecord)->header.guid;
}

namespace {

// The tying GUID of the types that have one; null for the others.
HostGuid* TyingGuid(hostkit::HostElemRecord& e) {
    // Answers the address of the field, not a copy, so that GetGuidField and SetGuidField use the
    // same choice of field and cannot drift apart. A new type with such a GUID needs only a case
    // here.
    switch (e.header.typeId) {
    case hostkit::kElemObject:
    case hostkit::kElemLamp: return &e.object.guidField;
    case hostkit::kElemLine: return &e.line.guidField;
    case hostkit::kElemArc: return &e.arc.guidField;
    default: return nullptr;
    }
}

} // namespace

// The choice depends on the type in the record, so the type must be set before this or
// SetGuidField is called; the constructors that take a type do so.
HostGuid ElemParamList::GetGuidField() const {
    if (!table_)
        return HostGuid{};
    hostkit::HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    const HostGuid* tying = TyingGuid(e);
    return tying ? *tying : e.header.guid;
}

void ElemParamList::SetGuidField(const HostGuid& guid) {
    if (!table_)
        return;
    hostkit::HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    HostGuid* tying = TyingGuid(e);
    (tying ? *tying : e.header.guid) = guid;
}

bool ElemParamList::SetLinkGuid(const HostGuid& guid) {
    if (!table_ || table_->GetTypeId(kFirstRecord) != hostkit::kElemGroup)
        return false;
    table_->GetHostElem(kFirstRecord)->group.link = guid;
    return true;
}

// Both outputs are optional, and they are written only after the read has succeeded, so on failure
// the caller's values stay as they were.
bool ElemParamList::GetStoredGlobalId(CXString* globalId, int32_t* value) const {
    char text[64] = {};
    int32_t stored = 0;
    if (!table_ || !table_->ReadUserDataHeader(kFirstRecord, text, &stored))
        return false;
    if (globalId)
        *globalId = text;
    if (value)
        *value = stored;
    return true;
}

bool ElemParamList::GetLayerName(CXString& name) const { return table_ && table_->GetOwnerLayerName(kFirstRecord, name); }

bool ElemParamList::SetLayerByName(const char* name) { return table_ && name && table_->SetLayerByName(kFirstRecord, name); }

void ElemParamList::SetLayerIndex(int16_t layer) {
    if (table_)
        table_->SetLayer(kFirstRecord, layer);
}

// Test IsElementLoaded first where story 0 must be told apart from an element that is not loaded.
int16_t ElemParamList::GetStoryIndex() const { return table_ && elementLoaded_ ? table_->GetStoryIndex(kFirstRecord) : int16_t(0); }

// Writes the header of the record in memory without testing that the element is loaded.
void ElemParamList::SetStoryIndex(int16_t story) {
    if (table_)
        table_->GetHostElem(kFirstRecord)->header.story = story;
}

int32_t ElemParamList::CollectWindowGuids(CXPagedArray<HostGuid>& guids) {
    return table_ ? table_->CollectWindowGuids(kFirstRecord, guids) : 0;
}

int32_t ElemParamList::CollectDoorGuids(CXPagedArray<HostGuid>& guids) {
    return table_ ? table_->CollectDoorGuids(kFirstRecord, guids) : 0;
}

int32_t ElemParamList::GetLibPartIndex() const { return table_ ? table_->GetLibIndex(kFirstRecord) : 0; }

// The index is stored without a range check. With 0 or less, LoadLibPart and LoadDefaultParams
// refuse to work later.
bool ElemParamList::SetLibPartIndex(int32_t index) {
    if (!table_ || !HasLibPart(table_->GetTypeId(kFirstRecord)))
        return false;
    table_->SetLibIndexRaw(kFirstRecord, index);
    return true;
}

bool ElemParamList::GetLibPartNames(int32_t index, CXString& own, CXString& parent) {
    // The index is written into the record and stays there after the call, even when the ids are
    // not found. Callers that only want to look up a part must put the old index back themselves.
    SetLibPartIndex(index);
    if (!table_ || !table_->GetLibPartUnIDs(kFirstRecord, own, parent)) {
        own = kNullUnIds;
        parent = kNullUnIds;
        return false;
    }
    return true;
}

// The text goes through a local buffer, so name changes only when the lookup succeeds.
bool ElemParamList::GetLibPartName(CXString& name) const {
    char text[kTextChars + 1] = {};
    if (!table_ || !elementLoaded_ || !table_->GetLibPartName(kFirstRecord, text, int32_t(sizeof text)))
        return false;
    name = text;
    return true;
}

// Needs LoadLibPart to have succeeded, since it reads the part record and not the element.
// Characters from 0x100 up become '?'.
bool ElemParamList::GetLibPartFileText(char buffer[128]) const {
    if (!table_ || !buffer || !elementLoaded_ || !libPartLoaded_)
        return false;
    const hostkit::HostLibPartRecord& part = *table_->GetLibPartRef(kFirstRecord);
    int32_t k = 0;
    for (; k < kPartRecordText - 1 && part.name[k]; ++k)
        buffer[k] = part.name[k] < 0x100 ? char(part.name[k]) : '?';
    buffer[k] = 0;
    return true;
}

bool ElemParamList::IsMirrored() const {
    if (!table_ || !elementLoaded_)
        return false;
    const hostkit::HostElemRecord& e = *table_->GetHostElem(kFirstRecord);
    // Windows and doors keep this in the first orientation entry of the window fields, objects and
    // lamps in a field of their own; other types answer false.
    switch (e.header.typeId) {
    case hostkit::kElemWindow:
    case hostkit::kElemDoor: return e.window.orientation[0] != 0;
    case hostkit::kElemObject:
    case hostkit::kElemLamp: return e.object.mirror != 0;
    default: return false;
    }
}

bool ElemParamList::GetParamStringByName(const char* name, char buffer[256]) const {
    int32_t count = 0;
    HostLibPartParam* items = Items(&count);
    if (!items || !name || !buffer || !elementLoaded_)
        return false;
    for (int32_t k = 0; k < count; ++k) {
        const HostLibPartParam& p = items[k];
        // strncmp stops at the size of the name field, so a longer name with the same beginning
        // would match; the length test rules that out.
        if (std::strncmp(p.name, name, sizeof p.name) != 0 || std::strlen(name) >= sizeof p.name)
            continue;
        // The first parameter of that name decides. If it is an array or not a text, the search
        // ends with false instead of going on to a later one.
        if (p.type != kParamText || p.arrayFlag)
            return false;
        int32_t c = 0;
        for (; c < kTextChars && p.text[c]; ++c)
            buffer[c] = p.text[c] < 0x100 ? char(p.text[c]) : '?';
        buffer[c] = 0;
        return true;
    }
    return false;
}

// Replaces the memo with a block the record owns. An element that is not loaded is accepted only
// when extraSlots is above 0, and a negative extraSlots is refused. From the release on, a failure
// leaves the object without a loaded memo, so the former parameters are gone.
bool ElemParamList::LoadDefaultParams(int32_t extraSlots, double* a, double* b) {
    if (!table_ || (!elementLoaded_ && extraSlots <= 0) || extraSlots < 0)
        return false;
    // The index is read before the record is released, so the lookup does not depend on what the
    // release leaves behind.
    int32_t index = GetLibPartIndex();
    table_->ReleaseRecord(kFirstRecord);
    memoLoaded_ = false;
    hostkit::HostHandle defaults = nullptr;
    double sizeA = 0, sizeB = 0;
    int32_t count = 0;
    if (index <= 0 || HostGetLibPartParams(index, &sizeA, &sizeB, &count, &defaults) != 0 || !defaults) {
        HostDisposeLibPartParams(&defaults);
        return false;
    }
    // The host's count is trusted only as far as its block reaches: a count of 12 with a block of
    // 10 items is taken as 10, which keeps the copy loop inside the block.
    int32_t have = MemHandle::GetSize(defaults) / int32_t(sizeof(HostLibPartParam));
    if (count < 0 || count > have)
        count = have;
    // With 10 defaults and extraSlots 3 the block holds 13 items, and AddParam can then define
    // slots 10 to 12.
    hostkit::HostHandle params = MemHandle::Allocate(int32_t(sizeof(HostLibPartParam)) * (count + extraSlots));
    if (!params) {
        HostDisposeLibPartParams(&defaults);
        return false;
    }
    // Array values live in blocks of their own: each copy gets its own block.
    HostLibPartParam* target = reinterpret_cast<HostLibPartParam*>(*params);
    const HostLibPartParam* source = reinterpret_cast<const HostLibPartParam*>(*defaults);
    bool copied = true;
    for (int32_t k = 0; k < count; ++k) {
        target[k] = source[k];
        if (source[k].arrayFlag && source[k].array) {
            int32_t size = MemHandle::GetSize(source[k].array);
            target[k].array = MemHandle::Allocate(size);
            if (target[k].array && size > 0)
                std::memcpy(*target[k].array, *source[k].array, size_t(size));
            // A failed allocation leaves a null array in the copy, which Address refuses, and the
            // loop goes on with the remaining parameters.
            copied = copied && (size == 0 || target[k].array);
        }
    }
    HostDisposeLibPartParams(&defaults);
    // From here on the block belongs to the record. The record's own mark is set together with
    // memoLoaded_, which Items tests before it gives out the parameters.
    table_->GetRecord(kFirstRecord)->memo[hostkit::kMemoParams] = params;
    table_->GetRecord(kFirstRecord)->desc.head.memoLoaded = 1;
    memoLoaded_ = true;
    if (a)
        *a = sizeA;
    if (b)
        *b = sizeB;
    // False here means that an array's values could not be copied. The memo is nevertheless in
    // place and both sizes are set, unlike after the earlier returns.
    return copied;
}

bool ElemParamList::AddParam(int32_t slot, const char* name, const char* description, int32_t kind, double number,
                             const char* text, bool child) {
    // Indexed by AddKind, so the order must follow that enum. Entry 0 is a filler, because the
    // kinds start at 1 and the range test below refuses 0.
    static const int32_t kTypeOfKind[] = {0, kParamLength, kParamText, kParamBooleanAlt, kParamInteger, kParamTitle,
                                          kParamAngle};
    if (!table_ || !elementLoaded_ || !name || kind < kAddLength || kind > kAddAngle)
        return false;
    int32_t count = 0;
    HostLibPartParam* items = Items(&count);
    // The block does not grow here: a new slot must already exist, for example through the
    // extraSlots of LoadDefaultParams.
    if (!items || slot >= count)
        return false;
    int32_t type = kTypeOfKind[kind];
    HostLibPartParam* p = nullptr;
    if (slot < 0) {
        for (int32_t k = 0; k < count && !p; ++k)
            if (std::strncmp(items[k].name, name, sizeof items[k].name) == 0)
                p = &items[k];
        if (!p || child || p->type != type || p->arrayFlag)
            return false; // an existing parameter keeps its type and is never made an array's cell
    } else {
        p = &items[slot];
        // The array's block must be freed before the memset, which would otherwise wipe the only
        // pointer to it.
        if (p->arrayFlag && p->array)
            MemHandle::Kill(&p->array);
        std::memset(p, 0, sizeof *p);
        p->type = type;
        // Copies one character less than the field holds; the memset before has left the last one
        // 0, so a long name is cut but still terminated.
        std::strncpy(p->name, name, sizeof p->name - 1);
        SetWideText(p->description, description ? description : "", kTextChars);
    }
    switch (kind) {
    case kAddText: SetWideText(p->text, text ? text : "", kTextChars); break;
    // A title carries its text in the description field, so text replaces the description stored
    // above for a new slot.
    case kAddTitle: SetWideText(p->description, text ? text : "", kTextChars); break;
    case kAddBool: p->number = number != 0 ? 1 : 0; break;
    default: p->number = number; break;
    }
    // Leaves the parameter a scalar, which Address accepts only with row and column both below 0.
    // The child flag can be set only on a new slot, as the branch by name refuses child.
    p->arrayFlag = 0;
    p->rows = p->columns = 0;
    p->flags = slot >= 0 && child ? 1 : 0;
    return true;
}
