// The storey passes of an export through the command line's progress log: each storey converts its elements type by
// type in a fixed order, each type in a progress window "Conversion to IFC Product" of its own whose phase names the
// type and the storey ("Walls at floor: 0"), and the openings' pass over the objects comes last. Windows and doors
// have no pass: their walls write them.
#include "support/AppFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class StoreyPassesThroughAppTest : public test_support::AppFolderTest {
protected:
    StoreyPassesThroughAppTest() : AppFolderTest("ifc2x2-storey-passes-", true) {}
};

TEST_F(StoreyPassesThroughAppTest, EachStoreyConvertsItsTypesInTheirOrder) {
    const fs::path house = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";
    const fs::path log = folder_ / "progress.log";
    std::string report;
    ASSERT_EQ(Run("--progress-log '" + log.string() + "' export '" + house.string() + "' -o '" +
                      (folder_ / "house.ifc").string() + "'",
                  &report),
              0)
        << report;
    // The first phase of every window of the element conversion, in the order opened.
    std::vector<std::string> passes;
    std::istringstream lines(test_support::ReadText(log));
    std::string line;
    bool opened = false;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string time, call, value;
        fields >> time >> call >> value;
        std::string text;
        std::getline(fields, text);
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        if (call == "open") {
            opened = text == "Conversion to IFC Product";
        } else if (call == "phase" && opened) {
            passes.push_back(text);
            opened = false;
        }
    }
    std::vector<std::string> expected;
    for (int storey = 0; storey < 3; ++storey)
        for (const char* type : {"Walls", "Meshs", "Objects", "Lamps", "Columns", "Beams", "Slabs", "Roofs", "Zones",
                                 "Objects"})
            expected.push_back(std::string(type) + " at floor: " + std::to_string(storey));
    EXPECT_EQ(passes, expected);
}

} // namespace
