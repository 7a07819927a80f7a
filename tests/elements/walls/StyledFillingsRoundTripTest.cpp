// Styled doors and windows (fillings whose part names a filler style and carries its mirror flags) through the
// command line: exported with their style's name in "PSet_FillerStyle", imported into a new project, exported and
// imported again. Every mirror combination, on either face of the wall, comes back both times with the place, the
// reveal, the orientation and the style flags it went out with, and both files pass the checker.
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "support/AppFolderTest.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;

constexpr double kSamePlace = 0.001; // host metres a round trip keeps

// One styled filling of the wall: its kind, its centre along the wall and its style's mirrors.
struct StyledFilling {
    bool door;
    double centre;
    bool mirrorX, mirrorY, mirrorZ;
};

// The host draws a styled filling from its orientation bytes as the import sets them from the style: the first
// byte is the mirror in X for a door, X differing from Y for a window; the second, the face it opens to, is Y.
std::vector<uint8_t> Orientation(const StyledFilling& f) {
    const bool first = f.door ? f.mirrorX : f.mirrorX != f.mirrorY;
    return {uint8_t(first ? 1 : 0), uint8_t(f.mirrorY ? 1 : 0), 0, 0};
}

const StyledFilling kFillings[] = {
    {true, 0.8, false, false, false},  {true, 1.8, false, true, false},  {true, 2.8, true, false, false},
    {true, 3.8, true, true, false},    {false, 4.6, false, false, false}, {false, 5.3, false, false, true},
    {false, 6.0, false, true, false},  {false, 6.7, false, true, true},  {false, 7.4, true, false, false},
    {false, 8.1, true, false, true},   {false, 8.8, true, true, false},  {false, 9.5, true, true, true},
};

constexpr double kDoorWidth = 0.8, kDoorHeight = 2.1, kWindowWidth = 0.5, kWindowHeight = 1.4, kWindowSill = 0.9;
constexpr double kReveal = 0.1;

nlohmann::json Param(const char* name, int type, const nlohmann::json& value) {
    return {{"name", name}, {"type", type}, {"value", value}};
}

// The wall of the fixture with the fillings of the table in it; their parts are the example library's, with the
// style's parameters (Booleans of host type 13, as the import writes them) in the element's own list.
nlohmann::json StyledProject() {
    const fs::path fixture = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "walls" / "styled-fillings-wall.json";
    nlohmann::json project = nlohmann::json::parse(ReadText(fixture));
    project["libraries"] = {std::string(HOST_EXAMPLES_DIR) + "/library"};
    const nlohmann::json wall = project["elements"][0];
    int number = 0;
    for (const StyledFilling& f : kFillings) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012x", 0x100 + ++number);
        const double width = f.door ? kDoorWidth : kWindowWidth, height = f.door ? kDoorHeight : kWindowHeight;
        nlohmann::json e = {
            {"type", f.door ? "door" : "window"}, {"guid", guid}, {"story", 0}, {"layer", 5},
            {"modStamp", 10 + number}, {"ownerGuid", wall["guid"]}, {"libIndex", f.door ? 5 : 45},
            {"width", width}, {"height", height}, {"centerPosition", f.centre}, {"sill", f.door ? 0.0 : kWindowSill},
            {"orientation", Orientation(f)}, {"frame", {kReveal, 0, 0, 0}}, {"material", 5},
            {"openingName", std::string(f.door ? "DoHo" : "WiHo") + std::to_string(number)}};
        e["memo"]["params"] = {Param("A", 2, width), Param("B", 2, 0.1), Param("ZZYZX", 2, height),
                               Param("style_type", 13, 1.0),
                               Param("style_type_name", 12, f.door ? "Styled door" : "Styled window"),
                               Param("style_mirror_X", 13, f.mirrorX ? 1.0 : 0.0),
                               Param("style_mirror_Y", 13, f.mirrorY ? 1.0 : 0.0),
                               Param("style_mirror_Z", 13, f.mirrorZ ? 1.0 : 0.0)};
        project["elements"].push_back(e);
    }
    return project;
}

