// Brep outlines and site geometry written to IFC and read back, and the openings that slab holes become.
#include "GeometryIfcSupport.h"
#include "GeometryTestSupport.h"

#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcActorRole.h"
#include "binding/generated/entities/IfcAddress.h"
#include "binding/generated/entities/IfcFaceBasedSurfaceModel.h"
#include "binding/generated/entities/IfcGeometricSet.h"
#include "binding/generated/entities/IfcOrganization.h"
#include "binding/generated/entities/IfcPerson.h"
#include "binding/generated/entities/IfcSlab.h"
#include "foundation/Guid.h"
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace geo;
using namespace geoifc_test;

namespace {

class BrepOutlineIfcTest : public ExportModelTest {
protected:
    // The least owner history the checker accepts.
    IfcOwnerHistory_Hnd OwnerHistory() {
        IfcPerson_Hnd person = CreateIfcPerson(*factory_, IfcIdentifier(), IfcLabel("Tester"), IfcLabel(),
                                               IfcTypedAggregate<IfcLabel>(), IfcTypedAggregate<IfcLabel>(),
                                               IfcTypedAggregate<IfcLabel>(), IfcTypedAggregate<IfcActorRole_Hnd>(),
                                               IfcTypedAggregate<IfcAddress_Hnd>());
        IfcOrganization_Hnd organization =
            CreateIfcOrganization(*factory_, IfcIdentifier(), IfcLabel("Office"), IfcText(),
                                  IfcTypedAggregate<IfcActorRole_Hnd>(), IfcTypedAggregate<IfcAddress_Hnd>());
        IfcPersonAndOrganization_Hnd user =
            CreateIfcPersonAndOrganization(*factory_, person, organization, IfcTypedAggregate<IfcActorRole_Hnd>());
        IfcApplication_Hnd application =
            CreateIfcApplication(*factory_, organization, IfcLabel("1"), IfcLabel("Test"), IfcIdentifier("T"));
        IfcChangeActionEnum action;
        action.SetFromText("NOCHANGE");
        return CreateIfcOwnerHistory(*factory_, user, application, IfcStateEnum(), action, IfcTimeStamp(),
                                     IfcPersonAndOrganization_Hnd(), IfcApplication_Hnd(), IfcTimeStamp(1));
    }
    IfcSlab_Hnd WriteHoledSlab(double depth, const LocalTran& object = LocalTran());
};

// A slab of 4 x 3 x 0.3 with a 1 x 1 hole through it.
CXBrep HoledSlab() {
    CXBrep b;
    const Vec3 v[16] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0, 3}, {4, 0, 3}, {4, 3, 3}, {0, 3, 3},
                        {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 3}, {2, 1, 3}, {2, 2, 3}, {1, 2, 3}};
    for (const Vec3& p : v)
        b.vertices.Push(p);
    auto face = [&b](std::initializer_list<int32_t> loop) {
        b.faceStarts.Push(b.loops.GetCount());
        for (int32_t i : loop)
            b.loops.Push(i);
        b.loops.Push(kLoopFace);
    };
    face({3, 2, 1, 0, kLoopHole, 8, 9, 10, 11});
    face({4, 5, 6, 7, kLoopHole, 12, 15, 14, 13});
    face({0, 1, 5, 4});
    face({1, 2, 6, 5});
    face({2, 3, 7, 6});
    face({3, 0, 4, 7});
    face({8, 12, 13, 9});
    face({9, 13, 14, 10});
    face({10, 14, 15, 11});
    face({11, 15, 12, 8});
    b.loops.Push(kLoopBody);
    b.bodyEnds.Push(b.loops.GetCount());
    b.closed = b.valid = true;
    return b;
}

} // namespace

