// Imported extrusions given to host slabs and roofs: which extrusions each takes, the polygon, level and
// thickness of a slab, the slope, pivot line, level and thickness of a roof, the polygon memo itself (read back
// through the kernel's own contour reader), and the pivot end of a plate.
#include "elements/slabs/RoofFromBrep.h"
#include "elements/slabs/SlabHostShape.h"

#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace elements;

namespace {

// Builds extrusions in memory, applies them to record 0 of an ElemTable and reads the outcome back
// from the host element and its polygon, ends and arcs memos. Prepare has to come before
// ApplyExtrusionToElement or WriteHostPolygon, since it gives the record its type and its element
// with memo. The memo tests call WriteHostPolygon directly with hand-made contours, and the last
// test feeds FindPivotEdgeEnd a point list with no table at all. Expected numbers follow from one
// 4 by 3 outline with a 1 by 1 hole, placed flat or on a plane sloped by 30 degrees.
constexpr double kNear = 1e-9;

// A closed ring of five points, the first repeated at the end, in the profile plane's own
// coordinates (z is 0). It runs counter-clockwise when x0 < x1 and y0 < y1.
geo::CurveEvaluator Rectangle(double x0, double y0, double x1, double y1) {
    geo::CurveEvaluator c(geo::kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3(x0, y0, 0), Vec3(x1, y0, 0), Vec3(x1, y1, 0), Vec3(x0, y1, 0), Vec3(x0, y0, 0)})
        c.AddPoint(p);
    return c;
}

// An extrusion as the reader leaves it: contours in host coordinates on the profile plane through origin with
// normal, swept along sweepDirection (given in host coordinates) for depth. (Built in place: a copy of an
// extrusion keeps neither its local systems nor its valid flag.)
void Extrusion(geo::CXExtruded& e, const Vec3& origin, const Vec3& normal, const Vec3& sweepDirection, double depth,
               bool withHole) {
    // The transformation comes first, because the sweep direction and both contours below are
    // converted with it.
    e.extrusionTran = geo::TranFromPlacement(origin, normal, Vec3(1, 0, 0));
    e.origin = origin;
    e.axis = normal;
    e.refDirection = Vec3(1, 0, 0);
    Vec3 local;
    // The extrusion holds its direction in the local system of the profile plane, so the host
    // vector is turned back into it.
    e.extrusionTran.InverseTransformVector(sweepDirection, &local);
    e.direction = local;
    e.depth = depth;
    // The outline is laid out in the plane and then moved to host coordinates; on a plane sloped
    // by 30 degrees its side of 3 measures only 3 * cos(30°), about 2.598, in plan.
    e.outer = Rectangle(0, 0, 4, 3);
    e.outer.Transform(e.extrusionTran);
    if (withHole) {
        geo::CurveEvaluator hole = Rectangle(1, 1, 2, 2);
        hole.Transform(e.extrusionTran);
        e.holes.AddContour(hole);
        // The cut vector of a hole stays in host coordinates, unlike the direction above. There is
        // one vector per hole, and a hole without one gets the extrusion refused.
        e.holeVectors.AddVector(sweepDirection);
    }
    // An extrusion without this flag is refused by slab and roof, which the case "not read" checks
    // by clearing it again.
    e.SetStatusFlag(true);
}

// The polygon memo of record 0 as written: its points (point 0 the empty one) and its contour ends.
std::vector<Vec3> MemoPoints(ElemTable& table) {
    // The number of points comes from the byte size of the memo, so the empty point 0 is counted:
    // a single ring of five gives six entries. A missing memo gives an empty list.
    std::vector<Vec3> out;
    hostkit::HostHandle* coords = table.GetPolygonMemo(kFirstRecord);
    if (!coords || !*coords)
        return out;
    const auto* c = reinterpret_cast<const hostkit::HostCoord*>(**coords);
    const int32_t n = MemHandle::GetSize(*coords) / int32_t(sizeof(hostkit::HostCoord));
    for (int32_t k = 0; k < n; ++k)
        out.push_back(Vec3(c[k].x, c[k].y, 0));
    return out;
}

