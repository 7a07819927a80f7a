// Elements whose bodies are extruded solids only, through the command line: the import gives each a host object
// with a generated extruded part (or, for a structural member with a library that has one, the fixed extruded
// part of its kind) that the host evaluates to the solid's volume at the solid's place, and the export of the
// imported project passes the checker; a generated part keeps its entity's root type, so that a flow controller
// goes out again as one.
#include "host/Host.h"
#include "host/Model3D.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/Script.h"
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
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
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::CountOf;
using test_support::ReadText;
using test_support::RunCommand;

constexpr double kSame = 0.001;      // host metres: what the round trip keeps
constexpr double kArcVolume = 0.02;  // relative: a round profile is evaluated as a polygon

fs::path AppFixture(const char* name) {
    return fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "app" / "fixtures" / name;
}

class ExtrudedObjectsThroughAppTest : public test_support::AppFolderTest {
protected:
    ExtrudedObjectsThroughAppTest() : AppFolderTest("ifc2x2-extruded-objects-") {}
    // The host's bodies of every object of the imported project, with the parts the import generated loaded;
    // partNames receives the library-part name of each element, in the same order.
    std::vector<host::Element3D> ImportedBodies(const fs::path& imported, std::vector<std::string>* partNames = nullptr) {
        host::Host host;
        host.Files().SetRoot(folder_ / "home");
        host::Project project;
        std::string error;
        EXPECT_TRUE(host::LoadProject(imported, project, error)) << error;
        host.SetProject(std::move(project));
        host.SetProjectFile(fs::absolute(imported));
        host.LoadProjectLibraries(error);
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "home")) {
            if (entry.is_directory() && entry.path().filename() == "DEFAULT_IFC_LIB") {
                EXPECT_TRUE(host.Library().LoadFolder(entry.path(), error)) << error;
            }
        }
        std::vector<host::Element3D> elements = host::BuildModel3D(host.CurrentProject());
        for (const host::Element3D& element : elements) {
            if (!partNames)
                break;
            std::string name;
            for (const auto& [type, list] : host.CurrentProject().elements)
                for (const host::Element& e : list)
                    if (std::memcmp(&e.Header().guid, &element.guid, sizeof element.guid) == 0)
                        if (const host::LibPart* part = host.Library().Find(e.RecordCopy().object.libIndex))
                            name = part->name;
            partNames->push_back(name);
        }
        return elements;
    }
    // Box and volume of the only element with bodies.
    static bool OnlyBody(const std::vector<host::Element3D>& elements, host::Vertex3D& min, host::Vertex3D& max,
                         double& volume) {
        int32_t found = 0;
        for (const host::Element3D& element : elements) {
            if (element.bodies.empty() || !host::script::BodiesBox(element.bodies, min, max))
                continue;
            ++found;
            volume = 0;
            for (const host::Body3D& body : element.bodies)
                volume += host::script::BodyVolume(body);
        }
        return found == 1;
    }
    // Where a body is expected: its box and volume (within a relative tolerance).
    struct BodyCase {
        const char* what;
        double volume, tolerance;
        host::Vertex3D min, max;
    };
    // Each case has an element whose bodies start at the case's lower corner, with the case's box and volume.
    static void ExpectBodies(const std::vector<host::Element3D>& elements, const std::vector<BodyCase>& cases) {
        for (const BodyCase& c : cases) {
            SCOPED_TRACE(c.what);
            bool found = false;
            for (const host::Element3D& element : elements) {
                host::Vertex3D min, max;
                if (!host::script::BodiesBox(element.bodies, min, max) || std::fabs(min.x - c.min.x) > kSame ||
                    std::fabs(min.y - c.min.y) > kSame || std::fabs(min.z - c.min.z) > kSame)
                    continue;
                found = true;
                EXPECT_NEAR(max.x, c.max.x, kSame);
                EXPECT_NEAR(max.y, c.max.y, kSame);
                EXPECT_NEAR(max.z, c.max.z, kSame);
                double volume = 0;
                for (const host::Body3D& body : element.bodies)
                    volume += host::script::BodyVolume(body);
                EXPECT_NEAR(volume, c.volume, c.volume * c.tolerance);
            }
            EXPECT_TRUE(found) << "no body at the element's place";
        }
    }
};

} // namespace

