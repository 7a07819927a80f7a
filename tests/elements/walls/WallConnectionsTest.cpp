// Wall connections: the connection types of the host's four lists, and the import's gap closing between two
// straight walls.
#include "elements/walls/WallConnections.h"

#include <gtest/gtest.h>

using namespace walls;

namespace {

TEST(WallConnectionsTest, ConnectionTypesOfTheFourLists) {
    struct Case {
        int32_t list;
        bool atEnd;
        int32_t relating, related;
    };
    const Case cases[] = {
        {1, false, kConnectAtStart, kConnectAtStart}, {1, true, kConnectAtStart, kConnectAtEnd},
        {2, true, kConnectAtEnd, kConnectAtEnd},      {3, true, kConnectAtEnd, kConnectAtPath},
        {3, false, kConnectAtStart, kConnectAtPath},  {4, false, kConnectAtPath, kConnectAtStart},
    };
    for (const Case& c : cases) {
        int32_t relating = -1, related = -1;
        ConnectionTypes(c.list, c.atEnd, &relating, &related);
        EXPECT_EQ(relating, c.relating) << c.list << c.atEnd;
        EXPECT_EQ(related, c.related) << c.list << c.atEnd;
    }
}

WallLine Line(double bx, double by, double ex, double ey) {
    WallLine line;
    line.begin = Vec3(bx, by, 0);
    line.end = Vec3(ex, ey, 0);
    return line;
}

TEST(WallConnectionsTest, AWallThatStopsShortIsExtendedOntoItsPartner) {
    // A runs along x to 4.5; B stands across at x = 5: A's end moves to 5.
    WallLine a = Line(0, 0, 4.5, 0), b = Line(5, -2, 5, 2);
    ASSERT_TRUE(CloseWallGap(a, b));
    EXPECT_TRUE(a.moved);
    EXPECT_FALSE(b.moved);
    EXPECT_NEAR(a.end.x, 5.0, 1e-12);
    EXPECT_EQ(a.shift, 0);
    // Extended at its begin: the begin moves and its openings shift back by the gap.
    WallLine c = Line(5.5, 0, 9, 0), d = Line(5, -2, 5, 2);
    ASSERT_TRUE(CloseWallGap(c, d));
    EXPECT_NEAR(c.begin.x, 5.0, 1e-12);
    EXPECT_NEAR(c.shift, 0.5, 1e-12);
}

TEST(WallConnectionsTest, GapsTooWideJoinedOrCollinearWallsStayAsTheyAre) {
    WallLine far = Line(0, 0, 3.5, 0), across = Line(5, -2, 5, 2);
    EXPECT_FALSE(CloseWallGap(far, across));
    EXPECT_FALSE(far.moved || across.moved);
    struct Case {
        WallLine a, b;
    };
    Case cases[] = {
        {Line(0, 0, 5, 0), Line(5, 0, 5, 4)},    // corner: already joined
        {Line(0, 0, 4, 0), Line(4, 0, 8, 0)},    // collinear, ends meet
        {Line(0, 0, 4, 0), Line(4.5, 0, 8, 0)},  // collinear with a gap
        {Line(0, 0, 10, 0), Line(5, -1, 5, 1)},  // crossing: the meeting point lies on both
    };
    for (Case& c : cases) {
        ASSERT_TRUE(CloseWallGap(c.a, c.b));
        EXPECT_FALSE(c.a.moved || c.b.moved);
    }
    // Parallel walls apart never meet.
    WallLine p = Line(0, 0, 4, 0), q = Line(0, 1, 4, 1);
    EXPECT_FALSE(CloseWallGap(p, q));
}

} // namespace
