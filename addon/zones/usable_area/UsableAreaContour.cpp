// Contour operations of the usable-area generation: building from a polygon, reading and editing positions,
// joining and splitting segments.
#include "zones/usable_area/UsableAreaRecords.h"

#include "zones/usable_area/UsableAreaConstants.h"

#include <cmath>

namespace usable {

namespace {

// The comparison is strict: a distance equal to the tolerance does not count as near.
bool Near(const Vec3& a, const Vec3& b, double tolerance) { return Flat(a - b).Length() < tolerance; }

} // namespace

bool UsableAreaSegment::IsCurved() const { return std::fabs(arcAngle) >= kTolerance; }
// The kind alone is not enough: SplitSegment can make pieces of wall kind with index 0, and these
// do not count as bound.
bool UsableAreaSegment::IsWallBound() const { return boundKind == kBoundWall && boundIndex != 0; }

// A position counts entries of order, which hold either a segment number or a negative marker;
// markers and positions out of range give null. The pointer leads into segments, so a later Append
// can invalidate it.
UsableAreaSegment* UsableAreaContour::At(int32_t position) {
    if (position < 0 || position >= Length() || order[size_t(position)] < 0 ||
        order[size_t(position)] >= int32_t(segments.size()))
        return nullptr;
    return &segments[size_t(order[size_t(position)])];
}

const UsableAreaSegment* UsableAreaContour::At(int32_t position) const {
    return const_cast<UsableAreaContour*>(this)->At(position);
}

bool UsableAreaContour::IsSeparator(int32_t position) const {
    // False for positions out of range too, so a null from At does not by itself mean a separator.
    return position >= 0 && position < Length() && order[size_t(position)] < 0;
}

// Only stores the segment and answers its number; it joins a contour once that number is placed in
// order.
int32_t UsableAreaContour::Append(const UsableAreaSegment& segment) {
    segments.push_back(segment);
    return int32_t(segments.size()) - 1;
}

// A triangle with a triangular hole gives the order 0, 1, 2, -1, 3, 4, 5, -1, -2. A polygon
// without edges gives only -2.
void UsableAreaContour::BuildFromPolygon(const UsableAreaPolygon& polygon, const UsableAreaRelations& relations) {
    segments.clear();
    order.clear();
    int32_t contour = -1;
    for (const PolygonEdge& edge : PolygonEdges(polygon)) {
        if (contour >= 0 && edge.contour != contour)
            order.push_back(kEndContour);
        // Set before the length test, so a contour whose edges are all too short still gets its
        // end marker.
        contour = edge.contour;
        if (Flat(edge.to - edge.from).Length() < kTolerance)
            continue;
        UsableAreaSegment s;
        s.start = edge.from;
        s.end = edge.to;
        s.arcAngle = edge.arcAngle;
        s.edgeNumber = edge.number;
        // The first relation that names this edge decides the wall; further ones for the same edge
        // are ignored.
        for (int32_t r = 0; r < relations.Count(); ++r)
            if (relations.edge[size_t(r)] == edge.number) {
                s.boundKind = kBoundWall;
                s.boundIndex = relations.element[size_t(r)];
                break;
            }
        order.push_back(Append(s));
    }
    if (contour >= 0)
        order.push_back(kEndContour);
    order.push_back(kEndList);
}

bool UsableAreaContour::GetGeometry(int32_t position, Vec3* start, Vec3* end, double* arcAngle,
                                    int32_t* marker) const {
    if (position < 0 || position >= Length())
        return false;
    int32_t entry = order[size_t(position)];
    // At a marker the call still succeeds, but only marker is filled; callers must test it for 0
    // before using the points and the angle.
    if (entry < 0) {
        *marker = entry;
        return true;
    }
    const UsableAreaSegment& s = segments[size_t(entry)];
    *marker = 0;
    *start = s.start;
    *end = s.end;
    *arcAngle = s.arcAngle;
    return true;
}

// Each getter answers false and leaves value untouched when the position holds a marker or is out
// of range.
#define USABLE_GETTER(Name, field)                                                                                   \
    bool UsableAreaContour::Name(int32_t position, int32_t* value) const {                                            \
        const UsableAreaSegment* s = At(position);                                                                    \
        if (!s)                                                                                                       \
            return false;                                                                                             \
        *value = s->field;                                                                                            \
        return true;                                                                                                  \
    }
USABLE_GETTER(GetBoundKind, boundKind)
USABLE_GETTER(GetBoundIndex, boundIndex)
USABLE_GETTER(GetNeighbourZone, neighbourZone)
USABLE_GETTER(GetNeighbourCategory, neighbourCategory)
USABLE_GETTER(GetEdgeNumber, edgeNumber)
#undef USABLE_GETTER

void UsableAreaContour::RemoveEntries(int32_t position, int32_t count) {
    // A range reaching past the end is refused whole, not shortened. The segments stay stored, so
    // the numbers in the remaining entries keep their meaning.
    if (position < 0 || count <= 0 || position + count > Length())
        return;
    order.erase(order.begin() + position, order.begin() + position + count);
}

void UsableAreaContour::PlaceAfter(int32_t position, const std::vector<int32_t>& numbers) {
    if (position < 0 || position >= Length())
        return;
    // Positions behind the insertion move up by the count of numbers, so positions a caller holds
    // must be adjusted.
    order.insert(order.begin() + position + 1, numbers.begin(), numbers.end());
}

void UsableAreaContour::InsertSegments(int32_t position, int32_t first, int32_t count,
                                       const UsableAreaContour& source) {
    // The last entry is refused as a position, so nothing lands behind the end-of-list marker. The
    // range first to first + count - 1 counts the source's stored segments, not its order.
    if (count <= 0 || first < 0 || position < 0 || position >= Length() - 1 ||
        int32_t(source.segments.size()) < first + count)
        return;
    std::vector<int32_t> numbers;
    for (int32_t k = 0; k < count; ++k)
        numbers.push_back(Append(source.segments[size_t(first + k)]));
    PlaceAfter(position, numbers);
}

bool UsableAreaContour::JoinSegments(int32_t a, int32_t b) {
    UsableAreaSegment* sa = At(a);
    UsableAreaSegment* sb = At(b);
    if (!sa || !sb)
        return false;
    // Ends closer than 0.001 are left exactly as they are and count as joined.
    if (Near(sa->end, sb->start, kJoinGap))
        return true;
    // Moving an end would no longer fit the stored arc angle, so a gap beside an arc is left open.
    if (sa->IsCurved() || sb->IsCurved())
        return false;
    Vec3 meet;
    // Both lines are extended to their crossing: (0,0)-(4,0) and (5,1)-(5,3) meet at (5,0). When
    // no crossing is found the middle of the gap serves, so ends at (4,0) and (4.2,0) meet at
    // (4.1,0).
    if (!LineIntersectXY(sa->start, sa->end, sb->start, sb->end, &meet))
        meet = (sa->end + sb->start) * 0.5;
    sa->end = meet;
    sb->start = meet;
    return true;
}

bool UsableAreaContour::SplitSegment(const Vec3& start, const Vec3& end, double arcAngle, const Vec3& arcCentre,
                                     const std::vector<int32_t>& walls, const std::vector<Vec3>& points) {
    if (points.empty())
        return false;
    int32_t found = -1;
    for (int32_t p = 0; p < Length() && found < 0; ++p) {
        const UsableAreaSegment* s = At(p);
        if (s && Near(s->start, start, kTolerance) && Near(s->end, end, kTolerance) &&
            std::fabs(s->arcAngle - arcAngle) < kTolerance)
            found = p;
    }
    if (found < 0)
        return false;
    // Taken by value, because the original's end is overwritten next and Append may move the
    // stored segments.
    UsableAreaSegment old = *At(found);
    bool curved = old.IsCurved();
    At(found)->end = points[0];
    if (curved)
        At(found)->arcAngle = ArcAngleWithSign(old.start, points[0], arcCentre, old.arcAngle);
    std::vector<int32_t> numbers;
    // Splitting (0,0)-(10,0) at (3,0) and (7,0) shortens the original to end at (3,0), keeping its
    // number and bounding element, and adds (3,0)-(7,0) with walls[0] and (7,0)-(10,0) with
    // walls[1]. The points must therefore run from start to end.
    for (size_t k = 0; k < points.size(); ++k) {
        UsableAreaSegment piece;
        piece.start = points[k];
        piece.end = k + 1 < points.size() ? points[k + 1] : old.end;
        piece.boundKind = kBoundWall;
        piece.boundIndex = k < walls.size() ? walls[k] : 0;
        piece.edgeNumber = old.edgeNumber;
        piece.arcAngle = curved ? ArcAngleWithSign(piece.start, piece.end, arcCentre, old.arcAngle) : 0.0;
        numbers.push_back(Append(piece));
    }
    PlaceAfter(found, numbers);
    return true;
}

// Widens from the position to the nearest markers on both sides. In the order 0, 1, 2, -1, 3, 4,
// 5, -1, -2, position 5 gives first 4 and last 6. A position on a marker fails and leaves both
// outputs alone.
bool UsableAreaContour::ContourRange(int32_t position, int32_t* first, int32_t* last) const {
    if (!At(position))
        return false;
    int32_t f = position, l = position;
    while (f > 0 && order[size_t(f) - 1] >= 0)
        --f;
    while (l + 1 < Length() && order[size_t(l) + 1] >= 0)
        ++l;
    *first = f;
    *last = l;
    return true;
}

} // namespace usable
