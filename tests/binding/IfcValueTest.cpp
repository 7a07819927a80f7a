// Simple values and defined types: unset states, setters and three-valued comparisons, the defined types
// against the schema, and their type ids from a real database.
#include "IfcValueFixture.h"

#include "binding/IfcSimpleValues.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/EdmValueWrappers.h"
#include "express/Parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using binding_test::IfcModelTest;

namespace {

// Needs a program in which no database has been opened and no schema compiled yet (CTest runs each test in a
// program of its own); run together with the others in one program, it steps aside once a type was looked up.
TEST(IfcValueWithoutDatabase, CarriesTypeIdZeroAndStillWorksAsAPlainValue) {
    // Declared first, so by the language's reverse order of destruction it outlives the values
    // made after it in the test. The other tests that declare one keep the same order.
    HostedAddOn addOn;
    EdmInstallErrorHandler();
    // The real's type id serves as the probe: a non-zero answer means the id was already found.
    // GTEST_SKIP returns from the test body, so the zero ids expected below are checked only in a
    // program that has looked nothing up.
    if (LookupRealTypeId() != 0)
        GTEST_SKIP() << "an earlier test of this program looked the types up";
    IfcLengthMeasure length(2.5);
    EXPECT_EQ(length.Imp()->GetTypeId(), 0u);
    EXPECT_EQ(length.IsSet(), 2);
    EXPECT_EQ(length.GetReal(), 2.5);
    EXPECT_EQ(length.Compare(IfcLengthMeasure(2.5)), 2);
    // A failed lookup answers zero and must not be kept as final: DefinedTypesCarryTheirOwnTypeId
    // expects the real's id to be non-zero once a database is open.
    EXPECT_EQ(LookupIfcLengthMeasureTypeId(), 0u);
    EXPECT_EQ(LookupRealTypeId(), 0u);
}

TEST(IfcInt, UnsetAnswersTheLargestIntegerAndKeepsNoValue) {
    HostedAddOn addOn;
    // IsSet answers 0 or 2, the same codes that Compare uses for false and true. A default value
    // and one made from the null marker start in the same unset state.
    IfcInt value;
    EXPECT_EQ(value.IsSet(), 0);
    EXPECT_EQ(value.GetInt(), 2147483647);
    value.SetInt(5);
    EXPECT_EQ(value.GetInt(), 5);
    value.Unset();
    EXPECT_EQ(value.IsSet(), 0);
    // Unset drops the 5, so the getter falls back to the largest integer. IfcReal behaves
    // differently and keeps its old number.
    EXPECT_EQ(value.GetInt(), 2147483647);
    EXPECT_EQ(IfcInt(gIfcNullMarker).IsSet(), 0);
}

TEST(IfcInt, CompareAnswersUnknownForAnyUnsetOperand) {
    HostedAddOn addOn;
    IfcInt set(3), unset;
    // Compare has three answers: 0 for different, 1 for unknown and 2 for equal. Code that treats
    // the result as a plain bool would take unknown for equal.
    EXPECT_EQ(set.Compare(unset), 1);
    // Two separate unset objects answer 1 although their content is alike. Only the identity of
    // the object on the next line turns the answer into 2.
    EXPECT_EQ(unset.Compare(IfcInt()), 1);
    EXPECT_EQ(unset.Compare(unset), 2); // the same object
    EXPECT_EQ(set.Compare(IfcInt(3)), 2);
    EXPECT_EQ(set.Compare(IfcInt(4)), 0);
}

// An unset value compared with itself: integers, logicals and strings answer 2 before asking their
// implementation, reals, numbers and booleans answer what the implementation says of an unset operand (1).
TEST(IfcSimpleValue, AnUnsetValueComparedWithItself) {
    HostedAddOn addOn;
    IfcInt integer;
    IfcReal real;
    IfcCountMeasure number;
    IfcBoolean boolean;
    IfcLogical logical;
    IfcString string;
    EXPECT_EQ(integer.Compare(integer), 2);
    EXPECT_EQ(real.Compare(real), 1);
    EXPECT_EQ(number.Compare(number), 1);
    EXPECT_EQ(boolean.Compare(boolean), 1);
    EXPECT_EQ(logical.Compare(logical), 2);
    EXPECT_EQ(string.Compare(string), 2);
    // Without implementation the same rule holds; any other operand answers 1.
    IfcLogical emptyLogical(static_cast<IfcLogical_Imp*>(nullptr));
    // The cast picks the constructor that takes an implementation pointer. The value then holds no
    // implementation at all, which is a different state from an unset value that has one.
    IfcBoolean emptyBoolean(static_cast<IfcBoolean_Imp*>(nullptr));
    EXPECT_EQ(emptyLogical.Compare(emptyLogical), 2);
    EXPECT_EQ(emptyLogical.Compare(IfcLogical(2)), 1);
    EXPECT_EQ(emptyBoolean.Compare(emptyBoolean), 1);
    EXPECT_EQ(IfcBoolean(true).Compare(emptyBoolean), 1);
}

TEST(IfcReal, UnsetKeepsTheStoredNumber) {
    HostedAddOn addOn;
    IfcReal value;
    // A new real answers the largest double, but this is only its starting content and not a mark
    // that Unset restores.
    EXPECT_EQ(value.GetReal(), 1.7976931348623157e308);
    value.SetReal(2.5);
    value.Unset();
    EXPECT_EQ(value.IsSet(), 0);
    // Unset clears the state and leaves 2.5 in place, so a caller has to ask IsSet and cannot tell
    // from the number whether the real holds a value.
    EXPECT_EQ(value.GetReal(), 2.5);
    IfcReal fromInt;
    // Taking over a set integer also marks the real as set, so no separate setter call is needed:
    // 7 becomes 7.0 with IsSet 2.
    fromInt.SetFromInt(IfcInt(7));
    EXPECT_EQ(fromInt.IsSet(), 2);
    EXPECT_EQ(fromInt.GetReal(), 7.0);
}

TEST(IfcValueWithoutImplementation, AnswersNeutralResults) {
    HostedAddOn addOn;
    IfcInt i(static_cast<IfcInt_Imp*>(nullptr));
    IfcReal r(static_cast<IfcReal_Imp*>(nullptr));
    IfcString s(static_cast<IfcString_Imp*>(nullptr));
    // Setters on a value without implementation do nothing and create none. The 4 is lost, and
    // GetInt below answers 1, which is neither the 4 nor the largest integer of an unset value.
    i.SetInt(4);
    r.SetReal(4);
    s.SetText("x");
    EXPECT_EQ(i.GetInt(), 1);
    EXPECT_EQ(i.IsSet(), 0);
    EXPECT_EQ(r.GetReal(), 0.0);
    EXPECT_EQ(r.Compare(IfcReal(1.0)), 1);
    EXPECT_EQ(s.GetText(), nullptr);
    EXPECT_EQ(IfcReal(r).Imp(), nullptr); // a real's copy without implementation has none either
    EXPECT_EQ(IfcInt(i).IsSet(), 0);      // other copies are unset values
    // Building a defined type from a real without implementation gives an unset value, unlike the
    // copy of the real itself, which stays without implementation.
    IfcLengthMeasure fromEmpty(r);
    EXPECT_EQ(fromEmpty.IsSet(), 0);
}

TEST(IfcNumber, KeepsItsKindAndComparesOnlyWithinIt) {
    HostedAddOn addOn;
    IfcCountMeasure integer;
    integer.SetInt(2);
    IfcCountMeasure real(2.0);
    // A number remembers whether it was given an integer or a real, and values of different kinds
    // are not converted for the comparison: 2 against 2.0 answers unknown (1), not equal.
    EXPECT_EQ(integer.Compare(real), 1);
    EXPECT_EQ(integer.IsReal(), 0);
    EXPECT_EQ(real.IsReal(), 1);
    // Conversion works in one direction only. The integer 2 becomes the real 2.0 below, while the
    // real 2.0 gives an unset integer, and GetInt answers the largest integer as for an unset
    // value.
    EXPECT_EQ(real.GetAsInt().IsSet(), 0);
    EXPECT_EQ(real.GetInt(), 2147483647);
    IfcReal asReal = integer.GetAsReal();
    EXPECT_EQ(asReal.IsSet(), 2);
    EXPECT_EQ(asReal.GetReal(), 2.0);

    IfcCountMeasure copy(integer);
    EXPECT_EQ(copy.IsReal(), 0);
    EXPECT_EQ(copy.GetInt(), 2);
    IfcNumericMeasure assigned;
    // The cast selects the assignment from the common number class, since the two sides are
    // different defined types. The integer 2 arrives with its kind intact.
    assigned = static_cast<const IfcNumber&>(integer);
    EXPECT_EQ(assigned.GetInt(), 2);
    integer.Unset();
    // Once unset, the number answers the largest double, although it held an integer before.
    EXPECT_EQ(integer.GetReal(), 1.7976931348623157e308);
}

TEST(IfcBoolean, CodeOneIsUnsetAndUnknown) {
    HostedAddOn addOn;
    IfcBoolean value;
    EXPECT_EQ(value.IsSet(), 0);
    // The boolean has no set flag of its own; code 1 means unset. SetCode accepts no 7 and stores
    // 1 instead, so the value still counts as unset.
    value.SetCode(7);
    EXPECT_EQ(value.GetCode(), 1);
    EXPECT_EQ(value.IsSet(), 0);
    // The raw setter stores the 7 without that check. As only code 1 means unset, the value now
    // counts as set with a code that is neither true (2) nor false (0).
    value.SetCodeRaw(7);
    EXPECT_EQ(value.GetCode(), 7);
    EXPECT_EQ(value.IsSet(), 2);
    EXPECT_EQ(IfcBoolean(true).GetCode(), 2);
    EXPECT_EQ(IfcBoolean(false).GetCode(), 0);
    IfcBoolean fromInt;
    fromInt.SetFromInt(IfcInt(5)); // SetCode with 5: not a code, so unknown
    EXPECT_EQ(fromInt.GetCode(), 1);
    EXPECT_EQ(IfcBoolean(true).Compare(IfcBoolean(true)), 2);
    EXPECT_EQ(IfcBoolean().Compare(IfcBoolean(true)), 1);
}

TEST(IfcLogical, SetFlagIsSeparateFromTheCode) {
    HostedAddOn addOn;
    IfcLogical value;
    value.SetCode(7);
    EXPECT_EQ(value.IsSet(), 0);
    EXPECT_EQ(value.GetCode(), 1);
    // For a logical, unknown is a real value: SetCode(1) marks it as set, whereas the refused 7
    // above left the same code 1 with the flag clear. Code 1 alone therefore says nothing about
    // being set.
    value.SetCode(1);
    EXPECT_EQ(value.IsSet(), 2);
    EXPECT_EQ(value.GetCode(), 1);

    IfcLogical raw;
    // The raw setter changes the code and leaves the set flag alone, so the value holds 2 and
    // still counts as unset. For the boolean the same call would make it set.
    raw.SetCodeRaw(2);
    EXPECT_EQ(raw.IsSet(), 0);
    EXPECT_EQ(raw.GetCode(), 2);

    IfcLogical never;
    IfcLogical copy(never); // a logical's copy is always set
    EXPECT_EQ(copy.IsSet(), 2);
    EXPECT_EQ(copy.GetCode(), 1);

    IfcLogical flag;
    // A flag is read as a truth value, so 9 gives code 2. SetCode would refuse such a number.
    flag.SetFromFlag(9);
    EXPECT_EQ(flag.GetCode(), 2);
    EXPECT_EQ(flag.Compare(IfcLogical(2)), 2);
    EXPECT_EQ(flag.Compare(IfcLogical()), 1);
}

TEST(IfcString, OwnsACopyOfItsText) {
    HostedAddOn addOn;
    // A null pointer means no value, while the empty text below is a value of its own, so the two
    // must not be merged.
    EXPECT_EQ(IfcString(static_cast<const char*>(nullptr)).IsSet(), 0);
    IfcString empty("");
    EXPECT_EQ(empty.IsSet(), 2);
    EXPECT_STREQ(empty.GetText(), "");

    char buffer[] = "abc";
    IfcString value(buffer);
    buffer[0] = 'x';
    EXPECT_STREQ(value.GetText(), "abc");
    IfcString& alias = value;
    // Assigning an object to itself must keep the text. An assignment that released the old buffer
    // before copying would read freed memory here.
    value = alias;
    EXPECT_STREQ(value.GetText(), "abc");
    // The argument points into the value's own buffer, so SetText has to take its copy before it
    // lets the old text go.
    value.SetText(value.GetText());
    EXPECT_STREQ(value.GetText(), "abc");

    EXPECT_EQ(value.Compare(IfcString("abc")), 2);
    EXPECT_EQ(value.Compare(IfcString("ABC")), 0); // letter case counts
    EXPECT_EQ(value.Compare(IfcString()), 1);
}

// ---- Defined types against the schema ----

struct SchemaType {
    // Basic EXPRESS type at the end of the chain of named types, or empty when the chain leads to
    // a name that the schema does not declare.
    std::string base;
    // Name of the type directly underneath, or empty when the type stands on a basic type.
    std::string parent;
};

std::map<std::string, SchemaType> SchemaDefinedTypes() {
    express::ParseResult parsed = express::ParseFile(IFC2X2_SCHEMA_EXP);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    // The pointers refer into the parse result, which therefore has to live until the function
    // ends. The map that is returned holds only copied strings.
    std::map<std::string, const express::TypeDecl*> types;
    for (const auto& t : parsed.schemas.at(0).types)
        types[t.name] = &t;
    std::map<std::string, SchemaType> out;
    for (const auto& [name, decl] : types) {
        SchemaType st;
        const express::TypeDecl* t = decl;
        if (t->underlying.kind == express::TypeKind::Named)
            st.parent = t->underlying.name;
        // Follows named types down to a basic one: IfcPositiveLengthMeasure is declared as
        // IfcLengthMeasure, which is REAL, so its base is REAL and its parent IfcLengthMeasure.
        // The depth limit ends a circular chain. Asking count first keeps operator[] from adding
        // null entries to the map that the outer loop is walking.
        for (int depth = 0; t && t->underlying.kind == express::TypeKind::Named && depth < 16; ++depth)
            t = types.count(t->underlying.name) ? types[t->underlying.name] : nullptr;
        if (t) {
            switch (t->underlying.kind) {
            case express::TypeKind::Real: st.base = "REAL"; break;
            case express::TypeKind::Integer: st.base = "INTEGER"; break;
            case express::TypeKind::Number: st.base = "NUMBER"; break;
            case express::TypeKind::String: st.base = "STRING"; break;
            default: st.base = "OTHER"; break;
            }
        }
        out[name] = st;
    }
    return out;
}

TEST(IfcDefinedTypes, AreTheSeventySevenOfTheBindingAsTheSchemaDeclaresThem) {
    ASSERT_EQ(kIfcDefinedTypeCount, 77);
    std::map<std::string, SchemaType> schema = SchemaDefinedTypes();
    std::map<std::string, int> perBase;
    int overDefined = 0;
    for (const IfcDefinedTypeInfo& info : gIfcDefinedTypes) {
        SCOPED_TRACE(info.name);
        // Has to come before the operator[] calls below, which would add an empty entry for an
        // unknown name and report a misleading difference.
        ASSERT_TRUE(schema.count(info.name));
        EXPECT_EQ(schema[info.name].base, info.base);
        EXPECT_EQ(schema[info.name].parent, info.parent ? info.parent : "");
        ++perBase[info.base];
        overDefined += info.parent != nullptr;
    }
    // The four counts per base add up to the whole table: 66 + 4 + 2 + 5 = 77. The types declared
    // over another defined type are counted separately and are already part of these.
    EXPECT_EQ(perBase["REAL"], 66);
    EXPECT_EQ(overDefined, 4);
    EXPECT_EQ(perBase["INTEGER"], 4);
    EXPECT_EQ(perBase["NUMBER"], 2);
    EXPECT_EQ(perBase["STRING"], 5);
}

TEST(IfcDefinedTypes, HoldWhateverTheirBaseHolds) {
    HostedAddOn addOn;
    // The schema's rule that the measure is positive is not applied by the value class; it stores
    // -3.0 as given.
    IfcPositiveLengthMeasure negative(-3.0);
    EXPECT_EQ(negative.GetReal(), -3.0);
    // The braces matter: with parentheses this line would declare a function instead of a
    // variable.
    IfcLabel fromUnset{IfcString()};
    EXPECT_EQ(fromUnset.IsSet(), 0);
    IfcLabel fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.IsSet(), 0);
    IfcLabel label("abc");
    IfcLabel copy(label);
    EXPECT_STREQ(copy.GetText(), "abc");
    label = "def";
    EXPECT_STREQ(label.GetText(), "def");
    EXPECT_STREQ(copy.GetText(), "abc");
    IfcDimensionCount count;
    count = 3;
    EXPECT_EQ(count.GetInt(), 3);
}

