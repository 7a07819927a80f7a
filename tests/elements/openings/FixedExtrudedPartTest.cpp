// A read extrusion handed to a fixed extruded part: the shape the part takes (profile rows, and the parametric
// kind only for a standard profile), and the part read back by the export as the same extrusion in place; the
// generated part of a slab keeps each hole's own direction.
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ObjectExtrudedParts.h"
#include "elements/openings/FixedExtrudedPart.h"
#include "elements/slabs/SlabLibPartExtrusion.h"
#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "geometry/ProfileOutlines.h"
#include "libparts/ExtrudedInstance.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace elements;

namespace {

constexpr double kNear = 1e-9;

// An extrusion as the reader leaves it: a 4 x 3 outline (the profile plane's own coordinates) swept 0.25 up,
// its object system at origin turned so that its x axis is xAxis.
void Plate(geo::CXExtruded& e, const Vec3& origin, const Vec3& xAxis) {
    e.objectTran = geo::TranFromPlacement(origin, geo::kZAxis, xAxis);
    e.extrusionTran = geo::TranFromPlacement(geo::kOrigin, geo::kZAxis, geo::kXAxis);
    e.profileShape = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 3, 0), Vec3(0, 3, 0), Vec3(0, 0, 0)})
        e.profileShape.AddPoint(p);
    e.outer = e.profileShape;
    e.depth = 0.25;
    e.SetStatusFlag(true);
}

std::vector<Vec3> WorldCorners(const geo::CXExtruded& e, const geo::CurveEvaluator& contour) {
    std::vector<Vec3> corners;
    for (int32_t k = 0; k < contour.Points.GetCount(); ++k)
        corners.push_back(e.objectTran.TransformPoint(e.extrusionTran.TransformPoint(contour.Points.At(k))));
    return corners;
}

class FixedExtrudedPartTest : public RecordsTest {
protected:
    FixedExtrudedPartTest() {
        std::string error;
        EXPECT_TRUE(host().Library().LoadFolder(HOST_EXAMPLES_DIR "/library", error)) << error;
    }
};

} // namespace

TEST_F(FixedExtrudedPartTest, AnOutlineGivesRowsAndNoParametricKind) {
    geo::CXExtruded e;
    Plate(e, Vec3(10, 5, 0), geo::kYAxis);
    const libparts::ExtrudedShape shape = FixedPartShapeOf(e, e.objectTran);
    // A polygon that happens to be rectangular is no rectangle profile: only a profile read as one is.
    EXPECT_EQ(shape.profileKind, libparts::kProfileArbitrary);
    ASSERT_EQ(shape.outer.size(), 5u);
    EXPECT_NEAR(shape.outer[2].x, 4, kNear);
    EXPECT_NEAR(shape.outer[2].y, 3, kNear);
    // Placed at its own system, the object system is the identity.
    EXPECT_NEAR(shape.objectX.x, 1, kNear);
    EXPECT_NEAR(shape.objectZ.z, 1, kNear);
    EXPECT_NEAR(shape.depth, 0.25, kNear);
}

TEST_F(FixedExtrudedPartTest, ThePlacedPartReadsBackAsTheSameExtrusionInPlace) {
    struct Case {
        const char* name;
        Vec3 origin, xAxis;
    };
    const Case cases[] = {
        {"at the origin", Vec3(0, 0, 0), geo::kXAxis},
        {"moved and turned a quarter", Vec3(10, 5, 0), geo::kYAxis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        geo::CXExtruded e;
        Plate(e, c.origin, c.xAxis);
        ElemTable table(1);
        ASSERT_TRUE(PlaceFixedExtrudedPart(e, table, kFirstRecord, "Ifc2x2_PlateExtruded"));
        geo::CXExtruded back;
        // A file in millimetres: the outline is written in its unit, as a host slab's outline is.
        const double unit = CXAnyHandle::lengthFactor;
        CXAnyHandle::lengthFactor = 1000;
        const bool read = ReadLibPartExtrusion(table, kFirstRecord, back);
        const double written = back.outer.Scale;
        CXAnyHandle::lengthFactor = unit;
        ASSERT_TRUE(read);
        EXPECT_DOUBLE_EQ(written, 1000);
        EXPECT_NEAR(back.depth, 0.25, kNear);
        const std::vector<Vec3> expected = WorldCorners(e, e.profileShape);
        const std::vector<Vec3> got = WorldCorners(back, back.outer);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].x, expected[k].x, kNear) << k;
            EXPECT_NEAR(got[k].y, expected[k].y, kNear) << k;
            EXPECT_NEAR(got[k].z, expected[k].z, kNear) << k;
        }
    }
}

