// Configuration rows, typed parameters and the element-type parameter set with its configuration file and
// stored node record.
#include "TreeFixture.h"

#include "foundation/CXStream.h"
#include "tree/CXAnyObjParamSet.h"
#include "tree/CXTypeEnumRow.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

namespace {

using TypeEnumRowTest = TreeFixture;

TEST_F(TypeEnumRowTest, KindsValuesAndEnumerations) {
    // The value type word chooses the row's kind: "Real" gives a number starting at 0, "String" a
    // text starting as "Undefined".
    CXTypeEnumRow length;
    length.InitFromProperty(CXString("P"), CXString("L"), CXString("Real"), CXString("IfcLengthMeasure"));
    EXPECT_EQ(length.kind, CXTypeEnumRow::kReal);
    EXPECT_EQ(length.number, 0.0);
    CXTypeEnumRow label;
    label.InitFromProperty(CXString("P"), CXString("N"), CXString("String"), CXString("IfcLabel"));
    EXPECT_EQ(label.kind, CXTypeEnumRow::kText);
    EXPECT_STREQ(label.text.GetText(), "Undefined");
    // A row that already has a kind refuses a value of another kind and stays as it was. A fresh
    // row without one accepts the integer.
    EXPECT_FALSE(label.SetInt(3));
    EXPECT_EQ(label.kind, CXTypeEnumRow::kText);
    CXTypeEnumRow undefined;
    EXPECT_TRUE(undefined.SetInt(7));
    EXPECT_STREQ(undefined.GetValueText().GetText(), "7");

    CXTypeEnumRow choice;
    // The list of allowed values turns what would be a text row into an enumeration with its first
    // item chosen. Items count from one, and choosing the third sets both the text "C" and the
    // number 3.
    choice.InitFromDefinition(CXString("P"), CXString("C"), CXString("String"), CXString("IfcLabel"), "A|B|C");
    EXPECT_EQ(choice.kind, CXTypeEnumRow::kEnumeration);
    EXPECT_STREQ(choice.text.GetText(), "A");
    EXPECT_EQ(choice.CountEnumItems(), 3);
    EXPECT_TRUE(choice.SelectEnumItem(3));
    EXPECT_STREQ(choice.text.GetText(), "C");
    EXPECT_EQ(choice.number, 3.0);
    EXPECT_EQ(choice.FindEnumItem(), 3);
    // SetText does not hold the row to its list. A text outside it is kept, and FindEnumItem
    // answers 0 to tell that no item matches.
    choice.SetText("D");
    EXPECT_EQ(choice.FindEnumItem(), 0);

    EXPECT_STREQ(CXTypeEnumRow("b", false).GetValueText().GetText(), "False");
    CXTypeEnumRow real("r", 2.5);
    EXPECT_STREQ(real.GetValueText().GetText(), "2.500000");

    CXAnyObjParam positive("p", false, false, false, 1.0);
    positive.kind = CXAnyObjParam::kPositiveReal;
    // A positive real is never stored as zero or less here: -3.0 becomes 1e-12, while a plain real
    // keeps -3.0.
    EXPECT_TRUE(positive.SetReal(-3.0));
    EXPECT_EQ(positive.realValue, 1e-12);
    CXAnyObjParam plain("p", false, false, false, 1.0);
    EXPECT_TRUE(plain.SetReal(-3.0));
    EXPECT_EQ(plain.realValue, -3.0);
    CXAnyObjParam integer("i", false, false, false, int32_t(4));
    // The output pointer may be null, so the getters also serve to ask what kind a parameter has.
    // An integer is not offered as a real.
    EXPECT_TRUE(integer.GetInt(nullptr));
    EXPECT_FALSE(integer.GetReal(nullptr));
}

class ParamSetTest : public TreeFixture {
protected:
    // Each test gets a directory named after itself, emptied first in case an earlier run left
    // files in it. The root must be set before a test builds a parameter set, because the
    // configuration path is looked up from the host's files.
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("ifc_tree_params_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        addOn.Host().Files().SetRoot(root);
    }
    void TearDown() override {
        // Taking an error code keeps a file that cannot be deleted from throwing out of the
        // teardown.
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    // A failed ASSERT here ends only this helper, not the calling test. A set that should see the
    // file from its constructor has to be made after this call.
    void WriteConfiguration(const std::string& text) {
        config = CXAnyObjParamSet::ConfigurationPath();
        ASSERT_FALSE(config.empty());
        std::filesystem::create_directories(config.parent_path());
        std::ofstream(config, std::ios::binary) << text;
    }
    // The answer for an unknown name is -1, which SelectGroup accepts as "no group" and reports as
    // success. Check the index or the row count before relying on the selection.
    static int32_t GroupIndex(const CXAnyObjParamSet& set, const char* name) {
        for (int32_t n = 0; n < set.CountGroups(); ++n)
            if (std::string(set.GetGroupName(n)) == name)
                return n;
        return -1;
    }

    std::filesystem::path root;
    std::filesystem::path config;
};

TEST_F(ParamSetTest, WallRowsAndGroups) {
    CXAnyObjParamSet set(1, 0);
    ASSERT_FALSE(set.Rows().empty());
    EXPECT_STREQ(set.Rows()[0].name.GetText(), "Ifc GUID");
    EXPECT_TRUE(set.Rows()[0].group.IsEmpty());
    CXString label;
    int16_t icon = 0;
    set.GetSetName(&label, &icon);
    EXPECT_STREQ(label.GetText(), "IfcWall");
    EXPECT_EQ(icon, 32520);
    std::vector<CXString> names;
    const int32_t psetGroups = set.ListGroupNames(names);
    // Group 0 holds the rows that belong to no property set, such as the GUID row with its empty
    // group name, so there is one group more than there are property sets.
    EXPECT_EQ(set.CountGroups(), 1 + psetGroups);
    const int32_t groups = set.CountGroups();
    ASSERT_TRUE(set.SelectGroup(0));
    const int32_t count = set.GetCount();
    EXPECT_GT(count, 0);
    // An index past the end is refused and the earlier selection stays, as the unchanged count
    // shows. Only -1 clears it.
    EXPECT_FALSE(set.SelectGroup(groups));
    EXPECT_EQ(set.GetCount(), count);
    EXPECT_TRUE(set.SelectGroup(-1));
    EXPECT_EQ(set.GetCount(), 0);
}

// The merge into another set copies the rows marked changed, whatever order the value and the mark came in:
// an edited value is stored first and marked afterwards, as the parameter list does it.
TEST_F(ParamSetTest, MergeTakesTheRowsMarkedChanged) {
    CXAnyObjParamSet edited(1, 0);
    const int32_t common = GroupIndex(edited, "Pset_WallCommon");
    ASSERT_GE(common, 0);
    ASSERT_TRUE(edited.SelectGroup(common));
    ASSERT_GE(edited.GetCount(), 2);
    CXAnyObjParam first;
    CXAnyObjParam second;
    ASSERT_TRUE(edited.GetParamWithValues(0, first, nullptr));
    ASSERT_TRUE(edited.GetParamWithValues(1, second, nullptr));
    ASSERT_EQ(first.kind, CXAnyObjParam::kText);
    first.textValue = "Bricks";
    ASSERT_TRUE(edited.SetParam(0, first));
    edited.SetParamFlag2(0, true);
    // The second row changes without the mark: a merge leaves it alone.
    second.textValue = "Unmarked";
    second.kind = CXAnyObjParam::kText;
    edited.SetParam(1, second);

    CXAnyObjParamSet element(1, 0);
    ASSERT_TRUE(element.MergeRowsFrom(edited));
    // The index found in the edited set is valid here because both sets are made for the same type
    // and so have the same groups.
    ASSERT_TRUE(element.SelectGroup(common));
    CXAnyObjParam merged;
    ASSERT_TRUE(element.GetParamWithValues(0, merged, nullptr));
    EXPECT_STREQ(merged.textValue.GetText(), "Bricks");
    // The mark travels with the value, so the receiving set also knows the row as changed.
    EXPECT_EQ(merged.isChanged, 1);
    ASSERT_TRUE(element.GetParamWithValues(1, merged, nullptr));
    EXPECT_STRNE(merged.textValue.GetText(), "Unmarked");
}

TEST_F(ParamSetTest, ConfigurationFileGivesAllowedValues) {
    WriteConfiguration(R"(<?xml version="1.0"?>
<Root>
  <IfcPropertySet Name="P">
    <IfcSimpleProperty Name="Q" Type="IfcLabel">
      <TypeEnum Name="one"/><TypeEnum Name="two"/><TypeEnum Name="three"/>
    </IfcSimpleProperty>
  </IfcPropertySet>
  <IfcPropertySet Name="R" Other="x">
    <IfcSimpleProperty Name="Q2" Type="IfcLabel"><TypeEnum Name="four"/></IfcSimpleProperty>
  </IfcPropertySet>
</Root>)");
    CXAnyObjParamSet set(1, 0);
    ASSERT_TRUE(set.HasConfiguration());
    ASSERT_TRUE(set.AddRowFromXml(CXString("P"), CXString("Q"), CXString("String")));
    ASSERT_TRUE(set.AddRowFromXml(CXString("P"), CXString("Q2"), CXString("String")));
    ASSERT_TRUE(set.AddRowFromXml(CXString("R"), CXString("Q2"), CXString("String")));
    // R's Q2 above is accepted without any configured values, so a missing entry is no reason to
    // refuse a row. The type word is matched by case, and "string" is not "String".
    EXPECT_FALSE(set.AddRowFromXml(CXString("P"), CXString("X"), CXString("string")));
    ASSERT_TRUE(set.SelectGroup(GroupIndex(set, "P")));
    ASSERT_EQ(set.GetCount(), 2);
    CXAnyObjParam param;
    std::vector<CXString> values;
    ASSERT_TRUE(set.GetParamWithValues(0, param, &values));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_STREQ(values[0].GetText(), "one");
    EXPECT_STREQ(values[2].GetText(), "three");
    // The values after the set tag with a second attribute belong to P, named before it.
    ASSERT_TRUE(set.GetParamWithValues(1, param, &values));
    // The same vector is passed again and ends with one entry, not four: the values are replaced
    // on each call.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_STREQ(values[0].GetText(), "four");
    ASSERT_TRUE(set.SelectGroup(GroupIndex(set, "R")));
    ASSERT_TRUE(set.GetParamWithValues(0, param, &values));
    EXPECT_EQ(param.valueNameCount, 0);
}

TEST_F(ParamSetTest, DefaultConfigurationAndTooLongFiles) {
    CXAnyObjParamSet set(1, 0);
    ASSERT_TRUE(set.HasConfiguration()); // the values the add-on carries
    const int32_t group = GroupIndex(set, "Pset_WallCommon");
    ASSERT_GE(group, 0);
    ASSERT_TRUE(set.SelectGroup(group));
    bool offered = false;
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAnyObjParam param;
        std::vector<CXString> values;
        set.GetParamWithValues(i, param, &values);
        if (std::string(param.GetName()) == "FireRating")
            offered = !values.empty();
    }
    EXPECT_TRUE(offered);

