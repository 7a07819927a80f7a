// The project offset through the command line: the example house exported with an offset places its site there
// (and says so in the report), the building stands at the site's own origin, so every element lies at its
// place plus the offset while every coordinate of the file but the site's stays as without offset; an offset
// within the tolerance leaves the site at the world origin. Each file passes the checker.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using test_support::RunCommand;
using nlohmann::json;

constexpr const char* kFirstWallTag = "'00000000-0000-4000-80-00-000000000001'";
constexpr double kTolerance = 1e-6; // IFC length units

struct Point {
    double x = 0, y = 0, z = 0;
};

// A STEP file's instances by number, with what a placement chain needs.
class StepFile {
public:
    explicit StepFile(const std::string& text) {
        const std::regex line("#(\\d+)\\s*=\\s*([^;]*);");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            instances_[std::stoi((*it)[1].str())] = (*it)[2].str();
        lengthFactor_ = text.find(".LENGTHUNIT.,.MILLI.") != std::string::npos ? 1000.0 : 1.0;
    }
    double LengthFactor() const { return lengthFactor_; }

    // The first instance whose text matches.
    int Find(const std::string& pattern) const {
        const std::regex wanted(pattern);
        for (const auto& [number, text] : instances_)
            if (std::regex_search(text, wanted))
                return number;
        return 0;
    }
    // The n-th attribute of an instance as written (lists and texts kept whole).
    std::string Attribute(int instance, int n) const {
        const std::string& text = At(instance);
        const size_t open = text.find('(');
        if (open == std::string::npos)
            return std::string();
        int depth = 0, k = 0;
        bool quoted = false;
        size_t start = open + 1;
        for (size_t i = start; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\'')
                quoted = !quoted;
            if (quoted)
                continue;
            if (c == '(')
                ++depth;
            else if ((c == ',' && depth == 0) || (c == ')' && depth-- == 0)) {
                if (k++ == n)
                    return text.substr(start, i - start);
                start = i + 1;
            }
        }
        return std::string();
    }
    // The instance an attribute names, 0 when it names none.
    int Reference(int instance, int n) const {
        const std::string a = Attribute(instance, n);
        return a.size() > 1 && a[0] == '#' ? std::stoi(a.substr(1)) : 0;
    }
    // The location of an IfcLocalPlacement's relative placement.
    Point Location(int placement) const {
        const int axes = Reference(placement, 1);
        const int point = Reference(axes, 0);
        std::smatch m;
        const std::string text = Attribute(point, 0);
        Point p;
        if (std::regex_search(text, m, std::regex("^\\(([^,]+),([^,]+),([^)]+)\\)")))
            p = {std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str())};
        return p;
    }
    // The origin of a placement with its parents, for chains whose parents do not turn.
    Point Absolute(int placement) const {
        Point sum;
        for (int p = placement, depth = 0; p && depth < 16; p = Reference(p, 0), ++depth) {
            const Point here = Location(p);
            sum = {sum.x + here.x, sum.y + here.y, sum.z + here.z};
        }
        return sum;
    }
    // Every IfcCartesianPoint of the file, coordinates rounded to micro units, with its count.
    std::map<std::vector<long long>, int> Points() const {
        std::map<std::vector<long long>, int> points;
        for (const auto& [number, text] : instances_) {
            if (text.rfind("IFCCARTESIANPOINT(", 0) != 0)
                continue;
            std::vector<long long> key;
            const std::string list = Attribute(number, 0);
            const std::regex coordinate("[-+0-9.Ee]+");
            for (auto it = std::sregex_iterator(list.begin(), list.end(), coordinate); it != std::sregex_iterator();
                 ++it)
                key.push_back(std::llround(std::stod(it->str()) * 1e6));
            ++points[key];
        }
        return points;
    }
    const std::string& At(int instance) const {
        static const std::string none;
        const auto it = instances_.find(instance);
        return it == instances_.end() ? none : it->second;
    }

private:
    std::map<int, std::string> instances_;
    double lengthFactor_ = 1.0;
};

