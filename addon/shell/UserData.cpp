// Element user-data blocks, element-default add-on data and the stream buffer behind a 16-byte header.
#include "shell/UserData.h"

#include "foundation/CXMessageLog.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"
#include "shell/ShellConstants.h"
#include "win/Clock.h"

#include <cstring>
#include <new>

using namespace hostkit;

namespace {

// Keeps the add-on's data on host objects as raw byte areas with small headers, and turns them
// back into streams, GUIDs and texts. An element's area is a 52-byte header followed by blocks
// that each carry their own length; reading and replacing both walk it block by block through the
// same header check. Data on element defaults goes through host calls keyed by a local id, and a
// third format puts a stream behind a 16-byte header. Each header begins with its writer's
// platform sign, which decides whether numbers need conversion. Handles read from the host pass to
// the caller, who must kill them.
bool AcceptedSign(uint16_t sign) {
    return sign == kPlatformSignWin || sign == kPlatformSignMac || sign == kPlatformSignMacIntel;
}

// Converts one number from the byte order named by the sign; a value written with this platform's
// sign passes through unchanged. The size comes from T, so the type must be exactly as wide as the
// stored field.
template <typename T>
T FromSign(int32_t sign, T value) {
    if (sign != kPlatformSignThis)
        HostConvertByteOrder(sign, &value, int32_t(sizeof value));
    return value;
}

// Reads the block header at offset: false when the block is corrupt (a foreign sign, a length below the header
// or past the end). Every length is checked against what is left before the walk moves on.
bool ReadBlockHeader(const std::vector<uint8_t>& area, size_t offset, UserDataBlockHeader* h) {
    // The subtraction is unsigned and would wrap for an offset past the end; the callers' loops
    // run only while offset is below the size.
    if (area.size() - offset < sizeof *h)
        return false;
    std::memcpy(h, area.data() + offset, sizeof *h);
    // The sign is tested before anything else, since the other fields cannot be read without
    // knowing their byte order. It stays the writer's sign in the result, while the fields below
    // end up in this platform's order.
    if (!AcceptedSign(h->platformSign))
        return false;
    h->version = FromSign(h->platformSign, h->version);
    h->id = FromSign(h->platformSign, h->id);
    h->tickCount = FromSign(h->platformSign, h->tickCount);
    h->length = FromSign(h->platformSign, h->length);
    // The lower bound makes each step of a walk at least 16 bytes, so a zero length cannot loop
    // forever; the upper bound keeps the callers' copies inside the area.
    return h->length >= sizeof *h && h->length <= area.size() - offset;
}

// Copies the bytes out and leaves the handle with the caller, who can kill it straight afterwards.
// A null or empty handle gives an empty vector.
std::vector<uint8_t> HandleBytes(HostHandle h) {
    int32_t size = MemHandle::GetSize(h);
    if (!h || !*h || size <= 0)
        return {};
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + size);
}

void ReportCorrupt(const char* what) { gMessageLog.Append("Error: corrupt ").Append(what).Append("\n"); }

// The local ids tried for a default's GlobalId, in order, and whether their data has the older layout.
struct SiblingFormat {
    int32_t localId;
    bool olderFormat;
};
const SiblingFormat kGlobalIdOwners[] = {
    {shell::kLocalIdIfc2x2, false}, {shell::kLocalIdIfc2x3, false}, {shell::kLocalIdIfc2x4, false},
    {shell::kLocalIdIfc2x, true},   {shell::kLocalIdIfc2xOld, true},
};
// Offsets into a default's data. The current layout has the GUID in bytes 4 to 19 and the text in
// bytes 24 to 45, so it needs 46 bytes; the older layout has its id in bytes 12 to 31 and needs
// 32.
constexpr size_t kGuidOffset = 4;
constexpr size_t kGlobalIdOffset = 24;
constexpr size_t kDefaultGlobalIdLength = 22;
constexpr size_t kOldIdOffset = 12;
constexpr size_t kOldIdLength = 20;

} // namespace

// CXUserData

CXUserData::CXUserData(int32_t elemType, int32_t elemIndex) : elemType_(elemType), elemIndex_(elemIndex) {}
CXUserData::CXUserData(const GUID& guid) : guid_(guid) {}

