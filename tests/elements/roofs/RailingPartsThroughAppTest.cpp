// Railings through the command line: a body of several solids and a body mapped with a non-uniform scale come in
// as generic script parts that rebuild every solid, and plain rectangular and round extrusions (also one that a
// mapping target only moves and turns) as the library's fixed part of the railing's code, carrying their profile types and sizes and the railing's Name and
// Description; each stands where the file places it, as the host builds its body, and each goes out again as an
// IfcRailing.
#include "host/Host.h"
#include "host/Model3D.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/Script.h"
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using nlohmann::json;

constexpr double kTolerance = 1e-6; // metres

const json* Param(const json& element, const char* name) {
    if (!element.contains("memo") || !element["memo"].contains("params"))
        return nullptr;
    for (const json& p : element["memo"]["params"])
        if (p["name"] == name)
            return &p;
    return nullptr;
}

class RailingPartsThroughAppTest : public test_support::AppSuiteFolderTest<RailingPartsThroughAppTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-railings-");
        fs::create_directories(folder_ / "library");
        // The library's fixed part for railings: the extruded member part under the railing's code, with the
        // two name parameters.
        json part = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "library" / "Ifc2x2_MemberExtruded.libpart"));
        part["name"] = "RL";
        part["unId"] = "{3D5E0000-0000-4000-8000-00000000A001}-{3D5E0000-0000-4000-8000-00000000A002}";
        // Filed under the host's railing subtype, so that it goes out again as a railing.
        part["parentUnId"] = "{1FC2A000-5B7E-4D10-9C00-000000000012}-{00000000-0000-0000-0000-000000000000}";
        part["parameters"].push_back({{"name", "IFC2x2AName"}, {"type", 12}, {"value", ""}});
        part["parameters"].push_back({{"name", "IFC2x2ADescription"}, {"type", 12}, {"value", ""}});
        std::ofstream(folder_ / "library" / "RL.libpart") << part.dump(2);
        const json base{{"format", "ifc2x2-host-project"},
                        {"version", 1},
                        {"stories", json::array({{{"index", 0}, {"id", 1}, {"name", "Ground Floor"}, {"level", 0.0},
                                                  {"height", 3.0}}})},
                        {"nextStoryId", 2},
                        {"libraries", json::array({(folder_ / "library").string()})}};
        std::ofstream(folder_ / "base.json") << base.dump(2);

        const fs::path fixture =
            fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "railings" / "railings.ifc";
        imported_ = Run("import '" + fixture.string() + "' '" + Path("base.json") + "' -o '" + Path("imported.json") +
                        "'") == 0;
        exported_ = imported_ && Run("export '" + Path("imported.json") + "' -o '" + Path("exported.ifc") + "'",
                                     "export.txt") == 0;
    }

    // The imported project in a host with its libraries and the generated parts, as the run left them.
    void LoadImported(host::Host& host, const fs::path& file = folder_ / "imported.json") {
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(file, project, error)) << error;
        host.Files().SetRoot(folder_ / "home");
        host.SetProject(std::move(project));
        host.SetProjectFile(file);
        ASSERT_TRUE(host.LoadProjectLibraries(error)) << error;
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "home"))
            if (entry.is_directory() && entry.path().filename() == "DEFAULT_IFC_LIB")
                ASSERT_TRUE(host.Library().LoadFolder(entry.path(), error)) << error;
    }

    static inline bool imported_ = false;
    static inline bool exported_ = false;
};

} // namespace

