// Enumerations: the 65 literal tables against the schema, the set flag and index rules, and the literal text
// moved to and from a model attribute.
#include "IfcValueFixture.h"

#include "binding/generated/IfcEnums.h"
#include "binding/EdmValueWrappers.h"
#include "express/Parser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using binding_test::IfcModelTest;

namespace {

// The parsed EXPRESS schema is the reference. Its enumeration types are indexed by name, then each
// row of gIfcEnumerations is looked up there and compared in count, text and order. Order matters
// because a value stores only the index of its literal.
TEST(IfcEnumTables, EqualTheSchemaListsLiteralForLiteral) {
    express::ParseResult parsed = express::ParseFile(IFC2X2_SCHEMA_EXP);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // The map points into the item lists owned by parsed, so parsed must stay alive and unchanged
    // while the map is used.
    std::map<std::string, const std::vector<std::string>*> schema;
    for (const auto& t : parsed.schemas.at(0).types)
        if (t.underlying.kind == express::TypeKind::Enumeration)
            schema[t.name] = &t.underlying.items;

    ASSERT_EQ(kIfcEnumerationCount, 65);
    for (const IfcEnumerationInfo& e : gIfcEnumerations) {
        SCOPED_TRACE(e.name);
        // Has to come before the lookup below: operator[] would insert a null pointer for an
        // unknown name, which would then be dereferenced.
        ASSERT_TRUE(schema.count(e.name));
        const std::vector<std::string>& literals = *schema[e.name];
        // An ASSERT rather than an EXPECT, since the loop indexes the schema's list up to e.count.
        ASSERT_EQ(e.count, static_cast<int32_t>(literals.size()));
        for (int32_t i = 0; i < e.count; ++i)
            EXPECT_EQ(literals[i], e.literals[i]);
        // Each table holds a null pointer after its last literal, one slot more than its count.
        EXPECT_EQ(e.literals[e.count], nullptr);
    }
    // Counts the binding relies on.
    EXPECT_EQ(IfcDerivedUnitEnum::LiteralCount(), 49);
    EXPECT_EQ(IfcSIUnitName::LiteralCount(), 30);
    EXPECT_EQ(IfcRoleEnum::LiteralCount(), 23);
}

// Every literal has a named constant holding its index: the constant builds the value whose text is the literal.
TEST(IfcEnumValues, NamedConstantsAreTheLiteralsIndices) {
    struct Case {
        // Taken from a temporary that is gone once the array is built, so the text must not live
        // inside the enum value.
        const char* text;
        int32_t constant;
        const char* literal;
    };
    const Case cases[] = {
        {IfcWallTypeEnum(IfcWallTypeEnum::STANDARD).ToText(), IfcWallTypeEnum::STANDARD, "STANDARD"},
        {IfcWallTypeEnum(IfcWallTypeEnum::NOTDEFINED).ToText(), IfcWallTypeEnum::NOTDEFINED, "NOTDEFINED"},
        {IfcChangeActionEnum(IfcChangeActionEnum::DELETED).ToText(), IfcChangeActionEnum::DELETED, "DELETED"},
        {IfcSIUnitName(IfcSIUnitName::METRE).ToText(), IfcSIUnitName::METRE, "METRE"},
        {IfcSIPrefix(IfcSIPrefix::MILLI).ToText(), IfcSIPrefix::MILLI, "MILLI"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.text, c.literal);
        EXPECT_GE(c.constant, 0) << c.literal;
    }
    HostedAddOn addOn; // the text match goes through the host
    IfcRoofTypeEnum roof;
    roof.SetFromText("HIP_ROOF");
    EXPECT_EQ(roof.GetValue(), IfcRoofTypeEnum::HIP_ROOF);
}

// An unset value answers LiteralCount() - 1, for example 48 for the 49 literals of
// IfcDerivedUnitEnum. GetValue alone therefore can't tell unset from the last literal; IsSet or a
// null ToText can.
TEST(IfcEnumValues, UnsetAnswersTheLastLiteralAndNoText) {
    HostedAddOn addOn;
    IfcSIPrefix prefix;
    EXPECT_FALSE(prefix.IsSet());
    EXPECT_EQ(prefix.ToText(), nullptr);
    EXPECT_EQ(prefix.GetValue(), 15);
    EXPECT_STREQ(IfcSIPrefix::Literals()[15], "ATTO");
    EXPECT_EQ(IfcSIUnitName(gIfcNullMarker).GetValue(), 29);
    EXPECT_EQ(IfcDirectionSenseEnum().GetValue(), 1);
    EXPECT_EQ(IfcDerivedUnitEnum().GetValue(), 48);
}

TEST(IfcEnumValues, IndexOutsideTheTableIsSetButHasNoText) {
    HostedAddOn addOn;
    // The constructor takes the index as given and marks the value set. The range matters only
    // when the text is asked for: 4 has one, 5 and -1 give null.
    IfcWallTypeEnum past(5);
    EXPECT_TRUE(past.IsSet());
    EXPECT_EQ(past.ToText(), nullptr);
    EXPECT_EQ(IfcWallTypeEnum(-1).ToText(), nullptr);
    EXPECT_STREQ(IfcWallTypeEnum(4).ToText(), IfcWallTypeEnum::Literals()[4]);
}

TEST(IfcEnumValues, TextMatchesOnlyTheExactLiteral) {
    HostedAddOn addOn;
    IfcElementCompositionEnum value;
    value.SetFromText("ELEMENT");
    EXPECT_TRUE(value.IsSet());
    EXPECT_EQ(value.GetValue(), 1);

    IfcElementCompositionEnum lower;
    lower.SetFromText("element");
    EXPECT_FALSE(lower.IsSet());
    lower.SetFromText(nullptr);
    EXPECT_FALSE(lower.IsSet());

    // A text without a match changes nothing: an unset value stays unset, and this one keeps index
    // 2. A caller can't detect the miss from a value that was set before.
    IfcElementCompositionEnum kept(2);
    kept.SetFromText("NO_SUCH_LITERAL");
    EXPECT_TRUE(kept.IsSet());
    EXPECT_EQ(kept.GetValue(), 2);
}

// Compare answers 2 for equal, 0 for different and 1 as soon as either side is unset, even for an
// unset value against itself. The result can't be used as a bool, since 1 doesn't mean equal.
TEST(IfcEnumValues, CompareIsThreeValued) {
    HostedAddOn addOn;
    IfcBooleanOperator a(1), b(1), c(2), unset;
    EXPECT_EQ(a.Compare(b), 2);
    EXPECT_EQ(a.Compare(c), 0);
    EXPECT_EQ(a.Compare(unset), 1);
    EXPECT_EQ(unset.Compare(unset), 1);
    EXPECT_EQ(a.Compare(a), 2);
    a.Unset();
    EXPECT_EQ(a.ToText(), nullptr);
    EXPECT_EQ(a.Compare(b), 1); // even with the same former index
}

TEST(IfcEnumValues, CopiesAreIndependent) {
    HostedAddOn addOn;
    IfcRoofTypeEnum source(3);
    IfcRoofTypeEnum copy(source);
    copy.SetValue(4);
    EXPECT_EQ(source.GetValue(), 3);
    IfcRoofTypeEnum assigned;
    assigned = source;
    source.Unset();
    EXPECT_TRUE(assigned.IsSet());
    EXPECT_EQ(assigned.GetValue(), 3);
    assigned = gIfcNullMarker;
    EXPECT_FALSE(assigned.IsSet());
    // Assignment through the alias is self-assignment, which must keep both the index 4 and the
    // set flag.
    IfcRoofTypeEnum& alias = copy;
    copy = alias;
    EXPECT_EQ(copy.GetValue(), 4);
}

TEST_F(IfcModelTest, EnumerationTravelsAsItsLiteral) {
    SdaiInstance history = New("IfcOwnerHistory");
    SdaiAttr changeAction = Attr("IfcOwnerHistory", "ChangeAction");
    ASSERT_NE(history, 0u);
    ASSERT_NE(changeAction, 0u);

    IfcChangeActionEnum unsetRead;
    // Reading an attribute that was never written succeeds; the missing value shows only in IsSet,
    // not in the return value.
    EXPECT_TRUE(EdmGetAttrEnum(history, changeAction, sdaiENUMERATION, unsetRead));
    EXPECT_FALSE(unsetRead.IsSet());
    EXPECT_EQ(unsetRead.GetValue(), IfcChangeActionEnum::LiteralCount() - 1);

    IfcChangeActionEnum deleted(3);
    ASSERT_STREQ(deleted.ToText(), "DELETED");
    ASSERT_TRUE(EdmPutAttr(history, changeAction, sdaiENUMERATION, deleted.ToText()));
    IfcChangeActionEnum read;
    EXPECT_TRUE(EdmGetAttrEnum(history, changeAction, sdaiENUMERATION, read));
    EXPECT_TRUE(read.IsSet());
    EXPECT_EQ(read.GetValue(), 3);

    // A value outside the table has no text: writing it leaves the attribute unset.
    IfcChangeActionEnum outside(17);
    // The attribute still holds DELETED from the write above, so the null text has to clear a
    // stored value, and the call still reports success.
    EXPECT_TRUE(EdmPutAttr(history, changeAction, sdaiENUMERATION, outside.ToText()));
    IfcChangeActionEnum after;
    EXPECT_TRUE(EdmGetAttrEnum(history, changeAction, sdaiENUMERATION, after));
    EXPECT_FALSE(after.IsSet());
}

} // namespace
