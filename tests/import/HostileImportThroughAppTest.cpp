// Hostile and damaged files imported through the command line: numbers that are not finite (NaN and INF of an
// ifcXML file, STEP values that overflow when they are composed) and names cut inside a character never make a
// project that no command can open again; each is answered by a line of the report naming the instance.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using test_support::RunCommand;
using test_support::WriteText;

class HostileImportThroughAppTest : public test_support::AppSuiteFolderTest<HostileImportThroughAppTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-hostile-import-");
        const fs::path house = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";
        exported_ = Run("export '" + house.string() + "' -o '" + Path("house.ifc") + "'") == 0 &&
                    Run("export '" + house.string() + "' -o '" + Path("house.ifcxml") + "'") == 0;
    }
    // The command line's exit code; its standard output goes to OUT.stdout beside the file named by `out`.
    static int Run(const std::string& arguments, const std::string& out = "") {
        return AppSuiteFolderTest::Run(arguments, out.empty() ? std::string() : out + ".stdout");
    }
    static std::string Output(const std::string& out) { return ReadText(Path(out + ".stdout")); }
    static std::string Exported(const std::string& name) { return ReadText(folder_ / name); }

    // The house with a wall tagged by some million characters, as "long-tag.ifc", imported into "long-tag.json"
    // and exported again as "long-tag.ifcxml": a model of it needs more memory than a few megabytes, and a file
    // of it is larger. Made once; the model of the last run stays in the suite's database.
    static bool LongTagFiles() {
        static const bool made = [] {
            constexpr size_t kLongTagChars = size_t(4) << 20;
            if (!exported_)
                return false;
            const std::string step = Exported("house.ifc");
            std::smatch wall;
            if (!std::regex_search(step, wall, std::regex("IFCWALLSTANDARDCASE\\([^\n]*,'([^']*)'\\);")))
                return false;
            std::string tagged = step;
            tagged.replace(size_t(wall.position(1)), size_t(wall.length(1)), std::string(kLongTagChars, 'n'));
            WriteText(folder_ / "long-tag.ifc", tagged);
            return Run("import '" + Path("long-tag.ifc") + "' -o '" + Path("long-tag.json") + "'") == 0 &&
                   Run("export '" + Path("long-tag.json") + "' -o '" + Path("long-tag.ifcxml") + "'") == 0;
        }();
        return made;
    }

    static inline bool exported_ = false;
};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The STEP file with the placement of its first standard-case wall put on top of eight placements, each 1e308 along
// x from the one before: every number is finite, their sum is not.
std::string WithOverflowingPlacements(const std::string& file) {
    std::smatch wall;
    if (!std::regex_search(file, wall, std::regex("IFCWALLSTANDARDCASE\\('[^']*',#\\d+,[^,]*,[^,]*,[^,]*,#(\\d+),")))
        return file;
    std::smatch placement;
    const std::regex relative("#" + wall[1].str() + "=IFCLOCALPLACEMENT\\((#\\d+),");
    if (!std::regex_search(file, placement, relative))
        return file;
    std::string chain;
    std::string below = placement[1].str();
    for (int k = 0; k < 8; ++k) {
        const int id = 900000 + 3 * k;
        chain += "#" + std::to_string(id) + "=IFCCARTESIANPOINT((1.E308,0.,0.));\n";
        chain += "#" + std::to_string(id + 1) + "=IFCAXIS2PLACEMENT3D(#" + std::to_string(id) + ",$,$);\n";
        chain += "#" + std::to_string(id + 2) + "=IFCLOCALPLACEMENT(" + below + ",#" + std::to_string(id + 1) + ");\n";
        below = "#" + std::to_string(id + 2);
    }
    std::string out = std::regex_replace(file, relative, "#" + wall[1].str() + "=IFCLOCALPLACEMENT(" + below + ",",
                                         std::regex_constants::format_first_only);
    return ReplaceAll(out, "ENDSEC;\nEND-ISO-10303-21;", chain + "ENDSEC;\nEND-ISO-10303-21;");
}

// The STEP file with every trimmed curve trimmed by the parameters -1e308 and 1e308: each is finite, the length
// between them is not.
std::string WithHugeTrimParameters(const std::string& file) {
    const std::string trim = "\\((?:#\\d+,)?IFCPARAMETERVALUE\\([^)]*\\)(?:,#\\d+)?\\)";
    const std::regex trimmed("IFCTRIMMEDCURVE\\((#\\d+)," + trim + "," + trim + ",(\\.[TF]\\.),\\.CARTESIAN\\.\\)");
    return std::regex_replace(
        file, trimmed, "IFCTRIMMEDCURVE($1,(IFCPARAMETERVALUE(-1.E308)),(IFCPARAMETERVALUE(1.E308)),$2,.PARAMETER.)");
}

// The ifcXML file with the first coordinate of its first `count` survey points (the points of the site's
// geometric set, the first points of the export) made NaN.
std::string WithNaNSurveyPoints(const std::string& file, int count) {
    std::smatch set;
    if (!std::regex_search(file, set,
                           std::regex("<IfcGeometricSet id=\"[^\"]*\">\\s*<Elements>(.*)</Elements>")))
        return file;
    std::string out = file;
    const std::string elements = set[1].str();
    const std::regex point("<IfcCartesianPoint xsi:nil=\"true\" ref=\"([^\"]*)\"/>");
    int made = 0;
    for (std::sregex_iterator it(elements.begin(), elements.end(), point), end; it != end && made < count;
         ++it) {
        const std::string opening =
            "<IfcCartesianPoint id=\"" + (*it)[1].str() + "\">\n  <Coordinates><IfcLengthMeasure>";
        const size_t at = out.find(opening);
        if (at == std::string::npos)
            return file;
        const size_t value = at + opening.size();
        out.replace(value, out.find('<', value) - value, "NaN");
        ++made;
    }
    return out;
}

} // namespace

// Each file imports (the values that are not finite are refused by the reader or repaired, with a line naming the
// instance) and the project it writes loads again.
TEST_F(HostileImportThroughAppTest, NumbersThatAreNotFiniteNeverReachTheProject) {
    ASSERT_TRUE(exported_);
    const std::string xml = Exported("house.ifcxml");
    const std::string step = Exported("house.ifc");
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(Path("house.ifcxml")));
    struct Case {
        const char* name;
        std::string text;
        const char* line; // the report's line about the instance
    };
    const Case cases[] = {
        // The reader refuses NaN and INF of an ifcXML file: the value is left out, with a line naming the
        // instance and the attribute.
        {"infinite-coordinates.ifcxml",
         ReplaceAll(xml, "<IfcLengthMeasure>-3000</IfcLengthMeasure>",
                    "<IfcLengthMeasure>-INF</IfcLengthMeasure>"),
         "expected a finite number \\(IfcLengthMeasure\\) for Coordinates, found \"-INF\"[^\n]*\\(i\\d+\\)"},
        {"nan-survey-points.ifcxml", WithNaNSurveyPoints(xml, 5),
         "expected a finite number \\(IfcLengthMeasure\\) for Coordinates, found \"NaN\"[^\n]*\\(i\\d+\\)"},
        {"infinite-depth.ifcxml", ReplaceAll(xml, "<Depth>3000</Depth>", "<Depth>INF</Depth>"),
         "expected a finite number \\(IfcPositiveLengthMeasure\\) for Depth, found \"INF\"[^\n]*\\(i\\d+\\)"},
        {"nan-elevation.ifcxml", ReplaceAll(xml, "<Elevation>0</Elevation>", "<Elevation>NaN</Elevation>"),
         "\\(i\\d+\\): expected a finite number \\(IfcLengthMeasure\\) for Elevation, found \"NaN\""},
        // Numbers of a STEP file that are finite one by one and overflow when they are composed.
        {"overflowing-placements.ifc", WithOverflowingPlacements(step),
         "Error:   #\\d+ \\(IfcWallStandardCase\\): (numbers of it are not finite|its place or shape lies [^\n]* from "
         "the origin [^\n]*; it is not imported)"},
        {"trim-parameters.ifc", WithHugeTrimParameters(step),
         "Error:   #\\d+ \\(IfcWallStandardCase\\): numbers of it are not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.text, std::string(c.name).ends_with(".ifc") ? step : xml);
        WriteText(folder_ / c.name, c.text);
        const std::string project = std::string(c.name) + ".json";
        EXPECT_EQ(Run("import '" + Path(c.name) + "' -o '" + Path(project) + "'", c.name), 0) << Output(c.name);
        EXPECT_TRUE(std::regex_search(Output(c.name), std::regex(c.line))) << Output(c.name);
        EXPECT_EQ(Output(c.name).find("Mesh contour has less than 3 points"), std::string::npos)
            << Output(c.name);
        EXPECT_EQ(Run("check '" + Path(project) + "'", project), 0) << Output(project);
    }
}

// A storey name longer than the host's story names is cut before the character that does not fit whole, so the
// project holds it as it is and loads again.
TEST_F(HostileImportThroughAppTest, AStoreyNameIsCutOnACharacter) {
    const std::string fixture = ReadText(fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "import" / "house.ifc");
    // "Untergeschoss – Tiefgarage Süd": its 31st byte is the first of the two of "ü".
    const std::string name = "Untergeschoss \\X2\\2013\\X0\\ Tiefgarage S\\X2\\00FC\\X0\\d";
    const std::string text = ReplaceAll(fixture, "'Ground Floor'", "'" + name + "'");
    ASSERT_NE(text, fixture);
    WriteText(folder_ / "long-name.ifc", text);
    ASSERT_EQ(Run("import '" + Path("long-name.ifc") + "' -o '" + Path("long-name.json") + "'", "long-name"), 0)
        << Output("long-name");
    EXPECT_EQ(Run("check '" + Path("long-name.json") + "'", "long-name-check"), 0) << Output("long-name-check");
    EXPECT_NE(ReadText(folder_ / "long-name.json").find("\"name\": \"Untergeschoss \xE2\x80\x93 Tiefgarage S\""),
              std::string::npos);
}

namespace {

const fs::path kWallWithSets = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "app" / "fixtures" / "wall-with-sets.ifc";

} // namespace

