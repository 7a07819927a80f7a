// Site terrain meshes on import: every geometric set of a site's terrain representation becomes one host mesh,
// its points and polylines read from the file and its outline the rings of successive convex hulls, placed by
// the site's transform: the points in plan (moved and turned with the site, as the buildings on it are), the
// height as the mesh's level.
//
// The mesh itself is built by the caller's builder (the site family's); without one no mesh is made.
#pragma once

#include "geometry/PolygonMeasures.h"
#include "geometry/ifc/ProductIfc.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {

// Fills the mesh of record i from the points, the hull rings (loops, ring starts, ring ends) and the polylines
// (runs and run starts); false when it cannot.
using HostMeshBuilder = bool (*)(ElemTable& table, RecordIndex i, const PointList& points, const IndexList& loops,
                                 const IndexList& faceStarts, const IndexList& bodyEnds, const IndexList& runs,
                                 const IndexList& runStarts);
// One mesh record per geometric set of the representation, from record *index on; afterwards *index designates
// a fresh empty record at the end of the table. True when a mesh was made. A set of which no mesh can be made
// (too few points, no hull) is left out and named in the report; the other sets still become meshes. When the
// table cannot grow, the meshes of this call are taken out again and the table and index are as they were, so
// that the caller's fallback (a library part for the site) does not duplicate the terrain. Each mesh is filled
// by build.
bool ReadSiteTerrain(const CXProduct& site, const CXShapeRep& terrain, HostMeshBuilder build, ElemTable* table,
                     int32_t* index);

} // namespace geo
