// Whether an imported file was written by the host itself, through the command line's import: the project's owning
// application identifier names the host, in any mix of letter case. A wall of a file of the host keeps the pens of
// the host's defaults; a wall of another program's file takes the colour of its draughting set
// (tests/fixtures/pset-exchange/draughting.ifc, whose identifier and colour each case replaces).
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "support/AppFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class HostFileThroughAppTest : public test_support::AppFolderTest {
protected:
    HostFileThroughAppTest() : AppFolderTest("ifc2x2-host-file-", true) {}

    // The fixture's text with `from` replaced by `to` (which must be found).
    static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }

    // Imports the fixture with its application identifier and colour member replaced; the contour pen of its one
    // wall, or -1 when the import or the project failed.
    int WallPen(const std::string& identifier, bool withColour) {
        const fs::path fixture = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "pset-exchange" / "draughting.ifc";
        std::ifstream in(fixture);
        std::stringstream text;
        text << in.rdbuf();
        std::string ifc = Replaced(text.str(), "'Sample builder','sample')", "'Sample builder','" + identifier + "')");
        // A red that no default pen of the host has.
        ifc = Replaced(ifc, "'Red',$,IFCINTEGER(0)", "'Red',$,IFCINTEGER(200)");
        if (!withColour)
            ifc = Replaced(ifc, "(#45,#51,#52)", "(#45,#51)");
        const fs::path file = folder_ / "in.ifc";
        std::ofstream(file) << ifc;
        const fs::path out = folder_ / "out.json";
        fs::remove(out);
        std::string report;
        if (Run("import '" + file.string() + "' -o '" + out.string() + "'", &report) != 0) {
            ADD_FAILURE() << report;
            return -1;
        }
        host::Project project;
        std::string error;
        if (!host::LoadProject(out, project, error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        const auto walls = project.elements.find(hostkit::kElemWall);
        if (walls == project.elements.end() || walls->second.size() != 1) {
            ADD_FAILURE() << "one wall expected\n" << report;
            return -1;
        }
        return walls->second.front().RecordCopy().wall.contourPen;
    }
};

TEST_F(HostFileThroughAppTest, OnlyAFileOfTheHostKeepsTheHostsPens) {
    const int withoutColour = WallPen("sample", false);
    ASSERT_GE(withoutColour, 0);
    struct Case {
        const char* identifier;
        bool hostFile;
    };
    const Case cases[] = {
        {"Quorvane", true},         {"QUORVANE", true},  {"qUoRvAnE 12.1", true}, {"Export of Quorvane", true},
        {"sample", false},          {"Quorvan", false},  {"Q uorvane", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const int pen = WallPen(c.identifier, true);
        ASSERT_GE(pen, 0);
        if (c.hostFile)
            EXPECT_EQ(pen, withoutColour);
        else
            EXPECT_NE(pen, withoutColour);
    }
}

} // namespace
