// Type objects through a round trip of the command line: a file is imported into a new project without the
// library its objects came from (so that the add-on generates their library parts), and the project is exported
// again. Each element gets its type object back, of the same entity, Name, ElementType and predefined type:
// the example house's chair, toilet, covering, lamp and railing, and a hand-written file's WC and two pumps of
// one type, whose names and predefined types the export would not choose itself. A type object that the export
// never writes for its element (a valve type on a terminal) stays away, as for an element without a type, also
// when that element shares the mapped body (and so would share the generated part) of a typed one.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;

// The top-level arguments of a STEP instance's argument text (without its outer parentheses).
std::vector<std::string> Arguments(const std::string& text) {
    std::vector<std::string> out(1);
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && c == '(')
            ++depth;
        if (!quoted && c == ')')
            --depth;
        if (!quoted && depth == 0 && c == ',') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

struct Instance {
    std::string entity;
    std::vector<std::string> arguments;
};

std::map<std::string, Instance> Instances(const std::string& file) {
    static const std::regex line("(#\\d+)=([A-Z0-9]+)\\((.*)\\);");
    std::map<std::string, Instance> out;
    for (auto it = std::sregex_iterator(file.begin(), file.end(), line); it != std::sregex_iterator(); ++it)
        out[(*it)[1].str()] = Instance{(*it)[2].str(), Arguments((*it)[3].str())};
    return out;
}

// Per element GlobalId, the element type object related to it ("ENTITY Name ElementType PredefinedType"); door
// and window styles are left out.
std::map<std::string, std::string> TypeObjectsByElement(const std::string& file) {
    const std::map<std::string, Instance> instances = Instances(file);
    std::map<std::string, std::string> out;
    for (const auto& [id, relation] : instances) {
        if (relation.entity != "IFCRELDEFINESBYTYPE" || relation.arguments.size() != 6)
            continue;
        const auto type = instances.find(relation.arguments[5]);
        if (type == instances.end() || type->second.entity.find("STYLE") != std::string::npos ||
            type->second.arguments.size() != 10)
            continue;
        const std::vector<std::string>& a = type->second.arguments;
        const std::string described = type->second.entity + " " + a[2] + " " + a[8] + " " + a[9];
        static const std::regex member("#\\d+");
        const std::string& related = relation.arguments[4];
        for (auto it = std::sregex_iterator(related.begin(), related.end(), member); it != std::sregex_iterator();
             ++it) {
            const auto element = instances.find(it->str());
            if (element != instances.end())
                out[element->second.arguments[0]] = described;
        }
    }
    return out;
}

class HouseTypeObjectsRoundTripTest : public test_support::AppSuiteFolderTest<HouseTypeObjectsRoundTripTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-type-objects-");
        const fs::path house = fs::path(HOST_EXAMPLES_DIR) / "house.json";
        ran_ = Run("export '" + house.string() + "' -o '" + Path("first.ifc") + "'") == 0 &&
               Run("import '" + Path("first.ifc") + "' -o '" + Path("imported.json") + "'") == 0 &&
               Run("export '" + Path("imported.json") + "' -o '" + Path("second.ifc") + "'") == 0;
    }
    static inline bool ran_ = false;
};

class FixtureTypeObjectsRoundTripTest : public test_support::AppFolderTest {
public:
    FixtureTypeObjectsRoundTripTest() : AppFolderTest("ifc2x2-typed-flow-") {}
};

} // namespace

TEST_F(HouseTypeObjectsRoundTripTest, EveryElementGetsItsTypeObjectBack) {
    ASSERT_TRUE(ran_);
    const std::string first = ReadText(folder_ / "first.ifc");
    const std::string second = ReadText(folder_ / "second.ifc");
    const std::map<std::string, std::string> before = TypeObjectsByElement(first);
    const std::map<std::string, std::string> after = TypeObjectsByElement(second);
    // The chair, toilet, covering, lamp and railing part.
    EXPECT_EQ(before.size(), 5u);
    for (const auto& [element, type] : before) {
        SCOPED_TRACE(element);
        const auto found = after.find(element);
        ASSERT_NE(found, after.end()) << type << " was lost";
        EXPECT_EQ(found->second, type);
    }
    EXPECT_EQ(test_support::CountOf(second, "=IFCRELDEFINESBYTYPE\\("),
              test_support::CountOf(first, "=IFCRELDEFINESBYTYPE\\("));
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "first.ifc"), "");
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "second.ifc"), "");
}

TEST_F(FixtureTypeObjectsRoundTripTest, TypeObjectsKeepTheirNamesAndPredefinedTypes) {
    const fs::path fixture =
        fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" / "typed-flow-elements.ifc";
    ASSERT_EQ(Run("import '" + fixture.string() + "' -o '" + (folder_ / "imported.json").string() + "'"), 0);
    ASSERT_EQ(Run("export '" + (folder_ / "imported.json").string() + "' -o '" + (folder_ / "again.ifc").string() +
                  "'"),
              0);
    const std::string again = ReadText(folder_ / "again.ifc");
    const std::map<std::string, std::string> types = TypeObjectsByElement(again);
    const std::map<std::string, std::string> expected = {
        {"'3TyElement000000000001'", "IFCSANITARYTERMINALTYPE 'Wall WC' 'WC 40' .WCSEAT."},
        {"'3TyElement000000000002'", "IFCPUMPTYPE 'Circulator' 'P-200' .CIRCULATOR."},
        {"'3TyElement000000000003'", "IFCPUMPTYPE 'Circulator' 'P-200' .CIRCULATOR."},
    };
    EXPECT_EQ(types, expected);
    // The two pumps share one type object and one relation.
    EXPECT_EQ(test_support::CountOf(again, "=IFCPUMPTYPE\\("), 1u);
    EXPECT_EQ(test_support::CountOf(again, "=IFCRELDEFINESBYTYPE\\("), 2u);
    EXPECT_EQ(test_support::CountOf(again, "=IFCVALVETYPE\\("), 0u);
    EXPECT_EQ(test_support::IfcCheckerReport(folder_ / "again.ifc"), "");
}