// The side file of imported property sets is named after the project ("p.json" keeps it in "p.xml"): the add-on
// writes it only when the import met sets or groups, and never replaces a file there that it did not write, such
// as the ifcXML file being imported. Then the project is not saved either (exit 1, one line naming both files);
// a side file the add-on wrote before is replaced.
TEST_F(HostileImportThroughAppTest, TheSideFileNeverReplacesAFileTheAddOnDidNotWrite) {
    // An ifcXML file with property sets: the wall with sets imported and exported again.
    ASSERT_EQ(Run("import '" + kWallWithSets.string() + "' -o '" + Path("sets.json") + "'"), 0);
    ASSERT_EQ(Run("export '" + Path("sets.json") + "' -o '" + Path("sets.ifcxml") + "'"), 0);
    const std::string withSets = Exported("sets.ifcxml");
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(Path("sets.ifcxml")));
    ASSERT_NE(withSets.find("IfcPropertySet"), std::string::npos);
    ASSERT_EQ(Exported("sets.xml").rfind("<?xml", 0), 0u) << "the side file beside sets.json";

    // The ifcXML file named like the side file of the project the import saves.
    WriteText(folder_ / "model.xml", withSets);
    EXPECT_EQ(Run("import '" + Path("model.xml") + "' -o '" + Path("model.json") + "'", "model"), 1);
    EXPECT_EQ(Exported("model.xml"), withSets) << "the file being imported is left as it was";
    EXPECT_FALSE(fs::exists(folder_ / "model.json"));
    const std::regex refused("ifc2x2: [^\n]*model\\.json: not saved: [^\n]*model\\.xml: not replaced: it is no side "
                             "file of imported property sets");
    EXPECT_TRUE(std::regex_search(Output("model"), refused)) << Output("model");

    // The user's own file where the side file would go.
    WriteText(folder_ / "notes.xml", "my notes\n");
    EXPECT_EQ(Run("import '" + kWallWithSets.string() + "' -o '" + Path("notes.json") + "'", "notes"), 1);
    EXPECT_EQ(Exported("notes.xml"), "my notes\n");
    EXPECT_FALSE(fs::exists(folder_ / "notes.json"));

    // A file without property sets or groups writes no side file, and leaves one that is there alone.
    const fs::path plain = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "import" / "house.ifc";
    EXPECT_EQ(Run("import '" + plain.string() + "' -o '" + Path("plain.json") + "'"), 0);
    EXPECT_TRUE(fs::exists(folder_ / "plain.json"));
    EXPECT_FALSE(fs::exists(folder_ / "plain.xml"));
    WriteText(folder_ / "kept.xml", "kept\n");
    EXPECT_EQ(Run("import '" + plain.string() + "' -o '" + Path("kept.json") + "'"), 0);
    EXPECT_EQ(Exported("kept.xml"), "kept\n");

    // A side file the add-on wrote is replaced by the next import saved there.
    EXPECT_EQ(Run("import '" + kWallWithSets.string() + "' -o '" + Path("sets.json") + "'"), 0);
    EXPECT_NE(Exported("sets.xml").find("<IfcPropertySet Name=\"Pset_WallCommon\""), std::string::npos);
}

// Links planted under every name the import writes through or beside (the side file's and the data manager's
// temporary names, the trace): the run writes its files anew and never into what a link points at.
TEST_F(HostileImportThroughAppTest, NoFileIsWrittenThroughAPlantedLink) {
    // A first run in a home of its own makes the folders and names the files of a run.
    const fs::path first = folder_ / "links-first-home";
    ASSERT_EQ(test_support::RunApp(first, "import '" + kWallWithSets.string() + "' -o '" + Path("links-first.json") +
                                              "'", ""),
              0);
    const fs::path home = folder_ / "links-home";
    const fs::path victim = folder_ / "victim.txt";
    WriteText(victim, "victim\n");
    size_t planted = 0;
    auto plant = [&](const fs::path& at) {
        std::error_code ec;
        fs::create_symlink(victim, at, ec);
        planted += ec ? 0 : 1;
    };
    std::vector<fs::path> written;
    for (const auto& entry : fs::recursive_directory_iterator(first))
        if (entry.is_regular_file())
            written.push_back(fs::relative(entry.path(), first));
    for (const fs::path& relative : written) {
        fs::create_directories(home / relative.parent_path());
        for (const char* suffix : {".tmp", ".new"})
            plant(home / (relative.string() + suffix));
        // The data manager's models are numbered; the run's own numbers are not known beforehand.
        if (relative.filename() == "catalog.edmk")
            for (int model = 1; model <= 64; ++model)
                plant(home / relative.parent_path() / ("m" + std::to_string(model) + ".edmm.tmp"));
        if (relative.filename() == "process_trace.txt")
            plant(home / relative);
    }
    plant(folder_ / "links.xml.tmp");
    ASSERT_GT(planted, 70u);
    EXPECT_EQ(test_support::RunApp(home, "import '" + kWallWithSets.string() + "' -o '" + Path("links.json") + "'", ""),
              0);
    EXPECT_EQ(ReadText(victim), "victim\n");
    EXPECT_NE(Exported("links.xml").find("<Ifc_Pset_And_Groups>"), std::string::npos);
}

// A file without a project, or with two, is a failure: exit 1, one line naming the file and the projects, and the
// project imported into stays as it was, byte for byte, even when it is also the output.
TEST_F(HostileImportThroughAppTest, AFileWithoutOneProjectFailsAndWritesNothing) {
    ASSERT_TRUE(exported_);
    const std::string step = Exported("house.ifc");
    std::smatch project;
    ASSERT_TRUE(std::regex_search(step, project, std::regex("\n(#\\d+)=IFCPROJECT\\(([^\n]*)\n")));
    const std::string withoutProject = std::regex_replace(step, std::regex("\n#\\d+=IFCPROJECT\\([^\n]*\n"), "\n");
    const std::string twoProjects = ReplaceAll(step, "ENDSEC;\nEND-ISO-10303-21;",
                                               "#999999=IFCPROJECT('1YvctVUKr0kugbFTf53O9L'" +
                                                   project[2].str().substr(project[2].str().find(',')) +
                                                   "\nENDSEC;\nEND-ISO-10303-21;");
    struct Case {
        const char* name;
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"no-project.ifc", withoutProject, "Project is not found in the file! Nothing was imported\\."},
        {"two-projects.ifc", twoProjects,
         "More than one project found in the file! \\(" + project[1].str() + ", #999999\\) Nothing was imported\\."},
    };
    const std::string house = ReadText(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(folder_ / c.name, c.text);
        const std::string into = std::string(c.name) + "-into.json";
        WriteText(folder_ / into, house);
        EXPECT_EQ(Run("import '" + Path(c.name) + "' -o '" + Path(std::string(c.name) + ".json") + "'", c.name), 1);
        EXPECT_FALSE(fs::exists(folder_ / (std::string(c.name) + ".json")));
        EXPECT_TRUE(std::regex_search(Output(c.name), std::regex("ifc2x2: import of [^\n]*" + std::string(c.name) +
                                                                 " failed: [^\n]*" + c.line + "\n")))
            << Output(c.name);
        EXPECT_EQ(Run("import '" + Path(c.name) + "' '" + Path(into) + "' -o '" + Path(into) + "'"), 1);
        EXPECT_EQ(ReadText(folder_ / into), house);
    }
}

// GlobalIds that are malformed or held by an earlier instance are replaced on the way in, each with a warning line
// naming the instance, so that the imported project exported again passes the checker.
TEST_F(HostileImportThroughAppTest, DuplicateAndMalformedGlobalIdsAreGivenNewOnes) {
    ASSERT_TRUE(exported_);
    std::string step = Exported("house.ifc");
    std::vector<std::string> walls;
    const std::regex wall("(#\\d+)=IFCWALLSTANDARDCASE\\('([^']*)'");
    for (std::sregex_iterator it(step.begin(), step.end(), wall), end; it != end; ++it)
        walls.push_back((*it)[2].str());
    ASSERT_GE(walls.size(), 3u);
    // The second wall takes the first one's GlobalId, the third one a text that is no GlobalId.
    step = ReplaceAll(step, "'" + walls[1] + "'", "'" + walls[0] + "'");
    step = ReplaceAll(step, "'" + walls[2] + "'", "'not a GlobalId'");
    WriteText(folder_ / "same-ids.ifc", step);
    ASSERT_EQ(Run("import '" + Path("same-ids.ifc") + "' -o '" + Path("same-ids.json") + "'", "same-ids"), 0)
        << Output("same-ids");
    const std::string report = Output("same-ids");
    // A GlobalId may hold '$', which a regular expression reads as the end of a line.
    std::string firstId;
    for (char c : walls[0])
        firstId += c == '$' ? std::string("\\$") : std::string(1, c);
    EXPECT_TRUE(std::regex_search(report, std::regex("Warning: #\\d+ \\(IfcWallStandardCase\\): its GlobalId '" +
                                                     firstId + "' is also the GlobalId of #\\d+; it is imported "
                                                     "with the new GlobalId [0-3][0-9A-Za-z_$]{21}\n")))
        << report;
    EXPECT_TRUE(std::regex_search(report, std::regex("Warning: #\\d+ \\(IfcWallStandardCase\\): its GlobalId 'not a "
                                                     "GlobalId' is no GlobalId")))
        << report;
    ASSERT_EQ(Run("export '" + Path("same-ids.json") + "' -o '" + Path("same-ids-again.ifc") + "'"), 0);
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "same-ids-again.ifc"), "");

    // The new GlobalIds come from the file: a second import gives the same ones, so the file imported again
    // into its own project finds the walls it made and adds none.
    auto newIds = [](const std::string& text) {
        std::vector<std::string> ids;
        const std::regex given("it is imported with the new GlobalId ([0-9A-Za-z_$]{22})\n");
        for (std::sregex_iterator it(text.begin(), text.end(), given), end; it != end; ++it)
            ids.push_back((*it)[1].str());
        return ids;
    };
    ASSERT_EQ(newIds(report).size(), 2u) << report;
    ASSERT_EQ(Run("import '" + Path("same-ids.ifc") + "' -o '" + Path("same-ids-2.json") + "'", "same-ids-2"),
              0);
    EXPECT_EQ(newIds(Output("same-ids-2")), newIds(report)) << Output("same-ids-2");
    ASSERT_EQ(Run("import '" + Path("same-ids.ifc") + "' '" + Path("same-ids.json") + "' -o '" +
                      Path("same-ids-twice.json") + "'",
                  "same-ids-twice"),
              0)
        << Output("same-ids-twice");
    auto wallsIn = [](const std::string& project) {
        const std::regex wall("\"type\": \"wall\"");
        return std::distance(std::sregex_iterator(project.begin(), project.end(), wall),
                             std::sregex_iterator());
    };
    const std::string once = Exported("same-ids.json");
    EXPECT_GT(wallsIn(once), 2);
    EXPECT_EQ(wallsIn(Exported("same-ids-twice.json")), wallsIn(once));
}