TEST_F(ExtrudedObjectsThroughAppTest, ProxiesAndRoofBecomeObjectsOfTheirSolids) {
    const fs::path imported = folder_ / "imported.json";
    std::string report;
    ASSERT_EQ(Run("import '" + AppFixture("extruded-proxy-and-roof.ifc").string() + "' -o '" + imported.string() + "'",
                  &report),
              0)
        << report;
    EXPECT_NE(report.find("not converted to QV element: 0"), std::string::npos) << report;
    // The library has no fixed part for proxies: said once, and every proxy takes a part of its own.
    EXPECT_EQ(CountOf(report, "The library holds no part \"PROXY\""), 1u) << report;

    ExpectBodies(ImportedBodies(imported),
                 {
                     // A 2 x 1 block whose profile is moved off the axis, turned a quarter about z.
                     {"upright proxy", 1.0, 1e-6, {2, 4, 0}, {3, 6, 0.5}},
                     // Lying on its side: the tilt stays in the part, the host object stands upright.
                     {"tilted proxy", 0.8, 1e-6, {10, -0.5, 0.8}, {12, 0.5, 1.2}},
                     {"round proxy", M_PI * 0.25 * 0.25 * 2, kArcVolume, {7.75, 7.75, 0}, {8.25, 8.25, 2}},
                     // A unit cube whose upper half a half-space takes away.
                     {"clipped proxy", 0.5, 1e-6, {20, 0, 0}, {21, 1, 0.5}},
                     // The L-shaped roof slab.
                     {"roof", 22 * 0.3, 1e-6, {0, 0, 3}, {6, 5, 3.3}},
                 });

    // Exported again, the objects go out as a roof and proxies, and the file passes the checker.
    const fs::path again = folder_ / "again.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + again.string() + "'", &report), 0) << report;
    const std::string file = ReadText(again);
    EXPECT_EQ(CountOf(file, "=IFCROOF\\("), 1u);
    EXPECT_EQ(CountOf(file, "=IFCBUILDINGELEMENTPROXY\\("), 4u);
    EXPECT_EQ(test_support::IfcCheckerReport(again), "");
}

TEST_F(ExtrudedObjectsThroughAppTest, AMemberTakesTheFixedExtrudedPartOfTheLibrary) {
    // An empty project whose library holds the fixed extruded parts.
    const fs::path into = folder_ / "with-library.json";
    std::ofstream(into) << "{\"format\": \"ifc2x2-host-project\", \"version\": 1, \"libraries\": [\""
                        << (fs::path(HOST_EXAMPLES_DIR) / "library").string() << "\"]}";
    const fs::path imported = folder_ / "member.json";
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "extruded-member.ifc";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + into.string() + "' -o '" + imported.string() + "'", &report),
              0)
        << report;
    std::vector<std::string> names;
    const std::vector<host::Element3D> elements = ImportedBodies(imported, &names);
    ASSERT_EQ(names.size(), 1u) << report;
    EXPECT_EQ(names[0], "Ifc2x2_MemberExtruded");
    // The 0.2 x 0.3 section, 4 long along y from (1, 2, 2.5), its 0.2 across x.
    host::Vertex3D min, max;
    double volume = 0;
    ASSERT_TRUE(OnlyBody(elements, min, max, volume));
    EXPECT_NEAR(volume, 0.2 * 0.3 * 4, 1e-6);
    EXPECT_NEAR(min.x, 0.9, kSame);
    EXPECT_NEAR(max.x, 1.1, kSame);
    EXPECT_NEAR(min.y, 2, kSame);
    EXPECT_NEAR(max.y, 6, kSame);
    EXPECT_NEAR(min.z, 2.35, kSame);
    EXPECT_NEAR(max.z, 2.65, kSame);
}

