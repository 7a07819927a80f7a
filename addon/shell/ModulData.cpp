// Module data: the keyed records of the add-on's block in the project and the shared project's side file.
#include "shell/ModulData.h"

#include "foundation/CXMessageLog.h"
#include "hostlayer/HostLayer.h"
#include "services/Services.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace hostkit;

namespace {

constexpr uint32_t kCountCeiling = 0xFFFFF;   // a larger count means the block is in the other byte order
constexpr int32_t kRecordHeaderSize = 16;
constexpr int32_t kCountSize = 4;
constexpr int32_t kStampTimeOffset = 4;
constexpr int32_t kStampInfoOffset = 16;

struct RecordHeader {
    int32_t sign;
    int32_t key;
    uint32_t version;
    uint32_t length;
};
static_assert(sizeof(RecordHeader) == kRecordHeaderSize);

bool AcceptedSign(int32_t sign) {
    return sign == kPlatformSignWin || sign == kPlatformSignMac || sign == kPlatformSignMacIntel;
}

uint32_t Swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

template <typename T>
T FromSign(int32_t sign, T value) {
    if (sign != kPlatformSignThis)
        HostConvertByteOrder(sign, &value, int32_t(sizeof value));
    return value;
}

// A record's sign is stored in its writer's byte order; the accepted signs tell both orders apart.
bool ReadRecordHeader(const uint8_t* p, RecordHeader& h) {
    std::memcpy(&h, p, sizeof h);
    int32_t sign = h.sign;
    if (!AcceptedSign(sign)) {
        sign = int32_t(Swap32(uint32_t(sign)));
        if (!AcceptedSign(sign))
            return false;
    }
    h.sign = sign;
    h.key = FromSign(sign, h.key);
    h.version = FromSign(sign, h.version);
    h.length = FromSign(sign, h.length);
    return true;
}

void ReportBadData() { gMessageLog.Append("Error: Bad Module Data\n"); }

// The bytes of a block, wherever they lie.
struct BlockView {
    const uint8_t* data;
    size_t size;
    BlockView(const std::vector<uint8_t>& block) : data(block.data()), size(block.size()) {}
    BlockView(const void* bytes, size_t length) : data(static_cast<const uint8_t*>(bytes)), size(length) {}
};

// The block's record count in this platform's order; false when the info sign is not accepted.
bool BlockCount(BlockView block, int32_t infoSign, uint32_t* count) {
    if (!AcceptedSign(infoSign))
        return false;
    *count = 0;
    if (block.size < size_t(kCountSize))
        return true;
    uint32_t raw;
    std::memcpy(&raw, block.data, sizeof raw);
    uint32_t n = FromSign(infoSign, raw);
    if (n > kCountCeiling)
        n = Swap32(n);
    *count = n;
    return true;
}

// Walks the records; visit(offset, header) answers true to stop. Every length is checked against what is
// left before it is used: a record that does not fit makes the block bad. A count larger than the records
// present ends the walk where the block ends.
template <typename Visit>
int32_t WalkRecords(BlockView block, uint32_t count, Visit visit) {
    size_t offset = kCountSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (offset == block.size)
            return kModulMissing;
        RecordHeader h;
        if (block.size - offset < size_t(kRecordHeaderSize) || !ReadRecordHeader(block.data + offset, h) ||
            h.length < uint32_t(kRecordHeaderSize) || h.length > block.size - offset)
            return kModulBadData;
        if (visit(offset, h))
            return kModulFound;
        offset += h.length;
    }
    return kModulMissing;
}

// The shared project, when the project is one: its side file and the user's id.
struct SharedProject {
    bool shared = false;
    std::filesystem::path sideFile;
    int16_t userId = 0;
};

