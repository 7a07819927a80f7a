// The hand-written wall with its openings through the command line's import: the run ends normally, the door
// whose wall is missing, the door in a cyclic opening relation and the free door each become one host object,
// the lost door's report line is written, and no door is left unconverted in the import report.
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

TEST(DoorWindowImportApp, TheOpeningsFileImportsWithItsReportLines) {
    const fs::path folder = fs::temp_directory_path() / ("ifc2x2-openings-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path fixture = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "openings" / "wall-openings.ifc";
    const std::string command = std::string("'") + IFC2X2_APP + "' --home '" + (folder / "home").string() +
                                "' import '" + fixture.string() + "' -o '" + (folder / "imported.json").string() +
                                "' > '" + (folder / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = ReadText(folder / "out.txt");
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
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
