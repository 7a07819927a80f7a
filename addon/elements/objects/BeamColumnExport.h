// Beams and columns on export: native beams (host type 3) and columns (type 2), and objects classified as
// beams or columns, become IfcBeam and IfcColumn with an extruded or a boundary-representation "Body". An
// instance that the run already holds for the element is updated in place: the same extrusion in the same
// place keeps everything, a moved one gets only a new placement.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcProduct.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

struct MemberExportRequest {
    RecordIndex record{};
    const IfcAnyHandle* storey = nullptr;                          // the IfcBuildingStorey; placement parent
    IfcTypedAggregate<IfcProduct_Hnd>* containedElements = nullptr; // may be null
};

// 0 written (or left as it was), -1 when the element has no usable geometry (nothing written).
int16_t ExportBeam(CXIfcExporter& exporter, ElemTable& table, const MemberExportRequest& request);
int16_t ExportColumn(CXIfcExporter& exporter, ElemTable& table, const MemberExportRequest& request);

} // namespace elements
