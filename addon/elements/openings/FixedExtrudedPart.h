// A read extrusion handed to one of the host library's fixed extruded parts: the part's instance parameters
// from the extrusion, with the profile's parametric type when the file gave a standard profile.
#pragma once

#include "libparts/ExtrudedLibPart.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXExtruded;
class LocalTran;
}

namespace elements {

// The extrusion as the extruded parts take it, for an element placed at placement: object system and extrusion
// placement relative to it, profile rows (arcs as centre and angle rows), holes and cut planes; the profile
// stays arbitrary.
libparts::ExtrudedShape ArbitraryShapeOf(const geo::CXExtruded& extruded, const geo::LocalTran& placement);
// The same with the kind and sizes of a rectangle or circle profile, as the fixed extruded parts take it (an
// arbitrary outline stays arbitrary).
libparts::ExtrudedShape FixedPartShapeOf(const geo::CXExtruded& extruded, const geo::LocalTran& placement);

// Record i becomes an object of the library part named partName standing for the extrusion, placed upright at
// the extrusion's own system (its tilt goes into the part's angles). False when the library holds no such part
// or the parameters cannot take the extrusion (GetExtrudedLibPart); the record is an object then.
bool PlaceFixedExtrudedPart(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex i, const char* partName);

} // namespace elements
