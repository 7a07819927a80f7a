// The element property sets through the command line. With "Extended Properties" on and the layer "Walls"
// chosen as exterior, the example house is exported: every wall carries "Pset_WallCommon" IsExternal, every
// door and window its exterior flag, every exported element its draughting set (its own layer name and
// contour-pen colour) and its extended properties (library-part parameters for library parts), the walls with
// listing assignments their listing sets; the file passes the checker. Imported into the house project, the
// objects come back as the library parts they were, with their parameters and layers; exported again, no
// element carries two sets of one name. With the default options an object's layer travels through its
// draughting set alone.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
using test_support::ReadText;
using test_support::WriteText;
using nlohmann::json;

constexpr double kSamePlace = 0.001; // host metres: what the round trip keeps

// ---- a small reader of the written STEP file: instances, their arguments, and the sets of each element ----

// The top-level arguments of "a,'b,c',(d,e),F(g)": quotes and brackets keep their commas.
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        if (quoted) {
            current += c;
            if (c == '\'')
                quoted = false; // a doubled quote reopens at once
            continue;
        }
        if (c == '\'')
            quoted = true;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    out.push_back(current);
    return out;
}

// "#1" -> 1; "(#1,#2)" -> {1, 2}.
std::vector<int> References(const std::string& text) {
    std::vector<int> ids;
    const std::regex re("#(\\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        ids.push_back(std::stoi((*it)[1]));
    return ids;
}

std::string Unquoted(const std::string& text) {
    return text.size() >= 2 && text.front() == '\'' && text.back() == '\'' ? text.substr(1, text.size() - 2) : text;
}

std::string Digits(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

struct Instance {
    std::string entity;
    std::vector<std::string> args;
};

struct PropertyRead {
    std::string value;                    // the nominal value as written, e.g. "IFCBOOLEAN(.T.)"
    std::map<std::string, int> members;   // of a complex property: member name -> instance
};

class StepFile {
public:
    explicit StepFile(const fs::path& file) {
        std::ifstream in(file);
        std::string line;
        const std::regex re("^#(\\d+)=([A-Z0-9_]+)\\((.*)\\);\\s*$");
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_match(line, m, re))
                instances_[std::stoi(m[1])] = Instance{m[2], SplitArguments(m[3])};
        for (const auto& [id, instance] : instances_) {
            if (instance.entity != "IFCRELDEFINESBYPROPERTIES" || instance.args.size() < 6)
                continue;
            const std::vector<int> set = References(instance.args[5]);
            for (int object : References(instance.args[4]))
                if (!set.empty())
                    setsOf_[object].push_back(set.front());
        }
    }
    const Instance* Get(int id) const {
        auto found = instances_.find(id);
        return found == instances_.end() ? nullptr : &found->second;
    }
    // The element whose Tag is the host GUID, whatever its grouping by dashes (not its opening, nor a type
    // object or style, whose eighth attribute is a tag too).
    int ElementTagged(const std::string& guid) const {
        const std::regex notElement("IFCOPENINGELEMENT|.*TYPE|.*STYLE");
        const std::string digits = Digits(guid);
        for (const auto& [id, instance] : instances_)
            if (instance.args.size() > 7 && Digits(Unquoted(instance.args[7])) == digits &&
                !std::regex_match(instance.entity, notElement))
                return id;
        return 0;
    }
    int FirstOf(const std::string& entity) const {
        for (const auto& [id, instance] : instances_)
            if (instance.entity == entity)
                return id;
        return 0;
    }
    // The names of the property sets related to the object, one entry per relation.
    std::vector<std::string> SetNames(int object) const {
        std::vector<std::string> names;
        auto found = setsOf_.find(object);
        if (found != setsOf_.end())
            for (int set : found->second)
                if (const Instance* s = Get(set); s && s->entity == "IFCPROPERTYSET" && s->args.size() > 2)
                    names.push_back(Unquoted(s->args[2]));
        return names;
    }
    // The members of the object's first set of that name, by name.
    std::map<std::string, PropertyRead> Members(int object, const std::string& setName) const {
        std::map<std::string, PropertyRead> out;
        auto found = setsOf_.find(object);
        if (found == setsOf_.end())
            return out;
        for (int set : found->second) {
            const Instance* s = Get(set);
            if (!s || s->args.size() < 5 || Unquoted(s->args[2]) != setName)
                continue;
            for (int member : References(s->args[4]))
                if (const Instance* p = Get(member))
                    out[Unquoted(p->args[0])] = Read(*p);
            break;
        }
        return out;
    }
    PropertyRead Read(const Instance& property) const {
        PropertyRead read;
        if (property.entity == "IFCPROPERTYSINGLEVALUE" && property.args.size() > 2)
            read.value = property.args[2];
        if (property.entity == "IFCCOMPLEXPROPERTY" && property.args.size() > 3)
            for (int member : References(property.args[3]))
                if (const Instance* p = Get(member))
                    read.members[Unquoted(p->args[0])] = member;
        return read;
    }

    // Every product with a GlobalId: GlobalId -> instance.
    std::map<std::string, int> Products() const {
        std::map<std::string, int> out;
        for (const auto& [id, instance] : instances_)
            if (setsOf_.count(id) && !instance.args.empty() && instance.args[0].size() == 24)
                out[Unquoted(instance.args[0])] = id;
        return out;
    }
    // Every value of the object's sets: "set/member/member..." -> the nominal value as written. Sets of one
    // name are told apart by their order.
    std::map<std::string, std::string> SetValues(int object) const {
        std::map<std::string, std::string> out;
        std::map<std::string, int> seen;
        auto found = setsOf_.find(object);
        if (found == setsOf_.end())
            return out;
        for (int set : found->second) {
            const Instance* s = Get(set);
            if (!s || s->entity != "IFCPROPERTYSET" || s->args.size() < 5)
                continue;
            std::string path = Unquoted(s->args[2]);
            if (int n = seen[path]++; n > 0)
                path += "#" + std::to_string(n);
            for (int member : References(s->args[4]))
                Flatten(member, path, 0, out);
        }
        return out;
    }

private:
    void Flatten(int id, const std::string& path, int depth, std::map<std::string, std::string>& out) const {
        const Instance* p = Get(id);
        if (!p || p->args.empty() || depth > 16)
            return;
        const std::string here = path + "/" + Unquoted(p->args[0]);
        const PropertyRead read = Read(*p);
        if (p->entity == "IFCPROPERTYSINGLEVALUE") {
            out[here] = read.value;
        } else {
            for (const auto& [name, member] : read.members)
                Flatten(member, here, depth + 1, out);
        }
    }

    std::map<int, Instance> instances_;
    std::map<int, std::vector<int>> setsOf_;
};

// ---- the runs ----

const char* const kOptionsAnswers = "dialog 32590\n"
                                    "  check 24 on\n"  // Export: "Extended Properties"
                                    "  check 39 on\n"  // Exterior: "Use layer names to denote Exterior/Interior"
                                    "  click 42\n"     // Exterior: the exterior layers' "Edit"
                                    "  ok\n"
                                    "dialog 32601\n"
                                    "  select 5 1\n"   // "Walls", the first layer offered
                                    "  click 7\n"      // Add
                                    "  ok\n";

class PropertyStepsThroughAppTest : public test_support::AppSuiteFolderTest<PropertyStepsThroughAppTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-property-steps-", true);
        house_ = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
        // The house beside its library, so that an import into it finds the library parts by name.
        json inPlace = house_;
        for (json& library : inPlace["libraries"])
            library = (fs::path(HOST_EXAMPLES_DIR) / library.get<std::string>()).string();
        WriteText(folder_ / "house.json", inPlace.dump(2));
        WriteText(folder_ / "answers.txt", kOptionsAnswers);
        exported_ = Run("--answers '" + Path("answers.txt") + "' export '" + Path("house.json") + "' -o '" +
                        Path("house.ifc") + "'", "log.txt") == 0;
        // The options stay in the home folder: the later runs export with them.
        imported_ = exported_ && Run("import '" + Path("house.ifc") + "' '" + Path("house.json") + "' -o '" +
                                     Path("imported.json") + "'", "log.txt") == 0;
        reexported_ = imported_ && Run("export '" + Path("imported.json") + "' -o '" + Path("again.ifc") + "'",
                                       "log.txt") == 0;
    }
    static std::string LayerName(const json& project, int layer) {
        const json& layers = project["attributes"]["layers"];
        return layer >= 1 && size_t(layer) <= layers.size() ? layers[size_t(layer - 1)]["name"].get<std::string>()
                                                            : std::string();
    }

    static inline json house_;
    static inline bool exported_ = false, imported_ = false, reexported_ = false;
};

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The extended-properties set of an element: its name is the application identity and the element's type word.
std::string ExtendedSetOf(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (name.rfind("Halvorsten ", 0) == 0)
            return name;
    return std::string();
}

} // namespace