SharedProject QuerySharedProject() {
    SharedProject project;
    HostProjectInfo info{};
    int32_t result = EnvironmentRequest(kEnvPROJ, &info, 0);
    if (result == kOk && info.location && info.shared) {
        char path[2048];
        if (HostLocationPath(info.location, path, sizeof path)) {
            project.shared = true;
            project.sideFile = std::filesystem::path(std::string(path) + kSideFileExtension);
            project.userId = info.userId;
        }
    }
    if (result == kOk)
        HostDisposeLocation(info.location);
    return project;
}

std::optional<CoshareStamp>& CachedStamp() {
    static std::optional<CoshareStamp> stamp;
    return stamp;
}

std::string TimeText(int64_t seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm))
        return "?";
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Y", &tm);
    return buffer;
}

// Compares the side file's stamp with the cached one; a newer writer is only reported.
void CompareStamp(const CoshareStamp& file, const char* operation) {
    std::optional<CoshareStamp>& cached = CachedStamp();
    if (!cached) {
        cached = file;
        return;
    }
    if (cached->changeCount == 0 || cached->changeCount >= file.changeCount)
        return;
    gMessageLog.Append("CoshareModulData has changed! <").Append(operation).Append(">\n");
    gMessageLog.Append("My time stamp:\t\t\t").AppendShort(cached->changeCount).Append("\n");
    gMessageLog.Append("Current time stamp:\t\t").AppendShort(file.changeCount).Append("\n");
    gMessageLog.Append("My time:\t\t\t\t").Append(TimeText(cached->time).c_str()).Append("\n");
    gMessageLog.Append("Current time:\t\t\t").Append(TimeText(file.time).c_str()).Append("\n");
    gMessageLog.Append("My id:\t\t\t\t\t").AppendShort(cached->userId).Append("\n");
    gMessageLog.Append("Current id:\t\t\t\t").AppendShort(file.userId).Append("\n");
}

struct SideFile {
    bool opened = false;
    bool hasStamp = false;
    CoshareStamp stamp;
    HostModuleDataInfo info{};
    std::vector<uint8_t> block;
    int64_t length = 0;
};

SideFile ReadSideFile(const std::filesystem::path& path) {
    SideFile f;
    // Only a regular file is read: a pipe or a device planted under the side file's name would never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return f;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return f;
    f.opened = true;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    f.length = int64_t(bytes.size());
    if (bytes.size() >= size_t(kStampInfoOffset)) {
        f.hasStamp = true;
        std::memcpy(&f.stamp.userId, bytes.data(), 2);
        std::memcpy(&f.stamp.changeCount, bytes.data() + 2, 2);
        std::memcpy(&f.stamp.time, bytes.data() + kStampTimeOffset, 8);
    }
    if (bytes.size() >= size_t(kSideFileHeaderSize)) {
        std::memcpy(&f.info, bytes.data() + kStampInfoOffset, sizeof f.info);
        f.block.assign(bytes.begin() + kSideFileHeaderSize, bytes.end());
    }
    return f;
}

// The whole block and its info record; a host result (kErrNoModuleData when there is none).
int32_t ReadWholeBlock(std::vector<uint8_t>* block, HostModuleDataInfo* info) {
    block->clear();
    *info = HostModuleDataInfo{};
    SharedProject project = QuerySharedProject();
    if (project.shared) {
        SideFile f = ReadSideFile(project.sideFile);
        if (!f.opened)
            return kErrNoModuleData;
        if (f.hasStamp) {
            CompareStamp(f.stamp, "XJ_ModulData_Get");
            CachedStamp() = f.stamp;
        }
        if (f.length <= kSideFileHeaderSize)
            return kErrNoModuleData;
        *block = std::move(f.block);
        *info = f.info;
        return kOk;
    }
    int32_t size = 0;
    int32_t result = HostGetModuleDataSize(&size);
    if (result != kOk)
        return result;
    if (size <= 0)
        return kOk;
    HostHandle handle = MemHandle::Allocate(size);
    if (!handle)
        return kErrNoMemory;
    result = HostGetModuleData(info, handle);
    if (result == kOk)
        block->assign(reinterpret_cast<uint8_t*>(*handle), reinterpret_cast<uint8_t*>(*handle) + size);
    MemHandle::Kill(&handle);
    return result;
}

