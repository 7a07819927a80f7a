// Site terrain meshes.
#include "geometry/ifc/SiteTerrain.h"

#include "binding/IfcTypedAggregate.h"
#include "geometry/FaceRelations.h"
#include "geometry/ifc/BrepImport.h"
#include "shell/ElemTable.h"

namespace geo {

namespace {

constexpr int32_t kMeshType = 10;

// Takes the records from `first` on out of the table again and leaves `first` an empty record.
void UndoMeshes(ElemTable& table, int32_t first) {
    if (table.Count() > first + 1)
        table.SetCount(first + 1);
    table.ReleaseRecord(RecordAt(first));
    table.ClearRecord(RecordAt(first));
}

} // namespace

bool ReadSiteTerrain(const CXProduct& site, const CXShapeRep& terrain, HostMeshBuilder build, ElemTable* table,
                     int32_t* index) {
    if (!table || !index || !terrain.IsUsable())
        return false;
    const int32_t first = *index;
    bool made = false;
    const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = terrain.representation.GetItems();
    IfcTypedIterator<IfcRepresentationItem_Hnd> it(items);
    for (int32_t k = 0; k < items.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        const IfcRepresentationItem_Hnd item = UnwrapStyledItem(it.Current());
        if (!IsIfcGeometricSet(item))
            continue;
        PointList points;
        IndexList loops, faceStarts, bodyEnds, runs, runStarts;
        const RecordIndex record = RecordAt(*index);
        bool ok = ReadGeometricSetPoints(AsIfcGeometricSet(item), points, runs, runStarts, CXAnyHandle::lengthFactor) &&
                  ConvexHullLayersXY(points, &loops, &faceStarts, &bodyEnds, runs) &&
                  table->SetElemType(record, kMeshType, false) && table->PrepareMesh(record) != nullptr && build &&
                  build(*table, record, points, loops, faceStarts, bodyEnds, runs, runStarts);
        if (ok) {
            site.PlaceInHost(*table, record, true);
            ok = table->SetCount(*index + 2);
        }
        if (!ok) {
            UndoMeshes(*table, first);
            *index = first;
            return false;
        }
        ++*index;
        made = true;
    }
    return made;
}

} // namespace geo
