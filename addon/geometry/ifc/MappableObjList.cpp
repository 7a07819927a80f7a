// The shareable geometries of a run: matching descriptions, scales and representation maps.
#include "geometry/ifc/MappableObjList.h"

#include "geometry/GeoVec.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "hostkit/Elements.h"

#include <cstring>
#include <functional>
#include <string_view>


namespace {

constexpr double kSizeEps = geo::kGeomEps; // sizes and scales: equal within this

// For these types FindMatch takes an entry only when its size agrees with the description's; the
// other types may match at a different size, with a scale for each axis.
bool SizesMustAgree(int32_t type) {
    return type == hostkit::kElemWindow || type == hostkit::kElemDoor || type == hostkit::kElemObject ||
           type == hostkit::kElemLamp;
}

// The running hash is shifted into each step, so the result depends on the order of the values;
// callers must mix the same fields in the same order to get equal keys.
uint64_t Mix(uint64_t hash, uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash;
}

uint64_t HashOfBytes(const void* data, size_t size) {
    return std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size));
}

} // namespace

// Keys only narrow the search: descriptions that differ can share a key, so FindMatch still runs
// IsSameObject on each candidate. Whatever goes into a key must therefore be something
// IsSameObject compares, or real matches would be missed.
MappableObjList::Keys MappableObjList::KeysOf(const CXMappableEntry& description) const {
    const CXMappableObj& object = description.object;
    Keys keys;
    // What IsSameObject compares before the parameters.
    const char* name = object.libPartName.GetText();
    uint64_t outer = Mix(uint64_t(uint32_t(object.typeId)), HashOfBytes(name, name ? std::strlen(name) : 0));
    outer = Mix(outer, uint64_t(description.doorFlag) | uint64_t(description.mirrored) << 1);
    const hostkit::HostGuid null{};
    // A null guid cannot tell one object from another, so parameter keys computed for it are not
    // reused by the next call.
    const bool cacheable = std::memcmp(&object.guid, &null, sizeof null) != 0;
    // The cache holds the parameter keys of one object, the last one computed. The outer fields
    // are hashed on every call, since they can differ for the same guid and type.
    if (!cacheable || !cachedValid_ || cachedType_ != object.typeId ||
        std::memcmp(&cachedGuid_, &object.guid, sizeof object.guid) != 0) {
        cachedKeys_ = MappableParameterKeys{};
        cachedComparable_ = CXMappableObj::ParameterKeys(object, &cachedKeys_);
        cachedValid_ = cacheable;
        cachedType_ = object.typeId;
        cachedGuid_ = object.guid;
    }
    keys.comparable = cachedComparable_;
    keys.shape = Mix(outer, cachedKeys_.shape);
    // 0 means "no value key", so the lowest bit is forced on: a mixed hash of 6 is stored as 7,
    // and a hash of 0 becomes 1.
    keys.values = cachedKeys_.values != 0 ? Mix(keys.shape, cachedKeys_.values) | 1 : 0;
    return keys;
}

void MappableObjList::Push(const CXMappableEntry& entry, const Keys& keys) {
    const int32_t index = entries_.GetCount();
    entries_.Push(entry);
    // An unchanged count means the entry was not stored, so its index must not be recorded. An
    // entry that is not comparable stays in the list but out of both indexes, where FindMatch
    // cannot return it.
    if (entries_.GetCount() == index || !keys.comparable)
        return;
    // Entries with a value key are listed here too, because a description without one searches by
    // shape alone.
    byShape_[keys.shape].push_back(index);
    if (keys.values != 0)
        byValues_[keys.values].push_back(index);
}

void MappableObjList::Append(const CXMappableEntry& entry) { Push(entry, KeysOf(entry)); }

// The number of calls LetGo makes to its callback: one for each entry and one for each key of the
// three indexes, however many entries a key lists.
int64_t MappableObjList::LetGoCount() const {
    return int64_t(entries_.GetCount()) + int64_t(byShape_.size() + byValues_.size() + byRepresentation_.size());
}

void MappableObjList::LetGo(const std::function<void(int64_t done)>& told) {
    int64_t done = 0;
    auto eraseAll = [&](auto& index) {
        while (!index.empty()) {
            index.erase(index.begin());
            told(++done);
        }
    };
    eraseAll(byRepresentation_);
    eraseAll(byValues_);
    eraseAll(byShape_);
    // Both must be reset with the entries: a stale count would make FindByRepresentation skip new
    // entries.
    indexed_ = 0;
    cachedValid_ = false;
    // Each entry's own blocks (its description's texts and parameters) go first, then the pages at once.
    for (int32_t i = entries_.GetCount() - 1; i >= 0; --i) {
        entries_.At(i) = CXMappableEntry();
        told(++done);
    }
    entries_.Clear();
}

