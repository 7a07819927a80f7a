// Columns and beams through the command line: the example house (with a beam moved to the upper story) is
// exported, the file passes the independent checker, and its import gives back host columns and beams at the
// same places, stories and sizes; members of other outlines come in as host members drawn from their own
// sections and go out again as extrusions of those sections; members given as breps come in as objects of
// generated parts and go out with their IFC texts; members whose mapping targets only move and turn their maps
// come in as the host members of the maps' solids; objects of the library's steel-section parts go out as the
// beams and columns of their sections; members swept from derived profiles are turned, mirrored, moved and scaled
// as their operators say once the schema has completed the operators' axes.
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::CountOf;
using test_support::ReadText;
using test_support::RunCommand;
using nlohmann::json;

constexpr double kSameSize = 0.001; // host metres: what the round trip keeps

class MembersThroughAppTest : public test_support::AppFolderTest {
protected:
    MembersThroughAppTest() : AppFolderTest("ifc2x2-members-") {}
    // The example house with its beam on the first floor, raised and resized, and a turned column there.
    fs::path UpperStoryHouse() {
        json house = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
        for (json& e : house["elements"]) {
            if (e["type"] == "beam") {
                e["story"] = 1;
                e["level"] = 2.4;
                e["height"] = 0.5;
                e["width"] = 0.25;
            } else if (e["type"] == "column" && e["story"] == 1) {
                e["coreWidth"] = 0.4;
                e["coreDepth"] = 0.25;
                e["height"] = 2.8;
            }
        }
        // The library stays the example's.
        const fs::path file = folder_ / "house.json";
        std::ofstream(file) << house.dump(2);
        if (!fs::exists(folder_ / "library"))
            fs::create_directory_symlink(fs::path(HOST_EXAMPLES_DIR) / "library", folder_ / "library");
        return file;
    }
    static std::string Check(const fs::path& file) { return test_support::IfcCheckerReport(file); }
    // An empty project whose library holds the fixed extruded parts, which a member the host cannot carry
    // would take.
    fs::path ProjectWithLibrary() {
        const fs::path into = folder_ / "with-library.json";
        std::ofstream(into) << "{\"format\": \"ifc2x2-host-project\", \"version\": 1, \"libraries\": [\""
                            << (fs::path(HOST_EXAMPLES_DIR) / "library").string() << "\"]}";
        return into;
    }
};

// The host's body of one element: its type, volume and box.
struct MemberBody {
    int32_t type = 0;
    double volume = 0;
    host::Vertex3D low, high;
};

std::vector<MemberBody> HostBodies(const fs::path& projectFile) {
    host::Host host;
    host::Project project;
    std::string error;
    EXPECT_TRUE(host::LoadProject(projectFile, project, error)) << error;
    host.SetProject(std::move(project));
    std::vector<MemberBody> bodies;
    for (const host::Element3D& element : host::BuildModel3D(host.CurrentProject())) {
        MemberBody b;
        b.type = element.type;
        if (!host::script::BodiesBox(element.bodies, b.low, b.high))
            continue;
        for (const host::Body3D& body : element.bodies)
            b.volume += host::script::BodyVolume(body);
        bodies.push_back(b);
    }
    return bodies;
}

// A member's expected body: its host element type (0: any), volume and box.
struct ExpectedBody {
    const char* what;
    int32_t type;
    double volume;
    host::Vertex3D low, high;
};

