// The measures, point containment, convex hulls and triangulations of the kernel against an independent
// oracle (Boost.Geometry) on seeded random polygons: star-shaped polygons with random angles and radii,
// simple by construction, convex and concave alike.
#include "geometry/CurveEvaluator.h"
#include "geometry/FaceEditing.h"
#include "geometry/FaceRelations.h"
#include "geometry/PointSetTriangulation.h"

// Boost's rescaling policy trips g++'s maybe-uninitialized analysis in optimised builds; it is not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#pragma GCC diagnostic pop
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>; // counter-clockwise, closed
using BMulti = bg::model::multi_point<BPoint>;

using namespace geo;

namespace {

// The containment test's minimum count and the number of polygons with holes are derived from this
// value.
constexpr int kCases = 300;

// Both members hold the same vertices in the same order; the oracle also repeats the first one at
// its end, as its closed polygon type requires.
struct RandomPolygon {
    std::vector<Vec3> points; // counter-clockwise, not closed
    BPolygon oracle;
};

// Vertex k gets an angle between 0.2 and 0.8 of its own sector of size 2 pi / n, so neighbours
// stay at least 0.4 of a sector apart: 3.6 degrees with 40 vertices. Each radius is drawn on its
// own, which is what makes dents.
RandomPolygon MakeStar(std::mt19937& rng, int minVertices, int maxVertices) {
    std::uniform_int_distribution<int> count(minVertices, maxVertices);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int n = count(rng);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = unit(rng) * kTwoPi;
    std::sort(angles.begin(), angles.end());
    // Keep the angles apart so that no two vertices nearly coincide.
    for (size_t k = 0; k < angles.size(); ++k)
        angles[k] = (k + 0.2 + 0.6 * unit(rng)) * kTwoPi / n;
    // Centres away from the origin make the measures prove themselves on shifted polygons too.
    Vec3 centre{unit(rng) * 10 - 5, unit(rng) * 10 - 5, 0};
    RandomPolygon p;
    for (double a : angles) {
        // Radii run from 0.5 to 5 and centre coordinates from -5 to 5, so no vertex coordinate
        // goes beyond 10 either way.
        double r = 0.5 + 4.5 * unit(rng);
        p.points.push_back(Vec3{centre.x + r * std::cos(a), centre.y + r * std::sin(a), 0});
    }
    for (const Vec3& v : p.points)
        bg::append(p.oracle.outer(), BPoint(v.x, v.y));
    bg::append(p.oracle.outer(), BPoint(p.points[0].x, p.points[0].y));
    return p;
}

TEST(Oracle, AreasAndCentroids) {
    // A fixed seed repeats the same polygons with the same standard library, so the case number in
    // a failure message leads back to its polygon.
    std::mt19937 rng(20261214);
    for (int c = 0; c < kCases; ++c) {
        RandomPolygon p = MakeStar(rng, 3, 40);
        PointList list;
        for (const Vec3& v : p.points)
            list.Push(v);
        Vec3 normal;
        double area = 0;
        ASSERT_TRUE(PolygonNormalAndArea(list, &normal, &area));
        double expected = bg::area(p.oracle);
        // The tolerance grows with the area, since the rounding error does too.
        EXPECT_NEAR(area, expected, 1e-9 * expected) << c;
        EXPECT_DOUBLE_EQ(normal.z, 1.0);
        // The area was taken from the open list; the centroid gets the closed one, with the
        // repeated point as the last index of its range.
        list.Push(p.points[0]);
        Vec3 centroid;
        ASSERT_TRUE(PointRangeCentroid(list, 0, list.GetCount() - 1, &centroid));
        BPoint oracle;
        bg::centroid(p.oracle, oracle);
        EXPECT_NEAR(centroid.x, oracle.x(), 1e-9) << c;
        EXPECT_NEAR(centroid.y, oracle.y(), 1e-9) << c;
    }
}

TEST(Oracle, PointInPolygon) {
    std::mt19937 rng(4711);
    // Slightly wider than the reach of the polygons, which is 10.
    std::uniform_real_distribution<double> coord(-11, 11);
    int tested = 0;
    for (int c = 0; c < kCases; ++c) {
        RandomPolygon p = MakeStar(rng, 3, 30);
        CurveEvaluator contour(kCurvePolygon, 1.0);
        for (const Vec3& v : p.points)
            contour.AddPoint(v);
        // The contour is closed by hand, by adding its first point again.
        contour.AddPoint(p.points[0]);
        for (int k = 0; k < 20; ++k) {
            BPoint q(coord(rng), coord(rng));
            // Points within the tolerance band of an edge count as on it: leave them to the edge tests.
            if (bg::distance(q, p.oracle.outer()) < 1e-4)
                continue;
            // Counts only the points really compared, not those left out above.
            ++tested;
            EXPECT_EQ(contour.ContainsPoint(Vec3{q.x(), q.y(), 0}, kGeomEps), bg::within(q, p.oracle))
                << c << " " << q.x() << " " << q.y();
        }
    }
    // 6000 points are drawn, 20 for each polygon, and more than 3000 must have been compared, so
    // the test cannot pass by skipping nearly everything.
    EXPECT_GT(tested, kCases * 10);
}

TEST(Oracle, ConvexHullsOfPointClouds) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> coord(-5, 5);
    std::uniform_int_distribution<int> count(3, 60);
    for (int c = 0; c < kCases; ++c) {
        PointList cloud;
        BMulti oracleCloud;
        int n = count(rng);
        for (int k = 0; k < n; ++k) {
            // The heights are random as well, but the oracle gets only x and y: the hull must not
            // depend on z.
            Vec3 v{coord(rng), coord(rng), coord(rng)};
            cloud.Push(v);
            bg::append(oracleCloud, BPoint(v.x, v.y));
        }
        IndexList rings, starts, ends, none;
        ASSERT_TRUE(ConvexHullLayersXY(cloud, &rings, &starts, &ends, none));
        // The first ring is the hull, walked clockwise: as a counter-clockwise polygon it is reversed.
        BPolygon ring;
        std::vector<int32_t> first;
        // The first negative entry ends the first ring; the later rings are looked at only in the
        // count below.
        for (int32_t k = 0; k < rings.GetCount() && rings.At(k) >= 0; ++k)
            first.push_back(rings.At(k));
        // The test compares before it decrements, so the unsigned index runs down to 0 without
        // wrapping: a ring of 4 is read as 3, 2, 1, 0.
        for (size_t k = first.size(); k-- > 0;)
            bg::append(ring.outer(), BPoint(cloud.At(first[k]).x, cloud.At(first[k]).y));
        // The reversed walk began with the last entry, so that is the point that closes the ring.
        bg::append(ring.outer(), BPoint(cloud.At(first.back()).x, cloud.At(first.back()).y));
        BPolygon hull;
        bg::convex_hull(oracleCloud, hull);
        // The 1 in the tolerance keeps it from vanishing when the hull is very thin.
        EXPECT_NEAR(bg::area(ring), bg::area(hull), 1e-9 * (1 + bg::area(hull))) << c;
        // Every point of the cloud lies in exactly one ring.
        std::vector<int> seen(static_cast<size_t>(n), 0);
        // This walk covers the inner rings too, passing over the negative entries, so a point left
        // out shows as 0 and a repeated one as 2.
        for (int32_t k = 0; k < rings.GetCount(); ++k)
            if (rings.At(k) >= 0)
                ++seen[size_t(rings.At(k))];
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int s) { return s == 1; })) << c;
    }
}

