// Host attribute records: pens, layers, line types, fills, composites, materials, zone categories, cities.
#pragma once

#include "hostkit/HostApi.h"

#include <cstddef>
#include <cstdint>

namespace hostkit {

inline constexpr int32_t kAttrPen = 1;
inline constexpr int32_t kAttrLayer = 2;
inline constexpr int32_t kAttrLineType = 3;
inline constexpr int32_t kAttrFill = 4;
inline constexpr int32_t kAttrComposite = 5;
inline constexpr int32_t kAttrMaterial = 6;
inline constexpr int32_t kAttrZoneCategory = 9;
inline constexpr int32_t kAttrCity = 10;

inline constexpr int32_t kLayerHidden = 1;   // layer flag bit 0
inline constexpr int32_t kLayerLocked = 2;   // layer flag bit 1

struct HostColor {
    double red;              // 0 to 1
    double green;
    double blue;
};

// One attribute (968 bytes): the kind, the 16-bit index (from 1) and the name, then the kind's part.
struct HostAttributeRecord {
    int32_t kind;
    int16_t index;
    int16_t reserved0;
    char name[256];
    union {
        struct {
            HostColor color;
            double width;
        } pen;
        struct {
            int32_t flags;   // kLayerHidden, kLayerLocked
        } layer;
        struct {
            int32_t lineKind;
            double period;
        } lineType;
        struct {
            int32_t fillKind;   // 7: a vectorial pattern
            uint8_t pattern[8];
        } fill;
        struct {
            int32_t skinCount;
            int32_t flags;
            double thickness;   // total
        } composite;
        struct {
            HostColor surface;
            double transparency;
            char texture[64];
        } material;
        struct {
            char code[16];
            char stampName[32];
            HostColor color;
        } zoneCategory;
        struct {
            int32_t latitude;   // whole minutes
            int32_t longitude;
        } city;
        uint8_t bytes[968 - 264];
    };
};
static_assert(offsetof(HostAttributeRecord, index) == 4);
static_assert(offsetof(HostAttributeRecord, name) == 8);
static_assert(offsetof(HostAttributeRecord, pen) == 264);
static_assert(sizeof(HostAttributeRecord) == 968);

// One skin of a composite (24 bytes).
struct HostCompositeSkin {
    int16_t fill;
    int16_t contourPen;
    int16_t secondPen;
    int16_t thirdPen;
    int32_t flags;
    int32_t reserved;
    double thickness;
};
static_assert(sizeof(HostCompositeSkin) == 24);

// The extra definition of an attribute: a composite's skins (a handle of HostCompositeSkin), a material's
// texture object. Released through DisposeAttributeExtra.
struct HostAttributeExtra {
    HostHandle skins;
    HostHandle texture;
    void* reserved[2];
};
static_assert(sizeof(HostAttributeExtra) == 32);

} // namespace hostkit
