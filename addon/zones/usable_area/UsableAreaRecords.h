// The records of the usable-area tools: polygons in the host's form, zone relations, contours of segments
// with their order lists, and the wall, opening, zone and room-reference records of the generator.
//
// Notation: all geometry is in plan (z = 0 for computed points), angles in radians, positive counter-clockwise.
// A polygon numbers its points from 1 (point 0 is a dummy at the origin); each contour repeats its first point
// as its last; ends[0] is 0 and ends[c + 1] is the last point of contour c. Polygon edges are numbered from 1
// over all contours; an edge is curved when the next arc not yet taken begins at the edge's first point.
// A contour's order list names its segments in contour order, -1 ends each contour and -2 the list; an entry of
// the order list is a position. Segments are only ever appended, so a segment number stays valid.
#pragma once

#include "foundation/CXString.h"
#include "hostkit/HostApi.h"
#include "math/Vec3.h"

#include <cstdint>
#include <vector>

namespace usable {

struct UsableAreaPolygon {
    std::vector<Vec3> points;          // [0] dummy
    std::vector<int32_t> ends;         // [0] = 0
    std::vector<double> arcAngles;
    std::vector<int32_t> arcBegins;
    std::vector<int32_t> arcEnds;

    int32_t ContourCount() const { return ends.empty() ? 0 : int32_t(ends.size()) - 1; }
};

// One polygon edge as the edge rule gives it.
struct PolygonEdge {
    Vec3 from, to;
    double arcAngle = 0.0;
    int32_t number = 0;   // 1-based over all contours
    int32_t contour = 0;
};
// Every edge of the polygon in order, degenerate ones included.
std::vector<PolygonEdge> PolygonEdges(const UsableAreaPolygon& polygon);

// Five parallel lists: related element, edge number, start and end along the wall, and a fifth list (for a zone:
// its bounding columns).
struct UsableAreaRelations {
    std::vector<int32_t> element;
    std::vector<int32_t> edge;
    std::vector<double> start;
    std::vector<double> end;
    std::vector<int32_t> extra;

    int32_t Count() const { return int32_t(element.size()); }
    void Add(int32_t elementIndex, int32_t edgeNumber, double startDistance, double endDistance) {
        element.push_back(elementIndex);
        edge.push_back(edgeNumber);
        start.push_back(startDistance);
        end.push_back(endDistance);
    }
};

struct UsableAreaSegment {
    Vec3 start, end;
    double arcAngle = 0.0;
    int32_t boundKind = 0;         // kBoundNone, kBoundWall, kBoundZone
    int32_t boundIndex = 0;        // host index of the bounding wall or zone
    int32_t neighbourZone = 0;     // host index of the zone across the bounding wall
    int32_t neighbourCategory = 0;
    int32_t edgeNumber = -1;

    bool IsCurved() const;
    bool IsWallBound() const;
};

class UsableAreaContour {
public:
    std::vector<UsableAreaSegment> segments;
    std::vector<int32_t> order;

    int32_t Length() const { return int32_t(order.size()); }
    // The segment at a position; null for a position outside the list or holding a separator.
    UsableAreaSegment* At(int32_t position);
    const UsableAreaSegment* At(int32_t position) const;
    int32_t Append(const UsableAreaSegment& segment);   // the new segment's number (not placed)

    void BuildFromPolygon(const UsableAreaPolygon& polygon, const UsableAreaRelations& relations);
    bool GetGeometry(int32_t position, Vec3* start, Vec3* end, double* arcAngle, int32_t* marker) const;
    bool GetBoundKind(int32_t position, int32_t* value) const;
    bool GetBoundIndex(int32_t position, int32_t* value) const;
    bool GetNeighbourZone(int32_t position, int32_t* value) const;
    bool GetNeighbourCategory(int32_t position, int32_t* value) const;
    bool GetEdgeNumber(int32_t position, int32_t* value) const;
    void RemoveEntries(int32_t position, int32_t count);
    void InsertSegments(int32_t position, int32_t first, int32_t count, const UsableAreaContour& source);
    // Places already appended segment numbers right after the position.
    void PlaceAfter(int32_t position, const std::vector<int32_t>& numbers);
    bool JoinSegments(int32_t a, int32_t b);
    bool SplitSegment(const Vec3& start, const Vec3& end, double arcAngle, const Vec3& arcCentre,
                      const std::vector<int32_t>& walls, const std::vector<Vec3>& points);
    // The first and last position of the contour holding the position (both segment positions).
    bool ContourRange(int32_t position, int32_t* first, int32_t* last) const;
    bool IsSeparator(int32_t position) const;
};

struct UsableAreaOpening {
    hostkit::HostGuid guid{};
    double position = 0.0;   // centre along the wall from its begin
    double width = 0.0;
    double depth = 0.0;      // of the frame from the wall's first face
    double fourth = 0.0;     // kept, not used
    bool side = false;       // placed from the wall's other side
};

struct UsableAreaWall {
    int32_t hostIndex = 0;
    int16_t story = 0;
    double arcAngle = 0.0;
    double offset = 0.0;     // of the reference line from the first face
    double thickness = 0.0;
    bool side = false;
    Vec3 begin, end;
    Vec3 centre;
    double bottom = 0.0, top = 0.0;
    int32_t kind = 0;
    UsableAreaRelations relations;
    std::vector<UsableAreaOpening> openings;
};

struct UsableAreaZone {
    int32_t hostIndex = 0;
    hostkit::HostGuid guid{};
    int16_t story = 0;
    CXString roomName, roomNumber;
    int16_t categoryField = 0;
    int32_t category = 0;
    double usableArea = 0.0, netArea = 0.0;
    double bottom = 0.0, top = 0.0;
    UsableAreaPolygon polygon;
    UsableAreaContour firstContour;
    UsableAreaContour workContour;
    UsableAreaRelations relations;

