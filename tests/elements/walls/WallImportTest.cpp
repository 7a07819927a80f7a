// Walls through the command line's import: the example house's walls come back as native host walls at their
// places and sizes (and a second export of the imported project passes the checker); a wall given only as a
// faceted brep becomes a library part of the same volume; hand-written walls whose bodies the reader has to
// work out (a faceted arc, a trapezoid, a tilted revolution, a wall without body) give their host walls and
// report lines; a wall that begins inside another one keeps its gable where the host joined it, and a wall of
// a stepped section is drawn by the host from that section, and a cut bounded to part of a wall keeps to it;
// walls of a layer set carry its composite and export its layers again, in their order; a wall that stops short
// of the wall its path connection names is joined to it.
#include "elements/walls/WallImport.h"
#include "host/Host.h"
#include "host/Model3D.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/Script.h"
#include "host/WallSection.h"
#include "support/AppFolderTest.h"
#include "elements/walls/EmptyHouseProject.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::CountOf;
using test_support::ReadText;
using test_support::RunCommand;

constexpr double kSame = 0.001; // host metres: what the round trip keeps

fs::path Fixture(const char* name) {
    return fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "walls" / name;
}

// The faces of a host wall across its line (left positive), as the host builds the body.
void Faces(const hostkit::HostWall& w, double* low, double* high) {
    const double t = w.thickness, o = w.refOffset;
    *low = -t / 2;
    *high = t / 2;
    if (w.refLine == 0) {
        *low = o - t;
        *high = o;
    } else if (w.refLine == 2) {
        *low = -o;
        *high = t - o;
    }
}

std::vector<host::Element> WallsOf(const host::Project& project) {
    std::vector<host::Element> out;
    auto it = project.elements.find(hostkit::kElemWall);
    if (it != project.elements.end())
        for (const host::Element& e : it->second)
            if (!e.deleted) out.push_back(e);
    return out;
}

double StoryLevel(const host::Project& project, int16_t story) {
    for (const auto& s : project.stories)
        if (s.index == story) return s.level;
    return 0;
}

class WallImportTest : public test_support::AppFolderTest {
protected:
    WallImportTest() : AppFolderTest("ifc2x2-wall-import-", false, true) {}
    bool Load(const fs::path& file, host::Project& project) {
        std::string error;
        const bool loaded = host::LoadProject(file, project, error);
        EXPECT_TRUE(loaded) << error;
        return loaded;
    }
    // The host's 3D model of an imported project, drawn with its libraries and the generated parts of the home;
    // empty when the project does not load. `error` says what the libraries' load found.
    std::vector<host::Element3D> Model3DOf(const fs::path& imported, std::string& error) {
        host::Host host;
        host.Files().SetRoot(folder_ / "home");
        host::Project drawn;
        if (!Load(imported, drawn))
            return {};
        host.SetProject(std::move(drawn));
        host.SetProjectFile(fs::absolute(imported));
        host.LoadProjectLibraries(error);
        return host::BuildModel3D(host.CurrentProject());
    }
};

TEST_F(WallImportTest, HouseWallsComeBackAsNativeHostWalls) {
    const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
    const fs::path exported = folder_ / "house.ifc", imported = folder_ / "imported.json";
    ASSERT_EQ(Run("export '" + house.string() + "' -o '" + exported.string() + "'"), 0);
    std::string report;
    ASSERT_EQ(Run("import '" + exported.string() + "' -o '" + imported.string() + "'", &report), 0) << report;

    // Every wall's trace record has its host element.
    EXPECT_EQ(report.find("Ifc Entity: IfcWall"), std::string::npos) << report;
    host::Project before, after;
    ASSERT_TRUE(Load(house, before));
    ASSERT_TRUE(Load(imported, after));
    const std::vector<host::Element> original = WallsOf(before), back = WallsOf(after);
    ASSERT_EQ(back.size(), original.size()) << report;
    std::vector<bool> taken(back.size(), false);
    for (const host::Element& o : original) {
        const hostkit::HostWall& a = o.RecordCopy().wall;
        SCOPED_TRACE("wall from (" + std::to_string(a.begin[0]) + ", " + std::to_string(a.begin[1]) +
                     ") story " + std::to_string(o.RecordCopy().header.story));
        // The imported wall of the same story on the same line.
        const host::Element* match = nullptr;
        for (size_t k = 0; k < back.size() && !match; ++k) {
            const hostkit::HostWall& b = back[k].RecordCopy().wall;
            if (!taken[k] && std::hypot(b.begin[0] - a.begin[0], b.begin[1] - a.begin[1]) < kSame &&
                std::hypot(b.end[0] - a.end[0], b.end[1] - a.end[1]) < kSame) {
                taken[k] = true;
                match = &back[k];
            }
        }
        ASSERT_NE(match, nullptr);
        const hostkit::HostWall& b = match->RecordCopy().wall;
        EXPECT_EQ(b.form, a.form);
        EXPECT_NEAR(b.arcAngle, a.arcAngle, kSame);
        EXPECT_NEAR(b.thickness, a.thickness, kSame);
        EXPECT_NEAR(b.height, a.height, kSame);
        EXPECT_NEAR(b.bottom + StoryLevel(after, match->RecordCopy().header.story),
                    a.bottom + StoryLevel(before, o.RecordCopy().header.story), kSame);
        double lowA = 0, highA = 0, lowB = 0, highB = 0;
        Faces(a, &lowA, &highA);
        Faces(b, &lowB, &highB);
        EXPECT_NEAR(lowB, lowA, kSame);
        EXPECT_NEAR(highB, highA, kSame);
    }

    // Each door and window keeps a reveal within its wall (its frame lengths are not its plan place).
    int fillings = 0;
    for (int32_t type : {hostkit::kElemDoor, hostkit::kElemWindow})
        for (const host::Element& e : after.elements[type]) {
            const host::Element* wall = after.FindElement(e.RecordCopy().door.ownerGuid);
            ASSERT_NE(wall, nullptr);
            EXPECT_GE(e.RecordCopy().door.frame[0], 0.0);
            EXPECT_LE(e.RecordCopy().door.frame[0], wall->RecordCopy().wall.thickness + kSame);
            ++fillings;
        }
    EXPECT_EQ(fillings, 7);

    // Imported again into the project it made, no wall comes twice.
    const fs::path again = folder_ / "again.json";
    ASSERT_EQ(
        Run("import '" + exported.string() + "' '" + imported.string() + "' -o '" + again.string() + "'"), 0);
    host::Project twice;
    ASSERT_TRUE(Load(again, twice));
    EXPECT_EQ(WallsOf(twice).size(), original.size());

    // The imported project exported again passes the checker, with every wall.
    const fs::path second = folder_ / "second.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + second.string() + "'"), 0);
    EXPECT_EQ(test_support::IfcCheckerReport(second), "");
    const std::string text = ReadText(second);
    EXPECT_EQ(CountOf(text, "=IFCWALL(STANDARDCASE)?\\("), original.size());
}

TEST_F(WallImportTest, BrepWallBecomesALibraryPartOfItsVolume) {
    const fs::path imported = folder_ / "brep.json";
    std::string report;
    ASSERT_EQ(
        Run("import '" + Fixture("brep-wall.ifc").string() + "' -o '" + imported.string() + "'", &report), 0)
        << report;
    host::Host host;
    host.Files().SetRoot(folder_ / "home");
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    EXPECT_TRUE(WallsOf(project).empty());
    host.SetProject(std::move(project));
    host.SetProjectFile(fs::absolute(imported));
    std::string error;
    host.LoadProjectLibraries(error);
    // The parts the import generated, in the add-on's library folder of the run's home.
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "home")) {
        if (entry.is_directory() && entry.path().filename() == "DEFAULT_IFC_LIB") {
            ASSERT_TRUE(host.Library().LoadFolder(entry.path(), error)) << error;
        }
    }
    const host::Project& loaded = host.CurrentProject();
    auto objects = loaded.elements.find(hostkit::kElemObject);
    ASSERT_NE(objects, loaded.elements.end()) << report;
    ASSERT_EQ(objects->second.size(), 1u) << report;
    const hostkit::HostGuid guid = objects->second[0].RecordCopy().header.guid;
    std::vector<host::Body3D> bodies;
    for (const host::Element3D& element : host::BuildModel3D(loaded))
        if (std::memcmp(&element.guid, &guid, sizeof guid) == 0) bodies = element.bodies;
    ASSERT_FALSE(bodies.empty()) << error;
    double volume = 0;
    for (const host::Body3D& body : bodies)
        volume += host::script::BodyVolume(body);
    // The L-shaped prism: 4 x 0.3 plus 0.3 x 2.7, 2.5 high.
    EXPECT_NEAR(volume, (4 * 0.3 + 0.3 * 2.7) * 2.5, 1e-6);
    host::Vertex3D min, max;
    ASSERT_TRUE(host::script::BodiesBox(bodies, min, max));
    EXPECT_NEAR(min.x, 1, 1e-6);
    EXPECT_NEAR(min.y, 2, 1e-6);
    EXPECT_NEAR(max.z - min.z, 2.5, 1e-6);
}

// The parts generated into the run's home folder, each as its file's text.
std::vector<std::string> GeneratedParts(const fs::path& home) {
    std::vector<std::string> parts;
    if (fs::exists(home))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home))
            if (entry.path().extension() == ".libpart") parts.push_back(ReadText(entry.path()));
    return parts;
}

