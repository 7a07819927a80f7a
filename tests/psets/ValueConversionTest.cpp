// The conversion of property values between text and the IFC value select: every row of the data-type table
// both ways, the value kinds, and the readings of unusual texts.
#include "binding/IfcBinding.h"
#include "binding/IfcValueFixture.h"
#include "psets/CXPropertyHandler.h"
#include "psets/CXPropertyValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ValueConversionTest = binding_test::IfcModelTest;

// The text each kind is exported from, and the text the import writes back for it.
struct KindSample {
    const char* text;
    const char* readBack;
};
// The two texts differ for reals only, since the import writes them with fifteen decimals. The
// empty default is for kinds without a sample; the unsupported row leaves the loop before it gets
// here.
KindSample SampleOf(CXValueKind kind) {
    switch (kind) {
    case kValueInteger: return {"12", "12"};
    case kValueReal: return {"2.5", "2.500000000000000"};
    case kValueBoolean: return {"1", "1"};
    case kValueText: return {"abc", "abc"};
    case kValueLogical: return {"3", "3"};
    default: return {"", ""};
    }
}

TEST_F(ValueConversionTest, EveryRowConvertsBothWays) {
    // Pins the size of the table, so adding or removing a row means changing this number too. The
    // loop then takes the names from the table itself and needs no list of its own.
    ASSERT_EQ(GetValueTypeCount(), 80);
    for (int32_t i = 0; i < GetValueTypeCount(); ++i) {
        const std::string name = GetValueTypeName(i);
        SCOPED_TRACE(name);
        const CXValueKind kind = GetValueKind(CXString(name.c_str()));
        CXPropertyValue value;
        value.SetDataType(name.c_str());
        IfcValue out;
        // The one row that has a name but no conversion. The call must return false and leave the
        // result without a value, so the rest of the loop body does not apply to it.
        if (name == "IfcCompoundPlaneAngleMeasure") {
            EXPECT_EQ(kind, kValueUnsupported);
            EXPECT_FALSE(CXPropertyHandler_Brisel::ValueToIfcValue(value, out));
            EXPECT_FALSE(out.HasValue());
            continue;
        }
        ASSERT_NE(kind, kValueUnsupported);
        const KindSample sample = SampleOf(kind);
        value.SetText(sample.text);
        ASSERT_TRUE(CXPropertyHandler_Brisel::ValueToIfcValue(value, out));
        ASSERT_TRUE(out.HasValue());
        // "IfcString" travels as an IfcLabel; every other name as its own defined type.
        const std::string held = name == "IfcString" ? "IfcLabel" : name;
        // Compares the stored type and not just the text, since many rows share a kind and would
        // give the same text under a wrong type.
        EXPECT_EQ(out.Imp()->GetStoredTypeId(), EdmGetDefinedType(held.c_str()));

        CXPropertyValue back;
        EXPECT_TRUE(CXPropertyHandler_Brisel::IfcValueToValue(back, out));
        // The type read back is the held one, so "IfcString" does not return under its own name
        // but as "IfcLabel".
        EXPECT_EQ(std::string(back.GetDataType().GetText()), held);
        EXPECT_STREQ(back.GetText().GetText(), sample.readBack);
    }
}

