// Roofs, stairs, railings, coverings and curtain walls through the command line: the example house's parts of
// these kinds are exported as their entities, the covering with its IfcRelCoversBldgElements and the curtain
// wall with its "Axis"; the file passes the checker; the import gives the objects back in place with the
// covering's link, and a second import of the file into that project makes nothing new.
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

constexpr double kSamePlace = 0.001; // host metres and radians: what the round trip keeps
// These GUIDs are keys into the example's house.json only; in an imported project the same objects
// are looked up by place.
constexpr const char* kStair = "A2000000-0000-4000-8000-A20000000001";
constexpr const char* kCovering = "A2000000-0000-4000-8000-A20000000002";
constexpr const char* kCurtainWall = "A2000000-0000-4000-8000-A20000000003";
constexpr const char* kRoof = "A2000000-0000-4000-8000-A20000000004";

// Matches anywhere in the text unless the pattern is anchored, and literal parentheses and dots
// need escaping. The patterns below use [^;]* between attributes because a semicolon ends a STEP
// instance, so a match cannot run on into the next one.
bool Contains(const std::string& text, const std::string& pattern) { return std::regex_search(text, std::regex(pattern)); }

// The instances of a STEP file by number: "#12=IFCWALL(...);" gives 12 -> "IFCWALL(...)".
std::map<int, std::string> StepInstances(const std::string& file) {
    std::map<int, std::string> instances;
    // A mere reference such as "#12," is not taken, because the number must be followed by an
    // equals sign. The text ends at the first semicolon, so this counts on no string in the file
    // containing one.
    const std::regex line("#(\\d+)\\s*=\\s*([^;]*);");
    for (auto it = std::sregex_iterator(file.begin(), file.end(), line); it != std::sregex_iterator(); ++it)
        instances[std::stoi((*it)[1].str())] = (*it)[2].str();
    return instances;
}

// The numbers of the instances that an instance refers to, in order.
std::vector<int> References(const std::string& instance) {
    // Unset attributes and strings leave no entry, so an index here is a position among the
    // references, not among the attributes. For "IFCX('a',#5,$,#9)" the answer is {5, 9}, with #9
    // at index 1 although it is the fourth attribute.
    std::vector<int> numbers;
    const std::regex reference("#(\\d+)");
    for (auto it = std::sregex_iterator(instance.begin(), instance.end(), reference); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1].str()));
    return numbers;
}

// The map is ordered by number, so of several matches the lowest-numbered instance is answered. 0
// means no match, which callers must rule out before they use the number with at().
int FindInstance(const std::map<int, std::string>& instances, const std::string& pattern) {
    const std::regex wanted(pattern);
    for (const auto& [number, text] : instances)
        if (std::regex_search(text, wanted))
            return number;
    return 0;
}

// The pointer leads into `project` and is good only while that document lives unchanged, so a
// temporary must not be passed. The same holds for ElementInPlace.
const json* ElementByGuid(const json& project, const std::string& guid) {
    for (const json& e : project["elements"])
        if (e["guid"] == guid)
            return &e;
    return nullptr;
}

// The imported element standing for an original one: the import gives new host GUIDs, so the element is found
// by type, story and place.
const json* ElementInPlace(const json& project, const json& original) {
    // The first match wins, and only x and y are compared; height is left to the caller. A missing
    // story counts as 0 on both sides. The check for "position" comes before the indexing, because
    // reading a missing key of a const json object is undefined. The original itself must have a
    // position.
    for (const json& e : project["elements"])
        if (e["type"] == original["type"] && e.value("story", 0) == original.value("story", 0) &&
            e.contains("position") &&
            std::abs(e["position"][0].get<double>() - original["position"][0].get<double>()) < kSamePlace &&
            std::abs(e["position"][1].get<double>() - original["position"][1].get<double>()) < kSamePlace)
            return &e;
    return nullptr;
}

