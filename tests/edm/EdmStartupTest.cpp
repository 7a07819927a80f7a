// What the data access hands to the shell at load.
#include "edm/EdmStartup.h"
#include "edm/IfcGuidRegistry.h"
#include "foundation/Globals.h"
#include "shell/RecordsNeighbourServices.h"

#include "EdmFixture.h"

namespace {

class EdmStartupTest : public EdmFixture {};

TEST_F(EdmStartupTest, TheShellCanEmptyTheConnectionRecordFile) {
    neighbour::SetClearEdmParamsFile(nullptr);
    EXPECT_FALSE(neighbour::ClearEdmParamsFile());
    InstallEdmServices();
    ASSERT_TRUE(neighbour::ClearEdmParamsFile());
    std::filesystem::path file = EdmParamsFilePath();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_NE(gGuidRegistry.Get(), nullptr);
}

} // namespace