// Groups nested 20,000 deep, each the only member of the one before it: the import puts each group's node
// under the one that groups it, and the export walks that nesting without a stack of its own for each level.
TEST_F(HostileImportThroughAppTest, GroupsNestedDeepImportAndExportAgain) {
    const fs::path generator = fs::path(IFC2X2_SOURCE_DIR) / "bench" / "bounded" / "bounded_files.py";
    ASSERT_EQ(
        RunCommand("python3 '" + generator.string() + "' group-depth 20000 '" + Path("groups.ifc") + "'"), 0);
    ASSERT_EQ(Run("import '" + Path("groups.ifc") + "' -o '" + Path("groups.json") + "'", "groups"), 0)
        << Output("groups");
    EXPECT_NE(Output("groups").find("Processed: 1, failed: 0, not converted to QV element: 0"),
              std::string::npos)
        << Output("groups");
    ASSERT_EQ(
        Run("export '" + Path("groups.json") + "' -o '" + Path("groups-again.ifc") + "'", "groups-again"), 0)
        << Output("groups-again");
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "groups-again.ifc"), "");
}

// The project an import writes is never the file it reads: not under the same name, nor through a hard link, a
// link to the file or a linked folder, nor as the project to import into. Each is refused (exit 1, one line saying
// so) before anything is read, and the IFC file stays as it was.
TEST_F(HostileImportThroughAppTest, TheProjectWrittenIsNeverTheFileRead) {
    ASSERT_TRUE(exported_);
    const std::string step = Exported("house.ifc");
    const std::string xml = Exported("house.ifcxml");
    WriteText(folder_ / "own.ifc", step);
    WriteText(folder_ / "own.ifcxml", xml);
    fs::create_hard_link(folder_ / "own.ifc", folder_ / "hard-link.json");
    fs::create_symlink(folder_ / "own.ifc", folder_ / "soft-link.json");
    fs::create_directories(folder_ / "real-folder");
    WriteText(folder_ / "real-folder" / "inside.ifc", step);
    fs::create_directory_symlink(folder_ / "real-folder", folder_ / "linked-folder");
    const std::string house = (fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json").string();
    struct Case {
        const char* name;
        const char* input;
        std::string arguments; // after the input
        const char* line;
    };
    const Case cases[] = {
        {"same-name", "own.ifc", "-o '" + Path("own.ifc") + "'", "it is the IFC file being imported"},
        {"same-name-xml", "own.ifcxml", "-o '" + Path("own.ifcxml") + "'", "it is the IFC file being imported"},
        {"into-and-output", "own.ifc", "'" + house + "' -o '" + Path("own.ifc") + "'",
         "it is the IFC file being imported"},
        {"hard-link", "own.ifc", "-o '" + Path("hard-link.json") + "'", "it is the IFC file being imported"},
        {"link", "own.ifc", "-o '" + Path("soft-link.json") + "'", "it is the IFC file being imported"},
        {"linked-folder", "real-folder/inside.ifc", "-o '" + Path("linked-folder/inside.ifc") + "'",
         "it is the IFC file being imported"},
        {"dot-dot", "own.ifc", "-o '" + Path("real-folder/../own.ifc") + "'", "it is the IFC file being imported"},
        {"into-through-a-link", "own.ifc", "'" + Path("soft-link.json") + "' -o '" + Path("into-link.json") + "'",
         "into itself"},
        {"into-itself", "own.ifc", "'" + Path("own.ifc") + "' -o '" + Path("into-itself.json") + "'",
         "into itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadText(folder_ / c.input);
        EXPECT_EQ(Run("import '" + Path(c.input) + "' " + c.arguments, c.name), 1) << Output(c.name);
        EXPECT_NE(Output(c.name).find(c.line), std::string::npos) << Output(c.name);
        EXPECT_EQ(ReadText(folder_ / c.input), before);
        EXPECT_TRUE(fs::is_symlink(folder_ / "soft-link.json"));
    }
    EXPECT_FALSE(fs::exists(folder_ / "into-itself.json"));
    EXPECT_FALSE(fs::exists(folder_ / "into-link.json"));
}

namespace {

// Rewrites the project's stored model tree (its module data) with the first text `from` made `to` (as long), as a
// project stored by an earlier version may hold it.
bool RewriteStoredTree(const fs::path& project, const std::string& from, const std::string& to) {
    const fs::path script = project.parent_path() / "rewrite-tree.py";
    WriteText(script, "import base64, json, sys\n"
                      "p, a, b = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()\n"
                      "d = json.load(open(p))\n"
                      "n = 0\n"
                      "for m in d['moduleData']:\n"
                      "    raw = base64.b64decode(m['data'])\n"
                      "    n += raw.count(a)\n"
                      "    m['data'] = base64.b64encode(raw.replace(a, b, 1)).decode()\n"
                      "json.dump(d, open(p, 'w'), indent=1)\n"
                      "sys.exit(0 if n else 1)\n");
    return RunCommand("python3 '" + script.string() + "' '" + project.string() + "' '" + from + "' '" + to + "'") == 0;
}

} // namespace

// A door's size that is no finite number (NaN in an ifcXML file, 1e308 hectometres in a STEP file, a NaN kept in a
// project stored before) never reaches the stored model tree and never stops an export: the reader or the import
// names the instance and the attribute, the export names the door and writes the rest, and the written file
// passes the checker.
TEST_F(HostileImportThroughAppTest, ADoorSizeThatIsNotFiniteIsRefusedAndNamed) {
    ASSERT_TRUE(exported_);
    const std::string xml = Exported("house.ifcxml");
    const std::string step = Exported("house.ifc");
    const std::string house = (fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json").string();
    std::string nan = xml;
    nan.replace(nan.find("<OverallHeight>2100</OverallHeight>"), 35, "<OverallHeight>NaN</OverallHeight>");
    // Hectometres: the house stays within a project's reach (in kilometres its walls' outlines lie beyond it).
    std::string hectometres = ReplaceAll(step, "IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)",
                                        "IFCSIUNIT(*,.LENGTHUNIT.,.HECTO.,.METRE.)");
    const std::regex door("(IFCDOOR\\([^;]*,)2100\\.,(\\d+\\.\\);)");
    hectometres = std::regex_replace(hectometres, door, "$011.E308,$2", std::regex_constants::format_first_only);
    ASSERT_NE(hectometres.find("1.E308"), std::string::npos);
    struct Case {
        const char* name;
        std::string text;
        const char* importLine;
    };
    const Case cases[] = {
        {"nan-door.ifcxml", nan,
         "\\(i\\d+\\): expected a finite number \\(IfcPositiveLengthMeasure\\) for OverallHeight, found \"NaN\""},
        {"hectometre-door.ifc", hectometres,
         "Error:   #\\d+ \\(IfcDoor '[^']+'\\): its OverallHeight is not a finite number \\([^)]*\\); it is left "
         "unset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(folder_ / c.name, c.text);
        const std::string project = std::string(c.name) + ".json";
        ASSERT_EQ(Run("import '" + Path(c.name) + "' '" + house + "' -o '" + Path(project) + "'", c.name), 0)
            << Output(c.name);
        EXPECT_TRUE(std::regex_search(Output(c.name), std::regex(c.importLine))) << Output(c.name);
        const std::string again = std::string(c.name) + "-again";
        EXPECT_EQ(Run("export '" + Path(project) + "' -o '" + Path(again + ".ifc") + "'", again), 0) << Output(again);
        EXPECT_TRUE(test_support::PassesIfcChecker(folder_ / (again + ".ifc")));
        EXPECT_EQ(Run("export '" + Path(project) + "' -o '" + Path(again + ".ifcxml") + "'"), 0);
        EXPECT_EQ(Exported(again + ".ifcxml").find(">NaN<"), std::string::npos);
        EXPECT_TRUE(test_support::PassesIfcXmlValidator(folder_ / (again + ".ifcxml")));
    }

    // A project whose stored tree holds a NaN size (made before the import refused one): the export names the
    // door by its GlobalId (not by its number in the model, which the written file does not give it) and writes
    // everything else.
    ASSERT_EQ(Run("import '" + Path("house.ifcxml") + "' '" + house + "' -o '" + Path("stored-nan.json") + "'"), 0);
    ASSERT_TRUE(RewriteStoredTree(folder_ / "stored-nan.json", "2.100000000000000", "nan              "));
    ASSERT_EQ(Run("export '" + Path("stored-nan.json") + "' -o '" + Path("stored-nan.ifc") + "'", "stored-nan"), 0)
        << Output("stored-nan");
    EXPECT_TRUE(std::regex_search(Output("stored-nan"),
                                  std::regex("\nError:   IfcDoor '[^']+': its OverallHeight is not a finite "
                                             "number \\([^)]*\\); it is not written\n")))
        << Output("stored-nan");
    EXPECT_TRUE(test_support::PassesIfcChecker(folder_ / "stored-nan.ifc"));
    EXPECT_GE(test_support::CountOf(Exported("stored-nan.ifc"), "IFCDOOR\\("), 2u);
}

namespace {

// The STEP file with a property set (a real "Gauge" of `gauge`, a real "Kept" of 2.5) and an element quantity (a
// length "Span" of `span`, a length "Kept" of 2.5) given to its first standard-case wall. The file is searched by
// hand: std::regex over a whole file takes minutes under the sanitizers.
std::string WithWallValues(const std::string& file, const std::string& gauge, const std::string& span) {
    const size_t wall = file.find("=IFCWALLSTANDARDCASE(");
    const size_t owner = file.find("=IFCOWNERHISTORY(");
    if (wall == std::string::npos || owner == std::string::npos)
        return file;
    const std::string wallId = file.substr(file.rfind('#', wall), wall - file.rfind('#', wall));
    const std::string ownerId = file.substr(file.rfind('#', owner), owner - file.rfind('#', owner));
    const std::string added =
        "#990001=IFCPROPERTYSINGLEVALUE('Gauge',$,IFCREAL(" + gauge + "),$);\n"
        "#990002=IFCPROPERTYSINGLEVALUE('Kept',$,IFCREAL(2.5),$);\n"
        "#990003=IFCPROPERTYSET('0Hostile0Set000000000A'," + ownerId + ",'Pset_Hostile',$,(#990001,#990002));\n"
        "#990004=IFCRELDEFINESBYPROPERTIES('0Hostile0Rel000000000A'," + ownerId + ",$,$,(" + wallId + "),#990003);\n"
        "#990011=IFCQUANTITYLENGTH('Span',$,$," + span + ");\n"
        "#990012=IFCQUANTITYLENGTH('Kept',$,$,2.5);\n"
        "#990013=IFCELEMENTQUANTITY('0Hostile0Qty000000000A'," + ownerId + ",'Qto_Hostile',$,$,(#990011,#990012));\n"
        "#990014=IFCRELDEFINESBYPROPERTIES('0Hostile0Rel000000000B'," + ownerId + ",$,$,(" + wallId + "),#990013);\n";
    return ReplaceAll(file, "ENDSEC;\nEND-ISO-10303-21;", added + "ENDSEC;\nEND-ISO-10303-21;");
}

} // namespace

// A property value or a quantity that is no finite number (beyond the range of a double in a STEP file, NaN in an
// ifcXML file) is refused by the reader with a line naming the instance and the attribute, and never reaches the
// stored model tree; a value kept as NaN in a project stored before is named with its element by the export, which
// writes the element's other properties. Every file written passes the checker.
TEST_F(HostileImportThroughAppTest, APropertyValueThatIsNotFiniteIsRefusedAndNamed) {
    ASSERT_TRUE(exported_);
    const std::string step = Exported("house.ifc");
    const std::string finite = WithWallValues(step, "4096.5", "2.");
    ASSERT_NE(finite, step);
    WriteText(folder_ / "wall-values.ifc", finite);
    ASSERT_EQ(Run("import '" + Path("wall-values.ifc") + "' -o '" + Path("wall-values.json") + "'"), 0);
    ASSERT_EQ(Run("export '" + Path("wall-values.json") + "' -o '" + Path("wall-values.ifcxml") + "'"), 0);
    const std::string xml = Exported("wall-values.ifcxml");
    ASSERT_NE(xml.find("<IfcReal>4096.5</IfcReal>"), std::string::npos);

    struct Case {
        const char* name;
        std::string text;
        const char* line; // the reader's line about the instance
    };
    const Case cases[] = {
        {"huge-property.ifc", WithWallValues(step, "1.E400", "2."),
         "\\(#990001\\): number out of range: real beyond double \\(IfcPropertySingleValue\\.NominalValue\\)"},
        {"huge-quantity.ifc", WithWallValues(step, "4096.5", "1.E400"),
         "\\(#990011\\): number out of range: real beyond double \\(IfcQuantityLength\\.LengthValue\\)"},
        {"nan-property.ifcxml", ReplaceAll(xml, "<IfcReal>4096.5</IfcReal>", "<IfcReal>NaN</IfcReal>"),
         "\\(i\\d+\\): expected a finite number \\(REAL\\) for NominalValue, found \"NaN\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(folder_ / c.name, c.text);
        const std::string project = std::string(c.name) + ".json";
        ASSERT_EQ(Run("import '" + Path(c.name) + "' -o '" + Path(project) + "'", c.name), 0) << Output(c.name);
        EXPECT_TRUE(std::regex_search(Output(c.name), std::regex(c.line))) << Output(c.name);
        const std::string again = std::string(c.name) + "-again.ifc";
        ASSERT_EQ(Run("export '" + Path(project) + "' -o '" + Path(again) + "'"), 0);
        EXPECT_TRUE(test_support::PassesIfcChecker(folder_ / again));
        const std::string written = Exported(again);
        EXPECT_NE(written.find("IFCPROPERTYSINGLEVALUE('Kept',$,IFCREAL(2.5),$)"), std::string::npos);
        const bool gaugeLeftOut = std::string(c.name) != "huge-quantity.ifc";
        EXPECT_EQ(written.find("IFCPROPERTYSINGLEVALUE('Gauge'") == std::string::npos, gaugeLeftOut);
    }

    // A project whose stored tree holds the value as NaN: the export names the wall and the property, and writes
    // the rest of the set.
    fs::copy_file(folder_ / "wall-values.json", folder_ / "stored-nan-property.json",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(RewriteStoredTree(folder_ / "stored-nan-property.json", "4096.500000000000000",
                                  "nan                 "));
    const size_t wall = step.find("=IFCWALLSTANDARDCASE('") + 22;
    const std::string wallGlobalId = step.substr(wall, 22);
    for (const char* target : {"stored-nan-property.ifc", "stored-nan-property.ifcxml"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(Run("export '" + Path("stored-nan-property.json") + "' -o '" + Path(target) + "'", target), 0)
            << Output(target);
        EXPECT_NE(Output(target).find("\nError:   IfcWallStandardCase '" + wallGlobalId +
                                      "': the property Gauge of the property set Pset_Hostile is not a finite number; "
                                      "it is not written\n"),
                  std::string::npos)
            << Output(target);
        const std::string written = Exported(target);
        EXPECT_EQ(written.find("Gauge"), std::string::npos);
        EXPECT_NE(written.find("Pset_Hostile"), std::string::npos);
        EXPECT_TRUE(std::string(target).ends_with(".ifc") ? test_support::PassesIfcChecker(folder_ / target)
                                                          : test_support::PassesIfcXmlValidator(folder_ / target));
    }
}

// The reading report tells the user's file as it is: the schema its header names (not the name of the copy read in
// its place), a FILE_SCHEMA behind a long description or a comment naming another schema, texts of the file with
// their control characters shown (never a line of their own), the user's file named when its copy cannot be read,
// a file cut inside a string as truncated, and the namespace of an element skipped for it.
TEST_F(HostileImportThroughAppTest, TheReadingReportTellsTheFileAsItIs) {
    ASSERT_TRUE(exported_);
    const std::string step = Exported("house.ifc");
    const std::string xml = Exported("house.ifcxml");
    const std::string finalSchema = "FILE_SCHEMA(('IFC2X2_FINAL'));";
    const std::string plain = ReplaceAll(step, finalSchema, "FILE_SCHEMA(('IFC2X2'));");
    // std::regex over a whole file takes minutes under the sanitizers: the header line is found by hand.
    std::string longDescription = plain;
    const size_t description = longDescription.find("FILE_DESCRIPTION(");
    longDescription.replace(description, longDescription.find('\n', description) - description,
                            "FILE_DESCRIPTION(('" + std::string(3000, 'd') + "'),'2;1');");
    std::string otherNamespace = xml;
    otherNamespace.insert(otherNamespace.find("<IfcDoor id=") + 8,
                          " xmlns=\"http://www.iai-tech.org/ifcXML/IFC2x3/FINAL\"");
    const size_t cut = step.find("IFCAPPLICATION(#1,'12.0','") + 26;
    struct Case {
        const char* name;
        std::string text;
        int exit;
        const char* line;   // in the report
        const char* absent; // not in the report
    };
    const Case cases[] = {
        {"long-description.ifc", longDescription, 0, "Schema identifier:   IFC2X2(?!_)", "IFC2X2_FINAL"},
        {"schema-behind-a-comment.ifc",
         ReplaceAll(step, finalSchema, "/* FILE_SCHEMA(('IFC4')); */\nFILE_SCHEMA(('IFC2X2'));"), 0,
         "Schema identifier:   IFC2X2(?!_)", "schema mismatch"},
        {"line-feeds-in-the-header.ifc",
         ReplaceAll(plain, "FILE_NAME('IfcDatabase'", "FILE_NAME('Ifc\\X\\0AError:   forged\\X\\0D'"), 0,
         "Name: +Ifc\\\\x0AError:   forged\\\\x0D\n", "\nError:   forged"},
        {"copy-unreadable.ifc", ReplaceAll(plain, "=IFCPERSONANDORGANIZATION(", "=IFCPERSONANDORGANIZATION((("), 1,
         "Error:   The IFC file cannot be read: [^\n]*/copy-unreadable\\.ifc: line \\d+", "TEMPKelmir"},
        {"cut-in-a-string.ifc", step.substr(0, cut), 1,
         "Error:   The IFC file cannot be read: [^\n]*/cut-in-a-string\\.ifc: [^\n]*truncated file", "unterminated"},
        {"door-of-another-namespace.ifcxml", otherNamespace, 0,
         "found <IfcDoor> in the namespace \"http://www\\.iai-tech\\.org/ifcXML/IFC2x3/FINAL\": element skipped",
         "\\$^"},
    };
    const fs::path dataFolder = folder_ / "home" / "AddOnData" / "Halvorsten";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(folder_ / c.name, c.text);
        const std::string project = std::string(c.name) + ".json";
        EXPECT_EQ(Run("import '" + Path(c.name) + "' -o '" + Path(project) + "'", c.name), c.exit) << Output(c.name);
        EXPECT_TRUE(std::regex_search(Output(c.name), std::regex(c.line))) << Output(c.name);
        EXPECT_FALSE(std::regex_search(Output(c.name), std::regex(c.absent))) << Output(c.name);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dataFolder))
            EXPECT_EQ(e.path().filename().string().rfind("TEMPKelmir", 0), std::string::npos) << e.path();
    }
}

namespace {

// The copies of files naming IFC2X2 that the add-on data folder holds.
std::vector<std::string> SchemaCopiesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("TEMPKelmir", 0) == 0)
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A process id that no process has any more: a child that has ended and been waited for.
long GonePid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

} // namespace

// The copy of a file naming IFC2X2 (the whole file) never stays in the add-on data folder: a run ended by a signal
// whose default ends the process (a stop, a quit, a pipe gone) removes it on the way out, and the copies of a run killed outright are removed by the
// next run that reads or writes a file (an export here), while a copy of a live process and names the add-on does
// not make stay.
TEST_F(HostileImportThroughAppTest, NoCopyOfTheUsersFileStaysAfterAStop) {
    ASSERT_TRUE(exported_);
    const fs::path data = folder_ / "home" / "AddOnData" / "Halvorsten";
    fs::create_directories(data);
    const std::string gone = "TEMPKelmir-" + std::to_string(GonePid()) + "-a1B2c3.IFC";
    const std::vector<std::string> kept = {"TEMPKelmir-" + std::to_string(::getpid()) + "-a1B2c3.IFC",
                                           "TEMPKelmir.IFC", "TEMPKelmir-x1-a1B2c3.IFC", "TEMPKelmir-1-a1B2c3.ifc"};
    for (const std::string& name : kept)
        WriteText(data / name, "kept");
    WriteText(data / gone, "left by a killed run");
    const fs::path house = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";
    ASSERT_EQ(Run("export '" + house.string() + "' -o '" + Path("leftovers.ifc") + "'", "leftovers"), 0)
        << Output("leftovers");
    const std::string plain = ReplaceAll(Exported("house.ifc"), "FILE_SCHEMA(('IFC2X2_FINAL'));",
                                         "FILE_SCHEMA(('IFC2X2'));");
    WriteText(folder_ / "plain.ifc", plain);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SchemaCopiesIn(data), expected);
    for (const std::string& name : kept)
        fs::remove(data / name);

    // Each run is held where the data manager is about to read the copy (the read gate, a FIFO the run reads to
    // its end first): the copy is made, and the run cannot end before the signal comes.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(::strsignal(signal));
        const std::string home = (folder_ / "home").string(), input = Path("plain.ifc"), output = Path("held.json");
        const fs::path gate = folder_ / ("read-gate-" + std::to_string(signal));
        fs::remove(gate);
        ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0) << std::strerror(errno);
        const pid_t child = ::fork();
        if (child == 0) {
            const struct rlimit noCore {0, 0}; // SIGQUIT's default end writes no core file here
            ::setrlimit(RLIMIT_CORE, &noCore);
            // The run meets the signal as a user's process does, whatever the test's own process ignores (a test
            // run started in the background ignores SIGINT and SIGQUIT, and an ignored signal stays so past exec).
            ::signal(signal, SIG_DFL);
            ::setenv("EDMKIT_READ_GATE", gate.c_str(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(IFC2X2_APP, IFC2X2_APP, "--home", home.c_str(), "import", input.c_str(), "-o", output.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The child's own copy: its name holds the child's process id.
        const std::string childCopy = "TEMPKelmir-" + std::to_string(child) + "-";
        auto childCopies = [&] {
            size_t n = 0;
            for (const std::string& name : SchemaCopiesIn(data))
                n += name.rfind(childCopy, 0) == 0;
            return n;
        };
        // A writer's open that does not wait succeeds once the child has the gate open: it is held there until
        // the gate is closed. The pause between tries only spares the processor; the child's end (it failed
        // before the read) ends the wait.
        int held = -1;
        for (int tries = 0; tries < 600000 && held < 0; ++tries) {
            held = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (held >= 0 || errno != ENXIO)
                break;
            siginfo_t ended{};
            if (::waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child)
                break;
            ::usleep(200);
        }
        EXPECT_GE(held, 0) << "the run never reached the read of its copy";
        EXPECT_EQ(childCopies(), 1u);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (held >= 0)
            ::close(held);
        fs::remove(gate);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(childCopies(), 0u);
        EXPECT_FALSE(fs::exists(output));
    }
}

// Nothing a run makes beside the user's files stays: the export's staging folder goes when the export is stopped
// by a signal, and the project files in the making and staging folders of killed runs go at the next run that
// writes there, whatever it writes (an import's project beside a killed export's folder, another name than the
// killed run's); those of a live process, and names of another form, stay.
TEST_F(HostileImportThroughAppTest, NoTemporaryStaysBesideTheUsersFiles) {
    ASSERT_TRUE(exported_);
    const fs::path beside = folder_ / "beside";
    fs::create_directories(beside);
    const std::string gone = std::to_string(GonePid()), live = std::to_string(::getpid());
    const std::vector<std::string> leftovers = {".out.json." + gone + "-a1B2c3", ".ifc2x2-export-" + gone + "-a1B2c3",
                                                ".other.json." + gone + "-a1B2c3", ".out.ifc." + gone + "-z9Y8x7"};
    const std::vector<std::string> kept = {".out.json." + live + "-a1B2c3", ".out.json.a1B2c3",
                                           ".ifc2x2-export-" + live + "-a1B2c3", ".ifc2x2-export-" + gone + "-a1B2c",
                                           ".other.json." + gone + "-a1B2c"};
    for (const std::string& name : leftovers)
        name.rfind(".ifc2x2-export-", 0) == 0 ? (void)(fs::create_directory(beside / name),
                                                       WriteText(beside / name / "out.ifc", "part"))
                                              : WriteText(beside / name, "part");
    for (const std::string& name : kept)
        WriteText(beside / name, "kept");
    auto names = [&] {
        std::vector<std::string> all;
        for (const fs::directory_entry& e : fs::directory_iterator(beside))
            all.push_back(e.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    };
    auto expected = [&](std::vector<std::string> made) {
        made.insert(made.end(), kept.begin(), kept.end());
        std::sort(made.begin(), made.end());
        return made;
    };
    ASSERT_EQ(Run("import '" + Path("house.ifc") + "' -o '" + (beside / "out.json").string() + "'"), 0);
    EXPECT_EQ(names(), expected({"out.json"}));
    ASSERT_EQ(Run("export '" + (beside / "out.json").string() + "' -o '" + (beside / "out.ifc").string() + "'"), 0);
    EXPECT_EQ(names(), expected({"out.ifc", "out.json"}));

    // Stopped while it exports: the signal reaches the add-on's handler first, then the program's.
    const std::string home = (folder_ / "home").string(), project = (beside / "out.json").string(),
                      output = (beside / "stopped.ifc").string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(IFC2X2_APP, IFC2X2_APP, "--home", home.c_str(), "export", project.c_str(), "-o", output.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string staging = ".ifc2x2-export-" + std::to_string(child) + "-";
    auto stagingFolders = [&] {
        size_t n = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(beside))
            n += e.path().filename().string().rfind(staging, 0) == 0;
        return n;
    };
    bool seen = false;
    for (int i = 0; i < 60000 && !seen; ++i) {
        seen = stagingFolders() > 0;
        if (!seen)
            ::usleep(1000);
    }
    EXPECT_TRUE(seen);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(stagingFolders(), 0u);
    EXPECT_FALSE(fs::exists(output));

    // A run that ignores SIGHUP (started under nohup) goes on when it comes, with its staging folder: the export
    // ends with its file, and no folder stays.
    const std::string goneOn = (beside / "went-on.ifc").string();
    const pid_t ignoring = ::fork();
    if (ignoring == 0) {
        ::signal(SIGHUP, SIG_IGN);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(IFC2X2_APP, IFC2X2_APP, "--home", home.c_str(), "export", project.c_str(), "-o", goneOn.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string ignoringStaging = ".ifc2x2-export-" + std::to_string(ignoring) + "-";
    seen = false;
    for (int i = 0; i < 60000 && !seen; ++i) {
        for (const fs::directory_entry& e : fs::directory_iterator(beside))
            seen = seen || e.path().filename().string().rfind(ignoringStaging, 0) == 0;
        if (!seen)
            ::usleep(1000);
    }
    EXPECT_TRUE(seen);
    ::kill(ignoring, SIGHUP);
    ASSERT_EQ(::waitpid(ignoring, &status, 0), ignoring);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(test_support::PassesIfcChecker(goneOn));
    for (const fs::directory_entry& e : fs::directory_iterator(beside))
        EXPECT_EQ(e.path().filename().string().rfind(".ifc2x2-export-" + std::to_string(ignoring), 0),
                  std::string::npos);
}

// A write that fails for want of room (here the file-size limit of the process, EFBIG, as a full disk gives
// ENOSPC) fails the run with a line that says so, not as a file that cannot be read, and leaves the project written
// before and the add-on data folder as they were.
TEST_F(HostileImportThroughAppTest, AWriteThatFailsForWantOfRoomFailsTheRunAndSaysSo) {
    ASSERT_TRUE(exported_);
    std::string large = ReplaceAll(Exported("house.ifc"), "FILE_SCHEMA(('IFC2X2_FINAL'));", "FILE_SCHEMA(('IFC2X2'));");
    large.insert(large.find("\nDATA;\n") + 7, "/*" + std::string(size_t(2) << 20, 'c') + "*/\n");
    WriteText(folder_ / "larger-than-the-limit.ifc", large);
    WriteText(folder_ / "limited.json", "the project written before");
    // SIGXFSZ ignored: a write beyond the limit fails with EFBIG instead of ending the process.
    const int rc = RunCommand("(trap '' XFSZ; ulimit -f 1024; " + App() + " import '" +
                              Path("larger-than-the-limit.ifc") + "' -o '" + Path("limited.json") + "' > '" +
                              Path("limited.stdout") + "' 2>&1)");
    EXPECT_EQ(rc, 1) << Output("limited");
    EXPECT_TRUE(std::regex_search(Output("limited"),
                                  std::regex("larger-than-the-limit\\.ifc: its copy naming the schema IFC2X2_FINAL "
                                             "could not be written in [^\n]* \\(File too large\\)")))
        << Output("limited");
    EXPECT_EQ(Output("limited").find("not a readable IFC 2x2 file"), std::string::npos) << Output("limited");
    EXPECT_NE(Output("limited").find("answered 0x81010204 (file error)"), std::string::npos) << Output("limited");
    EXPECT_EQ(ReadText(folder_ / "limited.json"), "the project written before");
    EXPECT_EQ(SchemaCopiesIn(folder_ / "home" / "AddOnData" / "Halvorsten"), std::vector<std::string>{});
}
// A run that runs out of memory (here under the data manager's memory limit, which refuses memory as the system
// does: a sanitizer build's allocator would end the process instead of refusing) fails with a line that says so,
// not as a file that cannot be read, nor as an exception, nor as a dialog the user cancelled, and leaves the file
// written before as it was. An export meets the limit first in its options dialog, which reads the person and
// organisation of the database's model (the tagged house the run before left there).
TEST_F(HostileImportThroughAppTest, ARunThatRunsOutOfMemoryFailsAndSaysSo) {
    ASSERT_TRUE(LongTagFiles());
    // Enough for the start of a run (the database, the schema), not for a model holding the tag.
    const char* edmkitLimit = "EDMKIT_MEMORY_LIMIT_MB=4 ";
    const struct {
        const char* what;
        std::string arguments;
        const char* target;
    } cases[] = {
        {"export", "export '" + Path("long-tag.json") + "' -o '" + Path("before.ifc") + "'", "before.ifc"},
        {"export", "export '" + Path("long-tag.json") + "' -o '" + Path("before.ifcxml") + "'", "before.ifcxml"},
        {"import", "import '" + Path("long-tag.ifc") + "' -o '" + Path("before.json") + "'", "before.json"},
        {"import", "import '" + Path("long-tag.ifcxml") + "' -o '" + Path("before-xml.json") + "'",
         "before-xml.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        WriteText(folder_ / c.target, "written before");
        const int rc = RunCommand(std::string(edmkitLimit) + App() + c.arguments + " > '" + Path("limited.stdout") +
                                  "' 2>&1");
        const std::string output = Output("limited");
        EXPECT_EQ(rc, 1) << output;
        EXPECT_TRUE(std::regex_search(output, std::regex("ifc2x2: " + std::string(c.what) +
                                                             "[^\n]* failed: [^\n]*\\(out of memory\\)")))
            << output;
        EXPECT_NE(output.find("\nError: Out of memory: the run was stopped before its end.\n"), std::string::npos)
            << output;
        EXPECT_EQ(output.find("not a readable IFC 2x2 file"), std::string::npos) << output;
        EXPECT_EQ(output.find("Exception occured"), std::string::npos) << output;
        EXPECT_EQ(output.find("cancelled"), std::string::npos) << output;
        EXPECT_EQ(ReadText(folder_ / c.target), "written before");
        for (const fs::directory_entry& e : fs::directory_iterator(folder_)) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.rfind(std::string(".") + c.target, 0), std::string::npos) << e.path();
            EXPECT_EQ(name.rfind(".ifc2x2-export-", 0), std::string::npos) << e.path();
        }
    }
}

// An export whose file does not fit (here the file-size limit of the process, EFBIG, as a full disk gives
// ENOSPC) fails with a line that gives the system's reason, and leaves the file written before as it was.
TEST_F(HostileImportThroughAppTest, AnExportThatFailsForWantOfRoomSaysWhy) {
    ASSERT_TRUE(LongTagFiles());
    for (const char* target : {"roomless.ifc", "roomless.ifcxml"}) {
        SCOPED_TRACE(target);
        WriteText(folder_ / target, "written before");
        // SIGXFSZ ignored: a write beyond the limit fails with EFBIG instead of ending the process. The tagged
        // house's file is some megabytes; the schema the run writes into its database fits.
        const int rc = RunCommand("(trap '' XFSZ; ulimit -f 1024; " + App() + " --verbose export '" + Path("long-tag.json") +
                                  "' -o '" + Path(target) + "' > '" + Path("roomless.stdout") + "' 2>&1)");
        const std::string output = Output("roomless");
        EXPECT_EQ(rc, 1) << output;
        EXPECT_TRUE(std::regex_search(output, std::regex("\nError: the IFC file [^\n]* was not written \\(the data "
                                                         "manager could not write it: [^\n]*\\(File too large\\)\\); "
                                                         "the previous file is kept\\.\n")))
            << output;
        EXPECT_EQ(ReadText(folder_ / target), "written before");
        for (const fs::directory_entry& e : fs::directory_iterator(folder_)) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.rfind(std::string(".") + target, 0), std::string::npos) << e.path();
            EXPECT_EQ(name.rfind(".ifc2x2-export-", 0), std::string::npos) << e.path();
        }
    }
}

// The first report line (an error or a warning) that stands in the output more than once; empty when none does.
std::string RepeatedReportLine(const std::string& output) {
    std::vector<std::string> seen;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(at, end - at);
        at = end + 1;
        // The data manager's codes come on standard error with --verbose, after the program's name.
        if (line.rfind("ifc2x2: Error - ", 0) == 0)
            line.erase(0, std::strlen("ifc2x2: "));
        if (line.rfind("Error", 0) != 0 && line.rfind("Warning", 0) != 0)
            continue;
        if (std::find(seen.begin(), seen.end(), line) != seen.end())
            return line;
        seen.push_back(line);
    }
    return "";
}

// An export whose model cannot be stored and whose file cannot be written (the file-size limit of the process
// stops both) reports each failure once: the ifcXML write, which stores the model before it writes and again
// after, does not repeat the lines of the store that failed (the data manager's codes among them, which --verbose
// shows).
TEST_F(HostileImportThroughAppTest, AFailedStoreOfAnExportIsReportedOnce) {
    ASSERT_TRUE(LongTagFiles());
    for (const char* target : {"unstored.ifc", "unstored.ifcxml"}) {
        SCOPED_TRACE(target);
        const int rc = RunCommand("(trap '' XFSZ; ulimit -f 1024; " + App() + " --verbose export '" + Path("long-tag.json") +
                                  "' -o '" + Path(target) + "' > '" + Path("unstored.stdout") + "' 2>&1)");
        const std::string output = Output("unstored");
        EXPECT_EQ(rc, 1) << output;
        // The store's own failure is among the lines.
        EXPECT_TRUE(std::regex_search(output, std::regex("\nifc2x2: Error - code:[0-9]+, message: [^\n]*\\.edmm \\(File too "
                                                         "large\\) -- SDAICloseModel\n")))
            << output;
        EXPECT_EQ(RepeatedReportLine(output), "") << output;
    }
}

// A folder the import writes in that fills up (a small file system mounted on it in a user and mount namespace
// of its own) fails the run with a line naming the file or folder and the system's reason, instead of an import
// that succeeds with the elements after it blamed for their bodies; the project written before stays.
TEST_F(HostileImportThroughAppTest, AFolderThatFillsUpFailsTheRunAndSaysWhere) {
    ASSERT_TRUE(LongTagFiles());
    if (RunCommand("unshare --user --map-root-user --mount true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no user and mount namespaces here: a small file system cannot be mounted";
    const struct {
        const char* name;
        const char* folder; // below the add-on data folder
        const char* size;   // of the file system mounted on it
        const char* input;
        const char* said;   // what the run's error line says before the folder's path
    } cases[] = {
        // The library parts of the bodies: a few fit, the next cannot be saved.
        {"library", "DEFAULT_IFC_LIB", "16k", "house.ifc", "the library part [^\n]* could not be written in "},
        // The local database: the schema file written into it at each run.
        {"schema", "EDMDB", "64k", "house.ifc", "the schema file Ifc2x2_final.exp could not be written in "},
        // The local database: the schema fits, the model of the file (a wall tagged by megabytes) does not.
        {"model", "EDMDB", "1m", "long-tag.ifc",
         "the model read from the file could not be stored in the add-on's database \\(A file or folder could not "
         "be read or written: "},
        {"model-xml", "EDMDB", "1m", "long-tag.ifcxml",
         "the model read from the file could not be stored in the add-on's database \\(A file or folder could not "
         "be read or written: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = folder_ / (std::string("full-") + c.name);
        const fs::path full = home / "AddOnData" / "Halvorsten" / c.folder;
        fs::create_directories(full);
        const std::string project = (home / "project.json").string();
        WriteText(project, "the project written before");
        const std::string out = (home / "run.stdout").string();
        const int rc = RunCommand("unshare --user --map-root-user --mount sh -c \"mount -t tmpfs -o size=" +
                                  std::string(c.size) + " tmpfs '" + full.string() + "' && exec " + IFC2X2_APP +
                                  " --home '" + home.string() + "' import '" + Path(c.input) + "' -o '" +
                                  project + "'\" > '" + out + "' 2>&1");
        const std::string output = ReadText(out);
        EXPECT_EQ(rc, 1) << output;
        std::smatch line;
        ASSERT_TRUE(std::regex_search(output, line, std::regex("[^\n]*\\(No space left on device\\)[^\n]*"))) << output;
        EXPECT_TRUE(std::regex_search(line.str(), std::regex(c.said))) << line.str();
        EXPECT_NE(line.str().find(full.string()), std::string::npos) << line.str();
        EXPECT_EQ(output.find("could not be converted"), std::string::npos) << output;
        EXPECT_EQ(output.find("not a readable IFC 2x2 file"), std::string::npos) << output;
        // The command line's own line names a file error, not a file it could not read or convert.
        EXPECT_NE(output.find("answered 0x81010204 (file error)"), std::string::npos) << output;
        EXPECT_EQ(output.find("could not read or convert"), std::string::npos) << output;
        EXPECT_EQ(ReadText(project), "the project written before");
    }
}

// A store into the home's database that fails for want of room (a small file system mounted on its folder, as
// above) leaves the model an earlier import stored there: its files are byte for byte as they were, and a later
// command of the same home imports it from the database. The failed run says that a file could not be written,
// not that the file could not be read or converted; an ifcXML file's model, stored as soon as it is read, fails
// the run before any element is converted.
TEST_F(HostileImportThroughAppTest, AStoreThatFailsLeavesTheHomesPreviousModel) {
    ASSERT_TRUE(LongTagFiles());
    if (RunCommand("unshare --user --map-root-user --mount true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no user and mount namespaces here: a small file system cannot be mounted";
    WriteText(folder_ / "one-story.json",
              "{\"format\": \"ifc2x2-host-project\", \"version\": 1,\n \"stories\": [{\"index\": 0, \"id\": 1, "
              "\"name\": \"Ground\", \"level\": 0.0, \"height\": 3.0}]}\n");
    // The import's model in the local database: the default name.
    WriteText(folder_ / "stored-model.txt", "dialog 32415\n  text 12 \"IfcModel1\"\n  ok\n");
    const struct {
        const char* name;
        const char* input;
        bool converted; // the elements were converted before the store failed
    } cases[] = {
        {"kept-model", "long-tag.ifc", true},
        {"kept-model-xml", "long-tag.ifcxml", false},
    };
    auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = folder_ / c.name;
        const fs::path database = home / "AddOnData" / "Halvorsten" / "EDMDB";
        fs::create_directories(database);
        const std::string app = std::string(IFC2X2_APP) + " --home " + quoted(home);
        // All in one mount namespace: the small file system lives as long as its processes.
        WriteText(home / "run.sh",
                  "mount -t tmpfs -o size=2m tmpfs " + quoted(database) + " || exit 90\n" +
                  app + " import " + quoted(Path("house.ifc")) + " -o " + quoted(home / "first.json") + " > " +
                  quoted(home / "first.stdout") + " 2>&1 || exit 91\n" +
                  "cp -R " + quoted(database) + " " + quoted(home / "before") + " || exit 92\n" +
                  app + " import " + quoted(Path(c.input)) + " -o " + quoted(home / "project.json") + " > " +
                  quoted(home / "run.stdout") + " 2>&1\n" +
                  "echo $? > " + quoted(home / "run.rc") + "\n" +
                  "cp -R " + quoted(database) + " " + quoted(home / "after") + " || exit 93\n" +
                  "exec " + app + " --answers " + quoted(folder_ / "stored-model.txt") + " menu 13 " +
                  quoted(folder_ / "one-story.json") + " -o " + quoted(home / "from-database.json") + " > " +
                  quoted(home / "from-database.stdout") + " 2>&1\n");
        const int rc = RunCommand("unshare --user --map-root-user --mount sh " + quoted(home / "run.sh"));
        EXPECT_EQ(rc, 0) << ReadText(home / "first.stdout") << ReadText(home / "from-database.stdout");
        const std::string output = ReadText(home / "run.stdout");
        EXPECT_EQ(ReadText(home / "run.rc"), "1\n") << output;
        EXPECT_TRUE(std::regex_search(
            output, std::regex("ifc2x2: import of [^\n]* failed: [^\n]* answered 0x81010204 \\(file error\\): [^\n]*the "
                               "model read from the file could not be stored in the add-on's database [^\n]*\\(No "
                               "space left on device\\)")))
            << output;
        EXPECT_EQ(output.find("could not read or convert"), std::string::npos) << output;
        EXPECT_EQ(output.find("\nProcessed: ") != std::string::npos, c.converted) << output;
        EXPECT_FALSE(fs::exists(home / "project.json"));

        // Every stored model file of the database before the failed run is there after it, byte for byte.
        size_t models = 0;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(home / "before")) {
            if (e.path().extension() != ".edmm")
                continue;
            ++models;
            const fs::path after = home / "after" / fs::relative(e.path(), home / "before");
            EXPECT_TRUE(fs::exists(after)) << after;
            EXPECT_EQ(ReadText(after), ReadText(e.path())) << after;
        }
        EXPECT_GE(models, 2u); // the model and its header model

        // The database still holds the house: the model imported from it has the house's walls.
        const std::string first = ReadText(home / "first.json");
        const std::string fromDatabase = ReadText(home / "from-database.json");
        EXPECT_GT(test_support::CountOf(first, "\"type\": \"wall\""), 0u);
        EXPECT_EQ(test_support::CountOf(fromDatabase, "\"type\": \"wall\""),
                  test_support::CountOf(first, "\"type\": \"wall\""))
            << ReadText(home / "from-database.stdout");
    }
}

// An export whose model cannot be stored in the home's database for want of room (a small file system mounted on
// its folder, as above) writes its file whole and says with a warning that the model is not stored. The home's
// previous model, the one an earlier export stored, stays: its model and header model files are byte for byte as
// they were (the options dialog of the run keeps its owner-history defaults in models of their own), no file of
// the failed store is left, and a later command of the same home imports the house from the database.
TEST_F(HostileImportThroughAppTest, AnExportWhoseModelCannotBeStoredSaysSo) {
    ASSERT_TRUE(LongTagFiles());
    if (RunCommand("unshare --user --map-root-user --mount true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no user and mount namespaces here: a small file system cannot be mounted";
    const fs::path house = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";
    WriteText(folder_ / "export-one-story.json",
              "{\"format\": \"ifc2x2-host-project\", \"version\": 1,\n \"stories\": [{\"index\": 0, \"id\": 1, "
              "\"name\": \"Ground\", \"level\": 0.0, \"height\": 3.0}]}\n");
    WriteText(folder_ / "export-stored-model.txt", "dialog 32415\n  text 12 \"IfcModel1\"\n  ok\n");
    // The stored files of the home's model: the model (it holds the project) and its header model (the export's
    // description).
    auto ofHomeModel = [](const std::string& bytes) {
        return bytes.find("IfcProject") != std::string::npos || bytes.find("generated IFC file") != std::string::npos;
    };
    auto storedModels = [&](const fs::path& database) {
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(database))
            if (e.path().extension() == ".edmm" && ofHomeModel(ReadText(e.path())))
                files.push_back(fs::relative(e.path(), database));
        std::sort(files.begin(), files.end());
        return files;
    };
    auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
    for (const char* format : {"ifc", "ifcxml"}) {
        SCOPED_TRACE(format);
        const fs::path home = folder_ / (std::string("export-store-") + format);
        const fs::path database = home / "AddOnData" / "Halvorsten" / "EDMDB";
        fs::create_directories(database);
        const std::string app = std::string(IFC2X2_APP) + " --home " + quoted(home);
        const fs::path target = home / (std::string("long-tag.") + format);
        // All in one mount namespace: the small file system lives as long as its processes.
        WriteText(home / "run.sh",
                  "mount -t tmpfs -o size=2m tmpfs " + quoted(database) + " || exit 90\n" + app + " --quiet export " +
                      quoted(house) + " -o " + quoted(home / (std::string("house.") + format)) +
                      " > /dev/null 2>&1 || exit 91\n" + "cp -R " + quoted(database) + " " + quoted(home / "before") +
                      " || exit 92\n" + app + " export " + quoted(Path("long-tag.json")) + " -o " + quoted(target) +
                      " > " + quoted(home / "run.stdout") + " 2>&1\n" + "echo $? > " + quoted(home / "run.rc") +
                      "\n" + "cp -R " + quoted(database) + " " + quoted(home / "after") + " || exit 93\n" + app +
                      " --answers " + quoted(folder_ / "export-stored-model.txt") + " menu 13 " +
                      quoted(folder_ / "export-one-story.json") + " -o " + quoted(home / "from-database.json") +
                      " > " + quoted(home / "from-database.stdout") + " 2>&1\n" + "echo $? > " +
                      quoted(home / "from-database.rc") + "\n");
        ASSERT_EQ(RunCommand("unshare --user --map-root-user --mount sh " + quoted(home / "run.sh")), 0);
        const std::string output = ReadText(home / "run.stdout");
        EXPECT_EQ(ReadText(home / "run.rc"), "0\n") << output;
        EXPECT_TRUE(std::regex_search(output, std::regex("Warning: the exported model could not be stored in the "
                                                         "add-on's database \\([^\n]*No space left on device")))
            << output;
        EXPECT_EQ(RepeatedReportLine(output), "") << output;
        ASSERT_TRUE(fs::exists(target));
        if (target.extension() == ".ifc")
            EXPECT_EQ(test_support::IfcCheckerReport(target), "");

        // The home's model and header model files before the failed store are there after it, byte for byte, and
        // are the only ones: nothing of the model that was not stored stands beside them.
        const std::vector<fs::path> before = storedModels(home / "before");
        EXPECT_EQ(before.size(), 2u);
        EXPECT_EQ(storedModels(home / "after"), before);
        for (const fs::path& file : before)
            EXPECT_TRUE(ReadText(home / "after" / file) == ReadText(home / "before" / file)) << file;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(home / "after"))
            EXPECT_NE(e.path().filename().string().front(), '.') << e.path(); // a half-written file

        // The database still holds the house: the model imported from it has the house's walls.
        EXPECT_EQ(ReadText(home / "from-database.rc"), "0\n") << ReadText(home / "from-database.stdout");
        EXPECT_EQ(test_support::CountOf(ReadText(home / "from-database.json"), "\"type\": \"wall\""),
                  test_support::CountOf(ReadText(house), "\"type\": \"wall\""))
            << ReadText(home / "from-database.stdout");
    }
}

// An object that the file lists under several parents (a proxy contained in two storeys, an assembly aggregated
// by a thousand others, assemblies aggregated as a lattice, two per level, each aggregating both of the next) is
// imported once, with a warning line for every further path naming it and both parents. The lattice is 30
// levels deep: 2^30 paths, so the import ends only if it visits each object once.
TEST_F(HostileImportThroughAppTest, AnObjectReachedOnManyPathsIsImportedOnce) {
    const fs::path generator = fs::path(IFC2X2_SOURCE_DIR) / "bench" / "bounded" / "bounded_files.py";
    struct Case {
        const char* kind;
        int count;
        const char* processed;   // the report's totals
        int furtherPaths;        // warning lines
        const char* warning;     // one of them
    };
    const Case cases[] = {
        {"shared-element", 2, "Processed: 1, failed: 0, not converted to QV element: 0", 1,
         "Warning: #\\d+ \\(IfcBuildingElementProxy\\) is reached through #\\d+ \\(IfcBuildingStorey\\) and again "
         "through #\\d+ \\(IfcBuildingStorey\\); it is imported once\n"},
        {"shared-assembly", 1000, "Processed: 1002, failed: 0, not converted to QV element: 1001", 999,
         "Warning: #106 \\(IfcElementAssembly\\) is reached through #\\d+ \\(IfcElementAssembly\\) and again "
         "through #\\d+ \\(IfcElementAssembly\\); it is imported once\n"},
        {"assembly-lattice", 30, "Processed: 61, failed: 0, not converted to QV element: 60", 59,
         "Warning: #\\d+ \\(IfcBuildingElementProxy\\) is reached through #\\d+ \\(IfcElementAssembly\\) and "
         "again through #\\d+ \\(IfcElementAssembly\\); it is imported once\n"},
    };
    auto countOf = [](const std::string& text, const std::regex& pattern) {
        return std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string name = c.kind;
        ASSERT_EQ(RunCommand("python3 '" + generator.string() + "' " + name + " " + std::to_string(c.count) + " '" +
                             Path(name + ".ifc") + "'"),
                  0);
        ASSERT_EQ(Run("import '" + Path(name + ".ifc") + "' -o '" + Path(name + ".json") + "'", name), 0)
            << Output(name);
        const std::string report = Output(name);
        EXPECT_NE(report.find(c.processed), std::string::npos) << report;
        EXPECT_EQ(countOf(report, std::regex("Warning: #[^\n]*; it is imported once\n")), c.furtherPaths);
        EXPECT_TRUE(std::regex_search(report, std::regex(c.warning))) << report;
        EXPECT_EQ(countOf(Exported(name + ".json"), std::regex("\"type\": \"object\"")), 1);
        ASSERT_EQ(Run("export '" + Path(name + ".json") + "' -o '" + Path(name + "-again.ifc") + "'"), 0);
        EXPECT_EQ(test_support::IfcCheckerReport(folder_ / (name + "-again.ifc")), "");
    }
}

// An outline whose quantities would come out not finite (a slab and a zone whose outlines reach 1e110 and 1e160
// metres: every coordinate is finite, the products of the area are not) lies beyond what a project reaches: the
// export refuses the project where it reads it, with a line naming the element, the field and the value, and
// writes nothing. Before, the data manager refused to write the file at all, and later the quantity was left out.
TEST_F(HostileImportThroughAppTest, AnOutlineWhoseQuantitiesOverflowIsRefusedWhereTheProjectIsRead) {
    const fs::path house = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";
    const nlohmann::json project = nlohmann::json::parse(ReadText(house));
    WriteText(folder_ / "quantities-on.txt", "dialog 32590\n  check 23 on\n  ok\n");
    const struct {
        const char* name;
        const char* type;   // the host element whose outline is scaled
        double scale;
        const char* entity;
    } cases[] = {
        {"far-slab", "slab", 1e110, "IfcSlab"},
        {"far-zone", "zone", 1e160, "IfcSpace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json changed = project;
        bool scaled = false;
        for (nlohmann::json& element : changed["elements"]) {
            if (element["type"] != c.type)
                continue;
            for (nlohmann::json& point : element["memo"]["coords"])
                point = {point[0].get<double>() * c.scale, point[1].get<double>() * c.scale};
            scaled = true;
            break;
        }
        ASSERT_TRUE(scaled);
        const std::string name = c.name;
        WriteText(folder_ / (name + ".json"), changed.dump());
        EXPECT_EQ(Run("--answers '" + Path("quantities-on.txt") + "' export '" + Path(name + ".json") + "' -o '" +
                          Path(name + ".ifc") + "'",
                      name),
                  1)
            << Output(name);
        EXPECT_TRUE(std::regex_search(Output(name), std::regex("elements\\[\\d+\\]: memo: field \"coords\": -?[0-9.]+e\\+"
                                                               "\\d+ is out of range -1e\\+07 to 1e\\+07 metres")))
            << Output(name);
        EXPECT_FALSE(fs::exists(folder_ / (name + ".ifc")));
    }
}

// The selection dialog of a file of two buildings answers the user's OK or Cancel; a dialog the host could not show
// (its modal service failed) is no Cancel: the import fails as such, says so, and writes no project. Before, it
// was reported as cancelled in the add-on's dialog.
TEST_F(HostileImportThroughAppTest, ASelectionDialogTheHostCouldNotShowFailsTheImport) {
    const fs::path file = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "import" / "two_buildings.ifc";
    const struct {
        const char* name;
        const char* answers;
        int exitCode;
        const char* line;       // on the command's output
        const char* notLine;
    } cases[] = {
        {"selection-failed", "fail 32602\n", 1,
         "\nError: The selection dialog closed without the user's answer (the host could not show it, or it "
         "failed); nothing was imported.\n",
         "cancelled"},
        {"selection-cancelled", "dialog 32602\n  cancel\n", 1, "cancelled in the add-on's dialog", "failed:"},
        {"selection-chosen", "", 0, "dialog \"Selection\": OK", "cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        WriteText(folder_ / (name + ".txt"), c.answers);
        EXPECT_EQ(Run("--answers '" + Path(name + ".txt") + "' import '" + file.string() + "' -o '" +
                          Path(name + ".json") + "'",
                      name),
                  c.exitCode)
            << Output(name);
        EXPECT_NE(Output(name).find(c.line), std::string::npos) << Output(name);
        EXPECT_EQ(Output(name).find(c.notLine), std::string::npos) << Output(name);
        EXPECT_EQ(fs::exists(folder_ / (name + ".json")), c.exitCode == 0);
    }
}

// An element whose coordinates lie near 1e308 m (which overflow once written in millimetres) lies beyond what a
// project reaches: each export refuses the project where it reads it, with a line naming the element, the field
// and the value, and writes no file. Before, the STEP file was not written at all ("The STEP physical file is
// malformed") and the ifcXML file held INF; later the element was named and left out.
TEST_F(HostileImportThroughAppTest, AnElementBeyondTheLengthUnitIsRefusedWhereTheProjectIsRead) {
    const fs::path house = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";
    nlohmann::json project = nlohmann::json::parse(ReadText(house));
    // The house's library beside it: its objects, and the grid markers the grid is made of, have their parts.
    project["libraries"] = {(house.parent_path() / "library").string()};
    const double far = 1e308;
    auto moved = [far](const nlohmann::json& point) {
        return nlohmann::json{point[0].get<double>() + far, point[1].get<double>()};
    };
    // A terrain moved whole along x would collapse onto one line: it grows instead.
    auto grown = [](const nlohmann::json& point) {
        return nlohmann::json{point[0].get<double>() * 1e306, point[1].get<double>() * 1e306};
    };
    const struct {
        const char* name;
        const char* guid;          // of the host element moved
        std::vector<const char*> points; // its fields moved along x
        bool polygon;              // its outline moved too (a mesh's grown)
        const char* line;          // the report's line
        const char* kept;          // an entity of the house still written
    } cases[] = {
        {"far-wall", "00000000-0000-4000-8000-000000000003", {"begin", "end"}, false,
         "the wall 00000000-0000-4000-80-00-000000000003: its coordinates", "IFCWALLSTANDARDCASE("},
        // The wall holding two windows and a door: they are not written without it.
        {"far-opening-wall", "00000000-0000-4000-8000-000000000001", {"end"}, false,
         "the wall 00000000-0000-4000-80-00-000000000001: its coordinates", "IFCWINDOW("},
        {"far-column", "00000000-0000-4000-8000-000000000051", {"position"}, false,
         "the column 00000000-0000-4000-80-00-000000000051: its coordinates", "IFCCOLUMN("},
        {"far-beam", "00000000-0000-4000-8000-000000000061", {"begin", "end"}, false,
         "the beam 00000000-0000-4000-80-00-000000000061: its coordinates", "IFCWALLSTANDARDCASE("},
        {"far-slab", "00000000-0000-4000-8000-000000000011", {}, true,
         "the slab 00000000-0000-4000-80-00-000000000011: its coordinates", "IFCSLAB("},
        {"far-zone", "00000000-0000-4000-8000-000000000071", {"stampPosition"}, true,
         "the zone 00000000-0000-4000-80-00-000000000071: its coordinates", "IFCSPACE("},
        {"far-object", "00000000-0000-4000-8000-000000000101", {"position"}, false,
         "the object 00000000-0000-4000-80-00-000000000101: its coordinates", "IFCFLOWTERMINAL("},
        {"far-grid-axis", "A5000000-0000-4000-8000-A50000000101", {"position"}, false,
         "the grid axis 'A': its coordinates", "IFCGRIDAXIS("},
        // The terrain is no part of the site's body either.
        {"far-mesh", "A4000000-0000-4000-8000-A40000000001", {}, true,
         "the mesh A4000000-0000-4000-80-00-A40000000001: its coordinates", "IFCSITE("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json changed = project;
        bool found = false;
        for (nlohmann::json& element : changed["elements"]) {
            if (element["guid"] != c.guid)
                continue;
            for (const char* field : c.points)
                element[field] = moved(element[field]);
            if (c.polygon)
                for (nlohmann::json& point : element["memo"]["coords"])
                    point = element["type"] == "mesh" ? grown(point) : moved(point);
            found = true;
        }
        ASSERT_TRUE(found);
        const std::string name = c.name;
        WriteText(folder_ / (name + ".json"), changed.dump());
        for (const char* extension : {".ifc", ".ifcxml"}) {
            SCOPED_TRACE(extension);
            const std::string file = name + extension;
            EXPECT_EQ(Run("export '" + Path(name + ".json") + "' -o '" + Path(file) + "'", file), 1) << Output(file);
            EXPECT_TRUE(std::regex_search(Output(file), std::regex("elements\\[\\d+\\]: (memo: )?field \"[A-Za-z]+\": "
                                                                   "-?[0-9.]+e\\+\\d+ is out of range -1e\\+07 to "
                                                                   "1e\\+07 metres")))
                << Output(file);
            EXPECT_FALSE(fs::exists(folder_ / file));
        }
    }
}

// A story at a level beyond what a project reaches (1e308 m, beyond the file's length unit too) is refused where the
// project is read, with a line naming the story, its field and the value, and nothing is written (before, the
// STEP file was not written at all and the ifcXML file held INF; then the storey was left out of the file).
TEST_F(HostileImportThroughAppTest, AStoryBeyondAProjectsReachIsRefusedWhereTheProjectIsRead) {
    const fs::path house = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";
    nlohmann::json project = nlohmann::json::parse(ReadText(house));
    project["libraries"] = {(house.parent_path() / "library").string()};
    project["stories"].push_back({{"index", 3}, {"id", 4}, {"name", "Far Floor"}, {"level", 1e308}, {"height", 3.0}});
    project["nextStoryId"] = 5;
    WriteText(folder_ / "far-storey.json", project.dump());
    for (const char* extension : {".ifc", ".ifcxml"}) {
        SCOPED_TRACE(extension);
        const std::string file = std::string("far-storey") + extension;
        EXPECT_EQ(Run("export '" + Path("far-storey.json") + "' -o '" + Path(file) + "'", file), 1) << Output(file);
        EXPECT_NE(Output(file).find("stories[3]: field \"level\": 1e+308 is out of range -1e+07 to 1e+07 metres"),
                  std::string::npos)
            << Output(file);
        EXPECT_FALSE(fs::exists(folder_ / file));
    }
}
