// What the host makes of a new wall: the custom section a profiled wall carries (the filled polygons of the
// vector image the add-on attaches, byte layout in docs/vector-image-format.md) and the joining of a wall
// that begins inside another one.
#pragma once

#include "host/Model3D.h"
#include "hostkit/Elements.h"

#include <string>
#include <vector>

namespace host {

class Project;

// A point of a section, in the section plane: x across the wall, y up.
struct SectionPoint {
    double x = 0;
    double y = 0;
};

// One filled polygon of a section: its contours, each with at least three points (the closing repetition of
// the first point dropped); the first is the outline.
struct SectionPolygon {
    std::vector<std::vector<SectionPoint>> contours;
};

// A wall whose section is its own drawing (profile mode 1 without a profile attribute): the drawing comes in
// memo slot kMemoExtraIn and the host offers it back in kMemoExtraOut.
bool HasCustomSection(const hostkit::HostWall& wall);

// Reads the filled polygons of a section image. The image is outside data: every length, count, offset and
// index is checked before use, and a malformed polygon record refuses the whole image. False with a one-line
// reason when the image is malformed or holds no polygon with a contour of three points or more; the arcs of
// a polygon are read as the straight edges between their coordinates.
bool ReadWallSection(const std::string& image, std::vector<SectionPolygon>& polygons, std::string& error);

// The section of a slanted wall (profile mode with bit 2 or bit 4; the two side angles in profileLength, pi/2
// upright): its faces lean from the wall's bottom, where they stand as an upright wall's do. Bit 2 leans both
// faces by the first angle and keeps the thickness square to them (the wall tilts about its reference line);
// bit 4 leans the left face by the first angle and the right one by the second. The angles are measured from
// the ground on the wall's right, so an angle below pi/2 leans a face to the left; a wall whose body lies
// left of its reference line measures them from the ground on its left, and under bit 4 gives the first angle
// to its right face. False, and the wall upright, when neither bit is set, the first angle is below pi/6, the
// second above 11pi/6, a face lies flat, the faces meet below the top or a value is not a number.
bool SlantedSection(const hostkit::HostWall& wall, std::vector<SectionPolygon>& section);

// The bodies of a straight or curved wall drawn from its section: the outline of each polygon swept from the
// wall's begin to its end along its reference line (a curved one faceted like every arc of the model), the
// section's x to the right of the line and its lowest point on the wall's bottom (base, the bottom's level in
// the model). False, and no body, for a trapezoidal or polygonal wall, a wall of no length, a curve of a full
// turn or more, or a section without polygons.
// With cuts, an end that its joins trim ends on the vertical plane through its cut line: each point of the
// section at that end slides along the wall's direction there onto the line (a mitre at an L join, a face at a T
// join), as a plain wall's outline is trimmed. An end whose cut runs along the wall, or would slide a point past
// the next station of the line, stays square.
struct SectionEndCuts {
    bool cut[2] = {false, false};   // begin, end
    double from[2][2] = {};         // a point of each end's cut line (x, y)
    double to[2][2] = {};           // another point of it
};
bool SectionBodies(const hostkit::HostWall& wall, const std::vector<SectionPolygon>& section, double base,
                   std::vector<Body3D>& bodies, const SectionEndCuts* cuts = nullptr);

// The join of a new straight wall whose begin lies strictly inside the footprint of a straight wall of its
// story (not parallel to it): its begin moves along its own line onto the reference line of that wall, as the
// host connects walls. The cut planes of the wall's memo stay as they were given (in the system of the begin
// the add-on gave). False, and nothing moved, when no wall is joined.
bool JoinWallBegin(const Project& project, hostkit::HostElemRecord& wall);

} // namespace host
