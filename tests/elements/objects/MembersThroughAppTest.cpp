// Columns and beams through the command line: the example house (with a beam moved to the upper story) is
// exported, the file passes the independent checker, and its import gives back host columns and beams at the
// same places, stories and sizes.
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::CountOf;
using test_support::ReadText;
using test_support::RunCommand;
using nlohmann::json;

constexpr double kSameSize = 0.001; // host metres: what the round trip keeps

class MembersThroughAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("ifc2x2-members-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string App() const {
        return std::string("'") + IFC2X2_APP + "' --home '" + (folder_ / "home").string() + "' ";
    }
    // The example house with its beam on the first floor, raised and resized, and a turned column there.
    fs::path UpperStoryHouse() {
        json house = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
        for (json& e : house["elements"]) {
            if (e["type"] == "beam") {
                e["story"] = 1;
                e["level"] = 2.4;
                e["height"] = 0.5;
                e["width"] = 0.25;
            } else if (e["type"] == "column" && e["story"] == 1) {
                e["coreWidth"] = 0.4;
                e["coreDepth"] = 0.25;
                e["height"] = 2.8;
            }
        }
        // The library stays the example's.
        const fs::path file = folder_ / "house.json";
        std::ofstream(file) << house.dump(2);
        if (!fs::exists(folder_ / "library"))
            fs::create_directory_symlink(fs::path(HOST_EXAMPLES_DIR) / "library", folder_ / "library");
        return file;
    }
    static std::string Check(const fs::path& file) { return test_support::IfcCheckerReport(file); }
    fs::path folder_;
};

const json* FindElement(const json& project, const char* type, int story) {
    for (const json& e : project["elements"])
        if (e["type"] == type && e.value("story", 0) == story)
            return &e;
    return nullptr;
}

double Number(const json& element, const char* key, double fallback) {
    return element.contains(key) ? element[key].get<double>() : fallback;
}

} // namespace

TEST_F(MembersThroughAppTest, ExportedAndImportedBack) {
    const fs::path project = UpperStoryHouse();
    const fs::path exported = folder_ / "house.ifc";
    const fs::path imported = folder_ / "imported.json";
    ASSERT_EQ(RunCommand(App() + "export '" + project.string() + "' -o '" + exported.string() + "' > /dev/null 2>&1"), 0);
    const std::string file = ReadText(exported);
    EXPECT_EQ(CountOf(file, "=IFCCOLUMN\\("), 3u);
    EXPECT_EQ(CountOf(file, "=IFCBEAM\\("), 1u);
    // The members' four swept bodies, beside those of the walls and their openings.
    EXPECT_GE(CountOf(file, "IFCSHAPEREPRESENTATION\\([^;]*'Body','SweptSolid'"), 4u);
    EXPECT_EQ(Check(exported), "");

    ASSERT_EQ(RunCommand(App() + "import '" + exported.string() + "' -o '" + imported.string() + "' > /dev/null 2>&1"), 0);
    const json original = json::parse(ReadText(project));
    const json back = json::parse(ReadText(imported));
    for (int story : {0, 1, 2}) {
        SCOPED_TRACE("column of story " + std::to_string(story));
        const json* before = FindElement(original, "column", story);
        const json* after = FindElement(back, "column", story);
        ASSERT_TRUE(before && after);
        for (int k : {0, 1})
            EXPECT_NEAR((*after)["position"][k].get<double>(), (*before)["position"][k].get<double>(), kSameSize);
        EXPECT_NEAR(Number(*after, "level", 0), Number(*before, "level", 0), kSameSize);
        EXPECT_NEAR(Number(*after, "height", 3), Number(*before, "height", 3), kSameSize);
        EXPECT_NEAR(Number(*after, "coreWidth", 0.3), Number(*before, "coreWidth", 0.3), kSameSize);
        EXPECT_NEAR(Number(*after, "coreDepth", 0.3), Number(*before, "coreDepth", 0.3), kSameSize);
    }
    const json* beamBefore = FindElement(original, "beam", 1);
    const json* beamAfter = FindElement(back, "beam", 1);
    ASSERT_TRUE(beamBefore && beamAfter);
    for (const char* key : {"begin", "end"})
        for (int k : {0, 1})
            EXPECT_NEAR((*beamAfter)[key][k].get<double>(), (*beamBefore)[key][k].get<double>(), kSameSize) << key;
    // The level stays relative to the story in both directions.
    EXPECT_NEAR(Number(*beamAfter, "level", 2.6), 2.4, kSameSize);
    EXPECT_NEAR(Number(*beamAfter, "height", 0.4), 0.5, kSameSize);
    EXPECT_NEAR(Number(*beamAfter, "width", 0.2), 0.25, kSameSize);

    // Exported again, the imported members keep the GlobalIds they came with, each written once.
    const fs::path again = folder_ / "again.ifc";
    ASSERT_EQ(RunCommand(App() + "export '" + imported.string() + "' -o '" + again.string() + "' > /dev/null 2>&1"), 0);
    const std::string second = ReadText(again);
    const std::regex member("=IFC(COLUMN|BEAM)\\('([^']{22})'");
    for (auto it = std::sregex_iterator(file.begin(), file.end(), member); it != std::sregex_iterator(); ++it) {
        const std::string id = (*it)[2].str();
        std::string pattern = "\\('";
        for (char c : id)
            pattern += c == '$' ? std::string("\\$") : std::string(1, c);
        EXPECT_EQ(CountOf(second, pattern + "'"), 1u) << id;
    }
    EXPECT_EQ(Check(again), "");
}
