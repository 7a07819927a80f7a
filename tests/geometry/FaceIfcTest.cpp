// Faces written as IFC curve-bounded planes: the plane's position, the closed outer and inner polylines, and
// the written file accepted by the independent checker.
#include "geometry/ifc/FaceIfc.h"
#include "geometry/ifc/SolidOpExport.h"
#include "geometry/ifc/CXIfcExporter.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/IfcValueFixture.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcPlane.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <memory>
#include <sys/wait.h>
#include <vector>

using namespace geo;

namespace {

// Checks that planar faces come out as IFC curve-bounded planes and that solid operations are
// collected into flat lists. The fixture gives each face test its own factory and exporter on the
// base fixture's model. A test builds a square with UnitSquareAt, writes it through
// WriteIfcCurveBoundedPlane, then reads the entities back: Coordinates returns the numbers of a
// boundary and OuterPointIds the instances behind them, so equal values and shared instances are
// checked apart. Both face tests end by writing the model to a STEP file and handing it to the
// checker. The solid operation test needs no model and stands outside the fixture.
class FaceIfcTest : public binding_test::IfcModelTest {
protected:
    void SetUp() override {
        IfcModelTest::SetUp();
        // The model that the base fixture left current has to be read before the factory is made
        // and put back after it, or the exporter below would start with no current model.
        SdaiModel model = EdmCurrentModel;
        factory_ = std::make_unique<IfcFactory>(); // a new session leaves no model current
        EdmCurrentModel = model;
        exporter_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The exporter was given the factory as a raw pointer, so it goes first; both are gone
        // before the base fixture takes its own state down.
        exporter_.reset();
        factory_.reset();
        IfcModelTest::TearDown();
    }

    // The boundary's points; each has two coordinates, those of the plane's own system.
    static std::vector<Vec3> Coordinates(const IfcCurve_Hnd& curve) {
        std::vector<Vec3> points;
        IfcCompositeCurve_Hnd composite = AsIfcCompositeCurve(curve);
        IfcTypedAggregate<IfcCompositeCurveSegment_Hnd> segments = composite.GetSegments();
        EXPECT_EQ(segments.GetMemberCount(), 1);
        IfcCompositeCurveSegment_Hnd segment = *IfcTypedIterator<IfcCompositeCurveSegment_Hnd>(segments);
        EXPECT_STREQ(segment.GetTransition().ToText(), "CONTINUOUS");
        IfcPolyline_Hnd polyline = AsIfcPolyline(segment.GetParentCurve());
        IfcTypedAggregate<IfcCartesianPoint_Hnd> list = polyline.GetPoints();
        IfcTypedIterator<IfcCartesianPoint_Hnd> it(list);
        for (int32_t k = 0; k < list.GetMemberCount(); ++k, it.Next()) {
            IfcTypedAggregate<IfcLengthMeasure> c = (*it).GetCoordinates();
            // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros return
            // without a value, which a function returning a vector cannot do. A point with fewer
            // than two coordinates is left out of the result, so the caller's size check fails as
            // well.
            EXPECT_EQ(c.GetMemberCount(), 2) << k;
            if (c.GetMemberCount() >= 2)
                points.push_back({c[0].GetReal(), c[1].GetReal(), 0.0});
        }
        return points;
    }

    // The instances of the outer boundary's points, in order.
    static std::vector<SdaiInstance> OuterPointIds(const IfcCurveBoundedPlane_Hnd& plane) {
        IfcCompositeCurve_Hnd composite = AsIfcCompositeCurve(plane.GetOuterBoundary());
        IfcCompositeCurveSegment_Hnd segment =
            *IfcTypedIterator<IfcCompositeCurveSegment_Hnd>(composite.GetSegments());
        IfcTypedAggregate<IfcCartesianPoint_Hnd> list = AsIfcPolyline(segment.GetParentCurve()).GetPoints();
        // Repeats are kept: a closed square gives five entries, and the last equals the first only
        // if the closing point is the same instance, not merely a point with equal coordinates.
        std::vector<SdaiInstance> ids;
        IfcTypedIterator<IfcCartesianPoint_Hnd> it(list);
        for (int32_t k = 0; k < list.GetMemberCount(); ++k, it.Next())
            ids.push_back((*it).GetInstanceId());
        return ids;
    }

