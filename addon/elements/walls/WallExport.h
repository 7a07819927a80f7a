// The export step of a host wall (element type 1): IfcWallStandardCase or IfcWall with its representation,
// material, openings, doors and windows, connections and quantities, created once per host wall and updated in
// place when the model already holds it.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcWall.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;

namespace walls {

class CXWallItem;

// 0 when the step ran (whether or not a wall was written), 1 when no wall item could be allocated.
int16_t ExportIfcWall(CXIfcExporter& exporter, ElemTable& table, int32_t index, const IfcAnyHandle& storey,
                      IfcTypedAggregate<IfcProduct_Hnd>* elements);

// The wall item an IfcWall of this process was written from; false for a wall this process did not write.
bool ReadWallItemFromIfc(CXWallItem& item, const IfcWall_Hnd& wall);

} // namespace walls