    bool IsOuterContourClockwise() const;
};

// An existing usable-area zone: its host index and room number, and the source zone it was made for (its host
// index; 0 when none can be told).
struct UsableAreaRoomRef {
    int32_t hostIndex = 0;
    CXString roomNumber;
    int32_t owner = 0;
};

// A zone's plan outline with its host index, story and room number, for telling which source zone an existing
// usable-area zone was made for.
struct UsableAreaOutline {
    int32_t hostIndex = 0;
    int16_t story = 0;
    CXString roomNumber;
    UsableAreaPolygon polygon;
};

// The source zone (its host index) a usable-area zone was made for; 0 when none can be told. Room numbers need
// not be unique, so the number alone cannot tell: the usable-area zone stands on its source zone's story, and its
// contour is the source zone's pushed to or into the bounding walls, so it covers that zone and no other beyond a
// sliver. Of the source zones of its number (letter case counting) on its story, the one it overlaps most; when
// it overlaps none of them, the only source zone of its number, wherever that lies (a room moved since).
int32_t UsableZoneOwner(const UsableAreaOutline& usableZone, const std::vector<UsableAreaOutline>& sources);

// {slot, host index} pairs, sorted by host index for FindSlotByHostIndex.
struct HostIndexPair {
    int32_t slot = 0;
    int32_t hostIndex = 0;
};
using HostIndexPairs = std::vector<HostIndexPair>;
void AddHostIndexPair(HostIndexPairs& pairs, int32_t slot, int32_t hostIndex);
bool SortHostIndexPairs(HostIndexPairs& pairs);
int32_t FindSlotByHostIndex(const HostIndexPairs& pairs, int32_t hostIndex);

// The ANSI/BOMA category of a text: its second digit when the text is "00" to "05" (later characters ignored),
// else -1. Rentable area counts for "01", "02" and "03" only.
int32_t CategoryOfText(const char* text);
bool IsRentableCategory(const char* text);

// Plan geometry.
Vec3 Flat(const Vec3& v);
bool IsParallel(const Vec3& a, const Vec3& b);   // unit directions of two non-zero vectors
bool LineIntersectXY(const Vec3& a1, const Vec3& a2, const Vec3& b1, const Vec3& b2, Vec3* point);
// Half the sum of the fan cross products of each contour, with each arc edge's circular segment; its length is
// the area, its z sign the orientation (holes subtract by their own orientation).
Vec3 PolygonAreaVector(const UsableAreaPolygon& polygon);
// The area (m2) that the outer contours of two polygons share in plan, their arc edges taken as chords; holes
// are not subtracted. Exact for simple contours of either orientation: each contour is a signed fan of
// triangles from one point, and the triangles of the two fans are clipped pairwise.
double OuterContourOverlapArea(const UsableAreaPolygon& a, const UsableAreaPolygon& b);
// The area-weighted centroid of the fan triangles over points first..last; false for bad indices.
bool PointRangeCentroid(const std::vector<Vec3>& points, int32_t first, int32_t last, Vec3* centroid);
// The sweep from (a - centre) to (b - centre) turning the way reference turns (negative: clockwise), up to a
// whole turn; 0 when a and b lie in one direction from the centre.
double ArcAngleWithSign(const Vec3& a, const Vec3& b, const Vec3& centre, double reference);
bool LevelRangesOverlap(double bottomA, double topA, double bottomB, double topB);

// A frame in plan: origin and unit x axis; local coordinates of a point.
struct PlanFrame {
    Vec3 origin;
    Vec3 xAxis{1, 0, 0};
    PlanFrame(const Vec3& from, const Vec3& to);
    double X(const Vec3& p) const;
    double Y(const Vec3& p) const;
    Vec3 Point(double x, double y) const;
};

} // namespace usable
