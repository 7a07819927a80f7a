// Library-part objects and lamps through the command line: the example house's chair, toilet, lamp, railing
// part and box are exported as the entities their classification gives, with their type objects and mapped
// brep bodies; the file passes the checker; the import gives back host objects and a lamp at the same places,
// each with a generated library part.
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
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using nlohmann::json;

constexpr double kSamePlace = 0.001; // host metres and radians: what the round trip keeps

bool Contains(const std::string& text, const std::string& pattern) { return std::regex_search(text, std::regex(pattern)); }

class ObjectsThroughAppTest : public test_support::AppSuiteFolderTest<ObjectsThroughAppTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-objects-");
        const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
        exported_ = Run("export '" + house.string() + "' -o '" + Path("house.ifc") + "'") == 0;
        imported_ = exported_ && Run("import '" + Path("house.ifc") + "' -o '" + Path("imported.json") + "'") == 0;
    }
    static inline bool exported_ = false;
    static inline bool imported_ = false;
};

} // namespace

TEST_F(ObjectsThroughAppTest, EachObjectIsTheEntityOfItsKind) {
    ASSERT_TRUE(exported_);
    const std::string file = ReadText(folder_ / "house.ifc");
    struct Case {
        const char* what;
        const char* pattern;
    } cases[] = {
        // A furniture part with the standard chair as ancestor: its type object takes the fixed name.
        {"chair", "IFCFURNISHINGELEMENT\\('[^']*',#\\d+,'sample chair'"},
        {"chair type", "IFCFURNITURETYPE\\('[^']*',#\\d+,'Chair',\\$,\\$,\\$,\\$,\\$,'sample chair',\\.NOTDEFINED\\.\\)"},
        {"toilet", "IFCFLOWTERMINAL\\('[^']*',#\\d+,'sample toilet'"},
        {"toilet type", "IFCSANITARYTERMINALTYPE\\('[^']*',#\\d+,'TOILET',[^;]*'sample toilet',\\.NOTDEFINED\\.\\)"},
        {"lamp", "IFCFLOWTERMINAL\\('[^']*',#\\d+,'sample lamp'"},
        {"lamp type", "IFCLIGHTFIXTURETYPE\\('[^']*',#\\d+,'sample lamp',[^;]*\\.NOTDEFINED\\.\\)"},
        // A railing part is a railing; plain objects become proxies.
        {"railing part", "IFCRAILING\\('[^']*',#\\d+,'sample railing'"},
        {"box", "IFCBUILDINGELEMENTPROXY\\('[^']*',#\\d+,'sample box',\\$,'sample box'"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Contains(file, c.pattern)) << c.what;
    // Empty optional lists of a type object stay unset.
    EXPECT_FALSE(Contains(file, "TYPE\\([^;]*\\(\\)")) << "an empty list was written";
    EXPECT_TRUE(Contains(file, "IFCSHAPEREPRESENTATION\\([^;]*'Body','(Brep|MappedRepresentation)'"));
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "house.ifc"), "");
}

TEST_F(ObjectsThroughAppTest, ImportedBackAsObjectsAndALamp) {
    ASSERT_TRUE(imported_);
    const json original = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    const json back = json::parse(ReadText(folder_ / "imported.json"));
    int compared = 0;
    for (const json& before : original["elements"]) {
        // Grid markers (tied to their grid by their GUID field) come back as markers, not as objects.
        if ((before["type"] != "object" && before["type"] != "lamp") || before.contains("guidField"))
            continue;
        SCOPED_TRACE(before["guid"].get<std::string>());
        const json* after = nullptr;
        // The import gives new host GUIDs: the element is found by type, story and place.
        for (const json& e : back["elements"])
            if (e["type"] == before["type"] && e.value("story", 0) == before.value("story", 0) &&
                std::abs(e["position"][0].get<double>() - before["position"][0].get<double>()) < kSamePlace &&
                std::abs(e["position"][1].get<double>() - before["position"][1].get<double>()) < kSamePlace)
                after = &e;
        ASSERT_NE(after, nullptr);
        EXPECT_NEAR(after->value("level", 0.0), before.value("level", 0.0), kSamePlace);
        EXPECT_NEAR(after->value("angle", 0.0), before.value("angle", 0.0), kSamePlace);
        EXPECT_GT(after->value("libIndex", 0), 0);
        ++compared;
    }
    // The chair, toilet, lamp, railing part and box, and the stair, covering, curtain wall and roof part.
    EXPECT_EQ(compared, 9);
    // Each body became a generated part in the add-on's library folder; beside them, the doors and windows,
    // whose parts the new project lacks, get parts made of the bodies they were written with (one door part per
    // width, and one part for the five windows of one size, whose bodies stand alike at their places whatever
    // their reveal depths), none of them a mere wall hole.
    // The grid gets the one grid-marker part the add-on files when the host's is missing.
    int parts = 0, wallHoles = 0, fillers = 0, gridMarkers = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_ / "home")) {
        if (entry.path().extension() != ".libpart")
            continue;
        const std::string text = ReadText(entry.path());
        if (text.find("IFCDESIGNGRID") != std::string::npos)
            ++gridMarkers;
        else if (text.find("_WALLHOLE") != std::string::npos)
            ++wallHoles;
        else if (text.find("IFCDOOR_ARBITRARY") != std::string::npos ||
                 text.find("IFCWINDOW_ARBITRARY") != std::string::npos)
            ++fillers;
        else
            ++parts;
    }
    EXPECT_EQ(parts, 9);
    EXPECT_EQ(wallHoles, 0);
    EXPECT_EQ(fillers, 3);
    EXPECT_EQ(gridMarkers, 1);
}

