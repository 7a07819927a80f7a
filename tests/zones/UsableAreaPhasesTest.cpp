// The generation's phases on records made by hand: wall relations found along edges, edges shared by zones,
// neighbours across straight and curved walls, the category offsets and the re-joined corners.
#include "zones/usable_area/UsableAreaGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace usable;

namespace {

UsableAreaPolygon Rectangle(double x0, double y0, double x1, double y1) {
    UsableAreaPolygon p;
    p.points = {Vec3(), Vec3(x0, y0, 0), Vec3(x1, y0, 0), Vec3(x1, y1, 0), Vec3(x0, y1, 0), Vec3(x0, y0, 0)};
    p.ends = {0, 5};
    return p;
}

UsableAreaWall Wall(int32_t index, Vec3 begin, Vec3 end, double offset, double thickness, double arc = 0) {
    UsableAreaWall w;
    w.hostIndex = index;
    w.begin = begin;
    w.end = end;
    w.offset = offset;
    w.thickness = thickness;
    w.arcAngle = arc;
    w.kind = std::fabs(arc) > 0 ? 2 : 1;
    w.top = 3;
    return w;
}

UsableAreaZone Zone(int32_t index, const UsableAreaPolygon& polygon, int32_t category) {
    UsableAreaZone z;
    z.hostIndex = index;
    z.polygon = polygon;
    z.category = category;
    z.top = 2.5;
    return z;
}

void AddWall(UsableAreaGenerator& g, const UsableAreaWall& w) {
    AddHostIndexPair(g.wallIndex, int32_t(g.walls.size()), w.hostIndex);
    g.walls.push_back(w);
    SortHostIndexPairs(g.wallIndex);
}

void AddZone(UsableAreaGenerator& g, const UsableAreaZone& z) {
    AddHostIndexPair(g.zoneIndex, int32_t(g.zones.size()), z.hostIndex);
    g.zones.push_back(z);
    SortHostIndexPairs(g.zoneIndex);
}

} // namespace

TEST(UsableAreaPhases, EdgeWithoutHostRelationIsMatchedToAParallelWallWithinItsReach) {
    struct Case {
        double referenceLine;   // distance of the wall's reference line from the edge
        bool related;
    };
    for (const Case& k : {Case{0.25, true}, Case{0.35, false}}) {
        UsableAreaGenerator g;
        AddWall(g, Wall(1, Vec3(-1, -k.referenceLine, 0), Vec3(5, -k.referenceLine, 3), 0.1, 0.2));
        AddWall(g, Wall(2, Vec3(6, -0.2, 0), Vec3(9, -0.2, 3), 0.1, 0.2));   // beyond the edge's end
        AddZone(g, Zone(5, Rectangle(0, 0, 4, 3), 1));
        g.CollectZoneWalls(0);
        const UsableAreaRelations& r = g.zones[0].relations;
        ASSERT_EQ(r.Count(), k.related ? 1 : 0) << k.referenceLine;
        if (k.related) {
            EXPECT_EQ(r.element[0], 1);
            EXPECT_EQ(r.edge[0], 1);
            EXPECT_NEAR(r.start[0], 1.0, 1e-12);   // the edge covers the wall from 1 to 5 along it
            EXPECT_NEAR(r.end[0], 5.0, 1e-12);
        }
    }
}

