// The import report built from trace records: verdicts by field position, the entity summary, records split
// over the reading window, and the default file name of the property-set update.
#include "import/CXIfcImporter.h"
#include "import/UpdateFromFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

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

// The skipped products: the records that made no host element, by entity, and the products no walk reached.
TEST(ImportReport, SkippedProductsAreCountedByEntityWithWhy) {
    const std::string trace = "\n12;IfcVirtualElement;1VirtualElement0000001;"
                              "\n13;IfcVirtualElement;1VirtualElement0000002;"
                              "\n14;IfcWall;2O2Fr$t4X7Zf8NOew3FLOH;F;"
                              "\n15;IfcSlab;2O2Fr$t4X7Zf8NOew3FLOI;8;0000000A-0001-0002-0304050607080910;";
    import::ImportReportBuilder builder(false);
    builder.Feed(trace.data(), trace.size());
    builder.Finish();
    const std::map<std::string, int32_t> unconverted{{"IfcVirtualElement", 2}, {"IfcWall", 1}};
    EXPECT_EQ(builder.Unconverted(), unconverted);
    EXPECT_TRUE(builder.WasVisited(12));
    EXPECT_TRUE(builder.WasVisited(15));
    EXPECT_FALSE(builder.WasVisited(16));
    EXPECT_EQ(import::SkippedProductsReport(builder.Unconverted(), {{"IfcAnnotation", 1}}),
              "Skipped: 3 products not converted, 1 products not reached\n"
              "\t       2 - IfcVirtualElement (not converted)\n"
              "\t       1 - IfcWall (not converted)\n"
              "\t       1 - IfcAnnotation (in no storey, building or site)\n\n");
    EXPECT_EQ(import::SkippedProductsReport({}, {}), "");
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
    EXPECT_TRUE(builder.Unconverted().empty());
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
