// Spaces through the command line: the example house's zones are exported as IfcSpace with their numbers,
// names, swept bodies and classification references (one reference and relation per category), aggregated by
// their storeys and bounded by IfcRelSpaceBoundary relations; the file passes the checker. The import gives
// back zones with their names, numbers, heights, outlines and categories; importing the file a second time into
// that project makes nothing new; an export of the imported project keeps the spaces' GlobalIds. Edited files
// show the import's rules for names and classifications and its handling of bodies that cannot be zones; a space
// whose body is clipped by a half space gives its zone and a hidden opening object that takes the clipped part off.
#include "host/Host.h"
#include "host/Model3D.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/Script.h"
#include "hostkit/Library.h"
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::CountOf;
using test_support::ReadText;
using nlohmann::json;

constexpr double kSame = 0.001; // host metres: what the round trip keeps

// The instances of a STEP file by number: "ENTITY(...)" without the closing ";".
std::map<int, std::string> Instances(const std::string& text) {
    std::map<int, std::string> out;
    const std::regex line("#(\\d+)=([A-Z0-9]+\\(.*\\));[ \\t]*\\r?$");
    std::istringstream in(text);
    std::string row;
    std::smatch m;
    while (std::getline(in, row))
        if (std::regex_search(row, m, line))
            out[std::stoi(m[1].str())] = m[2].str();
    return out;
}

// The instance numbers a text refers to, in order.
std::vector<int> References(const std::string& text) {
    std::vector<int> out;
    const std::regex ref("#(\\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), ref); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1].str()));
    return out;
}

// Replaces the whole instance #id of the file's text.
std::string ReplaceInstance(std::string text, int id, const std::string& body) {
    const std::string head = "\n#" + std::to_string(id) + "=";
    const size_t start = text.find(head);
    const size_t end = start == std::string::npos ? start : text.find('\n', start + 1);
    if (end != std::string::npos)
        text.replace(start + 1, end - start - 1, head.substr(1) + body + ";");
    return text;
}

// The number of the IfcSpace whose Name is the zone number; 0 when there is none.
int SpaceNumbered(const std::map<int, std::string>& instances, const std::string& number) {
    for (const auto& [id, body] : instances)
        if (body.rfind("IFCSPACE(", 0) == 0 && body.find(",'" + number + "',") != std::string::npos)
            return id;
    return 0;
}

// A zone of the example house with the texts of its category.
struct HouseZone {
    std::string number, name, categoryName, categoryCode;
    double height;
    json coords;
    int story;
};

std::vector<HouseZone> HouseZones(const json& house) {
    std::vector<HouseZone> zones;
    const json& categories = house["attributes"]["zoneCategories"];
    for (const json& e : house["elements"]) {
        if (e["type"] != "zone")
            continue;
        const json& category = categories.at(e["category"].get<size_t>() - 1);
        zones.push_back({e["number"], e["name"], category["name"], category["code"], e["height"],
                         e["memo"]["coords"], e.value("story", 0)});
    }
    return zones;
}

const json* ZoneNumbered(const json& project, const std::string& number) {
    for (const json& e : project["elements"])
        if (e["type"] == "zone" && e.value("number", "") == number)
            return &e;
    return nullptr;
}

size_t ZoneCount(const json& project) {
    size_t n = 0;
    for (const json& e : project["elements"])
        n += e["type"] == "zone";
    return n;
}

// The name and code of a zone's category in its project.
std::pair<std::string, std::string> CategoryOf(const json& project, const json& zone) {
    const json& categories = project["attributes"]["zoneCategories"];
    const int index = zone.value("category", 0);
    if (index < 1 || size_t(index) > categories.size())
        return {};
    const json& category = categories[size_t(index) - 1];
    return {category.value("name", ""), category.value("code", "")};
}

class SpacesThroughAppTest : public test_support::AppSuiteFolderTest<SpacesThroughAppTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-spaces-");
        fs::create_directory_symlink(fs::path(HOST_EXAMPLES_DIR) / "library", folder_ / "library");
        const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
        exported_ = Run("export '" + house.string() + "' -o '" + Path("house.ifc") + "'") == 0;
        imported_ = exported_ && Run("import '" + Path("house.ifc") + "' -o '" + Path("imported.json") + "'") == 0;
    }
    static json House() { return json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json")); }
    // Imports clipped-space.ifc into a new project or into the example house and checks its zones and openings.
    void CheckClippedSpaceImport(bool intoHouse);

    static inline bool exported_ = false;
    static inline bool imported_ = false;
};

} // namespace

