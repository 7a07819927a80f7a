// Menu item 9 of the command line on the example project: generation with an answers file, then recalculation
// and deletion on the saved result.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class UsableAreaCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The command line and the add-on are built with the whole project, not with this test program alone.
        fs::path app(IFC2X2_APP);
        if (!fs::exists(app) || !fs::exists(app.parent_path() / "libifc2x2.so"))
            GTEST_SKIP() << "the command line or the add-on library is not built";
        // A folder of each test's own: the tests run beside each other.
        folder_ = fs::path(IFC2X2_BINARY_DIR) / "test-output" / "zones-cli" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The saved projects name their library folder relative to themselves.
        fs::create_directory_symlink(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "library", folder_ / "library");
    }

    // Runs menu item 9 choosing the tool's radio item and answering Yes; the exit code.
    int RunMenu9(const fs::path& project, const fs::path& out, int toolItem) {
        fs::path answers = folder_ / ("answers-" + std::to_string(toolItem) + ".txt");
        std::ofstream(answers) << "dialog 32664\n  click " << toolItem << "\n  ok\nalert 1\n";
        // The host's folders (preferences, add-on data) go under the test's own home, never the user's.
        std::string command = std::string("\"") + IFC2X2_APP + "\" --home \"" + (folder_ / "home").string() +
                              "\" menu 9 \"" + project.string() + "\" -o \"" +
                              out.string() + "\" --answers \"" + answers.string() + "\" > \"" +
                              (folder_ / "stdout.txt").string() + "\" 2>&1";
        return std::system(command.c_str());
    }

    static json Read(const fs::path& file) {
        json j;
        std::ifstream(file) >> j;
        return j;
    }

    static std::vector<json> Zones(const json& project, int layer) {
        std::vector<json> zones;
        for (const json& e : project["elements"])
            if (e["type"] == "zone" && e.value("layer", 1) == layer)
                zones.push_back(e);
        return zones;
    }

    static int LayerIndex(const json& project, const std::string& name) {
        const json& layers = project["attributes"]["layers"];
        for (size_t k = 0; k < layers.size(); ++k)
            if (layers[k]["name"] == name)
                return int(k) + 1;
        return 0;
    }

    static double Param(const json& zone, const std::string& name) {
        for (const json& p : zone["memo"]["params"])
            if (p["name"] == name)
                return p["value"].get<double>();
        return NAN;
    }

    fs::path folder_;
};