TEST_F(WallImportTest, AWallMadeAnObjectKeepsItsOwnIdAndItsGlobalId) {
    const fs::path imported = folder_ / "brep.json", exported = folder_ / "brep.ifc";
    std::string report;
    ASSERT_EQ(
        Run("import '" + Fixture("brep-wall.ifc").string() + "' -o '" + imported.string() + "'", &report), 0)
        << report;
    EXPECT_EQ(report.find("keeps no own id"), std::string::npos) << report;
    // The generated part declares the own-id parameter, and the object holds the first word of its GUID there.
    const std::vector<std::string> parts = GeneratedParts(folder_ / "home");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_NE(parts[0].find("\"IFC2x_ownuid\""), std::string::npos);
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    const auto objects = project.elements.find(hostkit::kElemObject);
    ASSERT_NE(objects, project.elements.end());
    ASSERT_EQ(objects->second.size(), 1u);
    const host::Element& object = objects->second[0];
    std::optional<double> ownId;
    for (const auto& p : object.memo.params)
        if (p.Name() == "IFC2x_ownuid") ownId = p.Number();
    ASSERT_TRUE(ownId.has_value());
    EXPECT_EQ(*ownId, double(object.RecordCopy().header.guid.data1));

    // Exported again, the wall keeps the GlobalId the file gave it.
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    EXPECT_EQ(test_support::IfcCheckerReport(exported), "");
    EXPECT_EQ(CountOf(ReadText(exported), "=IFCWALL(STANDARDCASE)?\\('3Zr6rTQKD6c8gM6dN6kqJ3'"), 1u);
}

TEST_F(WallImportTest, FillingsNoHostPartFitsGetGeneratedPartsAndExportAgain) {
    const fs::path imported = folder_ / "fillers.json";
    std::string report;
    ASSERT_EQ(
        Run("import '" + Fixture("filler-parts.ifc").string() + "' -o '" + imported.string() + "'", &report),
        0)
        << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    ASSERT_EQ(WallsOf(project).size(), 1u) << report;
    struct Case {
        int32_t type;
        const char* partType; // the IFC type text of the generated part
        double width, height, centre, sill;
    } cases[] = {
        {hostkit::kElemDoor, "IFCDOOR_ARBITRARY", 0.9, 2.1, 1.5, 0.0},
        {hostkit::kElemWindow, "IFCWINDOW_WALLHOLE", 1.2, 1.0, 3.5, 0.9},
    };
    const std::vector<std::string> parts = GeneratedParts(folder_ / "home");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partType);
        auto list = project.elements.find(c.type);
        ASSERT_NE(list, project.elements.end()) << report;
        ASSERT_EQ(list->second.size(), 1u);
        const hostkit::HostOpening& opening =
            c.type == hostkit::kElemDoor ? list->second[0].Record().door : list->second[0].Record().window;
        EXPECT_GT(opening.libIndex, 0);
        EXPECT_NEAR(opening.width, c.width, kSame);
        EXPECT_NEAR(opening.height, c.height, kSame);
        EXPECT_NEAR(opening.centerPosition, c.centre, kSame);
        EXPECT_NEAR(opening.sill, c.sill, kSame);
        int found = 0;
        for (const std::string& part : parts)
            found += part.find(c.partType) != std::string::npos;
        EXPECT_EQ(found, 1);
    }
    // The door's part carries its body and cuts its hole; the window's part only cuts the hole, its plan line
    // across the unit width.
    for (const std::string& part : parts) {
        if (part.find("IFCDOOR_ARBITRARY") != std::string::npos) {
            EXPECT_NE(part.find("QV_WallContours"), std::string::npos);
            EXPECT_NE(part.find("WALLHOLE"), std::string::npos);
            // The leaf in the door's system: across the unit width, up the unit height, and across the wall
            // from the door's place, the reveal depth in from the face it opens to, 0.05 back towards that face
            // (where the host draws it is checked below).
            const std::regex vert("VERT (-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)");
            int vertices = 0;
            for (auto it = std::sregex_iterator(part.begin(), part.end(), vert); it != std::sregex_iterator();
                 ++it, ++vertices) {
                const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), z = std::stod((*it)[3]);
                EXPECT_NEAR(std::fabs(x), 0.5, 1e-9);
                EXPECT_TRUE(std::fabs(y) < 1e-9 || std::fabs(y - 1) < 1e-9) << y;
                EXPECT_TRUE(std::fabs(z) < 1e-9 || std::fabs(z + 0.05) < 1e-9) << z;
            }
            EXPECT_EQ(vertices, 8);
        }
        if (part.find("IFCWINDOW_WALLHOLE") != std::string::npos) {
            EXPECT_NE(part.find("WALLHOLE"), std::string::npos);
            EXPECT_NE(
                part.find("LINE2  a * (-0.500000000000000),  (0.000000000000000),  a * (0.500000000000000)"),
                std::string::npos)
                << part;
        }
    }
    // The host draws the door's leaf where the file has it: 0.2 to 0.25 across the wall (the door opens to the
    // face at 0.3 and stands 0.1 back from it), over the door's width and height.
    {
        std::string error;
        int leaves = 0;
        for (const host::Element3D& element : Model3DOf(imported, error)) {
            host::Vertex3D min, max;
            if (element.type != hostkit::kElemDoor || !host::script::BodiesBox(element.bodies, min, max))
                continue;
            ++leaves;
            EXPECT_NEAR(min.x, 1.05, kSame);
            EXPECT_NEAR(max.x, 1.95, kSame);
            EXPECT_NEAR(min.y, 0.2, kSame);
            EXPECT_NEAR(max.y, 0.25, kSame);
            EXPECT_NEAR(min.z, 0, kSame);
            EXPECT_NEAR(max.z, 2.1, kSame);
        }
        EXPECT_EQ(leaves, 1) << error;
    }
    // The imported project exports again: the wall with its door in its opening; the bodiless window's part
    // is a wall hole (the saved project finds the generated parts again), so it goes out as the empty opening
    // it is, under the window's GlobalId.
    const fs::path second = folder_ / "fillers.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + second.string() + "'", &report), 0) << report;
    const std::string file = ReadText(second);
    EXPECT_EQ(CountOf(file, "IFCDOOR\\("), 1u);
    // The door's generated part draws its body in the host (its script names only the part's own parameters),
    // so the door goes out with that body.
    EXPECT_EQ(CountOf(file, "'Body','Brep'"), 1u);
    EXPECT_EQ(CountOf(file, "IFCWINDOW\\("), 0u);
    EXPECT_EQ(CountOf(file, "IFCOPENINGELEMENT\\("), 2u);
    EXPECT_EQ(CountOf(file, "IFCRELFILLSELEMENT\\("), 1u);
    EXPECT_EQ(test_support::IfcCheckerReport(second), "");
}

// A door and a window written without bodies ("Door/Window as BREP" off), each typed by its style: imported into
// a project without a library, each comes back as a door or window of its opening's size (970 x 1960 mm at 4.36 m
// along the wall, 1040 x 880 mm at 2.18 m on a sill of 0.77 m) whose part keeps the style's operation, and the host
// draws it inside the wall over that size.
TEST_F(WallImportTest, StyledFillingsWithoutBodiesComeBackAsDoorsAndWindows) {
    const fs::path imported = folder_ / "styled.json";
    std::string report;
    ASSERT_EQ(Run("import '" + Fixture("styled-fillings-without-bodies.ifc").string() + "' -o '" +
                      imported.string() + "'",
                  &report),
              0)
        << report;
    struct Case {
        int32_t type;
        const char* partType;  // the IFC type text of the generated part
        const char* operation; // the part's operation, from the style's NOTDEFINED
        double width, height, centre, sill;
    } cases[] = {
        {hostkit::kElemDoor, "IFCDOOR_ARBITRARY", "IFC2x_DoorGeneric", 0.97, 1.96, 4.36, 0.0},
        {hostkit::kElemWindow, "IFCWINDOW_ARBITRARY", "IFC2x_WindowGeneric", 1.04, 0.88, 2.18, 0.77},
    };
    const std::vector<std::string> parts = GeneratedParts(folder_ / "home");
    std::string error;
    const std::vector<host::Element3D> model = Model3DOf(imported, error);
    host::Vertex3D wallMin{}, wallMax{};
    bool wall = false;
    for (const host::Element3D& element : model)
        if (element.type == hostkit::kElemWall)
            wall = host::script::BodiesBox(element.bodies, wallMin, wallMax);
    ASSERT_TRUE(wall) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partType);
        int found = 0;
        for (const std::string& part : parts)
            if (part.find(c.partType) != std::string::npos) {
                ++found;
                EXPECT_NE(part.find(c.operation), std::string::npos);
            }
        EXPECT_EQ(found, 1) << report;
        int drawnBodies = 0;
        for (const host::Element3D& element : model) {
            host::Vertex3D min, max;
            if (element.type != c.type || !host::script::BodiesBox(element.bodies, min, max))
                continue;
            ++drawnBodies;
            EXPECT_NEAR(min.x, c.centre - c.width / 2, kSame);
            EXPECT_NEAR(max.x, c.centre + c.width / 2, kSame);
            // The sill is measured from the wall's foot, on its story's level (-0.48 m).
            EXPECT_NEAR(min.z, wallMin.z + c.sill, kSame);
            EXPECT_NEAR(max.z, wallMin.z + c.sill + c.height, kSame);
            EXPECT_GE(min.y, wallMin.y - kSame);
            EXPECT_LE(max.y, wallMax.y + kSame);
        }
        EXPECT_EQ(drawnBodies, 1) << error;
    }
}

