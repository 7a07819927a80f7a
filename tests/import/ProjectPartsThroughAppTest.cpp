// A small file through the command line's import (tests/fixtures/import/project-parts.ifc): an element that the
// project aggregates itself, beside its site, is imported like one of a storey (the project's group is left to
// the model tree).
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "support/AppFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class ProjectPartsThroughAppTest : public test_support::AppSuiteFolderTest<ProjectPartsThroughAppTest> {
protected:
    static void SetUpTestSuite() {
        MakeFolder("ifc2x2-project-parts-");
        const fs::path file = fs::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "import" / "project-parts.ifc";
        imported_ = Run("import '" + file.string() + "' -o '" + Path("parts.json") + "'") == 0;
        std::string error;
        loaded_ = imported_ && host::LoadProject(Path("parts.json"), project_, error);
    }
    void SetUp() override {
        ASSERT_TRUE(imported_) << test_support::ReadText(folder_ / "report.txt");
        ASSERT_TRUE(loaded_);
    }

    static inline bool imported_ = false;
    static inline bool loaded_ = false;
    static inline host::Project project_;
};

TEST_F(ProjectPartsThroughAppTest, TheProjectsOwnElementIsImportedAndItsGroupLeftToTheTree) {
    const auto columns = project_.elements.find(hostkit::kElemColumn);
    ASSERT_NE(columns, project_.elements.end());
    ASSERT_EQ(columns->second.size(), 2u) << test_support::ReadText(folder_ / "report.txt");
    const std::string report = test_support::ReadText(folder_ / "report.txt");
    EXPECT_EQ(report.find("not reached"), std::string::npos) << report;
    EXPECT_EQ(report.find("IfcGroup"), std::string::npos) << report;
}

} // namespace
