// Guarded wrappers of the host's foundation services.
#include "shell/HostLayer.h"

#include "shell/AddOnModule.h"
#include "shell/HostFunctions.h"

#include <cmath>
#include <cstring>

using namespace hostkit;

namespace {

// Each wrapper here turns a host service into a plain function that lets no exception out: the
// call runs inside Guarded or GuardedVoid, and a throw becomes a neutral answer such as null, 0,
// -1 or false. Callers therefore test results instead of catching. The initialised flag gates only
// the reading of resource strings, which also switches to the add-on's own resource module and
// back. Resource blocks are copied into host handles, and long report texts are sent in pieces.
bool g_extensionInitialised = false;

constexpr int32_t kReportPiece = 255;

// Runs a host call; any exception becomes the neutral result.
template <typename R, typename Call>
R Guarded(R neutral, Call call) {
    try {
        return call();
    } catch (...) {
        return neutral;
    }
}

template <typename Call>
void GuardedVoid(Call call) {
    try {
        call();
    } catch (...) {
    }
}

// Cuts the text to size - 1 characters and always terminates it: with size 8, a text of 10
// characters keeps its first 7. The text itself must not be null.
void CopyBounded(char* buffer, const char* text, int32_t size) {
    if (!buffer || size <= 0)
        return;
    size_t n = std::strlen(text);
    if (n >= size_t(size))
        n = size_t(size) - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

char* GetResourceString(HostSlot slot, char* buffer, int32_t listId, int32_t item, int32_t size,
                        const char* failedText, const char* notInitedText) {
    if (!buffer)
        return nullptr;
    if (size > 0)
        buffer[0] = 0;
    // Before initialisation the host is not asked at all; the buffer receives the warning text,
    // cut to its size, so the caller still has something to show.
    if (!g_extensionInitialised) {
        CopyBounded(buffer, notInitedText, size);
        return buffer;
    }
    // The module switch must be undone on every path. Guarded swallows a throw from the lookup, so
    // the reset below is reached even then.
    int32_t previous = UseOwnResModule();
    int32_t ok = Guarded<int32_t>(0, [&] { return CallHost<GetResStrFn>(slot, 0, buffer, listId, item, size); });
    ResetResModule(previous);
    if (!ok)
        CopyBounded(buffer, failedText, size);
    return buffer;
}

} // namespace

namespace MemHandle {

HostHandle Allocate(int32_t size) {
    return Guarded<HostHandle>(nullptr, [&] {
        return CallHost<AllocateHandleFn>(kSlotAllocateHandle, HostHandle(nullptr), size, int32_t(1));
    });
}

// 0 stands for a null handle as well as for a failed call, so a caller that checks the size before
// reading needs no separate error test.
int32_t GetSize(HostHandle handle) {
    if (!handle)
        return 0;
    return Guarded<int32_t>(0, [&] { return CallHost<GetHandleSizeFn>(kSlotGetHandleSize, 0, handle); });
}

// Null can mean a failed call, and the old handle is not killed here. Keep it in its own variable
// until the answer has been checked.
HostHandle Resize(HostHandle handle, int32_t size) {
    if (!handle)
        return nullptr;
    return Guarded<HostHandle>(nullptr, [&] {
        return CallHost<ResizeHandleFn>(kSlotResizeHandle, HostHandle(nullptr), handle, size);
    });
}

bool Lock(HostHandle handle) {
    return Guarded<bool>(false, [&] {
        return CallHost<SetHandleStateFn>(kSlotSetHandleState, kErrMissingService, handle, kHandleLocked,
                                          int32_t(0)) == kOk;
    });
}

bool Unlock(HostHandle handle) {
    return Guarded<bool>(false, [&] {
        return CallHost<SetHandleStateFn>(kSlotSetHandleState, kErrMissingService, handle, kHandleUnlocked,
                                          int32_t(0)) == kOk;
    });
}

void SetState6(HostHandle handle, int32_t value) {
    GuardedVoid([&] {
        CallHost<SetHandleStateFn>(kSlotSetHandleState, kErrMissingService, handle, kHandleState6, value);
    });
}

// Takes the address of the handle so that it can be cleared, even when the host call throws; a
// second Kill on the same variable then does nothing. Other copies of the handle are not cleared.
void Kill(HostHandle* place) {
    if (!place || !*place)
        return;
    GuardedVoid([&] { CallHostVoid<KillHandleFn>(kSlotKillHandle, *place); });
    *place = nullptr;
}

} // namespace MemHandle

// A null text or a failed call answers -1, so it is not mistaken for a result of 0.
int32_t HostCompareTexts(const char* a, const char* b, bool caseSensitive) {
    if (!a || !b)
        return -1;
    int32_t mode = caseSensitive ? kCompareExact : kCompareIgnoreCase;
    return Guarded<int32_t>(-1, [&] { return CallHost<CompareTextsFn>(kSlotCompareTexts, -1, a, b, mode); });
}

void HostUpperCaseText(char* text) {
    if (!text)
        return;
    GuardedVoid([&] { CallHostVoid<UpperCaseTextFn>(kSlotUpperCaseText, text); });
}

int32_t HostWideToNarrow(const char16_t* text, char* buffer, int32_t size) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<WideToNarrowFn>(kSlotWideToNarrow, 0, text, buffer, size, int32_t(0));
    });
}