// A member's part keeps the material of its section in "SectFill": the fill of a single material, the negated
// index of the composite that a layer set became (the second composite too, whose index is not that of "none").
TEST_F(ExtrudedObjectsThroughAppTest, AMembersPartKeepsTheCompositeOrFillOfItsSection) {
    const fs::path into = folder_ / "with-library.json";
    std::ofstream(into) << "{\"format\": \"ifc2x2-host-project\", \"version\": 1, \"libraries\": [\""
                        << (fs::path(HOST_EXAMPLES_DIR) / "library").string() << "\"]}";
    const fs::path imported = folder_ / "members.json";
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "layered-members.ifc";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + into.string() + "' -o '" + imported.string() + "'", &report),
              0)
        << report;
    const nlohmann::json project = nlohmann::json::parse(ReadText(imported));
    // The host's index of the attribute of that name (from 1), 0 when there is none.
    auto indexOf = [&](const char* list, const char* name) {
        const nlohmann::json& attributes = project["attributes"][list];
        for (size_t k = 0; k < attributes.size(); ++k)
            if (attributes[k]["name"] == name)
                return int(k + 1);
        return 0;
    };
    struct Case {
        const char* what;
        int expected;
    } cases[] = {
        {"the first layer set", -indexOf("composites", "Clad Oak")},
        {"the second layer set", -indexOf("composites", "Clad Steel")},
        {"a single material", indexOf("fills", "Steel")},
    };
    std::multiset<int> expected, written;
    for (const Case& c : cases) {
        EXPECT_NE(c.expected, 0) << c.what << ": no host attribute";
        expected.insert(c.expected);
    }
    for (const nlohmann::json& e : project["elements"])
        if (e.contains("memo") && e["memo"].contains("params"))
            for (const nlohmann::json& p : e["memo"]["params"])
                if (p["name"] == "SectFill")
                    written.insert(int(std::lround(p["value"].get<double>())));
    EXPECT_EQ(written, expected) << report;
}

TEST_F(ExtrudedObjectsThroughAppTest, AFlowControllerKeepsItsEntityThroughTheRoundTrip) {
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "flow-controller.ifc";
    const fs::path imported = folder_ / "controller.json";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
    int rooted = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "home"))
        if (entry.path().extension() == ".libpart" && ReadText(entry.path()).find("IfcFlowController") != std::string::npos)
            ++rooted;
    EXPECT_EQ(rooted, 1) << "the generated part carries the root type";
    // The element's root-type parameters hold the entity's object type and tag.
    std::map<std::string, std::string> given;
    const nlohmann::json project = nlohmann::json::parse(ReadText(imported));
    for (const nlohmann::json& e : project["elements"])
        if (e.contains("memo") && e["memo"].contains("params"))
            for (const nlohmann::json& p : e["memo"]["params"])
                if (p.contains("value") && p["value"].is_string())
                    given[p["name"].get<std::string>()] = p["value"].get<std::string>();
    EXPECT_EQ(given["IFC2X2AObjectType"], "Gate valve");
    EXPECT_EQ(given["IFC2X2ATag"], "V-12");
    const fs::path again = folder_ / "controller.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + again.string() + "'", &report), 0) << report;
    const std::string file = ReadText(again);
    EXPECT_EQ(CountOf(file, "=IFCFLOWCONTROLLER\\('3Ob0000000000000000210'"), 1u) << file;
    EXPECT_EQ(CountOf(file, "=IFCBUILDINGELEMENTPROXY\\("), 0u);
    EXPECT_EQ(test_support::IfcCheckerReport(again), "");
}