// Every expected body is there: the body of its type whose box lies nearest has its volume and box.
void ExpectBodies(const std::vector<MemberBody>& bodies, const std::vector<ExpectedBody>& expected) {
    ASSERT_EQ(bodies.size(), expected.size());
    auto centre = [](const host::Vertex3D& low, const host::Vertex3D& high) {
        return host::Vertex3D{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    };
    for (const ExpectedBody& e : expected) {
        SCOPED_TRACE(e.what);
        const host::Vertex3D want = centre(e.low, e.high);
        const MemberBody* found = nullptr;
        double nearest = 0;
        for (const MemberBody& b : bodies) {
            const host::Vertex3D at = centre(b.low, b.high);
            const double distance = std::hypot(at.x - want.x, at.y - want.y, at.z - want.z);
            if ((e.type == 0 || b.type == e.type) && (!found || distance < nearest)) {
                found = &b;
                nearest = distance;
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_NEAR(found->volume, e.volume, 0.001);
        const double low[3] = {found->low.x, found->low.y, found->low.z};
        const double high[3] = {found->high.x, found->high.y, found->high.z};
        const double wantLow[3] = {e.low.x, e.low.y, e.low.z}, wantHigh[3] = {e.high.x, e.high.y, e.high.z};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(low[k], wantLow[k], kSameSize) << k;
            EXPECT_NEAR(high[k], wantHigh[k], kSameSize) << k;
        }
    }
}

const json* FindElement(const json& project, const char* type, int story) {
    for (const json& e : project["elements"])
        if (e["type"] == type && e.value("story", 0) == story)
            return &e;
    return nullptr;
}

double Number(const json& element, const char* key, double fallback) {
    return element.contains(key) ? element[key].get<double>() : fallback;
}

} // namespace

TEST_F(MembersThroughAppTest, ExportedAndImportedBack) {
    const fs::path project = UpperStoryHouse();
    const fs::path exported = folder_ / "house.ifc";
    const fs::path imported = folder_ / "imported.json";
    ASSERT_EQ(RunCommand(App() + "export '" + project.string() + "' -o '" + exported.string() + "' > /dev/null 2>&1"), 0);
    const std::string file = ReadText(exported);
    EXPECT_EQ(CountOf(file, "=IFCCOLUMN\\("), 3u);
    EXPECT_EQ(CountOf(file, "=IFCBEAM\\("), 1u);
    // The members' four swept bodies, beside those of the walls and their openings.
    EXPECT_GE(CountOf(file, "IFCSHAPEREPRESENTATION\\([^;]*'Body','SweptSolid'"), 4u);
    EXPECT_EQ(Check(exported), "");

    ASSERT_EQ(RunCommand(App() + "import '" + exported.string() + "' -o '" + imported.string() + "' > /dev/null 2>&1"), 0);
    const json original = json::parse(ReadText(project));
    const json back = json::parse(ReadText(imported));
    for (int story : {0, 1, 2}) {
        SCOPED_TRACE("column of story " + std::to_string(story));
        const json* before = FindElement(original, "column", story);
        const json* after = FindElement(back, "column", story);
        ASSERT_TRUE(before && after);
        for (int k : {0, 1})
            EXPECT_NEAR((*after)["position"][k].get<double>(), (*before)["position"][k].get<double>(), kSameSize);
        EXPECT_NEAR(Number(*after, "level", 0), Number(*before, "level", 0), kSameSize);
        EXPECT_NEAR(Number(*after, "height", 3), Number(*before, "height", 3), kSameSize);
        EXPECT_NEAR(Number(*after, "coreWidth", 0.3), Number(*before, "coreWidth", 0.3), kSameSize);
        EXPECT_NEAR(Number(*after, "coreDepth", 0.3), Number(*before, "coreDepth", 0.3), kSameSize);
    }
    const json* beamBefore = FindElement(original, "beam", 1);
    const json* beamAfter = FindElement(back, "beam", 1);
    ASSERT_TRUE(beamBefore && beamAfter);
    for (const char* key : {"begin", "end"})
        for (int k : {0, 1})
            EXPECT_NEAR((*beamAfter)[key][k].get<double>(), (*beamBefore)[key][k].get<double>(), kSameSize) << key;
    // The level stays relative to the story in both directions.
    EXPECT_NEAR(Number(*beamAfter, "level", 2.6), 2.4, kSameSize);
    EXPECT_NEAR(Number(*beamAfter, "height", 0.4), 0.5, kSameSize);
    EXPECT_NEAR(Number(*beamAfter, "width", 0.2), 0.25, kSameSize);

    // Exported again, the imported members keep the GlobalIds they came with, each written once.
    const fs::path again = folder_ / "again.ifc";
    ASSERT_EQ(RunCommand(App() + "export '" + imported.string() + "' -o '" + again.string() + "' > /dev/null 2>&1"), 0);
    const std::string second = ReadText(again);
    const std::regex member("=IFC(COLUMN|BEAM)\\('([^']{22})'");
    for (auto it = std::sregex_iterator(file.begin(), file.end(), member); it != std::sregex_iterator(); ++it) {
        const std::string id = (*it)[2].str();
        std::string pattern = "\\('";
        for (char c : id)
            pattern += c == '$' ? std::string("\\$") : std::string(1, c);
        EXPECT_EQ(CountOf(second, pattern + "'"), 1u) << id;
    }
    EXPECT_EQ(Check(again), "");
}

TEST_F(MembersThroughAppTest, MembersOfOtherOutlinesAreDrawnFromTheirSections) {
    // A T beam, an L column turned by 30 degrees and a rectangle beam given as a polyline whose sweep rises:
    // each an arbitrary outline that the host carries as the member's own section.
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "drawn-members.ifc";
    const fs::path into = ProjectWithLibrary();
    const fs::path imported = folder_ / "members.json";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + into.string() + "' -o '" + imported.string() + "'", &report),
              0)
        << report;
    const json project = json::parse(ReadText(imported));
    int beams = 0, columns = 0, others = 0;
    for (const json& e : project["elements"]) {
        const std::string type = e["type"];
        (type == "beam" ? beams : type == "column" ? columns : others) += 1;
        if (type == "beam" || type == "column")
            EXPECT_EQ(e.value("customSection", 0), 1) << e.dump();
    }
    EXPECT_EQ(beams, 2);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(others, 0) << "no member became an object";
    for (const json& e : project["elements"]) {
        if (e["type"] == "column") {
            EXPECT_NEAR(e["position"][0].get<double>(), 3, kSameSize);
            EXPECT_NEAR(e["position"][1].get<double>(), 4, kSameSize);
            EXPECT_NEAR(Number(e, "angle", 0), M_PI / 6, 1e-6);
        } else if (e["type"] == "beam" && e["begin"][1].get<double>() > 5) {
            EXPECT_NEAR(Number(e, "slantAngle", 0), std::atan2(3, 4), 1e-6) << "the rising beam keeps its slope";
        }
    }

    // The host's bodies: the T (area 0.0275) along 5, the rising rectangle (0.08) over a run of 4, the L (0.06)
    // up 3, its corners turned by 30 degrees about (3, 4).
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const std::vector<ExpectedBody> expected = {
        {"T beam", 3, 0.0275 * 5, {1, 1.85, 2.2}, {6, 2.15, 2.5}},
        {"rising beam", 3, 0.08 * 4, {1, 7.9, 2.1}, {5, 8.1, 5.5}},
        {"L column", 2, 0.06 * 3, {3 - 0.4 * s, 4, 0}, {3 + 0.3 * c, 4 + 0.1 * s + 0.4 * c, 3}},
    };
    {
        SCOPED_TRACE("imported");
        ExpectBodies(HostBodies(imported), expected);
    }

    // Exported, each is an extrusion of its own outline; imported again, the same members at the same places.
    const fs::path exported = folder_ / "members.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    const std::string file = ReadText(exported);
    EXPECT_EQ(CountOf(file, "=IFCBEAM\\("), 2u);
    EXPECT_EQ(CountOf(file, "=IFCCOLUMN\\("), 1u);
    EXPECT_EQ(CountOf(file, "=IFCBUILDINGELEMENTPROXY\\("), 0u);
    EXPECT_EQ(CountOf(file, "IFCFACETEDBREP"), 0u);
    EXPECT_EQ(CountOf(file, "'Body','SweptSolid'"), 3u);
    EXPECT_EQ(CountOf(file, "=IFCARBITRARYCLOSEDPROFILEDEF\\("), 3u) << file;
    // The outlines: the T's eight corners, the L's six and the rectangle's four, each closed.
    EXPECT_EQ(CountOf(file, "IFCPOLYLINE\\(\\(#\\d+(,#\\d+){8}\\)\\)"), 1u) << file;
    EXPECT_EQ(CountOf(file, "IFCPOLYLINE\\(\\(#\\d+(,#\\d+){6}\\)\\)"), 1u) << file;
    EXPECT_EQ(CountOf(file, "IFCPOLYLINE\\(\\(#\\d+(,#\\d+){4}\\)\\)"), 1u) << file;
    EXPECT_EQ(CountOf(file, "=IFCBEAM\\('3Od0000000000000000110',#\\d+,'Tee','Tee beam',"), 1u);
    EXPECT_EQ(Check(exported), "");

    const fs::path again = folder_ / "again.json";
    ASSERT_EQ(Run("import '" + exported.string() + "' '" + into.string() + "' -o '" + again.string() + "'", &report),
              0)
        << report;
    {
        SCOPED_TRACE("imported again");
        ExpectBodies(HostBodies(again), expected);
    }
}