// Entry 0 is 0 and entry k is the memo index of the last point of contour k, so two rings of five
// give 0, 5, 10. Contour k therefore starts at entry k-1 plus one.
std::vector<int32_t> MemoEnds(ElemTable& table) {
    std::vector<int32_t> out;
    // This getter returns the handle itself, while the one for points returns a pointer to it,
    // hence one dereference less here.
    hostkit::HostHandle ends = table.GetEndsMemo(kFirstRecord);
    if (!ends)
        return out;
    const auto* e = reinterpret_cast<const int32_t*>(*ends);
    for (int32_t k = 0; k < MemHandle::GetSize(ends) / int32_t(sizeof(int32_t)); ++k)
        out.push_back(e[k]);
    return out;
}

class SlabHostShapeTest : public RecordsTest {
protected:
    // Record 0 of the table made a new host element of the type, with its memo.
    static bool Prepare(ElemTable& table, int32_t type) {
        table.SetTypeId(kFirstRecord, type);
        return table.SetElemType(kFirstRecord, type, true);
    }
};

TEST_F(SlabHostShapeTest, WhichExtrusionsASlabAndARoofTake) {
    // The tilted normal is (0, -0.5, 0.866): a plane rising towards +y at 30 degrees, with x
    // horizontal on it.
    const double s = std::sin(M_PI / 6), c = std::cos(M_PI / 6);
    const Vec3 up(0, 0, 1), down(0, 0, -1), tilted(0, -s, c);
    struct Case {
        const char* what;
        std::function<void(geo::CXExtruded&)> build;
        bool slab;
        bool roof;
    } cases[] = {
        {"flat, swept up", [&](geo::CXExtruded& e) { Extrusion(e, Vec3(0, 0, 1), up, up, 0.2, true); }, true, true},
        {"flat, swept down", [&](geo::CXExtruded& e) { Extrusion(e, Vec3(0, 0, 1), up, down, 0.2, false); }, true,
         true},
        {"sloped, swept across", [&](geo::CXExtruded& e) { Extrusion(e, Vec3(0, 0, 0), tilted, tilted, 0.2, false); },
         false, true},
        {"sloped, swept up", [&](geo::CXExtruded& e) { Extrusion(e, Vec3(0, 0, 0), tilted, up, 0.2, true); }, false,
         true},
        {"sloped, swept obliquely",
         [&](geo::CXExtruded& e) { Extrusion(e, Vec3(0, 0, 0), tilted, Vec3(0.3, 0, 1), 0.2, false); }, false, false},
        {"sloped, hole cut obliquely",
         [&](geo::CXExtruded& e) {
             Extrusion(e, Vec3(0, 0, 0), tilted, tilted, 0.2, true);
             // Swaps the vector across the plane for an oblique one; the body alone would make a
             // roof, so the refusal rests on the hole.
             e.holeVectors = geo::CXCutVectorList();
             e.holeVectors.AddVector(Vec3(0.3, 0, 1));
         },
         false, false},
        {"plane half a degree from upright",
         [&](geo::CXExtruded& e) {
             // The normal is 89.5 degrees from vertical, so the plane is steep but not exactly
             // upright. It is refused as well, which shows that the limit lies below 90 degrees.
             const double a = M_PI / 2 - M_PI / 360;
             const Vec3 n(0, -std::sin(a), std::cos(a));
             Extrusion(e, Vec3(0, 0, 0), n, n, 0.2, false);
         },
         false, false},
        {"upright plane",
         [&](geo::CXExtruded& e) { Extrusion(e, Vec3(0, 0, 0), Vec3(0, -1, 0), Vec3(0, -1, 0), 0.2, false); }, false,
         false},
        {"hole without vector",
         [&](geo::CXExtruded& e) {
             Extrusion(e, Vec3(0, 0, 0), up, up, 0.2, true);
             // Leaves one hole contour with no vector to go with it.
             e.holeVectors = geo::CXCutVectorList();
         },
         false, false},
        {"composite profile",
         [&](geo::CXExtruded& e) {
             Extrusion(e, Vec3(0, 0, 0), up, up, 0.2, false);
             // The outline is still usable by itself; the one component contour is what makes both
             // refuse.
             e.components.AddContour(Rectangle(0, 0, 1, 1));
         },
         false, false},
        {"sloped with an arc",
         [&](geo::CXExtruded& e) {
             Extrusion(e, Vec3(0, 0, 0), tilted, tilted, 0.2, false);
             // Bends the first edge by 0.5 radians. Seen in plan, a circular arc on a sloped plane
             // is part of an ellipse, which a begin, an end and an angle cannot describe.
             e.outer.AddArc(geo::CurveArc{0, 1, 0.5});
         },
         false, false},
        {"not read",
         [&](geo::CXExtruded& e) {
             Extrusion(e, Vec3(0, 0, 0), up, up, 0.2, false);
             e.SetStatusFlag(false);
         },
         false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        geo::CXExtruded extrusion;
        k.build(extrusion);
        // A table of its own for each case; within the case the record is prepared again for the
        // roof, so that the roof does not build on what the slab left.
        ElemTable table(1);
        ASSERT_TRUE(Prepare(table, hostkit::kElemSlab));
        EXPECT_EQ(ApplyExtrusionToElement(extrusion, table, kFirstRecord), k.slab);
        ASSERT_TRUE(Prepare(table, hostkit::kElemRoof));
        EXPECT_EQ(ApplyExtrusionToElement(extrusion, table, kFirstRecord), k.roof);
        // Only the type id changes, without SetElemType, so the refusal has to come from the type
        // id.
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        EXPECT_FALSE(ApplyExtrusionToElement(extrusion, table, kFirstRecord)) << "an object takes no extrusion";
    }
}

TEST_F(SlabHostShapeTest, ASlabTakesPlanPolygonTopLevelAndThickness) {
    ElemTable table(1);
    ASSERT_TRUE(Prepare(table, hostkit::kElemSlab));
    geo::CXExtruded extrusion;
    Extrusion(extrusion, Vec3(2, 1, 0.5), Vec3(0, 0, 1), Vec3(0, 0, 1), 0.3, true);
    ASSERT_TRUE(ApplyExtrusionToElement(extrusion, table, kFirstRecord));
    const hostkit::HostSlab& slab = table.GetHostElem(kFirstRecord)->slab;
    // The level of a slab is that of its top face: the profile plane at 0.5 plus 0.3 swept up
    // gives 0.8.
    EXPECT_NEAR(slab.level, 0.8, kNear);
    EXPECT_NEAR(slab.thickness, 0.3, kNear);
    int32_t points = 0, contours = 0, arcs = 0;
    ASSERT_TRUE(table.GetSlabPolygon(kFirstRecord, &points, &contours, &arcs));
    // Two rings of five: the repeated closing points count, the empty point 0 does not. The memo
    // read below therefore has 11 entries.
    EXPECT_EQ(points, 10);
    EXPECT_EQ(contours, 2);
    EXPECT_EQ(arcs, 0);
    EXPECT_EQ(MemoEnds(table), (std::vector<int32_t>{0, 5, 10}));
    const std::vector<Vec3> memo = MemoPoints(table);
    ASSERT_EQ(memo.size(), 11u);
    // The origin (2, 1) shifts the outline, so its first corner is (2, 1) and the opposite one,
    // entry 3, is (4 + 2, 3 + 1) = (6, 4).
    EXPECT_NEAR(memo[1].x, 2, kNear);
    EXPECT_NEAR(memo[1].y, 1, kNear);
    EXPECT_NEAR(memo[3].x, 6, kNear);
    EXPECT_NEAR(memo[3].y, 4, kNear);
    EXPECT_NEAR(geo::Distance(memo[5], memo[1]), 0, kNear) << "the outline closed";
    // The hole begins at entry 6, after the five outline points: its first corner is (1 + 2, 1 +
    // 1) = (3, 2), and entry 8 is the opposite corner (4, 3).
    EXPECT_NEAR(memo[6].x, 3, kNear);
    EXPECT_NEAR(memo[8].y, 3, kNear);

    // A slab modelled from its top face and swept downwards: the profile plane is its top.
    ElemTable down(1);
    ASSERT_TRUE(Prepare(down, hostkit::kElemSlab));
    geo::CXExtruded fromTop;
    Extrusion(fromTop, Vec3(2, 1, 0.5), Vec3(0, 0, 1), Vec3(0, 0, -1), 0.3, true);
    ASSERT_TRUE(ApplyExtrusionToElement(fromTop, down, kFirstRecord));
    // Here the body reaches from 0.5 down to 0.2, so the level stays that of the profile plane and
    // the thickness stays positive.
    EXPECT_NEAR(down.GetHostElem(kFirstRecord)->slab.level, 0.5, kNear);
    EXPECT_NEAR(down.GetHostElem(kFirstRecord)->slab.thickness, 0.3, kNear);
}

// Gives the same sloped outline two opposite sweeps, so that the profile plane is once the lower
// face of the roof and once the upper one.
TEST_F(SlabHostShapeTest, ARoofTakesSlopePivotLevelAndThickness) {
    const double slope = M_PI / 6;
    const Vec3 normal(0, -std::sin(slope), std::cos(slope));
    struct Case {
        const char* what;
        Vec3 sweep;
    } cases[] = {{"swept up across the plane", normal}, {"swept down across the plane", normal * -1.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ElemTable table(1);
        ASSERT_TRUE(Prepare(table, hostkit::kElemRoof));
        geo::CXExtruded extrusion;
        Extrusion(extrusion, Vec3(0, 10, 1), normal, k.sweep, 0.2, false);
        ASSERT_TRUE(ApplyExtrusionToElement(extrusion, table, kFirstRecord));
        const hostkit::HostRoof& roof = table.GetHostElem(kFirstRecord)->roof;
        EXPECT_NEAR(roof.slopeAngle, slope, kNear);
        // The host keeps the thickness upright.
        EXPECT_NEAR(roof.thickness, 0.2 / std::cos(slope), kNear);
        // The pivot runs along x through the lowest corner of the lower face, the roof rising on its left.
        const Vec3 lower = k.sweep.z < 0 ? k.sweep * 0.2 : Vec3(0, 0, 0);
        // Swept up, the profile plane is the lower face and the level is 1 with the pivot at y =
        // 10. Swept down by 0.2, the lower face is shifted by (0, 0.1, -0.173), so the level is
        // about 0.827 and the pivot lies at y = 10.1.
        EXPECT_NEAR(roof.level, 1 + lower.z, kNear);
        EXPECT_NEAR(roof.pivotBegin[1], 10 + lower.y, kNear);
        EXPECT_NEAR(roof.pivotEnd[1], roof.pivotBegin[1], kNear);
        // The side flag tells which way the pivot is stored: when set, it has to run towards +x,
        // which has the rising side (+y) on its left; when clear, it has to run the other way.
        // Either form passes.
        const double along = roof.sideFlag ? roof.pivotEnd[0] - roof.pivotBegin[0] : roof.pivotBegin[0] - roof.pivotEnd[0];
        EXPECT_GT(along, 0.5);
        const std::vector<Vec3> memo = MemoPoints(table);
        // Five points of the closed outline and the empty point 0.
        ASSERT_EQ(memo.size(), 6u);
        // Entries 1 and 3 are opposite corners, so their distance in y is the side of 3 shortened
        // by the slope to about 2.598.
        EXPECT_NEAR(memo[3].y - memo[1].y, 3 * std::cos(slope), kNear) << "the plan polygon";
    }
}

TEST_F(SlabHostShapeTest, ARoofKeepsTheSweepOfEachContour) {
    // Read back the way the export reads a roof: one sweep per contour from the host's roof record.
    const double slope = M_PI / 6;
    const Vec3 normal(0, -std::sin(slope), std::cos(slope)), up(0, 0, 1);
    struct Case {
        const char* what;
        // Sweep directions in host coordinates. With a depth of 0.2, an upright body measures only
        // 0.2 * cos(30°), about 0.173, across the plane.
        Vec3 body, hole;
        // In these cases the kind is 0 when body and hole both go across the plane, and 3 as soon
        // as one of them is upright.
        int32_t roofKind;
        double thickness; // across the plane
    } cases[] = {
        {"all across the plane: a plain roof", normal, normal, 0, 0.2},
        {"holes cut upright", normal, up, 3, 0.2},
        {"swept upright with its holes", up, up * -1.0, 3, 0.2 * std::cos(slope)},
        {"swept upright, holes across", up, normal, 3, 0.2 * std::cos(slope)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ElemTable table(1);
        ASSERT_TRUE(Prepare(table, hostkit::kElemRoof));
        geo::CXExtruded extrusion;
        Extrusion(extrusion, Vec3(0, 10, 1), normal, k.body, 0.2, true);
        // Extrusion gave the hole the sweep of the body; this puts the hole's own direction in its
        // place.
        extrusion.holeVectors = geo::CXCutVectorList();
        extrusion.holeVectors.AddVector(k.hole);
        ASSERT_TRUE(ApplyExtrusionToElement(extrusion, table, kFirstRecord));
        const hostkit::HostRoof& roof = table.GetHostElem(kFirstRecord)->roof;
        EXPECT_EQ(roof.roofKind, k.roofKind);
        EXPECT_NEAR(roof.slopeAngle, slope, kNear);
        // The stored thickness is upright, so multiplying by the cosine gives the one across the
        // plane: 0.231 becomes 0.2 for a body swept across, and 0.2 becomes 0.173 for one swept
        // upright.
        EXPECT_NEAR(roof.thickness * std::cos(slope), k.thickness, kNear) << "the host keeps it upright";
        // Contour 0 is the outline and contour 1 the hole.
        for (int32_t c = 0; c < 2; ++c) {
            Vec3 sweep;
            ASSERT_TRUE(table.GetRoofExtrusion(kFirstRecord, c, &sweep)) << c;
            const Vec3 given = c == 0 ? k.body : k.hole;
            // The cross product of parallel vectors is zero whatever their length or sense, so a
            // hole given as pointing down may be read back as pointing up.
            EXPECT_NEAR(geo::Length(geo::Cross(sweep, geo::Normalized(given))), 0, kNear) << c;
        }
    }
}

TEST_F(SlabHostShapeTest, PolygonMemoClosesContoursAndRefusesShortOnes) {
    ElemTable table(1);
    ASSERT_TRUE(Prepare(table, hostkit::kElemSlab));
    // Three corners without the first one repeated, so the writer has to add the closing point
    // itself.
    geo::CurveEvaluator open(geo::kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 2, 0)})
        open.AddPoint(p);
    // Corners are numbered from 0 here, while the memo keeps entry 0 empty; the arc from 1 to 2
    // therefore becomes 2 to 3.
    open.AddArc(geo::CurveArc{1, 2, 0.25});
    ASSERT_TRUE(WriteHostPolygon(table, kFirstRecord, {open}));
    int32_t points = 0, contours = 0, arcs = 0;
    ASSERT_TRUE(table.GetSlabPolygon(kFirstRecord, &points, &contours, &arcs));
    // The three corners and the added closing point.
    EXPECT_EQ(points, 4);
    EXPECT_EQ(contours, 1);
    EXPECT_EQ(arcs, 1);
    EXPECT_EQ(MemoEnds(table), (std::vector<int32_t>{0, 4}));
    const std::vector<Vec3> memo = MemoPoints(table);
    ASSERT_EQ(memo.size(), 5u);
    EXPECT_NEAR(geo::Distance(memo[4], memo[1]), 0, kNear) << "closed by the first point";
    hostkit::HostHandle* arcMemo = table.GetArcsMemo(kFirstRecord);
    ASSERT_TRUE(arcMemo && *arcMemo);
    const auto* arc = reinterpret_cast<const hostkit::HostPolyArc*>(**arcMemo);
    EXPECT_EQ(arc[0].begin, 2) << "the arc of the contour's second corner, in memo numbering";
    EXPECT_EQ(arc[0].end, 3);
    EXPECT_NEAR(arc[0].angle, 0.25, kNear);

    // A line there and back is closed, but it has only two different points and no arc, so it
    // encloses nothing and is refused. An empty list of contours is refused as well.
    geo::CurveEvaluator line(geo::kCurvePolygon, 1.0);
    line.AddPoint(Vec3(0, 0, 0));
    line.AddPoint(Vec3(1, 0, 0));
    line.AddPoint(Vec3(0, 0, 0));
    EXPECT_FALSE(WriteHostPolygon(table, kFirstRecord, {line}));
    EXPECT_FALSE(WriteHostPolygon(table, kFirstRecord, {}));
}

// A whole circle as the curve reader leaves it: two opposite points joined by two half arcs, the first point
// repeated. As an outline and as a hole it keeps its two points and arcs; without the arcs it encloses nothing.
TEST_F(SlabHostShapeTest, PolygonMemoTakesAWholeCircleOfTwoHalfArcs) {
    // The sweep is the angle of each half arc in radians, its sign giving the turning sense. A
    // sweep of 0 leaves the arcs out, so that only the two opposite points and the repeated first
    // one remain.
    auto circle = [](const Vec3& centre, double r, double sweep) {
        geo::CurveEvaluator c(geo::kCurvePolygon, 1.0);
        c.AddPoint(centre + Vec3(r, 0, 0));
        c.AddPoint(centre + Vec3(-r, 0, 0));
        c.AddPoint(centre + Vec3(r, 0, 0));
        if (sweep != 0) {
            c.AddArc(geo::CurveArc{0, 1, sweep});
            c.AddArc(geo::CurveArc{1, 2, sweep});
        }
        return c;
    };
    ElemTable table(1);
    ASSERT_TRUE(Prepare(table, hostkit::kElemSlab));
    ASSERT_TRUE(WriteHostPolygon(table, kFirstRecord, {Rectangle(-3, -3, 3, 3), circle(Vec3(0, 0, 0), 1, -M_PI)}));
    int32_t points = 0, contours = 0, arcs = 0;
    ASSERT_TRUE(table.GetSlabPolygon(kFirstRecord, &points, &contours, &arcs));
    // Five points of the rectangle and three of the circle, whose repeated first point counts too.
    EXPECT_EQ(points, 8);
    EXPECT_EQ(contours, 2);
    EXPECT_EQ(arcs, 2);
    EXPECT_EQ(MemoEnds(table), (std::vector<int32_t>{0, 5, 8}));
    const auto* arc = reinterpret_cast<const hostkit::HostPolyArc*>(**table.GetArcsMemo(kFirstRecord));
    // The hole starts at memo entry 6, so its arcs from 0 to 1 and from 1 to 2 are written as 6 to
    // 7 and 7 to 8.
    EXPECT_EQ(arc[0].begin, 6);
    EXPECT_EQ(arc[0].end, 7);
    EXPECT_EQ(arc[1].begin, 7);
    EXPECT_EQ(arc[1].end, 8);
    EXPECT_NEAR(arc[1].angle, -M_PI, kNear);

    // Written over the record used above: the counts must fall from 8 points to 3, with nothing of
    // the earlier polygon left.
    ASSERT_TRUE(WriteHostPolygon(table, kFirstRecord, {circle(Vec3(5, 1, 0), 2, M_PI)}));
    ASSERT_TRUE(table.GetSlabPolygon(kFirstRecord, &points, &contours, &arcs));
    EXPECT_EQ(points, 3);
    EXPECT_EQ(arcs, 2);
    const std::vector<Vec3> memo = MemoPoints(table);
    ASSERT_EQ(memo.size(), 4u);
    // The centre (5, 1) with radius 2 puts the two opposite points at (7, 1) and (3, 1).
    EXPECT_NEAR(geo::Distance(memo[1], Vec3(7, 1, 0)), 0, kNear);
    EXPECT_NEAR(geo::Distance(memo[2], Vec3(3, 1, 0)), 0, kNear);

    EXPECT_FALSE(WriteHostPolygon(table, kFirstRecord, {circle(Vec3(0, 0, 0), 1, 0)})) << "two points, no arc";
}

// Looks for the contour edge that leaves the start point in the direction of the plate's reference
// axis and expects its other end. When there is none, the answer is false and the end keeps the
// value it came with.
TEST(PivotEdgeEndTest, TheNextCornerAlongThePivotDirection) {
    // Laid out like the memo: an extra point at index 0, then a closed ring of five. The edge back
    // to the first corner is thus found through the repeated last point.
    geo::PointList points;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 3, 1), Vec3(0, 3, 1), Vec3(0, 0, 0)})
        points.Push(p);
    struct Case {
        const char* what;
        Vec3 start;
        // Need not have unit length, as it is normalized when the plate is made: (0, -3, -1) is
        // simply the edge from (0, 3, 1) to the origin.
        Vec3 reference;
        bool found;
        Vec3 end;
    } cases[] = {
        {"along the first edge", Vec3(0, 0, 0), Vec3(1, 0, 0), true, Vec3(4, 0, 0)},
        {"across the wrap of the contour", Vec3(0, 3, 1), Vec3(0, -3, -1), true, Vec3(0, 0, 0)},
        {"no edge that way", Vec3(0, 0, 0), Vec3(0, 1, 0), false, Vec3(9, 9, 9)},
        {"start not on the contour", Vec3(7, 7, 7), Vec3(1, 0, 0), false, Vec3(9, 9, 9)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        geo::LocalPlace plate(k.start, Vec3(0, 0, 1), geo::Normalized(k.reference));
        // A value that is no corner of the contour, so the failing cases can show that the end was
        // not touched.
        Vec3 end(9, 9, 9);
        EXPECT_EQ(FindPivotEdgeEnd(points, plate, k.start, end), k.found);
        EXPECT_NEAR(geo::Distance(end, k.end), 0, kNear);
    }
}

} // namespace