// The whole block in a handle of its own (empty when there is none), in which a writer makes the new block;
// a host result (kErrNoModuleData when there is none).
int32_t ReadWholeBlockHandle(HostHandle* handle, HostModuleDataInfo* info) {
    *handle = nullptr;
    *info = HostModuleDataInfo{};
    if (QuerySharedProject().shared) {
        std::vector<uint8_t> block;
        int32_t result = ReadWholeBlock(&block, info);
        if (result != kOk)
            return result;
        *handle = MemHandle::Allocate(int32_t(block.size()));
        if (!*handle)
            return kErrNoMemory;
        if (!block.empty())
            std::memcpy(**handle, block.data(), block.size());
        return kOk;
    }
    int32_t size = 0;
    int32_t result = HostGetModuleDataSize(&size);
    if (result != kOk)
        return result;
    *handle = MemHandle::Allocate(size > 0 ? size : 0);
    if (!*handle)
        return kErrNoMemory;
    return size > 0 ? HostGetModuleData(info, *handle) : kOk;
}

// Where the record of `key` goes in a block of `count` records: after the first `before` bytes (the count and the
// records before it), in place of `replaced` bytes (the old record of the key, 0 when there is none), followed by
// the block's last `after` bytes. A record of the key takes the place of the old one; a new one follows the records
// present (bytes beyond those counted are no part of the block, and a count larger than the records present ends
// where the block ends, so the new count is the number of records present plus one, never a wrapped-round count).
// kModulBadData when the records do not fit the block.
struct RecordPlace {
    size_t before = 0;
    size_t replaced = 0;
    size_t after = 0;
    uint32_t count = 0; // the new block's
};

int32_t PlaceRecord(BlockView block, uint32_t count, HostCode key, RecordPlace* place) {
    size_t foundAt = 0;
    uint32_t foundLength = 0;
    const int32_t walk = WalkRecords(block, count, [&](size_t offset, const RecordHeader& h) {
        if (h.key != key)
            return false;
        foundAt = offset;
        foundLength = h.length;
        return true;
    });
    if (walk == kModulBadData)
        return kModulBadData;
    *place = RecordPlace{};
    place->count = count;
    if (walk == kModulFound) {
        place->before = foundAt;
        place->replaced = foundLength;
        place->after = block.size - (foundAt + foundLength);
        return kOk;
    }
    size_t end = kCountSize;
    uint32_t present = 0;
    WalkRecords(block, count, [&](size_t offset, const RecordHeader& h) {
        end = offset + h.length;
        ++present;
        return false;
    });
    place->before = end;
    place->count = present + 1;
    return kOk;
}

int32_t MapHostAnswer(int32_t result) {
    if (result == kErrBadParameter)
        return kModulBadParameter;
    if (result == kErrNoModuleData)
        return kModulMissing;
    if (result == kErrNoMemory)
        return kModulNoMemory;
    return kModulHostError;
}

// Replaces the shared project's side file through a private temporary file beside it, so that a link or a pipe
// planted under the side file's name is never written through, and a failed write leaves the old file whole.
// A failure is a line in the message log; the project's own module data is stored all the same.
void WriteSideFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        gMessageLog.Append("Error: the side file ").Append(path.string().c_str())
            .Append(" is no regular file and was not replaced\n");
        return;
    }
    std::string temp = path.string() + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        gMessageLog.Append("Error: the side file ").Append(path.string().c_str())
            .Append(" could not be written: ").Append(std::strerror(errno)).Append("\n");
        return;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    int error = done == bytes.size() ? 0 : errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.c_str());
        gMessageLog.Append("Error: the side file ").Append(path.string().c_str())
            .Append(" could not be written: ").Append(std::strerror(error ? error : EIO)).Append("\n");
    }
}

} // namespace