TEST_F(MembersThroughAppTest, OnlyAMemberSweptAlongItsOwnAxisIsDrawnFromItsSection) {
    // An L column swept down from 3 to the floor stands as one swept up; an L column swept aslant and a beam
    // whose L lies level (swept up) are no host members and take parts.
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "drawn-members-aslant.ifc";
    const fs::path imported = folder_ / "members.json";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + ProjectWithLibrary().string() + "' -o '" +
                      imported.string() + "'",
                  &report),
              0)
        << report;
    const json project = json::parse(ReadText(imported));
    int columns = 0, objects = 0, others = 0;
    for (const json& e : project["elements"]) {
        if (e["type"] == "column") {
            ++columns;
            EXPECT_EQ(e.value("customSection", 0), 1);
            EXPECT_NEAR(Number(e, "level", 0), 0, kSameSize);
            EXPECT_NEAR(Number(e, "height", 3), 3, kSameSize);
        } else {
            (e["type"] == "object" ? objects : others) += 1;
        }
    }
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(others, 0);
    int drawn = 0;
    for (const MemberBody& body : HostBodies(imported)) {
        if (body.type != 2)
            continue;
        ++drawn;
        EXPECT_NEAR(body.volume, 0.06 * 3, 1e-9);
        EXPECT_NEAR(body.low.z, 0, kSameSize);
        EXPECT_NEAR(body.high.z, 3, kSameSize);
        EXPECT_NEAR(body.low.x, 3, kSameSize);
        EXPECT_NEAR(body.high.y, 4.4, kSameSize);
    }
    EXPECT_EQ(drawn, 1);
}

