// A small file through the command line's import (tests/fixtures/import/project-parts.ifc): an element that the
// project aggregates itself, beside its site, is imported like one of a storey (the project's group is left to
// the model tree), and an element associated with no material, nor through a type, takes the reserved fill
// "IFC_NOMATERIAL" rather than the host's default for its kind, which the next export would write as its material.
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "support/AppFolderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
    // The name of the fill a column's record names; empty for none.
    static std::string FillOf(const host::Element& column) {
        const int16_t fill = column.RecordCopy().column.fill;
        for (const host::Attribute& a : project_.AttributesOf(hostkit::kAttrFill))
            if (fill > 0 && a.record.index == fill)
                return std::string(a.record.name, strnlen(a.record.name, sizeof a.record.name));
        return std::string();
    }

    static inline bool imported_ = false;
    static inline bool loaded_ = false;
    static inline host::Project project_;
};

TEST_F(ProjectPartsThroughAppTest, TheProjectsOwnElementIsImportedAndItsGroupLeftToTheTree) {
    const std::string report = test_support::ReadText(folder_ / "report.txt");
    const auto columns = project_.elements.find(hostkit::kElemColumn);
    ASSERT_NE(columns, project_.elements.end());
    ASSERT_EQ(columns->second.size(), 2u) << report;
    EXPECT_EQ(report.find("not reached"), std::string::npos) << report;
    EXPECT_EQ(report.find("IfcGroup"), std::string::npos) << report;
}

TEST_F(ProjectPartsThroughAppTest, AnElementWithoutMaterialTakesTheReservedFill) {
    const auto columns = project_.elements.find(hostkit::kElemColumn);
    ASSERT_NE(columns, project_.elements.end());
    bool bare = false;
    for (const host::Element& column : columns->second) {
        const double x = column.RecordCopy().column.position[0];
        if (std::abs(x - 1.0) < 0.001) {
            bare = true;
            EXPECT_EQ(FillOf(column), "IFC_NOMATERIAL");
        }
    }
    EXPECT_TRUE(bare) << "the column at x = 1";
}

} // namespace
