// Usable-area contours: building from polygons, edits, joins and splits, the face tests, categories, polygon
// measures and the room-number formatting of the warnings.
#include "zones/usable_area/UsableAreaGenerator.h"
#include "zones/usable_area/UsableAreaRecords.h"
#include "zones/usable_area/UsableAreaTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace usable;

namespace {

// A polygon from rings of (x, y) points, each ring closed by repeating its first point.
UsableAreaPolygon Rings(const std::vector<std::vector<std::pair<double, double>>>& rings) {
    UsableAreaPolygon p;
    p.points.push_back(Vec3());
    p.ends.push_back(0);
    for (const auto& ring : rings) {
        for (const auto& [x, y] : ring)
            p.points.push_back(Vec3(x, y, 0));
        p.points.push_back(Vec3(ring.front().first, ring.front().second, 0));
        p.ends.push_back(int32_t(p.points.size()) - 1);
    }
    return p;
}

UsableAreaWall StraightWall(int32_t index, Vec3 begin, Vec3 end, double offset, double thickness) {
    UsableAreaWall w;
    w.hostIndex = index;
    w.begin = begin;
    w.end = end;
    w.offset = offset;
    w.thickness = thickness;
    w.kind = 1;
    w.top = 3;
    return w;
}

} // namespace

TEST(UsableAreaContour, PolygonWithHoleGivesOneContourPerRingAndTheGettersAnswerForTheHole) {
    UsableAreaPolygon p = Rings({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}});
    UsableAreaRelations relations;
    relations.Add(7, 6, 0.0, 1.0);   // edge 6: the hole's second edge
    UsableAreaContour c;
    c.BuildFromPolygon(p, relations);
    std::vector<int32_t> expected = {0, 1, 2, 3, -1, 4, 5, 6, 7, -1, -2};
    EXPECT_EQ(c.order, expected);
    int32_t kind = 0, index = 0, edge = 0;
    ASSERT_TRUE(c.GetBoundKind(6, &kind));
    ASSERT_TRUE(c.GetBoundIndex(6, &index));
    ASSERT_TRUE(c.GetEdgeNumber(6, &edge));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(edge, 6);
    EXPECT_FALSE(c.GetEdgeNumber(4, &edge));   // a separator
    Vec3 s, e;
    double a = 0;
    int32_t marker = 0;
    ASSERT_TRUE(c.GetGeometry(4, &s, &e, &a, &marker));
    EXPECT_EQ(marker, -1);
    EXPECT_FALSE(c.GetGeometry(11, &s, &e, &a, &marker));
}

TEST(UsableAreaContour, ZeroLengthEdgeGetsNoSegmentButCountsInTheNumbering) {
    UsableAreaPolygon p = Rings({{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}});
    UsableAreaContour c;
    c.BuildFromPolygon(p, UsableAreaRelations{});
    ASSERT_EQ(c.Length(), 6);   // four segments, -1, -2
    int32_t edge = 0;
    ASSERT_TRUE(c.GetEdgeNumber(1, &edge));
    EXPECT_EQ(edge, 3);
}

TEST(UsableAreaContour, JoinLeavesSmallGapsAndMeetsAtTheLinesIntersection) {
    // A horizontal segment ending short of a corner and a vertical one starting above it.
    for (double gap : {0.0005, 0.002}) {
        UsableAreaContour c;
        UsableAreaSegment a, b;
        a.start = Vec3(0, 0, 0);
        a.end = Vec3(4 - gap, 0, 0);
        b.start = Vec3(4, gap, 0);
        b.end = Vec3(4, 4, 0);
        c.order = {c.Append(a), c.Append(b), -1, -2};
        ASSERT_TRUE(c.JoinSegments(0, 1));
        bool untouched = gap * std::sqrt(2.0) < 0.001;
        EXPECT_NEAR(c.At(0)->end.x, untouched ? 4 - gap : 4, 1e-9) << gap;
        EXPECT_NEAR(c.At(1)->start.y, untouched ? gap : 0, 1e-9) << gap;
    }
}

