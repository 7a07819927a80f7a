// Zones whose outline has no area, exported through the command line: a zone collapsed onto a line or a point,
// or thinner than the tolerance, bounds no room. It is left out with a report line naming it, gets no space and
// no space boundaries, and the other zones keep theirs; the file passes the checker. The line names the zone by
// its name, number and GUID (in the add-on's plain form, the clock bytes apart).
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::CountOf;
using test_support::ReadText;

struct FlatOutline {
    const char* what;
    std::vector<std::vector<double>> coords; // the closed outline of the house's zone "Bath"
};

const FlatOutline kFlatOutlines[] = {
    {"on a line", {{5.0, 0.15}, {9.85, 0.15}, {7.0, 0.15}, {5.0, 0.15}}},
    {"on a line, out and back", {{5.0, 0.15}, {9.85, 7.85}, {5.0, 0.15}}},
    {"a point", {{7.0, 4.0}, {7.0, 4.0}, {7.0, 4.0}, {7.0, 4.0}, {7.0, 4.0}}},
    {"two coincident points", {{7.0, 4.0}, {7.0, 4.0}}},
    {"a sliver below the tolerance", {{5.0, 4.0}, {9.85, 4.0}, {9.85, 4.000001}, {5.0, 4.000001}, {5.0, 4.0}}},
};

// The number of IfcRelSpaceBoundary of each IfcSpace, by the space's long name (the zone's name).
std::map<std::string, int> BoundariesBySpace(const std::string& step) {
    std::map<std::string, std::string> names; // instance -> long name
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

class ZoneWithoutArea : public test_support::AppFolderTest, public ::testing::WithParamInterface<FlatOutline> {
protected:
    ZoneWithoutArea() : AppFolderTest("ifc2x2-flat-zone-") {}

    // The example house with the outline of the zone "Bath" replaced, saved beside a link to its library.
    fs::path HouseWithBathOutline(const std::vector<std::vector<double>>& coords) {
        json house = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
        bool found = false;
        for (json& e : house["elements"]) {
            if (e["type"] != "zone" || e["name"] != "Bath")
                continue;
            e["memo"]["coords"] = coords;
            e["memo"]["ends"] = {coords.size()};
            e["polyPoints"] = coords.size();
            e["polyContours"] = 1;
            found = true;
        }
        EXPECT_TRUE(found);
        fs::create_directory_symlink(fs::path(HOST_EXAMPLES_DIR) / "library", folder_ / "library");
        const fs::path file = folder_ / "house.json";
        std::ofstream(file) << house.dump(1);
        return file;
    }
};

TEST_P(ZoneWithoutArea, IsLeftOutWithAReportLineAndNoBoundaries) {
    const fs::path project = HouseWithBathOutline(GetParam().coords);
    const fs::path target = folder_ / "house.ifc";
    std::string report;
    ASSERT_EQ(Run("export '" + project.string() + "' -o '" + target.string() + "'", &report), 0) << report;
    EXPECT_NE(report.find("Warning: The outline of the zone 'Bath' (number '102', "
                          "00000000-0000-4000-80-00-000000000073) has no area; the zone is not exported."),
              std::string::npos)
        << report;
    const std::string step = ReadText(target);
    EXPECT_EQ(CountOf(step, "=IFCSPACE\\("), 4u);
    EXPECT_EQ(CountOf(step, "'Bath'"), 0u);
    const std::map<std::string, int> boundaries = BoundariesBySpace(step);
    EXPECT_EQ(boundaries.size(), 4u);
    for (const char* name : {"Living", "Bedroom", "Office West", "Office East"}) {
        ASSERT_EQ(boundaries.count(name), 1u) << name;
        EXPECT_GT(boundaries.at(name), 0) << name;
    }
    EXPECT_TRUE(test_support::PassesIfcChecker(target));
}

INSTANTIATE_TEST_SUITE_P(FlatOutlines, ZoneWithoutArea, ::testing::ValuesIn(kFlatOutlines),
                         [](const ::testing::TestParamInfo<FlatOutline>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
