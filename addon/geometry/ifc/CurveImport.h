// Reading IFC 2x2 bounded curves into a contour: polylines, composite curves with their segments and senses, and
// trimmed lines, circles and ellipses. Reading never clears the contour: each curve continues what it already
// holds, so a composite curve becomes one continuous vertex chain.
//
// Units: coordinates and line parameters are divided by the contour's Scale, circle and ellipse parameters by
// the angle factor of CXAnyHandle. Vertices go through CurveEvaluator::AddPoint and arcs through
// AddArcSegment, so only contours of curve kind 1 or 3 take anything.
//
// Bounds: composite curves are read to kMaxCurveDepth levels; a composite curve that contains itself is
// reported once and not entered again; a trimmed curve is read only below that depth.
#pragma once

#include "binding/generated/entities/IfcTrimmedCurve.h"
#include "geometry/CurveEvaluator.h"

#include <cstdint>

namespace geo {

// A composite curve or a composite curve segment with its nesting depth and direction (false: end to start).
struct CurveReadRequest {
    IfcAnyHandle curve;
    int32_t depth = 0;
    bool forward = true;
};

// Appends the arc start -> end of the signed sweep about centre (a full sweep of 2 pi as two half arcs).
void AddArcSegment(CurveEvaluator& contour, const Vec3& start, const Vec3& end, double angle, const Vec3& centre);

void ReadBoundedCurve(CurveEvaluator& contour, const IfcAnyHandle& curve, int32_t depth, bool forward);
void ReadCompositeCurve(CurveEvaluator& contour, const CurveReadRequest& request);
void ReadCompositeCurveSegment(CurveEvaluator& contour, const CurveReadRequest& request);
void ReadCurveLimited(CurveEvaluator& contour, const IfcTrimmedCurve_Hnd& curve, int32_t depth, bool forward);
void ReadTrimmedCurve(CurveEvaluator& contour, const IfcTrimmedCurve_Hnd& curve, double scale, bool forward);

} // namespace geo