TEST_F(SpacesThroughAppTest, EveryZoneIsAClassifiedSpace) {
    ASSERT_TRUE(exported_);
    const std::string file = ReadText(Path("house.ifc"));
    const std::map<int, std::string> instances = Instances(file);
    const std::vector<HouseZone> zones = HouseZones(House());
    ASSERT_EQ(zones.size(), 5u);
    EXPECT_EQ(CountOf(file, "=IFCSPACE\\("), zones.size());
    std::map<std::string, std::set<int>> spacesOfCategory;
    for (const HouseZone& zone : zones) {
        SCOPED_TRACE(zone.number);
        EXPECT_EQ(CountOf(file, "=IFCSPACE\\('[^']{22}',#\\d+,'" + zone.number + "',\\$,\\$,#\\d+,#\\d+,'" + zone.name +
                                    "',\\.[A-Z]+\\.,\\.INTERNAL\\.,\\$\\);"),
                  1u);
        const int space = SpaceNumbered(instances, zone.number);
        ASSERT_NE(space, 0);
        spacesOfCategory[zone.categoryCode].insert(space);
        // A swept body and a bounding box.
        const std::vector<int> refs = References(instances.at(space));
        ASSERT_GE(refs.size(), 3u);
        const std::string shape = instances.at(refs[2]);
        ASSERT_EQ(shape.rfind("IFCPRODUCTDEFINITIONSHAPE(", 0), 0u) << shape;
        std::set<std::string> kinds;
        for (int representation : References(shape))
            kinds.insert(std::regex_replace(instances.at(representation), std::regex(".*,'([A-Za-z]+)',\\(.*"), "$1"));
        EXPECT_EQ(kinds, (std::set<std::string>{"SweptSolid", "BoundingBox"}));
    }
    // One reference and one relation per category; the relation holds every space of its category.
    EXPECT_EQ(CountOf(file, "=IFCCLASSIFICATIONREFERENCE\\("), spacesOfCategory.size());
    EXPECT_EQ(CountOf(file, "=IFCRELASSOCIATESCLASSIFICATION\\("), spacesOfCategory.size());
    for (const HouseZone& zone : zones) {
        SCOPED_TRACE(zone.number);
        int reference = 0;
        for (const auto& [id, body] : instances)
            if (body == "IFCCLASSIFICATIONREFERENCE($,'" + zone.categoryCode + "','" + zone.categoryName + "',$)")
                reference = id;
        ASSERT_NE(reference, 0);
        std::set<int> related;
        for (const auto& [id, body] : instances) {
            if (body.rfind("IFCRELASSOCIATESCLASSIFICATION(", 0) != 0)
                continue;
            std::vector<int> refs = References(body);
            if (refs.back() != reference)
                continue;
            related.insert(refs.begin() + 1, refs.end() - 1); // after the owner history, before the reference
        }
        EXPECT_EQ(related, spacesOfCategory[zone.categoryCode]);
    }
    // The spaces of each of the three storeys are aggregated by it.
    EXPECT_EQ(CountOf(file, "=IFCRELAGGREGATES\\([^;]*'BuildingStoreyContainer for Spaces'"), 3u);
    EXPECT_EQ(test_support::IfcCheckerReport(Path("house.ifc")), "");
}