int32_t GetWholeModulDataSize(int32_t* size) {
    if (!size)
        return kErrBadParameter;
    *size = 0;
    SharedProject project = QuerySharedProject();
    if (!project.shared)
        return HostGetModuleDataSize(size);
    SideFile f = ReadSideFile(project.sideFile);
    if (!f.opened)
        return kErrNoModuleData;
    if (f.hasStamp)
        CompareStamp(f.stamp, "XJ_ModulData_GetInfo");
    *size = f.length > kSideFileHeaderSize ? int32_t(f.length - kSideFileHeaderSize) : 0;
    return kOk;
}

bool GetWholeModulData(void* buffer, int32_t size) {
    std::vector<uint8_t> block;
    HostModuleDataInfo info{};
    if (!buffer || ReadWholeBlock(&block, &info) != kOk || block.size() != size_t(size))
        return false;
    std::memcpy(buffer, block.data(), block.size());
    return true;
}

namespace {

// Stores a whole block that lies in `handle` (its first `length` bytes): in the shared project's side file too,
// when the project is one, and in the project as the host's module data. The handle's bytes are given up to the
// host (the caller only kills the handle afterwards), so that a large block is not held twice.
int32_t StoreBlockHandle(HostHandle handle, int32_t length, int32_t infoVersion) {
    HostModuleDataInfo info{};
    info.version = infoVersion;
    info.platformSign = uint16_t(kPlatformSignThis);
    info.handOver = 1;
    SharedProject project = QuerySharedProject();
    if (project.shared) {
        SideFile old = ReadSideFile(project.sideFile);
        if (old.hasStamp) {
            CompareStamp(old.stamp, "XJ_ModulData_Store");
            CachedStamp() = old.stamp;
        }
        CoshareStamp stamp = CachedStamp().value_or(CoshareStamp{});
        stamp.userId = project.userId;
        stamp.changeCount = int16_t(stamp.changeCount + 1);
        stamp.time = int64_t(std::time(nullptr));
        CachedStamp() = stamp;
        std::vector<uint8_t> file(size_t(kSideFileHeaderSize), 0);
        std::memcpy(file.data(), &stamp.userId, 2);
        std::memcpy(file.data() + 2, &stamp.changeCount, 2);
        std::memcpy(file.data() + kStampTimeOffset, &stamp.time, 8);
        // The file keeps the block's own info: how the handle's bytes go to the host is no part of it.
        HostModuleDataInfo stored = info;
        stored.handOver = 0;
        std::memcpy(file.data() + kStampInfoOffset, &stored, sizeof stored);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(*handle);
        file.insert(file.end(), b, b + length);
        WriteSideFile(project.sideFile, file);
    }
    return HostStoreModuleData(&info, handle);
}

} // namespace

int32_t StoreWholeModulData(const void* bytes, int32_t length, int32_t infoVersion) {
    if (!bytes || length <= 0)
        return kErrBadParameter;
    HostHandle handle = MemHandle::Allocate(length);
    if (!handle)
        return kErrNoMemory;
    std::memcpy(*handle, bytes, size_t(length));
    int32_t result = StoreBlockHandle(handle, length, infoVersion);
    MemHandle::Kill(&handle);
    return result;
}

int32_t GetModulDataSize() {
    int32_t size = 0;
    if (GetWholeModulDataSize(&size) != kOk)
        return 0;
    return size;
}

bool IsValidModulDataBlock(const void* bytes, int32_t length) {
    if (!bytes || length < kCountSize)
        return false;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    std::vector<uint8_t> block(b, b + length);
    uint32_t count = 0;
    if (!BlockCount(block, kPlatformSignThis, &count))
        return false;
    return WalkRecords(block, count, [](size_t, const RecordHeader&) { return false; }) == kModulMissing;
}

void ForgetCoshareStamp() { CachedStamp().reset(); }

namespace {

// The add-on's whole block, read into one handle that is given back when this goes, however the reading of it
// ends (out of memory among the ways), unless a stream took the handle.
struct WholeBlock {
    HostHandle handle = nullptr;
    HostModuleDataInfo info{};
    size_t size = 0;

