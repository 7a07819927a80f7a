// "Associate covering" (menu item 5) through the command line on the example house with a chosen selection: the
// coverings selected are linked with the one building element, an old association moves, and a wrong selection
// gets its message and changes no link.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using nlohmann::json;

constexpr const char* kCovering = "A2000000-0000-4000-8000-A20000000002";
constexpr const char* kSecondCovering = "A2000000-0000-4000-8000-A200000000C2"; // a copy made by the test
constexpr const char* kWall = "00000000-0000-4000-8000-000000000001";
constexpr const char* kOtherWall = "00000000-0000-4000-8000-000000000002";
constexpr const char* kWindow = "00000000-0000-4000-8000-000000000041";

// Runs the command and answers its exit code, with its standard output in out.
int RunCommand(const std::string& command, std::string& out) {
    out.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Linked(const json& project, const std::string& a, const std::string& b) {
    for (const json& link : project.value("links", json::array()))
        if (link["a"] == a && link["b"] == b && (link.value("flags", 0) & 1))
            return true;
    return false;
}

class CoveringMenuTest : public test_support::AppFolderTest {
protected:
    CoveringMenuTest() : AppFolderTest("ifc2x2-covering-menu-", true) {}
    void SetUp() override {
        AppFolderTest::SetUp();
        house_ = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
        // The library is found next to the project.
        house_["libraries"] = json::array({(fs::path(HOST_EXAMPLES_DIR) / "library").string()});
        // A second covering beside the first.
        for (const json& e : house_["elements"])
            if (e["guid"] == kCovering) {
                json copy = e;
                copy["guid"] = kSecondCovering;
                copy["position"][0] = e["position"][0].get<double>() + 2.5;
                house_["elements"].push_back(copy);
                break;
            }
    }
    // Runs menu item 5 with the selection; the project it saves, and the report in out.
    json RunWithSelection(const std::vector<std::string>& selection, std::string& out) {
        house_["selection"] = selection;
        const fs::path project = folder_ / "project.json";
        const fs::path saved = folder_ / "saved.json";
        std::ofstream(project) << house_.dump(2);
        const int code = RunCommand(App() + "menu 5 '" + project.string() + "' -o '" + saved.string() + "' 2>/dev/null", out);
        EXPECT_EQ(code, 0) << out;
        return fs::exists(saved) ? json::parse(ReadText(saved)) : json();
    }

    json house_;
};

} // namespace

TEST_F(CoveringMenuTest, LinksTheSelectedCoveringsWithTheWall) {
    std::string out;
    const json saved = RunWithSelection({kSecondCovering, kWall, kCovering}, out);
    EXPECT_NE(out.find("Association tool finished. Number of associations: 2"), std::string::npos) << out;
    for (const char* covering : {kCovering, kSecondCovering}) {
        EXPECT_TRUE(Linked(saved, covering, kWall)) << covering;
        EXPECT_TRUE(Linked(saved, kWall, covering)) << covering;
    }
    // Each selected element has its selection line.
    EXPECT_NE(out.find("Sel: Object"), std::string::npos) << out;
    EXPECT_NE(out.find("Sel: Wall"), std::string::npos) << out;
}

TEST_F(CoveringMenuTest, AnOldAssociationMoves) {
    std::string out;
    const json saved = RunWithSelection({kCovering, kOtherWall}, out);
    EXPECT_NE(out.find("Number of associations: 1"), std::string::npos) << out;
    EXPECT_TRUE(Linked(saved, kCovering, kOtherWall));
    EXPECT_TRUE(Linked(saved, kOtherWall, kCovering));
    EXPECT_FALSE(Linked(saved, kCovering, kWall));
    EXPECT_FALSE(Linked(saved, kWall, kCovering));
}

TEST_F(CoveringMenuTest, AWrongSelectionGetsItsMessageAndChangesNoLink) {
    struct Case {
        const char* what;
        std::vector<std::string> selection;
        const char* message;
    } cases[] = {
        {"only coverings", {kCovering, kSecondCovering},
         "Warning: No building element is selected! Can't create covering association."},
        {"only a wall", {kWall}, "Warning: No covering is selected. Can't associate the building elements."},
        {"a window is no building element", {kSecondCovering, kWindow},
         "Warning: No building element is selected! Can't create covering association."},
        {"two walls", {kSecondCovering, kWall, kOtherWall},
         "Error:   More than one building elements are selected! Only one building element can be associated to "
         "the coverings."},
        {"nothing", {}, "Warning: No covering is selected. Can't associate the building elements."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        const json saved = RunWithSelection(c.selection, out);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("Association tool finished"), std::string::npos) << out;
        // The house's own association stays, and nothing else was linked.
        EXPECT_TRUE(Linked(saved, kCovering, kWall));
        EXPECT_FALSE(Linked(saved, kSecondCovering, kWall));
        EXPECT_FALSE(Linked(saved, kCovering, kOtherWall));
    }
}
