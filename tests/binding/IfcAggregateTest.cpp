// Aggregates and iterators over a real model: lazy scratch aggregates, shared holders and who deletes them,
// clearing, copying, iteration and the typed templates.
#include "IfcValueFixture.h"

#include "binding/IfcAggregate.h"
#include "binding/IfcAttributeAccess.h"
#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/generated/IfcTypedLists.h"
#include "binding/generated/entities/IfcBuildingElementProxy.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"

#include <gtest/gtest.h>

using binding_test::IfcModelTest;

namespace {

// Checks the aggregate holders, their iterators and the typed templates built on them, mostly by
// counting the toolkit calls that create or delete aggregates. A list made by the binding starts
// without a toolkit aggregate and gets a scratch one on its first successful append. Clones, typed
// copies and iterators share that aggregate, and the last one to go deletes it. An aggregate that
// belongs to an attribute is only bound and survives its holder. Lists and iterators obtained from
// New, Bind or Clone must be given back with Release or Delete; the typed templates do this on
// their own.
class IfcAggregateTest : public IfcModelTest {
protected:
    IfcCartesianPoint_Hnd NewPoint() { return IfcCartesianPoint_Hnd(New("IfcCartesianPoint")); }
};

TEST_F(IfcAggregateTest, AbsentListThatStaysEmptyCostsNoToolkitCall) {
    // The whole life of the list and its iterator lies inside the recording, so creation, queries,
    // iteration and release must all manage without the toolkit.
    auto calls = CallsDuring([] {
        IfcAggregate* list = IfcAggregate::NewHandleList(false);
        EXPECT_EQ(list->GetMemberCount(), 0);
        EXPECT_EQ(list->Exists(), 0);
        IfcAggregateIterator* it = IfcAggregateIterator::New(*list);
        EXPECT_FALSE(it->IsValid());
        EXPECT_FALSE(it->Next());
        IfcAggregateIterator::Delete(it);
        EXPECT_FALSE(list->AddHandle(IfcAnyHandle())); // no instance: nothing is created
        EXPECT_EQ(list->GetAggregateId(), 0u);
        IfcAggregate::Release(list);
    });
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty vector.
    EXPECT_TRUE(calls.empty()) << calls.front();

    IfcAggregate* present = IfcAggregate::NewHandleList(true); // as when the caller passes the null marker
    // Present and non-empty are separate things: this list exists, with the answer 2, and has no
    // members.
    EXPECT_EQ(present->Exists(), 2);
    EXPECT_EQ(present->GetMemberCount(), 0);
    IfcAggregate::Release(present);
}

TEST_F(IfcAggregateTest, ScratchAggregateIsDeletedOnceByTheLastSharer) {
    IfcAggregate* list = IfcAggregate::NewHandleList(false);
    ASSERT_TRUE(list->AddHandle(NewPoint()));
    ASSERT_TRUE(list->AddHandle(NewPoint()));
    EXPECT_EQ(list->Exists(), 2);
    EXPECT_EQ(list->GetMemberCount(), 2);
    // The id is kept apart because the holders are gone by the time the deletion is checked.
    SdaiAggr id = list->GetAggregateId();
    IfcAggregate* clone = list->Clone();
    // The iterator is the third sharer next to the list and its clone, and the one that outlives
    // both.
    IfcAggregateIterator* it = IfcAggregateIterator::New(*clone);

    auto first = CallsDuring([&] {
        IfcAggregate::Release(list);
        IfcAggregate::Release(clone);
    });
    // Two of three sharers have gone, so nothing may be deleted yet; otherwise the iterator would
    // walk a dead aggregate.
    EXPECT_EQ(Count(first, "edmiDeleteAggr"), 0);
    EXPECT_TRUE(it->IsValid()); // the iterator still walks the members
    auto last = CallsDuring([&] { IfcAggregateIterator::Delete(it); });
    EXPECT_EQ(Count(last, "edmiDeleteAggr"), 1);
    EXPECT_EQ(EdmGetMemberCount(id), 0); // gone (the wrapper logs the toolkit's complaint)
}

TEST_F(IfcAggregateTest, BoundAggregateIsNeverDeleted) {
    SdaiInstance polyline = New("IfcPolyline");
    SdaiAttr points = Attr("IfcPolyline", "Points");
    SdaiAggr attribute = EdmCreateAggr(polyline, points);
    ASSERT_NE(attribute, 0u);
    ASSERT_TRUE(EdmAppendInstance(attribute, New("IfcCartesianPoint")));

    // Bind wraps an aggregate owned by the polyline's attribute. Deleting it on release would take
    // the Points away from the model.
    IfcAggregate* bound = IfcAggregate::Bind(kIfcElementInstance, attribute);
    EXPECT_EQ(bound->Exists(), 2);
    bound->Clear(); // a bound aggregate keeps its id and members
    EXPECT_EQ(bound->GetMemberCount(), 1);
    auto calls = CallsDuring([&] { IfcAggregate::Release(bound); });
    EXPECT_EQ(Count(calls, "edmiDeleteAggr"), 0);
    EXPECT_EQ(EdmGetMemberCount(attribute), 1);

    // Id 0 stands for an attribute without a list. The holder starts absent, and once a member is
    // added it owns a scratch aggregate, which it does have to delete.
    IfcAggregate* optional = IfcAggregate::BindOptional(kIfcElementInstance, 0);
    EXPECT_EQ(optional->Exists(), 0);
    ASSERT_TRUE(optional->AddHandle(NewPoint())); // a scratch aggregate made for it
    auto own = CallsDuring([&] { IfcAggregate::Release(optional); });
    EXPECT_EQ(Count(own, "edmiDeleteAggr"), 1);
}

// Sharers hold one common state, not one id each. Clearing through the list therefore empties the
// clone, and the aggregate that the clone's next append creates is visible through the list.
TEST_F(IfcAggregateTest, ClearDeletesForAllSharersAndTheNextAppendStartsAgain) {
    IfcAggregate* list = IfcAggregate::NewHandleList(false);
    ASSERT_TRUE(list->AddHandle(NewPoint()));
    IfcAggregate* clone = list->Clone();
    list->Clear();
    EXPECT_EQ(list->Exists(), 0);
    EXPECT_EQ(clone->GetAggregateId(), 0u);
    EXPECT_EQ(clone->GetMemberCount(), 0);
    ASSERT_TRUE(clone->AddHandle(NewPoint()));
    EXPECT_NE(list->GetAggregateId(), 0u);
    EXPECT_EQ(list->GetMemberCount(), 1);
    IfcAggregate::Release(list);
    IfcAggregate::Release(clone);
}

TEST_F(IfcAggregateTest, AssigningAnotherListLeavesTheOldSharersTheirMembers) {
    // A typed list copied from another shares its aggregate; giving the copy a third list must not empty the
    // first, and the old aggregate still goes once with its last sharer.
    IfcTypedAggregate<IfcCartesianPoint_Hnd> first;
    ASSERT_TRUE(first.AddHandle(NewPoint()));
    ASSERT_TRUE(first.AddHandle(NewPoint()));
    IfcTypedAggregate<IfcCartesianPoint_Hnd> other;
    ASSERT_TRUE(other.AddHandle(NewPoint()));
    {
        // The block ends the life of the copy early. Its destructor must delete neither the list
        // it was copied from nor the one it was assigned.
        IfcTypedAggregate<IfcCartesianPoint_Hnd> copy(first);
        copy = other;
        EXPECT_EQ(copy.GetMemberCount(), 1);
    }
    EXPECT_EQ(first.GetMemberCount(), 2);
    EXPECT_EQ(first[1].IsValid(), true);
    auto calls = CallsDuring([&] { first.Release(); });
    // Exactly one deletion: the copy gave up its share when it was assigned, so the first list is
    // the last sharer left.
    EXPECT_EQ(Count(calls, "edmiDeleteAggr"), 1);
    EXPECT_EQ(other.GetMemberCount(), 1);

    // A list that owned its aggregate alone gives it up at once.
    IfcTypedAggregate<IfcCartesianPoint_Hnd> alone;
    ASSERT_TRUE(alone.AddHandle(NewPoint()));
    // No one else shares the old aggregate here, so the assignment itself has to delete it.
    // Waiting for the destructor would be too late, since the holder then refers to the other
    // list's aggregate.
    calls = CallsDuring([&] { alone = other; });
    EXPECT_EQ(Count(calls, "edmiDeleteAggr"), 1);
    EXPECT_EQ(alone.GetMemberCount(), 1);
}

TEST_F(IfcAggregateTest, AssigningBetweenSharersKeepsTheMembers) {
    IfcAggregate* list = IfcAggregate::NewHandleList(false);
    ASSERT_TRUE(list->AddHandle(NewPoint()));
    IfcAggregate* clone = list->Clone();
    // Both already share one aggregate. An assignment that cleared the target before taking over
    // the source would empty the source as well.
    clone->Assign(*list);
    EXPECT_EQ(clone->GetMemberCount(), 1);
    IfcAggregate::Release(list);
    IfcAggregate::Release(clone);
}

TEST_F(IfcAggregateTest, CopyFromReplacesEveryMember) {
    IfcAggregate* target = IfcAggregate::NewHandleList(false);
    IfcAggregate* empty = IfcAggregate::NewHandleList(false);
    // Copying nothing into an absent list must not create a scratch aggregate just to leave it
    // empty.
    auto calls = CallsDuring([&] { target->CopyFrom(*empty); });
    EXPECT_EQ(Count(calls, "edmiCreateScratchAggr"), 0);
    EXPECT_EQ(target->Exists(), 0);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(target->AddHandle(NewPoint()));
    IfcAggregate* source = IfcAggregate::NewHandleList(false);
    IfcCartesianPoint_Hnd a = NewPoint(), b = NewPoint();
    ASSERT_TRUE(source->AddHandle(a));
    ASSERT_TRUE(source->AddHandle(b));
    // The target has three members and the source two. A count of two with a and b in order shows
    // that the old members were replaced, not extended.
    target->CopyFrom(*source);
    ASSERT_EQ(target->GetMemberCount(), 2);
    IfcAnyHandle first, second;
    ASSERT_TRUE(target->GetHandleAt(0, first));
    ASSERT_TRUE(target->GetHandleAt(1, second));
    EXPECT_EQ(first.GetInstanceId(), a.GetInstanceId());
    EXPECT_EQ(second.GetInstanceId(), b.GetInstanceId());

    target->CopyFrom(*empty);
    EXPECT_EQ(target->GetMemberCount(), 0);

    // As a set, a member already there is kept once.
    IfcAggregate* set = IfcAggregate::NewHandleList(false);
    ASSERT_TRUE(set->AddHandleToSet(a));
    ASSERT_TRUE(set->AddHandleToSet(a));
    EXPECT_EQ(set->GetMemberCount(), 1);
    // The set holds a and the source holds a and b. Two members afterwards, not three, show that
    // the contents were replaced.
    set->ReplaceContents(*source);
    EXPECT_EQ(set->GetMemberCount(), 2);
    for (IfcAggregate* l : {target, empty, source, set})
        IfcAggregate::Release(l);
}

// Adding to a set attribute works directly on the aggregate in the model. The recorded calls must
// show neither a copy nor a scratch aggregate, and adding a member twice must not change the set.
TEST_F(IfcAggregateTest, AddingToAnInstanceSetWorksInTheModelsOwnSet) {
    IfcRelDefinesByType_Hnd relation(New("IfcRelDefinesByType"));
    IfcBuildingElementProxy_Hnd a(New("IfcBuildingElementProxy")), b(New("IfcBuildingElementProxy"));
    ASSERT_TRUE(IfcAddToInstanceSet(relation, "RelatedObjects", a)); // the unset attribute gets its set
    std::vector<std::string> calls;
    calls = CallsDuring([&] {
        EXPECT_TRUE(IfcAddToInstanceSet(relation, "RelatedObjects", b));
        EXPECT_TRUE(IfcAddToInstanceSet(relation, "RelatedObjects", a)); // there already: kept once
    });
    EXPECT_EQ(Count(calls, "edmiCopyAggr"), 0);
    EXPECT_EQ(Count(calls, "edmiCreateScratchAggr"), 0);
    // Read back through the generated getter, so the check does not rely on the function under
    // test. The count is two after three additions, because a was added twice.
    IfcTypedAggregate<IfcObject_Hnd> related = relation.GetRelatedObjects();
    ASSERT_EQ(related.GetMemberCount(), 2);
    EXPECT_EQ(related.GetAt(0).GetInstanceId(), a.GetInstanceId());
    EXPECT_EQ(related.GetAt(1).GetInstanceId(), b.GetInstanceId());
    // The members see the relation through their inverse attribute.
    IfcTypedAggregate<IfcRelDefines_Hnd> definedBy = b.GetIsDefinedBy();
    ASSERT_EQ(definedBy.GetMemberCount(), 1);
    EXPECT_EQ(definedBy.GetAt(0).GetInstanceId(), relation.GetInstanceId());

    // Three refusals: an unknown attribute name, an empty member and an empty relation. The count
    // of two checked afterwards shows that none of them changed the set.
    EXPECT_FALSE(IfcAddToInstanceSet(relation, "NoSuchAttribute", a));
    EXPECT_FALSE(IfcAddToInstanceSet(relation, "RelatedObjects", IfcBuildingElementProxy_Hnd()));
    EXPECT_FALSE(IfcAddToInstanceSet(IfcRelDefinesByType_Hnd(), "RelatedObjects", a));
    EXPECT_EQ(relation.GetRelatedObjects().GetMemberCount(), 2);
}

TEST_F(IfcAggregateTest, IteratorWalksBothWays) {
    IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
    IfcCartesianPoint_Hnd a = NewPoint(), b = NewPoint(), c = NewPoint();
    for (auto* p : {&a, &b, &c})
        ASSERT_TRUE(points.AddHandle(*p));
    IfcAggregateIterator* it = IfcAggregateIterator::New(*points.Aggregate());
    ASSERT_TRUE(it->IsValid());
    IfcCartesianPoint_Hnd current;
    ASSERT_TRUE(it->GetCurrentHandle(current));
    EXPECT_EQ(current.GetInstanceId(), a.GetInstanceId());
    EXPECT_EQ(current.GetEntityDefinition(), EdmGetEntityDefinition("IfcCartesianPoint"));
    // End() moves onto the last member, not past it, so the current handle is c.
    EXPECT_TRUE(it->End());
    ASSERT_TRUE(it->GetCurrentHandle(current));
    EXPECT_EQ(current.GetInstanceId(), c.GetInstanceId());
    // From c, two steps back reach b and then a. The third runs off the front, returns false and
    // leaves the iterator invalid.
    EXPECT_TRUE(it->Prev());
    EXPECT_TRUE(it->Prev());
    EXPECT_FALSE(it->Prev());
    EXPECT_FALSE(it->IsValid());
    EXPECT_FALSE(it->GetCurrentHandle(current));
    // An iterator that has run off the list is not spent: moving to the first member makes it
    // usable again.
    EXPECT_TRUE(it->MoveFirst());
    IfcAggregateIterator::Delete(it);
}

TEST_F(IfcAggregateTest, TypedIteratorFindsAHandle) {
    IfcTypedAggregate<IfcRoot_Hnd> empty;
    IfcTypedIterator<IfcRoot_Hnd> none(empty);
    IfcRoot_Hnd project(New("IfcProject"));
    // Searching a list that has no aggregate simply fails.
    EXPECT_FALSE(none.Find(project));

    IfcTypedAggregate<IfcRoot_Hnd> roots;
    ASSERT_TRUE(roots.AddHandle(IfcRoot_Hnd(New("IfcBuilding"))));
    ASSERT_TRUE(roots.AddHandle(project));
    ASSERT_TRUE(roots.AddHandle(IfcRoot_Hnd(New("IfcSite"))));
    EXPECT_EQ(roots.IsNonEmpty(), 2);
    IfcTypedIterator<IfcRoot_Hnd> it(roots);
    ASSERT_TRUE(it.Find(project));
    EXPECT_EQ((*it).GetInstanceId(), project.GetInstanceId());
    // The storey exists in the model but was not added, so being a valid instance is not enough to
    // be found.
    EXPECT_FALSE(it.Find(IfcRoot_Hnd(New("IfcBuildingStorey"))));
    EXPECT_EQ(roots[1].GetInstanceId(), project.GetInstanceId());

    // The instance decides, not the class of the handle sought: handles of other classes, or made from the
    // bare instance, that name the project are found on it.
    IfcProject_Hnd asProject(project.GetInstanceId());
    IfcAnyHandle untyped(project.GetInstanceId());
    const IfcAnyHandle* soughtHandles[] = {&asProject, &untyped};
    for (const IfcAnyHandle* sought : soughtHandles) {
        // Each round begins by restarting and stepping on once, so Find() is called on an iterator
        // that has already moved.
        ASSERT_TRUE(it.Restart());
        ASSERT_TRUE(it.Next());
        ASSERT_TRUE(it.Find(*sought));
        EXPECT_EQ((*it).GetInstanceId(), project.GetInstanceId());
    }
    // An empty handle names no instance and matches no member, whatever its class.
    EXPECT_FALSE(it.Find(IfcProject_Hnd()));
}

TEST_F(IfcAggregateTest, ValueListsReadTheirMembers) {
    IfcTypedAggregate<IfcLengthMeasure> lengths;
    // The template argument alone settles both the kind of element and the defined type, before
    // anything is appended.
    EXPECT_EQ(lengths.Aggregate()->GetElementCode(), kIfcElementReal);
    EXPECT_EQ(lengths.Aggregate()->GetElementTypeId(), EdmGetDefinedType("IfcLengthMeasure"));
    ASSERT_TRUE(lengths.Aggregate()->AppendReal(IfcLengthMeasure(1.5)));
    ASSERT_TRUE(lengths.Aggregate()->AppendReal(IfcLengthMeasure(2.5)));
    // PutAt overwrites in place: 1.5 becomes 0.5 at index 0, and the 2.5 behind it does not move.
    ASSERT_TRUE(lengths.Aggregate()->PutAt(0, IfcReal(0.5)));
    EXPECT_EQ(lengths[0].GetReal(), 0.5);
    EXPECT_EQ(lengths[1].GetReal(), 2.5);

    IfcTypedAggregate<IfcLabel> labels;
    ASSERT_TRUE(labels.Aggregate()->AppendString(IfcLabel("north")));
    ASSERT_TRUE(labels.Aggregate()->AppendString(IfcLabel("south")));
    EXPECT_STREQ(labels.GetAt(1).GetText(), "south");
    IfcTypedIterator<IfcLabel> it(labels);
    EXPECT_STREQ((*it).GetText(), "north");
    EXPECT_TRUE(it.Next());
    EXPECT_STREQ(it.Current().GetText(), "south");
    // The iterator stood on the last of two members, so the step fails.
    EXPECT_FALSE(it.Next());

    IfcTypedAggregate<IfcInt> ints;
    ASSERT_TRUE(ints.Aggregate()->AppendInt(IfcInt(7)));
    EXPECT_EQ(ints[0].GetInt(), 7);
    EXPECT_EQ(ints.GetAt(5).IsSet(), 0); // out of range: a logged error and an unset value
}

TEST_F(IfcAggregateTest, SelectListsCarryTypedValues) {
    IfcTypedAggregate<IfcValue> values;
    EXPECT_EQ(values.Aggregate()->GetElementCode(), kIfcElementSelect);
    ASSERT_TRUE(values.Aggregate()->AppendSelect(IfcValue(IfcLengthMeasure(3.0))));
    ASSERT_TRUE(values.Aggregate()->AppendSelect(IfcValue(IfcLabel("x"))));
    IfcTypedIterator<IfcValue> it(values);
    // Each member brings its own type along, so a length and a label can stand in one list and be
    // told apart on reading.
    IfcValue first = *it;
    EXPECT_TRUE(first.IsRealValue());
    EXPECT_EQ(first.AsIfcLengthMeasure().GetReal(), 3.0);
    EXPECT_EQ(first.Imp()->GetTypeId(), EdmGetDefinedType("IfcLengthMeasure"));
    ASSERT_TRUE(it.Next());
    EXPECT_STREQ(it.Current().AsIfcLabel().GetText(), "x");

    IfcTypedAggregate<IfcShell> shells(true);
    EXPECT_EQ(shells.Aggregate()->Exists(), 2);
    // The shell is given as a select that wraps an entity handle, so reading it back must recover
    // which entity it names and not just a value.
    ASSERT_TRUE(shells.Aggregate()->AddSelectToSet(IfcShell(IfcAnyHandle(IfcClosedShell_Hnd(New("IfcClosedShell"))))));
    IfcTypedIterator<IfcShell> shell(shells);
    EXPECT_TRUE((*shell).IsIfcClosedShell());
}

// Copying an angle does not duplicate its numbers. The 31 appended through the copy appears in the
// original at index 1, so a caller who needs an independent angle cannot get one by copying.
TEST_F(IfcAggregateTest, CompoundPlaneAngleCopiesShareTheirList) {
    IfcCompoundPlaneAngleMeasure angle;
    EXPECT_EQ(angle.List().Aggregate()->Exists(), 0);
    ASSERT_TRUE(angle.List().Aggregate()->AppendInt(IfcInt(52)));
    IfcCompoundPlaneAngleMeasure copy(angle);
    ASSERT_TRUE(copy.List().Aggregate()->AppendInt(IfcInt(31)));
    EXPECT_EQ(angle.List().GetMemberCount(), 2);
    EXPECT_EQ(angle.List()[1].GetInt(), 31);
}

} // namespace
