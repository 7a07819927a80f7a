// The save handler, the add-on commands and the import worker.
#include "ShellSession.h"

#include "foundation/CXMessageLog.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/FileHandlers.h"
#include "hostlayer/HostLayer.h"
#include "shell/ModulData.h"
#include "shell/ShellConstants.h"
#include "shell/ShellState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

using namespace hostkit;

namespace {

constexpr HostCode kIfci = MakeCode("IFCI");
constexpr HostCode kIfxi = MakeCode("IFXI");

// The string is returned by value. A c_str() taken from it directly lasts only until the end of
// the full expression, which is enough for the calls below.
std::string PathIn(ShellSession& s, const char* name) { return (s.Root() / name).string(); }

TEST(SaveHandler, FloorPlanExportsWithPairsAndSavesTheProjectState) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    s.log.clear();
    EXPECT_EQ(s.Save(1, kViewFloorPlan, PathIn(s, "house.ifc"), "work.ifc"), kOk);
    ASSERT_EQ(s.exports_.size(), 1u);
    const ExportCall& e = s.exports_[0];
    EXPECT_STREQ(e.target.name, "house.ifc");
    EXPECT_EQ(std::string(e.target.path), PathIn(s, "house.ifc"));
    // The second file was given by name alone; its path is formed in the folder of the target.
    EXPECT_STREQ(e.second.name, "work.ifc");
    EXPECT_EQ(std::string(e.second.path), PathIn(s, "work.ifc"));
    EXPECT_FALSE(e.from3D);
    EXPECT_FALSE(e.ifcXml);
    EXPECT_FALSE(e.silent);
    const std::vector<std::string> expected = {"export", "holder-made", "holder-save", "close-file-state"};
    // Only the last four entries are compared, so what the save logs before the export is left
    // open. The order matters: the project state is saved after the export, and the file state is
    // closed last.
    std::vector<std::string> tail(s.log.end() - long(expected.size()), s.log.end());
    EXPECT_EQ(tail, expected);
    // Without project data of the add-on the store was made, and it was saved with the project.
    EXPECT_NE(CXIfcProjectStore::Current(), nullptr);
    EXPECT_TRUE(HostReadProjectAddOnData(nullptr));
    EXPECT_FALSE(gShellFlags.busy);
    // The flag makes the shell ignore the next project event; the SkipFlag tests below show what
    // ends it.
    EXPECT_TRUE(gShellFlags.skipNextProjectEvent);
    EXPECT_TRUE(gShellFlags.notificationsOn);
    EXPECT_EQ(s.Record().lastApplicationMode, 1);
}

TEST(SaveHandler, FloorPlanViewOverAnotherDatabaseIsRefused) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // The floor plan view alone is not enough: the current database must be the floor plan's too.
    // The answer is still kOk, and the refusal shows only in the alert and the missing export.
    s.Host().CurrentProject().currentDatabase = 3;
    EXPECT_EQ(s.Save(1, kViewFloorPlan, PathIn(s, "a.ifc")), kOk);
    EXPECT_TRUE(s.exports_.empty());
    std::vector<std::string> alerts = s.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Saving IFC file format is available in floor plan view only!"), std::string::npos);
}

TEST(SaveHandler, XmlFrom3DWindowSwitchesToTheFloorPlanAndBack) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    s.Host().CurrentProject().currentDatabase = kDatabase3D;
    EXPECT_EQ(s.Save(2, kView3D, PathIn(s, "a.ifcxml")), kOk);
    ASSERT_EQ(s.exports_.size(), 1u);
    EXPECT_TRUE(s.exports_[0].from3D);
    EXPECT_TRUE(s.exports_[0].ifcXml);
    // The export runs over the floor plan database, although the save began in the 3D one. The
    // earlier database has to be current again afterwards, or the user would be left in another
    // window.
    EXPECT_EQ(s.exports_[0].databaseDuringRun, kDatabaseFloorPlan);
    EXPECT_EQ(s.Host().CurrentProject().currentDatabase, kDatabase3D);
}

