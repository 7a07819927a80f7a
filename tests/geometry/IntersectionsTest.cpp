// Line, circle and arc intersections: the stated cases, and no NaN near tangency.
#include "geometry/Intersections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace geo;

namespace {

TEST(ArcCentres, FromSweep) {
    struct Case {
        double sweep;
        bool ok;
        Vec3 centre;
    };
    const Case cases[] = {{kPi / 2, true, {1, 1, 0}}, {-kPi / 2, true, {1, -1, 0}}, {kPi, true, {1, 0, 0}},
                          {1e-8, false, {0, 0, 0}}};
    for (const Case& c : cases) {
        Vec3 out;
        EXPECT_EQ(ArcCenter(Vec3{0, 0, 0}, Vec3{2, 0, 0}, c.sweep, &out), c.ok) << c.sweep;
        EXPECT_NEAR(out.x, c.centre.x, 1e-12);
        EXPECT_NEAR(out.y, c.centre.y, 1e-12);
    }
    Vec3 mid;
    EXPECT_FALSE(ArcCenterFromChord(Vec3{0, 0, 0}, Vec3{2, 0, 0}, kTwoPi, mid));
    EXPECT_NEAR(mid.x, 1, 1e-12);
}

TEST(Segments, CrossingsAndOverlaps) {
    Vec3 x;
    EXPECT_EQ(SegmentIntersectXY(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1 + 5e-6, -1, 0}, Vec3{1 + 5e-6, 1, 0}, x), 1);
    EXPECT_EQ(SegmentIntersectXY(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1 + 1e-4, -1, 0}, Vec3{1 + 1e-4, 1, 0}, x), 0);
    EXPECT_FALSE(SegmentsCross(Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}));
    EXPECT_TRUE(SegmentsCross(Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, -1, 0}, Vec3{1, 1, 0}));
    struct Case {
        Vec3 b0, b1;
        bool answer, overlap;
    };
    const Case cases[] = {{{2, 0, 0}, {6, 0, 0}, true, true},
                          {{5, 0, 0}, {6, 0, 0}, true, false},
                          {{4, 0, 0}, {6, 0, 0}, true, false},
                          {{6, 0, 0}, {4, 0, 0}, true, false},
                          {{-2, 0, 0}, {0, 0, 0}, false, false},
                          {{0, 0, 0}, {4, 0, 0}, false, false},
                          {{0, 1, 0}, {1, 1, 0}, false, false}};
    for (const Case& c : cases) {
        bool overlap = false;
        EXPECT_EQ(SegmentsCollinearOverlap(Vec3{0, 0, 0}, Vec3{4, 0, 0}, c.b0, c.b1, nullptr, overlap), c.answer);
        EXPECT_EQ(overlap, c.overlap);
    }
}

TEST(Segments, RayThroughASharedVertexCountsOnce) {
    // Two edges meeting at (1, 1); a vertical ray through x = 1 is nudged off the vertex.
    Vec3 p{1, 0, 0};
    int crossings = 0;
    for (int side : {SegmentCrossingSide(Vec3{0, 2, 0}, Vec3{1, 1, 0}, p, true),
                     SegmentCrossingSide(Vec3{1, 1, 0}, Vec3{2, 2, 0}, p, true)})
        crossings += side != 0;
    EXPECT_EQ(crossings, 1);
}

TEST(Circles, LocalAndArcCases) {
    Vec3 a, b;
    ASSERT_TRUE(CircleCircleLocal(&a, &b, 1, 1, 2));
    EXPECT_NEAR(a.x, 1, 1e-12);
    EXPECT_NEAR(b.x, 1, 1e-12);
    EXPECT_FALSE(CircleCircleLocal(&a, &b, 1, 1, 2.5));
    ASSERT_TRUE(CircleCircleLocal(&a, &b, 1, 3, 2));
    EXPECT_NEAR(a.x, -1, 1e-12);
    EXPECT_TRUE(PointOnArc(Vec3{0, 1, 0}, Vec3{}, Vec3{1, 0, 0}, kPi / 2));
    EXPECT_FALSE(PointOnArc(Vec3{0, 1, 0}, Vec3{}, Vec3{1, 0, 0}, -kPi / 2));
    EXPECT_TRUE(PointOnArc(Vec3{0, -1, 0}, Vec3{}, Vec3{1, 0, 0}, -kPi / 2));
    EXPECT_FALSE(PointOnArc(Vec3{1, 0, 0}, Vec3{}, Vec3{1, 0, 0}, kPi / 2));
    EXPECT_FALSE(PointOnArc(Vec3{1, 0, 0}, Vec3{}, Vec3{1, 0, 0}, -kPi / 2));
    Vec3 out[2];
    EXPECT_EQ(ArcArcIntersect(Vec3{1, 0, 0}, Vec3{0, 1, 0}, kPi / 2, Vec3{-1, 0, 0}, Vec3{0, -1, 0}, kPi / 2, out), 0);
    EXPECT_EQ(ArcArcIntersect(Vec3{1, 0, 0}, Vec3{0, 1, 0}, kPi / 2, Vec3{10, 0, 0}, Vec3{11, 0, 0}, kPi, out), 0);
}

