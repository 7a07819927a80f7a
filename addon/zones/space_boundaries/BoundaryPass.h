// The boundary pass over the containers the collect pass filled: every zone's faces are initialised, matched
// to curved walls and zones, split by its related elements (a wall's windows and doors first) and by the other
// zones, paired across shared elements, and the covered and narrow faces are marked internal. The writing of
// the virtual boundaries (after a zone's split against the later zones) and of every zone's boundaries (at the
// end) is handed to the caller, so the pass itself stays free of the IFC model.
#pragma once

#include "zones/space_boundaries/BoundarySteps.h"
#include "zones/space_boundaries/CurvedSteps.h"

#include <functional>

namespace spacebound {

struct CXBoundaryPassSettings {
    int32_t spaceRecordCount = 0;          // exported zones of the storey
    double spaceTolerance = 0.4;           // distance over which two zones face each other (m)
    std::function<bool()> cancelled;       // asked before each zone, element and pair; may be empty
    std::function<void(int32_t)> step;     // that many steps of the progress; may be empty
    WallReader readWall;                   // a wall with its openings; empty: no openings are cut
    std::function<void(int32_t)> writeVirtual;   // zone list a was split against the later zones; may be empty
    std::function<void(int32_t)> writeZone;      // the last step, for zone list i; may be empty
    // Drops each element's geometry from the table once no step left reads it (an element other than a wall
    // after the split of the last zone list that lists it, the walls after the slab steps): for a caller that
    // reads nothing of the elements' geometry afterwards. The zones stay to the end of the pass.
    bool releaseWritten = false;
    // With releaseWritten: called each time the pass has freed geometry in bulk (the other elements after the
    // zones' splits, the walls after the slab steps), for a caller that hands freed memory back to the system.
    // May be empty.
    std::function<void()> released;
};

// False without doing anything when the zone lists do not match the space records or the box list and geometry
// table differ in length; false when cancelled; true otherwise (also without zones).
bool ComputeElementSpaceBoundaries(const CXBoundaryPassSettings& settings, const CXElemBoxList& boxes,
                                   CXSpaceRelGeomTable& table, CXIndexListTable& zoneLists, CXBoundaryReport* report);

// Splits zone list's zone by every related element of the list, building and releasing the elements' faces.
bool SplitByRelatedElements(CXIndexList& zoneList, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                            const CXBoundaryPassSettings& settings, CXBoundaryReport* report);

} // namespace spacebound