TEST_F(SpacesThroughAppTest, EverySpaceIsBoundedByWallsAndSlabs) {
    ASSERT_TRUE(exported_);
    const std::string file = ReadText(Path("house.ifc"));
    const std::map<int, std::string> instances = Instances(file);
    std::set<int> bounded;
    std::set<std::string> boundingEntities;
    for (const auto& [id, body] : instances) {
        if (body.rfind("IFCRELSPACEBOUNDARY(", 0) != 0)
            continue;
        // RelatingSpace, RelatedBuildingElement and ConnectionGeometry follow the owner history.
        const std::vector<int> refs = References(body);
        ASSERT_GE(refs.size(), 3u) << body;
        ASSERT_EQ(instances.at(refs[1]).rfind("IFCSPACE(", 0), 0u) << body;
        bounded.insert(refs[1]);
        if (refs.size() >= 4)
            boundingEntities.insert(instances.at(refs[2]).substr(0, instances.at(refs[2]).find('(')));
    }
    EXPECT_EQ(bounded.size(), 5u);
    EXPECT_TRUE(boundingEntities.count("IFCWALLSTANDARDCASE") || boundingEntities.count("IFCWALL"));
    EXPECT_EQ(test_support::IfcCheckerReport(Path("house.ifc")), "");
}

TEST_F(SpacesThroughAppTest, SpacesComeBackAsZones) {
    ASSERT_TRUE(imported_);
    const json back = json::parse(ReadText(Path("imported.json")));
    EXPECT_EQ(ZoneCount(back), 5u);
    for (const HouseZone& zone : HouseZones(House())) {
        SCOPED_TRACE(zone.number);
        const json* after = ZoneNumbered(back, zone.number);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->value("name", ""), zone.name);
        EXPECT_NEAR(after->value("height", 0.0), zone.height, kSame);
        EXPECT_NEAR(after->value("bottom", 0.0), 0.0, kSame);
        EXPECT_EQ(after->value("story", 0), zone.story);
        EXPECT_EQ(CategoryOf(back, *after), std::make_pair(zone.categoryName, zone.categoryCode));
        const json& coords = (*after)["memo"]["coords"];
        ASSERT_EQ(coords.size(), zone.coords.size());
        for (size_t k = 0; k < coords.size(); ++k)
            for (size_t c : {0u, 1u})
                EXPECT_NEAR(coords[k][c].get<double>(), zone.coords[k][c].get<double>(), kSame) << k;
    }
    // The categories made by the import carry the import's zone stamp.
    for (const json& category : back["attributes"]["zoneCategories"])
        EXPECT_EQ(category.value("stampName", ""), "Zone_Stamp_IFC_01") << category.dump();
}

TEST_F(SpacesThroughAppTest, ASecondImportMakesNoNewZone) {
    ASSERT_TRUE(imported_);
    ASSERT_EQ(Run("import '" + Path("house.ifc") + "' '" + Path("imported.json") + "' -o '" + Path("twice.json") + "'"),
              0);
    const json once = json::parse(ReadText(Path("imported.json")));
    const json twice = json::parse(ReadText(Path("twice.json")));
    EXPECT_EQ(ZoneCount(twice), ZoneCount(once));
    EXPECT_EQ(twice["attributes"]["zoneCategories"].size(), once["attributes"]["zoneCategories"].size());
}

TEST_F(SpacesThroughAppTest, ExportedAgainTheSpacesKeepTheirGlobalIds) {
    ASSERT_TRUE(imported_);
    ASSERT_EQ(Run("export '" + Path("imported.json") + "' -o '" + Path("again.ifc") + "'"), 0);
    const std::string first = ReadText(Path("house.ifc"));
    const std::string second = ReadText(Path("again.ifc"));
    const std::regex space("=IFCSPACE\\('([^']{22})'");
    size_t kept = 0;
    for (auto it = std::sregex_iterator(first.begin(), first.end(), space); it != std::sregex_iterator(); ++it) {
        const std::string id = (*it)[1].str();
        EXPECT_NE(second.find("=IFCSPACE('" + id + "'"), std::string::npos) << id;
        ++kept;
    }
    EXPECT_EQ(kept, 5u);
    EXPECT_EQ(CountOf(second, "=IFCSPACE\\("), 5u);
    EXPECT_EQ(test_support::IfcCheckerReport(Path("again.ifc")), "");
}

