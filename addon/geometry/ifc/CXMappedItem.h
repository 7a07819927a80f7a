// CXMappedItem: one imported IfcMappedItem, with the brep of its mapped representation, the placement of the
// mapping source and the mapping target's transformation operator. The wrapper owns the brep; the
// library-part makers build a part from it.
//
// A mapped representation qualifies when one of its items (styled items unwrapped) is a body: a clipping
// result, a manifold solid brep, a shell- or face-based surface model or an extruded area solid; a mapped item
// inside it counts only where the caller asks (GetMappedRepresentation), never for the brep (ReadItems).
// Lengths of the mapping origin and target origin are divided by the class-wide length factor.
#pragma once

#include "binding/generated/entities/IfcMappedItem.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/CXBrep.h"
#include "geometry/Transforms.h"

#include <new>

namespace geo {

// The mapped representation of the item when one of its items is a body (mapped items count only when
// `mappedCounts`), with the placement of its mapping origin; false otherwise (out and origin then untouched).
bool MappedItemBody(const IfcMappedItem_Hnd& item, bool mappedCounts, IfcRepresentation_Hnd& out, LocalTran& origin);

// The item's mapping target as a placement, in host units, when its operator only moves and turns (a 3D operator
// of scale 1 whose axes are right-handed); false for an operator that scales or mirrors, or no 3D operator.
bool RigidMappingTarget(const IfcMappedItem_Hnd& item, LocalTran& target);

class CXMappedItem : public CXAnyHandle {
public:
    CXMappedItem() = default;
    explicit CXMappedItem(const IfcMappedItem_Hnd& mappedItem) : item(mappedItem) {}
    CXMappedItem(const CXMappedItem&) = delete;
    CXMappedItem& operator=(const CXMappedItem&) = delete;
    ~CXMappedItem() override { delete sourceBrep; }

    // Replaces the source brep by a new empty one; null when it cannot be allocated.
    CXBrep* ResetSourceBrep() {
        delete sourceBrep;
        sourceBrep = new (std::nothrow) CXBrep();
        return sourceBrep;
    }

    // The mapped representation (a mapped item inside it qualifies), its mapping origin and the target's
    // scale; false for an invalid item or a representation without body.
    bool GetMappedRepresentation(IfcRepresentation_Hnd& mapped, LocalTran& mappingOrigin, Vec3& targetScale) const;
    // The mapped representation (mapped items inside it do not qualify) into `mapped`, its mapping origin into
    // transform and the whole target operator into origin, axes and scale.
    bool ReadItems(IfcRepresentation_Hnd& mapped);
    // Stores the scale flag and reads the mapping (ReadItems) and the mapped representation into a new source
    // brep, placed by its mapping origin (the brep is the map's body in the frame the target operator maps); false for an invalid item, a representation without body or a brep that cannot be read.
    bool ReadSourceBrep(bool scale);

    CXBrep* sourceBrep = nullptr; // the mapped representation's brep (owned), null until read
    LocalTran transform;          // placement of the mapping source
    Vec3 origin{0, 0, 0};         // the mapping target's operator
    Vec3 axis1{0, 0, 0};
    Vec3 axis2{0, 0, 0};
    Vec3 axis3{0, 0, 0};
    Vec3 scale{0, 0, 0};
    bool scaleFlag = true;        // set by the caller before reading; the scale is used while it stays set
    IfcMappedItem_Hnd item;
};

} // namespace geo