// Sizes are left out here; FindMatch judges them afterwards, as they may lead to a scale instead
// of a mismatch.
bool MappableObjList::IsSameObject(const CXMappableEntry& a, const CXMappableEntry& b) {
    if (a.object.typeId != b.object.typeId || a.object.libPartName.Compare(b.object.libPartName) != 0 ||
        a.doorFlag != b.doorFlag || a.mirrored != b.mirrored)
        return false;
    return CXMappableObj::SameParameters(a.object, b.object);
}

int32_t MappableObjList::FindMatch(const CXMappableEntry& description, CXMappableEntry* found, Vec3* scale) const {
    return FindMatch(description, KeysOf(description), found, scale);
}

int32_t MappableObjList::FindMatch(const CXMappableEntry& description, const Keys& keys, CXMappableEntry* found,
                                   Vec3* scale) const {
    // Set before the first return, so the caller reads a scale of 1 even when nothing matches.
    if (scale)
        *scale = Vec3{1, 1, 1};
    if (!keys.comparable)
        return -1;
    // With a value key only entries of the same values can match; without one, every entry of the same shape.
    const auto& index = keys.values != 0 ? byValues_ : byShape_;
    const auto candidates = index.find(keys.values != 0 ? keys.values : keys.shape);
    if (candidates == index.end())
        return -1;
    // Push appends rising indexes, so the earliest matching entry wins.
    for (const int32_t i : candidates->second) {
        const CXMappableEntry& entry = entries_.At(i);
        if (!IsSameObject(description, entry))
            continue;
        Vec3 s{1, 1, 1};
        bool matches = true;
        // If either size is not valid, the entry matches with scale 1.
        if (description.sizeValid && entry.sizeValid) {
            const Vec3 fresh = description.object.size, old = entry.object.size;
            if (SizesMustAgree(description.object.typeId)) {
                matches = geo::Length(fresh - old) <= kSizeEps;
            } else {
                double* axes[3] = {&s.x, &s.y, &s.z};
                const double freshAxis[3] = {fresh.x, fresh.y, fresh.z}, oldAxis[3] = {old.x, old.y, old.z};
                for (int k = 0; k < 3 && matches; ++k) {
                    // The scale leads from the stored size to the new one: old 2 and new 3 give
                    // 1.5. An old extent of about zero cannot be stretched, so it matches only a
                    // new one that is also about zero, and that axis keeps 1.
                    if (oldAxis[k] >= kSizeEps)
                        *axes[k] = freshAxis[k] / oldAxis[k];
                    else if (freshAxis[k] > kSizeEps)
                        matches = false;
                }
            }
        }
        if (!matches)
            continue;
        if (found)
            *found = entry;
        if (scale)
            *scale = s;
        return i;
    }
    return -1;
}

// An entry that matches only by scaling also counts as found. A description that is not comparable
// never matches, so each call pushes it again.
bool MappableObjList::FindOrAdd(const CXMappableEntry& description) {
    const Keys keys = KeysOf(description);
    if (FindMatch(description, keys, nullptr, nullptr) >= 0)
        return false;
    Push(description, keys);
    return true;
}

IfcRepresentationMap_Hnd MappableObjList::GetRepresentationMap(CXIfcExporter& exporter, int32_t index) {
    if (index < 0 || index >= entries_.GetCount())
        return IfcRepresentationMap_Hnd();
    CXMappableEntry& entry = entries_.At(index);
    // The map is made on first request and kept in the entry, so later calls for this index share
    // it.
    if (!entry.representationMap.IsValid()) {
        IfcAxis2Placement3D_Hnd origin =
            exporter.CreateAxis2Placement3D(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0});
        entry.representationMap =
            CreateIfcRepresentationMap(exporter.Factory(), IfcAxis2Placement(origin), entry.representation);
    }
    return entry.representationMap;
}

int32_t MappableObjList::FindByRepresentation(int32_t stepId) const {
    // Continues where the last call stopped, so each entry is looked at once; its representation
    // must be set before a lookup passes it.
    for (; indexed_ < entries_.GetCount(); ++indexed_) {
        const IfcRepresentation_Hnd& representation = entries_.At(indexed_).representation;
        // emplace keeps the first index when several entries share a representation.
        if (IsIfcShapeRepresentation(representation))
            byRepresentation_.emplace(representation.GetStepId(), indexed_);
    }
    auto found = byRepresentation_.find(stepId);
    return found == byRepresentation_.end() ? -1 : found->second;
}