TEST_F(BrepOutlineIfcTest, TopOutlineWithAHoleIsACurveBoundedPlane) {
    CXBrep slab = HoledSlab();
    IfcShapeRepresentation_Hnd representation;
    ASSERT_TRUE(slab.WriteIfcBoundary(*exporter_, representation));
    EXPECT_STREQ(representation.GetRepresentationIdentifier().GetText(), "Boundary");
    IfcCurve_Hnd outer;
    IfcTypedAggregate<IfcCurve_Hnd> inner;
    EXPECT_FALSE(WriteFaceBoundaryCurves(*exporter_, slab.vertices, slab.loops, slab.faceStarts,
                                         slab.faceStarts.GetCount(), outer, inner));
    SdaiModel model = WriteCheckAndReadBack("boundary.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> planes = Extent(model, "IfcCurveBoundedPlane");
    ASSERT_EQ(planes.size(), 1u);
    std::vector<SdaiInstance> holes = InstanceList(planes[0], "InnerBoundaries");
    ASSERT_EQ(holes.size(), 1u);
    auto polylinePoints = [](SdaiInstance composite) {
        SdaiInstance segment = InstanceList(composite, "Segments")[0];
        return InstanceList(InstanceAttr(segment, "ParentCurve"), "Points");
    };
    std::vector<SdaiInstance> outerPoints = polylinePoints(InstanceAttr(planes[0], "OuterBoundary"));
    ASSERT_EQ(outerPoints.size(), 5u);
    EXPECT_EQ(outerPoints.front(), outerPoints.back());
    EXPECT_EQ(RealList(outerPoints[1], "Coordinates").size(), 2u);
    EXPECT_EQ(polylinePoints(holes[0]).size(), 5u);
}

TEST_F(BrepOutlineIfcTest, TerrainFacesAndSurveyPoints) {
    // Four upward triangles over a square with its centre raised, and two downward ones below.
    CXBrep terrain;
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{2, 2, 0}, Vec3{0, 2, 0}, Vec3{1, 1, 1}})
        terrain.vertices.Push(p);
    auto face = [&terrain](std::initializer_list<int32_t> loop) {
        terrain.faceStarts.Push(terrain.loops.GetCount());
        for (int32_t i : loop)
            terrain.loops.Push(i);
        terrain.loops.Push(kLoopFace);
    };
    face({0, 1, 4});
    face({1, 2, 4});
    face({2, 3, 4});
    face({3, 0, 4});
    face({0, 2, 1});
    face({0, 3, 2});
    terrain.loops.Push(kLoopBody);
    terrain.bodyEnds.Push(terrain.loops.GetCount());
    IfcTypedAggregate<IfcConnectedFaceSet_Hnd> sets;
    ASSERT_TRUE(terrain.WriteIfcFaceSet(*exporter_, &sets, true));
    EXPECT_EQ(sets.GetMemberCount(), 4);
    IfcTypedAggregate<IfcGeometricSetSelect> elements;
    ASSERT_TRUE(terrain.WriteIfcPoints(*exporter_, &elements, 0, true));
    EXPECT_EQ(elements.GetMemberCount(), 5);
    EXPECT_FALSE(terrain.WriteIfcPoints(*exporter_, nullptr, 0, true));
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
    items.AddHandle(CreateIfcFaceBasedSurfaceModel(*factory_, sets));
    items.AddHandle(CreateIfcGeometricSet(*factory_, elements));
    exporter_->CreateRepresentation(exportctx::kContextDesign, exportctx::kIdentifierPlan, exportctx::kRepSurfaceModel,
                                    exportctx::kContextSelectorUnused, items, "Body");
    SdaiModel model = WriteCheckAndReadBack("terrain.ifc");
    ASSERT_NE(model, 0u);
    std::set<SdaiInstance> distinct;
    for (SdaiInstance loop : Extent(model, "IfcPolyLoop"))
        for (SdaiInstance point : InstanceList(loop, "Polygon"))
            distinct.insert(point);
    EXPECT_EQ(distinct.size(), 5u); // the triangles share their points

    // A body that only faces down has no survey points.
    CXBrep down;
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}})
        down.vertices.Push(p);
    for (int32_t v : {0, 2, 1, kLoopFace, kLoopBody})
        down.loops.Push(v);
    down.faceStarts.Push(0);
    down.bodyEnds.Push(down.loops.GetCount());
    IfcTypedAggregate<IfcGeometricSetSelect> none;
    EXPECT_FALSE(down.WriteIfcPoints(*exporter_, &none, 0, true));
    EXPECT_EQ(none.GetMemberCount(), 0);
}

