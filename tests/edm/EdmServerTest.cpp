// Model listings, the server context name, and models moved to the model server and back.
#include "EdmFixture.h"

#include "edm/EdmServer.h"
#include "edm/EdmSession.h"
#include "edmkit/sdai.h"

#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kServerUser = "modeller";
constexpr const char* kServerPassword = "server-login-secret";
constexpr int kStartWaitMs = 10000;

fs::path ServerProgram() { return fs::path(IFC2X2_BINARY_DIR) / "bin" / "edmserver"; }

// The model server program on a free port of 127.0.0.1, stopped when the object goes.
class ServerProcess {
public:
    explicit ServerProcess(const fs::path& data) {
        fs::create_directories(data);
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0)
                ::dup2(null, 2);
            ::close(out[0]);
            ::close(out[1]);
            ::setenv("EDMSERVER_PASSWORD", kServerPassword, 1);
            std::vector<std::string> args = {ServerProgram().string(), "--data", data.string(), "--user",
                                             kServerUser, "--port", "0", "--timeout", "2000"};
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
        while (std::chrono::steady_clock::now() < end && line.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[64];
            ssize_t n = ::read(out[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            line.append(buffer, size_t(n));
        }
        ::close(out[0]);
        port_ = std::atoi(line.c_str());
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    int Port() const { return port_; }

private:
    pid_t pid_ = 0;
    int port_ = 0;
};

std::vector<std::string> Alerts;
void RecordAlert(const char*, const char* text, const char*) { Alerts.push_back(text); }

int Questions = 0;
bool AnswerYes(const char*) {
    ++Questions;
    return true;
}
bool AnswerNo(const char*) {
    ++Questions;
    return false;
}

class EdmServerTest : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        record_ = DefaultRecord();
        Alerts.clear();
        Questions = 0;
        RecordAlertsWith(&RecordAlert);
    }

    void StartServer() {
        if (!fs::exists(ServerProgram()))
            GTEST_SKIP() << "the model server program is not built";
        server_ = std::make_unique<ServerProcess>(root_ / "server");
        ASSERT_GT(server_->Port(), 0);
        Connect(record_, server_->Port());
    }

    // A server, the local model "IfcModel1" and the record aimed at Projects/House, every question answered yes.
    void ServeHouse() {
        StartServer();
        MakeLocalModel("IfcModel1");
        std::strcpy(record_.serverRepositoryName, "Projects");
        std::strcpy(record_.serverModelName, "House");
        AnswerQuestionsWith(&AnswerYes);
    }

    static void Connect(EdmParameters& r, int port) {
        std::strcpy(r.serverField1, kServerUser);
        std::strcpy(r.serverPassword, kServerPassword);
        std::strcpy(r.communicationType, "TCP");
        std::strcpy(r.serverField6, "127.0.0.1");
        std::snprintf(r.serverField10, sizeof(r.serverField10), "%d", port);
    }

    // A local model with one point, closed again.
    void MakeLocalModel(const char* modelName) {
        EdmParameters r = record_;
        std::strcpy(r.modelName, modelName);
        EdmSession session;
        ASSERT_TRUE(session.OpenOrCreateDatabase(r, kEdmSchemaFileName, kIfcSchemaName, false));
        SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
        SdaiInstance p = EdmCreateInstance(point);
        SdaiAggr coordinates = EdmCreateAggr(p, EdmGetAttrDefinition(point, "Coordinates"));
        EdmAppendReal(coordinates, sdaiREAL, 1.0);
        EdmAppendReal(coordinates, sdaiREAL, 2.0);
    }

    static std::vector<std::string> Lines(EdmModelEntry* entries) {
        std::vector<std::string> lines;
        for (EdmModelEntry* e = entries; e && EdmTextOrNull(e->repository); ++e)
            lines.push_back(std::string(EdmTextOrNull(e->repository)) + "|" +
                            (EdmTextOrNull(e->model) ? EdmTextOrNull(e->model) : "-") + "|" +
                            (EdmTextOrNull(e->schema) ? EdmTextOrNull(e->schema) : "-"));
        return lines;
    }

