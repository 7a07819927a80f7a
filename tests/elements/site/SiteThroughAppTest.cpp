// The site through the command line: the example house exported with each site option writes its site in the
// form chosen (survey points, mesh, mapped body, no body, no site), at the project's geographic location, and
// every file passes the checker; the default file imported gives back the terrain mesh within 0.001; importing it
// again into the imported project creates nothing new; and the imported project exported again keeps the site's
// GlobalId.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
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
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using nlohmann::json;

constexpr double kSamePlace = 0.001; // host metres: what the round trip keeps

// The options dialog's items of the site export: its page in the tab control, then the two pop-ups.
constexpr int kTabsItem = 4, kExportTab = 2, kSiteItem = 18, kSiteAsItem = 20;

int Count(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

std::string Match(const std::string& text, const std::string& pattern, size_t group = 1) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) && m.size() > group ? m[group].str() : std::string();
}

std::vector<json> ElementsOfType(const json& project, const char* type) {
    std::vector<json> out;
    for (const json& e : project["elements"])
        if (e["type"] == type)
            out.push_back(e);
    return out;
}

class SiteThroughAppTest : public test_support::AppSuiteFolderTest<SiteThroughAppTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-site-");
        const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
        exported_ = Export(house, "house.ifc", 5, 1);
        imported_ = exported_ && Runs("import '" + Path("house.ifc") + "' -o '" + Path("imported.json") + "'");
        twice_ = imported_ && Runs("import '" + Path("house.ifc") + "' '" + Path("imported.json") + "' -o '" +
                                   Path("twice.json") + "'");
    }
    // Whether the command line ran through, with the answers file when one is given.
    static bool Runs(const std::string& arguments, const std::string& answers = "") {
        return Run((answers.empty() ? std::string() : "--answers '" + answers + "' ") + arguments) == 0;
    }
    // Exports the project with the site-elements entry (1 "No site" .. 5 "Meshes & site objects") and the
    // site-representation entry (1 "Geometric set", 2 "Surface based", 3 "BREP") of the options dialog.
    static bool Export(const fs::path& project, const std::string& name, int siteEntry, int formEntry) {
        const std::string answers = Path(name + ".answers");
        std::ofstream(answers) << "dialog 32590\n  select " << kTabsItem << " " << kExportTab << "\n  select "
                               << kSiteItem << " " << siteEntry << "\n  select " << kSiteAsItem << " " << formEntry
                               << "\n  ok\n";
        return Runs("export '" + project.string() + "' -o '" + Path(name) + "'", answers);
    }
    static inline bool exported_ = false;
    static inline bool imported_ = false;
    static inline bool twice_ = false;
};

} // namespace

TEST_F(SiteThroughAppTest, TheDefaultFormWritesSurveyPointsAndAFootprintAtTheProjectLocation) {
    ASSERT_TRUE(exported_);
    const std::string file = ReadText(folder_ / "house.ifc");
    EXPECT_EQ(Count(file, "IFCSITE\\("), 1);
    // Lindau: 2853 and 581 whole minutes.
    EXPECT_EQ(Count(file, "IFCSITE\\([^;]*\\(47,33,0\\),\\(9,41,0\\),\\$"), 1);
    EXPECT_EQ(Count(file, "IFCSHAPEREPRESENTATION\\([^;]*'SurveyPoints','GeometricSet'"), 1);
    EXPECT_EQ(Count(file, "IFCSHAPEREPRESENTATION\\([^;]*'FootPrint','GeometricSet'"), 1);
    EXPECT_EQ(Count(file, "IFCPRODUCTDEFINITIONSHAPE\\(\\$,'Site'"), 1);
    // The level line of three points; the single level point is a point of the set only.
    EXPECT_EQ(Count(file, "IFCPOLYLINE\\(\\(#\\d+,#\\d+,#\\d+\\)\\)"), 1);
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "house.ifc"), "");
}

