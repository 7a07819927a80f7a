// The wall's side of reading an IFC wall's openings: where a point of the storey lies along the wall's path,
// and where a door or window sits in the wall (its reveal depth, the side it opens to, its insertion point).
// The readers themselves are members of CXOpening and of the door and window parameter sets.
//
// Notation: the path runs from the wall's start to its end (an arc of arcAngle about its centre for an arched
// wall); a path point has x = the distance along the path from the start and z = the height above the wall's
// body base; y is not used.
#pragma once

#include "math/Vec3.h"

#include <cstdint>

namespace walls {

class CXWallItem;

// Tolerances of the opening reader.
inline constexpr double kPlanProfileLimit = 0.1;  // |z| of the extrusion direction above it: a plan profile
inline constexpr double kDoorSillLimit = 0.4;     // m above the wall's base: an unfilled opening below is a door
inline constexpr double kArcPointStep = 0.17453292519943295; // pi/18: outline points of an arc
inline constexpr double kMirroredAxis = -1.0;     // a style axis within tolerance of this is mirrored

// Report items of the opening reader (list 132).
inline constexpr int32_t kWarnOpeningHoles = 24;  // "Hole in the extrusion shaped opening. ... InstNum: %d."
inline constexpr int32_t kWarnProfileNotParallel = 26; // "The opening profile is not parallel ... InstNum:#%d"

// The point's place along the wall's path and the path's direction there; bodyBase is the height of the wall
// body's position above the wall placement. Always true for a wall whose path is known.
bool ToPathCoordinates(const CXWallItem& wall, double bodyBase, const Vec3& point, Vec3* pathPoint,
                       Vec3* pathDirection);

// The placement of a door or window in its wall; see DoorWindowPlacement for what goes in and comes out.
struct DoorWindowPlacement {
    Vec3 position;       // the filling's origin (storey)
    Vec3 insertion;      // the opening's insertion point to correct (storey)
    Vec3 direction;      // the filling's X axis
    double distance = 0; // along the path
    double width = 0;
    bool mirrored = false;
    bool flipSide = false;
    int32_t instanceLabel = 0; // the filling's STEP number for the report
    // Results.
    double depth = 0;
    bool side = false;
    Vec3 result;
};

// False for a direction shorter than the tolerance, an arched wall without centre or a path point that cannot
// be made; kinds 0, 5, 7 and 8 (and the other straight kinds 2, 3, 9) answer true and change nothing.
bool PlaceDoorWindow(const CXWallItem& wall, DoorWindowPlacement& place);

// How a door or window stands across a straight or curved wall, from its origin and X axis in the storey and the
// middle of its opening: rightFace is set when its X axis runs against the wall's direction there (it opens to the
// wall's right-hand face, the face its opening's placement starts from), and across is its origin's distance from
// that face towards the left-hand face (on a curved wall along the radius through the middle). False for a wall
// without a known path or centre, or a kind whose faces are not known.
bool FillingAcrossWall(const CXWallItem& wall, const Vec3& origin, const Vec3& xAxis, const Vec3& middle,
                       bool* rightFace, double* across);

// The height of the wall body's position above the wall's placement (0 until the reader has a body position).
double WallBodyBase(const CXWallItem& wall);

} // namespace walls
