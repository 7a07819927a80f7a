// The openings of imported slabs, roofs and beams through the command line: a through-opening inside a slab
// becomes a hole of the host slab; an opening across the slab's edge, a slab's recess, a roof's opening, a
// beam's opening and the opening of a slab without a body (cut from the plate it aggregates) each become one
// hidden object on the layer "IfcOpening2Hide" that subtracts from its element. Imported into the example
// house, whose library holds the fixed opening part, the openings go out again as openings of their kind that
// void their elements.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using nlohmann::json;

constexpr int32_t kSubtraction = 0x53535542; // 'SSUB'

class SlabOpeningsThroughApp : public test_support::AppFolderTest {
protected:
    SlabOpeningsThroughApp() : AppFolderTest("ifc2x2-slab-openings-") {}
};

TEST_F(SlabOpeningsThroughApp, EveryOpeningOfASlabRoofAndBeamCutsItsElement) {
    const fs::path& folder = folder_;
    const fs::path fixture =
        fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import" / "slab-openings.ifc";
    std::string out;
    ASSERT_EQ(Run("import '" + fixture.string() + "' -o '" + (folder / "imported.json").string() + "'", &out), 0)
        << out;
    EXPECT_EQ(out.find("Unhandled Opening"), std::string::npos) << out;

    const json project = json::parse(ReadText(folder / "imported.json"));
    int hiddenLayer = 0;
    const json& layers = project["attributes"]["layers"];
    for (size_t k = 0; k < layers.size(); ++k)
        if (layers[k].value("name", "") == "IfcOpening2Hide")
            hiddenLayer = int(k) + 1;
    ASSERT_GT(hiddenLayer, 0) << out;
    std::map<std::string, const json*> byGuid;
    std::set<std::string> hidden;
    for (const json& e : project["elements"]) {
        byGuid[e["guid"].get<std::string>()] = &e;
        if (e["type"] == "object" && e.value("layer", 1) == hiddenLayer)
            hidden.insert(e["guid"].get<std::string>());
    }
    // The slab keeps its inside opening as a hole.
    const json* slab = nullptr;
    for (const json& e : project["elements"])
        if (e["type"] == "slab")
            slab = &e;
    ASSERT_NE(slab, nullptr) << out;
    EXPECT_EQ(slab->value("polyContours", 0), 2);

    // Every other opening: one hidden object subtracting from its element.
    std::map<std::string, int> linksOnto;
    std::set<std::string> operators;
    for (const json& link : project["solidLinks"]) {
        const std::string op = link["operator"].get<std::string>();
        EXPECT_EQ(hidden.count(op), 1u) << op;
        EXPECT_EQ(link["kind"].get<int32_t>(), kSubtraction);
        operators.insert(op);
        ++linksOnto[link["target"].get<std::string>()];
    }
    EXPECT_EQ(hidden.size(), 5u) << out;
    EXPECT_EQ(operators, hidden);
    EXPECT_EQ(linksOnto[slab->at("guid").get<std::string>()], 2) << "the edge opening and the recess";
    linksOnto.erase(slab->at("guid").get<std::string>());
    // The roof, the beam and the plate, one opening each.
    ASSERT_EQ(linksOnto.size(), 3u);
    for (const auto& [target, count] : linksOnto) {
        ASSERT_EQ(byGuid.count(target), 1u) << target;
        EXPECT_EQ(hidden.count(target), 0u);
        EXPECT_EQ(count, 1) << byGuid[target]->at("type");
    }
}

TEST_F(SlabOpeningsThroughApp, OpeningsOfTheExampleLibraryGoOutAgainAsOpeningsOfTheirKind) {
    const fs::path fixture =
        fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import" / "slab-openings.ifc";
    const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
    const fs::path imported = folder_ / "house-with-openings.json", exported = folder_ / "again.ifc";
    std::string out;
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + house.string() + "' -o '" + imported.string() + "'", &out),
              0)
        << out;
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + exported.string() + "'", &out), 0) << out;
    EXPECT_TRUE(test_support::PassesIfcChecker(exported));
    const std::string text = ReadText(exported);
    // Each opening of the file (its GlobalId kept) is an opening element with its object type again, voiding
    // the element it was cut from; none is written as a solid proxy of the opening part.
    const struct {
        const char* globalId;
        const char* objectType;
    } openings[] = {{"3XvE4B001008000000000B", "Opening"}, {"3XvE4D001008000000000D", "Recess"},
                    {"3XvE4G001008000000000G", "Opening"}, {"3XvE4J001008000000000J", "Opening"},
                    {"3XvE4q001008000000000q", "Opening"}};
    for (const auto& o : openings) {
        SCOPED_TRACE(o.globalId);
        const std::regex element("#([0-9]+)=IFCOPENINGELEMENT\\('" + std::string(o.globalId) +
                                 "',#[0-9]+,[^,]*,[^,]*,'([^']*)'");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(text, found, element));
        EXPECT_EQ(found[2].str(), o.objectType);
        EXPECT_EQ(test_support::CountOf(text, "=IFCRELVOIDSELEMENT\\([^;]*,#[0-9]+,#" + found[1].str() + "\\);"), 1u);
    }
    EXPECT_EQ(test_support::CountOf(text, "=IFCBUILDINGELEMENTPROXY\\([^;]*Ifc2x2_OpeningExtruded"), 0u);
}

} // namespace
