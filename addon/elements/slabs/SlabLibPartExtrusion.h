// Slab extrusions and the extruded library parts: the part generated for an imported slab extrusion that no
// host slab or roof carries, and the extrusion of a slab object on export.
#pragma once

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXExtruded;
}

namespace libparts {
class IfcRootTypeParams;
}

namespace elements {

// The extrusion of an object that a fixed extruded part or a steel-section part stands for, placed by the
// element's placement. False for every other object, and for profiles with arcs or composite parts and parts
// with cut planes or cut polygons: such a slab object is written from its host body instead.
bool ReadLibPartExtrusion(ElemTable& table, RecordIndex record, geo::CXExtruded& extruded);

// Record i (an object, placed by the extrusion's object system) gets a generated extruded part of the
// extrusion with the type text and code (arcs of the profile plane kept as arc rows); false when the profile
// cannot be written as rows (composite profiles, clippings, a hole with arcs cut along a direction of its own)
// or the part cannot be made.
bool MakeSlabExtrudedPart(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex record, const char* typeName,
                          const char* code, const libparts::IfcRootTypeParams* rootParams);

} // namespace elements
