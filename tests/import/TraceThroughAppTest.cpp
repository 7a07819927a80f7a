// The import trace through the command line's import: the trace file of the add-on data folder holds the records of
// the last run alone, in the plain and in the extended form (a "process_trace_ext.txt" that the user made), and the
// report read back from it tells that run's instances only.
#include "support/AppFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class TraceThroughAppTest : public test_support::AppFolderTest {
protected:
    TraceThroughAppTest() : AppFolderTest("ifc2x2-trace-", true) {}

    static fs::path Fixture(const char* folder, const char* name) {
        return fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / folder / name;
    }
    fs::path TraceFolder() const { return folder_ / "home" / "AddOnData" / "Halvorsten" / "EDMDB"; }
    // Imports the file into a new project; the report.
    std::string Import(const fs::path& file) {
        std::string report;
        EXPECT_EQ(Run("import '" + file.string() + "' -o '" + (folder_ / "out.json").string() + "'", &report), 0)
            << report;
        return report;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

// A run after another traces its own instances only: the wall of the first file is neither in the second run's
// trace nor in its report, in either form of the trace.
TEST_F(TraceThroughAppTest, ARunTracesAndReportsItsOwnInstancesOnly) {
    const fs::path wallFile = Fixture("pset-exchange", "draughting.ifc");
    const fs::path columnsFile = Fixture("import", "project-parts.ifc");
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        fs::remove_all(folder_ / "home");
        const fs::path trace = TraceFolder() / (extended ? "process_trace_ext.txt" : "process_trace.txt");
        if (extended) {
            fs::create_directories(TraceFolder());
            test_support::WriteText(trace, "");
        }
        const std::string first = Import(wallFile);
        EXPECT_EQ(Count(test_support::ReadText(trace), ";IfcWallStandardCase;"), 1u) << first;
        const std::string second = Import(columnsFile);
        const std::string records = test_support::ReadText(trace);
        EXPECT_EQ(Count(records, ";IfcWallStandardCase;"), 0u) << records;
        EXPECT_GT(Count(records, ";IfcColumn;"), 0u) << records;
        EXPECT_EQ(Count(second, "IfcWallStandardCase"), 0u) << second;
        EXPECT_NE(second.find("IfcColumn"), std::string::npos) << second;
        EXPECT_EQ(fs::exists(TraceFolder() / "process_trace.txt"), !extended);
    }
}

} // namespace