TEST_F(UsableAreaCommandLine, GeneratesRecalculatesAndDeletesOnTheExampleProject) {
    fs::path generated = folder_ / "generated.json";
    ASSERT_EQ(RunMenu9(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json", generated, 6), 0);
    json project = Read(generated);
    int layer = LayerIndex(project, "GSA_USABLE_AREA");
    ASSERT_GT(layer, 0);
    std::vector<json> usable = Zones(project, layer);
    ASSERT_EQ(usable.size(), 2u);
    double written = 0;
    for (const json& z : Zones(project, 7))
        if (z["number"] == "201")
            written = Param(z, "gsa_usable_space_area");
    EXPECT_NEAR(written, 4.75 * 5.7, 1e-6);

    // Recalculation on the saved result, then deletion with nothing selected.
    fs::path recalculated = folder_ / "recalculated.json";
    ASSERT_EQ(RunMenu9(generated, recalculated, 7), 0);
    project = Read(recalculated);
    for (const json& z : Zones(project, 7)) {
        if (z["number"] == "202") {
            EXPECT_NEAR(Param(z, "gsa_usable_space_area"), 28.395, 1e-12);
        }
    }
    project["selection"] = json::array();
    fs::path unselected = folder_ / "unselected.json";
    std::ofstream(unselected) << project.dump(2);
    fs::path deleted = folder_ / "deleted.json";
    ASSERT_EQ(RunMenu9(unselected, deleted, 8), 0);
    project = Read(deleted);
    EXPECT_TRUE(Zones(project, LayerIndex(project, "GSA_USABLE_AREA")).empty());
    EXPECT_EQ(Zones(project, 7).size(), 5u);
}

// Two rooms of one number on one storey: regenerating one of them replaces its own usable-area zone and leaves
// the other room's, though the run warns of the duplicated number.
TEST_F(UsableAreaCommandLine, RegeneratingOneOfTwoRoomsOfANumberKeepsTheOthersUsableZone) {
    json house = Read(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json");
    const std::string west = "00000000-0000-4000-8000-000000000093", east = "00000000-0000-4000-8000-000000000094";
    for (json& element : house["elements"])
        if (element["guid"] == east) {
            element["number"] = "201";
            for (json& p : element["memo"]["params"])
                if (p["name"] == "ROOM_NUMBER")
                    p["value"] = "201";
        }
    house["selection"] = json::array({west, east});
    const fs::path twins = folder_ / "twins.json";
    std::ofstream(twins) << house.dump(2);
    const fs::path generated = folder_ / "twins-generated.json";
    ASSERT_EQ(RunMenu9(twins, generated, 6), 0);
    json project = Read(generated);
    const int layer = LayerIndex(project, "GSA_USABLE_AREA");
    ASSERT_GT(layer, 0);
    std::vector<json> before = Zones(project, layer);
    ASSERT_EQ(before.size(), 2u);

    project["selection"] = json::array({west});
    const fs::path westOnly = folder_ / "twins-west-selected.json";
    std::ofstream(westOnly) << project.dump(2);
    const fs::path regenerated = folder_ / "twins-regenerated.json";
    ASSERT_EQ(RunMenu9(westOnly, regenerated, 6), 0);
    std::ifstream printed(folder_ / "stdout.txt");
    const std::string output((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
    EXPECT_NE(output.find("Warning! Duplicated Room Number:201"), std::string::npos) << output;
    std::vector<json> after = Zones(Read(regenerated), layer);
    ASSERT_EQ(after.size(), 2u);
    // One usable-area zone is the one made before (the east room's, untouched), the other is new.
    int kept = 0;
    for (const json& zone : after)
        for (const json& old : before)
            if (zone["guid"] == old["guid"]) {
                ++kept;
                EXPECT_EQ(zone["memo"]["coords"], old["memo"]["coords"]);
                // The east room lies right of x = 5.
                EXPECT_GT(zone["stampPosition"][0].get<double>(), 5.0);
            }
    EXPECT_EQ(kept, 1);
}

// The same two rooms, both generated: the recalculation writes each room the area of its own usable-area zone,
// where pairing by number alone gave both rooms the area of one of them.
TEST_F(UsableAreaCommandLine, RecalculatingTwoRoomsOfANumberGivesEachItsOwnArea) {
    json house = Read(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json");
    const std::string west = "00000000-0000-4000-8000-000000000093", east = "00000000-0000-4000-8000-000000000094";
    for (json& element : house["elements"])
        if (element["guid"] == east) {
            element["number"] = "201";
            for (json& p : element["memo"]["params"])
                if (p["name"] == "ROOM_NUMBER")
                    p["value"] = "201";
        }
    house["selection"] = json::array({west, east});
    const fs::path twins = folder_ / "twins.json";
    std::ofstream(twins) << house.dump(2);
    const fs::path generated = folder_ / "twins-generated.json";
    ASSERT_EQ(RunMenu9(twins, generated, 6), 0);
    // The generated areas are wiped, so that only the recalculation can write them again.
    json project = Read(generated);
    for (json& element : project["elements"])
        if (element["guid"] == west || element["guid"] == east)
            for (json& p : element["memo"]["params"])
                if (p["name"] == "gsa_usable_space_area")
                    p["value"] = 0.0;
    project["selection"] = json::array();
    const fs::path wiped = folder_ / "twins-wiped.json";
    std::ofstream(wiped) << project.dump(2);
    const fs::path recalculated = folder_ / "twins-recalculated.json";
    ASSERT_EQ(RunMenu9(wiped, recalculated, 7), 0);
    double westArea = NAN, eastArea = NAN;
    const json result = Read(recalculated);
    for (const json& element : result["elements"]) {
        if (element["guid"] == west)
            westArea = Param(element, "gsa_usable_space_area");
        if (element["guid"] == east)
            eastArea = Param(element, "gsa_usable_space_area");
    }
    EXPECT_NEAR(westArea, 4.75 * 5.7, 1e-9);
    EXPECT_NEAR(eastArea, 28.395, 1e-9);
}

// The recalculation shows and unlocks the usable-area layer while it works and gives it back its hidden flag, the
// one it had before the command: the layer the generation hides stays hidden, a shown one stays shown, and neither
// is left locked.
TEST_F(UsableAreaCommandLine, RecalculationGivesTheLayerBackItsHiddenFlagUnlocked) {
    const fs::path generated = folder_ / "generated.json";
    ASSERT_EQ(RunMenu9(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json", generated, 6), 0);
    struct Case {
        bool hidden;
        bool locked;
    };
    for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string("hidden ") + (c.hidden ? "yes" : "no") + ", locked " + (c.locked ? "yes" : "no"));
        json project = Read(generated);
        const int layer = LayerIndex(project, "GSA_USABLE_AREA");
        ASSERT_GT(layer, 0);
        json& attributes = project["attributes"]["layers"][size_t(layer - 1)];
        attributes["hidden"] = c.hidden;
        attributes["locked"] = c.locked;
        project["selection"] = json::array();
        const fs::path before = folder_ / "layer-before.json", after = folder_ / "layer-after.json";
        std::ofstream(before) << project.dump(2);
        ASSERT_EQ(RunMenu9(before, after, 7), 0);
        const json result = Read(after);
        const json& back = result["attributes"]["layers"][size_t(layer - 1)];
        EXPECT_EQ(back["hidden"], c.hidden);
        EXPECT_EQ(back["locked"], false);
    }
}

} // namespace
