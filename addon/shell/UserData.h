// The add-on's data on host objects: blocks in an element's user data (CXUserData), add-on data on element
// defaults (CXZBUserData), and a stream kept behind a 16-byte header (DefaultElemUserData).
#pragma once

#include "foundation/CXStream.h"
#include "foundation/CXString.h"
#include "foundation/Guid.h"
#include "hostkit/HostApi.h"

#include <cstdint>
#include <vector>

// The header of one block in an element's user data (the writer's byte order, told by its sign).
struct UserDataBlockHeader {
    uint16_t platformSign;
    int16_t version;
    int32_t id;
    uint32_t tickCount;
    uint32_t length;       // including these 16 bytes
};
static_assert(sizeof(UserDataBlockHeader) == 16);

inline constexpr int32_t kElemUserDataHeaderSize = 52;   // the element record table's header before the blocks
inline constexpr int16_t kElemUserDataVersion = 100;

// Results of the block operations.
enum UserDataResult : int32_t {
    kUserDataOk = 0,
    kUserDataCorrupt = 3,
    kUserDataMissing = 4,   // missing arguments, or the host refused the store
    kUserDataNoMemory = 5,
};

class CXUserData {
public:
    CXUserData(int32_t elemType, int32_t elemIndex);
    explicit CXUserData(const GUID& guid);
    virtual ~CXUserData() = default;

    // Writes a block, replacing every block of the same id: a UserDataResult.
    virtual int32_t AddBlock(const void* data, int32_t length, int32_t id, int16_t version);
    // The data of the element's block of that id, header dropped, with the block's version and sign; true when
    // data remains.
    virtual bool GetBlock(CXStream& reader, int32_t id);
    // The host's read and write of the whole area: its version, the writer's sign and a new handle.
    virtual int32_t GetRaw(int16_t* version, int32_t* sign, hostkit::HostHandle* data);
    virtual int32_t SetRaw(int32_t sign, int16_t version, hostkit::HostHandle data);

    // Every block of the id (all blocks for id 0), headers included and converted: a UserDataResult.
    int32_t ReadBlocks(int32_t id, std::vector<uint8_t>* blocks);

private:
    int32_t elemType_ = 0;
    int32_t elemIndex_ = 0;
    GUID guid_{};
};

// What an element default carries for an add-on.
struct DefaultDataRecord {
    int16_t version = 0;
    int32_t platformSign = 0;
    int32_t flags = 0;
    hostkit::HostHandle data = nullptr;   // a new handle when read; the caller releases it
};

class CXZBUserData {
public:
    static constexpr int32_t kAddedFlags = 8;   // every registration carries this flag

    // The default of a type and index (index 0: the current default of the type).
    CXZBUserData(int32_t elemType, int32_t defaultIndex);
    virtual ~CXZBUserData() = default;

    // The data that the add-on of the local id (0: this add-on) registered on the default.
    virtual bool Get(DefaultDataRecord* out, int32_t localId);
    virtual bool GetCurrent(DefaultDataRecord* out);
    // Registers a copy of the data on a clone of the default; answers false.
    virtual bool CopyZone(const DefaultDataRecord& record);
    virtual bool Set(const DefaultDataRecord& record);

    // The IFC GlobalId that this add-on or a sibling IFC add-on registered on a default: the text, the GUID, and
    // the local id of the add-on that registered it; false when none did.
    static bool GetDefaultsGlobalId(int32_t elemType, int32_t defaultIndex, int32_t* ownerLocalId, GUID* guid,
                                    CXString* globalId);

private:
    bool Served() const;       // the types whose default is read
    bool Registrable() const;  // the types whose default takes data
    int32_t elemType_;
    int32_t defaultIndex_;
};

// A handle holding a 16-byte header (sign, buffer version, stream length, reserved, content version) and bytes.
class CXUserDataBuffer {
public:
    static constexpr int32_t kHeaderSize = 16;

    CXUserDataBuffer() = default;
    virtual ~CXUserDataBuffer();
    CXUserDataBuffer(const CXUserDataBuffer&) = delete;
    CXUserDataBuffer& operator=(const CXUserDataBuffer&) = delete;

    // The whole record, header included; nothing for 16 bytes or fewer.
    void SetData(const void* bytes, int32_t length);
    // Copies at most length bytes of those behind the header; answers the count copied.
    int32_t GetData(void* bytes, int32_t length) const;
    int32_t GetSize() const;      // 16 when empty
    void Free();
    hostkit::HostHandle GetHandle() const { return handle_; }

protected:
    // The bytes behind the header that the header's length admits; 0 for a bad header.
    int32_t PayloadLength() const;
    hostkit::HostHandle handle_ = nullptr;
};

class DefaultElemUserData : public CXUserDataBuffer {
public:
    static constexpr uint16_t kBufferVersion = 1;
    static constexpr uint32_t kContentVersion = 14;

    void SetData(const CXStream& stream);
    bool GetData(CXStream& stream) const;
    using CXUserDataBuffer::GetData;
    using CXUserDataBuffer::SetData;
};

// The IFC identity that the element record table keeps in an element's add-on user-data header.
struct ElemIfcHeaderInfo {
    uint32_t instanceNumber = 0;
    CXString globalId;
};
// The identity in the 52-byte header before an element's user-data blocks; false when the element has none or
// it is not a header of a known writer.
bool ReadElemIfcHeader(const GUID& guid, ElemIfcHeaderInfo* info);
