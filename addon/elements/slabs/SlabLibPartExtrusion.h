// Slab extrusions and the extruded library parts: the part generated for an imported slab extrusion that no
// host slab or roof carries, and the extrusion of a slab object on export.
#pragma once

#include <cstdint>

class ElemTable;

namespace geo {
class CXExtruded;
}

namespace libparts {
class IfcRootTypeParams;
}

namespace elements {

// The extrusion of an object that a fixed extruded part, a steel-section part or a part with a profile type
// stands for, in the element's placement. False for every other object: such a slab object is written from
// its host body instead. (The library-part layer gives these parts as profile rows; no road back to a kernel
// extrusion exists yet.)
bool ReadLibPartExtrusion(ElemTable& table, int32_t record, geo::CXExtruded& extruded);

// Record i (an object, placed by the extrusion's object system) gets a generated extruded part of the
// extrusion with the type text and code; false when the profile cannot be written as rows (composite
// profiles, arcs, clippings) or the part cannot be made.
bool MakeSlabExtrudedPart(const geo::CXExtruded& extruded, ElemTable& table, int32_t record, const char* typeName,
                          const char* code, const libparts::IfcRootTypeParams* rootParams);

} // namespace elements
