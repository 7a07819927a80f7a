// The add-on's module data: keyed records in the one block of bytes that the host keeps with the project
// ('TREE' and 'TRSP' written and read, 'IFCR' and 'IFCP' only read), and for a shared project the side file
// beside the project file that holds the same block with a stamp of who wrote it last.
#pragma once

#include "foundation/CXStream.h"
#include "hostkit/HostApi.h"

#include <cstdint>
#include <functional>
#include <vector>

// Find codes of a record.
enum ModulDataCode : int32_t {
    kModulFound = 0,
    kModulMissing = 1,     // no module data, no record of the key, or an empty block
    kModulBadData = 2,     // a sign that is not accepted, or a record that does not fit ("Error: Bad Module Data")
    kModulBadParameter = 3,
    kModulNoMemory = 4,
    kModulHostError = 5,
};

inline constexpr hostkit::HostCode kModulKeyTree = hostkit::MakeCode("TREE");
inline constexpr hostkit::HostCode kModulKeyTreeSpare = hostkit::MakeCode("TRSP");
inline constexpr hostkit::HostCode kModulKeyOldRecords = hostkit::MakeCode("IFCR");
inline constexpr hostkit::HostCode kModulKeyOldProperties = hostkit::MakeCode("IFCP");

// The stamp at the head of a shared project's side file.
struct CoshareStamp {
    int16_t userId = 0;
    int16_t changeCount = 0;
    int64_t time = 0;      // seconds since 1970, UTC
};
inline constexpr int32_t kSideFileHeaderSize = 72;
inline constexpr const char* kSideFileExtension = ".ifc2x2";

class CXModulData {
public:
    static constexpr int32_t kMoveSteps = 16;             // the pieces in which MoveModulData moves a record
    static constexpr int32_t kMoveTicks = kMoveSteps + 2; // the calls of MoveModulData's step
    // The room a stream to be moved keeps beyond its record (MoveModulData): the block's count, the record's
    // header and small records beside it (the tree's spatial list) fit without growing the stream's handle.
    static constexpr int32_t kMoveRoom = 4096;
    // Fills the stream with the record's content, its version and the writer's sign; a find code.
    static int32_t ReadModulData(hostkit::HostCode key, CXStream& stream);
    // Both records from one read of the block: `first` (a large record, the model tree) takes the block's memory
    // with its record moved to the front, `second` a copy of its own. The find code of the first; that of the
    // second in `secondFound` (kModulMissing when the first was not found or the block could not be read).
    static int32_t ReadModulDataPair(hostkit::HostCode firstKey, CXStream& first, hostkit::HostCode secondKey,
                                     CXStream& second, int32_t* secondFound);
    // Stores the stream's bytes as the record: 1 for an empty stream, 4 without memory, else the store's answer.
    // `step`, when given, is called between the parts of a large store (reading the block, making the new one),
    // so that a caller can move a progress bar.
    static int32_t WriteModulData(hostkit::HostCode key, int32_t version, const CXStream& stream,
                                  const std::function<void()>& step = {});
    // As WriteModulData, with the new block made around the record in the stream's own handle, which is then
    // handed to the host: a large record (the model tree) is never copied on the way. The stream is emptied
    // (Reset) once the block is being made, whatever the answer; a store that answers before (the old block
    // unreadable, no memory to grow the handle) leaves the stream as it was. `step` is called kMoveTicks times
    // in a store that gets as far as the host's: once the old block is read, once per piece of the record moved
    // into place (kMoveSteps) and once the block is made.
    static int32_t MoveModulData(hostkit::HostCode key, int32_t version, CXStream& stream,
                                 const std::function<void()>& step = {});
    // Stores bytes as the record of the key, replacing a record of the same key: 0 or a find code.
    static int32_t WriteRaw(hostkit::HostCode key, int32_t version, const void* bytes, int32_t length,
                            const std::function<void()>& step = {});
    // The record's content, version and writer's sign; a find code.
    static int32_t FindRecord(hostkit::HostCode key, std::vector<uint8_t>* content, int32_t* version,
                              int32_t* sign);

private:
    // WriteRaw, calling `copied` once the bytes are in the new block and before it is stored.
    static int32_t WriteRecord(hostkit::HostCode key, int32_t version, const void* bytes, int32_t length,
                               const std::function<void()>& step, const std::function<void()>& copied);
};

// The whole block, through the side file for a shared project and the host: its size (a host result), the
// block itself (false on failure) and its storing (a host result).
int32_t GetWholeModulDataSize(int32_t* size);
bool GetWholeModulData(void* buffer, int32_t size);
int32_t StoreWholeModulData(const void* bytes, int32_t length, int32_t infoVersion);
// The size of the module data, 0 on any error.
int32_t GetModulDataSize();
// True when bytes form a block whose records all fit (a block from elsewhere is checked before it is kept).
bool IsValidModulDataBlock(const void* bytes, int32_t length);
// Forgets the cached stamp of the shared project's side file.
void ForgetCoshareStamp();
// Reads the older records 'IFCR' and 'IFCP' into the merge cache; false when 'IFCR' has 5 bytes or less.
bool ReadIfcModulData();