TEST_F(WallImportTest, BodiesTheReaderWorksOut) {
    const fs::path imported = folder_ / "bodies.json";
    std::string report;
    ASSERT_EQ(
        Run("import '" + Fixture("wall-bodies.ifc").string() + "' -o '" + imported.string() + "'", &report),
        0)
        << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    std::vector<host::Element> walls = WallsOf(project);
    auto find = [&](double x, double y) -> const hostkit::HostWall* {
        for (host::Element& e : walls)
            if (std::hypot(e.Record().wall.begin[0] - x, e.Record().wall.begin[1] - y) < kSame)
                return &e.Record().wall;
        return nullptr;
    };
    // The faceted arc is an arched wall again, 0.3 thick on both sides of its line.
    EXPECT_NE(report.find("Warning : Polygon faceted wall converted back to curved wall!"), std::string::npos)
        << report;
    const hostkit::HostWall* arched = find(5, 0);
    ASSERT_NE(arched, nullptr) << report;
    EXPECT_NEAR(arched->arcAngle, 0.5, kSame);
    EXPECT_NEAR(arched->thickness, 0.3, kSame);
    EXPECT_NEAR(arched->height, 2.7, kSame);
    double low = 0, high = 0;
    Faces(*arched, &low, &high);
    EXPECT_NEAR(low, -0.15, kSame);
    EXPECT_NEAR(high, 0.15, kSame);
    // Seven radii contradict the arc: no native wall.
    EXPECT_NE(report.find("Error : Contradicting wallpath (curve) and wallbody (polygon) definitions"),
              std::string::npos);
    EXPECT_EQ(find(5, 20), nullptr);
    // The quadrilateral widening from 0.2 to 0.4 whose straight side is the face away from its axis: the host's
    // trapezoid keeps the face on its line's side straight, so it comes in as the polygon it is (the import
    // against the file compares its body), its line along its straight side's direction from a corner.
    const hostkit::HostWall* trapezoid = find(0, 10.2);
    ASSERT_NE(trapezoid, nullptr);
    EXPECT_EQ(trapezoid->form, 2);
    EXPECT_GE(trapezoid->poly.points, 4); // the four corners (and the closing point)
    EXPECT_NEAR(trapezoid->end[0], 4, kSame);
    EXPECT_NEAR(trapezoid->height, 2.6, kSame);
    // The tilted revolution is reported with its axis and the wall's number.
    EXPECT_TRUE(std::regex_search(
        report, std::regex("Error: Revolved wall revolving axis:\\(1\\.0+, 0\\.0+, 1\\.0+\\)! "
                           "Wall instNum:[0-9]+")))
        << report;
    // A footprint extruded up is a polygonal wall; the composite of its layers cannot structure it, which is
    // reported in words of its own.
    const hostkit::HostWall* polygonal = find(40, 0);
    ASSERT_NE(polygonal, nullptr);
    EXPECT_EQ(polygonal->form, 2);
    EXPECT_GE(polygonal->poly.points, 6); // the six corners (and the closing point)
    EXPECT_NEAR(polygonal->height, 2.5, kSame);
    EXPECT_TRUE(
        std::regex_search(report, std::regex("Error: +The polygonal wall #[0-9]+ cannot take the composite "
                                             "structure of its layers")))
        << report;
    EXPECT_EQ(report.find("Bad wall radius!"), std::string::npos);
    // A brep box along its axis is a native wall.
    const hostkit::HostWall* box = find(50, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->end[0], 54, kSame);
    EXPECT_NEAR(box->thickness, 0.3, kSame);
    EXPECT_NEAR(box->height, 2.5, kSame);
    Faces(*box, &low, &high);
    EXPECT_NEAR(low, 0, kSame);
    EXPECT_NEAR(high, 0.3, kSame);
    // The same box rising from 2.5 to 3 along its length, its sloped top the last face of the shell: a native
    // wall of the full height whose top is cut by the slope.
    const host::Element* gable = nullptr;
    for (const host::Element& e : walls)
        if (std::hypot(e.RecordCopy().wall.begin[0] - 60, e.RecordCopy().wall.begin[1]) < kSame) gable = &e;
    ASSERT_NE(gable, nullptr) << report;
    EXPECT_NEAR(gable->RecordCopy().wall.height, 3, kSame);
    const auto gableItems = gable->memo.slots.find(hostkit::kMemoItems);
    ASSERT_NE(gableItems, gable->memo.slots.end()) << "the sloped top was lost";
    ASSERT_EQ(gableItems->second.size(), sizeof(hostkit::HostMemoItem));
    hostkit::HostMemoItem cut{};
    std::memcpy(&cut, gableItems->second.data(), sizeof cut);
    EXPECT_NEAR(cut.value[0] / cut.value[2], -0.125, 1e-6); // rising by 0.5 over 4 along the wall
    EXPECT_NEAR(cut.value[1], 0, 1e-9);
    EXPECT_NEAR(cut.value[3] / cut.value[2], 2.5, 1e-6);    // through the top of the wall's begin
    // The wall without a body makes nothing; its door is handed to the free import with a line.
    EXPECT_NE(report.find("made no host element; its doors and windows are imported on their own"),
              std::string::npos)
        << report;
}

TEST_F(WallImportTest, SlightlySlantedTopsKeepTheirCutsWhateverThePlanAndTheBase) {
    // Tops rising 0.01 over the 4 m of their walls: a normal so near vertical that only its horizontal part
    // shows the slope. The trapezoids are read by the general brep analysis, the boxes by the box analysis; all
    // come in at their full height, cut by the slope where it is, also when the body stands above the wall's
    // placement.
    const fs::path imported = folder_ / "slanted.json";
    std::string report;
    ASSERT_EQ(
        Run("import '" + Fixture("slanted-tops.ifc").string() + "' -o '" + imported.string() + "'", &report), 0)
        << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    const std::vector<host::Element> walls = WallsOf(project);
    struct Case {
        const char* plan;
        double beginY;                     // where the wall begins, at x = 0
        double thickness, endThickness;
        double bottom;                     // of the body above the wall's placement
    } cases[] = {
        {"trapezoid", 0, 0.2, 0.4, 0},
        {"box", 10, 0.3, 0.3, 0},
        {"raised box", 20, 0.3, 0.3, 0.5},
        {"raised trapezoid", 30, 0.2, 0.4, 0.5},
    };
    ASSERT_EQ(walls.size(), std::size(cases)) << report;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        const host::Element* found = nullptr;
        for (const host::Element& e : walls)
            if (std::hypot(e.RecordCopy().wall.begin[0], e.RecordCopy().wall.begin[1] - c.beginY) < kSame)
                found = &e;
        ASSERT_NE(found, nullptr) << report;
        const hostkit::HostWall w = found->RecordCopy().wall;
        EXPECT_NEAR(w.end[0], 4, kSame);
        EXPECT_NEAR(w.thickness, c.thickness, kSame);
        EXPECT_NEAR(w.endThickness, c.endThickness, kSame);
        EXPECT_NEAR(w.bottom, c.bottom, kSame);
        EXPECT_NEAR(w.height, 2.51, 1e-6);
        const auto items = found->memo.slots.find(hostkit::kMemoItems);
        if (items == found->memo.slots.end()) {
            ADD_FAILURE() << "the slanted top was lost";
            continue;
        }
        ASSERT_EQ(items->second.size(), sizeof(hostkit::HostMemoItem));
        hostkit::HostMemoItem cut{};
        std::memcpy(&cut, items->second.data(), sizeof cut);
        EXPECT_NEAR(cut.value[0] / cut.value[2], -0.0025, 1e-9); // rising by 0.01 over 4 along the wall
        EXPECT_NEAR(cut.value[1], 0, 1e-9);
        EXPECT_NEAR(cut.value[3] / cut.value[2], 2.5, 1e-9);     // through the top of the wall's begin
    }
}

