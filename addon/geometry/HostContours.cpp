// Contours taken from host elements (the polygon of a slab, polygonal wall, roof or zone, the cross-section
// of a beam or column), and the polygon offset, orientation and bounding rectangle used before extruding.
#include "geometry/CurveEvaluator.h"

#include "geometry/PolygonMeasures.h"
#include "geometry/ProfileOutlines.h"
#include "geometry/VectorImage.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"

#include <cmath>
#include <vector>

using namespace hostkit;

namespace geo {

namespace {

// Contour `number` of the element's polygon memo: coordinates and arcs renumbered from 0. The memo comes from
// the stored project, so every list is bounded by its block's size before it is read.
bool AppendPolygonContour(CurveEvaluator& c, ElemTable& table, RecordIndex i, int32_t number) {
    const int32_t type = table.GetTypeId(i);
    table.LoadMemo(i);
    int32_t points = 0, contours = 0, arcs = 0;
    bool counted = type == kElemSlab   ? table.GetSlabPolygon(i, &points, &contours, &arcs)
                   : type == kElemWall ? table.GetWallPolygon(i, &points, &contours, &arcs)
                   : type == kElemRoof ? table.GetRoofPolygon(i, &points, &contours, &arcs)
                                       : table.GetZonePolygon(i, &points, &contours, &arcs);
    HostHandle* coordMemo = table.GetPolygonMemo(i);
    HostHandle endMemo = table.GetEndsMemo(i);
    HostHandle* arcMemo = table.GetArcsMemo(i);
    // The host leaves the arc list out of a polygon without arcs.
    const bool arcListPresent = arcMemo && *arcMemo;
    if (!counted || !coordMemo || !*coordMemo || !endMemo || (arcs > 0 && !arcListPresent))
        return false;
    const int32_t coordCount = MemHandle::GetSize(*coordMemo) / int32_t(sizeof(HostCoord));
    const int32_t endCount = MemHandle::GetSize(endMemo) / int32_t(sizeof(int32_t));
    const int32_t arcCount = arcListPresent ? MemHandle::GetSize(*arcMemo) / int32_t(sizeof(HostPolyArc)) : 0;
    if (number < 1 || number > contours || number >= endCount)
        return false;
    const auto* coords = reinterpret_cast<const HostCoord*>(**coordMemo);
    const auto* ends = reinterpret_cast<const int32_t*>(*endMemo);
    const auto* arcList = arcListPresent ? reinterpret_cast<const HostPolyArc*>(**arcMemo) : nullptr;
    const int32_t f = ends[number - 1], e = ends[number];
    if (f < 0 || e >= coordCount || f >= e)
        return false;
    for (int32_t k = f + 1; k <= e; ++k)
        c.AddPoint(Vec3{coords[k].x, coords[k].y, 0});
    for (int32_t k = 0; k < arcs && k < arcCount; ++k) {
        const HostPolyArc& a = arcList[k];
        if (a.begin >= f + 1 && a.begin <= e)
            c.AddArc(CurveArc{a.begin - f - 1, a.end - f - 1, a.angle});
    }
    return true;
}

bool AppendBeamSection(CurveEvaluator& c, ElemTable& table, RecordIndex i) {
    ElemRecord* r = table.PrepareBeam(i);
    if (!r)
        return false;
    // The section lies in the plane across the beam: its x runs up (the beam's height, hanging below the
    // reference level), its y across (the beam's width, shifted by the offset).
    const double w = r->desc.beam.height, h = r->desc.beam.width, o = r->desc.beam.verticalOffset;
    // The drawing of a custom section comes with the element's memo.
    table.LoadMemo(i);
    HostHandle custom = table.GetExtraHandle(i);
    if (custom) {
        // The custom section is drawn looking along the beam: mirrored, and its x runs across the beam.
        if (!ContourFromVectorImagePolygon(c, custom, 0))
            return false;
        c.Mirror(Plane(kXAxis, kOrigin));
        c.InverseTransform(TranFromPlacement(kOrigin, kZAxis, kYAxis));
        return true;
    }
    MakeRectangle(c, w, h);
    c.Transform(TranFromPlacement(Vec3{-w / 2, -o, 0}, kZAxis, kXAxis));
    return true;
}

bool AppendColumnSection(CurveEvaluator& c, ElemTable& table, RecordIndex i) {
    ElemRecord* r = table.PrepareColumn(i);
    if (!r)
        return false;
    const ColumnDesc& d = r->desc.column;
    table.LoadMemo(i);
    HostHandle custom = table.GetExtraHandle(i);
    if (custom) {
        // The custom section is drawn in the column's own system, which the extrusion's object system already
        // turns by the column's angle.
        return ContourFromVectorImagePolygon(c, custom, 0);
    }
    // x runs along the column's angle (its width), y across it (its depth).
    if (d.value[0] == 1)
        MakeCircle(c, d.depth);
    else
        MakeRectangle(c, d.width, d.depth);
    return true;
}

} // namespace

bool CurveEvaluator::FromHostElement(ElemTable& table, RecordIndex i, int32_t number) {
    if (!table.Contains(i))
        return false;
    switch (table.GetTypeId(i)) {
    case kElemSlab:
    case kElemWall:
    case kElemRoof:
    case kElemZone:
        return AppendPolygonContour(*this, table, i, number);
    case kElemBeam:
        return number <= 1 && AppendBeamSection(*this, table, i);
    case kElemColumn:
        return number <= 1 && AppendColumnSection(*this, table, i);
    default:
        return false;
    }
}

bool CurveEvaluator::OffsetPolygon(double d) {
    const int32_t count = Points.GetCount();
    if (count <= 2 || HasArcs())
        return false;
    Vec3 n;
    double area = 0;
    PolygonNormalAndArea(Points, &n, &area);
    const bool closed = Distance(Points.At(0), Points.At(count - 1)) < kGeomEps;
    const int32_t m = closed ? count - 1 : count; // distinct vertices
    if (m < 2)
        return false;
    std::vector<Vec3> moved;
    moved.reserve(size_t(count));
    for (int32_t k = 0; k < m; ++k) {
        const Vec3 p = Points.At((k + m - 1) % m), c = Points.At(k), q = Points.At((k + 1) % m);
        if (Distance(p, c) < kGeomEps || Distance(c, q) < kGeomEps || Distance(p, q) < kGeomEps)
            return false;
        const Vec3 u = Normalized(c - p), v = Normalized(q - c);
        const Vec3 a = Cross(u, n), b = Cross(v, n);
        const double half = Angle(a, b) / 2;
        Vec3 point = c + a * d;
        // The corner moves along the incoming edge so that both offset edges keep their distance.
        if (std::fabs(std::cos(half)) > kGeomEps) {
            const double shift = d * std::tan(half);
            point = Cross(u, v).z * n.z > 0 ? point + u * shift : point - u * shift;
        }
        moved.push_back(point);
    }
    if (closed)
        moved.push_back(moved.front());
    Points.Clear();
    for (const Vec3& p : moved)
        Points.Push(p);
    return true;
}

bool CurveEvaluator::OrientTo(const Vec3& t) {
    const int32_t count = Points.GetCount();
    if (count <= 2)
        return false;
    Vec3 n;
    double area = 0;
    PolygonNormalAndArea(Points, &n, &area);
    const double along = Dot(t, n);
    if (std::fabs(along) < kGeomEps)
        return false;
    if (along > 0)
        return true;
    std::vector<Vec3> points;
    for (int32_t k = count - 1; k >= 0; --k)
        points.push_back(Points.At(k));
    std::vector<CurveArc> arcs;
    for (int32_t j = Arcs.GetCount() - 1; j >= 0; --j) {
        const CurveArc& a = Arcs.At(j);
        arcs.push_back(CurveArc{count - a.To - 1, count - a.From - 1, -a.Angle});
    }
    ClearPoints();
    for (const Vec3& p : points)
        Points.Push(p);
    for (const CurveArc& a : arcs)
        Arcs.Push(a);
    return true;
}

bool CurveEvaluator::FromPolygonList(const CXPagedArray<CurveEvaluator>& contours) {
    bool any = false;
    Vec3 lo, hi;
    for (int32_t k = 0; k < contours.GetCount(); ++k) {
        const CurveEvaluator& c = contours.At(k);
        for (int32_t j = 0; j < c.Points.GetCount(); ++j) {
            if (!any) {
                lo = hi = c.Points.At(j);
                any = true;
            }
            MinMax(c.Points.At(j), lo, hi);
        }
    }
    if (contours.GetCount() == 0)
        return false;
    const Vec3 corners[] = {lo, Vec3{lo.x, hi.y, 0}, hi, Vec3{hi.x, lo.y, 0}};
    for (const Vec3& p : corners)
        AddPoint(p);
    AddPoint(corners[0]);
    bool allVertices = any;
    for (const Vec3& corner : corners) {
        bool found = false;
        for (int32_t k = 0; k < contours.GetCount() && !found; ++k) {
            const CurveEvaluator& c = contours.At(k);
            for (int32_t j = 0; j < c.Points.GetCount() && !found; ++j)
                found = Distance(c.Points.At(j), corner) < kGeomEps;
        }
        allVertices = allVertices && found;
    }
    return allVertices;
}

} // namespace geo
