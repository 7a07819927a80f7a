// A storey imported through the command line into a project that has stories below ground: the example house
// with a cellar at -3.0 and a file whose one storey lies at -1.5 holding a column. The storey gets a story of its
// own between the cellar and the ground floor; the stories that were there keep their levels, heights and
// elements. Judged on the saved project: the stories by name, and every element by its GUID.
#include "support/AppFolderTest.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kSameLevel = 1e-6; // host metres

struct StoryFacts {
    double level = 0.0;
    double height = 0.0;
    std::set<std::string> elements; // GUIDs
};

// The stories of a saved project by name, each with the GUIDs of the elements it holds.
std::map<std::string, StoryFacts> StoriesByName(const json& project) {
    std::map<int, std::string> names;
    std::map<std::string, StoryFacts> stories;
    for (const json& s : project["stories"]) {
        names[s["index"].get<int>()] = s["name"].get<std::string>();
        StoryFacts& facts = stories[s["name"].get<std::string>()];
        facts.level = s["level"].get<double>();
        facts.height = s.value("height", 3.0);
    }
    for (const json& e : project["elements"]) {
        const int story = e.value("story", 0);
        EXPECT_TRUE(names.count(story)) << "an element on story " << story << ", which the project has not";
        if (names.count(story))
            stories[names[story]].elements.insert(e.value("guid", std::string()));
    }
    return stories;
}

class StoreyIntoProjectThroughAppTest : public test_support::AppFolderTest {
protected:
    StoreyIntoProjectThroughAppTest() : AppFolderTest("ifc2x2-storey-into-project-") {}
};

TEST_F(StoreyIntoProjectThroughAppTest, AStoreyBetweenTheCellarAndTheGroundFloorGetsAStoryBetweenThem) {
    const fs::path source = fs::path(IFC2X2_SOURCE_DIR);
    json house;
    std::ifstream(source / "examples" / "house.json") >> house;
    // The cellar: the story below the ground floor, 3.0 high, empty (the stories are listed by index).
    const int cellarId = house["nextStoryId"].get<int>();
    const json cellar = {{"index", -1}, {"id", cellarId}, {"name", "Cellar"}, {"level", -3.0}, {"height", 3.0}};
    house["stories"].insert(house["stories"].begin(), cellar);
    house["nextStoryId"] = cellarId + 1;
    house["libraries"] = json::array({(source / "examples" / "library").string()});
    const fs::path project = folder_ / "house-with-cellar.json", imported = folder_ / "imported.json";
    std::ofstream(project) << house.dump(1) << "\n";
    const fs::path file = source / "tests" / "fixtures" / "import" / "storey-below-ground.ifc";
    ASSERT_TRUE(test_support::PassesIfcChecker(file));

    std::string report;
    ASSERT_EQ(Run("import '" + file.string() + "' '" + project.string() + "' -o '" + imported.string() + "'", &report),
              0)
        << report;
    json before;
    std::ifstream(project) >> before;
    json after;
    std::ifstream(imported) >> after;
    const std::map<std::string, StoryFacts> was = StoriesByName(before), is = StoriesByName(after);

    // Every story that was there keeps its level, height and elements.
    for (const auto& [name, facts] : was) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(is.count(name));
        EXPECT_NEAR(is.at(name).level, facts.level, kSameLevel);
        EXPECT_NEAR(is.at(name).height, facts.height, kSameLevel);
        EXPECT_EQ(is.at(name).elements, facts.elements);
    }
    EXPECT_EQ(was.at("Ground Floor").elements.size(), 25u);
    // The storey's own story, at its level, holding the column and nothing else.
    ASSERT_EQ(is.size(), was.size() + 1);
    ASSERT_TRUE(is.count("Lower Ground")) << after["stories"].dump(1);
    const StoryFacts& lower = is.at("Lower Ground");
    EXPECT_NEAR(lower.level, -1.5, kSameLevel);
    ASSERT_EQ(lower.elements.size(), 1u);
    for (const json& e : after["elements"])
        if (e.value("guid", std::string()) == *lower.elements.begin())
            EXPECT_EQ(e["type"], "column");
    // The stories in the order of their levels, the ground floor still story 0.
    double previous = -1e9;
    for (const json& s : after["stories"]) {
        EXPECT_GT(s["level"].get<double>(), previous) << s.dump();
        previous = s["level"].get<double>();
        if (s["name"] == "Ground Floor")
            EXPECT_EQ(s["index"], 0);
    }
}

} // namespace
