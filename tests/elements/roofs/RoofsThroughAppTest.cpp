// Roofs, stairs, railings, coverings and curtain walls through the command line: the example house's parts of
// these kinds are exported as their entities, the covering with its IfcRelCoversBldgElements and the curtain
// wall with its "Axis"; the file passes the checker; the import gives the objects back in place with the
// covering's link, and a second import of the file into that project makes nothing new.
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
using nlohmann::json;

constexpr double kSamePlace = 0.001; // host metres and radians: what the round trip keeps
constexpr const char* kStair = "A2000000-0000-4000-8000-000000000001";
constexpr const char* kCovering = "A2000000-0000-4000-8000-000000000002";
constexpr const char* kCurtainWall = "A2000000-0000-4000-8000-000000000003";
constexpr const char* kRoof = "A2000000-0000-4000-8000-000000000004";
constexpr const char* kCoveredWall = "00000000-0000-4000-8000-000000000001";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Contains(const std::string& text, const std::string& pattern) { return std::regex_search(text, std::regex(pattern)); }

// The instances of a STEP file by number: "#12=IFCWALL(...);" gives 12 -> "IFCWALL(...)".
std::map<int, std::string> StepInstances(const std::string& file) {
    std::map<int, std::string> instances;
    const std::regex line("#(\\d+)\\s*=\\s*([^;]*);");
    for (auto it = std::sregex_iterator(file.begin(), file.end(), line); it != std::sregex_iterator(); ++it)
        instances[std::stoi((*it)[1].str())] = (*it)[2].str();
    return instances;
}

// The numbers of the instances that an instance refers to, in order.
std::vector<int> References(const std::string& instance) {
    std::vector<int> numbers;
    const std::regex reference("#(\\d+)");
    for (auto it = std::sregex_iterator(instance.begin(), instance.end(), reference); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1].str()));
    return numbers;
}

int FindInstance(const std::map<int, std::string>& instances, const std::string& pattern) {
    const std::regex wanted(pattern);
    for (const auto& [number, text] : instances)
        if (std::regex_search(text, wanted))
            return number;
    return 0;
}

const json* ElementByGuid(const json& project, const std::string& guid) {
    for (const json& e : project["elements"])
        if (e["guid"] == guid)
            return &e;
    return nullptr;
}

// The imported element standing for an original one: the import gives new host GUIDs, so the element is found
// by type, story and place.
const json* ElementInPlace(const json& project, const json& original) {
    for (const json& e : project["elements"])
        if (e["type"] == original["type"] && e.value("story", 0) == original.value("story", 0) &&
            e.contains("position") &&
            std::abs(e["position"][0].get<double>() - original["position"][0].get<double>()) < kSamePlace &&
            std::abs(e["position"][1].get<double>() - original["position"][1].get<double>()) < kSamePlace)
            return &e;
    return nullptr;
}

bool Linked(const json& project, const std::string& a, const std::string& b) {
    if (!project.contains("links"))
        return false;
    for (const json& link : project["links"])
        if (link["a"] == a && link["b"] == b && (link.value("flags", 0) & 1))
            return true;
    return false;
}

class RoofsThroughAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = fs::temp_directory_path() / ("ifc2x2-roofs-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        const std::string app = std::string("'") + IFC2X2_APP + "' --home '" + (folder_ / "home").string() + "' ";
        const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
        const std::string file = (folder_ / "house.ifc").string();
        const std::string once = (folder_ / "imported.json").string();
        exported_ = RunCommand(app + "export '" + house.string() + "' -o '" + file + "' > /dev/null 2>&1") == 0;
        imported_ = exported_ &&
                    RunCommand(app + "import '" + file + "' -o '" + once + "' > /dev/null 2>&1") == 0;
        importedTwice_ = imported_ && RunCommand(app + "import '" + file + "' '" + once + "' -o '" +
                                                 (folder_ / "imported-twice.json").string() + "' > /dev/null 2>&1") == 0;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    static fs::path folder_;
    static bool exported_;
    static bool imported_;
    static bool importedTwice_;
};