TEST_F(MembersThroughAppTest, AMemberWhoseMapIsOnlyMovedAndTurnedIsTheHostMemberOfTheMapsSolid) {
    // A beam and a column whose mapping targets move and turn their maps' upright solids come in as the host
    // beam and column those solids stand for, lying and turned as the targets put them; a map stretched by a
    // non-uniform target stays a part that rebuilds the whole body.
    const fs::path fixture =
        fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" / "mapped-members.ifc";
    const fs::path imported = folder_ / "members.json";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + ProjectWithLibrary().string() + "' -o '" +
                      imported.string() + "'",
                  &report),
              0)
        << report;
    const struct {
        const char* what;
        int32_t type; // host element type: 2 column, 3 beam
        double volume;
        host::Vertex3D low, high;
    } cases[] = {
        {"beam lying along x", 3, 0.4 * 0.2 * 5, {1, 1.9, 2.8}, {6, 2.1, 3.2}},
        {"column turned a quarter", 2, 0.5 * 0.3 * 2.5, {4.35, 5.75, 0}, {4.65, 6.25, 2.5}},
    };
    const std::vector<MemberBody> bodies = HostBodies(imported);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MemberBody* found = nullptr;
        for (const MemberBody& body : bodies)
            if (std::fabs(body.low.x - c.low.x) < kSameSize && std::fabs(body.low.y - c.low.y) < kSameSize)
                found = &body;
        ASSERT_NE(found, nullptr) << report;
        EXPECT_EQ(found->type, c.type);
        EXPECT_NEAR(found->volume, c.volume, 1e-6);
        EXPECT_NEAR(found->low.z, c.low.z, kSameSize);
        EXPECT_NEAR(found->high.x, c.high.x, kSameSize);
        EXPECT_NEAR(found->high.y, c.high.y, kSameSize);
        EXPECT_NEAR(found->high.z, c.high.z, kSameSize);
    }
    // The stretched column is the one object, standing where its file places it.
    const json project = json::parse(ReadText(imported));
    int objects = 0;
    for (const json& e : project["elements"]) {
        if (e["type"] != "object")
            continue;
        ++objects;
        EXPECT_NEAR(e["position"][0].get<double>(), 8, kSameSize);
        EXPECT_NEAR(e["position"][1].get<double>(), 6, kSameSize);
    }
    EXPECT_EQ(objects, 1);
}

