// Slabs and roofs on export: host slabs (type 8) and objects classified as floor slabs become IfcSlab FLOOR,
// host roofs (type 9) and objects classified as roof slabs IfcSlab ROOF. The "Body" is the element's extrusion
// (its holes written as opening elements voiding the slab) or, when it has none, the host's body as a mapped
// boundary representation; a bounding box follows. An instance the run already holds for the element is
// updated in place: the same extrusion in the same place keeps representation and placement, a moved one gets
// only a new placement, anything else both anew.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcProduct.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

struct SlabExportRequest {
    RecordIndex record{};
    const IfcAnyHandle* storey = nullptr;                          // the IfcBuildingStorey; placement parent
    IfcTypedAggregate<IfcProduct_Hnd>* containedElements = nullptr; // a new IfcSlab is added here; may be null
};

// 0 when an IfcSlab was written or updated, -1 when the element gave no geometry (nothing written).
int16_t ExportFloorSlab(CXIfcExporter& exporter, ElemTable& table, const SlabExportRequest& request);
int16_t ExportRoofAsSlab(CXIfcExporter& exporter, ElemTable& table, const SlabExportRequest& request);

} // namespace elements
