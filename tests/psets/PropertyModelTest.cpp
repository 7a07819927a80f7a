// The property model in memory: value records, the property classes, their copies and assignment, and the
// set operations (lookup, merging, copies).
#include "psets/CXAttribute.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PsetConstants.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The add-on environment is a member, so it is set up before each test body and outlives the
// properties and sets created in it. Those need it, since their text comparison goes through the
// host.
class PropertyModelTest : public ::testing::Test {
protected:
    HostedAddOn addOn_;
};

// The result is a bare pointer owned by the caller. The tests either put it in a unique_ptr at
// once or hand it to AddProperty and do not free it afterwards.
CXPropertySingleValue* Single(const char* name, const char* type, const char* text) {
    return CXPropertySetFactory::CreateSingleValue(name, type, false, true, text);
}

TEST(PropertyValue, TextReadingsAndWritings) {
    HostedAddOn addOn; // text comparison goes through the host
    struct Case {
        const char* text;
        bool asBool;
        int32_t asLong;
        double asReal;
    };
    // The three readings follow different rules. As a flag, only "1" and "x" are true; "10" and
    // "true" are not. As an integer the leading digits count and the rest is dropped, so " -7.9"
    // gives -7 and "2.5e1" gives 2, while the same text read as a real gives 25.
    const Case cases[] = {
        {"1", true, 1, 1.0},     {"0", false, 0, 0.0},       {"", false, 0, 0.0},  {"x", true, 0, 0.0},
        {"10", false, 10, 10.0}, {"true", false, 0, 0.0},    {"12abc", false, 12, 12.0},
        {"abc", false, 0, 0.0},  {" -7.9", false, -7, -7.9}, {"2.5e1", false, 2, 25.0},
    };
    for (const Case& c : cases) {
        CXPropertyValue value(c.text, "IfcLabel");
        EXPECT_EQ(value.ToBool(), c.asBool) << c.text;
        EXPECT_EQ(value.ToLong(), c.asLong) << c.text;
        EXPECT_DOUBLE_EQ(value.ToReal(), c.asReal) << c.text;
    }
    CXPropertyValue value;
    value.SetReal(2.5);
    // Reals are written with fifteen decimals, trailing zeros included, so code comparing texts
    // has to expect this form.
    EXPECT_STREQ(value.GetText().GetText(), "2.500000000000000");
    value.SetLong(-42);
    EXPECT_STREQ(value.GetText().GetText(), "-42");
    value.SetBool(true);
    EXPECT_STREQ(value.GetText().GetText(), "1");
    // Blanks around the type name are removed when it is set, so later comparisons with type names
    // need not trim.
    value.SetDataType("  IfcLengthMeasure  ");
    EXPECT_STREQ(value.GetDataType().GetText(), "IfcLengthMeasure");
    // Both the text and the type are compared without regard to letter case, so two values can be
    // equal although their texts differ byte by byte.
    EXPECT_TRUE(CXPropertyValue("Abc", "IFCLABEL").IsEqual(CXPropertyValue("aBC", "IfcLabel")));
    EXPECT_FALSE(CXPropertyValue("Abc", "IfcLabel").IsEqual(CXPropertyValue("Abd", "IfcLabel")));
}

TEST_F(PropertyModelTest, NewPropertiesAndSetsCarryTheirAttributes) {
    CXPropertySet set("Pset_WallCommon");
    EXPECT_STREQ(set.GetName().GetText(), "Pset_WallCommon");
    // An IFC GlobalId is always 22 characters long; a new set gets one without being asked.
    EXPECT_EQ(set.GetGlobalId().GetLength(), 22);
    // A new set starts at -1, not at 0.
    EXPECT_EQ(set.definitionIndex, -1);
    EXPECT_FALSE(set.filter);
    const CXAttribute* id = set.Attributes().FindByKey(psets::kKeyGlobalId);
    // The fields below are read through this pointer, so a missing attribute has to end the test
    // here.
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->isReadOnly, 1);
    EXPECT_EQ(id->isSet, 1);

    CXPropertySingleValue single;
    EXPECT_TRUE(single.switchable);
    EXPECT_FALSE(single.readOnly);
    EXPECT_EQ(single.Attributes().GetCount(), 2);
    // The type code is compared with a bare number, so a change to the constant fails here and
    // does not go unnoticed.
    EXPECT_EQ(single.TypeCode(), int32_t(0x50525356));
    CXPropertyComplex complex;
    EXPECT_EQ(complex.Attributes().GetCount(), 3); // Name, Description, UsageName
    EXPECT_NE(complex.Attributes().FindByKey(psets::kKeyUsageName), nullptr);
    EXPECT_EQ(complex.TypeCode(), int32_t(0x50524350));
    // The temporary owner frees the property at the end of the statement, after its flag has been
    // read.
    EXPECT_FALSE(std::unique_ptr<CXPropertyComplex>(CXPropertySetFactory::CreateComplex("c", false))->switchable);
}

