// What the data access offers the layers below it at load.
#include "AddOnServices.h"
#include "edm/EdmStartup.h"
#include "edm/IfcGuidRegistry.h"
#include "foundation/Globals.h"
#include "shell/Services.h"

#include "EdmFixture.h"

namespace {

class EdmStartupTest : public EdmFixture {};

TEST_F(EdmStartupTest, TheShellCanEmptyTheConnectionRecordFile) {
    services::EdmCommands* before = services::Install(static_cast<services::EdmCommands*>(nullptr));
    EXPECT_FALSE(services::Edm().ClearConnectionFile());
    services::Install(&DataAccessEdmCommands());
    StartDataAccess();
    ASSERT_TRUE(services::Edm().ClearConnectionFile());
    std::filesystem::path file = EdmParamsFilePath();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_NE(gGuidRegistry.Get(), nullptr);
    services::Install(before);
}

TEST_F(EdmStartupTest, EveryServiceSlotIsFilledAtLoad) {
    services::UninstallAll();
    InstallAddOnServices();
    services::SlotState slots[services::kSlotCount];
    services::DescribeSlots(slots);
    for (const services::SlotState& slot : slots)
        EXPECT_TRUE(slot.installed) << slot.name;
    services::UninstallAll();
}

} // namespace
