// The export context: shared directions and origin, placements, representations and their contexts, the
// representation type table, element tracking and the records, and a written model the checker accepts; what
// the tables share is made anew once taken out of the model.
#include "geometry/ifc/CXIfcExporter.h"

#include "ExportTestSupport.h"
#include "binding/generated/IfcEnums.h"
#include "edm/EdmWrappers.h"
#include "binding/generated/entities/IfcActorRole.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcBuildingElementProxy.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator3DnonUniform.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "binding/generated/entities/IfcOrganization.h"
#include "binding/generated/entities/IfcPerson.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "binding/generated/entities/IfcSIUnit.h"
#include "binding/generated/entities/IfcUnitAssignment.h"
#include "binding/generated/entities/IfcProfileDef.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcArbitraryClosedProfileDef.h"
#include "binding/generated/entities/IfcBoundingBox.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcMaterialLayer.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator3D.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcTrimmedCurve.h"
#include "geometry/CurveEvaluator.h"

#include <gtest/gtest.h>

#include <functional>

using namespace exportctx;

namespace {

// Gives each test a fresh exporter over the factory of the model the base fixture sets up. The
// sharing tests compare instance ids and depend on this: tables filled by an earlier test could
// answer an instance this test never made.
class ExportContextTest : public export_test::WriteModelTest {
protected:
    // The base runs first because the exporter is built on factory_, whose raw pointer it is
    // handed. The other three constructor arguments are null, so the tests work without whatever
    // they would supply.
    void SetUp() override {
        WriteModelTest::SetUp();
        context_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
    }
    // The exporter was built on the factory's raw pointer, so it is destroyed before the base
    // takes down what lies beneath it.
    void TearDown() override {
        context_.reset();
        WriteModelTest::TearDown();
    }
    // Reads the ratios back as a vector. A direction with two ratios gets z = -99, which no ratio
    // of a unit vector can be, so a 2D direction cannot be mistaken for a 3D one lying flat.
    static Vec3 Ratios(const IfcDirection_Hnd& d) {
        IfcTypedAggregate<IfcReal> r = d.GetDirectionRatios();
        return Vec3(r[0].GetReal(), r[1].GetReal(), r.GetMemberCount() > 2 ? r[2].GetReal() : -99.0);
    }
    // NewCartesianPoint3D makes a point of its own on each call, so representations built from
    // this list do not end up holding the same item.
    IfcTypedAggregate<IfcRepresentationItem_Hnd> OnePointItem() {
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
        items.AddHandle(context_->NewCartesianPoint3D(Vec3(1, 2, 3)));
        return items;
    }
    // The least owner history and unit assignment a project needs to pass the checker.
    IfcOwnerHistory_Hnd MinimalOwnerHistory() {
        // Default-constructed values leave their attributes unset, so only the family name is
        // given here. Each call builds the whole chain of person, organization, application and
        // history again, and two projects made in one test share none of it.
        IfcPerson_Hnd person = CreateIfcPerson(*factory_, IfcIdentifier(), IfcLabel("Tester"), IfcLabel(),
                                               IfcTypedAggregate<IfcLabel>(), IfcTypedAggregate<IfcLabel>(),
                                               IfcTypedAggregate<IfcLabel>(), IfcTypedAggregate<IfcActorRole_Hnd>(),
                                               IfcTypedAggregate<IfcAddress_Hnd>());
        IfcOrganization_Hnd organization = CreateIfcOrganization(*factory_, IfcIdentifier(), IfcLabel("Office"), IfcText(),
                                                                 IfcTypedAggregate<IfcActorRole_Hnd>(),
                                                                 IfcTypedAggregate<IfcAddress_Hnd>());
        IfcPersonAndOrganization_Hnd user =
            CreateIfcPersonAndOrganization(*factory_, person, organization, IfcTypedAggregate<IfcActorRole_Hnd>());
        // The organization serves twice, as the one the user belongs to and as the developer of
        // the application.
        IfcApplication_Hnd application = CreateIfcApplication(*factory_, organization, IfcLabel("1"), IfcLabel("Test"),
                                                              IfcIdentifier("T"));
        IfcChangeActionEnum action;
        action.SetFromText("NOCHANGE");
        // Only the change action and the creation time are filled besides the user and the
        // application. The state and the last-modified fields stay unset, which the schema allows
        // because they are optional.
        return CreateIfcOwnerHistory(*factory_, user, application, IfcStateEnum(), action, IfcTimeStamp(),
                                     IfcPersonAndOrganization_Hnd(), IfcApplication_Hnd(), IfcTimeStamp(1));
    }
    IfcUnitAssignment_Hnd MinimalUnits() {
        IfcUnitEnum type;
        type.SetFromText("LENGTHUNIT");
        IfcSIUnitName name;
        name.SetFromText("METRE");
        IfcTypedAggregate<IfcUnit> units;
        // The empty prefix leaves the unit a plain metre. The factor 1000 that the placement tests
        // pass is an argument of those calls and is not read from this assignment.
        units.AddHandle(CreateIfcSIUnit(*factory_, type, IfcSIPrefix(), name));
        return CreateIfcUnitAssignment(*factory_, units);
    }
    std::unique_ptr<CXIfcExporter> context_;
};

TEST_F(ExportContextTest, DirectionsAndOriginAreSharedWhereTheyMatch) {
    // The vector is normalised before it is matched: (0, 0, 5) becomes (0, 0, 1) and is answered
    // with the cached Z direction. In the same way (2, 0, 0) below becomes the cached X.
    IfcDirection_Hnd z = context_->CreateDirection(Vec3(0, 0, 5));
    EXPECT_EQ(z.GetInstanceId(), context_->GetCachedZDirection().GetInstanceId());
    EXPECT_EQ(context_->CreateDirection(Vec3(2, 0, 0)).GetInstanceId(), context_->GetCachedXDirection().GetInstanceId());
    // A zero vector has no direction to normalise to, so the result is an invalid handle. Callers
    // use this to leave an optional direction out.
    EXPECT_FALSE(context_->CreateDirection(Vec3(0, 0, 0)).IsValid());
    IfcDirection_Hnd diagonal = context_->CreateDirection(Vec3(1, 1, 0));
    EXPECT_NE(diagonal.GetInstanceId(), context_->GetCachedXDirection().GetInstanceId());
    // (1, 1, 0) has length sqrt(2), so each of the two ratios is 1 / sqrt(2) = sqrt(0.5), about
    // 0.7071.
    EXPECT_NEAR(Ratios(diagonal).x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(Ratios(diagonal).y, std::sqrt(0.5), 1e-12);

    IfcCartesianPoint_Hnd origin = context_->CreateCartesianPoint3D(Vec3(0, 0, 0));
    // A z of 1e-13 is far below the precision lengths are written with and becomes 0, so this asks
    // for the origin again. A z of 1 in the next check is a different point.
    EXPECT_EQ(origin.GetInstanceId(), context_->CreateCartesianPoint3D(Vec3(0, 0, 1e-13)).GetInstanceId());
    EXPECT_NE(origin.GetInstanceId(), context_->CreateCartesianPoint3D(Vec3(0, 0, 1)).GetInstanceId());
    // CreateCartesianPoint takes a 3D vector but writes a 2D point: z = 3 is dropped and two
    // coordinates remain.
    EXPECT_EQ(context_->CreateCartesianPoint(Vec3(1, 2, 3)).GetCoordinates().GetMemberCount(), 2);

    // Unlike the 3D version, which gives an invalid handle for a zero vector, the 2D version falls
    // back to a direction along x.
    IfcDirection_Hnd flat = context_->CreateDirection2D(0, 0);
    EXPECT_EQ(flat.GetDirectionRatios().GetMemberCount(), 2);
    EXPECT_DOUBLE_EQ(Ratios(flat).x, 1.0);

    // The world placement makes its own X direction, so one made before stays a separate instance.
    int32_t xBefore = context_->GetCachedXDirection().GetInstanceId();
    // The X direction's id has to be read before this call, since making the world placement is
    // what brings the second X direction into the model. The Z direction is treated differently:
    // the placement uses the cached one, as the last check shows.
    IfcAxis2Placement3D_Hnd world = context_->GetWorldAxis2Placement3D();
    EXPECT_NE(world.GetRefDirection().GetInstanceId(), xBefore);
    EXPECT_EQ(world.GetInstanceId(), context_->GetWorldAxis2Placement3D().GetInstanceId());
    EXPECT_EQ(world.GetAxis().GetInstanceId(), context_->GetCachedZDirection().GetInstanceId());
}

TEST_F(ExportContextTest, EqualDirectionsAndTheWorldPlacementAreWrittenOnce) {
    // The world placement is made before the cached directions are read further down. An X
    // direction read before it would be a separate instance from the one it uses, and the case
    // that passes z and x by handle could then not match it.
    const IfcAxis2Placement3D_Hnd world = context_->GetWorldAxis2Placement3D();
    const auto id = [](const IfcAnyHandle& h) { return h.GetInstanceId(); };
    // Both vectors normalise to about (0.7071, 0.7071, 0), so they share one instance. The next
    // check turns the sign of y alone and must get another.
    EXPECT_EQ(id(context_->CreateDirection(Vec3(1, 1, 0))), id(context_->CreateDirection(Vec3(3, 3, 0))));
    EXPECT_NE(id(context_->CreateDirection(Vec3(1, 1, 0))), id(context_->CreateDirection(Vec3(1, -1, 0))));
    // (3, 4) has length 5 and normalises to (0.6, 0.8). Swapping the two ratios gives a different
    // direction, so their order counts in the match.
    EXPECT_EQ(id(context_->CreateDirection2D(0.6, 0.8)), id(context_->CreateDirection2D(3, 4)));
    EXPECT_NE(id(context_->CreateDirection2D(0.6, 0.8)), id(context_->CreateDirection2D(0.8, 0.6)));
    // Points at the same coordinates are one point; -0 is 0; NewCartesianPoint3D always makes its own.
    EXPECT_EQ(id(context_->CreateCartesianPoint2D(5000, -150)), id(context_->CreateCartesianPoint2D(5000, -150)));
    EXPECT_EQ(id(context_->CreateCartesianPoint2D(0, 0)), id(context_->CreateCartesianPoint2D(-0.0, 0)));
    // The z of 3 is dropped before the lookup, so both calls ask for the 2D point (1, 2).
    EXPECT_EQ(id(context_->CreateCartesianPoint(Vec3(1, 2, 3))), id(context_->CreateCartesianPoint2D(1, 2)));
    EXPECT_NE(id(context_->CreateCartesianPoint2D(5000, -150)), id(context_->CreateCartesianPoint2D(5000, 150)));
    // The vector form and the three-number form look in the same table, so a point made through
    // one is found through the other.
    EXPECT_EQ(id(context_->CreateCartesianPoint3D(Vec3(0, -150, 0))), id(context_->CreateCartesianPointXYZ(0, -150, 0)));
    EXPECT_NE(id(context_->CreateCartesianPoint3D(Vec3(0, -150, 0))), id(context_->CreateCartesianPoint3D(Vec3(0, -150, 1))));
    EXPECT_NE(id(context_->NewCartesianPoint3D(Vec3(0, -150, 0))), id(context_->CreateCartesianPoint3D(Vec3(0, -150, 0))));
    EXPECT_EQ(context_->CreateCartesianPoint2D(7, 8).GetCoordinates().GetMemberCount(), 2);
    struct Case {
        const char* what;
        IfcAxis2Placement3D_Hnd made;
        bool isWorld;
    };
    const IfcDirection_Hnd z = context_->GetCachedZDirection(), x = context_->GetCachedXDirection();
    // The world placement is answered only when the location is the origin and both directions are
    // the world's. Vectors are normalised first, so (0, 0, 2) and (3, 0, 0) still match. Leaving
    // out the reference direction gives another instance, and so does an axis made by
    // NewDirection3D: it equals Z in value, but handles are matched by instance.
    const Case cases[] = {
        {"the origin with the axes", context_->CreateAxis2Placement3D(Vec3(0, 0, 0), Vec3(0, 0, 2), Vec3(3, 0, 0)), true},
        {"the origin with the cached directions", context_->CreateAxis2Placement3DAt(0, 0, 0, z, x), true},
        {"another point", context_->CreateAxis2Placement3D(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0)), false},
        {"another axis", context_->CreateAxis2Placement3D(Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(1, 0, 0)), false},
        {"no reference direction", context_->CreateAxis2Placement3D(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0)),
         false},
        {"directions of their own", context_->CreateAxis2Placement3DAt(0, 0, 0, context_->NewDirection3D(Vec3(0, 0, 1)), x),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An invalid handle would pass the cases that expect something other than the world, so
        // validity is settled before the ids are compared.
        ASSERT_TRUE(c.made.IsValid());
        EXPECT_EQ(id(c.made) == id(world), c.isWorld);
    }
}

// What a body measured in world coordinates gives for a length has digits past a billionth of the unit that stand
// for nothing; they are not written, and points apart by them alone are one point.
TEST_F(ExportContextTest, LengthsAreWrittenToABillionthOfTheirUnit) {
    struct Length {
        double measured, written;
    };
    // Values are rounded to nine decimals: 115.47005383791786 becomes 115.470053838, and
    // 5999.9999999995125, short of 6000 by less than half a billionth, becomes 6000. The last
    // entry would round to 2000000 if rounding still applied at that size, so its coming back
    // unchanged shows the limit. 2.5e6 is whole and comes back the same either way.
    const Length lengths[] = {
        {199.9999999999993, 200.0},          {-99.99999999999964, -100.0},        {5999.9999999995125, 6000.0},
        {1.942890293094024e-13, 0.0},        {-1e-13, 0.0},                       {115.47005383791786, 115.470053838},
        {0.2, 0.2},                          {3384.529946161992, 3384.529946162}, {2.5e6, 2.5e6},
        {2.0000000000000004e6, 2.0000000000000004e6}, // beyond the limit: as it is
    };
    for (const Length& l : lengths) {
        SCOPED_TRACE(l.measured);
        // The comparison is exact on purpose: the result has to be the very double of the literal,
        // or two lengths meant to be equal would still miss each other in the sharing tables.
        EXPECT_EQ(WrittenLength(l.measured), l.written);
        // -0.0 == 0.0 holds, so the check above would accept a negative zero. The sign bit is
        // tested apart, for entries such as -1e-13 that round to zero from below.
        EXPECT_FALSE(std::signbit(WrittenLength(l.measured)) && l.written == 0.0);
    }
    const auto id = [](const IfcAnyHandle& h) { return h.GetInstanceId(); };
    // Gives z = -99 for a 2D point, so a missing third coordinate is not read as a height of 0.
    const auto coordinates = [](const IfcCartesianPoint_Hnd& p) {
        IfcTypedAggregate<IfcLengthMeasure> c = p.GetCoordinates();
        return Vec3(c[0].GetReal(), c[1].GetReal(), c.GetMemberCount() > 2 ? c[2].GetReal() : -99.0);
    };
    // The point is first made from the inexact value and then asked for with the exact one. That
    // shows the rounding happens before the lookup as well as in the coordinates written.
    const IfcCartesianPoint_Hnd corner = context_->CreateCartesianPoint2D(150.0, -99.99999999999964);
    EXPECT_EQ(id(corner), id(context_->CreateCartesianPoint2D(150.0, -100.0)));
    EXPECT_EQ(coordinates(corner).y, -100.0);
    const IfcCartesianPoint_Hnd place = context_->CreateCartesianPoint3D(Vec3(5999.9999999995125, 1.9e-13, 0));
    EXPECT_EQ(id(place), id(context_->CreateCartesianPoint3D(Vec3(6000, 0, 0))));
    EXPECT_EQ(coordinates(place).x, 6000.0);
    EXPECT_EQ(coordinates(place).y, 0.0);
    // Both offsets are a tenth of a billionth and round to 0, so this is the shared origin. The
    // negative one also must not leave a -0 that would miss it.
    EXPECT_EQ(id(context_->CreateCartesianPoint3D(Vec3(1e-10, -1e-10, 0))), id(context_->GetCachedOrigin()));
    // NewCartesianPoint3D bypasses sharing but not rounding: 0.30000000000000004 is written as the
    // double 0.3.
    EXPECT_EQ(coordinates(context_->NewCartesianPoint3D(Vec3(0.30000000000000004, 0, 0))).x, 0.3);
    // Directions are not lengths: their ratios go out to the last digit (an angle read back from them is the
    // angle written), and ratios apart in their last digits alone still share one direction.
    const IfcDirection_Hnd turned = context_->CreateDirection(Vec3(0.5, -std::sqrt(0.75), 0));
    // Rounding to nine decimals would turn -0.8660254037844 into -0.866025404, an error of about
    // 2e-10, which the tolerance of 1e-15 would catch.
    EXPECT_NEAR(Ratios(turned).y, -std::sqrt(0.75), 1e-15);
    // The ratios differ from those above by about 1e-13 to 2e-13. The match is made more coarsely
    // than the ratios are stored, and the instance made first is answered with its own full
    // digits.
    EXPECT_EQ(id(turned), id(context_->CreateDirection(Vec3(0.5000000000001901, -0.866025403784329, 0))));
    const double angle = 0.25;
    EXPECT_NEAR(Ratios(context_->CreateDirection2D(std::cos(angle), std::sin(angle))).x, std::cos(angle), 1e-15);

    // The width 199.9999999999993 is rounded to 200 before the box is looked up, so the request
    // with exactly 200 below finds the same box.
    const IfcBoundingBox_Hnd box = context_->CreateBoundingBox(corner, 3850.0, 199.9999999999993, 3000.0);
    EXPECT_EQ(box.GetYDim().GetReal(), 200.0);
    EXPECT_EQ(id(box), id(context_->CreateBoundingBox(corner, 3850.0, 200.0, 3000.0)));
    const IfcMaterial_Hnd brick = CreateIfcMaterial(*factory_, IfcLabel("Brick"));
    // Layer thicknesses go through the same rounding: the excess of 3.4e-13 disappears and exactly
    // 150 is stored.
    EXPECT_EQ(context_->CreateMaterialLayer(brick, 150.00000000000034).GetLayerThickness().GetReal(), 150.0);
}

TEST_F(ExportContextTest, EqualRepresentationItemsAreWrittenOnce) {
    const auto id = [](const IfcAnyHandle& h) { return h.GetInstanceId(); };
    // The points come from the shared table, so equal coordinates give the same point instances.
    // Without that, two polylines through the same places would name different points and could
    // not be recognised as equal.
    const auto polyline = [&](std::initializer_list<std::pair<double, double>> at) {
        IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
        for (const auto& [x, y] : at)
            points.AddHandle(context_->CreateCartesianPoint2D(x, y));
        return context_->CreatePolyline(points);
    };
    const IfcPolyline_Hnd axis = polyline({{0, 0}, {5100, 0}});
    // The loop is closed by repeating its first point at the end. The profile case below builds
    // this polyline a second time, so that case holds only if the curve is shared too.
    const IfcArbitraryClosedProfileDef_Hnd profile =
        context_->CreateArbitraryClosedProfile(polyline({{0, -150}, {5100, -150}, {5100, 150}, {0, -150}}));
    const IfcAxis2Placement3D_Hnd world = context_->GetWorldAxis2Placement3D();
    const IfcDirection_Hnd up = context_->GetCachedZDirection();
    const IfcExtrudedAreaSolid_Hnd solid = context_->CreateExtrudedAreaSolid(profile, world, up, 3000);
    const IfcCartesianPoint_Hnd corner = context_->CreateCartesianPoint3D(Vec3(0, -150, 0));
    const IfcBoundingBox_Hnd box = context_->CreateBoundingBox(corner, 5100, 300, 3000);
    struct Case {
        // Only instance ids are kept. Both are fetched while the table is being built, so each row
        // has asked twice for its item before the loop compares anything.
        const char* what;
        SdaiInstance first, again;
        bool shared;
    };
    // The unequal rows each change one thing: the order of points, their number, the curve, depth,
    // direction, scale or the order of sizes. The turned box has the same three numbers as the
    // first with x and y swapped, so a match that ignored position would wrongly join them.
    const Case cases[] = {
        {"a polyline through the same points", id(axis), id(polyline({{0, 0}, {5100, 0}})), true},
        {"a polyline the other way", id(axis), id(polyline({{5100, 0}, {0, 0}})), false},
        {"a polyline one point longer", id(axis), id(polyline({{0, 0}, {5100, 0}, {0, 0}})), false},
        {"a profile of the same curve", id(profile),
         id(context_->CreateArbitraryClosedProfile(polyline({{0, -150}, {5100, -150}, {5100, 150}, {0, -150}}))), true},
        {"a profile of another curve", id(profile), id(context_->CreateArbitraryClosedProfile(axis)), false},
        {"a solid alike", id(solid), id(context_->CreateExtrudedAreaSolid(profile, world, up, 3000)), true},
        {"a solid of another depth", id(solid), id(context_->CreateExtrudedAreaSolid(profile, world, up, 3000.5)), false},
        {"a solid of another direction", id(solid),
         id(context_->CreateExtrudedAreaSolid(profile, world, context_->GetCachedXDirection(), 3000)), false},
        {"a box alike", id(box), id(context_->CreateBoundingBox(corner, 5100, 300, 3000)), true},
        {"a box of -0 and 0 alike", id(context_->CreateBoundingBox(corner, 1, 2, 0.0)),
         id(context_->CreateBoundingBox(corner, 1, 2, -0.0)), true},
        {"a box with its sizes turned", id(box), id(context_->CreateBoundingBox(corner, 300, 5100, 3000)), false},
        {"a scaling operator alike", id(context_->CreateScalingOperator3D(1.0)),
         id(context_->CreateScalingOperator3D(1.0)), true},
        {"a scaling operator of another scale", id(context_->CreateScalingOperator3D(1.0)),
         id(context_->CreateScalingOperator3D(2.0)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Id 0 means no instance was made. Two failed calls would both give 0 and pass as shared,
        // so each id is checked before the comparison.
        ASSERT_NE(c.first, 0);
        ASSERT_NE(c.again, 0);
        EXPECT_EQ(c.first == c.again, c.shared);
    }
    // An item taken out of the model again is made anew, never answered from the table.
    IfcBoundingBox_Hnd gone = context_->CreateBoundingBox(corner, 7, 8, 9);
    // The id is kept apart from the handle because it is needed after the instance is deleted.
    const SdaiInstance goneId = id(gone);
    gone.DeleteInstance();
    const IfcBoundingBox_Hnd remade = context_->CreateBoundingBox(corner, 7, 8, 9);
    ASSERT_TRUE(remade.IsValid());
    EXPECT_NE(id(remade), goneId);
    EXPECT_EQ(remade.GetXDim().GetReal(), 7.0);
    // The replacement has to enter the table as well. Otherwise each later request for this box
    // would make one more instance.
    EXPECT_EQ(id(context_->CreateBoundingBox(corner, 7, 8, 9)), id(remade));
}

// Points, directions and axis placements are shared by value through the run's tables; one taken out of the
// model again (deleted, or deleted deeply with an item that alone named it) is made anew, never answered from
// the table: an element written after would name an instance the model no longer holds. Before, the table
// answered the deleted instance.
TEST_F(ExportContextTest, APointOrDirectionTakenOutOfTheModelIsMadeAnew) {
    const auto id = [](const IfcAnyHandle& h) { return h.GetInstanceId(); };
    // Each case is a function and not a ready handle, because the same request is made four times:
    // to create, to confirm sharing, to remake after deletion and to confirm sharing again. The
    // handles have different types, so they are all converted to IfcAnyHandle. The cases run in
    // order in one model, so the world placement at the end is requested after the origin and the
    // axis directions have been deleted and remade.
    const struct {
        const char* what;
        std::function<IfcAnyHandle()> make;
    } cases[] = {
        {"a 2D point", [&] { return IfcAnyHandle(context_->CreateCartesianPoint2D(710, 720)); }},
        {"a 3D point", [&] { return IfcAnyHandle(context_->CreateCartesianPoint3D(Vec3(710, 720, 730))); }},
        {"the origin", [&] { return IfcAnyHandle(context_->GetCachedOrigin()); }},
        {"a 2D direction", [&] { return IfcAnyHandle(context_->CreateDirection2D(3, 4)); }},
        {"a 3D direction", [&] { return IfcAnyHandle(context_->CreateDirection(Vec3(1, 2, 2))); }},
        {"the Z direction", [&] { return IfcAnyHandle(context_->GetCachedZDirection()); }},
        {"the X direction", [&] { return IfcAnyHandle(context_->GetCachedXDirection()); }},
        {"the Y direction", [&] { return IfcAnyHandle(context_->GetCachedYDirection()); }},
        {"a 3D axis placement",
         [&] { return IfcAnyHandle(context_->CreateAxis2Placement3D(Vec3(1, 2, 3), Vec3(0, 1, 0), Vec3(1, 0, 0))); }},
        {"a 2D axis placement",
         [&] { return IfcAnyHandle(context_->CreateAxis2Placement2D(Vec3(5, 6, 0), Vec3(0, 1, 0))); }},
        {"the world placement", [&] { return IfcAnyHandle(context_->GetWorldAxis2Placement3D()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IfcAnyHandle first = c.make();
        ASSERT_TRUE(first.IsValid());
        // Sharing is established first. If the item were made new on each request, a new id after
        // the deletion would prove nothing about the table.
        ASSERT_EQ(id(c.make()), id(first));
        const SdaiInstance goneId = id(first);
        first.DeleteInstance();
        // Confirms that the instance is really gone. The checks that follow mean something only if
        // the table's entry now points at nothing.
        ASSERT_FALSE(EdmInstanceExists(goneId));
        const IfcAnyHandle remade = c.make();
        ASSERT_TRUE(remade.IsValid());
        // A new id alone is not enough; the next check also asks the model whether the new
        // instance exists. The one after it makes sure that the table now answers with the
        // replacement.
        EXPECT_NE(id(remade), goneId);
        EXPECT_TRUE(EdmInstanceExists(id(remade)));
        EXPECT_EQ(id(c.make()), id(remade));
    }
    // The points of a curve that a profile names go with the curve when it is taken out deeply; a curve made
    // after through the same points names points the model holds.
    const auto polyline = [&](std::initializer_list<std::pair<double, double>> at) {
        IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
        for (const auto& [x, y] : at)
            points.AddHandle(context_->CreateCartesianPoint2D(x, y));
        return context_->CreatePolyline(points);
    };
    // These coordinates occur nowhere else in the test, so the curve alone names its points and
    // deleting it deeply takes them along. A point also used by another item would not show the
    // case.
    IfcPolyline_Hnd curve = polyline({{-910, 0}, {-920, 0}, {-920, 10}, {-910, 0}});
    // The third point is fetched from the table by its coordinates, which gives the instance the
    // curve names. Its id then tells whether the points went with the curve.
    const SdaiInstance corner = id(context_->CreateCartesianPoint2D(-920, 10));
    const IfcArbitraryClosedProfileDef_Hnd profile = context_->CreateArbitraryClosedProfile(curve);
    ASSERT_TRUE(profile.IsValid());
    curve.DeleteInstance();   // named by the profile: deleted deeply, with its points
    ASSERT_FALSE(EdmInstanceExists(corner));
    // The same coordinates are requested again while the table may still have entries for the
    // deleted points. Each entry has to be checked against the model before it is used for the new
    // curve.
    const IfcPolyline_Hnd again = polyline({{-910, 0}, {-920, 0}, {-920, 10}, {-910, 0}});
    ASSERT_TRUE(again.IsValid());
    const IfcTypedAggregate<IfcCartesianPoint_Hnd> points = again.GetPoints();
    // Four members are expected although only three places differ, because the closing point is
    // listed again.
    ASSERT_EQ(points.GetMemberCount(), 4);
    for (int32_t k = 0; k < points.GetMemberCount(); ++k)
        EXPECT_TRUE(EdmInstanceExists(points.GetAt(k).GetInstanceId())) << k;
}

TEST_F(ExportContextTest, EqualCurvesAndMappedItemsAreWrittenOnce) {
    const auto id = [](const IfcAnyHandle& h) { return h.GetInstanceId(); };
    const Vec3 a(0, 0, 0), b(4000, 0, 0), c(4000, 3000, 0);
    const IfcCartesianPoint_Hnd pa = context_->CreateCartesianPoint2D(a.x, a.y);
    const IfcCartesianPoint_Hnd pb = context_->CreateCartesianPoint2D(b.x, b.y);
    const IfcCartesianPoint_Hnd pc = context_->CreateCartesianPoint2D(c.x, c.y);
    // A segment's transition code says how it joins the next one, and DISCONTINUOUS is used for
    // the segment that ends the curve. It is part of the segment, so two pieces alike in shape but
    // not in this code must stay separate.
    const int32_t continuous = IfcTransitionCode::CONTINUOUS, discontinuous = IfcTransitionCode::DISCONTINUOUS;
    // The ends are passed twice, as vectors for the geometry and as points already in the model
    // for the segment to name. The two must agree: a goes with pa and b with pb.
    const auto arc = [&](double angle, int32_t transition) {
        return id(geo::WriteIfcArcSegment(*context_, a, b, angle, pa, pb, transition));
    };
    // The start is fixed at a, so the caller varies only the end and must pass the vector and the
    // point handle of the same place.
    const auto line = [&](const Vec3& to, const IfcCartesianPoint_Hnd& end, int32_t transition) {
        return id(geo::WriteIfcLineSegment(*context_, a, to, pa, end, transition));
    };
    IfcTypedAggregate<IfcCartesianPoint_Hnd> loopPoints;
    for (const IfcCartesianPoint_Hnd& p : {pa, pb, pc, pa})
        loopPoints.AddHandle(p);
    const IfcPolyline_Hnd loop = context_->CreatePolyline(loopPoints);
    const IfcCompositeCurve_Hnd boundary = context_->CreateOneSegmentCurve(loop);
    IfcTypedAggregate<IfcCartesianPoint_Hnd> otherPoints;
    // The same corners are listed in the opposite order. The loop covers the same outline, but it
    // runs the other way and must not be matched with the first.
    for (const IfcCartesianPoint_Hnd& p : {pa, pc, pb, pa})
        otherPoints.AddHandle(p);
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
    items.AddHandle(context_->GetCachedOrigin());
    // The map is made once and its handle reused, since CreateIfcRepresentationMap makes a new
    // instance on each call. Mapped items over separate maps would differ by their source,
    // whatever their target.
    const IfcRepresentationMap_Hnd map = CreateIfcRepresentationMap(
        *factory_, IfcAxis2Placement(context_->GetWorldAxis2Placement3D()),
        context_->NewShapeRepresentation(context_->GetGeometricRepresentationContext(kContextDesign, kIdentifierPlan),
                                         items, kRepGeometricSet));
    const IfcCartesianTransformationOperator3D_Hnd unit = context_->CreateScalingOperator3D(1.0);
    const IfcCartesianTransformationOperator3DnonUniform_Hnd stretched = context_->CreateScalingOperator3D(2.0, 1.0, 0.5);
    struct Case {
        const char* what;
        SdaiInstance first, again;
        bool shared;
    };
    // The operator rows guard against a match on part of the factors. (2, 1, 0.5) and (1, 2, 0.5)
    // hold the same numbers in another order, and (2, 1, 0.5) begins with the same factor as the
    // uniform scale 2, yet it is another entity type. The last row requests its operator again, so
    // it holds only if operator and mapped item are both shared.
    const Case cases[] = {
        {"an arc alike", arc(0.5, continuous), arc(0.5, continuous), true},
        {"an arc of another sweep", arc(0.5, continuous), arc(-0.5, continuous), false},
        {"an arc ending the curve", arc(0.5, continuous), arc(0.5, discontinuous), false},
        {"the circle of an arc alike", id(geo::WriteIfcTrimmedCircle(*context_, a, b, 0.5, pa, pb)),
         id(geo::WriteIfcTrimmedCircle(*context_, a, b, 0.5, pa, pb)), true},
        {"a straight piece alike", line(b, pb, continuous), line(b, pb, continuous), true},
        {"a straight piece elsewhere", line(b, pb, continuous), line(c, pc, continuous), false},
        {"a loop of the same polyline", id(boundary), id(context_->CreateOneSegmentCurve(loop)), true},
        {"a loop the other way round", id(boundary),
         id(context_->CreateOneSegmentCurve(context_->CreatePolyline(otherPoints))), false},
        {"a mapped item alike", id(context_->CreateMappedItem(map, unit)), id(context_->CreateMappedItem(map, unit)),
         true},
        {"a mapped item of another target", id(context_->CreateMappedItem(map, unit)),
         id(context_->CreateMappedItem(map, context_->CreateScalingOperator3D(2.0))), false},
        {"a stretching operator alike", id(stretched), id(context_->CreateScalingOperator3D(2.0, 1.0, 0.5)), true},
        {"a stretching operator along another axis", id(stretched),
         id(context_->CreateScalingOperator3D(1.0, 2.0, 0.5)), false},
        {"a stretching operator of the uniform scale's first factor", id(context_->CreateScalingOperator3D(2.0)),
         id(context_->CreateScalingOperator3D(2.0, 1.0, 0.5)), false},
        {"a stretched mapped item alike", id(context_->CreateMappedItem(map, stretched)),
         id(context_->CreateMappedItem(map, context_->CreateScalingOperator3D(2.0, 1.0, 0.5))), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.first, 0);
        ASSERT_NE(c.again, 0);
        EXPECT_EQ(c.first == c.again, c.shared);
    }
}

TEST_F(ExportContextTest, LocalPlacementsFollowTheirProduct) {
    // An empty parent handle gives a placement relative to nothing, that is, one in world
    // coordinates.
    IfcLocalPlacement_Hnd free = context_->CreateLocalPlacement(IfcAnyHandle(), IfcAxis2Placement(context_->GetWorldAxis2Placement3D()));
    EXPECT_FALSE(free.GetPlacementRelTo().IsValid());

    IfcBuilding_Hnd building = CreateIfcBuilding(*factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                                 IfcOwnerHistory_Hnd(), IfcLabel(), IfcText(), IfcLabel(), free,
                                                 IfcProductRepresentation_Hnd(), IfcLabel(),
                                                 IfcElementCompositionEnum(), IfcLengthMeasure(), IfcLengthMeasure(),
                                                 IfcPostalAddress_Hnd());
    // The three vectors are the rows of the rotation, not its axes. The image of local x is read
    // down their first components, (0, 1, 0), which is why the placement is expected to have the
    // cached Y direction as its reference direction.
    geo::LocalTran quarterTurn(Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(2, 3, 0));
    // The origin (2, 3, 0) is in metres and the factor 1000 turns it into model lengths, giving
    // (2000, 3000, 0). The parent is taken from the building's own placement.
    IfcLocalPlacement_Hnd element = context_->CreateElementPlacement(building, quarterTurn, 1000.0);
    EXPECT_EQ(element.GetPlacementRelTo().GetInstanceId(), free.GetInstanceId());
    IfcAxis2Placement3D_Hnd placed = element.GetRelativePlacement().AsIfcAxis2Placement3D();
    IfcTypedAggregate<IfcLengthMeasure> location = placed.GetLocation().GetCoordinates();
    EXPECT_DOUBLE_EQ(location[0].GetReal(), 2000.0);
    EXPECT_DOUBLE_EQ(location[1].GetReal(), 3000.0);
    EXPECT_EQ(placed.GetAxis().GetInstanceId(), context_->GetCachedZDirection().GetInstanceId());
    EXPECT_EQ(placed.GetRefDirection().GetInstanceId(), context_->GetCachedYDirection().GetInstanceId());

    // Moving the building by 5 m along x gives it a new placement with the same parent.
    geo::LocalTran shift;
    shift.origin = Vec3(5, 0, 0);
    EXPECT_TRUE(context_->RelocateToStoreyPlacement(building, shift, 1000.0));
    // The placement is read from the building again because relocation puts a new instance there.
    // The old handle still names the former placement, which the element above was placed against.
    IfcLocalPlacement_Hnd moved = AsIfcLocalPlacement(building.GetObjectPlacement());
    EXPECT_NE(moved.GetInstanceId(), free.GetInstanceId());
    EXPECT_DOUBLE_EQ(moved.GetRelativePlacement().AsIfcAxis2Placement3D().GetLocation().GetCoordinates()[0].GetReal(),
                     5000.0);
    // Without a product there is nothing to move, and the call reports this by returning false.
    EXPECT_FALSE(context_->RelocateToStoreyPlacement(IfcAnyHandle(), shift, 1000.0));
}

// A product placed under a turned parent is moved in world coordinates and its new placement is expressed in
// the parent's: the parent turns local x onto world y, so a quarter turn of the world about its origin moves the
// product from (10, 1, 0) m to (-1, 10, 0) m, which the parent sees at (10, 11, 0) m, its x axis along the
// parent's y.
TEST_F(ExportContextTest, RelocationUnderATurnedParentIsExpressedInTheParent) {
    // The reference direction (0, 1, 0) turns the parent's x onto world y, and with z up its y
    // axis then points along world -x.
    IfcLocalPlacement_Hnd parent = context_->CreateLocalPlacement(
        IfcAnyHandle(),
        IfcAxis2Placement(context_->CreateAxis2Placement3D(Vec3(10000, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0))));
    // The placement is made directly by the factory function because its parent is a bare
    // placement that no product carries.
    IfcLocalPlacement_Hnd own = CreateIfcLocalPlacement(
        *factory_, parent,
        IfcAxis2Placement(context_->CreateAxis2Placement3D(Vec3(1000, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0))));
    IfcBuilding_Hnd building = CreateIfcBuilding(*factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                                 IfcOwnerHistory_Hnd(), IfcLabel(), IfcText(), IfcLabel(), own,
                                                 IfcProductRepresentation_Hnd(), IfcLabel(),
                                                 IfcElementCompositionEnum(), IfcLengthMeasure(), IfcLengthMeasure(),
                                                 IfcPostalAddress_Hnd());
    // The origin is zero, so this turns about the world's origin and not about the building's own
    // place.
    geo::LocalTran quarterTurn(Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0));
    ASSERT_TRUE(context_->RelocateToStoreyPlacement(building, quarterTurn, 1000.0));
    IfcLocalPlacement_Hnd moved = AsIfcLocalPlacement(building.GetObjectPlacement());
    EXPECT_NE(moved.GetInstanceId(), own.GetInstanceId());
    EXPECT_EQ(moved.GetPlacementRelTo().GetInstanceId(), parent.GetInstanceId());
    IfcAxis2Placement3D_Hnd placed = moved.GetRelativePlacement().AsIfcAxis2Placement3D();
    IfcTypedAggregate<IfcLengthMeasure> location = placed.GetLocation().GetCoordinates();
    // The moved product lies (-11, 10, 0) m from the parent's origin at (10, 0, 0) m. Along the
    // parent's x, which is world y, that is 10; along its y, which is world -x, it is 11. The
    // tolerance allows for the rotations computed in between.
    EXPECT_NEAR(location[0].GetReal(), 10000.0, 1e-6);
    EXPECT_NEAR(location[1].GetReal(), 11000.0, 1e-6);
    EXPECT_NEAR(location[2].GetReal(), 0.0, 1e-6);
    EXPECT_EQ(placed.GetRefDirection().GetInstanceId(), context_->GetCachedYDirection().GetInstanceId());
}

TEST_F(ExportContextTest, RepresentationTypesAndContextNames) {
    struct Case {
        const char* text;
        int32_t code;
    };
    // The lookup ignores case, and text that is unknown or missing gives kRepNotDefined. The
    // message replaces a null text, which must not be streamed as a C string.
    for (const Case& c : {Case{"Brep", kRepBrep}, Case{"brep", kRepBrep}, Case{"MappedRepresentation", kRepMapped},
                          Case{"Nonsense", kRepNotDefined}, Case{nullptr, kRepNotDefined}})
        EXPECT_EQ(RepresentationTypeCodeOf(c.text), c.code) << (c.text ? c.text : "(none)");
    // Names are looked up by code, and here too a code without a name of its own gives
    // "NotDefined". The context type and identifier names below behave alike.
    EXPECT_STREQ(RepresentationTypeName(9486), "NotDefined");
    EXPECT_STREQ(RepresentationTypeName(kRepSweptSolid), "SweptSolid");
    EXPECT_STREQ(ContextTypeName(3), "Design");
    EXPECT_STREQ(ContextTypeName(0), "NotDefined");
    EXPECT_STREQ(ContextIdentifierName(1), "Plan");
    EXPECT_STREQ(ContextIdentifierName(7), "NotDefined");
}

TEST_F(ExportContextTest, RepresentationsShareTheProjectsContexts) {
    // Before the project exists every request makes a context of its own.
    IfcGeometricRepresentationContext_Hnd loose1 = context_->GetGeometricRepresentationContext(3, 1);
    IfcGeometricRepresentationContext_Hnd loose2 = context_->GetGeometricRepresentationContext(3, 1);
    EXPECT_NE(loose1.GetInstanceId(), loose2.GetInstanceId());
    // No north has been set on the exporter yet, so the contexts leave the optional attribute
    // unset.
    EXPECT_FALSE(loose1.GetTrueNorth().IsValid());

    // True north is a direction in the plan, so the z of 5 is dropped. The remaining (0.6, 0.8)
    // already has length 1, which is why 0.8 comes back unchanged from the context below.
    context_->SetTrueNorth(Vec3(0.6, 0.8, 5));
    EXPECT_DOUBLE_EQ(context_->GetTrueNorth().z, 0.0);
    IfcTypedAggregate<IfcRepresentationContext_Hnd> none(true);
    IfcProject_Hnd project = CreateIfcProject(*factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                              MinimalOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), IfcLabel(),
                                              IfcLabel(), none, MinimalUnits());
    // From here on contexts are attached to this project and reused. The two loose ones made
    // earlier are not taken over, as the count of 2 further down shows.
    context_->SetProject(project);

    // Body and axis ask for type 3 and identifier 1 and so share a context, while the box asks for
    // type 1 and gets a second one. The trailing text sets the representation's identifier;
    // without it the identifier is "IAI".
    IfcShapeRepresentation_Hnd body = context_->CreateRepresentation(3, 1, kRepBrep, 4, OnePointItem());
    IfcShapeRepresentation_Hnd axis = context_->CreateRepresentation(3, 1, 9486, 4, OnePointItem(), "Axis");
    IfcShapeRepresentation_Hnd box = context_->CreateRepresentation(1, 1, kRepBoundingBox, 4, OnePointItem());
    EXPECT_STREQ(body.GetRepresentationIdentifier().GetText(), "IAI");
    EXPECT_STREQ(axis.GetRepresentationIdentifier().GetText(), "Axis");
    EXPECT_STREQ(axis.GetRepresentationType().GetText(), "NotDefined");
    EXPECT_EQ(GetRepresentationTypeCode(body), kRepBrep);
    // An empty handle is accepted and gives the same code as an unknown type.
    EXPECT_EQ(GetRepresentationTypeCode(IfcShapeRepresentation_Hnd()), kRepNotDefined);
    EXPECT_EQ(body.GetContextOfItems().GetInstanceId(), axis.GetContextOfItems().GetInstanceId());
    EXPECT_NE(body.GetContextOfItems().GetInstanceId(), box.GetContextOfItems().GetInstanceId());
    EXPECT_EQ(project.GetRepresentationContexts().GetMemberCount(), 2);
    IfcGeometricRepresentationContext_Hnd design = AsIfcGeometricRepresentationContext(body.GetContextOfItems());
    ASSERT_TRUE(design.GetTrueNorth().IsValid());
    EXPECT_DOUBLE_EQ(Ratios(design.GetTrueNorth()).y, 0.8);

    IfcTypedAggregate<IfcRepresentation_Hnd> reps;
    reps.AddHandle(body);
    IfcProductDefinitionShape_Hnd shape = context_->CreateProductDefinitionShape(reps);
    EXPECT_EQ(shape.GetRepresentations().GetMemberCount(), 1);
    EXPECT_EQ(shape.GetName().IsSet(), kIfcFalse);
    // An empty result means the checker had nothing to report. This is why the project was given a
    // full owner history and units, which the other checks do not need.
    EXPECT_EQ(WriteAndCheck("contexts.ifc"), "");
}

TEST_F(ExportContextTest, AContextFoundForOneProjectIsNotAnsweredForAnother) {
    // A context made for one project is answered again for it, and never for the project set after it.
    auto newProject = [&] {
        IfcTypedAggregate<IfcRepresentationContext_Hnd> none(true);
        return CreateIfcProject(*factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()), MinimalOwnerHistory(),
                                IfcLabel(), IfcText(), IfcLabel(), IfcLabel(), IfcLabel(), none, MinimalUnits());
    };
    // Both projects exist before either is set, so the exporter's choice depends on SetProject and
    // not on which project the model holds.
    IfcProject_Hnd first = newProject(), second = newProject();
    context_->SetProject(first);
    const SdaiInstance firstDesign = context_->GetGeometricRepresentationContext(3, 1).GetInstanceId();
    EXPECT_EQ(context_->GetGeometricRepresentationContext(3, 1).GetInstanceId(), firstDesign);
    context_->SetProject(second);
    const SdaiInstance secondDesign = context_->GetGeometricRepresentationContext(3, 1).GetInstanceId();
    EXPECT_NE(secondDesign, firstDesign);
    ASSERT_EQ(second.GetRepresentationContexts().GetMemberCount(), 1);
    // The context must also be listed in the second project. A new id alone would not show which
    // project it belongs to.
    EXPECT_EQ(second.GetRepresentationContexts().GetAt(0).GetInstanceId(), secondDesign);
    // Going back to the first project finds its context again, and the list there still has one
    // member. Switching neither loses the context nor adds it twice.
    context_->SetProject(first);
    EXPECT_EQ(context_->GetGeometricRepresentationContext(3, 1).GetInstanceId(), firstDesign);
    EXPECT_EQ(first.GetRepresentationContexts().GetMemberCount(), 1);
}

TEST_F(ExportContextTest, MappedRepresentationsAreResolvedOnlyWhenUnchanged) {
    IfcShapeRepresentation_Hnd shape = context_->CreateRepresentation(3, 1, kRepBrep, 4, OnePointItem());
    IfcRepresentationMap_Hnd map =
        CreateIfcRepresentationMap(*factory_, IfcAxis2Placement(context_->GetWorldAxis2Placement3D()), shape);
    // Maps of one and of two extruded solids.
    auto solids = [&](int count) {
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
        for (int k = 0; k < count; ++k)
            items.AddHandle(CreateIfcExtrudedAreaSolid(*factory_, IfcProfileDef_Hnd(),
                                                       context_->GetWorldAxis2Placement3D(),
                                                       context_->GetCachedZDirection(), IfcPositiveLengthMeasure(1)));
        return CreateIfcRepresentationMap(*factory_, IfcAxis2Placement(context_->GetWorldAxis2Placement3D()),
                                          context_->CreateRepresentation(3, 1, kRepSweptSolid, 4, items));
    };
    const IfcRepresentationMap_Hnd oneSolid = solids(1), twoSolids = solids(2);
    // Builds a representation of the given type holding the given number of mapped items, each an
    // instance of its own, so a test can vary source, target, count and type one at a time.
    auto mappedFrom = [&](const IfcRepresentationMap_Hnd& source, IfcCartesianTransformationOperator_Hnd target,
                          int items, int32_t type) {
        IfcTypedAggregate<IfcRepresentationItem_Hnd> list;
        for (int k = 0; k < items; ++k)
            list.AddHandle(CreateIfcMappedItem(*factory_, source, target));
        return context_->CreateRepresentation(3, 1, type, 4, list);
    };
    auto mapped = [&](IfcCartesianTransformationOperator_Hnd target, int items, int32_t type) {
        return mappedFrom(map, target, items, type);
    };
    // The scale is left unset, which the schema reads as 1, and no axes are given, so this
    // operator changes nothing.
    IfcCartesianTransformationOperator3D_Hnd identity = CreateIfcCartesianTransformationOperator3D(
        *factory_, IfcDirection_Hnd(), IfcDirection_Hnd(), context_->GetCachedOrigin(), IfcReal(), IfcDirection_Hnd());
    IfcCartesianTransformationOperator3D_Hnd doubled = CreateIfcCartesianTransformationOperator3D(
        *factory_, IfcDirection_Hnd(), IfcDirection_Hnd(), context_->GetCachedOrigin(), IfcReal(2.0), IfcDirection_Hnd());
    // The factors are 1, 1 and 3. The first alone would look like an unscaled operator, so a check
    // of the plain scale misses the stretch along the third axis.
    IfcCartesianTransformationOperator3DnonUniform_Hnd stretched = CreateIfcCartesianTransformationOperator3DnonUniform(
        *factory_, IfcDirection_Hnd(), IfcDirection_Hnd(), context_->GetCachedOrigin(), IfcReal(1.0), IfcDirection_Hnd(),
        IfcReal(1.0), IfcReal(3.0));

    IfcRepresentation_Hnd source;
    // The representation resolves because it has the mapped type, a single item and a target that
    // changes nothing; the source it gives is the representation behind the map. The three
    // refusals below break one condition each: two items, a scale of 2, and a type other than
    // mapped. The output argument may be left out.
    EXPECT_TRUE(ResolveMappedRepresentation(mapped(identity, 1, kRepMapped), 1000.0, &source));
    EXPECT_EQ(source.GetInstanceId(), shape.GetInstanceId());
    EXPECT_FALSE(ResolveMappedRepresentation(mapped(identity, 2, kRepMapped), 1000.0));
    EXPECT_FALSE(ResolveMappedRepresentation(mapped(doubled, 1, kRepMapped), 1000.0));
    EXPECT_FALSE(ResolveMappedRepresentation(mapped(identity, 1, kRepBrep), 1000.0));

    EXPECT_FALSE(HasComplexSolidItems(mapped(identity, 1, kRepMapped)));
    // The answer depends on the type as well as the count: two items under the swept solid type
    // count as complex, while two under the brep type do not.
    EXPECT_TRUE(HasComplexSolidItems(mapped(identity, 2, kRepSweptSolid)));
    EXPECT_FALSE(HasComplexSolidItems(mapped(identity, 2, kRepBrep)));
    // A brep part takes any scale through its transform parameters; a map of extrusions that the item moves or
    // scales, or of several extrusions, needs a script part of the whole body.
    EXPECT_FALSE(HasComplexSolidItems(mapped(stretched, 1, kRepMapped)));
    EXPECT_FALSE(HasComplexSolidItems(mappedFrom(oneSolid, identity, 1, kRepMapped)));
    EXPECT_TRUE(HasComplexSolidItems(mappedFrom(oneSolid, doubled, 1, kRepMapped)));
    EXPECT_TRUE(HasComplexSolidItems(mappedFrom(oneSolid, stretched, 1, kRepMapped)));
    EXPECT_TRUE(HasComplexSolidItems(mappedFrom(twoSolids, identity, 1, kRepMapped)));
}

TEST_F(ExportContextTest, ElementRecordsAreKeptOnlyWhenComplete) {
    EXPECT_EQ(context_->GetSpaceRecordCount(), 0);
    CXSpaceRec space;
    // With no records, index 0 is already out of range, and the call returns false.
    EXPECT_FALSE(context_->GetSpaceRecord(0, &space));
    EXPECT_TRUE(context_->IsElementTracking());

    IfcBuildingElementProxy_Hnd proxy = CreateIfcBuildingElementProxy(
        *factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()), IfcOwnerHistory_Hnd(), IfcLabel(), IfcText(),
        IfcLabel(), IfcLocalPlacement_Hnd(), IfcProductRepresentation_Hnd(), IfcIdentifier(),
        IfcElementCompositionEnum());
    // Runs the whole sequence for one element: begin, handle, axes, box, commit. The box runs from
    // the origin to boxMax, so the argument decides whether it has any volume. The 3 and the last
    // 1 passed to begin are the element index and storey read back later.
    auto begin = [&](const Vec3& boxMax) {
        context_->BeginElementRecordFor(6, 3, GUID{}, 1);
        context_->SetCurrentElementHandle(proxy);
        context_->SetCurrentElementAxes(Vec3(1, 1, 0), Vec3(0, 0, 1), Vec3(1, 0, 0));
        context_->SetCurrentElementAxes2(Vec3(0, 0, 0), boxMax);
        context_->CommitElementRecord();
    };
    begin(Vec3(0, 0, 0)); // a flat box is not kept
    EXPECT_EQ(context_->GetElementRecordCount(), 0);
    begin(Vec3(1, 1, 1));
    ASSERT_EQ(context_->GetElementRecordCount(), 1);
    CXElementRecord record;
    ASSERT_TRUE(context_->GetElementRecord(0, &record));
    EXPECT_EQ(record.elemIndex, 3);
    EXPECT_EQ(record.storey, 1);
    // Index 1 equals the number of records and is refused. The next check shows that a null output
    // is refused too, even though record 0 exists.
    EXPECT_FALSE(context_->GetElementRecord(1, &record));
    EXPECT_FALSE(context_->GetElementRecord(0, nullptr));

    context_->SetElementTracking(false);
    // Turning tracking off leaves no records to read, including the one kept above. A full
    // sequence run afterwards adds none.
    EXPECT_EQ(context_->GetElementRecordCount(), 0);
    begin(Vec3(1, 1, 1));
    EXPECT_EQ(context_->GetElementRecordCount(), 0);

    CXCoveringRecord covering{GUID{1, 0, 0, {}}, GUID{2, 0, 0, {}}};
    // Covering records do not depend on element tracking, which is still off here.
    context_->AddCoveringRecord(covering);
    // Setting replaces a record that exists and does not append: index 0 is accepted, while index
    // 1, one past the end, is refused.
    EXPECT_TRUE(context_->SetCoveringRecord(0, CXCoveringRecord{}));
    EXPECT_FALSE(context_->SetCoveringRecord(1, covering));
    CXCoveringRecord read{};
    ASSERT_TRUE(context_->GetCoveringRecord(0, &read));
    // Both GUIDs added at first had a nonzero data1, so 0 shows that the replacement was stored.
    EXPECT_EQ(read.covering.data1, 0u);
}

// A stand-in for the run's material export: the geometry writers reach it through the context.
class CountingMaterials : public ExportMaterialServices {
public:
    // Each call is counted, including one for an index that has no material. Only a positive index
    // gives a valid handle.
    IfcMaterial_Hnd MaterialByIndex(CXIfcExporter& context, int16_t fillIndex) override {
        ++calls;
        return fillIndex > 0 ? CreateIfcMaterial(context.Factory(), IfcLabel("Brick")) : IfcMaterial_Hnd();
    }
    // Sets the kind to 1 but returns no usage, so the test can tell from the kind alone that the
    // call came through.
    IfcMaterialLayerSetUsage_Hnd LayerSetUsage(CXIfcExporter&, int16_t, double, double, int32_t, uint8_t, double,
                                               int32_t* kind) override {
        ++calls;
        *kind = 1;
        return IfcMaterialLayerSetUsage_Hnd();
    }
    int calls = 0;
};

TEST_F(ExportContextTest, MaterialsReachTheRunThroughItsServices) {
    // Starts at a value that neither path writes, so the 0 expected below shows that the function
    // sets the kind itself when no services are present.
    int32_t kind = 7;
    EXPECT_FALSE(ExportIfcMaterialByIndex(*context_, 3).IsValid());
    EXPECT_FALSE(ExportIfcMaterialLayerSetUsage(*context_, 3, 0.2, 0, 2, 1, 1000, &kind).IsValid());
    EXPECT_EQ(kind, 0);
    CountingMaterials materials;
    // The services are passed by address, so the calls are counted in this local object. The two
    // requests made before it was set never reach it, and the final count is 2, not 4.
    context_->SetMaterialServices(&materials);
    EXPECT_TRUE(ExportIfcMaterialByIndex(*context_, 3).IsValid());
    ExportIfcMaterialLayerSetUsage(*context_, 3, 0.2, 0, 2, 1, 1000, &kind);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(materials.calls, 2);
}

// The count is a global because the deleter is a plain function that receives only the list and
// has nowhere else to keep it.
int gDeleted = 0;
void CountDeletion(MappableObjList*) { ++gDeleted; }

TEST_F(ExportContextTest, TheContextDeletesTheSharedGeometriesItOwns) {
    // The global keeps its value when tests are repeated in one process, so it is cleared before
    // use.
    gDeleted = 0;
    // No real list is needed. The deleter only counts and never reads through its argument, so two
    // different addresses are enough to tell the lists apart.
    auto* first = reinterpret_cast<MappableObjList*>(&gDeleted);
    auto* second = reinterpret_cast<MappableObjList*>(&gDeleted + 1);
    context_->AdoptMappableObjList(first, CountDeletion);
    context_->AdoptMappableObjList(second, CountDeletion);
    // The exporter owns one list at a time: adopting the second deletes the first at once, with
    // the deleter given for it.
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(context_->GetMappableObjList(), second);
    // Destroying the exporter deletes the list it still holds, which brings the count to 2.
    // TearDown then resets an empty pointer, which does nothing.
    context_.reset();
    EXPECT_EQ(gDeleted, 2);
}

} // namespace