// Both ways of naming the element go into the record; the one that the constructor did not set
// stays zero. On success the handle belongs to the caller, on failure it is killed here and *data
// is null. Version and sign are written in either case.
int32_t CXUserData::GetRaw(int16_t* version, int32_t* sign, HostHandle* data) {
    if (!data)
        return kErrBadParameter;
    HostElemUserDataRecord record{};
    record.elemType = elemType_;
    record.elemIndex = elemIndex_;
    record.guid = guid_;
    int32_t result = HostGetElemUserData(&record);
    *data = result == kOk ? record.data : nullptr;
    if (result != kOk)
        MemHandle::Kill(&record.data);
    if (version)
        *version = record.version;
    if (sign)
        *sign = record.platformSign;
    return result;
}

// Does not release the handle: AddBlock, which allocates it, kills it after this call.
int32_t CXUserData::SetRaw(int32_t sign, int16_t version, HostHandle data) {
    HostElemUserDataRecord record{};
    record.elemType = elemType_;
    record.elemIndex = elemIndex_;
    record.guid = guid_;
    record.version = version;
    record.platformSign = uint16_t(sign);
    record.data = data;
    return HostSetElemUserData(&record);
}

// Copies matching blocks one after another into the output. When the walk meets a corrupt block,
// the matches found before it stay in the output along with the error result, and GetBlock makes
// use of them.
int32_t CXUserData::ReadBlocks(int32_t id, std::vector<uint8_t>* blocks) {
    if (!blocks)
        return kUserDataMissing;
    blocks->clear();
    HostHandle handle = nullptr;
    if (GetRaw(nullptr, nullptr, &handle) != kOk)
        return kUserDataMissing;
    std::vector<uint8_t> area = HandleBytes(handle);
    MemHandle::Kill(&handle);
    // No user data at all is a normal state and answers ok with no blocks, whereas 1 to 51 bytes
    // cannot hold the area header and count as corrupt.
    if (area.empty())
        return kUserDataOk;
    if (area.size() < size_t(kElemUserDataHeaderSize))
        return kUserDataCorrupt;
    for (size_t offset = kElemUserDataHeaderSize; offset < area.size();) {
        UserDataBlockHeader h;
        if (!ReadBlockHeader(area, offset, &h))
            return kUserDataCorrupt;
        if (id == 0 || h.id == id) {
            // The header is taken from the converted copy, so callers can use its fields directly;
            // the data behind it is copied as the writer stored it.
            const uint8_t* converted = reinterpret_cast<const uint8_t*>(&h);
            blocks->insert(blocks->end(), converted, converted + sizeof h);
            blocks->insert(blocks->end(), area.begin() + offset + sizeof h, area.begin() + offset + h.length);
        }
        offset += h.length;
    }
    return kUserDataOk;
}

bool CXUserData::GetBlock(CXStream& reader, int32_t id) {
    std::vector<uint8_t> blocks;
    // A corrupt area still serves if a matching block came before the damage.
    if (ReadBlocks(id, &blocks) != kUserDataOk && blocks.empty())
        return false;
    // Sixteen bytes are a header without data. Beyond that, the first header describes the first
    // match, the one that is returned if several blocks share the id.
    if (blocks.size() <= sizeof(UserDataBlockHeader))
        return false;
    UserDataBlockHeader h;
    std::memcpy(&h, blocks.data(), sizeof h);
    try {
        reader.Reset();
        // The stored length includes the header: a block of length 40 puts 24 bytes into the
        // stream.
        reader.WriteBytes(blocks.data() + sizeof h, int32_t(h.length - sizeof h));
        // The data was not converted, so the stream is given the writer's version and sign along
        // with it.
        reader.SetVersion(h.version);
        reader.SetPlatformSign(h.platformSign);
    } catch (const ExceptionCXStream& e) {
        gMessageLog.Append(e.GetText()).Append("\n");
        return false;
    }
    return reader.GetDataLength() > 0;
}