    EdmParameters record_{};
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(EdmServerTest, ContextNameHashesHostPortUserAndPassword) {
    EXPECT_EQ(EdmContextNameHash(0, "AB"), 192);
    EXPECT_EQ(EdmContextNameHash(0, "\xff\x01"), -4);
    EXPECT_EQ(EdmContextNameHash(17, nullptr), 17);

    Connect(record_, 4711);
    char name[128];
    ASSERT_TRUE(EdmSession::MakeContextName(record_, name, sizeof(name)));
    EXPECT_EQ(std::strlen(name), 14u);
    EXPECT_EQ(std::string(name, 6), "YKTest");
    for (int i = 6; i < 14; ++i)
        EXPECT_TRUE((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'F')) << name;
    EXPECT_EQ(std::string(name).find(kServerPassword), std::string::npos);

    // The same connection texts name the same context; a text outside the name does not change it, each of
    // the four inside it does.
    struct Case {
        const char* what;
        char* field;
        const char* text;
        bool sameName;
    };
    EdmParameters other = record_;
    const Case cases[] = {
        {"nothing", other.serverField2, "", true},
        {"serverField7", other.serverField7, "ignored", true},
        {"serverPassword", other.serverPassword, "another password", false},
        {"serverField10", other.serverField10, "4712", false},
        {"serverField6", other.serverField6, "127.0.0.2", false},
        {"serverField1", other.serverField1, "someone", false},
    };
    for (const Case& c : cases) {
        other = record_;
        std::strcpy(c.field, c.text);
        char otherName[128];
        ASSERT_TRUE(EdmSession::MakeContextName(other, otherName, sizeof(otherName)));
        EXPECT_EQ(std::string(otherName) == name, c.sameName) << c.what;
    }
    EXPECT_FALSE(EdmSession::MakeContextName(record_, nullptr, 0));

    // Servers of one address, user and password at a thousand ports: a thousand names, each given again to its
    // own connection texts.
    std::map<int, std::string> names;
    std::set<std::string> distinct;
    for (int port = 40000; port < 41000; ++port) {
        other = record_;
        Connect(other, port);
        char portName[128];
        ASSERT_TRUE(EdmSession::MakeContextName(other, portName, sizeof(portName)));
        names[port] = portName;
        distinct.insert(portName);
        EXPECT_EQ(std::strlen(portName), 14u);
    }
    EXPECT_EQ(distinct.size(), 1000u);
    for (int port : {40000, 40500, 40999}) {
        Connect(other, port);
        char again[128];
        ASSERT_TRUE(EdmSession::MakeContextName(other, again, sizeof(again)));
        EXPECT_EQ(again, names[port]) << port;
    }
    char small[7];
    EXPECT_TRUE(EdmSession::MakeContextName(record_, small, sizeof(small)));
    EXPECT_STREQ(small, "YKTest");
}

TEST_F(EdmServerTest, ServerQueriesQuoteTheNameAndRefuseWhatDoesNotFit) {
    EXPECT_EQ(EdmServerNameQuery("Rep1"), "NAME = 'Rep1'");
    EXPECT_EQ(EdmServerNameQuery("a' OR NAME = 'b"), "NAME = 'a'' OR NAME = ''b'");
    EXPECT_EQ(EdmServerNameQuery(std::string(600, 'x').c_str()), "");
    fs::path diagnostics = EdmServerDiagnosticsPath(kUploadDiagnosticsFile);
    EXPECT_TRUE(diagnostics.is_absolute());
    EXPECT_EQ(diagnostics.parent_path(), root_ / "data");
}

TEST_F(EdmServerTest, LocalListingNamesRepositoriesModelsAndSchemas) {
    MakeLocalModel("IfcModel1");
    {
        EdmSession session;
        ASSERT_TRUE(session.OpenModel(record_));
        SdaiRepository empty = 0;
        ASSERT_EQ(EdmCreateRepository("EmptyRep", &empty), 0);
    }
    EdmModelEntry* entries = nullptr;
    ASSERT_TRUE(EdmSession::ListLocalModels(record_, &entries));
    std::vector<std::string> lines = Lines(entries);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("IfcRep1|IfcModel1|IFC2X2_FINAL"));
    EXPECT_TRUE(has("EmptyRep|-|-"));
    delete[] entries;
    EdmModelEntry* held = new EdmModelEntry[1];
    EXPECT_FALSE(EdmSession::ListLocalModels(record_, &held)); // must hold null
    delete[] held;
    EXPECT_FALSE(EdmSession::ListLocalModels(record_, nullptr));
    EXPECT_FALSE(EdmDatabaseOpen);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(EdmServerTest, ModelGoesToTheServerAndBack) {
    ServeHouse();
    ASSERT_TRUE(EdmSession::RemoteImportModel(record_)) << TakeLog();
    EXPECT_EQ(Questions, 0); // the repository was created, nothing to overwrite
    EXPECT_TRUE(Alerts.empty());

    EdmModelEntry* entries = nullptr;
    EXPECT_FALSE(EdmSession::RemoteListModels(record_, &entries)); // the answer is not used
    EXPECT_EQ(Lines(entries), std::vector<std::string>{"Projects|House|IFC2X2_FINAL"});
    delete[] entries;

    // Download into a new local model: open and current afterwards.
    std::strcpy(record_.modelName, "Downloaded");
    EdmSession session;
    ASSERT_TRUE(session.RemoteExportModel(record_)) << TakeLog();
    EXPECT_TRUE(session.IsOpen());
    EXPECT_EQ(EdmGetCurrentModel(), session.GetModelId());
    EXPECT_EQ(EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition("IFCCARTESIANPOINT"))), 1);
    EXPECT_TRUE(session.CloseAfterRemote());
    EXPECT_EQ(Questions, 0);

    // Upload again: the server model exists; no transfers nothing and answers false.
    std::strcpy(record_.modelName, "IfcModel1");
    AnswerQuestionsWith(&AnswerNo);
    edmiSetCallLog(sdaiTRUE);
    EXPECT_FALSE(EdmSession::RemoteImportModel(record_));
    bool transferred = false;
    for (int32_t i = 0; i < edmiGetCallLogCount(); ++i)
        transferred = transferred || std::string(edmiGetCallLogEntry(i)) == "edmiRemoteImportModel";
    edmiSetCallLog(sdaiFALSE);
    EXPECT_FALSE(transferred);
    EXPECT_EQ(Questions, 1);

    // Download over an existing local model that the user keeps: untouched, false.
    std::strcpy(record_.modelName, "Downloaded");
    EXPECT_FALSE(session.RemoteExportModel(record_));
    EXPECT_EQ(Questions, 2);
    EXPECT_FALSE(session.IsOpen());
    ASSERT_TRUE(session.OpenModel(record_));
    EXPECT_EQ(EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition("IFCCARTESIANPOINT"))), 1);
    session.Close();

    // Download over an existing local model of a server model that is not there: the user said yes, but the
    // local model stays until a replacement has arrived.
    AnswerQuestionsWith(&AnswerYes);
    std::strcpy(record_.serverModelName, "NoSuchModel");
    EXPECT_FALSE(session.RemoteExportModel(record_));
    EXPECT_FALSE(session.IsOpen());
    ASSERT_TRUE(session.OpenModel(record_));
    EXPECT_EQ(EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition("IFCCARTESIANPOINT"))), 1);
    session.Close();
    // And a delivered model does replace it, leaving no scratch model behind.
    std::strcpy(record_.serverModelName, "House");
    ASSERT_TRUE(session.RemoteExportModel(record_));
    session.Close();
    EdmModelEntry* local = nullptr;
    ASSERT_TRUE(EdmSession::ListLocalModels(record_, &local));
    for (const std::string& line : Lines(local))
        EXPECT_EQ(line.find("_download"), std::string::npos) << line;
    delete[] local;
    EXPECT_EQ(TakeLog().find(kServerPassword), std::string::npos);
}

