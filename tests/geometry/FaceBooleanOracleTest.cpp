// The face booleans against an independent oracle (Boost.Geometry) on seeded random pairs of simple polygons:
// star-shaped polygons in general position with and without holes, nested stars, and rectilinear polygons on
// a coarse grid, which touch along edges, share vertices and nest. The areas of A ∩ B and A − B and the
// membership of random points (kept away from every boundary) must agree.
#include "geometry/CXFace2DOperations.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#pragma GCC diagnostic pop
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>;
using BMulti = bg::model::multi_polygon<BPolygon>;

using namespace geo;

namespace {

constexpr int kPairsPerKind = 120;
constexpr int kProbesPerPair = 40;

// A polygon as loops of points: the outer loop counter-clockwise, then the holes.
using Loops = std::vector<std::vector<Vec3>>;

CXFace2D ToFace(const Loops& loops) {
    CXFace2D face;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (l > 0)
            face.StartHole();
        for (const Vec3& p : loops[l])
            face.AddPoint(p);
    }
    return face;
}

BPolygon ToOracle(const Loops& loops) {
    BPolygon poly;
    for (const Vec3& p : loops[0])
        poly.outer().push_back(BPoint(p.x, p.y));
    for (size_t l = 1; l < loops.size(); ++l) {
        poly.inners().emplace_back();
        for (const Vec3& p : loops[l])
            poly.inners().back().push_back(BPoint(p.x, p.y));
    }
    bg::correct(poly);
    return poly;
}

double LoopArea(const CXFace2D& face, int32_t from, int32_t to) {
    double sum = 0;
    for (int32_t k = from; k < to; ++k) {
        const Vec3& a = face.points.At(face.indexList.At(k));
        const Vec3& b = face.points.At(face.indexList.At(k + 1 < to ? k + 1 : from));
        sum += a.x * b.y - b.x * a.y;
    }
    return std::fabs(sum) / 2;
}

// Outer area minus the holes' areas.
double FaceArea(const CXFace2D& face) {
    double total = 0;
    int32_t start = 0;
    bool outer = true;
    for (int32_t k = 0; k < face.indexList.GetCount(); ++k) {
        if (face.indexList.At(k) >= 0)
            continue;
        double a = LoopArea(face, start, k);
        total += outer ? a : -a;
        outer = false;
        start = k + 1;
        if (face.indexList.At(k) == kLoopFace)
            break;
    }
    return total;
}

double ResultArea(const CXPagedArray<CXFace2D>& faces) {
    double total = 0;
    for (int32_t f = 0; f < faces.GetCount(); ++f)
        total += FaceArea(faces.At(f));
    return total;
}

bool ResultContains(const CXPagedArray<CXFace2D>& faces, const Vec3& p) {
    for (int32_t f = 0; f < faces.GetCount(); ++f)
        if (faces.At(f).IsPointInside(p))
            return true;
    return false;
}

double SegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
    double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double BoundaryDistance(const Loops& loops, const Vec3& p) {
    double best = 1e300;
    for (const auto& loop : loops)
        for (size_t k = 0; k < loop.size(); ++k)
            best = std::min(best, SegmentDistance(p, loop[k], loop[(k + 1) % loop.size()]));
    return best;
}

// A star-shaped polygon around centre with n vertices at radii in [rMin, rMax], counter-clockwise.
std::vector<Vec3> Star(std::mt19937& rng, const Vec3& centre, int n, double rMin, double rMax, bool clockwise) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Vec3> loop;
    for (int k = 0; k < n; ++k) {
        double angle = (k + 0.2 + 0.6 * unit(rng)) * kTwoPi / n;
        double r = rMin + (rMax - rMin) * unit(rng);
        loop.push_back(Vec3{centre.x + r * std::cos(angle), centre.y + r * std::sin(angle), 0});
    }
    if (clockwise)
        std::reverse(loop.begin(), loop.end());
    return loop;
}

Loops RandomStar(std::mt19937& rng, double spread, bool withHole) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // With five or more vertices no edge passes nearer to the centre than half the least radius, so a hole
    // within that distance lies inside the outer loop.
    std::uniform_int_distribution<int> count(withHole ? 5 : 3, 12);
    Vec3 centre{(unit(rng) - 0.5) * spread, (unit(rng) - 0.5) * spread, 0};
    double rMin = 1.5 + unit(rng), rMax = rMin + 2 * unit(rng);
    Loops loops{Star(rng, centre, count(rng), rMin, rMax, false)};
    if (withHole)
        loops.push_back(Star(rng, centre, count(rng), 0.2 * rMin, 0.45 * rMin, true));
    return loops;
}

