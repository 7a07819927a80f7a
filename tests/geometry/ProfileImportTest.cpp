// Profile definitions of swept solids read into contours: every parameterized kind, arbitrary profiles with
// voids, derived, composite and revolved solids.
#include "geometry/ifc/ProfileImport.h"

#include "GeometryIfcFixture.h"
#include "geometry/ProfileKinds.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace geo;
using geometry_test::GeometryIfcTest;

namespace {

constexpr double kEps = 1e-9;

// Read fills the members below and the tests check them afterwards, so each holds the values of
// the latest call. Load must come before the first Read.
class ProfileImportTest : public GeometryIfcTest {
protected:
    // Reads extruded solid #id; the outline, its voids and its frame.
    bool Read(int32_t id) {
        // The outline and the voids start afresh on each call, so points of an earlier solid
        // cannot leak into the counts. The placement, the axes and the depth are not reset; the
        // composite case relies on that to see whether a failed read writes to them.
        outer = CurveEvaluator(kCurveOpen, CXAnyHandle::lengthFactor);
        voids = CXProfile();
        // The frame only carries pointers to the members, so it can go out of scope once the read
        // returns.
        ProfileSolidFrame frame;
        frame.voids = &voids;
        frame.placement = &placement;
        frame.axis = &axis;
        frame.direction = &direction;
        frame.refDirection = &refDirection;
        frame.depth = &depth;
        return ReadIfcProfileDef(At<IfcAnyHandle>(id), outer, frame);
    }
    // GetExtent yields corner and size together; Min and Size each keep one of them.
    Vec3 Min() {
        Vec3 minimum, size;
        outer.GetExtent(&minimum, &size);
        return minimum;
    }
    Vec3 Size() {
        Vec3 minimum, size;
        outer.GetExtent(&minimum, &size);
        return size;
    }

