// Host listing-database records: databases of keys, units, components and descriptors, and the entries that
// assign components, descriptors and properties to an element.
#pragma once

#include "hostkit/HostApi.h"

#include <cstddef>
#include <cstdint>

namespace hostkit {

// Item kinds.
inline constexpr int32_t kListKey = 1;
inline constexpr int32_t kListUnit = 2;
inline constexpr int32_t kListComponent = 3;
inline constexpr int32_t kListDescriptor = 4;

// One item of a listing database. The caller zero-fills it and sets the kind and what the request names
// (database id and item number, or the code); the host fills in the rest.
struct HostListItem {
    int32_t kind;
    int32_t databaseId;      // from 1
    int32_t index;           // item number within its kind and database, from 1
    int32_t reserved0;
    char code[32];
    char name[128];
    char keyCode[32];        // components and descriptors: the key they belong to
    char unitCode[32];       // components
    double quantity;         // components
    int16_t unitRef;         // components
    int16_t reserved1;
    int32_t reserved2;
    HostHandle longText;     // descriptors: a new handle of the terminated text; the caller releases it
    uint8_t reserved[32];
};
static_assert(offsetof(HostListItem, code) == 16);
static_assert(offsetof(HostListItem, quantity) == 240);
static_assert(offsetof(HostListItem, longText) == 256);
static_assert(sizeof(HostListItem) == 296);

struct HostListDatabase {
    int32_t id;              // from 1
    int32_t reserved0;
    char name[128];
    uint8_t reserved[56];
};
static_assert(sizeof(HostListDatabase) == 192);

// One assignment of an element: by database id and item number (reference kind 0) or by code (kind 2).
struct HostListEntry {
    char code[32];
    int32_t databaseId;
    int32_t index;
    int32_t refKind;
    int32_t reserved;
};
static_assert(sizeof(HostListEntry) == 48);
inline constexpr int32_t kListRefByIndex = 0;
inline constexpr int32_t kListRefByCode = 2;

} // namespace hostkit
