#include "elements/slabs/RoofFromBrep.h"

#include "elements/slabs/SlabConstants.h"
#include "elements/slabs/SlabRootTypeRef.h"
#include "geometry/CXBrep.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/ProductTransform.h"
#include "geometry/ifc/ShapeConversion.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace elements {

namespace {

using namespace slabs;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kSideKindPlain = 0;  // a side record without an angle of its own
constexpr int32_t kSideKindAngled = 3; // a side face at its own angle

// The body's brep; the source of its first mapped item (scaled, not placed) when it holds no brep itself.
bool ReadRoofBrep(const IfcRepresentation_Hnd& body, geo::CXBrep& brep) {
    geo::CXShapeRep shape(body);
    if (geo::ReadBrep(shape, &brep) && brep.vertices.GetCount() > 0)
        return true;
    if (!shape.HasMappedItems())
        return false;
    IfcRepresentation_Hnd mapped;
    geo::LocalTran mappingOrigin;
    Vec3 scale{1, 1, 1};
    if (!geo::GetItemTransform(shape, mapped, mappingOrigin, scale))
        return false;
    brep = geo::CXBrep();
    geo::CXShapeRep source(mapped);
    if (!geo::ReadBrep(source, &brep) || brep.vertices.GetCount() == 0)
        return false;
    brep.ScaleVertices(scale);
    return true;
}

// Whether the body has a lower face as well: at least as many corners below the upper face as on it. (Two
// parallel planes also hold a face and a single corner across from it, as in a tetrahedron.)
bool IsPlate(const geo::CXBrep& brep, const geo::PointList& points, const geo::IndexList& ends) {
    const int32_t contours = ends.GetCount() - 1;
    const int32_t upperCorners = points.GetCount() - 1 - contours; // without the placeholder and the closures
    return contours > 0 && brep.vertices.GetCount() >= 2 * upperCorners;
}

// Whether the plate of the polygon (its first contour less the others, as the host polygon lists them) and the
// thickness holds the brep's volume: faces that split the upper face (triangles) give a polygon of one piece of
// it. True when the brep's volume cannot be measured.
bool PlateHoldsVolume(const geo::CXBrep& brep, const geo::PointList& points, const geo::IndexList& ends,
                      double thickness) {
    double volume = 0;
    if (!brep.GetVolumeAllBodies(volume) || volume <= 0)
        return true;
    double area = 0;
    Vec3 outerNormal{0, 0, 0};
    for (int32_t k = 1; k < ends.GetCount(); ++k) {
        Vec3 normal{0, 0, 0};
        for (int32_t p = ends.At(k - 1) + 1; p < ends.At(k); ++p)
            normal = normal + geo::Cross(points.At(p), points.At(p + 1));
        if (k == 1)
            outerNormal = geo::Normalized(normal);
        area += (k == 1 ? 0.5 : -0.5) * std::fabs(geo::Dot(normal, outerNormal));
    }
    return std::fabs(area * thickness - volume) <= kPlateVolumeShare * volume;
}

// The roof polygon, contour ends and side records of a plate (see the header's notation).
bool WritePlatePolygon(ElemTable& table, RecordIndex i, const geo::PointList& points, const geo::IndexList& ends,
                       const CXPagedArray<double>& sideAngles) {
    const int32_t pointCount = points.GetCount(), endCount = ends.GetCount();
    table.AllocPolygonMemo(i, pointCount, endCount, 0);
    hostkit::HostHandle* coords = table.GetPolygonMemo(i);
    if (!coords || !*coords || !table.GetEndsMemo(i))
        return false;
    for (int32_t k = 0; k < pointCount; ++k)
        SetMemoCoord(*coords, k, points.At(k).x, points.At(k).y);
    for (int32_t k = 0; k < endCount; ++k)
        table.SetEnd(i, k, ends.At(k));
    const int32_t n = sideAngles.GetCount();
    if (n > 0) {
        if (!table.AllocEdgeAngles(i, n + 2))
            return false;
        hostkit::HostHandle* sides = table.GetEdgeAngles(i);
        if (!sides || !*sides)
            return false;
        SetEdgeAngleItem(*sides, 0, kSideKindPlain, 0.0);
        for (int32_t k = 1; k <= n; ++k)
            SetEdgeAngleItem(*sides, k, kSideKindAngled, kPi - sideAngles.At(k - 1));
        SetEdgeAngleItem(*sides, n + 1, kSideKindAngled, kPi - sideAngles.At(0));
    }
    table.SetPolygonCounts(i, pointCount - 1, endCount - 1, 0);
    return true;
}

// The host roof of a recognised plate; false when the record is no roof or the polygon could not be written.
bool RoofFromPlate(ElemTable& table, RecordIndex i, const geo::PointList& points, const geo::IndexList& ends,
                   const CXPagedArray<double>& sideAngles, const geo::LocalPlace& plate, double thickness) {
    if (!WritePlatePolygon(table, i, points, ends, sideAngles))
        return false;
    double slope = geo::Angle(geo::kZAxis, plate.axis);
    if (geo::Cross(plate.axis, plate.refDirection).z < 0)
        slope = -slope;
    const Vec3 start = plate.location;
    Vec3 end = start + plate.refDirection;
    FindPivotEdgeEnd(points, plate, start, end);
    double cosine = std::cos(slope);
    if (cosine < kMinSlopeCosine)
        cosine = 1.0;
    ElemRecord* r = table.PrepareRoof(i);
    if (!r)
        return false;
    // The description holds the level of the lower face at the pivot line over the project's zero and the
    // thickness across the plane; the host record takes them relative to the story and upright.
    RoofDesc& d = r->desc.roof;
    d.level = start.z - thickness / cosine;
    d.thickness = thickness;
    d.slope = slope;
    d.pivotBegin[0] = start.x;
    d.pivotBegin[1] = start.y;
    d.pivotEnd[0] = end.x;
    d.pivotEnd[1] = end.y;
    d.roofKind = kRoofKindPolygonal;
    return table.PrepareRoofLevel(i);
}

// The object with a generated brep part of a body that is no plate.
bool ObjectFromBrep(ElemTable& table, RecordIndex i, geo::CXBrep& brep, const geo::LocalTran& slabTransform,
                    const libparts::IfcRootTypeParams* rootParams, const geo::CXProduct& product) {
    table.SetTypeId(i, kElemObject);
    if (!table.SetElemType(i, kElemObject, true))
        return false;
    geo::LibPartRequest request;
    request.table = &table;
    request.index = i;
    if (!LibPartKindOfElemType(kElemObject, &request.kind))
        return false;
    Vec3 x = slabTransform.TransformVector(geo::kXAxis);
    if (geo::Length(geo::Cross(x, geo::kZAxis)) < kSlabTolerance)
        x = slabTransform.TransformVector(geo::kYAxis);
    x.z = 0;
    const geo::LocalTran system = geo::TranFromPlacement(slabTransform.origin, geo::kZAxis, geo::Normalized(x));
    brep.TransformBack(system);
    const geo::RootTypeParamsRef rootRef = SlabRootTypeRef(rootParams);
    request.typeName = kRoofSlabPartType;
    request.code = kRoofSlabPartCode;
    request.rootType = rootParams ? &rootRef : nullptr;
    Vec3 size{1, 1, 1};
    if (!geo::GetLibPartMakers().MakeBrepLibPart(brep, request, size))
        return false;
    // The part's body is a unit box: the transform parameters stretch it to the brep's size, as for any object
    // of a brep (the sizes alone leave it a unit box).
    const Vec3 unit{1, 1, 1};
    geo::SetObjectSizeParams(table, i, &unit);
    geo::SetTransformParams(table, i, geo::LocalTran(), geo::kOrigin, geo::kXAxis, geo::kYAxis, geo::kZAxis, size);
    return product.PlaceInHost(table, i, false);
}

} // namespace

