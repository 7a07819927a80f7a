// Module data, project add-on data and the preference store.
#include "HostFixture.h"

#include "hostkit/Environment.h"

#include <fstream>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

// Checks how an add-on's data survives between calls: module data kept per add-on, add-on data
// kept in the project, and preferences kept in a file. Requests go through Call with a slot
// constant and its function type, and come back as an error code plus out-parameters. Bytes travel
// in host handles that the test creates and frees itself. Some tests also look behind the slots
// into host to see what was stored, or open the preference file with a second object.
class DataTest : public HostTest {};

TEST_F(DataTest, ModuleDataIsKeptPerAddOn) {
    int32_t size = -1;
    // A failed query still writes its out-parameter: size starts at -1 so that the 0 can only have
    // come from the call.
    EXPECT_EQ(Call<GetModuleDataSizeFn>(kSlotGetModuleDataSize, &size), kErrNoModuleData);
    EXPECT_EQ(size, 0);
    HostModuleDataInfo info{};
    info.version = 1;
    info.platformSign = uint16_t(kPlatformSignWin);
    // The length 8 must be given, since the text holds zero bytes and a plain C string would end
    // after the first byte.
    HostHandle data = host::NewBlockFrom(std::string("\x01\0\0\0TREE", 8));
    ASSERT_EQ(Call<StoreModuleDataFn>(kSlotStoreModuleData, static_cast<const HostModuleDataInfo*>(&info), data), kOk);
    // Freed before anything is read back, so the reads below depend on the store having its own
    // copy.
    host::FreeBlock(data);
    ASSERT_EQ(Call<GetModuleDataSizeFn>(kSlotGetModuleDataSize, &size), kOk);
    EXPECT_EQ(size, 8);
    // Four bytes cannot hold the eight stored, and the call refuses the block instead of cutting
    // the data short.
    HostHandle small = host::NewBlock(4);
    HostModuleDataInfo back{};
    EXPECT_EQ(Call<GetModuleDataFn>(kSlotGetModuleData, &back, small), kErrBadParameter);
    host::FreeBlock(small);
    HostHandle whole = host::NewBlock(8);
    ASSERT_EQ(Call<GetModuleDataFn>(kSlotGetModuleData, &back, whole), kOk);
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.platformSign, kPlatformSignWin);
    EXPECT_EQ(host::BlockBytes(whole).substr(4), "TREE");
    host::FreeBlock(whole);

    // Another add-on sees none of it.
    host.AddOn(token)->localId = 5;
    // The token is unchanged, so a new localId alone is enough to lose sight of the data.
    EXPECT_EQ(Call<GetModuleDataSizeFn>(kSlotGetModuleDataSize, &size), kErrNoModuleData);
}