TEST_F(PropertyStepsThroughAppTest, EveryExportedElementCarriesItsPropertySets) {
    ASSERT_TRUE(exported_) << ReadText(folder_ / "log.txt");
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "house.ifc"), "");
    const StepFile file(folder_ / "house.ifc");
    const std::set<std::string> families = {"wall", "door", "window", "column", "beam", "object", "lamp"};
    int checked = 0;
    for (const json& element : house_["elements"]) {
        const std::string type = element["type"], guid = element["guid"];
        // Grid markers (tied to their grid by their GUID field) are written as the grid's axes.
        if (!families.count(type) || element.contains("guidField"))
            continue;
        SCOPED_TRACE(type + " " + guid);
        const int object = file.ElementTagged(guid);
        if (object == 0) {
            ADD_FAILURE() << "not exported";
            continue;
        }
        const std::vector<std::string> sets = file.SetNames(object);

        const auto draughting = file.Members(object, "PSet_Draughting");
        EXPECT_EQ(draughting.size(), 2u);
        // Doors and windows are drawn on their wall's layer.
        int layer = element["layer"];
        for (const json& owner : house_["elements"])
            if (element.contains("ownerGuid") && owner["guid"] == element["ownerGuid"])
                layer = owner["layer"];
        if (draughting.count("Layername"))
            EXPECT_EQ(draughting.at("Layername").value, "IFCLABEL('" + LayerName(house_, layer) + "')");
        if (draughting.count("Color"))
            EXPECT_EQ(draughting.at("Color").members.size(), 3u);

        // The extended properties: the element's fields under its type word, after its host GUID.
        const std::string extended = ExtendedSetOf(sets);
        EXPECT_FALSE(extended.empty());
        bool fields = false;
        for (const auto& [name, member] : file.Members(object, extended))
            fields = fields || member.members.count("Quorvane_GUID") == 1;
        EXPECT_TRUE(fields);

        if (type == "wall") {
            const auto common = file.Members(object, "Pset_WallCommon");
            EXPECT_EQ(common.count("IsExternal") ? common.at("IsExternal").value : "none", "IFCBOOLEAN(.T.)");
        }
        if (type == "door" || type == "window") {
            const auto common = file.Members(object, type == "door" ? "Pset_DoorCommon" : "Pset_WindowCommon");
            EXPECT_EQ(common.count("IsExterior") ? common.at("IsExterior").value : "none", "IFCBOOLEAN(.T.)");
        }
        if (element.contains("listing")) {
            EXPECT_TRUE(Has(sets, "QV_Components"));
            EXPECT_EQ(Has(sets, "QV_Descriptors"), element["listing"].contains("descriptors"));
        } else {
            EXPECT_FALSE(Has(sets, "QV_Components"));
        }
        // One set of each name.
        EXPECT_EQ(std::set<std::string>(sets.begin(), sets.end()).size(), sets.size());
        ++checked;
    }
    EXPECT_EQ(checked, 33);
    // The listing databases hang once on the building.
    EXPECT_EQ(file.SetNames(file.FirstOf("IFCBUILDING")), std::vector<std::string>{"QVDBase"});
}

