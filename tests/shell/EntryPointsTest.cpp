// The protocol frame and the entry points, driven as the host drives them.
#include "ShellSession.h"

#include "hostlayer/HostFunctions.h"
#include "hostlayer/HostLayer.h"
#include "shell/CXDataContainer.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ShellState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using namespace hostkit;

// Calls the add-on through its exported entry points: GetExportedFuncAddrs fills a record of
// addresses for checking the environment, registering, initialising and freeing. Most tests let
// ShellSession::Start run the steps up to initialisation, then read what the host recorded.
// Failures are provoked by emptying slots of the host function table or by throwing from supplied
// objects. The token, the function table and the data container are global, so their state is
// checked after failure and release as well.
extern "C" void GetExportedFuncAddrs(ExportRecord* record);

namespace {

TEST(Protocol, ExportRecordAndEntriesBeforeTheTable) {
    ExportRecord record;
    // The non-zero fill makes the reserved check below meaningful: the words can only be 0 if the
    // function wrote them.
    std::memset(&record, 0xAB, sizeof record);
    GetExportedFuncAddrs(&record);
    // Both values carry 12 and 1: the upper half of the word is 0x000C and the lower 0x0001, and
    // 12 * 1000 + 1 = 12001.
    EXPECT_EQ(record.interfaceVersion, 0x000C0001u);
    EXPECT_EQ(record.protocolValue, 12001u);
    EXPECT_NE(record.checkEnvironment, nullptr);
    EXPECT_NE(record.freeData, nullptr);
    for (uint32_t word : record.reserved)
        EXPECT_EQ(word, 0u);

    // Takes the function table away, so every entry point called below has to answer with a
    // failure value instead of calling through an empty slot.
    InstallHostFunctionTable(nullptr, 0);
    host::Host host;
    HostAddOnDescription description{};
    EXPECT_EQ(reinterpret_cast<CheckEnvironmentFn>(record.checkEnvironment)(&description), 0);
    EXPECT_EQ(reinterpret_cast<RegisterInterfaceFn>(record.registerInterface)(), kErrGeneral);
    EXPECT_EQ(reinterpret_cast<InitializeFn>(record.initialize)(7), kErrGeneral);
    EXPECT_EQ(reinterpret_cast<FreeDataFn>(record.freeData)(), kErrGeneral);
    // Initialize was handed 7 but failed, so the token must not have been kept.
    EXPECT_EQ(g_addOnToken, 0);
    EXPECT_EQ(description.name[0], 0);
}

TEST(Protocol, EmptySlotAnswersMissingService) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // Start has to come first, since it puts the table in place. Emptying one slot then shows that
    // the wrapper tests its slot before the call.
    g_hostFunctionTable.slot[kSlotRegisterMenu] = nullptr;
    EXPECT_EQ(HostRegisterMenu(32501, 32502, 5), kErrMissingService);
    EXPECT_EQ(EnvironmentRequest(0, nullptr, 0), -1);
    EXPECT_EQ(EnvironmentRequest(37, nullptr, 0), -1);
}

// One host version and the check result it should give: 2 when accepted, 0 when refused.
struct VersionCase {
    int16_t versionIndex;
    int16_t release;
    int32_t expected;
};

TEST(CheckEnvironment, AcceptsOnlyVersion12Release1) {
    // Releases 0 and 101 of version 12 pass as well as release 1, whereas release 2 is refused.
    // Versions 11 and 13 are refused even with release 1.
    const VersionCase cases[] = {{12, 1, 2}, {12, 0, 2}, {12, 101, 2}, {12, 2, 0}, {13, 1, 0}, {11, 1, 0}};
    for (const VersionCase& c : cases) {
        ShellSession s(kAppInteractive, c.versionIndex, c.release);
        // The result is not asserted because three of the six cases are meant to be refused. The
        // name and description must be filled in either way.
        s.Start();
        EXPECT_EQ(s.checkResult, c.expected) << c.versionIndex << "/" << c.release;
        EXPECT_STREQ(s.description.name, "IFC 2x2");
        EXPECT_STREQ(s.description.description, "Reads and writes Industry Foundation Classes 2x2 format files.");
        std::vector<std::string> alerts = s.Alerts();
        if (c.expected == 2) {
            EXPECT_TRUE(alerts.empty());
        } else {
            ASSERT_EQ(alerts.size(), 1u);
            // The prefix once (the alert's first text), then the message, then its one button.
            EXPECT_EQ(alerts[0], "Error:    IFC 2x2 add-on is not registered! Required Quorvane 12.0 release 1!\r\n "
                                 "[Noticed]");
            EXPECT_TRUE(s.Record().fileTypes.empty());
        }
    }
}

