// express_gen, the generator of the value tables: output with its banner, unchanged files left alone, and data
// lists that do not fit the schema refused with the list and line named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* kDataLists[] = {"defined_types.txt", "enumerations.txt", "selects.txt",   "handles.txt",
                            "typed_lists.txt",   "lookups.txt",      "creations.txt", "kind_tests.txt",
                            "collectors.txt",    "accessor_rules.txt"};

class ExpressGenTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / ("express_gen_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        for (const char* list : kDataLists)
            fs::copy_file(fs::path(IFC2X2_SOURCE_DIR) / "tools/express_gen/data" / list, root_ / "data" / list);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the generator; answers its exit status and leaves its error output in errors_.
    int Run() {
        std::string command = std::string(IFC2X2_BINARY_DIR) + "/bin/express_gen --schema " + IFC2X2_SCHEMA_EXP +
                              " --data " + (root_ / "data").string() + " --output " + (root_ / "out").string() +
                              " 2>" + (root_ / "errors.txt").string();
        int status = std::system(command.c_str());
        errors_ = Read(root_ / "errors.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const char* list, const std::string& text) { std::ofstream(root_ / "data" / list) << text; }

    fs::path root_;
    std::string errors_;
};

TEST_F(ExpressGenTest, WritesEveryFileWithItsBannerAndLeavesUnchangedFilesAlone) {
    ASSERT_EQ(Run(), 0) << errors_;
    for (const char* name : {"IfcDefinedTypes.h", "IfcDefinedTypes.cpp", "IfcEnums.h", "IfcEnums.cpp", "IfcSelects.h",
                             "IfcSelects.cpp", "IfcTypedLists.h", "IfcTypedLists.cpp", "IfcHandles.h", "IfcLookups.cpp",
                             "IfcEntities_0.cpp", "IfcCreate_0.cpp", "IfcCollect.cpp", "entities/IfcWall.h"}) {
        std::string text = Read(root_ / "out" / name);
        EXPECT_NE(text.find("generated, do not edit"), std::string::npos) << name;
        EXPECT_NE(text.find("IFC2X2_FINAL.exp"), std::string::npos) << name;
    }
    auto before = fs::last_write_time(root_ / "out" / "IfcEnums.cpp");
    ASSERT_EQ(Run(), 0) << errors_;
    EXPECT_EQ(fs::last_write_time(root_ / "out" / "IfcEnums.cpp"), before);
}

// A source an earlier run wrote and this one does not (a dropped entity, a retired file) is removed, so that
// nothing goes on including it; other files of the folder stay.
TEST_F(ExpressGenTest, RemovesSourcesItNoLongerWrites) {
    fs::create_directories(root_ / "out" / "entities");
    for (const char* name : {"IfcForward.h", "IfcHandleKindTests.inc", "entities/IfcDropped.h", "express_gen.stamp"})
        std::ofstream(root_ / "out" / name) << "old";
    ASSERT_EQ(Run(), 0) << errors_;
    for (const char* name : {"IfcForward.h", "IfcHandleKindTests.inc", "entities/IfcDropped.h"})
        EXPECT_FALSE(fs::exists(root_ / "out" / name)) << name;
    EXPECT_TRUE(fs::exists(root_ / "out" / "express_gen.stamp"));
    EXPECT_TRUE(fs::exists(root_ / "out" / "entities" / "IfcWall.h"));
}

struct BadList {
    const char* list;
    const char* text;
    const char* message;
};

class ExpressGenRefuses : public ExpressGenTest, public ::testing::WithParamInterface<BadList> {};

TEST_P(ExpressGenRefuses, NamesTheListAndLine) {
    Write(GetParam().list, GetParam().text);
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(errors_.find(GetParam().list), std::string::npos) << errors_;
    EXPECT_NE(errors_.find(GetParam().message), std::string::npos) << errors_;
    EXPECT_FALSE(fs::exists(root_ / "out" / "IfcEnums.h")); // nothing is written after an error
}

INSTANTIATE_TEST_SUITE_P(
    BadLists, ExpressGenRefuses,
    ::testing::Values(BadList{"defined_types.txt", "IfcLengthMeasure\nIfcNoSuchMeasure\n", ":2: no type IfcNoSuchMeasure"},
                      BadList{"defined_types.txt", "IfcPositiveLengthMeasure\n", "IfcLengthMeasure, which is not listed"},
                      BadList{"defined_types.txt", "IfcLabel\nIfcLabel\n", "listed twice"},
                      BadList{"defined_types.txt", "IfcBoolean\n", "no value class"},
                      BadList{"enumerations.txt", "IfcWallTypeEnum\nIfcLabel\n", ":2: IfcLabel is no enumeration"},
                      BadList{"selects.txt", "IfcUnit tests=IfcWall\n", "IfcWall is no alternative of IfcUnit"},
                      BadList{"selects.txt", "IfcShell set=IfcShellBasedSurfaceModel\n", "expected Entity.Attribute"},
                      BadList{"handles.txt", "IfcNoSuchEntity\n", "no entity IfcNoSuchEntity"},
                      BadList{"typed_lists.txt", "IfcInt D X\n", "unknown kind X"},
                      BadList{"enumerations.txt", "IfcWallTypeEnum\n", "IfcActorRole.Role: enumeration IfcRoleEnum"},
                      BadList{"lookups.txt", "IfcActor\nIfcWall\n", ":2: IfcWall is listed twice or bound"},
                      BadList{"creations.txt", "IfcWall args=7\n", "IfcWall has 8 arguments by the schema, not 7"},
                      BadList{"creations.txt", "IfcProduct\n", "IfcProduct is abstract"},
                      BadList{"collectors.txt", "IfcGroup count=9\n", "IfcGroup collects 10 entities, not 9"},
                      BadList{"kind_tests.txt", "IfcActor test cast\n", "a downcast needs a bound entity"},
                      BadList{"accessor_rules.txt", "IfcSite.RefLatitude first\n", "no single-valued inverse"},
                      BadList{"accessor_rules.txt", "IfcPolyline.Points copied\n", "unknown rule copied"}));

} // namespace