// ---- Type ids from a database ----

TEST_F(IfcModelTest, DefinedTypesCarryTheirOwnTypeId) {
    IfcReal plain;
    ASSERT_NE(plain.Imp()->GetTypeId(), 0u); // the cell left empty without database is filled now
    EXPECT_EQ(plain.Imp()->GetTypeId(), EdmGetDefinedType("IfcReal"));

    // Only the number is taken from the plain real. The new value carries the id of its own type,
    // which the last check of this group compares with the real's id.
    IfcPositiveLengthMeasure fromReal{IfcReal(2.5)};
    EXPECT_EQ(fromReal.IsSet(), 2);
    EXPECT_EQ(fromReal.GetReal(), 2.5);
    EXPECT_EQ(fromReal.Imp()->GetTypeId(), EdmGetDefinedType("IfcPositiveLengthMeasure"));
    EXPECT_NE(fromReal.Imp()->GetTypeId(), plain.Imp()->GetTypeId());

    IfcLabel label("abc");
    EXPECT_EQ(label.Imp()->GetTypeId(), EdmGetDefinedType("IfcLabel"));
    IfcLabel copy(label);
    EXPECT_EQ(copy.Imp()->GetTypeId(), label.Imp()->GetTypeId());
    IfcIdentifier identifier("id");
    // AssignString takes over the text but leaves the type id alone, so the identifier does not
    // turn into a label. The integer assignment further down does change the id.
    identifier.AssignString(label);
    EXPECT_STREQ(identifier.GetText(), "abc");
    EXPECT_EQ(identifier.Imp()->GetTypeId(), EdmGetDefinedType("IfcIdentifier"));
    EXPECT_EQ(IfcString("x").Imp()->GetTypeId(), 0u);

    // The plain integer's assignment gives the value the plain integer's id.
    IfcTimeStamp stamp(12);
    EXPECT_EQ(stamp.Imp()->GetTypeId(), EdmGetDefinedType("IfcTimeStamp"));
    static_cast<IfcInt&>(stamp) = 13;
    EXPECT_EQ(stamp.Imp()->GetTypeId(), EdmGetDefinedType("IfcInteger"));
    EXPECT_EQ(stamp.GetInt(), 13);

    for (const IfcDefinedTypeInfo& info : gIfcDefinedTypes)
        EXPECT_EQ(info.lookup(), EdmGetDefinedType(info.name)) << info.name;
}

