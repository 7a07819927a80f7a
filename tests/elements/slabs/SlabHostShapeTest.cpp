// Imported extrusions given to host slabs and roofs: which extrusions each takes, the polygon, level and
// thickness of a slab, the slope, pivot line, level and thickness of a roof, the polygon memo itself (read back
// through the kernel's own contour reader), and the pivot end of a plate.
#include "elements/slabs/RoofFromBrep.h"
#include "elements/slabs/SlabHostShape.h"

#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace elements;

namespace {

constexpr double kNear = 1e-9;

geo::CurveEvaluator Rectangle(double x0, double y0, double x1, double y1) {
    geo::CurveEvaluator c(geo::kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3(x0, y0, 0), Vec3(x1, y0, 0), Vec3(x1, y1, 0), Vec3(x0, y1, 0), Vec3(x0, y0, 0)})
        c.AddPoint(p);
    return c;
}

// An extrusion as the reader leaves it: contours in host coordinates on the profile plane through origin with
// normal, swept along sweepDirection (given in host coordinates) for depth.
geo::CXExtruded Extrusion(const Vec3& origin, const Vec3& normal, const Vec3& sweepDirection, double depth,
                          bool withHole) {
    geo::CXExtruded e;
    e.extrusionTran = geo::TranFromPlacement(origin, normal, Vec3(1, 0, 0));
    Vec3 local;
    e.extrusionTran.InverseTransformVector(sweepDirection, &local);
    e.direction = local;
    e.depth = depth;
    e.outer = Rectangle(0, 0, 4, 3);
    e.outer.Transform(e.extrusionTran);
    if (withHole) {
        geo::CurveEvaluator hole = Rectangle(1, 1, 2, 2);
        hole.Transform(e.extrusionTran);
        e.holes.AddContour(hole);
        e.holeVectors.AddVector(sweepDirection);
    }
    e.SetStatusFlag(true);
    return e;
}

class SlabHostShapeTest : public RecordsTest {
protected:
    // Record 0 of the table made a new host element of the type, with its memo.
    static bool Prepare(ElemTable& table, int32_t type) {
        table.SetTypeId(0, type);
        return table.SetElemType(0, type, true);
    }
};

TEST_F(SlabHostShapeTest, WhichExtrusionsASlabAndARoofTake) {
    const double s = std::sin(M_PI / 6), c = std::cos(M_PI / 6);
    const Vec3 up(0, 0, 1), tilted(0, -s, c);
    struct Case {
        const char* what;
        geo::CXExtruded extrusion;
        bool slab;
        bool roof;
    };
    std::vector<Case> cases;
    cases.push_back({"flat, swept up", Extrusion(Vec3(0, 0, 1), up, up, 0.2, true), true, true});
    cases.push_back({"flat, swept down", Extrusion(Vec3(0, 0, 1), up, up * -1.0, 0.2, false), false, true});
    cases.push_back({"sloped, swept across", Extrusion(Vec3(0, 0, 0), tilted, tilted, 0.2, false), false, true});
    cases.push_back({"sloped, swept up", Extrusion(Vec3(0, 0, 0), tilted, up, 0.2, false), false, false});
    cases.push_back({"upright plane", Extrusion(Vec3(0, 0, 0), Vec3(0, -1, 0), Vec3(0, -1, 0), 0.2, false), false,
                     false});
    geo::CXExtruded holesWithoutVectors = Extrusion(Vec3(0, 0, 0), up, up, 0.2, true);
    holesWithoutVectors.holeVectors = geo::CXCutVectorList();
    cases.push_back({"hole without vector", holesWithoutVectors, false, false});
    geo::CXExtruded composite = Extrusion(Vec3(0, 0, 0), up, up, 0.2, false);
    composite.components.AddContour(Rectangle(0, 0, 1, 1));
    cases.push_back({"composite profile", composite, false, false});
    geo::CXExtruded arcs = Extrusion(Vec3(0, 0, 0), tilted, tilted, 0.2, false);
    arcs.outer.AddArc(geo::CurveArc{0, 1, 0.5});
    cases.push_back({"sloped with an arc", arcs, false, false});
    geo::CXExtruded notRead = Extrusion(Vec3(0, 0, 0), up, up, 0.2, false);
    notRead.SetStatusFlag(false);
    cases.push_back({"not read", notRead, false, false});

    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ElemTable table(1);
        ASSERT_TRUE(Prepare(table, hostkit::kElemSlab));
        EXPECT_EQ(ApplyExtrusionToElement(k.extrusion, table, 0), k.slab);
        ASSERT_TRUE(Prepare(table, hostkit::kElemRoof));
        EXPECT_EQ(ApplyExtrusionToElement(k.extrusion, table, 0), k.roof);
        table.SetTypeId(0, hostkit::kElemObject);
        EXPECT_FALSE(ApplyExtrusionToElement(k.extrusion, table, 0)) << "an object takes no extrusion";
    }
}

