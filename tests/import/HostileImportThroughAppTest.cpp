// Hostile and damaged files imported through the command line: numbers that are not finite (NaN and INF of an
// ifcXML file, STEP values that overflow when they are composed) and names cut inside a character never make a
// project that no command can open again; each is answered by a line of the report naming the instance.
#include "support/CommandLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using test_support::RunCommand;
using test_support::WriteText;

class HostileImportThroughAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = fs::temp_directory_path() / ("ifc2x2-hostile-import-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        const fs::path house = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";
        exported_ = Run("export '" + house.string() + "' -o '" + Path("house.ifc") + "'") == 0 &&
                    Run("export '" + house.string() + "' -o '" + Path("house.ifcxml") + "'") == 0;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    static std::string Path(const std::string& name) { return (folder_ / name).string(); }
    // The command line's exit code; its standard output goes to OUT.stdout beside the file named by `out`.
    static int Run(const std::string& arguments, const std::string& out = "") {
        const std::string sink = out.empty() ? std::string("/dev/null") : "'" + Path(out + ".stdout") + "'";
        return RunCommand("'" + std::string(IFC2X2_APP) + "' --home '" + Path("home") + "' " + arguments + " > " +
                          sink + " 2>&1");
    }
    static std::string Output(const std::string& out) { return ReadText(Path(out + ".stdout")); }
    static std::string Exported(const std::string& name) { return ReadText(folder_ / name); }

    static fs::path folder_;
    static bool exported_;
};

fs::path HostileImportThroughAppTest::folder_;
bool HostileImportThroughAppTest::exported_ = false;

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

} // namespace

// Each file imports (the values that are not finite are refused or repaired, with a line naming the instance) and
// the project it writes loads again.
TEST_F(HostileImportThroughAppTest, NumbersThatAreNotFiniteNeverReachTheProject) {
    ASSERT_TRUE(exported_);
    const std::string xml = Exported("house.ifcxml");
    const std::string step = Exported("house.ifc");
    struct Case {
        const char* name;
        std::string text;
        const char* line; // the report's line about the instance
    };
    const Case cases[] = {
        {"infinite-coordinates.ifcxml",
         ReplaceAll(xml, "<IfcLengthMeasure>-3000</IfcLengthMeasure>", "<IfcLengthMeasure>-INF</IfcLengthMeasure>"),
         "Error:   #\\d+ \\(IfcSite\\): numbers of it are not finite"},
        {"infinite-depth.ifcxml", ReplaceAll(xml, "<Depth>3000</Depth>", "<Depth>INF</Depth>"),
         "Error:   #\\d+ \\(IfcWallStandardCase\\): numbers of it are not finite"},
        {"nan-elevation.ifcxml", ReplaceAll(xml, "<Elevation>0</Elevation>", "<Elevation>NaN</Elevation>"),
         "Warning: #\\d+ \\(IfcBuildingStorey\\): its elevation is not a finite number; the story is placed at "
         "level 0\\.0000"},
        {"overflowing-placements.ifc", WithOverflowingPlacements(step),
         "Error:   #\\d+ \\(IfcWallStandardCase\\): numbers of it are not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.text, c.name == std::string("overflowing-placements.ifc") ? step : xml);
        WriteText(folder_ / c.name, c.text);
        const std::string project = std::string(c.name) + ".json";
        EXPECT_EQ(Run("import '" + Path(c.name) + "' -o '" + Path(project) + "'", c.name), 0) << Output(c.name);
        EXPECT_TRUE(std::regex_search(Output(c.name), std::regex(c.line))) << Output(c.name);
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