TEST_F(WallImportTest, AJoinedWallKeepsItsGableAndASectionWallItsDrawing) {
    const fs::path imported = folder_ / "joined.json";
    std::string report;
    ASSERT_EQ(
        Run("import '" + Fixture("joined-walls.ifc").string() + "' -o '" + imported.string() + "'", &report),
        0)
        << report;
    EXPECT_EQ(report.find("Can't make the necessary gable correction"), std::string::npos) << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    const std::vector<host::Element> walls = WallsOf(project);
    ASSERT_EQ(walls.size(), 4u) << report; // the first wall the host moved is replaced, not kept
    auto find = [&](double x, double y) -> const host::Element* {
        for (const host::Element& e : walls)
            if (std::hypot(e.RecordCopy().wall.end[0] - x, e.RecordCopy().wall.end[1] - y) < kSame) return &e;
        return nullptr;
    };

    // The gabled wall began 0.1 inside the outer wall: the host joined it to the outer wall's line. Its
    // gable, given in the system of the wall's own begin, is rewritten for the begin the host chose, so the
    // tilted plane still passes through the point 2.5 above the IFC begin.
    const host::Element* gabled = find(5, 4);
    ASSERT_NE(gabled, nullptr) << report;
    EXPECT_NEAR(gabled->RecordCopy().wall.begin[0], 5, kSame);
    EXPECT_NEAR(gabled->RecordCopy().wall.begin[1], 0, kSame);
    const auto items = gabled->memo.slots.find(hostkit::kMemoItems);
    ASSERT_NE(items, gabled->memo.slots.end());
    ASSERT_EQ(items->second.size(), sizeof(hostkit::HostMemoItem));
    hostkit::HostMemoItem gable{};
    std::memcpy(&gable, items->second.data(), sizeof gable);
    const double nx = gable.value[0], ny = gable.value[1], nz = gable.value[2], distance = gable.value[3];
    EXPECT_NEAR(std::fabs(nx / nz), 0.1, 1e-6); // tilted along the wall
    EXPECT_NEAR(ny, 0, 1e-9);
    const double ifcBeginInHost = 0.1; // the IFC begin lies 0.1 along the wall from the host's begin
    EXPECT_NEAR(nx * ifcBeginInHost + nz * 2.5, distance, 1e-6);
    // Its door, 1.5 along the wall from the IFC begin, stands in the rewritten wall 1.6 from the host's
    // begin.
    auto doors = project.elements.find(hostkit::kElemDoor);
    ASSERT_NE(doors, project.elements.end());
    ASSERT_EQ(doors->second.size(), 1u);
    const hostkit::HostOpening& door = doors->second[0].Record().door;
    EXPECT_TRUE(host::SameGuid(door.ownerGuid, gabled->RecordCopy().header.guid));
    EXPECT_NEAR(door.centerPosition, 1.6, kSame);

    // The cut bounded to the plan from 2 m along the wall on keeps to the strip it covers, 2 to 6 m along the
    // wall (its boundary reaches past the wall's end).
    const host::Element* partly = find(34, 0);
    ASSERT_NE(partly, nullptr) << report;
    const auto partlyItems = partly->memo.slots.find(hostkit::kMemoItems);
    ASSERT_NE(partlyItems, partly->memo.slots.end());
    ASSERT_EQ(partlyItems->second.size(), sizeof(hostkit::HostMemoItem));
    hostkit::HostMemoItem strip{};
    std::memcpy(&strip, partlyItems->second.data(), sizeof strip);
    EXPECT_NEAR(strip.value[4], 2, 1e-4);
    EXPECT_NEAR(strip.value[5], 6, 1e-4);
    EXPECT_NEAR(strip.value[6], 1, 1e-9);
    EXPECT_NEAR(strip.value[7], 0, 1e-9);

    // The stepped section is drawn by the host from its polygon: profile mode 1 without a profile attribute,
    // the drawing offered back with the six corners of the step, 0.3 wide and 2.8 high.
    const host::Element* stepped = find(24, 0);
    ASSERT_NE(stepped, nullptr) << report;
    const hostkit::HostWall& w = stepped->RecordCopy().wall;
    EXPECT_NEAR(w.begin[0], 20, kSame);
    EXPECT_EQ(w.profileMode, 1);
    EXPECT_EQ(w.profileValue, 0);
    EXPECT_NEAR(w.thickness, 0.3, kSame);
    EXPECT_NEAR(w.height, 2.8, kSame);
    const auto drawing = stepped->memo.slots.find(hostkit::kMemoExtraOut);
    ASSERT_NE(drawing, stepped->memo.slots.end());
    std::vector<host::SectionPolygon> section;
    std::string error;
    ASSERT_TRUE(host::ReadWallSection(drawing->second, section, error)) << error;
    ASSERT_EQ(section.size(), 1u);
    ASSERT_EQ(section[0].contours.size(), 1u);
    const std::vector<host::SectionPoint>& corners = section[0].contours[0];
    EXPECT_EQ(corners.size(), 6u);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const host::SectionPoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(maxX - minX, 0.3, kSame);
    EXPECT_NEAR(maxY - minY, 2.8, kSame);
    // The host sweeps it along the wall where the IFC body stood: 0.3 wide up to 1.2, then only from -0.05 to
    // 0.15 across the axis.
    bool modelled = false;
    for (const host::Element3D& element : host::BuildModel3D(project)) {
        if (!host::SameGuid(element.guid, stepped->RecordCopy().header.guid)) continue;
        modelled = true;
        double volume = 0, upperLow = 1e9, upperHigh = -1e9;
        for (const host::Body3D& body : element.bodies) {
            volume += host::script::BodyVolume(body);
            for (const host::Vertex3D& v : body.vertices)
                if (v.z > 2) {
                    upperLow = std::min(upperLow, v.y);
                    upperHigh = std::max(upperHigh, v.y);
                }
        }
        EXPECT_NEAR(volume, (0.3 * 1.2 + 0.2 * 1.6) * 4, kSame);
        EXPECT_NEAR(upperLow, -0.05, kSame);
        EXPECT_NEAR(upperHigh, 0.15, kSame);
    }
    EXPECT_TRUE(modelled);

    // Imported again into the project it made, the rewritten wall is known as the IFC wall's: nothing comes
    // twice.
    const fs::path again = folder_ / "joined-again.json";
    ASSERT_EQ(Run("import '" + Fixture("joined-walls.ifc").string() + "' '" + imported.string() + "' -o '" +
                  again.string() + "'"),
              0);
    host::Project twice;
    ASSERT_TRUE(Load(again, twice));
    EXPECT_EQ(WallsOf(twice).size(), 4u);
    EXPECT_EQ(twice.elements[hostkit::kElemDoor].size(), 1u);

    // Exported again, the four walls pass the checker.
    const fs::path second = folder_ / "joined.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + second.string() + "'", &report), 0) << report;
    EXPECT_EQ(test_support::IfcCheckerReport(second), "");
    EXPECT_EQ(CountOf(ReadText(second), "=IFCWALL(STANDARDCASE)?\\("), 4u);
}