TEST(UsableAreaPhases, UnboundEdgesAlongAnotherZoneAreMarkedOnBothSides) {
    UsableAreaGenerator g;
    AddZone(g, Zone(1, Rectangle(0, 0, 4, 3), 1));
    AddZone(g, Zone(2, Rectangle(4, 0, 8, 3), 1));
    for (int32_t slot : {0, 1})
        g.zones[size_t(slot)].workContour.BuildFromPolygon(g.zones[size_t(slot)].polygon, {});
    g.MarkSharedZoneEdges(0);
    const UsableAreaSegment* west = g.zones[0].workContour.At(1);   // x = 4, going up
    const UsableAreaSegment* east = g.zones[1].workContour.At(3);   // x = 4, going down
    EXPECT_EQ(west->boundKind, 17);
    EXPECT_EQ(west->boundIndex, 2);
    EXPECT_EQ(east->boundKind, 17);
    EXPECT_EQ(east->boundIndex, 1);
    EXPECT_EQ(g.zones[0].workContour.At(0)->boundKind, 0);
    EXPECT_EQ(g.zones[1].workContour.At(1)->boundKind, 0);   // parallel to the west zone's edge, 4 m away
}

TEST(UsableAreaPhases, OneWallFacingTwoZonesCutsTheSegmentIntoOnePiecePerZone) {
    // Zone 1 ("01") south of a wall along y = 3; across it zone 2 ("01") and zone 3 ("03").
    UsableAreaGenerator g;
    AddWall(g, Wall(7, Vec3(0, 3.1, 0), Vec3(8, 3.1, 3), 0.1, 0.2));
    UsableAreaZone south = Zone(1, Rectangle(0, 0, 8, 3), 1);
    south.relations.Add(7, 3, 0, 8);
    UsableAreaZone a = Zone(2, Rectangle(0, 3.2, 4, 6), 1), b = Zone(3, Rectangle(4, 3.2, 8, 6), 3);
    a.relations.Add(7, 1, 0, 4);
    b.relations.Add(7, 1, 4, 8);
    AddZone(g, south);
    AddZone(g, a);
    AddZone(g, b);
    for (int32_t slot = 0; slot < 3; ++slot)
        g.BuildContours(slot);
    int32_t phase = 5;
    g.AssignNeighbours(nullptr, &phase);
    EXPECT_EQ(phase, 7);
    const UsableAreaContour& c = g.zones[0].workContour;
    // Edge 3 runs from (8, 3) to (0, 3): the piece facing zone 3 comes first.
    ASSERT_EQ(c.Length(), 7);
    EXPECT_EQ(c.At(2)->neighbourZone, 3);
    EXPECT_EQ(c.At(3)->neighbourZone, 2);
    EXPECT_NEAR(c.At(2)->end.x, 4, 1e-12);
    EXPECT_NEAR(c.At(3)->start.x, 4, 1e-12);
    // Each piece moves by its own rule: not at all against "03", half the wall against "01".
    Vec3 s, e;
    double angle = 0;
    int32_t marker = 0;
    UsableAreaContour work = c;
    g.AdjustSegment(work, 2, 1, true, &s, &e, &angle, &marker);
    EXPECT_NEAR(s.y, 3.0, 1e-12);
    work = c;
    g.AdjustSegment(work, 3, 1, true, &s, &e, &angle, &marker);
    EXPECT_NEAR(s.y, 3.1, 1e-12);
    EXPECT_NEAR(e.y, 3.1, 1e-12);
}

TEST(UsableAreaPhases, NeighbourPiecesAlongACurvedWallAreArcsAboutItsCentre) {
    // A curved wall, radius 5 about the origin, from angle 0 to pi/2; zone 1 inside, zone 2 outside over its
    // second half.
    UsableAreaGenerator g;
    UsableAreaWall w = Wall(4, Vec3(5, 0, 0), Vec3(0, 5, 3), 0.1, 0.2, M_PI / 2);
    w.centre = Vec3(0, 0, 0);
    w.relations.Add(2, 1, 5 * M_PI / 4, 5 * M_PI / 2);
    AddWall(g, w);
    UsableAreaZone inside = Zone(1, Rectangle(0, 0, 1, 1), 1);
    inside.relations.Add(4, 2, 0, 5 * M_PI / 2);
    AddZone(g, inside);
    AddZone(g, Zone(2, Rectangle(6, 6, 7, 7), 1));
    double r = 4.9;
    UsableAreaContour pieces;
    g.CollectNeighbourPieces(g.zones[0], 2, Vec3(r, 0, 0), Vec3(0, r, 0), M_PI / 2, &pieces);
    ASSERT_EQ(pieces.segments.size(), 1u);
    const UsableAreaSegment& p = pieces.segments[0];
    EXPECT_EQ(p.neighbourZone, 2);
    EXPECT_NEAR(p.arcAngle, M_PI / 4, 1e-9);
    EXPECT_NEAR(p.start.x, r * std::cos(M_PI / 4), 1e-9);
    EXPECT_NEAR(p.end.y, r, 1e-9);
}

