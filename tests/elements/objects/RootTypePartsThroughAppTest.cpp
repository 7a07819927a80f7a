// Parts that make their entities from their own parameters, through the command line: an imported floor
// covering and guard rail go out with the type, Name and Description their parts say, whether the project keeps
// the model tree the import made or has lost it, and also after the parts' parameters were edited.
#include "support/AppFolderTest.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::CountOf;
using test_support::ReadText;

class RootTypePartsThroughAppTest : public test_support::AppFolderTest {
protected:
    RootTypePartsThroughAppTest() : AppFolderTest("ifc2x2-root-type-parts-") {}

    // The covering and the railing of the fixture imported into a new project.
    json Imported() {
        const fs::path fixture = fs::path(HOST_EXAMPLES_DIR).parent_path() / "tests" / "fixtures" / "objects" /
                                 "covering-and-railing.ifc";
        const fs::path imported = folder_ / "imported.json";
        std::string report;
        EXPECT_EQ(Run("import '" + fixture.string() + "' -o '" + imported.string() + "'", &report), 0) << report;
        return json::parse(ReadText(imported));
    }
    // The file the project exports, checked.
    std::string Exported(const json& project, const char* name) {
        const fs::path source = folder_ / (std::string(name) + ".json");
        const fs::path exported = folder_ / (std::string(name) + ".ifc");
        std::ofstream(source) << project.dump(1);
        std::string report;
        EXPECT_EQ(Run("export '" + source.string() + "' -o '" + exported.string() + "'", &report), 0) << report;
        EXPECT_EQ(test_support::IfcCheckerReport(exported), "");
        return ReadText(exported);
    }
};

// Sets a parameter of the element whose parameters hold `root` as their root type; false without one.
bool SetPartParam(json& project, const char* root, const char* name, const char* value) {
    for (json& e : project["elements"]) {
        if (!e.contains("memo") || !e["memo"].contains("params"))
            continue;
        bool ofRoot = false;
        for (const json& p : e["memo"]["params"])
            ofRoot |= p["name"] == "Ifc2xRootType" && p["value"] == root;
        if (!ofRoot)
            continue;
        for (json& p : e["memo"]["params"])
            if (p["name"] == name) {
                p["value"] = value;
                return true;
            }
    }
    return false;
}

} // namespace

TEST_F(RootTypePartsThroughAppTest, ThePartsSayTheTypesWithOrWithoutTheirTreeNodes) {
    const json project = Imported();
    json withoutTree = project;
    withoutTree.erase("moduleData");
    struct Case {
        const char* what;
        const json* project;
    } cases[] = {{"with the tree the import stored", &project}, {"without a stored tree", &withoutTree}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Exported(*c.project, "as-imported");
        EXPECT_EQ(CountOf(file, "=IFCCOVERING\\('3Cr0000000000000000110',#\\d+,'Oak floor','Boards on battens',"
                                "'Parquet',#\\d+,#\\d+,'F-01',\\.FLOORING\\.\\);"),
                  1u)
            << file;
        EXPECT_EQ(CountOf(file, "=IFCRAILING\\('3Cr0000000000000000111',#\\d+,'Guard rail','Steel',\\$,#\\d+,#\\d+,"
                                "'R-01',\\.GUARDRAIL\\.\\);"),
                  1u)
            << file;
    }
}

TEST_F(RootTypePartsThroughAppTest, EditsOfThePartsGoOutOverTheStoredTree) {
    json project = Imported();
    ASSERT_TRUE(project.contains("moduleData")) << "the import stored its model tree";
    ASSERT_TRUE(SetPartParam(project, "IfcCovering", "IFC2X2ACoveringType", "CLADDING"));
    ASSERT_TRUE(SetPartParam(project, "IfcCovering", "IFC2X2AName", "Oak cladding"));
    ASSERT_TRUE(SetPartParam(project, "IfcRailing", "IFC2X2APredefinedType", "BALUSTRADE"));
    ASSERT_TRUE(SetPartParam(project, "IfcRailing", "IFC2X2ADescription", "Glass"));
    const std::string file = Exported(project, "edited");
    EXPECT_EQ(CountOf(file, "=IFCCOVERING\\('3Cr0000000000000000110',#\\d+,'Oak cladding','Boards on battens',"
                            "'Parquet',#\\d+,#\\d+,'F-01',\\.CLADDING\\.\\);"),
              1u)
        << file;
    EXPECT_EQ(CountOf(file, "=IFCRAILING\\('3Cr0000000000000000111',#\\d+,'Guard rail','Glass',\\$,#\\d+,#\\d+,"
                            "'R-01',\\.BALUSTRADE\\.\\);"),
              1u)
        << file;
}