    WholeBlock() = default;
    WholeBlock(const WholeBlock&) = delete;
    WholeBlock& operator=(const WholeBlock&) = delete;
    ~WholeBlock() { MemHandle::Kill(&handle); }

    // True once a block that is not empty is read; else false with the module's answer in failure.
    bool Read(int32_t* failure) {
        const int32_t result = ReadWholeBlockHandle(&handle, &info);
        size = handle && *handle ? size_t(MemHandle::GetSize(handle)) : 0;
        if (result == kOk && size > 0)
            return true;
        *failure = result != kOk ? MapHostAnswer(result) : kModulMissing;
        return false;
    }
    BlockView View() const { return BlockView(*handle, size); }
};

// Finds the record of `key` and hands its bytes, version and sign to take(bytes, length, version, sign), valid
// during the call. The block is read into one handle and the record is not copied on the way: a model tree's
// record is most of a block of tens of megabytes, read twice when a tree is loaded.
template <typename Take>
int32_t VisitRecord(HostCode key, Take take) {
    WholeBlock whole;
    int32_t failure = kModulMissing;
    if (!whole.Read(&failure))
        return failure;
    const BlockView block = whole.View();
    uint32_t count = 0;
    int32_t found = kModulBadData;
    if (BlockCount(block, whole.info.platformSign, &count)) {
        found = WalkRecords(block, count, [&](size_t offset, const RecordHeader& h) {
            if (h.key != key)
                return false;
            take(block.data + offset + kRecordHeaderSize, size_t(h.length) - kRecordHeaderSize,
                 int32_t(h.version), h.sign);
            return true;
        });
    }
    if (found == kModulBadData)
        ReportBadData();
    return found;
}

} // namespace

int32_t CXModulData::FindRecord(HostCode key, std::vector<uint8_t>* content, int32_t* version, int32_t* sign) {
    if (!content)
        return kModulBadParameter;
    content->clear();
    return VisitRecord(key, [&](const uint8_t* bytes, size_t length, int32_t recordVersion, int32_t recordSign) {
        content->assign(bytes, bytes + length);
        if (version)
            *version = recordVersion;
        if (sign)
            *sign = recordSign;
    });
}

int32_t CXModulData::ReadModulData(HostCode key, CXStream& stream) {
    bool taken = false;
    // The record goes from the block straight into the stream.
    const int32_t found =
        VisitRecord(key, [&](const uint8_t* bytes, size_t length, int32_t version, int32_t sign) {
            try {
                stream.Reset();
                if (length > 0)
                    stream.WriteBytes(bytes, int32_t(length));
                stream.SetVersion(version);
                stream.SetPlatformSign(sign);
                taken = true;
            } catch (const ExceptionCXStream& e) {
                gMessageLog.Append(e.GetText()).Append("\n");
            } catch (const std::bad_alloc&) {
                throw; // out of memory ends the run, whose handler says so
            } catch (...) {
                gMessageLog.Append("Error in CXModulData::ReadModulData!!!\n");
            }
        });
    // A stream that could not take the whole record is no record: the caller must not read a part of it.
    return found == kModulFound && !taken ? kModulNoMemory : found;
}