TEST_F(WallImportTest, PathConnectionsAcrossAGapLeaveTheWallsWhereTheFilePutThem) {
    const fs::path imported = folder_ / "connected.json";
    std::string report;
    ASSERT_EQ(
        Run("import '" + Fixture("connected-walls.ifc").string() + "' -o '" + imported.string() + "'", &report),
        0)
        << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    const std::vector<host::Element> walls = WallsOf(project);
    ASSERT_EQ(walls.size(), 8u) << report;
    // Each wall along x by the end that stays, and where its other end is to be after the import: a wall the file
    // connects across a gap keeps its body (joined, the host would carry its end over the gap).
    struct Case {
        const char* what;
        double keptX;     // the end that does not move (y = 0)
        bool keptIsBegin;
        double otherX;    // where the other end is expected
    } cases[] = {
        {"0.5 short at its end, connected", 0, true, 4.5},
        {"0.5 short at its begin, connected", 34, false, 30.5},
        {"0.5 short, not connected", 10, true, 14.5},
        {"1.5 short, connected", 20, true, 23.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<hostkit::HostWall> found;
        for (const host::Element& e : walls) {
            const hostkit::HostWall w = e.BodyPart<hostkit::HostWall>();
            const double* kept = c.keptIsBegin ? w.begin : w.end;
            if (std::hypot(kept[0] - c.keptX, kept[1]) < kSame) found = w;
        }
        ASSERT_TRUE(found.has_value());
        const double* other = c.keptIsBegin ? found->end : found->begin;
        EXPECT_NEAR(other[0], c.otherX, kSame);
        EXPECT_NEAR(other[1], 0, kSame);
    }
    // The walls across stay where they were.
    for (double x : {5.0, 15.0, 25.0, 30.0}) {
        int across = 0;
        for (const host::Element& e : walls)
            across += std::fabs(e.RecordCopy().wall.begin[0] - x) < kSame && std::fabs(e.RecordCopy().wall.end[0] - x) < kSame &&
                      std::fabs(e.RecordCopy().wall.begin[1] + 2) < kSame && std::fabs(e.RecordCopy().wall.end[1] - 2) < kSame;
        EXPECT_EQ(across, 1) << x;
    }
}

TEST_F(WallImportTest, AWallOfSeveralSectionsComesBackDrawnFromThemAndWritesThemAgain) {
    // The wall's body is only the box around its two sections; its parts carry the sections and their
    // materials. Imported, the host draws the wall from both sections (right of the axis positive); exported
    // again, each section is a part of its own material.
    const fs::path imported = folder_ / "sectioned.json";
    std::string report;
    ASSERT_EQ(Run("import '" + Fixture("sectioned-wall.ifc").string() + "' -o '" + imported.string() + "'",
                  &report),
              0)
        << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    const std::vector<host::Element> walls = WallsOf(project);
    ASSERT_EQ(walls.size(), 1u) << report;
    const hostkit::HostWall& w = walls[0].RecordCopy().wall;
    EXPECT_EQ(w.profileMode, 1);
    EXPECT_EQ(w.profileValue, 0);
    EXPECT_NEAR(w.height, 3, kSame);
    EXPECT_NEAR(w.thickness, 0.35, kSame);
    const auto drawing = walls[0].memo.slots.find(hostkit::kMemoExtraOut);
    ASSERT_NE(drawing, walls[0].memo.slots.end());
    std::vector<host::SectionPolygon> section;
    std::string error;
    ASSERT_TRUE(host::ReadWallSection(drawing->second, section, error)) << error;
    ASSERT_EQ(section.size(), 2u);
    std::set<std::vector<double>> extents; // {min x, max x, min y, max y} of each section
    for (const host::SectionPolygon& polygon : section) {
        ASSERT_EQ(polygon.contours.size(), 1u);
        std::vector<double> e = {1e9, -1e9, 1e9, -1e9};
        for (const host::SectionPoint& p : polygon.contours[0]) {
            e[0] = std::min(e[0], p.x), e[1] = std::max(e[1], p.x);
            e[2] = std::min(e[2], p.y), e[3] = std::max(e[3], p.y);
        }
        for (double& v : e)
            v = std::round(v * 1000) / 1000;
        extents.insert(e);
    }
    EXPECT_EQ(extents, (std::set<std::vector<double>>{{-0.15, 0, 0, 3}, {0, 0.2, 0, 2}}));

    const fs::path again = folder_ / "sectioned.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + again.string() + "'", &report), 0) << report;
    EXPECT_EQ(test_support::IfcCheckerReport(again), "");
    const std::string text = ReadText(again);
    EXPECT_EQ(CountOf(text, "=IFCBUILDINGELEMENTPART\\("), 2u);
    for (const char* material : {"Concrete", "Insulation"}) {
        std::smatch found;
        ASSERT_TRUE(std::regex_search(text, found, std::regex(std::string("#([0-9]+)=IFCMATERIAL\\('") + material)))
            << material;
        // The material is that of one part (the wall's own list names both).
        EXPECT_EQ(CountOf(text, "=IFCRELASSOCIATESMATERIAL\\([^;]*,\\(#[0-9]+\\),#" + found[1].str() + "\\);"), 1u)
            << material;
    }
}

TEST_F(WallImportTest, AnExternalWallMovesToTheFirstExteriorLayer) {
    // The options name "Structure" as the exterior layers (an export run with the answers keeps them); an
    // imported wall that is external, on another layer, is moved there, the host wall with its record.
    const fs::path answers = folder_ / "answers.txt";
    {
        std::ofstream out(answers);
        out << "dialog 32590\n"
               "  check 39 on\n" // "Use layer names to denote Exterior/Interior"
               "  click 42\n"    // the exterior layers' "Edit"
               "  ok\n"
               "dialog 32601\n"
               "  select 5 5\n"  // "Structure" among the offered layers
               "  click 7\n"     // Add
               "  ok\n";
    }
    // A copy of the example house beside its library: the import writes the property side file of the project
    // it imports into next to it.
    const fs::path house = folder_ / "house.json";
    {
        std::string text = ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json");
        const std::string local = "\"libraries\": [\"library\"]";
        const size_t at = text.find(local);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, local.size(),
                     "\"libraries\": [\"" + (fs::path(HOST_EXAMPLES_DIR) / "library").string() + "\"]");
        std::ofstream(house) << text;
    }
    std::string report;
    ASSERT_EQ(Run("--answers '" + answers.string() + "' export '" + house.string() + "' -o '" +
                      (folder_ / "options.ifc").string() + "'",
                  &report),
              0)
        << report;
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "options.ifc"), "");
    const fs::path imported = folder_ / "external.json";
    ASSERT_EQ(Run("import '" + Fixture("external-wall.ifc").string() + "' '" + house.string() + "' -o '" +
                      imported.string() + "'",
                  &report),
              0)
        << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    const std::vector<host::Element> walls = WallsOf(project);
    const host::Element* outside = nullptr;
    for (const host::Element& e : walls)
        if (std::hypot(e.RecordCopy().wall.begin[0], e.RecordCopy().wall.begin[1]) < kSame &&
            std::hypot(e.RecordCopy().wall.end[0] - 4, e.RecordCopy().wall.end[1]) < kSame)
            outside = &e;
    ASSERT_NE(outside, nullptr) << report;
    const host::Attribute* layer = project.FindAttribute(hostkit::kAttrLayer, outside->Header().layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->record.name, "Structure");
}

// The instances of a STEP file by their numbers: entity name and the text between its outer brackets.
struct StepInstance {
    std::string entity;
    std::string arguments;
};
std::map<int, StepInstance> StepInstances(const std::string& text) {
    std::map<int, StepInstance> instances;
    const std::regex line("#([0-9]+)=([A-Z0-9]+)\\((.*)\\);");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        instances[std::stoi((*it)[1])] = StepInstance{(*it)[2], (*it)[3]};
    return instances;
}

// The top-level arguments of an instance (a list stays one argument, brackets included).
std::vector<std::string> Arguments(const std::string& text) {
    std::vector<std::string> out(1);
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '\'') quoted = !quoted;
        if (!quoted && c == '(') ++depth;
        if (!quoted && c == ')') --depth;
        if (!quoted && depth == 0 && c == ',') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// The instance numbers of a reference or a list of references.