TEST_F(PropertyStepsThroughAppTest, LibraryPartsCarryTheirNameAndParameters) {
    ASSERT_TRUE(exported_);
    const StepFile file(folder_ / "house.ifc");
    int withParameters = 0;
    for (const json& element : house_["elements"]) {
        const std::string type = element["type"];
        if ((type != "object" && type != "lamp" && type != "door" && type != "window") || element.contains("guidField"))
            continue;
        SCOPED_TRACE(element["guid"].get<std::string>());
        const int object = file.ElementTagged(element["guid"]);
        const auto members = file.Members(object, ExtendedSetOf(file.SetNames(object)));
        if (!members.count("LIBPARAM")) {
            ADD_FAILURE() << "no LIBPARAM";
            continue;
        }
        const PropertyRead& libParam = members.at("LIBPARAM");
        const Instance* name =
            libParam.members.count("API_LIBNAME") ? file.Get(libParam.members.at("API_LIBNAME")) : nullptr;
        if (!name) {
            ADD_FAILURE() << "no API_LIBNAME";
            continue;
        }
        // An object is named after its library part.
        if (type == "object" || type == "lamp")
            EXPECT_EQ(name->args[2], "IFCLABEL(" + file.Get(object)->args[2] + ")");
        else
            EXPECT_TRUE(std::regex_match(name->args[2], std::regex("IFCLABEL\\('.+'\\)"))) << name->args[2];
        withParameters += libParam.members.size() > 1;
    }
    // The windows' part has parameters; they follow its name.
    EXPECT_GE(withParameters, 5);
}

