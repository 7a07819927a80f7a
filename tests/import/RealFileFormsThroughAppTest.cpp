// Files in the forms that modelling programs write, through the command line's import: the ifcXML document form
// of the draft standard with data of IFC 2x3 in the IFC 2x2 namespace, and STEP files whose header spells the
// schema's name in other ways. Each gives the host elements of one small storey (tests/fixtures/import/
// small-storey.*) with the sizes and places of the file; what IFC 2x2 lacks is named once on the report. And the
// numbers of later ifcXML writers, wrapped in elements named after their types (tests/fixtures/xml-ifc/
// walls-around-slab.ifcxml): the walls stand where the file puts them, through an import and an export.
#include "binding/IfcFileAccess.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hostkit::HostElemRecord;
using test_support::CountOf;
using test_support::ReadText;

constexpr double kSame = 0.001; // host metres: the file's sizes and places, converted from millimetres

const fs::path kFixtures = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "import";

struct Point {
    double x, y;
};

bool Near(double a, double b) { return std::abs(a - b) <= kSame; }
bool Near(const double (&a)[2], Point b) { return Near(a[0], b.x) && Near(a[1], b.y); }

std::string Text(const double (&a)[2]) { return "(" + std::to_string(a[0]) + ", " + std::to_string(a[1]) + ")"; }

// The corners of an element's polygon, its closing point left out.
std::vector<Point> Corners(const host::Element& e) {
    std::vector<Point> out;
    const auto slot = e.memo.slots.find(hostkit::kMemoCoords);
    if (slot == e.memo.slots.end())
        return out;
    const size_t count = slot->second.size() / sizeof(hostkit::HostCoord);
    for (size_t i = 1; i + 1 < count; ++i) { // point 0 is empty, the last closes the polygon
        hostkit::HostCoord c;
        std::memcpy(&c, slot->second.data() + i * sizeof c, sizeof c);
        out.push_back({c.x, c.y});
    }
    return out;
}

bool SameCorners(const std::vector<Point>& found, const std::vector<Point>& expected) {
    if (found.size() != expected.size())
        return false;
    for (const Point& p : expected) {
        bool seen = false;
        for (const Point& q : found)
            seen = seen || (Near(p.x, q.x) && Near(p.y, q.y));
        if (!seen)
            return false;
    }
    return true;
}

const host::ElementList& OfType(const host::Project& project, int32_t type) {
    static const host::ElementList none;
    const auto it = project.elements.find(type);
    return it == project.elements.end() ? none : it->second;
}