TEST_F(RailingPartsThroughAppTest, EachRailingIsAPartThatRebuildsItsBodyInPlace) {
    ASSERT_TRUE(imported_) << ReadText(folder_ / "report.txt");
    host::Host host;
    LoadImported(host);
    const host::Project& project = host.CurrentProject();
    const auto objects = project.elements.find(hostkit::kElemObject);
    ASSERT_NE(objects, project.elements.end());
    ASSERT_EQ(objects->second.size(), 4u) << ReadText(folder_ / "report.txt");
    const std::vector<host::Element3D> model = host::BuildModel3D(project);

    struct Case {
        const char* name;     // the railing's Name
        double x;             // where the file places it
        const char* part;     // the part's name, or its leading form for a generated part
        int scripts;          // EXTRUDE statements of the part's 3D script
        double volume;        // m3
        host::Vertex3D min, max;
    };
    const Case cases[] = {
        // A 0.05 post 0.95 high and a 2 m rail 0.05 x 0.05 on it.
        {"Balustrade", 2, "IFC2XRL", 2, 0.05 * 0.05 * 0.95 + 2 * 0.05 * 0.05, {2, 1, 0}, {4, 1.05, 1}},
        // The library's part for the code "RL", a 0.05 x 0.1 rectangle 1 m high.
        {"Handrail", 5, "RL", 1, 0.05 * 0.1 * 1, {5, 1, 0}, {5.05, 1.1, 1}},
        // A 1 m post mapped at half its height.
        {"Stretched post", 8, "IFC2XRL", 1, 0.05 * 0.05 * 0.5, {8, 1, 0}, {8.05, 1.05, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::Element* element = nullptr;
        for (const host::Element& e : objects->second)
            if (std::abs(e.RecordCopy().object.position[0] - c.x) < kTolerance)
                element = &e;
        ASSERT_NE(element, nullptr);
        const host::LibPart* part = host.Library().Find(element->RecordCopy().object.libIndex);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->name.rfind(c.part, 0), 0u) << part->name;
        const host::LibSection* script = part->Section(hostkit::MakeCode("3DSC"), 0);
        ASSERT_NE(script, nullptr);
        int extrusions = 0;
        const std::string& text = script->bytes;
        for (size_t at = text.find("EXTRUDE"); at != std::string::npos; at = text.find("EXTRUDE", at + 1))
            ++extrusions;
        EXPECT_EQ(extrusions, c.scripts);

        std::vector<host::Body3D> bodies;
        for (const host::Element3D& built : model)
            if (std::memcmp(&built.guid, &element->Header().guid, sizeof built.guid) == 0)
                bodies = built.bodies;
        ASSERT_FALSE(bodies.empty());
        double volume = 0;
        for (const host::Body3D& body : bodies)
            volume += host::script::BodyVolume(body);
        EXPECT_NEAR(volume, c.volume, kTolerance);
        host::Vertex3D min, max;
        ASSERT_TRUE(host::script::BodiesBox(bodies, min, max));
        EXPECT_NEAR(min.x, c.min.x, kTolerance);
        EXPECT_NEAR(min.y, c.min.y, kTolerance);
        EXPECT_NEAR(min.z, c.min.z, kTolerance);
        EXPECT_NEAR(max.x, c.max.x, kTolerance);
        EXPECT_NEAR(max.y, c.max.y, kTolerance);
        EXPECT_NEAR(max.z, c.max.z, kTolerance);
    }
}

TEST_F(RailingPartsThroughAppTest, ARailWhoseMapIsOnlyMovedAndTurnedTakesThePartOfItsSolid) {
    // The rail's target lays its map's upright bar along x: the rail is that bar where the target puts it, and
    // so the library's fixed part of the railing's code, not a part that rebuilds the mapped body.
    const fs::path fixture =
        fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "railings" / "turned-railing.ifc";
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + Path("base.json") + "' -o '" + Path("turned.json") + "'",
                  "turned-report.txt"),
              0)
        << ReadText(folder_ / "turned-report.txt");
    host::Host host;
    LoadImported(host, folder_ / "turned.json");
    const host::Project& project = host.CurrentProject();
    const auto objects = project.elements.find(hostkit::kElemObject);
    ASSERT_NE(objects, project.elements.end());
    ASSERT_EQ(objects->second.size(), 1u) << ReadText(folder_ / "turned-report.txt");
    const host::Element& rail = objects->second.front();
    const host::LibPart* part = host.Library().Find(rail.RecordCopy().object.libIndex);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->name, "RL");
    std::vector<host::Body3D> bodies;
    for (const host::Element3D& built : host::BuildModel3D(project))
        if (std::memcmp(&built.guid, &rail.Header().guid, sizeof built.guid) == 0)
            bodies = built.bodies;
    ASSERT_FALSE(bodies.empty());
    double volume = 0;
    for (const host::Body3D& body : bodies)
        volume += host::script::BodyVolume(body);
    EXPECT_NEAR(volume, 0.05 * 0.1 * 2, kTolerance);
    host::Vertex3D min, max;
    ASSERT_TRUE(host::script::BodiesBox(bodies, min, max));
    EXPECT_NEAR(min.x, 2, kTolerance);
    EXPECT_NEAR(min.y, 0.95, kTolerance);
    EXPECT_NEAR(min.z, 0.975, kTolerance);
    EXPECT_NEAR(max.x, 4, kTolerance);
    EXPECT_NEAR(max.y, 1.05, kTolerance);
    EXPECT_NEAR(max.z, 1.025, kTolerance);
}

