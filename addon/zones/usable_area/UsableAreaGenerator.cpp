// UsableAreaGenerator: the run, phases 1 to 4 (walls, zones, wall and column relations, contour cleaning) and the
// face tests.
#include "zones/usable_area/UsableAreaGenerator.h"

#include "foundation/CXMessageLog.h"
#include "math/VecMath.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "zones/usable_area/UsableAreaConstants.h"
#include "zones/usable_area/UsableAreaHost.h"
#include "zones/usable_area/UsableAreaTools.h"
#include "zones/usable_area/ZoneRelationData.h"

#include <cmath>
#include <cstring>

namespace usable {

namespace {

// The comparison is strict, so two points exactly one tolerance apart do not count as near.
bool Near(const Vec3& a, const Vec3& b, double tolerance) { return Flat(a - b).Length() < tolerance; }

// Whether the point lies on the outline, on a vertex or on an edge between two vertices of one contour.
bool OnOutline(const UsableAreaPolygon& outline, const Vec3& point, double tolerance) {
    const Vec3 p = Flat(point);
    // Points and contours count from 1: ends[0] is 0 and points[0] is a placeholder. A triangle
    // has ends {0, 4}, with points 1 to 3 as its corners and point 4 repeating the first.
    for (int32_t k = 1; k <= outline.ContourCount(); ++k) {
        const int32_t first = outline.ends[size_t(k - 1)] + 1, last = outline.ends[size_t(k)];
        for (int32_t i = first; i <= last && i < int32_t(outline.points.size()); ++i) {
            const Vec3 a = Flat(outline.points[size_t(i)]);
            if (Flat(p - a).Length() < tolerance)
                return true;
            // The last point of a contour has been tested as a vertex, but no edge leaves it; the
            // point after it belongs to the next contour.
            if (i == last || i + 1 >= int32_t(outline.points.size()))
                continue;
            const Vec3 ab = Flat(outline.points[size_t(i + 1)]) - a;
            const double length2 = math::Dot(ab, ab);
            // An edge without length would make the division below divide by zero, and its
            // vertices are tested on their own anyway.
            if (length2 <= 0)
                continue;
            // t is the place of the nearest point along the edge, held between its two ends. On an
            // edge of length 10, a point whose projection lies 12 along gives 120 / 100 = 1.2,
            // which becomes 1, so the distance is taken to the end vertex.
            const double t = std::clamp(math::Dot(p - a, ab) / length2, 0.0, 1.0);
            if (Flat(p - (a + ab * t)).Length() < tolerance)
                return true;
        }
    }
    return false;
}

} // namespace

// The phase number is written into the progress text together with the total, so callers must pass
// phases in the numbering that kGenerationPhases counts.
void StartGenerationPhase(CXProgress* progress, int32_t phase, int32_t maximum) {
    if (!progress)
        return;
    IFCXString text(MessageKind::Name, kPhaseText);
    CXString formatted;
    formatted.Format(text.GetText(), phase, kGenerationPhases);
    progress->Start(formatted, maximum);
}

// Host indices are not slots, because ReadWalls leaves out walls it cannot load; wallIndex
// translates between them. The result is null for an unknown wall, and the pointer holds only
// until walls grows.
const UsableAreaWall* UsableAreaGenerator::FindWall(int32_t hostIndex) const {
    int32_t slot = FindSlotByHostIndex(wallIndex, hostIndex);
    return slot >= 0 && slot < int32_t(walls.size()) ? &walls[size_t(slot)] : nullptr;
}

// Null is a normal answer here: ReadZones stores no zone whose category is missing, invalid or 0.
// The pointer holds only until zones grows.
UsableAreaZone* UsableAreaGenerator::FindZone(int32_t hostIndex) {
    int32_t slot = FindSlotByHostIndex(zoneIndex, hostIndex);
    return slot >= 0 && slot < int32_t(zones.size()) ? &zones[size_t(slot)] : nullptr;
}

// Either key is enough, and the first zone that fits one of them is returned. Stored host indices
// start at 1, so an index of 0 leaves the decision to the GUID.
UsableAreaZone* UsableAreaGenerator::FindZoneByGuidOrIndex(const hostkit::HostGuid& guid, int32_t index) {
    for (UsableAreaZone& z : zones)
        if (SameGuid(z.guid, guid) || z.hostIndex == index)
            return &z;
    return nullptr;
}

// Index 0 stands for no wall. Walls of other kinds are refused as well, which keeps RemoveWallEnds
// from treating their segments as wall ends.
bool UsableAreaGenerator::IsStraightOrCurvedWall(int32_t hostIndex) const {
    if (hostIndex == 0)
        return false;
    const UsableAreaWall* w = FindWall(hostIndex);
    return w && (w->kind == kWallStraight || w->kind == kWallCurved);
}

// Host elements count from 1, while slots in walls count from 0 and have no gaps for the walls
// that fail to load.
void UsableAreaGenerator::ReadWalls(CXProgress* progress) {
    int32_t count = GetElemCountOfType(kTypeWall);
    StartGenerationPhase(progress, 1, count);
    for (int32_t index = 1; index <= count; ++index) {
        if (progress)
            progress->SetValue(index - 1);
        ZoneElement element(kTypeWall, hostkit::HostGuid{}, index);
        WallGeometry g;
        if (!element.LoadElement() || !element.GetWallGeometry(&g))
            continue;
        UsableAreaWall w;
        w.hostIndex = index;
        w.begin = g.begin;
        w.end = g.end;
        w.side = g.side;
        w.thickness = g.thickness;
        // The offset is brought to one meaning whatever the side flag: the distance from the
        // reference line to the face on its right, seen from begin to end. With thickness 0.3 and
        // offset 0.1, a wall with the flag set stores 0.2. SegmentOnWallFace relies on this.
        w.offset = g.side ? g.thickness - g.offset : g.offset;
        w.arcAngle = g.arcAngle;
        w.kind = g.kind;
        w.story = element.StoryIndex();
        double level = StoryLevelOf(w.story);
        // The z values of begin and end are used as the wall's lower and upper heights above its
        // story, not as a slope. At story level 3.0, values 0 and 2.7 give the range 3.0 to 5.7,
        // which CollectZoneWalls compares with the zone's range.
        w.bottom = level + g.begin.z;
        w.top = level + g.end.z;
        // Only curved walls get a centre; SegmentOnWallFace measures radii and angles from it.
        if (w.arcAngle != 0.0)
            math::ArcCenter(Flat(w.begin), Flat(w.end), w.arcAngle, w.centre);
        std::vector<hostkit::HostGuid> linked;
        element.CollectWindowGuids(linked);
        for (const hostkit::HostGuid& guid : linked) {
            ZoneElement item(kTypeWindow, guid, 0);
            WallItemGeometry ig;
            if (!item.LoadElement() || !item.GetWallItemGeometry(&ig))
                continue;
            w.openings.push_back(UsableAreaOpening{guid, ig.position, ig.width, ig.depth, ig.fourth, ig.side});
        }
        // The pair is added before the wall is stored, so walls.size() is still the slot the wall
        // is about to take. Swapping the two lines would shift every entry by one.
        AddHostIndexPair(wallIndex, int32_t(walls.size()), index);
        walls.push_back(std::move(w));
    }
    // One sort after the loop is enough, since FindWall is not called while walls are being read.
    SortHostIndexPairs(wallIndex);
}

// Zones on the usable-area layer become room references; the others are source zones, and of those
// only the ones with a positive category enter zones. Relations to walls and columns are read in
// the same pass.
void UsableAreaGenerator::ReadZones(CXProgress* progress) {
    int32_t count = GetElemCountOfType(kTypeZone);
    StartGenerationPhase(progress, 2, count);
    std::vector<CXString> numbers;
    std::vector<UsableAreaOutline> usableOutlines, sourceOutlines;   // usableOutlines[k] is that of roomRefs[k]
    for (int32_t index = 1; index <= count; ++index) {
        if (progress)
            progress->SetValue(index - 1);
        ZoneElement element(kTypeZone, hostkit::HostGuid{}, index);
        if (!element.LoadElement() || !element.LoadMemo())
            continue;
        CXString layer = element.LayerName();
        CXString number = element.RoomNumber();
        if (layer.IsEqualExact(kLayerName)) {
            roomRefs.push_back(UsableAreaRoomRef{index, number, 0});
            UsableAreaOutline outline{index, element.StoryIndex(), number, UsableAreaPolygon()};
            element.GetOutlinePolygon(&outline.polygon);
            usableOutlines.push_back(std::move(outline));
            continue;
        }
        UsableAreaZone z;
        z.hostIndex = index;
        z.guid = element.Guid();
        z.story = element.StoryIndex();
        z.roomNumber = number;
        z.roomName = element.RoomName();
        z.categoryField = element.ZoneCategoryField();
        double level = StoryLevelOf(z.story);
        z.bottom = element.ZoneBaseLevel() + level;
        z.top = z.bottom + element.ZoneHeight();
        element.GetOutlinePolygon(&z.polygon);
        // The outline is kept before the category is checked, so a source zone that is later left
        // out can still be found as the owner of a usable zone.
        sourceOutlines.push_back(UsableAreaOutline{index, z.story, number, z.polygon});
        // The search stops at the first equal number, so a zone causes at most one duplicate
        // warning however many earlier zones share its number.
        for (const CXString& earlier : numbers)
            if (earlier.IsEqual(number)) {
                gMessageLog.Append("\nWarning! Duplicated Room Number:").Append(number);
                break;
            }
        numbers.push_back(number);
        CXString categoryText;
        // A parameter that cannot be read is treated like a text that names no category: both give
        // a negative value and a warning. Category 0 is accepted but drops the zone without a
        // message.
        int32_t category = element.GetParamString(kCategoryParam, &categoryText) == 0
                               ? CategoryOfText(categoryText.GetText())
                               : -1;
        if (category < 0) {
            gMessageLog.Append("\nWarning! ANSI/BOMA category is incorrect in Room Number:").Append(number);
            continue;
        }
        if (category == 0)
            continue;
        z.category = category;
        // The zone's relations of the host are read here, while the element is at hand.
        ZoneRelationData relations(element);
        int32_t n = 0, wall = 0, edge = 0, column = 0;
        double start = 0, end = 0;
        // This first call is made for the count n; the loop below then fetches the relations one
        // by one.
        relations.GetWallRelation(0, &n, &wall, &start, &end, &edge);
        // The host numbers edges on its own outline: an edge the read polygon does not have is left out.
        const int32_t edgeCount = int32_t(PolygonEdges(z.polygon).size());
        for (int32_t k = 0; k < n; ++k)
            if (relations.GetWallRelation(k, &n, &wall, &start, &end, &edge) && edge >= 1 && edge <= edgeCount)
                z.relations.Add(wall, edge, start, end);
        // n still holds the number of wall relations. Without the reset, a column query that left
        // it untouched would run the loop below with the wrong count.
        n = 0;
        relations.GetColumn(0, &n, &column);
        for (int32_t k = 0; k < n; ++k)
            if (relations.GetColumn(k, &n, &column))
                z.relations.extra.push_back(column);
        AddHostIndexPair(zoneIndex, int32_t(zones.size()), index);
        SortHostIndexPairs(zoneIndex);
        zones.push_back(std::move(z));
    }
    // Owners are resolved after the loop because a usable zone can come before its source zone in
    // the host's order, and sourceOutlines is complete only now.
    for (size_t k = 0; k < roomRefs.size(); ++k)
        roomRefs[k].owner = UsableZoneOwner(usableOutlines[k], sourceOutlines);
}

// Adds wall relations by geometry for straight edges that the host left without any. Relations
// from the host take precedence: an edge that already has one is not searched.
void UsableAreaGenerator::CollectZoneWalls(int32_t slot) {
    UsableAreaZone& zone = zones[size_t(slot)];
    for (const PolygonEdge& edge : PolygonEdges(zone.polygon)) {
        // The test is made once per edge, before its walls are searched, so several walls found
        // along the same edge can all be added.
        bool related = false;
        for (int32_t e : zone.relations.edge)
            related = related || e == edge.number;
        if (related || std::fabs(edge.arcAngle) >= kTolerance)
            continue;
        double length = Flat(edge.to - edge.from).Length();
        if (length <= kMinEdge)
            continue;
        // In this frame X runs along the edge from its start and Y is the distance from its line,
        // so the edge itself covers X from 0 to length.
        PlanFrame frame(edge.from, edge.to);
        for (const UsableAreaWall& w : walls) {
            if (!LevelRangesOverlap(zone.bottom, zone.top, w.bottom, w.top) || std::fabs(w.arcAngle) > kTolerance)
                continue;
            Vec3 b = Flat(w.begin), e = Flat(w.end);
            if ((e - b).Length() < kTolerance || !IsParallel(e - b, edge.to - edge.from))
                continue;
            double x0 = frame.X(b), y0 = frame.Y(b), x1 = frame.X(e), y1 = frame.Y(e);
            // Both ends of the wall must be close to the edge's line; the thickness is allowed for
            // because the reference line may lie on the far side of the wall.
            if (std::fabs(y0) > w.thickness + kWallReach || std::fabs(y1) > w.thickness + kWallReach)
                continue;
            // The wall runs beside the edge's line but lies wholly before its start or past its
            // end.
            if ((x0 < 0 && x1 < 0) || (x0 > length && x1 > length))
                continue;
            // The edge's extent is converted to distances from the wall's begin, measured along
            // the wall. For an edge of length 5 and a wall from X 7 to X 2, s is -1, and a = 7 and
            // c = 2 are swapped to 2 and 7. Clamping to the wall's length of 5 leaves 2 to 5.
            double s = x1 > x0 ? 1.0 : -1.0;
            double a = -x0 * s, c = (length - x0) * s;
            if (a > c)
                std::swap(a, c);
            a = std::max(a, 0.0);
            c = std::min(c, std::fabs(x1 - x0));
            zone.relations.Add(w.hostIndex, edge.number, a, c);
        }
    }
}

// firstContour keeps the uncleaned state while workContour is changed. The order matters: removing
// wall ends can leave free segments, these are then offered to walls, and only what is still free
// is compared with other zones.
void UsableAreaGenerator::BuildContours(int32_t slot) {
    UsableAreaZone& zone = zones[size_t(slot)];
    zone.firstContour.BuildFromPolygon(zone.polygon, zone.relations);
    zone.workContour.BuildFromPolygon(zone.polygon, zone.relations);
    RemoveWallEnds(zone.workContour);
    RemoveColumnOutlines(zone.workContour, zone.relations);
    AssignWallsToFreeSegments(slot);
    MarkSharedZoneEdges(slot);
}

// Finds three successive segments on one wall, the two sides and the end of a wall that juts into
// the zone, and takes them out of the contour.
void UsableAreaGenerator::RemoveWallEnds(UsableAreaContour& contour) const {
    std::vector<int32_t> remembered;
    int32_t lastWall = 0, run = 0;
    // The scan runs backwards, so the position stored at run 2 is the first of the three. With
    // segments 4, 5 and 6 on one wall, run is 0 at 6, 1 at 5 and 2 at 4, and 4 is remembered. A
    // longer run is stored once.
    for (int32_t p = contour.Length() - 1; p >= 0; --p) {
        const UsableAreaSegment* s = contour.At(p);
        if (!s || !s->IsWallBound() || !IsStraightOrCurvedWall(s->boundIndex)) {
            lastWall = 0;
            run = 0;
            continue;
        }
        if (s->boundIndex == lastWall) {
            ++run;
            if (run == 2)
                remembered.push_back(p);
        } else {
            run = 0;
        }
        lastWall = s->boundIndex;
    }
    // Positions were collected from high to low, so removing entries at one does not shift those
    // still to be handled.
    for (int32_t i : remembered) {
        UsableAreaSegment* before = i > 0 ? contour.At(i - 1) : nullptr;
        UsableAreaSegment* after = contour.At(i + 3);
        if (before && after && i + 4 < contour.Length() && before->IsWallBound() && after->IsWallBound() &&
            before->boundIndex == after->boundIndex) {
            // The segments on both sides of the jutting wall belong to one wall. The one before is
            // stretched to the end of the one after, and four entries go: the three of the wall
            // end and the one after.
            if (!before->IsCurved()) {
                before->end = after->end;
                contour.RemoveEntries(i, 4);
            } else {
                Vec3 c1, c2;
                // Two arcs are merged only when they share a centre; otherwise the wall end stays
                // in the contour. The new angle spans from the start of the first arc to the end
                // of the second, keeping the first one's direction.
                if (math::ArcCenter(before->start, before->end, before->arcAngle, c1) &&
                    math::ArcCenter(after->start, after->end, after->arcAngle, c2) && Near(c1, c2, kSameCentre)) {
                    before->arcAngle = ArcAngleWithSign(before->start, after->end, c1, before->arcAngle);
                    before->end = after->end;
                    contour.RemoveEntries(i, 4);
                }
            }
            continue;
        }
        UsableAreaSegment* s = contour.At(i);
        const UsableAreaSegment* third = contour.At(i + 2);
        if (!s || !third)
            continue;
        // Without a common wall on both sides, the three segments shrink to one straight free
        // segment across the wall end, which keeps the contour closed. AssignWallsToFreeSegments
        // may bind it again.
        s->arcAngle = 0;
        s->boundKind = kBoundNone;
        s->boundIndex = 0;
        // The end is copied before the removal, since third points into the entries that are about
        // to go.
        s->end = third->end;
        contour.RemoveEntries(i + 1, 2);
    }
}

// Collects each run of segments that goes round a related column, removes it and closes the gap
// from the segments on either side. A column that cannot be loaded or has no outline is passed
// over.
void UsableAreaGenerator::RemoveColumnOutlines(UsableAreaContour& contour, const UsableAreaRelations& relations) const {
    for (int32_t column : relations.extra) {
        ZoneElement element(kTypeColumn, hostkit::HostGuid{}, column);
        UsableAreaPolygon outline;
        if (!element.LoadElement() || !element.GetOutlinePolygon(&outline))
            continue;
        auto touches = [&](const UsableAreaSegment& s, double tolerance) {
            // Starts at 1 because points[0] is the placeholder.
            for (size_t k = 1; k < outline.points.size(); ++k)
                if (Near(s.start, outline.points[k], tolerance) || Near(s.end, outline.points[k], tolerance))
                    return true;
            return false;
        };
        // A segment goes round the column when both its ends lie on the column's outline. One end at a corner of
        // the column is not enough: the wall segment that runs up to a column standing against the wall ends
        // there, and taking it into the run would cut the wall's edge out of the contour.
        auto roundColumn = [&](const UsableAreaSegment& s) {
            return OnOutline(outline, s.start, kColumnTouch) && OnOutline(outline, s.end, kColumnTouch);
        };
        int32_t low = -1, high = -1;
        // Going down to -1 gives one extra step without a segment, which closes a run that reaches
        // position 0.
        for (int32_t p = contour.Length() - 1; p >= -1; --p) {
            const UsableAreaSegment* s = p >= 0 ? contour.At(p) : nullptr;
            if (s && roundColumn(*s)) {
                if (high < 0)
                    high = p;
                low = p;
                continue;
            }
            if (high < 0 || high + 1 >= contour.Length()) {
                low = high = -1;
                continue;
            }
            bool beginsContour = low == 0 || contour.IsSeparator(low - 1);
            // The whole contour goes round the column, as for a column standing free in the zone,
            // so it is removed with its separator. With low 5, high 8 and the separator at 9, that
            // is 8 - 5 + 2 = 5 entries.
            if (beginsContour && contour.IsSeparator(high + 1)) {
                contour.RemoveEntries(low, high - low + 2);
                low = high = -1;
                continue;
            }
            int32_t v = low - 1;
            // A run at the start of its contour has no entry before it, so the neighbour is the
            // contour's last segment.
            if (beginsContour) {
                int32_t f = 0, l = 0;
                contour.ContourRange(low, &f, &l);
                v = l;
            }
            int32_t u = high + 1;
            UsableAreaSegment* sv = contour.At(v);
            UsableAreaSegment* su = contour.At(u);
            // The same wall continues on both sides of the column: sv takes over the extent of su,
            // and su is removed together with the run, hence the + 2.
            if (sv && su && sv->IsWallBound() && su->IsWallBound() && sv->boundIndex == su->boundIndex) {
                if (sv->IsCurved()) {
                    double lv = Flat(sv->end - sv->start).Length(), lu = Flat(su->end - su->start).Length();
                    // A centre worked out from a longer chord is less sensitive to small errors in
                    // its ends. This has to precede the change of sv->end, because longer may be
                    // sv itself.
                    const UsableAreaSegment& longer = lv > lu ? *sv : *su;
                    Vec3 centre;
                    if (math::ArcCenter(longer.start, longer.end, longer.arcAngle, centre))
                        sv->arcAngle = ArcAngleWithSign(sv->start, su->end, centre, sv->arcAngle);
                }
                sv->end = su->end;
                contour.RemoveEntries(low, high - low + 2);
            } else if (su) {
                // The neighbours belong to different bounds, so both stay and are joined with each
                // other; only the run is removed.
                contour.JoinSegments(v, u);
                contour.RemoveEntries(low, high - low + 1);
            } else {
                // The run ends its contour: join the segment before it to the first segment that is not part of
                // the column's outline.
                int32_t c = low;
                while (c > 0 && !contour.IsSeparator(c - 1))
                    --c;
                int32_t h = c;
                while (h < low && contour.At(h) && !contour.At(h)->IsWallBound() && touches(*contour.At(h), kTolerance))
                    ++h;
                contour.JoinSegments(v, h);
                // The later entries are removed first so that c and h still point to the right
                // places for the second removal.
                contour.RemoveEntries(low, high - low + 1);
                if (c < h)
                    contour.RemoveEntries(c, h - c);
            }
            low = high = -1;
        }
    }
}

// Binds free segments to a wall whose face they lie on. Segments that fit no wall stay free for
// MarkSharedZoneEdges.
void UsableAreaGenerator::AssignWallsToFreeSegments(int32_t slot) {
    UsableAreaZone& zone = zones[size_t(slot)];
    UsableAreaContour& contour = zone.workContour;
    for (int32_t p = 0; p < contour.Length(); ++p) {
        UsableAreaSegment* s = contour.At(p);
        if (!s || s->boundKind != kBoundNone)
            continue;
        int32_t chosen = 0;
        // Walls of the adjoining segments are tried first, the preceding one before the following
        // one. A segment bound earlier in this pass counts too, so a wall can carry on along
        // several free segments.
        for (int32_t q : {p - 1, p + 1}) {
            const UsableAreaSegment* n = contour.At(q);
            if (!chosen && n && n->IsWallBound() && SegmentOnWall(n->boundIndex, *s))
                chosen = n->boundIndex;
        }
        // The search does not stop at a hit: when several walls of the story fit, the last one in
        // walls is taken.
        if (!chosen)
            for (const UsableAreaWall& w : walls)
                if (w.story == zone.story && SegmentOnWall(w.hostIndex, *s))
                    chosen = w.hostIndex;
        if (chosen) {
            s->boundKind = kBoundWall;
            s->boundIndex = chosen;
        }
    }
}

// Looks for free edges that two zones of a story have in common with no wall between them. Run
// builds contours in slot order, so a pair is compared when the later zone is built, and both
// sides are marked then.
void UsableAreaGenerator::MarkSharedZoneEdges(int32_t slot) {
    UsableAreaZone& a = zones[size_t(slot)];
    for (UsableAreaZone& b : zones) {
        if (&b == &a || b.story != a.story)
            continue;
        for (int32_t p = 0; p < a.workContour.Length(); ++p) {
            UsableAreaSegment* P = a.workContour.At(p);
            if (!P || P->boundKind != kBoundNone)
                continue;
            for (int32_t q = 0; q < b.workContour.Length(); ++q) {
                UsableAreaSegment* Q = b.workContour.At(q);
                if (!Q || Q->boundKind != kBoundNone)
                    continue;
                bool match = false;
                if (!P->IsCurved() && !Q->IsCurved()) {
                    double lp = Flat(P->end - P->start).Length(), lq = Flat(Q->end - Q->start).Length();
                    PlanFrame f(P->start, P->end);
                    // Parallel edges far apart do not run along each other: Q must lie on P's line.
                    bool alongP = std::fabs(f.Y(Q->start)) <= kSharedEdgeDistance &&
                                  std::fabs(f.Y(Q->end)) <= kSharedEdgeDistance;
                    if (lp >= kTolerance && lq >= kTolerance && alongP &&
                        IsParallel(P->end - P->start, Q->end - Q->start)) {
                        // Q is projected onto P and cut to P's extent; more than half of P must be
                        // covered. For P of length 4, a Q from -1 to 2.5 covers 2.5 and matches,
                        // while one from 2 to 6 covers exactly 2 and does not.
                        double x0 = std::clamp(std::min(f.X(Q->start), f.X(Q->end)), 0.0, lp);
                        double x1 = std::clamp(std::max(f.X(Q->start), f.X(Q->end)), 0.0, lp);
                        match = x1 - x0 > lp / 2;
                    }
                } else if (P->IsCurved() && Q->IsCurved()) {
                    Vec3 c1, c2;
                    // Arcs match when they are concentric and their radii differ by no more than
                    // the shared-edge distance.
                    match = math::ArcCenter(P->start, P->end, P->arcAngle, c1) &&
                            math::ArcCenter(Q->start, Q->end, Q->arcAngle, c2) && Near(c1, c2, kSameCentre) &&
                            std::fabs(Flat(P->start - c1).Length() - Flat(Q->start - c2).Length()) <=
                                kSharedEdgeDistance;
                }
                if (match) {
                    // Marking both segments takes them out of the search, so neither is paired a
                    // second time with another zone.
                    P->boundKind = kBoundZone;
                    P->boundIndex = b.hostIndex;
                    Q->boundKind = kBoundZone;
                    Q->boundIndex = a.hostIndex;
                    break;
                }
            }
        }
    }
}

bool UsableAreaGenerator::SegmentOnWall(int32_t wall, const UsableAreaSegment& segment) const {
    const UsableAreaWall* w = FindWall(wall);
    if (!w)
        return false;
    Vec3 centre;
    // The centre matters only for curved segments; the straight branch of SegmentOnWallFace does
    // not read it.
    if (segment.IsCurved())
        math::ArcCenter(segment.start, segment.end, segment.arcAngle, centre);
    return SegmentOnWallFace(*w, segment.start, segment.end, segment.arcAngle, centre);
}

// a and b are the ends of the face, s and e those of the segment. Only a is tested for lying on
// the segment's line, so the caller must know that the two directions are parallel, as
// SegmentOnWallFace does.
bool SegmentOnFaceLine(const Vec3& a, const Vec3& b, const Vec3& s, const Vec3& e) {
    Vec3 A = Flat(a), B = Flat(b), S = Flat(s), E = Flat(e);
    // Ends that coincide settle the matter at once, in either direction.
    if ((Near(A, S, kTolerance) || Near(A, E, kTolerance)) && (Near(B, S, kTolerance) || Near(B, E, kTolerance)))
        return true;
    double length = (E - S).Length();
    if (length < kTolerance)
        return false;
    Vec3 g = (E - S) * (1.0 / length);
    bool collinear;
    // Where A coincides with an end of the segment, the vector between them has no usable
    // direction, so A is tested against the other end.
    if (Near(A, S, kTolerance))
        collinear = IsParallel(A - E, g);
    else if (Near(A, E, kTolerance))
        collinear = IsParallel(A - S, g);
    else
        collinear = IsParallel(A - E, g) && IsParallel(A - S, g);
    if (!collinear)
        return false;
    double lo = math::Dot(A - S, g), hi = math::Dot(B - S, g);
    if (lo > hi)
        std::swap(lo, hi);
    // The face must cover at least half of the segment. For a segment of length 4 and a face from
    // 1 to 10, the overlap is 4 - 1 = 3 and passes; a face starting at 3 leaves 1 and fails.
    return std::min(hi, length) - std::max(lo, 0.0) >= length / 2;
}

bool SegmentOnWallFace(const UsableAreaWall& wall, const Vec3& start, const Vec3& end, double arcAngle,
                       const Vec3& arcCentre) {
    if (std::fabs(arcAngle) < kTolerance) {
        Vec3 b = Flat(wall.begin), e = Flat(wall.end);
        // A wall without length has no direction, and a straight segment is not matched with a
        // curved wall.
        if ((e - b).Length() < kTolerance || std::fabs(wall.arcAngle) > kTolerance)
            return false;
        // n is d turned a quarter to the left, so subtracting it leads to the right-hand face.
        Vec3 d = math::Normalized(e - b), n(-d.y, d.x, 0);
        if (!IsParallel(end - start, d))
            return false;
        double o = wall.offset, t = wall.thickness;
        // With thickness 0.3 and offset 0.1, the faces lie 0.1 to the right and 0.2 to the left of
        // the reference line. Lengthening them lets a segment match that runs on past the wall's
        // end, as at a corner.
        Vec3 a1 = b - n * o - d * t, b1 = e - n * o + d * t;
        Vec3 a2 = b + n * (t - o) - d * t, b2 = e + n * (t - o) + d * t;
        return SegmentOnFaceLine(a1, b1, start, end) || SegmentOnFaceLine(a2, b2, start, end);
    }
    // A curved segment lies on a curved wall's face when it shares the centre, has a face's radius and lies within
    // the face's angular extent.
    if (std::fabs(wall.arcAngle) <= kTolerance || Flat(arcCentre - wall.centre).Length() > kTolerance)
        return false;
    double reference = Flat(wall.begin - wall.centre).Length();
    double radius = Flat(start - arcCentre).Length();
    // The first face lies on the right of the reference arc seen from begin to end: outside for a positive angle.
    double sign = wall.arcAngle > 0 ? 1.0 : -1.0;
    // With reference radius 5, offset 0.1 and thickness 0.3, a positive angle gives radii 5.1 and
    // 4.8, a negative one 4.9 and 5.2.
    double r1 = reference + sign * wall.offset, r2 = reference - sign * (wall.thickness - wall.offset);
    if (std::fabs(radius - r1) > kTolerance && std::fabs(radius - r2) > kTolerance)
        return false;
    auto angleOf = [&](const Vec3& p) { return std::atan2(p.y - wall.centre.y, p.x - wall.centre.x); };
    double from = angleOf(wall.begin), sweep = wall.arcAngle;
    auto within = [&](const Vec3& p) {
        double a = angleOf(p) - from;
        // The angle is brought into one full turn in the direction of the sweep. For an arc
        // beginning at 170 degrees with a sweep of 40, a point at -170 gives -340, then 20, and
        // lies inside.
        while (sweep > 0 ? a < -kTolerance : a > kTolerance)
            a += sweep > 0 ? 2 * M_PI : -2 * M_PI;
        // A point just short of a full turn is at the arc's begin within tolerance, so it is
        // turned back to about 0 instead of failing as nearly 360 degrees.
        while (sweep > 0 ? a > 2 * M_PI - kTolerance : a < -2 * M_PI + kTolerance)
            a -= sweep > 0 ? 2 * M_PI : -2 * M_PI;
        return sweep > 0 ? a <= sweep + kTolerance : a >= sweep - kTolerance;
    };
    return within(start) && within(end);
}

// Edges of a contour must come in order, each starting where the last one ended, because from is
// stored for the first edge only.
void AppendPolygonEdge(const Vec3& from, const Vec3& to, double angle, UsableAreaPolygon& polygon) {
    if (polygon.ends.empty()) {
        polygon.ends.push_back(0);
        polygon.points.push_back(Vec3());
    }
    // No point has been added since the last contour was closed. After a triangle with ends {0, 4}
    // there are 5 points, and 5 equals 4 + 1, so the next edge opens a new contour.
    if (int32_t(polygon.points.size()) == polygon.ends.back() + 1)
        polygon.points.push_back(Flat(from));
    polygon.points.push_back(Flat(to));
    if (std::fabs(angle) > kTolerance) {
        int32_t count = int32_t(polygon.points.size());
        polygon.arcAngles.push_back(angle);
        // The arc refers to the indices of the two points of this edge: for a curved first edge
        // there are 3 points with the placeholder, giving begin 1 and end 2.
        polygon.arcBegins.push_back(count - 2);
        polygon.arcEnds.push_back(count - 1);
    }
}

// Records the index of the last point as the contour's end. No closing point is added, so the last
// edge must lead back to the first point, and at least one edge must have been appended since the
// previous close.
void ClosePolygonContour(UsableAreaPolygon& polygon) {
    if (polygon.ends.empty())
        return;
    polygon.ends.push_back(int32_t(polygon.points.size()) - 1);
}

// The reading and relating phases cover all source zones, not just the selected ones, because
// neighbours of a selected zone are needed too. Nothing is read until there is a selection and the
// user has agreed.
void UsableAreaGenerator::Run() {
    SelectedZoneList selected;
    CollectZonesByLayer(false, true, selected);
    if (selected.empty()) {
        AlertWarningEntry(kWarnNoSelection);
        return;
    }
    if (!AskYesNoEntry(kAskGenerate, int32_t(selected.size())))
        return;
    CXProgress progress{IFCXString(MessageKind::Name, kTitleGeneration)};
    ReadWalls(&progress);
    ReadZones(&progress);
    StartGenerationPhase(&progress, 3, int32_t(zones.size()));
    // Relations must be complete before phase 4, since BuildContours builds both contours of a
    // zone from them.
    for (int32_t slot = 0; slot < int32_t(zones.size()); ++slot) {
        progress.SetValue(slot);
        CollectZoneWalls(slot);
    }
    StartGenerationPhase(&progress, 4, int32_t(zones.size()));
    for (int32_t slot = 0; slot < int32_t(zones.size()); ++slot) {
        progress.SetValue(slot);
        BuildContours(slot);
    }
    int32_t phase = 5;
    // This call covers phases 5 and 6, which is why the next phase started here is 7.
    AssignNeighbours(&progress, &phase);
    StartGenerationPhase(&progress, 7, int32_t(selected.size()));
    // Niches are handled for the whole selection before the first usable zone is created in phase
    // 8. Selected elements of other types are passed over in both loops.
    for (size_t k = 0; k < selected.size(); ++k) {
        progress.SetValue(int32_t(k));
        if (selected[k].type == kTypeZone)
            AddOpeningNiches(selected[k].guid, selected[k].index);
    }
    StartGenerationPhase(&progress, 8, int32_t(selected.size()));
    for (size_t k = 0; k < selected.size(); ++k) {
        progress.SetValue(int32_t(k));
        if (selected[k].type == kTypeZone)
            CreateUsableZone(selected[k].guid, selected[k].index);
    }
    int32_t layer = 0;
    if (FindLayerByName(kLayerName, &layer))
        SetLayerFlags(layer, true, false);
    // The report texts begin with a line break; the last one is ended here so that it reaches the window.
    if (!gMessageLog.GetCurrentLine().IsEmpty())
        gMessageLog.EndLine();
}

} // namespace usable
