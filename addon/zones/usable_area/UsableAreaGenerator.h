// UsableAreaGenerator: one generation run of usable-area zones. It reads every wall and source zone of the
// project (phases 1 and 2), relates zone edges to walls and columns and cleans the contours (phases 3 and 4),
// finds the zones across each wall (phases 5 and 6), notches window niches (phase 7) and creates one usable-area
// zone per selected source zone with its areas written back (phase 8).
#pragma once

#include "zones/usable_area/UsableAreaRecords.h"

#include <cstdint>
#include <vector>

class CXProgress;

namespace usable {

// A zone the tools work on: element type, flags, GUID and host index (null GUID for a zone found by index).
struct SelectedZone {
    int32_t type = 0;
    int32_t flags = 0;
    hostkit::HostGuid guid{};
    int32_t index = 0;
};
using SelectedZoneList = std::vector<SelectedZone>;

class UsableAreaGenerator {
public:
    std::vector<UsableAreaWall> walls;
    HostIndexPairs wallIndex;
    std::vector<UsableAreaZone> zones;
    HostIndexPairs zoneIndex;
    std::vector<UsableAreaRoomRef> roomRefs;

    void Run();

    // Phases, also reached one by one by tests.
    void ReadWalls(CXProgress* progress);
    void ReadZones(CXProgress* progress);
    void CollectZoneWalls(int32_t slot);
    void BuildContours(int32_t slot);
    void AssignNeighbours(CXProgress* progress, int32_t* phase);
    bool AddOpeningNiches(const hostkit::HostGuid& guid, int32_t index);
    bool CreateUsableZone(const hostkit::HostGuid& guid, int32_t index);

    const UsableAreaWall* FindWall(int32_t hostIndex) const;
    UsableAreaZone* FindZone(int32_t hostIndex);
    UsableAreaZone* FindZoneByGuidOrIndex(const hostkit::HostGuid& guid, int32_t index);
    bool IsStraightOrCurvedWall(int32_t hostIndex) const;

    // Phase 4 steps on a zone's working contour.
    void RemoveWallEnds(UsableAreaContour& contour) const;
    void RemoveColumnOutlines(UsableAreaContour& contour, const UsableAreaRelations& relations) const;
    void AssignWallsToFreeSegments(int32_t slot);
    void MarkSharedZoneEdges(int32_t slot);

    bool SegmentOnWall(int32_t wall, const UsableAreaSegment& segment) const;
    void CollectNeighbourPieces(const UsableAreaZone& zone, int32_t edge, const Vec3& start, const Vec3& end,
                                double angle, UsableAreaContour* pieces) const;
    void OffsetSegmentByWall(Vec3* start, Vec3* end, double angle, int32_t wall, int32_t mode, bool side) const;
    // The segment at the position moved by the category rules, re-joined with its moved neighbours.
    bool AdjustSegment(UsableAreaContour& contour, int32_t position, int32_t category, bool side, Vec3* start,
                       Vec3* end, double* angle, int32_t* marker) const;

private:
    void SplitEdgesByRelations(UsableAreaZone& zone);
    void AssignSegmentNeighbours(UsableAreaZone& zone);
};

// Face tests of a segment against a wall's two faces (the faces lengthened by the thickness at both ends).
bool SegmentOnWallFace(const UsableAreaWall& wall, const Vec3& start, const Vec3& end, double arcAngle,
                       const Vec3& arcCentre);
bool SegmentOnFaceLine(const Vec3& a, const Vec3& b, const Vec3& s, const Vec3& e);

// Polygon building of phase 8.
void AppendPolygonEdge(const Vec3& from, const Vec3& to, double angle, UsableAreaPolygon& polygon);
void ClosePolygonContour(UsableAreaPolygon& polygon);
// Starts the progress of generation phase `phase` (of all the phases) with `maximum` steps; nothing without progress.
void StartGenerationPhase(CXProgress* progress, int32_t phase, int32_t maximum);

} // namespace usable
