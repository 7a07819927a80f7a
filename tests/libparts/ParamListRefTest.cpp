// The parameter-list adapter of the IFC settings page: indices, host type codes and flags, typed values that
// change only when the kind fits, and the value lists of the configuration file.
#include "libparts/ParamListRef.h"

#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace libparts;

namespace {

// Checks an adapter that presents one group of IFC properties as an indexed parameter list. SetUp
// writes a configuration file, builds the adapter, adds four rows and selects their group, so each
// test starts from the same list, with indices 0 to 3. The tests then find rows by name and use
// the resulting indices to read types, set and read values, and query the value lists that came
// from the file. A failed assertion in SetUp keeps the test body from running, so the tests use
// the adapter without checking it again.
class ParamListRefTest : public RecordsTest {
protected:
    // A wall's set with the configured group "P": a real and a text with value lists, a boolean and an integer.
    void SetUp() override {
        std::filesystem::path config = CXAnyObjParamSet::ConfigurationPath();
        ASSERT_FALSE(config.empty());
        std::filesystem::create_directories(config.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the whole text is
        // written before the adapter is built. Only Ratio and Grade are listed here; Done and
        // Count exist solely as added rows and so have no value list.
        std::ofstream(config, std::ios::binary) << R"(<?xml version="1.0"?>
<Root>
  <IfcPropertySet Name="P">
    <IfcSimpleProperty Name="Ratio" Type="IfcReal"><TypeEnum Name="1.5"/><TypeEnum Name="2.25"/></IfcSimpleProperty>
    <IfcSimpleProperty Name="Grade" Type="IfcLabel"><TypeEnum Name="A"/><TypeEnum Name="B"/></IfcSimpleProperty>
  </IfcPropertySet>
</Root>)";
        ref = std::make_unique<ParamListRef>(1, 0);
        ASSERT_TRUE(ref->IsValid());
        ASSERT_TRUE(ref->AddRowFromXml(CXString("P"), CXString("Ratio"), CXString("Real")));
        ASSERT_TRUE(ref->AddRowFromXml(CXString("P"), CXString("Grade"), CXString("String")));
        ASSERT_TRUE(ref->AddRowFromXml(CXString("P"), CXString("Done"), CXString("Boolean")));
        ASSERT_TRUE(ref->AddRowFromXml(CXString("P"), CXString("Count"), CXString("Integer")));
        // The group's index is looked up by name rather than assumed; -1 survives when nothing
        // matches and fails the assertion below.
        int32_t group = -1;
        for (int32_t n = 0; n < ref->CountGroups(); ++n)
            if (std::string(ref->GetGroupName(n)) == "P")
                group = n;
        ASSERT_GE(group, 0);
        ref->SelectGroup(group);
        int32_t count = 0;
        ASSERT_EQ(ref->GetCount(&count), 0);
        ASSERT_EQ(count, 4);
    }

