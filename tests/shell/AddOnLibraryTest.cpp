// The add-on library as the host loads it: the protocol, the registrations and handlers it installs, and its
// clean and abnormal ends.
#include "host/Protocol.h"
#include "hostkit/Elements.h"
#include "win/DebugOutput.h"
#include "win/WindowMessages.h"

#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace hostkit;

// The leak checker of the sanitizer builds asks this at exit. This program unloads the add-on library, after which
// what the library's process-wide caches held is reachable from no loaded module and cannot be told from a leak;
// the in-process tests of each subsystem keep the check.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

struct AddOnLibraryTest : ::testing::Test {
    std::filesystem::path root;
    host::Host host;
    void SetUp() override {
        if (!std::filesystem::exists(REAL_ADDON_PATH))
            GTEST_SKIP() << "the add-on library is not built: " << REAL_ADDON_PATH;
        root = std::filesystem::temp_directory_path() / ("shell-addon-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        host.Files().SetRoot(root);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

TEST_F(AddOnLibraryTest, ComesUpRegistersAndReachesEveryHandler) {
    host::AddOnSession session(host);
    std::string error;
    ASSERT_TRUE(session.Load(REAL_ADDON_PATH, error)) << error;
    ASSERT_TRUE(session.IsRunning()) << session.StageText();
    EXPECT_NE(win::RegisteredWindowMessage("commdlg_FileNameOK"), 0u) << "registered when the library loaded";
    EXPECT_STREQ(session.Description().name, "IFC 2x2");
    const host::AddOnRecord& r = *session.Record();
    EXPECT_EQ(r.fileTypes.size(), 2u);
    EXPECT_EQ(r.menus.size(), 1u);
    EXPECT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(r.panels.size(), 13u);
    EXPECT_EQ(r.panelCallbacks.size(), 13u);

    // The saves reach the export run (the options dialog runs before each with its defaults): a save that answers
    // OK has written its file, one that ended early has written nothing.
    for (const auto& [view, name] : {std::pair{kViewFloorPlan, "out.ifc"}, std::pair{kView3D, "out.ifcxml"}}) {
        const HostResult saved = session.Save(view == kViewFloorPlan ? 1 : 2, view, (root / name).string());
        EXPECT_TRUE(saved == kOk || saved == kErrCancel) << name << ": " << saved;
        EXPECT_EQ(std::filesystem::exists(root / name), saved == kOk) << name;
        if (saved == kOk)
            EXPECT_TRUE(view == kViewFloorPlan ? test_support::PassesIfcChecker(root / name)
                                               : test_support::PassesIfcXmlValidator(root / name));
    }
    HostCommandRequest request{};
    request.requestKind = 2;
    EXPECT_EQ(session.Command(MakeCode("IFCI"), 1, &request, nullptr, false), kErrGeneral);
    request.requestKind = 7;
    EXPECT_EQ(session.Command(MakeCode("IFXI"), 2, &request, nullptr, false), -1);
    // Nothing reads files yet: the import answers a failed read, inside its command step.
    EXPECT_EQ(session.OpenFileCommand(MakeCode("IFCI"), 1, 1, (root / "in.ifc").string()), -1);
    EXPECT_EQ(host.UserInteraction().OpenCommandSteps(), 0);
    EXPECT_EQ(session.Menu(32501, 8), kOk);
    EXPECT_EQ(r.observers.size(), 14u);
    HostGuid guid{};
    guid.data1 = 1;
    EXPECT_EQ(session.Notify(kNoteModified, kElemWall, 0, guid), kOk);
    EXPECT_EQ(session.ProjectEvent(kEventSave), kOk);
    EXPECT_EQ(session.ProjectEvent(kEventClose), kOk);
    EXPECT_TRUE(r.observers.empty());
    EXPECT_EQ(session.PanelCreate(301, 0, 0, 0), -7003);
    EXPECT_EQ(session.PanelDestroy(301), kOk);

    win::BeginDebugCapture();
    session.Unload();
    std::string debug = win::EndDebugCapture();
    EXPECT_EQ(session.freeDataResult, kOk);
    EXPECT_EQ(debug.find("Abnormal add-on termination"), std::string::npos);
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(AddOnLibraryTest, UnloadWithoutFreeDataIsReportedOnce) {
    host::AddOnLibrary library;
    std::string error;
    ASSERT_TRUE(library.Load(REAL_ADDON_PATH, error)) << error;
    ExportRecord exports{};
    library.GetExportedFuncAddrs()(&exports);
    AddOnToken token = host.AttachAddOn(library.ResourceModule());
    host.SetActiveAddOn(token);
    ASSERT_EQ(library.SetImportedFuncAddrs()(&host.FunctionTable()), kOk);
    reinterpret_cast<InitializeFn>(exports.initialize)(token);
    win::BeginDebugCapture();
    library.Unload();
    std::string debug = win::EndDebugCapture();
    host.SetActiveAddOn(0);
    size_t at = debug.find("Abnormal add-on termination (\"");
    ASSERT_NE(at, std::string::npos) << debug;
    EXPECT_EQ(debug.find("Abnormal add-on termination", at + 1), std::string::npos);
}

} // namespace
