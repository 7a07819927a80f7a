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
#include "support/AppFolderTest.h"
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

class ForeignFilesThroughAppTest : public test_support::AppFolderTest {
public:
    // Where a body is expected: the box of the element's bodies and their volume (relative tolerance).
    struct BodyCase {
        const char* what;
        host::Vertex3D min, max;
        double volume;
        double tolerance = 1e-6; // relative, of the volume: arcs are evaluated as polygons
    };

protected:
    ForeignFilesThroughAppTest() : AppFolderTest("ifc2x2-foreign-", true) {}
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
        // An imported project has no geographic location unless its file gave one: nothing is wrong with that.
        EXPECT_EQ(text.find("geographical coordinates"), std::string::npos) << text;
        return true;
    }
    std::string Written(const char* file) { return ReadText(folder_ / file); }

    // The host's bodies of every element of an imported project (a name in the test's folder or a path), with the
    // parts of the project's library folders loaded and, unless projectLibrariesOnly, every generated part.
    std::vector<host::Element3D> ImportedBodies(const fs::path& project, bool projectLibrariesOnly = false) {
        const fs::path file = project.is_absolute() ? project : folder_ / project;
        host::Host host;
        host.Files().SetRoot(folder_ / "home");
        host::Project loaded;
        std::string error;
        EXPECT_TRUE(host::LoadProject(file, loaded, error)) << error;
        host.SetProject(std::move(loaded));
        host.SetProjectFile(fs::absolute(file));
        EXPECT_TRUE(host.LoadProjectLibraries(error)) << error;
        if (!projectLibrariesOnly)
            for (const auto& entry : fs::recursive_directory_iterator(folder_))
                if (entry.is_directory() && entry.path().filename() == "DEFAULT_IFC_LIB")
                    EXPECT_TRUE(host.Library().LoadFolder(entry.path(), error)) << error;
        return host::BuildModel3D(host.CurrentProject());
    }
    // Each case has exactly one element whose bodies start at its lower corner, with its box and volume.
    static void ExpectBodies(const std::vector<host::Element3D>& elements, const std::vector<BodyCase>& cases) {
        for (const BodyCase& c : cases) {
            SCOPED_TRACE(c.what);
            int found = 0;
            for (const host::Element3D& element : elements) {
                host::Vertex3D min, max;
                if (!host::script::BodiesBox(element.bodies, min, max) || std::fabs(min.x - c.min.x) > kSame ||
                    std::fabs(min.y - c.min.y) > kSame || std::fabs(min.z - c.min.z) > kSame)
                    continue;
                ++found;
                EXPECT_NEAR(max.x, c.max.x, kSame);
                EXPECT_NEAR(max.y, c.max.y, kSame);
                EXPECT_NEAR(max.z, c.max.z, kSame);
                double volume = 0;
                for (const host::Body3D& body : element.bodies)
                    volume += host::script::BodyVolume(body);
                EXPECT_NEAR(volume, c.volume, c.volume * c.tolerance);
            }
            EXPECT_EQ(found, 1) << "elements with bodies at the lower corner";
        }
    }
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

TEST_F(ForeignFilesThroughAppTest, FurnitureOfSharedMappedBodiesKeepsItsSizes) {
    // A chair of two solids, a stool of one brep and a table of one extrusion, each mapped four times: as it is,
    // twice its size off its own origin, stretched (1.5, 0.5, 1.2) and turned a quarter, and as it is turned
    // the other way. Every object keeps its box after the import and after an export and a second import.
    const std::vector<BodyCase> cases = {
        {"chair as it is", {0, 0, 0}, {1, 0.6, 0.95}, 0.32},
        {"chair twice its size", {4.5, 0.5, 0}, {6.5, 1.7, 1.9}, 0.32 * 8},
        {"chair stretched and turned", {9.7, 3, 0}, {10, 4.5, 1.14}, 0.32 * 0.9},
        {"chair turned back", {14, -1, 0}, {14.6, 0, 0.95}, 0.32},
        {"stool as it is", {0.1, 10.1, 0}, {0.5, 10.5, 0.5}, 0.08},
        {"stool twice its size", {4.7, 10.7, 0}, {5.5, 11.5, 1}, 0.08 * 8},
        {"stool stretched and turned", {9.75, 13.15, 0}, {9.95, 13.75, 0.6}, 0.08 * 0.9},
        {"stool turned back", {14.1, 9.5, 0}, {14.5, 9.9, 0.5}, 0.08},
        {"table as it is", {0, 20, 0.7}, {1.2, 20.8, 0.75}, 0.048},
        {"table twice its size", {4.5, 20.5, 1.4}, {6.9, 22.1, 1.5}, 0.048 * 8},
        {"table stretched and turned", {9.6, 23, 0.84}, {10, 24.8, 0.9}, 0.048 * 0.9},
        {"table turned back", {14, 18.8, 0.7}, {14.8, 20, 0.75}, 0.048},
    };
    std::string report;
    ASSERT_TRUE(Import(Fixture("mapped-furniture.ifc"), "first.json", &report));
    EXPECT_NE(report.find("Processed: 12, failed: 0, not converted to QV element: 0"), std::string::npos) << report;
    {
        SCOPED_TRACE("imported");
        ExpectBodies(ImportedBodies("first.json"), cases);
    }
    ASSERT_TRUE(Export("first.json", "first.ifc"));
    EXPECT_EQ(CountOf(Written("first.ifc"), "=IFCFURNISHINGELEMENT\\("), 12u);
    ASSERT_TRUE(Import(folder_ / "first.ifc", "second.json"));
    {
        SCOPED_TRACE("exported and imported again");
        ExpectBodies(ImportedBodies("second.json"), cases);
    }
}

