// CurveEvaluator: the kernel's planar contour, a polyline whose segments are straight or circular arcs, with
// the parametric description of the profile it outlines; and its relations to other contours, points and
// segments.
//
// Notation: segment i joins Points[i] and Points[i+1]; a closed contour repeats its first point as its last.
// An arc record (From, To, Angle) turns segment From -> To into an arc of that signed sweep (positive
// counter-clockwise seen from +z); records stand in ascending order of From, at most one per segment. All
// relations work in the XY plane; z is ignored.
#pragma once

#include "foundation/CXPagedArray.h"
#include "geometry/ProfileKinds.h"
#include "geometry/Transforms.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;
class CXIfcExporter;
class IfcCurve_Hnd;
class IfcPolyline_Hnd;
class IfcProfileDef_Hnd;
class IfcCartesianPoint_Hnd;
class IfcTrimmedCurve_Hnd;
class IfcCompositeCurveSegment_Hnd;

namespace geo {

struct CurveArc {
    int32_t From = 0;
    int32_t To = 0;
    double Angle = 0.0;
};
static_assert(sizeof(CurveArc) == 16);

// Curve kinds.
inline constexpr int32_t kCurveOpen = 1;    // open or general polyline
inline constexpr int32_t kCurvePolygon = 3; // closed polygon: the outline of an area
inline constexpr int32_t kCurveClosed = 4;
inline constexpr int32_t kCurveUnset = 5;
inline constexpr int32_t kProfileParamCount = 26;

class CurveEvaluator {
public:
    CurveEvaluator() = default;
    CurveEvaluator(int32_t curveKind, double scale);
    CurveEvaluator(const CurveEvaluator& other) { *this = other; }
    CurveEvaluator& operator=(const CurveEvaluator& other);
    virtual ~CurveEvaluator() = default;

    void AddPoint(const Vec3& p);
    void AddArc(const CurveArc& arc);
    void ClearPoints();
    bool IsEqual(const CurveEvaluator& other) const;
    bool IsDifferent(const CurveEvaluator& other) const { return !IsEqual(other); }
    bool GetExtent(Vec3* minimum, Vec3* size) const;
    void Transform(const LocalTran& tran);
    void InverseTransform(const LocalTran& tran);
    void Mirror(const Plane& plane);
    void SetElevation(double z);
    bool ScaleY(double factor);
    bool ToScriptPolygon(CXPagedArray<Vec3>& out) const;
    void SetReferencePoint(double x, double y) { Centre = Vec3{x, y, 0}; }
    void SetOffsetPoint(double x, double y) { RefDirection = Vec3{x, y, 0}; }
    LocalTran GetPlacement() const { return Placement; }
    bool HasArcs() const { return Arcs.GetCount() > 0; }
    // The arc angle of segment i -> i+1 from a record joining the two in either order (made positive by the
    // caller where needed), 0 when none.
    const CurveArc* FindArc(int32_t i) const;