int32_t CXModulData::ReadModulDataPair(HostCode firstKey, CXStream& first, HostCode secondKey, CXStream& second,
                                      int32_t* secondFound) {
    int32_t ignored = kModulMissing;
    int32_t& foundSecond = secondFound ? *secondFound : ignored;
    foundSecond = kModulMissing;
    WholeBlock whole;
    int32_t failure = kModulMissing;
    if (!whole.Read(&failure))
        return failure;
    const BlockView block = whole.View();
    uint32_t count = 0;
    if (!BlockCount(block, whole.info.platformSign, &count)) {
        ReportBadData();
        return kModulBadData;
    }
    struct Place {
        bool found = false;
        size_t offset = 0;
        RecordHeader header{};
    } places[2];
    // The first record of each key counts, as a lookup of one key finds it.
    const int32_t walked = WalkRecords(block, count, [&](size_t offset, const RecordHeader& h) {
        for (int k = 0; k < 2; ++k)
            if (!places[k].found && h.key == (k == 0 ? firstKey : secondKey))
                places[k] = Place{true, offset, h};
        return places[0].found && places[1].found;
    });
    // A damaged record after one that was found leaves that one readable, as a lookup of its key alone would.
    if (walked == kModulBadData) {
        ReportBadData();
        if (!places[0].found)
            return kModulBadData;
        if (!places[1].found)
            foundSecond = kModulBadData;
    }
    if (!places[0].found)
        return kModulMissing;
    try {
        if (places[1].found) {
            const Place& p = places[1];
            second.Reset();
            second.WriteBytes(block.data + p.offset + kRecordHeaderSize,
                              int32_t(size_t(p.header.length) - kRecordHeaderSize));
            second.SetVersion(int32_t(p.header.version));
            second.SetPlatformSign(p.header.sign);
            foundSecond = kModulFound;
        }
    } catch (const ExceptionCXStream& e) {
        gMessageLog.Append(e.GetText()).Append("\n");
        foundSecond = kModulNoMemory;
    }
    const Place& p = places[0];
    const size_t length = size_t(p.header.length) - kRecordHeaderSize;
    std::memmove(*whole.handle, block.data + p.offset + kRecordHeaderSize, length);
    first.AdoptHandle(whole.handle, int32_t(length));
    whole.handle = nullptr; // the stream's now
    first.SetVersion(int32_t(p.header.version));
    first.SetPlatformSign(p.header.sign);
    return kModulFound;
}

int32_t CXModulData::WriteModulData(HostCode key, int32_t version, const CXStream& stream,
                                    const std::function<void()>& step) {
    int32_t length = stream.GetDataLength();
    HostHandle handle = stream.GetHandle();
    if (length <= 0 || !handle || !*handle)
        return kModulMissing;
    return WriteRaw(key, version, *handle, length, step);
}