TEST_F(SlabHostShapeTest, ASlabTakesPlanPolygonTopLevelAndThickness) {
    ElemTable table(1);
    ASSERT_TRUE(Prepare(table, hostkit::kElemSlab));
    ASSERT_TRUE(ApplyExtrusionToElement(Extrusion(Vec3(2, 1, 0.5), Vec3(0, 0, 1), Vec3(0, 0, 1), 0.3, true), table, 0));
    const hostkit::HostSlab& slab = table.GetHostElem(0)->slab;
    EXPECT_NEAR(slab.level, 0.8, kNear);
    EXPECT_NEAR(slab.thickness, 0.3, kNear);
    int32_t points = 0, contours = 0, arcs = 0;
    ASSERT_TRUE(table.GetSlabPolygon(0, &points, &contours, &arcs));
    EXPECT_EQ(points, 10);
    EXPECT_EQ(contours, 2);
    EXPECT_EQ(arcs, 0);
    geo::CurveEvaluator outer, hole;
    ASSERT_TRUE(outer.FromHostElement(table, 0, 1));
    ASSERT_TRUE(hole.FromHostElement(table, 0, 2));
    ASSERT_EQ(outer.Points.GetCount(), 5);
    EXPECT_NEAR(outer.Points.At(0).x, 2, kNear);
    EXPECT_NEAR(outer.Points.At(0).y, 1, kNear);
    EXPECT_NEAR(outer.Points.At(2).x, 6, kNear);
    EXPECT_NEAR(outer.Points.At(2).y, 4, kNear);
    ASSERT_EQ(hole.Points.GetCount(), 5);
    EXPECT_NEAR(hole.Points.At(0).x, 3, kNear);
    EXPECT_NEAR(hole.Points.At(2).y, 3, kNear);
}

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
        ASSERT_TRUE(ApplyExtrusionToElement(Extrusion(Vec3(0, 10, 1), normal, k.sweep, 0.2, false), table, 0));
        const hostkit::HostRoof& roof = table.GetHostElem(0)->roof;
        EXPECT_NEAR(roof.slopeAngle, slope, kNear);
        // The host keeps the thickness upright.
        EXPECT_NEAR(roof.thickness, 0.2 / std::cos(slope), kNear);
        // The pivot runs along x through the lowest corner of the lower face, the roof rising on its left.
        const Vec3 lower = k.sweep.z < 0 ? k.sweep * 0.2 : Vec3(0, 0, 0);
        EXPECT_NEAR(roof.level, 1 + lower.z, kNear);
        EXPECT_NEAR(roof.pivotBegin[1], 10 + lower.y, kNear);
        EXPECT_NEAR(roof.pivotEnd[1], roof.pivotBegin[1], kNear);
        const double along = roof.sideFlag ? roof.pivotEnd[0] - roof.pivotBegin[0] : roof.pivotBegin[0] - roof.pivotEnd[0];
        EXPECT_GT(along, 0.5);
        geo::CurveEvaluator outer;
        ASSERT_TRUE(outer.FromHostElement(table, 0, 1));
        ASSERT_EQ(outer.Points.GetCount(), 5);
        EXPECT_NEAR(outer.Points.At(2).y - outer.Points.At(0).y, 3 * std::cos(slope), kNear) << "the plan polygon";
    }
}

TEST_F(SlabHostShapeTest, PolygonMemoClosesContoursAndRefusesShortOnes) {
    ElemTable table(1);
    ASSERT_TRUE(Prepare(table, hostkit::kElemSlab));
    geo::CurveEvaluator open(geo::kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 2, 0)})
        open.AddPoint(p);
    open.AddArc(geo::CurveArc{1, 2, 0.25});
    ASSERT_TRUE(WriteHostPolygon(table, 0, {open}));
    int32_t points = 0, contours = 0, arcs = 0;
    ASSERT_TRUE(table.GetSlabPolygon(0, &points, &contours, &arcs));
    EXPECT_EQ(points, 4);
    EXPECT_EQ(contours, 1);
    EXPECT_EQ(arcs, 1);
    geo::CurveEvaluator back;
    ASSERT_TRUE(back.FromHostElement(table, 0, 1));
    ASSERT_EQ(back.Points.GetCount(), 4);
    EXPECT_NEAR(back.Points.At(3).x, 0, kNear);
    ASSERT_EQ(back.Arcs.GetCount(), 1);
    EXPECT_EQ(back.Arcs.At(0).From, 1);
    EXPECT_NEAR(back.Arcs.At(0).Angle, 0.25, kNear);

    geo::CurveEvaluator line(geo::kCurvePolygon, 1.0);
    line.AddPoint(Vec3(0, 0, 0));
    line.AddPoint(Vec3(1, 0, 0));
    line.AddPoint(Vec3(0, 0, 0));
    EXPECT_FALSE(WriteHostPolygon(table, 0, {line}));
    EXPECT_FALSE(WriteHostPolygon(table, 0, {}));
}

TEST(PivotEdgeEndTest, TheNextCornerAlongThePivotDirection) {
    geo::PointList points;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 3, 1), Vec3(0, 3, 1), Vec3(0, 0, 0)})
        points.Push(p);
    struct Case {
        const char* what;
        Vec3 start;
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
        Vec3 end(9, 9, 9);
        EXPECT_EQ(FindPivotEdgeEnd(points, plate, k.start, end), k.found);
        EXPECT_NEAR(geo::Distance(end, k.end), 0, kNear);
    }
}

} // namespace