TEST(UsableAreaContour, SplitAtPointsBindsEachPieceToItsWallAndKeepsTheEdgeNumber) {
    UsableAreaContour c;
    UsableAreaSegment s;
    s.start = Vec3(0, 0, 0);
    s.end = Vec3(6, 0, 0);
    s.edgeNumber = 3;
    s.boundKind = 1;
    s.boundIndex = 9;
    c.order = {c.Append(s), -1, -2};
    ASSERT_TRUE(c.SplitSegment(Vec3(0, 0, 0), Vec3(6, 0, 0), 0.0, Vec3(), {4, 5}, {Vec3(2, 0, 0), Vec3(4, 0, 0)}));
    ASSERT_EQ(c.Length(), 5);
    EXPECT_NEAR(c.At(0)->end.x, 2, 1e-12);
    EXPECT_EQ(c.At(0)->boundIndex, 9);
    EXPECT_EQ(c.At(1)->boundIndex, 4);
    EXPECT_NEAR(c.At(2)->start.x, 4, 1e-12);
    EXPECT_NEAR(c.At(2)->end.x, 6, 1e-12);
    EXPECT_EQ(c.At(2)->boundIndex, 5);
    EXPECT_EQ(c.At(2)->edgeNumber, 3);
    EXPECT_FALSE(c.SplitSegment(Vec3(1, 1, 0), Vec3(6, 0, 0), 0.0, Vec3(), {4}, {Vec3(2, 0, 0)}));
}

TEST(UsableAreaContour, ArcPiecesKeepTheWayAndSweepOfTheirArcPastHalfACircle) {
    // Sweeps measured from (1, 0) around the origin, each way, including those past half a turn.
    struct Case {
        double toDegrees, reference, sweepDegrees;
    } cases[] = {{90, 1, 90}, {90, -1, -270}, {270, 1, 270}, {270, -1, -90}, {200, 2, 200}, {200, -2, -160}};
    for (const Case& c : cases) {
        double t = c.toDegrees * M_PI / 180;
        EXPECT_NEAR(ArcAngleWithSign(Vec3(1, 0, 0), Vec3(std::cos(t), std::sin(t), 0), Vec3(), c.reference),
                    c.sweepDegrees * M_PI / 180, 1e-9)
            << c.toDegrees << " degrees, reference " << c.reference;
    }
    // A wall-bound arc of three quarters of a turn split past its half: its pieces add up to the whole arc.
    UsableAreaContour c;
    UsableAreaSegment s;
    s.start = Vec3(1, 0, 0);
    s.end = Vec3(0, -1, 0);
    s.arcAngle = 1.5 * M_PI;
    s.boundKind = 1;
    c.order = {c.Append(s), -1, -2};
    ASSERT_TRUE(c.SplitSegment(s.start, s.end, s.arcAngle, Vec3(), {4}, {Vec3(-0.6, -0.8, 0)}));
    ASSERT_EQ(c.Length(), 4);
    EXPECT_NEAR(c.At(0)->arcAngle + c.At(1)->arcAngle, 1.5 * M_PI, 1e-9);
}

TEST(UsableAreaContour, RemoveAndInsertKeepTheirBounds) {
    UsableAreaContour c, source;
    UsableAreaSegment s;
    c.order = {c.Append(s), c.Append(s), -1, -2};
    source.Append(s);
    c.RemoveEntries(3, 2);   // beyond the list: nothing
    EXPECT_EQ(c.Length(), 4);
    c.InsertSegments(3, 0, 1, source);   // at the last entry: nothing
    EXPECT_EQ(c.Length(), 4);
    c.InsertSegments(0, 0, 1, source);
    EXPECT_EQ(c.order, (std::vector<int32_t>{0, 2, 1, -1, -2}));
    c.RemoveEntries(1, 2);
    EXPECT_EQ(c.order, (std::vector<int32_t>{0, -1, -2}));
}

TEST(UsableAreaFaceTest, SegmentNeedsHalfItsLengthOnAFaceOrItsLengthening) {
    // A wall along x from 0 to 4, 0.2 thick, its reference line on its first face: faces at y = 0 and y = 0.2.
    UsableAreaWall wall = StraightWall(1, Vec3(0, 0, 0), Vec3(4, 0, 0), 0.0, 0.2);
    struct Case {
        Vec3 start, end;
        bool on;
    };
    const Case cases[] = {
        {Vec3(3.4, 0.2, 0), Vec3(5.4, 0.2, 0), false},   // 0.8 of 2 lies on the lengthened face (40 %)
        {Vec3(3.2, 0.2, 0), Vec3(5.2, 0.2, 0), true},    // 1.0 of 2 (50 %)
        {Vec3(4.0, 0.0, 0), Vec3(4.2, 0.0, 0), true},    // on the lengthening by the thickness
        {Vec3(1.0, 0.3, 0), Vec3(2.0, 0.3, 0), false},   // beside the wall
        {Vec3(1.0, 0.0, 0), Vec3(1.0, 1.0, 0), false},   // across the wall
    };
    for (const Case& k : cases)
        EXPECT_EQ(SegmentOnWallFace(wall, k.start, k.end, 0.0, Vec3()), k.on) << k.start.x << " " << k.start.y;
}

