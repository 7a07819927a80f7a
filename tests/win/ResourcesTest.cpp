// The resource manager over the add-on's embedded resources.
#include "win/Clock.h"
#include "win/DebugOutput.h"
#include "win/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

// Checks lookups in the add-on's embedded resource table, and also the replaceable clock and the
// capture of debug output. The resource tests register the table through a scoped object and pass
// its handle to each lookup; the handle stops working when that object goes. The active module,
// the fixed time and the capture are state outside the tests, so each test that changes one also
// brings it to an end.
extern const win::ResourceTable g_addOnResources;

namespace {

// Ties the registration to a scope, so a failed ASSERT that leaves the test early still
// unregisters the module.
struct Registered {
    Registered() { module = win::RegisterResourceModule(&g_addOnResources); }
    ~Registered() { win::UnregisterResourceModule(module); }
    win::ModuleHandle module;
};

TEST(Resources, StringListItemsByNumber) {
    Registered r;
    std::string text;
    ASSERT_TRUE(win::LoadStringListItem(r.module, 32000, 1, text));
    EXPECT_EQ(text, "IFC 2x2");
    ASSERT_TRUE(win::LoadStringListItem(r.module, 32000, 2, text));
    EXPECT_EQ(text, "Reads and writes Industry Foundation Classes 2x2 format files.");
    // Items count from 1: this list holds two, so 3 and 0 both fail, as does a list number that
    // does not exist.
    EXPECT_FALSE(win::LoadStringListItem(r.module, 32000, 3, text));
    EXPECT_FALSE(win::LoadStringListItem(r.module, 32000, 0, text));
    EXPECT_FALSE(win::LoadStringListItem(r.module, 4242, 1, text));
    EXPECT_EQ(win::StringListItemCount(r.module, 32501), 9);
}

TEST(Resources, DataBlocksCarryTheirLength) {
    Registered r;
    const win::ResourceEntry* schema = win::FindResource(r.module, win::kResTypeData, 252);
    ASSERT_NE(schema, nullptr);
    ASSERT_GE(schema->size, 4u);
    uint32_t length = 0;
    // The block starts with a 4-byte length that does not count itself: a size of 104 would mean a
    // length of 100. memcpy reads it without needing aligned data.
    std::memcpy(&length, schema->data, 4);
    EXPECT_EQ(length + 4, schema->size);

    std::ifstream in(IFC2X2_SCHEMA_EXP, std::ios::binary);
    std::ostringstream file;
    file << in.rdbuf();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(schema->data) + 4, length), file.str());
    EXPECT_EQ(win::FindResource(r.module, win::kResTypeData, 250)->data, schema->data); // one copy, two ids
}

TEST(Resources, IfcXmlConfigurationOfTheExport) {
    Registered r;
    const win::ResourceEntry* config = win::FindResource(r.module, win::kResTypeData, 1004);
    ASSERT_NE(config, nullptr);
    std::string text(reinterpret_cast<const char*>(config->data) + 4, config->size - 4);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("id=\"i-ifc2x2\""), std::string::npos);
    EXPECT_NE(text.find("map=\"xs:double\""), std::string::npos);
}

TEST(Resources, ActiveModuleAndUnregistration) {
    // Declared outside the block so that the handle can still be tried after its module is
    // unregistered.
    win::ModuleHandle module;
    {
        Registered r;
        module = r.module;
        win::ModuleHandle before = win::SetActiveResourceModule(module);
        EXPECT_EQ(win::GetActiveResourceModule(), module);
        win::SetActiveResourceModule(before);
        EXPECT_EQ(win::FindResourceModule("ifc2x2"), module);
        // Made active again on purpose: unregistering the active module must reset the active
        // handle to kNoModule.
        win::SetActiveResourceModule(module);
    }
    EXPECT_EQ(win::GetActiveResourceModule(), win::kNoModule);
    EXPECT_EQ(win::FindResource(module, win::kResTypeData, 252), nullptr);
}

TEST(Clock, FixedForTests) {
    // 2^33 is 8589934592, above the signed 32-bit limit of 2147483647, so a narrowed value would
    // fail the comparison.
    win::SetFixedUnixTime(int64_t(1) << 33); // beyond 2038
    EXPECT_EQ(win::CurrentUnixTime(), int64_t(1) << 33);
    win::SetFixedUnixTime(std::nullopt);
    EXPECT_GT(win::CurrentUnixTime(), 1'700'000'000);
}

TEST(DebugOutput, Captured) {
    win::BeginDebugCapture();
    win::OutputDebugString("IFC_2x2::CheckEnvironment()\n");
    win::OutputDebugString(nullptr);
    EXPECT_EQ(win::EndDebugCapture(), "IFC_2x2::CheckEnvironment()\n");
    // Written while no capture runs, so it must not turn up in the next one, which starts empty.
    win::OutputDebugString("lost\n");
    win::BeginDebugCapture();
    EXPECT_EQ(win::EndDebugCapture(), "");
}

} // namespace