TEST_F(EdmServerTest, ListingCountsRepositoriesWithAndWithoutModels) {
    StartServer();
    AnswerQuestionsWith(&AnswerYes);
    std::strcpy(record_.serverRepositoryName, "Full");
    for (const char* model : {"M1", "M2", "M3"}) {
        MakeLocalModel(model);
        EdmParameters r = record_;
        std::strcpy(r.modelName, model);
        std::strcpy(r.serverModelName, model);
        ASSERT_TRUE(EdmSession::RemoteImportModel(r)) << TakeLog();
    }
    char name[128];
    EdmSession::MakeContextName(record_, name, sizeof(name));
    SdaiId context = 0;
    ASSERT_EQ(EdmGetServerContextId(name, &context), 0);
    ASSERT_EQ(EdmRemoteCreateRepository(context, "Empty"), 0);

    EdmModelEntry* entries = nullptr;
    EdmSession::RemoteListModels(record_, &entries);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(Lines(entries), (std::vector<std::string>{"Full|M1|IFC2X2_FINAL", "Full|M2|IFC2X2_FINAL",
                                                        "Full|M3|IFC2X2_FINAL"}));
    // Six entries in all (three models, two repositories and the end); the rest unset.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(EdmTextOrNull(entries[i].repository), nullptr);
    delete[] entries;
}