// A curved segment lies on a curved wall when it shares the wall's centre, has the radius of one of its faces and
// stays within the wall's sweep. The first face lies on the right of the reference arc seen from begin to end:
// outside for a counter-clockwise wall, inside for a clockwise one.
TEST(UsableAreaFaceTest, ArcOnACurvedWallNeedsItsCentreAFacesRadiusAndTheWallsSweep) {
    // Radius 5 about the origin over a quarter turn, offset 0.05, thickness 0.2.
    UsableAreaWall ccw = StraightWall(1, Vec3(5, 0, 0), Vec3(0, 5, 0), 0.05, 0.2);
    ccw.arcAngle = M_PI / 2;
    ccw.kind = 2;
    UsableAreaWall cw = ccw;
    cw.begin = Vec3(0, 5, 0);
    cw.end = Vec3(5, 0, 0);
    cw.arcAngle = -M_PI / 2;
    struct Case {
        const UsableAreaWall* wall;
        double radius, from, to;   // the segment: an arc about the centre from angle `from` to `to`
        Vec3 centre;
        bool on;
    };
    const Vec3 origin(0, 0, 0);
    const Case cases[] = {
        {&ccw, 5.05, 0.2, 1.0, origin, true},            // first face, outside
        {&ccw, 4.85, 1.0, 0.2, origin, true},            // second face, inside, run the other way
        {&ccw, 4.95, 0.2, 1.0, origin, false},           // where a clockwise wall has its first face
        {&ccw, 5.0, 0.2, 1.0, origin, false},            // the reference line
        {&ccw, 5.05, 1.2, 1.8, origin, false},           // past the wall's end
        {&ccw, 5.05, -0.3, 0.3, origin, false},          // before the wall's begin
        {&ccw, 5.05, 0.0, M_PI / 2, origin, true},       // the whole sweep
        {&cw, 4.95, 0.2, 1.0, origin, true},             // first face, inside
        {&cw, 5.15, 1.0, 0.2, origin, true},             // second face, outside
        {&cw, 5.05, 0.2, 1.0, origin, false},
        {&cw, 5.05, 1.2, 1.8, origin, false},
        {&ccw, 5.05, 0.2, 1.0, Vec3(0.01, 0, 0), false}, // another centre
    };
    for (const Case& k : cases) {
        const Vec3 start(k.centre.x + k.radius * std::cos(k.from), k.centre.y + k.radius * std::sin(k.from), 0);
        const Vec3 end(k.centre.x + k.radius * std::cos(k.to), k.centre.y + k.radius * std::sin(k.to), 0);
        EXPECT_EQ(SegmentOnWallFace(*k.wall, start, end, k.to - k.from, k.centre), k.on)
            << (k.wall == &ccw ? "ccw" : "cw") << " r " << k.radius << " from " << k.from << " to " << k.to;
    }
    // A straight segment is never on a curved wall's face, even along its chord.
    EXPECT_FALSE(SegmentOnWallFace(ccw, Vec3(5, 0, 0), Vec3(0, 5, 0), 0.0, Vec3()));
}

TEST(UsableAreaRecords, CategoriesHostIndexTablesAndLevels) {
    EXPECT_EQ(CategoryOfText("05"), 5);
    EXPECT_EQ(CategoryOfText("03 office"), 3);
    EXPECT_EQ(CategoryOfText("06"), -1);
    EXPECT_EQ(CategoryOfText("1"), -1);
    EXPECT_EQ(CategoryOfText(""), -1);
    EXPECT_TRUE(IsRentableCategory("02"));
    EXPECT_FALSE(IsRentableCategory("04"));
    HostIndexPairs pairs;
    AddHostIndexPair(pairs, 0, 30);
    AddHostIndexPair(pairs, 1, 10);
    AddHostIndexPair(pairs, 2, 20);
    SortHostIndexPairs(pairs);
    EXPECT_EQ(FindSlotByHostIndex(pairs, 20), 2);
    EXPECT_EQ(FindSlotByHostIndex(pairs, 25), -1);
    EXPECT_TRUE(LevelRangesOverlap(0, 3, 3.000005, 6));
    EXPECT_FALSE(LevelRangesOverlap(0, 3, 3.1, 6));
}

