// IFC curves into contours.
#include "geometry/ifc/CurveImport.h"

#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcCircle.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcEllipse.h"
#include "binding/generated/entities/IfcLine.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "geometry/ifc/HandleKinds.h"
#include "geometry/ifc/PlacementIfc.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace geo {

namespace {

// The composite curves being read, outermost first: a curve met again inside itself is a loop in the file.
std::vector<SdaiInstance>& CompositePath() {
    static std::vector<SdaiInstance> path;
    return path;
}

// What one end of a trimmed curve carries.
struct TrimEnd {
    bool hasPoint = false;
    bool hasParameter = false;
    Vec3 point;            // divided by the contour's scale
    double parameter = 0;  // as in the file
};

TrimEnd ReadTrim(const IfcTypedAggregate<IfcTrimmingSelect>& trims, double scale) {
    TrimEnd end;
    IfcTypedIterator<IfcTrimmingSelect> it(trims);
    for (int32_t k = 0; k < trims.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        const IfcTrimmingSelect member = it.Current();
        if (member.IsIfcCartesianPoint()) {
            Vec3 p;
            Vec3FromIfcCartesianPoint(p, member.AsIfcCartesianPoint());
            end.point = DivideBy(p, scale);
            end.hasPoint = true;
        } else if (member.IsRealValue()) {
            end.parameter = member.AsIfcParameterValue().GetReal();
            end.hasParameter = true;
        }
    }
    return end;
}

// The end's point: the trim point under the cartesian preference, and also whenever the end carries no
// parameter (a point-only end would otherwise collapse to parameter 0); else the point of its parameter.
template <class PointAt>
Vec3 EndPoint(const TrimEnd& end, bool cartesian, PointAt pointAt, double parameter) {
    if (end.hasPoint && (cartesian || !end.hasParameter))
        return end.point;
    return pointAt(parameter);
}

// Two trims of a closed curve that make it whole: their parameters lie a full turn apart. (Trims at one place
// leave nothing of the curve: a composite curve may hold such a piece between two others.)
bool SpansFullTurn(double t1, double t2) { return std::fabs(std::fabs(t2 - t1) - kTwoPi) < kFullCircleEps; }

LocalTran PositionTran(const IfcAxis2Placement& position, double scale) {
    Vec3 location, axis, refDirection;
    uint8_t is3D = 0;
    GetAxis2PlacementVectors(position, location, axis, refDirection, is3D);
    return TranFromPlacement(DivideBy(location, scale), axis, refDirection);
}

void ReadTrimmedLine(CurveEvaluator& contour, const IfcLine_Hnd& line, const TrimEnd& trim1, const TrimEnd& trim2,
                     bool cartesian, double scale, bool forward) {
    Vec3 base;
    Vec3FromIfcCartesianPoint(base, line.GetPnt());
    base = DivideBy(base, scale);
    Vec3 direction;
    double magnitude = 0;
    ReadIfcVector(line.GetDir(), direction, magnitude);
    direction = Normalized(direction);
    auto pointAt = [&](double t) { return base + direction * (t * magnitude); };
    const Vec3 first = EndPoint(trim1, cartesian, pointAt, trim1.parameter / scale);
    const Vec3 second = EndPoint(trim2, cartesian, pointAt, trim2.parameter / scale);
    const bool empty = contour.Points.GetCount() == 0;
    if (forward) {
        if (empty)
            contour.AddPoint(first);
        contour.AddPoint(second);
    } else {
        if (empty)
            contour.AddPoint(second);
        contour.AddPoint(first);
    }
}

// The parameter of a point on the conic of the given semi-axes, found in every quadrant; false when the point
// lies off the conic.
bool ParameterOfPoint(const LocalTran& position, const Vec3& point, double a, double b, double& parameter) {
    LocalTran tran = position;
    Vec3 q;
    if (!tran.InverseTransformPoint(point, &q))
        return false;
    double c = q.x / a, d = q.y / b;
    if (NearlyEqual(c, 1.0)) c = 1.0;
    if (NearlyEqual(c, -1.0)) c = -1.0;
    if (NearlyEqual(d, 1.0)) d = 1.0;
    if (NearlyEqual(d, -1.0)) d = -1.0;
    if (c < -1.0 || c > 1.0 || d < -1.0 || d > 1.0)
        return false;
    if (std::fabs(std::hypot(c, d) - 1.0) > kGeomEps)
        return false;
    parameter = SafeAtan2(d, c);
    return true;
}

void ReadTrimmedCircle(CurveEvaluator& contour, const IfcCircle_Hnd& circle, TrimEnd trim1, TrimEnd trim2,
                       bool cartesian, bool agree, double scale, bool forward) {
    const double r = circle.GetRadius().GetReal() / scale;
    const LocalTran position = PositionTran(circle.GetPosition(), scale);
    const Vec3 centre = position.origin;
    auto pointAt = [&](double t) { return position.TransformPoint(Vec3{r * std::cos(t), r * std::sin(t), 0}); };
    double t1 = trim1.parameter / CXAnyHandle::angleFactor;
    double t2 = trim2.parameter / CXAnyHandle::angleFactor;
    // A point-only end takes the angle of its point, so that the arc runs between its two trims.
    if (trim1.hasPoint && !trim1.hasParameter && r > kGeomEps)
        ParameterOfPoint(position, trim1.point, r, r, t1);
    if (trim2.hasPoint && !trim2.hasParameter && r > kGeomEps)
        ParameterOfPoint(position, trim2.point, r, r, t2);

    if (SpansFullTurn(t1, t2)) {
        // The whole circle from its first trim round to it again: the second trim names the same place, so
        // the half-way point is taken opposite the first end (under the cartesian preference both trim points
        // are that one place, and the arcs between them would collapse).
        const Vec3 first = EndPoint(trim1, cartesian, pointAt, t1);
        const Vec3 second = centre * 2.0 - first;
        AddArcSegment(contour, first, second, kPi, centre);
        AddArcSegment(contour, second, first, kPi, centre);
        return;
    }
    const Vec3 first = EndPoint(trim1, cartesian, pointAt, t1);
    const Vec3 second = EndPoint(trim2, cartesian, pointAt, t2);
    // The sense runs with the circle's parameter, counter-clockwise about its own axis; contour arcs are
    // signed as seen from above, so a circle whose axis points down runs the other way in plan.
    const bool facesDown = position.TransformVector(Vec3{0, 0, 1}).z < -kGeomEps;
    double angle = facesDown ? AngleAtVertex(centre, second, first) : AngleAtVertex(centre, first, second);
    if (!agree)
        angle -= kTwoPi;
    if (facesDown)
        angle = -angle;
    if (forward)
        AddArcSegment(contour, first, second, angle, centre);
    else
        AddArcSegment(contour, second, first, -angle, centre);
}

void ReadTrimmedEllipse(CurveEvaluator& contour, const IfcEllipse_Hnd& ellipse, const TrimEnd& trim1,
                        const TrimEnd& trim2, bool cartesian, bool agree, double scale, bool forward) {
    const double a = ellipse.GetSemiAxis1().GetReal() / scale;
    const double b = ellipse.GetSemiAxis2().GetReal() / scale;
    if (a < kGeomEps || b < kGeomEps)
        return;
    const LocalTran position = PositionTran(ellipse.GetPosition(), scale);
    auto pointAt = [&](double t) { return position.TransformPoint(Vec3{a * std::cos(t), b * std::sin(t), 0}); };
    auto parameterOf = [&](const TrimEnd& end, double& t) {
        if (end.hasParameter) {
            t = end.parameter / CXAnyHandle::angleFactor;
            return true;
        }
        if (end.hasPoint)
            return ParameterOfPoint(position, end.point, a, b, t);
        t = 0;
        return true;
    };
    double ts = 0, te = 0;
    if (!parameterOf(trim1, ts) || !parameterOf(trim2, te))
        return;
    const TrimEnd* startEnd = &trim1;
    if (!forward) {
        std::swap(ts, te);
        agree = !agree;
        startEnd = &trim2;
    }
    if (SpansFullTurn(ts, te)) {
        // The whole ellipse once round in its sense: moving one end by a turn, as below, would leave nothing of
        // it when its ends already lie a turn apart against its sense.
        te = agree ? ts + kTwoPi : ts - kTwoPi;
    } else {
        if (agree && te < ts)
            te += kTwoPi;
        if (!agree && ts < te)
            ts += kTwoPi;
    }
    if (contour.Points.GetCount() == 0)
        contour.AddPoint(EndPoint(*startEnd, cartesian, pointAt, ts));
    const double step = (te - ts) / kEllipseChords;
    for (int32_t k = 1; k <= kEllipseChords; ++k)
        contour.AddPoint(pointAt(ts + k * step));
}

} // namespace