TEST(UsableAreaPhases, MovedWallsMeetAtTheirLinesIntersection) {
    // A corner between two walls that both move: the segment's start is the intersection of the moved lines.
    UsableAreaGenerator g;
    AddWall(g, Wall(1, Vec3(0, -0.1, 0), Vec3(4, -0.1, 3), 0.1, 0.2));
    AddWall(g, Wall(2, Vec3(4.1, 0, 0), Vec3(4.1, 3, 3), 0.1, 0.2));
    UsableAreaContour c;
    auto seg = [&](Vec3 a, Vec3 b, int32_t wall) {
        UsableAreaSegment s;
        s.start = a;
        s.end = b;
        s.boundKind = wall ? 1 : 0;
        s.boundIndex = wall;
        s.neighbourCategory = wall ? 1 : 0;
        return c.Append(s);
    };
    c.order = {seg(Vec3(0, 0, 0), Vec3(4, 0, 0), 1), seg(Vec3(4, 0, 0), Vec3(4, 3, 0), 2),
               seg(Vec3(4, 3, 0), Vec3(0, 3, 0), 0), seg(Vec3(0, 3, 0), Vec3(0, 0, 0), 0), -1, -2};
    Vec3 s, e;
    double angle = 0;
    int32_t marker = 0;
    g.AdjustSegment(c, 1, 1, true, &s, &e, &angle, &marker);   // counter-clockwise outer contour: side true
    EXPECT_NEAR(s.x, 4.1, 1e-12);
    EXPECT_NEAR(s.y, -0.1, 1e-12);
    EXPECT_NEAR(e.x, 4.1, 1e-12);
    EXPECT_NEAR(e.y, 3, 1e-12);
}

