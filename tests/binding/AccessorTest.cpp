// Attribute accessors of handles and implementations: single values of every kind, aggregates as copies,
// the shared getters, the latitude and longitude pair and the inverse attributes.
#include "binding/IfcAttributeAccess.h"
#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcValueFixture.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcGroup.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcRectangleHollowProfileDef.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelAssignsToGroup.h"
#include "binding/generated/entities/IfcRelAssociatesMaterial.h"
#include "binding/generated/entities/IfcRelConnectsPathElements.h"
#include "binding/generated/entities/IfcRelDecomposes.h"
#include "binding/generated/entities/IfcSite.h"
#include "binding/generated/entities/IfcTelecomAddress.h"
#include "binding/generated/entities/IfcWall.h"
#include "binding/generated/entities/IfcWindowStyle.h"

#include <cstring>

namespace {

using binding_test::IfcModelTest;

// Each value is written through one handle and read back through its getter. The cases cover
// label, text, real, enumeration, boolean and logical, since each kind has its own idea of what
// counts as unset.
TEST_F(IfcModelTest, SingleValuesTravelThroughHandles) {
    IfcWall_Hnd wall(New("IfcWall"));
    // A new instance has no name yet, so the getter returns a value whose IsSet is 0. This makes
    // the later "Wall 1" the result of the setter.
    EXPECT_EQ(wall.GetName().IsSet(), 0);
    wall.SetName(IfcLabel("Wall 1"));
    wall.SetName(IfcLabel()); // an unset value never clears
    EXPECT_STREQ(wall.GetName().GetText(), "Wall 1");
    wall.SetDescription(IfcText(""));
    EXPECT_EQ(wall.GetDescription().IsSet(), kIfcTrue); // an empty text is a text

    IfcRectangleHollowProfileDef_Hnd profile(New("IfcRectangleHollowProfileDef"));
    EXPECT_EQ(profile.GetInnerFilletRadius().IsSet(), 0);
    profile.SetInnerFilletRadius(IfcPositiveLengthMeasure(2.5));
    EXPECT_DOUBLE_EQ(profile.GetInnerFilletRadius().GetReal(), 2.5);

    IfcRelConnectsPathElements_Hnd relation(New("IfcRelConnectsPathElements"));
    // The enumeration starts without a value and gets one from its schema text. Reading it back as
    // text checks both directions of the name mapping.
    IfcConnectionTypeEnum atStart;
    atStart.SetFromText("ATSTART");
    relation.SetRelatingConnectionType(atStart);
    EXPECT_STREQ(relation.GetRelatingConnectionType().ToText(), "ATSTART");

    IfcWindowStyle_Hnd style(New("IfcWindowStyle"));
    style.SetParameterTakesPrecedence(IfcBoolean(int32_t(kIfcUnknown))); // unknown is not set: not written
    EXPECT_EQ(style.GetParameterTakesPrecedence().IsSet(), 0);
    style.SetParameterTakesPrecedence(IfcBoolean(true));
    EXPECT_EQ(style.GetParameterTakesPrecedence().GetCode(), kIfcTrue);

    // This passes the same code as the boolean above, with the opposite outcome: unknown is a
    // proper value of a logical, so it must arrive in the attribute. Both IsSet and the code are
    // checked, because an unset logical must stay distinguishable from one set to unknown.
    IfcCompositeCurve_Hnd curve(New("IfcCompositeCurve"));
    curve.SetSelfIntersect(IfcLogical(int32_t(kIfcUnknown))); // a set unknown logical is written
    EXPECT_EQ(curve.GetSelfIntersect().IsSet(), kIfcTrue);
    EXPECT_EQ(curve.GetSelfIntersect().GetCode(), kIfcUnknown);
}

TEST_F(IfcModelTest, ReferencesComeBackAsTheDeclaredClass) {
    IfcProduct_Hnd product(New("IfcWall"));
    IfcObjectPlacement_Hnd unset = product.GetObjectPlacement();
    // An unset reference still yields a handle with an implementation that knows its entity, but
    // no instance behind it. Callers therefore have to ask IsValid; a non-null Imp does not prove
    // that something is referenced.
    ASSERT_NE(unset.Imp(), nullptr);
    EXPECT_FALSE(unset.IsValid());
    EXPECT_EQ(unset.GetEntityDefinition(), EdmGetEntityDefinition("IfcObjectPlacement"));
    // An unset reference is told by one read whose "unset" answer is kept quiet, with no attribute test first.
    const auto unsetCalls = CallsDuring([&] { EXPECT_FALSE(product.GetObjectPlacement().IsValid()); });
    EXPECT_EQ(Count(unsetCalls, "sdaiTestAttr"), 0);
    EXPECT_EQ(Count(unsetCalls, "sdaiGetAttr"), 1);

    // The attribute is declared as IfcObjectPlacement and receives an instance of a subtype, so
    // the checks below can tell the declared class from the class of the instance.
    IfcLocalPlacement_Hnd local(New("IfcLocalPlacement"));
    product.SetObjectPlacement(local);
    product.SetObjectPlacement(IfcLocalPlacement_Hnd()); // an empty handle leaves the reference
    // A set reference costs one attribute read as well, the same as the unset one above.
    EXPECT_EQ(Count(CallsDuring([&] { product.GetObjectPlacement(); }), "sdaiGetAttr"), 1);
    IfcObjectPlacement_Hnd placement = product.GetObjectPlacement();
    EXPECT_EQ(placement.GetInstanceId(), local.GetInstanceId());
    // The implementation carries the declared class, although the instance is an
    // IfcLocalPlacement. The kind test on the next line still answers true, so it goes by the
    // instance and not by the entity id of the implementation. Code that compares GetEntityId to
    // find the concrete type would get the supertype.
    EXPECT_EQ(placement.Imp()->GetEntityId(), EdmGetEntityDefinition("IfcObjectPlacement"));
    EXPECT_TRUE(IsIfcLocalPlacement(placement));

    // Selects: an unset select reads as holding nothing; a set one keeps its alternative.
    IfcRelAssociatesMaterial_Hnd association(New("IfcRelAssociatesMaterial"));
    EXPECT_FALSE(association.GetRelatingMaterial().HasValue());
    IfcMaterial_Hnd material(New("IfcMaterial"));
    association.SetRelatingMaterial(IfcMaterialSelect(material));
    association.SetRelatingMaterial(IfcMaterialSelect());
    EXPECT_EQ(association.GetRelatingMaterial().AsIfcMaterial().GetInstanceId(), material.GetInstanceId());

    // Without implementation nothing is read or written.
    IfcAnyHandle none;
    // The cast accepts a handle that has no implementation, and the getter on its result answers
    // with an invalid handle instead of failing.
    IfcProduct_Hnd cast = AsIfcProduct(none);
    EXPECT_FALSE(cast.GetObjectPlacement().IsValid());
}

TEST_F(IfcModelTest, AggregateGettersHandOutCopies) {
    IfcTelecomAddress_Hnd address(New("IfcTelecomAddress"));
    // Exists tells an unset list from an empty one; the member count alone cannot, as the end of
    // this test shows.
    EXPECT_EQ(address.GetTelephoneNumbers().Aggregate()->Exists(), kIfcFalse);
    IfcTypedAggregate<IfcLabel> numbers;
    for (const char* n : {"1", "2", "3"})
        numbers.Aggregate()->AppendString(IfcLabel(n));
    address.SetTelephoneNumbers(numbers);
    IfcTypedAggregate<IfcLabel> copy = address.GetTelephoneNumbers();
    // The count is asserted, not just expected, because the index below needs three members.
    // Indexes start at 0, so copy[2] is "3".
    ASSERT_EQ(copy.GetMemberCount(), 3);
    EXPECT_STREQ(copy[2].GetText(), "3");
    // The copy now holds four labels while the attribute keeps its three. A changed copy reaches
    // the instance when it is passed to the setter.
    copy.Aggregate()->AppendString(IfcLabel("4"));
    EXPECT_EQ(address.GetTelephoneNumbers().GetMemberCount(), 3);

    // A second set replaces the whole list; a default list writes nothing; a present empty one empties it.
    IfcTypedAggregate<IfcLabel> one;
    one.Aggregate()->AppendString(IfcLabel("9"));
    address.SetTelephoneNumbers(one);
    address.SetTelephoneNumbers(IfcTypedAggregate<IfcLabel>());
    EXPECT_EQ(address.GetTelephoneNumbers().GetMemberCount(), 1);
    // The constructor argument true makes a list that is present without members. The default list
    // one step earlier left the count at 1; this one brings it to 0.
    address.SetTelephoneNumbers(IfcTypedAggregate<IfcLabel>(true));
    EXPECT_EQ(address.GetTelephoneNumbers().GetMemberCount(), 0);
    // A count of 0 would also fit an unset attribute. The non-zero aggregate id shows that the
    // list is still there and has merely been emptied.
    EXPECT_NE(IfcReadAggregateId(address.GetInstanceId(), EdmGetAttrDefinition(LookupIfcTelecomAddressDefinitions(),
                                                                                 "TelephoneNumbers")),
              0u);
}

TEST_F(IfcModelTest, SharedGettersAppendInPlace) {
    IfcPolyline_Hnd line(New("IfcPolyline"));
    IfcCartesianPoint_Hnd a(New("IfcCartesianPoint")), b(New("IfcCartesianPoint")), c(New("IfcCartesianPoint"));
    {
        // The attribute has no list to share yet, so the append goes to a detached one. The block
        // ends its lifetime before the check, which shows that nothing is written back on
        // destruction either.
        IfcTypedAggregate<IfcCartesianPoint_Hnd> lonely = line.GetPointsShared(); // unset: a list of its own
        lonely.AddHandle(a);
    }
    EXPECT_EQ(line.GetPoints().Aggregate()->Exists(), kIfcFalse);

    IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
    points.AddHandle(a);
    // The list has to be set first: from here on the shared getter has a list of the instance to
    // hand out.
    line.SetPoints(points);
    // The append of b goes straight into the instance's list, even through a temporary. The append
    // of c on the next line goes into a copy and is lost, which leaves a and b, two members.
    line.GetPointsShared().AddHandle(b);
    line.GetPoints().AddHandle(c);
    IfcTypedAggregate<IfcCartesianPoint_Hnd> now = line.GetPoints();
    ASSERT_EQ(now.GetMemberCount(), 2);
    EXPECT_EQ(now[1].GetInstanceId(), b.GetInstanceId());
}

TEST_F(IfcModelTest, LatitudeTakesTheFirstListsIntegersOnly) {
    IfcSite_Hnd site(New("IfcSite"));
    IfcTypedAggregate<IfcInt> present(true);
    site.SetRefLatitude(IfcCompoundPlaneAngleMeasure(present)); // set but empty: unchanged
    EXPECT_EQ(site.GetRefLatitude().List().GetMemberCount(), 0);
    IfcTypedAggregate<IfcInt> degrees;
    for (int v : {52, 31, 7})
        degrees.Aggregate()->AppendInt(IfcInt(v));
    site.SetRefLatitude(IfcCompoundPlaneAngleMeasure(degrees));
    // The present but empty list leaves 52, 31, 7 in place. This differs from the telephone
    // numbers above, where the same kind of list empties the attribute.
    site.SetRefLatitude(IfcCompoundPlaneAngleMeasure(present));
    IfcCompoundPlaneAngleMeasure read = site.GetRefLatitude();
    ASSERT_EQ(read.List().GetMemberCount(), 3);
    EXPECT_EQ(read.List()[0].GetInt(), 52);
    EXPECT_EQ(read.List()[2].GetInt(), 7);
    // Longitude was not written in this test, so it must still read as empty; the latitude setter
    // may not touch its neighbour.
    EXPECT_EQ(site.GetRefLongitude().List().GetMemberCount(), 0);
}

TEST_F(IfcModelTest, InverseAttributesFollowTheRelationships) {
    // The current model is remembered before the factory is built and put back straight after,
    // because the rest of the test creates instances and needs a current model.
    SdaiModel model = EdmCurrentModel;
    IfcFactory factory; // its new session leaves no model current
    EdmCurrentModel = model;
    IfcBuilding_Hnd building(New("IfcBuilding"));
    IfcBuildingStorey_Hnd storey(New("IfcBuildingStorey"));
    IfcTypedAggregate<IfcObject_Hnd> parts;
    parts.AddHandle(storey);
    // The relationship names the building as the whole and the storey as its part. Nothing is set
    // on either of them; their inverse attributes below are answered from this one instance.
    IfcRelAggregates_Hnd relation = CreateIfcRelAggregates(factory,
        IfcGloballyUniqueId("0123456789012345678901"), IfcOwnerHistory_Hnd(), IfcLabel(), IfcText(), building, parts);
    IfcTypedAggregate<IfcRelDecomposes_Hnd> decomposedBy = building.GetIsDecomposedBy();
    ASSERT_EQ(decomposedBy.GetMemberCount(), 1);
    // A new iterator stands on the first member, so it can be dereferenced without a step, given
    // the count asserted above.
    IfcTypedIterator<IfcRelDecomposes_Hnd> it(decomposedBy);
    EXPECT_EQ((*it).GetInstanceId(), relation.GetInstanceId());
    // As with references, the members come back as the declared class IfcRelDecomposes, while the
    // kind test recognises the IfcRelAggregates instance.
    EXPECT_EQ((*it).GetEntityDefinition(), EdmGetEntityDefinition("IfcRelDecomposes"));
    EXPECT_TRUE(IsIfcRelAggregates(*it));
    EXPECT_EQ(storey.GetDecomposes().GetMemberCount(), 1);
    // Without a relationship the inverse list does not exist, just like an unset explicit list.
    EXPECT_EQ(IfcWall_Hnd(New("IfcWall")).GetHasOpenings().Aggregate()->Exists(), kIfcFalse);

    IfcGroup_Hnd group(New("IfcGroup"));
    // This inverse is handed out as a single handle, not as a list. While no relationship points
    // at the group, the handle is invalid but still knows its declared entity.
    IfcRelAssignsToGroup_Hnd none = group.GetIsGroupedBy();
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetEntityDefinition(), EdmGetEntityDefinition("IfcRelAssignsToGroup"));
    IfcTypedAggregate<IfcObject_Hnd> members;
    members.AddHandle(building);
    IfcRelAssignsToGroup_Hnd assigns =
        CreateIfcRelAssignsToGroup(factory, IfcGloballyUniqueId("1123456789012345678901"), IfcOwnerHistory_Hnd(),
                                           IfcLabel(), IfcText(), members, IfcObjectTypeEnum(), group);
    EXPECT_EQ(group.GetIsGroupedBy().GetInstanceId(), assigns.GetInstanceId());
}

