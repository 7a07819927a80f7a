// Reading IFC boundary representations into a CXBrep: faceted and manifold solid breps, face-based and
// shell-based surface models, geometric sets (points and polylines), extruded area solids and bounding boxes.
// Faces become loops of shared vertices (points of one face list merged, of different face lists never), holes
// oriented against their outer loop, non-planar single-loop faces triangulated.
//
// Every reader appends to the lists it is given; coordinates are divided by the length factor (IFC length
// units per host unit). The list layout is that of CXBrep: -1 before an inner loop, -2 after a face, -3 after
// a body; after each body's -3 the face starts gain one entry for the position just past it.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcFace.h"
#include "binding/generated/entities/IfcGeometricSet.h"
#include "binding/generated/entities/IfcRepresentationItem.h"
#include "geometry/CXBrep.h"

#include <cstdint>

namespace geo {

// Clears the brep's lists and reads the representation into them with the class-wide length factor; the
// brep's valid flag is the answer.
bool ReadIfc(CXBrep& brep, const IfcAnyHandle& representation);
// True when at least one item was read; false for a handle that is neither a shape nor a styled
// representation. Items met are reported on one line each when something of them is not carried over
// (brep voids, arcs of an extruded profile that become chords, profile voids); closed shells that do not pair
// their edges on one line for the representation (warning 49, with their number when more than one).
bool ReadIfcItems(const IfcAnyHandle& representation, PointList& vertices, IndexList& loops, IndexList& faceStarts,
                  IndexList& bodyEnds, double lengthFactor);
// One face list as one body (split into one body per face when a closed shell does not pair its edges; such a
// shell is counted in shellsNotClosed, when given, for warning 49 of its representation). Always true.
bool ReadIfcFaceList(const IfcTypedAggregate<IfcFace_Hnd>& faces, PointList& vertices, IndexList& loops,
                     IndexList& faceStarts, IndexList& bodyEnds, double lengthFactor, bool closed,
                     int32_t* shellsNotClosed);
// Points (each once) and polylines (runs of vertex indices ended by -2, one run start each) of a geometric
// set. Short polylines are reported (error 66) and passed over; other members are passed over. Always true.
bool ReadGeometricSetPoints(const IfcGeometricSet_Hnd& set, PointList& vertices, IndexList& runs,
                            IndexList& runStarts, double lengthFactor);

// An extruded area solid as one prism body: bottom, top and a quadrilateral per profile edge, all facing out.
// Only the outline's vertices are used: its arcs become chords and its voids are left out, each reported on
// one line. False (nothing added) when the profile is not read.
bool AddIfcExtrusionToBrep(const IfcAnyHandle& solid, PointList& vertices, IndexList& loops, IndexList& faceStarts,
                           IndexList& bodyEnds, double lengthFactor);

// Clears the brep and reads the representation's first bounding box into it, with the class-wide length factor:
// the body of a product that the file gave only its box. The brep's valid flag is the answer.
bool ReadIfcBoundingBox(CXBrep& brep, const IfcAnyHandle& representation);

// The item reached from `item` by replacing an IfcStyledItem by its Item, at most kMaxStyledItemDepth times.
IfcRepresentationItem_Hnd UnwrapStyledItem(const IfcRepresentationItem_Hnd& item);

} // namespace geo
