// Hostile and damaged host files: values that do not fit, paths that are no regular files, links planted where
// a save writes, library folders with link loops, and report text that would drive the terminal.
#include "HostFixture.h"

#include "host/Library.h"
#include "host/Preferences.h"
#include "host/ProjectFile.h"
#include "host/SafeFiles.h"
#include "hostkit/Attributes.h"
#include "win/Credentials.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class HostileFilesTest : public HostTest {
protected:
    static std::string ReadText(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WriteText(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    // A file someone else owns in spirit: a save must never write through a link to it.
    fs::path Victim() {
        fs::path victim = root / "victim.txt";
        WriteText(victim, "precious");
        return victim;
    }
};

std::string Project(const std::string& rest) {
    return R"({"format": "ifc2x2-host-project", "version": 1)" + rest + "}";
}

std::string Pens(size_t count) {
    std::string list;
    for (size_t i = 0; i < count; ++i)
        list += (i ? ",{\"name\": \"P" : "{\"name\": \"P") + std::to_string(i) + "\"}";
    return R"(, "attributes": {"pens": [)" + list + "]}";
}

TEST_F(HostileFilesTest, ValuesThatDoNotFitAreRefusedWithFilePlaceAndField) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {Project(",\n \"place\": {\"north\": 1e400}"), "p.json: line 2, column 21: field \"north\": number 1e400 is out of range"},
        {Project(",\n \"place\": {\"north\": -1e400}"), "p.json: line 2, column 21: field \"north\": number -1e400 is out of range"},
        {Project(R"(, "modStamp": 18446744073709551615)"),
         "p.json: (top): field \"modStamp\": 18446744073709551615 is out of range 0 to 9223372036854775807"},
        {Project(R"(, "elements": [{"guid": "00000001-0000-4000-8000-000000000001"}])"),
         "p.json: elements[0]: field \"type\" is missing"},
        {Project(R"(, "attributes": {"layers": [{"name": "Inner\u0000Wall"}]})"),
         "p.json: attributes.layers[0]: field \"name\": contains a NUL character"},
        {Project(R"(, "stories": [{"index": 0, "id": 32767}])"),
         "p.json: stories[0]: field \"id\": 32767 is out of range 1 to 32766"},
        {Project(Pens(32768)), "p.json: attributes: field \"pens\": more than 32767 attributes"},
        {std::string(300, '[') + std::string(300, ']'), "p.json: nested deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        host::Project p;
        p.info.name = "untouched";
        std::string error;
        EXPECT_FALSE(host::ProjectFromJsonText(c.text, "p.json", p, error));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(p.info.name, "untouched");
    }
    // The highest id that still leaves one for a new story loads, and the next id is the last one.
    host::Project p;
    std::string error;
    ASSERT_TRUE(host::ProjectFromJsonText(Project(R"(, "stories": [{"index": 0, "id": 32766}])"), "p.json", p, error))
        << error;
    EXPECT_EQ(p.nextStoryId, 32767);
    // As many attributes as 16-bit indices allow load.
    ASSERT_TRUE(host::ProjectFromJsonText(Project(Pens(32767)), "p.json", p, error)) << error;
    EXPECT_EQ(p.attributes[hostkit::kAttrPen].size(), 32767u);
}

// A name given twice in one object: the last value counts, wherever the lists and objects of the earlier one
// and of their neighbours lie.
TEST_F(HostileFilesTest, ANameGivenTwiceKeepsItsLastValue) {
    host::Project p;
    std::string error;
    ASSERT_TRUE(host::ProjectFromJsonText(
        Project(R"(, "attributes": {"pens": [{"name": "Old"}], "layers": [], "pens": [{"name": "A"}, {"name": "B"}]})"),
        "p.json", p, error))
        << error;
    const auto& pens = p.attributes[hostkit::kAttrPen];
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_STREQ(pens[0].record.name, "A");
    EXPECT_STREQ(pens[1].record.name, "B");
    EXPECT_TRUE(p.attributes[hostkit::kAttrLayer].empty());
}

TEST_F(HostileFilesTest, ALibraryPartWithANumberOutOfRangeIsRefused) {
    fs::path folder = root / "library";
    fs::create_directories(folder);
    std::string part = ReadText(fs::path(HOST_EXAMPLES_DIR) / "library" / "Door 100.libpart");
    size_t at = part.find("\"b\": 0.1");
    ASSERT_NE(at, std::string::npos);
    part.replace(at, 8, "\"b\": 1e999");
    WriteText(folder / "Door.libpart", part);
    host::LibraryStore store;
    std::string error;
    EXPECT_FALSE(store.LoadFolder(folder, error));
    EXPECT_NE(error.find("Door.libpart: line "), std::string::npos) << error;
    EXPECT_NE(error.find("field \"b\": number 1e999 is out of range"), std::string::npos) << error;
}

