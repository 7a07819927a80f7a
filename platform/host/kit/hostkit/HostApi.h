// The host's add-on kit: the protocol records, result codes, the slots of the host function table and the
// signature of the service in each slot. The add-on includes only this header of the host.
//
// Ownership: a service that hands out a memory handle or a record gives it to the caller, who releases it
// through the matching service (KillHandle, ...). Texts passed in are borrowed for the call only.
// Every service takes the add-on token first; all of them are called on the host's user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostkit {

using AddOnToken = int32_t;
using HostResult = int32_t;
using HostHandle = char**; // a relocatable memory block: a pointer to the block pointer

// Host result codes.
inline constexpr HostResult kOk = 0;
inline constexpr HostResult kErrGeneral = int32_t(0x81060001u);
inline constexpr HostResult kErrException = int32_t(0x81060002u);
inline constexpr HostResult kErrCancel = int32_t(0x81060003u);
inline constexpr HostResult kErrBadParameter = int32_t(0x81060068u);
inline constexpr HostResult kErr3DFirst = int32_t(0x8106012Eu);
inline constexpr HostResult kErr3DSecond = int32_t(0x8106012Fu);
inline constexpr HostResult kErr3DThird = int32_t(0x81060130u);
inline constexpr HostResult kErr3DFourth = int32_t(0x81060132u);
inline constexpr HostResult kErrNoModuleData = int32_t(0x81060195u);
inline constexpr HostResult kErrMissingService = int32_t(0x81060387u);

// Platform signs of persisted data: this platform writes 22359 ("WW", little-endian).
inline constexpr int32_t kPlatformSignWin = 22359;
inline constexpr int32_t kPlatformSignMac = 19789;      // big-endian
inline constexpr int32_t kPlatformSignMacIntel = 28013; // little-endian

// The record handed to GetExportedFuncAddrs. The original 32-bit layout is 60 bytes of 32-bit words;
// here the four entry addresses are pointer-width, the field order stays.
struct ExportRecord {
    uint32_t interfaceVersion;    // 0x000C0001
    void* checkEnvironment;
    void* registerInterface;
    void* initialize;
    void* freeData;
    uint32_t protocolValue;       // 12001
    uint32_t reserved[9];         // zero
};
inline constexpr uint32_t kInterfaceVersion = 0x000C0001u;
inline constexpr uint32_t kProtocolValue = 12001u;

// The table of host services: kHostFunctionCount pointer-width slots, an empty slot is null.
inline constexpr int kHostFunctionCount = 424;
using HostFunction = void (*)();
struct HostFunctionTable {
    HostFunction slot[kHostFunctionCount];
};
static_assert(sizeof(HostFunctionTable) == kHostFunctionCount * sizeof(void*));

// A GUID in the usual layout.
struct HostGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(HostGuid) == 16);

// Handle states of SetHandleState.
inline constexpr int32_t kHandleLocked = 1;
inline constexpr int32_t kHandleUnlocked = 3;
inline constexpr int32_t kHandleState6 = 6;

// Text comparison modes.
inline constexpr int32_t kCompareIgnoreCase = 0;
inline constexpr int32_t kCompareExact = 1;

// The slots. Numbers are fixed once given: new services take new numbers below kHostFunctionCount.
enum HostSlot : int32_t {
    // Foundation services.
    kSlotCompareTexts = 0,      // CompareTextsFn
    kSlotUpperCaseText = 1,     // UpperCaseTextFn
    kSlotWideToNarrow = 2,      // WideToNarrowFn
    kSlotNarrowToWide = 3,      // NarrowToWideFn
    kSlotConvertByteOrder = 4,  // ConvertByteOrderFn
    kSlotNewGuid = 5,           // NewGuidFn
    kSlotGuidToText = 6,        // GuidToTextFn
    kSlotGuidFromText = 7,      // GuidFromTextFn
    kSlotCompareGuids = 8,      // CompareGuidsFn
    kSlotAllocateHandle = 9,    // AllocateHandleFn
    kSlotGetHandleSize = 10,    // GetHandleSizeFn
    kSlotResizeHandle = 11,     // ResizeHandleFn
    kSlotSetHandleState = 12,   // SetHandleStateFn
    kSlotKillHandle = 13,       // KillHandleFn
    kSlotGetLocStr = 14,        // GetResStrFn
    kSlotGetFixStr = 15,        // GetResStrFn
    kSlotUseOwnResModule = 16,  // UseOwnResModuleFn
    kSlotResetResModule = 17,   // ResetResModuleFn
    kSlotWriteReport = 18,      // WriteReportFn
    // Slots 19 and up are given to the host services of the shell and later subsystems.
};