TEST(SaveHandler, RefusedSwitchOrOtherViewExportsNothing) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // A save from the 3D view depends on the switch to the floor plan, so a refused switch ends
    // it. View 2 ends without an export as well. Unlike the wrong database above, neither case
    // raises an alert.
    s.Host().refuseDatabaseChange = true;
    EXPECT_EQ(s.Save(1, kView3D, PathIn(s, "a.ifc")), kOk);
    EXPECT_EQ(s.Save(1, 2, PathIn(s, "a.ifc")), kOk);
    EXPECT_TRUE(s.exports_.empty());
    EXPECT_TRUE(s.Alerts().empty());
}

TEST(SaveHandler, ExceptionInTheRunIsLoggedAndAnsweredAsFailure) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // The hook is called with the name of each step before that step runs. Throwing only for
    // "export" leaves the closing steps able to finish.
    s.runs.before = [](const std::string& call) {
        if (call == "export")
            throw std::runtime_error("run failed");
    };
    s.log.clear();
    EXPECT_EQ(s.Save(1, kViewFloorPlan, PathIn(s, "a.ifc")), kErrException);
    EXPECT_NE(s.Host().ReportText().find("Error: Exception occured!"), std::string::npos);
    // The closing steps still ran.
    EXPECT_TRUE(HostReadProjectAddOnData(nullptr));
    EXPECT_TRUE(s.Logged("close-file-state"));
    EXPECT_FALSE(gShellFlags.busy);
}

TEST(SaveHandler, ExceptionOutsideTheRunResetsTheProject) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // The closing step fails once, outside the run's own guard.
    s.runs.before = [&s](const std::string& call) {
        if (call == "close") {
            s.runs.before = nullptr;
            throw std::runtime_error("close");
        }
    };
    s.log.clear();
    // The answer is the same as for a failure inside the run, but here the user also gets an
    // alert.
    EXPECT_EQ(s.Save(1, kViewFloorPlan, PathIn(s, "a.ifc")), kErrException);
    std::vector<std::string> alerts = s.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Unidentified failure!"), std::string::npos);
    // The per-project reset ran: the project store that the export made is gone.
    EXPECT_EQ(s.Count("close-file-state"), 1);
    EXPECT_EQ(CXIfcProjectStore::Current(), nullptr);
    EXPECT_FALSE(gShellFlags.busy);
}

TEST(SaveHandler, ASecondExceptionWhileRecoveringStaysInside) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // Every closing step fails, the one of the recovery too.
    s.runs.before = [](const std::string& call) {
        if (call == "close")
            throw std::runtime_error("close");
    };
    // Starts as kOk, so the check below fails if the save throws before it returns a value.
    int32_t result = kOk;
    EXPECT_NO_THROW(result = s.Save(1, kViewFloorPlan, PathIn(s, "a.ifc")));
    EXPECT_EQ(result, kErrException);
    EXPECT_FALSE(gShellFlags.busy);
    // Without this the second save would fail at its closing step too and prove nothing about the
    // shell's state.
    s.runs.before = nullptr;
    // The shell still serves the next save.
    EXPECT_EQ(s.Save(1, kViewFloorPlan, PathIn(s, "b.ifc")), kOk);
}

// A file name longer than a run takes is neither cut nor passed on: the save is refused with a report line
// that says why.
TEST(SaveHandler, PathLongerThanItsPairIsNotCut) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // With ".ifc" the name has 124 characters, over the limit of 100 that the report line gives.
    std::string longName(120, 'n');
    const std::string reason = "cannot be used: its name may have at most 100 characters";
    EXPECT_NE(s.Save(1, kViewFloorPlan, PathIn(s, (longName + ".ifc").c_str())), kOk);
    EXPECT_TRUE(s.exports_.empty());
    EXPECT_NE(s.Host().ReportText().find(reason), std::string::npos) << s.Host().ReportText();
}

