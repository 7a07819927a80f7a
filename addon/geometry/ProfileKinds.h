// The profile kinds that a contour's ProfileKind names, and the slots of its 26 Params in which the dimensions
// of a parameterized profile are kept (contour units). One slot serves the same dimension in every kind.
#pragma once

#include <cstdint>

namespace geo {

// Profile kinds and the IFC profile definition each stands for.
inline constexpr int32_t kProfileArbitrary = 0;      // IfcArbitraryClosedProfileDef
inline constexpr int32_t kProfileCShape = 1;         // IfcCShapeProfileDef
inline constexpr int32_t kProfileIShape = 2;         // IfcIShapeProfileDef
inline constexpr int32_t kProfileLShape = 3;         // IfcLShapeProfileDef
inline constexpr int32_t kProfileUShape = 4;         // IfcUShapeProfileDef
inline constexpr int32_t kProfileTShape = 5;         // IfcTShapeProfileDef
inline constexpr int32_t kProfileZShape = 6;         // IfcZShapeProfileDef
inline constexpr int32_t kProfileEllipse = 7;        // IfcEllipseProfileDef
inline constexpr int32_t kProfileCircle = 8;         // IfcCircleProfileDef
inline constexpr int32_t kProfileCircleHollow = 9;   // IfcCircleHollowProfileDef
inline constexpr int32_t kProfileTrapezium = 10;     // IfcTrapeziumProfileDef
inline constexpr int32_t kProfileCraneRailA = 11;    // IfcCraneRailAShapeProfileDef
inline constexpr int32_t kProfileCraneRailF = 12;    // IfcCraneRailFShapeProfileDef
inline constexpr int32_t kProfileRectangle = 13;     // IfcRectangleProfileDef
inline constexpr int32_t kProfileRectangleHollow = 14; // IfcRectangleHollowProfileDef
inline constexpr int32_t kProfileComposite = 18;     // an extrusion with component contours; never in a contour
inline constexpr int32_t kProfileTransformed = 19;   // a parametric outline its parameters no longer describe

// Parameter slots.
inline constexpr int32_t kSlotWidth = 0;             // XDim, Width, OverallWidth, FlangeWidth, BaseWidth2
inline constexpr int32_t kSlotDepth = 1;             // YDim, Depth, OverallDepth, OverallHeight; circle diameter
inline constexpr int32_t kSlotFilletRadius = 3;      // FilletRadius, InternalFilletRadius; crane rail F Radius
inline constexpr int32_t kSlotEdgeRadius = 4;        // EdgeRadius, FlangeEdgeRadius; crane rail A Radius
inline constexpr int32_t kSlotInnerFilletRadius = 5; // hollow rectangle
inline constexpr int32_t kSlotOuterFilletRadius = 6; // hollow rectangle
inline constexpr int32_t kSlotWebEdgeRadius = 7;     // T shape
inline constexpr int32_t kSlotFlangeThickness = 8;
inline constexpr int32_t kSlotThickness = 9;         // WallThickness, WebThickness, Thickness
inline constexpr int32_t kSlotGirth = 10;            // C shape
inline constexpr int32_t kSlotBottomXDim = 11;       // trapezium
inline constexpr int32_t kSlotTopXDim = 12;          // trapezium
inline constexpr int32_t kSlotTopXOffset = 13;       // trapezium
inline constexpr int32_t kSlotTrapeziumYDim = 14;    // trapezium
inline constexpr int32_t kSlotSemiAxis1 = 15;        // ellipse
inline constexpr int32_t kSlotSemiAxis2 = 16;        // ellipse
inline constexpr int32_t kSlotBaseDepth1 = 17;
inline constexpr int32_t kSlotBaseDepth2 = 18;
inline constexpr int32_t kSlotHeadDepth2 = 19;
inline constexpr int32_t kSlotHeadDepth3 = 20;
inline constexpr int32_t kSlotBaseDepth3 = 21;
inline constexpr int32_t kSlotHeadWidth = 22;
inline constexpr int32_t kSlotBaseWidth4 = 23;
inline constexpr int32_t kSlotOffsetX = 24;          // CentreOfGravityInX; circle: the radius
inline constexpr int32_t kSlotOffsetY = 25;          // CentreOfGravityInY; circle: the radius

// Vertices of the outlines the shape builders lay out, which the accessors read.
inline constexpr int32_t kRectangleOutlinePoints = 5;  // four corners and the first again
inline constexpr int32_t kTrapeziumOutlinePoints = 5;  // bottom right, top right, top left, bottom left, first
inline constexpr int32_t kEllipseOutlinePoints = 17;   // sixteen vertices and the first again
inline constexpr int32_t kCircleMinPolygonPoints = 12; // fewer points are never taken for a circle

} // namespace geo
