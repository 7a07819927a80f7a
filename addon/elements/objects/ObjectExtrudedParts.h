// Imported extrusions in the terms of the extruded library parts: the kernel extrusion (CXExtruded, placed by its
// object system) turned into the shape that the generated and fixed extruded parts take, for an element that the
// host places upright at the object system's origin and turn about z.
//
// Notation: O is the extrusion's object system, N its upright host placement (O's origin, the vertical, a
// horizontal reference direction) and R = N^-1 o O the tilt left to the part. The shape's object axes are R's,
// its extrusion placement and profile rows are the extrusion's own, and its cut planes are given in N's terms.
#pragma once

#include "geometry/Transforms.h"
#include "libparts/ExtrudedLibPart.h"

#include <cstdint>

class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXExtruded;
class CurveEvaluator;
}

namespace elements {

// N of the extrusion's object system.
geo::LocalTran UprightPlacementOf(const geo::CXExtruded& extruded);

// The shape of the extrusion for an element placed at placement. The profile is written as rows (corners, and
// arcs as a centre row and an arc row), its holes and the parts of a composite profile likewise; a rectangle or
// circle outline without holes is also recognised with its sizes, so that the fixed parts take it by type.
// False when the outline has fewer than three points or a contour cannot be brought back into the profile plane.
bool ExtrudedShapeOf(const geo::CXExtruded& extruded, const geo::LocalTran& placement, libparts::ExtrudedShape& shape);

// Record i becomes an object of the fixed extruded part partName standing for the extrusion, placed upright at
// the extrusion's own origin (the tilt goes into the part's angles). False when the loaded library lacks the part
// (said once per import run: the elements then take parts of their own) and the record is left as it was, or
// when the part cannot take the extrusion and the record is an object without a part.
bool PlaceFixedExtrudedObject(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex record, const char* partName,
                              CXIfcImporter& importer);

// The closed contour of stored profile rows: corners, and arcs given as a centre row followed by an arc row that
// turns the previous point about the centre by its degrees. False for a centre or arc row out of place, a value
// that is not finite, or fewer than three points (two with an arc).
bool ContourOfRows(const libparts::ProfileRows& rows, geo::CurveEvaluator& contour);

// Which profiles an exporter takes from a part: corners and arcs, or corners only.
enum class PartProfile { CornersAndArcs, CornersOnly };

// Export: the extrusion of an object whose library part is a fixed profiled-extrusion part, a standard
// steel-section part or a part with an "iProfileType" parameter, read from its parameters (shape) and placed by
// the element's placement (object system = element placement o the part's object system): its extrusion
// placement, direction and depth, its outline and holes. The extrusion's axis, reference direction and fill
// are left to the caller. A part whose extrusion is cut (cut planes or cut polygons) or made of several
// profiles, or whose profile the exporter does not take, is left to the body the host builds (false), as is
// any other element.
bool ReadPartExtrusion(ElemTable& table, RecordIndex record, PartProfile profile, geo::CXExtruded& extruded,
                       libparts::ExtrudedShape& shape);

// The extrusion of such a part for a beam, column or object: profiles of corners and arcs, the written profile
// that of the outline, each hole swept along the extrusion, the fill the part's section fill.
bool ExtrudedOfLibPart(ElemTable& table, RecordIndex record, geo::CXExtruded& extruded);

} // namespace elements