TEST_F(SiteThroughAppTest, EachOptionWritesItsForm) {
    const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
    struct Case {
        const char* name;
        int siteEntry;
        int formEntry;
        const char* geometry; // identifier and type of the site's first representation; null: no representation
        int sites;
    } cases[] = {
        {"mesh.ifc", 3, 2, "'Mesh','SurfaceModel'", 1},
        {"brep.ifc", 5, 3, "'Body','Brep'", 1},
        {"nobody.ifc", 2, 1, nullptr, 1},
        {"nosite.ifc", 1, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Export(house, c.name, c.siteEntry, c.formEntry));
        const std::string file = ReadText(folder_ / c.name);
        EXPECT_EQ(Count(file, "IFCSITE\\("), c.sites);
        const std::string shape = Match(file, "IFCSITE\\('[^']*',#\\d+,[^,]*,\\$,\\$,#\\d+,(#\\d+|\\$),");
        if (c.geometry) {
            ASSERT_NE(shape, "$");
            const std::string first = Match(file, shape + "=IFCPRODUCTDEFINITIONSHAPE\\(\\$,'Site',\\((#\\d+)");
            EXPECT_EQ(Count(file, first + "=IFCSHAPEREPRESENTATION\\(#\\d+," + c.geometry), 1);
            EXPECT_EQ(Count(file, "'SurveyPoints'"), 0);
            EXPECT_EQ(Count(file, "'FootPrint','GeometricSet'"), 1);
        } else if (c.sites == 1) {
            EXPECT_EQ(shape, "$");
        } else {
            // The building is a direct part of the project.
            EXPECT_EQ(Count(file, "IFCRELAGGREGATES\\([^;]*'ProjectContainer'[^;]*\\(#\\d+\\)\\)"), 1);
        }
        EXPECT_EQ(test_support::IfcCheckerReport(folder_ / c.name), "");
    }
}

TEST_F(SiteThroughAppTest, TheImportGivesBackTheTerrainMesh) {
    ASSERT_TRUE(imported_);
    const json original = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    const json back = json::parse(ReadText(folder_ / "imported.json"));
    const std::vector<json> before = ElementsOfType(original, "mesh"), after = ElementsOfType(back, "mesh");
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    const json& a = before[0]["memo"];
    const json& b = after[0]["memo"];
    EXPECT_EQ(after[0].value("polyPoints", 0), before[0].value("polyPoints", 0));
    EXPECT_EQ(after[0].value("levelPoints", 0), before[0].value("levelPoints", 0));
    EXPECT_EQ(after[0].value("levelLines", 0), before[0].value("levelLines", 0));
    EXPECT_NEAR(after[0].value("level", 0.0), before[0].value("level", 0.0), kSamePlace);
    // Every outline point comes back with its level (the outline may start elsewhere).
    ASSERT_EQ(b["coords"].size(), a["coords"].size());
    for (size_t k = 0; k < a["coords"].size(); ++k) {
        bool found = false;
        for (size_t j = 0; j < b["coords"].size() && !found; ++j)
            found = std::fabs(a["coords"][k][0].get<double>() - b["coords"][j][0].get<double>()) < kSamePlace &&
                    std::fabs(a["coords"][k][1].get<double>() - b["coords"][j][1].get<double>()) < kSamePlace &&
                    std::fabs(a["meshLevels"][k + 1].get<double>() - b["meshLevels"][j + 1].get<double>()) < kSamePlace;
        EXPECT_TRUE(found) << "outline point " << k;
    }
    // The level points in their order, and the level-line ends.
    ASSERT_EQ(b["meshPoints"].size(), a["meshPoints"].size());
    for (size_t k = 0; k < a["meshPoints"].size(); ++k)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(b["meshPoints"][k][c].get<double>(), a["meshPoints"][k][c].get<double>(), kSamePlace);
    EXPECT_EQ(b["meshLines"], a["meshLines"]);
    // The project's location came from the site.
    EXPECT_EQ(back["attributes"]["cities"].size(), 1u);
    EXPECT_EQ(back["attributes"]["cities"][0]["latitude"], 2853);
    EXPECT_EQ(back["attributes"]["cities"][0]["longitude"], 581);
}

TEST_F(SiteThroughAppTest, ImportingTwiceCreatesNothingNew) {
    ASSERT_TRUE(twice_);
    const json once = json::parse(ReadText(folder_ / "imported.json"));
    const json twice = json::parse(ReadText(folder_ / "twice.json"));
    EXPECT_EQ(ElementsOfType(twice, "mesh").size(), 1u);
    EXPECT_EQ(twice["attributes"]["cities"].size(), once["attributes"]["cities"].size());
}

TEST_F(SiteThroughAppTest, TheSiteKeepsItsGlobalIdWhenExportedAgain) {
    ASSERT_TRUE(imported_);
    ASSERT_TRUE(Export(folder_ / "imported.json", "again.ifc", 5, 1));
    const std::string site = "IFCSITE\\('([^']{22})'";
    const std::string first = Match(ReadText(folder_ / "house.ifc"), site);
    ASSERT_EQ(first.size(), 22u);
    EXPECT_EQ(Match(ReadText(folder_ / "again.ifc"), site), first);
    // The terrain is written again, once.
    EXPECT_EQ(Count(ReadText(folder_ / "again.ifc"), "'SurveyPoints'"), 1);
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "again.ifc"), "");
}

