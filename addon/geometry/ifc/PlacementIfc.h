// Reading IFC positions into the kernel: points, directions and vectors into Vec3 values, axis placements into
// their three vectors, object placements (chains of IfcLocalPlacement, or an IfcGridPlacement) into LocalPlace
// chains and transforms.
//
// The triple readers answer IFC logical codes: 2 (kIfcTrue) when the value was read completely, 0 otherwise.
// Dimension mode 0 reads as many components as the list gives (three are required unless the list holds
// exactly two); mode 2 reads x and y only (z = 0). Nothing here normalises a direction.
#pragma once

#include "binding/generated/IfcSelects.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcAxis2Placement2D.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcVector.h"
#include "geometry/Transforms.h"

#include <cstdint>
#include <functional>

namespace geo {

inline constexpr int32_t kDimensionAsGiven = 0; // read the components the list gives
inline constexpr int32_t kDimensionPlanar = 2;  // read x and y only

int32_t Vec3FromLengthMeasureList(const IfcTypedAggregate<IfcLengthMeasure>& list, Vec3* out, int32_t mode);
int32_t Vec3FromRealList(const IfcTypedAggregate<IfcReal>& list, Vec3* out, int32_t mode);
// (0,0,0) unless the list reads completely in mode 0.
Vec3& Vec3FromCoordinateList(Vec3& out, const IfcTypedAggregate<IfcLengthMeasure>& list);
Vec3& Vec3FromIfcCartesianPoint(Vec3& out, const IfcCartesianPoint_Hnd& point);
// False for an invalid handle (output untouched), a short or long list, or a zero direction.
int32_t Vec3FromIfcDirection(const IfcDirection_Hnd& direction, Vec3& out);
int32_t Vec3FromIfcDirectionDim(const IfcDirection_Hnd& direction, Vec3& out, const int32_t* mode);
void ReadIfcVector(const IfcVector_Hnd& vector, Vec3& direction, double& magnitude);
// Location, axis ((0,0,1) by default) and reference direction ((1,0,0) by default, made perpendicular to the
// axis); true when the location was read.
bool GetAxis2Placement3DVectors(const IfcAxis2Placement3D_Hnd& placement, Vec3& location, Vec3& axis,
                                Vec3& refDirection);
LocalPlace& LocalPlaceFromAxis2Placement2D(LocalPlace& out, const IfcAxis2Placement2D_Hnd& placement);
int32_t GetAxis2PlacementHandles(const IfcAxis2Placement& select, IfcCartesianPoint_Hnd& point,
                                 IfcDirection_Hnd& refDirection, IfcDirection_Hnd& axis, int32_t& flag2D,
                                 int32_t& flag3D);
void GetAxis2PlacementVectors(const IfcAxis2Placement& select, Vec3& location, Vec3& axis, Vec3& refDirection,
                              uint8_t& is3D);

// A new chain owned by the caller (each place owns its parent), or null. A PlacementRelTo chain longer than
// kMaxObjectPlacementDepth levels is cut there, and a circular one where it closes, with one report line naming
// the placement cut (and, for a cycle, its placements; a cycle is said once however many products stand on it).
LocalPlace* LocalPlaceFromObjectPlacement(const IfcObjectPlacement_Hnd& placement, int32_t depth);
LocalTran& LocalTranFromObjectPlacement(LocalTran& out, const IfcObjectPlacement_Hnd& placement);
// The placement's transform with its origin divided by the length factor (IFC length units per host unit).
LocalTran& GetProductLocalTran(LocalTran& out, const IfcObjectPlacement_Hnd& placement, double lengthFactor);

// While one is open, each local placement's own level (location, axes, parent) is read from the model once and
// kept by instance: every product's chain goes up through the same storey, building and site placements. Only
// levels read without a report line are kept, so every fault is still said where it was said before. For a run
// that changes no placement already in the model while the scope is open: the import, which only reads, and the
// export's conversion of one storey, which makes placements and changes none (a product is moved by giving it
// another placement, never by editing the one it has; instance ids are never reused, so a kept level cannot be
// taken for a later placement's). A scope opened within another adds nothing.
class PlacementLevelScope {
public:
    PlacementLevelScope();
    ~PlacementLevelScope();
    PlacementLevelScope(const PlacementLevelScope&) = delete;
    PlacementLevelScope& operator=(const PlacementLevelScope&) = delete;
    // The levels kept now (0 outside a scope).
    static size_t KeptLevels();
    // Lets the kept levels go before the scope ends, telling `step(done, total)` every few thousand levels and
    // once at the end: the levels of a large model are millions of nodes, seconds to free without a step. The
    // scope stays open and keeps what is read after.
    static void LetGoKeptLevels(const std::function<void(size_t done, size_t total)>& step);
    // Local placements whose chain, from them up to its root, was found to read whole and lie near
    // (FindPositionFault): the check of each product stops where its chain meets one checked before. Nothing is
    // noted outside a scope.
    static bool ChainReadsWhole(SdaiInstance placement);
    static void NoteChainReadsWhole(SdaiInstance placement);

private:
    bool outermost_ = false;
};

} // namespace geo
