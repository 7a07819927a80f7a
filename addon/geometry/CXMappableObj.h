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
enum class RecordIndex : int32_t;

// What the parameter comparison of an element rests on, so that a list of shared geometries can file its entries
// and compare a new description only with entries that may be equal to it.
struct MappableParameterKeys {
    // Equal for any two elements that SameLibPartParameters may find equal (mirror flag, library part, parameter
    // count and names).
    uint64_t shape = 0;
    // 0 when some parameter of the element is a title or an array: the element (compared first) may then equal
    // elements whose values differ at that parameter. Otherwise every parameter is a single readable value, and
    // any element that SameLibPartParameters finds equal to this one has the same nonzero value key.
    uint64_t values = 0;
};

class CXMappableObj : public CXAnyHandle {
public:
    CXMappableObj() = default;
    CXMappableObj(const CXMappableObj&) = default;
    CXMappableObj& operator=(const CXMappableObj&) = default;
    ~CXMappableObj() override = default;

    // Type, GUID, library-part name, door and mirror flags and sizes from record i's element. False when the
    // record or its library-part name is missing, or the element type has no library-part sizes (windows,
    // doors, objects and lamps have them); negative sizes count as 0.
    bool FromElement(ElemTable& table, RecordIndex i);
    // The size, when it was read.
    bool GetSize(Vec3* out) const;
    void GetScaleVector(Vec3& out) const { out = scale; }
    bool GetScaleVector(Vec3* out) const;

    // Same element type, same library-part name (letter case included), same door and mirror flags, and the
    // two elements (found by their GUIDs) have equal library parts and parameter values.
    bool IsSameObject(const CXMappableObj& other) const;
    // Only the parameter comparison of IsSameObject (the comparer a list of shared geometries takes).
    static bool SameParameters(const CXMappableObj& a, const CXMappableObj& b);
    // The keys of SameParameters (see MappableParameterKeys); false when the element cannot be loaded, which
    // SameParameters never finds equal to any element.
    static bool ParameterKeys(const CXMappableObj& object, MappableParameterKeys* keys);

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
// 100 cells). The parameters that name the element's IFC entity and its attributes ("Ifc2xRootType" and those
// named "IFC2X2A...") are compared by name only: they never shape a body. Elements that cannot be loaded (a null
// GUID) are never equal.
bool SameLibPartParameters(int32_t elemType, const hostkit::HostGuid& first, const hostkit::HostGuid& second);
// The keys of an element for SameLibPartParameters: false when it cannot be loaded (a null GUID, no element, no
// memo), which makes SameLibPartParameters false with any other element on either side.
bool LibPartParameterKeys(int32_t elemType, const hostkit::HostGuid& guid, MappableParameterKeys* keys);
