#include "elements/slabs/SlabLibPartExtrusion.h"

#include "elements/objects/ObjectExtrudedParts.h"
#include "elements/slabs/SlabConstants.h"
#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "libparts/ExtrudedInstance.h"
#include "libparts/ExtrudedLibPart.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace elements {

namespace {

using namespace slabs;

// The contour's corners in the system's own terms (its last point dropped when it repeats the first), each
// carried along d onto the plane z = 0 when d is given (which would make an arc no arc); false for arcs and
// loops of fewer than three corners.
bool LocalRowsOf(const geo::CurveEvaluator& contour, geo::LocalTran& system, const Vec3* d,
                 libparts::ProfileRows& rows) {
    if (contour.HasArcs())
        return false;
    int32_t count = contour.Points.GetCount();
    if (count > 1 && geo::Distance(contour.Points.At(0), contour.Points.At(count - 1)) < kSlabTolerance)
        --count;
    if (count < 3)
        return false;
    for (int32_t k = 0; k < count; ++k) {
        Vec3 local;
        if (!system.InverseTransformPoint(contour.Points.At(k), &local))
            return false;
        if (d)
            local = local - *d * (local.z / d->z);
        rows.push_back(libparts::ProfileRow{local.x, local.y, 0});
    }
    return true;
}

// The contour in the extrusion's own plane: corners, and arcs as a centre row and an arc row (the plane is the
// profile's own, so a circle stays a circle; a whole one read as two half arcs has two corners only).
bool RowsOf(const geo::CurveEvaluator& contour, geo::LocalTran& solid, libparts::ProfileRows& rows) {
    if (!contour.HasArcs())
        return LocalRowsOf(contour, solid, nullptr, rows);
    geo::CurveEvaluator local = contour;
    local.InverseTransform(solid);
    libparts::ProfileRows own = libparts::ContourRows(local);
    const int32_t count = local.Points.GetCount();
    if (count > 1 && !own.empty() && own.back().status == 0 &&
        geo::Distance(local.Points.At(count - 1), local.Points.At(0)) < kSlabTolerance)
        own.pop_back();
    size_t corners = 0;
    for (const libparts::ProfileRow& row : own)
        corners += row.status == 0 ? 1 : 0;
    if (corners < 1 || own.size() == corners)
        return false;
    rows.insert(rows.end(), own.begin(), own.end());
    return true;
}

// A hole's contour (storey coordinates) as the outline of a cut along its own direction d (the element's
// terms): its corners carried along d onto the element's plane z = 0; false for arcs, a direction in that
// plane and loops of fewer than three corners.
bool CutRowsOf(const geo::CurveEvaluator& contour, geo::LocalTran& element, const Vec3& d,
               libparts::ProfileRows& rows) {
    return std::fabs(d.z) >= kSlabTolerance && LocalRowsOf(contour, element, &d, rows);
}

} // namespace

bool ReadLibPartExtrusion(ElemTable& table, RecordIndex record, geo::CXExtruded& extruded) {
    // The outline is written in the file's length unit as the outlines of host slabs are: corners only.
    libparts::ExtrudedShape shape;
    if (!ReadPartExtrusion(table, record, PartProfile::CornersOnly, extruded, shape))
        return false;
    extruded.axis = shape.axis;
    extruded.refDirection = shape.refDirection;
    ExtrusionFrame frame;
    if (table.GetExtrusionFrame(record, &frame))
        extruded.fillIndex = frame.fill;
    return true;
}

bool MakeSlabExtrudedPart(const geo::CXExtruded& e, ElemTable& table, RecordIndex record, const char* typeName,
                          const char* code, const libparts::IfcRootTypeParams* rootParams) {
    if (e.components.GetCount() > 0 || e.cutPlanes.HasCuts())
        return false;
    libparts::ExtrudedShape shape;
    geo::LocalTran solid = e.GetSolidTran();
    if (!RowsOf(e.outer, solid, shape.outer))
        return false;
    // A hole cut along the extrusion is a hole of the profile; one cut along a direction of its own (a
    // vertical opening through a sloped slab) is a cut polygon with that direction, so that it keeps it.
    const Vec3 sweep = geo::Normalized(solid.TransformVector(e.direction));
    geo::LocalTran element = e.objectTran;
    for (int32_t k = 0; k < e.holes.GetCount(); ++k) {
        const Vec3 own = k < e.holeVectors.GetCount() ? e.holeVectors.GetVector(k) : sweep;
        if (own.Length() > kSlabTolerance && geo::Cross(geo::Normalized(own), sweep).Length() > kSlabTolerance) {
            libparts::ExtrusionCutPolygon polygon;
            if (!element.InverseTransformVector(geo::Normalized(own), &polygon.direction) ||
                !CutRowsOf(e.holes.GetContour(k), element, polygon.direction, polygon.rows))
                return false;
            shape.cutPolygons.push_back(polygon);
            continue;
        }
        libparts::ProfileRows rows;
        if (!RowsOf(e.holes.GetContour(k), solid, rows))
            return false;
        shape.holes.push_back(rows);
    }
    // The element stands in the extrusion's object system; the extrusion placement is given within it.
    shape.origin = e.extrusionTran.origin;
    shape.axis = e.extrusionTran.TransformVector(geo::kZAxis);
    shape.refDirection = e.extrusionTran.TransformVector(geo::kXAxis);
    shape.direction = e.direction;
    shape.depth = e.depth;
    shape.profileKind = libparts::kProfileArbitrary;
    return libparts::MakeExtrudedLibPartXForm(shape, table, record, typeName, code, rootParams);
}

} // namespace elements
