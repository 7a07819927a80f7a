// MappableObjList: the shareable geometries of one run. On export each entry is the description of an element
// written from its own geometry (CXMappableObj) with the representation written for it and, once a later
// element shares it, its IfcRepresentationMap; on import the entries record which representation became which
// library part.
//
// Two descriptions name the same geometry when their element types, library-part names, door and mirror flags
// agree and the elements' library-part parameters are equal. The parameters live with the library-part layer,
// which installs the comparison (SetParameterComparer); without one only the same element is the same object.
#pragma once

#include "binding/generated/IfcHandles.h"
#include "foundation/CXPagedArray.h"
#include "geometry/CXMappableObj.h"

#include <cstdint>
#include <unordered_map>

class CXIfcExporter;

// One entry: the description with its representation and map.
struct CXMappableEntry {
    CXMappableObj object;
    bool mirrored = false;
    bool doorFlag = false;
    bool sizeValid = true;
    IfcRepresentation_Hnd representation;
    IfcRepresentationMap_Hnd representationMap;
};

class MappableObjList {
public:
    // Whether the library-part parameters of two described elements are equal.
    using ParameterComparer = bool (*)(const CXMappableObj& a, const CXMappableObj& b);

    MappableObjList() = default;
    MappableObjList(const MappableObjList&) = delete;
    MappableObjList& operator=(const MappableObjList&) = delete;
    virtual ~MappableObjList() = default;

    int32_t GetCount() const { return entries_.GetCount(); }
    CXMappableEntry& At(int32_t i) { return entries_.At(i); }

    // The index of the first entry describing the same geometry whose size relates to the description's by a
    // per-axis scale (windows, doors, objects and lamps: equal sizes only); the entry is copied into found and
    // the scale written. -1 (scale (1, 1, 1)) when none matches.
    int32_t FindMatch(const CXMappableEntry& description, CXMappableEntry* found, Vec3* scale) const;
    // Appends a copy unless an entry matches; true when it appended.
    bool FindOrAdd(const CXMappableEntry& description);
    // Appends a copy whatever the entries hold (the import names its entries by their key representation).
    void Append(const CXMappableEntry& entry) { entries_.Push(entry); }
    // The entry's representation map, made once at the origin; an empty handle for an index out of range.
    IfcRepresentationMap_Hnd GetRepresentationMap(CXIfcExporter& exporter, int32_t index);
    // The first entry whose representation is a shape representation of that STEP number, or -1. Entries are
    // indexed as they come, so a lookup costs the same however many were converted before.
    int32_t FindByRepresentation(int32_t stepId) const;

    static void SetParameterComparer(ParameterComparer comparer) { comparer_ = comparer; }
    static bool IsSameObject(const CXMappableEntry& a, const CXMappableEntry& b);

private:
    CXPagedArray<CXMappableEntry> entries_;
    mutable std::unordered_map<int32_t, int32_t> byRepresentation_; // STEP number -> first entry
    mutable int32_t indexed_ = 0;                                     // entries indexed so far
    static ParameterComparer comparer_;
};
