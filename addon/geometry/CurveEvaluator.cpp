// CurveEvaluator: construction, copying, equality, extent, transforms and the script polygon of a contour.
#include "geometry/CurveEvaluator.h"

#include "geometry/Intersections.h"

#include <cmath>

namespace geo {

// Holds a planar contour as points plus arc records that bend single segments, and edits,
// compares, measures, moves and exports it. Points and arcs enter through AddPoint and AddArc,
// which the curve kind can block. The moving methods change the points in place and negate the arc
// sweeps where the turning sense seen from +z reverses. GetExtent looks arcs up with FindArc,
// while ToScriptPolygon walks them with a cursor and so relies on the records' ascending order of
// From.
CurveEvaluator::CurveEvaluator(int32_t curveKind, double scale)
    : Closed(curveKind == kCurveClosed), Scale(scale), CurveKind(curveKind) {}

CurveEvaluator& CurveEvaluator::operator=(const CurveEvaluator& other) {
    if (this == &other)
        return *this;
    Closed = other.Closed;
    FlagA = other.FlagA;
    FlagB = other.FlagB;
    Scale = other.Scale;
    Segments = other.Segments;
    CurveKind = other.CurveKind;
    Points = other.Points;
    Arcs = other.Arcs;
    for (int32_t k = 0; k < kProfileParamCount; ++k)
        Params[k] = other.Params[k];
    ProfileKind = other.ProfileKind;
    Centre = other.Centre;
    RefDirection = other.RefDirection;
    return *this;
}

// Points are silently ignored unless the kind is open or polygon, so a default-constructed
// contour, whose kind is unset, stays empty until CurveKind changes.
void CurveEvaluator::AddPoint(const Vec3& p) {
    if (CurveKind == kCurveOpen || CurveKind == kCurvePolygon)
        Points.Push(p);
}

void CurveEvaluator::AddArc(const CurveArc& arc) {
    if (CurveKind == kCurveOpen || CurveKind == kCurvePolygon)
        Arcs.Push(arc);
}

void CurveEvaluator::ClearPoints() {
    Points.Clear();
    Arcs.Clear();
}

// Compares points and arcs alone; kind, scale and profile data play no part. Points are matched
// index by index, so the same outline started at another vertex counts as different.
bool CurveEvaluator::IsEqual(const CurveEvaluator& other) const {
    if (Points.GetCount() != other.Points.GetCount() || Arcs.GetCount() != other.Arcs.GetCount())
        return false;
    for (int32_t i = 0; i < Points.GetCount(); ++i)
        if (geo::IsDifferent(Points.At(i), other.Points.At(i)))
            return false;
    for (int32_t j = 0; j < Arcs.GetCount(); ++j) {
        const CurveArc &a = Arcs.At(j), &b = other.Arcs.At(j);
        if (a.From != b.From || a.To != b.To || std::fabs(a.Angle - b.Angle) > kGeomEps)
            return false;
    }
    return true;
}

const CurveArc* CurveEvaluator::FindArc(int32_t i) const {
    for (int32_t j = 0; j < Arcs.GetCount(); ++j) {
        const CurveArc& a = Arcs.At(j);
        if ((a.From == i && a.To == i + 1) || (a.From == i + 1 && a.To == i))
            return &a;
    }
    return nullptr;
}

bool CurveEvaluator::GetExtent(Vec3* minimum, Vec3* size) const {
    int32_t n = Points.GetCount();
    if (!minimum || !size || n == 0)
        return false;
    Vec3 lo = Points.At(0), hi = lo;
    for (int32_t i = 0; i + 1 < n; ++i) {
        Vec3 s = Points.At(i), e = Points.At(i + 1);
        MinMax(s, lo, hi);
        MinMax(e, lo, hi);
        const CurveArc* arc = FindArc(i);
        if (!arc || arc->Angle == 0)
            continue;
        double angle = arc->Angle;
        Vec3 from = arc->From == i ? s : e, to = arc->From == i ? e : s;
        // A negative sweep is the same arc as the positive sweep run from its other end, so
        // swapping the ends leaves the code below with counter-clockwise arcs alone.
        if (angle < 0) {
            angle = -angle;
            Vec3 t = from;
            from = to;
            to = t;
        }
        Vec3 c;
        ArcCenterFromChord(from, to, angle, c);
        double r = DistanceXY(from, c);
        Vec3 startDir{from.x - c.x, from.y - c.y, 0};
        // An arc can reach past its end points only where it crosses an axis direction from its
        // centre. For a half circle from (1,0) to (-1,0), +y lies at pi/2, inside the sweep of pi,
        // so (0,1) widens the box; -y lies outside the sweep and is skipped.
        const Vec3 axisDirs[4] = {{r, 0, 0}, {0, r, 0}, {-r, 0, 0}, {0, -r, 0}};
        for (const Vec3& d : axisDirs) {
            double a = AngleAround(startDir, d, kZAxis);
            if (a > 0 && a < angle)
                MinMax(Vec3{c.x + d.x, c.y + d.y, c.z}, lo, hi);
        }
    }
    *minimum = lo;
    *size = hi - lo;
    return true;
}

void CurveEvaluator::Transform(const LocalTran& tran) {
    for (int32_t i = 0; i < Points.GetCount(); ++i)
        Points.At(i) = tran.TransformPoint(Points.At(i));
    // A transform that turns the z axis downwards reverses the turning sense seen from +z, so the
    // sweeps must change sign with it.
    if (tran.TransformVector(kZAxis).z < -kGeomEps)
        for (int32_t j = 0; j < Arcs.GetCount(); ++j)
            Arcs.At(j).Angle = -Arcs.At(j).Angle;
}

void CurveEvaluator::InverseTransform(const LocalTran& tran) {
    LocalTran t = tran;
    for (int32_t i = 0; i < Points.GetCount(); ++i) {
        Vec3 p;
        t.InverseTransformPoint(Points.At(i), &p);
        Points.At(i) = p;
    }
    // A rotation and its inverse give the z axis the same z component, so testing the forward
    // transform is enough.
    if (tran.TransformVector(kZAxis).z < -kGeomEps)
        for (int32_t j = 0; j < Arcs.GetCount(); ++j)
            Arcs.At(j).Angle = -Arcs.At(j).Angle;
}

void CurveEvaluator::Mirror(const Plane& plane) {
    for (int32_t i = 0; i < Points.GetCount(); ++i)
        Points.At(i) = plane.MirrorPoint(Points.At(i));
    for (int32_t j = 0; j < Arcs.GetCount(); ++j)
        Arcs.At(j).Angle = -Arcs.At(j).Angle;
}

void CurveEvaluator::SetElevation(double z) {
    for (int32_t i = 0; i < Points.GetCount(); ++i)
        Points.At(i).z = z;
}

bool CurveEvaluator::ScaleY(double factor) {
    for (int32_t i = 0; i < Points.GetCount(); ++i)
        Points.At(i).y *= factor;
    return true;
}

// Appends to out without clearing it: the start point, then one entry for a straight segment or
// two for an arc, with z carrying the status code. Fewer than two points return false and leave
// out untouched.
bool CurveEvaluator::ToScriptPolygon(CXPagedArray<Vec3>& out) const {
    int32_t n = Points.GetCount();
    if (n < 2)
        return false;
    out.Push(Vec3{Points.At(0).x, Points.At(0).y, 0});
    int32_t cursor = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const CurveArc* arc = nullptr;
        // The cursor never moves back, so the records are walked once for the whole contour. One
        // that starts beyond segment i is left for a later segment.
        while (cursor < Arcs.GetCount()) {
            const CurveArc& a = Arcs.At(cursor);
            if (a.From > i)
                break;
            ++cursor;
            if (a.From == i && a.To == i + 1) {
                arc = &a;
                break;
            }
        }
        const Vec3& e = Points.At(i + 1);
        if (arc) {
            Vec3 c;
            ArcCenterFromChord(Points.At(i), e, arc->Angle, c);
            // The arc's end point is not written, since the previous point, centre and sweep fix
            // it. A sweep of pi/2 goes out as 90.
            out.Push(Vec3{c.x, c.y, double(kScriptCentreStatus)});
            out.Push(Vec3{0, arc->Angle * 180.0 / kPi, double(kScriptArcStatus)});
        } else {
            out.Push(Vec3{e.x, e.y, 0});
        }
    }
    return true;
}

} // namespace geo
