// Contours, their relations, and vector images written and read back.
#include "geometry/CurveEvaluator.h"
#include "geometry/VectorImage.h"

#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

using namespace geo;

namespace {

// Points go in as given and nothing here closes the outline: a caller that wants a closed contour
// repeats the first point at the end.
CurveEvaluator Polygon(std::initializer_list<Vec3> points) {
    CurveEvaluator c(kCurvePolygon, 1.0);
    for (const Vec3& p : points)
        c.AddPoint(p);
    return c;
}

CurveEvaluator Square(double x0, double y0, double size) {
    return Polygon({{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}, {x0, y0, 0}});
}

// A circle of radius r about the origin as four quarter arcs.
CurveEvaluator Circle(double r) {
    CurveEvaluator c = Polygon({{r, 0, 0}, {0, r, 0}, {-r, 0, 0}, {0, -r, 0}, {r, 0, 0}});
    // Arc k joins point k to point k + 1, so the last one runs from point 3 to point 4, the
    // repeated start, and not back to point 0. A positive angle turns counter-clockwise.
    for (int32_t k = 0; k < 4; ++k)
        c.AddArc(CurveArc{k, k + 1, kHalfPi});
    return c;
}

TEST(Contours, KindsEqualityAndAssignment) {
    CurveEvaluator unset;
    EXPECT_EQ(unset.CurveKind, kCurveUnset);
    unset.AddPoint(Vec3{1, 2, 0});
    EXPECT_EQ(unset.Points.GetCount(), 0);
    CurveEvaluator a = Circle(1), b = Circle(1);
    EXPECT_TRUE(a.IsEqual(b));
    b.Arcs.At(3).Angle += 2e-5;
    EXPECT_FALSE(a.IsEqual(b));
    CurveEvaluator target;
    // LocalPoints and Placement stay with the target: assignment replaces the contour but leaves
    // these two as they were, and IsEqual does not look at them.
    target.LocalPoints.Push(Vec3{7, 7, 7});
    target.Placement.origin = Vec3{1, 1, 1};
    target = a;
    EXPECT_EQ(target.LocalPoints.GetCount(), 1);
    EXPECT_EQ(target.Placement.origin.x, 1);
    EXPECT_TRUE(target.IsEqual(a));
}

TEST(Contours, ExtentOfArcsAndTransforms) {
    // Both end points have y = 0, so the height must come from the arc itself. A sweep of +pi
    // passes through (0, 1) and gives y from 0 to 1; -pi passes through (0, -1) and puts the lower
    // bound at -1.
    for (double sweep : {kPi, -kPi}) {
        CurveEvaluator half = Polygon({{1, 0, 0}, {-1, 0, 0}});
        half.AddArc(CurveArc{0, 1, sweep});
        Vec3 lo, size;
        ASSERT_TRUE(half.GetExtent(&lo, &size));
        if (sweep > 0) {
            EXPECT_NEAR(lo.y, 0, 1e-12);
            EXPECT_NEAR(size.y, 1, 1e-12);
        } else {
            EXPECT_NEAR(lo.y, -1, 1e-12);
        }
    }
    CurveEvaluator c = Circle(1);
    // A quarter turn about z keeps the sense of the arcs. The second transform points the z axis
    // down, which turns a counter-clockwise arc clockwise as seen from above, so the sign of its
    // angle must change.
    c.Transform(TranFromPlacement(Vec3{}, kZAxis, Vec3{0, 1, 0}));
    EXPECT_GT(c.Arcs.At(0).Angle, 0);
    c.Transform(TranFromPlacement(Vec3{}, Vec3{0, 0, -1}, Vec3{1, 0, 0}));
    EXPECT_LT(c.Arcs.At(0).Angle, 0);
}

TEST(Contours, ScriptPolygonOfACircle) {
    CXPagedArray<Vec3> rows;
    ASSERT_TRUE(Circle(1).ToScriptPolygon(rows));
    // One row for the start, then a centre row and a sweep row for each arc: 1 + 4 * 2 = 9. The z
    // field carries a status code instead of a height, and y of a sweep row holds degrees, 90 for
    // a quarter arc.
    ASSERT_EQ(rows.GetCount(), 9);
    EXPECT_EQ(rows.At(0).z, 0);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(rows.At(1 + 2 * k).z, kScriptCentreStatus);
        EXPECT_NEAR(rows.At(1 + 2 * k).x, 0, 1e-12);
        EXPECT_NEAR(rows.At(2 + 2 * k).y, 90, 1e-12);
        EXPECT_EQ(rows.At(2 + 2 * k).z, kScriptArcStatus);
    }
}

