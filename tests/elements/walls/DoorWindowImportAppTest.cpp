// The hand-written wall with its openings through the command line's import: the run ends normally, the door
// whose wall is missing, the door in a cyclic opening relation and the free door each become one host object,
// the lost door's report line is written, and no door is left unconverted in the import report.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;

class DoorWindowImportApp : public test_support::AppFolderTest {
protected:
    DoorWindowImportApp() : AppFolderTest("ifc2x2-openings-") {}
};

TEST_F(DoorWindowImportApp, TheOpeningsFileImportsWithItsReportLines) {
    const fs::path& folder = folder_;
    const fs::path fixture = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "openings" / "wall-openings.ifc";
    std::string out;
    EXPECT_EQ(Run("import '" + fixture.string() + "' -o '" + (folder / "imported.json").string() + "'", &out), 0);
    EXPECT_NE(out.find("Warning: the door or window #301 fills an opening of no element; it is imported on its own."),
              std::string::npos)
        << out;
    for (const char* door : {"#301", "#401", "#501"})
        EXPECT_EQ(out.find(std::string("instance number: ") + door + " "), std::string::npos) << door << "\n" << out;
    const nlohmann::json project = nlohmann::json::parse(ReadText(folder / "imported.json"));
    int objects = 0;
    for (const nlohmann::json& e : project["elements"])
        objects += e["type"] == "object";
    EXPECT_GE(objects, 3);
}

} // namespace