// Survey points with one fixed polyline: the triangles run counter-clockwise, keep the fixed edges as sides and
// together cover the points' convex hull exactly (no gap, no overlap).
TEST(Oracle, PointSetTriangulationCoversTheHull) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(0, 20);
    std::uniform_int_distribution<int> count(3, 40);
    for (int c = 0; c < 100; ++c) {
        PointList cloud;
        BMulti oracleCloud;
        int n = count(rng);
        for (int k = 0; k < n; ++k) {
            Vec3 v{coord(rng), coord(rng), coord(rng) / 10};
            cloud.Push(v);
            bg::append(oracleCloud, BPoint(v.x, v.y));
        }
        IndexList loops, starts, ends, from, to;
        std::vector<std::pair<int32_t, int32_t>> fixed;
        if (n >= 4) // the polyline 0 - 1 - 2, entered in both directions as the geometric-set reader does
            for (int32_t k = 0; k < 2; ++k) {
                // The oracle side keeps each edge once, while from and to take it both ways: 0-1,
                // 1-0, 1-2, 2-1. The two edges share point 1 and so do not cross, which lets one
                // triangulation keep both.
                fixed.emplace_back(k, k + 1);
                from.Push(k);
                to.Push(k + 1);
                from.Push(k + 1);
                to.Push(k);
            }
        BPolygon hull;
        bg::convex_hull(oracleCloud, hull);
        // A refusal is accepted only for a hull without area; the output lists are not read then.
        if (!TriangulatePointSet(cloud, loops, starts, ends, from, to)) {
            EXPECT_LT(bg::area(hull), 1e-9) << c; // only a collinear set has no triangle
            continue;
        }
        double total = 0;
        std::vector<std::pair<int32_t, int32_t>> sides;
        for (int32_t f = 0; f < starts.GetCount(); ++f) {
            // Each start is a position in loops, and the three entries from there on are the
            // corners of one triangle.
            int32_t a = loops.At(starts.At(f)), b = loops.At(starts.At(f) + 1), d = loops.At(starts.At(f) + 2);
            BPolygon triangle;
            for (int32_t v : {a, b, d, a})
                bg::append(triangle.outer(), BPoint(cloud.At(v).x, cloud.At(v).y));
            // The area is signed, so the check for more than 0 catches both a clockwise triangle
            // and one without area.
            double area = bg::area(triangle);
            EXPECT_GT(area, 0) << c;
            EXPECT_TRUE(bg::covered_by(triangle, hull)) << c;
            total += area;
            // The sides are stored in the direction the triangle walks them.
            sides.emplace_back(a, b);
            sides.emplace_back(b, d);
            sides.emplace_back(d, a);
        }
        // Each triangle has been checked to lie in the hull, so a gap lowers the sum and an
        // overlap raises it.
        EXPECT_NEAR(total, bg::area(hull), 1e-9 * (1 + bg::area(hull))) << c;
        // A fixed edge may be walked either way by the triangles beside it, so both directions are
        // searched.
        for (auto [a, b] : fixed)
            EXPECT_TRUE(std::find(sides.begin(), sides.end(), std::make_pair(a, b)) != sides.end() ||
                        std::find(sides.begin(), sides.end(), std::make_pair(b, a)) != sides.end())
                << c << ": fixed edge " << a << "-" << b;
    }
}