bool FindPivotEdgeEnd(const geo::PointList& points, const geo::LocalPlace& plate, const Vec3& start, Vec3& end) {
    const int32_t count = points.GetCount();
    if (count == 0)
        return false;
    const Vec3 reference = geo::Normalized(plate.refDirection);
    for (int32_t step = 0; step < count + 2; ++step) {
        const Vec3& here = points.At(step % count);
        if (!geo::IsNear(here, start, kPivotTolerance))
            continue;
        const Vec3& next = points.At((step + 1) % count);
        if (geo::Length(next - start) > 0 && geo::IsNear(geo::Normalized(next - start), reference, kPivotTolerance)) {
            end = next;
            return true;
        }
    }
    return false;
}

bool MakeRoofFromBrep(RecordIndex record, ElemTable& table, const geo::LocalTran& slabTransform,
                      const IfcRepresentation_Hnd& body, const libparts::IfcRootTypeParams* rootParams,
                      const geo::CXProduct& product) {
    if (!table.Contains(record))
        return false;
    geo::CXBrep brep;
    if (!ReadRoofBrep(body, brep))
        return false;
    brep.TransformBy(slabTransform);
    table.SetTypeId(record, kElemRoof);
    if (!table.SetElemType(record, kElemRoof, true))
        return false;
    const int16_t layer = table.GetLayer(record);

    geo::PointList points;
    geo::IndexList ends;
    CXPagedArray<double> sideAngles;
    geo::LocalPlace plate;
    double thickness = 0;
    bool answer = false;
    if (brep.CollectLoopPoints(points, ends, sideAngles, plate, thickness) && IsPlate(brep, points, ends) &&
        PlateHoldsVolume(brep, points, ends, thickness))
        answer = points.GetCount() - 1 > 3 &&
                 RoofFromPlate(table, record, points, ends, sideAngles, plate, thickness);
    else
        answer = ObjectFromBrep(table, record, brep, slabTransform, rootParams, product);
    // Whatever became of the record, it keeps the layer it had as a roof.
    table.SetLayer(record, layer);
    return answer;
}

} // namespace elements