// A link has a direction: a to b does not answer for b to a, so callers ask twice. Only the lowest
// bit of the flags counts: 1 and 3 pass, while 2 or no flags at all do not.
bool Linked(const json& project, const std::string& a, const std::string& b) {
    if (!project.contains("links"))
        return false;
    for (const json& link : project["links"])
        if (link["a"] == a && link["b"] == b && (link.value("flags", 0) & 1))
            return true;
    return false;
}

class RoofsThroughAppTest : public test_support::AppSuiteFolderTest<RoofsThroughAppTest> {
protected:
    // The command line runs once for the whole suite and the tests only read the files it leaves.
    // Each step runs only if the one before it succeeded, and its flag stays false otherwise, so a
    // test asserts the flag of the last step it depends on.
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-roofs-");
        const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
        const std::string file = Path("house.ifc");
        const std::string once = Path("imported.json");
        exported_ = Run("export '" + house.string() + "' -o '" + file + "'") == 0;
        imported_ = exported_ && Run("import '" + file + "' -o '" + once + "'") == 0;
        // Here the project of the first import is the target of the second, which is what lets the
        // second run recognise what is already there.
        importedTwice_ =
            imported_ && Run("import '" + file + "' '" + once + "' -o '" + Path("imported-twice.json") + "'") == 0;
        // The same house with its covering associated with the stair in place of the wall.
        json variant = json::parse(ReadText(house));
        // The variant is written into the test's folder, away from house.json, so its library is
        // named by the full path under the examples folder.
        variant["libraries"] = json::array({(fs::path(HOST_EXAMPLES_DIR) / "library").string()});
        // The association is stored as two entries, one for each direction. Assigning the array
        // replaces whatever links the house had, so the covering is left with the stair as its
        // only partner.
        variant["links"] = json::array({json{{"a", kCovering}, {"b", kStair}, {"flags", 1}},
                                        json{{"a", kStair}, {"b", kCovering}, {"flags", 1}}});
        const fs::path variantProject = folder_ / "stair-covering.json";
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the export below reads it.
        std::ofstream(variantProject) << variant.dump(2);
        const std::string variantFile = Path("stair-covering.ifc");
        // This chain does not depend on the flags above, so the link test can still run when the
        // plain house fails to import.
        variantImported_ =
            Run("export '" + variantProject.string() + "' -o '" + variantFile + "'") == 0 &&
            Run("import '" + variantFile + "' -o '" + Path("stair-covering-imported.json") + "'") == 0;
    }
    static inline bool exported_ = false;
    static inline bool imported_ = false;
    static inline bool importedTwice_ = false;
    static inline bool variantImported_ = false;
};

} // namespace

TEST_F(RoofsThroughAppTest, EachObjectIsTheEntityOfItsKind) {
    ASSERT_TRUE(exported_);
    const std::string file = ReadText(folder_ / "house.ifc");
    struct Case {
        const char* what;
        const char* pattern;
    } cases[] = {
        // The type enumerations are the model tree node's (its first value until a user chooses another).
        {"stair", "IFCSTAIR\\('[^']*',#\\d+,'simple stair',[^;]*\\.STRAIGHT_RUN_STAIR\\.\\)"},
        {"roof", "IFCROOF\\('[^']*',#\\d+,'simple roof',[^;]*\\.FLAT_ROOF\\.\\)"},
        {"covering", "IFCCOVERING\\('[^']*',#\\d+,'simple covering',[^;]*\\.CEILING\\.\\)"},
        {"curtain wall", "IFCCURTAINWALL\\('[^']*',#\\d+,'simple curtain wall',"},
        {"railing", "IFCRAILING\\('[^']*',#\\d+,'sample railing',[^;]*\\.HANDRAIL\\.\\)"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Contains(file, c.pattern)) << c.what;
    // The character class includes the space, so that names of several words such as 'simple
    // curtain wall' are caught too.
    EXPECT_FALSE(Contains(file, "IFCBUILDINGELEMENTPROXY\\([^;]*'(simple [a-z ]*|sample railing)'"))
        << "a part of the family was written as a proxy";
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "house.ifc"), "");
}

