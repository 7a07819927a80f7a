// Host library-part records: the 1,336-byte part record and the 12-byte section header.
#pragma once

#include "hostkit/HostApi.h"

#include <cstddef>
#include <cstdint>

namespace hostkit {

// Library-part kinds.
inline constexpr int32_t kLibWindow = 2;
inline constexpr int32_t kLibDoor = 3;
inline constexpr int32_t kLibObject = 4;
inline constexpr int32_t kLibLamp = 5;
inline constexpr int32_t kLibZoneStamp = 6;

// A unique id is "{main GUID}-{revision GUID}" (77 characters).
inline constexpr int kUnIdLength = 77;

struct HostLibPartRecord {
    int32_t kind;
    int32_t index;           // from 1
    char16_t name[128];
    uint8_t missing;         // set by a search that found nothing
    uint8_t creating;        // set for a part being created
    uint8_t reserved0[6];
    HostFileLocation* location; // the part's folder (creation) or file; released with DisposeLocation
    char ownUnId[128];
    char parentUnId[128];
    uint8_t reserved[1336 - 536];
};
static_assert(offsetof(HostLibPartRecord, name) == 8);
static_assert(offsetof(HostLibPartRecord, missing) == 264);
static_assert(offsetof(HostLibPartRecord, location) == 272);
static_assert(offsetof(HostLibPartRecord, ownUnId) == 280);
static_assert(offsetof(HostLibPartRecord, parentUnId) == 408);
static_assert(sizeof(HostLibPartRecord) == 1336);

struct HostSectionHeader {
    HostCode code;           // '2DSC', '3DSC', 'VLSC', 'IFCS', 'PARD'
    int16_t subIndex;        // 0; -1 for 'IFCS'
    int16_t reserved;
    int32_t length;
};
static_assert(sizeof(HostSectionHeader) == 12);

// Selectors of the 'GLUI' request: the unique id of the host's base part of a kind.
inline constexpr int32_t kBaseDoorPart = 187;
inline constexpr int32_t kBaseWindowPart = 188;
inline constexpr int32_t kBaseObjectPart = 189;

} // namespace hostkit