// Rebuilds the whole area: the 52-byte header, the blocks of other ids in their old order, then
// the new block at the end. With blocks of 30 and 40 bytes, replacing the first by 10 bytes of
// data gives 52 + 40 + 26 = 118 bytes.
int32_t CXUserData::AddBlock(const void* data, int32_t length, int32_t id, int16_t version) {
    if ((!data && length > 0) || length < 0)
        return kUserDataMissing;
    UserDataBlockHeader header{uint16_t(kPlatformSignThis), version, id, win::GetTickCount(),
                               uint32_t(length) + uint32_t(sizeof(UserDataBlockHeader))};
    std::vector<uint8_t> area;
    int32_t result = kUserDataOk;
    try {
        HostHandle handle = nullptr;
        GetRaw(nullptr, nullptr, &handle);
        std::vector<uint8_t> old = HandleBytes(handle);
        MemHandle::Kill(&handle);
        // A missing header is made up of zeros; a partial one keeps its bytes, is padded to 52 and
        // is reported as corrupt.
        if (old.size() < size_t(kElemUserDataHeaderSize)) {
            if (!old.empty())
                result = kUserDataCorrupt;
            old.resize(kElemUserDataHeaderSize, 0);
        }
        area.assign(old.begin(), old.begin() + kElemUserDataHeaderSize);
        for (size_t offset = kElemUserDataHeaderSize; offset < old.size();) {
            UserDataBlockHeader h;
            if (!ReadBlockHeader(old, offset, &h)) {
                // Nothing after a bad header can be located, so the rest is dropped and the intact
                // blocks before it are kept. The new block is still stored, which means that a
                // corrupt result does not say that the write failed.
                result = kUserDataCorrupt;
                break;
            }
            // The old bytes are copied, not the converted header, so a block from another platform
            // keeps its own sign and byte order consistent.
            if (h.id != id)
                area.insert(area.end(), old.begin() + offset, old.begin() + offset + h.length);
            offset += h.length;
        }
        const uint8_t* hb = reinterpret_cast<const uint8_t*>(&header);
        area.insert(area.end(), hb, hb + sizeof header);
        if (length > 0)
            area.insert(area.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    } catch (...) {
        return kUserDataNoMemory;
    }
    HostHandle store = MemHandle::Allocate(int32_t(area.size()));
    if (!store)
        return kUserDataNoMemory;
    std::memcpy(*store, area.data(), area.size());
    // The area has to be killed whether or not the host took it, so the outcome is kept and tested
    // afterwards.
    int32_t stored = SetRaw(kPlatformSignThis, kElemUserDataVersion, store);
    MemHandle::Kill(&store);
    if (stored != kOk)
        return kUserDataMissing;
    return result;
}

// CXZBUserData

CXZBUserData::CXZBUserData(int32_t elemType, int32_t defaultIndex)
    : elemType_(elemType), defaultIndex_(defaultIndex < 0 ? 0 : defaultIndex) {}

bool CXZBUserData::Served() const {
    switch (elemType_) {
    case kElemWall:
    case kElemColumn:
    case kElemBeam:
    case kElemWindow:
    case kElemDoor:
    case kElemObject:
    case kElemSlab:
    case kElemRoof:
    case kElemMesh:
    case kElemZone:
        return true;
    default:
        return false; // lamps (7) have a default code but no reader
    }
}

// Lamps have no reader of their default, yet their default takes the data that their tool's page registers.
bool CXZBUserData::Registrable() const { return Served() || elemType_ == kElemLamp; }

// On success the data handle passes to the caller through out; on failure out is left untouched.
// Local id 0 leaves the record's developer and local ids at zero.
bool CXZBUserData::Get(DefaultDataRecord* out, int32_t localId) {
    if (!out || !Served())
        return false;
    HostDefaultDataRecord record{};
    if (localId != 0) {
        record.developerId = shell::kMakerDeveloperId;
        record.localId = localId;
    }
    HostHandle data = nullptr;
    if (HostGetDefaultAddOnData(elemType_, defaultIndex_, &record, &data) != kOk) {
        MemHandle::Kill(&data);
        return false;
    }
    out->version = record.version;
    out->platformSign = record.platformSign;
    out->flags = record.flags;
    out->data = data;
    return true;
}

// Reads this add-on's data on the current default of the type, whatever index this object was made
// with.
bool CXZBUserData::GetCurrent(DefaultDataRecord* out) {
    CXZBUserData current(elemType_, 0);
    return current.Get(out, 0);
}

// The sign is this platform's and not the one in the record, so a record read from elsewhere must
// have its data converted before it is passed in. The handle stays with the caller.
bool CXZBUserData::Set(const DefaultDataRecord& record) {
    if (!Registrable() || !record.data)
        return false;
    HostDefaultDataRecord r{};
    r.platformSign = uint16_t(kPlatformSignThis);
    r.version = record.version;
    // The flag is added by OR: flags 1 become 9, and flags that already contain 8 stay as they
    // are.
    r.flags = record.flags | kAddedFlags;
    r.dataSize = MemHandle::GetSize(record.data);
    HostHandle data = record.data;
    return HostSetDefaultAddOnData(elemType_, defaultIndex_, &r, &data) == kOk;
}

// The clone has its own index, so the data is set through a second object and the original default
// keeps what it had. A failed clone only skips that part: the change flag and the command step are
// closed on both paths.
bool CXZBUserData::CopyZone(const DefaultDataRecord& record) {
    HostOpenCommandStep("HVAC Room copy");
    HostSetElementChangeFlag(1);
    int32_t clone = 0;
    if (HostCloneElemDefault(elemType_, defaultIndex_, &clone) == kOk) {
        CXZBUserData copy(elemType_, clone);
        copy.Set(record);
    }
    HostSetElementChangeFlag(0);
    HostCloseCommandStep();
    return false;
}

bool CXZBUserData::GetDefaultsGlobalId(int32_t elemType, int32_t defaultIndex, int32_t* ownerLocalId, GUID* guid,
                                       CXString* globalId) {
    CXZBUserData defaults(elemType, defaultIndex);
    for (const SiblingFormat& owner : kGlobalIdOwners) {
        // Cleared for each owner, so that values taken from one without a usable text do not
        // linger while the next is tried.
        if (globalId)
            globalId->Clear();
        if (guid)
            *guid = GUID{};
        DefaultDataRecord record;
        // This entry is asked for as 0, the add-on's own data, but the caller is still given the
        // table's local id.
        int32_t localId = owner.localId == shell::kLocalIdIfc2x2 ? 0 : owner.localId;
        if (!defaults.Get(&record, localId))
            continue;
        std::vector<uint8_t> data = HandleBytes(record.data);
        MemHandle::Kill(&record.data);
        // Another add-on's data: every fixed offset is checked against the length before it is read.
        size_t needed = owner.olderFormat ? kOldIdOffset + kOldIdLength : kGlobalIdOffset + kDefaultGlobalIdLength;
        // Data that is too short does not end the search; the next owner may still have a usable
        // id.
        if (data.size() < needed || data.size() < kGuidOffset + sizeof(GUID)) {
            ReportCorrupt("element default data");
            continue;
        }
        CXString text;
        if (owner.olderFormat) {
            // The stored ids need not end in a zero, so each is copied into a zeroed buffer one
            // byte longer.
            char id[kOldIdLength + 1] = {};
            std::memcpy(id, data.data() + kOldIdOffset, kOldIdLength);
            if (id[0])
                text = GlobalId85ToGlobalIdString(id);
        } else {
            char id[kDefaultGlobalIdLength + 1] = {};
            std::memcpy(id, data.data() + kGlobalIdOffset, kDefaultGlobalIdLength);
            text = id;
        }
        if (guid) {
            std::memcpy(guid, data.data() + kGuidOffset, sizeof *guid);
            uint16_t sign = 0;
            std::memcpy(&sign, data.data(), sizeof sign);
            // Only the first three GUID fields are multi-byte numbers; the remaining eight bytes
            // have no byte order.
            if (sign != kPlatformSignThis) {
                guid->data1 = FromSign(sign, guid->data1);
                guid->data2 = FromSign(sign, guid->data2);
                guid->data3 = FromSign(sign, guid->data3);
            }
        }
        // Data without a text does not count as a find, even if a GUID was read from it.
        if (text.IsEmpty())
            continue;
        if (globalId)
            *globalId = text;
        if (ownerLocalId)
            *ownerLocalId = owner.localId;
        return true;
    }
    return false;
}

// CXUserDataBuffer and DefaultElemUserData

CXUserDataBuffer::~CXUserDataBuffer() { Free(); }

void CXUserDataBuffer::Free() { MemHandle::Kill(&handle_); }

int32_t CXUserDataBuffer::GetSize() const { return handle_ ? MemHandle::GetSize(handle_) : kHeaderSize; }

// The new handle is filled before the old one is freed, so input that is too short or a failed
// allocation leaves the present record in place.
void CXUserDataBuffer::SetData(const void* bytes, int32_t length) {
    if (!bytes || length <= kHeaderSize)
        return;
    HostHandle h = MemHandle::Allocate(length);
    if (!h)
        return;
    std::memcpy(*h, bytes, size_t(length));
    Free();
    handle_ = h;
}

// A length that is too large gives 0 instead of being cut down: with a 40-byte handle, a stored 24
// is accepted and a stored 25 is not. A smaller one is accepted, and the bytes beyond it are
// ignored.
int32_t CXUserDataBuffer::PayloadLength() const {
    int32_t size = handle_ ? MemHandle::GetSize(handle_) : 0;
    if (size <= kHeaderSize)
        return 0;
    uint16_t sign = 0;
    uint32_t length = 0;
    std::memcpy(&sign, *handle_, sizeof sign);
    std::memcpy(&length, *handle_ + 4, sizeof length);
    if (!AcceptedSign(sign))
        return 0;
    length = FromSign(sign, length);
    // The stored length is believed only as far as the bytes reach.
    return length > uint32_t(size - kHeaderSize) ? 0 : int32_t(length);
}

int32_t CXUserDataBuffer::GetData(void* bytes, int32_t length) const {
    int32_t available = PayloadLength();
    if (!bytes || length <= 0 || available <= 0)
        return 0;
    int32_t n = length < available ? length : available;
    std::memcpy(bytes, *handle_ + kHeaderSize, size_t(n));
    return n;
}

// An empty stream returns early and keeps the earlier record. Otherwise the record is the header
// plus the stream, 116 bytes for a stream of 100.
void DefaultElemUserData::SetData(const CXStream& stream) {
    int32_t length = stream.GetDataLength();
    HostHandle source = stream.GetHandle();
    if (length <= 0 || !source || !*source)
        return;
    std::vector<uint8_t> record(size_t(kHeaderSize) + size_t(length), 0);
    uint16_t sign = uint16_t(kPlatformSignThis);
    uint16_t bufferVersion = kBufferVersion;
    uint32_t streamLength = uint32_t(length);
    uint32_t contentVersion = kContentVersion;
    std::memcpy(record.data(), &sign, 2);
    std::memcpy(record.data() + 2, &bufferVersion, 2);
    std::memcpy(record.data() + 4, &streamLength, 4);
    // Bytes 8 to 11 are skipped and stay zero from the vector's initialisation.
    std::memcpy(record.data() + 12, &contentVersion, 4);
    std::memcpy(record.data() + kHeaderSize, *source, size_t(length));
    CXUserDataBuffer::SetData(record.data(), int32_t(record.size()));
}

bool DefaultElemUserData::GetData(CXStream& stream) const {
    // A positive length also proves that the handle exists, is longer than the header and has an
    // accepted sign, so the reads below need no checks of their own.
    int32_t length = PayloadLength();
    if (length <= 0)
        return false;
    try {
        uint16_t sign = 0;
        uint32_t contentVersion = 0;
        std::memcpy(&sign, *handle_, sizeof sign);
        std::memcpy(&contentVersion, *handle_ + 12, sizeof contentVersion);
        stream.Reset();
        stream.WriteBytes(*handle_ + kHeaderSize, length);
        stream.SetVersion(int32_t(FromSign(sign, contentVersion)));
        return true;
    } catch (const ExceptionCXStream& e) {
        gMessageLog.Append(e.GetText()).Append("\n");
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        gMessageLog.Append("Error in DefaultElemUserData::GetData !!!\n");
    }
    return false;
}

// The IFC identity in the 52-byte header that the element record table puts before an element's user-data
// blocks; false when the element has none or it is not a header of a known writer.
bool ReadElemIfcHeader(const GUID& guid, ElemIfcHeaderInfo* info) {
    // The element is found by its GUID alone; type and index stay zero.
    CXUserData data(guid);
    HostHandle area = nullptr;
    if (data.GetRaw(nullptr, nullptr, &area) != kOk || !area) {
        MemHandle::Kill(&area);
        return false;
    }
    ElemUserDataHeader header{};
    // The size is checked before the copy, since an area may be shorter than the header.
    bool ok = MemHandle::GetSize(area) >= int32_t(sizeof header);
    if (ok)
        std::memcpy(&header, *area, sizeof header);
    MemHandle::Kill(&area);
    ok = ok && (header.platformSign == kPlatformSignWin || header.platformSign == kPlatformSignMac ||
                header.platformSign == kPlatformSignMacIntel);
    // With a null info the function just tells whether a known header is there.
    if (!ok || !info)
        return ok;
    int32_t stepId = header.stepId;
    if (header.platformSign != kPlatformSignWin)
        HostConvertByteOrder(header.platformSign, &stepId, int32_t(sizeof stepId));
    info->instanceNumber = uint32_t(stepId);
    // The field fills its whole array without room for a terminator, so one zero byte is added. An
    // empty id still counts as success.
    char globalId[sizeof header.globalId + 1] = {};
    std::memcpy(globalId, header.globalId, sizeof header.globalId);
    info->globalId = globalId;
    return true;
}
