// The host's side of the add-on protocol, end to end with a small test add-on and with the real add-on.
#include "HostFixture.h"

#include "host/Protocol.h"
#include "hostkit/Elements.h"

#include <cstring>
#include <fstream>
#include <sstream>

using namespace hostkit;
using host::AddOnSession;

namespace {

// Takes a session through an add-on's life (load, registration, handler calls, unload) and checks
// it from two sides: the code each call returns, and the lines the add-on leaves in the host's
// report. A call for which no handler is installed answers kErrMissingService, so that code means
// nobody was reached, while kErrGeneral comes from a handler that ran. Tests build their own
// AddOnSession on the fixture's host and must load it before firing anything.
class ProtocolTest : public HostTest {};

// Returns the whole file, line ends included. A file that cannot be opened gives an empty string,
// so a save that wrote nothing shows up as a text mismatch.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ProtocolTest, LoadsTheAddOnAndRecordsEveryRegistrationAndHandler) {
    AddOnSession session(host);
    std::string error;
    ASSERT_TRUE(session.Load(TEST_ADDON_PATH, error)) << error;
    EXPECT_EQ(session.CurrentStage(), AddOnSession::Stage::Running);
    EXPECT_EQ(session.checkEnvironmentResult, 2);
    const host::AddOnRecord* r = session.Record();
    // Fatal check, since the lines below dereference the record; the size checks before an index
    // are fatal for the same reason.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "Test Add-On");
    EXPECT_EQ(r->developerId, 7);
    EXPECT_EQ(r->localId, 99);
    ASSERT_EQ(r->fileTypes.size(), 2u);
    EXPECT_EQ(r->fileTypes[1].extension, "ifcxml");
    // The index is not the position in the vector: position 1 holds "ifcxml", yet the type found
    // for "IFC" has index 1.
    EXPECT_EQ(r->FileTypeByExtension("IFC")->index, 1);
    ASSERT_EQ(r->menus.size(), 1u);
    EXPECT_EQ(r->menus[0].promptListId, 32502);
    ASSERT_EQ(r->commands.size(), 1u);
    EXPECT_EQ(host::CodeText(r->commands[0].code), "IFCI");
    ASSERT_EQ(r->panels.size(), 1u);
    EXPECT_EQ(r->saveHandlers.size(), 2u);
    EXPECT_NE(r->MenuHandler(32501), nullptr);
    // Code and number together pick the handler; the next test asks for the same code with 2 and
    // finds none.
    EXPECT_NE(r->CommandHandler(MakeCode("IFCI"), 1), nullptr);
    EXPECT_EQ(r->observers.size(), 1u);
    EXPECT_EQ(r->projectEventHandlers.count(1023), 1u);
}

