// Reading IFC points, directions, axis placements and object placements; the transforms of imported products,
// the reading of transformation operators, and the bounds of placement and clipping chains.
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "geometry/ifc/ProductTransform.h"

#include "GeometryIfcFixture.h"
#include "binding/IfcCoordinates.h"
#include "binding/IfcFactorySession.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "services/LeastServices.h"
#include "services/Services.h"
#include "support/CommandLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace geo;
using geometry_test::GeometryIfcTest;

namespace {

constexpr double kEps = 1e-9;

void ExpectVec(const Vec3& v, const Vec3& expected, double eps = kEps) {
    EXPECT_NEAR(v.x, expected.x, eps);
    EXPECT_NEAR(v.y, expected.y, eps);
    EXPECT_NEAR(v.z, expected.z, eps);
}

class PlacementIfcTest : public GeometryIfcTest {};

TEST_F(PlacementIfcTest, PointsReadByTheirCoordinateCount) {
    Load("placements.ifc");
    struct Case {
        int32_t id;
        int32_t mode;
        int32_t expected;
        Vec3 point;
    };
    const Case cases[] = {
        {12, kDimensionAsGiven, kIfcTrue, {1, 2, 0}},  // two coordinates: planar in either mode
        {12, kDimensionPlanar, kIfcTrue, {1, 2, 0}},
        {13, kDimensionAsGiven, kIfcTrue, {1, 2, 3}},
        {13, kDimensionPlanar, kIfcTrue, {1, 2, 0}},   // planar mode drops z
        {14, kDimensionAsGiven, kIfcFalse, {0, 0, 0}}, // one coordinate
    };
    for (const Case& c : cases) {
        Vec3 v{9, 9, 9};
        EXPECT_EQ(Vec3FromLengthMeasureList(At<IfcCartesianPoint_Hnd>(c.id).GetCoordinates(), &v, c.mode), c.expected)
            << c.id;
        ExpectVec(v, c.point);
    }
    // A missing output is an error of the caller, reported once.
    EXPECT_EQ(Vec3FromLengthMeasureList(At<IfcCartesianPoint_Hnd>(13).GetCoordinates(), nullptr, 0), kIfcFalse);
    EXPECT_NE(Report().find("NULL Parameter passed to vector!"), std::string::npos);

    Vec3 direction;
    double magnitude = 0;
    ReadIfcVector(At<IfcVector_Hnd>(16), direction, magnitude);
    ExpectVec(direction, {3, 4, 0}); // never normalised here
    EXPECT_DOUBLE_EQ(magnitude, 250);
}

TEST_F(PlacementIfcTest, CoordinatesReadInPlaceAsTheirCopiedListsRead) {
    Load("placements.ifc");
    struct Case {
        int32_t id;
        bool point;
        std::vector<double> values;
    };
    const Case cases[] = {
        {12, true, {1, 2}},
        {13, true, {1, 2, 3}},
        {14, true, {1}},
        {7, false, {0.6, 0.8, 5}},
        {15, false, {3, 4, 0}},
    };
    for (const Case& c : cases) {
        const IfcRealsInPlace reals = c.point ? CoordinatesInPlace(At<IfcCartesianPoint_Hnd>(c.id))
                                              : DirectionRatiosInPlace(At<IfcDirection_Hnd>(c.id));
        ASSERT_EQ(reals.GetMemberCount(), int32_t(c.values.size())) << c.id;
        for (int32_t i = 0; i < reals.GetMemberCount(); ++i) {
            double value = 9;
            EXPECT_TRUE(reals.Get(i, value)) << c.id;
            EXPECT_DOUBLE_EQ(value, c.values[size_t(i)]) << c.id;
        }
        // Past either end: nothing read, and the value is 0.
        for (int32_t outside : {-1, reals.GetMemberCount()}) {
            double value = 9;
            EXPECT_FALSE(reals.Get(outside, value)) << c.id;
            EXPECT_EQ(value, 0.0);
        }
    }
    // Empty handles read as unset lists.
    double value = 9;
    EXPECT_EQ(CoordinatesInPlace(IfcCartesianPoint_Hnd()).GetMemberCount(), 0);
    EXPECT_FALSE(DirectionRatiosInPlace(IfcDirection_Hnd()).Get(0, value));
    EXPECT_EQ(Report().find("Error"), std::string::npos);
}

TEST_F(PlacementIfcTest, AxisPlacementsAndObjectPlacementChains) {
    Load("placements.ifc");
    Vec3 location, axis, refDirection;
    EXPECT_TRUE(GetAxis2Placement3DVectors(At<IfcAxis2Placement3D_Hnd>(10), location, axis, refDirection));
    ExpectVec(axis, {0, 0, 1});
    ExpectVec(refDirection, {1, 0, 0});

    // A planar relative placement reads only x and y of its reference direction.
    LocalPlace* chain = LocalPlaceFromObjectPlacement(At<IfcObjectPlacement_Hnd>(9), 0);
    ASSERT_NE(chain, nullptr);
    ExpectVec(chain->location, {100, 200, 0});
    ExpectVec(chain->refDirection, {0.6, 0.8, 0});
    ExpectVec(chain->axis, {0, 0, 1});
    ASSERT_NE(chain->GetParent(), nullptr);
    ExpectVec(chain->GetParent()->location, {2000, 0, 0});
    EXPECT_EQ(chain->GetParent()->GetParent(), nullptr);
    delete chain;

    // The product transform is in host units: IFC (2000, 0, 0) in millimetres is 2 m.
    LocalTran t;
    GetProductLocalTran(t, At<IfcObjectPlacement_Hnd>(5), 1000.0);
    ExpectVec(t.origin, {2, 0, 0});
    ExpectVec(t.TransformVector(kXAxis), {0, 1, 0});
    // The nested placement: (100, 200) turned by the parent's rotation, then moved by it.
    GetProductLocalTran(t, At<IfcObjectPlacement_Hnd>(9), 1000.0);
    ExpectVec(t.origin, {2 - 0.2, 0.1, 0});

    // An empty handle is the identity, without a message.
    LocalTranFromObjectPlacement(t, IfcObjectPlacement_Hnd());
    ExpectVec(t.origin, {0, 0, 0});
    ExpectVec(t.TransformVector(kXAxis), {1, 0, 0});
    EXPECT_EQ(Report().find("Error"), std::string::npos);
}

// Within a level scope each placement's own level is read once and the chains answer as without it; a level read
// with a fault is not kept, so the fault is said at every read.
TEST_F(PlacementIfcTest, ChainLevelsAreKeptWithinAScopeAndFaultsStillSaid) {
    Load("placements.ifc");
    LocalTran outside;
    GetProductLocalTran(outside, At<IfcObjectPlacement_Hnd>(9), 1000.0);
    {
        PlacementLevelScope scope;
        PlacementLevelScope inner; // adds nothing
        for (int round = 0; round < 2; ++round) {
            LocalTran t;
            GetProductLocalTran(t, At<IfcObjectPlacement_Hnd>(9), 1000.0);
            ExpectVec(t.origin, outside.origin);
            ExpectVec(t.TransformVector(kXAxis), outside.TransformVector(kXAxis));
            ExpectVec(t.TransformVector(kZAxis), outside.TransformVector(kZAxis));
            EXPECT_EQ(PlacementLevelScope::KeptLevels(), 2u); // the placement and its parent
        }
        IfcFactory factory;
        EdmCurrentModel = model_;
        const IfcLocalPlacement_Hnd bare =
            CreateIfcLocalPlacement(factory, At<IfcObjectPlacement_Hnd>(5), IfcAxis2Placement());
        for (int round = 0; round < 2; ++round) {
            LocalTran t;
            LocalTranFromObjectPlacement(t, bare);
            ExpectVec(t.origin, {2000, 0, 0}); // the parent's place
        }
        EXPECT_EQ(test_support::CountOf(Report(), "Error: Invalid Relative Placement \\(#"), 2u);
        EXPECT_EQ(PlacementLevelScope::KeptLevels(), 2u);
        // Let go before the scope ends, the levels tell their end; the scope keeps what is read after.
        std::vector<std::pair<size_t, size_t>> steps;
        PlacementLevelScope::LetGoKeptLevels([&steps](size_t done, size_t total) { steps.emplace_back(done, total); });
        EXPECT_EQ(steps, (std::vector<std::pair<size_t, size_t>>{{2, 2}}));
        EXPECT_EQ(PlacementLevelScope::KeptLevels(), 0u);
        LocalTran again;
        GetProductLocalTran(again, At<IfcObjectPlacement_Hnd>(9), 1000.0);
        ExpectVec(again.origin, outside.origin);
        EXPECT_EQ(PlacementLevelScope::KeptLevels(), 2u);
    }
    EXPECT_EQ(PlacementLevelScope::KeptLevels(), 0u);
    // Outside a scope there is nothing to let go, and the end is still told.
    size_t told = 0;
    PlacementLevelScope::LetGoKeptLevels([&told](size_t done, size_t total) { told += 1 + done + total; });
    EXPECT_EQ(told, 1u);
}

// An object placement's transform is the transform of its chain of places: the same numbers, bit for bit, and the
// same report lines, for nested chains, chains cut at the depth limit and a cycle, read one after the other.
class PlacementTransformTest : public PlacementIfcTest {
protected:
    // Both ways for one placement: the transform of its chain of places, then the transform read directly; the
    // report lines of each read are compared where a repeat is not held back (a cycle is said once).
    void Compare(const IfcObjectPlacement_Hnd& placement, bool sameLines) {
        const size_t before = Report().size();
        LocalPlace* chain = LocalPlaceFromObjectPlacement(placement, 0);
        ASSERT_NE(chain, nullptr);
        const LocalTran fromChain(chain);
        delete chain;
        const std::string chainLines = Report().substr(before);
        const size_t middle = Report().size();
        LocalTran direct;
        direct.row0 = Vec3{7, 7, 7}; // whatever the transform held before
        LocalTranFromObjectPlacement(direct, placement);
        for (const auto& [x, y] : {std::pair{direct.row0, fromChain.row0}, {direct.row1, fromChain.row1},
                                   {direct.row2, fromChain.row2}, {direct.origin, fromChain.origin}}) {
            EXPECT_EQ(x.x, y.x);
            EXPECT_EQ(x.y, y.y);
            EXPECT_EQ(x.z, y.z);
        }
        EXPECT_EQ(direct.valid, fromChain.valid);
        if (sameLines)
            EXPECT_EQ(Report().substr(middle), chainLines);
    }
};

TEST_F(PlacementTransformTest, NestedAndOverDeepChains) {
    Load("placements.ifc");
    for (int32_t id : {5, 9})
        Compare(At<IfcObjectPlacement_Hnd>(id), true);
    IfcFactory factory;
    EdmCurrentModel = model_;
    const IfcAxis2Placement turned(At<IfcAnyHandle>(10));
    IfcLocalPlacement_Hnd top = CreateIfcLocalPlacement(factory, At<IfcObjectPlacement_Hnd>(9), turned);
    for (int32_t k = 0; k < kMaxObjectPlacementDepth + 5; ++k) {
        top = CreateIfcLocalPlacement(factory, top, turned);
        if (k == 3 || k == kMaxObjectPlacementDepth - 2 || k == kMaxObjectPlacementDepth + 4)
            Compare(top, true);
    }
    EXPECT_EQ(test_support::CountOf(Report(), "placed relative to a chain of more than 100 placements"), 4u);
    Compare(At<IfcObjectPlacement_Hnd>(9), true); // after the deep chains: nothing of theirs is left over
}

TEST_F(PlacementTransformTest, ACycle) {
    Load("placements-bad.ifc", false);
    Compare(At<IfcObjectPlacement_Hnd>(3), false);
    Compare(At<IfcObjectPlacement_Hnd>(4), false);
    EXPECT_EQ(test_support::CountOf(Report(), "are placed relative to each other in a cycle"), 1u);
}

TEST_F(PlacementIfcTest, CircularAndMalformedPlacementsAreCutAndReported) {
    Load("placements-bad.ifc", false);
    // Two placements naming each other: the chain is cut where the cycle closes, with one error line naming the
    // placements, however often the cycle is read.
    for (int round = 0; round < 2; ++round) {
        LocalPlace* chain = LocalPlaceFromObjectPlacement(At<IfcObjectPlacement_Hnd>(3), 0);
        ASSERT_NE(chain, nullptr);
        int32_t levels = 0;
        for (const LocalPlace* p = chain; p; p = p->GetParent())
            ++levels;
        EXPECT_EQ(levels, 2);
        delete chain;
    }
    std::string report = Report();
    const std::string line = "Error:   #4 (IfcLocalPlacement): the placements #3, #4 are placed relative to each other "
                             "in a cycle; the cycle is cut at #4";
    const size_t first = report.find(line);
    ASSERT_NE(first, std::string::npos) << report;
    EXPECT_EQ(report.find("Error", first + 1), std::string::npos) << report;
    EXPECT_EQ(report.find("failed!"), std::string::npos) << report;

    // A chain longer than the limit (no cycle): cut at the limit, with one line naming where.
    {
        IfcFactory factory;
        EdmCurrentModel = model_;
        const IfcAxis2Placement relative(At<IfcAnyHandle>(2));
        IfcLocalPlacement_Hnd top = CreateIfcLocalPlacement(factory, IfcObjectPlacement_Hnd(), relative);
        for (int32_t k = 0; k < kMaxObjectPlacementDepth + 20; ++k)
            top = CreateIfcLocalPlacement(factory, top, relative);
        LocalPlace* chain = LocalPlaceFromObjectPlacement(top, 0);
        ASSERT_NE(chain, nullptr);
        int32_t levels = 0;
        for (const LocalPlace* p = chain; p; p = p->GetParent())
            ++levels;
        EXPECT_EQ(levels, kMaxObjectPlacementDepth + 1);
        delete chain;
        report = Report();
        EXPECT_EQ(test_support::CountOf(report, "Error:   #\\d+ \\(IfcLocalPlacement\\): placed relative to a "
                                                "chain of more than 100 placements; the chain is cut at #\\d+"),
                  1u)
            << report;
    }

    Vec3 v{7, 7, 7};
    EXPECT_EQ(Vec3FromIfcDirection(At<IfcDirection_Hnd>(5), v), kIfcFalse); // a zero direction
    EXPECT_EQ(Vec3FromLengthMeasureList(At<IfcCartesianPoint_Hnd>(6).GetCoordinates(), &v, 0), kIfcFalse);

    // A local placement without relative placement keeps the defaults, with a report line.
    IfcFactory factory;
    EdmCurrentModel = model_;
    const IfcLocalPlacement_Hnd bare = CreateIfcLocalPlacement(factory, IfcObjectPlacement_Hnd(), IfcAxis2Placement());
    ASSERT_TRUE(bare.IsValid());
    LocalTran t;
    LocalTranFromObjectPlacement(t, bare);
    EXPECT_NE(Report().find("Error: Invalid Relative Placement (#" + std::to_string(bare.GetStepId()) + ")!"),
              std::string::npos);
    ExpectVec(t.origin, {0, 0, 0});
}

// A grid placement is resolved by the element converters through the service registry.
class FixedGrid : public services::LeastElementCommands {
public:
    bool GridIntersectionPoint(const IfcAnyHandle& placement, Vec3& location, Vec3& axis, Vec3& refDirection) override {
        seen = placement.GetStepId();
        location = Vec3{3000, 4000, 0};
        axis = kZAxis;
        refDirection = kYAxis;
        return true;
    }
    int32_t seen = 0;
};

// Two clipping results that clip each other: the walk stops at its bound with one line naming the chain.
TEST_F(PlacementIfcTest, AClippingLoopIsCutWithOneLineNamingIt) {
    Load("clipping-loop.ifc", false);
    EXPECT_FALSE(UnwrapClipping(At<IfcAnyHandle>(10)).IsValid());
    const std::string report = Report();
    EXPECT_EQ(test_support::CountOf(report, "Error:   #10 \\(IfcBooleanClippingResult\\): a chain of more than 200 "
                                            "clippings \\(or a cycle\\); it is cut before #10"),
              1u)
        << report;
}

TEST_F(PlacementIfcTest, GridPlacementsAskTheElementConverters) {
    Load("placements-bad.ifc", false);
    LocalTran t;
    GetProductLocalTran(t, At<IfcObjectPlacement_Hnd>(18), 1000.0);
    EXPECT_NE(Report().find("Error: Invalid Grid Placement (#18)!"), std::string::npos); // nothing resolves it
    ExpectVec(t.origin, {0, 0, 0});

    FixedGrid grid;
    services::ScopedService<services::ElementCommands> scoped(grid);
    GetProductLocalTran(t, At<IfcObjectPlacement_Hnd>(18), 1000.0);
    EXPECT_EQ(grid.seen, 18);
    ExpectVec(t.origin, {3, 4, 0});
    ExpectVec(t.TransformVector(kXAxis), {0, 1, 0});
}

TEST_F(PlacementIfcTest, ProductTransformsSplitIntoUprightPlacementAndTilt) {
    Load("placements.ifc");
    struct Case {
        const char* name;
        LocalTran t;
    };
    const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
    LocalTran tilted;
    GetProductLocalTran(tilted, At<IfcObjectPlacement_Hnd>(24), 1000.0);
    const Case cases[] = {
        {"upright", TranFromPlacement({5, 2, 1}, kZAxis, {c30, s30, 0})},
        {"nearly upright", TranFromPlacement({1, 1, 0}, Normalized(Vec3{0, 1e-4, 1}), kXAxis)},
        {"on its side", tilted},
        {"skew", TranFromPlacement({1, 2, 3}, Normalized(Vec3{1, 1, 1}), Normalized(Vec3{1, -1, 0}))},
    };
    for (const Case& c : cases) {
        LocalTran upright, residual;
        ASSERT_TRUE(NormalizeLocalTran(c.t, &upright)) << c.name;
        ASSERT_TRUE(SplitPlacementTransform(c.t, &residual)) << c.name;
        ExpectVec(upright.TransformVector(kZAxis), {0, 0, 1}, 1e-4);
        ExpectVec(upright.origin, c.t.origin);
        // N o R is T.
        for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 2, 0}, Vec3{0, 0, 3}})
            ExpectVec(upright.TransformPoint(residual.TransformPoint(p)), c.t.TransformPoint(p), 1e-4);
    }
    // The product lying on its side: z along -y and x along z, so N's reference direction is the horizontal
    // part of the z axis.
    LocalTran upright;
    NormalizeLocalTran(tilted, &upright);
    ExpectVec(upright.TransformVector(kXAxis), {0, -1, 0});
    ExpectVec(upright.origin, {5, 2, 1});
    EXPECT_FALSE(NormalizeLocalTran(tilted, nullptr));
    EXPECT_TRUE(NormalizeLocalTran(cases[0].t, nullptr));
    // An axis a few thousandths off the vertical is no upright one (over 18 m its lean moves the far end by
    // 6 cm): N stands exactly upright along the turn of its reference direction, R keeps the lean.
    const LocalTran leaning =
        TranFromPlacement({1, 2, 3}, Normalized(Vec3{0.003, -0.002, 1}), Normalized(Vec3{0.8, 0.6, 0}));
    EXPECT_FALSE(NormalizeLocalTran(leaning, nullptr));
    NormalizeLocalTran(leaning, &upright);
    ExpectVec(upright.TransformVector(kZAxis), {0, 0, 1}, 1e-12);
    ExpectVec(upright.TransformVector(kXAxis), {0.8, 0.6, 0}, 1e-5);
    LocalTran residual;
    SplitPlacementTransform(cases[0].t, &residual);
    ExpectVec(residual.origin, {0, 0, 0});
    ExpectVec(residual.TransformVector(kXAxis), {1, 0, 0});
}