TEST_F(HostileFilesTest, APathThatIsNoRegularFileIsRefusedWithoutReading) {
    fs::path fifo = root / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::string expected;
    };
    for (const Case& c : {Case{fifo, ": is a pipe, not a regular file"}, Case{root, ": is a folder, not a file"},
                          Case{"/dev/zero", ": is a device, not a regular file"}}) {
        SCOPED_TRACE(c.path);
        host::Project p;
        std::string error;
        EXPECT_FALSE(host::LoadProject(c.path, p, error)); // neither waits for a writer nor reads forever
        EXPECT_EQ(error, c.path.string() + c.expected);
    }
    std::string text, error;
    EXPECT_FALSE(host::ReadRegularFile(HOST_EXAMPLES_DIR "/house.json", 100, text, error));
    EXPECT_NE(error.find("house.json: larger than 100 bytes"), std::string::npos) << error;
}

TEST_F(HostileFilesTest, SavesNeverWriteThroughALinkPlantedBesideTheTarget) {
    const std::string pid = std::to_string(::getpid());
    fs::path project = root / "p.json";
    fs::path part = root / "lib" / "Part.libpart";
    fs::path prefs = root / "preferences.json";
    fs::create_directories(part.parent_path());
    fs::path victim = Victim();
    // The names the saves once wrote through, each a link to the victim.
    for (const fs::path& planted : {fs::path(project.string() + ".tmp" + pid), fs::path(part.string() + ".tmp" + pid),
                                    fs::path(prefs.string() + ".tmp")})
        fs::create_symlink(victim, planted);

    std::string error;
    ASSERT_TRUE(host::SaveProject(project, host::Project{}, error)) << error;
    host::LibPart libPart;
    libPart.name = "Part";
    libPart.kind = 4;
    libPart.unId = "{D0000001-0000-4000-8000-000000000001}-{D0000001-0000-4000-8000-0000000000A1}";
    libPart.file = part;
    ASSERT_TRUE(host::LibraryStore().Save(libPart, error)) << error;
    host::Preferences preferences;
    ASSERT_TRUE(preferences.Bind(prefs, error)) << error;
    preferences.Set(1, "key", "name", 7);

    EXPECT_EQ(ReadText(victim), "precious");
    host::Project back;
    EXPECT_TRUE(host::LoadProject(project, back, error)) << error;
    EXPECT_NE(ReadText(part).find("\"name\": \"Part\""), std::string::npos);
    EXPECT_NE(ReadText(prefs).find("\"value\": 7"), std::string::npos);
    // A save leaves no temporary file behind.
    auto count = [](const fs::path& folder) {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    };
    EXPECT_EQ(count(root), 6); // lib, p.json, preferences.json, the victim and two planted links
    EXPECT_EQ(count(part.parent_path()), 2);
}

// A process id that no process has now: a child's that has ended.
long GonePid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