class ProjectOffsetThroughAppTest : public test_support::AppFolderTest {
protected:
    ProjectOffsetThroughAppTest() : AppFolderTest("ifc2x2-offset-") {}
    // Exports the example house with the offset (none when null); the file's text, the report in *report.
    std::string Export(const char* name, const json* offset, std::string* report) {
        json house = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
        house["libraries"] = json::array({(fs::path(HOST_EXAMPLES_DIR) / "library").string()});
        if (offset)
            house["offset"] = *offset;
        const fs::path project = folder_ / (std::string(name) + ".json");
        const fs::path file = folder_ / (std::string(name) + ".ifc");
        const fs::path out = folder_ / (std::string(name) + ".txt");
        std::ofstream(project) << house.dump(2);
        EXPECT_EQ(RunCommand(App() + "export '" + project.string() + "' -o '" + file.string() + "' > '" + out.string() +
                             "' 2>&1"),
                  0);
        *report = ReadText(out);
        EXPECT_TRUE(test_support::PassesIfcChecker(file)) << name;
        return ReadText(file);
    }
};

} // namespace

TEST_F(ProjectOffsetThroughAppTest, TheSiteStandsAtTheOffsetAndCarriesEveryElement) {
    std::string plainReport;
    const StepFile plain(Export("plain", nullptr, &plainReport));
    EXPECT_EQ(plainReport.find("Project Offset"), std::string::npos);
    const int plainWall = plain.Find("^IFCWALL\\w*\\(.*" + std::string(kFirstWallTag));
    ASSERT_NE(plainWall, 0);
    const Point wallAt = plain.Absolute(plain.Reference(plainWall, 5));

    struct Case {
        const char* name;
        double x, y;          // metres
        const char* warning;  // the report line, null when the offset is too small to count
    };
    const Case cases[] = {
        {"east-north", 100.0, 50.0, "Warning: Project Offset - x:100, y:50"},
        {"west", -250.4, 0.0, "Warning: Project Offset - x:-250, y:0"},
        {"within-tolerance", 0.000004, -0.000004, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json offset = json::array({c.x, c.y});
        std::string report;
        const StepFile file(Export(c.name, &offset, &report));
        if (c.warning)
            EXPECT_NE(report.find(c.warning), std::string::npos) << report;
        else
            EXPECT_EQ(report.find("Project Offset"), std::string::npos) << report;
        const double f = file.LengthFactor();
        const double dx = c.warning ? c.x * f : 0.0, dy = c.warning ? c.y * f : 0.0;

        // The site: a placement of its own at the offset, without parent.
        const int site = file.Find("^IFCSITE\\(");
        ASSERT_NE(site, 0);
        const int sitePlacement = file.Reference(site, 5);
        EXPECT_EQ(file.Reference(sitePlacement, 0), 0) << file.At(sitePlacement);
        const Point siteAt = file.Location(sitePlacement);
        EXPECT_NEAR(siteAt.x, dx, kTolerance);
        EXPECT_NEAR(siteAt.y, dy, kTolerance);
        EXPECT_NEAR(siteAt.z, 0.0, kTolerance);

        // The building at the site's own origin, so that the offset is counted once.
        const int building = file.Find("^IFCBUILDING\\(");
        ASSERT_NE(building, 0);
        const int buildingPlacement = file.Reference(building, 5);
        EXPECT_EQ(file.Reference(buildingPlacement, 0), sitePlacement);
        const Point buildingAt = file.Location(buildingPlacement);
        EXPECT_NEAR(buildingAt.x, 0.0, kTolerance);
        EXPECT_NEAR(buildingAt.y, 0.0, kTolerance);

        // Nothing else moves: the file's points are those of the file without offset, and the site's location
        // when it has one. Points are compared as places, not counted: the export writes a point once per exact
        // coordinates, and a place reached through the offset and back may differ in its last digits.
        std::set<std::vector<long long>> places, plainPlaces;
        for (const auto& entry : file.Points())
            places.insert(entry.first);
        for (const auto& entry : plain.Points())
            plainPlaces.insert(entry.first);
        std::set<std::vector<long long>> expected = plainPlaces;
        if (c.warning)
            expected.insert({std::llround(dx * 1e6), std::llround(dy * 1e6), 0});
        for (const auto& point : places)
            EXPECT_TRUE(expected.count(point)) << "moved: " << point[0] * 1e-6 << ", " << point[1] * 1e-6;
        for (const auto& point : plainPlaces)
            EXPECT_TRUE(places.count(point)) << "missing: " << point[0] * 1e-6 << ", " << point[1] * 1e-6;

        // A wall of the house lies at its place plus the offset.
        const int wall = file.Find("^IFCWALL\\w*\\(.*" + std::string(kFirstWallTag));
        ASSERT_NE(wall, 0);
        const Point at = file.Absolute(file.Reference(wall, 5));
        EXPECT_NEAR(at.x, wallAt.x + dx, kTolerance);
        EXPECT_NEAR(at.y, wallAt.y + dy, kTolerance);
        EXPECT_NEAR(at.z, wallAt.z, kTolerance);
    }
}
