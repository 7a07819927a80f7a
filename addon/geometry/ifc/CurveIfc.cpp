// Contours written as IFC curves: polylines, composite curves of trimmed lines and circles sharing their
// points, and the polygonal boundary of a bounded half-space; and IFC polylines read into contours.
#include "geometry/CurveEvaluator.h"

#include "binding/IfcAttributeAccess.h"
#include "binding/IfcCoordinates.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcAxis2Placement2D.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCircle.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcCurve.h"
#include "binding/generated/entities/IfcLine.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcTrimmedCurve.h"
#include "binding/generated/entities/IfcVector.h"
#include "edm/EdmWrappers.h"
#include "geometry/Intersections.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "shell/CXIfcOptions.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace geo {

namespace {

// Converts contours between the evaluator's points and arcs and IFC curves. Writing multiplies
// points by Scale and gives a polyline when there are no arcs, otherwise a composite curve with
// one trimmed line or circle per pair of neighbouring points. Entities go through the exporter's
// shared items, whose keys list the values that tell one entity from another, so equal geometry is
// reused. Reading runs the other way, dividing polyline coordinates by Scale and appending them to
// the points already held.
constexpr double kTrimLineMagnitude = 1.0; // magnitude of the direction vector of a trimmed line

// The points of one curve: equal coordinates share one IfcCartesianPoint.
class PointPool {
public:
    // Keeps a reference to the exporter, so a pool must not outlive it; WriteIfcCurve makes one on
    // the stack for each curve.
    explicit PointPool(CXIfcExporter& exporter) : exporter_(exporter) {}
    IfcCartesianPoint_Hnd Get(const Vec3& scaled) {
        // The key compares exact doubles, without tolerance: points that differ in the last bit
        // get separate entries. A closing point that repeats the first one exactly gets the same
        // handle, which joins the ends of the curve.
        auto key = std::make_tuple(scaled.x, scaled.y, scaled.z);
        auto it = table_.find(key);
        if (it != table_.end())
            return it->second;
        IfcCartesianPoint_Hnd point = exporter_.CreateCartesianPoint2D(scaled.x, scaled.y);
        table_.emplace(key, point);
        return point;
    }

private:
    CXIfcExporter& exporter_;
    std::map<std::tuple<double, double, double>, IfcCartesianPoint_Hnd> table_;
};

} // namespace

// Writes the arc from start to end as a trimmed circle, with the sign of the angle giving the
// direction of travel. An angle below the tolerance has no usable centre and returns an invalid
// handle, which callers must test.
IfcTrimmedCurve_Hnd WriteIfcTrimmedCircle(CXIfcExporter& exporter, const Vec3& start, const Vec3& end, double angle,
                                          const IfcCartesianPoint_Hnd& startPoint,
                                          const IfcCartesianPoint_Hnd& endPoint) {
    if (std::fabs(angle) < kGeomEps)
        return IfcTrimmedCurve_Hnd();
    Vec3 centre;
    ArcCenterFromChord(start, end, angle, centre);
    const double radius = Distance(start, centre);
    const double f = GetUnitFactors().angle;
    const bool positive = angle > 0;
    // The circle's local X axis points at the end from which the arc runs counterclockwise: the
    // start for a positive angle, the end for a negative one. That end then lies at parameter 0
    // and neither parameter is negative.
    const Vec3 towards = Normalized((positive ? start : end) - centre);
    IfcAxis2Placement2D_Hnd position =
        exporter.CreateAxis2Placement2D(Vec3{centre.x, centre.y, 0}, Vec3{towards.x, towards.y, 0});
    exportctx::SharedItemKey circleKey("IfcCircle");
    // The position includes the X axis, so two arcs on the same circle share it only if their
    // parameter 0 also points the same way.
    circleKey.Add(position).Add(radius);
    IfcCircle_Hnd circle = exporter.SharedItem<IfcCircle_Hnd>(circleKey, [&] {
        return CreateIfcCircle(exporter.Factory(), IfcAxis2Placement(position), IfcPositiveLengthMeasure(radius));
    });
    // With a factor of 1, an angle of 1.5 runs from 0 to 1.5 with the sense true; an angle of -1.5
    // runs from 1.5 down to 0 with the sense false.
    const double parameter1 = positive ? 0.0 : std::fabs(angle) * f;
    const double parameter2 = positive ? angle * f : 0.0;
    exportctx::SharedItemKey key("IfcTrimmedCurve");
    // The key has to cover every value used in the creation below, the sense included; a value
    // left out would let different arcs collapse into one entity.
    key.Add(circle).Add(startPoint).Add(parameter1).Add(endPoint).Add(parameter2).Add(int64_t(positive));
    return exporter.SharedItem<IfcTrimmedCurve_Hnd>(key, [&] {
        IfcTypedAggregate<IfcTrimmingSelect> trim1, trim2;
        // Each end is given both as a point and as a parameter, with the points preferred. Since
        // neighbouring segments use the same point handles, their ends meet exactly despite
        // rounding in the parameters.
        trim1.AddHandle(startPoint);
        trim1.Aggregate()->AppendSelect(IfcTrimmingSelect(IfcParameterValue(parameter1)));
        trim2.AddHandle(endPoint);
        trim2.Aggregate()->AppendSelect(IfcTrimmingSelect(IfcParameterValue(parameter2)));
        return CreateIfcTrimmedCurve(exporter.Factory(), circle, trim1, trim2, IfcBoolean(positive),
                                     IfcTrimmingPreference(IfcTrimmingPreference::CARTESIAN));
    });
}

