// Walls that the host draws as library-part objects, and windows whose part is wall-like, through the command
// line's export: an object of a wall part is an IfcWall with its body and the opening its script declares in an
// opening head (voiding it, where the script cuts, under a GlobalId that stays from one export to the next), an
// object of the host's standard wall part also has its axis, a wall-like window is written as an IfcWall and not
// as a window, and a slanted host wall is an IfcWall; the file passes the checker.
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
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::CountOf;
using test_support::ReadText;
using nlohmann::json;

constexpr const char* kNullRevision = "-{00000000-0000-0000-0000-000000000000}";

std::string FirstMatch(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) && match.size() > 1 ? match[1].str() : std::string();
}

json Sizes(double a, double b, double height) {
    return {{{"name", "A"}, {"type", 2}, {"value", a}},
            {{"name", "B"}, {"type", 2}, {"value", b}},
            {{"name", "ZZYZX"}, {"type", 2}, {"value", height}}};
}

json Part(const char* name, int kind, const std::string& unId, const std::string& parentUnId, double a, double b,
          double height, const json& sections) {
    json part = {{"format", "ifc2x2-library-part"},
                 {"version", 1},
                 {"name", name},
                 {"kind", kind},
                 {"unId", unId + kNullRevision},
                 {"a", a},
                 {"b", b},
                 {"parameters", Sizes(a, b, height)},
                 {"sections", sections}};
    if (!parentUnId.empty())
        part["parentUnId"] = parentUnId + kNullRevision;
    return part;
}

class WallPartsExportApp : public test_support::AppFolderTest {
protected:
    WallPartsExportApp() : AppFolderTest("ifc2x2-wall-parts-") {}
    void SetUp() override {
        AppFolderTest::SetUp();
        fs::create_directories(folder_ / "project" / "library");
    }
    // Exports the project into the file and answers its text.
    std::string Export(const char* name) {
        const fs::path out = folder_ / name;
        std::string report;
        EXPECT_EQ(Run("export '" + (folder_ / "project" / "house.json").string() + "' -o '" + out.string() + "'",
                      &report),
                  0)
            << report;
        EXPECT_EQ(test_support::IfcCheckerReport(out), "");
        return ReadText(out);
    }
};