TEST_F(RoofsThroughAppTest, TheCoveringRelationNamesTheLinkedWall) {
    ASSERT_TRUE(exported_);
    const std::map<int, std::string> instances = StepInstances(ReadText(folder_ / "house.ifc"));
    const int covering = FindInstance(instances, "^IFCCOVERING\\(");
    const int relation = FindInstance(instances, "^IFCRELCOVERSBLDGELEMENTS\\(");
    ASSERT_NE(covering, 0);
    ASSERT_NE(relation, 0);
    // (GlobalId, OwnerHistory, Name, Description, RelatingBuildingElement, RelatedCoverings)
    const std::vector<int> refs = References(instances.at(relation));
    // Name and Description give no references, so three are left: the owner history, the covered
    // element at [1] and the covering at [2]. A second covering in the relation would make four.
    ASSERT_EQ(refs.size(), 3u) << instances.at(relation);
    // The wall's Tag is its host GUID as the host writes it.
    EXPECT_TRUE(Contains(instances.at(refs[1]), "^IFCWALL(STANDARDCASE)?\\([^;]*'00000000-0000-4000-80-?00-000000000001'\\)$"))
        << instances.at(refs[1]);
    EXPECT_EQ(refs[2], covering);
    // FindInstance stops at its first match, so the relations are counted separately; each match
    // adds 1.
    int relations = 0;
    for (const auto& entry : instances)
        relations += Contains(entry.second, "^IFCRELCOVERSBLDGELEMENTS\\(");
    EXPECT_EQ(relations, 1);
}

TEST_F(RoofsThroughAppTest, TheCurtainWallHasItsAxis) {
    ASSERT_TRUE(exported_);
    const std::map<int, std::string> instances = StepInstances(ReadText(folder_ / "house.ifc"));
    const int wall = FindInstance(instances, "^IFCCURTAINWALL\\(");
    ASSERT_NE(wall, 0);
    // (GlobalId, OwnerHistory, Name, Description, ObjectType, ObjectPlacement, Representation, Tag)
    const std::vector<int> refs = References(instances.at(wall));
    // The references left are the owner history, the placement and the representation, which puts
    // the shape at [2].
    ASSERT_EQ(refs.size(), 3u) << instances.at(wall);
    const std::string& shape = instances.at(refs[2]);
    ASSERT_TRUE(Contains(shape, "^IFCPRODUCTDEFINITIONSHAPE\\(")) << shape;
    std::vector<std::string> identifiers;
    for (int representation : References(shape)) {
        std::smatch m;
        // The match object keeps iterators into the searched string, so it must be bound to the
        // map's own entry and not to a temporary.
        const std::string& text = instances.at(representation);
        if (std::regex_search(text, m, std::regex("^IFCSHAPEREPRESENTATION\\(#\\d+,'([^']*)','([^']*)'")))
            identifiers.push_back(m[1].str() + "/" + m[2].str());
    }
    ASSERT_FALSE(identifiers.empty());
    // Five characters are compared, "Body/", so the body may be of any representation type, while
    // the axis has to be last and of type Curve2D.
    EXPECT_EQ(identifiers.front().substr(0, 5), "Body/");
    EXPECT_EQ(identifiers.back(), "Axis/Curve2D");
    // The axis runs along the part's width: 3 m in the file's millimetres.
    EXPECT_TRUE(Contains(ReadText(folder_ / "house.ifc"), "IFCCARTESIANPOINT\\(\\(3000\\.?0*,0\\.?0*\\)\\)"));
}