TEST(Pieces, BoundedAndUnboundedIntersectionsOfArcsAndSegments) {
    const double s = std::sqrt(3.0) / 2;
    struct Piece {
        Vec3 start, end;
        double sweep;
    };
    const Piece upperUnit{{1, 0, 0}, {-1, 0, 0}, kPi};          // upper half of the unit circle
    const Piece upperShifted{{2, 0, 0}, {0, 0, 0}, kPi};        // upper half of the circle about (1, 0)
    const Piece upperTouching{{3, 0, 0}, {1, 0, 0}, kPi};       // upper half of the circle about (2, 0)
    const Piece above{{-2, 0.5, 0}, {2, 0.5, 0}, 0};
    const Piece below{{-2, -0.5, 0}, {2, -0.5, 0}, 0};
    const Piece shortLine{{0, 0, 0}, {1, 0, 0}, 0};
    const Piece upright{{2, -1, 0}, {2, 1, 0}, 0};
    struct Case {
        const char* name;
        Piece a, b;
        std::vector<std::pair<double, double>> bounded, unbounded; // sorted by x, then y
    };
    const Case cases[] = {
        {"arcs crossing twice as circles", upperUnit, upperShifted, {{0.5, s}}, {{0.5, -s}, {0.5, s}}},
        {"touching circles", upperUnit, upperTouching, {}, {{1, 0}}},
        {"arc, then segment", upperUnit, above, {{-s, 0.5}, {s, 0.5}}, {{-s, 0.5}, {s, 0.5}}},
        {"segment, then arc", above, upperUnit, {{-s, 0.5}, {s, 0.5}}, {{-s, 0.5}, {s, 0.5}}},
        {"segment below the arc meets its circle", below, upperUnit, {}, {{-s, -0.5}, {s, -0.5}}},
        {"segments apart, lines crossing", shortLine, upright, {}, {{2, 0}}},
    };
    auto sorted = [](const Vec3* points, int32_t n) {
        std::vector<std::pair<double, double>> v;
        for (int32_t k = 0; k < n; ++k)
            v.emplace_back(std::round(points[k].x * 1e9) / 1e9, std::round(points[k].y * 1e9) / 1e9);
        std::sort(v.begin(), v.end());
        return v;
    };
    auto rounded = [](std::vector<std::pair<double, double>> v) {
        for (auto& [x, y] : v)
            x = std::round(x * 1e9) / 1e9, y = std::round(y * 1e9) / 1e9;
        return v;
    };
    for (const Case& c : cases) {
        Vec3 out[2];
        int32_t n = SegmentIntersect(c.a.start, c.a.end, c.a.sweep, c.b.start, c.b.end, c.b.sweep, out);
        EXPECT_EQ(sorted(out, n), rounded(c.bounded)) << c.name;
        n = CurveIntersect(c.a.start, c.a.end, c.a.sweep, c.b.start, c.b.end, c.b.sweep, out);
        EXPECT_EQ(sorted(out, n), rounded(c.unbounded)) << c.name;
    }
}

TEST(Polylines, SharedSegmentInOppositeDirections) {
    CXPagedArray<Vec3> a, b, out;
    a.Push(Vec3{0, 0, 0});
    a.Push(Vec3{1, 0, 0});
    b.Push(Vec3{1, 0, 0});
    b.Push(Vec3{0, 0, 0});
    int32_t flags = 0;
    EXPECT_TRUE(PolylineIntersect(a, b, out, flags));
    EXPECT_EQ(out.GetCount(), 2);
    EXPECT_EQ(flags, 3);
}

