// What the data-manager layer offers the layers below it at load, and the services the add-on installs.
#include "AddOnServices.h"
#include "services/Services.h"

#include "EdmFixture.h"

namespace {

class EdmStartupTest : public EdmFixture {};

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
