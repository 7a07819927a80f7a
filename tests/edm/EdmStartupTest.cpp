// What the data-manager layer offers the layers below it at load, and the services the add-on installs.
#include "AddOnServices.h"
#include "edm/EdmStartup.h"
#include "shell/Services.h"

#include "EdmFixture.h"

namespace {

class EdmStartupTest : public EdmFixture {};

TEST_F(EdmStartupTest, TheShellCanEmptyTheConnectionRecordFile) {
    services::EdmCommands* before = services::Install(static_cast<services::EdmCommands*>(nullptr));
    EXPECT_FALSE(services::Edm().ClearConnectionFile());
    services::Install(&DataAccessEdmCommands());
    ASSERT_TRUE(services::Edm().ClearConnectionFile());
    std::filesystem::path file = EdmParamsFilePath();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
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