int32_t HostNarrowToWide(const char* text, char16_t* buffer, int32_t size) {
    return Guarded<int32_t>(0, [&] {
        return CallHost<NarrowToWideFn>(kSlotNarrowToWide, 0, text, buffer, size, int32_t(0));
    });
}

void HostConvertByteOrder(int32_t platformSign, void* value, int32_t size) {
    GuardedVoid([&] { CallHostVoid<ConvertByteOrderFn>(kSlotConvertByteOrder, platformSign, value, size); });
}

bool HostNewGuid(HostGuid* guid) {
    // The void call below reports nothing back, so the service is looked up first; otherwise a
    // missing one would answer true with the identifier never filled in.
    if (!guid || !HostService<NewGuidFn>(kSlotNewGuid))
        return false;
    return Guarded<bool>(false, [&] {
        CallHostVoid<NewGuidFn>(kSlotNewGuid, guid);
        return true;
    });
}

bool HostGuidToText(const HostGuid* guid, char* buffer, int32_t size) {
    if (!guid || !buffer || size <= 0 || !HostService<GuidToTextFn>(kSlotGuidToText))
        return false;
    // Emptied before the call, so that a throw before anything is written leaves an empty text
    // rather than old content.
    buffer[0] = 0;
    return Guarded<bool>(false, [&] {
        CallHostVoid<GuidToTextFn>(kSlotGuidToText, guid, buffer, size);
        return true;
    });
}

bool HostGuidFromText(const char* text, HostGuid* guid) {
    return Guarded<bool>(false, [&] {
        return CallHost<GuidFromTextFn>(kSlotGuidFromText, kErrMissingService, text, guid) == kOk;
    });
}

int32_t HostCompareGuids(const HostGuid* a, const HostGuid* b) {
    return Guarded<int32_t>(0, [&] { return CallHost<CompareGuidsFn>(kSlotCompareGuids, 0, a, b); });
}

char* GetLocStr(char* buffer, int32_t listId, int32_t item, int32_t size) {
    return GetResourceString(kSlotGetLocStr, buffer, listId, item, size,
                             "Warning at GetLocString: QVAPI_Resource_GetLocStr Failed!\n",
                             "Warning at GetLocString: Extension is not inited yet/already!\n");
}

char* GetFixStr(char* buffer, int32_t listId, int32_t item, int32_t size) {
    return GetResourceString(kSlotGetFixStr, buffer, listId, item, size,
                             "Warning at GetFixString: QVAPI_Resource_GetFixStr Failed!\n",
                             "Warning at GetFixString: Extension is not inited yet/already!\n");
}

// The answer is the value to hand to ResetResModule afterwards; the two calls belong together as a
// pair.
int32_t UseOwnResModule() {
    return Guarded<int32_t>(-1, [&] { return CallHost<UseOwnResModuleFn>(kSlotUseOwnResModule, -1); });
}

int32_t ResetResModule(int32_t previousModule) {
    return Guarded<int32_t>(-1, [&] {
        return CallHost<ResetResModuleFn>(kSlotResetResModule, kErrMissingService, previousModule);
    });
}

// The block starts with its length in four bytes, lowest first, and the data follows. On any
// failure the output stays null; on success the caller owns the handle and releases it with
// MemHandle::Kill.
void LoadResourceBlock(uint32_t type, int32_t id, HostHandle* out) {
    if (!out)
        return;
    *out = nullptr;
    const win::ResourceEntry* entry = win::FindResource(AddOnResourceModule(), type, id);
    if (!entry || entry->size < 4)
        return;
    const unsigned char* p = entry->data;
    int32_t length = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                             (uint32_t(p[3]) << 24));
    // The entry's size includes the four length bytes. Bytes 16, 0, 0, 0 give a length of 16 and
    // need an entry of at least 20; a set top bit gives a negative length and is refused.
    if (length <= 0 || uint32_t(length) > entry->size - 4)
        return;
    HostHandle handle = MemHandle::Allocate(length);
    if (!handle)
        return;
    std::memcpy(*handle, p + 4, size_t(length));
    *out = handle;
}

void WriteReportText(const char* text, int32_t style, int32_t flag) {
    if (!text)
        return;
    size_t length = std::strlen(text);
    auto send = [&](const char* piece, int32_t pieceFlag) {
        // Each piece is guarded on its own, so one that fails does not keep the later ones from
        // being sent.
        GuardedVoid([&] { CallHostVoid<WriteReportFn>(kSlotWriteReport, piece, style, pieceFlag); });
    };
    if (length <= size_t(kReportPiece)) {
        send(text, flag);
        return;
    }
    char piece[kReportPiece + 1];
    for (size_t at = 0; at < length; at += kReportPiece) {
        size_t n = length - at < size_t(kReportPiece) ? length - at : size_t(kReportPiece);
        std::memcpy(piece, text + at, n);
        piece[n] = 0;
        // The caller's flag goes with the last piece only: 600 characters are sent as 255, 255 and
        // 90, with flags 0, 0 and the given one.
        send(piece, at + n >= length ? flag : 0);
    }
}

bool IsExtensionInitialised() { return g_extensionInitialised; }
void SetExtensionInitialised(bool initialised) { g_extensionInitialised = initialised; }

// The tolerance is absolute, and a difference of exactly 1e-12 counts as unequal. Near 1,000,000
// neighbouring doubles already lie further apart than that, so only identical values pass as equal
// there.
bool NotNearlyEqual(double a, double b) { return std::fabs(a - b) >= 1e-12; }