// The elements of stair-of-solids.ifc: the flight is sixteen treads with rounded nosings (composite curves of
// lines and arcs), the stringers and the railing are the stair's parts of their own kinds, the landing is a slab.
const std::vector<ForeignFilesThroughAppTest::BodyCase>& StairBodies() {
    static const std::vector<ForeignFilesThroughAppTest::BodyCase> cases = {
        {"flight", {2, 1, 0.135}, {6.02, 2, 2.8}, 0.1727382, 2e-3},
        {"stringer on the left", {2, 0.95, 0}, {6.3, 1, 3.1}, 0.10425},
        {"stringer on the right", {2, 2, 0}, {6.3, 2.05, 3.1}, 0.10425},
        {"railing", {1.982796, 2.06, 0.175}, {6.017204, 2.14, 3.929577}, 0.02333744},
        {"landing", {6, 1, 2.6}, {7.2, 2, 2.8}, 0.24},
    };
    return cases;
}

TEST_F(ForeignFilesThroughAppTest, AStairOfSolidBodiesComesInWholeAndTheReportSaysWhyTheStairMakesNothing) {
    // Each element of the stair becomes an element at its place with its volume. The stair itself has no body:
    // the report says its parts stand for it.
    const std::vector<BodyCase>& cases = StairBodies();
    std::string report;
    ASSERT_TRUE(Import(Fixture("stair-of-solids.ifc"), "first.json", &report));
    EXPECT_NE(report.find("Processed: 6, failed: 0, not converted to QV element: 1"), std::string::npos) << report;
    EXPECT_NE(report.find("1 - IfcStair (not converted: a container without a body of its own: its parts were "
                          "imported)"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("(not reached"), std::string::npos) << report;
    {
        SCOPED_TRACE("imported");
        ExpectBodies(ImportedBodies("first.json"), cases);
    }
    ASSERT_TRUE(Export("first.json", "first.ifc"));
    const std::string file = Written("first.ifc");
    for (const char* entity : {"IFCSTAIRFLIGHT", "IFCRAILING", "IFCSLAB", "IFCSTAIR"})
        EXPECT_EQ(CountOf(file, std::string("=") + entity + "\\("), 1u) << entity;
    EXPECT_EQ(CountOf(file, "=IFCMEMBER\\("), 2u);
    ASSERT_TRUE(Import(folder_ / "first.ifc", "second.json"));
    {
        SCOPED_TRACE("exported and imported again");
        ExpectBodies(ImportedBodies("second.json"), cases);
    }
}

TEST_F(ForeignFilesThroughAppTest, TheReportCountsWhatItLeavesOutAndWhatFailedWithTheirReasons) {
    // Fifty 2D annotations, a grid (a project without the grid parts gets a grid-marker part of the add-on's
    // own) and a box in no storey: the report lists a few annotations and counts the rest, and its totals give
    // every product that made nothing with the reason.
    std::string report;
    ASSERT_TRUE(Import(Fixture("annotations.ifc"), "first.json", &report));
    EXPECT_EQ(CountOf(report, "Not handled object"), 0u) << report;
    EXPECT_EQ(CountOf(report, "\nError"), 0u) << report;
    EXPECT_EQ(CountOf(report, "no converted to QV element; instance number: #\\d+ [^\n]*IfcAnnotation"), 10u);
    struct Line {
        const char* what;
        const char* text;
    } lines[] = {
        {"the rest of the annotations", "\n... and 40 more IfcAnnotation not converted, not listed\n"},
        {"the grid among the converted", "\t       1 - IfcGrid\n"},
        {"totals", "\nProcessed: 52, failed: 0, not converted to QV element: 50\n"},
        {"skipped", "\nSkipped: 50 products not converted, 1 products not reached, 0 products failed\n"},
        {"the annotations", "\t      50 - IfcAnnotation (not converted: 2D annotations are not imported)\n"},
        {"the box", "\t       1 - IfcBuildingElementProxy (not reached: in no storey, building or site)\n"},
    };
    for (const Line& line : lines)
        EXPECT_NE(report.find(line.text), std::string::npos) << line.what << "\n" << report;
    ASSERT_TRUE(Export("first.json", "first.ifc"));
    EXPECT_EQ(CountOf(Written("first.ifc"), "=IFCWALL(STANDARDCASE)?\\("), 1u);
}

TEST_F(ForeignFilesThroughAppTest, AGeneratedLibraryInsideTheProjectFolderTravelsWithIt) {
    // The import's library folder chosen inside the project's folder ("Show IFC library selection before Load"
    // on, the folder chooser answered): the project names it relative to itself, so the folder moved elsewhere
    // still shows every body.
    const fs::path project = folder_ / "project";
    fs::create_directories(project);
    test_support::WriteText(folder_ / "options.txt", "dialog 32590\n  click 92\n  ok\n");
    test_support::WriteText(folder_ / "library.txt", "folder " + (project / "library").string() + "\n");
    std::string report;
    ASSERT_EQ(Run("--answers '" + (folder_ / "options.txt").string() + "' menu 3 '" +
                      (fs::path(HOST_EXAMPLES_DIR) / "house.json").string() + "'",
                  &report),
              0)
        << report;
    ASSERT_EQ(Run("--answers '" + (folder_ / "library.txt").string() + "' import '" +
                      Fixture("stair-of-solids.ifc").string() + "' -o '" + (project / "stair.json").string() + "'",
                  &report),
              0)
        << report;
    const nlohmann::json saved = nlohmann::json::parse(ReadText(project / "stair.json"));
    EXPECT_EQ(saved["libraries"], nlohmann::json::array({"library"})) << saved["libraries"];
    const fs::path moved = folder_ / "moved";
    fs::rename(project, moved);
    ExpectBodies(ImportedBodies(moved / "stair.json", true), StairBodies());
}

TEST_F(ForeignFilesThroughAppTest, WallsSlabsAndColumnsThatMakeNothingSayWhy) {
    // One wall converts; the others, and every slab and column, make nothing: without a representation, with an
    // axis alone (left out), with a body of curves or an extrusion of a composite profile, or placed beyond the
    // reach of a project (failed).
    std::string report;
    ASSERT_TRUE(Import(Fixture("making-nothing.ifc"), "first.json", &report));
    const char* lines[] = {
        "\nProcessed: 11, failed: 6, not converted to QV element: 4\n",
        "\nSkipped: 4 products not converted, 0 products not reached, 6 products failed\n",
        "\t       1 - IfcWall (not converted: it has no body representation)\n",
        "\t       1 - IfcWall (not converted: it has an axis but no body representation)\n",
        "\t       1 - IfcSlab (not converted: it has no body representation)\n",
        "\t       1 - IfcColumn (not converted: it has no body representation)\n",
        "\t       1 - IfcSlab (failed: its body (GeometricCurveSet) could not be converted)\n",
        "\t       1 - IfcColumn (failed: its body (GeometricCurveSet) could not be converted)\n",
        "\t       1 - IfcWall (failed: its body (SweptSolid) could not be converted: its profile "
        "(IfcCompositeProfileDef) is not supported)\n",
        "\t       1 - IfcSlab (failed: its body (SweptSolid) could not be converted: its profile "
        "(IfcCompositeProfileDef) is not supported)\n",
        "\t       1 - IfcColumn (failed: its body (SweptSolid) could not be converted: its profile "
        "(IfcCompositeProfileDef) is not supported)\n",
        "\t       1 - IfcColumn (failed: its place or shape lies 1e+308 m from the origin (#136, IfcCartesianPoint), "
        "beyond the 1e+07 m a project reaches)\n",
    };
    for (const char* line : lines)
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    EXPECT_EQ(report.find(" (not converted)\n"), std::string::npos) << report;
}

// The footprints and heights of a saved project's walls (the host's polygon of each polygonal wall), by height.
std::map<double, std::vector<std::pair<double, double>>> WallFootprints(const fs::path& project) {
    std::map<double, std::vector<std::pair<double, double>>> walls;
    const nlohmann::json saved = nlohmann::json::parse(ReadText(project));
    for (const nlohmann::json& element : saved["elements"]) {
        if (element.value("type", "") != "wall")
            continue;
        std::vector<std::pair<double, double>>& points = walls[element.value("height", 0.0)];
        if (element.contains("memo") && element["memo"].contains("coords"))
            for (const nlohmann::json& point : element["memo"]["coords"])
                points.emplace_back(point[0].get<double>(), point[1].get<double>());
    }
    return walls;
}

TEST_F(ForeignFilesThroughAppTest, WallsWithABodyAndNoAxisGoOutAgain) {
    // A block 2.7 high and a trapezoid footprint 2.5 high (turned a quarter), each a wall of its body alone: the
    // import makes polygonal walls, which the export writes as walls of their footprints, and they come back as
    // they were.
    const std::map<double, std::vector<std::pair<double, double>>> expected = {
        {2.7, {{0, 0}, {5, 0}, {5, 0.3}, {0, 0.3}, {0, 0}}},
        {2.5, {{10, 0}, {10, 6}, {9.7, 5.5}, {9.7, 0.5}, {10, 0}}},
    };
    const auto expectFootprints = [&](const char* project) {
        SCOPED_TRACE(project);
        const auto walls = WallFootprints(folder_ / project);
        ASSERT_EQ(walls.size(), expected.size());
        for (auto wall = walls.begin(), want = expected.begin(); want != expected.end(); ++wall, ++want) {
            EXPECT_NEAR(wall->first, want->first, kSame);
            ASSERT_EQ(wall->second.size(), want->second.size()) << want->first;
            for (size_t k = 0; k < want->second.size(); ++k) {
                EXPECT_NEAR(wall->second[k].first, want->second[k].first, kSame) << want->first << " point " << k;
                EXPECT_NEAR(wall->second[k].second, want->second[k].second, kSame) << want->first << " point " << k;
            }
        }
    };
    ASSERT_TRUE(Import(Fixture("walls-without-axis.ifc"), "first.json"));
    expectFootprints("first.json");
    std::string report;
    ASSERT_TRUE(Export("first.json", "first.ifc", &report));
    EXPECT_EQ(report.find("could not be written"), std::string::npos) << report;
    const std::string file = Written("first.ifc");
    for (const char* wall : {"'Block wall'", "'Trapezoid wall'"})
        EXPECT_EQ(CountOf(file, std::string("=IFCWALL(STANDARDCASE)?\\('[^']*',#\\d+,") + wall), 1u) << wall;
    ASSERT_TRUE(Import(folder_ / "first.ifc", "second.json"));
    expectFootprints("second.json");
}

TEST_F(ForeignFilesThroughAppTest, BuildingElementProxiesKeepTheirNamesAndPropertySets) {
    // Two proxies, each with a name, a description and a set of its own, and a set of both: all go out again
    // with the proxies, the shared set once, related to both.
    ASSERT_TRUE(Import(Fixture("named-proxies.ifc"), "first.json"));
    ASSERT_TRUE(Export("first.json", "first.ifc"));
    const std::string file = Written("first.ifc");
    struct Proxy {
        const char* globalId;
        const char* nameAndDescription;
    } proxies[] = {{"3Np0000000000000000008", "'Plinth','Concrete base'"},
                   {"3Np0000000000000000009", "'Counter','Reception desk'"}};
    std::vector<std::string> written;
    for (const Proxy& proxy : proxies) {
        SCOPED_TRACE(proxy.nameAndDescription);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(file, match,
                                      std::regex(std::string("#(\\d+)=IFCBUILDINGELEMENTPROXY\\('") + proxy.globalId +
                                                 "',#\\d+," + proxy.nameAndDescription + ",")))
            << file;
        written.push_back(match[1].str());
        // Its own supply set.
        EXPECT_EQ(CountOf(file, "=IFCRELDEFINESBYPROPERTIES\\([^;]*\\(#" + match[1].str() +
                                    "\\),#(\\d+)\\);"),
                  2u); // the draughting set the export writes and its own
    }
    EXPECT_EQ(CountOf(file, "=IFCPROPERTYSET\\('[^']*',#\\d+,'Proxy_Supply'"), 2u);
    EXPECT_EQ(CountOf(file, "=IFCPROPERTYSET\\('3Np000000000000000000E',#\\d+,'Proxy_Loads'"), 1u);
    EXPECT_EQ(CountOf(file, "=IFCRELDEFINESBYPROPERTIES\\([^;]*\\(#(" + written[0] + ",#" + written[1] + "|" +
                                written[1] + ",#" + written[0] + ")\\),#\\d+\\);"),
              1u);
}
