// The example house's grid through the add-on library and the command line: exported as one IfcGrid of three
// U and three V axes, contained in its storey, with the column standing on an intersection placed on the grid,
// in a file that passes the checker; exported again from the saved project with the same GlobalId; imported
// back as the same six grid markers (and the column at its place), and not doubled by a second import.
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "host/Protocol.h"
#include "host/Registry.h"
#include "hostkit/Environment.h"
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/HostRun.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::ReadText;
using test_support::RunCommand;
using nlohmann::json;

// Once the add-on library was unloaded, its process-wide caches cannot be told from leaks.
extern "C" __attribute__((weak)) int __lsan_is_turned_off() { return test_support::AddOnUnloaded() ? 1 : 0; }

namespace {

constexpr double kSamePlace = 0.001; // host metres and radians: what the round trip keeps
constexpr double kPi = 3.14159265358979323846;

int Count(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

std::vector<std::string> GridGlobalIds(const std::string& text) {
    std::vector<std::string> ids;
    const std::regex re("=IFCGRID\\('([^']*)'");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    return ids;
}

using test_support::HostRun;

const json* FindMarker(const json& project, const std::string& tag) {
    for (const json& e : project["elements"]) {
        if (e["type"] != "object" || !e.contains("memo") || !e["memo"].contains("params"))
            continue;
        for (const json& p : e["memo"]["params"])
            if (p["name"] == "QV_MarkerText_1" && p.value("value", "") == tag)
                return &e;
    }
    return nullptr;
}

double NumberParam(const json& element, const char* name) {
    for (const json& p : element["memo"]["params"])
        if (p["name"] == name)
            return p.value("value", 0.0);
    return NAN;
}

std::string ParamText(const json& element, const char* name) {
    for (const json& p : element["memo"]["params"])
        if (p["name"] == name)
            return p.value("value", std::string());
    return std::string();
}

int CountOfType(const json& project, const char* type) {
    int n = 0;
    for (const json& e : project["elements"])
        n += e["type"] == type;
    return n;
}

// A project of one story with the example library (the grid-marker part), to import into.
json EmptyProjectWithLibrary() {
    return {{"format", "ifc2x2-host-project"},
            {"version", 1},
            {"stories", json::array({{{"index", 0}, {"id", 1}, {"name", "Ground Floor"}, {"level", 0.0}}})},
            {"libraries", json::array({(fs::path(HOST_EXAMPLES_DIR) / "library").string()})}};
}

// A column on story 0 at (x, y).
bool HasColumnAt(const json& project, double x, double y) {
    for (const json& e : project["elements"])
        if (e["type"] == "column" && e.value("story", 0) == 0 &&
            std::abs(e["position"][0].get<double>() - x) < kSamePlace &&
            std::abs(e["position"][1].get<double>() - y) < kSamePlace)
            return true;
    return false;
}

// A marker imported where the project had it: its place, its turn and its length.
void ExpectSameMarker(const json& before, const json& after) {
    EXPECT_NEAR(after["position"][0].get<double>(), before["position"][0].get<double>(), kSamePlace);
    EXPECT_NEAR(after["position"][1].get<double>(), before["position"][1].get<double>(), kSamePlace);
    EXPECT_NEAR(after.value("angle", 0.0), before.value("angle", 0.0), kSamePlace);
    EXPECT_NEAR(NumberParam(after, "QV_Length"), NumberParam(before, "QV_Length"), kSamePlace);
}

class GridsThroughAppTest : public test_support::AppFolderTest {
protected:
    GridsThroughAppTest() : AppFolderTest("ifc2x2-grids-run-", false, true) {}
    // The command line with a home of its own, beside the hosted runs' home.
    std::string App() const { return test_support::AppWithHome(folder_ / "cli-home"); }
};

} // namespace

TEST_F(GridsThroughAppTest, TheHouseGridTravelsWithItsAxesIntersectionsAndGlobalId) {
    const fs::path first = folder_ / "house.ifc", saved = folder_ / "saved-house.json", second = folder_ / "again.ifc";
    {
        HostRun run(folder_ / "home");
        ASSERT_TRUE(run.Start(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
        ASSERT_EQ(run.Save(first), hostkit::kOk);
        ASSERT_TRUE(run.SaveProject(saved));
    }
    // The saved project finds the example library where it is.
    json savedProject = json::parse(ReadText(saved));
    savedProject["libraries"] = json::array({(fs::path(HOST_EXAMPLES_DIR) / "library").string()});
    std::ofstream(saved) << savedProject.dump(2) << "\n";
    EXPECT_EQ(test_support::IfcCheckerReport(first), "");
    const std::string one = ReadText(first);
    EXPECT_EQ(Count(one, "=IFCGRID\\("), 1);
    EXPECT_EQ(Count(one, "=IFCGRIDAXIS\\("), 6);
    // Three U axes then three V axes, no W axes.
    EXPECT_EQ(Count(one, "=IFCGRID\\([^;]*\\(#\\d+,#\\d+,#\\d+\\),\\(#\\d+,#\\d+,#\\d+\\),\\$\\);"), 1);
    // The ground floor's column stands on the intersection of B and 2; the first floor has no grid.
    EXPECT_EQ(Count(one, "=IFCGRIDPLACEMENT\\(#\\d+,\\$\\)"), 1);
    // Grid markers are the grid, not proxies.
    EXPECT_EQ(Count(one, "IFCBUILDINGELEMENTPROXY\\([^;]*'Grid Marker'"), 0);
    const std::vector<std::string> ids = GridGlobalIds(one);
    ASSERT_EQ(ids.size(), 1u);
    {
        HostRun run(folder_ / "home");
        ASSERT_TRUE(run.Start(saved));
        ASSERT_EQ(run.Save(second), hostkit::kOk);
    }
    EXPECT_EQ(GridGlobalIds(ReadText(second)), ids);

    // Back through the command line into a project with the host's library (the grid-marker part): the six
    // markers where they were, and not doubled by a second import.
    const fs::path empty = folder_ / "empty.json", imported = folder_ / "imported.json",
                   twice = folder_ / "imported-twice.json";
    std::ofstream(empty) << EmptyProjectWithLibrary().dump(2) << "\n";
    ASSERT_EQ(RunCommand(App() + "import '" + first.string() + "' '" + empty.string() + "' -o '" + imported.string() +
                         "' > /dev/null 2>&1"),
              0);
    const json original = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    const json back = json::parse(ReadText(imported));
    int compared = 0;
    for (const char* tag : {"A", "B", "C", "1", "2", "3"}) {
        SCOPED_TRACE(tag);
        const json* before = FindMarker(original, tag);
        const json* after = FindMarker(back, tag);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->value("story", 0), before->value("story", 0));
        ExpectSameMarker(*before, *after);
        ++compared;
    }
    EXPECT_EQ(compared, 6);
    // The column on the grid comes back at its place.
    EXPECT_TRUE(HasColumnAt(back, 5.0, 4.0));

    ASSERT_EQ(RunCommand(App() + "import '" + first.string() + "' '" + imported.string() + "' -o '" + twice.string() +
                         "' > /dev/null 2>&1"),
              0);
    const json again = json::parse(ReadText(twice));
    EXPECT_EQ(CountOfType(again, "group"), CountOfType(back, "group"));
    EXPECT_EQ(CountOfType(again, "object"), CountOfType(back, "object"));
}

// A file in millimetres through the command line: the grid stands on the storey below its height, its markers
// measure the axes in metres, and the columns placed on the grid stand where their intersections and offsets put
// them. The offsets of an intersection are lengths of the file, so a wrong unit shows as a column far off.
TEST_F(GridsThroughAppTest, ColumnsPlacedOnAGridInMillimetresStandAtTheirIntersections) {
    const fs::path file = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import" /
                          "grid-placements-mm.ifc";
    EXPECT_EQ(test_support::IfcCheckerReport(file), "");
    const fs::path imported = folder_ / "grid-placements.json";
    ASSERT_EQ(RunCommand(App() + "import '" + file.string() + "' -o '" + imported.string() + "' > /dev/null 2>&1"), 0);
    const json project = json::parse(ReadText(imported));
    ASSERT_EQ(project["stories"].size(), 1u);
    EXPECT_NEAR(project["stories"][0]["level"].get<double>(), 2.8, kSamePlace);

    struct ColumnCase {
        const char* name;
        double x, y, level, angle;
    } columns[] = {
        // (8000, 0) moved 250 off axis 2 and 500 off axis A, raised 1500 above the grid at 3000.
        {"Column", 7.75, 0.5, 1.7, 0.0},
        // Where axis 3 meets the arc, turned along the arc's sense there, (-0.8, 0.6).
        {"Column on arc", 3.0, 4.0, 0.2, std::atan2(0.6, -0.8)},
        // On A and 1, its reference direction towards B and 1.
        {"Column turned", 0.0, 0.0, 0.2, kPi / 2},
    };
    // Columns keep no name: each place is to hold one of the three.
    std::vector<const json*> found;
    for (const json& e : project["elements"])
        if (e["type"] == "column")
            found.push_back(&e);
    ASSERT_EQ(found.size(), 3u);
    for (const ColumnCase& c : columns) {
        int standing = 0;
        for (const json* e : found) {
            const json position = e->value("position", json::array({0.0, 0.0}));
            standing += std::abs(position[0].get<double>() - c.x) < kSamePlace &&
                        std::abs(position[1].get<double>() - c.y) < kSamePlace &&
                        std::abs(e->value("level", 0.0) - c.level) < kSamePlace &&
                        std::abs(e->value("angle", 0.0) - c.angle) < kSamePlace;
        }
        EXPECT_EQ(standing, 1) << c.name << "\n" << project["elements"].dump(1);
    }

    // A line marker at the axis's start with its length; an arc marker at the arc's centre with its radius and
    // sweep.
    struct MarkerCase {
        const char* tag;
        const char* kind;
        double x, y, length, radius, sweep;
    } markers[] = {
        {"A", "Line", 0.0, 0.0, 10.0, NAN, NAN},
        {"1", "Line", 0.0, -1.0, 7.0, NAN, NAN},
        {"3", "Line", 3.0, -1.0, 7.0, NAN, NAN},
        {"R", "Arc", 0.0, 0.0, NAN, 5.0, kPi / 2},
    };
    for (const MarkerCase& m : markers) {
        SCOPED_TRACE(m.tag);
        const json* marker = FindMarker(project, m.tag);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->value("story", -1), 0);
        EXPECT_NEAR(marker->value("level", 0.0), 0.2, kSamePlace);
        const json position = marker->value("position", json::array({0.0, 0.0}));
        EXPECT_NEAR(position[0].get<double>(), m.x, kSamePlace);
        EXPECT_NEAR(position[1].get<double>(), m.y, kSamePlace);
        std::string kind;
        for (const json& p : (*marker)["memo"]["params"])
            if (p["name"] == "QV_Type")
                kind = p.value("value", "");
        EXPECT_EQ(kind, m.kind);
        if (!std::isnan(m.length))
            EXPECT_NEAR(NumberParam(*marker, "QV_Length"), m.length, kSamePlace);
        if (!std::isnan(m.radius)) {
            EXPECT_NEAR(NumberParam(*marker, "QV_Radius"), m.radius, kSamePlace);
            EXPECT_NEAR(NumberParam(*marker, "QV_Angle"), m.sweep, kSamePlace);
        }
    }
}

namespace {

// One instance of a STEP file: its entity name and its attribute text.
struct StepInstance {
    std::string entity;
    std::string attributes;
};

std::map<int, StepInstance> StepInstances(const std::string& text) {
    std::map<int, StepInstance> instances;
    const std::regex re("#(\\d+)=(IFC[A-Z0-9]+)\\(([^;]*)\\);");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        instances[std::stoi((*it)[1])] = StepInstance{(*it)[2], (*it)[3]};
    return instances;
}

// The instance numbers of the n-th list "(#a,#b,...)" of an attribute text.
std::vector<int> ReferenceList(const std::string& attributes, size_t n) {
    const std::regex list("\\((#\\d+(?:,#\\d+)*)\\)");
    auto it = std::sregex_iterator(attributes.begin(), attributes.end(), list);
    for (size_t k = 0; k < n && it != std::sregex_iterator(); ++k)
        ++it;
    std::vector<int> ids;
    if (it == std::sregex_iterator())
        return ids;
    const std::string inner = (*it)[1];
    const std::regex ref("#(\\d+)");
    for (auto r = std::sregex_iterator(inner.begin(), inner.end(), ref); r != std::sregex_iterator(); ++r)
        ids.push_back(std::stoi((*r)[1]));
    return ids;
}

// The tags of the grid axes of those instances, sorted.
std::string Tags(const std::map<int, StepInstance>& file, const std::vector<int>& axes) {
    std::vector<std::string> tags;
    for (int id : axes) {
        const auto found = file.find(id);
        std::smatch tag;
        if (found != file.end() && found->second.entity == "IFCGRIDAXIS" &&
            std::regex_search(found->second.attributes, tag, std::regex("^'([^']*)'")))
            tags.push_back(tag[1]);
        else
            tags.push_back("#" + std::to_string(id) + "?");
    }
    std::sort(tags.begin(), tags.end());
    std::string joined;
    for (const std::string& t : tags)
        joined += t;
    return joined;
}

json* MutableMarker(json& project, const std::string& tag) {
    return const_cast<json*>(FindMarker(project, tag));
}

} // namespace

// The example's grid with its markers drawn in other orders: the axes go to UAxes and VAxes by their direction
// (the letters' family, whose marker comes first, and the numbers'), and the column standing on B and 2 keeps its
// grid placement on those two axes; the markers of a second grid drawn among them make a grid of their own. Judged
// on the file; the file imported again gives the markers of the project.
TEST_F(GridsThroughAppTest, TheAxesOfAGridGoToItsFamiliesWhateverOrderTheirMarkersWereDrawnIn) {
    const struct {
        const char* name;
        std::vector<std::string> order;
        bool shortThree;   // marker 3 from (7, 8), 4 long: it crosses C alone
        bool secondGrid;   // markers P and 9, A and 1 moved 20 east, in a grid of their own
    } cases[] = {
        {"drawn A, 1, B, 2, C, 3", {"A", "1", "B", "2", "C", "3"}, false, false},
        {"drawn A, 3, C, 1, B, 2 with 3 crossing C alone", {"A", "3", "C", "1", "B", "2"}, true, false},
        {"two grids drawn among each other", {"A", "P", "1", "9", "B", "2", "C", "3"}, false, true},
    };
    const json house = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json project = house;
        project["libraries"] = json::array({(fs::path(HOST_EXAMPLES_DIR) / "library").string()});
        if (c.shortThree) {
            json* three = MutableMarker(project, "3");
            ASSERT_NE(three, nullptr);
            (*three)["position"] = json::array({7.0, 8.0});
            for (json& p : (*three)["memo"]["params"])
                if (p["name"] == "QV_Length")
                    p["value"] = 4.0;
        }
        if (c.secondGrid) {
            json group;
            for (const json& e : project["elements"])
                if (e["type"] == "group")
                    group = e;
            group["guid"] = "A5000000-0000-4000-8000-A50000000002";
            project["elements"].push_back(group);
            for (const auto& [from, to, guid] : {std::tuple{"A", "P", "A5000000-0000-4000-8000-A50000000201"},
                                                 std::tuple{"1", "9", "A5000000-0000-4000-8000-A50000000202"}}) {
                json marker = *FindMarker(project, from);
                marker["guid"] = guid;
                marker["guidField"] = group["guid"];
                marker["position"][0] = marker["position"][0].get<double>() + 20.0;
                for (json& p : marker["memo"]["params"])
                    if (p["name"] == "QV_MarkerText_1")
                        p["value"] = to;
                project["elements"].push_back(marker);
            }
        }
        // The markers in the list where the first of them was, in the case's order.
        std::vector<json> markers;
        for (const std::string& tag : c.order) {
            ASSERT_NE(FindMarker(project, tag), nullptr) << tag;
            markers.push_back(*FindMarker(project, tag));
        }
        json elements = json::array();
        for (const json& e : project["elements"]) {
            const bool marker = std::any_of(c.order.begin(), c.order.end(),
                                            [&](const std::string& tag) { return FindMarker(project, tag) == &e; });
            if (marker && !markers.empty()) {
                for (const json& m : markers)
                    elements.push_back(m);
                markers.clear();
            } else if (!marker) {
                elements.push_back(e);
            }
        }
        project["elements"] = elements;

        const std::string stem = c.secondGrid ? "two-grids" : c.shortThree ? "short-three" : "interleaved";
        const fs::path source = folder_ / (stem + ".json"), file = folder_ / (stem + ".ifc");
        std::ofstream(source) << project.dump(1) << "\n";
        ASSERT_EQ(RunCommand(App() + "export '" + source.string() + "' -o '" + file.string() + "' > /dev/null 2>&1"),
                  0);
        EXPECT_EQ(test_support::IfcCheckerReport(file), "");
        const std::map<int, StepInstance> step = StepInstances(ReadText(file));
        // IfcGrid: GlobalId, OwnerHistory, Name, Description, ObjectType, ObjectPlacement, Representation, then
        // the UAxes and VAxes lists (the only lists of the instance).
        std::set<std::pair<std::string, std::string>> grids, expected = {{"ABC", "123"}};
        if (c.secondGrid)
            expected.insert({"P", "9"});
        for (const auto& [id, instance] : step)
            if (instance.entity == "IFCGRID")
                grids.insert({Tags(step, ReferenceList(instance.attributes, 0)),
                              Tags(step, ReferenceList(instance.attributes, 1))});
        EXPECT_EQ(grids, expected);

        // The ground floor's column at (5, 4): a grid placement on B and 2, on the crossing itself.
        int placements = 0;
        for (const auto& [id, instance] : step) {
            if (instance.entity != "IFCGRIDPLACEMENT")
                continue;
            ++placements;
            std::smatch location;
            ASSERT_TRUE(std::regex_search(instance.attributes, location, std::regex("^#(\\d+),\\$$")))
                << instance.attributes;
            const StepInstance& at = step.at(std::stoi(location[1]));
            ASSERT_EQ(at.entity, "IFCVIRTUALGRIDINTERSECTION");
            EXPECT_EQ(Tags(step, ReferenceList(at.attributes, 0)), "2B") << at.attributes;
            EXPECT_TRUE(std::regex_search(at.attributes, std::regex("\\(0\\.,0\\.,0\\.\\)\\)?$"))) << at.attributes;
        }
        EXPECT_EQ(placements, 1);

        // The file imported: the six markers where the project has them, and the column at its crossing.
        const fs::path empty = folder_ / (stem + "-empty.json"), imported = folder_ / (stem + "-imported.json");
        std::ofstream(empty) << EmptyProjectWithLibrary().dump(2) << "\n";
        ASSERT_EQ(RunCommand(App() + "import '" + file.string() + "' '" + empty.string() + "' -o '" +
                             imported.string() + "' > /dev/null 2>&1"),
                  0);
        const json back = json::parse(ReadText(imported));
        for (const std::string& tag : c.order) {
            SCOPED_TRACE(tag);
            const json* before = FindMarker(project, tag);
            const json* after = FindMarker(back, tag);
            ASSERT_NE(after, nullptr);
            ExpectSameMarker(*before, *after);
        }
        EXPECT_TRUE(HasColumnAt(back, 5.0, 4.0));
    }
}

