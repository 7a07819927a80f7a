// The house exported the way the host does it, through the add-on library: every wall, opening, door and
// window in the file that passes the checker; exported again from the saved project, no wall is written twice
// and every wall, door and window keeps its GlobalId.
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "host/Protocol.h"
#include "host/Registry.h"
#include "hostkit/Environment.h"
#include "support/HostRun.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// Once the add-on library was unloaded, its process-wide caches cannot be told from leaks.
extern "C" __attribute__((weak)) int __lsan_is_turned_off() { return test_support::AddOnUnloaded() ? 1 : 0; }

namespace {

using test_support::HostRun;

struct Written {
    std::map<std::string, int> entities;             // entity name -> count
    std::map<std::string, std::string> globalIds;    // entity and host element tag -> GlobalId
};

// The walls, doors and windows of a STEP file, by the tag their host element gives them.
Written ReadWritten(const fs::path& file) {
    Written out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // "#n=ENTITY('GlobalId',...": the entity, its first text and the first host tag ('00000000-...').
        const size_t equals = line.find('='), open = line.find('(');
        if (line.empty() || line[0] != '#' || equals == std::string::npos || open == std::string::npos || open < equals)
            continue;
        const std::string entity = line.substr(equals + 1, open - equals - 1);
        ++out.entities[entity];
        if (entity != "IFCWALLSTANDARDCASE" && entity != "IFCWALL" && entity != "IFCDOOR" && entity != "IFCWINDOW")
            continue;
        const size_t idEnd = line.find('\'', open + 2);
        const size_t tagStart = line.find("'00000000-");
        if (line.compare(open + 1, 1, "'") != 0 || idEnd == std::string::npos || tagStart == std::string::npos)
            continue;
        const size_t tagEnd = line.find('\'', tagStart + 1);
        out.globalIds[entity + " " + line.substr(tagStart + 1, tagEnd - tagStart - 1)] =
            line.substr(open + 2, idEnd - open - 2);
    }
    return out;
}

class WallRunTest : public ::testing::Test {
protected:
    WallRunTest() {
        root_ = fs::temp_directory_path() / ("ifc2x2-walls-run-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~WallRunTest() override {
        std::error_code ec;
        if (!HasFailure())
            fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_F(WallRunTest, TheHouseKeepsItsWallsDoorsAndWindowsOnASecondExport) {
    const fs::path first = root_ / "house.ifc", saved = root_ / "saved-house.json", second = root_ / "again.ifc";
    {
        HostRun run(root_ / "home");
        ASSERT_TRUE(run.Start(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
        ASSERT_EQ(run.Save(first), hostkit::kOk);
        ASSERT_TRUE(run.SaveProject(saved));
    }
    EXPECT_TRUE(test_support::PassesIfcChecker(first));
    const Written one = ReadWritten(first);
    for (const char* entity : {"IFCWALLSTANDARDCASE", "IFCWALL", "IFCOPENINGELEMENT", "IFCRELVOIDSELEMENT",
                               "IFCRELFILLSELEMENT", "IFCDOOR", "IFCWINDOW", "IFCMATERIALLAYERSETUSAGE"})
        ASSERT_EQ(one.entities.count(entity), 1u) << entity;
    EXPECT_EQ(one.entities.at("IFCWALLSTANDARDCASE") + one.entities.at("IFCWALL"), 13);
    // Seven openings of doors and windows, and the two holes of the office floor's slab.
    EXPECT_EQ(one.entities.at("IFCOPENINGELEMENT"), 9);
    EXPECT_EQ(one.entities.at("IFCRELVOIDSELEMENT"), 9);
    EXPECT_EQ(one.entities.at("IFCRELFILLSELEMENT"), 7);
    EXPECT_EQ(one.entities.at("IFCDOOR"), 2);
    EXPECT_EQ(one.entities.at("IFCWINDOW"), 5);
    // A material association for each standard wall and for each of the three slabs and two roofs; their layer
    // set usages are shared by the elements of one material, thickness, offset and direction: four in the house.
    ASSERT_EQ(one.entities.count("IFCRELASSOCIATESMATERIAL"), 1u);
    EXPECT_GE(one.entities.at("IFCRELASSOCIATESMATERIAL"), one.entities.at("IFCWALLSTANDARDCASE") + 5);
    EXPECT_EQ(one.entities.at("IFCMATERIALLAYERSETUSAGE"), 4);
    EXPECT_EQ(one.globalIds.size(), 20u);
    {
        HostRun run(root_ / "home");
        ASSERT_TRUE(run.Start(saved));
        ASSERT_EQ(run.Save(second), hostkit::kOk);
    }
    EXPECT_TRUE(test_support::PassesIfcChecker(second));
    const Written two = ReadWritten(second);
    ASSERT_EQ(two.entities.count("IFCWALLSTANDARDCASE") + two.entities.count("IFCWALL"), 2u);
    EXPECT_EQ(two.entities.at("IFCWALLSTANDARDCASE") + two.entities.at("IFCWALL"), 13);
    EXPECT_EQ(two.globalIds, one.globalIds);
}

} // namespace
