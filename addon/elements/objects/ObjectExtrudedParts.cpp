#include "elements/objects/ObjectExtrudedParts.h"

#include "foundation/CXMessageLog.h"
#include "geometry/CXExtruded.h"
#include "import/CXIfcImporter.h"
#include "libparts/ExtrudedInstance.h"
#include "shell/ElemTable.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/ProductTransform.h"
#include "math/VecMath.h"

#include <algorithm>
#include <cmath>

namespace elements {

namespace {

constexpr int32_t kArcCentreRow = 900; // a row holding an arc's centre
constexpr int32_t kArcRow = 4000;      // the row after a centre: the arc's sweep in degrees
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kSamePoint = 0.00001; // a contour's last point repeats its first within this
constexpr int32_t kMinContourPoints = 3;

// The rows of a contour in the plane it is given in (corners, and arcs as a centre row and an arc row); a last
// corner that repeats the first is dropped, the profile being closed anyway.
bool RowsOf(const geo::CurveEvaluator& contour, libparts::ProfileRows& rows) {
    libparts::ProfileRows own = libparts::ContourRows(contour);
    const int32_t count = contour.Points.GetCount();
    if (count > 1 && !own.empty() && own.back().status == 0 &&
        geo::Distance(contour.Points.At(count - 1), contour.Points.At(0)) < kSamePoint)
        own.pop_back();
    rows.insert(rows.end(), own.begin(), own.end());
    int32_t corners = 0;
    for (const libparts::ProfileRow& row : rows)
        corners += row.status == 0 ? 1 : 0;
    return corners >= kMinContourPoints || (corners >= 1 && rows.size() > size_t(corners));
}

// A rectangle or a circle of the profile plane, for the fixed parts that take profiles by type.
void Recognize(geo::CurveEvaluator outline, libparts::RecognizedProfile& recognized) {
    double first = 0, second = 0, diameter = 0;
    Vec3 centre, normal, xDirection;
    if (outline.GetRectangleParams(&first, &second, &centre, &normal, &xDirection)) {
        recognized.profileType = 10; // rectangle: ws, ds
        recognized.sizes[0] = first;
        recognized.sizes[1] = second;
        recognized.cogx = first / 2;
        recognized.cogy = second / 2;
        recognized.position = centre;
        recognized.direction = xDirection;
    } else if (outline.RecognizeCircle() && outline.GetCircleParams(&diameter, &centre)) {
        recognized.profileType = 20; // circle: ds
        recognized.sizes[0] = diameter;
        recognized.position = centre;
        recognized.direction = geo::kXAxis;
    }
}

// A cut bounded by a polygon takes away the part of the solid that lies in the polygon's tube and on the removed
// side of its plane. When the whole solid lies on that side, the tube alone is the cut: the part carries it as a
// cut polygon, where an unbounded plane would take the whole solid away. Cut and solid in the extrusion's parent
// coordinates.
bool CutsAsTube(const geo::CXExtruded& extruded, const geo::CutParams& cut) {
    Vec3 minimum, size;
    if (cut.boundary.Points.GetCount() < kMinContourPoints || !extruded.GetBoundingBox(&minimum, &size))
        return false;
    const geo::LocalTran object = extruded.GetLocalTran();
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local{minimum.x + ((corner & 1) ? size.x : 0), minimum.y + ((corner & 2) ? size.y : 0),
                         minimum.z + ((corner & 4) ? size.z : 0)};
        if (geo::Dot(cut.normal, object.TransformPoint(local)) < cut.distance - kSamePoint)
            return false;
    }
    return true;
}

// The tube of a cut's boundary polygon (host coordinates) as a cut polygon: its rows where the tube meets the
// plane z = 0, along the polygon's normal; false for a tube that never meets that plane.
bool TubeOf(const geo::CurveEvaluator& boundary, libparts::ExtrusionCutPolygon& polygon) {
    const int32_t count = boundary.Points.GetCount();
    Vec3 normal{};
    for (int32_t k = 0; k < count; ++k) {
        const Vec3 a = boundary.Points.At(k), b = boundary.Points.At((k + 1) % count);
        normal = normal + Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    const double length = normal.Length();
    if (length < kSamePoint)
        return false;
    const Vec3 direction = normal * (1 / length);
    if (std::fabs(direction.z) < kSamePoint)
        return false;
    polygon.rows.clear();
    for (int32_t k = 0; k < count; ++k) {
        const Vec3 p = boundary.Points.At(k);
        if (k == count - 1 && count > 1 && geo::Distance(p, boundary.Points.At(0)) < kSamePoint)
            break; // the closing point
        const Vec3 q = p - direction * (p.z / direction.z);
        polygon.rows.push_back(libparts::ProfileRow{q.x, q.y, 0});
    }
    polygon.direction = direction;
    return polygon.rows.size() >= size_t(kMinContourPoints);
}

} // namespace

geo::LocalTran UprightPlacementOf(const geo::CXExtruded& extruded) {
    geo::LocalTran upright;
    if (!geo::NormalizeLocalTran(extruded.GetLocalTran(), &upright))
        upright = extruded.GetLocalTran();
    return upright;
}

bool ExtrudedShapeOf(const geo::CXExtruded& extruded, const geo::LocalTran& placement, libparts::ExtrudedShape& shape) {
    shape = libparts::ExtrudedShape();
    geo::LocalTran host = placement;
    const geo::LocalTran object = extruded.GetLocalTran();
    if (!host.InverseTransformVector(object.TransformVector(geo::kXAxis), &shape.objectX) ||
        !host.InverseTransformVector(object.TransformVector(geo::kZAxis), &shape.objectZ))
        return false;
    shape.origin = extruded.extrusionTran.origin;
    shape.axis = extruded.extrusionTran.TransformVector(geo::kZAxis);
    shape.refDirection = extruded.extrusionTran.TransformVector(geo::kXAxis);
    shape.direction = extruded.direction;
    shape.depth = extruded.depth;
    if (extruded.components.GetCount() > 0) {
        // The parts of a composite profile lie in the profile plane already.
        shape.profileKind = libparts::kProfileComposite;
        for (int32_t k = 0; k < extruded.components.GetCount(); ++k) {
            libparts::ProfileRows rows;
            if (!RowsOf(extruded.components.GetContour(k), rows))
                return false;
            shape.subProfiles.push_back(rows);
        }
    } else {
        shape.profileKind = libparts::kProfileArbitrary;
        if (!RowsOf(extruded.profileShape, shape.outer))
            return false;
    }
    // The holes were carried out of the profile plane with the outline: back into it.
    const geo::LocalTran solid = extruded.GetSolidTran();
    for (int32_t k = 0; k < extruded.holes.GetCount(); ++k) {
        geo::CurveEvaluator hole = extruded.holes.GetContour(k);
        hole.InverseTransform(solid);
        libparts::ProfileRows rows;
        if (!RowsOf(hole, rows))
            return false;
        shape.holes.push_back(rows);
    }
    geo::CutParams cut;
    for (int32_t k = 0; extruded.cutPlanes.Get(cut, k); ++k) {
        if (cut.IsEmpty())
            continue;
        const bool tube = CutsAsTube(extruded, cut);
        cut.InverseTransform(placement);
        libparts::ExtrusionCutPolygon polygon;
        if (tube && TubeOf(cut.boundary, polygon))
            shape.cutPolygons.push_back(polygon);
        else
            shape.cutPlanes.push_back({cut.normal, cut.distance});
    }
    if (shape.holes.empty() && shape.subProfiles.empty())
        Recognize(extruded.profileShape, shape.recognized);
    return true;
}

bool PlaceFixedExtrudedObject(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex i, const char* partName,
                              CXIfcImporter& importer) {
    if (FindLibPartForElemType(hostkit::kElemObject, partName) <= 0) {
        std::vector<std::string>& missing = importer.missingFixedParts;
        if (std::find(missing.begin(), missing.end(), partName) == missing.end()) {
            missing.emplace_back(partName);
            gMessageLog.AppendFormat("Warning: The library holds no part \"%s\": the elements that would use it get "
                                     "library parts of their own.\n",
                                     partName);
        }
        return false;
    }
    const geo::LocalTran upright = UprightPlacementOf(extruded);
    libparts::ExtrudedShape shape;
    // The part takes the section by its parametric type where one fits, so that its sizes are the section's.
    if (!ExtrudedShapeOf(extruded, upright, shape) ||
        !libparts::GetExtrudedLibPart(shape, extruded.profileShape, table, i, partName) ||
        !table.SetPlacement(i, upright.TransformVector(geo::kZAxis), upright.TransformVector(geo::kXAxis),
                            upright.origin, false)) {
        table.SetLibIndex(i, 0);
        return false;
    }
    return true;
}

bool ContourOfRows(const libparts::ProfileRows& rows, geo::CurveEvaluator& contour) {
    // The contour's scale is the run's length factor, by which its lengths are written.
    contour = geo::CurveEvaluator(geo::kCurvePolygon, CXAnyHandle::lengthFactor);
    for (size_t k = 0; k < rows.size(); ++k) {
        const libparts::ProfileRow& row = rows[k];
        if (!std::isfinite(row.x) || !std::isfinite(row.y))
            return false;
        if (row.status == 0) {
            contour.AddPoint(Vec3(row.x, row.y, 0));
            continue;
        }
        const int32_t count = contour.Points.GetCount();
        if (row.status != kArcCentreRow || k + 1 >= rows.size() || rows[k + 1].status != kArcRow || count == 0)
            return false;
        const double sweep = rows[k + 1].y / kDegreesPerRadian;
        if (!std::isfinite(sweep))
            return false;
        const Vec3 from = contour.Points.At(count - 1);
        const double dx = from.x - row.x, dy = from.y - row.y;
        const double c = std::cos(sweep), s = std::sin(sweep);
        contour.AddPoint(Vec3(row.x + dx * c - dy * s, row.y + dx * s + dy * c, 0));
        contour.AddArc(geo::CurveArc{count - 1, count, sweep});
        ++k;
    }
    const int32_t count = contour.Points.GetCount();
    if (count < kMinContourPoints && !(count >= 2 && contour.HasArcs()))
        return false;
    if (geo::Distance(contour.Points.At(0), contour.Points.At(count - 1)) > kSamePoint)
        contour.AddPoint(contour.Points.At(0));
    return true;
}

bool ReadPartExtrusion(ElemTable& table, RecordIndex record, PartProfile profile, geo::CXExtruded& extruded,
                       libparts::ExtrudedShape& shape) {
    if (!libparts::ExtrudedFromLibPart(table, record, shape) || !shape.subProfiles.empty() ||
        !shape.cutPlanes.empty() || !shape.cutPolygons.empty() || !(shape.depth > kSamePoint))
        return false;
    const auto contourOf = [profile](const libparts::ProfileRows& rows, geo::CurveEvaluator& contour) {
        if (profile == PartProfile::CornersOnly)
            for (const libparts::ProfileRow& row : rows)
                if (row.status != 0)
                    return false;
        return ContourOfRows(rows, contour);
    };
    geo::CurveEvaluator outline;
    if (!contourOf(shape.outer, outline))
        return false;
    geo::CXProfile holes;
    for (const libparts::ProfileRows& rows : shape.holes) {
        geo::CurveEvaluator hole;
        if (!contourOf(rows, hole))
            return false;
        holes.AddContour(hole);
    }
    Vec3 origin, zAxis, xAxis;
    if (!table.GetPlacementAxes(record, &origin, &zAxis, &xAxis, nullptr))
        return false;
    // The element's placement, then the part's object system within it.
    const geo::LocalTran element = geo::TranFromPlacement(origin, zAxis, xAxis);
    const geo::LocalTran object = geo::TranFromPlacement(geo::kOrigin, shape.objectZ, shape.objectX);
    element.Multiply(extruded.objectTran, object);
    extruded.extrusionTran = geo::TranFromPlacement(shape.origin, shape.axis, shape.refDirection);
    extruded.origin = shape.origin;
    extruded.direction = shape.direction;
    extruded.depth = shape.depth;
    extruded.startOffset = 0;
    extruded.outer = outline;
    extruded.holes = holes;
    extruded.guidText = table.GuidText(record);
    extruded.SetStatusFlag(true);
    return true;
}

bool ExtrudedOfLibPart(ElemTable& table, RecordIndex record, geo::CXExtruded& extruded) {
    libparts::ExtrudedShape shape;
    if (!ReadPartExtrusion(table, record, PartProfile::CornersAndArcs, extruded, shape))
        return false;
    extruded.axis = extruded.extrusionTran.TransformVector(geo::kZAxis);
    extruded.refDirection = extruded.extrusionTran.TransformVector(geo::kXAxis);
    // A part that keeps its section as a rectangle by its sizes goes out as a rectangle profile, not as the
    // polyline of its four corners; an outline that only happens to be rectangular stays arbitrary.
    if (shape.profileKind == libparts::kProfileRectangle && extruded.holes.GetCount() == 0)
        extruded.outer.ProfileKind = geo::kProfileRectangle;
    // The written solid takes its profile in the extrusion's own plane.
    extruded.profileShape = extruded.outer;
    const Vec3 sweep = extruded.GetSolidTran().TransformVector(shape.direction);
    for (int32_t k = 0; k < extruded.holes.GetCount(); ++k)
        extruded.holeVectors.AddVector(sweep);
    extruded.fillIndex = shape.sectionFill;
    return true;
}

} // namespace elements