TEST_F(BrepOutlineIfcTest, TerrainFacesNameEachPointOnceInALoop) {
    // A square raised at its centre, its fifth corner at the place of the first (within what a written length
    // keeps): a triangle with its corner given twice in a row, one closing on its first corner, one of a corner
    // and its twin, and two triangles joined at the centre in one loop.
    CXBrep terrain;
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{2, 2, 0}, Vec3{0, 2, 0}, Vec3{1, 1, 1}, Vec3{0, 0, 1e-13}})
        terrain.vertices.Push(p);
    auto face = [&terrain](std::initializer_list<int32_t> loop) {
        terrain.faceStarts.Push(terrain.loops.GetCount());
        for (int32_t i : loop)
            terrain.loops.Push(i);
        terrain.loops.Push(kLoopFace);
    };
    face({0, 1, 1, 4});
    face({1, 2, 4, 1});
    face({3, 0, 5, 4});
    face({2, 3, 4, 0, 1, 4});
    terrain.loops.Push(kLoopBody);
    terrain.bodyEnds.Push(terrain.loops.GetCount());
    IfcTypedAggregate<IfcConnectedFaceSet_Hnd> sets;
    ASSERT_TRUE(terrain.WriteIfcFaceSet(*exporter_, &sets, true));
    EXPECT_EQ(sets.GetMemberCount(), 5);
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
    items.AddHandle(CreateIfcFaceBasedSurfaceModel(*factory_, sets));
    exporter_->CreateRepresentation(exportctx::kContextDesign, exportctx::kIdentifierPlan, exportctx::kRepSurfaceModel,
                                    exportctx::kContextSelectorUnused, items, "Body");
    SdaiModel model = WriteCheckAndReadBack("terrain-twins.ifc");
    ASSERT_NE(model, 0u);
    for (SdaiInstance loop : Extent(model, "IfcPolyLoop")) {
        const std::vector<SdaiInstance> points = InstanceList(loop, "Polygon");
        EXPECT_EQ(std::set<SdaiInstance>(points.begin(), points.end()).size(), points.size());
        EXPECT_EQ(points.size(), 3u);
    }
}

// A 4 x 3 slab of the given thickness, placed by object, with two 1 x 1 holes: one cut vertically, one whose cut
// vector lies in the slab's plane (no opening). Answers the slab element the openings are written into.
IfcSlab_Hnd BrepOutlineIfcTest::WriteHoledSlab(double depth, const LocalTran& object) {
    CXExtruded slab;
    slab.outer = CurveEvaluator(kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{4, 3, 0}, Vec3{0, 3, 0}, Vec3{0, 0, 0}})
        slab.outer.AddPoint(p);
    slab.outer.ProfileKind = kProfileRectangle;
    CurveEvaluator hole(kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3{1, 1, 0}, Vec3{2, 1, 0}, Vec3{2, 2, 0}, Vec3{1, 2, 0}, Vec3{1, 1, 0}})
        hole.AddPoint(p);
    slab.holes.AddContour(hole);
    slab.holes.AddContour(hole);
    slab.holeVectors.AddVector(Vec3{0, 0, 1});
    slab.holeVectors.AddVector(Vec3{1, 0, 0}); // in the profile plane: no opening
    slab.depth = depth;
    slab.objectTran = object;
    slab.SetSlabMode(true);
    exporter_->SetOwnerHistory(OwnerHistory());
    IfcShapeRepresentation_Hnd body;
    LocalTran written;
    Vec3 offset;
    EXPECT_TRUE(slab.WriteBodyRep(*exporter_, true, body, written, offset));
    IfcTypedAggregate<IfcRepresentation_Hnd> reps;
    reps.AddHandle(body);
    IfcLocalPlacement_Hnd placement =
        exporter_->CreateLocalPlacement(IfcAnyHandle(), IfcAxis2Placement(exporter_->GetWorldAxis2Placement3D()));
    IfcSlab_Hnd element = CreateIfcSlab(*factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                        exporter_->GetOwnerHistory(), IfcLabel("Slab"), IfcText(), IfcLabel(), placement,
                                        exporter_->CreateProductDefinitionShape(reps), IfcIdentifier(),
                                        IfcSlabTypeEnum(IfcSlabTypeEnum::FLOOR));
    EXPECT_TRUE(slab.WriteIfcHoleOpenings(*exporter_, element));
    return element;
}

namespace {

std::string TextAttr(SdaiInstance instance, const char* name) {
    char* text = nullptr;
    if (!sdaiGetAttrBN(instance, name, sdaiSTRING, &text) || !text)
        return std::string();
    std::string out(text);
    EdmFree(text); // texts read through the toolkit belong to the caller
    return out;
}

} // namespace