// A rectilinear polygon on the integer grid: a rectangle, optionally with a rectangular notch taken from one
// corner (an L shape) and a rectangular hole.
Loops RandomGridPolygon(std::mt19937& rng, bool withHole) {
    std::uniform_int_distribution<int> corner(0, 4), size(2, 5);
    double x0 = corner(rng), y0 = corner(rng), w = size(rng), h = size(rng);
    Loops loops;
    std::uniform_int_distribution<int> coin(0, 1);
    if (coin(rng) && w >= 3 && h >= 3) {
        // L shape: the top right corner cut off by one unit.
        loops.push_back({{x0, y0, 0}, {x0 + w, y0, 0}, {x0 + w, y0 + h - 1, 0}, {x0 + w - 1, y0 + h - 1, 0},
                         {x0 + w - 1, y0 + h, 0}, {x0, y0 + h, 0}});
    } else {
        loops.push_back({{x0, y0, 0}, {x0 + w, y0, 0}, {x0 + w, y0 + h, 0}, {x0, y0 + h, 0}});
    }
    if (withHole && w >= 3 && h >= 3)
        loops.push_back({{x0 + 1, y0 + 1, 0}, {x0 + 1, y0 + 2, 0}, {x0 + 2, y0 + 2, 0}, {x0 + 2, y0 + 1, 0}});
    return loops;
}

struct Pair {
    Loops a, b;
};

enum class Kind { Stars, StarsWithHoles, Nested, Grid, GridWithHoles };

Pair MakePair(Kind kind, std::mt19937& rng) {
    std::uniform_int_distribution<int> coin(0, 1);
    switch (kind) {
    case Kind::Stars:
        return {RandomStar(rng, 4, false), RandomStar(rng, 4, false)};
    case Kind::StarsWithHoles:
        return {RandomStar(rng, 4, coin(rng)), RandomStar(rng, 4, true)};
    case Kind::Nested: {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        Vec3 centre{unit(rng), unit(rng), 0};
        Loops big{Star(rng, centre, 9, 4.0, 6.0, false)};
        Loops small{Star(rng, centre + Vec3{0.3, -0.2, 0}, 7, 1.0, 2.0, false)};
        if (coin(rng))
            small.push_back(Star(rng, centre + Vec3{0.3, -0.2, 0}, 5, 0.2, 0.5, true));
        return coin(rng) ? Pair{big, small} : Pair{small, big};
    }
    case Kind::Grid:
        return {RandomGridPolygon(rng, false), RandomGridPolygon(rng, false)};
    case Kind::GridWithHoles:
        return {RandomGridPolygon(rng, coin(rng)), RandomGridPolygon(rng, true)};
    }
    return {};
}

// Whether two answers hold the same faces, point for point and entry for entry.
bool SameFaces(const CXPagedArray<CXFace2D>& x, const CXPagedArray<CXFace2D>& y) {
    if (x.GetCount() != y.GetCount())
        return false;
    for (int32_t f = 0; f < x.GetCount(); ++f) {
        const CXFace2D &a = x.At(f), &b = y.At(f);
        if (a.points.GetCount() != b.points.GetCount() || a.indexList.GetCount() != b.indexList.GetCount() ||
            a.holeStarts.GetCount() != b.holeStarts.GetCount())
            return false;
        for (int32_t k = 0; k < a.points.GetCount(); ++k)
            if (a.points.At(k).x != b.points.At(k).x || a.points.At(k).y != b.points.At(k).y)
                return false;
        for (int32_t k = 0; k < a.indexList.GetCount(); ++k)
            if (a.indexList.At(k) != b.indexList.At(k))
                return false;
        for (int32_t k = 0; k < a.holeStarts.GetCount(); ++k)
            if (a.holeStarts.At(k) != b.holeStarts.At(k))
                return false;
    }
    return true;
}

std::string Describe(const Loops& loops) {
    std::string s;
    for (const auto& loop : loops) {
        s += "[";
        for (const Vec3& p : loop)
            s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        s += "]";
    }
    return s;
}

struct OracleCase {
    const char* name;
    Kind kind;
    unsigned seed;
};

class FaceBooleanOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(FaceBooleanOracle, AreasAndMembershipMatchBoostGeometry) {
    std::mt19937 rng(GetParam().seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // One operation reset for pair after pair, as a pass keeps it, answers every pair as the one made for it;
    // it leaves B turned after each difference, as the boundary pass has it, and asked again answers alike.
    CXFace2DOperations reused;
    reused.leaveTurned = true;
    for (int n = 0; n < kPairsPerKind; ++n) {
        Pair pair = MakePair(GetParam().kind, rng);
        SCOPED_TRACE("pair " + std::to_string(n) + " A " + Describe(pair.a) + " B " + Describe(pair.b));
        CXFace2D a = ToFace(pair.a), b = ToFace(pair.b);
        BPolygon oa = ToOracle(pair.a), ob = ToOracle(pair.b);
        BMulti expectedAnd, expectedMinus;
        bg::intersection(oa, ob, expectedAnd);
        bg::difference(oa, ob, expectedMinus);
        // The graph takes points within 1e-4 of an edge onto it: the areas may differ by such slivers along
        // the boundaries.
        double tolerance = kFaceVertexMerge * (bg::perimeter(oa) + bg::perimeter(ob));

        CXFace2DOperations ops;
        ASSERT_TRUE(ops.SetFaces(a, b));
        CXPagedArray<CXFace2D> both, minus;
        bool intersected = ops.Intersect(both);
        bool subtracted = ops.Subtract(minus);
        EXPECT_FALSE(ops.HasFailed());
        EXPECT_NEAR(ResultArea(both), bg::area(expectedAnd), tolerance);
        EXPECT_NEAR(ResultArea(minus), bg::area(expectedMinus), tolerance);
        reused.Reset();
        ASSERT_TRUE(reused.SetFaces(a, b));
        CXPagedArray<CXFace2D> reusedBoth, reusedMinus;
        EXPECT_EQ(reused.Intersect(reusedBoth), intersected);
        EXPECT_EQ(reused.Subtract(reusedMinus), subtracted);
        EXPECT_EQ(reused.GetRelation(), ops.GetRelation());
        EXPECT_TRUE(SameFaces(reusedBoth, both)) << "intersection of the reused operation";
        EXPECT_TRUE(SameFaces(reusedMinus, minus)) << "difference of the reused operation";
        CXPagedArray<CXFace2D> againBoth, againMinus;
        EXPECT_EQ(reused.Intersect(againBoth), intersected);
        EXPECT_EQ(reused.Subtract(againMinus), subtracted);
        EXPECT_TRUE(SameFaces(againBoth, both)) << "intersection asked again after the difference";
        EXPECT_TRUE(SameFaces(againMinus, minus)) << "difference asked again";
        if (ops.GetRelation() == kFaceOverlapping) {
            EXPECT_EQ(intersected, both.GetCount() > 0);
            EXPECT_EQ(subtracted, minus.GetCount() > 0);
        } else {
            EXPECT_TRUE(intersected && subtracted);
        }

        bg::model::box<BPoint> box;
        bg::envelope(oa, box);
        for (int k = 0; k < kProbesPerPair; ++k) {
            Vec3 p{box.min_corner().x() - 1 + (box.max_corner().x() - box.min_corner().x() + 2) * unit(rng),
                   box.min_corner().y() - 1 + (box.max_corner().y() - box.min_corner().y() + 2) * unit(rng), 0};
            if (BoundaryDistance(pair.a, p) < 1e-3 || BoundaryDistance(pair.b, p) < 1e-3)
                continue;
            BPoint q(p.x, p.y);
            EXPECT_EQ(ResultContains(both, p), bg::within(q, expectedAnd)) << "probe " << p.x << "," << p.y;
            EXPECT_EQ(ResultContains(minus, p), bg::within(q, expectedMinus)) << "probe " << p.x << "," << p.y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RandomPairs, FaceBooleanOracle,
                         ::testing::Values(OracleCase{"Stars", Kind::Stars, 11u},
                                           OracleCase{"StarsWithHoles", Kind::StarsWithHoles, 12u},
                                           OracleCase{"Nested", Kind::Nested, 13u},
                                           OracleCase{"Grid", Kind::Grid, 14u},
                                           OracleCase{"GridWithHoles", Kind::GridWithHoles, 15u}),
                         [](const ::testing::TestParamInfo<OracleCase>& info) { return std::string(info.param.name); });

} // namespace
