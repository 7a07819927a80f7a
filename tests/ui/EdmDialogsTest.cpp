// The data-manager dialogs and commands: the model trees, the record's fields, the patched STEP copy, the
// model access of the file runs, and the commands against a local model server.
#include "UiFixture.h"

#include "AddOnServices.h"
#include "host/ProjectFile.h"
#include "shell/Handlers.h"
#include "shell/ShellState.h"

#include "binding/IfcFileAccess.h"
#include "edm/EdmFolders.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "ui/UiConstants.h"
#include "ui/edm/EdmCommands.h"
#include "ui/edm/EdmDialogs.h"
#include "support/IfcChecker.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// User and password go both to the server program and into the dialog, so the two sides must use
// the same constants. The password is also searched for in files and dialog text, which needs a
// wording that does not turn up there by chance.
constexpr const char* kServerUser = "modeller";
constexpr const char* kServerPassword = "server-login-secret";

// Reads in binary mode, so line ends come back as they are on disk. A file that cannot be opened
// gives an empty string.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class EdmDialogsTest : public UiTest {
protected:
    // Init comes first, then the defaults are filled in. Tests build on these defaults naming the
    // repository IfcRep1 and the model IfcModel1.
    EdmParameters DefaultRecord() {
        EdmParameters record;
        record.Init();
        EXPECT_TRUE(SetDefaultEdmParams(record));
        return record;
    }
    // A local model with one point.
    void MakeLocalModel(const EdmParameters& record) {
        EdmSession session;
        // A failed ASSERT_TRUE leaves this helper, not the test that called it.
        ASSERT_TRUE(session.OpenOrCreateDatabase(record, kEdmSchemaFileName, kIfcSchemaName, false));
        SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
        SdaiInstance p = EdmCreateInstance(point);
        SdaiAggr coordinates = EdmCreateAggr(p, EdmGetAttrDefinition(point, "Coordinates"));
        EdmAppendReal(coordinates, sdaiREAL, 1.0);
    }
};

// ---- the model trees --------------------------------------------------------------------------------------------

struct TreeCase {
    const char* name;
    std::vector<std::array<const char*, 2>> entries; // repository, model (null: none)
    std::vector<std::string> nodes;                  // texts in order, the root first
};