// Building-service, structural and furnishing elements of a file through the command line: each becomes an object
// (a terminal typed as a light fixture a lamp), two equal furnishing elements share one part, and the imported
// project exported again writes each as its entity (an electric distribution point as one, not as the flow
// controller its part stands for) in a file that passes the checker. The host keeps no bar
// dimensions, so a reinforcing bar and a tendon carry the diameter of their bodies and the area of a round bar
// of it as their mandatory attributes, and a reinforcing mesh bars half as thick as its body at its edges.
TEST_F(ObjectsThroughAppTest, ServiceStructuralAndFurnishingElementsGoOutAsTheirEntities) {
    const fs::path file = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                          "service-structural-furniture.ifc";
    ASSERT_EQ(test_support::IfcCheckerReport(file), "");
    ASSERT_EQ(Run("import '" + file.string() + "' -o '" + Path("service.json") + "'"), 0);
    const json project = json::parse(ReadText(folder_ / "service.json"));
    std::map<std::string, json> byText;
    for (const json& e : project["elements"])
        byText[e.value("text", std::string())] = e;
    ASSERT_EQ(byText.size(), 15u);
    EXPECT_EQ(byText["Light"]["type"], "lamp");
    EXPECT_EQ(byText["Basin"]["type"], "object");
    EXPECT_EQ(byText["Chair 1"]["libIndex"], byText["Chair 2"]["libIndex"]);
    EXPECT_NE(byText["Chair 1"]["libIndex"], byText["Tank"]["libIndex"]);

    ASSERT_EQ(Run("export '" + Path("service.json") + "' -o '" + Path("service.ifc") + "'"), 0);
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "service.ifc"), "");
    const std::string text = ReadText(folder_ / "service.ifc");
    for (const char* entity :
         {"IFCFLOWSTORAGEDEVICE('Tank", "IFCFLOWTERMINAL('Light", "IFCFLOWTERMINAL('Basin", "IFCFURNISHINGELEMENT('Chair 1",
          "IFCFURNISHINGELEMENT('Chair 2", "IFCTRANSPORTELEMENT('Lift", "IFCFOOTING('Footing", "IFCPILE('Pile",
          "IFCBUILDINGELEMENTPART('Part", "IFCDISTRIBUTIONCONTROLELEMENT('Switch", "IFCFLOWCONTROLLER('Valve"}) {
        const std::string name(entity), head = name.substr(0, name.find('('));
        EXPECT_TRUE(Contains(text, head + "\\('[^']{22}',#\\d+," + name.substr(name.find('(') + 1) + "'")) << entity;
    }
    EXPECT_TRUE(Contains(text, "IFCLIGHTFIXTURETYPE\\("));
    // The distribution point goes out as the file had it, with its name and description; the host keeps no
    // function of it.
    EXPECT_TRUE(Contains(text, "IFCELECTRICDISTRIBUTIONPOINT\\('3Cp0000000000000000041',#\\d+,'Panel','Panel described',"
                               "[^;]*,\\.NOTDEFINED\\.,\\$\\);"));
    // 20 mm and 10 mm in the file's millimetres, the areas in square metres.
    std::smatch bar;
    ASSERT_TRUE(std::regex_search(
        text, bar, std::regex("IFCREINFORCINGBAR\\('[^;]*,\\$,([-0-9.E]+),([-0-9.E]+),\\$,\\.NOTDEFINED\\.,\\$\\);")))
        << "no reinforcing bar with a diameter and an area";
    EXPECT_NEAR(std::stod(bar[1].str()), 20.0, 1e-6);
    EXPECT_NEAR(std::stod(bar[2].str()), 3.14159265e-4, 1e-9);
    std::smatch tendon;
    ASSERT_TRUE(std::regex_search(text, tendon, std::regex("IFCTENDON\\('[^;]*,\\.NOTDEFINED\\.,([-0-9.E]+),([-0-9.E]+),")));
    EXPECT_NEAR(std::stod(tendon[1].str()), 10.0, 1e-6);
    EXPECT_NEAR(std::stod(tendon[2].str()), 7.85398163e-5, 1e-10);
    // A mesh: bars half as thick as its body each way, at its edges.
    EXPECT_TRUE(Contains(text, "IFCREINFORCINGMESH\\('[^;]*,'Mesh','Mesh described',[^;]*,\\$,\\$,\\$,6\\.,6\\.,2\\.82743[0-9]*E-05,"
                               "2\\.82743[0-9]*E-05,2000\\.,1000\\.\\);"));
}