// Names and classifications of edited spaces: a LongName wins over a Description, a Description alone names the
// zone, a reference with only its ItemReference names the category by it, one with neither is reported.
TEST_F(SpacesThroughAppTest, NamesAndCategoriesOfAnEditedFile) {
    ASSERT_TRUE(exported_);
    std::string text = ReadText(Path("house.ifc"));
    const std::map<int, std::string> instances = Instances(text);
    int bedroomReference = 0, wetReference = 0;
    for (const auto& [id, body] : instances) {
        if (body == "IFCCLASSIFICATIONREFERENCE($,'BED','Bedroom',$)")
            bedroomReference = id;
        if (body == "IFCCLASSIFICATIONREFERENCE($,'WET','Wet Room',$)")
            wetReference = id;
    }
    const int living = SpaceNumbered(instances, "001");
    const int bedroom = SpaceNumbered(instances, "101");
    ASSERT_TRUE(bedroomReference && wetReference && living && bedroom);
    text = ReplaceInstance(text, bedroomReference, "IFCCLASSIFICATIONREFERENCE($,'BED',$,$)");
    text = ReplaceInstance(text, wetReference, "IFCCLASSIFICATIONREFERENCE($,$,$,$)");
    // The texts as they are written in the file ("$" unset), escaped for the replacement's format.
    auto withTexts = [&](int space, const std::string& description, const std::string& longName) {
        auto escaped = [](const std::string& text) { return text == "$" ? std::string("$$") : text; };
        std::string body = instances.at(space);
        body = std::regex_replace(body, std::regex("^(IFCSPACE\\('[^']*',#\\d+,'[^']*',)\\$"), "$1" + escaped(description));
        body = std::regex_replace(body, std::regex("(,#\\d+,#\\d+,)'[^']*'(,\\.[A-Z]+\\.,\\.INTERNAL\\.)"), "$1" + escaped(longName) + "$2");
        return body;
    };
    text = ReplaceInstance(text, living, withTexts(living, "'Described'", "'Living'"));
    text = ReplaceInstance(text, bedroom, withTexts(bedroom, "'Sleeping'", "$"));
    std::ofstream(Path("edited.ifc")) << text;

    ASSERT_EQ(Run("import '" + Path("edited.ifc") + "' -o '" + Path("edited.json") + "'"), 0);
    const std::string report = ReadText(Path("report.txt"));
    const json back = json::parse(ReadText(Path("edited.json")));
    EXPECT_NE(report.find("Both the classification name and item reference are empty. The classification can't be "
                          "evaluated. (InstNum: #" +
                          std::to_string(wetReference) + ")"),
              std::string::npos)
        << report;
    const json* livingZone = ZoneNumbered(back, "001");
    const json* bedroomZone = ZoneNumbered(back, "101");
    const json* bathZone = ZoneNumbered(back, "102");
    ASSERT_TRUE(livingZone && bedroomZone && bathZone);
    EXPECT_EQ(livingZone->value("name", ""), "Living");
    EXPECT_EQ(bedroomZone->value("name", ""), "Sleeping");
    EXPECT_EQ(CategoryOf(back, *bedroomZone), std::make_pair(std::string("BED"), std::string("BED")));
    EXPECT_EQ(CategoryOf(back, *livingZone), std::make_pair(std::string("Living"), std::string("LIV")));
    // The bath's only reference was unusable: it keeps the category the zone was made with.
    EXPECT_NE(CategoryOf(back, *bathZone).second, "WET");
}

