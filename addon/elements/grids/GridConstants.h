// The numbers of the grid converters: host element types, axis kinds, tolerances and message items.
#pragma once

#include "hostkit/HostApi.h"

#include <cstdint>
#include <cstring>

namespace elements::grid {

// Host element types read and made for grids.
inline constexpr int32_t kTypeObject = 6;
inline constexpr int32_t kTypeLine = 19;
inline constexpr int32_t kTypeArc = 21;
inline constexpr int32_t kTypeGroup = 28;   // the grouping element of a grid, and of each axis of a structural grid

// Axis kinds of an exported record: the two families of straight axes and the arcs.
inline constexpr int16_t kFamilyU = 0;
inline constexpr int16_t kFamilyV = 1;
inline constexpr int16_t kArcAxis = 2;

// The filter flag with which the objects of a story are read for its grids.
inline constexpr int32_t kGridObjectFilter = 0x20;

// Host metres: points closer than this are one point; the test of points on segments and arcs.
inline constexpr double kGridTolerance = 1e-5;
// Two straight axes whose directions make an angle of a sine below this are of one family.
inline constexpr double kParallelAxesSine = 1e-5;

// Story indices walked when a height looks for its story.
inline constexpr int32_t kLowestStory = -99;
inline constexpr int32_t kHighestStory = 999;

// Imported elements lie on this layer, with this pen and line type.
inline constexpr int16_t kGridLayer = 1;
inline constexpr int16_t kGridPen = 1;
inline constexpr int32_t kGridLineType = 1;

// The leader of a structural axis that begins with an arc: its length (host metres), and where along the
// leader (or the axis) the tag is put.
inline constexpr double kArcLeaderLength = 4.0;
inline constexpr double kMarkOffset = 0.5;

// The segments of an axis curve that a virtual intersection looks at: a curve from a file may be long, and the
// pairs of segments of two curves are tried one by one.
inline constexpr int32_t kMaxAxisSegments = 1024;

// Nested grid placements (a grid placed by a grid placement) are followed this deep.
inline constexpr int32_t kMaxGridPlacementDepth = 8;

// Error item of list 131: "Creation of Grid element is failed. InstNum : #%d!".
inline constexpr int32_t kErrGridCreation = 105;

// Grid-marker parameters.
inline constexpr const char* kParamTag = "QV_MarkerText_1";
inline constexpr const char* kParamType = "QV_Type";
inline constexpr const char* kParamLength = "QV_Length";
inline constexpr const char* kParamRadius = "QV_Radius";
inline constexpr const char* kParamAngle = "QV_Angle";
inline constexpr const char* kParamExtension = "QV_Extension";
inline constexpr const char* kParamStaggering = "QV_Staggering";
inline constexpr const char* kParamStaggerDist = "QV_StaggerDist";
inline constexpr const char* kTypeLineText = "Line";
inline constexpr const char* kTypeArcText = "Arc";
// The IFC type text of a grid-marker part: the classification's word for a design grid.
inline constexpr const char* kGridPartIfcText = "IFCDESIGNGRID";
// Structural-grid parameters.
inline constexpr const char* kParamMark = "mark";
inline constexpr const char* kParamUnderline = "und";
inline constexpr int32_t kMaxMarkChars = 255;

} // namespace elements::grid
