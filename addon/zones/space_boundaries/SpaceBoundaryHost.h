// What the space-boundary passes read from the host: an element's body in the host model's coordinates, its
// plan outline, its box in the host's 3D model, and a wall's geometry with the windows and doors it holds.
#pragma once

#include "math/Vec3.h"
#include "zones/space_boundaries/SpaceRelGeom.h"

#include <cstdint>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;
class ElemParamList;

namespace spacebound {

// A wall as the opening and arc steps use it. start and end lie at z = story level + base offset.
struct CXWallData {
    Vec3 start;
    Vec3 end;
    double arcAngle = 0.0;       // signed central angle; 0 straight
    double refOffset = 0.0;      // offset of the wall's first face from its reference line
    double thickness = 0.0;      // at the start
    double endThickness = 0.0;   // at the end (differs for a trapezoidal wall)
    bool flipped = false;
};

// A window or door: host type and index, the distance along the wall from its start to the opening's near
// edge, and sill (above the wall's base), width and height.
struct CXOpeningData {
    int32_t type = 0;
    int32_t index = 0;
    double position = 0.0;
    double sill = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// A wall with its windows (first) and doors. complete is false when an opening's record could not be prepared;
// the openings before it are listed and the steps that use them end there with false.
struct CXWallOpenings {
    CXWallData wall;
    std::vector<CXOpeningData> openings;
    bool complete = true;
};

// The wall of that host index with its windows and doors; false when it is no wall or its record cannot be
// prepared. A window that cannot be loaded ends the windows, a door that cannot be loaded ends the doors.
bool ReadWallOpenings(int32_t wallIndex, CXWallOpenings& out);

// The element's plan outline (walls and zones; a zone's memo is loaded first). False for other types or when
// the polygon cannot be read.
bool ReadHostOutline(CXSpaceRelGeom& geometry, ElemParamList& element);

// Fills the body from record i of the table with the identity matrix lowered by the story's level and the level
// added back: the vertices stay in the host model's coordinates, the placement carries the story offset.
bool FillFromHostElement(CXSpaceRelGeom& geometry, ElemTable& table, RecordIndex i);

// The union of the boxes of the element's bodies in the host's 3D model; false when a body cannot be read or
// the element has none.
bool GetElem3DBox(int32_t type, int32_t index, Vec3& min, Vec3& max);

} // namespace spacebound