TEST_F(ExtrudedObjectsThroughAppTest, ABeamOfAnotherSectionComesBackAsTheSameBeam) {
    // An I-section beam cannot be a host beam: it takes the library's fixed beam part, which the export writes
    // as an IfcBeam extrusion of the same section with the beam's texts and material.
    const fs::path into = folder_ / "with-library.json";
    std::ofstream(into) << "{\"format\": \"ifc2x2-host-project\", \"version\": 1, \"libraries\": [\""
                        << (fs::path(HOST_EXAMPLES_DIR) / "library").string() << "\"]}";
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "profiled-beam.ifc";
    const fs::path imported = folder_ / "beam.json";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + into.string() + "' -o '" + imported.string() + "'", &report),
              0)
        << report;
    // The host's body of the part: the section's 0.2 x 0.3 box, 5 long along x from (1, 2, 2.5).
    std::vector<std::string> names;
    const std::vector<host::Element3D> elements = ImportedBodies(imported, &names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "Ifc2x2_BeamExtruded");
    host::Vertex3D min, max;
    double volume = 0;
    ASSERT_TRUE(OnlyBody(elements, min, max, volume));
    EXPECT_NEAR(min.x, 1, kSame);
    EXPECT_NEAR(max.x, 6, kSame);
    EXPECT_NEAR(min.y, 1.9, kSame);
    EXPECT_NEAR(max.y, 2.1, kSame);
    EXPECT_NEAR(min.z, 2.35, kSame);
    EXPECT_NEAR(max.z, 2.65, kSame);

    // Written twice (the second time from the project read back from the first file), the beam is the same.
    // The outline written the first time is an arbitrary one, which the host's beam takes on as its own
    // section: the second time the section is laid as the host's beams lay theirs, its x up and its y across.
    const fs::path exported = folder_ / "beam.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    const fs::path again = folder_ / "again.json";
    ASSERT_EQ(Run("import '" + exported.string() + "' '" + into.string() + "' -o '" + again.string() + "'", &report),
              0)
        << report;
    const std::string againProject = ReadText(again);
    EXPECT_EQ(CountOf(againProject, "\"type\": \"beam\""), 1u) << againProject;
    EXPECT_EQ(CountOf(againProject, "\"customSection\": 1"), 1u) << againProject;
    const fs::path second = folder_ / "again.ifc";
    ASSERT_EQ(Run("export '" + again.string() + "' -o '" + second.string() + "'", &report), 0) << report;
    for (const fs::path& written : {exported, second}) {
        SCOPED_TRACE(written.filename().string());
        const bool host = written == second;
        const std::string file = ReadText(written);
        EXPECT_EQ(CountOf(file, "=IFCBEAM\\('3O20000000000000000110',#\\d+,'Girder','Main girder',"), 1u) << file;
        EXPECT_EQ(CountOf(file, "=IFCBUILDINGELEMENTPROXY\\("), 0u);
        EXPECT_EQ(CountOf(file, "IFCFACETEDBREP"), 0u) << "the host's body was written, not the section";
        EXPECT_EQ(CountOf(file, "'Body','SweptSolid'"), 1u);
        // The I outline: twelve corners, the web 0.01 thick, the flanges 0.2 wide (millimetres in the file).
        EXPECT_EQ(CountOf(file, "IFCPOLYLINE\\(\\(#\\d+(,#\\d+){12}\\)\\)"), 1u) << file;
        EXPECT_EQ(CountOf(file, host ? "IFCCARTESIANPOINT\\(\\(135\\.,5\\.\\)\\)" : "IFCCARTESIANPOINT\\(\\(5\\.,135\\.\\)\\)"),
                  1u)
            << file;
        EXPECT_EQ(CountOf(file, host ? "IFCCARTESIANPOINT\\(\\(-150\\.,-100\\.\\)\\)"
                                     : "IFCCARTESIANPOINT\\(\\(-100\\.,-150\\.\\)\\)"),
                  1u)
            << file;
        EXPECT_EQ(CountOf(file, "IFCEXTRUDEDAREASOLID\\([^;]*,5000\\.\\)"), 1u) << file;
        EXPECT_EQ(CountOf(file, "IFCCARTESIANPOINT\\(\\(1000\\.,2000\\.,2500\\.\\)\\)"), 1u) << file;
        // The material came in with the beam and goes out with it.
        EXPECT_EQ(CountOf(file, "=IFCMATERIAL\\('Steel S235'\\)"), 1u) << file;
        EXPECT_EQ(CountOf(file, "=IFCRELASSOCIATESMATERIAL\\("), 1u) << file;
        EXPECT_EQ(test_support::IfcCheckerReport(written), "");
    }
}