TEST_F(PropertyModelTest, HasValueFollowsTheSwitchAndSingleValueSetters) {
    std::unique_ptr<CXPropertySingleValue> single(Single("Width", "IfcLengthMeasure", ""));
    // A switchable property with an empty text counts as having no value.
    EXPECT_FALSE(single->HasValue());
    // Setting a value switches the property on by itself; no separate call is needed.
    single->SetValueReal(1.25);
    EXPECT_TRUE(single->HasValue());
    EXPECT_STREQ(single->value.GetText().GetText(), "1.250000000000000");
    // Switching off empties the text but keeps the data type, so the property can be filled again
    // later without naming its type anew.
    single->SetHasValue(false);
    EXPECT_TRUE(single->value.GetText().IsEmpty());
    EXPECT_STREQ(single->value.GetDataType().GetText(), "IfcLengthMeasure");
    single->switchable = false;
    EXPECT_TRUE(single->HasValue()); // a property that cannot be switched off always has its value
    const std::unique_ptr<CXPropertySingleValue> logical(Single("a", "IfcLogical", ""));
    const std::unique_ptr<CXPropertySingleValue> boolean(Single("a", "IfcBoolean", ""));
    // Only the three-valued IfcLogical offers a list of choices, and the order within the text is
    // fixed. IfcBoolean answers an empty one.
    EXPECT_TRUE(logical->GetLogicalChoices().IsEqualExact("UNKNOWN|FALSE|TRUE"));
    EXPECT_TRUE(boolean->GetLogicalChoices().IsEmpty());
}

TEST_F(PropertyModelTest, EnumeratedValuesAreKeptOnceIgnoringCase) {
    std::unique_ptr<CXPropertyEnumValue> e(CXPropertySetFactory::CreateEnumValue("Op", "PEnum_X", false, true));
    e->AddValue(CXPropertyValue("LEFT", "IfcLabel"));
    // Differs from the value before it in letter case only, so it is dropped and the list ends
    // with two entries, not three.
    e->AddValue(CXPropertyValue("left", "IfcLabel"));
    e->AddValue(CXPropertyValue("RIGHT", "IfcLabel"));
    EXPECT_EQ(e->values.GetCount(), 2);
    EXPECT_TRUE(e->HasValue());
    // For an enumeration, switching off removes the chosen values themselves.
    e->SetHasValue(false);
    EXPECT_EQ(e->values.GetCount(), 0);
}

TEST_F(PropertyModelTest, AssignValueOnlyBetweenPropertiesOfOneClass) {
    std::unique_ptr<CXPropertySingleValue> target(Single("A", "IfcLabel", "old"));
    std::unique_ptr<CXPropertySingleValue> source(Single("A", "IfcText", "new"));
    // The name is the same as the target's, so only the difference in class can be the reason for
    // the refusal below.
    std::unique_ptr<CXPropertyBoundedValue> bounded(CXPropertySetFactory::CreateBoundedValue("A", "IfcReal", false, true));
    EXPECT_FALSE(target->AssignValue(*bounded));
    EXPECT_STREQ(target->value.GetText().GetText(), "old");
    // The data type is taken over together with the text: IfcLabel becomes IfcText.
    EXPECT_TRUE(target->AssignValue(*source));
    EXPECT_STREQ(target->value.GetText().GetText(), "new");
    EXPECT_STREQ(target->value.GetDataType().GetText(), "IfcText");
    // A source without a value changes nothing but still answers true.
    source->SetHasValue(false);
    // The answer tells whether the classes fit, not whether something was copied, so a caller
    // cannot use it to detect a change.
    EXPECT_TRUE(target->AssignValue(*source));
    EXPECT_STREQ(target->value.GetText().GetText(), "new");

    // Gives the source a lower bound, so that it has both a value and a flag which the assignment
    // might carry over.
    bounded->SetLowerBound(CXPropertyValue("1", "IfcReal"));
    auto other = std::unique_ptr<CXPropertyBoundedValue>(CXPropertySetFactory::CreateBoundedValue("A", "IfcReal", false, true));
    EXPECT_TRUE(other->AssignValue(*bounded));
    EXPECT_TRUE(other->hasValue);
    EXPECT_FALSE(other->hasLower); // the bound flags stay as they were
}