    // Profile kinds: each accessor answers whether the contour is of its kind (the rectangle, trapezium and
    // ellipse accessors also test the outline) and writes the dimensions, reference point and directions into
    // the outputs given (a null output is not written). Unless stated otherwise the reference point is Centre
    // and the x direction RefDirection.
    bool GetCShapeParams(double* width, double* depth, double* wallThickness, double* girth, double* filletRadius,
                         double* centreOfGravityX, Vec3* refPoint, Vec3* xDirection);
    bool GetIShapeParams(double* overallWidth, double* overallDepth, double* webThickness, double* flangeThickness,
                         double* filletRadius, Vec3* refPoint, Vec3* xDirection) const;
    bool GetLShapeParams(double* width, double* depth, double* thickness, double* filletRadius, double* edgeRadius,
                         double* legSlope, double* centreOfGravityX, double* centreOfGravityY, Vec3* refPoint,
                         Vec3* xDirection) const;
    // flangeSlope is never written: the slope is not kept.
    bool GetUShapeParams(double* flangeWidth, double* depth, double* webThickness, double* flangeThickness,
                         double* filletRadius, double* edgeRadius, double* flangeSlope, double* centreOfGravityX,
                         Vec3* refPoint, Vec3* xDirection) const;
    // webSlope and flangeSlope are never written.
    bool GetTShapeParams(double* flangeWidth, double* depth, double* webThickness, double* flangeThickness,
                         double* filletRadius, double* flangeEdgeRadius, double* webEdgeRadius, double* webSlope,
                         double* flangeSlope, double* centreOfGravityY, Vec3* refPoint, Vec3* xDirection) const;
    bool GetZShapeParams(double* flangeWidth, double* depth, double* webThickness, double* flangeThickness,
                         double* filletRadius, double* edgeRadius, Vec3* refPoint, Vec3* xDirection) const;
    bool GetEllipseParams(double* semiAxis1, double* semiAxis2, Vec3* refPoint, Vec3* normal,
                          Vec3* xDirection) const;
    // Also stores the radius into the offset slots 24 and 25.
    bool GetCircleParams(double* diameter, Vec3* centre);
    // True for a circle, and for a closed regular polygon without arcs of at least 12 points, which then
    // becomes a circle (kind, Centre and diameter set).
    bool RecognizeCircle();
    bool GetCircleHollowParams(double* diameter, double* wallThickness, Vec3* centre, Vec3* normal,
                               Vec3* xDirection) const;
    bool GetTrapeziumParams(double* bottomXDim, double* topXDim, double* yDim, double* topXOffset, Vec3* centre,
                            Vec3* xDirection) const;
    bool GetCraneRailAParams(double* baseWidth2, double* overallHeight, double* headWidth, double* webThickness,
                             double* radius, double* baseWidth4, double* baseDepth1, double* baseDepth2,
                             double* baseDepth3, double* headDepth2, double* headDepth3, double* centreOfGravityY,
                             Vec3* refPoint, Vec3* xDirection) const;
    bool GetCraneRailFParams(double* headWidth, double* overallHeight, double* webThickness, double* radius,
                             double* baseDepth1, double* baseDepth2, double* headDepth2, double* headDepth3,
                             double* centreOfGravityY, Vec3* refPoint, Vec3* xDirection) const;
    // Kind 13 or 19 with a five-point rectangular outline; sets the kind to 13.
    bool GetRectangleParams(double* firstSide, double* secondSide, Vec3* centre, Vec3* normal, Vec3* xDirection);
    bool GetRectangleHollowParams(double* xDim, double* yDim, double* wallThickness, double* innerFilletRadius,
                                  double* outerFilletRadius, Vec3* centre, Vec3* normal, Vec3* xDirection) const;
    // A four- or five-point section without arcs over one horizontal bottom: its bottom width, height, bottom
    // right corner (x negated) and the angles of its left and right ends.
    bool FitToWallPath(double* width, double* height, Vec3* bottomCorner, double* leftAngle,
                       double* rightAngle) const;

    // Contours of host elements. FromHostElement appends contour `number` (1 the outer boundary, 2... its
    // holes) of a slab, polygonal wall, roof or zone, or the cross-section of a beam or column (number 1).
    bool FromHostElement(ElemTable& table, RecordIndex i, int32_t number);
    // Replaces the points by the polygon parallel at distance d (outwards for d > 0 on a polygon whose
    // vertex order turns about its normal); false for arcs, too few points or coincident neighbours.
    bool OffsetPolygon(double d);
    // Reverses the polygon (points and arcs) when its normal points against t; false when it is across t.
    bool OrientTo(const Vec3& t);
    // Appends the bounding rectangle of the contours; true when each of its corners is a vertex of them.
    bool FromPolygonList(const CXPagedArray<CurveEvaluator>& contours);