TEST(Oracle, EarClippingCoversThePolygonExactly) {
    std::mt19937 rng(1234);
    for (int c = 0; c < kCases; ++c) {
        RandomPolygon p = MakeStar(rng, 3, 30);
        PointList points;
        IndexList list;
        for (const Vec3& v : p.points) {
            // The count before the push is the index the point is about to get; the two lines
            // cannot change places.
            list.Push(points.GetCount());
            points.Push(v);
        }
        list.Push(kLoopFace);
        // The list is rewritten in place: it goes in as one face and comes out as triangles, each
        // closed by its own mark.
        ASSERT_TRUE(TriangulateFace(points, list, 0, kZAxis)) << c;
        double sum = 0, polygonArea = bg::area(p.oracle);
        int triangles = 0;
        // A triangle takes four entries, three corners and the mark. A four-sided polygon gives
        // two triangles and eight entries, read at k = 0 and k = 4.
        for (int32_t k = 0; k + 3 < list.GetCount() + 1; k += 4) {
            ASSERT_EQ(list.At(k + 3), kLoopFace);
            const Vec3 &a = points.At(list.At(k)), &b = points.At(list.At(k + 1)), &d = points.At(list.At(k + 2));
            double area = Cross(b - a, d - a).z / 2;
            EXPECT_GT(area, 0) << c;
            sum += area;
            ++triangles;
            // No triangle leaves the polygon: its part inside the polygon is all of it.
            BPolygon t;
            bg::append(t.outer(), BPoint(a.x, a.y));
            bg::append(t.outer(), BPoint(b.x, b.y));
            bg::append(t.outer(), BPoint(d.x, d.y));
            bg::append(t.outer(), BPoint(a.x, a.y));
            // Clipping against a dented polygon can leave several pieces, so their areas are added
            // up.
            std::vector<BPolygon> inside;
            bg::intersection(t, p.oracle, inside);
            double insideArea = 0;
            for (const BPolygon& part : inside)
                insideArea += bg::area(part);
            // Measured against the whole polygon, because a sliver's own area would make the
            // tolerance far too strict.
            EXPECT_NEAR(insideArea, area, 1e-9 * polygonArea) << c;
        }
        // Cutting a simple polygon into triangles without new vertices takes two fewer triangles
        // than it has vertices: 28 for 30.
        EXPECT_EQ(triangles, int(p.points.size()) - 2) << c;
        EXPECT_NEAR(sum, polygonArea, 1e-9 * polygonArea) << c;
    }
}