TEST(Commands, RequestKindsOfBothCommands) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    HostCommandRequest request{};
    // Both commands answer kind 2 with kErrGeneral, apart from the -1 given for kinds they don't
    // serve. Kind 7 is refused only by IFXI; IFCI hands over the module data for it, as the next
    // test shows.
    request.requestKind = 2;
    EXPECT_EQ(s.Command(kIfci, 1, &request), kErrGeneral);
    EXPECT_EQ(s.Command(kIfxi, 2, &request), kErrGeneral);
    request.requestKind = 7;
    EXPECT_EQ(s.Command(kIfxi, 2, &request), -1);
    request.requestKind = 9;
    EXPECT_EQ(s.Command(kIfci, 1, &request), -1);
    // A parameter handle's first 16-bit value overrides the record's kind.
    HostHandle params = MemHandle::Allocate(2);
    int16_t kind = 2;
    std::memcpy(*params, &kind, 2);
    EXPECT_EQ(s.Command(kIfci, 1, &request, params), kErrGeneral);
    MemHandle::Kill(&params);
    // Without a record the command is an import, which has no file to read.
    EXPECT_EQ(s.Command(kIfci, 1, nullptr), -1);
    EXPECT_FALSE(s.Logged("read-step"));
}

TEST(Commands, ModulDataIsHandedOverByIfci) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    HostCommandRequest request{};
    request.requestKind = 7;
    EXPECT_EQ(s.Command(kIfci, 1, &request), -1); // no module data yet
    const char content[] = "tree";
    // The length 4 leaves out the terminator of the array, so only the four letters are stored.
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 3, content, 4), 0);
    EXPECT_EQ(s.Command(kIfci, 1, &request), kOk);
    ASSERT_NE(request.data, nullptr);
    // The project had no module data before the write, so the first block is the one just written.
    // The request must hand over all its bytes as stored, not only the content.
    host::DataBlock& block = s.Host().CurrentProject().moduleData.begin()->second;
    ASSERT_EQ(request.dataSize, int32_t(block.bytes.size()));
    EXPECT_EQ(std::memcmp(request.data, block.bytes.data(), block.bytes.size()), 0);
    // The data belongs to the caller, who has to release it with free.
    std::free(request.data);
}

TEST(Commands, FloorPlanExportOfTheCommand) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // The request only points to the location. The test owns it and must keep it until the last
    // command has run.
    HostFileLocation* location = HostNewLocation(PathIn(s, "plan.ifcxml").c_str());
    HostCommandRequest request{};
    request.requestKind = 4;
    request.fileTypeIndex = 2;
    request.location = location;
    EXPECT_EQ(s.Command(kIfxi, 2, &request, nullptr, 1), kOk);
    ASSERT_EQ(s.exports_.size(), 1u);
    EXPECT_TRUE(s.exports_[0].silent);
    EXPECT_TRUE(s.exports_[0].ifcXml);
    // An export through the command leaves the flag clear, so the next project event is handled. A
    // save through the save handler sets it.
    EXPECT_FALSE(gShellFlags.skipNextProjectEvent);
    // Over another database the command answers -1, where the save handler answers kOk with an
    // alert. The count stays at the one export made before.
    s.Host().CurrentProject().currentDatabase = 4;
    EXPECT_EQ(s.Command(kIfci, 1, &request), -1);
    EXPECT_EQ(s.exports_.size(), 1u);
    HostDisposeLocation(location);
}

// Makes the location, runs one command with it and disposes of it again, so a test needs only a
// path. The default kind 1 is the plain import; the merge test passes its own kind.
HostResult Import(ShellSession& s, HostCode code, int32_t version, const std::string& path, int16_t kind = 1) {
    HostFileLocation* location = HostNewLocation(path.c_str());
    HostCommandRequest request{};
    request.requestKind = kind;
    request.location = location;
    HostResult result = s.Command(code, version, &request);
    HostDisposeLocation(location);
    return result;
}