TEST_F(ExtrudedObjectsThroughAppTest, CutAndCompoundBodiesBecomeScriptPartsAndMaterialsComeIn) {
    // A beam cut by a half-space and a member of two solids become script parts that rebuild their bodies; a
    // column cut at its top stays a host column; a chair of faces takes its material.
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "clipped-members.ifc";
    const fs::path imported = folder_ / "members.json";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' -o '" + imported.string() + "'", &report), 0) << report;

    const nlohmann::json project = nlohmann::json::parse(ReadText(imported));
    int columns = 0, objects = 0;
    int16_t chairFill = 0;
    for (const nlohmann::json& e : project["elements"]) {
        columns += e["type"] == "column";
        if (e["type"] != "object")
            continue;
        ++objects;
        // The project file leaves out values that are zero.
        const nlohmann::json at = e.value("position", nlohmann::json::array({0.0, 0.0}));
        if (std::fabs(at[0].get<double>() - 3) < kSame && std::fabs(at[1].get<double>() - 3) < kSame &&
            e.contains("attr"))
            chairFill = e["attr"][6].get<int16_t>();
    }
    EXPECT_EQ(columns, 1) << "the cut column is a host column";
    EXPECT_EQ(objects, 3);
    const nlohmann::json& fills = project["attributes"]["fills"];
    ASSERT_GT(chairFill, 0);
    ASSERT_LE(size_t(chairFill), fills.size());
    EXPECT_EQ(fills[size_t(chairFill - 1)]["name"], "Oak");

    ExpectBodies(ImportedBodies(imported),
                 {
                     // 0.2 x 0.4 x 4 less the prism x + z > 4 at the far top edge.
                     {"cut beam", 0.32 - 0.004, 1e-6, {0, -0.1, 2.8}, {4, 0.1, 3.2}},
                     {"twin member", 0.01 + 0.02, 1e-6, {-0.5, 2.95, 0}, {0.5, 4.05, 0.2}},
                     {"chair", 0.125, 1e-6, {3, 3, 0}, {3.5, 3.5, 0.5}},
                 });

    // Exported again: the column keeps its cut, the chair its material, and the file passes the checker.
    const fs::path again = folder_ / "again.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + again.string() + "'", &report), 0) << report;
    const std::string file = ReadText(again);
    EXPECT_EQ(CountOf(file, "=IFCCOLUMN\\("), 1u) << file;
    EXPECT_EQ(CountOf(file, "'Body','Clipping'"), 1u) << file;
    EXPECT_EQ(CountOf(file, "=IFCMATERIAL\\('Oak'\\)"), 1u) << file;
    EXPECT_EQ(test_support::IfcCheckerReport(again), "");
}

TEST_F(ExtrudedObjectsThroughAppTest, DirectionsOfAnyLengthOrGivenInPartPlaceTheWholeSolid) {
    // A sweep runs its depth along its direction made a unit vector, and a mapping target that gives its first
    // axis alone turns its map as a whole: the schema completes the other axes.
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "long-directions.ifc";
    const fs::path imported = folder_ / "imported.json";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
    ExpectBodies(ImportedBodies(imported),
                 {
                     // Two posts 0.1 square and 2 high, 1 apart along x.
                     {"posts swept along directions of lengths 1 and 2", 2 * 0.1 * 0.1 * 2, 1e-6, {1.95, 0.95, 0},
                      {3.05, 1.05, 2}},
                     // A post 0.1 square and a slat 0.3 by 0.1 turned to lie along y, 2 further along x.
                     {"post and turned slat", 0.1 * 0.1 + 0.3 * 0.1, 1e-6, {1.95, 4.85, 0}, {4.05, 5.15, 1}},
                 });
    const fs::path again = folder_ / "again.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + again.string() + "'", &report), 0) << report;
    EXPECT_EQ(CountOf(ReadText(again), "=IFCBUILDINGELEMENTPROXY\\("), 2u);
    EXPECT_EQ(test_support::IfcCheckerReport(again), "");
}
