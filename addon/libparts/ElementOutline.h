// The footprint of a host element held by a parameter list (ElemParamList), for the zone and space-boundary
// tools: walls (a curved wall's arc centre from the geometry), columns, slabs, roofs, meshes and zones.
#pragma once

#include "foundation/CXPagedArray.h"
#include "math/Vec3.h"

#include <cstdint>

class ElemParamList;

namespace libparts {

// The footprint of the list's wall, column, slab, roof, mesh or zone in host polygon style: point 0 a
// placeholder, contour ends starting with 0, arcs by angle, first and last point. True when points came out;
// false (the lists cleared) for other types, a list without record or a missing output list.
bool ElementOutlinePolygon(const ElemParamList& list, CXPagedArray<Vec3>* points, CXPagedArray<int32_t>* ends,
                           CXPagedArray<double>* arcAngles, CXPagedArray<int32_t>* arcFirst,
                           CXPagedArray<int32_t>* arcLast);

} // namespace libparts
