// UsableAreaGenerator: phases 5 to 8, the zones across each wall, window niches, the segment offsets of the
// category rules and the creation of the usable-area zones.
#include "zones/usable_area/UsableAreaGenerator.h"

#include "foundation/CXMessageLog.h"
#include "geometry/Intersections.h"
#include "math/VecMath.h"
#include "shell/Progress.h"
#include "zones/usable_area/UsableAreaConstants.h"
#include "zones/usable_area/UsableAreaHost.h"
#include "zones/usable_area/UsableAreaTools.h"

#include <algorithm>
#include <cmath>

namespace usable {

namespace {

// Turns each zone's work contour into a new usable-area zone. AssignNeighbours first records on
// every wall which zones touch it, then uses those records to split wall-bound segments and give
// them the zone and category across the wall. AddOpeningNiches cuts niches into straight wall
// segments that have no neighbour. CreateUsableZone finally shifts segments by wall thickness
// according to the categories, joins them into a polygon, creates the zone and writes the areas to
// the source zone. The work contour carries the result from step to step, so neighbours must be
// assigned before the other two run.
bool Near(const Vec3& a, const Vec3& b, double tolerance) { return Flat(a - b).Length() < tolerance; }

// The kernel takes a sweep of exactly 0 as a straight piece.
double Sweep(double angle) { return std::fabs(angle) < kTolerance ? 0.0 : angle; }

// Flat leaves out the height, so the direction is a plan direction. For a curved wall it is that
// of the chord, which is why WallPointAt uses it only in its straight branch.
Vec3 WallDirection(const UsableAreaWall& w) { return math::Normalized(Flat(w.end - w.begin)); }

} // namespace

// Runs two phases and moves the caller's phase counter on by both. A null progress is allowed in
// the loops.
void UsableAreaGenerator::AssignNeighbours(CXProgress* progress, int32_t* phase) {
    StartGenerationPhase(progress, *phase, int32_t(zones.size()));
    for (size_t k = 0; k < zones.size(); ++k) {
        if (progress)
            progress->SetValue(int32_t(k));
        SplitEdgesByRelations(zones[k]);
    }
    // A second loop is needed because a wall knows its zones only after every zone has been
    // through the first. In a single loop, the first zone would not find the second across their
    // common wall.
    StartGenerationPhase(progress, *phase + 1, int32_t(zones.size()));
    for (size_t k = 0; k < zones.size(); ++k) {
        if (progress)
            progress->SetValue(int32_t(k));
        AssignSegmentNeighbours(zones[k]);
    }
    *phase += 2;
}

namespace {

// A segment's points by a parameter along it: the distance from its start for a straight segment, the angle
// about its centre (in the direction of its sweep) for an arc. Curved segments meet curved walls about the same
// centre only; straight ones meet straight walls.
class SegmentParam {
public:
    // Check Valid() before using the parameters: a straight segment of almost no length, or an arc
    // for which no centre is found, is not valid.
    SegmentParam(const Vec3& start, const Vec3& end, double angle)
        : start_(Flat(start)), end_(Flat(end)), angle_(angle), curved_(std::fabs(angle) >= kTolerance),
          frame_(start, end) {
        if (curved_)
            valid_ = math::ArcCenter(start_, end_, angle_, centre_);
        else
            valid_ = Flat(end - start).Length() >= kTolerance;
    }
    bool Valid() const { return valid_; }
    bool Curved() const { return curved_; }
    const Vec3& Centre() const { return centre_; }
    // Not negative for either sweep direction, so parameters on the segment run from 0 to Extent()
    // and the sign of the angle is put back only by Point and ArcBetween.
    double Extent() const { return curved_ ? std::fabs(angle_) : Flat(end_ - start_).Length(); }
    double Param(const Vec3& p) const {
        if (!curved_)
            return frame_.X(p);
        Vec3 a = start_ - centre_, b = Flat(p) - centre_;
        // The signed angle from the start radius to the point, between -180 and 180 degrees, so
        // long arcs need the correction below. With a sweep of 270 degrees, a point 200 degrees
        // along comes out as -160; adding 360 puts it inside the arc, so it becomes 200. A point
        // 10 degrees before the start stays at -10, since the end is 80 degrees away from it.
        double t = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
        if (angle_ < 0)
            t = -t;
        // A point before the start is taken on the side of the arc it lies nearer to: before the start or
        // beyond the end.
        if (t < 0 && t + 2 * M_PI - std::fabs(angle_) < -t)
            t += 2 * M_PI;
        return t;
    }
    // The inverse of Param for points on the segment: an arc turns the start radius about the
    // centre, clockwise for a negative sweep.
    Vec3 Point(double t) const {
        if (!curved_)
            return frame_.Point(t, 0);
        double a = angle_ < 0 ? -t : t, c = std::cos(a), s = std::sin(a);
        Vec3 r = start_ - centre_;
        return Vec3(centre_.x + r.x * c - r.y * s, centre_.y + r.x * s + r.y * c, 0);
    }
    // Gives the signed sweep for a part of the segment, so the parts of a clockwise arc stay
    // clockwise.
    double ArcBetween(double t0, double t1) const { return curved_ ? (angle_ < 0 ? -(t1 - t0) : t1 - t0) : 0.0; }

private:
    Vec3 start_, end_;
    double angle_;
    bool curved_;
    PlanFrame frame_;
    Vec3 centre_;
    bool valid_ = false;
};

// The point at a distance along a wall's reference line or arc, from its begin.
Vec3 WallPointAt(const UsableAreaWall& w, double distance) {
    Vec3 b = Flat(w.begin);
    if (std::fabs(w.arcAngle) <= kTolerance)
        return b + WallDirection(w) * distance;
    // Distance along the arc divided by the radius is the angle to turn: 2.5 along a radius of 5
    // is 0.5 radians. A radius near zero returns the begin point instead of dividing by it.
    double radius = Flat(b - w.centre).Length();
    if (radius < kTolerance)
        return b;
    double a = (w.arcAngle < 0 ? -distance : distance) / radius, c = std::cos(a), s = std::sin(a);
    Vec3 r = b - w.centre;
    return Vec3(w.centre.x + r.x * c - r.y * s, w.centre.y + r.x * s + r.y * c, 0);
}

// Whether a wall can bound the segment: straight with straight, curved about the same centre with curved.
bool WallFitsSegment(const UsableAreaWall& w, const SegmentParam& segment) {
    // A wall whose kind is neither straight nor curved fits no segment, so it gives neither split
    // points nor neighbours.
    if (!segment.Curved())
        return w.kind == kWallStraight;
    return w.kind == kWallCurved && Flat(w.centre - segment.Centre()).Length() < kSameCentre;
}

} // namespace

// Does two jobs. It mirrors the zone's relations onto the walls, with the zone as the element,
// which CollectNeighbourPieces reads later; then it splits the edges that have several relations
// where a relation begins or ends.
void UsableAreaGenerator::SplitEdgesByRelations(UsableAreaZone& zone) {
    for (int32_t r = 0; r < zone.relations.Count(); ++r) {
        int32_t slot = FindSlotByHostIndex(wallIndex, zone.relations.element[size_t(r)]);
        if (slot >= 0)
            walls[size_t(slot)].relations.Add(zone.hostIndex, zone.relations.edge[size_t(r)],
                                              zone.relations.start[size_t(r)], zone.relations.end[size_t(r)]);
    }
    std::vector<int32_t> done;
    // An edge number appears once per relation. Edges with a single relation need no split, and
    // done keeps the others from being split twice.
    for (int32_t edge : zone.relations.edge) {
        if (std::count(zone.relations.edge.begin(), zone.relations.edge.end(), edge) < 2 ||
            std::count(done.begin(), done.end(), edge) > 0)
            continue;
        done.push_back(edge);
        const UsableAreaSegment* seg = nullptr;
        // The segment is looked up in the first contour, not in the work contour that the splits
        // change.
        for (int32_t p = 0; p < zone.firstContour.Length() && !seg; ++p) {
            const UsableAreaSegment* s = zone.firstContour.At(p);
            if (s && s->edgeNumber == edge)
                seg = s;
        }
        if (!seg)
            continue;
        SegmentParam param(seg->start, seg->end, seg->arcAngle);
        if (!param.Valid())
            continue;
        std::vector<std::pair<double, int32_t>> splits;
        for (int32_t r = 0; r < zone.relations.Count(); ++r) {
            if (zone.relations.edge[size_t(r)] != edge)
                continue;
            const UsableAreaWall* w = FindWall(zone.relations.element[size_t(r)]);
            if (!w || !WallFitsSegment(*w, param))
                continue;
            // Both ends of each relation are candidates, but only those strictly inside the edge
            // count. On an edge of length 6 with relations from 0 to 2.5 and from 2.5 to 6, the
            // ends 0 and 6 drop out and 2.5 stays twice, once for each wall.
            for (double d : {zone.relations.start[size_t(r)], zone.relations.end[size_t(r)]}) {
                double t = param.Param(WallPointAt(*w, d));
                if (t > kTolerance && t < param.Extent() - kTolerance)
                    splits.push_back({t, w->hostIndex});
            }
        }
        if (splits.empty())
            continue;
        // Sorts by position along the edge, then by wall index, so that points and wallsAt stay
        // parallel and in the order of travel.
        std::sort(splits.begin(), splits.end());
        std::vector<int32_t> wallsAt;
        std::vector<Vec3> points;
        for (const auto& [t, wall] : splits) {
            points.push_back(param.Point(t));
            wallsAt.push_back(wall);
        }
        zone.workContour.SplitSegment(seg->start, seg->end, seg->arcAngle, param.Centre(), wallsAt, points);
    }
}

// Lists the stretches of one segment that have another zone across the wall, in order from its
// start. The zone's relations lead to the walls of the edge, and the walls' relations lead on to
// the other zones. The segment may be just a part of the edge.
void UsableAreaGenerator::CollectNeighbourPieces(const UsableAreaZone& zone, int32_t edge, const Vec3& start,
                                                 const Vec3& end, double angle, UsableAreaContour* pieces) const {
    pieces->segments.clear();
    pieces->order.clear();
    SegmentParam param(start, end, angle);
    if (!param.Valid())
        return;
    double extent = param.Extent();
    struct Found {
        double t0, t1;
        UsableAreaSegment piece;
    };
    std::vector<Found> found;
    for (int32_t r = 0; r < zone.relations.Count(); ++r) {
        if (zone.relations.edge[size_t(r)] != edge)
            continue;
        const UsableAreaWall* w = FindWall(zone.relations.element[size_t(r)]);
        if (!w || !WallFitsSegment(*w, param))
            continue;
        for (int32_t k = 0; k < w->relations.Count(); ++k) {
            int32_t other = w->relations.element[size_t(k)];
            int32_t slot = FindSlotByHostIndex(zoneIndex, other);
            if (other == zone.hostIndex || slot < 0)
                continue;
            double t0 = param.Param(WallPointAt(*w, w->relations.start[size_t(k)]));
            double t1 = param.Param(WallPointAt(*w, w->relations.end[size_t(k)]));
            // The wall may run against the segment, which reverses the two parameters.
            if (t0 > t1)
                std::swap(t0, t1);
            // Cuts the stretch to this segment. On a segment of length 4, a stretch from -1 to 2.5
            // becomes 0 to 2.5, while one from 5 to 7 shrinks to nothing at 4 and is dropped.
            t0 = std::clamp(t0, 0.0, extent);
            t1 = std::clamp(t1, 0.0, extent);
            if (t1 - t0 <= kTolerance)
                continue;
            UsableAreaSegment piece;
            piece.start = param.Point(t0);
            piece.end = param.Point(t1);
            piece.arcAngle = param.ArcBetween(t0, t1);
            piece.boundKind = kBoundWall;
            piece.boundIndex = w->hostIndex;
            piece.neighbourZone = other;
            piece.neighbourCategory = zones[size_t(slot)].category;
            found.push_back({t0, t1, piece});
        }
    }
    // Pieces are appended in sorted order because AssignSegmentNeighbours reads them by index as
    // consecutive. The stable sort leaves pieces with equal starts in the order they were found.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.t0 < b.t0; });
    for (const Found& f : found)
        pieces->order.push_back(pieces->Append(f.piece));
}

void UsableAreaGenerator::AssignSegmentNeighbours(UsableAreaZone& zone) {
    UsableAreaContour& contour = zone.workContour;
    // Goes backwards because new parts are placed after p: the positions still to be visited do
    // not shift, and the new parts are not visited again.
    for (int32_t p = contour.Length() - 1; p >= 0; --p) {
        UsableAreaSegment* s = contour.At(p);
        if (!s || !s->IsWallBound())
            continue;
        UsableAreaContour pieces;
        CollectNeighbourPieces(zone, s->edgeNumber, s->start, s->end, s->arcAngle, &pieces);
        int32_t n = int32_t(pieces.segments.size());
        if (n == 0)
            continue;
        // A single neighbour takes the whole segment, even when its piece covers only a part of
        // it.
        if (n == 1) {
            s->neighbourZone = pieces.segments[0].neighbourZone;
            s->neighbourCategory = pieces.segments[0].neighbourCategory;
            continue;
        }
        // One segment per piece, covering the replaced segment without gaps or overlaps: consecutive pieces meet
        // halfway between the end of one and the start of the next.
        UsableAreaSegment original = *s;
        SegmentParam param(original.start, original.end, original.arcAngle);
        std::vector<double> bounds{0.0};
        // On a segment of length 5, pieces from 0 to 2 and from 2.3 to 5 give the bounds 0, 2.15
        // and 5.
        for (int32_t k = 0; k + 1 < n; ++k)
            bounds.push_back((param.Param(pieces.segments[size_t(k)].end) +
                              param.Param(pieces.segments[size_t(k) + 1].start)) / 2);
        bounds.push_back(param.Extent());
        std::vector<UsableAreaSegment> parts;
        for (int32_t k = 0; k < n; ++k) {
            UsableAreaSegment part = original;
            part.neighbourZone = pieces.segments[size_t(k)].neighbourZone;
            part.neighbourCategory = pieces.segments[size_t(k)].neighbourCategory;
            // The outer ends are copied rather than computed, so the contour still meets the
            // adjoining segments exactly.
            part.start = k == 0 ? original.start : param.Point(bounds[size_t(k)]);
            part.end = k == n - 1 ? original.end : param.Point(bounds[size_t(k) + 1]);
            part.arcAngle = param.ArcBetween(bounds[size_t(k)], bounds[size_t(k) + 1]);
            parts.push_back(part);
        }
        *s = parts[0];
        std::vector<int32_t> numbers;
        // The first part was written through s before this loop, because appending may move the
        // segments and leave s dangling.
        for (int32_t k = 1; k < n; ++k)
            numbers.push_back(contour.Append(parts[size_t(k)]));
        contour.PlaceAfter(p, numbers);
    }
}

// Handles straight wall-bound segments without a neighbour zone. Returns false only when the zone
// is not found; a zone without suitable openings still returns true.
bool UsableAreaGenerator::AddOpeningNiches(const hostkit::HostGuid& guid, int32_t index) {
    UsableAreaZone* zone = FindZoneByGuidOrIndex(guid, index);
    if (!zone)
        return false;
    bool clockwise = zone->IsOuterContourClockwise();
    bool hole = false;
    UsableAreaContour& contour = zone->workContour;
    for (int32_t p = 0; p < contour.Length(); ++p) {
        if (contour.IsSeparator(p)) {
            hole = true;
            continue;
        }
        UsableAreaSegment* s = contour.At(p);
        if (!s || !s->IsWallBound() || s->neighbourZone != 0 || s->IsCurved())
            continue;
        const UsableAreaWall* w = FindWall(s->boundIndex);
        if (!w)
            continue;
        double length = Flat(s->end - s->start).Length();
        PlanFrame frame(s->start, s->end);
        Vec3 u = WallDirection(*w);
        struct Counted {
            double width, depth, centre;
        };
        std::vector<Counted> counted;
        for (const UsableAreaOpening& o : w->openings) {
            double depth = o.depth;
            // The opening's depth counts from one face of its wall. Whether the segment runs with
            // or against the wall, the contour's direction and the opening's side together decide
            // if it must be counted from the other face: a depth of 0.1 in a wall of 0.4 then
            // becomes 0.3.
            if ((math::Dot(u, frame.xAxis) < 0) == (clockwise != o.side))
                depth = w->thickness - o.depth;
            if (std::fabs(depth) < kMinNicheDepth)
                continue;
            double x0 = frame.X(Flat(w->begin) + u * (o.position - o.width / 2));
            double x1 = frame.X(Flat(w->begin) + u * (o.position + o.width / 2));
            if (x0 > x1)
                std::swap(x0, x1);
            // Both sides of the opening must fall on this segment. On a length of 4, an opening
            // from 3.5 to 4.5 is left out as a whole, not cut off.
            if (x0 < kTolerance || x0 > length + kTolerance || x1 < kTolerance || x1 > length + kTolerance)
                continue;
            counted.push_back({o.width, depth, (x0 + x1) / 2});
        }
        if (counted.empty())
            continue;
        // The niches are chained from one to the next along the segment, so they must be in its
        // direction, which the wall's own list need not follow.
        std::sort(counted.begin(), counted.end(), [](const Counted& a, const Counted& b) { return a.centre < b.centre; });
        // An anticlockwise outer contour gives -1 and a clockwise one 1; in a hole the sign is
        // reversed.
        double sign = clockwise == hole ? -1.0 : 1.0;
        Vec3 originalEnd = s->end;
        std::vector<int32_t> numbers;
        auto add = [&](const Vec3& from, const Vec3& to) {
            UsableAreaSegment n;
            n.start = from;
            n.end = to;
            numbers.push_back(contour.Append(n));
        };
        // Each opening adds four segments: in, along the niche, back out, and on to the next
        // opening or the original end. With centre 1, width 1, depth 0.2 and sign -1, the path
        // goes (0.5, 0), (0.5, -0.2), (1.5, -0.2), (1.5, 0).
        for (size_t k = 0; k < counted.size(); ++k) {
            double c = counted[k].centre, h = counted[k].width / 2, d = sign * counted[k].depth;
            add(frame.Point(c - h, 0), frame.Point(c - h, d));
            add(frame.Point(c - h, d), frame.Point(c + h, d));
            add(frame.Point(c + h, d), frame.Point(c + h, 0));
            Vec3 next = k + 1 < counted.size() ? frame.Point(counted[k + 1].centre - counted[k + 1].width / 2, 0)
                                               : originalEnd;
            add(frame.Point(c + h, 0), next);
        }
        // The original segment now ends at the first niche. It is fetched again because the
        // appends may have moved it, and its old end was saved beforehand for the last piece.
        contour.At(p)->end = frame.Point(counted[0].centre - counted[0].width / 2, 0);
        contour.PlaceAfter(p, numbers);
    }
    return true;
}

// Mode 0 moves the segment by half the wall's thickness, any other mode by all of it; to the left
// of its direction, or to the right when side is set. From (0, 0) to (4, 0) with a thickness of
// 0.3 and mode 0, it moves to y = 0.15, or to -0.15 with side. An unknown wall leaves the ends
// unchanged.
void UsableAreaGenerator::OffsetSegmentByWall(Vec3* start, Vec3* end, double angle, int32_t wall, int32_t mode,
                                              bool side) const {
    const UsableAreaWall* w = FindWall(wall);
    if (!w)
        return;
    double d = mode == 0 ? w->thickness / 2 : w->thickness;
    if (side)
        d = -d;
    if (std::fabs(angle) <= kTolerance) {
        Vec3 dir = math::Normalized(Flat(*end - *start)), n(-dir.y, dir.x, 0);
        *start = Flat(*start) + n * d;
        *end = Flat(*end) + n * d;
        return;
    }
    // An arc keeps its centre and angle; its ends move radially to the same side as a straight segment's would.
    Vec3 centre;
    if (!math::ArcCenter(Flat(*start), Flat(*end), angle, centre))
        return;
    double towardsCentre = angle > 0 ? 1.0 : -1.0;
    for (Vec3* p : {start, end}) {
        // With a positive sweep the centre lies to the left, so a move to the left shortens the
        // radius; with a negative sweep it lengthens it.
        Vec3 radial = math::Normalized(Flat(*p) - centre);
        *p = Flat(*p) - radial * (d * towardsCentre);
    }
}

// Gives the segment's ends after it and both adjoining segments have been moved by the category
// rule, without storing them in the segment. False means that there is no geometry, that the
// marker is set, or that the moved start does not meet the previous segment; in the last case the
// ends are still filled in.
bool UsableAreaGenerator::AdjustSegment(UsableAreaContour& contour, int32_t position, int32_t category, bool side,
                                        Vec3* start, Vec3* end, double* angle, int32_t* marker) const {
    if (!contour.GetGeometry(position, start, end, angle, marker) || *marker != 0)
        return false;
    int32_t first = 0, last = 0;
    contour.ContourRange(position, &first, &last);
    // The adjoining segments wrap round within the same contour, so the first follows the last.
    int32_t previous = position > first ? position - 1 : last;
    int32_t next = position < last ? position + 1 : first;
    if (previous == position || next == position)
        return true;
    struct Moved {
        Vec3 start, end;
        double angle;
        bool moved;
    };
    auto move = [&](int32_t p) {
        const UsableAreaSegment& s = *contour.At(p);
        Moved m{s.start, s.end, s.arcAngle, false};
        // For a zone of category 2, a neighbour of category 2 gives mode 0 and half the wall, a
        // neighbour of category 1 the whole wall, and one of category 3 leaves the segment where
        // it is.
        if (s.IsWallBound() && s.neighbourCategory >= 1 && s.neighbourCategory <= category) {
            OffsetSegmentByWall(&m.start, &m.end, m.angle, s.boundIndex, category - s.neighbourCategory, side);
            m.moved = true;
        }
        return m;
    };
    Moved before = move(previous), self = move(position), after = move(next);
    if (!before.moved && !self.moved && !after.moved)
        return true;
    bool ok = true;
    *start = self.start;
    // Segments moved by different amounts no longer share an end, so the new corner is where the
    // two curves meet. Ends that still coincide are kept.
    if (!Near(before.end, self.start, kTolerance)) {
        Vec3 found[2];
        int32_t n = geo::CurveIntersect(before.start, before.end, Sweep(before.angle), self.start, self.end,
                                        Sweep(self.angle), found);
        // With two meeting points, the one with the smaller summed distance to both loose ends is
        // taken.
        if (n == 2)
            *start = Flat(found[0] - before.end).Length() + Flat(found[0] - self.start).Length() <=
                             Flat(found[1] - before.end).Length() + Flat(found[1] - self.start).Length()
                         ? found[0]
                         : found[1];
        else if (n == 1)
            *start = found[0];
        else
            ok = false;
    }
    *end = self.end;
    if (!Near(self.end, after.start, kTolerance)) {
        Vec3 found[2];
        int32_t n = geo::CurveIntersect(self.start, self.end, Sweep(self.angle), after.start, after.end,
                                        Sweep(after.angle), found);
        if (n == 2)
            *end = Flat(found[0] - self.end).Length() + Flat(found[0] - after.start).Length() <=
                           Flat(found[1] - self.end).Length() + Flat(found[1] - after.start).Length()
                       ? found[0]
                       : found[1];
        else if (n == 1)
            *end = found[0];
        else {
            // No meeting point, as between two parallel parts moved by half and by the whole wall:
            // a straight segment joins the moved ends. It goes into the contour right after this
            // one, so the contour grows while CreateUsableZone is walking it.
            UsableAreaSegment bridge;
            bridge.start = self.end;
            bridge.end = after.start;
            contour.PlaceAfter(position, {contour.Append(bridge)});
        }
    }
    *start = Flat(*start);
    *end = Flat(*end);
    return ok;
}

// Returns false when the zone is not found or its contour encloses nothing. Failures after that
// are logged and still return true.
bool UsableAreaGenerator::CreateUsableZone(const hostkit::HostGuid& guid, int32_t index) {
    UsableAreaZone* zone = FindZoneByGuidOrIndex(guid, index);
    if (!zone)
        return false;
    bool clockwise = zone->IsOuterContourClockwise();
    bool hole = false;
    UsableAreaPolygon polygon;
    UsableAreaContour& contour = zone->workContour;
    int32_t appended = 0, firstPosition = -1, closed = 0;
    Vec3 lastEnd;
    // The length is read again on every round because AdjustSegment may insert a segment after p,
    // which is then visited next.
    for (int32_t p = 0; p < contour.Length(); ++p) {
        if (contour.IsSeparator(p)) {
            if (contour.order[size_t(p)] == kEndList)
                break;
            // A separator with no segments before it closes nothing.
            if (firstPosition < 0)
                continue;
            if (appended < 2) {
                gMessageLog.Append("\nWarning! Incorrect curve Room Number:").Append(zone->roomNumber);
            } else {
                Vec3 s, e;
                double a = 0;
                int32_t marker = 0;
                // The first segment is adjusted once more to get its start, where the contour must
                // close. Its position is still right, since insertions come after it.
                AdjustSegment(contour, firstPosition, zone->category, clockwise == hole, &s, &e, &a, &marker);
                if (Flat(lastEnd - s).Length() > kTolerance)
                    AppendPolygonEdge(lastEnd, s, 0.0, polygon);
            }
            hole = true;
            ClosePolygonContour(polygon);
            ++closed;
            firstPosition = -1;
            appended = 0;
            continue;
        }
        Vec3 s, e;
        double a = 0;
        int32_t marker = 0;
        AdjustSegment(contour, p, zone->category, clockwise == hole, &s, &e, &a, &marker);
        if (firstPosition < 0) {
            AppendPolygonEdge(s, e, a, polygon);
            firstPosition = p;
        } else {
            // A straight edge fills the gap where the adjusted segments do not meet.
            if (Flat(lastEnd - s).Length() > kTolerance)
                AppendPolygonEdge(lastEnd, s, 0.0, polygon);
            AppendPolygonEdge(s, e, a, polygon);
        }
        ++appended;
        lastEnd = e;
    }
    int32_t points = int32_t(polygon.points.size());
    // Two points are enough only with an arc, since two straight edges between them enclose no
    // area.
    bool qualifies = closed > 0 && (points > 2 || (points >= 2 && !polygon.arcAngles.empty()));
    if (!qualifies) {
        gMessageLog.Append("\nWarning! Incorrect curve Room Number:").Append(zone->roomNumber);
        return false;
    }
    Vec3 centroid;
    PointRangeCentroid(polygon.points, 1, polygon.ends.back(), &centroid);
    // Taking the length of the area vector makes both areas independent of the polygon's
    // direction.
    zone->usableArea = PolygonAreaVector(polygon).Length();
    zone->netArea = PolygonAreaVector(zone->polygon).Length();
    // The new zone first: a room whose new zone cannot be made keeps the one it had.
    ZoneElement created;
    if (!created.CreateZone(zone->story, polygon, centroid, zone->categoryField, zone->roomName, zone->roomNumber)) {
        gMessageLog.Append("\nWarning! Zone generation failed, Room Number:").Append(zone->roomNumber);
        return true;
    }
    // The older usable-area zone of this source zone goes; another room's of the same number stays. New zones
    // take the next host indices, so the indices read before stay those of the older zones.
    for (const UsableAreaRoomRef& ref : roomRefs)
        if (ref.owner == zone->hostIndex) {
            ZoneElement old(kTypeZone, hostkit::HostGuid{}, ref.hostIndex);
            if (old.LoadElement())
                old.DeleteElement();
        }
    ZoneElement source(kTypeZone, hostkit::HostGuid{}, zone->hostIndex);
    CXString libPart;
    // The order matters, as LoadMemo needs the loaded element. The library part's name is not used
    // further; it only has to be readable. On failure the new zone stays, but the source zone gets
    // no areas.
    if (!source.LoadElement() || !source.GetLibPartName(&libPart) || !source.LoadMemo()) {
        gMessageLog.Append("\nWarning! Zone generation failed, Room Number:").Append(zone->roomNumber);
        return true;
    }
    double factor = 1.0;
    CXString unit;
    GetAreaUnit(&factor, &unit);
    source.SetParamFromText(kAreaUnitParam, unit.GetText());
    CXString usableText, netText;
    usableText.Format("%1.15f", factor * zone->usableArea);
    netText.Format("%1.15f", factor * zone->netArea);
    source.SetParamFromText(kUsableArea, usableText.GetText());
    gMessageLog.Append("\nGSA Calc Area '")
        .Append(zone->roomNumber)
        .Append("' cat-")
        .AppendFormat("%d", zone->category)
        .Append(" - net: ")
        .Append(netText)
        .Append(" usable:")
        .Append(usableText)
        .Append("[")
        .Append(unit)
        .Append("]");
    CXString category;
    source.GetParamString(kCategoryParam, &category);
    // A category that is not rentable gets a rentable area of zero, while its usable area keeps
    // the computed value.
    source.SetParamFromText(kRentableArea, IsRentableCategory(category.GetText()) ? usableText.GetText() : "0.0");
    // Applied once, after all the parameters have been set.
    source.ApplyParams();
    return true;
}

} // namespace usable
