// Files of other modellers through the command line, each fixture (tests/fixtures/stepfiles, made by
// make_fixtures.py there) showing what such files hold: property sets shared by several elements, furniture
// that shares mapped bodies at several scales, a stair whose flight, stringers and railing are bodies of
// several solids, and a storey full of 2D annotations. Each is imported into a new project and exported again;
// every written file passes the checker and gives every GlobalId once.
#include "host/Host.h"
#include "host/Model3D.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/Script.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::CountOf;
using test_support::ReadText;
using test_support::RunCommand;

constexpr double kSame = 0.001; // host metres: what a round trip keeps

fs::path Fixture(const char* name) {
    return fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "stepfiles" / name;
}

// The GlobalIds that more than one instance of a STEP file carries.
std::vector<std::string> RepeatedGlobalIds(const std::string& file) {
    static const std::regex root("=IFC[A-Z0-9]+\\('([0-9A-Za-z_$]{22})'");
    std::map<std::string, int> seen;
    for (auto it = std::sregex_iterator(file.begin(), file.end(), root); it != std::sregex_iterator(); ++it)
        ++seen[(*it)[1].str()];
    std::vector<std::string> repeated;
    for (const auto& [id, count] : seen)
        if (count > 1)
            repeated.push_back(id);
    return repeated;
}

class ForeignFilesThroughAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("ifc2x2-foreign-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Runs the command line with the test's home folder; the report (standard output and error) in *report.
    int Run(const std::string& arguments, std::string* report) {
        const fs::path out = folder_ / "report.txt";
        const int rc = RunCommand(std::string("'") + IFC2X2_APP + "' --home '" + (folder_ / "home").string() + "' " +
                                  arguments + " > '" + out.string() + "' 2>&1");
        if (report)
            *report = ReadText(out);
        return rc;
    }
    // Imports the file into a new project of that name; false (with the report traced) when it failed.
    bool Import(const fs::path& file, const char* project, std::string* report = nullptr) {
        std::string text;
        const int rc = Run("import '" + file.string() + "' -o '" + (folder_ / project).string() + "'", &text);
        if (report)
            *report = text;
        EXPECT_EQ(rc, 0) << text;
        return rc == 0;
    }
    // Exports the project as a STEP file of that name, which passes the checker with every GlobalId once.
    bool Export(const char* project, const char* file, std::string* report = nullptr) {
        std::string text;
        const int rc = Run("export '" + (folder_ / project).string() + "' -o '" + (folder_ / file).string() + "'", &text);
        if (report)
            *report = text;
        EXPECT_EQ(rc, 0) << text;
        if (rc != 0)
            return false;
        EXPECT_EQ(test_support::IfcCheckerReport(folder_ / file), "");
        EXPECT_EQ(RepeatedGlobalIds(ReadText(folder_ / file)), std::vector<std::string>());
        return true;
    }
    std::string Written(const char* file) { return ReadText(folder_ / file); }
    fs::path folder_;
};

} // namespace

TEST_F(ForeignFilesThroughAppTest, APropertySetOfSeveralElementsStaysOneSet) {
    // The walls' common set (three walls, one relation) and an office set (a wall, the column and the slab):
    // each is written once under its GlobalId, related to all its elements by one relation, also the second
    // time round.
    ASSERT_TRUE(Import(Fixture("shared-property-set.ifc"), "first.json"));
    ASSERT_TRUE(Export("first.json", "first.ifc"));
    ASSERT_TRUE(Import(folder_ / "first.ifc", "second.json"));
    ASSERT_TRUE(Export("second.json", "second.ifc"));
    for (const char* name : {"first.ifc", "second.ifc"}) {
        SCOPED_TRACE(name);
        const std::string file = Written(name);
        struct Case {
            const char* set;
            const char* globalId;
        } cases[] = {{"Pset_WallCommon", "3Sp000000000000000000D"}, {"Office_Costs", "3Sp000000000000000000F"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.set);
            EXPECT_EQ(CountOf(file, std::string("=IFCPROPERTYSET\\('[^']*',#\\d+,'") + c.set + "'"), 1u);
            const std::regex written(std::string("#(\\d+)=IFCPROPERTYSET\\('") + c.globalId + "'");
            std::smatch set;
            ASSERT_TRUE(std::regex_search(file, set, written)) << file;
            // One relation, of three elements.
            EXPECT_EQ(CountOf(file, "=IFCRELDEFINESBYPROPERTIES\\([^;]*,#" + set[1].str() + "\\);"), 1u);
            EXPECT_EQ(CountOf(file, "=IFCRELDEFINESBYPROPERTIES\\([^;]*\\(#\\d+,#\\d+,#\\d+\\),#" + set[1].str() +
                                        "\\);"),
                      1u);
        }
    }
}