TEST_F(WallPartsExportApp, WallObjectsAndWallLikeWindowsAreWrittenAsWalls) {
    const fs::path examples(HOST_EXAMPLES_DIR);
    int exampleParts = 0;
    for (const fs::directory_entry& part : fs::directory_iterator(examples / "library")) {
        fs::create_symlink(fs::absolute(part.path()), folder_ / "project" / "library" / part.path().filename());
        exampleParts += part.path().extension() == ".libpart";
    }
    // A wall part whose script cuts one opening, declared in its opening head: 0.2 A wide and 0.4 ZZYZX high,
    // at (0.4 A, 0, 0.5 ZZYZX) through the wall's thickness.
    const std::string head = "!Begin opening head\nGUID = \"{3E1A0000-0000-4000-8000-000000000001}\"\nDEPTH = 0.3\n"
                             "MUL A, B, ZZYZX\nXFORM 1, 0, 0, 0.4, 0, 0, 1, 0, 0, 1, 0, 0.5\n"
                             "CUTPOLY 4, 0, 0, 0.2, 0, 0.2, 0.4, 0, 0.4\nDEL 2\nBLOCK A, B, ZZYZX\nCUTEND\n";
    // Named to sort after the example's parts: the example's indices stay.
    std::ofstream(folder_ / "project" / "library" / "zz wall object.libpart")
        << Part("zz wall object", 4, "{3E1A0001-0000-4000-8000-000000000001}", "", 4, 0.3, 2.5,
                {{{"code", "3DSC"}, {"text", head}}, {{"code", "IFCS"}, {"subIndex", -1}, {"text", "IFCWALL_ARBITRARY"}}})
               .dump(1);
    const json block = {{{"code", "3DSC"}, {"text", "BLOCK A, B, ZZYZX\n"}}};
    std::ofstream(folder_ / "project" / "library" / "zz wall standard.libpart")
        << Part("zz wall standard", 4, "{3E1A0002-0000-4000-8000-000000000002}",
                "{F0000024-5A11-4C0D-9E00-000000005024}", 5, 0.25, 2.8, block)
               .dump(1);
    std::ofstream(folder_ / "project" / "library" / "zz wall window.libpart")
        << Part("zz wall window", 2, "{3E1A0003-0000-4000-8000-000000000003}",
                "{F0000025-5A11-4C0D-9E00-000000005025}", 1.0, 0.1, 1.2, block)
               .dump(1);

    json house = json::parse(ReadText(examples / "house.json"));
    auto object = [](const char* guid, int libIndex, double x, double y, double a, double b, double height) {
        return json{{"type", "object"},  {"guid", guid}, {"story", 0},      {"layer", 1},
                    {"libIndex", libIndex}, {"position", {x, y}}, {"a", a}, {"b", b},
                    {"memo", {{"params", Sizes(a, b, height)}}}};
    };
    house["elements"].push_back(object("3E1A0011-0000-4000-8000-000000000011", exampleParts + 1, 40, 40, 4, 0.3, 2.5));
    house["elements"].back()["attr"] = {1, 1, 1, 1, 1, 1, 2}; // filled with the second fill, "Brick"
    house["elements"].push_back(object("3E1A0012-0000-4000-8000-000000000012", exampleParts + 2, 40, 50, 5, 0.25, 2.8));
    house["elements"].push_back({{"type", "wall"}, {"guid", "3E1A0021-0000-4000-8000-000000000021"}, {"story", 0},
                                 {"layer", 1}, {"begin", {60, 60}}, {"end", {66, 60}}, {"profileMode", 3},
                                 {"profileLength", {1.3, 1.3}}});
    house["elements"].push_back({{"type", "wall"}, {"guid", "3E1A0022-0000-4000-8000-000000000022"}, {"story", 0},
                                 {"layer", 1}, {"begin", {60, 70}}, {"end", {66, 70}}});
    house["elements"].push_back({{"type", "window"}, {"guid", "3E1A0031-0000-4000-8000-000000000031"}, {"story", 0},
                                 {"layer", 1}, {"ownerGuid", "3E1A0022-0000-4000-8000-000000000022"},
                                 {"libIndex", exampleParts + 3}, {"width", 1.0}, {"height", 1.2},
                                 {"centerPosition", 2.0}, {"sill", 0.9},
                                 {"memo", {{"params", Sizes(1.0, 0.1, 1.2)}}}});
    std::ofstream(folder_ / "project" / "house.json") << house.dump(1);

    const std::string file = Export("first.ifc");
    auto wallOf = [](const char* guid) { return std::string("=IFCWALL\\('[^;]*'") + guid + "-[^']*'\\);"; };
    // The wall object: a wall with its body, not a proxy, voided by the opening of its head.
    EXPECT_EQ(CountOf(file, wallOf("3E1A0011")), 1u);
    EXPECT_EQ(CountOf(file, "=IFCBUILDINGELEMENTPROXY\\([^;]*'3E1A00"), 0u);
    const std::string wallId = FirstMatch(file, "#(\\d+)=IFCWALL\\([^;]*'3E1A0011-");
    const std::string openingId =
        FirstMatch(file, "#(\\d+)=IFCOPENINGELEMENT\\([^;]*'\\{3E1A0000-0000-4000-8000-000000000001\\}'\\);");
    ASSERT_FALSE(wallId.empty());
    ASSERT_FALSE(openingId.empty());
    EXPECT_EQ(CountOf(file, "=IFCRELVOIDSELEMENT\\([^;]*,#" + wallId + ",#" + openingId + "\\);"), 1u);
    // Its fill is its material.
    const std::string brickId = FirstMatch(file, "#(\\d+)=IFCMATERIAL\\('Brick'\\);");
    ASSERT_FALSE(brickId.empty());
    EXPECT_EQ(
        CountOf(file, "=IFCRELASSOCIATESMATERIAL\\([^;]*[(,]#" + wallId + "[,)][^;]*,#" + brickId + "\\);"),
        1u);
    // Where the script cuts (millimetres): 0.8 wide and 1 high from (1.6, 0, 1.25) in the wall's system.
    EXPECT_GE(CountOf(file, "=IFCCARTESIANPOINT\\(\\(1600\\.,0\\.,1250\\.\\)\\);"), 1u);
    EXPECT_GE(CountOf(file, "=IFCCARTESIANPOINT\\(\\(800\\.,1000\\.\\)\\);"), 1u);
    // The standard wall part has its axis along its length.
    EXPECT_EQ(CountOf(file, wallOf("3E1A0012")), 1u);
    EXPECT_GE(CountOf(file, "=IFCCARTESIANPOINT\\(\\(5000\\.,0\\.\\)\\);"), 1u);
    // The wall-like window is a wall of its own: no window, no opening of it.
    EXPECT_EQ(CountOf(file, wallOf("3E1A0031")), 1u);
    EXPECT_EQ(CountOf(file, "=IFC(WINDOW|OPENINGELEMENT)\\([^;]*'3E1A0031-"), 0u);
    // The slanted host wall.
    EXPECT_EQ(CountOf(file, wallOf("3E1A0021")), 1u);

    // The opening of the head keeps its GlobalId in the next export.
    const std::string again = Export("second.ifc");
    const std::string pattern = "=IFCOPENINGELEMENT\\('([^']*)'[^;]*'\\{3E1A0000-";
    EXPECT_FALSE(FirstMatch(file, pattern).empty());
    EXPECT_EQ(FirstMatch(again, pattern), FirstMatch(file, pattern));
}

} // namespace