// A password corrected after a failed attempt is used: the attempt's context, defined with the mistyped
// password, is not found again for the corrected record.
TEST_F(EdmServerTest, ACorrectedServerPasswordIsUsed) {
    ServeHouse();
    // One refused login only (a listing): the server slows every further login after refused ones.
    EdmParameters mistyped = record_;
    std::strcpy(mistyped.serverPassword, "mistyped");
    EdmModelEntry* none = nullptr;
    EdmSession::RemoteListModels(mistyped, &none);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(Alerts.empty());
    TakeLog();

    ASSERT_TRUE(EdmSession::RemoteImportModel(record_)) << TakeLog();
    EdmModelEntry* entries = nullptr;
    EdmSession::RemoteListModels(record_, &entries);
    EXPECT_EQ(Lines(entries), std::vector<std::string>{"Projects|House|IFC2X2_FINAL"});
    delete[] entries;
}

// A refused login is told in words: which server refused it and what it answered, not the general text of the
// code (which speaks of a local database's password).
TEST_F(EdmServerTest, ARefusedServerLoginIsToldInPlainWords) {
    ServeHouse();
    EdmParameters mistyped = record_;
    std::strcpy(mistyped.serverPassword, "mistyped");
    EXPECT_FALSE(EdmSession::RemoteImportModel(mistyped));
    ASSERT_FALSE(Alerts.empty());
    const std::string& alert = Alerts.front();
    EXPECT_NE(alert.find("127.0.0.1:" + std::to_string(server_->Port()) + " refused the login"), std::string::npos)
        << alert;
    EXPECT_NE(alert.find("wrong user name or password"), std::string::npos) << alert;
    EXPECT_EQ(alert.find("database"), std::string::npos) << alert;
    EXPECT_EQ(alert.find(kServerPassword), std::string::npos) << alert;
    EXPECT_EQ(alert.find("mistyped"), std::string::npos) << alert;
    TakeLog();
}

// A download needs no listing or upload with the same connection texts before it in the run (the server dialog's
// listing used the texts as they were before the user changed them).
TEST_F(EdmServerTest, ADownloadReachesTheServerWithTextsNotUsedBefore) {
    ServeHouse();
    ASSERT_TRUE(EdmSession::RemoteImportModel(record_)) << TakeLog();

    EdmParameters other = record_;
    std::strcpy(other.serverField6, "localhost"); // the same server under another name
    std::strcpy(other.modelName, "Downloaded");
    EdmSession session;
    ASSERT_TRUE(session.RemoteExportModel(other)) << TakeLog();
    EXPECT_EQ(EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition("IFCCARTESIANPOINT"))), 1);
    EXPECT_TRUE(session.CloseAfterRemote());
}

