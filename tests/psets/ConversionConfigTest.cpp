// The conversion configuration model: finding and appending in the index-linked tables, row identity, group
// names and library-name patterns, the command codes, the link row and the order of row iteration.
#include "psets/config/ConfigConstants.h"
#include "psets/config/ParamConversionConfig.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace psetcfg;

namespace {

// Fills the configuration through AddRow, AddLibName and SetLinkRow and checks what lookups and
// walks give back. Row makes simple property rows with a fixed pair of types, so the tests vary
// only names and unit. Visit turns a walk into "set/name" texts, which lets a test compare both
// the choice of rows and their order. The last test works straight on two CXTreeTable objects,
// without a configuration.
CXPsetConfRow Row(const char* ifcName, const char* hostName, const char* unit = "") {
    CXPsetConfRow row;
    row.kind = kRowSimpleProperty;
    row.ifcName = ifcName;
    row.ifcType = "IfcReal";
    row.hostName = hostName;
    row.hostType = "Real";
    row.unit = unit;
    return row;
}

// Every row the iteration visits for the group list, as "set/name".
std::vector<std::string> Visit(const ParamConversionConfig& config, int32_t mode, std::vector<int32_t> groups) {
    CXPagedArray<int32_t> list;
    for (int32_t g : groups)
        list.Push(g);
    std::vector<std::string> seen;
    ConfRowCursor cursor;
    CXString set;
    CXPsetConfRow row;
    int32_t started = 0;
    // The set name is taken anew after each step, because a walk can pass from one set to the
    // next. The cursor and started carry the position between the calls.
    for (bool more = config.FirstRow(mode, list, cursor, &set, &started, &row); more;
         more = config.NextRow(mode, list, cursor, &set, &started, &row))
        seen.push_back(std::string(set.GetText()) + "/" + row.ifcName.GetText());
    return seen;
}

class ConversionConfigTest : public ::testing::Test {
protected:
    // Declared ahead of config_, so the host exists before the configuration is built and is
    // destroyed after it.
    HostedAddOn addOn_; // the host's text comparison behind the name tests
    ParamConversionConfig config_;
};

TEST_F(ConversionConfigTest, SameRowTwiceIsKeptOnceEvenWithAnotherUnit) {
    ASSERT_TRUE(config_.AddRow(kCommandSave, 0, "Pset_A", Row("Width", "A")));
    // Names are compared without letter case and the unit is no part of a row's identity, so this
    // counts as the row above. AddRow still answers true, although the table does not grow.
    ASSERT_TRUE(config_.AddRow(kCommandSave, 0, "Pset_A", Row("WIDTH", "a", "SQUARE_FOOT")));
    EXPECT_EQ(config_.exportTable.GetRowCount(), 1);
    EXPECT_TRUE(config_.HasRows(kModeExport));
    EXPECT_FALSE(config_.HasRows(kModeLoad));
    // A mode code that has no table answers false.
    EXPECT_FALSE(config_.HasRows(7));
}

TEST_F(ConversionConfigTest, GroupNamesAreFoundIgnoringLetterCaseAndShortNamesTakeNoRows) {
    // Names that differ only in case make two groups; a mapping finds the first of them, whatever its case.
    ASSERT_TRUE(config_.AddLibName("Doors", kElemDoor, "Door*", false));
    ASSERT_TRUE(config_.AddLibName("DOORS", kElemDoor, "Door*", false));
    ASSERT_TRUE(config_.AddLibName("D1", kElemDoor, "Gate", false));
    EXPECT_EQ(config_.groups.GetCount(), 3);
    EXPECT_EQ(config_.GroupIndex("Doors"), 0);
    EXPECT_EQ(config_.GroupIndex("DOORS"), 0);
    EXPECT_EQ(config_.GroupIndex("doors"), 0);
    // The name of two characters is stored as the third group, yet looking it up gives -1, the
    // same answer as for null or an unknown name.
    EXPECT_EQ(config_.GroupIndex("D1"), -1);
    EXPECT_EQ(config_.GroupIndex(nullptr), -1);
    EXPECT_EQ(config_.GroupIndex("Windows"), -1);
}

TEST_F(ConversionConfigTest, LibraryNamePatterns) {
    // The pattern has five characters, so "Door" with four falls short, while "Door 90" with seven
    // fits.
    config_.AddLibName("Doors", kElemDoor, "Door*", false);
    // The question mark stands for exactly one character: "Win" and "Wxn" fit, and "Winx" is one
    // too long.
    config_.AddLibName("Windows", kElemWindow, "W?n", false);
    struct Case {
        int32_t type;
        const char* name;
        std::vector<int32_t> groups;
    } cases[] = {
        {kElemDoor, "Door 90", {0}},
        {kElemDoor, "Door", {}},        // the text must be at least as long as the pattern
        {kElemWindow, "Door 90", {}},   // another element type
        {kElemWindow, "Win", {1}},
        {kElemWindow, "Wxn", {1}},
        {kElemWindow, "Winx", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXPagedArray<int32_t> list;
        // The answer is true even when no group fits, and the empty list tells that. It is false
        // in the call below, which gives no list to fill.
        ASSERT_TRUE(config_.groups.MatchGroups(nullptr, c.type, c.name, &list));
        std::vector<int32_t> got;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            got.push_back(list.At(i));
        EXPECT_EQ(got, c.groups);
    }
    EXPECT_FALSE(config_.groups.MatchGroups(nullptr, kElemDoor, "Door 1", nullptr));
}

TEST_F(ConversionConfigTest, CommandAllFillsEveryTableAndOtherCodesNone) {
    EXPECT_TRUE(config_.AddRow(kCommandAll, 0, "Pset", Row("A", "a")));
    EXPECT_EQ(config_.exportTable.GetRowCount(), 1);
    EXPECT_EQ(config_.loadTable.GetRowCount(), 1);
    EXPECT_EQ(config_.updateTable.GetRowCount(), 1);
    // 0 and 5 are no command codes, so these calls must leave the three tables alone; the counts
    // at the end depend on it.
    EXPECT_FALSE(config_.AddRow(0, 0, "Pset", Row("B", "b")));
    EXPECT_FALSE(config_.AddRow(5, 0, "Pset", Row("B", "b")));
    EXPECT_TRUE(config_.AddRow(kCommandLoad, 0, "Pset", Row("B", "b")));
    // The load table now has the row from the command for all tables and the new one, while the
    // export table keeps its single row.
    EXPECT_EQ(config_.loadTable.GetRowCount(), 2);
    EXPECT_EQ(config_.exportTable.GetRowCount(), 1);
}

TEST_F(ConversionConfigTest, OnlyTheFirstLinkRowIsKept) {
    CXString set;
    CXPsetConfRow row;
    EXPECT_FALSE(config_.link.Get(&set, &row));
    EXPECT_TRUE(config_.SetLinkRow(CXString("Link_A"), Row("First", "a")));
    // False means that the row was not taken, because a link row is already set; the first one
    // stays unchanged.
    EXPECT_FALSE(config_.SetLinkRow(CXString("Link_B"), Row("Second", "b")));
    ASSERT_TRUE(config_.link.Get(&set, &row));
    EXPECT_STREQ(set.GetText(), "Link_A");
    EXPECT_STREQ(row.ifcName.GetText(), "First");
    // Both outputs are needed, so a null set name is refused even though a link row exists.
    EXPECT_FALSE(config_.link.Get(nullptr, &row));
}

TEST_F(ConversionConfigTest, RowsAreVisitedBySetThenRowThenNextApplyingGroup) {
    config_.AddRow(kCommandSave, 2, "S1", Row("r1", "a"));
    config_.AddRow(kCommandSave, 2, "S1", Row("r2", "b"));
    config_.AddRow(kCommandSave, 2, "S2", Row("r1", "a"));
    config_.AddRow(kCommandSave, 2, "S2", Row("r2", "b"));
    config_.AddRow(kCommandSave, 5, "T", Row("t", "c"));
    config_.AddRow(kCommandSave, 7, "U", Row("u", "d"));
    // Group 2 has two sets of two rows, and each set is finished before the next begins. The walk
    // then passes over T of group 5, which is not in the list, and goes on to U of group 7.
    std::vector<std::string> order = {"S1/r1", "S1/r2", "S2/r1", "S2/r2", "U/u"};
    // The list's own order does not matter, and a group listed twice is visited once.
    EXPECT_EQ(Visit(config_, kModeExport, {7, 2}), order);
    EXPECT_EQ(Visit(config_, kModeExport, {2, 7, 2}), order);
    EXPECT_EQ(Visit(config_, kModeExport, {5}), std::vector<std::string>{"T/t"});
    EXPECT_TRUE(Visit(config_, kModeExport, {9}).empty());
    // Group 2 has rows for export only, so a walk in load mode finds nothing.
    EXPECT_TRUE(Visit(config_, kModeLoad, {2}).empty());
}

TEST_F(ConversionConfigTest, IterationRefusesMissingOutputsAndStartsWithAnInvalidCursor) {
    config_.AddRow(kCommandSave, 0, "S", Row("r", "a"));
    CXPagedArray<int32_t> list;
    list.Push(0);
    ConfRowCursor cursor;
    CXString set;
    CXPsetConfRow row;
    int32_t started = 0;
    EXPECT_FALSE(config_.FirstRow(kModeExport, list, cursor, nullptr, &started, &row));
    // The refused call did not start the walk, and the cursor is still in its initial state.
    // NextRow then begins at the first row by itself and sets started to 1.
    ASSERT_TRUE(config_.NextRow(kModeExport, list, cursor, &set, &started, &row));
    EXPECT_EQ(started, 1);
    EXPECT_STREQ(row.ifcName.GetText(), "r");
    EXPECT_FALSE(config_.NextRow(kModeExport, list, cursor, &set, &started, &row));
    // A cursor that points outside the tables ends the walk.
    cursor.row = 99;
    EXPECT_FALSE(config_.NextRow(kModeExport, list, cursor, &set, &started, &row));
}

TEST_F(ConversionConfigTest, TreeTableLinksFormRings) {
    CXTreeTable<CXStringTI> parents;
    CXTreeTable<CXStringTI> children;
    int32_t a = parents.AppendRoot(CXStringTI("a"));
    int32_t b = parents.AppendRoot(CXStringTI("b"));
    // With a at 0 and b at 1, the next of the last root is 0 again and the previous of the first
    // is 1, so the roots form a closed ring.
    EXPECT_EQ(parents.At(a).next, b);
    EXPECT_EQ(parents.At(b).next, 0);
    EXPECT_EQ(parents.At(a).previous, b);
    for (const char* name : {"x", "y", "z"})
        children.Append(CXStringTI(name), &parents.At(b));
    EXPECT_EQ(parents.At(b).firstChild, 0);
    // x, y and z are at 0, 1 and 2, so the ring of children runs from 2 back to 0.
    EXPECT_EQ(children.At(0).previous, 2);
    EXPECT_EQ(children.At(2).next, 0);
    EXPECT_EQ(children.At(1).parent, b);
    // The search covers only the children of the given parent, so "z" is found under b and not
    // under a.
    EXPECT_EQ(children.Find(CXStringTI("z"), &parents.At(b)), 2);
    EXPECT_EQ(children.Find(CXStringTI("z"), &parents.At(a)), -1);
    // An index outside the table gives an entry with empty text.
    EXPECT_STREQ(children.CopyAt(42).text.GetText(), "");
}

} // namespace