TEST_F(EdmDialogsTest, TheModelTreesLeaveOutTheSystemRepositories) {
    // In the second case Rep1 stands in two entries but gives one node with two children.
    // EDMvisualExpress is left out like the system repositories, and Rep2 keeps its node although
    // it has no model.
    const TreeCase cases[] = {
        {"system only", {{"SystemRepository", nullptr}, {"DictionaryRepository", "d"}}, {"db"}},
        {"models", {{"SystemRepository", nullptr}, {"Rep1", "M1"}, {"Rep1", "M2"}, {"EDMvisualExpress", "x"}, {"Rep2", nullptr}},
         {"db", "Rep1", "M1", "M2", "Rep2"}},
    };
    for (const TreeCase& c : cases) {
        // The one extra entry has no repository and marks the end of the list for the code that
        // walks it.
        ui::ModelList list(new EdmModelEntry[c.entries.size() + 1]);
        for (size_t i = 0; i < c.entries.size(); ++i) {
            list.get()[i].repository = c.entries[i][0];
            if (c.entries[i][1])
                list.get()[i].model = c.entries[i][1];
        }
        // Filling the tree writes into values what a node stands for, and the double-click reads
        // it back to find repository and model. The vector therefore lives in the handler, across
        // the events.
        struct Capture : ui::DialogHandler {
            const EdmModelEntry* entries;
            std::vector<int32_t> values;
            std::string repository, model;
            int32_t HandleEvent(ui::DialogRef d, int32_t event, int32_t item) override {
                if (event == ui::kEventOpen)
                    ui::FillModelTree(d, 4, "db", entries, values);
                if (event == ui::kEventDoubleClick && item == 4)
                    ui::ModelOfTreeNode(d, 4, entries, values, repository, model);
                return 0;
            }
        } capture;
        capture.entries = list.get();
        // Entry 3 exists in the larger tree alone: 1 is db, 2 is Rep1, 3 is M1. The cancel after
        // the double-click closes the dialog.
        if (c.nodes.size() > 2)
            Script(ui::kSelectionDialog, {Double(4, 3), {host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
        ui::RunModalDialog(ui::kSelectionDialog, capture);
        const host::Dialog& d = *kit().LastDialog();
        std::vector<std::string> nodes;
        for (int32_t i = 1; i <= d.EntryCount(4); ++i)
            nodes.push_back(d.Entry(4, i));
        EXPECT_EQ(nodes, c.nodes) << c.name;
        if (c.nodes.size() > 2) {
            EXPECT_EQ(capture.repository, "Rep1");
            EXPECT_EQ(capture.model, "M1");
            // M1 is entry 3 and hangs below Rep1, which is entry 2.
            EXPECT_EQ(d.TreeParent(4, 3), 2);
        }
    }
}

TEST_F(EdmDialogsTest, TheDatabaseDialogShowsTheDatabaseAndTakesOnlyWhatFits) {
    EdmParameters record = DefaultRecord();
    MakeLocalModel(record);
    std::string oldFolder = record.databaseFolder;
    // In order: pick the model in the tree, type a location that is too long, tick the box for
    // keeping numbers, accept.
    Script(ui::kDatabaseDialog, {Double(15, 3), Text(4, std::string(512, 'a')), Click(16), Click(1)});
    // Set after the model was made with the default names. The expected IfcRep1 and IfcModel1 can
    // then come from the double-clicked tree node alone.
    std::strcpy(record.repositoryName, "Other");
    std::strcpy(record.modelName, "Other");
    EXPECT_TRUE(ui::RunEdmDialog(record, "Export to Local EDM database", true));
    const host::Dialog& d = *kit().LastDialog();
    EXPECT_EQ(d.Title(), "Export to Local EDM database");
    ASSERT_GE(d.EntryCount(15), 3);
    EXPECT_EQ(d.Entry(15, 1), record.databaseName);
    EXPECT_STREQ(record.repositoryName, "IfcRep1");
    EXPECT_STREQ(record.modelName, "IfcModel1");
    // The record keeps its former folder instead of a cut one.
    EXPECT_EQ(std::string(record.databaseFolder), oldFolder);  // 512 characters do not fit
    EXPECT_EQ(record.keepInstanceNumbers, 1);
    // The password never shows in the dialog's printed text.
    EXPECT_EQ(d.Describe().find(record.databasePassword), std::string::npos);
}

// "Browse" opens the folder chooser on the location typed so far and puts the chosen folder into the field; a
// cancelled chooser leaves the field as typed.
TEST_F(EdmDialogsTest, BrowsePutsTheChosenFolderIntoTheLocation) {
    const std::string typed = (root / "typed").string(), chosen = (root / "chosen").string();
    struct Case {
        std::optional<std::string> answer;
        std::string expected;
    };
    for (const Case& c : {Case{chosen, chosen}, Case{std::nullopt, typed}}) {
        SCOPED_TRACE(c.expected);
        EdmParameters record = DefaultRecord();
        // The folder answer must be waiting before the dialog runs, since the click on item 13
        // opens the chooser in the middle of it.
        interaction().ScriptFolderAnswer(c.answer);
        Script(ui::kDatabaseDialog, {Text(4, typed), Click(13), Click(1)});
        EXPECT_TRUE(ui::RunEdmDialog(record, "t", false));
        EXPECT_EQ(std::string(record.databaseFolder), c.expected);
        std::vector<host::InteractionEvent> folders = interaction().EventsOf("folder");
        ASSERT_FALSE(folders.empty());
        // The events of the first pass are still recorded in the second, so the last one is the
        // one to look at.
        EXPECT_EQ(folders.back().text.rfind("Select Express Data Manager database path: ", 0), 0u)
            << folders.back().text;
    }
}

TEST_F(EdmDialogsTest, TheKeepNumberBoxShowsOnlyWhenAsked) {
    EdmParameters record = DefaultRecord();
    ui::RunEdmDialog(record, "t", false);
    // The item is part of the dialog in both cases; the false passed to the run hides it.
    EXPECT_FALSE(kit().LastDialog()->Item(16).visible);
}

// Each text item of the server dialog goes where its label says: a user fills it by the labels, and the
// record's connection texts are those the data manager's server context reads (host at position 6, port at
// 10, user at 1, group at 2).
TEST_F(EdmDialogsTest, TheServerDialogsFieldsDoWhatTheirLabelsSay) {
    EdmParameters record = DefaultRecord();
    // Small letters on purpose: the dialog has to find entry 2 of its list for them, and the
    // record comes back with TCP.
    std::strcpy(record.communicationType, "tcp");
    // A first run shows the labels; the item after a label is the one it names.
    Script(ui::kServerDialog, {Click(2)});
    // Item 2 cancels, so this run returns false. It serves to read the labels.
    EXPECT_FALSE(ui::RunEdmServerDialog(record, "Copy"));
    std::map<std::string, int32_t> itemOf;
    const host::Dialog& labels = *kit().LastDialog();
    // The last item cannot name a successor, so the loop stops one before the end. A label at
    // position i stands for the field at i + 1.
    for (int32_t i = 1; i < labels.ItemCount(); ++i)
        itemOf[labels.Item(i).text] = i + 1;

    struct Case {
        const char* label;
        const char* text;
        // Points into the record itself, so after the dialog the same pointer shows what was
        // written there.
        char* field;
    };
    const Case cases[] = {
        {"Server host:", "127.0.0.1", record.serverField6},
        {"Server port:", "4711", record.serverField10},
        {"Server user:", kServerUser, record.serverField1},
        {"Server group:", "builders", record.serverField2},
        {"Server password:", kServerPassword, record.serverPassword},
        {"Server repository:", "Projects", record.serverRepositoryName},
        {"Server model:", "House", record.serverModelName},
        {"Local repository:", "IfcRep1", record.repositoryName},
        {"Local model:", "Copied", record.modelName},
    };
    std::vector<host::DialogAction> actions;
    for (const Case& c : cases) {
        // Checked first, because reading a missing label from the map would add it with item 0 and
        // send the text to the wrong place.
        ASSERT_TRUE(itemOf.count(c.label)) << c.label;
        actions.push_back(Text(itemOf[c.label], c.text));
    }
    // The accept goes last; actions behind it would come too late for this dialog.
    actions.push_back(Click(1));
    Script(ui::kServerDialog, actions);
    EXPECT_TRUE(ui::RunEdmServerDialog(record, "Copy"));
    const host::Dialog& d = *kit().LastDialog();
    EXPECT_EQ(d.Selected(8), 2);
    EXPECT_STREQ(record.communicationType, "TCP");
    for (const Case& c : cases)
        EXPECT_STREQ(c.field, c.text) << c.label;
    EXPECT_EQ(d.Describe().find(kServerPassword), std::string::npos);
    // Without a server the server tree holds its root only.
    EXPECT_EQ(d.EntryCount(35), 1);
    EXPECT_EQ(d.Entry(35, 1), "EDM Server");
}

// ---- the patched STEP copy -----------------------------------------------------------------------------------------

struct PatchCase {
    const char* name;
    std::string content;
    // When false, the function hands back the path of the source and makes no copy.
    bool patched;
};

TEST_F(EdmDialogsTest, AnOlderSchemaNameIsReadFromAPatchedCopy) {
    // The header stops before the schema line, so that the cases can put in their own.
    std::string header = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition'),'2;1');\n"
                         "FILE_NAME('a.ifc','2024-01-01T00:00:00',('x'),('y'),'p','s','');\n";
    std::string body = "ENDSEC;\nDATA;\n#1=IFCCARTESIANPOINT((0.,0.,0.));\nENDSEC;\nEND-ISO-10303-21;\n";
    // Holds the final name inside the description. A search through the whole header would take
    // the file for one that needs no patch; the schema line has to decide.
    const std::string mentioning = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('exported as IFC2X2_FINAL'),'2;1');\n"
                                   "FILE_NAME('a.ifc','2024-01-01T00:00:00',('x'),('y'),'p','s','');\n";
    // The first case writes the keyword in small letters, the third the schema name, so neither
    // may depend on letter case. The 2000 spaces push the schema line far behind the start of the
    // file. The bare line of 24 characters is left unpatched although it names the older schema.
    const PatchCase cases[] = {
        {"older name", header + "file_schema(('IFC2X2'));\n" + body, true},
        {"final name", header + "FILE_SCHEMA(('IFC2X2_FINAL'));\n" + body, false},
        {"final name in small letters", header + "FILE_SCHEMA(('ifc2x2_final'));\n" + body, false},
        {"older name, the final one in the description", mentioning + "FILE_SCHEMA(('IFC2X2'));\n" + body, true},
        {"another schema", header + "FILE_SCHEMA(('IFC4'));\n" + body, false},
        {"behind a long header", header + std::string(2000, ' ') + "FILE_SCHEMA(('IFC2X2'));\n" + body, true},
        {"short", "FILE_SCHEMA(('IFC2X2'));", false},
    };
    for (const PatchCase& c : cases) {
        fs::path source = root / "source.ifc";
        { std::ofstream(source, std::ios::binary) << c.content; }
        std::string read = PatchFileSchema(source.string().c_str());
        if (!c.patched) {
            EXPECT_EQ(read, source.string()) << c.name;
            continue;
        }
        // The rest of the name is left open: the checks ask for the known stem at the front and
        // the known extension at the end.
        const std::string name = fs::path(read).filename().string();
        EXPECT_EQ(name.rfind(kPatchedStepFileStem, 0), 0u) << c.name << ": " << name;
        // The length is compared before the subtraction, which is unsigned and would wrap round
        // for a name shorter than the extension.
        EXPECT_TRUE(name.size() > std::strlen(kPatchedStepFileExtension) &&
                    name.compare(name.size() - std::strlen(kPatchedStepFileExtension), std::string::npos,
                                 kPatchedStepFileExtension) == 0)
            << c.name << ": " << name;
        std::string copy = Bytes(read);
        std::string expected = c.content;
        // The quotes belong to the search text. They make it 8 characters long and keep it from
        // matching the final name in the description, so the replacement hits the schema line.
        expected.replace(expected.find("'IFC2X2'"), 8, "'IFC2X2_FINAL'");
        EXPECT_EQ(copy, expected) << c.name;
        // The copy is removed because its path differs from the source. With the same path twice,
        // as below, there was no copy and the file must stay.
        RemovePatchedCopy(source.string().c_str(), read);
        EXPECT_FALSE(fs::exists(read)) << c.name;
        RemovePatchedCopy(source.string().c_str(), source.string());
        EXPECT_TRUE(fs::exists(source)) << c.name << ": the source itself is never removed";
    }
    // A source that cannot be read gives an empty path, which a caller can tell from the unchanged
    // path of a file that needs no patch.
    EXPECT_EQ(PatchFileSchema((root / "nowhere.ifc").string().c_str()), "");
}

TEST_F(EdmDialogsTest, ALongFileIsCopiedWholeBehindThePatchedHeader) {
    std::string content = "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC2X2'));\nENDSEC;\nDATA;\n";
    // The 500 points add 18784 characters, so the copy has to go on well beyond the header that is
    // searched and patched.
    for (int i = 1; i <= 500; ++i)
        content += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((" + std::to_string(i) + ".,0.,0.));\n";
    content += "ENDSEC;\nEND-ISO-10303-21;\n";
    fs::path source = root / "long.ifc";
    { std::ofstream(source, std::ios::binary) << content; }
    const std::string read = PatchFileSchema(source.string().c_str());
    std::string copy = Bytes(read);
    RemovePatchedCopy(source.string().c_str(), read);
    // The new name is 6 characters longer than the old one, 14 against 8 with the quotes.
    // Everything behind it moves back by that much and must still arrive complete.
    content.replace(content.find("'IFC2X2'"), 8, "'IFC2X2_FINAL'");
    EXPECT_EQ(copy.size(), content.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both long texts; the sizes
    // above give the first hint.
    EXPECT_TRUE(copy == content);
}

// ---- the model access of the file runs --------------------------------------------------------------------------

TEST_F(EdmDialogsTest, AFileHandleMustBeEmptyAndAnEmptiedRecordFileLeavesTheModelOpen) {
    std::unique_ptr<IfcFile> file = std::make_unique<IfcFile>();
    // The plain pointer shows afterwards that the refused call left the same object in the handle,
    // neither replaced nor released.
    IfcFile* held = file.get();
    EXPECT_FALSE(ReadStepFileToModel(file, "/nowhere.ifc", false, false));
    EXPECT_EQ(file.get(), held);

    std::unique_ptr<IfcFile> written;
    ASSERT_TRUE(CreateStepWriteModel(written, false));
    // With the record file emptied, finishing has no parameters to work with and fails. The handle
    // still owns its open model then, so the caller has to close it.
    ASSERT_TRUE(ui::ClearEdmParamsFile());
    EXPECT_FALSE(FinishWithParams(written, (root / "out.ifc").string().c_str(), nullptr, nullptr));
    EXPECT_NE(written, nullptr);
    EXPECT_TRUE(CloseAndDelete(written));
    // The first close emptied the handle, and an empty handle answers false.
    EXPECT_FALSE(CloseAndDelete(written));
}

// A database the record cannot open (its password is not the database's) is reported in an alert that carries
// the data manager's code and text behind one error prefix.
TEST_F(EdmDialogsTest, ADatabaseThatDoesNotOpenIsReportedBehindTheErrorPrefixOnce) {
    // The database is made with the default password first. The record that is changed afterwards
    // no longer matches it.
    MakeLocalModel(DefaultRecord());
    EdmParameters record = DefaultRecord();
    std::snprintf(record.databasePassword, sizeof record.databasePassword, "%s", "not-the-password");
    // The call under test takes no record, so the wrong password has to reach it through the saved
    // one.
    ASSERT_TRUE(WriteEdmParams(record));
    const size_t before = interaction().EventsOf("alert").size();
    std::unique_ptr<IfcFile> written;
    EXPECT_FALSE(CreateStepWriteModel(written, false));
    EXPECT_EQ(written, nullptr);
    const std::vector<host::InteractionEvent> alerts = interaction().EventsOf("alert");
    ASSERT_EQ(alerts.size(), before + 1);
    const std::string& text = alerts.back().text;
    EXPECT_EQ(text.rfind("Error:   EDM Error - code:", 0), 0u) << text;
    // The search starts at position 1 to step over the prefix at the front; a second hit would
    // mean that two layers had each added their own.
    EXPECT_EQ(text.find("Error:", 1), std::string::npos) << text;
}

TEST_F(EdmDialogsTest, AStepFileIsReadIntoAnOpenModelAndItsHeaderReported) {
    fs::path source = root / "point.ifc";
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before it is read.
        std::ofstream(source, std::ios::binary)
            << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition'),'2;1');\n"
               "FILE_NAME('point.ifc','2024-01-01T00:00:00',('Author'),('Office'),'p','s','');\n"
               "FILE_SCHEMA(('IFC2X2'));\nENDSEC;\nDATA;\n#1=IFCCARTESIANPOINT((1.,2.,3.));\nENDSEC;\nEND-ISO-10303-21;\n";
    }
    std::unique_ptr<IfcFile> file;
    ASSERT_TRUE(ReadStepFileToModel(file, source.string().c_str(), false, false));
    ASSERT_NE(file, nullptr);
    // The file holds one point, so the extent of the open model must count exactly one.
    EXPECT_EQ(EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition("IFCCARTESIANPOINT"))), 1);
    EXPECT_TRUE(CloseAndDelete(file));
    gMessageLog.EndLine();
    std::string report = host().ReportText();
    EXPECT_NE(report.find("Name:                point.ifc"), std::string::npos) << report;
    EXPECT_NE(report.find("Schema identifier:   "), std::string::npos) << report;
    // A write model goes out to a STEP file that the independent checker accepts.
    std::unique_ptr<IfcFile> written;
    ASSERT_TRUE(CreateStepWriteModel(written, false));
    SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
    SdaiInstance p = EdmCreateInstance(point);
    EdmAppendReal(EdmCreateAggr(p, EdmGetAttrDefinition(point, "Coordinates")), sdaiREAL, 4.0);
    fs::path out = root / "written.ifc";
    ASSERT_TRUE(FinishWithParams(written, out.string().c_str(), nullptr, nullptr));
    // Success takes the model out of the handle. After a failure the handle keeps it, as the test
    // with the emptied record file shows.
    EXPECT_EQ(written, nullptr);
    EXPECT_TRUE(test_support::PassesIfcChecker(out)) << Bytes(out);
}

