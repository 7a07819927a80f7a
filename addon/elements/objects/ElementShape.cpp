/*
 * Reads an element's shape from the host, compares it with that of an instance already in the
 * model and writes it as a product's representation. An ElementShape carries the result from step
 * to step: its kind chooses between the extrusion and the host's body, and its localSystem is
 * replaced while an extrusion is written. WriteBodyAndBox therefore has to run before
 * PlacementTran is given the system and the offset.
 */
#include "elements/objects/ElementShape.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "math/VecMath.h"
#include "shell/ElemTable.h"

namespace elements {

bool ReadHostBody(ElemTable& table, RecordIndex record, ElementShape& shape) {
    Vec3 origin, zAxis, xAxis;
    if (!table.GetPlacementAxes(record, &origin, &zAxis, &xAxis, nullptr))
        return false;
    geo::TranMat34 planar;
    // Only the turn about z goes into this matrix: an x axis of (0, 1, 0) gives a quarter turn. A
    // tilt of the element stays in localSystem, which is built from the origin and both axes.
    planar.SetPlanar(origin.x, origin.y, origin.z, math::SafeAtan2(xAxis.y, xAxis.x));
    if (!shape.body.FromElement(table, record, planar, true))
        return false;
    geo::LocalPlace place(origin, zAxis, xAxis);
    shape.localSystem = geo::LocalTran(&place);
    shape.kind = ShapeKind::Body;
    return true;
}

ExtrusionMatch MatchReusedExtrusion(const IfcProduct_Hnd& existing, const ElementShape& shape) {
    if (shape.kind != ShapeKind::Extrusion)
        return ExtrusionMatch::Different;
    geo::CXProduct product(existing);
    IfcRepresentation_Hnd first;
    if (!product.GetShapeRepresentation(0, &first))
        return ExtrusionMatch::Different;
    IfcShapeRepresentation_Hnd written = AsIfcShapeRepresentation(first);
    const IfcLabel type = written.IsValid() ? written.GetRepresentationType() : IfcLabel();
    const int32_t code = exportctx::RepresentationTypeCodeOf(type.IsSet() == kIfcTrue ? type.GetText() : nullptr);
    if (code != exportctx::kRepSweptSolid && code != exportctx::kRepClipping)
        return ExtrusionMatch::Different;
    geo::LocalTran placed;
    geo::GetProductLocalTran(placed, existing.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    geo::CXExtruded old;
    if (!geo::ReadIfc(old, first, placed, true))
        return ExtrusionMatch::Different;
    // A copy is placed and compared, because PlaceProfiles works on the object itself and the
    // caller's shape has to stay as it is.
    geo::CXExtruded mine(shape.extruded);
    mine.PlaceProfiles();
    switch (mine.Compare(old, nullptr)) {
    case 1: return ExtrusionMatch::SamePlace;
    case 2: return ExtrusionMatch::Moved;
    default: return ExtrusionMatch::Different;
    }
}

geo::LocalTran PlacementTran(const geo::LocalTran& system, const Vec3& offset) {
    geo::LocalTran moved = system;
    // The offset is given in the system's own axes: with an upright, unturned system at (1, 2, 0),
    // an offset of (0, 0, 0.5) gives the origin (1, 2, 0.5).
    moved.origin = system.TransformPoint(offset);
    moved.Touch();
    return moved;
}

bool WriteBodyAndBox(CXIfcExporter& exporter, ElemTable& table, RecordIndex record, ElementShape& shape,
                     bool recogniseProfile, IfcProduct_Hnd product, Vec3& offset) {
    IfcTypedAggregate<IfcRepresentation_Hnd> list;
    Vec3 boxMin, boxMax;
    bool haveBox = false;
    if (shape.kind == ShapeKind::Extrusion) {
        IfcShapeRepresentation_Hnd body;
        geo::LocalTran system;
        if (shape.extruded.WriteBodyRep(exporter, recogniseProfile, body, system, offset) && body.IsValid()) {
            list.AddHandle(body);
            shape.localSystem = system;
        }
        Vec3 size;
        // The upper corner is worked out first, while boxMin is still unmoved. With a corner at z
        // 0, a height of 3 and an offset of 0.5 the box runs from -0.5 to 2.5; in the other order
        // the offset would be taken off twice.
        if (shape.extruded.GetBoundingBox(&boxMin, &size)) {
            // The box lies in object coordinates, which the placement moves by the start offset.
            boxMax = boxMin + size - offset;
            boxMin = boxMin - offset;
            haveBox = true;
        }
    } else {
        // A body leaves offset untouched, so the value the caller passed in is the one its
        // placement will use.
        IfcShapeRepresentation_Hnd body;
        if (shape.body.WriteIfcMapped(exporter, body, table.GetMemoItemCount(record) == 0, "Body") &&
            body.IsValid())
            list.AddHandle(body);
        haveBox = shape.body.GetBoundingBox(boxMin, boxMax);
    }
    if (haveBox) {
        IfcShapeRepresentation_Hnd box;
        geo::CXBBox().WriteIfcBoundingBox(box, exporter, boxMin, boxMax - boxMin);
        if (box.IsValid())
            list.AddHandle(box);
    }
    if (list.GetMemberCount() == 0)
        return false;
    product.SetRepresentation(exporter.CreateProductDefinitionShape(list));
    return true;
}

} // namespace elements