TEST_F(PlacementIfcTest, TransformationOperators) {
    Load("placements.ifc");
    struct Case {
        int32_t id;
        bool read;
        Vec3 axis1, axis2, axis3, scale;
    };
    const Case cases[] = {
        // Axis3 missing: the given axes keep their rotation, the third completes them.
        {33, true, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 1, 1}},
        {41, true, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 1, 1}},
        {34, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, // scale 0 becomes 1
        {35, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, // scale 2000000 becomes 1
        {36, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 2, 2}}, // Scale2, Scale3 default to Scale
        {37, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 2, 1}}, // Scale3 below the bound
        {39, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, // a 2D operator is not read
        // Axes out of square and of any length: unit vectors, Axis1 squared to Axis3, the third z x Axis1.
        {44, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}},
        // A given Axis2 keeps its side: the operator mirrors.
        {47, true, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 1, 1}},
        // Axis1 along -x without Axis2: a turn by half a circle, not a mirror (the schema's default y would be one).
        {49, true, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        Vec3 origin{-1, -1, -1}, a1, a2, a3, scale;
        EXPECT_EQ(ReadCartesianTransformationOperator(At<IfcAnyHandle>(c.id), origin, a1, a2, a3, scale), c.read)
            << c.id;
        ExpectVec(a1, c.axis1);
        ExpectVec(a2, c.axis2);
        ExpectVec(a3, c.axis3);
        ExpectVec(scale, c.scale);
        ExpectVec(origin, c.read ? Vec3{10, 20, 30} : Vec3{-1, -1, -1});
        Vec3 scaleOnly;
        EXPECT_EQ(ReadTransformationOperatorScale(At<IfcAnyHandle>(c.id), scaleOnly), c.read);
        ExpectVec(scaleOnly, c.scale);
    }
}