// ---- the commands against a local model server -------------------------------------------------------------------

// The model server program on a free port of 127.0.0.1, stopped when the object goes.
class ServerProcess {
public:
    // Starts the program with its standard output on a pipe and takes the port from the first line
    // it prints. If the pipe, the start or the reading fails, the port stays 0, which the tests
    // check before they go on.
    explicit ServerProcess(const fs::path& data) {
        fs::create_directories(data);
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        // The child makes the pipe its standard output and drops its error output. The two pipe
        // descriptors can then be closed, since the duplicate at 1 stays open.
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0)
                ::dup2(null, 2);
            ::close(out[0]);
            ::close(out[1]);
            ::setenv("EDMSERVER_PASSWORD", kServerPassword, 1);
            // Port 0 leaves the choice to the program, which is why the number has to be read
            // back. The password travels in the environment and not among the arguments.
            std::vector<std::string> args = {Program().string(), "--data", data.string(), "--user", kServerUser,
                                             "--port", "0", "--timeout", "2000"};
            std::vector<char*> argv;
            // The pointers lead into the strings of args, so that vector must not change between
            // here and execv.
            for (std::string& a : args)
                argv.push_back(a.data());
            // execv needs a null pointer at the end of the list. It returns only on failure, and
            // _exit then ends the child without running the test program's own exit handlers.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its write end above. If the child dies early, read therefore
        // returns 0 and the loop stops without waiting for the deadline.
        std::string line;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits at most about 10 seconds for a full line. The line may arrive in pieces, so what
        // is read is appended until a line end turns up.
        while (std::chrono::steady_clock::now() < end && line.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            // Polling in steps of 100 ms brings the loop back to its deadline check even when
            // nothing arrives. A timeout and an interrupted call are both just tried again.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[64];
            ssize_t n = ::read(out[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            line.append(buffer, size_t(n));
        }
        ::close(out[0]);
        // atoi stops at the line end, so a printed 4711 gives 4711; an empty line gives 0.
        port_ = std::atoi(line.c_str());
    }
    ~ServerProcess() {
        // The test for a positive number matters: kill with 0 or -1 would signal a whole group of
        // processes, not one child. Waiting afterwards collects the child, so the program has
        // ended when the object is gone.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    static fs::path Program() { return fs::path(IFC2X2_BINARY_DIR) / "bin" / "edmserver"; }
    int Port() const { return port_; }

private:
    pid_t pid_ = 0;
    int port_ = 0;
};

class EdmCommandsTest : public EdmDialogsTest {
protected:
    // Fills the server dialog by item number: host, port, user and password, TCP as entry 2 of the
    // list, then the repository and model on both sides. localModel is the source when a model
    // goes up and the target when it comes down.
    std::vector<host::DialogAction> Connect(int port, const char* localModel) {
        return {Text(4, "127.0.0.1"), Text(6, std::to_string(port)), Text(10, kServerUser),
                Text(24, kServerPassword), Select(8, 2), Text(26, "Projects"), Text(28, "House"),
                Text(30, "IfcRep1"), Text(32, localModel), Click(1)};
    }
    // Turns a list into texts such as IfcRep1|Copied, with a dash where a repository has no model.
    // It stops at the first entry without a repository; a null list gives no lines.
    static std::vector<std::string> Lines(EdmModelEntry* entries) {
        std::vector<std::string> lines;
        for (EdmModelEntry* e = entries; e && EdmTextOrNull(e->repository); ++e)
            lines.push_back(std::string(EdmTextOrNull(e->repository)) + "|" +
                            (EdmTextOrNull(e->model) ? EdmTextOrNull(e->model) : "-"));
        return lines;
    }
};

TEST_F(EdmCommandsTest, ModelsGoToTheServerAndBackThroughTheMenuCommands) {
    if (!fs::exists(ServerProcess::Program()))
        GTEST_SKIP() << "the model server program is not built";
    ServerProcess server(root / "server");
    ASSERT_GT(server.Port(), 0);
    EdmParameters record = DefaultRecord();
    MakeLocalModel(record);
    // The command is called without a record, so the one it should use has to be saved first.
    ASSERT_TRUE(WriteEdmParams(record));

    Script(ui::kServerDialog, Connect(server.Port(), "IfcModel1"));
    ui::RunEdmCommand(services::EdmCommand::CopyLocalToServer);
    ASSERT_EQ(Runs(ui::kServerDialog).size(), 1u);
    EXPECT_EQ(Runs(ui::kServerDialog)[0]->Title(), "Copy from Local EDM database to Product Model Server");
    ASSERT_EQ(Runs(ui::kProgressDialog).size(), 1u);
    EXPECT_EQ(Runs(ui::kProgressDialog)[0]->Title(), "Transfer model");

    // The server dialog shows the server's model now.
    Script(ui::kServerDialog, Connect(server.Port(), "Copied"));
    ui::RunEdmCommand(services::EdmCommand::CopyServerToLocal);
    ASSERT_EQ(Runs(ui::kServerDialog).size(), 2u);
    const host::Dialog& d = *Runs(ui::kServerDialog)[1];
    std::vector<std::string> serverNodes;
    for (int32_t i = 1; i <= d.EntryCount(35); ++i)
        serverNodes.push_back(d.Entry(35, i));
    // Without a server this tree has its root alone. The two nodes below it come from the upload
    // before.
    EXPECT_EQ(serverNodes, (std::vector<std::string>{"EDM Server", "Projects", "House"}));

    EdmParameters read;
    read.Init();
    ASSERT_TRUE(ReadEdmParams(read));
    EdmModelEntry* entries = nullptr;
    EdmSession::ListLocalModels(read, &entries);
    // The texts are copied out first, because the array belongs to the caller and is deleted on
    // the next line.
    std::vector<std::string> local = Lines(entries);
    delete[] entries;
    EXPECT_NE(std::find(local.begin(), local.end(), "IfcRep1|Copied"), local.end());
    // The passwords are in the credential store, never in the record's file.
    std::string file = Bytes(EdmParamsFilePath());
    EXPECT_EQ(file.find(kServerPassword), std::string::npos);
    EXPECT_EQ(file.find(read.databasePassword), std::string::npos);
    // The file does not hold this password, yet the record read back has it, so reading must join
    // both sources again.
    EXPECT_STREQ(read.serverPassword, kServerPassword);
}

// The export to the server builds the project's model in the local database and uploads it; the import from the
// server downloads it and imports it into the open project.
TEST_F(EdmCommandsTest, AProjectGoesToTheServerAndComesBackIntoAnEmptyProject) {
    if (!fs::exists(ServerProcess::Program()))
        GTEST_SKIP() << "the model server program is not built";
    ServerProcess server(root / "server");
    ASSERT_GT(server.Port(), 0);
    InstallAddOnServices();
    // The destructor also runs when an ASSERT leaves the test early. It is declared after the
    // server and so runs before the server is stopped; inside it the viewer holder goes before the
    // services.
    struct Cleanup {
        ~Cleanup() {
            DeleteTreeViewerHolder();
            services::UninstallAll();
        }
    } cleanup;
    host::Project house;
    std::string error;
    ASSERT_TRUE(host::LoadProject(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json", house, error)) << error;
    // Counted before the project is moved into the host, after which house can no longer be relied
    // on.
    const size_t walls = house.elements[hostkit::kElemWall].size();
    ASSERT_GT(walls, 0u);
    host().SetProject(std::move(house));
    Script(ui::kServerDialog, Connect(server.Port(), "IfcModel1"));
    ui::RunEdmCommand(services::EdmCommand::ExportToServer);
    ASSERT_EQ(Runs(ui::kServerDialog).size(), 1u);
    EXPECT_EQ(Runs(ui::kServerDialog)[0]->Title(), "Export to Product Model Server");

    host::Project empty;
    // The target has one story of its own and no walls, so walls found after the import can come
    // from the server alone.
    empty.stories.push_back(host::Story{0, 1, "Story 1", 0.0, 3.0});
    empty.nextStoryId = 2;
    host().SetProject(std::move(empty));
    Script(ui::kServerDialog, Connect(server.Port(), "FromServer"));
    // Cleared after the setup, so that the log holds what the import itself asks for.
    host().requestLog.clear();
    ui::RunEdmCommand(services::EdmCommand::ImportFromServer);
    // The imported project is redrawn: the drawing, the rebuild and the redraw, in this order, once each.
    std::vector<hostkit::HostCode> redraws;
    // Other requests are passed over. The comparison below then fails on a wrong order, a missing
    // request and a repeated one alike.
    for (const host::Host::Request& r : host().requestLog)
        if (r.code == hostkit::MakeCode("EDRW") || r.code == hostkit::MakeCode("RBLD") ||
            r.code == hostkit::MakeCode("RDRW"))
            redraws.push_back(r.code);
    EXPECT_EQ(redraws, (std::vector<hostkit::HostCode>{hostkit::MakeCode("EDRW"), hostkit::MakeCode("RBLD"),
                                                       hostkit::MakeCode("RDRW")}));
    ASSERT_EQ(Runs(ui::kServerDialog).size(), 2u);
    const host::Dialog& d = *Runs(ui::kServerDialog)[1];
    std::vector<std::string> serverNodes;
    for (int32_t i = 1; i <= d.EntryCount(35); ++i)
        serverNodes.push_back(d.Entry(35, i));
    EXPECT_EQ(serverNodes, (std::vector<std::string>{"EDM Server", "Projects", "House"}));
    host::Project& imported = host().CurrentProject();
    EXPECT_EQ(imported.elements[hostkit::kElemWall].size(), walls);
    std::vector<std::string> stories;
    for (const host::Story& story : imported.stories)
        stories.push_back(story.name);
    // The empty project brought Story 1 alone, so this name must have arrived with the import.
    EXPECT_NE(std::find(stories.begin(), stories.end(), "First Floor"), stories.end());
    EXPECT_GE(host().zoomRequests, 1);
}

// A second export to the server in one session sends the project as it is then, over the model of the first
// (the user agreeing to overwrite it), and what comes back from the server is the second.
TEST_F(EdmCommandsTest, ASecondExportToTheServerInOneSessionSendsTheProjectAsItIsThen) {
    if (!fs::exists(ServerProcess::Program()))
        GTEST_SKIP() << "the model server program is not built";
    ServerProcess server(root / "server");
    ASSERT_GT(server.Port(), 0);
    InstallAddOnServices();
    struct Cleanup {
        ~Cleanup() {
            DeleteTreeViewerHolder();
            services::UninstallAll();
        }
    } cleanup;
    host::Project house;
    std::string error;
    ASSERT_TRUE(host::LoadProject(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json", house, error)) << error;
    const size_t walls = house.elements[hostkit::kElemWall].size();
    // Three rounds send walls, walls - 1 and walls - 2 walls. With more than 2 to begin with, the
    // last round still has at least one.
    ASSERT_GT(walls, 2u);
    // Each round exports the house with fewer walls: the last wall erased, then the one before.
    for (size_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Works on a copy, because the host takes the project over and the next round needs the
        // full house again.
        host::Project changed = house;
        changed.elements[hostkit::kElemWall].resize(walls - round);
        host().SetProject(std::move(changed));
        // The server names are the same in all rounds, so from the second round on the export
        // meets the model of the round before.
        Script(ui::kServerDialog, Connect(server.Port(), "IfcModel1"));
        EXPECT_EQ(ui::RunEdmCommand(services::EdmCommand::ExportToServer), services::EdmCommandResult::Done);

        host::Project empty;
        empty.stories.push_back(host::Story{0, 1, "Story 1", 0.0, 3.0});
        empty.nextStoryId = 2;
        host().SetProject(std::move(empty));
        Script(ui::kServerDialog, Connect(server.Port(), "FromServer"));
        EXPECT_EQ(ui::RunEdmCommand(services::EdmCommand::ImportFromServer), services::EdmCommandResult::Done);
        size_t imported = 0;
        // An erased element can stay in the list with its mark set, so the size of the list is not
        // enough. Had the server kept the first model, round 1 would count walls instead of walls
        // - 1.
        for (const host::Element& e : host().CurrentProject().elements[hostkit::kElemWall])
            imported += e.deleted ? 0 : 1;
        EXPECT_EQ(imported, walls - round);
    }
}

TEST_F(EdmCommandsTest, TheExportToTheLocalDatabaseHandsTheDatabaseToTheOptionsWithoutThePassword) {
    Script(ui::kDatabaseDialog, {Text(10, "ExportRep"), Click(1)});
    ui::RunEdmCommand(services::EdmCommand::ExportToLocalDatabase);
    EXPECT_EQ(kit().LastDialog()->Title(), "Export to Local EDM database");
    FreeIfcOptions();
    CXIfcOptions* options = CXIfcOptions::Get();
    ASSERT_NE(options, nullptr);
    // The options are one block of bytes, and the repository name is read as text from its fixed
    // offset.
    EXPECT_STREQ(reinterpret_cast<const char*>(options->Block() + ifcopt::kOffEdmRepository), "ExportRep");
    // Goes through the whole password field and not just its first byte, so that remains behind a
    // leading zero would be noticed too.
    for (int32_t i = 0; i < ifcopt::kPasswordSize; ++i)
        EXPECT_EQ(options->Block()[ifcopt::kOffPassword + i], 0);
}

TEST_F(EdmCommandsTest, ImportingAModelTheDatabaseDoesNotHoldIsReportedAsAFailure) {
    // The database and the repository exist, so the failure can only be about the model's name.
    MakeLocalModel(DefaultRecord());
    const size_t storiesBefore = host().CurrentProject().stories.size();
    Script(ui::kDatabaseDialog, {Text(10, "IfcRep1"), Text(12, "NoSuchModel"), Click(1)});
    EXPECT_EQ(ui::RunEdmCommand(services::EdmCommand::ImportFromLocalDatabase), services::EdmCommandResult::Failed);
    std::vector<host::InteractionEvent> alerts = interaction().EventsOf("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("NoSuchModel"), std::string::npos) << alerts[0].text;
    // A failed import must leave the project as it was: the same number of stories, no zoom and no
    // redraw.
    EXPECT_EQ(host().CurrentProject().stories.size(), storiesBefore);
    EXPECT_EQ(host().zoomRequests, 0);
    EXPECT_EQ(host().redrawRequests, 0) << "nothing was imported, nothing is redrawn";
}

// A model that the local database cannot open is reported behind the error prefix once, whether its repository
// or only the model is unknown.
TEST_F(EdmCommandsTest, AnUnopenedModelIsReportedBehindTheErrorPrefixOnce) {
    MakeLocalModel(DefaultRecord());
    struct Case {
        const char* repository;
        const char* model;
        const char* alert;   // how the alert starts
    };
    // The first case has a known repository with an unknown model, the second an unknown
    // repository. The wording is the same for both, with the names put in.
    const Case cases[] = {
        {"IfcRep1", "NoSuchModel",
         "Error:   The model 'NoSuchModel' of the repository 'IfcRep1' is not in the local EDM database! [Noticed]"},
        {"NoSuchRep", "IfcModel1",
         "Error:   The model 'IfcModel1' of the repository 'NoSuchRep' is not in the local EDM database! [Noticed]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repository);
        // Alerts of the first case are still recorded in the second, so the check is for one more
        // than before.
        const size_t before = interaction().EventsOf("alert").size();
        Script(ui::kDatabaseDialog, {Text(10, c.repository), Text(12, c.model), Click(1)});
        EXPECT_EQ(ui::RunEdmCommand(services::EdmCommand::ImportFromLocalDatabase), services::EdmCommandResult::Failed);
        const std::vector<host::InteractionEvent> alerts = interaction().EventsOf("alert");
        ASSERT_EQ(alerts.size(), before + 1);
        const std::string& text = alerts.back().text;
        // The expected text runs on into [Noticed], so anything added behind the exclamation mark
        // would fail here as well.
        EXPECT_EQ(text.rfind(c.alert, 0), 0u) << text;
        EXPECT_EQ(text.find("Error:", 1), std::string::npos) << text;
    }
}

// Through the menu: a model of the local database that the import cannot take (none, or no single project) is
// imported into nothing, the report says why in the words of a database model, and the menu command does not
// answer success.
TEST_F(EdmCommandsTest, AnImportFromTheLocalDatabaseThatImportsNothingDoesNotAnswerSuccess) {
    InstallAddOnServices();
    struct Cleanup {
        ~Cleanup() {
            DeleteTreeViewerHolder();
            services::UninstallAll();
        }
    } cleanup;
    struct Case {
        const char* model;
        int32_t projects;   // -1: no such model in the database
        const char* line;   // expected in the report (empty: none)
    };
    // The text for two projects stops at the opening of the number, so the number itself is not
    // compared.
    const Case cases[] = {
        {"NoProject", 0, "Error:   Project is not found in the model! Nothing was imported."},
        {"TwoProjects", 2, "Error:   More than one project found in the model! (#"},
        {"NoSuchModel", -1, ""},
    };
    const size_t storiesBefore = host().CurrentProject().stories.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // For 0 and 2 the model is created under the case's own name with that many projects; for
        // -1 nothing is made. The session lives in this block and goes out of scope before the
        // menu command opens the database itself.
        if (c.projects >= 0) {
            EdmParameters record = DefaultRecord();
            std::strcpy(record.modelName, c.model);
            EdmSession session;
            ASSERT_TRUE(session.OpenOrCreateDatabase(record, kEdmSchemaFileName, kIfcSchemaName, false));
            for (int32_t i = 0; i < c.projects; ++i)
                EdmCreateInstance(EdmGetEntityDefinition("IFCPROJECT"));
        }
        // Emptied for the new case, so that a message from the one before cannot satisfy the
        // check.
        host().ClearReport();
        Script(ui::kDatabaseDialog, {Text(10, "IfcRep1"), Text(12, c.model), Click(1)});
        // Zeroed first, so the fields not set here have a known value. The command is then chosen
        // by menu list and item index, as the host would do it.
        hostkit::HostMenuRecord menu{};
        menu.menuListId = 32501;
        menu.itemIndex = 13;
        EXPECT_EQ(MenuCommandHandler(&menu), hostkit::kErrGeneral);
        const std::string report = host().ReportText();
        EXPECT_NE(report.find(c.line), std::string::npos) << report;
        // A model of the database did not come from a file, so the wording used for file imports
        // must not appear.
        EXPECT_EQ(report.find("in the file"), std::string::npos) << report;
        EXPECT_EQ(host().CurrentProject().stories.size(), storiesBefore);
    }
}

TEST_F(EdmCommandsTest, ACancelledDialogEndsTheCommand) {
    Script(ui::kServerDialog, {{host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
    ui::RunEdmCommand(services::EdmCommand::ImportFromServer);
    EXPECT_TRUE(Runs(ui::kProgressDialog).empty());
    // Cancelling ends the command before the record is saved, so the parameter file does not come
    // into being, and no progress window was opened.
    EXPECT_FALSE(fs::exists(EdmParamsFilePath()));
}

} // namespace