TEST(ImportWorker, ATooLongFileNameImportsNothing) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    s.log.clear();
    // The name has 124 characters. The test asks only for an answer other than kOk and for the
    // reason in the report, and the missing "read-step" shows that the reader was not reached.
    EXPECT_NE(Import(s, kIfci, 1, PathIn(s, (std::string(120, 'n') + ".ifc").c_str())), kOk);
    EXPECT_FALSE(s.Logged("read-step"));
    EXPECT_NE(s.Host().ReportText().find("cannot be used: its name may have at most 100 characters"),
              std::string::npos)
        << s.Host().ReportText();
}

TEST(ImportWorker, ReadsInsideTheCommandStepAndMakesTheLibraryFolder) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    s.log.clear();
    EXPECT_EQ(Import(s, kIfxi, 2, PathIn(s, "in.ifcxml")), kOk);
    EXPECT_TRUE(s.Logged("read-xml"));
    const std::vector<std::string> expected = {"holder-made", "holder-close", "read-xml", "holder-load",
                                               "close-file-state"};
    // The whole log is compared, so an extra step would fail too. The holder is closed before the
    // file is read and loaded after it, and the file state is closed last.
    EXPECT_EQ(s.log, expected);
    auto steps = s.Host().UserInteraction().EventsOf("step-open");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "Reading IFC 2x2 File");
    // One step was opened and none is left open. A step left open would take in later changes to
    // the project.
    EXPECT_EQ(s.Host().UserInteraction().OpenCommandSteps(), 0);
    // A successful read asks for one zoom; the failed read further down asks for none.
    EXPECT_EQ(s.Host().zoomRequests, 1);
    // The import creates the folder itself, and the options must then name that same folder.
    EXPECT_TRUE(std::filesystem::is_directory(s.Root() / "AddOnData" / "Halvorsten" / "DEFAULT_IFC_LIB"));
    CXString libraryPath;
    CXIfcOptions::Get()->GetLibraryPath(libraryPath);
    EXPECT_EQ(libraryPath.GetText(), (s.Root() / "AddOnData" / "Halvorsten" / "DEFAULT_IFC_LIB").string());
    EXPECT_NE(CXIfcProjectStore::Current(), nullptr);
    EXPECT_FALSE(gShellFlags.busy);
    EXPECT_TRUE(gShellFlags.notificationsOn);
}

// The host's "merge" request runs the same import, merged into the open project, in its own command step.
TEST(ImportWorker, MergeRequestMergesIntoTheOpenProject) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    s.log.clear();
    EXPECT_EQ(Import(s, kIfci, 1, PathIn(s, "in.ifc"), shell::kRequestMerge), kOk);
    // The only difference from a plain import is the "merge" entry, which has to come before the
    // file is read.
    const std::vector<std::string> expected = {"holder-made", "holder-close", "merge", "read-step", "holder-load",
                                               "close-file-state"};
    EXPECT_EQ(s.log, expected);
    EXPECT_EQ(s.Host().UserInteraction().EventsOf("step-open").size(), 1u);
    EXPECT_EQ(s.Host().UserInteraction().OpenCommandSteps(), 0);
    EXPECT_TRUE(gShellFlags.skipNextProjectEvent);
    // A failed read in a merge is answered with -1, as in a plain import. The XML reader in the
    // log shows that the failure came from the read and not from an earlier refusal.
    s.readSucceeds = false;
    EXPECT_EQ(Import(s, kIfxi, 2, PathIn(s, "in.ifcxml"), shell::kRequestMerge), -1);
    EXPECT_TRUE(s.Logged("read-xml"));
}

TEST(ImportWorker, FailedReadStillClosesTheStepAndReopensTheDialog) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    s.readSucceeds = false;
    s.Menu(2); // makes the holder exist and opens the tree dialog
    // The dialog must be open here. Otherwise the check after the import could not show that it
    // was opened again, since the import closes the holder before it reads.
    ASSERT_TRUE(s.Holder() && s.Holder()->open);
    s.Menu(8); // the user's command ends the skip of the dialog's own events
    EXPECT_EQ(Import(s, kIfci, 1, PathIn(s, "in.ifc")), -1);
    EXPECT_TRUE(s.Logged("read-step"));
    EXPECT_EQ(s.Host().UserInteraction().OpenCommandSteps(), 0);
    EXPECT_TRUE(s.Holder()->open);
    EXPECT_TRUE(gShellFlags.notificationsOn);
    EXPECT_EQ(s.Host().zoomRequests, 0);
}