// A copy the toolkit cannot complete leaves the attribute as it was.
TEST_F(IfcModelTest, AnAggregateSetterThatFailsKeepsTheOldValue) {
    IfcTelecomAddress_Hnd address(New("IfcTelecomAddress"));
    IfcTypedAggregate<IfcLabel> numbers;
    numbers.Aggregate()->AppendString(IfcLabel("1"));
    address.SetTelephoneNumbers(numbers);
    SdaiAttr attribute = EdmGetAttrDefinition(LookupIfcTelecomAddressDefinitions(), "TelephoneNumbers");
    // Instances into a list of labels: the toolkit refuses the copy.
    IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
    points.AddHandle(IfcCartesianPoint_Hnd(New("IfcCartesianPoint")));
    // The write function is called directly because the typed setter takes a list of labels and
    // would not compile with points.
    IfcWriteAggregate(address.GetInstanceId(), attribute, sdaiSTRING, false, points.Aggregate());
    IfcTypedAggregate<IfcLabel> after = address.GetTelephoneNumbers();
    // A writer that emptied the old list before copying would leave a count of 0 here.
    ASSERT_EQ(after.GetMemberCount(), 1);
    EXPECT_STREQ(after[0].GetText(), "1");
}

// The integer lists (RefLatitude, RefLongitude) are written member by member; a refused member leaves the
// attribute as it was too. Integers into a list of labels: the toolkit refuses the first member.
TEST_F(IfcModelTest, AnIntegerListSetterThatFailsKeepsTheOldValue) {
    IfcTelecomAddress_Hnd address(New("IfcTelecomAddress"));
    IfcTypedAggregate<IfcLabel> numbers;
    numbers.Aggregate()->AppendString(IfcLabel("1"));
    address.SetTelephoneNumbers(numbers);
    SdaiAttr attribute = EdmGetAttrDefinition(LookupIfcTelecomAddressDefinitions(), "TelephoneNumbers");
    IfcTypedAggregate<IfcInt> degrees;
    for (int v : {52, 31, 7})
        degrees.Aggregate()->AppendInt(IfcInt(v));
    // The refusal comes at the first member, 52, so the old label "1" has to survive a write that
    // had already begun.
    IfcWriteIntegers(address.GetInstanceId(), attribute, degrees.Aggregate());
    IfcTypedAggregate<IfcLabel> after = address.GetTelephoneNumbers();
    ASSERT_EQ(after.GetMemberCount(), 1);
    EXPECT_STREQ(after[0].GetText(), "1");

    // An unset attribute stays unset.
    IfcTelecomAddress_Hnd fresh(New("IfcTelecomAddress"));
    IfcWriteIntegers(fresh.GetInstanceId(), attribute, degrees.Aggregate());
    // An id of 0 means that no list exists. A failed write must not leave behind an empty list,
    // which would turn an unset attribute into a set one.
    EXPECT_EQ(IfcReadAggregateId(fresh.GetInstanceId(), attribute), 0u);
}

} // namespace
