// Door and window objects through the command line's export: library-part objects whose parts derive from the
// host's exported door and window parts are written as an IfcDoor and an IfcWindow at their places, with their
// overall sizes from "A" and "B", their styles (a door part that is not left-opening swings right), and not as
// proxies, with a "Body" brep only when the option asks for bodies; the files pass the checker.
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

json Part(const char* name, const char* unId, const char* parentUnId, double a, double b, const json& extra) {
    json parameters = {{{"name", "A"}, {"type", 2}, {"value", a}},
                       {{"name", "B"}, {"type", 2}, {"value", b}},
                       {{"name", "ZZYZX"}, {"type", 2}, {"value", 0.1}}};
    for (const json& p : extra)
        parameters.push_back(p);
    return {{"format", "ifc2x2-library-part"},
            {"version", 1},
            {"name", name},
            {"kind", 4},
            {"unId", unId},
            {"parentUnId", parentUnId},
            {"a", a},
            {"b", b},
            {"parameters", parameters},
            {"sections", {{{"code", "3DSC"}, {"text", "BLOCK A, 0.1, B\n"}}}}};
}

json Object(const char* guid, int libIndex, double x, double y, const json& params) {
    return {{"type", "object"}, {"guid", guid},       {"story", 0},
            {"layer", 1},       {"libIndex", libIndex}, {"position", {x, y}},
            {"memo", {{"params", params}}}};
}

class DoorWindowObjectExport : public test_support::AppFolderTest {
protected:
    DoorWindowObjectExport() : AppFolderTest("ifc2x2-dw-objects-") {}
};