TEST_F(ProtocolTest, FiresEveryKindOfInstalledHandler) {
    AddOnSession session(host);
    std::string error;
    ASSERT_TRUE(session.Load(TEST_ADDON_PATH, error)) << error;

    std::filesystem::path out = root / "out.ifc";
    // Must run before the open command below, which adds a wall: the saved text is expected to say
    // "walls 0".
    EXPECT_EQ(session.Save(1, kViewFloorPlan, out.string()), kOk);
    EXPECT_EQ(ReadText(out), "type 1 view 4 walls 0\n");
    EXPECT_EQ(session.Save(3, kViewFloorPlan, out.string()), kErrMissingService);

    EXPECT_EQ(session.OpenFileCommand(MakeCode("IFCI"), 1, 1, (root / "in.ifc").string()), kOk);
    EXPECT_EQ(project().ElementCount(kElemWall), 1);
    // The handle points to the block's pointer, hence the *params. The block holds just the two
    // bytes of kind, and the test frees it itself after the call.
    HostHandle params = host::NewBlock(2);
    int16_t kind = 2;
    std::memcpy(*params, &kind, 2);
    // The error is the handler's own answer to kind 2, and the last argument appears in the report
    // as "silent".
    EXPECT_EQ(session.Command(MakeCode("IFCI"), 1, nullptr, params, true), kErrGeneral);
    host::FreeBlock(params);
    EXPECT_EQ(session.Command(MakeCode("IFCI"), 2, nullptr, nullptr, false), kErrMissingService);

    EXPECT_EQ(session.Menu(32501, 3), kOk);
    EXPECT_EQ(session.Menu(32999, 1), kErrMissingService);
    EXPECT_EQ(session.Notify(kNoteCreated, kElemWall, 0, HostGuid{}), kOk);
    EXPECT_EQ(session.Notify(kNoteModified, kElemSlab, 0, HostGuid{}), kErrMissingService);
    EXPECT_EQ(session.ProjectEvent(kEventOpen), kOk);
    EXPECT_EQ(session.ProjectEvent(kEventOpenShared), kErrMissingService);
    EXPECT_EQ(session.PanelCreate(301, 0, 0, 0), kOk);
    EXPECT_EQ(session.PanelDestroy(301), kOk);
    EXPECT_EQ(session.PanelCreate(313, 0, 0, 0), kErrMissingService);
    // A tool's settings dialog runs the page of the panel registered for the tool type, with the panel's page
    // procedure; a type without a panel has no dialog.
    ASSERT_TRUE(host.Dialogs().AddDescriptionText("dialog 32426 \"Page\"\nbutton \"OK\"\nbutton \"Cancel\"\n"
                                                  "check \"Flag\"\n",
                                                  error))
        << error;
    // Must be queued before the dialog runs. Items count from 1 in the order described, so the
    // clicks hit the check "Flag" (3) and then "Cancel" (2).
    host.Dialogs().Script({32426, {{host::DialogAction::Kind::Click, 3, {}, 0, 0},
                                   {host::DialogAction::Kind::Click, 2, {}, 0, 0}}});
    // The answer is the item that closed the dialog, here 2 from the second click.
    EXPECT_EQ(session.RunToolSettings(1), 2);
    EXPECT_EQ(session.RunToolSettings(9), 0);

    std::string report = host.ReportText();
    // Each entry may stand anywhere in the report, so order between entries is not checked. The
    // last entry is one string of several lines, which must follow each other exactly.
    for (const char* line : {"command kind 1\n", "command kind 2 silent\n", "menu 32501 item 3\n",
                             "observed kind 1 type 1\n", "new element type 1\n", "event 4\n", "panel 301 created\n",
                             "panel 301 destroyed\n", "page on dialog yes for type 1\npage event 1 item 0\n"
                             "page event 4 item 3\npage event 4 item 2\npage event 3 item 2\npanel 301 destroyed\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line;

    session.Unload();
    // The report is read afresh, because the copy above was taken before the unload.
    EXPECT_NE(host.ReportText().find("freed\n"), std::string::npos);
    EXPECT_EQ(session.freeDataResult, kOk);
    EXPECT_EQ(host.AddOnById(7, 99), nullptr);
}

TEST_F(ProtocolTest, AnAddOnCallsACommandOfAnotherByItsIdentity) {
    // Never called directly, but it must stay loaded: the calls below find it by developer id 7
    // and local id 99.
    AddOnSession sibling(host);
    std::string error;
    ASSERT_TRUE(sibling.Load(TEST_ADDON_PATH, error)) << error;
    HostCommandRequest request{};
    request.requestKind = 2;
    EXPECT_EQ(Call<CallAddOnCommandFn>(kSlotCallAddOnCommand, int32_t(7), int32_t(99), MakeCode("IFCI"), int32_t(1),
                                       &request, static_cast<HostHandle>(nullptr)),
              kErrGeneral);
    EXPECT_NE(host.ReportText().find("command kind 2 silent\n"), std::string::npos);
    // Local id 98 belongs to no loaded add-on; the call after it finds the add-on but no such
    // command. Both give the same code.
    EXPECT_EQ(Call<CallAddOnCommandFn>(kSlotCallAddOnCommand, int32_t(7), int32_t(98), MakeCode("IFCI"), int32_t(1),
                                       &request, static_cast<HostHandle>(nullptr)),
              kErrMissingService);
    EXPECT_EQ(Call<CallAddOnCommandFn>(kSlotCallAddOnCommand, int32_t(7), int32_t(99), MakeCode("IFXI"), int32_t(2),
                                       &request, static_cast<HostHandle>(nullptr)),
              kErrMissingService);
}

TEST_F(ProtocolTest, AnAbnormalEndUnloadsWithoutFreeData) {
    AddOnSession session(host);
    std::string error;
    ASSERT_TRUE(session.Load(TEST_ADDON_PATH, error)) << error;
    // With false the add-on is not asked to free its data, so "freed" stays out of the report.
    session.Unload(false);
    EXPECT_EQ(host.ReportText().find("freed"), std::string::npos);
    EXPECT_EQ(session.CurrentStage(), AddOnSession::Stage::NotLoaded);
}

TEST_F(ProtocolTest, OutsideTheInteractiveApplicationOnlySaveHandlersAreInstalled) {
    // Set before Load, because the kind of application decides what is installed while loading.
    project().app.kind = kApp3DEngine;
    AddOnSession session(host);
    std::string error;
    ASSERT_TRUE(session.Load(TEST_ADDON_PATH, error)) << error;
    EXPECT_TRUE(session.IsRunning());
    EXPECT_TRUE(session.Record()->fileTypes.empty());
    EXPECT_EQ(session.Record()->saveHandlers.size(), 2u);
    EXPECT_EQ(session.Menu(32501, 1), kErrMissingService);
}

TEST_F(ProtocolTest, ARefusingAddOnRegistersNothingAndIsNeverInitialised) {
    AddOnSession session(host);
    std::string error;
    // A refusal still counts as a successful Load; only the stage tells it from a running add-on.
    ASSERT_TRUE(session.Load(TEST_REFUSING_ADDON_PATH, error)) << error;
    EXPECT_EQ(session.CurrentStage(), AddOnSession::Stage::Refused);
    EXPECT_EQ(session.StageText(), "refused to load (CheckEnvironment answered 0)");
    EXPECT_TRUE(session.Record()->fileTypes.empty());
    EXPECT_EQ(session.Save(1, kViewFloorPlan, (root / "x.ifc").string()), kErrMissingService);
    session.Unload();
    EXPECT_EQ(host.ReportText().find("freed"), std::string::npos);
}

TEST_F(ProtocolTest, MissingAndBrokenLibrariesAreReportedAsSuch) {
    struct Case {
        std::string path;
        std::string expected;
    };
    std::filesystem::path junk = root / "junk.so";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // library is loaded.
    std::ofstream(junk) << "not a library";
    for (const Case& c : {Case{(root / "missing.so").string(), "add-on library not found"},
                          Case{junk.string(), "cannot load add-on library"},
                          Case{NOT_AN_ADDON_PATH, "not an add-on library"}}) {
        AddOnSession session(host);
        std::string error;
        EXPECT_FALSE(session.Load(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(session.CurrentStage(), AddOnSession::Stage::NotLoaded);
    }
}

TEST_F(ProtocolTest, TheRealAddOnComesUpThroughTheProtocol) {
    if (!std::filesystem::exists(REAL_ADDON_PATH))
        GTEST_SKIP() << "the add-on library is not built: " << REAL_ADDON_PATH;
    AddOnSession session(host);
    std::string error;
    ASSERT_TRUE(session.Load(REAL_ADDON_PATH, error)) << error;
    // Any stage past NotLoaded passes, a refusal included.
    EXPECT_NE(session.CurrentStage(), AddOnSession::Stage::NotLoaded);
    // However far it came, the host unloads it cleanly.
    session.Unload();
    // Counted while the session object still exists, so Unload itself must have released the
    // handles, not the destructor.
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

} // namespace
