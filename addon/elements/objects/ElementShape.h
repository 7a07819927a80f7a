// The shape of an element that is written either as an extrusion or as the host's body (beams, columns, slabs):
// what it is read into, how it compares with the shape of an instance the model holds already, where it is
// placed, and its representation ("Body" and "Box").
#pragma once

#include "binding/generated/entities/IfcProduct.h"
#include "foundation/CXString.h"
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/Transforms.h"
#include "math/Vec3.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace elements {

// What the element is written from.
enum class ShapeKind { None, Extrusion, Body };

struct ElementShape {
    ShapeKind kind = ShapeKind::None;
    geo::CXExtruded extruded;   // kind Extrusion
    geo::CXBrep body;           // kind Body: the host's body, placed upright at the element's origin
    geo::LocalTran localSystem; // the system the element is placed by
    CXString name, description; // the IFC texts of a library part, empty for a host element
};

// Record i's body as the host builds it, in the upright system at the element's origin turned about z as its
// x axis is; kind becomes Body and localSystem the element's own placement. False (shape left as it was) when
// the element has no placement or no body.
bool ReadHostBody(ElemTable& table, RecordIndex record, ElementShape& shape);

// How the element's extrusion compares with that of the instance reused for it: the same extrusion in the same
// place, the same moved, or another (also for a body, and for an instance whose first representation is no
// swept solid or clipping that reads as an extrusion).
enum class ExtrusionMatch { SamePlace, Moved, Different };
ExtrusionMatch MatchReusedExtrusion(const IfcProduct_Hnd& existing, const ElementShape& shape);

// The element's placement: the local system moved by the extrusion's start offset along its own z.
geo::LocalTran PlacementTran(const geo::LocalTran& system, const Vec3& offset);

// Sets the product's representation: the "Body" (the extrusion, its profile recognised as a parametric one when
// recogniseProfile, or the host's body mapped) and the "Box" of its bounding box. An extrusion's written
// system replaces localSystem and offset answers its start offset, which the placement takes (the box is
// given in object coordinates, moved by it). False, and nothing set, when neither could be written.
bool WriteBodyAndBox(CXIfcExporter& exporter, ElemTable& table, RecordIndex record, ElementShape& shape,
                     bool recogniseProfile, IfcProduct_Hnd product, Vec3& offset);

} // namespace elements
