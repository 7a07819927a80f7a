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
enum class RecordIndex : int32_t;

namespace walls {

class CXWallItem;

// What the wall step answers.
enum WallExportResult : int16_t {
    kWallWritten = 0,    // the element's IfcWall is in the model: written now, or kept as an earlier step wrote it
    kWallNoItem = 1,     // no wall item could be allocated: nothing written
    kWallNotWritten = 2, // the element gave no IfcWall (no usable wall or placement, or the entity was not made)
};

int16_t ExportIfcWall(CXIfcExporter& exporter, ElemTable& table, RecordIndex index, const IfcAnyHandle& storey,
                      IfcTypedAggregate<IfcProduct_Hnd>* elements);

// The wall item an IfcWall of this process was written from; false for a wall this process did not write.
bool ReadWallItemFromIfc(CXWallItem& item, const IfcWall_Hnd& wall);

} // namespace walls