TEST(ContourRelations, InsideDisjointAndSeparation) {
    CurveEvaluator big = Square(0, 0, 4), small = Square(1, 1, 1);
    EXPECT_TRUE(small.IsInside(big));
    EXPECT_FALSE(small.IsDisjoint(big));
    EXPECT_FALSE(big.IsInside(small));
    CurveEvaluator c1 = Circle(1), c2 = Circle(1);
    EXPECT_FALSE(c1.IsInside(c2)); // equal regions: neither inside the other, and the test ends
    EXPECT_TRUE(Circle(0.5).IsInside(c1));
    CurveEvaluator left = Square(0, 0, 1), right = Square(1.001, 0, 1);
    EXPECT_TRUE(left.IsDisjoint(right));
    EXPECT_EQ(left.ClassifyOverlap(right), 2);
    CurveEvaluator ell = Polygon({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}});
    // Edges are numbered from one. The third edge of the ell runs from (2, 1) to (1, 1), the
    // reflex corner, and the search stops there; the small square lies inside the ell.
    EXPECT_EQ(ell.FindSeparatingEdge(Square(0.5, 0.5, 0.2)), 3); // ends at the reflex edge
    // Edge 2 lies on x = 1, and the other square starts at x = 2, wholly beyond it.
    EXPECT_EQ(Square(0, 0, 1).FindSeparatingEdge(Square(2, 0, 1)), 2);
}

TEST(ContourRelations, PointContainment) {
    CurveEvaluator square = Square(0, 0, 2);
    EXPECT_TRUE(square.ContainsPoint(Vec3{1, 0 + 5e-6, 0}, kGeomEps)); // on an edge within the tolerance
    EXPECT_TRUE(square.ContainsPoint(Vec3{1, 1, 0}, kGeomEps));
    EXPECT_FALSE(square.ContainsPoint(Vec3{3, 1, 0}, kGeomEps));
    // Straight above a vertex: the vertex is nudged, the ray counted once.
    CurveEvaluator diamond = Polygon({{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}});
    // The vertical through x = 0 meets both the bottom and the top vertex, yet (0, 0.5) must come
    // out inside and (0, 1.5), above the whole diamond, outside.
    EXPECT_TRUE(diamond.ContainsPoint(Vec3{0, 0.5, 0}, kGeomEps));
    EXPECT_FALSE(diamond.ContainsPoint(Vec3{0, 1.5, 0}, kGeomEps));
    CurveEvaluator circle = Circle(1);
    EXPECT_TRUE(circle.ContainsPoint(Vec3{0, 0, 0}, kGeomEps));
    // This point is 0.849 from the centre but beyond the chord x + y = 1 of its quarter, so only
    // the arc brings it inside. The next, (0.8, 0.8), lies within the bounding square yet 1.131
    // from the centre.
    EXPECT_TRUE(circle.ContainsPoint(Vec3{0.6, 0.6, 0}, kGeomEps));
    EXPECT_FALSE(circle.ContainsPoint(Vec3{0.8, 0.8, 0}, kGeomEps));
    EXPECT_FALSE(circle.ContainsPoint(Vec3{2, 2, 0}, kGeomEps));
}

TEST(ContourRelations, SegmentCrossings) {
    CXPagedArray<Vec3> hits;
    ASSERT_TRUE(Circle(1).CollectSegmentIntersections(Vec3{-2, 0.5, 0}, Vec3{2, 0.5, 0}, 0, &hits));
    ASSERT_EQ(hits.GetCount(), 2);
    // At y = 0.5 the unit circle has x = +-sqrt(1 - 0.25). The absolute value frees the check from
    // the order of the hits.
    EXPECT_NEAR(std::fabs(hits.At(0).x), std::sqrt(0.75), 1e-12);
    EXPECT_FALSE(Circle(1).CollectSegmentIntersections(Vec3{}, Vec3{1, 0, 0}, 0, nullptr));
}

