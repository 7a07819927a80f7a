// Reuse of converted representations.
#include "geometry/ifc/RepresentationReuse.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/IfcUnboundEntities.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductTransform.h"
#include "shell/ElemTable.h"

#include <new>

namespace geo {

IfcMappedItem_Hnd FirstMappedItem(const IfcRepresentation_Hnd& rep) {
    const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = rep.GetItems();
    IfcTypedIterator<IfcRepresentationItem_Hnd> it(items);
    for (int32_t k = 0; k < items.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        const IfcRepresentationItem_Hnd item = UnwrapStyledItem(it.Current());
        if (IsIfcMappedItem(item))
            return AsIfcMappedItem(item);
    }
    return IfcMappedItem_Hnd();
}

IfcRepresentation_Hnd& GetMappedSourceRepresentation(IfcRepresentation_Hnd& out, const IfcRepresentation_Hnd& rep) {
    out = IfcRepresentation_Hnd();
    if (!CXShapeRep(rep).IsUsable())
        return out;
    out = rep;
    const IfcMappedItem_Hnd mapped = FirstMappedItem(rep);
    if (mapped.IsValid())
        out = mapped.GetMappingSource().GetMappedRepresentation();
    return out;
}

bool GetMappedItemTransform(const CXShapeRep& rep, Vec3& origin, Vec3& axis1, Vec3& axis2, Vec3& axis3, Vec3& scale,
                            LocalTran& mappingOrigin) {
    if (!rep.IsUsable())
        return false;
    const IfcMappedItem_Hnd mapped = FirstMappedItem(rep.representation);
    if (!mapped.IsValid())
        return false;
    Vec3 location{0, 0, 0}, axis = kZAxis, refDirection = kXAxis;
    uint8_t is3D = 0;
    GetAxis2PlacementVectors(mapped.GetMappingSource().GetMappingOrigin(), location, axis, refDirection, is3D);
    mappingOrigin = TranFromPlacement(location, axis, refDirection);
    ReadCartesianTransformationOperator(mapped.GetMappingTarget(), origin, axis1, axis2, axis3, scale);
    return true;
}

bool FindConvertedRepresentation(const CXShapeRep& rep, const MappableObjList* list, int32_t* typeId,
                                 int32_t* libIndex, Vec3* scale) {
    if (!list || list->GetCount() == 0 || !rep.IsUsable())
        return false;
    IfcRepresentation_Hnd key;
    GetMappedSourceRepresentation(key, rep.representation);
    const int32_t k = list->FindByRepresentation(key.GetStepId());
    if (k < 0)
        return false;
    const CXMappableEntry& entry = list->At(k);
    if (typeId)
        *typeId = entry.object.typeId;
    if (libIndex)
        *libIndex = entry.object.elemIndex;
    if (scale)
        entry.object.GetScaleVector(*scale);
    return true;
}

bool RegisterConvertedRepresentation(const CXShapeRep& rep, MappableObjList*& list, int32_t typeId, int32_t libIndex,
                                     const Vec3& scale, bool unitBody) {
    if (FindConvertedRepresentation(rep, list, nullptr, nullptr, nullptr))
        return false;
    IfcRepresentation_Hnd key;
    GetMappedSourceRepresentation(key, rep.representation);
    if (!IsIfcShapeRepresentation(key) && !IsIfcStyledRepresentation(rep.representation))
        return false;
    if (!list)
        list = new (std::nothrow) MappableObjList();
    if (!list)
        return false;
    // The entry names the converted geometry by its key; no other description decides a match here.
    CXMappableEntry entry;
    entry.object.typeId = typeId;
    entry.object.elemIndex = libIndex;
    entry.object.scale = scale;
    entry.sizeValid = false;
    entry.unitBody = unitBody;
    entry.representation = key;
    const int32_t before = list->GetCount();
    list->Append(entry);
    return list->GetCount() > before;
}

bool ConvertToLibPart(CXShapeRep& rep, const MappableObjList* list, ElemTable& table, RecordIndex i,
                      const RootTypeParamsRef* rootType, const LocalTran& t) {
    if (!list)
        return false;
    table.SetElemType(i, table.GetTypeId(i), true);
    if (list->GetCount() == 0 || !rep.IsUsable())
        return false;
    IfcRepresentation_Hnd key;
    GetMappedSourceRepresentation(key, rep.representation);
    const int32_t found = list->FindByRepresentation(key.GetStepId());
    if (found < 0)
        return false;
    const CXMappableEntry& entry = list->At(found);
    const int32_t libIndex = entry.object.elemIndex;
    Vec3 size{1, 1, 1};
    entry.object.GetScaleVector(size);
    Vec3 origin{0, 0, 0}, axis1{0, 0, 0}, axis2{0, 0, 0}, axis3{0, 0, 0};
    LocalTran mappingOrigin;
    const bool mapped = GetMappedItemTransform(rep, origin, axis1, axis2, axis3, rep.scale, mappingOrigin);
    // A part that carries its body's own frame (an extrusion) fits no other product: its defaults hold the frame
    // and sizes of whichever product made the part (parts of one script are shared by every extrusion of that
    // outline kind), and neither this product's own tilt nor a mapped item's turn reaches them. Such a product is
    // converted again and gets its own values on the part its script names.
    if (libIndex <= 0 || !entry.unitBody)
        return false;
    LocalTran residual;
    SplitPlacementTransform(t, &residual);
    table.ReleaseRecord(i);
    table.SetLibIndex(i, libIndex);
    if (!table.SetLibPartParams(i, libIndex))
        return false;
    if (rootType && rootType->matches && !rootType->matches(rootType->params, table, i))
        return false;
    const Vec3 unit{1, 1, 1};
    SetObjectSizeParams(table, i, &unit);
    if (rootType && rootType->apply)
        rootType->apply(rootType->params, table, i);
    // The unit box stretched to the body's size, then placed by this product's mapped item, if any.
    if (!mapped) {
        SetTransformParams(table, i, residual, kOrigin, kXAxis, kYAxis, kZAxis, size);
        return true;
    }
    origin = DivideBy(origin, CXAnyHandle::lengthFactor); // the transform parameters are in host units
    const Vec3 scale{rep.scale.x * size.x, rep.scale.y * size.y, rep.scale.z * size.z};
    rep.TakeTargetPlacement(residual, origin, axis1, axis2, axis3);
    SetTransformParams(table, i, residual, origin, axis1, axis2, axis3, scale);
    return true;
}

void DeleteMappableObjList(MappableObjList* list) { delete list; }

} // namespace geo