TEST(ImportWorker, CancelledLibraryChoiceImportsNothing) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    // The options ask for the library folder before loading.
    ASSERT_NE(CXIfcOptions::Get(), nullptr);
    CXIfcOptions::Get()->SetByte(1992, 1);
    // An empty answer plays the user cancelling the folder dialog.
    s.Host().UserInteraction().ScriptFolderAnswer(std::nullopt);
    // Cancelling is the user's choice and not an error, so the answer is kOk. The alert tells the
    // user that nothing was loaded.
    EXPECT_EQ(Import(s, kIfci, 1, PathIn(s, "in.ifc")), kOk);
    EXPECT_FALSE(s.Logged("read-step"));
    std::vector<std::string> alerts = s.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("The IFC file is not loaded!"), std::string::npos);
    auto folders = s.Host().UserInteraction().EventsOf("folder");
    ASSERT_EQ(folders.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins and leaves the rest open.
    EXPECT_EQ(folders[0].text.rfind("Select IFC library path", 0), 0u);
}

TEST(ImportWorker, ExceptionInTheRunIsAFailure) {
    // Any exception fails the run; running out of memory says so.
    struct Case {
        bool outOfMemory;
        int32_t answer;
        const char* line;
    } cases[] = {{false, kErrException, "Error: Exception occured!"},
                 {true, kErrNoMemory, "Error: Out of memory: the run was stopped before its end."}};
    for (const Case& c : cases) {
        // A new session for each case keeps the report text and flags of the first from satisfying
        // the checks of the second.
        ShellSession s;
        ASSERT_TRUE(s.Start());
        s.runs.before = [&c](const std::string& call) {
            // Other steps pass through, so the failure falls inside the import and the closing
            // steps can still run.
            if (call != "import")
                return;
            if (c.outOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error("stopped");
        };
        EXPECT_EQ(Import(s, kIfci, 1, PathIn(s, "in.ifc")), c.answer) << c.line;
        EXPECT_NE(s.Host().ReportText().find(c.line), std::string::npos) << s.Host().ReportText();
        EXPECT_EQ(s.Host().UserInteraction().OpenCommandSteps(), 0);
        EXPECT_FALSE(gShellFlags.busy);
    }
}

TEST(SkipFlag, FirstProjectEventAfterARunIsIgnoredTheSecondHandled) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(Import(s, kIfci, 1, PathIn(s, "in.ifc")), kOk);
    // The import logs "close-file-state" itself. Without the clearing, that entry would be taken
    // for the event's.
    s.log.clear();
    // This event uses up the flag that the import set, so the next one is handled in full.
    s.Event(kEventNewProject);
    EXPECT_FALSE(s.Logged("close-file-state"));
    s.Event(kEventNewProject);
    EXPECT_TRUE(s.Logged("close-file-state"));
}

TEST(SkipFlag, CloseRightAfterASaveIsNotSkipped) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Save(1, kViewFloorPlan, PathIn(s, "a.ifc")), kOk);
    s.log.clear();
    // A close drops the project's state even while the flag is set. It also clears the flag, which
    // would otherwise swallow the first event of the next project.
    s.Event(kEventClose);
    EXPECT_TRUE(s.Logged("close-file-state"));
    EXPECT_FALSE(gShellFlags.notificationsOn);
    EXPECT_FALSE(gShellFlags.skipNextProjectEvent);
}

TEST(SkipFlag, AUserCommandAfterASaveEndsTheSkip) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Save(1, kViewFloorPlan, PathIn(s, "a.ifc")), kOk);
    // The command ends the skip. It runs before the log is cleared, so the entries checked below
    // come from the close alone.
    s.Menu(8);
    s.log.clear();
    // Closing the project after a save and a menu command still drops the project's state.
    s.Event(kEventClose);
    EXPECT_TRUE(s.Logged("close-file-state"));
    EXPECT_TRUE(s.Logged("holder-deleted"));
    EXPECT_FALSE(gShellFlags.notificationsOn);
}