namespace {

// A segment of a composite curve, shared by value like its parent curve.
IfcCompositeCurveSegment_Hnd SharedSegment(CXIfcExporter& exporter, int32_t transition, const IfcCurve_Hnd& parent) {
    // The transition belongs to the key because the same parent curve may occur once as a
    // continuous and once as a discontinuous segment. The constant 1 mirrors the sense written
    // below, which is always true: the direction is already settled by the trimmed curve.
    exportctx::SharedItemKey key("IfcCompositeCurveSegment");
    key.Add(int64_t(transition)).Add(parent).Add(int64_t(1));
    return exporter.SharedItem<IfcCompositeCurveSegment_Hnd>(key, [&] {
        return CreateIfcCompositeCurveSegment(exporter.Factory(), IfcTransitionCode(transition), IfcBoolean(true),
                                              parent);
    });
}

} // namespace

IfcCompositeCurveSegment_Hnd WriteIfcArcSegment(CXIfcExporter& exporter, const Vec3& start, const Vec3& end,
                                                double angle, const IfcCartesianPoint_Hnd& startPoint,
                                                const IfcCartesianPoint_Hnd& endPoint, int32_t transition) {
    IfcTrimmedCurve_Hnd arc = WriteIfcTrimmedCircle(exporter, start, end, angle, startPoint, endPoint);
    // Passes the flat-arc case on as an invalid handle, so that WriteIfcCurve can put a straight
    // segment in its place.
    if (!arc.IsValid())
        return IfcCompositeCurveSegment_Hnd();
    return SharedSegment(exporter, transition, arc);
}