TEST_F(MembersThroughAppTest, BrepMembersKeepTheirTextsThroughTheRoundTrip) {
    const fs::path fixture =
        fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" / "brep-members.ifc";
    const fs::path imported = folder_ / "members.json", exported = folder_ / "members.ifc";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
    // Each member is an object whose part carries the member's root type, with the member's texts as values.
    std::map<std::string, std::map<std::string, std::string>> byRootType;
    const json project = json::parse(ReadText(imported));
    for (const json& e : project["elements"]) {
        if (e["type"] != "object" || !e.contains("memo") || !e["memo"].contains("params"))
            continue;
        std::map<std::string, std::string> texts;
        for (const json& p : e["memo"]["params"])
            if (p.contains("value") && p["value"].is_string())
                texts[p["name"].get<std::string>()] = p["value"].get<std::string>();
        byRootType[texts["Ifc2xRootType"]] = texts;
    }
    ASSERT_EQ(byRootType.count("IfcBeam"), 1u) << report;
    ASSERT_EQ(byRootType.count("IfcColumn"), 1u) << report;
    EXPECT_EQ(byRootType["IfcBeam"]["IFC2X2AObjectType"], "Precast lintel");
    EXPECT_EQ(byRootType["IfcBeam"]["IFC2X2ATag"], "B-7");
    EXPECT_EQ(byRootType["IfcColumn"]["IFC2X2AObjectType"], "Steel post");
    EXPECT_EQ(byRootType["IfcColumn"]["IFC2X2ATag"], "C-3");

    // The texts come back from the elements' own parameters: also from a copy of the project that has lost the
    // model tree the import stored with it.
    json withoutTree = project;
    withoutTree.erase("moduleData");
    const fs::path treeless = folder_ / "members-without-tree.json";
    std::ofstream(treeless) << withoutTree.dump(2);
    for (const fs::path& from : {imported, treeless}) {
        SCOPED_TRACE(from.filename().string());
        ASSERT_EQ(Run("export '" + from.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
        EXPECT_EQ(Check(exported), "");
        const std::string file = ReadText(exported);
        EXPECT_EQ(CountOf(file, "=IFCBEAM\\('[^']*',#[0-9]+,'Lintel','A beam given as a brep','Precast lintel',"
                                "#[0-9]+,#[0-9]+,'B-7'\\);"),
                  1u)
            << file;
        EXPECT_EQ(CountOf(file, "=IFCCOLUMN\\('[^']*',#[0-9]+,'Post','A column given as a brep','Steel post',"
                                "#[0-9]+,#[0-9]+,'C-3'\\);"),
                  1u);
    }
}

TEST_F(MembersThroughAppTest, SteelSectionPartsGoOutAsTheBeamsAndColumnsOfTheirSections) {
    // One object of each steel-section part of the example library, standing apart on the ground floor.
    json house = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    const json* model = nullptr;
    for (const json& e : house["elements"])
        if (e["type"] == "object" && !model)
            model = &e;
    ASSERT_NE(model, nullptr);
    const json object = *model;
    json elements = json::array();
    const struct {
        const char* part;
        const char* entity;
    } sections[] = {{"HEA Beam", "IFCBEAM"},     {"W SB", "IFCBEAM"},        {"HEA Column", "IFCCOLUMN"},
                    {"RHS Column", "IFCCOLUMN"}, {"CHS Column", "IFCCOLUMN"}};
    std::map<std::string, int> libIndex;
    int index = 0;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(HOST_EXAMPLES_DIR) / "library"))
        if (entry.path().extension() == ".libpart")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        libIndex[name.substr(0, name.size() - std::string(".libpart").size())] = ++index;
    size_t expectedBeams = 0, expectedColumns = 0;
    double x = 20;
    for (const auto& s : sections) {
        json e = object;
        char guid[40];
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-0000000009%02d", int(elements.size()));
        e["guid"] = guid;
        // Placed as the host places a part: with its parameters.
        const json part = json::parse(
            ReadText(fs::path(HOST_EXAMPLES_DIR) / "library" / (std::string(s.part) + ".libpart")));
        e["memo"] = {{"params", part["parameters"]}};
        e["story"] = 0;
        e["libIndex"] = libIndex.at(s.part);
        e["position"] = {x, 20};
        x += 2;
        elements.push_back(e);
        (std::string(s.entity) == "IFCBEAM" ? expectedBeams : expectedColumns) += 1;
    }
    json project = house;
    project["elements"] = elements;
    project["libraries"] = {(fs::path(HOST_EXAMPLES_DIR) / "library").string()};
    project.erase("selection");
    project.erase("links");
    const fs::path file = folder_ / "steel.json", exported = folder_ / "steel.ifc";
    std::ofstream(file) << project.dump(2);
    std::string report;
    ASSERT_EQ(Run("export '" + file.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    EXPECT_EQ(Check(exported), "");
    const std::string text = ReadText(exported);
    EXPECT_EQ(CountOf(text, "=IFCBEAM\\("), expectedBeams) << text;
    EXPECT_EQ(CountOf(text, "=IFCCOLUMN\\("), expectedColumns);
    EXPECT_EQ(CountOf(text, "=IFCBUILDINGELEMENTPROXY\\("), 0u);
    // Each goes out as the extrusion of its section.
    EXPECT_EQ(CountOf(text, "=IFCEXTRUDEDAREASOLID\\("), expectedBeams + expectedColumns);
}

TEST_F(MembersThroughAppTest, AWholeCircleTrimmedAtOnePlaceIsTheSameColumnUnderEveryTrimmingPreference) {
    // Three columns whose outlines are one circle trimmed by the same point and by parameters a turn apart,
    // differing only in the trimming preference: each becomes the same extruded column part, whose profile rows
    // are the circle of radius 0.2 round the column's place, as two half arcs.
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "full-circle-columns.ifc";
    const fs::path imported = folder_ / "round.json";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + ProjectWithLibrary().string() + "' -o '" +
                      imported.string() + "'",
                  &report),
              0)
        << report;
    EXPECT_EQ(report.find("could not be converted"), std::string::npos) << report;
    const json project = json::parse(ReadText(imported));
    ASSERT_EQ(project["elements"].size(), 3u) << report;
    // An element's numeric parameters by name (the IFC texts differ), arrays flattened.
    auto numbers = [](const json& element) {
        std::map<std::string, std::vector<double>> out;
        for (const json& p : element["memo"]["params"]) {
            std::vector<double>& values = out[p["name"].get<std::string>()];
            if (p.contains("values"))
                values = p["values"].get<std::vector<double>>();
            else if (p["value"].is_number())
                values.push_back(p["value"].get<double>());
        }
        return out;
    };
    struct Case {
        const char* preference;
        double x; // the column stands at (x, 1)
    } cases[] = {{"parameter", 3}, {"cartesian", 1}, {"unspecified", 5}};
    std::map<std::string, std::vector<double>> reference;
    int32_t referencePart = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        const json* found = nullptr;
        for (const json& e : project["elements"])
            if (std::hypot(e["position"][0].get<double>() - c.x, e["position"][1].get<double>() - 1) < kSameSize)
                found = &e;
        ASSERT_NE(found, nullptr) << report;
        EXPECT_EQ((*found)["type"], "object");
        const std::map<std::string, std::vector<double>> params = numbers(*found);
        // Rows (x, y) with their statuses: the start on the circle, then twice a centre and a half turn.
        const std::vector<double>& rows = params.at("Profile");
        const std::vector<double>& status = params.at("PStatus");
        ASSERT_GE(rows.size(), 10u);
        ASSERT_GE(status.size(), 5u);
        EXPECT_EQ(params.at("ProfileNr"), std::vector<double>{5});
        const double wantStatus[] = {0, 900, 4000, 900, 4000};
        const double wantRows[][2] = {{0.2, 0}, {0, 0}, {0, 180}, {0, 0}, {0, 180}};
        for (size_t r = 0; r < 5; ++r) {
            EXPECT_EQ(status[r], wantStatus[r]) << r;
            EXPECT_NEAR(rows[2 * r], wantRows[r][0], 1e-9) << r;
            EXPECT_NEAR(rows[2 * r + 1], wantRows[r][1], 1e-9) << r;
        }
        EXPECT_NEAR(params.at("ZZYZX").at(0), 3, kSameSize);
        if (reference.empty()) {
            reference = params;
            referencePart = (*found)["libIndex"].get<int32_t>();
            continue;
        }
        EXPECT_EQ((*found)["libIndex"].get<int32_t>(), referencePart);
        ASSERT_EQ(params.size(), reference.size());
        for (const auto& [name, values] : reference) {
            if (name.rfind("IFC2x2A", 0) == 0)
                continue;
            ASSERT_EQ(params.at(name).size(), values.size()) << name;
            for (size_t k = 0; k < values.size(); ++k)
                EXPECT_NEAR(params.at(name)[k], values[k], 1e-9) << name << " " << k;
        }
    }
}

