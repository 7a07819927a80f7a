// Type tests and downcasts: the instance decides, the handle's class and stored entity do not.
#include "binding/generated/IfcHandles.h"
#include "binding/IfcValueFixture.h"

namespace {

using binding_test::IfcModelTest;

TEST_F(IfcModelTest, TestsFollowTheInstancesSupertypeChain) {
    IfcAnyHandle wall(New("IfcWallStandardCase"));
    EXPECT_TRUE(IsIfcWallStandardCase(wall));
    EXPECT_TRUE(IsIfcWall(wall));
    EXPECT_TRUE(IsIfcBuildingElement(wall));
    EXPECT_TRUE(IsIfcElement(wall));
    EXPECT_TRUE(IsIfcProduct(wall));
    EXPECT_TRUE(IsIfcObject(wall));
    EXPECT_TRUE(IsIfcRoot(wall));
    EXPECT_FALSE(IsIfcSlab(wall));
    // Entities without a class are tested by their dictionary lookup alone.
    EXPECT_TRUE(IsIfcElementAssembly(IfcAnyHandle(New("IfcElementAssembly"))));
    EXPECT_FALSE(IsIfcElementAssembly(wall));
    EXPECT_TRUE(IsIfcD2CompositeCurve(IfcAnyHandle(New("Ifc2DCompositeCurve"))));
}

TEST_F(IfcModelTest, DowncastsKeepTheSourcesIdsOrGiveAnEmptyHandle) {
    SdaiInstance instance = New("IfcWallStandardCase");
    IfcAnyHandle source(instance);
    IfcWall_Hnd wall = AsIfcWall(source);
    EXPECT_EQ(wall.GetInstanceId(), instance);
    EXPECT_TRUE(wall == source);
    EXPECT_EQ(wall.Imp()->GetEntityId(), EdmGetEntityDefinition("IfcWallStandardCase"));
    EXPECT_EQ(wall.GetEntityDefinition(), EdmGetEntityDefinition("IfcWall"));
    IfcProduct_Hnd product = AsIfcProduct(source); // abstract, still a handle on the wall
    EXPECT_EQ(product.GetInstanceId(), instance);

    IfcSlab_Hnd slab = AsIfcSlab(source);
    EXPECT_FALSE(slab.IsValid());
    EXPECT_TRUE(slab == IfcSlab_Hnd());
    wall.Detach();
    EXPECT_EQ(source.GetInstanceId(), instance);

    IfcAnyHandle project(New("IfcProject"));
    EXPECT_EQ(AsIfcProject(project).GetInstanceId(), project.GetInstanceId());
    EXPECT_TRUE(IsIfcProject(*project.Imp()));
}

TEST_F(IfcModelTest, EmptyHandlesAnswerWithoutAskingTheToolkit) {
    IfcWall_Hnd empty;
    auto calls = CallsDuring([&] {
        EXPECT_FALSE(IsIfcWall(empty));
        EXPECT_FALSE(AsIfcRoot(empty).IsValid());
    });
    EXPECT_EQ(Count(calls, "sdaiIsKindOf"), 0);
    // A typed handle on an instance of another kind answers for the instance.
    IfcWall_Hnd onSlab(New("IfcSlab"));
    EXPECT_TRUE(IsIfcSlab(onSlab));
    EXPECT_FALSE(IsIfcWall(onSlab));
}

} // namespace
