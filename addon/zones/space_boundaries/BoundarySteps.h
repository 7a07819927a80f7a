// The steps of the boundary pass that work on the space-relation geometries alone: splitting a zone's faces by
// another geometry, pairing faces bounded by the same element, marking faces covered by walls, and resolving
// narrow faces. Messages for the user (a relation too complex to evaluate) are collected in a report.
#pragma once

#include "geometry/FaceBlockCache.h"
#include "zones/space_boundaries/BoxGrid.h"
#include "zones/space_boundaries/SpaceRelGeom.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace spacebound {

struct CXBoundaryReport {
    std::vector<std::string> lines;
};

// A geometry as it was before a step first changed it, copied only when the step changes it.
struct CXBeforeChange {
    CXSpaceRelGeom copy;
    bool taken = false;   // false: the step left the geometry as it was (copy is unused)

    void Keep(const CXSpaceRelGeom& geometry);
};

// The face operation and the two piece lists the steps below use for every face pair they compare, made once for
// a whole pass while a scope of it is open and emptied between pairs rather than given back; without a scope each
// step makes its own. One scope at a time, on the pass's thread. While it is open, the blocks of the faces the pass
// drops are kept for the faces it makes next (geo::FaceBlockCacheScope).
class CXFacePairScratchScope {
public:
    CXFacePairScratchScope();
    ~CXFacePairScratchScope();
    CXFacePairScratchScope(const CXFacePairScratchScope&) = delete;
    CXFacePairScratchScope& operator=(const CXFacePairScratchScope&) = delete;

    // What the scope holds (defined with the steps, which alone use it).
    struct Scratch;

private:
    // Opened first and closed last: the scratch's faces give their blocks back into it.
    geo::FaceBlockCacheScope blocks_;
    Scratch* scratch_;
    Scratch* outer_;
};

// Splits the unassigned faces of zone by the faces of other (assigned to element). The limits are the zone's own
// plus the extras. False when other has no faces or a face could not be stored. With before, zone is kept there
// as it was just before the split first changes it.
bool SplitByGeometry(CXSpaceRelGeom& zone, CXSpaceRelGeom& other, const CXElemRef& element, double extraDistance1,
                     double extraDistance2, double extraAngle, CXBoundaryReport* report,
                     CXBeforeChange* before = nullptr);

// Pairs face i of zone a with face k of zone b (both bounded by the same element); see PairElementFaces.
bool PairFace(CXSpaceRelGeom& a, int32_t i, int32_t aIndex, CXSpaceRelGeom& b, int32_t k, int32_t bIndex);
bool PairElementFaces(CXSpaceRelGeom& a, int32_t aIndex, CXSpaceRelGeom& b, int32_t bIndex,
                      CXBoundaryReport* report);

// The walls of a box list filed by the plan extent of their boxes, and each element's first place in the list:
// the wall steps below compare a zone face with the walls near it only. The boxes are not changed while it is
// used.
class CXWallIndex {
public:
    CXWallIndex(const CXElemBoxList& boxes, const CXSpaceRelGeomTable& table);
    // The places of the walls whose box or faces may lie within `slack` of [min, max] in plan, ascending.
    std::vector<int32_t> Near(const Vec3& min, const Vec3& max, double slack) const;
    // The first place of the element in the box list; -1 when it has none.
    int32_t Find(int32_t type, int32_t index) const;

private:
    std::vector<int32_t> walls_; // grid position -> place in the box list
    CXBoxGrid grid_;
    std::unordered_map<uint64_t, int32_t> first_;
};

// Splits the horizontal slab faces of zone by the footprints of the straight walls standing on them or hanging
// over them (within 0.5 m); the parts under a wall become internal, the rest stays undecided. Without an index
// every box is tried.
void SplitByWallFootprints(CXSpaceRelGeom& zone, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                           const CXWallIndex* walls = nullptr);

// Makes internal the slab faces a wall stands on or hangs over, and the narrow end faces of walls. Without an
// index every box is tried. A wall whose faces are not built keeps none: the faces it looks at are made for the
// call and go with it, so that the walls near one zone, not those of the whole storey, hold faces.
void MarkCoveredFaces(CXSpaceRelGeom& zone, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                      const CXWallIndex* walls = nullptr);

// Undecided narrow faces of an element that has an internal face become internal too.
void ResolveNarrowFaces(CXSpaceRelGeom& zone);

} // namespace spacebound