TEST_F(PropertyModelTest, ComplexPropertiesAssignMembersByNameAndNestedComplexesAsAWhole) {
    // Builds a complex property with one plain member and one nested complex. Each inner object is
    // handed to its parent, and only the outermost goes to a unique_ptr; wrapping the inner ones
    // too would free them twice.
    auto makeComplex = [](const char* width, const char* depth) {
        auto* complex = CXPropertySetFactory::CreateComplex("Frame", false);
        complex->AddProperty(Single("Width", "IfcLengthMeasure", width));
        auto* inner = CXPropertySetFactory::CreateComplex("Inner", false);
        inner->AddProperty(Single("Depth", "IfcLengthMeasure", depth));
        complex->AddProperty(inner);
        return std::unique_ptr<CXPropertyComplex>(complex);
    };
    auto target = makeComplex("", "");
    auto source = makeComplex("1", "2");
    // A complex property has no value of its own: with all members empty, at both levels, it
    // counts as empty.
    EXPECT_FALSE(target->HasValue());
    // The members are matched by name and receive their values one by one. The nested "Inner" is
    // assigned through its own members in turn, which is how "Depth" gets its 2.
    EXPECT_TRUE(target->AssignValue(*source));
    EXPECT_TRUE(target->HasValue());
    EXPECT_STREQ(static_cast<CXPropertySingleValue*>(target->FindProperty("width"))->value.GetText().GetText(), "1");
    EXPECT_STREQ(static_cast<CXPropertySingleValue*>(target->FindProperty("DEPTH"))->value.GetText().GetText(), "2");
    EXPECT_EQ(target->FindProperty("Inner"), nullptr); // a complex property is searched, never found itself

    std::unique_ptr<CXProperty> copy(source->Clone());
    auto* clone = dynamic_cast<CXPropertyComplex*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetCount(), 2);
    // The copy owns members of its own; shared pointers would be freed by both the source and the
    // clone.
    EXPECT_NE(clone->GetProperty(1), source->GetProperty(1));
    // Two members have the indices 0 and 1, and an index past the end gives null.
    EXPECT_EQ(clone->GetProperty(2), nullptr);
    EXPECT_FALSE(clone->switchable);
}

TEST_F(PropertyModelTest, FindPropertyIgnoresCaseAndSearchesComplexMembersFirstHitWins) {
    CXPropertySet set("S");
    auto* complex = CXPropertySetFactory::CreateComplex("Group", false);
    complex->AddProperty(Single("Member", "IfcLabel", "inner"));
    // The complex goes in before the plain "Member". The search follows the order of adding and
    // enters the complex on the way, so the inner property wins over the outer one of the same
    // name.
    set.AddProperty(complex);
    set.AddProperty(Single("Member", "IfcLabel", "outer"));
    set.AddProperty(Single("Other", "IfcLabel", "x"));
    auto* hit = dynamic_cast<CXPropertySingleValue*>(set.FindProperty("MEMBER"));
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->value.GetText().GetText(), "inner");
    EXPECT_EQ(set.FindProperty("Group"), nullptr);
    EXPECT_EQ(set.FindProperty("missing"), nullptr);
    // The set counts three direct properties. The member inside the complex is not among them, so
    // index 3 is already past the end.
    EXPECT_EQ(set.GetProperty(3), nullptr);
}