    CurveEvaluator outer;
    CXProfile voids;
    LocalTran placement;
    Vec3 axis, direction, refDirection;
    double depth = 0;
};

TEST_F(ProfileImportTest, EveryParameterizedKind) {
    Load("profiles.ifc");
    struct Case {
        const char* what;
        int32_t solid;
        int32_t kind;
        // Includes the closing vertex that repeats the first one: a rectangle has 4 + 1 = 5, an
        // ellipse 16 + 1 = 17. A hollow circle has 5 for the outer ring, 5 for the inner ring and
        // 1 back to the start, 11 in all.
        int32_t points;
        int32_t arcs;
        Vec3 minimum;
        Vec3 size;
    };
    // Extents are those after the profile's position has been applied. The rectangle measures 2 by
    // 1 in its own axes but is turned a quarter and shifted, hence the size 1 by 2 and the minimum
    // (0, -1).
    const Case cases[] = {
        {"rectangle", 10, kProfileRectangle, 5, 0, {0, -1, 0}, {1, 2, 0}},
        {"hollow rectangle", 11, kProfileRectangleHollow, 11, 0, {-1, -0.5, 0}, {2, 1, 0}},
        {"circle", 12, kProfileCircle, 5, 4, {-0.25, -0.25, 0}, {0.5, 0.5, 0}},
        {"hollow circle", 13, kProfileCircleHollow, 11, 8, {-1, -1, 0}, {2, 2, 0}},
        {"ellipse", 14, kProfileEllipse, 17, 0, {-2, -1, 0}, {4, 2, 0}},
        {"trapezium", 15, kProfileTrapezium, 5, 0, {-2, -1, 0}, {4, 2, 0}},
        {"I shape", 16, kProfileIShape, 17, 4, {-5, -10, 0}, {10, 20, 0}},
        {"equal-leg L shape", 17, kProfileLShape, 7, 0, {-0.5, -0.5, 0}, {1, 1, 0}},
        {"C shape", 18, kProfileCShape, 21, 8, {-0.05, -0.1, 0}, {0.1, 0.2, 0}},
        {"Z shape", 19, kProfileZShape, 13, 4, {-0.095, -0.1, 0}, {0.19, 0.2, 0}},
        {"T shape", 20, kProfileTShape, 9, 0, {-0.15, -0.2, 0}, {0.3, 0.4, 0}},
        {"U shape", 22, kProfileUShape, 13, 4, {-0.04, -0.1, 0}, {0.08, 0.2, 0}},
        {"crane rail F", 23, kProfileCraneRailF, 13, 0, {-0.05, -0.1, 0}, {0.1, 0.2, 0}},
        {"crane rail A", 24, kProfileCraneRailA, 17, 2, {-0.075, 0, 0}, {0.15, 0.2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ASSERT ends the whole test at the first solid that cannot be read, since the members
        // would then be meaningless for the checks below.
        ASSERT_TRUE(Read(c.solid));
        EXPECT_EQ(outer.ProfileKind, c.kind);
        EXPECT_EQ(outer.Points.GetCount(), c.points);
        EXPECT_EQ(outer.Arcs.GetCount(), c.arcs);
        const Vec3 minimum = Min(), size = Size();
        EXPECT_NEAR(minimum.x, c.minimum.x, kEps);
        EXPECT_NEAR(minimum.y, c.minimum.y, kEps);
        EXPECT_NEAR(size.x, c.size.x, kEps);
        EXPECT_NEAR(size.y, c.size.y, kEps);
        // Every outline is closed.
        EXPECT_NEAR(Distance(outer.Points.At(0), outer.Points.At(outer.Points.GetCount() - 1)), 0, kEps);
        // Placement, depth and directions are the same for every solid in the table, so they are
        // literals here and not columns.
        EXPECT_NEAR(placement.origin.z, 3, kEps);
        EXPECT_NEAR(depth, 2.5, kEps);
        EXPECT_NEAR(axis.z, 1, kEps);
        EXPECT_NEAR(direction.z, 1, kEps);
    }
}

TEST_F(ProfileImportTest, PositionsSlotsAndCentres) {
    Load("profiles.ifc");
    ASSERT_TRUE(Read(10)); // at (500, 0) turned a quarter: the outline runs (1,-1), (1,1), (0,1), (0,-1)
    // The corner (-1, -0.5) of the 2 by 1 rectangle turns to (0.5, -1), and the shift of 0.5 in x
    // makes it (1, -1). The fifth entry is the closing repeat.
    const Vec3 expected[] = {{1, -1, 0}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}, {1, -1, 0}};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(outer.Points.At(k).x, expected[k].x, kEps) << k;
        EXPECT_NEAR(outer.Points.At(k).y, expected[k].y, kEps) << k;
    }
    EXPECT_NEAR(outer.Centre.x, 0.5, kEps);
    // The slots keep the dimensions in the profile's own axes, width 2 and depth 1, although the
    // turned outline is 1 wide and 2 high.
    EXPECT_NEAR(outer.Params[kSlotWidth], 2, kEps);
    EXPECT_NEAR(outer.Params[kSlotDepth], 1, kEps);
    EXPECT_NEAR(outer.Placement.origin.x, 0.5, kEps);

    ASSERT_TRUE(Read(11));
    // The two radii have slots of their own. The outer 0.05 is only recorded: the table above
    // expects no arcs in this outline.
    EXPECT_EQ(outer.Params[kSlotInnerFilletRadius], 0);
    EXPECT_NEAR(outer.Params[kSlotOuterFilletRadius], 0.05, kEps);
    ASSERT_TRUE(Read(12));
    // For a circle this slot holds the diameter, equal to the extent 0.5 in the table.
    EXPECT_NEAR(outer.Params[kSlotDepth], 0.5, kEps);
    ASSERT_TRUE(Read(16));
    // End of the lower right fillet: x is half the web thickness, and y is -10 + 2 for the flange
    // + 0.5 for the radius = -7.5.
    EXPECT_NEAR(outer.Points.At(3).x, 0.5, kEps);
    EXPECT_NEAR(outer.Points.At(3).y, -7.5, kEps);
    EXPECT_NEAR(outer.Arcs.At(0).Angle, -kHalfPi, 1e-12);
    EXPECT_EQ(outer.LocalPoints.GetCount(), 17);
    ASSERT_TRUE(Read(17));
    EXPECT_EQ(outer.Params[kSlotWidth], outer.Params[kSlotDepth]);

    // A centre of gravity moves only Centre, along the profile's y.
    ASSERT_TRUE(Read(20));
    EXPECT_NEAR(outer.Centre.y, 0.05, kEps);
    ASSERT_TRUE(Read(21));
    EXPECT_NEAR(outer.Centre.y, 0.1, kEps);
    // The bottom stays at half the height of 0.4 below the origin, so the 0.1 in Centre has not
    // moved the outline.
    EXPECT_NEAR(Min().y, -0.2, kEps);
    // The A rail stands on its base at minus the centre of gravity.
    ASSERT_TRUE(Read(24));
    EXPECT_NEAR(outer.Points.At(0).x, 0.075, kEps);
    EXPECT_NEAR(outer.Points.At(0).y, 0, kEps);
    ASSERT_TRUE(Read(25));
    // The first vertex lies on the base, so a centre of gravity of 0.03 lowers it from 0 to -0.03.
    EXPECT_NEAR(outer.Points.At(0).y, -0.03, kEps);
}

TEST_F(ProfileImportTest, ArbitraryDerivedCompositeAndRevolved) {
    Load("profiles.ifc");
    ASSERT_TRUE(Read(26));
    EXPECT_EQ(outer.ProfileKind, kProfileTransformed);
    EXPECT_EQ(outer.Points.GetCount(), 5);
    // ASSERT, because the contours are indexed right after it.
    ASSERT_EQ(voids.GetCount(), 2); // the trimmed-curve void adds nothing
    EXPECT_NEAR(voids.GetContour(0).Points.At(0).x, 0.5, kEps);
    EXPECT_NEAR(voids.GetContour(1).Points.At(0).x, 2, kEps);

    ASSERT_TRUE(Read(27)); // a circle mirrored in y: the arcs turn the other way
    EXPECT_EQ(outer.ProfileKind, kProfileTransformed);
    ASSERT_EQ(outer.Arcs.GetCount(), 4);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(outer.Arcs.At(k).Angle, -kHalfPi, 1e-12);
    // MakeCircle begins at the lowest vertex, (0, -1) for radius 1; the mirroring takes it to (0,
    // 1).
    EXPECT_NEAR(outer.Points.At(0).y, 1, kEps);

    ASSERT_TRUE(Read(28)); // unequal scales stretch a circle of radius 1 into an ellipse of semi-axes 1 and 2
    EXPECT_EQ(outer.ProfileKind, kProfileTransformed);
    // An arc record describes a circular arc, which cannot follow an ellipse, so the stretched
    // outline consists of vertices alone.
    EXPECT_EQ(outer.Arcs.GetCount(), 0);
    EXPECT_NEAR(Size().x, 2, kEps);
    EXPECT_NEAR(Size().y, 4, kEps);
    // Shoelace sum over the edges; the repeated first vertex supplies the closing edge. The exact
    // area is pi * 1 * 2. Sixteen evenly spaced vertices on the ellipse would fall about 2.5%
    // short, so the 1% tolerance demands a finer division.
    double twiceArea = 0;
    for (int32_t k = 0; k + 1 < outer.Points.GetCount(); ++k) {
        const Vec3 a = outer.Points.At(k), b = outer.Points.At(k + 1);
        twiceArea += a.x * b.y - b.x * a.y;
    }
    EXPECT_NEAR(std::fabs(twiceArea) / 2, kPi * 2, kPi * 2 * 0.01);
    ASSERT_TRUE(Read(29)); // and stretch one without
    EXPECT_NEAR(Size().y, 2, kEps);
    EXPECT_NEAR(Size().x, 2, kEps);
    ASSERT_TRUE(Read(30)); // the operator's origin moves every point
    EXPECT_NEAR(Min().x, 0, kEps);

    ASSERT_TRUE(Read(31)); // the voids follow the operator like the outline
    ASSERT_EQ(voids.GetCount(), 1);
    EXPECT_NEAR(voids.GetContour(0).Points.At(0).x, 1.5, kEps);
    EXPECT_NEAR(outer.Points.At(0).x, 1, kEps);

    // A marker placement: Read passes the member on without resetting it, so the 7 survives only
    // if the refused solid writes no placement.
    LocalTran untouched = TranFromPlacement({7, 0, 0}, kZAxis, kXAxis);
    placement = untouched;
    EXPECT_FALSE(Read(32)); // a composite profile is not one profile
    EXPECT_NEAR(placement.origin.x, 7, kEps);
    CXProfile outlines;
    ProfileSolidFrame frame;
    frame.voids = &voids;
    frame.placement = &placement;
    frame.depth = &depth;
    // The same solid is accepted here, because this reader collects one contour for each partial
    // profile and does not need a single outline.
    ASSERT_TRUE(ReadIfcCompositeProfileDef(At<IfcAnyHandle>(32), outlines, frame));
    EXPECT_EQ(outlines.GetCount(), 2);

    CurveEvaluator revolvedOuter(kCurveOpen, 1000.0);
    double angle = 0;
    Vec3 axisLocation, axisDirection;
    RevolvedSolidFrame revolved;
    revolved.voids = &voids;
    revolved.placement = &placement;
    revolved.axisLocation = &axisLocation;
    revolved.axisDirection = &axisDirection;
    revolved.angle = &angle;
    ASSERT_TRUE(ReadIfcProfileDefRevolved(At<IfcAnyHandle>(33), revolvedOuter, revolved));
    // The angle is in radians, here a quarter turn.
    EXPECT_NEAR(angle, 1.5707963267948966, 1e-15);
    EXPECT_NEAR(axisLocation.y, -5, kEps);
    EXPECT_NEAR(axisDirection.x, 1, kEps);
}

} // namespace
