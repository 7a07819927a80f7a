// Extrusions from host elements: the contours, extrusion frame, cut planes and solid element operations of a
// column, beam, slab, roof or zone; the pieces of a wall; and the thin extrusion of a clipping opening.
#include "geometry/CXExtruded.h"

#include "geometry/SolidOperation.h"
#include "shell/ElemTable.h"

#include <cmath>

using namespace hostkit;

namespace geo {

namespace {

constexpr double kOpeningThickness = 0.1; // depth of the extrusion of a clipping opening
constexpr double kOpeningMargin = 0.05;   // how far its outline is grown beyond the boundary

} // namespace

bool ReadElementCutPlanes(ElemTable& table, RecordIndex i, CXCutParams* cuts, const CurveEvaluator* contour) {
    if (!cuts)
        return false;
    table.LoadMemo(i);
    const int32_t n = table.GetMemoItemCount(i);
    if (n <= 0 || cuts->SetSize(n) != n)
        return true;
    const bool beam = table.GetTypeId(i) == kElemBeam;
    ElemRecord* beamRecord = beam ? table.PrepareBeam(i) : nullptr;
    for (int32_t k = 0; k < n; ++k) {
        double values[8] = {};
        CXPagedArray<Vec3> polygon;
        if (!table.GetPolygonPoints(i, k, values, &polygon))
            continue;
        CutParams cut;
        cut.normal = Vec3{values[0], values[1], values[2]};
        cut.distance = values[3];
        cut.lowerBound = values[4];
        cut.upperBound = values[5];
        cut.stripX = values[6];
        cut.stripY = values[7];
        for (int32_t j = 0; j < polygon.GetCount(); ++j)
            cut.boundary.AddPoint(polygon.At(j));
        bool limited = false;
        if (beamRecord) {
            const BeamDesc& d = beamRecord->desc.beam;
            limited = cut.Restrict(d.height, d.width, d.verticalOffset);
        } else if (contour && contour->Points.GetCount() > 0) {
            limited = BuildCutBoundaryOverCurve(*contour, &cut);
        }
        if (!limited) {
            cut.lowerBound = cut.upperBound = 0;
            cut.stripX = cut.stripY = 0;
        }
        cuts->Add(cut);
    }
    return true;
}

bool CXExtruded::FromGenericObject(ElemTable& table, RecordIndex i) {
    guidText = table.GuidText(i);
    return false;
}

bool CXExtruded::FromElement(ElemTable& table, RecordIndex i, SolidOperationCollector* collector) {
    if (!table.Contains(i))
        return SetStatusFlag(false);
    const int32_t type = table.GetTypeId(i);
    guidText = table.GuidText(i);
    if (type == kElemObject && table.CheckObjectSubtype(i, kGenericObjectSubtype))
        return FromGenericObject(table, i);
    if (!outer.FromHostElement(table, i, 1))
        return SetStatusFlag(false);
    for (int32_t number = 2;; ++number) {
        CurveEvaluator hole(kCurveOpen, CXAnyHandle::lengthFactor);
        if (!hole.FromHostElement(table, i, number))
            break;
        holes.AddContour(hole);
    }

    direction = kZAxis;
    ExtrusionFrame frame;
    if (!table.GetExtrusionFrame(i, &frame))
        return SetStatusFlag(false);
    const Vec3 start = frame.origin, end = frame.second;
    origin = kOrigin;
    axis = frame.planeNormal;
    refDirection = frame.planeXAxis;
    direction = frame.direction;
    depth = frame.height;
    startOffset = frame.offset;
    fillIndex = frame.fill;
    objectTran = TranFromPlacement(start, kZAxis, Normalized(end - start));

    if (type == kElemRoof) {
        InverseTransformContours(objectTran);
        outer.SetElevation(0);
        for (int32_t k = 0; k < holes.GetCount(); ++k)
            holes.GetContour(k).SetElevation(0);
        // The plan polygon is stretched onto the sloped roof plane.
        const double c = std::cos(Angle(axis, kZAxis));
        if (Length(Cross(axis, kZAxis)) > kGeomEps && std::fabs(c) > kGeomEps) {
            outer.ScaleY(1.0 / c);
            for (int32_t k = 0; k < holes.GetCount(); ++k)
                holes.GetContour(k).ScaleY(1.0 / c);
        }
        LocalTran roofTran;
        objectTran.Multiply(roofTran, TranFromPlacement(kOrigin, axis, refDirection));
        objectTran = TranFromPlacement(start, roofTran.TransformVector(kZAxis), roofTran.TransformVector(kXAxis));
        axis = kZAxis;
        refDirection = kXAxis;
        // One extrusion vector per contour: the outer one gives the direction, the others the hole vectors.
        // A roof cut straight through answers the same vector for every index, so the count of its
        // contours bounds the reading.
        int32_t contours = 0;
        table.GetRoofPolygon(i, nullptr, &contours, nullptr);
        for (int32_t k = 0; k < contours; ++k) {
            Vec3 v;
            if (!table.GetRoofExtrusion(i, k, &v)) {
                if (k == 0)
                    return SetStatusFlag(false);
                break;
            }
            Vec3 d;
            if (!roofTran.InverseTransformVector(v, &d))
                return SetStatusFlag(false);
            if (d.z <= 0) {
                d = -d;
                v = -v;
            }
            if (k == 0)
                direction = d;
            else
                holeVectors.AddVector(v);
        }
        const double cosine = std::cos(Angle(direction, kZAxis));
        if (holeVectors.GetCount() != holes.GetCount() || cosine <= kMinArcSweep)
            return SetStatusFlag(false);
        depth = depth / cosine;
    }
    if (type == kElemSlab || type == kElemZone) {
        InverseTransformContours(objectTran);
        outer.SetElevation(0);
        for (int32_t k = 0; k < holes.GetCount(); ++k)
            holes.GetContour(k).SetElevation(0);
    }
    if (type == kElemColumn || type == kElemBeam || type == kElemZone)
        ReadElementCutPlanes(table, i, &cutPlanes, &outer);
    if (type == kElemBeam) {
        // The cut planes are kept in a system whose x axis is horizontal and across the beam.
        cutPlanes.TransformAll(objectTran);
        objectTran = TranFromPlacement(start, kZAxis, Normalized(Cross(Normalized(end - start), kZAxis)));
        cutPlanes.InverseTransformAll(objectTran);
    }
    const ElemRecord* record = table.GetRecord(i);
    const HostGuid* guid = table.GetGuid(i);
    if (record && guid) {
        CXSolidOperation operations(&record->elem, *guid);
        if (operations.ReadRecords() > 0)
            operations.ApplyToBrep(objectTran, GetStoryLevel(table.GetStoryIndex(i)), nullptr, &cutPlanes,
                                   collector);
    }
    return SetStatusFlag(true);
}

bool CXExtruded::FromWall(const LocalTran& objectSystem, const LocalTran& extrusionSystem,
                          const CurveEvaluator& contour, double height, const CXCutParams& cuts) {
    objectTran = objectSystem;
    outer = contour;
    depth = height;
    startOffset = 0;
    axis = extrusionSystem.TransformVector(kZAxis);
    refDirection = extrusionSystem.TransformVector(kXAxis);
    origin = extrusionSystem.origin;
    cutPlanes = cuts;
    return true;
}

bool CXExtruded::FromClippedOpening(const LocalTran& tran, const CurveEvaluator& boundary, const CutParams& plane,
                                    bool* below) {
    objectTran = tran;
    depth = kOpeningThickness;
    axis = direction = kZAxis;
    refDirection = kXAxis;
    origin = kOrigin;
    LocalTran m = tran;
    Vec3 q, p;
    if (!m.InverseTransformPoint(plane.normal * plane.distance, &q) || !m.InverseTransformVector(plane.normal, &p))
        return false;
    if (std::fabs(p.z) < kGeomEps)
        return false;
    const bool horizontal = std::fabs(std::fabs(p.z) - 1.0) <= kGeomEps;
    const Vec3 r = horizontal ? kXAxis : Normalized(Cross(kZAxis, p));
    if (below)
        *below = p.z < 0;
    // The boundary projected vertically onto the plane.
    for (int32_t k = 0; k < boundary.Points.GetCount(); ++k) {
        Vec3 d;
        if (!m.InverseTransformPoint(boundary.Points.At(k), &d))
            return false;
        d.z = horizontal ? q.z : q.z + ((q.y - d.y) * p.y + (q.x - d.x) * p.x) / p.z;
        outer.AddPoint(d);
    }
    if (outer.Points.GetCount() == 0)
        return false;
    const LocalTran place = TranFromPlacement(outer.Points.At(0), p, r);
    outer.InverseTransform(place);
    outer.OffsetPolygon(kOpeningMargin);
    // The library-part makers read the profile in the extrusion's own plane and the extrusion's system in the
    // object system; without them no opening body could be made of the region.
    profileShape = outer;
    profileTran = outer.GetPlacement();
    extrusionTran = place;
    outer.Transform(place);
    outer.Transform(tran);
    LocalTran placeCopy = place;
    Vec3 sweep;
    if (placeCopy.InverseTransformVector(kZAxis, &sweep))
        direction = sweep;
    origin = outer.Points.At(0);
    axis = place.TransformVector(kZAxis);
    refDirection = place.TransformVector(kXAxis);
    return SetStatusFlag(true);
}

} // namespace geo