// The small storey as the host holds it, checked against the file (metres; the file is in millimetres).
void ExpectSmallStorey(const fs::path& projectFile, const std::string& what) {
    SCOPED_TRACE(what);
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(projectFile, project, error)) << error;
    ASSERT_EQ(project.stories.size(), 2u);
    EXPECT_EQ(project.stories[0].name, "Ground Floor");
    EXPECT_NEAR(project.stories[0].level, 0.0, kSame);
    EXPECT_EQ(project.stories[1].name, "First Floor");
    EXPECT_NEAR(project.stories[1].level, 3.0, kSame);

    struct WallCase {
        const char* name;
        Point begin, end;
        double thickness;
    };
    const WallCase walls[] = {{"south wall", {1, 0.5}, {7, 0.5}, 0.3}, {"east wall", {7, 0.5}, {7, 4.5}, 0.2}};
    const host::ElementList& hostWalls = OfType(project, hostkit::kElemWall);
    ASSERT_EQ(hostWalls.size(), 2u);
    const host::Element* southWall = nullptr;
    for (const WallCase& c : walls) {
        const host::Element* found = nullptr;
        for (const host::Element& e : hostWalls)
            if (Near(e.RecordCopy().wall.begin, c.begin))
                found = &e;
        ASSERT_NE(found, nullptr) << c.name << " begins at " << Text(hostWalls[0].RecordCopy().wall.begin) << " or "
                                  << Text(hostWalls[1].RecordCopy().wall.begin);
        const hostkit::HostWall& wall = found->RecordCopy().wall;
        EXPECT_TRUE(Near(wall.end, c.end)) << c.name << " ends at " << Text(wall.end);
        EXPECT_NEAR(wall.thickness, c.thickness, kSame) << c.name;
        EXPECT_NEAR(wall.height, 2.8, kSame) << c.name;
        EXPECT_NEAR(wall.bottom, 0.0, kSame) << c.name;
        EXPECT_EQ(found->RecordCopy().header.story, 0) << c.name;
        if (!southWall)
            southWall = found;
    }

    struct OpeningCase {
        int32_t type;
        const char* name;
        double width, height, centre, sill;
    };
    const OpeningCase openings[] = {{hostkit::kElemDoor, "door", 0.9, 2.1, 1.5, 0.0},
                                    {hostkit::kElemWindow, "window", 1.2, 1.2, 4.0, 0.9}};
    for (const OpeningCase& c : openings) {
        const host::ElementList& found = OfType(project, c.type);
        ASSERT_EQ(found.size(), 1u) << c.name;
        const HostElemRecord& record = found[0].RecordCopy();
        const hostkit::HostOpening& opening = c.type == hostkit::kElemDoor ? record.door : record.window;
        EXPECT_EQ(std::memcmp(&opening.ownerGuid, &southWall->Header().guid, sizeof opening.ownerGuid), 0)
            << c.name << " is not in the south wall";
        EXPECT_NEAR(opening.width, c.width, kSame) << c.name;
        EXPECT_NEAR(opening.height, c.height, kSame) << c.name;
        EXPECT_NEAR(opening.centerPosition, c.centre, kSame) << c.name;
        EXPECT_NEAR(opening.sill, c.sill, kSame) << c.name;
    }

    const host::ElementList& slabs = OfType(project, hostkit::kElemSlab);
    ASSERT_EQ(slabs.size(), 1u);
    EXPECT_TRUE(SameCorners(Corners(slabs[0]), {{1, 0.5}, {7, 0.5}, {7, 4.5}, {1, 4.5}}));
    EXPECT_NEAR(slabs[0].RecordCopy().slab.level, 0.0, kSame);
    EXPECT_NEAR(slabs[0].RecordCopy().slab.thickness, 0.25, kSame);

    const host::ElementList& columns = OfType(project, hostkit::kElemColumn);
    ASSERT_EQ(columns.size(), 1u);
    const hostkit::HostColumn& column = columns[0].RecordCopy().column;
    EXPECT_TRUE(Near(column.position, {4, 2.5})) << Text(column.position);
    EXPECT_NEAR(column.level, 0.0, kSame);
    EXPECT_NEAR(column.height, 2.8, kSame);
    EXPECT_NEAR(column.coreWidth, 0.3, kSame);
    EXPECT_NEAR(column.coreDepth, 0.4, kSame);

    const host::ElementList& beams = OfType(project, hostkit::kElemBeam);
    ASSERT_EQ(beams.size(), 1u);
    const hostkit::HostBeam& beam = beams[0].RecordCopy().beam;
    EXPECT_EQ(beams[0].RecordCopy().header.story, 1);
    EXPECT_TRUE(Near(beam.begin, {1, 2.5})) << Text(beam.begin);
    EXPECT_TRUE(Near(beam.end, {7, 2.5})) << Text(beam.end);
    EXPECT_NEAR(beam.level, 2.6, kSame) << "the beam's top: its axis 2.4 above the floor, half its height above that";
    EXPECT_NEAR(beam.width, 0.2, kSame);
    EXPECT_NEAR(beam.height, 0.4, kSame);

    const host::ElementList& zones = OfType(project, hostkit::kElemZone);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].RecordCopy().header.story, 0);
    EXPECT_TRUE(SameCorners(Corners(zones[0]), {{1.15, 0.65}, {6.85, 0.65}, {6.85, 4.35}, {1.15, 4.35}}));
}

