// Site terrain meshes.
#include "geometry/ifc/SiteTerrain.h"

#include "binding/IfcTypedAggregate.h"
#include "foundation/CXMessageLog.h"
#include "geometry/FaceRelations.h"
#include "geometry/ifc/BrepImport.h"
#include "hostkit/Elements.h"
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

// The points of a set in the plan of the host: the site's transform moves and turns them as it does the
// buildings on the site, while its height goes to the mesh's level, which PlaceInHost sets from the same transform.
void PlaceSitePoints(const CXProduct& site, PointList& points) {
    LocalTran t;
    if (!site.GetTransform(&t))
        return;
    for (int32_t k = 0; k < points.GetCount(); ++k) {
        Vec3& p = points.At(k);
        p = t.TransformPoint(p);
        p.z -= t.origin.z;
    }
}

// True when a point of the set lies farther from the origin than a project reaches once the site places it, with
// a line naming the set, the point and the value: a mesh made there would keep no small parts.
bool IsFarSet(const CXProduct& site, const IfcRepresentationItem_Hnd& set) {
    LocalTran placed;
    if (!site.GetTransform(&placed))
        return false;
    double value = 0;
    const IfcAnyHandle far = FindFarPointOfItem(set, placed, hostkit::kMaxCoordinate, &value);
    if (!far.IsValid())
        return false;
    gMessageLog.AppendFormat("\nError:   #%d (IfcGeometricSet) of the terrain of site #%d: its point #%d lies %g m "
                             "from the origin, beyond the %g m a project reaches; it is left out\n",
                             int(set.GetStepId()), int(site.product.GetStepId()), int(far.GetStepId()), value,
                             hostkit::kMaxCoordinate);
    return true;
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
        if (!IsIfcGeometricSet(item) || IsFarSet(site, item))
            continue;
        PointList points;
        IndexList loops, faceStarts, bodyEnds, runs, runStarts;
        const RecordIndex record = RecordAt(*index);
        const bool read = ReadGeometricSetPoints(AsIfcGeometricSet(item), points, runs, runStarts,
                                                 CXAnyHandle::lengthFactor);
        if (read)
            PlaceSitePoints(site, points);
        const bool meshed = read && ConvexHullLayersXY(points, &loops, &faceStarts, &bodyEnds, runs) &&
                            table->SetElemType(record, kMeshType, false) && table->PrepareMesh(record) != nullptr &&
                            build && build(*table, record, points, loops, faceStarts, bodyEnds, runs, runStarts);
        if (!meshed) {
            // One set of no use costs the terrain that set only: the others are meshes of their own.
            table->ReleaseRecord(record);
            table->ClearRecord(record);
            gMessageLog.AppendFormat("\nWarning: #%d (IfcGeometricSet) of the terrain of site #%d: no mesh can be "
                                     "made of it; it is left out\n",
                                     int(item.GetStepId()), int(site.product.GetStepId()));
            continue;
        }
        site.PlaceInHost(*table, record, true);
        if (!table->SetCount(*index + 2)) {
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