// A plate whose outline ends in a half circle: a beam or column reads the part's extrusion with its arc, while a
// slab object, whose outline is written as corners, leaves it to the host's body.
TEST_F(FixedExtrudedPartTest, OnlyAMemberTakesAProfileWithArcs) {
    geo::CXExtruded e;
    Plate(e, Vec3(1, 2, 0), geo::kXAxis);
    e.profileShape = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 3, 0), Vec3(0, 3, 0), Vec3(0, 0, 0)})
        e.profileShape.AddPoint(p);
    e.profileShape.AddArc(geo::CurveArc{2, 3, M_PI});
    e.outer = e.profileShape;
    ElemTable table(1);
    ASSERT_TRUE(PlaceFixedExtrudedPart(e, table, kFirstRecord, "Ifc2x2_PlateExtruded"));
    geo::CXExtruded slab, member;
    EXPECT_FALSE(ReadLibPartExtrusion(table, kFirstRecord, slab));
    ASSERT_TRUE(ExtrudedOfLibPart(table, kFirstRecord, member));
    EXPECT_TRUE(member.outer.HasArcs());
    EXPECT_TRUE(member.profileShape.HasArcs());
    EXPECT_NEAR(member.depth, 0.25, kNear);
}

// A standard profile placed in a fixed part (a railing's) takes its parametric type and sizes, as a member's
// does, and not only when it is a rectangle or a circle; an outline of no type keeps only its rows.
TEST_F(FixedExtrudedPartTest, AStandardProfileTakesItsParametricType) {
    struct Case {
        const char* what;
        std::function<void(geo::CurveEvaluator&)> make;
        int32_t type;
        std::vector<std::pair<const char*, double>> sizes;
    };
    const Case cases[] = {
        {"L shape", [](geo::CurveEvaluator& c) { geo::MakeLShape(c, 0.15, 0.1, 0.01, 0, 0, 0, 0.03, 0.05); }, 42,
         {{"ws", 0.1}, {"ds", 0.15}, {"wt", 0.01}}},
        {"I shape", [](geo::CurveEvaluator& c) { geo::MakeIShape(c, 0.2, 0.3, 0.01, 0.02, 0); }, 41,
         {{"ws", 0.2}, {"ds", 0.3}, {"wt", 0.01}, {"ft", 0.02}, {"cogx", 0.1}, {"cogy", 0.15}}},
        {"rectangle", [](geo::CurveEvaluator& c) { geo::MakeRectangle(c, 0.3, 0.5); }, 10,
         {{"ws", 0.3}, {"ds", 0.5}}},
        {"outline", [](geo::CurveEvaluator& c) {
             for (const Vec3& p : {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 3, 0), Vec3(0, 3, 0), Vec3(0, 0, 0)})
                 c.AddPoint(p);
         }, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geo::CXExtruded e;
        Plate(e, Vec3(1, 2, 0), geo::kXAxis);
        e.profileShape = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
        c.make(e.profileShape);
        e.outer = e.profileShape;
        ElemTable table(1);
        ASSERT_TRUE(PlaceFixedExtrudedPart(e, table, kFirstRecord, "Ifc2x2_MemberExtruded"));
        double value = -1;
        ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "iProfileType", -1, &value));
        EXPECT_EQ(value, c.type);
        for (const auto& [name, size] : c.sizes) {
            ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, name, -1, &value)) << name;
            EXPECT_NEAR(value, size, kNear) << name;
        }
        ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "ProfileNr", -1, &value));
        EXPECT_EQ(value, double(e.profileShape.Points.GetCount())); // the rows are written with any type
        table.ReleaseRecord(kFirstRecord);
    }
}