class RealFileFormsThroughAppTest : public test_support::AppSuiteFolderTest<RealFileFormsThroughAppTest> {
protected:
    static void SetUpTestSuite() { MakeFolder("ifc2x2-real-forms-"); }
    // Imports a file into a new project named after `stem`; the exit code, with the command's output in
    // <stem>.log.
    static int Import(const fs::path& file, const std::string& stem) {
        return test_support::RunApp(folder_ / ("home-" + stem),
                                    "import '" + file.string() + "' -o '" + Path(stem + ".json") + "'",
                                    folder_ / (stem + ".log"));
    }
};

TEST_F(RealFileFormsThroughAppTest, DraftDocumentFormOfALaterSchemaImports) {
    ASSERT_EQ(Import(kFixtures / "small-storey.ifcxml", "xml"), 0) << ReadText(Path("xml.log"));
    ExpectSmallStorey(Path("xml.json"), "small-storey.ifcxml");
    const std::string log = ReadText(Path("xml.log"));
    // A first import into a new home finds no local database yet: it makes one without a toolkit error.
    EXPECT_EQ(CountOf(log, "Error - code"), 0u) << log;
    // Each entity and attribute that IFC 2x2 lacks is named once, however often the file holds it.
    const char* const namedOnce[] = {
        "the document's data is of the schema IFC2X3 \\(doc:express\\)",
        "found <IfcMaterialDefinitionRepresentation>: element skipped",
        "found <IfcSpaceType>: element skipped",
        "expected an attribute of IfcColourRgb, found <Name>: element skipped",
        "expected an attribute of IfcPresentationLayerAssignment, found <Identifier>: element skipped",
    };
    for (const char* line : namedOnce)
        EXPECT_EQ(CountOf(log, std::string("Warning: skipped while reading: [^\n]*") + line), 1u) << line << "\n"
                                                                                                  << log;
    EXPECT_EQ(CountOf(log, "Warning: skipped while reading:"), std::size(namedOnce)) << log;
    // The walls' common set, its values given in wrappers, is kept beside the project for the next export.
    const std::string side = ReadText(Path("xml.xml"));
    EXPECT_EQ(CountOf(side, "<IfcPropertySet Name=\"Pset_WallCommon\""), 2u) << side;
    EXPECT_EQ(CountOf(side, "Name=\"FireRating\"[^>]*IfcLabel=\"REI 90\""), 2u) << side;
    EXPECT_EQ(CountOf(side, "Name=\"IsExternal\"[^>]*IfcBoolean=\"True\""), 2u) << side;
    EXPECT_EQ(CountOf(side, "Name=\"Reference\"[^>]*IfcIdentifier=\"W-300\""), 2u) << side;
    EXPECT_EQ(CountOf(side, "Name=\"Nominal Width\"[^>]*IfcLengthMeasure=\"15\\.(7|69999)"), 2u) << side;
}

// The header of a STEP file may name the schema as other programs spell it; the file is read all the same and
// its header reported. The fixture passes the checker; its copies differ from it in that one name only.
TEST_F(RealFileFormsThroughAppTest, StepFileSchemaSpellingsImport) {
    const fs::path fixture = kFixtures / "small-storey.ifc";
    ASSERT_EQ(test_support::IfcCheckerReport(fixture), "");
    const std::string original = ReadText(fixture);
    const std::string named = "FILE_SCHEMA(('IFC2X2_FINAL'));";
    const size_t at = original.find(named);
    ASSERT_NE(at, std::string::npos);
    const char* const spellings[] = {"IFC2X2", "IFC2x2", "ifc2x2_final", "IFC2x2 Final"};
    int index = 0;
    for (const char* spelling : spellings) {
        const std::string stem = "spelling-" + std::to_string(index++);
        std::string copy = original;
        copy.replace(at, named.size(), std::string("FILE_SCHEMA(('") + spelling + "'));");
        const fs::path file = folder_ / (stem + ".ifc");
        std::ofstream(file, std::ios::binary) << copy;
        ASSERT_EQ(Import(file, stem), 0) << spelling << "\n" << ReadText(Path(stem + ".log"));
        ExpectSmallStorey(Path(stem + ".json"), spelling);
        const std::string log = ReadText(Path(stem + ".log"));
        EXPECT_EQ(CountOf(log, "Name: +small-storey\\.ifc\n"), 1u) << spelling << ": the header is reported\n" << log;
        // The copy read in the file's place is the run's own and is gone once read.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_ / ("home-" + stem)))
            EXPECT_EQ(entry.path().filename().string().find(kPatchedStepFileStem), std::string::npos)
                << spelling << ": " << entry.path();
    }
}