TEST(ProductTransform, TransformMatricesAndXformText) {
    CXTranMat m;
    ASSERT_TRUE(ComposeTransformMatrix(LocalTran(), {0, 0, 0}, kXAxis, kYAxis, kZAxis, {2, 3, 4}, m));
    const double expected[3][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-12) << r << c;
    // The operator scales, turns by its axes and moves to its origin o: a point p lands at o + A S p.
    ASSERT_TRUE(ComposeTransformMatrix(LocalTran(), {1, 0, 0}, kYAxis, -kXAxis, kZAxis, {2, 2, 2}, m));
    Vec3 x, y, z, o;
    m.GetColumns(&x, &y, &z, &o);
    const Vec3 p{1, 1, 0};
    const Vec3 image = x * p.x + y * p.y + z * p.z + o;
    ExpectVec(image, Vec3{1, 0, 0} + Vec3{-2, 2, 0});
    EXPECT_FALSE(ComposeTransformMatrix(LocalTran(), {0, 0, 0}, kXAxis, kYAxis, kZAxis, {1e-4, 1e-4, 1e-5}, m));

    CXString text;
    AppendXformOfTran(text, LocalTran());
    EXPECT_STREQ(text.GetText(), "\n\nXFORM 1.000000000000000, 0.000000000000000, 0.000000000000000, "
                                 "0.000000000000000,\n 0.000000000000000, 1.000000000000000, 0.000000000000000, "
                                 "0.000000000000000,\n 0.000000000000000, 0.000000000000000, 1.000000000000000, "
                                 "0.000000000000000");
}

} // namespace