TEST_F(SiteThroughAppTest, ASiteBodyWithoutTerrainBecomesASiteObject) {
    const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
    ASSERT_TRUE(Export(house, "body.ifc", 5, 3));
    ASSERT_TRUE(Runs("import '" + Path("body.ifc") + "' -o '" + Path("body.json") + "'"));
    const json back = json::parse(ReadText(folder_ / "body.json"));
    EXPECT_EQ(ElementsOfType(back, "mesh").size(), 0u);
    // The house's eight objects, the site's, whose part is a generated site part, and the six grid markers.
    EXPECT_EQ(ElementsOfType(back, "object").size(), 15u);
    int siteParts = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_ / "home"))
        siteParts += entry.path().extension() == ".libpart" && entry.path().filename().string().rfind("IFC2XSI", 0) == 0;
    EXPECT_EQ(siteParts, 1);
}

// Four sites of one file: the first with coordinates sets the project's location (seconds of a short latitude
// are 0, its elevation is reported lost), one with a latitude alone is reported incomplete and changes nothing,
// and one with other coordinates is refused with an error while its building, its two nested sites and the
// proxy it contains are all imported; the two nested sites of one body share one generated site part.
TEST_F(SiteThroughAppTest, SitesOfOneProjectKeepTheFirstLocationAndAllTheirElements) {
    const fs::path file = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import" /
                          "sites-of-one-project.ifc";
    ASSERT_EQ(Run("import '" + file.string() + "' -o '" + Path("sites.json") + "'", "sites-report.txt"), 0);
    const std::string report = ReadText(folder_ / "sites-report.txt");
    EXPECT_EQ(Count(report, "The geographical coordinates of the site is not complete\\. \\(InstNum:#24\\)"), 1);
    EXPECT_EQ(Count(report, "elevation defined in the IfcSite can't be taken into consideration.*\\(InstNum:#18\\)"), 1);
    EXPECT_EQ(Count(report, "Error: +One more site with different geographical coordinates.*\\(InstNum: #19\\)"), 1);
    EXPECT_EQ(Count(report, "different geographical coordinates"), 1);

    const json back = json::parse(ReadText(folder_ / "sites.json"));
    ASSERT_EQ(back["attributes"]["cities"].size(), 1u);
    EXPECT_EQ(back["attributes"]["cities"][0]["name"], "First");
    EXPECT_EQ(back["attributes"]["cities"][0]["latitude"], 47 * 60 + 30);
    EXPECT_EQ(back["attributes"]["cities"][0]["longitude"], 8 * 60 + 15);

    std::map<std::string, int> byText;
    std::map<int, int> byPart;
    for (const json& e : ElementsOfType(back, "object")) {
        ++byText[e.value("text", std::string())];
        ++byPart[e["libIndex"].get<int>()];
    }
    EXPECT_EQ(byText["Box A"], 1);
    EXPECT_EQ(byText["Box B"], 1);
    EXPECT_EQ(byText["Box on site B"], 1);
    EXPECT_EQ(byText[""], 2); // the two nested sites' bodies
    EXPECT_EQ(ElementsOfType(back, "object").size(), 5u);
    // The proxies share one part and the two nested sites another.
    EXPECT_EQ(byPart.size(), 2u);
}

// A terrain of three geometric sets, the middle one two points only: the other two become meshes of their own,
// each the outline of its points (the file's millimetres in metres), and the report names the set left out.
TEST_F(SiteThroughAppTest, ATerrainKeepsItsGoodSetsAndNamesTheOneLeftOut) {
    const fs::path file = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import" /
                          "terrain-with-a-bad-set.ifc";
    ASSERT_EQ(Run("import '" + file.string() + "' -o '" + Path("terrain.json") + "'", "terrain-report.txt"), 0);
    const std::string report = ReadText(folder_ / "terrain-report.txt");
    EXPECT_EQ(Count(report, "Warning: #35 \\(IfcGeometricSet\\) of the terrain of site #18: [^\\n]*left out"), 1)
        << report;
    EXPECT_EQ(Count(report, "#30 \\(|#40 \\("), 0);

    const json back = json::parse(ReadText(folder_ / "terrain.json"));
    const std::vector<json> meshes = ElementsOfType(back, "mesh");
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(back["elements"].size(), 2u); // no site object beside them
    const double boxes[2][4] = {{0, 0, 10, 8}, {30, 0, 36, 6}}; // x and y from, x and y to
    for (size_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (const json& point : meshes[m]["memo"]["coords"])
            for (int c = 0; c < 2; ++c) {
                lo[c] = std::min(lo[c], point[c].get<double>());
                hi[c] = std::max(hi[c], point[c].get<double>());
            }
        EXPECT_NEAR(lo[0], boxes[m][0], kSamePlace);
        EXPECT_NEAR(lo[1], boxes[m][1], kSamePlace);
        EXPECT_NEAR(hi[0], boxes[m][2], kSamePlace);
        EXPECT_NEAR(hi[1], boxes[m][3], kSamePlace);
    }
}
