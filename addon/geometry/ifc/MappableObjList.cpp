// The shareable geometries of a run: matching descriptions, scales and representation maps.
#include "geometry/ifc/MappableObjList.h"

#include "geometry/GeoVec.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "hostkit/Elements.h"

#include <cstring>

MappableObjList::ParameterComparer MappableObjList::comparer_ = nullptr;

namespace {

constexpr double kSizeEps = geo::kGeomEps; // sizes and scales: equal within this

bool SizesMustAgree(int32_t type) {
    return type == hostkit::kElemWindow || type == hostkit::kElemDoor || type == hostkit::kElemObject ||
           type == hostkit::kElemLamp;
}

} // namespace

bool MappableObjList::IsSameObject(const CXMappableEntry& a, const CXMappableEntry& b) {
    if (a.object.typeId != b.object.typeId || a.object.libPartName.Compare(b.object.libPartName) != 0 ||
        a.doorFlag != b.doorFlag || a.mirrored != b.mirrored)
        return false;
    if (comparer_)
        return comparer_(a.object, b.object);
    return std::memcmp(&a.object.guid, &b.object.guid, sizeof a.object.guid) == 0;
}

int32_t MappableObjList::FindMatch(const CXMappableEntry& description, CXMappableEntry* found, Vec3* scale) const {
    if (scale)
        *scale = Vec3{1, 1, 1};
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const CXMappableEntry& entry = entries_.At(i);
        if (!IsSameObject(description, entry))
            continue;
        Vec3 s{1, 1, 1};
        bool matches = true;
        if (description.sizeValid && entry.sizeValid) {
            const Vec3 fresh = description.object.size, old = entry.object.size;
            if (SizesMustAgree(description.object.typeId)) {
                matches = geo::Length(fresh - old) <= kSizeEps;
            } else {
                double* axes[3] = {&s.x, &s.y, &s.z};
                const double freshAxis[3] = {fresh.x, fresh.y, fresh.z}, oldAxis[3] = {old.x, old.y, old.z};
                for (int k = 0; k < 3 && matches; ++k) {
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

bool MappableObjList::FindOrAdd(const CXMappableEntry& description) {
    if (FindMatch(description, nullptr, nullptr) >= 0)
        return false;
    entries_.Push(description);
    return true;
}

IfcRepresentationMap_Hnd MappableObjList::GetRepresentationMap(CXIfcExporter& exporter, int32_t index) {
    if (index < 0 || index >= entries_.GetCount())
        return IfcRepresentationMap_Hnd();
    CXMappableEntry& entry = entries_.At(index);
    if (!entry.representationMap.IsValid()) {
        IfcAxis2Placement3D_Hnd origin =
            exporter.CreateAxis2Placement3D(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0});
        entry.representationMap =
            CreateIfcRepresentationMap(exporter.Factory(), IfcAxis2Placement(origin), entry.representation);
    }
    return entry.representationMap;
}

int32_t MappableObjList::FindByRepresentation(int32_t stepId) const {
    for (; indexed_ < entries_.GetCount(); ++indexed_) {
        const IfcRepresentation_Hnd& representation = entries_.At(indexed_).representation;
        if (IsIfcShapeRepresentation(representation))
            byRepresentation_.emplace(representation.GetStepId(), indexed_);
    }
    auto found = byRepresentation_.find(stepId);
    return found == byRepresentation_.end() ? -1 : found->second;
}