void AddArcSegment(CurveEvaluator& contour, const Vec3& start, const Vec3& end, double angle, const Vec3& centre) {
    if (contour.CurveKind != kCurveOpen && contour.CurveKind != kCurvePolygon)
        return;
    if (contour.Points.GetCount() == 0)
        contour.AddPoint(start);
    if (std::fabs(std::fabs(angle) - kTwoPi) > 0.001) {
        contour.AddPoint(end);
        const int32_t last = contour.Points.GetCount() - 1;
        contour.AddArc(CurveArc{last - 1, last, angle});
        return;
    }
    contour.AddPoint(centre * 2.0 - start);
    int32_t last = contour.Points.GetCount() - 1;
    contour.AddArc(CurveArc{last - 1, last, kPi});
    contour.AddPoint(start);
    last = contour.Points.GetCount() - 1;
    contour.AddArc(CurveArc{last - 1, last, kPi});
}

void ReadBoundedCurve(CurveEvaluator& contour, const IfcAnyHandle& curve, int32_t depth, bool forward) {
    if (IsIfcPolyline(curve))
        contour.AppendIfcPolyline(AsIfcPolyline(curve), forward);
    else if (IsIfcCompositeCurve(curve))
        ReadCompositeCurve(contour, CurveReadRequest{curve, depth, forward});
    else if (IsIfcTrimmedCurve(curve))
        ReadCurveLimited(contour, AsIfcTrimmedCurve(curve), depth, forward);
}