    // Members are destroyed in reverse order of declaration, so keep the factory ahead of the
    // exporter that points to it.
    std::unique_ptr<IfcFactory> factory_;
    std::unique_ptr<CXIfcExporter> exporter_;
};

// Builds the square with its lower left corner at the origin, running counter-clockwise seen from
// above, with the holes' points numbered on after the outer ones. A single triangular hole gives
// the list 0 1 2 3 kLoopHole 4 5 6 kLoopFace. Use repeatFirst only without holes, since the
// rebuild at the end adds the outer loop alone.
CXFace3D UnitSquareAt(double z, std::initializer_list<std::vector<Vec3>> holes = {}, bool repeatFirst = false) {
    PointList points;
    IndexList list;
    std::vector<Vec3> outer{{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    if (repeatFirst)
        outer.push_back(outer.front());
    for (const Vec3& p : outer) {
        // The count before the push is the index the point is about to get, so the index has to be
        // pushed first.
        list.Push(points.GetCount());
        points.Push(p);
    }
    for (const auto& hole : holes) {
        // The mark goes in front of each hole and not behind it, so a square without holes has
        // just the end mark after its four indices.
        list.Push(kLoopHole);
        for (const Vec3& p : hole) {
            list.Push(points.GetCount());
            points.Push(p);
        }
    }
    list.Push(kLoopFace);
    CXFace3D face;
    face.SetFromPoints3D(points, list);
    // Keep a repeated closing point as it was given.
    if (repeatFirst) {
        // Only the point and index lists are emptied; the plane found by SetFromPoints3D stays.
        // The corners can go back in with their x and y unchanged because the plane's own axes
        // agree with the world's for this square.
        face.indexList.Clear();
        face.points.Clear();
        for (const Vec3& p : outer)
            face.AddPoint(p);
    }
    return face;
}

TEST_F(FaceIfcTest, AUnitSquareBecomesAPlaneWithAClosedOuterPolyline) {
    CXFace3D face = UnitSquareAt(2);
    IfcCurveBoundedPlane_Hnd plane;
    ASSERT_TRUE(WriteIfcCurveBoundedPlane(face, *exporter_, LocalTran(), 1000.0, plane));
    ASSERT_TRUE(plane.IsValid());
    IfcAxis2Placement3D_Hnd position = AsIfcPlane(plane.GetBasisSurface()).GetPosition();
    IfcTypedAggregate<IfcLengthMeasure> location = position.GetLocation().GetCoordinates();
    EXPECT_NEAR(location[0].GetReal(), 0, 1e-9);
    // The factor of 1000 applies to the position too: height 2 becomes 2000. The height is held by
    // the plane alone, as the boundary points have two coordinates.
    EXPECT_NEAR(location[2].GetReal(), 2000, 1e-9);
    IfcTypedAggregate<IfcReal> axis = position.GetAxis().GetDirectionRatios();
    EXPECT_NEAR(axis[2].GetReal(), 1, 1e-12);
    std::vector<Vec3> outer = Coordinates(plane.GetOuterBoundary());
    // Four corners give five points, because the writer closes the loop by naming the first corner
    // again at the end.
    const std::vector<Vec3> expected{{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}, {0, 0, 0}};
    ASSERT_EQ(outer.size(), expected.size());
    for (size_t k = 0; k < outer.size(); ++k) {
        EXPECT_NEAR(outer[k].x, expected[k].x, 1e-9) << k;
        EXPECT_NEAR(outer[k].y, expected[k].y, 1e-9) << k;
    }
    EXPECT_EQ(plane.GetInnerBoundaries().GetMemberCount(), 0);

    // Two holes give two closed inner boundaries; an outer loop that repeats its first point gets no
    // extra closing point; a face without plane writes nothing.
    CXFace3D holed = UnitSquareAt(0, {{{0.1, 0.1, 0}, {0.1, 0.3, 0}, {0.3, 0.3, 0}}, {{0.6, 0.6, 0}, {0.6, 0.8, 0}, {0.8, 0.8, 0}}});
    IfcCurveBoundedPlane_Hnd withHoles;
    ASSERT_TRUE(WriteIfcCurveBoundedPlane(holed, *exporter_, LocalTran(), 1.0, withHoles));
    IfcTypedAggregate<IfcCurve_Hnd> inner = withHoles.GetInnerBoundaries();
    ASSERT_EQ(inner.GetMemberCount(), 2);
    IfcTypedIterator<IfcCurve_Hnd> it(inner);
    // Each hole is a triangle of three points, so a closed boundary has four. Both are given
    // clockwise, against the direction of the outer loop.
    for (int32_t k = 0; k < inner.GetMemberCount(); ++k, it.Next())
        EXPECT_EQ(Coordinates(*it).size(), 4u);
    IfcCurveBoundedPlane_Hnd repeated;
    CXFace3D closedLoop = UnitSquareAt(0, {}, true);
    ASSERT_TRUE(WriteIfcCurveBoundedPlane(closedLoop, *exporter_, LocalTran(), 1.0, repeated));
    // The loop already has five points, the last equal to the first; a sixth here would mean it
    // had been closed twice.
    EXPECT_EQ(Coordinates(repeated.GetOuterBoundary()).size(), 5u);
    IfcCurveBoundedPlane_Hnd none;
    // A default face has no plane to place, so the call returns false and leaves the handle as it
    // was, invalid.
    EXPECT_FALSE(WriteIfcCurveBoundedPlane(CXFace3D(), *exporter_, LocalTran(), 1.0, none));
    EXPECT_FALSE(none.IsValid());

    std::filesystem::path file = folder_ / "planes.ifc";
    SdaiInteger written = 0, errors = 0;
    // Zero is the success code of the write; without the ASSERT the checker would be run on a file
    // that may not exist.
    ASSERT_EQ(EdmWriteStepFile("Rep", nullptr, "M", file.c_str(), nullptr, nullptr, 0, 0, &written, &errors, nullptr), 0);
    EXPECT_TRUE(test_support::PassesIfcChecker(file));
}

// A face's closing point is its first point again, and faces that meet at a corner or lie in one plane system
// name one point and one placement: the run writes each value once.
TEST_F(FaceIfcTest, FacesNameTheRunsPointsAndPlacementsByValue) {
    IfcCurveBoundedPlane_Hnd first, second, other;
    // All three squares go through one exporter in one model, which is what lets the later ones
    // find the points and placements of the first. SetUp makes both anew for each test, so nothing
    // is shared across tests.
    ASSERT_TRUE(WriteIfcCurveBoundedPlane(UnitSquareAt(1), *exporter_, LocalTran(), 1000.0, first));
    ASSERT_TRUE(WriteIfcCurveBoundedPlane(UnitSquareAt(1), *exporter_, LocalTran(), 1000.0, second));
    ASSERT_TRUE(WriteIfcCurveBoundedPlane(UnitSquareAt(3), *exporter_, LocalTran(), 1000.0, other));
    const std::vector<SdaiInstance> ids = OuterPointIds(first);
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids.front(), ids.back());
    // Five entries but four distinct instances: the closing point is the only repeat.
    EXPECT_EQ(std::set<SdaiInstance>(ids.begin(), ids.end()).size(), 4u);
    // The loops are in their planes' own coordinates: the three squares name the same four points.
    EXPECT_EQ(OuterPointIds(second), ids);
    EXPECT_EQ(OuterPointIds(other), ids);
    const auto position = [](const IfcCurveBoundedPlane_Hnd& plane) {
        return AsIfcPlane(plane.GetBasisSurface()).GetPosition().GetInstanceId();
    };
    // The first two planes lie at height 1000 and share a placement; the third lies at 3000 and
    // needs its own, although its boundary points are shared.
    EXPECT_EQ(position(first), position(second));
    EXPECT_NE(position(first), position(other));
    // Planes equal in their position are one plane.
    EXPECT_EQ(AsIfcPlane(first.GetBasisSurface()).GetInstanceId(), AsIfcPlane(second.GetBasisSurface()).GetInstanceId());
    EXPECT_NE(AsIfcPlane(first.GetBasisSurface()).GetInstanceId(), AsIfcPlane(other.GetBasisSurface()).GetInstanceId());

    std::filesystem::path file = folder_ / "shared-planes.ifc";
    SdaiInteger written = 0, errors = 0;
    ASSERT_EQ(EdmWriteStepFile("Rep", nullptr, "M", file.c_str(), nullptr, nullptr, 0, 0, &written, &errors, nullptr), 0);
    EXPECT_TRUE(test_support::PassesIfcChecker(file));
}

// Operators of all targets lie in one list, and operatorStarts holds where each target's run
// begins. Target 1 with operators 2 and 3, then target 5 with operator 4, gives operators 2 3 4
// and starts 0 and 2; a run ends where the next begins or at the end of the list.
TEST(SolidOpExport, OperationsAreCollectedTargetAfterTarget) {
    CXSolidOpExport collector;
    CXPagedArray<hostkit::HostGuid> none, two, one;
    // A target without operators adds no entry, so no run in the list is empty. The same target
    // can still be added later with operators, as happens below.
    collector.AddOperation(hostkit::HostGuid{1, 0, 0, {}}, none);
    EXPECT_EQ(collector.targets.GetCount(), 0);
    two.Push(hostkit::HostGuid{2, 0, 0, {}});
    two.Push(hostkit::HostGuid{3, 0, 0, {}});
    one.Push(hostkit::HostGuid{4, 0, 0, {}});
    collector.AddOperation(hostkit::HostGuid{1, 0, 0, {}}, two);
    collector.AddOperation(hostkit::HostGuid{5, 0, 0, {}}, one);
    ASSERT_EQ(collector.targets.GetCount(), 2);
    EXPECT_EQ(collector.operators.GetCount(), 3);
    EXPECT_EQ(collector.operatorStarts.At(0), 0);
    EXPECT_EQ(collector.operatorStarts.At(1), 2);
    // The handle lists grow in step with the targets and operators, one slot for each, and an
    // operator's slot stays invalid until a handle is put in it.
    EXPECT_EQ(collector.targetHandles.GetCount(), 2);
    EXPECT_EQ(collector.operatorHandles.GetCount(), 3);
    EXPECT_FALSE(collector.operatorHandles.At(2).IsValid());
}

} // namespace