// Whole lines and circles: where they cross, and the cases that answer false (parallel, skew, zero directions,
// missing circles). Each case gives the points expected, in the order the function writes them.
TEST(Lines, CrossingsInPlanAndInSpace) {
    auto expectPoint = [](const Vec3& got, const Vec3& want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 1e-12) << what;
        EXPECT_NEAR(got.y, want.y, 1e-12) << what;
        EXPECT_NEAR(got.z, want.z, 1e-12) << what;
    };
    struct LineCase {
        const char* what;
        Vec3 p0, d0, p1, d1;
        bool crosses;
        Vec3 at;
    };
    // In plan: the crossing on the first line, at the height of its point.
    const LineCase plan[] = {
        {"upright across", {0, 0, 3}, {1, 0, 0}, {2, -1, 0}, {0, 1, 0}, true, {2, 0, 3}},
        {"diagonals", {1, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, -1, 0}, true, {1, 1, 0}},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, false, {}},
        {"no first direction", {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, false, {}},
    };
    for (const LineCase& c : plan) {
        Vec3 at{9, 9, 9};
        ASSERT_EQ(LineLineIntersect(c.p0, c.d0, c.p1, c.d1, &at), c.crosses) << c.what;
        if (c.crosses)
            expectPoint(at, c.at, c.what);
    }
    // In space: the common point, none for skew or parallel lines; coinciding base points are the crossing.
    const LineCase space[] = {
        {"upright and level", {1, 2, 0}, {0, 0, 1}, {0, 2, 3}, {1, 0, 0}, true, {1, 2, 3}},
        {"skew", {1, 2, 0}, {0, 0, 1}, {0, 3, 3}, {1, 0, 0}, false, {}},
        {"parallel", {1, 2, 0}, {0, 0, 1}, {5, 5, 5}, {0, 0, 2}, false, {}},
        {"one base point", {1, 1, 1}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}, true, {1, 1, 1}},
    };
    for (const LineCase& c : space) {
        Vec3 at{9, 9, 9};
        ASSERT_EQ(LineLineIntersect3D(c.p0, c.d0, c.p1, c.d1, at), c.crosses) << c.what;
        if (c.crosses)
            expectPoint(at, c.at, c.what);
    }

    struct CircleCase {
        const char* what;
        Vec3 a, b; // the line's two points, or the second circle's centre in a
        double r1, r2;
        bool meets;
        Vec3 first, second;
    };
    // The line through a and b and the circle of radius r1 about (1, 1, 2): the point ahead along b - a first,
    // both at the circle's height.
    const Vec3 centre{1, 1, 2};
    const CircleCase lines[] = {
        {"through the centre", {-5, 1, 0}, {5, 1, 0}, 2, 0, true, {3, 1, 2}, {-1, 1, 2}},
        {"touching", {-5, 3, 0}, {5, 3, 0}, 2, 0, true, {1, 3, 2}, {1, 3, 2}},
        {"passing by", {-5, 4, 0}, {5, 4, 0}, 2, 0, false, {}, {}},
        {"no direction", {-5, 1, 0}, {-5, 1, 0}, 2, 0, false, {}, {}},
    };
    for (const CircleCase& c : lines) {
        Vec3 first, second;
        ASSERT_EQ(LineCircleIntersect(centre, c.a, c.r1, c.b, &first, &second), c.meets) << c.what;
        if (c.meets) {
            expectPoint(first, c.first, c.what);
            expectPoint(second, c.second, c.what);
        }
    }
    // Two circles about the origin and about a (its height ignored), in the plane of the first: the point left of
    // the line of centres first.
    const double root2 = std::sqrt(2.0);
    const CircleCase circles[] = {
        {"touching outside", {2, 0, 0}, {}, 1, 1, true, {1, 0, 0}, {1, 0, 0}},
        {"crossing, centre above", {0, 2, 5}, {}, root2, root2, true, {-1, 1, 0}, {1, 1, 0}},
        {"apart", {5, 0, 0}, {}, 1, 1, false, {}, {}},
        {"one centre", {0, 0, 3}, {}, 1, 2, false, {}, {}},
    };
    for (const CircleCase& c : circles) {
        Vec3 first, second;
        ASSERT_EQ(CirclesIntersect(Vec3{0, 0, 0}, c.a, c.r1, c.r2, &first, &second), c.meets) << c.what;
        if (c.meets) {
            expectPoint(first, c.first, c.what);
            expectPoint(second, c.second, c.what);
        }
    }
}

// Near tangency the discriminants and square roots see values that rounding made slightly negative: every
// answer stays finite.
TEST(Tangency, NoNaNForFiniteInput) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1e-9, 1e-9);
    for (int k = 0; k < 500; ++k) {
        double r = 1.0 + u(rng) * 1e3;
        Vec3 o1, o2;
        if (LineCircleLocal(&o1, &o2, r, 1.0 + u(rng))) {
            ASSERT_TRUE(std::isfinite(o1.x) && std::isfinite(o2.x));
        }
        if (CircleCircleLocal(&o1, &o2, 1.0, r, 2.0 + u(rng))) {
            ASSERT_TRUE(std::isfinite(o1.y) && std::isfinite(o2.y));
        }
        Vec3 out[2];
        // A segment touching the unit circle at (0, 1) from above or below by rounding.
        int32_t n = SegmentArcIntersect(Vec3{-2, 1 + u(rng), 0}, Vec3{2, 1 + u(rng), 0}, Vec3{1, 0, 0},
                                        Vec3{-1, 0, 0}, kPi, out);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(out[i].x) && std::isfinite(out[i].y));
        n = ArcArcIntersect(Vec3{1, 0, 0}, Vec3{-1, 0, 0}, kPi, Vec3{1, 2 + u(rng), 0}, Vec3{-1, 2 + u(rng), 0},
                            -kPi, out);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(out[i].x) && std::isfinite(out[i].y));
    }
}

} // namespace