void ReadCompositeCurve(CurveEvaluator& contour, const CurveReadRequest& request) {
    if (request.depth >= kMaxCurveDepth || !IsIfcCompositeCurve(request.curve))
        return;
    std::vector<SdaiInstance>& path = CompositePath();
    const SdaiInstance id = request.curve.GetInstanceId();
    if (std::find(path.begin(), path.end(), id) != path.end()) {
        gMessageLog.Append("Error:   A composite curve contains itself, InstNum:#")
            .AppendInt(request.curve.GetStepId())
            .Append("\n");
        return;
    }
    path.push_back(id);
    const IfcTypedAggregate<IfcCompositeCurveSegment_Hnd> segments = AsIfcCompositeCurve(request.curve).GetSegments();
    const int32_t n = segments.GetMemberCount();
    std::vector<IfcCompositeCurveSegment_Hnd> list;
    list.reserve(n > 0 ? static_cast<size_t>(n) : 0);
    IfcTypedIterator<IfcCompositeCurveSegment_Hnd> it(segments);
    for (int32_t k = 0; k < n && it.IsValid(); ++k, it.Next())
        list.push_back(it.Current());
    if (!request.forward)
        std::reverse(list.begin(), list.end());
    for (const IfcCompositeCurveSegment_Hnd& segment : list)
        ReadCompositeCurveSegment(contour, CurveReadRequest{segment, request.depth + 1, request.forward});
    path.pop_back();
}

void ReadCompositeCurveSegment(CurveEvaluator& contour, const CurveReadRequest& request) {
    if (!IsKindOfEntity(request.curve, LookupIfcCompositeCurveSegmentDefinitions))
        return;
    const auto segment =
        AsKindOf<IfcCompositeCurveSegment_Hnd>(request.curve, LookupIfcCompositeCurveSegmentDefinitions);
    const bool sameSense = segment.GetSameSense().GetCode() != kIfcFalse;
    const bool effective = sameSense == request.forward;
    const IfcCurve_Hnd parent = segment.GetParentCurve();
    if (IsIfcConic(parent) || IsIfcLine(parent))
        return;
    if (IsIfcPolyline(parent))
        contour.AppendIfcPolyline(AsIfcPolyline(parent), effective);
    else if (IsIfcCompositeCurve(parent))
        ReadCompositeCurve(contour, CurveReadRequest{parent, request.depth, effective});
    else if (IsIfcTrimmedCurve(parent))
        ReadCurveLimited(contour, AsIfcTrimmedCurve(parent), request.depth, effective);
    else if (IsIfcBoundedCurve(parent))
        ReadBoundedCurve(contour, parent, request.depth, effective);
}

void ReadCurveLimited(CurveEvaluator& contour, const IfcTrimmedCurve_Hnd& curve, int32_t depth, bool forward) {
    if (depth < kMaxCurveDepth)
        ReadTrimmedCurve(contour, curve, contour.Scale, forward);
}

void ReadTrimmedCurve(CurveEvaluator& contour, const IfcTrimmedCurve_Hnd& curve, double scale, bool forward) {
    const TrimEnd trim1 = ReadTrim(curve.GetTrim1(), scale);
    const TrimEnd trim2 = ReadTrim(curve.GetTrim2(), scale);
    const bool agree = curve.GetSenseAgreement().GetCode() == kIfcTrue;
    const IfcTrimmingPreference preference = curve.GetMasterRepresentation();
    const bool cartesian = preference.IsSet() && preference.GetValue() == IfcTrimmingPreference::CARTESIAN;
    const IfcCurve_Hnd basis = curve.GetBasisCurve();
    if (IsIfcLine(basis))
        ReadTrimmedLine(contour, AsIfcLine(basis), trim1, trim2, cartesian, scale, forward);
    else if (IsIfcCircle(basis))
        ReadTrimmedCircle(contour, AsIfcCircle(basis), trim1, trim2, cartesian, agree, scale, forward);
    else if (IsIfcEllipse(basis))
        ReadTrimmedEllipse(contour, AsIfcEllipse(basis), trim1, trim2, cartesian, agree, scale, forward);
}

} // namespace geo