// A space whose body is swept aslant cannot be a zone: it is reported and makes no zone, the others come.
TEST_F(SpacesThroughAppTest, ASpaceThatCannotBeAZoneIsReported) {
    ASSERT_TRUE(exported_);
    std::string text = ReadText(Path("house.ifc"));
    const std::map<int, std::string> instances = Instances(text);
    const int bath = SpaceNumbered(instances, "102");
    ASSERT_NE(bath, 0);
    int solid = 0, holder = 0;
    for (int representation : References(instances.at(References(instances.at(bath))[2])))
        for (int item : References(instances.at(representation)))
            if (instances.at(item).rfind("IFCEXTRUDEDAREASOLID(", 0) == 0) {
                solid = item;
                holder = representation;
            }
    ASSERT_NE(solid, 0);
    // Equal solids are written once: the bath's representation is given a sideways copy of its own.
    const int sideways = instances.rbegin()->first + 1, copy = sideways + 1;
    std::vector<int> refs = References(instances.at(solid));
    ASSERT_EQ(refs.size(), 3u);
    std::string body = instances.at(solid);
    body = std::regex_replace(body, std::regex("#" + std::to_string(refs[2]) + ","), "#" + std::to_string(sideways) + ",");
    const std::string representation = std::regex_replace(
        instances.at(holder), std::regex("#" + std::to_string(solid) + "([,)])"), "#" + std::to_string(copy) + "$1");
    text = ReplaceInstance(text, holder, representation);
    const size_t end = text.rfind("ENDSEC;");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, "#" + std::to_string(sideways) + "=IFCDIRECTION((1.,0.,1.));\n#" + std::to_string(copy) + "=" +
                         body + ";\n");
    std::ofstream(Path("sideways.ifc")) << text;

    ASSERT_EQ(Run("import '" + Path("sideways.ifc") + "' -o '" + Path("sideways.json") + "'"), 0);
    const std::string report = ReadText(Path("report.txt"));
    EXPECT_NE(report.find("The body of the space #" + std::to_string(bath) + " is no upright extrusion"),
              std::string::npos)
        << report;
    const json back = json::parse(ReadText(Path("sideways.json")));
    EXPECT_EQ(ZoneCount(back), 4u);
    EXPECT_EQ(ZoneNumbered(back, "102"), nullptr);
}

// A space listed among its own contents (a hostile file) is entered once; the import ends normally.
TEST_F(SpacesThroughAppTest, ASpaceContainingItselfIsNotFollowedAgain) {
    ASSERT_TRUE(exported_);
    std::string text = ReadText(Path("house.ifc"));
    const std::map<int, std::string> instances = Instances(text);
    const int living = SpaceNumbered(instances, "001");
    ASSERT_NE(living, 0);
    const int history = References(instances.at(living))[0];
    const int relation = instances.rbegin()->first + 1;
    const size_t end = text.rfind("ENDSEC;");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, "#" + std::to_string(relation) + "=IFCRELCONTAINEDINSPATIALSTRUCTURE('0aBcDeFgHiJkLmNoPqRsTu',#" +
                         std::to_string(history) + ",$,$,(#" + std::to_string(living) + "),#" +
                         std::to_string(living) + ");\n");
    std::ofstream(Path("loop.ifc")) << text;

    ASSERT_EQ(Run("import '" + Path("loop.ifc") + "' -o '" + Path("loop.json") + "'"), 0);
    // The import's visits cut the second entry into the space, naming it.
    EXPECT_NE(ReadText(Path("report.txt")).find("#" + std::to_string(living) +
                                                " (IfcSpace) is reached again from within itself"),
              std::string::npos);
    EXPECT_EQ(ZoneCount(json::parse(ReadText(Path("loop.json")))), 5u);
}

