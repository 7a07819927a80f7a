// Type tests and downcasts: the instance decides, the handle's class and stored entity do not.
#include "binding/generated/IfcHandles.h"
#include "edm/IfcValueFixture.h"

namespace {

using binding_test::IfcModelTest;

TEST_F(IfcModelTest, TestsFollowTheInstancesSupertypeChain) {
    IfcAnyHandle wall(New("IfcWallStandardCase"));
    EXPECT_TRUE(wall.IsIfcWallStandardCase());
    EXPECT_TRUE(wall.IsIfcWall());
    EXPECT_TRUE(wall.IsIfcBuildingElement());
    EXPECT_TRUE(wall.IsIfcElement());
    EXPECT_TRUE(wall.IsIfcProduct());
    EXPECT_TRUE(wall.IsIfcObject());
    EXPECT_TRUE(wall.IsIfcRoot());
    EXPECT_FALSE(wall.IsIfcSlab());
    // Entities without a class are tested by their dictionary lookup alone.
    EXPECT_TRUE(IfcAnyHandle(New("IfcElementAssembly")).IsIfcElementAssembly());
    EXPECT_FALSE(wall.IsIfcElementAssembly());
    EXPECT_TRUE(IfcAnyHandle(New("Ifc2DCompositeCurve")).IsIfcD2CompositeCurve());
}

TEST_F(IfcModelTest, DowncastsKeepTheSourcesIdsOrGiveAnEmptyHandle) {
    SdaiInstance instance = New("IfcWallStandardCase");
    IfcAnyHandle source(instance);
    IfcWall_Hnd wall = source.AsIfcWall();
    EXPECT_EQ(wall.GetInstanceId(), instance);
    EXPECT_TRUE(wall == source);
    EXPECT_EQ(wall.Imp()->GetEntityId(), EdmGetEntityDefinition("IfcWallStandardCase"));
    EXPECT_EQ(wall.GetEntityDefinition(), EdmGetEntityDefinition("IfcWall"));
    IfcProduct_Hnd product = source.AsIfcProduct(); // abstract, still a handle on the wall
    EXPECT_EQ(product.GetInstanceId(), instance);

    IfcSlab_Hnd slab = source.AsIfcSlab();
    EXPECT_FALSE(slab.IsValid());
    EXPECT_TRUE(slab == IfcSlab_Hnd());
    wall.Detach();
    EXPECT_EQ(source.GetInstanceId(), instance);

    IfcAnyHandle project(New("IfcProject"));
    EXPECT_EQ(project.AsIfcProject().GetInstanceId(), project.GetInstanceId());
    EXPECT_TRUE(project.Imp()->IsIfcProject());
}

TEST_F(IfcModelTest, EmptyHandlesAnswerWithoutAskingTheToolkit) {
    IfcWall_Hnd empty;
    auto calls = CallsDuring([&] {
        EXPECT_FALSE(empty.IsIfcWall());
        EXPECT_FALSE(empty.AsIfcRoot().IsValid());
    });
    EXPECT_EQ(Count(calls, "sdaiIsKindOf"), 0);
    // A typed handle on an instance of another kind answers for the instance.
    IfcWall_Hnd onSlab(New("IfcSlab"));
    EXPECT_TRUE(onSlab.IsIfcSlab());
    EXPECT_FALSE(onSlab.IsIfcWall());
}

} // namespace