// The points of the open local model.
int32_t PointCount() { return EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition("IFCCARTESIANPOINT"))); }

// Two transfers each way within one session: the second upload sends the model as it is then, kept open by the
// session that changed it, and the second download brings what the server holds then.
TEST_F(EdmServerTest, ASecondTransferInOneSessionMovesTheModelAsItIsThen) {
    ServeHouse();
    EdmSession local, download;
    for (int32_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // The local model open and changed, as an export into it leaves it: one more point each round.
        std::strcpy(record_.modelName, "IfcModel1");
        ASSERT_TRUE(local.OpenModel(record_)) << TakeLog();
        SdaiEntity point = EdmGetEntityDefinition("IFCCARTESIANPOINT");
        if (round > 1) {
            SdaiInstance p = EdmCreateInstance(point);
            SdaiAggr coordinates = EdmCreateAggr(p, EdmGetAttrDefinition(point, "Coordinates"));
            EdmAppendReal(coordinates, sdaiREAL, double(round));
            EdmAppendReal(coordinates, sdaiREAL, 0.0);
        }
        ASSERT_EQ(PointCount(), round);
        ASSERT_TRUE(EdmSession::RemoteImportModel(record_)) << TakeLog();
        // Downloaded by the same session over the same local copy each round.
        std::strcpy(record_.modelName, "Downloaded");
        ASSERT_TRUE(download.RemoteExportModel(record_)) << TakeLog();
        EXPECT_EQ(PointCount(), round);
        EXPECT_TRUE(download.CloseAfterRemote());
    }
    local.Close();
}

// A download over an existing local model arrives first under a scratch name; the scratch copy is deleted only
// after the model has arrived under its own name, so that at every step one good copy is held. Before, the
// scratch copy and the local model were both deleted before the second transfer.
TEST_F(EdmServerTest, ADownloadOverALocalModelDeletesItsScratchCopyLast) {
    ServeHouse();
    ASSERT_TRUE(EdmSession::RemoteImportModel(record_)) << TakeLog();
    EdmSession session;
    ASSERT_TRUE(session.RemoteExportModel(record_)) << TakeLog();   // over IfcModel1 itself
    session.Close();
    edmiSetCallLog(sdaiTRUE);
    ASSERT_TRUE(session.RemoteExportModel(record_)) << TakeLog();
    std::vector<std::string> steps;   // the transfers and deletions, in order
    for (int32_t i = 0; i < edmiGetCallLogCount(); ++i) {
        const std::string call = edmiGetCallLogEntry(i);
        if (call == "edmiRemoteExportModel" || call == "sdaiDeleteModel")
            steps.push_back(call);
    }
    edmiSetCallLog(sdaiFALSE);
    EXPECT_EQ(steps, (std::vector<std::string>{"edmiRemoteExportModel", "sdaiDeleteModel", "edmiRemoteExportModel",
                                               "sdaiDeleteModel"}));
    EXPECT_EQ(PointCount(), 1);
    session.Close();
    EdmModelEntry* local = nullptr;
    ASSERT_TRUE(EdmSession::ListLocalModels(record_, &local));
    for (const std::string& line : Lines(local))
        EXPECT_EQ(line.find("_download"), std::string::npos) << line;
    delete[] local;
}

TEST_F(EdmServerTest, UploadToAServerThatIsNotThereAnswersFalse) {
    MakeLocalModel("IfcModel1");
    // A port where nothing listens: a socket bound and closed again.
    Connect(record_, 1);
    std::strcpy(record_.serverRepositoryName, "Projects");
    std::strcpy(record_.serverModelName, "House");
    edmiSetServerTimeout(500);
    EXPECT_FALSE(EdmSession::RemoteImportModel(record_));
    edmiSetServerTimeout(10000);
    ASSERT_FALSE(Alerts.empty());
    EXPECT_EQ(Alerts.front().rfind("EDMI Error in fuction:EDMIRemoteListModels - ", 0), 0u) << Alerts.front();
    // The failed transfer wrote its diagnostics into the add-on data folder (and so was not alerted again).
    EXPECT_TRUE(fs::exists(root_ / "data" / kUploadDiagnosticsFile));
    EXPECT_NE(TakeLog().find(" -- EDMIRemoteImportModel"), std::string::npos);
    EXPECT_FALSE(EdmDatabaseOpen);
    EXPECT_EQ(EdmGetCurrentModel(), 0u);
}