// A sibling IFC add-on that hands over its module data.
std::string gSiblingBlock;
// Plays the other side of the hand-over: it serves kind 7 only and allocates the copy with malloc,
// since whoever receives it releases it with free.
HostResult SiblingCommand(HostCommandRequest* request, HostHandle, int32_t) {
    if (!request || request->requestKind != 7)
        return -1;
    request->data = std::malloc(gSiblingBlock.size());
    std::memcpy(request->data, gSiblingBlock.data(), gSiblingBlock.size());
    request->dataSize = int32_t(gSiblingBlock.size());
    return kOk;
}

// Builds a block with a count of 1 and one record: a header of four 32-bit values, then the
// content. The record's size includes its 16-byte header, so "sibling tree" with 12 characters
// gives a size of 28 and a block of 32 bytes. The key must be a literal of four letters, as its
// array type has room for just these and the terminator.
std::string OneRecordBlock(const char (&key)[5], const std::string& content) {
    std::string block(4, '\0');
    uint32_t count = 1;
    std::memcpy(block.data(), &count, 4);
    int32_t header[4] = {kPlatformSignWin, MakeCode(key), 1, int32_t(16 + content.size())};
    block.append(reinterpret_cast<const char*>(header), 16);
    block += content;
    return block;
}

TEST(SiblingImport, MissingSiblingsWarnTwiceAndPresentOneIsTakenOnYes) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    s.Menu(7);
    std::vector<std::string> alerts = s.Alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].find("Cannot import IFC 2x3 properties and hierarchy!"), std::string::npos);
    EXPECT_NE(alerts[1].find("Cannot import IFC 2x properties and hierarchy!"), std::string::npos);
    EXPECT_TRUE(s.Logged("side-file-1"));
    EXPECT_TRUE(s.Logged("holder-load"));

    hostkit::AddOnToken sibling = s.Host().AttachAddOn(win::kNoModule);
    host::AddOnRecord* r = s.Host().AddOn(sibling);
    // The sibling shares the developer id of this add-on and differs in its local id.
    r->developerId = s.Record().developerId;
    r->localId = 2203;
    r->commandHandlers[{MakeCode("IFCI"), 1}] = SiblingCommand;
    gSiblingBlock = OneRecordBlock("TREE", "sibling tree");
    // Drops the two warnings of the first run, so the count below covers only the second.
    s.Host().UserInteraction().Clear();
    s.Host().UserInteraction().ScriptAlertAnswer(1); // Yes
    s.Menu(7);
    alerts = s.Alerts();
    // The only alert now is the question about IFC 2x3; the warning about IFC 2x doesn't follow
    // once the data has been taken.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Import IFC 2x3 properties and hierarchy"), std::string::npos);
    CXStream stream;
    EXPECT_EQ(CXModulData::ReadModulData(MakeCode("TREE"), stream), 0) << s.Host().ReportText();
    // The length of "sibling tree" alone, without the record header.
    EXPECT_EQ(stream.GetDataLength(), 12);

    // A damaged block from a sibling is not kept.
    gSiblingBlock = OneRecordBlock("TREE", "x");
    uint32_t bad = 1000;
    // Offset 16 is the 4-byte count plus three header values, so this overwrites the record's
    // size. It now claims 1000 bytes where the record has 17.
    std::memcpy(gSiblingBlock.data() + 16, &bad, 4);
    s.Host().UserInteraction().ScriptAlertAnswer(1);
    s.Menu(7);
    EXPECT_NE(s.Host().ReportText().find("Error: Bad Module Data"), std::string::npos);
    // The tree taken before is still there: 12 bytes, not the single one of the damaged block. A
    // bad block must be rejected before it replaces stored data.
    EXPECT_EQ(CXModulData::ReadModulData(MakeCode("TREE"), stream), 0);
    EXPECT_EQ(stream.GetDataLength(), 12);
}

} // namespace