// The report of a STEP import, whole: the header's lines, each ending its line (the schema identifier too, so that
// the reader's first repair line starts a line of its own), then the repair and the import's own verdict. The file
// (a fixture of the reader's repairs) holds a later edition's colour and no project.
TEST_F(RealFileFormsThroughAppTest, StepImportReportLinesEachEndTheirLine) {
    const fs::path file = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "step" / "lenient" / "extra_parameter.ifc";
    const fs::path out = folder_ / "report.out";
    EXPECT_EQ(test_support::RunCommand(test_support::AppWithHome(folder_ / "home-report") + "import '" + file.string() +
                                       "' -o '" + Path("report.json") + "' > '" + out.string() + "' 2> /dev/null"),
              1);
    // The host shows each report text with a line end of its own: a line the log ended ("\n") shows as the
    // line and an empty one.
    const std::vector<std::string> expected = {
        "",
        "Name:                extra_parameter.ifc",
        "",
        "TimeStamp:           2026-01-01T00:00:00",
        "",
        "Authors:             Author",
        "",
        "Organization:        Office",
        "",
        "PreprocessorVersion: Exporter 1.0",
        "",
        "OriginatingSystem:   Design tool",
        "",
        "Description:         ViewDefinition [CoordinationView]",
        "",
        "ImplementationLevel: 2;1",
        "",
        "Schema identifier:   IFC2X2_FINAL",
        "",
        "Warning: skipped while reading: line 9, column 27 (#2): IfcColourRgb takes 3 parameters, found 4: the last 1 "
        "dropped",
        "",
        "",
        "Error:   Project is not found in the file! Nothing was imported.",
        "",
    };
    std::vector<std::string> lines;
    std::istringstream printed(ReadText(out));
    for (std::string line; std::getline(printed, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, expected) << ReadText(out);
}

// A space whose body is a surface model becomes a zone of the model's plan outline and height, whichever model
// holds the faces; a model of upright faces only covers nothing in plan: it makes no zone, and the report says so
// with the space, what its body is and why, in the error lines and in the import's verdict.
TEST_F(RealFileFormsThroughAppTest, SpaceOfASurfaceModelBecomesAZone) {
    const std::string original = ReadText(kFixtures / "clipped-space.ifc");
    const std::string body = "#59=IFCSHAPEREPRESENTATION(#15,'Body','SweptSolid',(#58));";
    const size_t at = original.find(body);
    ASSERT_NE(at, std::string::npos);
    // The plain space's box, 2 x 2 x 3, as six faces; the sides alone are the first four after the bottom and top.
    const std::string faces =
        "#100=IFCCARTESIANPOINT((0.,0.,0.));\n#101=IFCCARTESIANPOINT((2.,0.,0.));\n"
        "#102=IFCCARTESIANPOINT((2.,2.,0.));\n#103=IFCCARTESIANPOINT((0.,2.,0.));\n"
        "#104=IFCCARTESIANPOINT((0.,0.,3.));\n#105=IFCCARTESIANPOINT((2.,0.,3.));\n"
        "#106=IFCCARTESIANPOINT((2.,2.,3.));\n#107=IFCCARTESIANPOINT((0.,2.,3.));\n"
        "#110=IFCPOLYLOOP((#100,#103,#102,#101));\n#111=IFCPOLYLOOP((#104,#105,#106,#107));\n"
        "#112=IFCPOLYLOOP((#100,#101,#105,#104));\n#113=IFCPOLYLOOP((#101,#102,#106,#105));\n"
        "#114=IFCPOLYLOOP((#102,#103,#107,#106));\n#115=IFCPOLYLOOP((#103,#100,#104,#107));\n"
        "#120=IFCFACEOUTERBOUND(#110,.T.);\n#121=IFCFACEOUTERBOUND(#111,.T.);\n#122=IFCFACEOUTERBOUND(#112,.T.);\n"
        "#123=IFCFACEOUTERBOUND(#113,.T.);\n#124=IFCFACEOUTERBOUND(#114,.T.);\n#125=IFCFACEOUTERBOUND(#115,.T.);\n"
        "#130=IFCFACE((#120));\n#131=IFCFACE((#121));\n#132=IFCFACE((#122));\n#133=IFCFACE((#123));\n"
        "#134=IFCFACE((#124));\n#135=IFCFACE((#125));\n";
    struct Case {
        const char* model; // the item, #140, over the faces
        const char* entity;
        bool zone; // whether the space becomes a zone
    };
    const Case cases[] = {
        {"#139=IFCCONNECTEDFACESET((#130,#131,#132,#133,#134,#135));\n#140=IFCFACEBASEDSURFACEMODEL((#139));\n",
         "IfcFaceBasedSurfaceModel", true},
        {"#139=IFCOPENSHELL((#130,#131,#132,#133,#134,#135));\n#140=IFCSHELLBASEDSURFACEMODEL((#139));\n",
         "IfcShellBasedSurfaceModel", true},
        {"#139=IFCOPENSHELL((#132,#133,#134,#135));\n#140=IFCSHELLBASEDSURFACEMODEL((#139));\n",
         "IfcShellBasedSurfaceModel", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + (c.zone ? "" : " of upright faces"));
        std::string text = original;
        text.replace(at, body.size(),
                     faces + c.model + "#59=IFCSHAPEREPRESENTATION(#15,'Body','SurfaceModel',(#140));");
        const std::string stem = "surface-" + std::to_string(index++);
        const fs::path file = folder_ / (stem + ".ifc");
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_TRUE(test_support::PassesIfcChecker(file));
        ASSERT_EQ(Import(file, stem), 0) << ReadText(Path(stem + ".log"));
        const std::string log = ReadText(Path(stem + ".log"));
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(Path(stem + ".json"), project, error)) << error;
        const host::ElementList& zones = OfType(project, hostkit::kElemZone);
        if (!c.zone) {
            EXPECT_EQ(CountOf(log, std::string("\nError:   The body of the space #61 is ") + c.entity +
                                       "; no zone outline can be made of it: it covers no area in plan.\n"),
                      1u)
                << log;
            EXPECT_EQ(CountOf(log, "\t +1 - IfcSpace \\(failed: no zone outline can be made of its body: it covers "
                                   "no area in plan\\)\n"),
                      1u)
                << log;
            EXPECT_EQ(zones.size(), 2u) << log;
            continue;
        }
        EXPECT_EQ(CountOf(log, "The body of the space #61"), 0u) << log;
        ASSERT_EQ(zones.size(), 3u) << log;
        const host::Element* plain = nullptr;
        for (const host::Element& zone : zones)
            if (std::string(zone.RecordCopy().zone.number) == "A2")
                plain = &zone;
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(SameCorners(Corners(*plain), {{6, 2}, {8, 2}, {8, 4}, {6, 4}}));
        EXPECT_NEAR(plain->RecordCopy().zone.height, 3, kSame);
        EXPECT_NEAR(plain->RecordCopy().zone.bottom, 0, kSame);
    }
}