TEST_F(RoofsThroughAppTest, ImportGivesBackEachObjectInPlace) {
    ASSERT_TRUE(imported_);
    const json original = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    const json back = json::parse(ReadText(folder_ / "imported.json"));
    for (const char* guid : {kStair, kCovering, kCurtainWall, kRoof}) {
        SCOPED_TRACE(guid);
        const json* before = ElementByGuid(original, guid);
        ASSERT_NE(before, nullptr);
        const json* after = ElementInPlace(back, *before);
        ASSERT_NE(after, nullptr);
        // Finding the element has already checked type, story, x and y; level and angle are what
        // remains. Either one missing reads as 0 on both sides.
        EXPECT_NEAR(after->value("level", 0.0), before->value("level", 0.0), kSamePlace);
        EXPECT_NEAR(after->value("angle", 0.0), before->value("angle", 0.0), kSamePlace);
        // A missing index reads as 0 and fails here, so an object that came back without a library
        // part does not pass.
        EXPECT_GT(after->value("libIndex", 0), 0);
    }
}

TEST_F(RoofsThroughAppTest, ImportLinksTheCoveringWithTheElementItCovers) {
    ASSERT_TRUE(variantImported_);
    const json original = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    const json back = json::parse(ReadText(folder_ / "stair-covering-imported.json"));
    // The variant changes only the libraries and links, so house.json still tells where both
    // objects stand.
    const json* covering = ElementInPlace(back, *ElementByGuid(original, kCovering));
    const json* stair = ElementInPlace(back, *ElementByGuid(original, kStair));
    ASSERT_NE(covering, nullptr);
    ASSERT_NE(stair, nullptr);
    const std::string coveringGuid = (*covering)["guid"], stairGuid = (*stair)["guid"];
    EXPECT_TRUE(Linked(back, coveringGuid, stairGuid));
    EXPECT_TRUE(Linked(back, stairGuid, coveringGuid));
    int links = 0;
    for (const json& link : back.value("links", json::array()))
        links += (link["a"] == coveringGuid || link["b"] == coveringGuid) && (link.value("flags", 0) & 1);
    // Two entries are the two directions of the one association. More would mean that the covering
    // was linked with something else as well, or twice with the stair.
    EXPECT_EQ(links, 2);
}

TEST_F(RoofsThroughAppTest, ASecondImportMakesNothingNew) {
    ASSERT_TRUE(importedTwice_);
    const json once = json::parse(ReadText(folder_ / "imported.json"));
    const json twice = json::parse(ReadText(folder_ / "imported-twice.json"));
    // Sizes are compared, not contents: an object or link made a second time would raise the
    // count.
    EXPECT_EQ(twice["elements"].size(), once["elements"].size());
    EXPECT_EQ(twice.value("links", json::array()).size(), once.value("links", json::array()).size());
}

namespace {
class RoofsImportTest : public test_support::AppFolderTest {
protected:
    RoofsImportTest() : AppFolderTest("ifc2x2-roofs-cycle-") {}
};
} // namespace

