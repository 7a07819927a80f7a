// How the host joins walls: a straight or curved wall is joined to the walls of its story whose begin or end
// meets its own (an L join, or the continuation of a wall) and to those on which its begin or end stands (on the
// reference line, or at or inside a face), or whose begin or end stands on it (a T join); its plan outline is
// trimmed at each joined end (a mitre at an L join, the face of a straight wall at a T join). The add-on reads both in the wall's memo: the
// outline in slots 1 to 3, the four join lists in slots 11 to 14 (docs/host-simulator.md, "Wall joins").
//
// Notation: a wall's reference line runs from its begin to its end (a curved wall turns counter-clockwise for a
// positive arc angle); its faces lie at the side offsets low < high of that line, left of it positive.
#pragma once

#include "hostkit/Elements.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host {

class Host;
class Project;
class Element;

// Two ends closer than this (metres) meet; an end this close to another wall's reference line lies on it.
inline constexpr double kWallJoinTolerance = 1e-4;
// The walls of its story that the host looks at to join one wall: of each plan cell its reference line crosses, the
// first this many in project order. Walls crowded in one cell beyond that are not joined to it, and a wall costs no
// more than this per cell however many walls share its place.
inline constexpr size_t kMaxWallsNear = 1024;

// A wall's joins and its outline as they trim it.
struct WallJoins {
    // The four lists, in the order of their memo slots (kMemoJoinsAtBegin, kMemoJoinsAtEnd, kMemoJoinsOnOthers,
    // kMemoJoinsOnItself); each in the order of the other walls in the project.
    std::vector<hostkit::HostWallJoin> lists[4];
    // The outline as memo slots 1 to 3 hold a polygon: point 0 empty, then the four corners counter-clockwise
    // (begin on the low face, end on the low face, end on the high face, begin on the high face) and the first
    // again; the contour ends {0, 5}; for a curved wall the arcs of its two faces (point numbers from 1).
    std::vector<hostkit::HostCoord> outline;
    std::vector<int32_t> ends;
    std::vector<hostkit::HostPolyArc> arcs;
};

// The start of a wall's record (HostWall's first fields, laid out as there): what its joins are found from, read
// with Element::BodyPart without building the rest of the record.
struct WallPlanPart {
    int32_t form;
    int32_t refLine;
    double begin[2];
    double end[2];
    double bottom;
    double height;
    double thickness;
    double endThickness;
    double refOffset;
    double endOffset;
    double arcAngle;
};
static_assert(offsetof(WallPlanPart, arcAngle) == offsetof(hostkit::HostWall, arcAngle) &&
              offsetof(WallPlanPart, refOffset) == offsetof(hostkit::HostWall, refOffset) &&
              offsetof(WallPlanPart, thickness) == offsetof(hostkit::HostWall, thickness) &&
              offsetof(WallPlanPart, begin) == offsetof(hostkit::HostWall, begin) &&
              offsetof(WallPlanPart, end) == offsetof(hostkit::HostWall, end) &&
              offsetof(WallPlanPart, refLine) == offsetof(hostkit::HostWall, refLine));

// The walls of a project as the joins are looked up in: by story, on a grid of their reference lines.
struct WallJoinIndex;

// The joins of the wall, looked up in an index built for the call. False, and nothing filled, when the element is
// not a wall the host joins: a straight or curved wall (form 0) of positive length and thickness with finite
// values, turning less than a full circle.
bool FindWallJoins(const Project& project, const Element& wall, WallJoins& joins);
// The same through the host's index of its current project: walls added since its last use are filed in it, and it
// is built again only after a wall already filed changed or went.
bool FindWallJoins(Host& host, const Element& wall, WallJoins& joins);

// The outlines of a project's walls as their joins trim them, as the host draws their bodies in its 3D model: the
// walls filed once for all of them. The project must outlive this and stay as it is meanwhile.
class JoinedWallOutlines {
public:
    explicit JoinedWallOutlines(const Project& project);
    ~JoinedWallOutlines();
    JoinedWallOutlines(const JoinedWallOutlines&) = delete;
    JoinedWallOutlines& operator=(const JoinedWallOutlines&) = delete;
    // The wall's outline, ends and arcs as FindWallJoins gives them (its lists left empty); false when the host
    // does not join the wall.
    bool Of(const Element& wall, WallJoins& joins) const;

private:
    std::unique_ptr<WallJoinIndex> index_;
};

// The memo blocks of the joins, by slot: the outline (slots 1, 2 and, for a curved wall, 3) and every list that
// is not empty (slots 11 to 14, HostWallJoin items).
std::vector<std::pair<int, std::string>> WallJoinSlots(const WallJoins& joins);
// WallJoinSlots of the wall's joins through the host's index of its current project, found once per wall and
// kept until a wall is added to the project or changed, packed: per block its slot (a byte), its size (4 bytes) and its
// bytes. Null when the host does not join the element. An element the project does not hold is looked up afresh
// and packed into spare.
const std::string* PackedWallJoinSlotsOf(Host& host, const Element& wall, std::string& spare);
// Calls add(slot, data, size) for each block packed by PackedWallJoinSlotsOf; false as soon as add answers false.
template <class Add>
bool ForEachPackedSlot(const std::string& packed, Add add) {
    for (size_t at = 0; at + 5 <= packed.size();) {
        const int slot = static_cast<unsigned char>(packed[at]);
        uint32_t size = 0;
        std::memcpy(&size, packed.data() + at + 1, sizeof size);
        at += 5;
        if (!add(slot, packed.data() + at, size_t(size)))
            return false;
        at += size;
    }
    return true;
}

// The memo slots that the host derives for a wall and never takes from an add-on: the join lists of every wall,
// and the outline of a wall it joins (a polygonal wall's outline is its own, and so is whatever the memo of a
// wall it cannot join holds in those slots).
bool IsDerivedWallSlot(const hostkit::HostElemRecord& wall, int slot);
bool IsDerivedWallSlot(const hostkit::HostElemHeader& header, const WallPlanPart& wall, int slot);

} // namespace host
