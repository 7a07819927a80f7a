// The outlines of parametric profiles: rectangle, hollow rectangle, circle, hollow circle, ellipse,
// trapezium, I, L, T, U, Z and C shapes and crane rails of types A and F, as the vertices and arc records of a
// contour in the profile's own coordinate system (z = 0). Placing the outline is the caller's business.
//
// Conventions: every outline is closed (its last vertex repeats its first). "arc a" after a vertex means an
// arc record from the vertex before it to it, of sweep a (positive: counter-clockwise). A radius counts as
// present only above kProfileRadiusEps; an absent one drops its arc vertex and record. The rectangle, hollow
// rectangle, circle and hollow circle makers empty the contour first; the others append (their callers hand
// them an empty contour). Dimensions are in contour units, radii are stored in the slots as passed in.
#pragma once

#include "geometry/CurveEvaluator.h"

namespace geo {

inline constexpr double kProfileRadiusEps = 0.00001;  // a radius at or below this is absent
inline constexpr int32_t kEllipseOutlineVertices = 16; // the ellipse is an inscribed 16-gon

void MakeRectangle(CurveEvaluator& c, double width, double depth);
void MakeRectangleHollow(CurveEvaluator& c, double width, double depth, double wall, double innerFillet,
                         double outerFillet);
void MakeCircle(CurveEvaluator& c, double diameter);
void MakeCircleHollow(CurveEvaluator& c, double diameter, double wall);
void MakeEllipse(CurveEvaluator& c, double semiAxis1, double semiAxis2);
void MakeTrapezium(CurveEvaluator& c, double bottomWidth, double topWidth, double height, double topOffset);
void MakeIShape(CurveEvaluator& c, double width, double depth, double web, double flange, double fillet);
void MakeLShape(CurveEvaluator& c, double depth, double width, double thickness, double fillet, double edge,
                double legSlope, double offsetX, double offsetY);
void MakeTShape(CurveEvaluator& c, double depth, double flangeWidth, double web, double flange, double fillet,
                double flangeEdge, double webEdge, double webSlope, double flangeSlope, double offsetY);
void MakeUShape(CurveEvaluator& c, double depth, double flangeWidth, double web, double flange, double fillet,
                double edge, double flangeSlope, double offsetX);
void MakeZShape(CurveEvaluator& c, double depth, double flangeWidth, double web, double flange, double fillet,
                double edge);
void MakeCShape(CurveEvaluator& c, double depth, double width, double wall, double girth, double innerFillet,
                double offsetX);
void MakeCraneRailF(CurveEvaluator& c, double height, double headWidth, double radius, double headDepth2,
                    double headDepth3, double web, double baseDepth1, double baseDepth2, double offsetY);
void MakeCraneRailA(CurveEvaluator& c, double height, double baseWidth2, double radius, double headWidth,
                    double headDepth2, double headDepth3, double web, double baseWidth4, double baseDepth1,
                    double baseDepth2, double baseDepth3, double offsetY);

} // namespace geo

namespace geo {

// Replaces every arc of the contour by points along it (at most 5 degrees apart): the contour becomes a polygon
// of the same shape, without arc records.
void ReplaceArcsByPoints(CurveEvaluator& c);

// Maps the contour by the operator of a derived profile: p -> origin + s1 p.x axis1 + s2 p.y axis2 (z dropped).
// Under equal scales arcs stay arcs (their sweeps negated by a mirroring operator); under unequal ones they are
// first replaced by points along them. A parametric profile kind becomes kProfileTransformed.
bool ApplyCartesianTransformation(CurveEvaluator& c, const Vec3& axis1, const Vec3& axis2, const Vec3& origin,
                                  const Vec3& scales);

} // namespace geo