// The style's name goes out in the filler-style set, read from the part's "style_type_name".
constexpr const char* kFillerStyleConfig = R"(<Ifc_Pset_Config>
  <Groups>
    <Group Name="Styled fillings">
      <LibName Type="Door" Name="*"/>
      <LibName Type="Window" Name="*"/>
    </Group>
  </Groups>
  <Mapping>
    <Command Name="Save">
      <Group Name="Styled fillings">
        <IfcPropertySet Name="PSet_FillerStyle">
          <IfcSimpleProperty Name="FillerStyleName" Type="IfcString" QVPARAMNAME="style_type_name"
                             QVPARAMTYPE="String" OPTIONAL="True"/>
        </IfcPropertySet>
      </Group>
    </Command>
  </Mapping>
</Ifc_Pset_Config>
)";

double ParamNumber(const host::Element& e, const char* name) {
    for (const host::StoredParam& p : e.memo.params)
        if (p.Name() == name)
            return p.Number();
    return -1;
}

class StyledFillingsRoundTrip : public test_support::AppFolderTest {
protected:
    StyledFillingsRoundTrip() : AppFolderTest("ifc2x2-styled-fillings-") {}

    // Every filling of the table is in the project once, as it was drawn.
    void ExpectDrawnAsInTheTable(const fs::path& file, const char* leg) {
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(file, project, error)) << error;
        for (const StyledFilling& f : kFillings) {
            SCOPED_TRACE(std::string(leg) + (f.door ? ": door" : ": window") + " at " + std::to_string(f.centre) +
                         " mirrored " + (f.mirrorX ? "X" : "") + (f.mirrorY ? "Y" : "") + (f.mirrorZ ? "Z" : ""));
            int found = 0;
            for (const host::Element& e : project.elements[f.door ? hostkit::kElemDoor : hostkit::kElemWindow]) {
                const hostkit::HostOpening o = e.RecordCopy().window;
                if (std::fabs(o.centerPosition - f.centre) > kSamePlace)
                    continue;
                ++found;
                EXPECT_NEAR(o.width, f.door ? kDoorWidth : kWindowWidth, kSamePlace);
                EXPECT_NEAR(o.height, f.door ? kDoorHeight : kWindowHeight, kSamePlace);
                EXPECT_NEAR(o.sill, f.door ? 0.0 : kWindowSill, kSamePlace);
                EXPECT_NEAR(o.frame[0], kReveal, kSamePlace);
                const std::vector<uint8_t> orientation = Orientation(f);
                EXPECT_EQ(o.orientation[0], orientation[0]);
                EXPECT_EQ(o.orientation[1], orientation[1]);
                EXPECT_EQ(ParamNumber(e, "style_mirror_X"), f.mirrorX ? 1 : 0);
                EXPECT_EQ(ParamNumber(e, "style_mirror_Y"), f.mirrorY ? 1 : 0);
                EXPECT_EQ(ParamNumber(e, "style_mirror_Z"), f.mirrorZ ? 1 : 0);
            }
            EXPECT_EQ(found, 1);
        }
    }
};

TEST_F(StyledFillingsRoundTrip, EveryMirrorComesBackThroughTwoRoundTrips) {
    const fs::path source = folder_ / "styled.json", config = folder_ / "filler-style.xml";
    const fs::path answers = folder_ / "options.txt";
    std::ofstream(source) << StyledProject().dump(1);
    std::ofstream(config) << kFillerStyleConfig;
    std::ofstream(answers) << "dialog 32590\n  check 35 on\n  text 37 \"" << config.string() << "\"\n  ok\n";
    const fs::path first = folder_ / "first.ifc", imported = folder_ / "imported.json";
    const fs::path second = folder_ / "second.ifc", again = folder_ / "again.json";
    std::string report;
    ASSERT_EQ(Run("--answers '" + answers.string() + "' export '" + source.string() + "' -o '" + first.string() + "'",
                  &report),
              0)
        << report;
    EXPECT_TRUE(test_support::PassesIfcChecker(first));
    ASSERT_NE(ReadText(first).find("'FillerStyleName'"), std::string::npos);
    ASSERT_EQ(Run("import '" + first.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
    ExpectDrawnAsInTheTable(imported, "imported");
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + second.string() + "'", &report), 0) << report;
    EXPECT_TRUE(test_support::PassesIfcChecker(second));
    ASSERT_EQ(Run("import '" + second.string() + "' -o '" + again.string() + "'", &report), 0) << report;
    ExpectDrawnAsInTheTable(again, "imported again");
}

} // namespace