TEST_F(PropertyModelTest, ReplaceFromComparesNamesWithCaseAndSeesItsOwnAppends) {
    CXPropertySet set("S");
    set.AddProperty(Single("Width", "IfcLabel", "1"));
    set.AddProperty(Single("Depth", "IfcLabel", "2"));
    CXPropertySet other("T");
    other.AddProperty(Single("Depth", "IfcLabel", "20"));
    other.AddProperty(Single("WIDTH", "IfcLabel", "10"));
    other.AddProperty(Single("WIDTH", "IfcLabel", "11"));
    // "Depth" matches and is replaced at index 1. The first "WIDTH" matches nothing and is
    // appended at index 2. The second one then finds that new entry and replaces it, which leaves
    // three properties and not four.
    EXPECT_TRUE(set.ReplaceFrom(other));
    ASSERT_EQ(set.GetCount(), 3);
    auto text = [&](int32_t i) {
        return std::string(static_cast<CXPropertySingleValue*>(set.GetProperty(i))->value.GetText().GetText());
    };
    EXPECT_EQ(text(0), "1");  // "WIDTH" differs in case: appended, not replaced
    EXPECT_EQ(text(1), "20"); // replaced in place
    EXPECT_EQ(text(2), "11"); // the second "WIDTH" replaced the clone appended before it
}

TEST_F(PropertyModelTest, AssignAndCloneCopyEverythingCloneMayTakeANewGlobalId) {
    CXPropertySet set("Pset_DoorCommon");
    set.filter = true;
    set.definitionIndex = 7;
    set.AddProperty(Single("FireRating", "IfcLabel", "F30"));
    // The flag decides only about the GlobalId: false keeps the original's, true makes a new one.
    // A second set in the same model needs the new one, as GlobalIds must be unique there.
    std::unique_ptr<CXPropertySet> same(set.Clone(false));
    std::unique_ptr<CXPropertySet> fresh(set.Clone(true));
    for (const CXPropertySet* copy : {same.get(), fresh.get()}) {
        EXPECT_STREQ(copy->GetName().GetText(), "Pset_DoorCommon");
        EXPECT_TRUE(copy->filter);
        EXPECT_EQ(copy->definitionIndex, 7);
        ASSERT_EQ(copy->GetCount(), 1);
        // The properties are copied as well, so a change in the clone leaves the original alone.
        EXPECT_NE(copy->GetProperty(0), set.GetProperty(0));
    }
    EXPECT_TRUE(same->GetGlobalId().IsEqualExact(set.GetGlobalId()));
    EXPECT_FALSE(fresh->GetGlobalId().IsEqualExact(set.GetGlobalId()));
    EXPECT_EQ(fresh->GetGlobalId().GetLength(), 22);
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    // After clearing, the index is 0 and not the -1 of a newly made set, so it must not be taken
    // as a sign that no definition was assigned.
    EXPECT_EQ(set.definitionIndex, 0);
    EXPECT_FALSE(set.filter);
}

TEST(PropertyCodes, EveryStoredCodeMakesItsClassAndNoOtherCodeDoes) {
    const int32_t codes[] = {psets::kCodeSingleValue, psets::kCodeEnumValue,      psets::kCodeListValue,
                             psets::kCodeBoundedValue, psets::kCodeTableValue,    psets::kCodeReferenceValue,
                             psets::kCodeComplex};
    HostedAddOn addOn;
    for (int32_t code : codes) {
        // The created object is owned by the caller and freed at the end of each pass.
        std::unique_ptr<CXProperty> property(CreatePropertyByTypeCode(code));
        ASSERT_NE(property, nullptr);
        // Asks the new object for its code, so a code that is mapped to the wrong class is caught
        // as well.
        EXPECT_EQ(property->TypeCode(), code);
    }
    // The code of the base class is not one that can be created; like an unknown code it answers
    // null, and callers have to test for that.
    EXPECT_EQ(CreatePropertyByTypeCode(psets::kCodeBase), nullptr);
    EXPECT_EQ(CreatePropertyByTypeCode(0), nullptr);
    EXPECT_EQ(psets::kCodeBase, int32_t(0x50525350));
}

} // namespace
