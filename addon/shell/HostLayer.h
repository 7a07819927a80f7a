// The guarded host layer: one wrapper per host service, each answering a neutral result when the host throws
// (-1 for result codes, 0 for counts and sizes, false for flags, null for pointers, nothing for releases).
#pragma once

#include "hostkit/HostApi.h"

#include <cstdint>

using hostkit::HostHandle;

// Relocatable host memory blocks. The function that allocates a handle releases it on every path.
namespace MemHandle {
HostHandle Allocate(int32_t size);                 // cleared; null on failure
int32_t GetSize(HostHandle handle);                // 0 for null
HostHandle Resize(HostHandle handle, int32_t size); // keeps the contents; null on failure or for a null handle
bool Lock(HostHandle handle);
bool Unlock(HostHandle handle);
void SetState6(HostHandle handle, int32_t value);
void Kill(HostHandle* place);                      // releases and nulls the place
} // namespace MemHandle

// Text services. caseSensitive false is the host's mode 0 (ignores letter case), true mode 1.
int32_t HostCompareTexts(const char* a, const char* b, bool caseSensitive); // -1 when a text is missing
void HostUpperCaseText(char* text);
// UTF-16 to the host's 8-bit code page: with a null buffer the size needed including the terminator.
int32_t HostWideToNarrow(const char16_t* text, char* buffer, int32_t size);
int32_t HostNarrowToWide(const char* text, char16_t* buffer, int32_t size);
// Converts a 2, 4 or 8-byte value in place from the byte order of the given platform sign.
void HostConvertByteOrder(int32_t platformSign, void* value, int32_t size);

// GUID services.
bool HostNewGuid(hostkit::HostGuid* guid);
bool HostGuidToText(const hostkit::HostGuid* guid, char* buffer, int32_t size); // 36 characters
bool HostGuidFromText(const char* text, hostkit::HostGuid* guid);
int32_t HostCompareGuids(const hostkit::HostGuid* a, const hostkit::HostGuid* b);

// Resource strings of the add-on's own lists; both answer the buffer (null for a null buffer).
char* GetLocStr(char* buffer, int32_t listId, int32_t item, int32_t size);
char* GetFixStr(char* buffer, int32_t listId, int32_t item, int32_t size);
// Makes the add-on's resource module active and answers the previous one (-1); restores it (0).
int32_t UseOwnResModule();
int32_t ResetResModule(int32_t previousModule);
// A resource of the add-on's module ('DATA', 'TEXT', ...) copied into a new handle; null when absent or bad.
void LoadResourceBlock(uint32_t type, int32_t id, HostHandle* out);

// The report window: texts over 255 characters go in pieces of 255, the flag only with the last.
void WriteReportText(const char* text, int32_t style, int32_t flag);

// Set by Initialize, cleared by FreeData: resource strings are read only while it is set.
bool IsExtensionInitialised();
void SetExtensionInitialised(bool initialised);

// True when two reals differ by 1e-12 or more.
bool NotNearlyEqual(double a, double b);
