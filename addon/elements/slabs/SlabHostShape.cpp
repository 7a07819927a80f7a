#include "elements/slabs/SlabHostShape.h"

#include "elements/slabs/SlabConstants.h"
#include "geometry/CXExtruded.h"
#include "geometry/GeoConstants.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/RoofEdgeAngles.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace elements {

namespace {

using namespace slabs;

// The fit of an extrusion's frame: the unit normal of its profile plane and its sweep (direction times depth),
// both in host coordinates.
struct SweepFrame {
    Vec3 normal;
    Vec3 sweep;
};

bool ReadFrame(const geo::CXExtruded& e, SweepFrame& frame) {
    if (!e.GetStatusFlag() || e.components.GetCount() > 0 || e.cutPlanes.HasCuts() || e.outer.Points.GetCount() < 3 ||
        e.holes.GetCount() != e.holeVectors.GetCount() || !(e.depth > kSlabTolerance))
        return false;
    const geo::LocalTran solid = e.GetSolidTran();
    frame.normal = geo::Normalized(solid.TransformVector(geo::kZAxis));
    frame.sweep = geo::Normalized(solid.TransformVector(e.direction)) * e.depth;
    return true;
}

// A contour of two distinct points whose closed run has area: one of its segments is a true arc.
bool EnclosesByArcs(const geo::CurveEvaluator& c) {
    for (int32_t k = 0; k < c.Arcs.GetCount(); ++k)
        if (std::fabs(c.Arcs.At(k).Angle) > geo::kMinArcSweep)
            return true;
    return false;
}

bool IsUp(const Vec3& v) { return geo::IsNear(geo::Normalized(v), geo::kZAxis, kSlabTolerance); }

// The outer contour and the holes, each moved by shift.
std::vector<geo::CurveEvaluator> ShiftedContours(const geo::CXExtruded& e, const Vec3& shift) {
    std::vector<geo::CurveEvaluator> contours;
    contours.push_back(e.outer);
    for (int32_t k = 0; k < e.holes.GetCount(); ++k)
        contours.push_back(e.holes.GetContour(k));
    for (geo::CurveEvaluator& c : contours)
        for (int32_t k = 0; k < c.Points.GetCount(); ++k)
            c.Points.Get(k) = c.Points.At(k) + shift;
    return contours;
}

bool ApplyToSlab(const geo::CXExtruded& e, ElemTable& table, RecordIndex i) {
    SweepFrame frame;
    if (!ReadFrame(e, frame) || !IsUp(frame.normal) || !(IsUp(frame.sweep) || IsUp(frame.sweep * -1.0)))
        return false;
    // The profile lies in the bottom face of a slab swept upwards, in the top face of one swept downwards.
    const double profileLevel = e.outer.Points.At(0).z;
    const double thickness = std::fabs(frame.sweep.z);
    const double top = frame.sweep.z > 0 ? profileLevel + thickness : profileLevel;
    if (!WriteHostPolygon(table, i, ShiftedContours(e, Vec3(0, 0, 0))))
        return false;
    ElemRecord* r = table.PrepareSlab(i);
    if (!r)
        return false;
    r->desc.slab.level = top;
    r->desc.slab.thickness = thickness;
    return table.ApplySlabPlacement(i);
}

bool ApplyToRoof(const geo::CXExtruded& e, ElemTable& table, RecordIndex i) {
    SweepFrame frame;
    if (!ReadFrame(e, frame))
        return false;
    Vec3 normal = frame.normal;
    if (normal.z < 0)
        normal = normal * -1.0;
    // A host roof's plane rises below the vertical; each contour is swept across it or straight up.
    if (normal.z < kMinRoofNormalZ)
        return false;
    std::vector<geo::RoofSweep> sweeps(size_t(1 + e.holes.GetCount()));
    if (!geo::ClassifyRoofSweep(frame.sweep, normal, sweeps[0]))
        return false;
    for (int32_t k = 0; k < e.holes.GetCount(); ++k)
        if (!geo::ClassifyRoofSweep(e.holeVectors.GetVector(k), normal, sweeps[size_t(k) + 1]))
            return false;
    bool plain = true;
    for (geo::RoofSweep s : sweeps)
        plain = plain && s == geo::RoofSweep::Perpendicular;
    const double across = geo::Dot(frame.sweep, normal);
    if (std::fabs(across) <= kSlabTolerance)
        return false;
    const Vec3 shift = across < 0 ? frame.sweep : Vec3(0, 0, 0); // onto the lower face
    const double thickness = std::fabs(across);
    const double slope = geo::Angle(geo::kZAxis, normal);
    const bool flat = slope <= kSlabTolerance;
    std::vector<geo::CurveEvaluator> contours = ShiftedContours(e, shift);
    if (!flat)
        for (const geo::CurveEvaluator& c : contours)
            if (c.HasArcs())
                return false;

    // The pivot runs along the horizontal of the plane, with the plane rising on its left.
    Vec3 along;
    if (flat) {
        along = e.GetSolidTran().TransformVector(geo::kXAxis);
        along.z = 0;
        along = geo::Length(along) > kSlabTolerance ? geo::Normalized(along) : geo::kXAxis;
    } else {
        const Vec3 rising = geo::Normalized(Vec3(-normal.x, -normal.y, 0));
        along = geo::Cross(rising, geo::kZAxis);
    }
    const geo::CurveEvaluator& outer = contours.front();
    Vec3 lowest = outer.Points.At(0);
    for (int32_t k = 1; k < outer.Points.GetCount(); ++k)
        if (outer.Points.At(k).z < lowest.z - kSlabTolerance)
            lowest = outer.Points.At(k);

    if (!WriteHostPolygon(table, i, contours))
        return false;
    ElemRecord* r = table.PrepareRoof(i);
    if (!r)
        return false;
    RoofDesc& d = r->desc.roof;
    d.level = lowest.z;
    d.thickness = thickness;
    d.slope = slope;
    d.pivotBegin[0] = lowest.x;
    d.pivotBegin[1] = lowest.y;
    d.pivotEnd[0] = lowest.x + along.x;
    d.pivotEnd[1] = lowest.y + along.y;
    // A plain roof sweeps every edge across its plane; any other keeps one kind per contour in its edge table.
    d.roofKind = plain ? kRoofKindPlain : kRoofKindPolygonal;
    if (!table.PrepareRoofLevel(i))
        return false;
    return plain || geo::WriteRoofEdgeAngles(table, i, sweeps);
}

} // namespace

