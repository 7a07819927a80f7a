// Foundation services of the host: text comparison and case, code-page conversion, byte order, GUIDs,
// relocatable memory handles, resource strings and the report window.
#include "host/Host.h"

#include "ClearBytes.h"
#include "JsonCodec.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <sanitizer/asan_interface.h>

namespace host {
namespace {

using namespace hostkit;

constexpr size_t kReportLineMax = 255;

// A memory handle points at the first member of its block record.
struct Block {
    char* data;
    int32_t size;
    int32_t state;
};

// Block records and small byte buffers given back, kept for the next blocks. An export asks for a block per memo
// list of every element it reads and gives it back a moment later: some 100,000 pairs of small allocations at
// 10,000 elements, which the general allocator pays most for when they are freed. Kept byte buffers are ordinary
// allocations of the size class the allocator would round their request to, so one kept for a size serves every
// request of its class, and a buffer handed on (TakeBlockBytes) or resized is still the allocator's to free or
// grow. The lists are plain arrays (no destructor; the host serves one thread); what they hold at exit stays
// reachable. Under the address sanitizer a kept record or buffer is poisoned, and a buffer handed out again is
// opened only for the bytes asked, so that a use after the release or a write past a block's end is still caught.
constexpr int32_t kKeptRecordsMax = 4096;        // block records kept at most
constexpr size_t kKeptBytesLargest = 1016;       // the largest byte buffer kept (a size class of the allocator)
constexpr int32_t kKeptBytesPerClass = 256;      // buffers kept of one size class at most
constexpr size_t kKeptBytesTotal = size_t(1) << 20; // bytes kept in all at most
constexpr size_t kByteClasses = (kKeptBytesLargest + 8) / 16 + 1;

struct KeptBlocks {
    Block* records[kKeptRecordsMax];
    int32_t recordCount;
    char* bytes[kByteClasses][kKeptBytesPerClass];
    int32_t byteCount[kByteClasses];
    size_t keptBytes;
};
KeptBlocks gKept; // zero-initialised, trivially destroyed

// The bytes the allocator gives for a request of `size` (64-bit glibc: 16-byte steps less the chunk header, at
// least 24).
constexpr size_t ByteClassSize(size_t size) { return size <= 24 ? 24 : ((size + 8 + 15) & ~size_t(15)) - 8; }
constexpr size_t ByteClassOf(size_t classSize) { return (classSize + 8) / 16; }

Block* TakeRecord() {
    if (gKept.recordCount > 0) {
        Block* block = gKept.records[--gKept.recordCount];
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(Block));
        return block;
    }
    return new (std::nothrow) Block;
}

void GiveRecord(Block* block) {
    if (gKept.recordCount < kKeptRecordsMax) {
        gKept.records[gKept.recordCount++] = block;
        ASAN_POISON_MEMORY_REGION(block, sizeof(Block));
    } else
        delete block;
}

// Room for `size` bytes, cleared when asked.
char* TakeBytes(size_t size, bool clear) {
    if (size <= kKeptBytesLargest) {
        const size_t classSize = ByteClassSize(size);
        const size_t c = ByteClassOf(classSize);
        if (gKept.byteCount[c] > 0) {
            char* bytes = gKept.bytes[c][--gKept.byteCount[c]];
            gKept.keptBytes -= classSize;
            ASAN_UNPOISON_MEMORY_REGION(bytes, size);
            if (clear)
                ClearBytes(bytes, size);
            return bytes;
        }
        size = classSize;
    }
    return static_cast<char*>(clear ? AllocateCleared(size) : std::malloc(size));
}

void GiveBytes(char* bytes) {
    if (!bytes)
        return;
    {
        const size_t usable = malloc_usable_size(bytes);
        if (usable <= kKeptBytesLargest && ByteClassSize(usable) == usable) {
            const size_t c = ByteClassOf(usable);
            if (gKept.byteCount[c] < kKeptBytesPerClass && gKept.keptBytes + usable <= kKeptBytesTotal) {
                gKept.bytes[c][gKept.byteCount[c]++] = bytes;
                gKept.keptBytes += usable;
                ASAN_POISON_MEMORY_REGION(bytes, usable);
                return;
            }
        }
    }
    std::free(bytes);
}

// A block record with room for `size` bytes and the byte past them; null when either cannot be had.
Block* MakeBlockRecord(size_t size, bool clear) {
    Block* block = TakeRecord();
    if (!block)
        return nullptr;
    block->data = TakeBytes(size + 1, clear);
    if (!block->data) {
        GiveRecord(block);
        return nullptr;
    }
    block->size = int32_t(size);
    block->state = 0;
    return block;
}

void ReleaseBlockRecord(Block* block) {
    GiveBytes(block->data);
    GiveRecord(block);
}

Block* BlockOf(HostHandle h) { return reinterpret_cast<Block*>(h); }

// The upper case of a byte as std::toupper gives it in the "C" locale the host runs in (it never sets another):
// only a to z change.
int UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

int32_t CompareTexts(AddOnToken, const char* a, const char* b, int32_t mode) {
    Host::Current().Enter(kSlotCompareTexts);
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    if (mode == kCompareExact)
        return std::strcmp(a, b);
    for (;; ++a, ++b) {
        // Equal bytes are equal whatever their case; only a difference needs the case folded.
        if (*a == *b) {
            if (*a == 0)
                return 0;
            continue;
        }
        int ca = UpperAscii(static_cast<unsigned char>(*a));
        int cb = UpperAscii(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

void UpperCaseText(AddOnToken, char* text) {
    Host::Current().Enter(kSlotUpperCaseText);
    for (; text && *text; ++text)
        *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// The host's default code page is UTF-8.
int32_t WideToNarrow(AddOnToken, const char16_t* src, char* dst, int32_t dstSize, int32_t) {
    Host::Current().Enter(kSlotWideToNarrow);
    std::string out = src ? codec::Utf16ToUtf8(src, SIZE_MAX) : std::string();
    int32_t needed = int32_t(out.size() + 1);
    if (!dst)
        return needed;
    if (dstSize <= 0)
        return 0;
    int32_t n = std::min(needed - 1, dstSize - 1);
    std::memcpy(dst, out.data(), size_t(n));
    dst[n] = 0;
    return n + 1;
}

int32_t NarrowToWide(AddOnToken, const char* src, char16_t* dst, int32_t dstSize, int32_t) {
    Host::Current().Enter(kSlotNarrowToWide);
    std::u16string out = codec::Utf8ToUtf16(src ? src : "");
    int32_t needed = int32_t(out.size() + 1);
    if (!dst)
        return needed;
    if (dstSize <= 0)
        return 0;
    int32_t n = std::min(needed - 1, dstSize - 1);
    std::copy_n(out.data(), n, dst);
    dst[n] = 0;
    return n + 1;
}

void ConvertByteOrder(AddOnToken, int32_t platformSign, void* value, int32_t size) {
    Host::Current().Enter(kSlotConvertByteOrder);
    if (platformSign != kPlatformSignMac || !value || (size != 2 && size != 4 && size != 8))
        return;
    auto* bytes = static_cast<unsigned char*>(value);
    std::reverse(bytes, bytes + size);
}

void NewGuid(AddOnToken, HostGuid* guid) {
    Host::Current().Enter(kSlotNewGuid);
    if (!guid)
        return;
    static std::mt19937_64 engine{std::random_device{}()};
    uint64_t hi = engine(), lo = engine();
    std::memcpy(reinterpret_cast<unsigned char*>(guid), &hi, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(guid) + 8, &lo, 8);
    guid->data3 = uint16_t((guid->data3 & 0x0FFF) | 0x4000); // version 4
    guid->data4[0] = uint8_t((guid->data4[0] & 0x3F) | 0x80);
}

void GuidToText(AddOnToken, const HostGuid* g, char* buffer, int32_t size) {
    Host::Current().Enter(kSlotGuidToText);
    if (!g || !buffer || size <= 0)
        return;
    char text[36];
    FormatGuidText(*g, text);
    // As snprintf would: what fits of the text, always terminated.
    const size_t length = std::min(sizeof text, size_t(size) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

HostResult GuidFromText(AddOnToken, const char* text, HostGuid* guid) {
    Host::Current().Enter(kSlotGuidFromText);
    if (!text || !guid)
        return kErrBadParameter;
    // Exactly 32 hexadecimal digits between the four dashes (a dash anywhere else is refused, not skipped).
    return ParseGuid(text, *guid) ? kOk : kErrBadParameter;
}

int32_t CompareGuids(AddOnToken, const HostGuid* a, const HostGuid* b) {
    Host::Current().Enter(kSlotCompareGuids);
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    return std::memcmp(a, b, sizeof(HostGuid));
}

HostHandle AllocateHandle(AddOnToken, int32_t size, int32_t clear) {
    Host& host = Host::Current();
    host.Enter(kSlotAllocateHandle);
    if (size < 0 || !host.AllowAllocation())
        return nullptr;
    Block* block = MakeBlockRecord(size_t(size), clear != 0);
    if (!block)
        return nullptr;
    host.NoteHandleAllocated();
    return &block->data;
}

int32_t GetHandleSize(AddOnToken, HostHandle handle) {
    Host::Current().Enter(kSlotGetHandleSize);
    return handle ? BlockOf(handle)->size : 0;
}

HostHandle ResizeHandle(AddOnToken, HostHandle handle, int32_t newSize) {
    Host& host = Host::Current();
    host.Enter(kSlotResizeHandle);
    if (!handle || newSize < 0 || !host.AllowAllocation())
        return nullptr;
    Block* block = BlockOf(handle);
    char* data = static_cast<char*>(std::realloc(block->data, size_t(newSize) + 1));
    if (!data)
        return nullptr;
    if (newSize > block->size)
        ClearBytes(data + block->size, size_t(newSize - block->size));
    block->data = data;
    block->size = newSize;
    return handle;
}

HostResult SetHandleState(AddOnToken, HostHandle handle, int32_t state, int32_t value) {
    Host::Current().Enter(kSlotSetHandleState);
    if (!handle)
        return kErrBadParameter;
    BlockOf(handle)->state = state == kHandleState6 ? value : state;
    return kOk;
}

void KillHandle(AddOnToken, HostHandle handle) {
    Host& host = Host::Current();
    host.Enter(kSlotKillHandle);
    if (!handle)
        return;
    ReleaseBlockRecord(BlockOf(handle));
    host.NoteHandleReleased();
}

int32_t GetResStr(HostSlot slot, char* buffer, int32_t listId, int32_t item, int32_t size) {
    Host::Current().Enter(slot);
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    std::string text;
    if (!win::LoadStringListItem(win::GetActiveResourceModule(), listId, item, text))
        return 0;
    size_t n = std::min(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return 1;
}

int32_t GetLocStr(AddOnToken, char* buffer, int32_t listId, int32_t item, int32_t size) {
    return GetResStr(kSlotGetLocStr, buffer, listId, item, size);
}

int32_t GetFixStr(AddOnToken, char* buffer, int32_t listId, int32_t item, int32_t size) {
    return GetResStr(kSlotGetFixStr, buffer, listId, item, size);
}

int32_t UseOwnResModule(AddOnToken token) {
    Host& host = Host::Current();
    host.Enter(kSlotUseOwnResModule);
    return win::SetActiveResourceModule(host.ResourceModuleOf(token));
}

HostResult ResetResModule(AddOnToken, int32_t previousModule) {
    Host::Current().Enter(kSlotResetResModule);
    win::SetActiveResourceModule(previousModule);
    return kOk;
}

void WriteReport(AddOnToken, const char* text, int32_t style, int32_t flag) {
    Host& host = Host::Current();
    host.Enter(kSlotWriteReport);
    std::string line = text ? text : "";
    if (line.size() > kReportLineMax)
        line.resize(kReportLineMax);
    host.AppendReport(line.c_str(), style, flag);
}

template <typename Fn>
void Put(HostFunctionTable& table, HostSlot slot, Fn fn) {
    PutService<Fn>(table, slot, fn);
}

} // namespace

namespace {

hostkit::HostHandle MakeBlock(size_t size, bool clear) {
    if (size > size_t(INT32_MAX))
        return nullptr;
    Host& host = Host::Current();
    if (!host.AllowAllocation())
        return nullptr;
    Block* block = MakeBlockRecord(size, clear);
    if (!block)
        return nullptr;
    block->data[size] = 0;
    host.NoteHandleAllocated();
    return &block->data;
}

} // namespace

hostkit::HostHandle NewBlock(size_t size) { return MakeBlock(size, true); }

hostkit::HostHandle NewBlockToFill(size_t size) { return MakeBlock(size, false); }

hostkit::HostHandle NewBlockFrom(const void* data, size_t size) {
    hostkit::HostHandle h = NewBlockToFill(size);
    if (h && size)
        std::memcpy(*h, data, size);
    return h;
}

int32_t BlockSize(hostkit::HostHandle handle) { return handle ? BlockOf(handle)->size : 0; }

std::string BlockBytes(hostkit::HostHandle handle) {
    if (!handle || !*handle)
        return {};
    return std::string(*handle, size_t(BlockOf(handle)->size));
}

void FreeBlock(hostkit::HostHandle handle) {
    if (!handle)
        return;
    ReleaseBlockRecord(BlockOf(handle));
    if (Host::HasCurrent())
        Host::Current().NoteHandleReleased();
}

bool TakeBlockBytes(hostkit::HostHandle handle, HeldBytes& into) {
    if (!handle)
        return false;
    Block* block = BlockOf(handle);
    // A block keeps one byte past its size (a terminator for texts).
    char* empty = static_cast<char*>(std::calloc(1, 1));
    if (!empty)
        return false;
    into.Adopt(block->data, size_t(block->size));
    block->data = empty;
    block->size = 0;
    return true;
}

void InstallFoundationServices(hostkit::HostFunctionTable& table) {
    Put<CompareTextsFn>(table, kSlotCompareTexts, CompareTexts);
    Put<UpperCaseTextFn>(table, kSlotUpperCaseText, UpperCaseText);
    Put<WideToNarrowFn>(table, kSlotWideToNarrow, WideToNarrow);
    Put<NarrowToWideFn>(table, kSlotNarrowToWide, NarrowToWide);
    Put<ConvertByteOrderFn>(table, kSlotConvertByteOrder, ConvertByteOrder);
    Put<NewGuidFn>(table, kSlotNewGuid, NewGuid);
    Put<GuidToTextFn>(table, kSlotGuidToText, GuidToText);
    Put<GuidFromTextFn>(table, kSlotGuidFromText, GuidFromText);
    Put<CompareGuidsFn>(table, kSlotCompareGuids, CompareGuids);
    Put<AllocateHandleFn>(table, kSlotAllocateHandle, AllocateHandle);
    Put<GetHandleSizeFn>(table, kSlotGetHandleSize, GetHandleSize);
    Put<ResizeHandleFn>(table, kSlotResizeHandle, ResizeHandle);
    Put<SetHandleStateFn>(table, kSlotSetHandleState, SetHandleState);
    Put<KillHandleFn>(table, kSlotKillHandle, KillHandle);
    Put<GetResStrFn>(table, kSlotGetLocStr, GetLocStr);
    Put<GetResStrFn>(table, kSlotGetFixStr, GetFixStr);
    Put<UseOwnResModuleFn>(table, kSlotUseOwnResModule, UseOwnResModule);
    Put<ResetResModuleFn>(table, kSlotResetResModule, ResetResModule);
    Put<WriteReportFn>(table, kSlotWriteReport, WriteReport);
}

} // namespace host
