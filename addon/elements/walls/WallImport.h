// The import of one IfcWall (or IfcWallStandardCase): a native host wall with its doors and windows, else one
// host object whose generated library part reproduces the wall's body, else the parts of the wall's
// aggregation. The created elements are logged, registered, reconciled with the wall the host actually built,
// cut by the wall's recesses and remaining openings, and given their property sets, layer and tree node.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcWall.h"
#include "math/Vec3.h"

#include <cstdint>
#include <vector>

class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;
class IfcAggregate;

namespace walls {

class CXOpening;
struct ImportedWallPlan;
struct WallItemParams;

// The IFC elements of a wall import's records: entry 0 the wall, entry i the door or window (or the opening
// element itself when it has no filling) of record i.
class IfcElementList {
public:
    void Add(const IfcAnyHandle& element) { items_.push_back(element); }
    int32_t Count() const { return int32_t(items_.size()); }
    // An empty handle outside the list.
    IfcElement_Hnd GetAt(int32_t i) const;

private:
    std::vector<IfcAnyHandle> items_;
};

// The import entry of IfcWall and IfcWallStandardCase; true: the object was taken.
bool ImportIfcWall(const IfcAnyHandle& wall, CXIfcImporter& importer);

// The native road: 0 when the wall could be read as a native host wall (the records are then prepared in the
// table handed out, whatever their preparation achieved), -1 otherwise (count 0, no table). A straight wall's
// body plan, read from its footprint, goes into plan (when given) for the check of its joins.
int32_t TryImportNativeWall(CXIfcImporter& importer, const IfcWall_Hnd& wall, ElemTable** table,
                            int32_t* count, IfcElementList& fillings, IfcAggregate* openings,
                            ImportedWallPlan* plan = nullptr);

// The library-part road: true when one object record was prepared and placed (count 1 and the table handed
// out; on false no table is handed out). The part is a generated one, which declares the own-id parameter
// "IFC2x_ownuid", unless the wall's extended properties restored a host object; restored tells which.
bool ImportWallAsLibPart(CXIfcImporter& importer, const IfcWall_Hnd& wall, int32_t* count, ElemTable** table,
                         bool* restored = nullptr);

// With the exterior/interior layer option on and the wall's Pset_WallCommon IsExternal read, the record keeps
// a layer of the matching list or takes its first layer; the created host element takes that layer too.
void ApplyExteriorWallLayer(ElemTable& table, RecordIndex index, const IfcAnyHandle& wall);

// How far the host moved the begin point of a created wall back along the wall (the amount its doors and
// windows must move to keep their places): refBegin and refEnd as the IFC file gives the wall, hostBegin and
// hostEnd as the host built it.
double WallShiftAlong(const Vec3& refBegin, const Vec3& refEnd, double refArcAngle, const Vec3& hostBegin,
                      const Vec3& hostEnd, double hostArcAngle);

// Rebuilds the created host wall of record index whose begin point the host moved: its gables go from the IFC
// wall's frame into the host wall's frame and the wall is made again (the first one deleted). False, with
// error 78 reported, when that fails; true also when the wall has no gables.
bool CorrectWallGables(const Vec3& ifcEnd, const Vec3& ifcBegin, const char* creationText, int32_t stepId,
                       ElemTable& table, RecordIndex index, CXIfcImporter& importer);

// Record index prepared as the host door or window of the opening; false when the opening is not valid.
bool CreateHostFilling(const CXOpening& opening, ElemTable& table, RecordIndex index, bool draughting,
                       const WallItemParams& wall);

// The opening's position and direction in the system of a polygonal wall whose reference line runs from start
// to end; false (nothing changed) when the two coincide.
bool RelocateOnPolygonWall(CXOpening& opening, const Vec3& start, const Vec3& end);

} // namespace walls