TEST_F(DoorWindowObjectExport, DoorAndWindowObjectsBecomeIfcDoorsAndWindowsWithTheirStyles) {
    const fs::path& folder = folder_;
    fs::create_directories(folder / "project" / "library");
    const fs::path examples(HOST_EXAMPLES_DIR);
    int exampleParts = 0;
    for (const fs::directory_entry& part : fs::directory_iterator(examples / "library")) {
        fs::create_symlink(part.path(), folder / "project" / "library" / part.path().filename());
        exampleParts += part.path().extension() == ".libpart";
    }
    // Named to sort after the example's parts: the example's indices stay.
    const json doorExtra = {{{"name", "ifc_left_opening"}, {"type", 13}, {"value", 0}},
                            {{"name", "ifc2x_optype"}, {"type", 12}, {"value", "IFC2x_SnglDoorSnglSwing"}}};
    std::ofstream(folder / "project" / "library" / "zz door object.libpart")
        << Part("zz door object", "{E1E4E301-0000-4000-8000-000000000301}-{00000000-0000-0000-0000-000000000000}",
                "{F000002C-5A11-4C0D-9E00-00000000502C}-{00000000-0000-0000-0000-000000000000}", 0.9, 2.1, doorExtra)
               .dump(2);
    std::ofstream(folder / "project" / "library" / "zz window object.libpart")
        << Part("zz window object", "{E1E4E302-0000-4000-8000-000000000302}-{00000000-0000-0000-0000-000000000000}",
                "{F0000030-5A11-4C0D-9E00-000000005030}-{00000000-0000-0000-0000-000000000000}", 1.2, 1.0, json::array())
               .dump(2);
    json house = json::parse(ReadText(examples / "house.json"));
    const json sizes = {{{"name", "A"}, {"type", 2}, {"value", 0.9}}, {{"name", "B"}, {"type", 2}, {"value", 2.1}}};
    json doorParams = sizes;
    for (const json& p : doorExtra)
        doorParams.push_back(p);
    house["elements"].push_back(Object("E1E4E303-0000-4000-8000-000000000303", exampleParts + 1, 30, 30, doorParams));
    house["elements"].push_back(Object("E1E4E304-0000-4000-8000-000000000304", exampleParts + 2, 34, 30,
                                       {{{"name", "A"}, {"type", 2}, {"value", 1.2}},
                                        {{"name", "B"}, {"type", 2}, {"value", 1.0}}}));
    std::ofstream(folder / "project" / "house.json") << house.dump(2);

    const fs::path out = folder / "objects.ifc";
    std::string report;
    ASSERT_EQ(Run("export '" + (folder / "project" / "house.json").string() + "' -o '" + out.string() + "'", &report),
              0)
        << report;
    const std::string file = ReadText(out);
    // Each object once, as its own entity with its sizes (millimetres) and its host GUID as tag; no proxy.
    EXPECT_EQ(CountOf(file, "=IFCDOOR\\([^;]*'E1E4E303-[^']*',2100\\.,900\\.\\);"), 1u);
    EXPECT_EQ(CountOf(file, "=IFCWINDOW\\([^;]*'E1E4E304-[^']*',1000\\.,1200\\.\\);"), 1u);
    // At their places on the story (millimetres).
    EXPECT_GE(CountOf(file, "=IFCCARTESIANPOINT\\(\\(30000\\.,30000\\.,0\\.\\)\\);"), 1u);
    EXPECT_GE(CountOf(file, "=IFCCARTESIANPOINT\\(\\(34000\\.,30000\\.,0\\.\\)\\);"), 1u);
    EXPECT_EQ(CountOf(file, "'zz (door|window) object'[^;]*IFCBUILDINGELEMENTPROXY|"
                            "IFCBUILDINGELEMENTPROXY\\([^;]*'zz (door|window) object'"),
              0u);
    // The styles, named by the parts and related to their element; the door swings right.
    EXPECT_EQ(CountOf(file, "=IFCDOORSTYLE\\([^;]*'zz door object'[^;]*\\.SINGLE_SWING_RIGHT\\."), 1u);
    EXPECT_EQ(CountOf(file, "=IFCWINDOWSTYLE\\([^;]*'zz window object'"), 1u);
    EXPECT_EQ(CountOf(file, "=IFCRELDEFINESBYTYPE\\([^;]*'zz (door|window) object'"), 2u);
    EXPECT_EQ(test_support::IfcCheckerReport(out), "");
    // The option "Door/Window as BREP" (on by default) gives each a "Body" brep beside its bounding box.
    const std::regex shaped("=IFC(DOOR|WINDOW)\\([^;]*,#(\\d+),'(E1E4E30[34])-");
    int shapes = 0;
    for (auto m = std::sregex_iterator(file.begin(), file.end(), shaped); m != std::sregex_iterator(); ++m) {
        const std::smatch& match = *m;
        SCOPED_TRACE(match[3].str());
        std::smatch shape;
        ASSERT_TRUE(std::regex_search(
            file, shape, std::regex("#" + match[2].str() + "=IFCPRODUCTDEFINITIONSHAPE\\(\\$,\\$,\\((#\\d+),")));
        EXPECT_TRUE(std::regex_search(file, std::regex(shape[1].str() + "=IFCSHAPEREPRESENTATION\\([^;]*'Body','Brep'")));
        ++shapes;
    }
    EXPECT_EQ(shapes, 2);
    // Turned off, the two go out without a shape.
    const fs::path without = folder / "without-bodies.ifc";
    std::ofstream(folder / "answers.txt") << "dialog 32590\n  check 22 off\n  ok\n";
    ASSERT_EQ(Run("--answers '" + (folder / "answers.txt").string() + "' export '" +
                      (folder / "project" / "house.json").string() + "' -o '" + without.string() + "'",
                  &report),
              0)
        << report;
    const std::string bare = ReadText(without);
    for (const char* filler : {"=IFCDOOR\\([^;]*,#\\d+,\\$,[^,]*,2100\\.,900\\.\\);",
                               "=IFCWINDOW\\([^;]*,#\\d+,\\$,[^,]*,1000\\.,1200\\.\\);"})
        EXPECT_EQ(CountOf(bare, filler), 1u) << filler;
    EXPECT_EQ(test_support::IfcCheckerReport(without), "");
}

} // namespace