// A container with a body of its own (tests/app/fixtures: a curtain wall of mullions and panels, a roof of beams
// and slabs) has its parts imported first, then itself: the report counts it among the elements made, not among
// the products left unconverted.
TEST_F(RealFileFormsThroughAppTest, AContainerWithABodyOfItsOwnIsReportedMade) {
    struct Case {
        const char* fixture;
        const char* made; // the report's lines of the elements made, by entity
    };
    const Case cases[] = {
        {"curtain-wall-with-body", "\t +1 - IfcCurtainWall\n\t +3 - IfcMember\n\t +2 - IfcPlate\n"},
        {"roof-with-body", "\t +3 - IfcBeam\n\t +1 - IfcRoof\n\t +2 - IfcSlab\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const fs::path file =
            fs::path(IFC2X2_SOURCE_DIR) / "tests" / "app" / "fixtures" / (std::string(c.fixture) + ".ifc");
        ASSERT_EQ(Import(file, c.fixture), 0) << ReadText(Path(std::string(c.fixture) + ".log"));
        const std::string log = ReadText(Path(std::string(c.fixture) + ".log"));
        EXPECT_EQ(CountOf(log, c.made), 1u) << log;
        EXPECT_EQ(CountOf(log, "\nProcessed: 6, failed: 0, not converted to QV element: 0\n"), 1u) << log;
        EXPECT_EQ(CountOf(log, "Processed but no"), 0u) << log;
        EXPECT_EQ(CountOf(log, "\nSkipped:"), 0u) << log;
    }
}

// ---- numbers in typed wrappers ----

const fs::path kWrappedNumbers = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "xml-ifc" / "walls-around-slab.ifcxml";

// Where a product of a written STEP file stands, as the round-trip summary has it: its placement's origin and the
// box of its body, both in the world.
struct Placed {
    double origin[3] = {};
    double box[6] = {};
};

std::map<std::string, Placed> PlacesInFile(const fs::path& file, const fs::path& scratch) {
    const fs::path out = scratch.string() + ".places";
    const std::string command = "python3 '" + (fs::path(IFC2X2_SOURCE_DIR) / "tests" / "app" / "roundtrip_compare.py").string() +
                                "' places '" + file.string() + "' --schema '" + IFC2X2_SCHEMA_EXP + "' > '" +
                                out.string() + "' 2>&1";
    std::map<std::string, Placed> places;
    EXPECT_EQ(test_support::RunCommand(command), 0) << ReadText(out);
    std::istringstream lines(ReadText(out));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos)
            continue;
        Placed p;
        std::istringstream origin(line.substr(tab1 + 1, tab2 - tab1 - 1)), box(line.substr(tab2 + 1));
        for (double& v : p.origin)
            origin >> v;
        for (double& v : p.box)
            box >> v;
        places[line.substr(0, tab1)] = p;
    }
    return places;
}