int32_t CXModulData::MoveModulData(HostCode key, int32_t version, CXStream& stream,
                                   const std::function<void()>& step) {
    const int32_t length = stream.GetDataLength();
    HostHandle handle = stream.GetHandle();
    if (length <= 0 || !handle || !*handle)
        return kModulMissing;
    auto tick = [&step] {
        if (step)
            step();
    };
    // The other records of the old block are taken out of it, and the old block let go, before the new block is
    // made around the record in the stream's own handle: a large record (the model tree) is not copied, and the
    // add-on holds no second block beside it.
    std::vector<uint8_t> recordsBefore, recordsAfter;
    RecordPlace place;
    {
        WholeBlock old; // its handle only: given back however the write ends
        int32_t size = 0;
        int32_t result = GetWholeModulDataSize(&size);
        uint32_t count = 0;
        if (result == kOk && size > 0) {
            HostModuleDataInfo info{};
            result = ReadWholeBlockHandle(&old.handle, &info);
            if (result != kOk && result != kErrNoModuleData)
                return MapHostAnswer(result);
            if (result == kOk && !BlockCount(BlockView(*old.handle, size_t(MemHandle::GetSize(old.handle))),
                                             info.platformSign, &count)) {
                ReportBadData();
                return kModulBadData;
            }
        } else if (result != kOk && result != kErrNoModuleData) {
            return result == kErrBadParameter ? kModulBadParameter : kModulHostError;
        }
        const BlockView block = old.handle && *old.handle
                                    ? BlockView(*old.handle, size_t(MemHandle::GetSize(old.handle)))
                                    : BlockView(nullptr, 0);
        if (PlaceRecord(block, count, key, &place) == kModulBadData) {
            // Writing over records that do not fit would lose what is left of them.
            ReportBadData();
            return kModulBadData;
        }
        if (place.before > size_t(kCountSize))
            recordsBefore.assign(block.data + kCountSize, block.data + place.before);
        if (place.after > 0)
            recordsAfter.assign(block.data + block.size - place.after, block.data + block.size);
    }
    tick();
    const RecordHeader header{kPlatformSignThis, key, uint32_t(version), uint32_t(length) + kRecordHeaderSize};
    const size_t recordAt = size_t(kCountSize) + recordsBefore.size() + sizeof header;
    const uint64_t total = uint64_t(recordAt) + uint64_t(length) + recordsAfter.size();
    if (total > uint64_t(INT32_MAX))
        return kModulNoMemory;
    // A stream grown by half again at a time mostly has the room already; one that has not keeps its bytes.
    if (total > uint64_t(MemHandle::GetSize(handle)) && !MemHandle::Resize(handle, int32_t(total)))
        return kModulNoMemory;
    // From here on the handle's bytes are the new block's, no longer the stream's. The record moves up past the
    // block's head in pieces, the last first (each lands only on its own bytes and on those of pieces already
    // moved), with a step after each: a model tree of hundreds of megabytes takes seconds to move.
    uint8_t* out = reinterpret_cast<uint8_t*>(*handle);
    const size_t piece = (size_t(length) + kMoveSteps - 1) / kMoveSteps;
    for (int32_t k = kMoveSteps - 1; k >= 0; --k) {
        const size_t from = std::min(size_t(length), piece * size_t(k));
        const size_t to = std::min(size_t(length), from + piece);
        if (to > from)
            std::memmove(out + recordAt + from, out + from, to - from);
        tick();
    }
    std::memcpy(out, &place.count, sizeof place.count);
    if (!recordsBefore.empty())
        std::memcpy(out + kCountSize, recordsBefore.data(), recordsBefore.size());
    std::memcpy(out + recordAt - sizeof header, &header, sizeof header);
    if (!recordsAfter.empty())
        std::memcpy(out + recordAt + size_t(length), recordsAfter.data(), recordsAfter.size());
    // The host takes the handle's whole size as the block's.
    if (total < uint64_t(MemHandle::GetSize(handle)) && !MemHandle::Resize(handle, int32_t(total))) {
        stream.Reset();
        return kModulNoMemory;
    }
    tick();
    const int32_t stored = StoreBlockHandle(handle, int32_t(total), 1);
    stream.Reset();
    return stored == kErrNoMemory ? kModulNoMemory : stored;
}

int32_t CXModulData::WriteRaw(HostCode key, int32_t version, const void* bytes, int32_t length,
                              const std::function<void()>& step) {
    return WriteRecord(key, version, bytes, length, step, {});
}