TEST_F(ValueConversionTest, ExportReadsTextsAsTheRowSays) {
    struct Case {
        const char* type;
        const char* text;
        const char* readBack; // after export and import
    };
    // Positive measures turn zero, negative, unreadable and infinite texts into 0.00001, while
    // IfcLengthMeasure keeps -3 and reads "nan" as 0. For IfcBoolean "x" is true but "10" and
    // "true" are false. IfcLogical keeps 1, 2 and 3 and reads the other texts here as 1. Integers
    // take the leading digits, so "12abc" gives 12 and "7.9" gives 7. IfcCountMeasure is a real
    // despite its name, and the case of a type name does not matter.
    const Case cases[] = {
        {"IfcPositiveLengthMeasure", "0", "0.000010000000000"},
        {"IfcPositiveLengthMeasure", "-3", "0.000010000000000"},
        {"IfcPositiveLengthMeasure", "abc", "0.000010000000000"},
        {"IfcPositiveLengthMeasure", "0.00001", "0.000010000000000"},
        {"IfcPositiveLengthMeasure", "2.5", "2.500000000000000"},
        {"IfcPositiveRatioMeasure", "-1", "0.000010000000000"},
        {"IfcPositivePlaneAngleMeasure", "0", "0.000010000000000"},
        {"IfcLengthMeasure", "-3", "-3.000000000000000"},
        {"IfcLengthMeasure", "nan", "0.000000000000000"},
        {"IfcReal", "1e999", "0.000000000000000"},
        {"IfcPositiveLengthMeasure", "inf", "0.000010000000000"},
        {"ifclengthmeasure", "3", "3.000000000000000"},
        {"IFCLENGTHMEASURE", "3", "3.000000000000000"},
        {"IfcBoolean", "1", "1"},
        {"IfcBoolean", "x", "1"},
        {"IfcBoolean", "", "0"},
        {"IfcBoolean", "0", "0"},
        {"IfcBoolean", "10", "0"},
        {"IfcBoolean", "true", "0"},
        {"IfcLogical", "3", "3"},
        {"IfcLogical", "2", "2"},
        {"IfcLogical", "1", "1"},
        {"IfcLogical", "0", "1"},
        {"IfcLogical", "7", "1"},
        {"IfcLogical", "", "1"},
        {"IfcInteger", "12abc", "12"},
        {"IfcInteger", "abc", "0"},
        {"IfcIntegerCountRateMeasure", "7.9", "7"},
        {"IfcCountMeasure", "4", "4.000000000000000"},
        {"IfcString", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
        // The constructor takes the text first and the type second, the reverse of the order in
        // Case.
        CXPropertyValue value(c.text, c.type);
        IfcValue out;
        ASSERT_TRUE(CXPropertyHandler_Brisel::ValueToIfcValue(value, out));
        CXPropertyValue back;
        CXPropertyHandler_Brisel::IfcValueToValue(back, out);
        EXPECT_STREQ(back.GetText().GetText(), c.readBack);
    }
    EXPECT_EQ(GetValueKind("ifclengthmeasure"), kValueReal);
    EXPECT_EQ(GetValueKind("IFCLENGTHMEASURE"), kValueReal);
    EXPECT_EQ(GetValueKind("IfcIntegerCountRateMeasure"), kValueInteger);
    EXPECT_EQ(GetValueKind("IfcLogical"), kValueLogical);
    EXPECT_EQ(GetValueKind("IfcNoSuchMeasure"), kValueUnsupported);
    CXPropertyValue unknown("1", "IfcNoSuchMeasure");
    // Starts with a value so that the refused conversion can be seen to leave the caller's result
    // alone, not just to return false.
    IfcValue untouched(IfcLabel("kept"));
    EXPECT_FALSE(CXPropertyHandler_Brisel::ValueToIfcValue(unknown, untouched));
    EXPECT_STREQ(untouched.AsIfcLabel().GetText(), "kept");
}

TEST_F(ValueConversionTest, ImportTakesTheHeldTypeAndLeavesUnknownSelectsAlone) {
    CXPropertyValue length;
    CXPropertyHandler_Brisel::IfcValueToValue(length, IfcValue(IfcLengthMeasure(3.0)));
    EXPECT_STREQ(length.GetText().GetText(), "3.000000000000000");
    EXPECT_STREQ(length.GetDataType().GetText(), "IfcLengthMeasure");
    CXPropertyValue text;
    CXPropertyHandler_Brisel::IfcValueToValue(text, IfcValue(IfcText("note")));
    EXPECT_STREQ(text.GetDataType().GetText(), "IfcText");
    CXPropertyValue stamp;
    // A time stamp is carried as an integer, so its text has no decimals, unlike the length above.
    CXPropertyHandler_Brisel::IfcValueToValue(stamp, IfcValue(IfcTimeStamp(1000)));
    EXPECT_STREQ(stamp.GetText().GetText(), "1000");
    EXPECT_STREQ(stamp.GetDataType().GetText(), "IfcTimeStamp");

    CXPropertyValue kept("old", "IfcLabel");
    // An empty select still returns true, so the return value does not tell whether anything was
    // taken over. The text and type set before must both survive.
    EXPECT_TRUE(CXPropertyHandler_Brisel::IfcValueToValue(kept, IfcValue()));
    EXPECT_TRUE(CXPropertyHandler_Brisel::IfcValueToValue(kept, IfcValue(IfcString("plain")))); // no defined type
    EXPECT_STREQ(kept.GetText().GetText(), "old");
    EXPECT_STREQ(kept.GetDataType().GetText(), "IfcLabel");

    // An unset value gives the data-type name only.
    IfcValue unsetText;
    // The null string records the defined type without a value, which is the state the assertion
    // below confirms before the import is tried.
    unsetText.Imp()->SetString(EdmGetDefinedType("IfcText"), sdaiSTRING, nullptr);
    ASSERT_FALSE(unsetText.Imp()->IsSet());
    CXPropertyValue onlyType("old", "IfcLabel");
    // The type changes from IfcLabel to IfcText while the text "old" remains, so a caller that
    // reuses a property value can hold an earlier text under the new type.
    EXPECT_TRUE(CXPropertyHandler_Brisel::IfcValueToValue(onlyType, unsetText));
    EXPECT_STREQ(onlyType.GetDataType().GetText(), "IfcText");
    EXPECT_STREQ(onlyType.GetText().GetText(), "old");
}

} // namespace