TEST_F(RailingPartsThroughAppTest, TheFixedPartCarriesTheProfileAndTheRailingsNames) {
    ASSERT_TRUE(imported_) << ReadText(folder_ / "report.txt");
    const json project = json::parse(ReadText(folder_ / "imported.json"));
    struct Expected {
        const char* name;
        double value;
    };
    struct Case {
        const char* name;
        const char* description;
        std::vector<Expected> params;
    };
    const Case cases[] = {
        // A rectangle (type 10) of 0.05 x 0.1 whose centre lies at (0.025, 0.05), extruded 1 m up.
        {"Handrail",
         "Oak",
         {{"iProfileType", 10}, {"ws", 0.05}, {"ds", 0.1}, {"cogx", 0.025}, {"cogy", 0.05}, {"ltpx", 0.025},
          {"ltpy", 0.05}, {"prr", 0}, {"exz", 1.0}}},
        // A circle (type 20) of 0.05 about the origin, 0.9 m up: no turn, the centre of gravity at the centre.
        {"Round post",
         "Steel",
         {{"iProfileType", 20}, {"ds", 0.05}, {"cogx", 0}, {"cogy", 0}, {"ltpx", 0}, {"ltpy", 0}, {"prr", 0},
          {"exz", 0.9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json* railing = nullptr;
        for (const json& e : project["elements"])
            if (e.value("text", "") == c.name)
                railing = &e;
        ASSERT_NE(railing, nullptr);
        for (const Expected& e : c.params) {
            const json* p = Param(*railing, e.name);
            ASSERT_NE(p, nullptr) << e.name;
            EXPECT_NEAR((*p)["value"].get<double>(), e.value, kTolerance) << e.name;
        }
        const json* name = Param(*railing, "IFC2x2AName");
        const json* description = Param(*railing, "IFC2x2ADescription");
        ASSERT_TRUE(name && description);
        EXPECT_EQ((*name)["value"], c.name);
        EXPECT_EQ((*description)["value"], c.description);
    }
}

// The generic script parts carry the railing's root type with its attributes as parameters, so that the
// object goes out again as an IfcRailing.
TEST_F(RailingPartsThroughAppTest, GeneratedPartsCarryTheRailingRootType) {
    ASSERT_TRUE(imported_) << ReadText(folder_ / "report.txt");
    const json project = json::parse(ReadText(folder_ / "imported.json"));
    int generated = 0;
    for (const json& e : project["elements"]) {
        if (Param(e, "iProfileType"))
            continue; // the library's fixed part
        ++generated;
        const json* rootType = Param(e, "Ifc2xRootType");
        ASSERT_NE(rootType, nullptr) << e.dump();
        EXPECT_EQ((*rootType)["value"], "IfcRailing");
        EXPECT_NE(Param(e, "IFC2X2APredefinedType"), nullptr);
    }
    EXPECT_EQ(generated, 2);
}

// Without a fixed part in the library every railing gets a part of its own, and its parameters hold the type
// the file gives it.
TEST_F(RailingPartsThroughAppTest, EachGeneratedPartHoldsItsRailingsType) {
    const fs::path fixture =
        fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "railings" / "railings.ifc";
    const fs::path imported = folder_ / "generated.json";
    ASSERT_EQ(test_support::RunApp(folder_ / "home-generated",
                                   "import '" + fixture.string() + "' -o '" + imported.string() + "'", ""),
              0);
    const json project = json::parse(ReadText(imported));
    const std::map<std::string, std::string> types = {{"Balustrade", "NOTDEFINED"}, {"Handrail", "HANDRAIL"},
                                                      {"Stretched post", "NOTDEFINED"}, {"Round post", "GUARDRAIL"}};
    size_t checked = 0;
    for (const json& e : project["elements"]) {
        const json* name = Param(e, "IFC2X2AName");
        const json* predefined = Param(e, "IFC2X2APredefinedType");
        if (!name || !predefined)
            continue;
        const auto type = types.find((*name)["value"].get<std::string>());
        ASSERT_NE(type, types.end()) << e.dump();
        EXPECT_EQ((*predefined)["value"], type->second) << type->first;
        ++checked;
    }
    EXPECT_EQ(checked, types.size());
}

// Exported again, each railing is an IfcRailing of its GlobalId and Name, in a file that passes the checker.
TEST_F(RailingPartsThroughAppTest, ExportedAgainEachIsARailing) {
    ASSERT_TRUE(exported_);
    EXPECT_TRUE(test_support::PassesIfcChecker(folder_ / "exported.ifc"));
    const std::string file = ReadText(folder_ / "exported.ifc");
    // Each keeps its type; the one the file left unset goes out as not defined, not as the first type.
    for (const char* railing : {"'3SlRailPostAndRail0001',#\\d+,'Balustrade'[^;]*,\\.NOTDEFINED\\.\\)",
                                "'3SlRailHandrail0000001',#\\d+,'Handrail','Oak'[^;]*,\\.HANDRAIL\\.\\)",
                                "'3SlRailStretchedPost01',#\\d+,'Stretched post'[^;]*,\\.NOTDEFINED\\.\\)",
                                "'3SlRailRoundPost000001',#\\d+,'Round post','Steel'[^;]*,\\.GUARDRAIL\\.\\)"})
        EXPECT_TRUE(std::regex_search(file, std::regex(std::string("IFCRAILING\\(") + railing))) << railing << file;
}