TEST_F(PropertyStepsThroughAppTest, ImportGivesTheObjectsBackAsTheirLibraryParts) {
    ASSERT_TRUE(imported_) << ReadText(folder_ / "log.txt");
    const json back = json::parse(ReadText(folder_ / "imported.json"));
    std::set<std::string> before;
    for (const json& e : house_["elements"])
        before.insert(e["guid"].get<std::string>());
    int compared = 0;
    for (const json& original : house_["elements"]) {
        if ((original["type"] != "object" && original["type"] != "lamp") || original.contains("guidField"))
            continue;
        SCOPED_TRACE(original["guid"].get<std::string>());
        const json* made = nullptr;
        for (const json& e : back["elements"])
            if (!before.count(e["guid"].get<std::string>()) && e["type"] == original["type"] &&
                std::abs(e["position"][0].get<double>() - original["position"][0].get<double>()) < kSamePlace &&
                std::abs(e["position"][1].get<double>() - original["position"][1].get<double>()) < kSamePlace)
                made = &e;
        ASSERT_NE(made, nullptr);
        // The very library part of the host, not a part generated from the body.
        EXPECT_EQ(made->value("libIndex", 0), original.value("libIndex", -1));
        EXPECT_EQ(LayerName(back, made->value("layer", 0)), LayerName(house_, original.value("layer", 0)));
        EXPECT_NEAR(made->value("angle", 0.0), original.value("angle", 0.0), kSamePlace);
        EXPECT_EQ(made->value("params", json()), original.value("params", json()));
        ++compared;
    }
    EXPECT_EQ(compared, 9);
}

TEST_F(PropertyStepsThroughAppTest, ASecondExportKeepsOneSetOfEachNamePerElement) {
    ASSERT_TRUE(reexported_) << ReadText(folder_ / "log.txt");
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "again.ifc"), "");
    const StepFile file(folder_ / "again.ifc");
    const json project = json::parse(ReadText(folder_ / "imported.json"));
    const std::set<std::string> families = {"wall", "door", "window", "column", "beam", "object", "lamp"};
    int checked = 0;
    for (const json& element : project["elements"]) {
        const int object = file.ElementTagged(element["guid"]);
        if (object == 0 || !families.count(element["type"].get<std::string>()))
            continue;
        SCOPED_TRACE(element["type"].get<std::string>() + " " + element["guid"].get<std::string>());
        const std::vector<std::string> sets = file.SetNames(object);
        EXPECT_EQ(std::set<std::string>(sets.begin(), sets.end()).size(), sets.size());
        EXPECT_TRUE(Has(sets, "PSet_Draughting"));
        ++checked;
    }
    EXPECT_GE(checked, 29);
    EXPECT_EQ(file.SetNames(file.FirstOf("IFCBUILDING")), std::vector<std::string>{"QVDBase"});
}

// Imported into the house, every element gives back the values of its sets: the second export writes each
// value the first wrote, element by element (by GlobalId), but for what the import gives anew by design:
struct KnownChange {
    const char* entity; // "" for every entity
    const char* path;   // a regular expression over "set/member/..."
    const char* why;
};
const KnownChange kKnownChanges[] = {
    {"", "Halvorsten QV120 [A-Z]+/[A-Z]+/Quorvane_GUID", "an imported element is a new host element with a GUID of its own"},
    {"IFCCOLUMN|IFCBEAM|IFCSLAB", "PSet_Draughting/Layername", "members and slabs take the layer of their type's defaults"},
    {"IFCCOLUMN", "Halvorsten QV120 COLUMN/COLUMN/COLUMN MATER", "a native column takes the defaults' material"},
    {"", "QV_(Components|Descriptors)/.*", "listing assignments are written, never read back into the host"},
    {"IFCWINDOW", "Halvorsten QV120 WINDOW/WINDOW/INFO", "a new hole takes a new unique name"},
    {"", "Halvorsten QV120 (OBJECT|LAMP)/(OBJECT|LAMP)/INFO", "the tree node, named after the object, names it"},
    {"IFCWINDOW", "Halvorsten QV120 WINDOW/LIBPARAM/A", "a window found by its style keeps its part's width parameter"},
    {"IFCSPACE", "Halvorsten QV120 SPACE/SPACE/SPACE LIBIND", "the zone's part is found again by name"},
};

