// The import report built from trace records: verdicts by field position, the entity summary, records split
// over the reading window, and the default file name of the property-set update.
#include "binding/IfcFileAccess.h"
#include "import/CXIfcImporter.h"
#include "import/UpdateFromFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string Report(const std::string& trace, bool extended = false, size_t piece = 0) {
    import::ImportReportBuilder builder(extended);
    if (piece == 0) {
        builder.Feed(trace.data(), trace.size());
    } else {
        for (size_t at = 0; at < trace.size(); at += piece)
            builder.Feed(trace.data() + at, std::min(piece, trace.size() - at));
    }
    return builder.Finish();
}

struct VerdictCase {
    const char* name;
    const char* trace;
    int converted, failed, notConverted;
    const char* line; // a line the report holds ("" for none)
};

class ReportVerdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ReportVerdicts, CountsAndLines) {
    const VerdictCase& c = GetParam();
    import::ImportReportBuilder builder(false);
    builder.Feed(c.trace, std::strlen(c.trace));
    std::string text = builder.Finish();
    EXPECT_EQ(builder.Converted(), c.converted);
    EXPECT_EQ(builder.Failed(), c.failed);
    EXPECT_EQ(builder.NotConverted(), c.notConverted);
    if (*c.line) {
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReportVerdicts,
    ::testing::Values(
        VerdictCase{"three_fields", "\n12;IfcWall;2O2Fr$t4X7Zf8NOew3FLOH;", 0, 0, 1,
                    "\nProcessed but no converted to QV element; instance number: #12 Ifc GUID: "
                    "2O2Fr$t4X7Zf8NOew3FLOH Ifc Entity: IfcWall"},
        VerdictCase{"failed", "\n12;IfcWall;2O2Fr$t4X7Zf8NOew3FLOH;F;", 0, 1, 0,
                    "\nProcessed but couldn't convert to QV element; instance number: #12"},
        VerdictCase{"converted", "\n12;IfcWall;2O2Fr$t4X7Zf8NOew3FLOH;1;0000000A-0001-0002-0304050607080910;", 1,
                    0, 0, ""},
        // A type without its GUID: no verdict, the entity still counts.
        VerdictCase{"type_without_guid", "\n12;IfcWall;2O2Fr$t4X7Zf8NOew3FLOH;1;", 0, 0, 0, "IfcWall"},
        // An empty GlobalId keeps "F" in the fourth place: the record failed (it is no "not converted").
        VerdictCase{"empty_globalid_failed", "\n7;IfcAnnotation;;F;", 0, 1, 0,
                    "couldn't convert to QV element; instance number: #7 Ifc GUID:  Ifc Entity: IfcAnnotation"},
        VerdictCase{"empty_globalid_converted", "\n7;IfcSlab;;8;0000000A-0001-0002-0304050607080910;", 1, 0, 0, ""},
        // A remnant after the last ";" of a trace cut short is no field.
        VerdictCase{"remnant", "\n12;IfcWall;2O2Fr$t4X7Zf8NOew3FLOH;F", 0, 0, 1, ""},
        VerdictCase{"carriage_returns", "\r\n1;IfcWall;a;\r\n2;IfcWall;b;F;\r\n", 0, 1, 1, ""},
        // An instance recorded twice counts once, with its best verdict.
        VerdictCase{"passed_over_then_converted", "\n12;IfcSpace;g;\n12;IfcSpace;g;17;Z;", 1, 0, 0, ""},
        VerdictCase{"converted_then_passed_over", "\n12;IfcSpace;g;17;Z;\n12;IfcSpace;g;", 1, 0, 0, ""},
        VerdictCase{"failed_then_converted", "\n12;IfcSpace;g;F;\n12;IfcSpace;g;17;Z;", 1, 0, 0, ""},
        VerdictCase{"passed_over_then_failed", "\n12;IfcSpace;g;\n12;IfcSpace;g;F;", 0, 1, 0,
                    "couldn't convert to QV element; instance number: #12"},
        // Elements made with a product (a clipped space's hidden opening object) add their results to its record
        // after its own: the product's own result is its verdict.
        VerdictCase{"converted_with_an_opening", "\n12;IfcSpace;g;6;Z;8;Y;", 1, 0, 0, ""},
        VerdictCase{"converted_with_a_failed_opening", "\n12;IfcSpace;g;6;Z;F;", 1, 0, 0, ""},
        VerdictCase{"failed_then_an_opening", "\n12;IfcSlab;g;F;8;Y;", 0, 1, 0,
                    "couldn't convert to QV element; instance number: #12"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportReport, EntitySummaryIsSortedWithCountsInEightColumns) {
    std::string text = Report("\n1;IfcWall;a;\n2;IfcWall;b;\n3;IfcSlab;c;\n4;IfcWall;d;");
    const size_t slab = text.find("\n\t       1 - IfcSlab");
    const size_t wall = text.find("\n\t       3 - IfcWall");
    ASSERT_NE(slab, std::string::npos) << text;
    ASSERT_NE(wall, std::string::npos) << text;
    EXPECT_LT(slab, wall);
    EXPECT_NE(text.find("\n\nProcessed: 4, failed: 0, not converted to QV element: 4\n\n"), std::string::npos);
}

TEST(ImportReport, ANameThatBeginsALongerOneComesFirstAndLetterCaseCounts) {
    std::string text = Report("\n1;IfcWallStandardCase;a;\n2;IfcWall;b;\n3;ifcwall;c;");
    size_t wall = text.find("- IfcWall\n");
    size_t standard = text.find("- IfcWallStandardCase");
    size_t lower = text.find("- ifcwall");
    ASSERT_NE(lower, std::string::npos);
    EXPECT_LT(wall, standard);
    EXPECT_LT(standard, lower);
}

TEST(ImportReport, RecordsSplitAcrossPiecesGiveTheSameReport) {
    std::string trace;
    for (int i = 0; i < 500; ++i)
        trace += "\n" + std::to_string(i) + ";IfcBeam;0123456789012345678901;" + (i % 3 == 0 ? "F;" : "");
    const std::string whole = Report(trace);
    for (size_t piece : {1u, 7u, 4096u})
        EXPECT_EQ(Report(trace, false, piece), whole) << piece;
    EXPECT_NE(whole.find("Processed: 500, failed: 167, not converted to QV element: 333"), std::string::npos);
}

// The skipped products: the records that made no host element, by verdict, entity and the reason a step gave,
// and the products no walk reached. A record without a result whose product a step reported failed is failed.
TEST(ImportReport, SkippedProductsAreCountedByEntityWithWhy) {
    const std::string trace = "\n12;IfcVirtualElement;1VirtualElement0000001;"
                              "\n13;IfcVirtualElement;1VirtualElement0000002;"
                              "\n14;IfcWall;2O2Fr$t4X7Zf8NOew3FLOH;F;"
                              "\n15;IfcSlab;2O2Fr$t4X7Zf8NOew3FLOI;8;0000000A-0001-0002-0304050607080910;"
                              "\n16;IfcGrid;2O2Fr$t4X7Zf8NOew3FLOJ;"
                              "\n17;IfcAnnotation;2O2Fr$t4X7Zf8NOew3FLOK;";
    const import::SkipReasons reasons{{16, {true, "no grid part"}}, {17, {false, "2D annotations are not imported"}}};
    import::ImportReportBuilder builder(false);
    builder.Feed(trace.data(), trace.size());
    const std::string text = builder.Finish(&reasons);
    EXPECT_NE(text.find("Processed: 6, failed: 2, not converted to QV element: 3"), std::string::npos) << text;
    EXPECT_NE(text.find("couldn't convert to QV element; instance number: #16"), std::string::npos) << text;
    const import::SkippedCounts skipped{{{0, "IfcGrid", "no grid part"}, 1},
                                        {{0, "IfcWall", ""}, 1},
                                        {{1, "IfcAnnotation", "2D annotations are not imported"}, 1},
                                        {{1, "IfcVirtualElement", ""}, 2}};
    EXPECT_EQ(builder.Skipped(), skipped);
    EXPECT_TRUE(builder.WasVisited(12));
    EXPECT_TRUE(builder.WasVisited(15));
    EXPECT_FALSE(builder.WasVisited(18));
    EXPECT_EQ(import::SkippedProductsReport(builder.Skipped(), {{"IfcBuildingElementProxy", 1}}),
              "Skipped: 3 products not converted, 1 products not reached, 2 products failed\n"
              "\t       1 - IfcGrid (failed: no grid part)\n"
              "\t       1 - IfcWall (failed)\n"
              "\t       1 - IfcAnnotation (not converted: 2D annotations are not imported)\n"
              "\t       2 - IfcVirtualElement (not converted)\n"
              "\t       1 - IfcBuildingElementProxy (not reached: in no storey, building or site)\n\n");
    EXPECT_EQ(import::SkippedProductsReport({}, {}), "");
    // Products passed over as deleted alone make a report of their own, counted in the totals' line.
    EXPECT_EQ(import::SkippedProductsReport({}, {}, {{"IfcColumn", 1}, {"IfcWall", 2}}),
              "Skipped: 0 products not converted, 0 products not reached, 0 products failed, 3 products marked "
              "deleted\n"
              "\t       1 - IfcColumn (not imported: its owner history marks it deleted)\n"
              "\t       2 - IfcWall (not imported: its owner history marks it deleted)\n\n");
}

// The tables of every traced instance are let go one instance at a time, each told, once the report is made: a
// run follows them with its bar. An instance recorded twice and one without a number count once each.
TEST(ImportReport, TheTablesOfTheTracedInstancesAreLetGoOneByOne) {
    const std::string trace = "\n12;IfcSpace;g;\n13;IfcWall;w;1;W;\n12;IfcSpace;g;17;Z;\nx;IfcWall;v;";
    import::ImportReportBuilder builder(false);
    builder.Feed(trace.data(), trace.size());
    const std::string text = builder.Finish();
    EXPECT_NE(text.find("Processed: 3,"), std::string::npos) << text;
    EXPECT_EQ(builder.TableBlocks(), size_t(3 + 2)) << "three instances, two of them numbered";
    std::vector<size_t> told;
    builder.LetGo([&told](size_t done) { told.push_back(done); });
    EXPECT_EQ(told, (std::vector<size_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(builder.TableBlocks(), size_t(0));
    EXPECT_EQ(builder.InstanceCount(), size_t(0));
    EXPECT_FALSE(builder.WasVisited(12));
}

// A file of many products of one kind lists the first few and counts the rest in one line.
TEST(ImportReport, VerdictLinesOfOneEntityAreCountedBeyondTheFirstFew) {
    std::string trace;
    for (int i = 1; i <= 50; ++i)
        trace += "\n" + std::to_string(i) + ";IfcAnnotation;;";
    trace += "\n51;IfcWall;w;";
    const std::string text = Report(trace);
    EXPECT_EQ(CountOf(text, "no converted to QV element; instance number"), size_t(import::kMaxVerdictLinesPerEntity + 1))
        << text;
    EXPECT_NE(text.find("\n... and 40 more IfcAnnotation not converted, not listed"), std::string::npos) << text;
    EXPECT_NE(text.find("#51 Ifc GUID: w Ifc Entity: IfcWall"), std::string::npos) << text;
    EXPECT_NE(text.find("Processed: 51, failed: 0, not converted to QV element: 51"), std::string::npos) << text;
}

TEST(ImportReport, AProductPassedOverAndConvertedLaterIsReportedOnceAsConverted) {
    // Zones are passed over with the elements of a storey and converted by a later step.
    const std::string trace = "\n12;IfcSpace;g;\n13;IfcWall;w;1;W;\n14;IfcSpace;h;"
                              "\n12;IfcSpace;g;17;Z;\n14;IfcSpace;h;17;Y;";
    import::ImportReportBuilder builder(false);
    builder.Feed(trace.data(), trace.size());
    const std::string text = builder.Finish();
    EXPECT_NE(text.find("\n\t       2 - IfcSpace"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nProcessed: 3, failed: 0, not converted to QV element: 0\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("no converted"), std::string::npos) << text;
    EXPECT_TRUE(builder.Skipped().empty());
}

TEST(ImportReport, ExtendedModeNamesTheHostType) {
    std::string text = Report("\n5;IfcSlab;g;8;GUIDTEXT;\n6;IfcSpace;h;17;Z;\n7;IfcX;i;99;Q;", true);
    EXPECT_NE(text.find("Processed and converted to QV element; instance number: #5 Ifc GUID: g Ifc Entity: "
                        "IfcSlab QV type: Slab, 8 QV uid: GUIDTEXT"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("QV type: Zone, 17"), std::string::npos);
    EXPECT_NE(text.find("QV type: Undefined, 99"), std::string::npos);
}

struct NameCase {
    const char* project;
    const char* fallback;
    const char* expected;
};

class UpdateFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(UpdateFileName, OnlyTheFileNamesExtensionIsReplaced) {
    EXPECT_EQ(import::DefaultUpdateFileName(GetParam().project, GetParam().fallback), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, UpdateFileName,
                         ::testing::Values(NameCase{"/work/house.pln", "", "/work/house.ifc"},
                                           // A "." in a folder name stays where it is.
                                           NameCase{"/work/v1.2/house", "", "/work/v1.2/house.ifc"},
                                           NameCase{"/work/v1.2/house.tpl", "", "/work/v1.2/house.ifc"},
                                           NameCase{"", "/prefs/Maker", "/prefs/Maker/undefined.ifc"},
                                           NameCase{"", "", ""}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace

// The lenient reader's lines: one line per kind of repair (instance numbers read alike) with its count and first
// place, a kind met once as it came, and beyond the limit a count of the rest that names the full list.
TEST(ImportReport, ReaderRepairsAreCountedByKind) {
    std::vector<std::string> lines;
    for (int i = 0; i < 2808; ++i)
        lines.push_back("line " + std::to_string(10 + i) + ", column 4 (#" + std::to_string(100 + i) +
                        "): unknown entity IFCINDEXEDPOLYCURVE: instance skipped");
    for (int i = 0; i < 3; ++i)
        lines.push_back("line 9" + std::to_string(i) + ", column 24 (#" + std::to_string(3 + i) + "): #" +
                        std::to_string(2 + i) + " was skipped: reference removed from its aggregate");
    lines.push_back("line 48, column 27 (#48): IfcColourRgb takes 3 parameters, found 4: the last 1 dropped");
    const std::string text = ReaderRepairsReport(lines, 200, "/data/reader_report.txt");
    EXPECT_EQ(text,
              "Warning: skipped while reading, 2808 times: unknown entity IFCINDEXEDPOLYCURVE: instance skipped "
              "(first at line 10, column 4 (#100))\n"
              "Warning: skipped while reading, 3 times: #n was skipped: reference removed from its aggregate "
              "(first at line 90, column 24 (#3))\n"
              "Warning: skipped while reading: line 48, column 27 (#48): IfcColourRgb takes 3 parameters, found 4: "
              "the last 1 dropped\n"
              "Warning: every line of the reader's report is in /data/reader_report.txt\n");
    const std::string capped = ReaderRepairsReport(lines, 1, "/data/reader_report.txt");
    EXPECT_NE(capped.find("Warning: ... and 2 more kinds of repairs (4 lines); every line is in "
                          "/data/reader_report.txt\n"),
              std::string::npos)
        << capped;
    EXPECT_EQ(ReaderRepairsReport({lines.back()}, 200, "/data/reader_report.txt"),
              "Warning: skipped while reading: " + lines.back() + "\n");
    EXPECT_EQ(ReaderRepairsReport({}, 200, ""), "");
}