    std::unique_ptr<ParamListRef> ref;
};

TEST_F(ParamListRefTest, IndicesTypesAndFlags) {
    // A negative index starts the walk at 0, and the last row, 3, answers -1 to end it.
    EXPECT_EQ(ref->NextIndex(-5), 0);
    EXPECT_EQ(ref->NextIndex(2), 3);
    EXPECT_EQ(ref->NextIndex(3), -1);
    struct Case {
        const char* name;
        int32_t typeCode;
    } cases[] = {{"Ratio", 4}, {"Grade", 12}, {"Done", 13}, {"Count", 0}};
    for (const Case& c : cases) {
        // Starting at -1 shows that the zeros expected for Count's type and for the flags were
        // really written.
        int32_t i = ref->FindByName(c.name), type = -1, flags = -1;
        ASSERT_GE(i, 0) << c.name;
        ASSERT_TRUE(ref->GetParamType(i, &type, &flags)) << c.name;
        EXPECT_EQ(type, c.typeCode) << c.name;
        EXPECT_EQ(flags, 0) << c.name;
        char name[kListTextBuffer];
        ASSERT_TRUE(ref->GetName(i, name));
        EXPECT_STREQ(name, c.name);
    }
    EXPECT_EQ(ref->FindByName("ratio"), -1);
    int32_t type = 0;
    // With four rows, 4 is the first index past the end.
    EXPECT_FALSE(ref->GetParamType(4, &type, nullptr));
    EXPECT_FALSE(ref->GetParamType(-1, &type, nullptr));
    int32_t ratio = ref->FindByName("Ratio");
    EXPECT_TRUE(ref->IsEditable(ratio));
    ref->SetEditable(ratio, false);
    EXPECT_FALSE(ref->IsEditable(ratio));
    EXPECT_FALSE(ref->GetFlag1(ratio));

    ParamListRef none(11, 0);
    EXPECT_FALSE(none.IsValid());
    int32_t count = 7;
    EXPECT_EQ(none.GetCount(&count), -1);
    // A valid list would answer 0 here; an invalid one ends the walk at once.
    EXPECT_EQ(none.NextIndex(-1), -1);
    EXPECT_FALSE(none.HasValueList("Ratio"));
}

TEST_F(ParamListRefTest, ValuesChangeOnlyWhenTheKindFits) {
    int32_t grade = ref->FindByName("Grade"), ratio = ref->FindByName("Ratio"), done = ref->FindByName("Done"),
            count = ref->FindByName("Count");
    EXPECT_FALSE(ref->SetReal(grade, 2.0));
    char text[kListTextBuffer];
    ASSERT_EQ(ref->GetString(grade, text), 0);
    std::string before = text;
    // Overlong text is accepted, not refused: of the 300 characters, 255 are read back.
    EXPECT_TRUE(ref->SetString(grade, std::string(300, 'g').c_str()));
    ASSERT_EQ(ref->GetString(grade, text), 0);
    EXPECT_EQ(std::strlen(text), 255u);
    // GetString reports 0 for success and -1 for a row of another kind, unlike the bool results of
    // the other getters.
    EXPECT_EQ(ref->GetString(ratio, text), -1);

    EXPECT_TRUE(ref->SetReal(ratio, 2.25));
    double real = 0;
    ASSERT_TRUE(ref->GetReal(ratio, &real));
    EXPECT_EQ(real, 2.25);
    // An integer is not converted to fit a real row.
    EXPECT_FALSE(ref->SetInt(ratio, 3));
    EXPECT_TRUE(ref->SetBool(done, true));
    bool flag = false;
    ASSERT_TRUE(ref->GetBool(done, &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(ref->SetInt(count, 12));
    int32_t integer = 0;
    ASSERT_TRUE(ref->GetInt(count, &integer));
    EXPECT_EQ(integer, 12);
    EXPECT_FALSE(ref->GetShort(count, nullptr));
}

TEST_F(ParamListRefTest, ValueListsByTextAndNumber) {
    int32_t ratio = ref->FindByName("Ratio"), grade = ref->FindByName("Grade"), done = ref->FindByName("Done");
    ASSERT_TRUE(ref->HasValueList(ratio));
    ASSERT_TRUE(ref->HasValueList("Grade"));
    EXPECT_FALSE(ref->HasValueList(done));
    EXPECT_EQ(ref->FindListIndexByText(grade, "B"), 1);
    EXPECT_EQ(ref->FindListIndexByText(grade, "b"), -1);
    // Numbers match within a small tolerance: 0.000004 away still finds entry 1, while 0.00002
    // away finds nothing.
    EXPECT_EQ(ref->FindListIndexByNumber(ratio, 2.25 + 0.000004), 1);
    EXPECT_EQ(ref->FindListIndexByNumber(ratio, 2.25 + 0.00002), -1);
    char text[kListTextBuffer];
    ASSERT_TRUE(ref->GetListText(grade, 0, text));
    EXPECT_STREQ(text, "A");
    EXPECT_FALSE(ref->GetListText(grade, 2, text));
    double number = 0;
    ASSERT_TRUE(ref->GetListNumber(ratio, 0, &number));
    EXPECT_EQ(number, 1.5);
    EXPECT_FALSE(ref->GetListNumber(grade, 0, &number));
    // Positions count from 1, unlike the list indices above: "B" has index 1 but position 2. A
    // parameter without a list gives a negative position.
    EXPECT_EQ(ref->CurrentListPosition("Grade", 0, "B"), 2);
    EXPECT_EQ(ref->CurrentListPosition("Ratio", 1.5, nullptr), 1);
    EXPECT_LT(ref->CurrentListPosition("Done", 1, nullptr), 0);
    // ListEntry takes the same one-based position, so 2 is the second entry, 2.25, delivered both
    // as number and as text.
    ASSERT_TRUE(ref->ListEntry("Ratio", 2, &number, text));
    EXPECT_EQ(number, 2.25);
    EXPECT_STREQ(text, "2.25");
}

} // namespace