bool IsKnownChange(const std::string& entity, const std::string& path) {
    for (const KnownChange& known : kKnownChanges)
        if ((!*known.entity || std::regex_match(entity, std::regex(known.entity))) &&
            std::regex_match(path, std::regex(known.path)))
            return true;
    return false;
}

TEST_F(PropertyStepsThroughAppTest, EverySetComesBackWithItsValues) {
    ASSERT_TRUE(reexported_) << ReadText(folder_ / "log.txt");
    const StepFile first(folder_ / "house.ifc");
    const StepFile again(folder_ / "again.ifc");
    const std::map<std::string, int> back = again.Products();
    int compared = 0, values = 0;
    for (const auto& [guid, object] : first.Products()) {
        const std::string entity = first.Get(object)->entity;
        const std::map<std::string, std::string> written = first.SetValues(object);
        // An imported door whose part the library lacks goes out as its opening (no filler part yet).
        if (written.empty() || entity == "IFCDOOR")
            continue;
        SCOPED_TRACE(entity + " " + guid);
        auto found = back.find(guid);
        ASSERT_NE(found, back.end());
        const std::map<std::string, std::string> read = again.SetValues(found->second);
        for (const auto& [path, value] : written) {
            if (IsKnownChange(entity, path))
                continue;
            auto it = read.find(path);
            EXPECT_TRUE(it != read.end() && it->second == value)
                << path << ": " << value << " became " << (it == read.end() ? "nothing" : it->second);
            ++values;
        }
        ++compared;
    }
    EXPECT_GE(compared, 40);
    EXPECT_GE(values, 600);
}

namespace {
class PropertyStepsDraughtingThroughApp : public test_support::AppFolderTest {
protected:
    PropertyStepsDraughtingThroughApp() : AppFolderTest("ifc2x2-draughting-", false, true) {}
};
} // namespace

// With the default options (no extended properties), an object's layer comes back through its draughting set.
TEST_F(PropertyStepsDraughtingThroughApp, AnObjectKeepsItsLayerThroughTheDraughtingSet) {
    const fs::path& folder = folder_;
    json house = json::parse(ReadText(fs::path(HOST_EXAMPLES_DIR) / "house.json"));
    for (json& library : house["libraries"])
        library = (fs::path(HOST_EXAMPLES_DIR) / library.get<std::string>()).string();
    json* chair = nullptr;
    for (json& e : house["elements"])
        if (e["type"] == "object" && !chair)
            chair = &e;
    ASSERT_NE(chair, nullptr);
    (*chair)["layer"] = 6; // "Structure"
    const json moved = *chair;
    WriteText(folder / "house.json", house.dump(2));
    ASSERT_EQ(Run("export '" + (folder / "house.json").string() + "' -o '" + (folder / "house.ifc").string() + "'"), 0);
    ASSERT_EQ(Run("import '" + (folder / "house.ifc").string() + "' -o '" + (folder / "imported.json").string() + "'"),
              0);
    const json back = json::parse(ReadText(folder / "imported.json"));
    const json* made = nullptr;
    for (const json& e : back["elements"])
        if (e["type"] == "object" &&
            std::abs(e["position"][0].get<double>() - moved["position"][0].get<double>()) < kSamePlace &&
            std::abs(e["position"][1].get<double>() - moved["position"][1].get<double>()) < kSamePlace)
            made = &e;
    ASSERT_NE(made, nullptr);
    const json& layers = back["attributes"]["layers"];
    const int layer = made->value("layer", 0);
    ASSERT_TRUE(layer >= 1 && size_t(layer) <= layers.size());
    EXPECT_EQ(layers[size_t(layer - 1)]["name"], "Structure");
}