    // A file beyond the limit is refused whole, with a line saying so.
    WriteConfiguration("<Root/>");
    // Growing the file to one byte over the limit keeps its valid start, so the size alone is the
    // reason for refusing it.
    std::filesystem::resize_file(config, std::uintmax_t(tree::kTypeEnumMaxBytes) + 1);
    ClearLog();
    EXPECT_FALSE(set.ReadConfiguration(config));
    // The set had the built-in values before this call. A refused file drops them as well, so a
    // failed read does not fall back to the earlier configuration.
    EXPECT_FALSE(set.HasConfiguration());
    EXPECT_NE(LogText().find("was not read"), std::string::npos) << LogText();
}

// An integer attribute whose text holds a number beyond 32 bits (typed by the user or stored so) reaches its
// parameter as the nearest end of the range.
TEST_F(ParamSetTest, AnIntegerBeyondThirtyTwoBitsTakesTheNearestEnd) {
    CXAnyObjParamSet set(6, 0, 38); // an object whose part is a stair flight
    std::unique_ptr<IFCTreeNode> node(IFCTreeNodeFactory::Instance().Create(tree::kNodeStairFlight, 0, true, nullptr));
    auto* flight = dynamic_cast<IFCRealObjectNode*>(node.get());
    ASSERT_NE(flight, nullptr);
    ASSERT_TRUE(flight->SetAttributeText(tree::kKeyNumberOfRiser, "99999999999"));
    ASSERT_TRUE(flight->SetAttributeText(tree::kKeyNumberOfTreads, "-99999999999"));
    CXStream record;
    // The version is set before the node writes itself, and it is the same 14 that
    // WriteParametersToStream gives its own records.
    record.SetVersion(14);
    flight->WriteToStream(record);
    ASSERT_TRUE(set.ReadParametersFromStream(record, false));
    std::vector<int32_t> integers;
    ASSERT_TRUE(set.SelectGroup(0));
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAnyObjParam param;
        set.GetParamWithValues(i, param, nullptr);
        int32_t value = 0;
        // GetInt fails for rows of other kinds, so only integers are gathered, in row order:
        // risers first, then treads.
        if (param.GetInt(&value))
            integers.push_back(value);
    }
    // 99999999999 becomes 2147483647 and -99999999999 becomes -2147483648. Plain truncation to 32
    // bits would give unrelated numbers instead.
    EXPECT_EQ(integers, (std::vector<int32_t>{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}));
}

