// The space boundaries of the example house exported through the command line: a zone whose body cannot be
// made (a height of 0) goes without boundaries alone, and every other zone of the building keeps its own; an
// element the export leaves out (beyond the file's length unit) takes no part in the boundaries either.
#include "support/IfcChecker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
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

// The instances of a STEP file by number: entity name and attribute text.
struct StepInstance {
    std::string entity;
    std::string attributes;
};

std::map<int, StepInstance> StepInstances(const std::string& text) {
    std::map<int, StepInstance> instances;
    const std::regex re(R"(#(\d+)=(IFC[A-Z0-9]+)\(([^;]*)\);)");
    for (std::sregex_iterator m(text.begin(), text.end(), re), end; m != end; ++m)
        instances[std::stoi((*m)[1])] = StepInstance{(*m)[2], (*m)[3]};
    return instances;
}

// The top-level attributes of an attribute text.
std::vector<std::string> Attributes(const std::string& text) {
    std::vector<std::string> parts(1);
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && c == '(')
            ++depth;
        if (!quoted && c == ')')
            --depth;
        if (!quoted && depth == 0 && c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::vector<int> References(const std::string& text) {
    std::vector<int> ids;
    const std::regex ref(R"(#(\d+))");
    for (std::sregex_iterator m(text.begin(), text.end(), ref), end; m != end; ++m)
        ids.push_back(std::stoi((*m)[1]));
    return ids;
}

// The area a closed loop of a curve-bounded plane encloses, in the plane's x and y: a polyline, or a composite
// curve of polyline segments.
double LoopArea(const std::map<int, StepInstance>& file, int curve) {
    std::vector<std::pair<double, double>> points;
    std::vector<int> polylines;
    const StepInstance& c = file.at(curve);
    if (c.entity == "IFCPOLYLINE") {
        polylines.push_back(curve);
    } else if (c.entity == "IFCCOMPOSITECURVE") {
        for (int segment : References(Attributes(c.attributes)[0]))
            polylines.push_back(References(file.at(segment).attributes).front());
    }
    for (int line : polylines) {
        EXPECT_EQ(file.at(line).entity, "IFCPOLYLINE");
        for (int point : References(file.at(line).attributes)) {
            const std::string& xyz = file.at(point).attributes;
            const std::vector<std::string> v = Attributes(xyz.substr(1, xyz.size() - 2));
            points.emplace_back(std::stod(v[0]), std::stod(v[1]));
        }
    }
    double twice = 0;
    for (size_t k = 0; k + 1 < points.size(); ++k)
        twice += points[k].first * points[k + 1].second - points[k + 1].first * points[k].second;
    return std::fabs(twice) / 2;
}

// The area of the boundaries that the space of that long name has with elements of that entity, in square
// metres.
double BoundaryArea(const std::string& step, const std::string& spaceName, const std::string& entity) {
    const std::map<int, StepInstance> file = StepInstances(step);
    double metre = 1.0; // file length units per metre
    for (const auto& [id, instance] : file)
        if (instance.entity == "IFCSIUNIT" && instance.attributes.find(".LENGTHUNIT.") != std::string::npos &&
            instance.attributes.find(".MILLI.") != std::string::npos)
            metre = 1000.0;
    double area = 0;
    for (const auto& [id, instance] : file) {
        if (instance.entity != "IFCRELSPACEBOUNDARY")
            continue;
        // GlobalId, OwnerHistory, Name, Description, RelatingSpace, RelatedBuildingElement, ConnectionGeometry,
        // PhysicalOrVirtualBoundary, InternalOrExternalBoundary.
        const std::vector<std::string> a = Attributes(instance.attributes);
        const std::vector<std::string> space = Attributes(file.at(References(a[4]).front()).attributes);
        if (space[7] != "'" + spaceName + "'" || References(a[5]).empty() ||
            file.at(References(a[5]).front()).entity != entity)
            continue;
        const StepInstance& surface = file.at(References(a[6]).front());
        const StepInstance& plane = file.at(References(surface.attributes).front());
        EXPECT_EQ(plane.entity, "IFCCURVEBOUNDEDPLANE");
        const std::vector<std::string> boundaries = Attributes(plane.attributes);
        area += LoopArea(file, References(boundaries[1]).front());
        for (int inner : References(boundaries[2]))
            area -= LoopArea(file, inner);
    }
    return area / (metre * metre);
}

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

// An element too large for the numbers of the file's length unit is named once and left out of the file; the
// boundary pass leaves it out too. Before, its faces were reported again and again as corrupt, naming no element.
TEST_F(SpaceBoundaryCommandLine, AnElementLeftOutOfTheFileIsLeftOutOfTheBoundaries) {
    // Grown about the project origin, the element still covers the zones of its storey.
    auto grown = [](const json& point) { return json{point[0].get<double>() * 1e306, point[1].get<double>() * 1e306}; };
    const struct {
        const char* name;
        const char* guid;
        std::vector<const char*> points;   // its fields grown
        bool polygon;                      // its outline grown too
        const char* line;
    } cases[] = {
        {"grown-roof", "00000000-0000-4000-8000-000000000021", {"pivotBegin", "pivotEnd"}, true,
         "the roof 00000000-0000-4000-80-00-000000000021"},
        {"grown-slab", "00000000-0000-4000-8000-000000000012", {}, true,
         "the slab 00000000-0000-4000-80-00-000000000012"},
        {"grown-wall", "00000000-0000-4000-8000-000000000003", {"begin", "end"}, false,
         "the wall 00000000-0000-4000-80-00-000000000003"},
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
        ASSERT_EQ(Export(source, file, output), 0) << output;
        EXPECT_NE(output.find(std::string("\nError:   ") + c.line +
                              ": its coordinates are not finite in the file's length unit; it is left out.\n"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("corrupt"), std::string::npos) << output;
        EXPECT_EQ(output.find("Element and face details"), std::string::npos) << output;
        EXPECT_TRUE(test_support::PassesIfcChecker(file));
        // The zones keep their boundaries with the elements that are written.
        const std::map<std::string, int> relations = RelationsBySpace(Text(file));
        ASSERT_EQ(relations.size(), 5u);
        for (const auto& [space, count] : relations)
            EXPECT_GT(count, 0) << space;
    }
}

// A curved wall bounds the rooms on both of its sides where the host builds its body: its faces lie across its
// reference line by the line's code (0: the left face at the line less the offset, 2: the right face at the line
// plus the offset, 1: the middle), the left side of a counter-clockwise wall towards its centre. A half ring room
// from the wall's outer face outwards has its inner arc, a faceted half cylinder, as its boundary with the wall;
// the half-round room inside, its arc and more.
TEST_F(SpaceBoundaryCommandLine, ARoomAgainstACurvedWallIsBoundedByItWhereTheHostBuildsTheWall) {
    constexpr double kPi = 3.141592653589793;
    const struct {
        const char* name;
        int refLine;
        double refOffset;
        bool clockwise;
        double inner, outer; // the radii of the wall's faces
    } cases[] = {
        {"line 0 at 0, counter-clockwise", 0, 0.0, false, 5.0, 5.3},
        {"line 2 at 0, counter-clockwise", 2, 0.0, false, 4.7, 5.0},
        {"line 0 at 0.1, counter-clockwise", 0, 0.1, false, 4.9, 5.2},
        {"line 1, counter-clockwise", 1, 0.0, false, 4.85, 5.15},
        {"line 0 at 0, clockwise", 0, 0.0, true, 4.7, 5.0},
        {"line 2 at 0, clockwise", 2, 0.0, true, 5.0, 5.3},
    };
    const double height = 2.5;
    // The host facets a half circle in 36 pieces.
    auto faceted = [&](double radius) { return 36 * 2 * radius * std::sin(kPi / 72) * height; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json wall = {{"type", "wall"},
                           {"guid", "00000000-0000-4000-8000-000000000121"},
                           {"story", 0},
                           {"layer", 1},
                           {"begin", {c.clockwise ? -5.0 : 5.0, 0.0}},
                           {"end", {c.clockwise ? 5.0 : -5.0, 0.0}},
                           {"bottom", 0.0},
                           {"height", height},
                           {"thickness", 0.3},
                           {"refLine", c.refLine},
                           {"refOffset", c.refOffset},
                           {"arcAngle", c.clockwise ? -kPi : kPi}};
        auto zone = [&](const char* guid, const char* name, const json& memo, int points, int arcs) {
            return json{{"type", "zone"},       {"guid", guid},       {"story", 0},         {"layer", 1},
                        {"name", name},         {"number", "1"},      {"bottom", 0.0},      {"height", height},
                        {"polyPoints", points}, {"polyContours", 1}, {"polyArcs", arcs}, {"memo", memo}};
        };
        const json inside = {{"coords", {{c.inner, 0.0}, {-c.inner, 0.0}, {c.inner, 0.0}}},
                             {"ends", {3}},
                             {"arcs", {{1, 2, kPi}}}};
        const json outside = {{"coords", {{c.outer, 0.0}, {8.0, 0.0}, {-8.0, 0.0}, {-c.outer, 0.0}, {c.outer, 0.0}}},
                              {"ends", {5}},
                              {"arcs", {{2, 3, kPi}, {4, 5, -kPi}}}};
        const json project = {
            {"format", "ifc2x2-host-project"},
            {"version", 1},
            {"stories", {{{"index", 0}, {"id", 1}, {"name", "Ground"}, {"level", 0.0}, {"height", 3.0}}}},
            {"elements",
             {wall, zone("00000000-0000-4000-8000-000000000521", "Inside", inside, 3, 1),
              zone("00000000-0000-4000-8000-000000000522", "Outside", outside, 5, 2)}}};
        const fs::path source = folder_ / "curved-wall.json", file = folder_ / "curved-wall.ifc";
        std::ofstream(source) << project.dump(1);
        std::string output;
        ASSERT_EQ(Export(source, file, output), 0) << output;
        EXPECT_TRUE(test_support::PassesIfcChecker(file));
        const std::string step = Text(file);
        EXPECT_NEAR(BoundaryArea(step, "Outside", "IFCWALLSTANDARDCASE"), faceted(c.outer), 1e-3);
        EXPECT_GT(BoundaryArea(step, "Inside", "IFCWALLSTANDARDCASE"), faceted(c.inner) - 1e-3);
    }
}

} // namespace