class VectorImageTest : public ::testing::Test {
protected:
    HostedAddOn addOn;
};

TEST_F(VectorImageTest, ContoursWithArcsRoundTrip) {
    CXPagedArray<CurveEvaluator> list;
    CurveEvaluator rounded = Polygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}, {0, 0, 0}});
    rounded.AddArc(CurveArc{1, 2, kPi}); // a half circle bulging to +x
    list.Push(rounded);
    list.Push(Circle(3));
    CXPagedArray<int16_t> fills;
    fills.Push(5);
    fills.Push(6);
    HostHandle image = CurveEvaluatorList::ToVectorImage(list, fills, 1);
    ASSERT_NE(image, nullptr);
    CXVectorImagePolys polys;
    ASSERT_TRUE(polys.ReadFromVectorImage(image));
    EXPECT_EQ(polys.GetPolygonCounter(), 2);
    for (int32_t polygon = 0; polygon < 2; ++polygon) {
        CurveEvaluator back(kCurvePolygon, 1.0);
        ASSERT_TRUE(ContourFromVectorImagePolygon(back, image, polygon));
        EXPECT_TRUE(back.IsEqual(list.At(polygon))) << polygon;
    }
    // A second read keeps counting polygons.
    ASSERT_TRUE(polys.ReadFromVectorImage(image));
    VectorImagePoint last;
    ASSERT_TRUE(polys.GetPoint(polys.GetPointCount() - 1, last));
    // Polygon numbers start at zero and run on over reads: the first read gave 0 and 1, the second
    // 2 and 3, so the last point belongs to the circle of the second read.
    EXPECT_EQ(last.polygon, 3);
    EXPECT_EQ(last.fill, 6); // each point carries the fill of its polygon
    MemHandle::Kill(&image);

    CXPagedArray<CurveEvaluator> flat;
    flat.Push(Polygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(CurveEvaluatorList::ToVectorImage(flat, fills, 1), nullptr);
    EXPECT_EQ(CurveEvaluatorList::ToVectorImage(CXPagedArray<CurveEvaluator>(), fills, 1), nullptr);
}

// Every count and offset of an image is checked: damaged images are refused whole, never read outside.
TEST_F(VectorImageTest, DamagedImagesAreRefused) {
    CXPagedArray<CurveEvaluator> list;
    list.Push(Circle(2));
    CXPagedArray<int16_t> fills;
    HostHandle image = CurveEvaluatorList::ToVectorImage(list, fills, 1);
    ASSERT_NE(image, nullptr);
    // The bytes are copied out before the handle is killed, so each damaged variant below starts
    // from the same intact image.
    std::vector<uint8_t> good(reinterpret_cast<uint8_t*>(*image),
                              reinterpret_cast<uint8_t*>(*image) + MemHandle::GetSize(image));
    MemHandle::Kill(&image);
    const size_t record = vimg::kHeaderSize;
    struct Damage {
        size_t at;
        int64_t value;
        int bytes;
    };
    const Damage damages[] = {
        {record + vimg::kCoordCountAt, 1000000, 4},     {record + vimg::kCoordCountAt, -1, 4},
        {record + vimg::kContourCountAt, 1 << 30, 4},   {record + vimg::kArcCountAt, 99, 4},
        {record + vimg::kCoordOffsetAt, 1 << 20, 8},    {record + vimg::kEndsOffsetAt, -8, 8},
        {record + vimg::kArcsOffsetAt, int64_t(1) << 62, 8}, {record + vimg::kRecordLengthAt, 1 << 30, 4},
        {record + vimg::kRecordLengthAt, 40, 4},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = good;
        // The first bytes of the value are its low ones on a little-endian machine, so -1 cut to
        // four bytes is still a 32-bit -1.
        std::memcpy(bad.data() + d.at, &d.value, size_t(d.bytes));
        CXVectorImagePolys polys;
        EXPECT_FALSE(polys.ReadFromBytes(bad.data(), bad.size())) << d.at;
        EXPECT_EQ(polys.GetPointCount(), 0);
    }
    // An arc naming a coordinate outside its polygon.
    std::vector<uint8_t> bad = good;
    // The arcs offset counts from the start of the record. Four bytes into the first arc is a
    // coordinate index, and 77 is far outside the five points of the circle.
    int64_t arcs = 0;
    std::memcpy(&arcs, bad.data() + record + vimg::kArcsOffsetAt, 8);
    int32_t outside = 77;
    std::memcpy(bad.data() + record + size_t(arcs) + 4, &outside, 4);
    CXVectorImagePolys polys;
    EXPECT_FALSE(polys.ReadFromBytes(bad.data(), bad.size()));
    // Truncated images: every prefix is read without reading past it.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        CXVectorImagePolys prefix;
        prefix.ReadFromBytes(good.data(), cut);
    }
    // Random bytes after a valid header.
    std::mt19937 rng(3);
    for (int k = 0; k < 200; ++k) {
        std::vector<uint8_t> noise = good;
        // The header stays intact so that the reader gets as far as the record; about one byte in
        // eight after it is redrawn.
        for (size_t i = record; i < noise.size(); ++i)
            if (rng() % 8 == 0)
                noise[i] = uint8_t(rng());
        CXVectorImagePolys any;
        any.ReadFromBytes(noise.data(), noise.size());
    }
}