TEST_F(ParamSetTest, ParametersTravelThroughTheNodeRecord) {
    CXAnyObjParamSet set(1, 0);
    ASSERT_TRUE(set.SelectGroup(0));
    int32_t description = -1;
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAnyObjParam param;
        set.GetParamWithValues(i, param, nullptr);
        if (std::string(param.GetName()) == "Description")
            description = i;
    }
    ASSERT_GE(description, 0);
    CXAnyObjParam param;
    set.GetParamWithValues(description, param, nullptr);
    param.SetText("a described wall");
    param.isChanged = 1;
    // GetParamWithValues filled a separate parameter, so the edit reaches the set only through
    // SetParam.
    ASSERT_TRUE(set.SetParam(description, param));
    set.SetParamFlag(description, true);

    CXStream record;
    ASSERT_TRUE(set.WriteParametersToStream(&record));
    EXPECT_EQ(record.GetVersion(), 14);
    // A new set has none of the edits, so the text found below can only have come through the
    // record.
    CXAnyObjParamSet back(1, 0);
    ASSERT_TRUE(back.ReadParametersFromStream(record, false));
    bool found = false;
    for (const CXTypeEnumRow& row : back.Rows())
        if (std::string(row.name.GetText()) == "Description") {
            found = true;
            EXPECT_STREQ(row.text.GetText(), "a described wall");
            EXPECT_EQ(row.isActive, 1);
        }
    EXPECT_TRUE(found);

    CXStream shortRecord;
    // This copy is 20 bytes long and has no version set; it must be refused.
    shortRecord.WriteBytes(*record.GetHandle(), 20);
    EXPECT_FALSE(back.ReadParametersFromStream(shortRecord, false));
    CXStream cut;
    cut.SetVersion(14);
    // One byte more and the right version still leave the record cut off in its contents. The read
    // must fail and leave a line in the log.
    cut.WriteBytes(*record.GetHandle(), 21);
    ClearLog();
    EXPECT_FALSE(back.ReadParametersFromStream(cut, false));
    EXPECT_FALSE(LogText().empty());
    EXPECT_FALSE(CXAnyObjParamSet(11, 0).WriteParametersToStream(&cut)); // no template node for the type
}

} // namespace