bool ApplyExtrusionToElement(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex record) {
    if (!table.Contains(record))
        return false;
    switch (table.GetTypeId(record)) {
    case kElemSlab: return ApplyToSlab(extruded, table, record);
    case kElemRoof: return ApplyToRoof(extruded, table, record);
    default: return false;
    }
}

bool WriteHostPolygon(ElemTable& table, RecordIndex record, const std::vector<geo::CurveEvaluator>& contours) {
    if (contours.empty())
        return false;
    std::vector<Vec3> points{Vec3(0, 0, 0)};
    std::vector<int32_t> ends{0};
    std::vector<hostkit::HostPolyArc> arcs;
    for (const geo::CurveEvaluator& c : contours) {
        const int32_t count = c.Points.GetCount();
        if (count < 3)
            return false;
        const int32_t first = int32_t(points.size());
        for (int32_t k = 0; k < count; ++k)
            points.push_back(c.Points.At(k));
        if (geo::DistanceXY(c.Points.At(0), c.Points.At(count - 1)) > kSlabTolerance)
            points.push_back(c.Points.At(0));
        const int32_t last = int32_t(points.size()) - 1;
        // Three distinct corners and the closing point; or two, when an arc between them encloses an area (a
        // whole circle is read as two half arcs through opposite points).
        if (last - first < 3 && !(last - first == 2 && EnclosesByArcs(c)))
            return false;
        for (int32_t k = 0; k < c.Arcs.GetCount(); ++k) {
            const geo::CurveArc& a = c.Arcs.At(k);
            if (a.From < 0 || a.To < 0 || first + a.From > last || first + a.To > last)
                return false;
            arcs.push_back(hostkit::HostPolyArc{first + a.From, first + a.To, a.Angle});
        }
        ends.push_back(last);
    }
    const int32_t pointCount = int32_t(points.size()), contourCount = int32_t(ends.size()) - 1;
    const int32_t arcCount = int32_t(arcs.size());
    table.AllocPolygonMemo(record, pointCount, contourCount + 1, arcCount);
    hostkit::HostHandle* coords = table.GetPolygonMemo(record);
    hostkit::HostHandle* arcMemo = table.GetArcsMemo(record);
    if (!coords || !*coords || !table.GetEndsMemo(record) || (arcCount > 0 && (!arcMemo || !*arcMemo)))
        return false;
    for (int32_t k = 0; k < pointCount; ++k)
        SetMemoCoord(*coords, k, points[size_t(k)].x, points[size_t(k)].y);
    for (int32_t k = 0; k <= contourCount; ++k)
        table.SetEnd(record, k, ends[size_t(k)]);
    for (int32_t k = 0; k < arcCount; ++k)
        SetMemoArc(*arcMemo, k, arcs[size_t(k)].begin, arcs[size_t(k)].end, arcs[size_t(k)].angle);
    table.SetPolygonCounts(record, pointCount - 1, contourCount, arcCount);
    return true;
}

} // namespace elements