// Openings of a wall with no zone across it notch the contour into the wall: a window 0.15 deep on the room's side
// makes a niche as wide as the window; a shallower one, one whose jamb lies beyond the segment's end, and any
// opening of a segment that has a zone across its wall make none.
TEST(UsableAreaPhases, WindowNichesNeedDepthBothJambsOnTheSegmentAndNoZoneAcross) {
    struct Case {
        const char* what;
        double depth, position;
        int32_t neighbour;
        bool niche;
    };
    for (const Case& k : {Case{"a window 0.15 deep", 0.15, 2.0, 0, true},
                          Case{"a window 0.05 deep", 0.05, 2.0, 0, false},
                          Case{"a jamb beyond the corner", 0.15, 4.8, 0, false},
                          Case{"a zone across the wall", 0.15, 2.0, 9, false}}) {
        SCOPED_TRACE(k.what);
        UsableAreaGenerator g;
        // The wall runs from x = -1 below the room's south edge; the window's centre is measured from there.
        UsableAreaWall wall = Wall(1, Vec3(-1, -0.15, 0), Vec3(5, -0.15, 3), 0.15, 0.3);
        UsableAreaOpening window;
        window.position = k.position;
        window.width = 1.2;
        window.depth = k.depth;
        window.side = true;   // the depth is measured from the room's side of this wall
        wall.openings.push_back(window);
        AddWall(g, wall);
        AddZone(g, Zone(5, Rectangle(0, 0, 4, 3), 1));
        UsableAreaContour& c = g.zones[0].workContour;
        c.BuildFromPolygon(g.zones[0].polygon, {});
        UsableAreaSegment* south = c.At(0);
        ASSERT_NE(south, nullptr);
        south->boundKind = 1;
        south->boundIndex = 1;
        south->neighbourZone = k.neighbour;
        const int32_t before = c.Length();
        ASSERT_TRUE(g.AddOpeningNiches(hostkit::HostGuid{}, 5));
        if (!k.niche) {
            EXPECT_EQ(c.Length(), before);
            EXPECT_NEAR(c.At(0)->end.x, 4.0, 1e-12);
            continue;
        }
        // The south edge stops at the first jamb; the niche goes 0.15 into the wall and back, then the edge runs on.
        ASSERT_EQ(c.Length(), before + 4);
        const Vec3 corners[] = {Vec3(0, 0, 0), Vec3(0.4, 0, 0), Vec3(0.4, -0.15, 0), Vec3(1.6, -0.15, 0),
                                Vec3(1.6, 0, 0), Vec3(4, 0, 0)};
        for (int32_t p = 0; p < 5; ++p) {
            const UsableAreaSegment* s = c.At(p);
            ASSERT_NE(s, nullptr) << p;
            EXPECT_NEAR(s->start.x, corners[p].x, 1e-12) << p;
            EXPECT_NEAR(s->start.y, corners[p].y, 1e-12) << p;
            EXPECT_NEAR(s->end.x, corners[p + 1].x, 1e-12) << p;
            EXPECT_NEAR(s->end.y, corners[p + 1].y, 1e-12) << p;
            EXPECT_EQ(s->boundKind, p == 0 ? 1 : 0) << "the niche's segments are unbound";
        }
    }
}

// An unbound segment takes the wall of a neighbouring segment when it lies on it, else the last wall of its story
// on whose face it lies; a wall of another story never bounds it.
TEST(UsableAreaPhases, FreeSegmentsTakeANeighboursWallFirstAndOnlyWallsOfTheirStory) {
    UsableAreaGenerator g;
    AddWall(g, Wall(1, Vec3(-1, -0.2, 0), Vec3(5, -0.2, 3), 0.0, 0.2));   // face on y = 0
    AddWall(g, Wall(6, Vec3(-1, -0.2, 0), Vec3(5, -0.2, 3), 0.0, 0.2));   // the same face, listed later
    AddWall(g, Wall(3, Vec3(4, -1, 0), Vec3(4, 4, 3), 0.0, 0.2));         // face on x = 4
    UsableAreaWall upstairs = Wall(2, Vec3(-1, 3, 0), Vec3(5, 3, 3), 0.0, 0.2);   // face on y = 3, story 1
    upstairs.story = 1;
    AddWall(g, upstairs);
    AddZone(g, Zone(5, Rectangle(0, 0, 4, 3), 1));
    UsableAreaContour& c = g.zones[0].workContour;
    auto segment = [&](double x0, double y0, double x1, double y1, int32_t wall) {
        UsableAreaSegment s;
        s.start = Vec3(x0, y0, 0);
        s.end = Vec3(x1, y1, 0);
        s.boundKind = wall ? 1 : 0;
        s.boundIndex = wall;
        return c.Append(s);
    };
    c.order = {segment(0, 0, 2, 0, 1), segment(2, 0, 4, 0, 0), segment(4, 0, 4, 3, 0), segment(4, 3, 0, 3, 0),
               segment(0, 3, 0, 0, 0), -1, -2};
    g.AssignWallsToFreeSegments(0);
    const int32_t expected[] = {1, 1, 3, 0, 0};   // the north wall stands on another story; no wall on the west
    for (int32_t p = 0; p < 5; ++p) {
        EXPECT_EQ(c.At(p)->boundIndex, expected[p]) << p;
        EXPECT_EQ(c.At(p)->boundKind, expected[p] ? 1 : 0) << p;
    }
}