// The walls as the file gives them (millimetres): each along one edge of the slab, on it.
struct WallPlace {
    const char* name;
    double origin[3];
    double box[6];
};
const WallPlace kWallPlaces[] = {
    {"South wall", {0, 100, 0}, {0, 0, 0, 6000, 200, 2800}},
    {"East wall", {5900, 0, 0}, {5800, 0, 0, 6000, 4000, 2800}},
    {"North wall", {6000, 3900, 0}, {0, 3800, 0, 6000, 4000, 2800}},
    {"West wall", {100, 4000, 0}, {0, 0, 0, 200, 4000, 2800}},
};
constexpr double kSameInFile = 1.0; // the export writes millimetres

std::string Wrapped(const char* form, const std::string& number) {
    return std::string("<") + form + ">" + number + "</" + form + ">";
}

// A line of the host's walls: the wall of the project that begins at `begin`, with its end.
const host::Element* WallAt(const host::Project& project, Point begin) {
    for (const host::Element& e : OfType(project, hostkit::kElemWall))
        if (Near(e.RecordCopy().wall.begin, begin))
            return &e;
    return nullptr;
}

class WrappedNumbersThroughAppTest : public test_support::AppFolderTest {
protected:
    WrappedNumbersThroughAppTest() : AppFolderTest("ifc2x2-wrapped-numbers-", true) {}
};