// The usable-area zones that the zone tools generate stay out of the file.
TEST_F(SpacesThroughAppTest, UsableAreaZonesAreNotExported) {
    json house = House();
    json& layers = house["attributes"]["layers"];
    json layer = layers.back();
    layer["name"] = "GSA_USABLE_AREA";
    layers.push_back(layer);
    json zone;
    for (const json& e : house["elements"])
        if (e["type"] == "zone")
            zone = e;
    zone["guid"] = "00000000-0000-4000-8000-0000000000f1";
    zone["number"] = "U01";
    zone["layer"] = int(layers.size());
    house["elements"].push_back(zone);
    std::ofstream(Path("usable.json")) << house.dump(2);

    ASSERT_EQ(Run("export '" + Path("usable.json") + "' -o '" + Path("usable.ifc") + "'"), 0);
    const std::string file = ReadText(Path("usable.ifc"));
    EXPECT_EQ(CountOf(file, "=IFCSPACE\\("), 5u);
    EXPECT_EQ(CountOf(file, "'U01'"), 0u);
}

// An object whose part is of the space kind is exported as an IfcSpace named by its "number" and "name"
// parameters; its missing "category" is classified as "NotDefined" with the code "0".
TEST_F(SpacesThroughAppTest, ASpaceObjectIsExportedAsASpace) {
    const fs::path project = folder_ / "space-object";
    fs::create_directories(project / "library");
    for (const fs::directory_entry& part : fs::directory_iterator(fs::path(HOST_EXAMPLES_DIR) / "library"))
        fs::create_symlink(part.path(), project / "library" / part.path().filename());
    json part = {
        {"format", "ifc2x2-library-part"},
        {"version", 1},
        {"name", "zone space object"},
        {"kind", 4},
        {"unId", "{E1000199-0000-4000-8000-000000000199}-{00000000-0000-0000-0000-000000000000}"},
        // The standard space part.
        {"parentUnId", "{F0000054-5A11-4C0D-9E00-000000005054}-{00000000-0000-0000-0000-000000000000}"},
        {"a", 2.0},
        {"b", 3.0},
        {"parameters",
         {{{"name", "A"}, {"type", 2}, {"description", "Width"}, {"value", 2.0}},
          {{"name", "B"}, {"type", 2}, {"description", "Depth"}, {"value", 3.0}},
          {{"name", "ZZYZX"}, {"type", 2}, {"description", "Height"}, {"value", 2.5}},
          {{"name", "number"}, {"type", 12}, {"description", "Number"}, {"value", "S1"}},
          {{"name", "name"}, {"type", 12}, {"description", "Name"}, {"value", "Store"}}}},
        {"sections",
         {{{"code", "2DSC"}, {"text", "RECT2 0, 0, 2, 3\n"}}, {{"code", "3DSC"}, {"text", "BLOCK 2, 3, 2.5\n"}}}},
    };
    // After the example's parts in the library's order: the example's indices stay.
    std::ofstream(project / "library" / "zone space object.libpart") << part.dump(2);
    int examplePart = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(HOST_EXAMPLES_DIR) / "library"))
        examplePart += entry.path().extension() == ".libpart";
    json house = House();
    house["elements"].push_back({{"type", "object"},
                                 {"guid", "00000000-0000-4000-8000-0000000000f2"},
                                 {"story", 0},
                                 {"layer", 1},
                                 {"libIndex", examplePart + 1},
                                 {"position", {4.0, 3.0}},
                                 {"memo",
                                  {{"params",
                                    {{{"name", "A"}, {"type", 2}, {"value", 2.0}},
                                     {{"name", "B"}, {"type", 2}, {"value", 3.0}},
                                     {{"name", "ZZYZX"}, {"type", 2}, {"value", 2.5}},
                                     {{"name", "number"}, {"type", 12}, {"value", "S1"}},
                                     {{"name", "name"}, {"type", 12}, {"value", "Store"}}}}}}});
    std::ofstream(project / "house.json") << house.dump(2);

    ASSERT_EQ(Run("export '" + (project / "house.json").string() + "' -o '" + Path("object.ifc") + "'"), 0);
    const std::string file = ReadText(Path("object.ifc"));
    EXPECT_EQ(CountOf(file, "=IFCSPACE\\("), 6u);
    EXPECT_EQ(CountOf(file, "=IFCSPACE\\('[^']{22}',#\\d+,'S1',\\$,\\$,#\\d+,#\\d+,'Store',"), 1u);
    EXPECT_EQ(CountOf(file, "=IFCCLASSIFICATIONREFERENCE\\(\\$,'0','NotDefined',\\$\\);"), 1u);
    EXPECT_EQ(CountOf(file, "'zone space object'"), 0u) << "the object was also written as a proxy";
    EXPECT_EQ(test_support::IfcCheckerReport(Path("object.ifc")), "");
}