// The seed image of the fuzz target, written by hand after docs/vector-image-format.md.
TEST_F(VectorImageTest, TheDocumentedLayoutReads) {
    std::ifstream file(IFC2X2_SOURCE_DIR "/tests/fixtures/vector-image/rounded-rectangle.vimg", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    CXVectorImagePolys polys;
    ASSERT_TRUE(polys.ReadFromBytes(bytes.data(), bytes.size()));
    ASSERT_EQ(polys.GetPointCount(), 5);
    VectorImagePoint p;
    ASSERT_TRUE(polys.GetPoint(2, p));
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 2);
    EXPECT_NEAR(p.angle, kPi, 1e-15);
}

TEST_F(VectorImageTest, HostCurvesGatherContoursInHostNumbering) {
    CXAPICurve curve;
    CurveEvaluator a = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}});
    a.AddArc(CurveArc{0, 1, 0.5});
    CurveEvaluator b = Polygon({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {2, 0, 0}});
    b.AddArc(CurveArc{1, 2, -0.5});
    ASSERT_TRUE(curve.FromCurveEvaluator(a));
    ASSERT_TRUE(curve.FromCurveEvaluator(b));
    // Ends opens with an extra entry and then holds the running number of points: 4 after the
    // first contour, 4 + 5 = 9 after the second.
    ASSERT_EQ(curve.Ends.GetCount(), 3);
    EXPECT_EQ(curve.Ends.At(1), 4);
    EXPECT_EQ(curve.Ends.At(2), 9);
    ASSERT_EQ(curve.Arcs.GetCount(), 2);
    // Arc indices count from one over all contours: 0 + 1 = 1 for the first arc, and 1 + 4 earlier
    // points + 1 = 6 for the second.
    EXPECT_EQ(curve.Arcs.At(0).From, 1);
    EXPECT_EQ(curve.Arcs.At(1).From, 6);

    // An element's polygon takes four real coordinates, or three with an arc.
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostkit::kElemSlab);
    CXAPICurve triangle;
    ASSERT_TRUE(triangle.FromCurveEvaluator(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})));
    EXPECT_FALSE(triangle.ToHostElement(table, kFirstRecord));
    CXAPICurve rounded;
    ASSERT_TRUE(rounded.FromCurveEvaluator(a));
    ASSERT_TRUE(rounded.ToHostElement(table, kFirstRecord));
    int32_t points = 0, contours = 0, arcs = 0;
    ASSERT_TRUE(table.GetSlabPolygon(kFirstRecord, &points, &contours, &arcs));
    EXPECT_EQ(points, 4);
    EXPECT_EQ(contours, 1);
    EXPECT_EQ(arcs, 1);
}

} // namespace