// Arc axes through the command line: an arc of three quarters counter-clockwise keeps its whole sweep on its
// marker, and a quarter clockwise becomes a marker that runs counter-clockwise from the axis's end, so both
// stand over the arcs of the file; exported again, the long arc is written as two axes of its tag split opposite
// its start and the quarter as one, in a file that passes the checker.
TEST_F(GridsThroughAppTest, LongAndClockwiseArcAxesKeepTheirArcs) {
    const fs::path file = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import" /
                          "grid-of-long-and-clockwise-arcs.ifc";
    EXPECT_EQ(test_support::IfcCheckerReport(file), "");
    const fs::path empty = folder_ / "empty-for-arcs.json", imported = folder_ / "arcs.json",
                   again = folder_ / "arcs-again.ifc";
    std::ofstream(empty) << EmptyProjectWithLibrary().dump(2) << "\n";
    ASSERT_EQ(RunCommand(App() + "import '" + file.string() + "' '" + empty.string() + "' -o '" + imported.string() +
                         "' > /dev/null 2>&1"),
              0);
    const json project = json::parse(ReadText(imported));
    struct ArcCase {
        const char* tag;
        double angle, sweep; // the marker's turn (its start about the centre) and its sweep
    };
    for (const ArcCase& c : {ArcCase{"R", 0.0, 3 * kPi / 2}, ArcCase{"S", -kPi / 2, kPi / 2}}) {
        SCOPED_TRACE(c.tag);
        const json* marker = FindMarker(project, c.tag);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(ParamText(*marker, "QV_Type"), "Arc");
        // The centre; the project leaves out a position at the origin.
        const json position = marker->value("position", json::array({0.0, 0.0}));
        EXPECT_NEAR(position[0].get<double>(), 0, kSamePlace);
        EXPECT_NEAR(position[1].get<double>(), 0, kSamePlace);
        EXPECT_NEAR(marker->value("angle", 0.0), c.angle, kSamePlace);
        EXPECT_NEAR(NumberParam(*marker, "QV_Radius"), 5, kSamePlace);
        EXPECT_NEAR(NumberParam(*marker, "QV_Angle"), c.sweep, kSamePlace);
    }
    ASSERT_EQ(RunCommand(App() + "export '" + imported.string() + "' -o '" + again.string() + "' > /dev/null 2>&1"), 0);
    EXPECT_EQ(test_support::IfcCheckerReport(again), "");
    const std::string text = ReadText(again);
    EXPECT_EQ(Count(text, "=IFCGRIDAXIS\\('R',"), 2);
    EXPECT_EQ(Count(text, "=IFCGRIDAXIS\\('S',"), 1);
    EXPECT_EQ(Count(text, "=IFCGRIDAXIS\\('A',"), 1);
}