TEST_F(IfcModelTest, TypeIdIsAskedOfTheToolkitOncePerType) {
    IfcReal warmUp; // the plain real's cell is filled here, if it was not before
    auto first = CallsDuring([] { IfcThermalAdmittanceMeasure value; });
    // At most one and not exactly one, because an earlier test in the same program may already
    // have filled this type's cell.
    EXPECT_LE(Count(first, "edmiGetDefinedTypeBN"), 1);
    auto later = CallsDuring([] {
        IfcThermalAdmittanceMeasure a;
        IfcThermalAdmittanceMeasure b(1.0);
    });
    EXPECT_EQ(Count(later, "edmiGetDefinedTypeBN"), 0);
}

// Values go to the toolkit as their raw content under their type code and come back into fresh values.
TEST_F(IfcModelTest, ValuesTravelThroughModelAttributes) {
    SdaiInstance history = New("IfcOwnerHistory");
    SdaiAttr created = Attr("IfcOwnerHistory", "CreationDate");
    IfcTimeStamp stamp(1234567);
    ASSERT_TRUE(EdmPutAttrSimple(history, created, kIfcIntTypeCode, stamp.GetInt()));
    IfcTimeStamp readStamp;
    ASSERT_TRUE(EdmGetAttrInt(history, created, kIfcIntTypeCode, readStamp));
    EXPECT_EQ(readStamp.Compare(stamp), 2);
    EXPECT_EQ(readStamp.Imp()->GetTypeId(), EdmGetDefinedType("IfcInteger")); // stored through IfcInt's assignment

    SdaiInstance storey = New("IfcBuildingStorey");
    SdaiAttr elevation = Attr("IfcBuildingStorey", "Elevation");
    // Starts with 9.0 so that the check can tell a read that clears the value from one that leaves
    // it untouched. Reading an attribute without a value succeeds and gives an unset result.
    IfcLengthMeasure unsetRead(9.0);
    ASSERT_TRUE(EdmGetAttrReal(storey, elevation, kIfcRealTypeCode, unsetRead));
    EXPECT_EQ(unsetRead.IsSet(), 0);
    ASSERT_TRUE(EdmPutAttrReal(storey, elevation, kIfcRealTypeCode, IfcLengthMeasure(-2.75).GetReal()));
    IfcLengthMeasure readElevation;
    ASSERT_TRUE(EdmGetAttrReal(storey, elevation, kIfcRealTypeCode, readElevation));
    EXPECT_EQ(readElevation.GetReal(), -2.75);

    SdaiAttr name = Attr("IfcBuildingStorey", "Name");
    IfcLabel label("Ground floor");
    ASSERT_TRUE(EdmPutAttr(storey, name, kIfcStringTypeCode, label.GetText()));
    IfcLabel readLabel;
    ASSERT_TRUE(EdmGetAttrString(storey, name, kIfcStringTypeCode, readLabel));
    EXPECT_EQ(readLabel.Compare(label), 2);

    SdaiInstance bound = New("IfcFaceBound");
    SdaiAttr orientation = Attr("IfcFaceBound", "Orientation");
    ASSERT_TRUE(EdmPutAttrSimple(bound, orientation, kIfcBooleanTypeCode, IfcBoolean(false).GetCode()));
    // Starts as true, so the code 0 below can only come from the model. False is a set value,
    // hence IsSet 2 beside code 0.
    IfcBoolean readFlag(true);
    ASSERT_TRUE(EdmGetAttrBoolean(bound, orientation, kIfcBooleanTypeCode, readFlag));
    EXPECT_EQ(readFlag.IsSet(), 2);
    EXPECT_EQ(readFlag.GetCode(), 0);

    SdaiInstance curve = New("IfcCompositeCurve");
    SdaiAttr selfIntersect = Attr("IfcCompositeCurve", "SelfIntersect");
    ASSERT_TRUE(EdmPutAttrSimple(curve, selfIntersect, kIfcLogicalTypeCode, IfcLogical(2).GetCode()));
    IfcLogical readLogical;
    ASSERT_TRUE(EdmGetAttrLogical(curve, selfIntersect, kIfcLogicalTypeCode, readLogical));
    EXPECT_EQ(readLogical.IsSet(), 2);
    EXPECT_EQ(readLogical.GetCode(), 2);

    SdaiInstance quantity = New("IfcQuantityCount");
    SdaiAttr countValue = Attr("IfcQuantityCount", "CountValue");
    // The number is written from its real content under the number type code, and the value read
    // back is of the real kind again.
    ASSERT_TRUE(EdmPutAttrReal(quantity, countValue, kIfcNumberTypeCode, IfcCountMeasure(3.5).GetReal()));
    IfcCountMeasure readCount;
    ASSERT_TRUE(EdmGetAttrNumber(quantity, countValue, kIfcNumberTypeCode, readCount));
    EXPECT_EQ(readCount.IsReal(), 1);
    EXPECT_EQ(readCount.GetReal(), 3.5);
}

} // namespace