// Imported and exported again, every wall stands where the file put it, its numbers read in whatever wrapper they
// came: the placement's origin and the body's box within a millimetre.
TEST_F(WrappedNumbersThroughAppTest, WallsKeepTheirPlacesThroughImportAndExport) {
    std::string report;
    ASSERT_EQ(Run("import '" + kWrappedNumbers.string() + "' -o '" + (folder_ / "p.json").string() + "'", &report), 0)
        << report;
    EXPECT_EQ(CountOf(report, "skipped while reading"), 0u) << report;
    EXPECT_EQ(CountOf(report, "\nError"), 0u) << report;
    ASSERT_EQ(Run("export '" + (folder_ / "p.json").string() + "' -o '" + (folder_ / "p.ifc").string() + "'", &report), 0)
        << report;
    EXPECT_TRUE(test_support::PassesIfcChecker(folder_ / "p.ifc"));
    const std::map<std::string, Placed> places = PlacesInFile(folder_ / "p.ifc", folder_ / "p");
    for (const WallPlace& wall : kWallPlaces) {
        const auto found = places.find(wall.name);
        ASSERT_NE(found, places.end()) << wall.name;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(found->second.origin[k], wall.origin[k], kSameInFile) << wall.name << " origin " << k;
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(found->second.box[k], wall.box[k], kSameInFile) << wall.name << " box " << k;
    }
    const auto slab = places.find("Ground slab");
    ASSERT_NE(slab, places.end());
    const double slabBox[6] = {0, 0, -250, 6000, 4000, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(slab->second.box[k], slabBox[k], kSameInFile) << "slab box " << k;
}

// The east wall's direction in each form a writer may give its numbers: the wall runs along +y. A number that does
// not read leaves the direction without ratios: the wall is not made (never along +x, the default axis), and the
// report says why, naming the wall and the direction; the other walls come in.
TEST_F(WrappedNumbersThroughAppTest, EachWrapperFormReadsAndABadNumberFailsItsWall) {
    const std::string original = ReadText(kWrappedNumbers);
    const std::string open = "<IfcDirection id=\"i80\">", close = "</IfcDirection>";
    const size_t from = original.find(open);
    ASSERT_NE(from, std::string::npos);
    const size_t to = original.find(close, from);
    struct Case {
        const char* form;
        const char* y; // the second ratio
    };
    const Case cases[] = {{"IfcReal", "1."},          {"IfcLengthMeasure", "1."},  {"IfcPositiveLengthMeasure", "1."},
                          {"IfcReal-wrapper", "1."},  {"exp:IfcReal-wrapper", "1."}, {"exp:double-wrapper", "1."},
                          {"exp:long-wrapper", "1"},  {"exp:integer-wrapper", "1"},   {"IfcReal", "one"}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.y);
        const std::string stem = "form-" + std::to_string(index++);
        const std::string zero = std::string(c.y).find('.') != std::string::npos ? "0." : "0";
        std::string copy = original;
        copy.replace(from, to - from,
                     open + "<DirectionRatios>" + Wrapped(c.form, zero) + Wrapped(c.form, c.y) + Wrapped(c.form, zero) +
                         "</DirectionRatios>");
        const fs::path file = folder_ / (stem + ".ifcxml");
        test_support::WriteText(file, copy);
        std::string report;
        ASSERT_EQ(Run("import '" + file.string() + "' -o '" + (folder_ / (stem + ".json")).string() + "'", &report), 0)
            << report;
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(folder_ / (stem + ".json"), project, error)) << error;
        const bool readable = std::string(c.y) != "one";
        EXPECT_EQ(OfType(project, hostkit::kElemWall).size(), readable ? 4u : 3u) << report;
        const host::Element* east = WallAt(project, {5.9, 0});
        if (!readable) {
            EXPECT_EQ(east, nullptr) << report;
            EXPECT_EQ(CountOf(report, "Warning: skipped while reading: line [0-9]+, column [0-9]+ \\(i80\\): expected a "
                                      "real number \\(REAL\\), found \"one\": value left out, and the list it is a "
                                      "member of left unset\n"),
                      1u)
                << report;
            EXPECT_EQ(CountOf(report, "\nError:   #83 \\(IfcWallStandardCase\\): its place or shape needs #80 "
                                      "\\(IfcDirection\\), whose values could not be read; it is not imported\n"),
                      1u)
                << report;
            EXPECT_EQ(CountOf(report, "IfcWallStandardCase \\(failed: a point or direction of its place or shape could "
                                      "not be read\\)"),
                      1u)
                << report;
            continue;
        }
        ASSERT_NE(east, nullptr) << report;
        EXPECT_TRUE(Near(east->RecordCopy().wall.end, {5.9, 4})) << Text(east->RecordCopy().wall.end);
        EXPECT_EQ(CountOf(report, "\nError"), 0u) << report;
    }
}

