// MappableObjList: the shareable geometries of one run. On export each entry is the description of an element
// written from its own geometry (CXMappableObj) with the representation written for it and, once a later
// element shares it, its IfcRepresentationMap; on import the entries record which representation became which
// library part.
//
// Two descriptions name the same geometry when their element types, library-part names, door and mirror flags
// agree and the elements' library-part parameters are equal (CXMappableObj::SameParameters, with its keys).
//
// Matching files every entry under keys that two entries naming the same geometry share (type, part name, flags
// and the comparison's own keys), so a description is compared only with the entries filed under its keys, in
// the list's order: the first match is the one a comparison with every entry would find, and the time per
// match does not grow with the number of different geometries.
#pragma once

#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "foundation/CXPagedArray.h"
#include "geometry/CXMappableObj.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class CXIfcExporter;

// One entry: the description with its representation and map.
struct CXMappableEntry {
    CXMappableObj object;
    bool mirrored = false;
    bool doorFlag = false;
    bool sizeValid = true;
    bool unitBody = false; // the converted representation's part holds its body in a unit box (CXShapeRep)
    IfcRepresentation_Hnd representation;
    IfcRepresentationMap_Hnd representationMap;
};

class MappableObjList {
public:
    MappableObjList() = default;
    MappableObjList(const MappableObjList&) = delete;
    MappableObjList& operator=(const MappableObjList&) = delete;
    virtual ~MappableObjList() = default;

    int32_t GetCount() const { return entries_.GetCount(); }
    // Entry i; its description stays as it was filed (the representation and map may change).
    const CXMappableEntry& At(int32_t i) const { return entries_.At(i); }

    // The index of the first entry describing the same geometry whose size relates to the description's by a
    // per-axis scale (windows, doors, objects and lamps: equal sizes only); the entry is copied into found and
    // the scale written. -1 (scale (1, 1, 1)) when none matches.
    int32_t FindMatch(const CXMappableEntry& description, CXMappableEntry* found, Vec3* scale) const;
    // Appends a copy unless an entry matches; true when it appended.
    bool FindOrAdd(const CXMappableEntry& description);
    // Appends a copy whatever the entries hold (the import names its entries by their key representation).
    void Append(const CXMappableEntry& entry);
    // The entry's representation map, made once at the origin; an empty handle for an index out of range.
    IfcRepresentationMap_Hnd GetRepresentationMap(CXIfcExporter& exporter, int32_t index);
    // The first entry whose representation is a shape representation of that STEP number, or -1. Entries are
    // indexed as they come, so a lookup costs the same however many were converted before.
    int32_t FindByRepresentation(int32_t stepId) const;

    static bool IsSameObject(const CXMappableEntry& a, const CXMappableEntry& b);

    // The number of blocks LetGo gives back, one per entry and index key (for a progress bar's total).
    int64_t LetGoCount() const;
    // Empties the list, its entries and index keys one by one, telling `told` how many are gone after each: a
    // large import's list is millions of small blocks, freed where a progress bar follows them.
    void LetGo(const std::function<void(int64_t done)>& told);

private:
    struct Keys {
        bool comparable = false; // false: equal to no entry
        uint64_t shape = 0;      // the entries that may be equal share it
        uint64_t values = 0;     // nonzero: the entries that may be equal share it too
    };
    Keys KeysOf(const CXMappableEntry& description) const;
    int32_t FindMatch(const CXMappableEntry& description, const Keys& keys, CXMappableEntry* found, Vec3* scale) const;
    void Push(const CXMappableEntry& entry, const Keys& keys);

    CXPagedArray<CXMappableEntry> entries_;
    std::unordered_map<uint64_t, std::vector<int32_t>> byShape_;  // entry indices in the list's order
    std::unordered_map<uint64_t, std::vector<int32_t>> byValues_; // of entries with a value key
    // The parameter keys last asked for: a description is looked up and then added with the same element.
    mutable bool cachedValid_ = false;
    mutable int32_t cachedType_ = 0;
    mutable hostkit::HostGuid cachedGuid_{};
    mutable bool cachedComparable_ = false;
    mutable MappableParameterKeys cachedKeys_;
    mutable std::unordered_map<int32_t, int32_t> byRepresentation_; // STEP number -> first entry
    mutable int32_t indexed_ = 0;                                     // entries indexed so far
};