    // ---- IFC (the IFC-facing library) ----
    // Appends the points of an IFC polyline (forward or backward), divided by Scale; a first point on the
    // contour's last one is not repeated.
    void AppendIfcPolyline(const IfcPolyline_Hnd& polyline, bool forward);
    // The contour as an IfcPolyline (no arcs) or a composite curve of trimmed lines and circles, its points
    // shared by equal coordinates; coordinates times Scale, two-dimensional.
    bool WriteIfcCurve(CXIfcExporter& exporter, IfcCurve_Hnd& out) const;
    // A closed polygon (kind 3, no arcs) as an IfcPolyline of new points.
    bool WriteIfcPolyline(CXIfcExporter& exporter, IfcCurve_Hnd& out) const;
    // The profile-definition writers: each writes its kind's IFC profile when the accessor accepts the
    // contour (the hollow kinds write their stored values), lengths times Scale.
    bool WriteIfcRectangleProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out, const Vec3& preferredX);
    bool WriteIfcCircleProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out);
    bool WriteIfcEllipseProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcCircleHollowProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcRectangleHollowProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcTrapeziumProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcIShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcLShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcZShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcUShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcTShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcCShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out);
    bool WriteIfcCraneRailFShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;
    bool WriteIfcCraneRailAShapeProfileDef(CXIfcExporter& exporter, IfcProfileDef_Hnd& out) const;

    // Relations (contour relations).
    bool IsInside(const CurveEvaluator& other) const;
    bool IsDisjoint(const CurveEvaluator& other) const;
    bool ContainsPoint(const Vec3& point, double tolerance) const;
    int32_t ClassifyOverlap(const CurveEvaluator& other) const;
    int32_t FindSeparatingEdge(const CurveEvaluator& other) const;
    bool CollectSegmentIntersections(const Vec3& a, const Vec3& b, double sweep, CXPagedArray<Vec3>* out) const;

    bool Closed = false;
    bool FlagA = true;
    bool FlagB = false;
    double Scale = 1.0;
    int32_t Segments = kDefaultSegments;
    int32_t CurveKind = kCurveUnset;
    CXPagedArray<Vec3> Points;
    CXPagedArray<CurveArc> Arcs;
    int32_t ProfileKind = 0;
    CXPagedArray<Vec3> LocalPoints;
    LocalTran Placement;
    Vec3 RefDirection;
    Vec3 Centre;
    double Params[kProfileParamCount] = {};

    // Whether v lies inside this contour: by the parity of the crossings of a horizontal ray drawn to startX
    // (contours with arcs), or by the winding angle (contours without arcs).
    bool CrossingCountOdd(const Vec3& v, double startX) const;
    bool WindingInside(const Vec3& v) const;
};

// Arcs and straight pieces of IFC composite curves; start and end are already scaled. An arc of a sweep
// below the geometric tolerance gives an empty handle.
IfcTrimmedCurve_Hnd WriteIfcTrimmedCircle(CXIfcExporter& exporter, const Vec3& start, const Vec3& end, double angle,
                                          const IfcCartesianPoint_Hnd& startPoint,
                                          const IfcCartesianPoint_Hnd& endPoint);
IfcCompositeCurveSegment_Hnd WriteIfcArcSegment(CXIfcExporter& exporter, const Vec3& start, const Vec3& end,
                                                double angle, const IfcCartesianPoint_Hnd& startPoint,
                                                const IfcCartesianPoint_Hnd& endPoint, int32_t transition);
IfcCompositeCurveSegment_Hnd WriteIfcLineSegment(CXIfcExporter& exporter, const Vec3& start, const Vec3& end,
                                                 const IfcCartesianPoint_Hnd& startPoint,
                                                 const IfcCartesianPoint_Hnd& endPoint, int32_t transition);

bool PointNearSegment(const Vec3& point, const Vec3& start, const Vec3& end, double tolerance);

} // namespace geo
