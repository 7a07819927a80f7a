// Handles and their implementations: construction, copies, assignment, comparison, validity, the instance's
// STEP number and entity name, detaching and deleting.
#include "binding/IfcSimpleValues.h"
#include "binding/IfcValueFixture.h"
#include "binding/generated/entities/IfcD2CompositeCurve.h"
#include "binding/generated/entities/IfcGridAxis.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcSlab.h"
#include "binding/generated/entities/IfcWall.h"
#include "binding/generated/entities/IfcWallStandardCase.h"
#include "foundation/CXString.h"

#include <memory>

namespace {

using binding_test::IfcModelTest;

// A handle built by default or from the null marker names no instance but still knows its entity.
// Equality uses that: two empty wall handles are equal, an empty wall and an empty slab are not.
// IsSameInstance has no instance to compare and therefore answers unknown instead of true or
// false.
TEST_F(IfcModelTest, DefaultHandlesAreEmptyAndHoldTheirOwnEntity) {
    IfcWall_Hnd wall, marker(gIfcNullMarker);
    IfcSlab_Hnd slab;
    EXPECT_FALSE(wall.IsValid());
    EXPECT_EQ(wall.GetInstanceId(), 0u);
    // Every class stores its own entity, not its root's.
    EXPECT_EQ(wall.Imp()->GetEntityId(), EdmGetEntityDefinition("IfcWall"));
    EXPECT_EQ(wall.GetEntityDefinition(), EdmGetEntityDefinition("IfcWall"));
    EXPECT_TRUE(wall == marker);
    EXPECT_FALSE(wall == slab);
    EXPECT_EQ(wall.IsSameInstance(marker), kIfcUnknown);
    IfcD2CompositeCurve_Hnd curve;
    // The class name and the schema's entity name differ, D2 against 2D, so the entity must be
    // looked up under the schema's spelling.
    EXPECT_EQ(curve.GetEntityDefinition(), EdmGetEntityDefinition("Ifc2DCompositeCurve"));
    EXPECT_NE(dynamic_cast<IfcD2CompositeCurve_Hnd_Imp*>(curve.Imp()), nullptr);
}

TEST_F(IfcModelTest, CopiesMakeTheirOwnImplementationOfTheirOwnClass) {
    SdaiInstance instance = New("IfcWallStandardCase");
    // Held by pointer so that the source can be destroyed halfway through, which shows that the
    // copy does not lean on it.
    auto source = std::make_unique<IfcWallStandardCase_Hnd>(instance);
    IfcProduct_Hnd product(*source);
    EXPECT_NE(product.Imp(), source->Imp());
    EXPECT_NE(dynamic_cast<IfcProduct_Hnd_Imp*>(product.Imp()), nullptr);
    // The copy is built for the class of the target. The source's more specific implementation
    // class is not carried over.
    EXPECT_EQ(dynamic_cast<IfcWall_Hnd_Imp*>(product.Imp()), nullptr);
    EXPECT_TRUE(product == *source);
    // The type test goes by the instance, not by the handle's class: a product handle on an
    // IfcWallStandardCase counts as a wall.
    EXPECT_TRUE(IsIfcWall(product));
    source.reset();
    EXPECT_EQ(product.GetInstanceId(), instance);
    EXPECT_EQ(EdmGetInstanceType(instance), EdmGetEntityDefinition("IfcWallStandardCase"));

    // Adopting nothing still gives a typed empty handle.
    IfcWall_Hnd adopted(static_cast<IfcAnyHandle_Imp*>(nullptr));
    ASSERT_NE(adopted.Imp(), nullptr);
    EXPECT_EQ(adopted.GetEntityDefinition(), EdmGetEntityDefinition("IfcWall"));
}

TEST_F(IfcModelTest, AssignmentCopiesIdsAndKeepsTheTargetsClass) {
    IfcWall_Hnd wall(New("IfcWall"));
    IfcProduct_Hnd product;
    // Remembered to show that assignment writes into the implementation already there instead of
    // replacing it.
    IfcAnyHandle_Imp* before = product.Imp();
    product = wall;
    EXPECT_EQ(product.Imp(), before);
    EXPECT_EQ(product.GetInstanceId(), wall.GetInstanceId());
    EXPECT_EQ(product.GetEntityDefinition(), EdmGetEntityDefinition("IfcProduct"));
    EXPECT_EQ(product.IsSameInstance(wall), kIfcTrue);

    // An empty typed source empties the target and gives it the source's entity.
    IfcSlab_Hnd empty;
    product = empty;
    EXPECT_FALSE(product.IsValid());
    EXPECT_EQ(product.Imp()->GetEntityId(), EdmGetEntityDefinition("IfcSlab"));

    // An untyped default handle differs from the empty typed one above: as a source it does not
    // empty the target, and as a target it takes nothing on.
    IfcAnyHandle none;
    product = wall;
    product = none; // ignored
    EXPECT_EQ(product.GetInstanceId(), wall.GetInstanceId());
    none = wall; // ignored too
    EXPECT_FALSE(none.IsValid());
}

TEST_F(IfcModelTest, AHandleOnNoInstanceHasNoImplementation) {
    IfcAnyHandle bogus(SdaiInstance(987654));
    EXPECT_EQ(bogus.Imp(), nullptr);
    EXPECT_FALSE(bogus.IsValid());
    EXPECT_EQ(bogus.GetInstanceId(), 0u);
    EXPECT_EQ(bogus.GetStepId(), 0);
    // The name is filled beforehand to show that a failed query leaves the caller's string
    // untouched.
    CXString name;
    name.Assign("kept");
    EXPECT_FALSE(bogus.GetEntityName(name));
    EXPECT_STREQ(name.GetText(), "kept");
    EXPECT_TRUE(bogus == bogus);
    IfcAnyHandle other(SdaiInstance(987655));
    // Two handles without implementation are not equal merely because both lack one; the line
    // before shows that a handle still equals itself.
    EXPECT_FALSE(bogus == other);
    EXPECT_FALSE(IsIfcWall(bogus));
    EXPECT_FALSE(AsIfcWall(bogus).IsValid());
    // A failed downcast still returns a handle with an implementation of the wall class, so
    // callers may ask it for its entity.
    EXPECT_NE(AsIfcWall(bogus).Imp(), nullptr);
}

TEST_F(IfcModelTest, UntypedHandlesNameTheirInstance) {
    SdaiInstance instance = New("IfcWall");
    IfcAnyHandle handle(instance);
    ASSERT_TRUE(handle.IsValid());
    // Nothing in the handle's class says wall; the entity is taken from the instance.
    EXPECT_EQ(handle.GetEntityDefinition(), EdmGetEntityDefinition("IfcWall"));
    EXPECT_NE(handle.GetStepId(), 0);
    CXString name;
    EXPECT_TRUE(handle.GetEntityName(name));
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_FALSE(handle.ReservedQuery1());
    EXPECT_FALSE(handle.ReservedQuery2());
}

TEST_F(IfcModelTest, DetachLeavesTheInstanceAndDeleteRemovesIt) {
    SdaiInstance instance = New("IfcWall");
    // Two handles share one instance, so detaching the first can be told apart from deleting
    // through the second.
    IfcWall_Hnd first(instance), second(instance);
    first.Detach();
    EXPECT_FALSE(first.IsValid());
    // Detaching drops the instance but keeps the entity, which leaves the handle in the state of a
    // default one.
    EXPECT_EQ(first.GetEntityDefinition(), EdmGetEntityDefinition("IfcWall"));
    EXPECT_EQ(EdmGetInstanceType(instance), EdmGetEntityDefinition("IfcWall"));

    second.DeleteInstance();
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition("IfcWall"))), 0);
    IfcWall_Hnd third(instance);
    EXPECT_TRUE(third.IsValid()); // a stale id is not noticed by the handle
}

TEST_F(IfcModelTest, ConstructionAsksTheToolkitOnlyUntilTheCellsAreFilled) {
    // The first construction fills the cells outside the recording. After it, neither a second
    // handle nor a copy into IfcProduct_Hnd, which is not constructed directly beforehand, may
    // call the toolkit.
    IfcWallStandardCase_Hnd first;
    auto again = CallsDuring([] {
        IfcWallStandardCase_Hnd wall;
        IfcProduct_Hnd copy(wall);
    });
    EXPECT_TRUE(again.empty());
}

TEST_F(IfcModelTest, ArraysOfHandlesOwnOneImplementationEach) {
    IfcGridAxis_Hnd* axes = new IfcGridAxis_Hnd[3];
    EXPECT_NE(axes[0].Imp(), axes[1].Imp());
    // The elements have separate implementations, yet they compare equal because all are empty
    // handles of one entity.
    EXPECT_TRUE(axes[0] == axes[2]);
    // Frees the array and also sets the caller's pointer to null.
    IfcDeleteHandleArray(axes);
    EXPECT_EQ(axes, nullptr);
}

} // namespace