// Writes a straight run as a line through the start point, trimmed at both ends. The vector
// depends on direction alone, so parallel runs of different length can share it.
IfcCompositeCurveSegment_Hnd WriteIfcLineSegment(CXIfcExporter& exporter, const Vec3& start, const Vec3& end,
                                                 const IfcCartesianPoint_Hnd& startPoint,
                                                 const IfcCartesianPoint_Hnd& endPoint, int32_t transition) {
    const IfcDirection_Hnd direction = exporter.CreateDirection2DFromVec(end - start);
    exportctx::SharedItemKey vectorKey("IfcVector");
    vectorKey.Add(direction).Add(kTrimLineMagnitude);
    const IfcVector_Hnd vector = exporter.SharedItem<IfcVector_Hnd>(vectorKey, [&] {
        return CreateIfcVector(exporter.Factory(), direction, IfcLengthMeasure(kTrimLineMagnitude));
    });
    exportctx::SharedItemKey lineKey("IfcLine");
    lineKey.Add(startPoint).Add(vector);
    const IfcLine_Hnd line = exporter.SharedItem<IfcLine_Hnd>(
        lineKey, [&] { return CreateIfcLine(exporter.Factory(), startPoint, vector); });
    // With a vector of magnitude 1 the line's parameter equals the distance from its start: from
    // (0,0) to (3,4) the trims are 0 and 5. Changing the magnitude would require dividing this
    // length by it.
    const double length = Distance(start, end);
    exportctx::SharedItemKey trimmedKey("IfcTrimmedCurve");
    // The key lists parameter before point, matching the order in which the trims are appended
    // below; the circle's key puts the point first for the same reason.
    trimmedKey.Add(line).Add(0.0).Add(startPoint).Add(length).Add(endPoint).Add(int64_t(1));
    const IfcTrimmedCurve_Hnd trimmed = exporter.SharedItem<IfcTrimmedCurve_Hnd>(trimmedKey, [&] {
        IfcTypedAggregate<IfcTrimmingSelect> trim1, trim2;
        trim1.Aggregate()->AppendSelect(IfcTrimmingSelect(IfcParameterValue(0.0)));
        trim1.AddHandle(startPoint);
        trim2.Aggregate()->AppendSelect(IfcTrimmingSelect(IfcParameterValue(length)));
        trim2.AddHandle(endPoint);
        return CreateIfcTrimmedCurve(exporter.Factory(), line, trim1, trim2, IfcBoolean(true),
                                     IfcTrimmingPreference(IfcTrimmingPreference::CARTESIAN));
    });
    return SharedSegment(exporter, transition, trimmed);
}

// Picks the form by whether the contour has arcs. Points are scaled before they enter the pool,
// and the curve follows the stored points only: no closing run from the last point to the first is
// added.
bool CurveEvaluator::WriteIfcCurve(CXIfcExporter& exporter, IfcCurve_Hnd& out) const {
    PointPool pool(exporter);
    const int32_t n = Points.GetCount();
    if (!HasArcs()) {
        IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
        for (int32_t k = 0; k < n; ++k)
            points.AddHandle(pool.Get(Points.At(k) * Scale));
        out = exporter.CreatePolyline(points);
        return true;
    }
    // Runs parallel to Points, so handles[b] and handles[b + 1] are the ends of segment b and the
    // middle points are shared by two segments.
    std::vector<IfcCartesianPoint_Hnd> handles;
    for (int32_t k = 0; k < n; ++k)
        handles.push_back(pool.Get(Points.At(k) * Scale));
    IfcTypedAggregate<IfcCompositeCurveSegment_Hnd> segments;
    // n points give n - 1 segments. An arc is used only when it joins neighbouring indices in
    // ascending order, and the first match wins.
    for (int32_t b = 0; b + 1 < n; ++b) {
        const CurveArc* arc = nullptr;
        for (int32_t j = 0; j < Arcs.GetCount() && !arc; ++j)
            if (Arcs.At(j).From == b && Arcs.At(j).To == b + 1)
                arc = &Arcs.At(j);
        int32_t transition = IfcTransitionCode::CONTINUOUS;
        // Only the last segment of a polygon with open ends is marked discontinuous. For (0,0),
        // (4,0), (4,3) the ends lie 5 apart, so segment 1 is marked; with (0,0) repeated as a
        // fourth point the last segment stays continuous. The distance is taken on unscaled
        // points.
        if (b == n - 2 && CurveKind == kCurvePolygon && Distance(Points.At(n - 1), Points.At(0)) > kGeomEps)
            transition = IfcTransitionCode::DISCONTINUOUS;
        const Vec3 start = Points.At(b) * Scale, end = Points.At(b + 1) * Scale;
        IfcCompositeCurveSegment_Hnd segment;
        if (arc)
            segment = WriteIfcArcSegment(exporter, start, end, arc->Angle, handles[size_t(b)], handles[size_t(b + 1)],
                                         transition);
        // A straight segment, or an arc too flat to have a circle: the curve keeps its run from b to b + 1.
        if (!segment.IsValid())
            segment = WriteIfcLineSegment(exporter, start, end, handles[size_t(b)], handles[size_t(b + 1)], transition);
        segments.AddHandle(segment);
    }
    // The segments enter the key in order, so the same segments in another sequence make a
    // different curve.
    exportctx::SharedItemKey key("IfcCompositeCurve");
    for (int32_t k = 0; k < segments.GetMemberCount(); ++k)
        key.Add(segments.GetAt(k));
    key.Add(int64_t(0)); // not self-intersecting
    out = exporter.SharedItem<IfcCompositeCurve_Hnd>(
        key, [&] { return CreateIfcCompositeCurve(exporter.Factory(), segments, IfcLogical(false)); });
    return true;
}

