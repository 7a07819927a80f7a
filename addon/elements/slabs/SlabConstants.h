// The numbers of the slab family: host element types, the model-tree node, the generated-part tags and the
// tolerances of the slab, roof and plate roads.
#pragma once

#include <cstdint>

namespace elements::slabs {

inline constexpr int32_t kElemObject = 6; // host library-part object
inline constexpr int32_t kElemSlab = 8;   // host slab
inline constexpr int32_t kElemRoof = 9;   // host roof
inline constexpr int32_t kNodeSlab = 111; // model-tree node type of slabs (floor and roof)

// PredefinedType values of IfcSlab (their position in IfcSlabTypeEnum).
inline constexpr int32_t kSlabFloor = 0;
inline constexpr int32_t kSlabRoof = 1;

// The generated parts of slabs that no host slab or roof can carry: IFC type text and two-letter code.
inline constexpr const char* kFloorSlabPartType = "IFCFLOORSLAB_ARBITRARY";
inline constexpr const char* kFloorSlabPartCode = "SL";
inline constexpr const char* kRoofSlabPartType = "IFCROOFSLAB_ARBITRARY";
inline constexpr const char* kRoofSlabPartCode = "RO";

inline constexpr double kSlabTolerance = 0.00001;  // directions, thicknesses and offsets agree within this
inline constexpr double kMinSlopeCosine = 0.00001; // below: a nearly vertical plate keeps its thickness undivided
// A brep is a plate (a host roof) only when its polygon and thickness hold its volume within this share of it.
inline constexpr double kPlateVolumeShare = 0.005;
inline constexpr double kPivotTolerance = 1e-12;   // the unit vector to a pivot end matches the pivot direction
inline constexpr int32_t kRoofKindPlain = 0;       // every edge swept across the roof plane
inline constexpr int32_t kRoofKindPolygonal = 3;   // the roof kind of a roof made from a plate, or edges of their own
// A roof plane within one degree of the vertical (its normal's z below sin 1 degree) makes no host roof.
inline constexpr double kMinRoofNormalZ = 0.017452406437283512;

// Warnings of list 132 about the material layers of an imported slab (with the slab's STEP number).
inline constexpr int32_t kWarnSlabLayerThickness = 28;
inline constexpr int32_t kWarnSlabLayerOffset = 29;

} // namespace elements::slabs