// tests/fixtures/import/faceted-spaces.ifc: an L-shaped room whose body is a faceted brep, placed turned a quarter,
// and a box whose body is a face-based surface model, its floor above the storey. Each becomes a zone of its plan
// outline where the space stands, from its lowest to its highest level; exported again, each is a space whose body
// fills the same box. The shell of upright faces beside them makes no zone and is reported.
TEST_F(RealFileFormsThroughAppTest, SpacesOfFacesBecomeZonesAndGoOutAgain) {
    const fs::path fixture = kFixtures / "faceted-spaces.ifc";
    ASSERT_TRUE(test_support::PassesIfcChecker(fixture));
    ASSERT_EQ(Import(fixture, "faceted"), 0) << ReadText(Path("faceted.log"));
    const std::string log = ReadText(Path("faceted.log"));
    EXPECT_EQ(CountOf(log, "\nError:   The body of the space #261 is IfcShellBasedSurfaceModel; no zone outline can be "
                           "made of it: it covers no area in plan.\n"),
              1u)
        << log;
    EXPECT_EQ(CountOf(log, "\nError"), 1u) << log;

    struct Room {
        const char* number;
        std::vector<Point> corners;
        double bottom, height;
        double box[6]; // the exported body's box in the world (millimetres)
    };
    const Room rooms[] = {
        {"B1", {{1, 1}, {1, 5}, {-1, 5}, {-1, 3}, {-3, 3}, {-3, 1}}, 0, 2.8, {-3000, 1000, 0, 1000, 5000, 2800}},
        {"B2", {{8, 1}, {11, 1}, {11, 3}, {8, 3}}, 0.2, 2.5, {8000, 1000, 200, 11000, 3000, 2700}},
    };
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(Path("faceted.json"), project, error)) << error;
    const host::ElementList& zones = OfType(project, hostkit::kElemZone);
    EXPECT_EQ(zones.size(), 2u);
    for (const Room& room : rooms) {
        SCOPED_TRACE(room.number);
        const host::Element* zone = nullptr;
        for (const host::Element& e : zones)
            if (std::string(e.RecordCopy().zone.number) == room.number)
                zone = &e;
        ASSERT_NE(zone, nullptr);
        EXPECT_TRUE(SameCorners(Corners(*zone), room.corners));
        EXPECT_NEAR(zone->RecordCopy().zone.bottom, room.bottom, kSame);
        EXPECT_NEAR(zone->RecordCopy().zone.height, room.height, kSame);
    }

    ASSERT_EQ(test_support::RunApp(folder_ / "home-faceted",
                                   "export '" + Path("faceted.json") + "' -o '" + Path("faceted-again.ifc") + "'",
                                   folder_ / "faceted-again.log"),
              0)
        << ReadText(Path("faceted-again.log"));
    EXPECT_TRUE(test_support::PassesIfcChecker(folder_ / "faceted-again.ifc"));
    const std::map<std::string, Placed> places = PlacesInFile(folder_ / "faceted-again.ifc", folder_ / "faceted-again");
    for (const Room& room : rooms) {
        const auto found = places.find(room.number);
        ASSERT_NE(found, places.end()) << room.number;
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(found->second.box[k], room.box[k], kSameInFile) << room.number << " box " << k;
    }
}

} // namespace