// A stair that aggregates a flight and, through an inner stair, itself: the flight is imported once, the cycle is
// reported and ends, and the run completes.
TEST_F(RoofsImportTest, AStairOfItselfImportsItsFlightOnce) {
    const fs::path& folder = folder_;
    const std::string header = ReadText(fs::path(HOST_EXAMPLES_DIR) / ".." / "tests" / "fixtures" / "import" / "house.ifc");
    // The house up to its storeys (#1 to #30), then the stairs.
    const size_t end = header.find("#31=");
    ASSERT_NE(end, std::string::npos);
    std::string text = header.substr(0, end);
    // In millimetres, the unit the host writes.
    const std::string metres = "#6=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);";
    // The line must match the fixture to the letter for the replacement to work. Left in metres,
    // the point (2000, 1000) would put the flight 2000 m away instead of 2 m.
    const size_t unit = text.find(metres);
    ASSERT_NE(unit, std::string::npos);
    text.replace(unit, metres.size(), "#6=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);");
    text += "#40=IFCCARTESIANPOINT((2000.,1000.,0.));\n"
            "#41=IFCAXIS2PLACEMENT3D(#40,#12,#13);\n"
            "#42=IFCLOCALPLACEMENT(#23,#41);\n";
    // The flight's body: a faceted box 1 x 2.5 x 3 m.
    const char* corners[8] = {"0.,0.,0.",       "1000.,0.,0.",       "1000.,2500.,0.",    "0.,2500.,0.",
                              "0.,0.,3000.",    "1000.,0.,3000.",    "1000.,2500.,3000.", "0.,2500.,3000."};
    // The corners of each face run anticlockwise as seen from outside, so the normals point
    // outwards. The bottom, for example, goes 0, 3, 2, 1, which is clockwise from above and so
    // faces down.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (int k = 0; k < 8; ++k)
        text += "#" + std::to_string(100 + k) + "=IFCCARTESIANPOINT((" + corners[k] + "));\n";
    std::string faceList;
    for (int f = 0; f < 6; ++f) {
        // Each face takes three numbers: loop, bound and face. The first gets 110 to 112 and the
        // last 125 to 127, between the corner points at 100 to 107 and the shell at #130.
        const int loop = 110 + 3 * f;
        text += "#" + std::to_string(loop) + "=IFCPOLYLOOP((";
        for (int v = 0; v < 4; ++v)
            text += (v ? ",#" : "#") + std::to_string(100 + faces[f][v]);
        text += "));\n#" + std::to_string(loop + 1) + "=IFCFACEOUTERBOUND(#" + std::to_string(loop) + ",.T.);\n";
        text += "#" + std::to_string(loop + 2) + "=IFCFACE((#" + std::to_string(loop + 1) + "));\n";
        faceList += (f ? ",#" : "#") + std::to_string(loop + 2);
    }
    // The storey contains only the outer stair #50, whose parts are the flight #49 and the inner
    // stair #51; #51 in turn has #50 as its part, which closes the cycle. Neither stair has a
    // representation, so the flight is the only one with a body.
    text += "#130=IFCCLOSEDSHELL((" + faceList + "));\n"
            "#46=IFCFACETEDBREP(#130);\n"
            "#47=IFCSHAPEREPRESENTATION(#15,'Body','Brep',(#46));\n"
            "#48=IFCPRODUCTDEFINITIONSHAPE($,$,(#47));\n"
            "#49=IFCSTAIRFLIGHT('0StairFlight0000000001',#5,'Flight',$,$,#42,#48,$,$,$,$,$);\n"
            "#50=IFCSTAIR('0StairOuter00000000001',#5,'Outer',$,$,#30,$,$,.NOTDEFINED.);\n"
            "#51=IFCSTAIR('0StairInner00000000001',#5,'Inner',$,$,#30,$,$,.NOTDEFINED.);\n"
            "#52=IFCRELAGGREGATES('0StairParts00000000001',#5,$,$,#50,(#49,#51));\n"
            "#53=IFCRELAGGREGATES('0StairCycle00000000001',#5,$,$,#51,(#50));\n"
            "#54=IFCRELCONTAINEDINSPATIALSTRUCTURE('0StairInStorey00000001',#5,$,$,(#50),#24);\n"
            "ENDSEC;\nEND-ISO-10303-21;\n";
    std::ofstream(folder / "stairs.ifc") << text;
    std::string report;
    ASSERT_EQ(Run("import '" + (folder / "stairs.ifc").string() + "' -o '" + (folder / "stairs.json").string() + "'",
                  &report),
              0)
        << report;
    // The outer stair, reached again as a part of the inner one, is not imported a second time.
    EXPECT_TRUE(Contains(report, "Warning: #50 \\(IfcStair\\) is reached through #24 \\(IfcBuildingStorey\\) and "
                                 "again through #51 \\(IfcStair\\); it is imported once"))
        << report;
    const json back = json::parse(ReadText(folder / "stairs.json"));
    int flights = 0;
    for (const json& e : back["elements"])
        if (e["type"] == "object") {
            // Every object counts, whatever it came from, so a stair imported as an object of its
            // own would also spoil the total of one. The place is the flight's point of 2000 and
            // 1000 mm in host metres.
            ++flights;
            EXPECT_NEAR(e["position"][0].get<double>(), 2.0, kSamePlace);
            EXPECT_NEAR(e["position"][1].get<double>(), 1.0, kSamePlace);
        }
    EXPECT_EQ(flights, 1);
}
