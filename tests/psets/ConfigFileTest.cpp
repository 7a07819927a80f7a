// The configuration file "Ifc_Pset_Config": the depth-driven reader over parsed documents, the choice of the
// file's path (project, options, default) and the example configuration of the repository.
#include "ConfigFixture.h"

#include "foundation/CX_Expat_XMLParser.h"
#include "psets/config/ConfigConstants.h"
#include "psets/config/ConversionConfigFile.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"

#include <string>
#include <vector>

using namespace psetcfg;

namespace {

// Runs XML text through the parser and ReadConversionConfig into config_, then checks what a walk
// over the rows finds for a mode and a list of groups. ReadDocument has to come before CountRows,
// since the walk sees just what is in config_. ReadDocument itself does not empty config_, so a
// test that reads several documents must reckon with earlier content. The tests of paths and files
// go through LoadConversionConfig and ReadFileText instead, with files written under the fixture's
// temporary folder.
class ConfigFileTest : public ConfigModelTest {
protected:
    // Parses a document and reads it into config_; false when the XML does not parse.
    bool ReadDocument(const std::string& text) {
        // The parser ends with this call, so the checks made afterwards rely on config_ alone and
        // not on the parsed document.
        CX_Expat_XMLParser parser;
        // A document that does not parse returns here, before config_ is touched.
        if (!parser.Parse(CXString("Ifc_Pset_Config"), CXString(text.c_str())))
            return false;
        return ReadConversionConfig(parser, config_);
    }
    // The rows a mode visits for a group list.
    int32_t CountRows(int32_t mode, std::vector<int32_t> groups) {
        // The numbers are group indices as GroupIndex gives them; -1 is also passed, to reach rows
        // stored without a known group.
        CXPagedArray<int32_t> list;
        for (int32_t g : groups)
            list.Push(g);
        ConfRowCursor cursor;
        CXString set;
        CXPsetConfRow row;
        int32_t started = 0, n = 0;
        // FirstRow and NextRow pass their position on through cursor and started, so the same
        // variables must serve the whole walk. When FirstRow finds nothing the count stays 0.
        for (bool more = config_.FirstRow(mode, list, cursor, &set, &started, &row); more;
             more = config_.NextRow(mode, list, cursor, &set, &started, &row))
            ++n;
        return n;
    }
    // GoogleTest builds a new fixture object for each test, so no row carries over from one test
    // to the next.
    ParamConversionConfig config_;
};

// The only group of this text, so its index is 0 in a configuration that was empty before; Mapping
// refers to it by the same name.
const char* kGroups = R"(<Groups><Group Name="Doors"><LibName Type="Door" Name="D*"/></Group></Groups>)";

std::string Document(const std::string& body) { return "<Ifc_Pset_Config>" + body + "</Ifc_Pset_Config>"; }

// The group name is fixed to the one in kGroups. A caller that passes another opening tag in set
// must pass the fitting setEnd as well, or the document is not well-formed and ReadDocument
// answers false.
std::string Mapping(const char* command, const std::string& rows, const char* set = "<IfcPropertySet Name=\"P\">",
                    const char* setEnd = "</IfcPropertySet>") {
    return std::string("<Mapping><Command Name=\"") + command + "\"><Group Name=\"Doors\">" + set + rows + setEnd +
           "</Group></Command></Mapping>";
}

// Carries the four attributes that a row needs; RowAttributesAndTheirRules shows that a row with
// three is ignored.
const char* kRow = R"(<IfcSimpleProperty Name="W" Type="IfcReal" QVPARAMNAME="A" QVPARAMTYPE="Real"/>)";

TEST_F(ConfigFileTest, CommandsChooseTheTables) {
    // Each case gives the rows expected in the export, load and update walks. "All" puts the one
    // row into each of the three tables, while "save" puts it into none, because command names are
    // matched with their letter case.
    struct Case {
        const char* command;
        int32_t exportRows, loadRows, updateRows;
    } cases[] = {{"Save", 1, 0, 0}, {"Load", 0, 1, 0}, {"Update", 0, 0, 1}, {"All", 1, 1, 1}, {"save", 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Starts each case from empty tables, so that a row of the previous command cannot count
        // for this one.
        config_ = ParamConversionConfig();
        ASSERT_TRUE(ReadDocument(Document(kGroups + Mapping(c.command, kRow))));
        EXPECT_EQ(CountRows(kModeExport, {0}), c.exportRows);
        EXPECT_EQ(CountRows(kModeLoad, {0}), c.loadRows);
        EXPECT_EQ(CountRows(kModeUpdate, {0}), c.updateRows);
    }
}

TEST_F(ConfigFileTest, MappingBeforeGroupsGivesRowsThatApplyNowhere) {
    ASSERT_TRUE(ReadDocument(Document(Mapping("Save", kRow) + kGroups)));
    // The mapping is read while no group is known yet, so its row is stored under the index -1.
    // HasRows therefore answers true, but a walk for group 0 finds nothing and only a walk for -1
    // reaches the row.
    EXPECT_TRUE(config_.HasRows(kModeExport));
    EXPECT_EQ(CountRows(kModeExport, {0}), 0);
    EXPECT_EQ(CountRows(kModeExport, {-1}), 1);
}

TEST_F(ConfigFileTest, RowOfTheWrongKindForItsSetIsReportedAndDropped) {
    // An area quantity belongs in an element quantity, but Mapping wraps it in IfcPropertySet by
    // default, which gives the mismatch wanted here.
    const char* area = R"(<IfcQuantityArea Name="Ar" Type="IfcAreaMeasure" QVPARAMNAME="S" QVPARAMTYPE="Area"/>)";
    ASSERT_TRUE(ReadDocument(Document(kGroups + Mapping("Save", area))));
    EXPECT_FALSE(config_.HasRows(kModeExport));
    std::string log = TakeLog();
    // The message names the set element, the row element and the four attributes of the row,
    // enough to find the line in the XML.
    EXPECT_NE(log.find("Invalid configuration line - IfcPropertySet IfcQuantityArea IFC Name:Ar IFC Type:"
                       "IfcAreaMeasure Quorvane Name:S Quorvane Type:Area"),
              std::string::npos)
        << log;
    // In an element quantity the same row is taken.
    ASSERT_TRUE(ReadDocument(Document(kGroups + Mapping("Save", area, "<IfcElementQuantity MethodOfMeasurement=\"Q\">",
                                                        "</IfcElementQuantity>"))));
    // The first document left no row behind, so the one counted here comes from the second.
    EXPECT_EQ(CountRows(kModeExport, {0}), 1);
}

TEST_F(ConfigFileTest, RowAttributesAndTheirRules) {
    // Of these four rows two survive: the first lacks QVPARAMTYPE and the last has an empty name.
    // The second has its attributes in a mixed order, to show that position plays no part.
    std::string rows =
        R"(<IfcSimpleProperty Name="Three" Type="IfcReal" QVPARAMNAME="A"/>)"
        R"(<IfcSimpleProperty QVPARAMTYPE="Real" OPTIONAL="true" Type="IfcReal" QVPARAMNAME="B" Name="Opt"
            CONVERSION="Area" Unit="SQUARE_FOOT" CalcQVVal="QVParam*2" CalcIfcVal="IfcParam/2"/>)"
        R"(<IfcSimpleProperty Name="Yes" Type="IfcReal" QVPARAMNAME="C" QVPARAMTYPE="Real" OPTIONAL="True"/>)"
        R"(<IfcSimpleProperty Name="" Type="IfcReal" QVPARAMNAME="D" QVPARAMTYPE="Real"/>)";
    ASSERT_TRUE(ReadDocument(Document(kGroups + Mapping("Save", rows))));
    CXPagedArray<int32_t> list;
    list.Push(0);
    ConfRowCursor cursor;
    CXString set;
    CXPsetConfRow row;
    int32_t started = 0;
    ASSERT_TRUE(config_.FirstRow(kModeExport, list, cursor, &set, &started, &row));
    EXPECT_STREQ(row.ifcName.GetText(), "Opt"); // three attributes: ignored; attributes found by name
    EXPECT_FALSE(row.optional);                 // "true" is not "True"
    // The conversion is turned into a code while reading; the unit and both formulas stay as text.
    EXPECT_EQ(row.conversion, kConversionArea);
    EXPECT_STREQ(row.unit.GetText(), "SQUARE_FOOT");
    EXPECT_STREQ(row.calcQVVal.GetText(), "QVParam*2");
    EXPECT_STREQ(row.calcIfcVal.GetText(), "IfcParam/2");
    ASSERT_TRUE(config_.NextRow(kModeExport, list, cursor, &set, &started, &row));
    EXPECT_STREQ(row.ifcName.GetText(), "Yes");
    EXPECT_TRUE(row.optional);
    EXPECT_FALSE(config_.NextRow(kModeExport, list, cursor, &set, &started, &row)); // an empty name: dropped
}

TEST_F(ConfigFileTest, GroupsLinkAndUsage) {
    // The ignored LibName entries stand on both sides of the valid Window entry in one group, so
    // an entry that is skipped must not stop the reading of those after it.
    std::string text = Document(
        R"(<Usage><AbsentWarning Value="On"/></Usage>)"
        R"(<Groups><Group Name="G1"><LibName Name="X" Type="Door"/><LibName Type="Window" Name="W*"/>)"
        R"(<LibName Type="Roof" Name="R*"/><LibOwnerID GUID="{A}-{B}"/></Group></Groups>)"
        R"(<Link><IfcPropertySet Name="L1"><IfcSimpleProperty Name="Id" Type="IfcString" QVPARAMNAME="@_UID")"
        R"( QVPARAMTYPE="String"/><IfcSimpleProperty Name="Id2" Type="IfcString" QVPARAMNAME="@_A")"
        R"( QVPARAMTYPE="Real"/></IfcPropertySet></Link>)"
        R"(<Link><IfcPropertySet Name="L2"><IfcSimpleProperty Name="Other" Type="IfcString" QVPARAMNAME="x")"
        R"( QVPARAMTYPE="String"/></IfcPropertySet></Link>)");
    ASSERT_TRUE(ReadDocument(text));
    EXPECT_TRUE(config_.absentWarning);
    // "Name" before "Type" and an unknown type are ignored; the identifier is an object's parent part.
    EXPECT_EQ(config_.groups.Names().GetCount(), 2);
    // Ignored entries take no place in the table: Window, second in the text, is at 0 and the
    // identifier follows at 1.
    EXPECT_EQ(config_.groups.Names().At(0).elemType, kElemWindow);
    EXPECT_TRUE(config_.groups.Names().At(1).guidFlag);
    CXString set;
    CXPsetConfRow row;
    // Three rows in two Link elements compete here, and the first one read stays; later rows do
    // not replace it.
    ASSERT_TRUE(config_.link.Get(&set, &row));
    EXPECT_STREQ(set.GetText(), "L1");
    EXPECT_STREQ(row.ifcName.GetText(), "Id");
    EXPECT_STREQ(row.hostName.GetText(), "@_UID");
}

TEST_F(ConfigFileTest, BrokenDocumentIsNotRead) {
    // Two elements are opened and none is closed; the empty text below has no root element at all.
    EXPECT_FALSE(ReadDocument("<Ifc_Pset_Config><Groups>"));
    EXPECT_FALSE(ReadDocument(""));
}

TEST_F(ConfigFileTest, PathComesFromTheProjectThenTheOptions) {
    // The two files differ in their command, so the table that gets filled tells which file was
    // read.
    std::filesystem::path optionsFile = root_ / "cfg" / "options.xml";
    std::filesystem::path projectFile = root_ / "cfg" / "project.xml";
    WriteText(optionsFile, Document(kGroups + Mapping("Save", kRow)));
    WriteText(projectFile, Document(kGroups + Mapping("Load", kRow)));
    CXIfcOptions* options = CXIfcOptions::Get();
    ASSERT_NE(options, nullptr);

    // Begins with no path in the options and none from a project, where both the query and the
    // load must answer false.
    options->SetPath(false, nullptr);
    ParamConversionConfig none;
    EXPECT_FALSE(IsPsetXmlPathSet());
    EXPECT_FALSE(LoadConversionConfig(&none));
    EXPECT_FALSE(LoadConversionConfig(nullptr));

    options->SetPath(true, optionsFile.string().c_str());
    EXPECT_TRUE(IsPsetXmlPathSet());
    ParamConversionConfig fromOptions;
    ASSERT_TRUE(LoadConversionConfig(&fromOptions));
    EXPECT_TRUE(fromOptions.HasRows(kModeExport));

    CXIfcProjectStore::InitRecords(true);
    // The options still name their own file at this point, so load rows without export rows prove
    // that the project's path comes first.
    ASSERT_NE(CXIfcProjectStore::SetPsetPath(true, projectFile.string().c_str()), nullptr);
    ParamConversionConfig fromProject;
    ASSERT_TRUE(LoadConversionConfig(&fromProject));
    EXPECT_TRUE(fromProject.HasRows(kModeLoad));
    EXPECT_FALSE(fromProject.HasRows(kModeExport));

    // The project's choice of no file wins over the options.
    CXIfcProjectStore::SetPsetPath(false, nullptr);
    EXPECT_FALSE(IsPsetXmlPathSet());
    // The project records and the options are reached through static calls and not through the
    // fixture, so the test clears both itself.
    CXIfcProjectStore::Free();
    options->SetPath(false, nullptr);
}

TEST_F(ConfigFileTest, MissingOrEmptyFileLeavesTheConfigurationEmpty) {
    CXString text;
    EXPECT_FALSE(ReadFileText(&text, (root_ / "none.xml").string().c_str()));
    std::filesystem::path empty = root_ / "empty.xml";
    WriteText(empty, "");
    // An empty file is refused just as a missing one is, and so is a null output.
    EXPECT_FALSE(ReadFileText(&text, empty.string().c_str()));
    EXPECT_FALSE(ReadFileText(nullptr, empty.string().c_str()));
}

TEST_F(ConfigFileTest, TheExampleConfigurationLoads) {
    CXString text;
    // PSETS_EXAMPLES_DIR must be a string literal, because it is joined with the file name at
    // compile time.
    ASSERT_TRUE(ReadFileText(&text, PSETS_EXAMPLES_DIR "/config_ifc2x2.xml"));
    ASSERT_TRUE(ReadDocument(text.GetText()));
    EXPECT_TRUE(config_.absentWarning);
    // Looking the group up by name keeps the counts independent of its place in the file.
    int32_t furniture = config_.GroupIndex("Furniture");
    ASSERT_GE(furniture, 0);
    // Both counts are tied to the example file and must change along with its Furniture rows.
    EXPECT_EQ(CountRows(kModeExport, {furniture}), 6);
    EXPECT_EQ(CountRows(kModeUpdate, {furniture}), 3);
    EXPECT_TRUE(config_.link.IsSet());
    // An empty log shows that no row of the example was reported as invalid.
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