TEST(UsableAreaRecords, AreaVectorCountsHolesAndArcSegmentsAndPolygonEdgesAppendInTheHostForm) {
    UsableAreaPolygon square = Rings({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}});
    EXPECT_NEAR(PolygonAreaVector(square).Length(), 15.0, 1e-12);
    // A half disc of radius 1 over the chord from (1, 0) to (-1, 0), counter-clockwise.
    UsableAreaPolygon half;
    AppendPolygonEdge(Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.0, half);
    AppendPolygonEdge(Vec3(1, 0, 0), Vec3(-1, 0, 0), M_PI, half);
    ClosePolygonContour(half);
    EXPECT_EQ(half.ends, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(half.arcBegins, (std::vector<int32_t>{2}));
    EXPECT_NEAR(PolygonAreaVector(half).z, M_PI / 2, 1e-12);
    UsableAreaZone zone;
    zone.polygon = Rings({{{0, 0}, {0, 4}, {4, 4}, {4, 0}}});
    EXPECT_TRUE(zone.IsOuterContourClockwise());
}

// The plan area two outer contours share, checked against areas worked out by hand: overlaps, nesting, shared
// edges only, either orientation, an L-shaped room, and holes left out.
TEST(UsableAreaRecords, OuterContoursShareTheirCommonArea) {
    using Ring = std::vector<std::pair<double, double>>;
    const Ring square{{0, 0}, {4, 0}, {4, 3}, {0, 3}};                    // 12
    const Ring squareClockwise{{0, 0}, {0, 3}, {4, 3}, {4, 0}};
    const Ring ell{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}};       // 18, its centroid outside the corner
    struct Case {
        const char* name;
        UsableAreaPolygon a, b;
        double shared;
    };
    const Case cases[] = {
        {"the same square", Rings({square}), Rings({square}), 12.0},
        {"clockwise against counter-clockwise", Rings({squareClockwise}), Rings({square}), 12.0},
        {"shifted by half", Rings({square}), Rings({{{2, 0}, {6, 0}, {6, 3}, {2, 3}}}), 6.0},
        {"a wider contour round it", Rings({{{-0.15, -0.15}, {4.15, -0.15}, {4.15, 3.15}, {-0.15, 3.15}}}),
         Rings({square}), 12.0},
        {"a shared edge only", Rings({square}), Rings({{{4, 0}, {8, 0}, {8, 3}, {4, 3}}}), 0.0},
        {"apart", Rings({square}), Rings({{{10, 10}, {11, 10}, {11, 11}, {10, 11}}}), 0.0},
        {"an L round the square's corner", Rings({ell}), Rings({{{1, 1}, {3, 1}, {3, 3}, {1, 3}}}), 3.0},
        {"the L and its own inner corner", Rings({ell}), Rings({{{2, 2}, {6, 2}, {6, 5}, {2, 5}}}), 0.0},
        {"a hole is not subtracted", Rings({square, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}}), Rings({square}), 12.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(OuterContourOverlapArea(c.a, c.b), c.shared, 1e-9) << c.name;
        EXPECT_NEAR(OuterContourOverlapArea(c.b, c.a), c.shared, 1e-9) << c.name;
    }
    EXPECT_EQ(OuterContourOverlapArea(UsableAreaPolygon(), Rings({square})), 0.0);
}

TEST(UsableAreaMessages, RoomNumberIsWrittenAsItStandsWhateverTheConversion) {
    // The warning text of a missing partner asks for an integer, but a room number is a text: it is written as
    // the user gave it, never as its number or as a text pointer.
    struct Case {
        const char* format;
        const char* room;
        const char* expected;
    } cases[] = {
        {"Zone not found! number:%d", "101", "Zone not found! number:101"},
        {"Zone not found! number:%d", "a1", "Zone not found! number:a1"},
        {"Zone not found! number:%d", "007", "Zone not found! number:007"},
        {"Number:%s!", "a1", "Number:a1!"},
        {"No. %ld.", "12", "No. 12."},
        {"no conversion:", "12", "no conversion:12"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatWithRoomNumber(CXString(c.format), CXString(c.room)).GetText(), c.expected) << c.format;
}
