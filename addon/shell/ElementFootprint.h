// Where the host builds the footprints of walls and columns: the one rule that every reader of a footprint (the
// wall export, the outlines of the zone and space-boundary tools, the usable-area tools) follows.
//
// Walls. A side offset is a signed distance to the left of the reference line, seen from the wall's begin to
// its end (for a curved wall, across its arc: to the left of the arc's sense). Reference line 0 has the line at
// the wall's left face less its offset, 2 at its right face plus its offset, 1 and 3 in its middle.
#pragma once

#include "hostkit/Elements.h"
#include "math/Vec3.h"

#include <cmath>

struct WallFaceOffsets {
    double right = 0.0; // the right-hand face
    double left = 0.0;  // the left-hand face: right + thickness
};

// The faces at the wall's begin, for a body of that thickness (the wall's own, or its description's).
inline WallFaceOffsets WallFacesAtBegin(const hostkit::HostWall& wall, double thickness) {
    const double offset = wall.refOffset;
    if (wall.refLine == 0)
        return {offset - thickness, offset};
    if (wall.refLine == 2)
        return {-offset, thickness - offset};
    return {-thickness / 2, thickness / 2};
}

// A trapezoidal wall whose right-hand face lies this close to its reference line, or left of it, lies left of
// its line (host metres).
inline constexpr double kWallLeftOfLineTolerance = 0.00001;

// The faces at the wall's end: those of its begin, but for a trapezoidal wall (form 1), which keeps the face on
// its reference line's side straight (the left one, or the right one when the wall lies left of its line) and
// ends with its end thickness.
inline WallFaceOffsets WallFacesAtEnd(const hostkit::HostWall& wall) {
    const WallFaceOffsets begin = WallFacesAtBegin(wall, wall.thickness);
    if (wall.form != 1)
        return begin;
    if (begin.right >= -kWallLeftOfLineTolerance)
        return {begin.right, begin.right + wall.endThickness};
    return {begin.left - wall.endThickness, begin.left};
}

// Columns. A column's section is a rectangle about its position, its width along the direction of its angle and
// its additional rotation, its depth across; the veneer wraps the core on every side.
struct ColumnSection {
    Vec3 centre;
    Vec3 along;   // unit
    Vec3 across;  // unit, a quarter turn counter-clockwise from along
    double width = 0.0;
    double depth = 0.0;
};

inline ColumnSection ColumnSectionOf(const hostkit::HostColumn& column) {
    const double angle = column.angle + column.additionalRotation;
    ColumnSection section;
    section.centre = Vec3(column.position[0], column.position[1], 0);
    section.along = Vec3(std::cos(angle), std::sin(angle), 0);
    section.across = Vec3(-std::sin(angle), std::cos(angle), 0);
    section.width = column.coreWidth + 2 * column.veneerThickness;
    section.depth = column.coreDepth + 2 * column.veneerThickness;
    return section;
}