TEST(RegisterInterface, RegistersFileTypesMenuCommandsAndPanels) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.registerResult, kOk);
    // A reference to the host's live record, so the checks after the menu command at the end see
    // the entries it added.
    const host::AddOnRecord& r = s.Record();
    ASSERT_EQ(r.fileTypes.size(), 2u);
    EXPECT_EQ(r.fileTypes[0].extension, "ifc");
    EXPECT_EQ(r.fileTypes[0].name, "IFC_2X2");
    EXPECT_EQ(r.fileTypes[1].extension, "ifcxml");
    EXPECT_EQ(r.fileTypes[1].name, "IFCXML_2X2");
    EXPECT_EQ(r.fileTypes[1].fileTypeCode, MakeCode("TEXT"));
    EXPECT_EQ(r.fileTypes[1].creatorCode, MakeCode("YKQV"));
    EXPECT_EQ(r.fileTypes[1].icon, 32500);
    EXPECT_EQ(r.fileTypes[1].flags, 8);
    ASSERT_EQ(r.menus.size(), 1u);
    EXPECT_EQ(r.menus[0].menuListId, 32501);
    EXPECT_EQ(r.menus[0].promptListId, 32502);
    EXPECT_EQ(r.menus[0].position, 5);
    ASSERT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(r.commands[0].code, MakeCode("IFCI"));
    EXPECT_EQ(r.commands[0].version, 1);
    EXPECT_EQ(r.commands[1].code, MakeCode("IFXI"));
    EXPECT_EQ(r.commands[1].version, 2);
    // Compared position by position, so registration order matters: 311 comes before 310, and 313
    // is absent.
    const int32_t ids[] = {301, 302, 303, 304, 305, 306, 307, 308, 309, 311, 310, 312, 314};
    ASSERT_EQ(r.panels.size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(r.panels[i].panelId, ids[i]);
        EXPECT_EQ(r.panels[i].icon, 32601);
        EXPECT_EQ(r.panels[i].titleList, 151);
        EXPECT_EQ(r.panels[i].pageDialog, 32426);
    }
    // Positions, not ids: index 9 is panel 311, index 10 is panel 310 and index 12 is panel 314.
    EXPECT_EQ(r.panels[9].toolType, 6);
    EXPECT_EQ(r.panels[9].variation, MakeCode("SYST"));
    EXPECT_EQ(r.panels[12].variation, MakeCode("CRWD"));
    EXPECT_EQ(r.panels[10].toolType, 17);

    // Initialize installed every handler and the thirteen panel callbacks.
    EXPECT_EQ(s.initializeResult, kOk);
    EXPECT_NE(r.SaveHandler(1), nullptr);
    EXPECT_NE(r.SaveHandler(2), nullptr);
    EXPECT_NE(r.MenuHandler(32501), nullptr);
    EXPECT_NE(r.CommandHandler(MakeCode("IFCI"), 1), nullptr);
    EXPECT_NE(r.CommandHandler(MakeCode("IFXI"), 2), nullptr);
    EXPECT_NE(r.newElementHandler, nullptr);
    EXPECT_EQ(r.projectEventHandlers.count(1023), 1u);
    EXPECT_EQ(r.panelCallbacks.size(), 13u);
    // Asleep without "WakeUpMode": no element observers until the first menu command.
    EXPECT_TRUE(r.observers.empty());
    EXPECT_EQ(s.Menu(8), kOk);
    EXPECT_EQ(r.observers.size(), 14u);
    EXPECT_EQ(r.projectEventHandlers.count(0x142000), 1u);
}

TEST(RegisterInterface, FailedFileTypesSkipMenuAndImportCommand) {
    ShellSession s;
    // The slot is emptied before Start so that registration itself runs into it.
    s.Host().MutableFunctionTable().slot[kSlotRegisterFileType] = nullptr;
    s.Start();
    EXPECT_NE(s.registerResult, kOk);
    EXPECT_TRUE(s.Record().menus.empty());
    // The failure is reported but does not stop the later steps: IFXI and all 13 panels are still
    // registered, while the menu and IFCI are left out.
    ASSERT_EQ(s.Record().commands.size(), 1u);
    EXPECT_EQ(s.Record().commands[0].code, MakeCode("IFXI"));
    EXPECT_EQ(s.Record().panels.size(), 13u);
}

TEST(Initialize, ThreeDEngineGetsOnlyTheSaveHandlers) {
    ShellSession s(kApp3DEngine);
    ASSERT_TRUE(s.Start());
    // Registration succeeds here although it registers neither file types nor panels; the save
    // handlers come from Initialize.
    EXPECT_EQ(s.registerResult, kOk);
    const host::AddOnRecord& r = s.Record();
    EXPECT_TRUE(r.fileTypes.empty());
    EXPECT_TRUE(r.panels.empty());
    EXPECT_NE(r.SaveHandler(1), nullptr);
    EXPECT_NE(r.SaveHandler(2), nullptr);
    EXPECT_EQ(r.MenuHandler(32501), nullptr);
    EXPECT_TRUE(r.commandHandlers.empty());
    EXPECT_TRUE(r.panelCallbacks.empty());
    // The per-project reset ran: a fresh element IFC data store, no project store kept in memory.
    EXPECT_NE(GetDataContainer(), nullptr);
    EXPECT_EQ(CXIfcProjectStore::Current(), nullptr);
}

