// CXMappableObj: the description of one element's shareable geometry (type, GUID, library part, sizes and
// flags). An exported element whose description names the same geometry as an earlier one maps that one's
// representation, scaled per axis; on import the same description keys a converted representation by the
// caller's two keys (element type and library-part index).
#pragma once

#include "foundation/CXString.h"
#include "geometry/CXAnyHandle.h"
#include "hostkit/HostApi.h"
#include "math/Vec3.h"

#include <cstdint>

class ElemTable;

class CXMappableObj : public CXAnyHandle {
public:
    CXMappableObj() = default;
    CXMappableObj(const CXMappableObj&) = default;
    CXMappableObj& operator=(const CXMappableObj&) = default;
    ~CXMappableObj() override = default;

    // Type, GUID, library-part name, door and mirror flags and sizes from record i's element. False when the
    // record or its library-part name is missing, or the element type has no library-part sizes (windows,
    // doors, objects and lamps have them); negative sizes count as 0.
    bool FromElement(ElemTable& table, int32_t i);
    // The size, when it was read.
    bool GetSize(Vec3* out) const;
    void GetScaleVector(Vec3& out) const { out = scale; }
    bool GetScaleVector(Vec3* out) const;

    // Same element type, same library-part name (letter case included), same door and mirror flags, and the
    // two elements (found by their GUIDs) have equal library parts and parameter values.
    bool IsSameObject(const CXMappableObj& other) const;
    // Only the parameter comparison of IsSameObject (the comparer a list of shared geometries takes).
    static bool SameParameters(const CXMappableObj& a, const CXMappableObj& b);

    int32_t typeId = 0;         // host element type; on import the first key
    int32_t elemIndex = 0;      // on import the second key (library-part index); 0 on export
    hostkit::HostGuid guid{};   // host GUID of the element; null on import
    CXString libPartName;       // the element's library part (export)
    Vec3 size{1, 1, 1};         // width, depth and height of the element's library part (when sizeValid)
    Vec3 scale{1, 1, 1};        // this geometry against the shared one
    bool mirrored = false;      // objects: the host's mirror flag
    bool doorFlag = false;      // doors: the host's door flag
    bool sizeValid = false;     // size was read
};

// True when the two elements of that type load with their parameters, have equal mirror flags and library
// parts, and equal parameter value texts (texts with letter case; array cells row by row, at most 100 rows of
// 100 cells). Elements that cannot be loaded (a null GUID) are never equal.
bool SameLibPartParameters(int32_t elemType, const hostkit::HostGuid& first, const hostkit::HostGuid& second);
