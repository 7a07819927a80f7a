// The space boundaries of the example house exported through the command line: a zone whose body cannot be
// made (a height of 0) goes without boundaries alone, and every other zone of the building keeps its own; an
// element the export leaves out (beyond the file's length unit) takes no part in the boundaries either.
#include "support/IfcChecker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SpaceBoundaryCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The command line and the add-on are built with the whole project, not with this test program alone.
        fs::path app(IFC2X2_APP);
        if (!fs::exists(app) || !fs::exists(app.parent_path() / "libifc2x2.so"))
            GTEST_SKIP() << "the command line or the add-on library is not built";
        // One folder per test: ctest runs the tests of this suite side by side.
        folder_ = fs::path(IFC2X2_BINARY_DIR) / "test-output" /
                  (std::string("space-boundaries-cli-") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The projects name their library folder relative to themselves.
        fs::create_directory_symlink(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "library", folder_ / "library");
    }

    // The example house with the height of the zone of that name set to 0, saved beside the library link.
    fs::path HouseWithFlatZone(const std::string& name) {
        json project;
        std::ifstream(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json") >> project;
        bool found = false;
        for (json& element : project["elements"])
            if (element["type"] == "zone" && element["name"] == name) {
                element["height"] = 0.0;
                found = true;
            }
        EXPECT_TRUE(found) << name;
        const fs::path file = folder_ / "flat-zone.json";
        std::ofstream(file) << project.dump(1);
        return file;
    }

    // Exports the project as STEP; the exit code, with the command's output in `output`.
    int Export(const fs::path& project, const fs::path& target, std::string& output) {
        const fs::path printed = folder_ / (target.stem().string() + ".txt");
        std::string command = std::string("\"") + IFC2X2_APP + "\" --home \"" + (folder_ / "home").string() +
                              "\" export \"" + project.string() + "\" -o \"" + target.string() + "\" > \"" +
                              printed.string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        output = Text(printed);
        return status;
    }

    static std::string Text(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The number of IfcRelSpaceBoundary of each IfcSpace, by the space's long name (the zone's name).
    static std::map<std::string, int> RelationsBySpace(const std::string& step) {
        std::map<std::string, std::string> names;   // instance -> long name
        const std::regex space(R"(#(\d+)=IFCSPACE\('[^']*',#\d+,'[^']*',\$,\$,#\d+,#\d+,'([^']*)')");
        for (std::sregex_iterator m(step.begin(), step.end(), space), end; m != end; ++m)
            names[(*m)[1]] = (*m)[2];
        std::map<std::string, int> counts;
        for (const auto& entry : names)
            counts[entry.second] = 0;
        // RelatingSpace is the fifth attribute.
        const std::regex relation(R"(=IFCRELSPACEBOUNDARY\('[^']*',#\d+,[^,]*,[^,]*,#(\d+),)");
        for (std::sregex_iterator m(step.begin(), step.end(), relation), end; m != end; ++m)
            ++counts[names.count((*m)[1]) ? names[(*m)[1]] : std::string("#") + std::string((*m)[1])];
        return counts;
    }

    fs::path folder_;
};

TEST_F(SpaceBoundaryCommandLine, AFlatZoneOfTheHouseAloneGoesWithoutBoundaries) {
    std::string output;
    const fs::path whole = folder_ / "house.ifc";
    ASSERT_EQ(Export(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json", whole, output), 0) << output;
    const fs::path flat = folder_ / "flat-bath.ifc";
    ASSERT_EQ(Export(HouseWithFlatZone("Bath"), flat, output), 0) << output;
    EXPECT_NE(output.find("The zone will have no boundary relations. Zone name: 'Bath'"), std::string::npos)
        << output;
    EXPECT_TRUE(test_support::PassesIfcChecker(flat));

    const std::map<std::string, int> before = RelationsBySpace(Text(whole));
    const std::map<std::string, int> after = RelationsBySpace(Text(flat));
    ASSERT_EQ(before.size(), 5u);
    ASSERT_EQ(after.size(), 5u);   // the flat zone is still exported as a space
    EXPECT_EQ(after.at("Bath"), 0);
    // Every other zone, on every storey, has its boundaries; the storey above the flat zone's is untouched
    // (the ground floor's ceiling may be split differently without the zone above it).
    for (const char* name : {"Living", "Bedroom", "Office West", "Office East"})
        EXPECT_GT(after.at(name), 0) << name;
    EXPECT_EQ(after.at("Bedroom"), before.at("Bedroom"));
    EXPECT_EQ(after.at("Office West"), before.at("Office West"));
    EXPECT_EQ(after.at("Office East"), before.at("Office East"));
}

// An element too large for the numbers of the file's length unit lies beyond the reach of a project: the project
// is refused where it is read, naming the element's field and value, and no boundary pass begins. Before, its faces
// were reported again and again as corrupt, naming no element.
TEST_F(SpaceBoundaryCommandLine, AnElementBeyondAProjectsReachIsRefusedBeforeTheBoundaries) {
    // Grown about the project origin, the element still covers the zones of its storey.
    auto grown = [](const json& point) { return json{point[0].get<double>() * 1e306, point[1].get<double>() * 1e306}; };
    const struct {
        const char* name;
        const char* guid;
        std::vector<const char*> points;   // its fields grown
        bool polygon;                      // its outline grown too
    } cases[] = {
        {"grown-roof", "00000000-0000-4000-8000-000000000021", {"pivotBegin", "pivotEnd"}, true},
        {"grown-slab", "00000000-0000-4000-8000-000000000012", {}, true},
        {"grown-wall", "00000000-0000-4000-8000-000000000003", {"begin", "end"}, false},
    };
    json house;
    std::ifstream(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json") >> house;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json project = house;
        bool found = false;
        for (json& element : project["elements"]) {
            if (element["guid"] != c.guid)
                continue;
            for (const char* field : c.points)
                element[field] = grown(element[field]);
            if (c.polygon)
                for (json& point : element["memo"]["coords"])
                    point = grown(point);
            found = true;
        }
        ASSERT_TRUE(found);
        const fs::path source = folder_ / (std::string(c.name) + ".json");
        std::ofstream(source) << project.dump(1);
        const fs::path file = folder_ / (std::string(c.name) + ".ifc");
        std::string output;
        EXPECT_NE(Export(source, file, output), 0) << output;
        EXPECT_NE(output.find(std::string(c.name) + ".json: elements["), std::string::npos) << output;
        EXPECT_NE(output.find("is out of range -1e+07 to 1e+07 metres"), std::string::npos) << output;
        EXPECT_EQ(output.find("corrupt"), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(file));
    }
}

} // namespace