TEST_F(BrepOutlineIfcTest, SlabHolesBecomeOpeningsOfTheSlab) {
    // The slab placed away from the storey's origin: its openings stand in its own coordinates.
    IfcSlab_Hnd element = WriteHoledSlab(0.3, TranFromPlacement(Vec3{5, 2, 3}, kZAxis, kXAxis));
    CXExtruded plain;
    EXPECT_FALSE(plain.WriteIfcHoleOpenings(*exporter_, element));
    SdaiModel model = WriteCheckAndReadBack("openings.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> openings = Extent(model, "IfcOpeningElement");
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(Extent(model, "IfcRelVoidsElement").size(), 1u);
    EXPECT_EQ(Extent(model, "IfcArbitraryProfileDefWithVoids").size(), 0u);
    // The opening's shape: its body and its bounding box, the box in the sketch context like every other box.
    std::vector<SdaiInstance> reps = InstanceList(InstanceAttr(openings[0], "Representation"), "Representations");
    ASSERT_EQ(reps.size(), 2u);
    EXPECT_EQ(TextAttr(reps[0], "RepresentationIdentifier"), "Body");
    EXPECT_EQ(TextAttr(reps[1], "RepresentationType"), "BoundingBox");
    EXPECT_EQ(TextAttr(reps[1], "RepresentationIdentifier"), "IAI");
    EXPECT_EQ(TextAttr(InstanceAttr(reps[1], "ContextOfItems"), "ContextType"), "Sketch");
    std::vector<SdaiInstance> boxes = Extent(model, "IfcBoundingBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(RealAttr(boxes[0], "XDim"), 1.0 * CXAnyHandle::lengthFactor, 1e-9);
    EXPECT_NEAR(RealAttr(boxes[0], "ZDim"), 0.3 * CXAnyHandle::lengthFactor, 1e-9);
    // The box and the opening's solid start at the same place.
    const Vec3 corner = PointOf(InstanceAttr(boxes[0], "Corner")) * (1 / CXAnyHandle::lengthFactor);
    SdaiInstance solid = InstanceList(reps[0], "Items")[0];
    const Vec3 start = PointOf(InstanceAttr(InstanceAttr(solid, "Position"), "Location"));
    EXPECT_NEAR(corner.x, 1, 1e-9);
    EXPECT_NEAR(corner.y, 1, 1e-9);
    EXPECT_NEAR(corner.z, start.z, 1e-9);
}

TEST_F(BrepOutlineIfcTest, AFlatSlabsOpeningsCarryNoEmptyBox) {
    // A zero thickness is corrected for the solid; the hole's box would have no height and is left out.
    WriteHoledSlab(0.0);
    SdaiModel model = WriteCheckAndReadBack("flat-openings.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> openings = Extent(model, "IfcOpeningElement");
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(InstanceList(InstanceAttr(openings[0], "Representation"), "Representations").size(), 1u);
    EXPECT_TRUE(Extent(model, "IfcBoundingBox").empty());
}

TEST_F(BrepOutlineIfcTest, AVerticalHoleThroughASlopedRoofIsCutThroughItsWholeThickness) {
    // A roof 0.3 thick sloped by 30 degrees: the vertical cut runs 0.3 / cos 30 through it, upright.
    const double slope = kPi / 6;
    WriteHoledSlab(0.3, TranFromPlacement(Vec3{0, 0, 0}, Vec3{0, -std::sin(slope), std::cos(slope)}, kXAxis));
    SdaiModel model = WriteCheckAndReadBack("sloped-openings.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> openings = Extent(model, "IfcOpeningElement");
    ASSERT_EQ(openings.size(), 1u);
    std::vector<SdaiInstance> reps = InstanceList(InstanceAttr(openings[0], "Representation"), "Representations");
    ASSERT_FALSE(reps.empty());
    SdaiInstance solid = InstanceList(reps[0], "Items")[0];
    EXPECT_NEAR(RealAttr(solid, "Depth"), 0.3 / std::cos(slope) * CXAnyHandle::lengthFactor, 1e-9);
    // In the roof's own axes the cut leans by the slope; back in the storey it is upright.
    const Vec3 direction = Normalized(DirectionOf(InstanceAttr(solid, "ExtrudedDirection")));
    LocalTran roof = TranFromPlacement(Vec3{0, 0, 0}, Vec3{0, -std::sin(slope), std::cos(slope)}, kXAxis);
    const Vec3 upright = roof.TransformVector(direction);
    EXPECT_NEAR(upright.x, 0, 1e-9);
    EXPECT_NEAR(upright.y, 0, 1e-9);
    EXPECT_NEAR(upright.z, 1, 1e-9);
}