// The files killed runs left while they replaced files of a folder go at this run's first replacement there,
// whatever file each was to replace (a run killed while it saved one name leaves nothing for good when later runs
// save others); those of a live process, and names of another form, stay. A folder is read for such files once
// per run, so that saving many parts into one library folder does not read the folder once per part: one left
// after that waits for the next run.
TEST_F(HostileFilesTest, KilledRunsFilesGoAtTheFirstReplacementInTheirFolderAndTheFolderIsReadOnce) {
    const fs::path folder = root / "library";
    fs::create_directories(folder);
    const std::string gone = std::to_string(GonePid()), live = std::to_string(::getpid());
    const std::vector<std::string> leftovers = {".a.part." + gone + "-a1B2c3", ".b.part." + gone + "-x9Y8z7",
                                                ".b.part.7." + gone + "-q1W2e3", ".c.part." + gone + "-a1B2c3"};
    const std::vector<std::string> kept = {".a.part." + live + "-a1B2c3", ".a.part.a1B2c3",
                                           ".a.part." + gone + "-a1B2c", ".a.part." + gone + "-a1B2c!",
                                           "a.part." + gone + "-a1B2c3"};
    for (const std::string& name : leftovers)
        WriteText(folder / name, "left");
    for (const std::string& name : kept)
        WriteText(folder / name, "kept");
    auto names = [&] {
        std::vector<std::string> all;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            all.push_back(e.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    };
    auto expect = [&](std::vector<std::string> present) {
        std::sort(present.begin(), present.end());
        EXPECT_EQ(names(), present);
    };
    std::string error;
    ASSERT_TRUE(host::ReplaceFileContents(folder / "a.part", "a", error)) << error;
    std::vector<std::string> present = kept;
    present.push_back("a.part");
    expect(present);

    // Left after the folder was read: it stays until the next run.
    const std::string late = ".b.part." + gone + "-l4T3r5";
    WriteText(folder / late, "late");
    ASSERT_TRUE(host::ReplaceFileContents(folder / "b.part", "b", error)) << error;
    present.insert(present.end(), {late, "b.part"});
    expect(present);
    // The next run reads the folder afresh.
    EXPECT_EQ(host::RemoveLeftoverTemporaries(folder, ".b.part."), 1);
    EXPECT_FALSE(fs::exists(folder / late));
}

// A stop that comes after a temporary is made and before it is registered waits for the registration, so that
// the stop still removes it.
TEST_F(HostileFilesTest, AStopBetweenMakingATemporaryAndRegisteringItStillRemovesIt) {
    const fs::path made = root / "made-then-stopped";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        host::InstallStopCleanup();
        {
            const host::StopSignalsHeld held;
            std::ofstream(made) << "being written";
            ::raise(SIGTERM);
            host::RegisterTemporary(made);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(HostileFilesTest, SavingOntoAPathThatIsNoRegularFileIsRefused) {
    fs::path fifo = root / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path folder = root / "folder.json";
    fs::create_directories(folder);
    for (const fs::path& target : {fifo, folder}) {
        SCOPED_TRACE(target);
        std::string error;
        EXPECT_FALSE(host::SaveProject(target, host::Project{}, error));
        EXPECT_NE(error.find("not replaced"), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    // A save that fails says why.
    std::string error;
    EXPECT_FALSE(host::SaveProject(root / "missing-folder" / "p.json", host::Project{}, error));
    EXPECT_NE(error.find("p.json: cannot be written (No such file or directory)"), std::string::npos) << error;
}

TEST_F(HostileFilesTest, LibraryEntriesThatCannotBeExaminedAreSkippedWithAWarning) {
    fs::path folder = root / "library";
    fs::create_directories(folder);
    fs::copy_file(fs::path(HOST_EXAMPLES_DIR) / "library" / "Door 100.libpart", folder / "Door 100.libpart");
    fs::create_symlink("loop.libpart", folder / "loop.libpart");
    fs::create_symlink("nowhere", folder / "dangling.libpart");
    host::LibraryStore store;
    std::string error;
    ASSERT_TRUE(store.LoadFolder(folder, error)) << error;
    EXPECT_EQ(store.Count(), 1);
    ASSERT_EQ(store.warnings.size(), 2u);
    EXPECT_NE(store.warnings[0].find("dangling.libpart: skipped"), std::string::npos) << store.warnings[0];
    EXPECT_NE(store.warnings[1].find("loop.libpart: skipped"), std::string::npos) << store.warnings[1];
}

TEST_F(HostileFilesTest, TheReportWindowEndsLinesWhereAskedAndEscapesControlCharacters) {
    host.AppendReport("first ", 0, 0);
    host.AppendReport("line", 0, host::kReportFlagLineEnd);
    host.AppendReport("\x1b[2Jbell\a\ttab", 0, host::kReportFlagLineEnd);
    host.AppendReport("\x7f", 0, 0);
    host.AppendReport("own line end\r\n", 0, 0);
    host.AppendReport("lone\rreturn", 0, 0);
    host.AppendReport("\r", 0, 0);
    host.AppendReport("message's return\r", 0, host::kReportFlagLineEnd);
    EXPECT_EQ(host.ReportDisplay(0), "first line\n\\x1B[2Jbell\\x07\ttab\n\\x7Fown line end\nlone\\x0Dreturn\\x0D"
                                     "message's return\n");
    EXPECT_EQ(host.ReportDisplay(2), "\\x1B[2Jbell\\x07\ttab\n\\x7Fown line end\nlone\\x0Dreturn\\x0D"
                                     "message's return\n");
}

// A host with a root keeps the credential store there, beside its other folders, never in the real user's
// configuration folder.
TEST_F(HostileFilesTest, TheCredentialStoreFollowsTheHostRoot) {
    EXPECT_EQ(win::CredentialFolder(), root);
    ASSERT_TRUE(win::StoreCredential("key", "secret"));
    EXPECT_TRUE(fs::is_regular_file(root / "credentials"));
    EXPECT_EQ(win::LoadCredential("key"), "secret");
}

} // namespace