// Signatures. Texts are 8-bit in the host's default code page unless said otherwise.
extern "C" {
// Compares two terminated texts; mode kCompareIgnoreCase or kCompareExact; <0, 0, >0 like strcmp.
using CompareTextsFn = int32_t (*)(AddOnToken, const char* a, const char* b, int32_t mode);
// Upper-cases a terminated text in place.
using UpperCaseTextFn = void (*)(AddOnToken, char* text);
// Converts a terminated UTF-16 text. With a null destination answers the bytes needed including the
// terminator; otherwise writes at most dstSize bytes (terminated) and answers the bytes written including it.
using WideToNarrowFn = int32_t (*)(AddOnToken, const char16_t* src, char* dst, int32_t dstSize, int32_t codePage);
// The reverse, counted in 16-bit units.
using NarrowToWideFn = int32_t (*)(AddOnToken, const char* src, char16_t* dst, int32_t dstSize, int32_t codePage);
// Swaps the bytes of a value of 2, 4 or 8 bytes in place when platformSign names the other byte order.
using ConvertByteOrderFn = void (*)(AddOnToken, int32_t platformSign, void* value, int32_t size);
// Generates a new GUID.
using NewGuidFn = void (*)(AddOnToken, HostGuid* guid);
// Writes the 36-character text of a GUID (8-4-4-4-12, upper-case hexadecimal) into a buffer of size bytes.
using GuidToTextFn = void (*)(AddOnToken, const HostGuid* guid, char* buffer, int32_t size);
// Reads the 36-character form (braces allowed); answers kOk or kErrBadParameter.
using GuidFromTextFn = HostResult (*)(AddOnToken, const char* text, HostGuid* guid);
// Orders two GUIDs: <0, 0, >0.
using CompareGuidsFn = int32_t (*)(AddOnToken, const HostGuid* a, const HostGuid* b);
// Allocates a relocatable block of size bytes, cleared when clear is set; null when it cannot.
using AllocateHandleFn = HostHandle (*)(AddOnToken, int32_t size, int32_t clear);
using GetHandleSizeFn = int32_t (*)(AddOnToken, HostHandle handle);
// Resizes a block keeping its contents (new bytes are zero); answers the handle or null.
using ResizeHandleFn = HostHandle (*)(AddOnToken, HostHandle handle, int32_t newSize);
using SetHandleStateFn = HostResult (*)(AddOnToken, HostHandle handle, int32_t state, int32_t value);
using KillHandleFn = void (*)(AddOnToken, HostHandle handle);
// Reads item 'item' of string list 'listId' of the active resource module into a buffer of size bytes.
using GetResStrFn = int32_t (*)(AddOnToken, char* buffer, int32_t listId, int32_t item, int32_t size);
// Makes the calling add-on's resource module the active one; answers the previously active module.
using UseOwnResModuleFn = int32_t (*)(AddOnToken);
using ResetResModuleFn = HostResult (*)(AddOnToken, int32_t previousModule);
// Writes one text of at most 255 characters to the report window.
using WriteReportFn = void (*)(AddOnToken, const char* text, int32_t style, int32_t flag);
}

// The entry points that the add-on hands over in the export record.
extern "C" {
using CheckEnvironmentFn = int32_t (*)(void* environmentRecord);
using RegisterInterfaceFn = HostResult (*)();
using InitializeFn = HostResult (*)(AddOnToken token);
using FreeDataFn = HostResult (*)();
using GetExportedFuncAddrsFn = void (*)(ExportRecord* record);
using SetImportedFuncAddrsFn = HostResult (*)(const HostFunctionTable* table);
}

} // namespace hostkit