// A listening socket of the test on 127.0.0.1 standing in for a server that is busy with others' logins: it takes
// each connection's hello and then either hangs up without an answer or answers nothing until the client gives up.
class SilentServer {
public:
    explicit SilentServer(bool hangUp) : hangUp_(hangUp) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0)
                    continue;
                char buffer[4096];
                ::recv(c, buffer, sizeof buffer, 0);
                while (!hangUp_ && !stop_) { // until the client gives up
                    pollfd q{c, POLLIN, 0};
                    if (::poll(&q, 1, 50) > 0 && ::recv(c, buffer, sizeof buffer, 0) <= 0)
                        break;
                }
                ::close(c);
            }
        });
    }
    ~SilentServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }

private:
    bool hangUp_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A repository that holds no model of the IFC schema (so the listing before an upload does not show it) is used
// as it is: the upload goes into it with no error in the report.
TEST_F(EdmServerTest, AnUploadIntoARepositoryWithoutModelsLeavesNoError) {
    ServeHouse();
    SdaiServerContext context = 0;
    const std::string port = std::to_string(server_->Port());
    ASSERT_EQ(edmiDefineServerContext("spare", kServerUser, "", kServerPassword, "TCP", "", "127.0.0.1", "", "", "",
                                      port.c_str(), "", &context),
              edmiOK);
    ASSERT_EQ(edmiRemoteCreateRepository(context, "Projects", nullptr), edmiOK);
    TakeLog();
    EXPECT_TRUE(EdmSession::RemoteImportModel(record_));
    EXPECT_TRUE(Alerts.empty());
    EXPECT_EQ(TakeLog(), "");
}

// A login the server does not answer (it hangs up, or answers only after the client's time limit) is told in
// words, in the alert and in the report: which server, that it was the login, and what happened; never as a
// malformed answer.
TEST_F(EdmServerTest, AnUnansweredLoginIsToldInPlainWords) {
    MakeLocalModel("IfcModel1");
    std::strcpy(record_.serverRepositoryName, "Projects");
    std::strcpy(record_.serverModelName, "House");
    AnswerQuestionsWith(&AnswerYes);
    struct Case {
        bool hangUp;
        const char* what; // in the alert and the report
    };
    for (const Case& c : {Case{true, "closed the connection"}, Case{false, "time limit"}}) {
        SCOPED_TRACE(c.what);
        Alerts.clear();
        TakeLog();
        SilentServer server(c.hangUp);
        Connect(record_, server.Port());
        edmiSetServerTimeout(300);
        EXPECT_FALSE(EdmSession::RemoteImportModel(record_));
        edmiSetServerTimeout(10000);
        const std::string endpoint = "127.0.0.1:" + std::to_string(server.Port());
        ASSERT_FALSE(Alerts.empty());
        for (const std::string& alert : Alerts) {
            EXPECT_NE(alert.find(endpoint + ", waiting for the login's answer"), std::string::npos) << alert;
            EXPECT_NE(alert.find(c.what), std::string::npos) << alert;
            EXPECT_EQ(alert.find("malformed"), std::string::npos) << alert;
        }
        const std::string log = TakeLog();
        EXPECT_NE(log.find(endpoint + ", waiting for the login's answer"), std::string::npos) << log;
        EXPECT_EQ(log.find("malformed"), std::string::npos) << log;
        EXPECT_EQ(log.find("did not answer in time"), std::string::npos) << log;
    }
}

} // namespace