// A stricter variant for plain polygons: arcs, fewer than two points or another curve kind return
// false with out untouched. Points are requested from the exporter directly, one for each contour
// point, without a pool.
bool CurveEvaluator::WriteIfcPolyline(CXIfcExporter& exporter, IfcCurve_Hnd& out) const {
    if (HasArcs() || Points.GetCount() < 2 || CurveKind != kCurvePolygon)
        return false;
    IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
    for (int32_t k = 0; k < Points.GetCount(); ++k)
        points.AddHandle(exporter.CreateCartesianPoint2D(Points.At(k).x * Scale, Points.At(k).y * Scale));
    out = exporter.CreatePolyline(points);
    return true;
}

// Appends to the contour rather than replacing it, so several polylines can be chained by
// successive calls; forward set to false takes the points from last to first.
void CurveEvaluator::AppendIfcPolyline(const IfcPolyline_Hnd& polyline, bool forward) {
    // The points and their coordinates are read where the model holds them: no copy of either list.
    static SdaiEntity polylineEntity = 0;
    // Static, so the definitions looked up below persist between calls.
    static SdaiAttr pointsAttribute = 0;
    static const char* const kPoints[] = {"Points"};
    IfcLookupDefinitions("IfcPolyline", polylineEntity, &pointsAttribute, kPoints, 1);
    // The points in one call where the toolkit reads them so (no aggregate id), else by index.
    std::vector<SdaiInstance> members;
    const bool whole = IfcReadInstanceMembers(polyline.GetInstanceId(), pointsAttribute, members);
    // The aggregate id is fetched only when the single call did not deliver the members; each
    // later access must therefore follow the same choice between members and list.
    const SdaiAggr list = whole ? 0 : IfcReadAggregateId(polyline.GetInstanceId(), pointsAttribute);
    const int32_t n = whole ? int32_t(members.size()) : EdmGetMemberCount(list);
    // Undoes the scaling applied on writing; a Scale of zero counts as 1 to avoid dividing by
    // zero.
    const double scale = Scale != 0 ? Scale : 1.0;
    for (int32_t k = 0; k < n; ++k) {
        // Reversed, four points are visited as 3, 2, 1, 0, while k still counts from 0, so the
        // joint test below applies to the first point appended.
        const int32_t at = forward ? k : n - 1 - k;
        SdaiInteger member = 0; // a member that cannot be read is no point: no coordinates
        if (whole)
            member = SdaiInteger(members[size_t(at)]);
        else if (!EdmGetIntByIndex(list, at, sdaiINSTANCE, &member))
            member = 0;
        const IfcRealsInPlace c = CoordinatesInPlace(IfcCartesianPoint_Hnd(SdaiInstance(member)));
        const int32_t dims = c.GetMemberCount();
        // A coordinate that cannot be read as a number keeps the binding's unset value.
        auto coordinate = [&c, dims](int32_t index) {
            double value = 0;
            // A coordinate beyond the point's dimension is 0, so a 2D point gets z = 0; this
            // differs from one that is present but unreadable.
            return index >= dims ? 0.0 : c.Get(index, value) ? value : kIfcUnsetReal;
        };
        Vec3 p{coordinate(0), coordinate(1), coordinate(2)};
        p = p * (1.0 / scale);
        const int32_t have = Points.GetCount();
        // Drops the joint between chained polylines: if the contour ends at (4,0), appending
        // (4,0), (4,3) adds only (4,3). The comparison needs p already in contour units. Later
        // repeats, such as a closing point, reach AddPoint.
        if (k == 0 && have > 0 && Distance(Points.At(have - 1), p) < kGeomEps)
            continue;
        AddPoint(p);
    }
}

} // namespace geo