fs::path RoofsThroughAppTest::folder_;
bool RoofsThroughAppTest::exported_ = false;
bool RoofsThroughAppTest::imported_ = false;
bool RoofsThroughAppTest::importedTwice_ = false;

} // namespace

TEST_F(RoofsThroughAppTest, EachObjectIsTheEntityOfItsKind) {
    ASSERT_TRUE(exported_);
    const std::string file = ReadText(folder_ / "house.ifc");
    struct Case {
        const char* what;
        const char* pattern;
    } cases[] = {
        {"stair", "IFCSTAIR\\('[^']*',#\\d+,'simple stair',[^;]*\\.NOTDEFINED\\.\\)"},
        {"roof", "IFCROOF\\('[^']*',#\\d+,'simple roof',[^;]*\\.NOTDEFINED\\.\\)"},
        {"covering", "IFCCOVERING\\('[^']*',#\\d+,'simple covering',[^;]*\\.NOTDEFINED\\.\\)"},
        {"curtain wall", "IFCCURTAINWALL\\('[^']*',#\\d+,'simple curtain wall',"},
        {"railing", "IFCRAILING\\('[^']*',#\\d+,'sample railing',[^;]*\\.NOTDEFINED\\.\\)"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Contains(file, c.pattern)) << c.what;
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
    ASSERT_EQ(refs.size(), 3u) << instances.at(relation);
    EXPECT_TRUE(Contains(instances.at(refs[1]), "^IFCWALL(STANDARDCASE)?\\('[^']*',#\\d+,[^;]*'" +
                                                    std::string(kCoveredWall) + "'"))
        << instances.at(refs[1]);
    EXPECT_EQ(refs[2], covering);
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
    ASSERT_EQ(refs.size(), 3u) << instances.at(wall);
    const std::string& shape = instances.at(refs[2]);
    ASSERT_TRUE(Contains(shape, "^IFCPRODUCTDEFINITIONSHAPE\\(")) << shape;
    std::vector<std::string> identifiers;
    for (int representation : References(shape)) {
        std::smatch m;
        const std::string& text = instances.at(representation);
        if (std::regex_search(text, m, std::regex("^IFCSHAPEREPRESENTATION\\(#\\d+,'([^']*)','([^']*)'")))
            identifiers.push_back(m[1].str() + "/" + m[2].str());
    }
    ASSERT_FALSE(identifiers.empty());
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
        EXPECT_NEAR(after->value("level", 0.0), before->value("level", 0.0), kSamePlace);
        EXPECT_NEAR(after->value("angle", 0.0), before->value("angle", 0.0), kSamePlace);
        EXPECT_GT(after->value("libIndex", 0), 0);
    }
}

TEST_F(RoofsThroughAppTest, ImportLinksTheCoveringWithItsWall) {
    ASSERT_TRUE(imported_);
    const json original = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    const json back = json::parse(ReadText(folder_ / "imported.json"));
    const json* covering = ElementInPlace(back, *ElementByGuid(original, kCovering));
    ASSERT_NE(covering, nullptr);
    const std::string coveringGuid = (*covering)["guid"];
    int links = 0;
    for (const json& link : back.value("links", json::array()))
        if (link["a"] == coveringGuid && (link.value("flags", 0) & 1)) {
            const json* wall = ElementByGuid(back, link["b"].get<std::string>());
            ASSERT_NE(wall, nullptr);
            EXPECT_EQ((*wall)["type"], "wall");
            EXPECT_TRUE(Linked(back, link["b"].get<std::string>(), coveringGuid)) << "the link back is missing";
            ++links;
        }
    EXPECT_EQ(links, 1);
}

TEST_F(RoofsThroughAppTest, ASecondImportMakesNothingNew) {
    ASSERT_TRUE(importedTwice_);
    const json once = json::parse(ReadText(folder_ / "imported.json"));
    const json twice = json::parse(ReadText(folder_ / "imported-twice.json"));
    EXPECT_EQ(twice["elements"].size(), once["elements"].size());
    EXPECT_EQ(twice.value("links", json::array()).size(), once.value("links", json::array()).size());
}