int32_t CXModulData::WriteRecord(HostCode key, int32_t version, const void* bytes, int32_t length,
                                 const std::function<void()>& step, const std::function<void()>& copied) {
    if (!bytes || length <= 0)
        return kModulBadParameter;
    auto tick = [&step] {
        if (step)
            step();
    };
    // The new block is made in the handle that the old one is read into: a large block is not copied again.
    WholeBlock block; // its handle only: given back however the edit ends
    auto blockBytes = [&block] {
        return BlockView(*block.handle, size_t(MemHandle::GetSize(block.handle)));
    };
    int32_t size = 0;
    int32_t result = GetWholeModulDataSize(&size);
    uint32_t count = 0;
    if (result == kOk && size > 0) {
        HostModuleDataInfo info{};
        result = ReadWholeBlockHandle(&block.handle, &info);
        if (result != kOk && result != kErrNoModuleData)
            return MapHostAnswer(result);
        if (result == kOk && !BlockCount(blockBytes(), info.platformSign, &count)) {
            ReportBadData();
            return kModulBadData;
        }
    } else if (result != kOk && result != kErrNoModuleData) {
        return result == kErrBadParameter ? kModulBadParameter : kModulHostError;
    }
    // The count is written back in this platform's order; the records keep their own signs.
    if (!block.handle || MemHandle::GetSize(block.handle) < kCountSize) {
        MemHandle::Kill(&block.handle);
        block.handle = MemHandle::Allocate(kCountSize);
        if (!block.handle)
            return kModulNoMemory;
    }
    tick();

    RecordPlace place;
    if (PlaceRecord(blockBytes(), count, key, &place) == kModulBadData) {
        // Writing over records that do not fit would lose what is left of them.
        ReportBadData();
        return kModulBadData;
    }
    // The new block: what comes before the record, the record, what comes after it.
    const size_t oldSize = size_t(MemHandle::GetSize(block.handle));
    const size_t before = place.before;
    const size_t after = place.after; // bytes after the old record
    const size_t foundLength = place.replaced;
    count = place.count;
    const RecordHeader header{kPlatformSignThis, key, uint32_t(version), uint32_t(length) + kRecordHeaderSize};
    const size_t recordSize = sizeof header + size_t(length);
    const uint64_t total = uint64_t(before) + recordSize + after;
    if (total > uint64_t(INT32_MAX))
        return kModulNoMemory;
    // What follows the old record moves to follow the new one: after growing the block, or before shrinking it.
    const size_t afterFrom = before + foundLength;
    const size_t afterTo = before + recordSize;
    if (total > oldSize && !MemHandle::Resize(block.handle, int32_t(total)))
        return kModulNoMemory;
    uint8_t* out = reinterpret_cast<uint8_t*>(*block.handle);
    if (after > 0 && afterFrom != afterTo)
        std::memmove(out + afterTo, out + afterFrom, after);
    if (total < oldSize) {
        if (!MemHandle::Resize(block.handle, int32_t(total)))
            return kModulNoMemory;
        out = reinterpret_cast<uint8_t*>(*block.handle);
    }
    std::memcpy(out, &count, sizeof count);
    std::memcpy(out + before, &header, sizeof header);
    std::memcpy(out + before + sizeof header, bytes, size_t(length));
    if (copied)
        copied(); // `bytes` may be gone from here on
    tick();
    // The final store's own answer goes back as it is; only a block that could not be made is "no memory".
    int32_t stored = StoreBlockHandle(block.handle, int32_t(total), 1);
    return stored == kErrNoMemory ? kModulNoMemory : stored;
}

bool ReadIfcModulData() {
    std::vector<uint8_t> content;
    int32_t version = 0;
    int32_t sign = 0;
    if (CXModulData::FindRecord(kModulKeyOldRecords, &content, &version, &sign) != kModulFound ||
        content.size() <= 5)
        return false;
    services::ModelTree& tree = services::Tree();
    auto readEntries = [&](const std::vector<uint8_t>& bytes, bool withGuid) {
        CXStream stream;
        try {
            stream.WriteBytes(bytes.data(), int32_t(bytes.size()));
            uint16_t writerSign = 0;
            std::memcpy(&writerSign, bytes.data(), sizeof writerSign);
            stream.SetReadPos(2);
            stream.SetPlatformSign(writerSign);
            int32_t entries = 0;
            stream >> entries;
            for (int32_t i = 0; i < entries; ++i) {
                CXString name;
                int32_t key = 0;
                stream >> name >> key;
                if (withGuid) {
                    GUID guid{};
                    uint64_t value = 0;
                    stream >> guid >> value;
                    tree.AppendMergeEntry(name, key, guid, uint32_t(value), uint32_t(value >> 32));
                } else {
                    tree.AppendMergePropertyEntry(name, key);
                }
            }
        } catch (const ExceptionCXStream& e) {
            gMessageLog.Append(e.GetText()).Append("\n");
        }
    };
    readEntries(content, true);
    std::vector<uint8_t> properties;
    if (CXModulData::FindRecord(kModulKeyOldProperties, &properties, nullptr, nullptr) == kModulFound &&
        properties.size() >= 2)
        readEntries(properties, false);
    return true;
}