TEST(Initialize, FailedInstallationCreatesNoPanels) {
    ShellSession s;
    int made = 0;
    // Only counts the requests; the null panel it returns is never used, because no request is
    // expected.
    s.ui.makePanel = [&](int32_t) {
        ++made;
        return std::unique_ptr<ShellSettingsPanel>();
    };
    s.Host().MutableFunctionTable().slot[kSlotInstallNewElementHandler] = nullptr;
    EXPECT_FALSE(s.Start());
    EXPECT_NE(s.initializeResult, kOk);
    EXPECT_EQ(made, 0);
    // IFXI has its handler despite the failed Initialize and IFCI has none, so a failure leaves a
    // partial installation behind.
    EXPECT_EQ(s.Record().CommandHandler(MakeCode("IFCI"), 1), nullptr);
    EXPECT_NE(s.Record().CommandHandler(MakeCode("IFXI"), 2), nullptr);
}

TEST(Initialize, ExceptionAnswers9WithTheMemoryAlert) {
    ShellSession s;
    // The return type is spelled out because a body that only throws would be deduced as void.
    s.ui.makePanel = [](int32_t) -> std::unique_ptr<ShellSettingsPanel> {
        throw std::bad_alloc();
    };
    s.Start();
    // The exception must not leave the entry point: it is turned into the result 9 plus one alert.
    EXPECT_EQ(s.initializeResult, 9);
    std::vector<std::string> alerts = s.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Allocation failed, probably memory full!"), std::string::npos);
}

// Writes its calls to a log shared with the test and lets the test choose whether page creation
// succeeds. The log is held by reference and must outlive the panel.
class RecordingPanel : public ShellSettingsPanel {
public:
    explicit RecordingPanel(std::vector<std::string>& log, bool succeed) : log_(log), succeed_(succeed) {}
    bool CreatePage(const services::SettingsPageRequest&) override {
        log_.push_back("page-create");
        return succeed_;
    }
    void DestroyPage() override { log_.push_back("page-destroy"); }

private:
    std::vector<std::string>& log_;
    bool succeed_;
};

TEST(Initialize, PanelCallbacksReachTheirPanels) {
    ShellSession s;
    s.ui.makePanel = [&](int32_t id) {
        // Panel 302 alone is built to refuse its page.
        return std::unique_ptr<ShellSettingsPanel>(new RecordingPanel(s.log, id != 302));
    };
    ASSERT_TRUE(s.Start());
    const auto& callbacks = s.Record().panelCallbacks;
    ASSERT_EQ(callbacks.count(301), 1u);
    EXPECT_EQ(callbacks.at(301).create(301, 1, 2, 3), kOk);
    // A panel that refuses its page and an id without a panel both give -7003. Passing 313 through
    // the callback of 301 shows that the id argument picks the panel.
    EXPECT_EQ(callbacks.at(302).create(302, 1, 2, 3), -7003);
    EXPECT_EQ(callbacks.at(301).create(313, 1, 2, 3), -7003);
    EXPECT_EQ(callbacks.at(301).destroy(301), kOk);
    // Destroying a page for an unknown id is accepted quietly, unlike creating one.
    EXPECT_EQ(callbacks.at(301).destroy(313), kOk);
    // The two creations are 301 and 302, since 302 logs before it refuses; 313 reached no panel.
    // Only 301 logged a destroy.
    EXPECT_EQ(s.Count("page-create"), 2);
    EXPECT_EQ(s.Count("page-destroy"), 1);
    // FreeData deletes the panels.
    EXPECT_EQ(s.FreeData(), kOk);
    EXPECT_EQ(SettingsPanelObject(301), nullptr);
}

TEST(FreeData, ReleasesInOrderAndClearsTheToken) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    s.Menu(8); // notifications on, holder made
    ASSERT_NE(TreeViewerHolder(), nullptr);
    ASSERT_NE(GetDataContainer(), nullptr);
    // Drops what start-up and the menu command logged, so the comparison below covers FreeData
    // alone.
    s.log.clear();
    EXPECT_EQ(s.FreeData(), kOk);
    // Comparing whole vectors checks the order as well as the entries: file state, then side file,
    // then holder.
    const std::vector<std::string> expected = {"close-file-state", "side-file-3", "holder-deleted"};
    EXPECT_EQ(s.log, expected);
    EXPECT_EQ(CXIfcProjectStore::Current(), nullptr);
    EXPECT_EQ(GetDataContainer(), nullptr);
    EXPECT_EQ(g_addOnToken, 0);
    EXPECT_FALSE(IsExtensionInitialised());
    EXPECT_TRUE(s.Record().observers.empty());
    EXPECT_EQ(TreeViewerHolder(), nullptr);
}

TEST(FreeData, FailureStillClearsTheToken) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // Makes a release step throw midway. FreeData has to catch it, raise one alert, return
    // kErrException and still set the token to 0.
    s.sideFile.throwOnDelete = true;
    EXPECT_EQ(s.FreeData(), kErrException);
    EXPECT_EQ(g_addOnToken, 0);
    std::vector<std::string> alerts = s.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Could not free up the allocated memory!"), std::string::npos);
}

} // namespace