std::vector<int> References(const std::string& argument) {
    std::vector<int> out;
    const std::regex reference("#([0-9]+)");
    for (auto it = std::sregex_iterator(argument.begin(), argument.end(), reference); it != std::sregex_iterator();
         ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

TEST_F(WallImportTest, LayeredWallsKeepTheirCompositeAndExportItsLayersAgain) {
    const fs::path imported = folder_ / "layered.json";
    std::string report;
    ASSERT_EQ(
        Run("import '" + Fixture("layered-walls.ifc").string() + "' -o '" + imported.string() + "'", &report), 0)
        << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    const std::vector<host::Element> walls = WallsOf(project);
    ASSERT_EQ(walls.size(), 2u) << report;

    // Both walls carry the one composite the layer set became, its skins the layers in their order.
    struct Layer {
        const char* material;
        double thickness; // metres
    };
    const Layer layers[] = {{"Plaster", 0.015}, {"Brick", 0.175}, {"Insulation", 0.08}, {"Brick", 0.1}};
    const int16_t composite = walls[0].RecordCopy().wall.fillOrComposite;
    ASSERT_LT(composite, 0) << "the wall has no composite";
    EXPECT_EQ(walls[1].RecordCopy().wall.fillOrComposite, composite);
    const host::Attribute* set = project.FindAttribute(hostkit::kAttrComposite, -composite);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->record.name, "Cavity wall");
    ASSERT_EQ(set->skins.size(), std::size(layers));
    for (size_t k = 0; k < std::size(layers); ++k) {
        SCOPED_TRACE(k);
        const host::Attribute* fill = project.FindAttribute(hostkit::kAttrFill, set->skins[k].fill);
        ASSERT_NE(fill, nullptr);
        EXPECT_STREQ(fill->record.name, layers[k].material);
        EXPECT_NEAR(set->skins[k].thickness, layers[k].thickness, 1e-9);
    }

    // Exported again, each wall is associated with a usage of that layer set: the same materials and
    // thicknesses in the same order, from the same face.
    const fs::path second = folder_ / "layered.ifc";
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + second.string() + "'", &report), 0) << report;
    EXPECT_TRUE(test_support::PassesIfcChecker(second));
    const std::string text = ReadText(second);
    const double unit = text.find("LENGTHUNIT.,.MILLI.,.METRE.") != std::string::npos ? 1000.0 : 1.0;
    const std::map<int, StepInstance> step = StepInstances(text);
    auto at = [&](int id) -> const StepInstance& {
        static const StepInstance none;
        auto found = step.find(id);
        return found == step.end() ? none : found->second;
    };
    int checked = 0;
    for (const auto& [id, instance] : step) {
        if (instance.entity != "IFCRELASSOCIATESMATERIAL") continue;
        const std::vector<std::string> relation = Arguments(instance.arguments);
        ASSERT_EQ(relation.size(), 6u);
        for (int related : References(relation[4]))
            EXPECT_EQ(at(related).entity, "IFCWALLSTANDARDCASE");
        const StepInstance& usage = at(References(relation[5]).at(0));
        ASSERT_EQ(usage.entity, "IFCMATERIALLAYERSETUSAGE");
        const std::vector<std::string> usageArguments = Arguments(usage.arguments);
        EXPECT_EQ(usageArguments[1], ".AXIS2.");
        EXPECT_EQ(usageArguments[2], ".POSITIVE.");
        EXPECT_NEAR(std::stod(usageArguments[3]), -0.185 * unit, 1e-6 * unit);
        const StepInstance& layerSet = at(References(usageArguments[0]).at(0));
        ASSERT_EQ(layerSet.entity, "IFCMATERIALLAYERSET");
        const std::vector<std::string> setArguments = Arguments(layerSet.arguments);
        EXPECT_EQ(setArguments[1], "'Cavity wall'");
        const std::vector<int> written = References(setArguments[0]);
        ASSERT_EQ(written.size(), std::size(layers));
        for (size_t k = 0; k < written.size(); ++k) {
            SCOPED_TRACE(k);
            const std::vector<std::string> layer = Arguments(at(written[k]).arguments);
            EXPECT_EQ(at(References(layer[0]).at(0)).arguments, "'" + std::string(layers[k].material) + "'");
            EXPECT_NEAR(std::stod(layer[1]), layers[k].thickness * unit, 1e-6 * unit);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

// A layer set associated without usage gives its wall the composite of its layers, a single layer the fill of
// its material; neither wall is left with the default structure.
TEST_F(WallImportTest, ALayerSetWithoutUsageOrASingleLayerGivesTheWallItsMaterial) {
    const fs::path imported = folder_ / "layer-set.json";
    std::string report;
    ASSERT_EQ(
        Run("import '" + Fixture("layer-set-walls.ifc").string() + "' -o '" + imported.string() + "'", &report), 0)
        << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    const std::vector<host::Element> walls = WallsOf(project);
    ASSERT_EQ(walls.size(), 2u) << report;
    const host::Element* layered = nullptr;
    const host::Element* brick = nullptr;
    for (const host::Element& wall : walls)
        (wall.RecordCopy().wall.fillOrComposite < 0 ? layered : brick) = &wall;
    ASSERT_NE(layered, nullptr) << "no wall has a composite";
    ASSERT_NE(brick, nullptr);

    const host::Attribute* set = project.FindAttribute(hostkit::kAttrComposite, -layered->RecordCopy().wall.fillOrComposite);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->record.name, "Cavity wall");
    const char* const materials[] = {"Plaster", "Brick", "Insulation", "Brick"};
    ASSERT_EQ(set->skins.size(), std::size(materials));
    for (size_t k = 0; k < std::size(materials); ++k) {
        const host::Attribute* fill = project.FindAttribute(hostkit::kAttrFill, set->skins[k].fill);
        ASSERT_NE(fill, nullptr);
        EXPECT_STREQ(fill->record.name, materials[k]) << k;
    }
    const host::Attribute* fill = project.FindAttribute(hostkit::kAttrFill, brick->RecordCopy().wall.fillOrComposite);
    ASSERT_NE(fill, nullptr);
    EXPECT_STREQ(fill->record.name, "Brick");
}

TEST_F(WallImportTest, SlantedWallsComeBackWithTheirFacesAndTheirLean) {
    // Walls whose faces lean, exported and imported into a new project: each comes back with its faces where the
    // host had them across its line, measured at right angles to the faces as the host measures them, and with
    // its side angles.
    using nlohmann::json;
    json project = EmptyHouseProject(false);
    constexpr int kAlike = 2 | 1, kApart = 4 | 1;
    struct Case {
        const char* what;
        int mode;
        double first, second;
        int refLine;
        double refOffset;
    } cases[] = {
        {"alike, on its centre line", kAlike, 1.45, 1.45, 1, 0},
        {"alike, right of its line", kAlike, 1.3, 1.3, 0, 0},
        {"alike, left of its line (flipped)", kAlike, 1.3, 1.3, 0, 0.25},
        {"alike, leaning the other way, off its line", kAlike, 1.75, 1.75, 0, 0.1},
        {"apart, right of its line", kApart, 1.3, 1.45, 0, 0},
        {"apart, left of its line (flipped)", kApart, 1.3, 1.45, 2, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "5E1A%04X-0000-4000-8000-%012X", row, row);
        project["elements"].push_back({{"type", "wall"}, {"guid", guid}, {"story", 0}, {"layer", 2},
                                       {"begin", {0, 4.0 * row}}, {"end", {6, 4.0 * row}}, {"height", 3},
                                       {"thickness", 0.25}, {"refLine", c.refLine}, {"refOffset", c.refOffset},
                                       {"profileMode", c.mode}, {"profileLength", {c.first, c.second}}});
        ++row;
    }
    fs::create_directories(folder_ / "slanted");
    const fs::path source = folder_ / "slanted" / "slanted.json", exported = folder_ / "slanted.ifc",
                   imported = folder_ / "slanted-imported.json";
    test_support::WriteText(source, project.dump(1));
    std::string report;
    ASSERT_EQ(Run("export '" + source.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    EXPECT_EQ(test_support::IfcCheckerReport(exported), "");
    ASSERT_EQ(Run("import '" + exported.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
    host::Project before, after;
    ASSERT_TRUE(Load(source, before));
    ASSERT_TRUE(Load(imported, after));
    const std::vector<host::Element> original = WallsOf(before), back = WallsOf(after);
    ASSERT_EQ(back.size(), original.size()) << report;
    for (const host::Element& e : original) {
        const hostkit::HostWall w = e.RecordCopy().wall;
        SCOPED_TRACE(cases[int(std::lround(w.begin[1] / 4))].what);
        std::optional<hostkit::HostWall> found;
        for (const host::Element& b : back) {
            const hostkit::HostWall candidate = b.RecordCopy().wall;
            if (std::hypot(candidate.begin[0] - w.begin[0], candidate.begin[1] - w.begin[1]) < kSame &&
                std::hypot(candidate.end[0] - w.end[0], candidate.end[1] - w.end[1]) < kSame)
                found = candidate;
        }
        ASSERT_TRUE(found.has_value()) << report;
        double low = 0, high = 0, lowBack = 0, highBack = 0;
        Faces(w, &low, &high);
        Faces(*found, &lowBack, &highBack);
        EXPECT_NEAR(lowBack, low, kSame);
        EXPECT_NEAR(highBack, high, kSame);
        EXPECT_EQ(found->profileMode, w.profileMode);
        EXPECT_NEAR(found->profileLength[0], w.profileLength[0], 1e-6);
        EXPECT_NEAR(found->profileLength[1], w.profileLength[1], 1e-6);
        EXPECT_NEAR(found->height, w.height, kSame);
    }
}

// Walls of one composite and thickness whose layers lie differently across their lines (reference line on a
// face, on the centre, off the other face) go out as one layer set with a usage each; each wall comes back with
// the composite and with its faces where it had them.
TEST_F(WallImportTest, WallsOfOneCompositeShareTheirLayerSetAndKeepTheirFaces) {
    using nlohmann::json;
    json project = EmptyHouseProject(false);
    struct Case {
        int refLine;
        double refOffset;
    } cases[] = {{0, 0}, {1, 0}, {2, 0.05}, {0, 0}};
    int row = 0;
    for (const Case& c : cases) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "5E1B%04X-0000-4000-8000-%012X", row, row);
        project["elements"].push_back({{"type", "wall"}, {"guid", guid}, {"story", 0}, {"layer", 2},
                                       {"begin", {0, 4.0 * row}}, {"end", {6, 4.0 * row}}, {"height", 3},
                                       {"thickness", 0.3}, {"fillOrComposite", -1}, {"refLine", c.refLine},
                                       {"refOffset", c.refOffset}});
        ++row;
    }
    fs::create_directories(folder_ / "composite");
    const fs::path source = folder_ / "composite" / "composite.json", exported = folder_ / "composite.ifc",
                   imported = folder_ / "composite-imported.json", again = folder_ / "composite-again.ifc";
    test_support::WriteText(source, project.dump(1));
    std::string report;
    ASSERT_EQ(Run("export '" + source.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    EXPECT_EQ(test_support::IfcCheckerReport(exported), "");
    const std::string text = ReadText(exported);
    EXPECT_EQ(CountOf(text, "=IFCMATERIALLAYERSET\\("), 1u) << text;
    EXPECT_EQ(CountOf(text, "=IFCMATERIALLAYER\\("), 2u) << text;
    EXPECT_EQ(CountOf(text, "=IFCMATERIALLAYERSETUSAGE\\("), 3u) << text; // the first and last walls lie alike
    EXPECT_EQ(CountOf(text, "=IFCRELASSOCIATESMATERIAL\\("), std::size(cases)) << text;

    ASSERT_EQ(Run("import '" + exported.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
    host::Project before, after;
    ASSERT_TRUE(Load(source, before));
    ASSERT_TRUE(Load(imported, after));
    const std::vector<host::Element> original = WallsOf(before), back = WallsOf(after);
    ASSERT_EQ(back.size(), original.size()) << report;
    for (const host::Element& e : original) {
        const hostkit::HostWall w = e.RecordCopy().wall;
        SCOPED_TRACE(w.begin[1]);
        std::optional<hostkit::HostWall> found;
        for (const host::Element& b : back) {
            const hostkit::HostWall candidate = b.RecordCopy().wall;
            if (std::hypot(candidate.begin[0] - w.begin[0], candidate.begin[1] - w.begin[1]) < kSame &&
                std::hypot(candidate.end[0] - w.end[0], candidate.end[1] - w.end[1]) < kSame)
                found = candidate;
        }
        ASSERT_TRUE(found.has_value()) << report;
        ASSERT_LT(found->fillOrComposite, 0) << "the wall lost its composite";
        const host::Attribute* composite = after.FindAttribute(hostkit::kAttrComposite, -found->fillOrComposite);
        ASSERT_NE(composite, nullptr);
        EXPECT_EQ(composite->skins.size(), 2u);
        EXPECT_NEAR(found->thickness, 0.3, kSame);
        double low = 0, high = 0, lowBack = 0, highBack = 0;
        Faces(w, &low, &high);
        Faces(*found, &lowBack, &highBack);
        EXPECT_NEAR(lowBack, low, kSame);
        EXPECT_NEAR(highBack, high, kSame);
    }

    // Exported again, the walls still share one layer set.
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + again.string() + "'", &report), 0) << report;
    EXPECT_EQ(test_support::IfcCheckerReport(again), "");
    EXPECT_EQ(CountOf(ReadText(again), "=IFCMATERIALLAYERSET\\("), 1u);
}

// The boxes of the host's door and window bodies in a project, by the row of the wall they stand in (walls 4 m
// apart across the plan), with the generated parts of the run's home.
std::map<int, std::pair<host::Vertex3D, host::Vertex3D>> FillingBoxesByRow(const fs::path& file, const fs::path& home,
                                                                           std::string* error) {
    std::map<int, std::pair<host::Vertex3D, host::Vertex3D>> boxes;
    host::Host host;
    host.Files().SetRoot(home);
    host::Project project;
    if (!host::LoadProject(file, project, *error))
        return boxes;
    host.SetProject(std::move(project));
    host.SetProjectFile(fs::absolute(file));
    host.LoadProjectLibraries(*error);
    for (const host::Element3D& element : host::BuildModel3D(host.CurrentProject())) {
        host::Vertex3D min, max;
        if ((element.type != hostkit::kElemDoor && element.type != hostkit::kElemWindow) ||
            !host::script::BodiesBox(element.bodies, min, max))
            continue;
        boxes[int(std::lround((min.y + max.y) / 2 / 4))] = {min, max};
    }
    return boxes;
}

TEST_F(WallImportTest, DoorsAndWindowsOfLeaningWallsComeBackUprightAtTheirHeight) {
    // Doors and windows in walls whose faces lean, alike or each its own way, on either side of the reference line
    // and opening to either face, on a raised story: the host stands them upright at their height, and after the
    // export and the import into a new project it draws them where it drew them, upright and as tall, although
    // the file gives each opening the vertical extent of the leaning face.
    using nlohmann::json;
    json project = EmptyHouseProject(true);
    constexpr int kAlike = 2 | 1, kApart = 4 | 1;
    struct Case {
        const char* what;
        int mode;
        double first, second;
        int refLine;
        double refOffset;
        bool door, opensRight, mirrored;
        double reveal;
    } cases[] = {
        {"alike, door to the right-hand face", kAlike, 1.37, 1.37, 0, 0, true, true, false, 0.03},
        {"alike, door to the left-hand face", kAlike, 1.37, 1.37, 0, 0, true, false, false, 0.05},
        {"alike, flipped, door to the right-hand face", kAlike, 1.3, 1.3, 0, 0.3, true, true, false, 0},
        {"alike, leaning the other way, window to the left-hand face", kAlike, 1.75, 1.75, 1, 0, false, false, false,
         0.04},
        {"alike, flipped, mirrored window to the right-hand face under the leaning face", kAlike, 1.44, 1.44, 2, 0,
         false, true, true, 0.07},
        {"apart, door to the right-hand face", kApart, 1.3, 1.45, 0, 0, true, true, false, 0.02},
        {"apart, door to the left-hand face", kApart, 1.3, 1.45, 0, 0, true, false, true, 0.02},
        {"apart, flipped, window to the right-hand face", kApart, 1.3, 1.45, 2, 0, false, true, false, 0.06},
        {"apart, flipped, window to the left-hand face", kApart, 1.45, 1.3, 2, 0, false, false, false, 0},
    };
    host::Host library;
    std::string error;
    library.Library().LoadFolder(fs::path(HOST_EXAMPLES_DIR) / "library", error);
    const int32_t doorPart = library.Library().FindByName(0, "Door 100"),
                  windowPart = library.Library().FindByName(0, "Window 120");
    ASSERT_GT(doorPart, 0) << error;
    ASSERT_GT(windowPart, 0) << error;
    int row = 0;
    for (const Case& c : cases) {
        char wallGuid[40], fillingGuid[40];
        std::snprintf(wallGuid, sizeof wallGuid, "5E1B%04X-0000-4000-8000-%012X", row, row);
        std::snprintf(fillingGuid, sizeof fillingGuid, "5E1C%04X-0000-4000-8000-%012X", row, row);
        project["elements"].push_back({{"type", "wall"}, {"guid", wallGuid}, {"story", 1}, {"layer", 2},
                                       {"begin", {0, 4.0 * row}}, {"end", {5, 4.0 * row}}, {"height", 2.8},
                                       {"thickness", 0.3}, {"refLine", c.refLine}, {"refOffset", c.refOffset},
                                       {"profileMode", c.mode}, {"profileLength", {c.first, c.second}}});
        const double width = 0.9, height = c.door ? 2.1 : 1.2;
        json filling = {{"type", c.door ? "door" : "window"}, {"guid", fillingGuid}, {"story", 1}, {"layer", 4},
                        {"ownerGuid", wallGuid}, {"libIndex", c.door ? doorPart : windowPart}, {"width", width},
                        {"height", height}, {"centerPosition", 2.2}, {"frame", {c.reveal, 0, 0, 0}},
                        {"orientation", {c.mirrored != c.opensRight ? 1 : 0, c.opensRight ? 1 : 0, 0, 0}},
                        {"memo", {{"params", {{{"name", "A"}, {"type", 2}, {"value", width}},
                                              {{"name", "B"}, {"type", 2}, {"value", 0.1}},
                                              {{"name", "ZZYZX"}, {"type", 2}, {"value", height}}}}}}};
        if (!c.door)
            filling["sill"] = 0.8;
        project["elements"].push_back(filling);
        ++row;
    }
    fs::create_directories(folder_ / "leaning");
    const fs::path source = folder_ / "leaning" / "leaning.json", exported = folder_ / "leaning.ifc",
                   imported = folder_ / "leaning-imported.json";
    test_support::WriteText(source, project.dump(1));
    std::string report;
    ASSERT_EQ(Run("export '" + source.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    EXPECT_EQ(test_support::IfcCheckerReport(exported), "");
    ASSERT_EQ(Run("import '" + exported.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
    const auto before = FillingBoxesByRow(source, folder_ / "home", &error);
    const auto after = FillingBoxesByRow(imported, folder_ / "home", &error);
    ASSERT_EQ(before.size(), std::size(cases)) << error;
    for (const auto& [at, box] : before) {
        SCOPED_TRACE(cases[at].what);
        const auto found = after.find(at);
        ASSERT_NE(found, after.end()) << report << error;
        const auto& [min, max] = found->second;
        EXPECT_NEAR(min.x, box.first.x, kSame);
        EXPECT_NEAR(min.y, box.first.y, kSame);
        EXPECT_NEAR(min.z, box.first.z, kSame);
        EXPECT_NEAR(max.x, box.second.x, kSame);
        EXPECT_NEAR(max.y, box.second.y, kSame);
        EXPECT_NEAR(max.z, box.second.z, kSame);
    }
}

TEST_F(WallImportTest, TheDoorOfAWallDrawnFromItsSectionComesBackBetweenTheFacesOfItsRecord) {
    // A wall drawn from its own section with a door opening to its left-hand face: the host places the door
    // between the faces its record gives, and after the export and the import into a new project, whose record
    // has other faces across the line, it draws the door where it drew it.
    const fs::path kept = fs::path(HOST_EXAMPLES_DIR) / ".." / "tests" / "app" / "fixtures" / "oracle";
    const fs::path source = kept / "door-in-a-profiled-wall-on-a-raised-story.json",
                   exported = folder_ / "profiled-door.ifc", imported = folder_ / "profiled-door-imported.json";
    std::string report, error;
    ASSERT_EQ(Run("export '" + source.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    EXPECT_EQ(test_support::IfcCheckerReport(exported), "");
    ASSERT_EQ(Run("import '" + exported.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
    const auto before = FillingBoxesByRow(source, folder_ / "home", &error);
    const auto after = FillingBoxesByRow(imported, folder_ / "home", &error);
    ASSERT_EQ(before.size(), 1u) << error;
    ASSERT_EQ(after.size(), 1u) << report << error;
    const auto& [min, max] = after.begin()->second;
    const auto& [minBefore, maxBefore] = before.begin()->second;
    EXPECT_NEAR(min.x, minBefore.x, kSame);
    EXPECT_NEAR(min.y, minBefore.y, kSame);
    EXPECT_NEAR(min.z, minBefore.z, kSame);
    EXPECT_NEAR(max.x, maxBefore.x, kSame);
    EXPECT_NEAR(max.y, maxBefore.y, kSame);
    EXPECT_NEAR(max.z, maxBefore.z, kSame);
}

TEST_F(WallImportTest, DoorsOfWallsReadFromTheirSectionStandOnTheWallsBottomOnARaisedStory) {
    // A wall whose faces lean and a wall drawn from its own section, each with a door on a story above the ground:
    // the walls are read from their sections across them, whose heights are levels, and each door comes back
    // standing where it stood above its wall's bottom, not lower by the story's elevation.
    using nlohmann::json;
    const fs::path kept = fs::path(HOST_EXAMPLES_DIR) / ".." / "tests" / "app" / "fixtures" / "oracle";
    for (const char* name : {"door-in-a-slanted-wall-on-a-raised-story", "door-in-a-profiled-wall-on-a-raised-story"}) {
        SCOPED_TRACE(name);
        const fs::path source = kept / (std::string(name) + ".json"), exported = folder_ / (std::string(name) + ".ifc"),
                       imported = folder_ / (std::string(name) + "-imported.json");
        std::string report;
        ASSERT_EQ(Run("export '" + source.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
        ASSERT_EQ(Run("import '" + exported.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
        const auto sills = [](const fs::path& file) {
            std::vector<double> found;
            const json project = json::parse(ReadText(file));
            for (const json& e : project["elements"])
                if (e["type"] == "door")
                    found.push_back(e.value("sill", 0.0));
            return found;
        };
        const std::vector<double> before = sills(source), after = sills(imported);
        ASSERT_EQ(after.size(), before.size()) << report;
        for (size_t k = 0; k < before.size(); ++k)
            EXPECT_NEAR(after[k], before[k], kSame);
    }
}

TEST(WallShiftAlongTest, TheMoveOfTheBeginAlongTheWall) {
    // A straight wall whose begin the host moved 0.2 forward: its doors and windows move 0.2 back.
    EXPECT_NEAR(walls::WallShiftAlong(Vec3(0, 0, 0), Vec3(4, 0, 0), 0, Vec3(0.2, 0, 0), Vec3(4, 0, 0), 0),
                -0.2, 1e-12);
    EXPECT_NEAR(walls::WallShiftAlong(Vec3(0, 0, 0), Vec3(4, 0, 0), 0, Vec3(-0.3, 0, 0), Vec3(4, 0, 0), 0),
                0.3, 1e-12);
    // Within the tolerance nothing moves.
    EXPECT_EQ(walls::WallShiftAlong(Vec3(0, 0, 0), Vec3(4, 0, 0), 0, Vec3(0.000005, 0, 0), Vec3(4, 0, 0), 0),
              0);
    // An arched wall: the arc length between the two begins, signed by the turn.
    const double r = 5, a = 0.5, moved = 0.1;
    const double length = walls::WallShiftAlong(Vec3(r, 0, 0), Vec3(r * std::cos(a), r * std::sin(a), 0), a,
                                                Vec3(r * std::cos(moved), r * std::sin(moved), 0),
                                                Vec3(r * std::cos(a), r * std::sin(a), 0), a - moved);
    EXPECT_NEAR(std::fabs(length), r * moved, 1e-9);
}

} // namespace

TEST_F(WallImportTest, WidthsAndHeightsOfTurnedAndNestedWallsComeBackAsTheFileGaveThem) {
    // Walls whose placements turn, nest and stand on a turned, raised storey (measured-walls.ifc): their widths
    // and heights are the differences of the file's own numbers, with no rounding of the storey's coordinates in
    // their last digits. The lengths are kept between the host's begin and end in storey coordinates, which a
    // turned or offset placement cannot hold exactly: there within a few units of the last place of those
    // coordinates. The export writes the sections' corners with the file's number texts again.
    const fs::path imported = folder_ / "measured.json", exported = folder_ / "measured-again.ifc";
    std::string report;
    ASSERT_EQ(Run("import '" + Fixture("measured-walls.ifc").string() + "' -o '" + imported.string() + "'", &report),
              0)
        << report;
    host::Project project;
    ASSERT_TRUE(Load(imported, project));
    struct Case {
        const char* what;
        double beginX, beginY;
        double length, thickness, endThickness, height;
        bool exactLength; // the begin and end hold the length exactly
        int32_t form = 0; // the host wall's form (2: polygonal); checked when not 0
    };
    const Case cases[] = {
        {"along x from the origin", 0, 0, 5.0, 0.15 - -0.15, 0.15 - -0.15, 3.0, true},
        {"along y from an offset", 10, 12.15, 3.85, 0.075 - -0.075, 0.075 - -0.075, 2.7, false},
        {"turned by 30 degrees", 20.3, 7.7, 5.0, 0.25 - 0.0, 0.25 - 0.0, 2.9, false},
        {"in a turned placement in a turned placement", 30.490374024946554, 4.544028987060602, 4.2, 0.2 - -0.1,
         0.2 - -0.1, 2.45, false},
        // A stepped footprint and a trapezoid whose straight face is not the one on its line's side (the host's
        // trapezoid keeps that one straight) are polygonal walls of the file's outlines; the trapezoid's line runs
        // from the corner of its straight face.
        {"a stepped footprint turned by -30 degrees", 40.3, 1.7, 6.0, 0.45 - 0.0, 0.45 - 0.0, 3.1, false, 2},
        {"a trapezoid turned by 120 degrees", 50.7 + 0.1 * std::sqrt(0.75), 2.9 + 0.1 * 0.5, 4.0, 0.2 - -0.1,
         0.2 - -0.1, 2.8, false, 2},
        {"on a storey turned by 30 degrees", 4.573557158514987, 0.09413429510899185, 5.5, 0.125 - -0.125,
         0.125 - -0.125, 2.6, false},
    };
    std::vector<host::Element> walls = WallsOf(project);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const hostkit::HostWall* found = nullptr;
        for (host::Element& e : walls)
            if (std::hypot(e.Record().wall.begin[0] - c.beginX, e.Record().wall.begin[1] - c.beginY) < kSame)
                found = &e.Record().wall;
        ASSERT_NE(found, nullptr) << report;
        if (c.form != 0)
            EXPECT_EQ(found->form, c.form);
        EXPECT_EQ(found->thickness, c.thickness);
        EXPECT_EQ(found->form == 1 ? found->endThickness : found->thickness, c.endThickness);
        EXPECT_EQ(found->height, c.height);
        const double length = std::hypot(found->end[0] - found->begin[0], found->end[1] - found->begin[1]);
        const double reach = std::max({std::fabs(found->begin[0]), std::fabs(found->begin[1]),
                                       std::fabs(found->end[0]), std::fabs(found->end[1])});
        const double lastPlace = std::nextafter(reach, 2 * reach + 1) - reach;
        if (c.exactLength)
            EXPECT_EQ(length, c.length);
        else
            EXPECT_NEAR(length, c.length, 4 * lastPlace);
    }
    ASSERT_EQ(Run("export '" + imported.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    EXPECT_TRUE(test_support::PassesIfcChecker(exported));
    const std::string text = ReadText(exported);
    // The exported sections' corners across the wall, in millimetres, as the file's metres gave them.
    for (const char* corner : {"((0.,-150.))", "((0.,-75.))", "((0.,75.))", "((5000.,250.))", "((0.,-125.))",
                               "((5500.,125.))"})
        EXPECT_NE(text.find(std::string("IFCCARTESIANPOINT") + corner), std::string::npos) << corner;
    for (const char* noise : {"74.9999", "75.0000000", "149.9999", "150.0000000", "249.9999", "124.9999"})
        EXPECT_EQ(text.find(noise), std::string::npos) << noise;
}

TEST_F(WallImportTest, ADoorComesBackWithTheOrientationBytesItWentOutWith) {
    // Doors opening to either face, mirrored or not, as the host keeps them (the third byte clear): after the
    // export and the import into a new project the side byte and the two after it are the host's again. The file
    // carries no swing flags (no extended properties), so nothing in it sets the third byte.
    using nlohmann::json;
    json project = EmptyHouseProject(true);
    host::Host library;
    std::string error;
    library.Library().LoadFolder(fs::path(HOST_EXAMPLES_DIR) / "library", error);
    const int32_t doorPart = library.Library().FindByName(0, "Door 100");
    ASSERT_GT(doorPart, 0) << error;
    const char* wallGuid = "5E1D0000-0000-4000-8000-000000000001";
    project["elements"].push_back({{"type", "wall"}, {"guid", wallGuid}, {"story", 0}, {"layer", 2},
                                   {"begin", {0, 0}}, {"end", {9, 0}}, {"height", 2.8}, {"thickness", 0.3}});
    const std::vector<std::array<int, 4>> orientations = {{0, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}};
    for (size_t k = 0; k < orientations.size(); ++k) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "5E1D0001-0000-4000-8000-%012zX", k);
        project["elements"].push_back(
            {{"type", "door"}, {"guid", guid}, {"story", 0}, {"layer", 4}, {"ownerGuid", wallGuid},
             {"libIndex", doorPart}, {"width", 0.9}, {"height", 2.1}, {"centerPosition", 1.5 + 2.0 * double(k)},
             {"frame", {0.05, 0, 0, 0}}, {"orientation", orientations[k]},
             {"memo", {{"params", {{{"name", "A"}, {"type", 2}, {"value", 0.9}},
                                   {{"name", "B"}, {"type", 2}, {"value", 0.1}},
                                   {{"name", "ZZYZX"}, {"type", 2}, {"value", 2.1}}}}}}});
    }
    fs::create_directories(folder_ / "doors");
    const fs::path source = folder_ / "doors" / "doors.json", exported = folder_ / "doors.ifc",
                   imported = folder_ / "doors-imported.json";
    test_support::WriteText(source, project.dump(1));
    std::string report;
    ASSERT_EQ(Run("export '" + source.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
    EXPECT_EQ(test_support::IfcCheckerReport(exported), "");
    ASSERT_EQ(Run("import '" + exported.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
    host::Project after;
    ASSERT_TRUE(Load(imported, after));
    std::map<long, std::array<int, 3>> byPlace; // the side byte and the two after it
    for (const host::Element& e : after.elements[hostkit::kElemDoor]) {
        const hostkit::HostOpening& o = e.RecordCopy().door;
        byPlace[std::lround(o.centerPosition * 10)] = {o.orientation[1], o.orientation[2], o.orientation[3]};
    }
    ASSERT_EQ(byPlace.size(), orientations.size()) << report;
    for (size_t k = 0; k < orientations.size(); ++k) {
        SCOPED_TRACE(k);
        const auto found = byPlace.find(std::lround((1.5 + 2.0 * double(k)) * 10));
        ASSERT_NE(found, byPlace.end());
        EXPECT_EQ(found->second, (std::array<int, 3>{orientations[k][1], orientations[k][2], orientations[k][3]}));
    }
}
