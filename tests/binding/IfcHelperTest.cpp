// The typed list and iterator instances and the handle routines the program relies on.
#include "IfcValueFixture.h"

#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcTypedLists.h"
#include "binding/EdmValueWrappers.h"

#include <gtest/gtest.h>

using binding_test::IfcModelTest;

namespace {

// Exercises typed lists, their iterators and instance handles, mostly with nothing but a hosted
// add-on. That object is declared first in those tests, so it is destroyed last and outlives the
// lists and handles. A typed list wraps a pointer to an untyped aggregate, and the tests follow
// that pointer from construction through reads to release, which leaves it null. Handles keep
// their ids in a separate implementation object. The deletion tests need real instances with
// attributes, so they run on the model fixture instead.
TEST(IfcTypedListKinds, EveryConstructorMakesAnAggregateObject) {
    HostedAddOn addOn;
    IfcTypedAggregate<IfcGridAxis_Hnd> byDefault;
    IfcTypedAggregate<IfcGridAxis_Hnd> present(true);
    IfcTypedAggregate<IfcGridAxis_Hnd> absent(false);
    IfcTypedAggregate<IfcGridAxis_Hnd> marker(gIfcNullMarker);
    for (auto* list : {&byDefault, &present, &absent, &marker})
        ASSERT_NE(list->Aggregate(), nullptr);
    EXPECT_EQ(byDefault.Aggregate()->Exists(), 0);
    // Exists answers a number, not a bool: 2 for a list made with true and 0 for one made with
    // false.
    EXPECT_EQ(present.Aggregate()->Exists(), 2);
    EXPECT_EQ(absent.Aggregate()->Exists(), 0);
    EXPECT_EQ(marker.Aggregate()->Exists(), 0); // the typed marker constructor ignores its argument
    EXPECT_EQ(byDefault.Aggregate()->GetElementCode(), kIfcElementInstance);
    EXPECT_EQ(IfcTypedAggregate<IfcLabel>().Aggregate()->GetElementCode(), kIfcElementString);
    EXPECT_EQ(IfcTypedAggregate<IfcInt>().Aggregate()->GetElementCode(), kIfcElementInteger);
    EXPECT_EQ(IfcTypedAggregate<IfcTrimmingSelect>().Aggregate()->GetElementCode(), kIfcElementSelect);
}

TEST(IfcTypedListKinds, ReadsWithoutAggregateAnswerADefaultAndCallNothing) {
    HostedAddOn addOn;
    edmiSetCallLog(1);
    // The cast selects the pointer constructor. This list has no aggregate at all, whereas one
    // made with false has an aggregate that does not exist.
    IfcTypedAggregate<IfcBuildingStorey_Hnd> none(static_cast<IfcAggregate*>(nullptr));
    IfcBuildingStorey_Hnd storey = none.GetAt(0);
    EXPECT_FALSE(storey.IsValid());
    EXPECT_EQ(none.IsNonEmpty(), 0);
    EXPECT_FALSE(none.AddHandle(storey));
    IfcTypedIterator<IfcBuildingStorey_Hnd> it(none);
    EXPECT_EQ(it.Iterator(), nullptr);
    EXPECT_FALSE((*it).IsValid());
    EXPECT_FALSE(it.Next());
    EXPECT_FALSE(it.Restart());
    EXPECT_EQ(IfcTypedAggregate<IfcInt>(static_cast<IfcAggregate*>(nullptr))[3].IsSet(), 0);
    // The log was started after the add-on was hosted and before the first list, so the zero
    // covers construction, reads and iteration alike.
    EXPECT_EQ(edmiGetCallLogCount(), 0);
    edmiSetCallLog(0);
}

TEST(IfcTypedListKinds, ReleasingTwiceDoesNothingMore) {
    HostedAddOn addOn;
    IfcTypedAggregate<IfcProduct_Hnd> list;
    list.Release();
    EXPECT_EQ(list.Aggregate(), nullptr);
    list.Release();
    // The right-hand side is a temporary that is gone after this statement, so the checks below
    // also show that the list does not depend on it.
    list = IfcTypedAggregate<IfcProduct_Hnd>(true); // a released list can be given another
    ASSERT_NE(list.Aggregate(), nullptr);
    EXPECT_EQ(list.Aggregate()->Exists(), 2);
    list.Release();
    IfcTypedIterator<IfcProduct_Hnd> it(list);
    it.Release();
    it.Release();
    EXPECT_EQ(it.Iterator(), nullptr);
}

TEST(IfcTypedListKinds, PairReleaseEmptiesBothLists) {
    HostedAddOn addOn;
    IfcTypedAggregate<IfcInt> latitude, longitude;
    IfcReleaseListPair(latitude, longitude);
    EXPECT_EQ(latitude.Aggregate(), nullptr);
    EXPECT_EQ(longitude.Aggregate(), nullptr);

    IfcSite_Hnd* page = new IfcSite_Hnd[4];
    // The routine takes the pointer by reference and nulls it, which is what makes the second call
    // harmless.
    IfcDeleteHandleArray(page);
    EXPECT_EQ(page, nullptr);
    IfcDeleteHandleArray(page); // an empty slot stays empty
}

TEST(IfcHandleRoutines, AssignCopiesIdsIntoTheImplementation) {
    HostedAddOn addOn;
    IfcBuilding_Hnd source(42u);
    IfcBuilding_Hnd target;
    EXPECT_EQ(&target.AssignReturnThis(source), &target);
    EXPECT_EQ(target.GetInstanceId(), 42u);
    EXPECT_TRUE(target == source);
    IfcBuilding_Hnd copy(source);
    // Two implementation objects with the same id still compare equal below, so equality goes by
    // id and not by pointer.
    EXPECT_NE(copy.Imp(), source.Imp());
    EXPECT_NE(dynamic_cast<IfcBuilding_Hnd_Imp*>(copy.Imp()), nullptr); // the copy keeps its class
    EXPECT_TRUE(copy == source);
    IfcAnyHandle empty;
    target.AssignFromHandle(empty); // nothing without implementation
    EXPECT_EQ(target.GetInstanceId(), 42u);
    EXPECT_FALSE(empty == source);
}

class IfcDeletedObjectTest : public IfcModelTest {
protected:
    SdaiInstance WallWithChangeAction(const char* literal) {
        SdaiInstance wall = New("IfcWall");
        SdaiInstance history = New("IfcOwnerHistory");
        // EXPECT is used because this helper returns a value, and the fatal ASSERT macros compile
        // only in functions returning void.
        EXPECT_TRUE(EdmPutAttrWord(wall, Attr("IfcWall", "OwnerHistory"), sdaiINSTANCE, int32_t(history)));
        if (literal) {
            EXPECT_TRUE(EdmPutAttr(history, Attr("IfcOwnerHistory", "ChangeAction"), sdaiENUMERATION, literal));
        }
        return wall;
    }
};

TEST_F(IfcDeletedObjectTest, OnlyAnObjectWhoseHistorySaysDeleted) {
    EXPECT_TRUE(IfcRoot_Hnd(WallWithChangeAction("DELETED")).IsDeletedObject());
    EXPECT_FALSE(IfcRoot_Hnd(WallWithChangeAction("MODIFIED")).IsDeletedObject());
    EXPECT_FALSE(IfcRoot_Hnd(WallWithChangeAction(nullptr)).IsDeletedObject());
    EXPECT_FALSE(IfcRoot_Hnd(New("IfcWall")).IsDeletedObject()); // no owner history
    EXPECT_FALSE(IfcRoot_Hnd().IsDeletedObject());                // no instance
    EXPECT_FALSE(IfcAnyHandle().IsDeletedObject());                // no implementation

    // A relationship is no object, whatever its history says.
    SdaiInstance relation = New("IfcRelAggregates");
    SdaiInstance history = New("IfcOwnerHistory");
    EdmPutAttrWord(relation, Attr("IfcRelAggregates", "OwnerHistory"), sdaiINSTANCE, int32_t(history));
    EdmPutAttr(history, Attr("IfcOwnerHistory", "ChangeAction"), sdaiENUMERATION, "DELETED");
    EXPECT_FALSE(IfcRoot_Hnd(relation).IsDeletedObject());
    // The relation does pass as an IfcRoot, so the refusal above comes from the object test and
    // not from an unsuitable handle.
    EXPECT_TRUE(IfcRoot_Hnd(relation).IsKindOf(LookupIfcRootDefinitions()));
}

} // namespace