TEST(Oracle, HoleTriangulationCoversThePolygonWithHoles) {
    std::mt19937 rng(555);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int c = 0; c < kCases / 3; ++c) {
        // An outline whose radius stays above 3, and up to five small square holes within radius 2.
        int n = 16 + int(unit(rng) * 40); // dense enough that every edge stays outside radius 2.7
        PointList points;
        IndexList list;
        BPolygon oracle;
        for (int k = 0; k < n; ++k) {
            // Neighbouring angles differ by at most 1.6 sectors. With 16 vertices that is 36
            // degrees, so an edge stays at least 3 * cos(18 degrees), about 2.85, from the origin.
            double a = (k + 0.2 + 0.6 * unit(rng)) * kTwoPi / n, r = 3 + 2 * unit(rng);
            Vec3 v{r * std::cos(a), r * std::sin(a), 0};
            list.Push(points.GetCount());
            points.Push(v);
            bg::append(oracle.outer(), BPoint(v.x, v.y));
        }
        bg::append(oracle.outer(), oracle.outer().front());
        std::vector<Vec3> centres;
        // From 0 to 5 holes are aimed at. The loop below stops after ten tries for each, so
        // crowded draws may end with fewer.
        int holes = int(unit(rng) * 6);
        for (int h = 0; h < holes * 10 && int(centres.size()) < holes; ++h) {
            Vec3 centre{unit(rng) * 4 - 2, unit(rng) * 4 - 2, 0};
            // The draw covers a square whose corners lie 2.83 out; only centres inside the circle
            // of radius 2 are kept.
            bool apart = centre.Length() < 2;
            for (const Vec3& other : centres)
                apart = apart && Distance(centre, other) > 1.3; // the squares never touch
            if (!apart)
                continue;
            centres.push_back(centre);
            // Half a side is between 0.15 and 0.45. A corner is thus at most 0.64 from its centre:
            // it stays within 2.64 of the origin, inside the outline, and two squares need less
            // than the 1.3 between centres.
            double s = 0.3 * (0.5 + unit(rng));
            const Vec3 corners[4] = {centre + Vec3{-s, -s, 0}, centre + Vec3{-s, s, 0}, centre + Vec3{s, s, 0},
                                     centre + Vec3{s, -s, 0}}; // clockwise
            // The mark goes in front of each hole, and the face mark comes once after the last: a
            // 16-sided outline with one hole is 0 to 15, the hole mark, 16 to 19, the face mark.
            list.Push(kLoopHole);
            oracle.inners().emplace_back();
            for (const Vec3& v : corners) {
                list.Push(points.GetCount());
                points.Push(v);
                bg::append(oracle.inners().back(), BPoint(v.x, v.y));
            }
            bg::append(oracle.inners().back(), oracle.inners().back().front());
        }
        list.Push(kLoopFace);
        // Checked before the kernel runs, so that a badly generated polygon is not mistaken for a
        // triangulation error.
        ASSERT_TRUE(bg::is_valid(oracle)) << c;
        ASSERT_TRUE(TriangulateFaceWithHoles(points, list, 0, kZAxis)) << c;
        // The holes run against the outline and are deducted, so this is the area of the material
        // alone.
        double sum = 0, polygonArea = bg::area(oracle);
        for (int32_t k = 0; k + 3 < list.GetCount() + 1; k += 4) {
            ASSERT_EQ(list.At(k + 3), kLoopFace);
            const Vec3 &a = points.At(list.At(k)), &b = points.At(list.At(k + 1)), &d = points.At(list.At(k + 2));
            double area = Cross(b - a, d - a).z / 2;
            EXPECT_GT(area, 0) << c;
            sum += area;
            BPolygon t;
            for (const Vec3* v : {&a, &b, &d, &a})
                bg::append(t.outer(), BPoint(v->x, v->y));
            std::vector<BPolygon> inside;
            // Any part of a triangle lying over a hole is missing from the intersection, so the
            // inside area falls short of the triangle's own.
            bg::intersection(t, oracle, inside);
            double insideArea = 0;
            for (const BPolygon& part : inside)
                insideArea += bg::area(part);
            EXPECT_NEAR(insideArea, area, 1e-9 * polygonArea) << c;
        }
        // The number of triangles is not checked here; with each one inside the material, the sum
        // shows whether anything is left uncovered or covered twice.
        EXPECT_NEAR(sum, polygonArea, 1e-9 * polygonArea) << c;
    }
}

} // namespace
