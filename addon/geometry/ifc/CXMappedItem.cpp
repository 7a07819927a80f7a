// Mapped items read from IFC: the mapped representation, its mapping origin and target, and its brep.
#include "geometry/ifc/CXMappedItem.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcBooleanClippingResult.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcFaceBasedSurfaceModel.h"
#include "binding/generated/entities/IfcManifoldSolidBrep.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "binding/generated/entities/IfcShellBasedSurfaceModel.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/ProductTransform.h"

namespace geo {

// Decides whether a mapped item's representation holds a usable body, and turns the mapping
// origin, the target operator and that body into placements, fields and a brep. MappedItemBody is
// the shared gate: GetMappedRepresentation and ReadItems both go through it and differ in whether
// a nested mapped item counts. ReadSourceBrep builds on ReadItems, filling a fresh brep and moving
// it by the mapping origin, while the target operator stays in the fields for the caller to apply.
// RigidMappingTarget stands apart and reads the target alone.
bool MappedItemBody(const IfcMappedItem_Hnd& item, bool mappedCounts, IfcRepresentation_Hnd& out, LocalTran& origin) {
    if (!item.IsValid())
        return false;
    const IfcRepresentationMap_Hnd source = item.GetMappingSource();
    const IfcRepresentation_Hnd mapped = source.GetMappedRepresentation();
    if (!CXShapeRep(mapped).IsUsable())
        return false;
    bool found = false;
    const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = mapped.GetItems();
    IfcTypedIterator<IfcRepresentationItem_Hnd> it(items);
    for (int32_t k = 0; k < items.GetMemberCount() && it.IsValid() && !found; ++k, it.Next()) {
        const IfcRepresentationItem_Hnd body = UnwrapStyledItem(it.Current());
        found = IsIfcBooleanClippingResult(body) || (mappedCounts && IsIfcMappedItem(body)) ||
                IsIfcManifoldSolidBrep(body) || IsIfcShellBasedSurfaceModel(body) ||
                IsIfcFaceBasedSurfaceModel(body) || IsIfcExtrudedAreaSolid(body);
    }
    if (!found)
        return false;
    out = mapped;
    // These defaults describe an unmoved placement along the world axes. Only the location is
    // divided by the length factor below, because the axes are directions and carry no unit.
    Vec3 location{0, 0, 0}, axis = kZAxis, refDirection = kXAxis;
    uint8_t is3D = 0;
    GetAxis2PlacementVectors(source.GetMappingOrigin(), location, axis, refDirection, is3D);
    origin = TranFromPlacement(DivideBy(location, CXAnyHandle::lengthFactor), axis, refDirection);
    return true;
}

bool RigidMappingTarget(const IfcMappedItem_Hnd& item, LocalTran& target) {
    Vec3 origin{0, 0, 0}, axis1 = kXAxis, axis2 = kYAxis, axis3 = kZAxis, scale{1, 1, 1};
    if (!item.IsValid())
        return false;
    const IfcCartesianTransformationOperator_Hnd op = item.GetMappingTarget();
    // An invalid operator handle skips the read, so the defaults stand and the target becomes the
    // unmoved placement.
    if (op.IsValid() && !ReadCartesianTransformationOperator(op, origin, axis1, axis2, axis3, scale))
        return false;
    // The triple product gives the handedness: X, Y and Z yield 1, while X, Y and -Z yield -1 and
    // are refused as a mirror. A placement is built from two axes only, so a mirrored third axis
    // would be lost without this test.
    if (IsDifferent(scale, Vec3{1, 1, 1}) || Dot(Cross(axis1, axis2), axis3) < 0)
        return false;
    target = TranFromPlacement(DivideBy(origin, CXAnyHandle::lengthFactor), axis3, axis1);
    return true;
}

bool CXMappedItem::GetMappedRepresentation(IfcRepresentation_Hnd& mapped, LocalTran& mappingOrigin,
                                           Vec3& targetScale) const {
    if (!MappedItemBody(item, true, mapped, mappingOrigin))
        return false;
    // Reached only after the gate has found the item valid; on failure targetScale keeps the
    // caller's value.
    ReadTransformationOperatorScale(item.GetMappingTarget(), targetScale);
    return true;
}

bool CXMappedItem::ReadItems(IfcRepresentation_Hnd& mapped) {
    if (!MappedItemBody(item, false, mapped, transform))
        return false;
    ReadCartesianTransformationOperator(item.GetMappingTarget(), origin, axis1, axis2, axis3, scale);
    // The operator's origin arrives in file units and is converted once, in place, after the read;
    // axes and scale are left as read.
    origin = DivideBy(origin, CXAnyHandle::lengthFactor);
    return true;
}

bool CXMappedItem::ReadSourceBrep(bool scale) {
    // Stored ahead of the checks, so the flag changes even when the read then fails.
    scaleFlag = scale;
    if (!item.IsValid())
        return false;
    // The old brep is deleted here, before the mapping is examined. A failure further down
    // therefore leaves an empty or partly read brep, and pointers taken from sourceBrep earlier
    // are dangling either way.
    if (!ResetSourceBrep())
        return false;
    IfcRepresentation_Hnd mapped;
    if (!ReadItems(mapped) || !mapped.IsValid())
        return false;
    // The order matters: ReadItems has filled transform by now, and the brep is moved only if its
    // reading succeeded.
    return ReadIfc(*sourceBrep, mapped) && sourceBrep->TransformBy(transform);
}

} // namespace geo