// Bytes given up that do not fit in the memory the store holds are taken as they are (the add-on's handle is left
// empty, still to be killed); bytes that fit, and bytes lent, are copied, the handle left as it was. Either way the
// store holds the same bytes, and a later store replaces them.
TEST_F(DataTest, ModuleDataGivenUpIsTakenUnlessItFitsAndLentDataIsCopied) {
    const std::string small("\x01\0\0\0TREE", 8);
    const std::string large("\x01\0\0\0TREE-larger", 15);
    struct Store {
        const std::string* bytes;
        uint8_t handOver;
        bool taken;
    };
    struct Case {
        const char* what;
        std::vector<Store> stores;
    };
    const Case cases[] = {
        {"lent", {{&small, 0, false}, {&large, 0, false}, {&small, 0, false}}},
        {"given up", {{&small, 1, true}, {&large, 1, true}, {&small, 1, false}, {&large, 1, false}}},
        {"lent, then given up", {{&large, 0, false}, {&small, 1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Store& store : c.stores) {
            const std::string& bytes = *store.bytes;
            HostModuleDataInfo info{};
            info.version = 3;
            info.platformSign = uint16_t(kPlatformSignWin);
            info.handOver = store.handOver;
            HostHandle data = host::NewBlockFrom(bytes);
            // The address before the call tells the two outcomes apart: the store holds this same
            // memory if it took the bytes, and other memory if it copied them.
            const char* given = *data;
            ASSERT_EQ(Call<StoreModuleDataFn>(kSlotStoreModuleData, static_cast<const HostModuleDataInfo*>(&info), data),
                      kOk);
            const host::DataBlock& stored = host.CurrentProject().moduleData.begin()->second;
            EXPECT_EQ(stored.bytes, bytes);
            EXPECT_EQ(stored.version, 3);
            if (store.taken) {
                EXPECT_EQ(stored.bytes.data(), given);
                EXPECT_EQ(host::BlockSize(data), 0);
                // A taken handle still points to a block, only an empty one, so the FreeBlock
                // below serves both outcomes.
                ASSERT_NE(*data, nullptr);
                EXPECT_NE(*data, given);
            } else {
                EXPECT_NE(stored.bytes.data(), given);
                EXPECT_EQ(host::BlockBytes(data), bytes);
            }
            host::FreeBlock(data);
            int32_t size = -1;
            ASSERT_EQ(Call<GetModuleDataSizeFn>(kSlotGetModuleDataSize, &size), kOk);
            EXPECT_EQ(size, int32_t(bytes.size()));
        }
        // Drops the memory held as well as the bytes. Without this, the 8 bytes that open "given
        // up" would fit in the room left by the 15 lent before, and would be copied instead of
        // taken.
        host.CurrentProject().moduleData.clear();
    }
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(DataTest, ProjectAddOnData) {
    int32_t size = -1;
    EXPECT_EQ(Call<GetProjectAddOnDataFn>(kSlotGetProjectAddOnData, &size, static_cast<HostHandle>(nullptr)),
              kErrNotFound);
    HostHandle data = host::NewBlockFrom(std::string("store"));
    ASSERT_EQ(Call<SetProjectAddOnDataFn>(kSlotSetProjectAddOnData, data), kOk);
    host::FreeBlock(data);
    // A null handle asks for the size alone, here 5, which then sizes the block for the real read.
    ASSERT_EQ(Call<GetProjectAddOnDataFn>(kSlotGetProjectAddOnData, &size, static_cast<HostHandle>(nullptr)), kOk);
    EXPECT_EQ(size, 5);
    HostHandle into = host::NewBlock(size_t(size));
    ASSERT_EQ(Call<GetProjectAddOnDataFn>(kSlotGetProjectAddOnData, &size, into), kOk);
    EXPECT_EQ(host::BlockBytes(into), "store");
    host::FreeBlock(into);
}

TEST_F(DataTest, PreferencesAreCreatedWhenAskedAndPersist) {
    std::string error;
    std::filesystem::path file = *host.Files().PreferencesFile();
    ASSERT_TRUE(host.Prefs().Bind(file, error)) << error;
    int32_t value = -1;
    // The last argument says whether to create a missing value. With 0 the call succeeds and
    // replaces the -1 with 0, but no file appears.
    ASSERT_EQ(Call<GetPreferenceIntFn>(kSlotGetPreferenceInt, int32_t(1), "IFC\\IFC_2x2", "WakeUpMode", &value,
                                       int32_t(0), int32_t(0)),
              kOk);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(std::filesystem::exists(file)) << "reading without create writes nothing";
    ASSERT_EQ(Call<GetPreferenceIntFn>(kSlotGetPreferenceInt, int32_t(1), "IFC\\IFC_2x2", "WakeUpMode", &value,
                                       int32_t(0), int32_t(1)),
              kOk);
    EXPECT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(Call<SetPreferenceIntFn>(kSlotSetPreferenceInt, int32_t(1), "IFC\\IFC_2x2", "WakeUpMode", int32_t(1)), kOk);

    // A second object has nothing in memory, so the 1 it returns must have reached the file while
    // the first was still bound.
    host::Preferences again;
    ASSERT_TRUE(again.Bind(file, error)) << error;
    EXPECT_EQ(again.Get(1, "IFC\\IFC_2x2", "WakeUpMode"), 1);
}

TEST_F(DataTest, ABrokenPreferenceFileIsReportedAndNeverOverwritten) {
    std::filesystem::path file = root / "broken.json";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // Bind reads it.
    std::ofstream(file) << "{\"values\": [{\"domain\": 1}]}";
    host::Preferences prefs;
    std::string error;
    EXPECT_FALSE(prefs.Bind(file, error));
    EXPECT_NE(error.find("broken.json: values[0]"), std::string::npos) << error;
    prefs.Set(1, "k", "n", 3);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\"values\": [{\"domain\": 1}]}");
}

} // namespace