TEST_F(MembersThroughAppTest, DerivedProfilesTakeTheAxesTheirOperatorsComplete) {
    // Columns 3 high swept from derived profiles of a rectangle 0.2 by 0.6: an operator that gives one axis, or a
    // second axis that is not perpendicular to the first, turns or mirrors its parent as a whole; it never
    // flattens or shears it.
    const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                             "derived-members.ifc";
    const fs::path into = ProjectWithLibrary();
    const fs::path imported = folder_ / "derived.json";
    std::string report;
    ASSERT_EQ(Run("import '" + fixture.string() + "' '" + into.string() + "' -o '" + imported.string() + "'", &report),
              0)
        << report;
    const double rectangle = 0.2 * 0.6 * 3;
    const std::vector<ExpectedBody> expected = {
        {"rectangle turned by its first axis alone", 0, rectangle, {0.7, 0.9, 0}, {1.3, 1.1, 3}},
        {"rectangle under a leaning second axis", 0, rectangle, {3.9, 0.7, 0}, {4.1, 1.3, 3}},
        {"rectangle turned back by its second axis alone", 0, rectangle, {6.6, 0.7, 0}, {6.8, 1.3, 3}},
        {"rectangle turned by a long first axis, halved and moved", 0, rectangle / 4, {10.35, 0.95, 0},
         {10.65, 1.05, 3}},
        {"rectangle mirrored", 0, rectangle, {12.9, 0.5, 0}, {13.1, 1.1, 3}},
    };
    {
        SCOPED_TRACE("imported");
        ExpectBodies(HostBodies(imported), expected);
    }

    // Exported, the file passes the checker; imported again, the same bodies at the same places.
    const fs::path exported = folder_ / "derived.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    EXPECT_EQ(CountOf(ReadText(exported), "=IFCCOLUMN\\("), expected.size());
    EXPECT_EQ(Check(exported), "");
    const fs::path again = folder_ / "derived-again.json";
    ASSERT_EQ(Run("import '" + exported.string() + "' '" + into.string() + "' -o '" + again.string() + "'", &report),
              0)
        << report;
    {
        SCOPED_TRACE("imported again");
        ExpectBodies(HostBodies(again), expected);
    }
}