// The attics of clipped-space.ifc: spaces 4 x 3, 3 high, clipped by their ceilings, one level, one sloped. Each
// zone keeps the whole extrusion (outline and height); the region above the plane becomes one object on the hidden
// layer "IfcOpening2Hide", placed at the space's origin and linked to the zone as a subtraction upward: the
// plane's part over the outline grown by 0.05 on every side in the plane, swept 0.1 upward. The plain space
// between them gets no opening. Into a new project the opening is a generated part; into the example house, whose
// library holds the fixed extruded opening part, an instance of that part with the same body.
TEST_F(SpacesThroughAppTest, AClippedSpaceGetsAHiddenOpeningAboveItsPlane) {
    for (const bool intoHouse : {false, true})
        CheckClippedSpaceImport(intoHouse);
}

void SpacesThroughAppTest::CheckClippedSpaceImport(bool intoHouse) {
    SCOPED_TRACE(intoHouse ? "into the example house" : "into a new project");
    const fs::path fixture =
        fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "import" / "clipped-space.ifc";
    ASSERT_EQ(test_support::IfcCheckerReport(fixture), "");
    const std::string into = intoHouse ? " '" + (fs::path(HOST_EXAMPLES_DIR) / "house.json").string() + "'" : "";
    ASSERT_EQ(Run("import '" + fixture.string() + "'" + into + " -o '" + Path("clipped.json") + "'", "clipped.txt"), 0)
        << ReadText(Path("clipped.txt"));
    // Each space is one product of the report, its hidden opening object no other.
    EXPECT_NE(ReadText(Path("clipped.txt")).find("Processed: 3, failed: 0, not converted to QV element: 0"),
              std::string::npos)
        << ReadText(Path("clipped.txt"));
    const json project = json::parse(ReadText(Path("clipped.json")));

    struct Space {
        const char* number;
        double x, y;          // the space's origin
        double width, depth;  // its outline's run along x and y from there
        bool clipped;
        host::Vertex3D openMin, openMax; // the opening's box
    };
    // The sloped plane z = 2 - (0.28 / 0.96) y: in the plane the outline grows 0.05, 0.048 along y and 0.014
    // along z; at y = 3.048 it lies at 2 - 0.28 * 3.175 = 1.111.
    const Space spaces[] = {
        {"A1", 1, 2, 4, 3, true, {0.95, 1.95, 2.5}, {5.05, 5.05, 2.6}},
        {"A2", 6, 2, 2, 2, false, {}, {}},
        {"A3", 10, 2, 4, 3, true, {9.95, 1.952, 1.111}, {14.05, 5.048, 2.114}},
    };
    int hiddenLayer = 0;
    const json& layers = project["attributes"]["layers"];
    for (size_t k = 0; k < layers.size(); ++k)
        if (layers[k].value("name", "") == "IfcOpening2Hide")
            hiddenLayer = int(k) + 1;
    ASSERT_GT(hiddenLayer, 0) << ReadText(Path("clipped.txt"));
    std::map<std::string, const json*> objects;
    for (const json& e : project["elements"])
        if (e["type"] == "object" && e.value("layer", 0) == hiddenLayer)
            objects[e["guid"].get<std::string>()] = &e;
    EXPECT_EQ(objects.size(), 2u);

    // The bodies the host builds of the project.
    host::Host host;
    host.Files().SetRoot(folder_ / "home");
    host::Project loaded;
    std::string error;
    ASSERT_TRUE(host::LoadProject(Path("clipped.json"), loaded, error)) << error;
    host.SetProject(std::move(loaded));
    host.SetProjectFile(fs::absolute(Path("clipped.json")));
    ASSERT_TRUE(host.LoadProjectLibraries(error)) << error;
    const int32_t fixedPart = host.Library().FindByName(hostkit::kLibObject, "Ifc2x2_OpeningExtruded");
    EXPECT_EQ(fixedPart > 0, intoHouse);
    const std::vector<host::Element3D> model = host::BuildModel3D(host.CurrentProject());
    // The box of the bodies of the element with that type whose box starts at (x, y); false when none or several do.
    auto boxAt = [&](int32_t type, double x, double y, host::Vertex3D& min, host::Vertex3D& max) {
        int found = 0;
        for (const host::Element3D& element : model) {
            host::Vertex3D low, high;
            if (element.type == type && host::script::BodiesBox(element.bodies, low, high) &&
                std::fabs(low.x - x) <= kSame && std::fabs(low.y - y) <= kSame) {
                min = low;
                max = high;
                ++found;
            }
        }
        return found == 1;
    };

    for (const Space& space : spaces) {
        SCOPED_TRACE(space.number);
        const json* zone = ZoneNumbered(project, space.number);
        ASSERT_NE(zone, nullptr);
        const double right = space.x + space.width, back = space.y + space.depth;
        const std::vector<std::pair<double, double>> outline = {
            {space.x, space.y}, {right, space.y}, {right, back}, {space.x, back}, {space.x, space.y}};
        const json& coords = (*zone)["memo"]["coords"];
        ASSERT_EQ(coords.size(), outline.size());
        for (size_t k = 0; k < outline.size(); ++k) {
            EXPECT_NEAR(coords[k][0].get<double>(), outline[k].first, kSame) << k;
            EXPECT_NEAR(coords[k][1].get<double>(), outline[k].second, kSame) << k;
        }
        host::Vertex3D min, max;
        ASSERT_TRUE(boxAt(17, space.x, space.y, min, max));
        EXPECT_NEAR(max.x, right, kSame);
        EXPECT_NEAR(max.y, back, kSame);
        EXPECT_NEAR(min.z, 0, kSame);
        EXPECT_NEAR(max.z, 3, kSame) << "the zone's height";

        std::vector<const json*> links;
        for (const json& link : project["solidLinks"])
            if (link["target"] == (*zone)["guid"])
                links.push_back(&link);
        if (!space.clipped) {
            EXPECT_TRUE(links.empty());
            continue;
        }
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ((*links[0])["kind"].get<int32_t>(), 0x53535555) << "a subtraction upward ('SSUU')";
        const auto opening = objects.find((*links[0])["operator"].get<std::string>());
        ASSERT_NE(opening, objects.end());
        const json& object = *opening->second;
        EXPECT_EQ(object.value("layer", 0), hiddenLayer);
        EXPECT_EQ(object.value("libIndex", 0) == fixedPart, intoHouse);
        ASSERT_EQ(object["position"].size(), 2u);
        EXPECT_NEAR(object["position"][0].get<double>(), space.x, kSame);
        EXPECT_NEAR(object["position"][1].get<double>(), space.y, kSame);
        ASSERT_TRUE(boxAt(6, space.openMin.x, space.openMin.y, min, max));
        EXPECT_NEAR(min.z, space.openMin.z, kSame);
        EXPECT_NEAR(max.x, space.openMax.x, kSame);
        EXPECT_NEAR(max.y, space.openMax.y, kSame);
        EXPECT_NEAR(max.z, space.openMax.z, kSame);
    }
}
