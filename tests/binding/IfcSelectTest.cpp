// The tagged value and the selects: the toolkit record's layout and its private text, construction from values
// and handles, kind tests, getters, and select attributes written to and read from a model.
#include "IfcValueFixture.h"

#include "binding/IfcAnyValue_Imp.h"
#include "binding/generated/IfcSelects.h"
#include "binding/EdmValueWrappers.h"
#include "express/Parser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>

using binding_test::IfcModelTest;

namespace {

// The record sits in the tagged value with the toolkit's field order and pointer-wide fields.
static_assert(sizeof(SdaiSelect) == 8 + 2 * sizeof(void*));
// Pins the layout of the toolkit's record, then follows values through the layers above it.
// IfcAnyValue_Imp holds one record with its text and at most one type id, and the select classes
// reach such a record through Imp() and add kind tests and typed getters. The last tests write
// selects to a model attribute and read them back, which must preserve both content and type id.
// With 8-byte pointers the path lies at offset 8, the value at 16, and the record takes 24 bytes.
static_assert(offsetof(SdaiSelect, nTypes) == 0 && offsetof(SdaiSelect, type) == 4 &&
              offsetof(SdaiSelect, typePath) == 8 && offsetof(SdaiSelect, value) == 8 + sizeof(void*));

TEST(IfcSelectTables, BindTheNineSelectsWithTheirSchemaAlternatives) {
    express::ParseResult parsed = express::ParseFile(IFC2X2_SCHEMA_EXP);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    int selects = 0;
    for (const auto& t : parsed.schemas.at(0).types)
        selects += t.underlying.kind == express::TypeKind::Select;
    EXPECT_GT(selects, 9);
    ASSERT_EQ(kIfcSelectCount, 9);
    std::map<std::string, int> alternatives;
    // Looking up a missing name in the map below would insert 0, so a select dropped from the
    // table fails its count check.
    for (const IfcSelectInfo& s : gIfcSelects)
        alternatives[s.name] = s.alternatives;
    EXPECT_EQ(alternatives["IfcValue"], 97);
    EXPECT_EQ(alternatives["IfcMaterialSelect"], 5);
    EXPECT_EQ(alternatives["IfcUnit"], 3);
    EXPECT_EQ(alternatives["IfcAxis2Placement"], 2);
}

TEST(IfcAnyValue, NewValueHoldsNothingAndPointsItsPathAtItself) {
    HostedAddOn addOn;
    IfcAnyValue_Imp value;
    EXPECT_EQ(value.IsSet(), 0);
    EXPECT_EQ(value.GetTypeId(), 0u);
    // The answers are added up, so a single kind test answering 2 would already make the sum
    // differ from 0.
    EXPECT_EQ(value.IsInteger() + value.IsReal() + value.IsBoolean() + value.IsString() + value.IsBinary() +
                  value.IsInstance(),
              0);
    const SdaiSelect* record = value.ToolkitRecord();
    EXPECT_EQ(record->nTypes, 0);
    EXPECT_EQ(record->type, 21);
    ASSERT_NE(record->typePath, nullptr);
    // The path lies inside the object itself.
    auto* begin = reinterpret_cast<const char*>(&value);
    // Because the path points into its own object, a bytewise copy would go on pointing into the
    // source; copying has to set the pointer anew.
    auto* path = reinterpret_cast<const char*>(record->typePath);
    EXPECT_TRUE(path >= begin && path < begin + sizeof(value));
}

TEST(IfcAnyValue, KeepsAPrivateCopyOfItsText) {
    HostedAddOn addOn;
    char text[] = "wall";
    IfcAnyValue_Imp value;
    // Type id 0 means untyped, so the record's path count stays 0; the id 77 further down gives a
    // count of 1.
    value.SetString(0, sdaiSTRING, text);
    text[0] = 'h';
    EXPECT_EQ(value.ToolkitRecord()->nTypes, 0);
    EXPECT_STREQ(value.ToolkitRecord()->value.stringVal, "wall");
    EXPECT_NE(value.ToolkitRecord()->value.stringVal, text);

    IfcAnyValue_Imp typed;
    typed.SetString(77, sdaiSTRING, "label");
    IfcAnyValue_Imp copy(typed);
    EXPECT_EQ(copy.ToolkitRecord()->nTypes, 1);
    EXPECT_EQ(copy.ToolkitRecord()->typePath[0], 77u);
    // Sharing either the path or the text would tie the copy to the lifetime of the value it came
    // from.
    EXPECT_NE(copy.ToolkitRecord()->typePath, typed.ToolkitRecord()->typePath);
    EXPECT_NE(copy.ToolkitRecord()->value.stringVal, typed.ToolkitRecord()->value.stringVal);
    EXPECT_STREQ(copy.ToolkitRecord()->value.stringVal, "label");
}

TEST(IfcAnyValue, GettersAnswerOnlyForTheirCodes) {
    HostedAddOn addOn;
    IfcAnyValue_Imp word;
    word.SetWord(12, sdaiINTEGER, 5);
    EXPECT_EQ(word.ToolkitRecord()->nTypes, 1);
    EXPECT_EQ(word.IsInteger(), 2);
    int32_t i = 0;
    EXPECT_TRUE(word.GetIntOrBoolean(&i));
    EXPECT_EQ(i, 5);
    // The start value of -1 shows that a refused getter leaves its output untouched.
    double d = -1;
    EXPECT_FALSE(word.GetReal(&d));
    EXPECT_EQ(d, -1);
    EXPECT_FALSE(word.GetIntOrBoolean(nullptr));

    IfcAnyValue_Imp real8;
    // The code sdaiREAL8 must survive the assignment as it is and not be turned into sdaiREAL.
    real8.SetReal(9, sdaiREAL8, 0.25);
    IfcAnyValue_Imp copy;
    copy = real8;
    EXPECT_EQ(copy.GetCode(), sdaiREAL8);
    EXPECT_EQ(copy.ToolkitRecord()->value.realVal, 0.25);
    EXPECT_EQ(copy.ToolkitRecord()->typePath[0], 9u);

    word.SetWord(0, sdaiINTEGER, 6); // no type: no path entry, also after a typed value
    EXPECT_EQ(word.ToolkitRecord()->nTypes, 0);

    IfcAnyValue_Imp noInstance;
    // Instance id 0 counts as no value, even though a type id and an instance code are passed
    // along.
    noInstance.SetInstance(5, sdaiINSTANCE, 0);
    EXPECT_EQ(noInstance.IsSet(), 0);
    EXPECT_EQ(noInstance.ToolkitRecord()->nTypes, 0); // an instance travels without path
}

TEST(IfcAnyValue, RecordFromTheToolkitKeepsOneTypeEntry) {
    HostedAddOn addOn;
    SdaiId path[2] = {31, 32};
    SdaiSelect record{};
    // Two entries come in, 31 and 32; the value keeps the first, so the count becomes 1 and the
    // type id 31.
    record.nTypes = 2;
    record.type = sdaiSTRING;
    record.typePath = path;
    char text[] = "abc";
    record.value.stringVal = text;
    IfcAnyValue_Imp value;
    value.FromToolkitRecord(record);
    EXPECT_EQ(value.GetCount(), 1);
    EXPECT_EQ(value.GetTypeId(), 31u);
    // Changing the caller's buffer afterwards shows that the text was copied when the record was
    // taken over.
    text[0] = 'x';
    IfcString out;
    EXPECT_TRUE(value.GetString(&out));
    EXPECT_STREQ(out.GetText(), "abc");

    SdaiSelect pathless{};
    // The record claims one type but its path pointer is null, so the count has to drop to 0
    // instead of the path being read.
    pathless.nTypes = 1;
    pathless.type = sdaiINTEGER;
    IfcAnyValue_Imp noPath;
    noPath.FromToolkitRecord(pathless);
    EXPECT_EQ(noPath.GetCount(), 0);

    SdaiSelect odd{};
    // A code the value does not know is kept as it came, but the word getter refuses to interpret
    // it.
    odd.type = 42;
    IfcAnyValue_Imp strange;
    strange.FromToolkitRecord(odd);
    EXPECT_EQ(strange.GetCode(), 42);
    uint32_t w = 0;
    EXPECT_FALSE(strange.GetWord(&w));
}

TEST(IfcSelectValues, DefaultHoldsNothing) {
    HostedAddOn addOn;
    IfcValue value;
    EXPECT_FALSE(value.HasValue());
    EXPECT_FALSE(value.IsRealValue() || value.IsNumberValue() || value.IsIntegerValue() || value.IsBooleanValue() ||
                 value.IsLogicalValue() || value.IsStringValue());
    EXPECT_EQ(value.AsIfcLengthMeasure().IsSet(), 0);
    EXPECT_EQ(value.AsIfcLabel().IsSet(), 0);
    EXPECT_FALSE(IfcValue(IfcString()).HasValue()); // an unset string has no text
    EXPECT_TRUE(IfcValue(IfcReal()).HasValue());    // an unset real still travels with its content
    EXPECT_FALSE(IfcUnit(IfcAnyHandle()).HasValue());
}

TEST_F(IfcModelTest, ValueSelectKeepsTheMeasureTypeAndTestsByKind) {
    IfcValue length{IfcLengthMeasure(2.5)};
    ASSERT_TRUE(length.HasValue());
    EXPECT_EQ(length.Imp()->GetCode(), sdaiREAL);
    EXPECT_EQ(length.Imp()->ToolkitRecord()->nTypes, 1);
    EXPECT_EQ(length.Imp()->ToolkitRecord()->typePath[0], EdmGetDefinedType("IfcLengthMeasure"));
    EXPECT_TRUE(length.IsRealValue());
    EXPECT_TRUE(length.IsNumberValue());
    EXPECT_FALSE(length.IsIntegerValue());
    EXPECT_EQ(length.AsIfcLengthMeasure().GetReal(), 2.5);
    // The getter asks only for the kind of content, not the exact measure: a length of 2.5 can be
    // read as an area of 2.5, while reading it as a label gives an unset one.
    IfcAreaMeasure area = length.AsIfcAreaMeasure();
    EXPECT_EQ(area.GetReal(), 2.5);
    EXPECT_EQ(area.Imp()->GetTypeId(), EdmGetDefinedType("IfcLengthMeasure")); // the held type id stays
    EXPECT_EQ(length.AsIfcLabel().IsSet(), 0);

    IfcValue logical{IfcLogical(2)};
    EXPECT_EQ(logical.Imp()->GetCode(), sdaiLOGICAL);
    EXPECT_TRUE(logical.IsLogicalValue());
    // The value kinds are kept apart by code, so a logical passes neither as boolean nor as
    // integer, although all of them are built from whole numbers.
    EXPECT_FALSE(logical.IsBooleanValue());
    EXPECT_FALSE(logical.IsIntegerValue());

    IfcLabel label("door");
    IfcValue text{label};
    // The label is changed after the select was built from it; the select must still answer the
    // old text.
    label.SetText("window");
    EXPECT_STREQ(text.AsIfcLabel().GetText(), "door");
    EXPECT_TRUE(text.IsStringValue());
    EXPECT_EQ(text.Imp()->ToolkitRecord()->typePath[0], EdmGetDefinedType("IfcLabel"));
    EXPECT_TRUE(IfcValue(IfcString("plain")).IsStringValue()); // type id 0 passes the string test
    EXPECT_EQ(IfcValue(IfcString("plain")).Imp()->ToolkitRecord()->nTypes, 0);
}

// The logical kind test of a value select holds for the logical code alone, so the logical getter has to take
// that code: a logical written as a property's value and read back is false, unknown or true, never unset.
TEST_F(IfcModelTest, ALogicalComesBackOutOfAValueSelect) {
    SdaiInstance property = New("IfcPropertySingleValue");
    SdaiAttr nominal = Attr("IfcPropertySingleValue", "NominalValue");
    for (int32_t code : {kIfcFalse, kIfcUnknown, kIfcTrue}) {
        SCOPED_TRACE(code);
        // The braces matter: with parentheses this line would declare a function named held that
        // takes an IfcLogical.
        IfcValue held{IfcLogical(code)};
        ASSERT_TRUE(held.IsLogicalValue());
        // IsSet tells whether there is a value, not what it is, so it answers kIfcTrue for a held
        // false or unknown too.
        EXPECT_EQ(held.AsIfcLogical().IsSet(), kIfcTrue);
        EXPECT_EQ(held.AsIfcLogical().GetCode(), code);

        ASSERT_TRUE(EdmPutAttrSelect(property, nominal, &held));
        IfcValue read;
        ASSERT_TRUE(EdmGetAttrSelect(property, nominal, read));
        ASSERT_TRUE(read.IsLogicalValue());
        const IfcLogical logical = read.AsIfcLogical();
        EXPECT_EQ(logical.IsSet(), kIfcTrue);
        EXPECT_EQ(logical.GetCode(), code);
        EXPECT_EQ(logical.Imp()->GetTypeId(), EdmGetDefinedType("IfcLogical"));
    }
    // A value of another kind still gives an unset logical.
    EXPECT_EQ(IfcValue(IfcLabel("open")).AsIfcLogical().IsSet(), kIfcFalse);
    EXPECT_EQ(IfcValue(IfcBoolean(true)).AsIfcLogical().IsSet(), kIfcFalse);
}

TEST_F(IfcModelTest, EntitySelectTestsSubtypesThroughTheToolkit) {
    SdaiInstance siUnit = New("IfcSIUnit");
    // The handle's class is the supertype while the instance is an IfcSIUnit, so the kind test
    // below has to accept a subtype.
    IfcNamedUnit_Hnd handle(siUnit);
    IfcUnit unit(handle);
    ASSERT_TRUE(unit.HasValue());
    EXPECT_EQ(unit.Imp()->ToolkitRecord()->nTypes, 0);
    EXPECT_TRUE(unit.IsIfcNamedUnit());
    EXPECT_FALSE(unit.IsIfcDerivedUnit());
    IfcNamedUnit_Hnd named = unit.AsIfcNamedUnit();
    EXPECT_EQ(named.GetInstanceId(), siUnit);
    // The handle stores the instance's own entity; its class answers its own entity.
    EXPECT_EQ(named.Imp()->GetEntityId(), EdmGetEntityDefinition("IfcSIUnit"));
    EXPECT_EQ(named.GetEntityDefinition(), EdmGetEntityDefinition("IfcNamedUnit"));
    EXPECT_FALSE(unit.AsIfcDerivedUnit().IsValid());

    IfcUnit unchanged(handle);
    IfcUnit empty(static_cast<IfcUnit_Imp*>(nullptr));
    // Assigning from a select without implementation changes nothing. Writing such a select to an
    // attribute is different: the round-trip test below uses it to unset one.
    unchanged = empty;
    EXPECT_TRUE(unchanged.IsIfcNamedUnit());
}

TEST_F(IfcModelTest, SelectAttributeRoundTripKeepsTheTypePath) {
    SdaiInstance property = New("IfcPropertySingleValue");
    SdaiAttr nominal = Attr("IfcPropertySingleValue", "NominalValue");
    IfcValue written{IfcLengthMeasure(4.5)};
    ASSERT_TRUE(EdmPutAttrSelect(property, nominal, &written));

    IfcValue read;
    ASSERT_TRUE(EdmGetAttrSelect(property, nominal, read));
    ASSERT_TRUE(read.HasValue());
    EXPECT_EQ(read.AsIfcLengthMeasure().GetReal(), 4.5);
    // The copy, not the select that was read, is written to the second property, so a type id lost
    // in copying would show up there.
    IfcValue copy(read);
    ASSERT_EQ(copy.Imp()->GetCount(), 1);
    EXPECT_EQ(copy.Imp()->GetTypeId(), EdmGetDefinedType("IfcLengthMeasure"));

    // Written again into another attribute, it is the same typed value.
    SdaiInstance other = New("IfcPropertySingleValue");
    ASSERT_TRUE(EdmPutAttrSelect(other, nominal, &copy));
    IfcValue again;
    ASSERT_TRUE(EdmGetAttrSelect(other, nominal, again));
    EXPECT_EQ(again.Imp()->GetTypeId(), EdmGetDefinedType("IfcLengthMeasure"));

    // An unset attribute clears the select; a select without implementation unsets the attribute.
    IfcValue none(static_cast<IfcValue_Imp*>(nullptr));
    ASSERT_TRUE(EdmPutAttrSelect(other, nominal, &none));
    // Reading an unset attribute still succeeds, and the select, which holds the length from the
    // read before, has to come back empty.
    EXPECT_TRUE(EdmGetAttrSelect(other, nominal, again));
    EXPECT_FALSE(again.HasValue());

    IfcValue label{IfcLabel("abc")};
    ASSERT_TRUE(EdmPutAttrSelect(other, nominal, &label));
    ASSERT_TRUE(EdmGetAttrSelect(other, nominal, again));
    EXPECT_STREQ(again.AsIfcLabel().GetText(), "abc");
    // Label and text are both strings, so either getter can read the value.
    EXPECT_STREQ(again.AsIfcText().GetText(), "abc");
}

} // namespace