TEST_F(FixedExtrudedPartTest, WithoutThePartTheRecordIsAnObjectWithoutPart) {
    geo::CXExtruded e;
    Plate(e, Vec3(1, 1, 0), geo::kXAxis);
    ElemTable table(1);
    EXPECT_FALSE(PlaceFixedExtrudedPart(e, table, kFirstRecord, "RL"));
    EXPECT_EQ(table.GetTypeId(kFirstRecord), hostkit::kElemObject);
    EXPECT_EQ(table.GetLibIndex(kFirstRecord), 0);
}

// A sloped slab (its profile plane turned 30 degrees about x, swept along its own z) with two holes: one swept
// with the slab, and one of a vertical opening. The generated part keeps the first as a hole of its profile and
// cuts the second straight down, where the opening stands, not square to the slope.
TEST_F(FixedExtrudedPartTest, AHoleOfItsOwnDirectionIsCutAlongIt) {
    geo::CXExtruded e;
    const double slope = M_PI / 6;
    const Vec3 axis(0, -std::sin(slope), std::cos(slope));
    e.objectTran = geo::TranFromPlacement(Vec3(2, 1, 3), geo::kZAxis, geo::kXAxis);
    e.extrusionTran = geo::TranFromPlacement(geo::kOrigin, axis, geo::kXAxis);
    e.origin = geo::kOrigin;
    e.axis = axis;
    e.refDirection = geo::kXAxis;
    e.direction = geo::kZAxis;
    e.depth = 0.25;
    const geo::LocalTran solid = e.GetSolidTran();
    auto contour = [&](std::initializer_list<Vec3> corners, bool inSolid) {
        geo::CurveEvaluator c(geo::kCurvePolygon, 1.0);
        for (const Vec3& p : corners)
            c.AddPoint(inSolid ? solid.TransformPoint(p) : p);
        return c;
    };
    e.outer = contour({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0, 0}}, true);
    e.holes.AddContour(contour({{0.5, 0.5, 0}, {1, 0.5, 0}, {1, 1, 0}, {0.5, 1, 0}, {0.5, 0.5, 0}}, true));
    e.holeVectors.AddVector(solid.TransformVector(geo::kZAxis));
    // The opening's outline, level at the height of the storey's z = 3.5, cut straight up.
    e.holes.AddContour(contour({{4, 2, 3.5}, {5, 2, 3.5}, {5, 2.5, 3.5}, {4, 2.5, 3.5}, {4, 2, 3.5}}, false));
    e.holeVectors.AddVector(geo::kZAxis);
    e.SetStatusFlag(true);
    ElemTable table(1);
    ASSERT_TRUE(MakeImportedObject(table, kFirstRecord));
    ASSERT_TRUE(MakeSlabExtrudedPart(e, table, kFirstRecord, "IFCROOFSLAB_ARBITRARY", "RO", nullptr));
    libparts::ExtrudedShape shape;
    ASSERT_TRUE(libparts::ExtrudedFromLibPart(table, kFirstRecord, shape));
    ASSERT_EQ(shape.holes.size(), 1u);
    ASSERT_EQ(shape.cutPolygons.size(), 1u);
    const libparts::ExtrusionCutPolygon& cut = shape.cutPolygons[0];
    const Vec3 d = geo::Normalized(cut.direction);
    EXPECT_NEAR(d.x, 0, 1e-9);
    EXPECT_NEAR(d.y, 0, 1e-9);
    EXPECT_NEAR(std::fabs(d.z), 1, 1e-9);
    // In the element's plane: the opening's corners relative to the element's origin (2, 1).
    ASSERT_GE(cut.rows.size(), 4u);
    EXPECT_NEAR(cut.rows[0].x, 2, 1e-9);
    EXPECT_NEAR(cut.rows[0].y, 1, 1e-9);
    EXPECT_NEAR(cut.rows[2].x, 3, 1e-9);
    EXPECT_NEAR(cut.rows[2].y, 1.5, 1e-9);
}
