// Hidden and locked layers through the command line: an export shows and unlocks every layer while it runs, so that
// the elements on them are written, and gives the layers their states back afterwards; an import leaves them shown
// and unlocked, so that what it placed on them is seen. The example project with two of its layers hidden and
// locked.
#include "support/AppFolderTest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class LayerStatesThroughAppTest : public test_support::AppFolderTest {
protected:
    LayerStatesThroughAppTest() : AppFolderTest("ifc2x2-layer-states-", true) {}

    void SetUp() override {
        AppFolderTest::SetUp();
        const fs::path examples = fs::path(IFC2X2_SOURCE_DIR) / "examples";
        Json project = Json::parse(test_support::ReadText(examples / "house.json"));
        for (Json& library : project["libraries"])
            library = (examples / library.get<std::string>()).string();
        Json& layers = project["attributes"]["layers"];
        ASSERT_GE(layers.size(), 3u);
        for (size_t k = 1; k <= 2; ++k) {
            layers[k]["hidden"] = true;
            layers[k]["locked"] = true;
        }
        hidden_ = folder_ / "hidden.json";
        test_support::WriteText(hidden_, project.dump(1));
    }

    // The layers' states of a project file: "name:hidden,locked" for each layer that is hidden or locked.
    static std::string HiddenOrLocked(const fs::path& file) {
        const Json project = Json::parse(test_support::ReadText(file));
        std::string states;
        for (const Json& layer : project["attributes"]["layers"])
            if (layer.value("hidden", false) || layer.value("locked", false))
                states += layer["name"].get<std::string>() + ":" + (layer.value("hidden", false) ? "hidden" : "") +
                          "," + (layer.value("locked", false) ? "locked" : "") + " ";
        return states;
    }
    static size_t Walls(const std::string& step) {
        const std::regex wall("\n#\\d+=IFCWALL(STANDARDCASE)?\\(");
        return size_t(std::distance(std::sregex_iterator(step.begin(), step.end(), wall), std::sregex_iterator()));
    }

    fs::path hidden_;
};

TEST_F(LayerStatesThroughAppTest, AnExportWritesTheElementsOfHiddenLayersAndGivesTheStatesBack) {
    ASSERT_EQ(HiddenOrLocked(hidden_), "Walls:hidden,locked Slabs:hidden,locked ");
    std::string report;
    const fs::path file = folder_ / "hidden.ifc";
    ASSERT_EQ(Run("export '" + hidden_.string() + "' -o '" + file.string() + "'", &report), 0) << report;
    EXPECT_EQ(Walls(test_support::ReadText(file)), 13u) << report;
    // The export into the local database runs the same export and saves the project after it.
    const fs::path after = folder_ / "after-export.json";
    ASSERT_EQ(Run("menu 14 '" + hidden_.string() + "' -o '" + after.string() + "'", &report), 0) << report;
    EXPECT_EQ(HiddenOrLocked(after), "Walls:hidden,locked Slabs:hidden,locked ") << report;
}

TEST_F(LayerStatesThroughAppTest, AnImportLeavesEveryLayerShownAndUnlocked) {
    const fs::path file = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "pset-exchange" / "draughting.ifc";
    const fs::path after = folder_ / "after-import.json";
    std::string report;
    ASSERT_EQ(Run("import '" + file.string() + "' '" + hidden_.string() + "' -o '" + after.string() + "'", &report), 0)
        << report;
    EXPECT_EQ(HiddenOrLocked(after), "") << report;
}

} // namespace
