// The model server: contexts, login on every connection, repositories, upload, listings with queries,
// download into the local database, refused names, and clear errors for a server that is down, refuses
// or answers garbage. The real server program runs on 127.0.0.1 on a free port; fake servers are sockets
// of the test.
#include "EdmkitFixture.h"

#include "ModelStore.h"
#include "Server.h"
#include "core/ReplacingFile.h"
#include "model/Bytes.h"
#include "ServerOptions.h"
#include "edmkit/sdai_server.h"
#include "model/Database.h"
#include "model/ModelFile.h"
#include "remote/Channel.h"
#include "remote/Protocol.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace edmkit_test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "alice";
constexpr const char* kPassword = "s3cr3t-Pa55";
// How long the tests wait for the server program to start or stop.
constexpr int kStartWaitMs = 10000;

// Slack for comparing a wait measured here with the one the server made: the two clocks are read at other
// moments and rounded differently.
constexpr int64_t kClockSlackUs = 5000;

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The server program, started with a password from the environment (or a password file) on a free port; with
// `fileSizeLimit`, no file it writes may grow beyond that many bytes (as on a disk that fills up).
class ServerProcess {
public:
    ServerProcess(const fs::path& data, const fs::path& log, const std::string& passwordFile = {},
                  const std::vector<std::string>& extraArgs = {}, rlim_t fileSizeLimit = RLIM_INFINITY) {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0)
                ::dup2(err, 2);
            ::close(out[0]);
            ::close(out[1]);
            const rlimit size{fileSizeLimit, fileSizeLimit};
            if (fileSizeLimit != RLIM_INFINITY)
                ::setrlimit(RLIMIT_FSIZE, &size);
            std::vector<std::string> args = {EDMSERVER_PATH, "--data", data.string(), "--user", kUser,
                                             "--port", "0", "--timeout", "2000"};
            if (passwordFile.empty())
                ::setenv("EDMSERVER_PASSWORD", kPassword, 1);
            else {
                ::unsetenv("EDMSERVER_PASSWORD");
                args.push_back("--password-file");
                args.push_back(passwordFile);
            }
            args.insert(args.end(), extraArgs.begin(), extraArgs.end());
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(EDMSERVER_PATH, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line on stdout is the port.
        std::string line;
        const int64_t end = NowMs() + kStartWaitMs;
        while (NowMs() < end && line.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[64];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            line.append(buf, size_t(n));
        }
        ::close(out[0]);
        port_ = std::atoi(line.c_str());
    }
    ~ServerProcess() { Stop(); }

    // The exit code, after stopping it with SIGTERM (killed when it does not stop in time).
    int Stop() {
        if (pid_ <= 0)
            return exitCode_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const int64_t end = NowMs() + kStartWaitMs;
        pid_t r = 0;
        while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 && NowMs() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (r == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = 0;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // Ends it at once, as a crash or a power loss would.
    void Kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int port_ = 0;
    int exitCode_ = -1;
};

// A listening socket of the test on 127.0.0.1 that answers each connection with a script.
class FakeServer {
public:
    using Script = std::function<void(int fd)>;
    explicit FakeServer(Script script) : script_(std::move(script)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, kStartWaitMs) <= 0)
                return;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            script_(c);
            ::close(c);
        });
    }
    ~FakeServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }

    // Reads what the client sends for up to `ms` (its hello), so the client's writes succeed.
    static void Drain(int fd, int ms) {
        const int64_t end = NowMs() + ms;
        char buf[4096];
        while (NowMs() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0)
                return;
        }
    }
    static void Write(int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    static std::string Frame(const std::string& body) {
        uint32_t n = uint32_t(body.size());
        std::string f(reinterpret_cast<const char*>(&n), 4); // little-endian host
        return f + body;
    }

private:
    Script script_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::vector<std::string> TakeList(char** list) {
    std::vector<std::string> out;
    for (char** p = list; p && *p; ++p)
        out.emplace_back(*p);
    edmiFree(list); // one block: the pointers and their texts
    return out;
}

std::string Detail() {
    char* d = edmiGetServerErrorDetail();
    std::string s = d ? d : "";
    edmiFree(d);
    return s;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ServerTest : public EdmkitTest {
protected:
    void SetUp() override {
        EdmkitTest::SetUp();
        edmiSetServerTimeout(3000);
    }

    // A context on 127.0.0.1:port; the name follows the texts, as the add-on names its contexts.
    SdaiServerContext Context(int port, const char* user = kUser, const char* password = kPassword) {
        std::string portText = std::to_string(port);
        std::string name = std::string("ctx-") + user + "-" + password + "-" + portText;
        SdaiServerContext id = 0;
        if (edmiGetServerContextId(name.c_str(), &id) == edmiOK)
            return id;
        SeenCodes().pop_back(); // the lookup's miss (4) is expected
        EXPECT_EQ(edmiDefineServerContext(name.c_str(), user, "", password, "TCP", "", "127.0.0.1", "", "", "",
                                          portText.c_str(), "", &id),
                  edmiOK);
        return id;
    }

    // A few instances of every kind into the open model M.
    void FillModel() {
        SdaiInstance p1 = New("Point");
        SdaiInstance p2 = New("Point");
        SdaiAggr c = sdaiCreateAggr(p1, Attr("Point", "Coordinates"));
        sdaiAppend(c, sdaiREAL, 1.5);
        sdaiAppend(c, sdaiREAL, -2.25);
        SdaiInstance line = New("Line");
        SdaiAggr ends = sdaiCreateAggr(line, Attr("Line", "Ends"));
        sdaiAppend(ends, sdaiINSTANCE, p1);
        sdaiAppend(ends, sdaiINSTANCE, p2);
        SdaiInstance h = New("Holder");
        sdaiPutAttr(h, Attr("Root", "Name"), sdaiSTRING, "it's \xC3\xA9");
        sdaiPutAttr(h, Attr("Holder", "Count"), sdaiINTEGER, 42);
        sdaiPutAttr(h, Attr("Holder", "Colour"), sdaiENUMERATION, "BLUE");
        sdaiPutAttr(h, Attr("Holder", "Target"), sdaiINSTANCE, line);
        ASSERT_TRUE(SeenCodes().empty()) << SeenCodes().front();
    }

    // The stored form of a local model, for comparing two models whole.
    std::string Encoded(const char* repoName, const char* modelName) {
        edmkit::Repository* r = edmkit::Database::Current()->FindRepository(repoName);
        edmkit::ModelSlot* slot = r ? r->FindModel(modelName) : nullptr;
        if (!slot)
            return {};
        if (!slot->model)
            edmkit::Database::Current()->OpenModel(*slot, true);
        std::string bytes = edmkit::ModelFile::Encode(*slot->model);
        edmkit::Database::Current()->CloseModel(*slot);
        return bytes;
    }

    SdaiInteger Upload(SdaiServerContext ctx, const char* serverRepo, const char* serverModel) {
        SdaiInteger n = 0, bytes = 0, diag = 0;
        EdmiError e = edmiRemoteImportModel(ctx, serverRepo, serverModel, "Rep", "M", "C:\\EDMRemoteImportModel_diag.txt",
                                            0, 0, &n, &bytes, &diag, 0);
        EXPECT_EQ(diag, 0);
        return e ? -e : n;
    }

    EdmiError Download(SdaiServerContext ctx, const char* serverRepo, const char* serverModel, const char* localModel) {
        SdaiInteger n = 0, bytes = 0, diag = 0;
        return edmiRemoteExportModel(ctx, serverRepo, serverModel, "Rep", localModel, "C:\\EDMRemoteExportModel_diag.txt",
                                     0, 0, &n, &bytes, &diag);
    }

    std::vector<std::string> Models(SdaiServerContext ctx, const char* repoQuery, const char* modelQuery) {
        char** list = nullptr;
        EXPECT_EQ(edmiRemoteListModels(ctx, repoQuery, 0, 0, 0, modelQuery, 0, &list, 0), edmiOK) << Detail();
        return TakeList(list);
    }
};

TEST_F(ServerTest, UploadListAndDownloadRoundTripAcrossRestart) {
    FillModel();
    ServerProcess server(folder / "server", folder / "server.log");
    ASSERT_GT(server.Port(), 0);
    SdaiServerContext ctx = Context(server.Port());

    ASSERT_EQ(edmiRemoteCreateRepository(ctx, "Shared", 0), edmiOK) << Detail();
    ASSERT_EQ(edmiRemoteCreateRepository(ctx, "Empty", 0), edmiOK);
    EXPECT_EQ(edmiRemoteCreateRepository(ctx, "SHARED", 0), edmiE_ALREADY_EXISTS);
    // Uploaded from memory while M is open and changed; the server repository must exist.
    EXPECT_EQ(Upload(ctx, "Shared", "Walls"), 4);
    EXPECT_EQ(Upload(ctx, "Missing", "Walls"), -edmiE_NOT_FOUND);
    ASSERT_EQ(sdaiCloseModel(model), edmiOK);
    EXPECT_EQ(Upload(ctx, "Shared", "Slabs"), 4); // read from its file this time

    char** list = nullptr;
    ASSERT_EQ(edmiRemoteListRepositories(ctx, 0, 0, 0, 0, &list, 0), edmiOK);
    EXPECT_EQ(TakeList(list), (std::vector<std::string>{"Shared", "Empty"}));

    struct Case {
        const char* repoQuery;
        const char* modelQuery;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, {"Shared.Walls", "Shared.Slabs"}},
        {"", "NAME = 'TEST_MODEL'", {"Shared.Walls", "Shared.Slabs"}},
        {"NAME = 'shared'", "name='test_model' AND MODEL = 'Slabs'", {"Shared.Slabs"}},
        {"NAME = 'Empty'", "NAME = 'TEST_MODEL'", {}},
        {nullptr, "NAME = 'IFC2X2_FINAL'", {}},
        {"NAME = 'x'' OR ''1''=''1'", nullptr, {}}, // a quote is data, not syntax
    };
    for (const Case& c : cases)
        EXPECT_EQ(Models(ctx, c.repoQuery, c.modelQuery), c.expected) << c.repoQuery << " / " << c.modelQuery;
    for (const char* bad : {"NAME = Shared", "NAME = 'a", "PATH = 'x'", "NAME = 'a' OR NAME = 'b'"}) {
        EXPECT_EQ(edmiRemoteListModels(ctx, bad, 0, 0, 0, nullptr, 0, &list, 0), edmiE_BAD_PARAMETER) << bad;
        EXPECT_EQ(list, nullptr);
    }

    // The server keeps everything across a restart.
    EXPECT_EQ(server.Stop(), 0);
    ServerProcess again(folder / "server", folder / "server2.log");
    ASSERT_GT(again.Port(), 0);
    SdaiServerContext ctx2 = Context(again.Port());
    EXPECT_EQ(Models(ctx2, nullptr, nullptr), (std::vector<std::string>{"Shared.Walls", "Shared.Slabs"}));

    // Downloaded as a new, closed local model that equals the original whole.
    ASSERT_EQ(Download(ctx2, "Shared", "Walls", "Copy"), edmiOK) << Detail();
    EXPECT_EQ(Encoded("Rep", "Copy"), Encoded("Rep", "M"));
    SdaiModel copy = sdaiOpenModelBN(repo, "Copy", sdaiRO);
    ASSERT_NE(copy, 0u);
    SdaiAggr holders = sdaiGetEntityExtentBN(copy, "Holder");
    ASSERT_EQ(sdaiGetMemberCount(holders), 1);
    SdaiInstance h = 0;
    sdaiGetAggrByIndex(holders, 0, sdaiINSTANCE, &h);
    char* name = nullptr;
    ASSERT_NE(sdaiGetAttr(h, Attr("Root", "Name"), sdaiSTRING, &name), nullptr);
    EXPECT_STREQ(name, "it's \xC3\xA9");
    edmiFree(name);
    SdaiInstance line = 0;
    sdaiGetAttr(h, Attr("Holder", "Target"), sdaiINSTANCE, &line);
    EXPECT_EQ(sdaiGetInstanceType(line), Entity("Line"));
    EXPECT_EQ(sdaiGetInstanceModel(line), copy);
    sdaiCloseModel(copy);

    // An existing local model is never overwritten; a missing server model makes no local model.
    EXPECT_EQ(Download(ctx2, "Shared", "Walls", "Copy"), edmiE_ALREADY_EXISTS);
    EXPECT_EQ(Download(ctx2, "Shared", "Nothing", "Copy2"), edmiE_NOT_FOUND);
    EXPECT_EQ(sdaiOpenModelBN(repo, "Copy2", sdaiRO), 0u);
}

TEST_F(ServerTest, UploadReplacesTheServerModel) {
    ServerProcess server(folder / "server", folder / "server.log");
    ASSERT_GT(server.Port(), 0);
    SdaiServerContext ctx = Context(server.Port());
    ASSERT_EQ(edmiRemoteCreateRepository(ctx, "Shared", 0), edmiOK);
    New("Point");
    EXPECT_EQ(Upload(ctx, "Shared", "Walls"), 1);
    FillModel();
    EXPECT_EQ(Upload(ctx, "Shared", "walls"), 5); // the same model, named in another case
    EXPECT_EQ(Models(ctx, nullptr, nullptr), std::vector<std::string>{"Shared.Walls"});
    ASSERT_EQ(Download(ctx, "Shared", "Walls", "Copy"), edmiOK);
    ASSERT_EQ(sdaiCloseModel(model), edmiOK);
    EXPECT_EQ(Encoded("Rep", "Copy"), Encoded("Rep", "M"));
}

// The login is checked on every connection; the password never reaches the server's log.
TEST_F(ServerTest, WrongLoginIsRefusedOnEveryConnection) {
    // Short waits after the refusals: this test is about refusing, not about slowing guesses down.
    ServerProcess server(folder / "server", folder / "server.log", {}, {"--login-delay", "5"});
    ASSERT_GT(server.Port(), 0);
    char** list = nullptr;
    struct Login {
        const char* user;
        const char* password;
    };
    for (Login bad : {Login{kUser, "s3cr3t-Pa56"}, Login{kUser, "s3cr3t-Pa55x"}, Login{kUser, ""},
                      Login{"mallory", kPassword}, Login{"", ""}}) {
        SdaiServerContext ctx = Context(server.Port(), bad.user, bad.password);
        EXPECT_EQ(edmiRemoteListRepositories(ctx, 0, 0, 0, 0, &list, 0), edmiE_WRONG_PASSWORD)
            << bad.user << "/" << bad.password;
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(edmiRemoteCreateRepository(ctx, "Sneaky", 0), edmiE_WRONG_PASSWORD);
        EXPECT_NE(Detail().find("login refused"), std::string::npos);
    }
    SdaiServerContext good = Context(server.Port());
    ASSERT_EQ(edmiRemoteListRepositories(good, 0, 0, 0, 0, &list, 0), edmiOK);
    EXPECT_TRUE(TakeList(list).empty()); // nothing was created by the refused logins
    server.Stop();
    std::string log = ReadFile(folder / "server.log");
    EXPECT_NE(log.find("login refused"), std::string::npos);
    EXPECT_EQ(log.find(kPassword), std::string::npos);
}

// Names are data: anything that could leave the data folder or split a listing text is refused.
TEST_F(ServerTest, NamesOutsideTheRuleAreRefused) {
    ServerProcess server(folder / "server", folder / "server.log");
    ASSERT_GT(server.Port(), 0);
    SdaiServerContext ctx = Context(server.Port());
    ASSERT_EQ(edmiRemoteCreateRepository(ctx, "Shared", 0), edmiOK);
    const std::string longName(128, 'a');
    for (const char* bad : {"..", "../escape", "a/b", "/tmp/x", "a\\b", "a.b", "", "a b", "x\n", longName.c_str()}) {
        EXPECT_EQ(edmiRemoteCreateRepository(ctx, bad, 0), edmiE_BAD_PARAMETER) << bad;
        EXPECT_EQ(Upload(ctx, "Shared", bad), -edmiE_BAD_PARAMETER) << bad;
        EXPECT_EQ(Download(ctx, bad, "M", "Copy"), edmiE_BAD_PARAMETER) << bad;
    }
    EXPECT_EQ(edmiRemoteCreateRepository(ctx, std::string(127, 'a').c_str(), 0), edmiOK);
    char** list = nullptr;
    ASSERT_EQ(edmiRemoteListRepositories(ctx, 0, 0, 0, 0, &list, 0), edmiOK);
    EXPECT_EQ(TakeList(list).size(), 2u);
    EXPECT_TRUE(Models(ctx, nullptr, nullptr).empty());
    EXPECT_FALSE(fs::exists(folder / "escape"));
}

TEST_F(ServerTest, ContextsCheckTheirConnectionTexts) {
    SdaiServerContext id = 7;
    struct Case {
        const char* comm;
        const char* host;
        const char* port;
        EdmiError expected;
    };
    const Case cases[] = {
        {"TCP", "127.0.0.1", "4000", edmiOK},
        {"tcp", "localhost", "4001", edmiOK},
        {"TCP", "", "4002", edmiOK},
        {"TCP", "127.1.2.3", "4003", edmiOK},
        {"HTTP", "127.0.0.1", "4004", edmiE_NOT_SUPPORTED},
        {"TCP", "192.168.1.10", "4005", edmiE_NOT_SUPPORTED},
        {"TCP", "example.org", "4006", edmiE_NOT_SUPPORTED},
        {"TCP", "127.0.0.1", "0", edmiE_BAD_PARAMETER},
        {"TCP", "127.0.0.1", "65536", edmiE_BAD_PARAMETER},
        {"TCP", "127.0.0.1", "80a", edmiE_BAD_PARAMETER},
        {"TCP", "127.0.0.1", nullptr, edmiE_BAD_PARAMETER},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "check-" + std::to_string(n++);
        EXPECT_EQ(edmiDefineServerContext(name.c_str(), "u", "", "p", c.comm, "", c.host, "", "", "", c.port, "", &id),
                  c.expected)
            << c.comm << " " << c.host << " " << (c.port ? c.port : "null");
        EXPECT_EQ(id == 0, c.expected != edmiOK);
    }
    SdaiServerContext found = 0;
    ASSERT_EQ(edmiGetServerContextId("check-0", &found), edmiOK);
    EXPECT_NE(found, 0u);
    // A name is defined once; the first definition stays.
    EXPECT_EQ(edmiDefineServerContext("check-0", "u", "", "p", "TCP", "", "", "", "", "", "5000", "", &id),
              edmiE_ALREADY_EXISTS);
    SdaiServerContext again = 0;
    edmiGetServerContextId("check-0", &again);
    EXPECT_EQ(again, found);
    EXPECT_EQ(edmiGetServerContextId("check-4", &again), edmiE_NOT_FOUND);
    EXPECT_EQ(again, 0u);
    char** list = nullptr;
    EXPECT_EQ(edmiRemoteListRepositories(0, 0, 0, 0, 0, &list, 0), edmiE_BAD_PARAMETER);
}

TEST_F(ServerTest, ServerDownIsAClearError) {
    // A port that was free a moment ago and has nobody listening.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    ::close(s);

    SdaiServerContext ctx = Context(port);
    sdaiSetErrorHandler(ThrowingHandler); // as the add-on installs it: the failure arrives as an exception
    char** list = reinterpret_cast<char**>(1);
    try {
        edmiRemoteListRepositories(ctx, 0, 0, 0, 0, &list, 0);
        ADD_FAILURE() << "no error";
    } catch (const ToolkitError& e) {
        EXPECT_EQ(e.code, edmiE_SERVER_UNREACHABLE);
    }
    sdaiSetErrorHandler(RecordingHandler);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(sdaiErrorQuery(), edmiE_SERVER_UNREACHABLE);
    const std::string detail = Detail();
    EXPECT_NE(detail.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << detail;
    EXPECT_EQ(detail.find(kPassword), std::string::npos);
    EXPECT_EQ(Download(ctx, "Shared", "Walls", "Copy"), edmiE_SERVER_UNREACHABLE);
    EXPECT_EQ(sdaiOpenModelBN(repo, "Copy", sdaiRO), 0u);
}

// Whatever a peer sends back, the client answers a clear code within its time limit and makes nothing.
TEST_F(ServerTest, GarbageAnswersAreClearErrors) {
    const std::string welcome = FakeServer::Frame(std::string("\x81\0\0\0\0\0\0\0\0", 9));
    struct Case {
        const char* what;
        FakeServer::Script script;
        EdmiError expected;
    };
    const std::vector<Case> cases = {
        {"closes at once", [](int) {}, edmiE_SERVER_ANSWER},
        {"speaks another protocol",
         [](int fd) {
             FakeServer::Drain(fd, 100);
             FakeServer::Write(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
         },
         edmiE_SERVER_ANSWER},
        {"announces a frame over the limit",
         [](int fd) {
             FakeServer::Drain(fd, 100);
             FakeServer::Write(fd, std::string("\xFF\xFF\xFF\x7F", 4));
         },
         edmiE_SERVER_ANSWER},
        {"announces a frame of length 0",
         [](int fd) {
             FakeServer::Drain(fd, 100);
             FakeServer::Write(fd, std::string(4, '\0'));
         },
         edmiE_SERVER_ANSWER},
        {"truncates its answer",
         [](int fd) {
             FakeServer::Drain(fd, 100);
             FakeServer::Write(fd, std::string("\x10\0\0\0\x81\0", 6));
         },
         edmiE_SERVER_ANSWER},
        {"answers with another message type",
         [](int fd) {
             FakeServer::Drain(fd, 100);
             FakeServer::Write(fd, FakeServer::Frame(std::string("\x82\0\0\0\0\0\0\0\0", 9)));
         },
         edmiE_SERVER_ANSWER},
        {"answers an unknown status",
         [](int fd) {
             FakeServer::Drain(fd, 100);
             FakeServer::Write(fd, FakeServer::Frame(std::string("\x81\x39\x30\0\0\0\0\0\0", 9)));
         },
         edmiE_SERVER_ANSWER},
        {"accepts the login, then sends a listing whose count lies",
         [&](int fd) {
             FakeServer::Drain(fd, 100);
             FakeServer::Write(fd, welcome);
             FakeServer::Drain(fd, 100);
             FakeServer::Write(fd, FakeServer::Frame(std::string("\x82\0\0\0\0\0\0\0\0\xFF\xFF\xFF\x0F", 13)));
         },
         edmiE_SERVER_ANSWER},
        {"says nothing", [](int fd) { FakeServer::Drain(fd, 1500); }, edmiE_SERVER_TIMEOUT},
        {"dribbles a frame byte by byte",
         [](int fd) {
             FakeServer::Drain(fd, 50);
             for (int i = 0; i < 30; ++i) {
                 FakeServer::Write(fd, std::string(1, i == 0 ? '\x40' : '\0'));
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
             }
         },
         edmiE_SERVER_TIMEOUT},
    };
    edmiSetServerTimeout(400);
    for (const Case& c : cases) {
        FakeServer fake(c.script);
        SdaiServerContext ctx = Context(fake.Port());
        char** list = nullptr;
        const int64_t start = NowMs();
        EXPECT_EQ(edmiRemoteListRepositories(ctx, 0, 0, 0, 0, &list, 0), c.expected) << c.what << ": " << Detail();
        EXPECT_LT(NowMs() - start, 1400) << c.what;
        EXPECT_EQ(list, nullptr) << c.what;
        EXPECT_FALSE(Detail().empty()) << c.what;
    }
    // A garbage answer to a download leaves no local model.
    FakeServer fake([](int fd) {
        FakeServer::Drain(fd, 100);
        FakeServer::Write(fd, "garbage garbage garbage");
    });
    EXPECT_EQ(Download(Context(fake.Port()), "Shared", "Walls", "Copy"), edmiE_SERVER_ANSWER);
    EXPECT_EQ(sdaiOpenModelBN(repo, "Copy", sdaiRO), 0u);
}

TEST_F(ServerTest, PasswordFileMustBeTheOwnersAlone) {
    const fs::path file = folder / "password";
    {
        std::ofstream out(file);
        out << kPassword << "\n";
    }
    ::chmod(file.c_str(), 0644);
    ServerProcess refused(folder / "server", folder / "refused.log", file.string());
    EXPECT_EQ(refused.Port(), 0);
    EXPECT_EQ(refused.Stop(), 2);
    EXPECT_NE(ReadFile(folder / "refused.log").find("chmod 600"), std::string::npos);

    ::chmod(file.c_str(), 0600);
    ServerProcess server(folder / "server", folder / "server.log", file.string());
    ASSERT_GT(server.Port(), 0);
    char** list = nullptr;
    EXPECT_EQ(edmiRemoteListRepositories(Context(server.Port()), 0, 0, 0, 0, &list, 0), edmiOK) << Detail();
    edmiFree(list);
}

// The download compiles the model's schema into a local database that lacks it, and keeps it there.
TEST_F(ServerTest, DownloadBringsTheSchemaIntoTheLocalDatabase) {
    FillModel();
    ServerProcess server(folder / "server", folder / "server.log");
    ASSERT_GT(server.Port(), 0);
    SdaiServerContext ctx = Context(server.Port());
    ASSERT_EQ(edmiRemoteCreateRepository(ctx, "Shared", 0), edmiOK);
    ASSERT_EQ(Upload(ctx, "Shared", "Walls"), 4);
    const std::string original = Encoded("Rep", "M");
    ASSERT_EQ(edmiCloseDatabase("secret"), edmiOK);

    const std::string other = (folder / "other").string();
    ASSERT_EQ(edmiCreateDatabase(other.c_str(), "other", "pw2"), edmiOK);
    ASSERT_EQ(edmiOpenDatabase(other.c_str(), "other", "pw2"), edmiOK);
    SdaiRepository rep = 0;
    ASSERT_EQ(edmiCreateRepository("Rep", &rep), edmiOK);
    SdaiSchema schemaId = 0;
    EXPECT_EQ(edmiGetSchema("TEST_MODEL", &schemaId), edmiE_NOT_FOUND); // not in this database
    SeenCodes().clear();
    ASSERT_EQ(Download(ctx, "Shared", "Walls", "Copy"), edmiOK) << Detail();
    EXPECT_EQ(Encoded("Rep", "Copy"), original);
    ASSERT_EQ(edmiCloseDatabase("pw2"), edmiOK);
    // A later process finds the schema with the database.
    EXPECT_TRUE(fs::exists(folder / "other" / "schemas" / "TEST_MODEL.exp"));
    ASSERT_EQ(edmiOpenDatabase(other.c_str(), "other", "pw2"), edmiOK);
    EXPECT_NE(sdaiOpenModelBN(sdaiOpenRepositoryBN("Rep"), "Copy", sdaiRO), 0u);
    edmiCloseDatabase("pw2");
    ASSERT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), edmiOK); // for the fixture's tear-down
}

// A blocking connection of the test to the server, with a receive time limit.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool Connected() const { return connected_; }
    void Write(const std::string& bytes) { FakeServer::Write(fd_, bytes); }
    void EndWriting() { ::shutdown(fd_, SHUT_WR); }
    // Whether the server closed the connection (within the receive time limit) without sending anything.
    bool ClosedByServer() {
        char c;
        ssize_t r = ::recv(fd_, &c, 1, 0);
        return r == 0 || (r < 0 && errno == ECONNRESET);
    }
    // The status of the next answer to `type`; -1 when the server closed without one, -2 for garbage.
    int Status(edmkit::remote::Message type) {
        std::string body;
        return Answer(type, body);
    }
    // The same, keeping the answer's body (payload included) in `body`.
    int Answer(edmkit::remote::Message type, std::string& body) {
        unsigned char head[4];
        if (!ReadAll(reinterpret_cast<char*>(head), 4))
            return -1;
        uint32_t n = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
        if (n > (64u << 20))
            return -2;
        body.assign(n, '\0');
        if (!ReadAll(body.data(), n))
            return -2;
        edmkit::remote::Answer a;
        return edmkit::remote::DecodeAnswer(body, type, a) ? a.status : -2;
    }

private:
    bool ReadAll(char* p, size_t n) {
        while (n > 0) {
            ssize_t r = ::recv(fd_, p, n, 0);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    int fd_ = -1;
    bool connected_ = false;
};

std::string Str(const std::string& s) {
    uint32_t n = uint32_t(s.size());
    return std::string(reinterpret_cast<const char*>(&n), 4) + s;
}

// Whatever a client sends, the server neither crashes nor hangs, answers what it can, keeps its models
// until a replacement is good, and goes on serving.
TEST_F(ServerTest, ServerSurvivesHostileClients) {
    using edmkit::remote::EncodeHello;
    using edmkit::remote::Message;
    FillModel();
    ServerProcess server(folder / "server", folder / "server.log");
    ASSERT_GT(server.Port(), 0);
    SdaiServerContext ctx = Context(server.Port());
    ASSERT_EQ(edmiRemoteCreateRepository(ctx, "Shared", 0), edmiOK);
    ASSERT_EQ(Upload(ctx, "Shared", "Walls"), 4);
    const std::string hello = FakeServer::Frame(EncodeHello(kUser, kPassword));

    struct Case {
        const char* what;
        std::string bytes;  // sent after the login when `login`, else as they stand
        bool login;
        Message type;       // of the answer awaited
        int expected;       // its status; -1: the server closes without an answer
    };
    const std::vector<Case> cases = {
        {"another protocol", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", false, Message::Hello, -1},
        {"a hello over the limit", std::string("\xFF\xFF\xFF\xFF", 4), false, Message::Hello, -1},
        {"a truncated hello", std::string("\x64\0\0\0\x01" "EDMK", 9), false, Message::Hello, -1},
        {"a hello with a wrong magic", FakeServer::Frame(std::string("\x01XXXXXXXX\x01\0\0\0", 13) + Str("a") + Str("b")),
         false, Message::Hello, edmiE_NOT_SUPPORTED},
        {"an unknown request", FakeServer::Frame("\x7F"), true, Message(0x7F), edmiE_NOT_SUPPORTED},
        {"a request cut short", FakeServer::Frame(std::string("\x03\x10\0\0\0ab", 7)), true, Message::ListModels,
         edmiE_BAD_PARAMETER},
        {"a damaged model over an existing one",
         FakeServer::Frame("\x05" + Str("Shared") + Str("Walls") + Str("TEST_MODEL") + Str("") + Str("EDMKMODLjunk")),
         true, Message::PutModel, edmiE_CORRUPT},
        {"a schema that does not compile",
         FakeServer::Frame("\x05" + Str("Shared") + Str("Walls") + Str("NOPE") + Str("SCHEMA NOPE; ENTITY") + Str("")),
         true, Message::PutModel, edmiE_SCHEMA},
        {"a model announced larger than it is", std::string("\0\0\x01\0\x05", 5), true, Message::PutModel, -1},
    };
    for (const Case& c : cases) {
        RawClient raw(server.Port());
        ASSERT_TRUE(raw.Connected()) << c.what;
        if (c.login) {
            raw.Write(hello);
            ASSERT_EQ(raw.Status(Message::Hello), 0) << c.what;
        }
        raw.Write(c.bytes);
        raw.EndWriting();
        EXPECT_EQ(raw.Status(c.type), c.expected) << c.what;
    }

    // A client that logs in and then says nothing holds the server only until the server's time limit.
    {
        RawClient idle(server.Port());
        idle.Write(hello);
        EXPECT_EQ(idle.Status(Message::Hello), 0);
        char** list = nullptr;
        edmiSetServerTimeout(5000);
        ASSERT_EQ(edmiRemoteListRepositories(ctx, 0, 0, 0, 0, &list, 0), edmiOK) << Detail();
        EXPECT_EQ(TakeList(list), std::vector<std::string>{"Shared"});
    }

    // The stored model is the one uploaded first.
    ASSERT_EQ(Download(ctx, "Shared", "Walls", "Copy"), edmiOK) << Detail();
    EXPECT_EQ(Encoded("Rep", "Copy"), Encoded("Rep", "M"));
    EXPECT_EQ(server.Stop(), 0);
}

// Connections that never log in do not hold other clients up: the server serves side by side, closes a
// connection that sends no hello within its login limit, and closes the oldest silent one when too many
// wait. Each client here waits less than that limit, so serving one connection at a time would fail it.
TEST_F(ServerTest, IdleConnectionsDoNotHoldOthersUp) {
    FillModel();
    ServerProcess server(folder / "server", folder / "server.log");
    ASSERT_GT(server.Port(), 0);
    SdaiServerContext ctx = Context(server.Port());
    ASSERT_EQ(edmiRemoteCreateRepository(ctx, "Shared", 0), edmiOK) << Detail();
    edmiSetServerTimeout(edmserver::kLoginTimeoutMs / 2);

    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<RawClient>(server.Port()));
    idle.push_back(std::make_unique<RawClient>(server.Port()));
    idle.back()->Write(std::string("\x40\0\0\0\x01" "ED", 7)); // half a hello
    for (auto& c : idle) ASSERT_TRUE(c->Connected());
    for (int round = 0; round < 3; ++round) {
        const std::string copy = "Copy" + std::to_string(round);
        EXPECT_EQ(Upload(ctx, "Shared", "Walls"), 4) << Detail();
        ASSERT_EQ(Download(ctx, "Shared", "Walls", copy.c_str()), edmiOK) << Detail();
        EXPECT_EQ(Models(ctx, "", ""), std::vector<std::string>{"Shared.Walls"});
        EXPECT_EQ(Encoded("Rep", copy.c_str()), Encoded("Rep", "M"));
    }
    // Past the login limit the server has closed every silent connection.
    for (auto& c : idle) EXPECT_TRUE(c->ClosedByServer());

    // More silent connections than may wait: the oldest give way, and clients are still served.
    idle.clear();
    for (int i = 0; i < edmserver::kMaxPendingLogins + 4; ++i) {
        idle.push_back(std::make_unique<RawClient>(server.Port()));
        ASSERT_TRUE(idle.back()->Connected());
    }
    EXPECT_EQ(Upload(ctx, "Shared", "Slabs"), 4) << Detail();
    ASSERT_EQ(Download(ctx, "Shared", "Slabs", "Slabs"), edmiOK) << Detail();
    for (auto& c : idle) EXPECT_TRUE(c->ClosedByServer());
    EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerLoginTest, ComparisonIsExact) {
    using edmserver::ConstantTimeEquals;
    EXPECT_TRUE(ConstantTimeEquals("secret", "secret"));
    EXPECT_FALSE(ConstantTimeEquals("secreT", "secret"));
    EXPECT_FALSE(ConstantTimeEquals("secret1", "secret"));
    EXPECT_FALSE(ConstantTimeEquals("secretsecret", "secret")); // wraps around the expected text
    EXPECT_FALSE(ConstantTimeEquals("", "secret"));
    EXPECT_FALSE(ConstantTimeEquals("x", ""));
    EXPECT_TRUE(ConstantTimeEquals("", ""));
}

// ---- What the server acknowledged stays: one server per folder, owner-only files, stores that survive crashes.

// A second schema, so that a model can be replaced by one of another schema.
constexpr const char* kOtherSchema = R"(SCHEMA OTHER_MODEL;
ENTITY Sample;
  Label : STRING;
  Values : LIST [0:?] OF REAL;
END_ENTITY;
END_SCHEMA;
)";

// The body of a put request.
std::string PutRequest(const std::string& repoName, const std::string& modelName, const std::string& schemaName,
                       const std::string& schemaText, const std::string& modelBytes) {
    return "\x05" + Str(repoName) + Str(modelName) + Str(schemaName) + Str(schemaText) + Str(modelBytes);
}

// The model bytes of a get answer's body, or "" for a failure.
std::string ModelOfAnswer(const std::string& body, edmkit::remote::Message type = edmkit::remote::Message::GetModel) {
    edmkit::remote::Answer a;
    if (!edmkit::remote::DecodeAnswer(body, type, a) || a.status != 0)
        return {};
    edmkit::ByteReader r(a.payload.data(), a.payload.size());
    r.Str();
    r.Str();
    std::string model(r.Str());
    return r.ok() ? model : std::string();
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ServerStoreTest : public ServerTest {
protected:
    // A model of the other schema with `count` samples, in its stored form.
    std::string OtherModel(int count, const char* name) {
        static const edmkit::SchemaDef* other =
            edmkit::SchemaRegistry::Instance().CompileText(kOtherSchema).schemas.at(0);
        SdaiModel m = sdaiCreateModelBN(repo, name, "OTHER_MODEL");
        EXPECT_NE(m, 0u);
        sdaiOpenModel(m, sdaiRW);
        const edmkit::EntityDef* sample = other->FindEntity("Sample");
        for (int i = 0; i < count; ++i) {
            SdaiInstance s = sdaiCreateInstance(m, sample->id);
            const std::string label = "sample " + std::to_string(i);
            sdaiPutAttr(s, sample->FindAttribute("Label")->id, sdaiSTRING, label.c_str());
            SdaiAggr values = sdaiCreateAggr(s, sample->FindAttribute("Values")->id);
            for (int k = 0; k < 4; ++k)
                sdaiAppend(values, sdaiREAL, i * 0.5 + k);
        }
        return Encoded("Rep", name);
    }
    // The test model M with `points` more points, in its stored form.
    std::string TestModel(int points) {
        for (int i = 0; i < points; ++i)
            New("Point");
        return Encoded("Rep", "M");
    }
};

// A second server on the same folder refuses to start, naming the folder and the first server's process;
// once the first has stopped the folder is free again.
TEST_F(ServerStoreTest, SecondServerOnOneFolderRefusesToStart) {
    ServerProcess first(folder / "server", folder / "first.log");
    ASSERT_GT(first.Port(), 0);
    ServerProcess second(folder / "server", folder / "second.log");
    EXPECT_EQ(second.Port(), 0);
    EXPECT_EQ(second.Stop(), 1);
    const std::string log = ReadFile(folder / "second.log");
    EXPECT_NE(log.find((folder / "server").string()), std::string::npos) << log;
    EXPECT_NE(log.find("process " + std::to_string(first.Pid())), std::string::npos) << log;
    char** list = nullptr;
    SdaiServerContext ctx = Context(first.Port());
    EXPECT_EQ(edmiRemoteCreateRepository(ctx, "Shared", 0), edmiOK) << Detail();

    EXPECT_EQ(first.Stop(), 0);
    ServerProcess third(folder / "server", folder / "third.log");
    ASSERT_GT(third.Port(), 0);
    ASSERT_EQ(edmiRemoteListRepositories(Context(third.Port()), 0, 0, 0, 0, &list, 0), edmiOK) << Detail();
    EXPECT_EQ(TakeList(list), std::vector<std::string>{"Shared"});
}

// A data folder made earlier with looser modes is made owner-only at start, everything in it too; one that
// holds a file of another user is refused.
TEST_F(ServerStoreTest, DataFolderIsMadeOwnerOnly) {
    FillModel();
    const fs::path data = folder / "server";
    {
        ServerProcess server(data, folder / "server.log");
        ASSERT_GT(server.Port(), 0);
        SdaiServerContext ctx = Context(server.Port());
        ASSERT_EQ(edmiRemoteCreateRepository(ctx, "Shared", 0), edmiOK);
        ASSERT_EQ(Upload(ctx, "Shared", "Walls"), 4);
        EXPECT_EQ(server.Stop(), 0);
    }
    std::vector<fs::path> files, folders{data};
    for (const auto& e : fs::recursive_directory_iterator(data))
        (e.is_directory() ? folders : files).push_back(e.path());
    ASSERT_GE(files.size(), 3u); // the lock, the catalog, the model, the schema
    for (const fs::path& f : folders) ::chmod(f.c_str(), 0755);
    for (const fs::path& f : files) ::chmod(f.c_str(), 0644);

    {
        ServerProcess server(data, folder / "again.log");
        ASSERT_GT(server.Port(), 0);
        for (const fs::path& f : folders) EXPECT_EQ(ModeOf(f), 0700u) << f;
        for (const fs::path& f : files) EXPECT_EQ(ModeOf(f), 0600u) << f;
        // What it writes from now on is owner-only from the start.
        SdaiServerContext ctx = Context(server.Port());
        ASSERT_EQ(Upload(ctx, "Shared", "Slabs"), 4);
        for (const auto& e : fs::recursive_directory_iterator(data))
            EXPECT_EQ(ModeOf(e.path()), e.is_directory() ? 0700u : 0600u) << e.path();
        EXPECT_EQ(server.Stop(), 0);
    }

    if (::geteuid() == 0) { // only root can give a file away
        ASSERT_EQ(::chown((data / "store" / "catalog.edmk").c_str(), 65534, 65534), 0);
        ServerProcess refused(data, folder / "refused.log");
        EXPECT_EQ(refused.Port(), 0);
        EXPECT_EQ(refused.Stop(), 1);
        EXPECT_NE(ReadFile(folder / "refused.log").find("belongs to another user"), std::string::npos);
    }
}

// The password given in the environment is gone from the running server's environment as other processes
// of the user see it.
TEST_F(ServerStoreTest, PasswordLeavesTheServersEnvironment) {
    ServerProcess server(folder / "server", folder / "server.log");
    ASSERT_GT(server.Port(), 0);
    const std::string environ = ReadFile("/proc/" + std::to_string(server.Pid()) + "/environ");
    ASSERT_FALSE(environ.empty());
    EXPECT_EQ(environ.find(kPassword), std::string::npos);
    char** list = nullptr;
    EXPECT_EQ(edmiRemoteListRepositories(Context(server.Port()), 0, 0, 0, 0, &list, 0), edmiOK) << Detail();
    edmiFree(list);
}

// Where a store crashes, a restarted store holds the model it replaced or the new one, whole, and a catalog
// that lists it once: the store is crashed (in a child process) just before each of the renames it makes,
// for a replacement of the same schema, one of another schema, and a new model.
int g_renamesLeft = 0;
constexpr int kCrashedExit = 77;
void CrashAtRename(const std::string&) {
    if (--g_renamesLeft == 0)
        ::_exit(kCrashedExit);
}

TEST_F(ServerStoreTest, StoreKilledBeforeARenameKeepsTheOldOrTheNewModel) {
    using edmkit::remote::Message;
    FillModel();
    const std::string small = TestModel(0);
    const std::string larger = TestModel(50);
    const std::string other = OtherModel(50, "O");
    const std::string schemaText = schema->source;
    ASSERT_EQ(edmiCloseDatabase("secret"), edmiOK); // the store is this process's one database

    struct Case {
        const char* what;
        std::string before; // the model stored first ("" for none)
        std::string schemaName;
        std::string schemaText;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"a model of the same schema", small, "TEST_MODEL", schemaText, larger},
        {"a model of another schema", small, "OTHER_MODEL", kOtherSchema, other},
        {"a new model", "", "OTHER_MODEL", kOtherSchema, other},
    };
    for (const Case& c : cases) {
        int crashes = 0;
        for (int crashAt = 1;; ++crashAt) {
            const fs::path data = folder / ("store-" + std::to_string(&c - cases.data()) + "-" + std::to_string(crashAt));
            {
                edmserver::ModelStore store;
                std::string detail;
                ASSERT_EQ(store.Open(data, detail), edmiOK) << detail;
                ASSERT_EQ(ModelOfAnswer(store.Handle("\x04" + Str("Shared")), Message::CreateRepository), "");
                if (!c.before.empty())
                    ASSERT_EQ(store.Handle(PutRequest("Shared", "Walls", "TEST_MODEL", schemaText, c.before)),
                              edmkit::remote::EncodeAnswer(Message::PutModel, 0, {}));
            }
            const pid_t child = ::fork();
            if (child == 0) {
                g_renamesLeft = crashAt;
                edmkit::SetReplaceFaultHook(CrashAtRename);
                edmserver::ModelStore store;
                std::string detail;
                if (store.Open(data, detail) != edmiOK)
                    ::_exit(1);
                const std::string answer =
                    store.Handle(PutRequest("Shared", "walls", c.schemaName, c.schemaText, c.after));
                ::_exit(answer == edmkit::remote::EncodeAnswer(Message::PutModel, 0, {}) ? 0 : 2);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << c.what;
            const int exit = WEXITSTATUS(status);
            ASSERT_TRUE(exit == 0 || exit == kCrashedExit) << c.what << ": exit " << exit;

            edmserver::ModelStore store;
            std::string detail;
            ASSERT_EQ(store.Open(data, detail), edmiOK) << c.what << ": " << detail;
            const std::string stored = ModelOfAnswer(store.Handle("\x06" + Str("Shared") + Str("Walls")));
            const bool isOld = !c.before.empty() && stored == c.before;
            EXPECT_TRUE(isOld || stored == c.after || (c.before.empty() && stored.empty()))
                << c.what << ", crashed at rename " << crashAt << ": " << stored.size() << " bytes";
            if (exit == 0) {
                EXPECT_EQ(stored, c.after) << c.what;
                break;
            }
            ++crashes;
            // The catalog lists the model once (or not at all before a new model is named in it).
            std::string body = store.Handle("\x03" + Str("") + Str(""));
            edmkit::remote::Answer listing;
            ASSERT_TRUE(edmkit::remote::DecodeAnswer(body, Message::ListModels, listing));
            edmkit::ByteReader names(listing.payload.data(), listing.payload.size());
            EXPECT_EQ(names.U32(), stored.empty() ? 0u : 1u) << c.what << ", crashed at rename " << crashAt;
            ASSERT_LT(crashAt, 20) << c.what;
        }
        EXPECT_GE(crashes, 2) << c.what; // the new model's file and the catalog
    }
    ASSERT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), edmiOK); // for the fixture's tear-down
}

// The server killed at random points of uploads that replace a model by one of the other schema and back:
// after each restart the model is the one stored before or the one being stored, whole.
TEST_F(ServerStoreTest, ServerKilledDuringUploadsKeepsAWholeModel) {
    using edmkit::remote::Message;
    FillModel();
    const std::string models[2] = {TestModel(2000), OtherModel(4000, "O")};
    const std::string schemaNames[2] = {"TEST_MODEL", "OTHER_MODEL"};
    const std::string schemaTexts[2] = {schema->source, kOtherSchema};
    const std::string hello = FakeServer::Frame(edmkit::remote::EncodeHello(kUser, kPassword));
    auto put = [&](int port, int which) {
        RawClient raw(port);
        raw.Write(hello);
        if (raw.Status(Message::Hello) != 0)
            return -1;
        raw.Write(FakeServer::Frame(PutRequest("Shared", "Walls", schemaNames[which], schemaTexts[which], models[which])));
        return raw.Status(Message::PutModel);
    };
    auto get = [&](int port) {
        RawClient raw(port);
        raw.Write(hello);
        std::string body;
        if (raw.Status(Message::Hello) != 0)
            return body;
        raw.Write(FakeServer::Frame("\x06" + Str("Shared") + Str("Walls")));
        raw.Answer(Message::GetModel, body);
        return ModelOfAnswer(body);
    };

    const fs::path data = folder / "server";
    std::string stored;
    {
        ServerProcess server(data, folder / "server.log");
        ASSERT_GT(server.Port(), 0);
        ASSERT_EQ(edmiRemoteCreateRepository(Context(server.Port()), "Shared", 0), edmiOK) << Detail();
        ASSERT_EQ(put(server.Port(), 0), 0);
        stored = models[0];
    }
    std::mt19937 random(20261216);
    int acknowledged = 0;
    for (int round = 0; round < 8; ++round) {
        const int which = (round + 1) % 2;
        const std::string log = (folder / ("round" + std::to_string(round) + ".log")).string();
        ServerProcess server(data, log);
        ASSERT_GT(server.Port(), 0) << ReadFile(log);
        ASSERT_EQ(get(server.Port()), stored) << "round " << round;
        int status = -1;
        std::thread upload([&] { status = put(server.Port(), which); });
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        server.Kill();
        upload.join();
        if (status == 0) { // acknowledged before the kill: it must be there
            stored = models[which];
            ++acknowledged;
        }
        ServerProcess again(data, log + ".2");
        ASSERT_GT(again.Port(), 0) << ReadFile(log + ".2");
        const std::string now = get(again.Port());
        EXPECT_TRUE(now == stored || now == models[which]) << "round " << round << ": " << now.size() << " bytes";
        stored = now;
        EXPECT_EQ(again.Stop(), 0);
    }
    RecordProperty("acknowledged", acknowledged);
}

// Refused logins slow the guesser down: each further login from the same address waits twice as long
// before it is checked (bounded), and the log has one line when the refusals start and one with their count
// when they end, each with the time and the address.
TEST_F(ServerStoreTest, RefusedLoginsWaitLongerAndAreLoggedOncePerBurst) {
    using edmkit::remote::Message;
    constexpr int kDelayMs = 100;
    constexpr int kAttempts = 6;
    ServerProcess server(folder / "server", folder / "server.log", {}, {"--login-delay", std::to_string(kDelayMs)});
    ASSERT_GT(server.Port(), 0);
    const std::string wrong = FakeServer::Frame(edmkit::remote::EncodeHello(kUser, "guess"));
    std::vector<int64_t> answeredAfterUs;
    for (int i = 0; i < kAttempts; ++i) {
        RawClient raw(server.Port());
        const int64_t start = NowUs();
        raw.Write(wrong);
        EXPECT_EQ(raw.Status(Message::Hello), edmiE_WRONG_PASSWORD) << "attempt " << i + 1;
        answeredAfterUs.push_back(NowUs() - start);
    }
    // The k-th refusal (from the second on) waited at least the first delay doubled k-2 times, up to the bound
    // (less the clocks' slack).
    for (int k = 2; k <= kAttempts; ++k) {
        const int64_t least = std::min<int64_t>(int64_t(kDelayMs) << (k - 2), edmserver::kMaxLoginDelayMs);
        EXPECT_GE(answeredAfterUs[size_t(k - 1)], least * 1000 - kClockSlackUs) << "attempt " << k;
    }
    // The right login still goes through (after its wait).
    char** list = nullptr;
    EXPECT_EQ(edmiRemoteListRepositories(Context(server.Port()), 0, 0, 0, 0, &list, 0), edmiOK) << Detail();
    edmiFree(list);
    EXPECT_EQ(server.Stop(), 0);

    std::istringstream log(ReadFile(folder / "server.log"));
    std::vector<std::string> refusalLines;
    for (std::string line; std::getline(log, line);)
        if (line.find("refused") != std::string::npos)
            refusalLines.push_back(line);
    ASSERT_EQ(refusalLines.size(), 2u) << ReadFile(folder / "server.log");
    const std::regex stamped(".*127\\.0\\.0\\.1.*[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z.*");
    for (const std::string& line : refusalLines)
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    EXPECT_NE(refusalLines[1].find(std::to_string(kAttempts - 1) + " more logins refused"), std::string::npos)
        << refusalLines[1];
}

// Refused logins from the same address (every local client comes from 127.0.0.1) never keep a right login
// waiting nor turn it away: guessers that keep trying, one at a time, eight at once and more at once than
// refusals of one address are answered per delay, with the longest delay, while the right logins go through
// far sooner than that delay.
TEST_F(ServerStoreTest, RightLoginsDoNotWaitForSomeoneElsesRefusals) {
    using edmkit::remote::Message;
    ServerProcess server(folder / "server", folder / "server.log", {},
                         {"--login-delay", std::to_string(edmserver::kMaxLoginDelayMs)});
    ASSERT_GT(server.Port(), 0);
    const std::string wrong = FakeServer::Frame(edmkit::remote::EncodeHello(kUser, "guess"));
    edmiSetServerTimeout(5000);
    for (const int guessers : {1, 8, 3 * edmserver::kMaxWaitingRefusals}) {
        std::atomic<bool> stop{false};
        std::atomic<int> refused{0};
        std::vector<std::thread> threads;
        for (int g = 0; g < guessers; ++g)
            threads.emplace_back([&] {
                while (!stop) {
                    RawClient raw(server.Port());
                    raw.Write(wrong);
                    if (raw.Status(Message::Hello) == edmiE_WRONG_PASSWORD)
                        ++refused;
                }
            });
        // The guessers are in a burst: their refusals wait now.
        const int64_t end = NowMs() + kStartWaitMs;
        while (refused < 2 && NowMs() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(refused.load(), 2);
        for (int i = 0; i < 5; ++i) {
            char** list = nullptr;
            const int64_t start = NowMs();
            EXPECT_EQ(edmiRemoteListRepositories(Context(server.Port()), 0, 0, 0, 0, &list, 0), edmiOK)
                << guessers << " guesser(s), login " << i + 1 << ": " << Detail();
            edmiFree(list);
            // Far below the guessers' wait: the right login did not share it.
            EXPECT_LT(NowMs() - start, edmserver::kMaxLoginDelayMs / 2) << guessers << " guesser(s), login " << i + 1;
        }
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }
    EXPECT_EQ(server.Stop(), 0);
}

// Connections that never log in (they hang up, or send something else than a hello) leave a bounded log: one
// line when they start and one with their count when they end, not a line each.
TEST_F(ServerStoreTest, ConnectionsWithoutALoginAreLoggedOncePerBurst) {
    using edmkit::remote::Message;
    ServerProcess server(folder / "server", folder / "server.log");
    ASSERT_GT(server.Port(), 0);
    constexpr int kConnections = 60;
    for (int i = 0; i < kConnections; ++i) {
        RawClient raw(server.Port());
        ASSERT_TRUE(raw.Connected());
        if (i % 2 == 1)
            raw.Write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        raw.EndWriting();
        EXPECT_TRUE(raw.ClosedByServer()) << "connection " << i;
    }
    char** list = nullptr;
    EXPECT_EQ(edmiRemoteListRepositories(Context(server.Port()), 0, 0, 0, 0, &list, 0), edmiOK) << Detail();
    edmiFree(list);
    EXPECT_EQ(server.Stop(), 0);

    const std::string text = ReadFile(folder / "server.log");
    std::istringstream log(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_NE(lines[0].find("127.0.0.1"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(std::to_string(kConnections - 1) + " more connections dropped before the login from "
                            "127.0.0.1"),
              std::string::npos)
        << lines[1];
}

// What a killed server left in its store (new files never renamed, model files no catalog names) is removed
// when a server starts on the folder again, and logged; the stored models and anything else stay.
TEST_F(ServerStoreTest, FilesLeftByACrashAreRemovedAtStart) {
    FillModel();
    const fs::path data = folder / "server";
    {
        ServerProcess server(data, folder / "server.log");
        ASSERT_GT(server.Port(), 0);
        SdaiServerContext ctx = Context(server.Port());
        ASSERT_EQ(edmiRemoteCreateRepository(ctx, "Shared", 0), edmiOK) << Detail();
        ASSERT_EQ(Upload(ctx, "Shared", "Walls"), 4);
        server.Kill();
    }
    const fs::path store = data / "store";
    std::vector<fs::path> stored;
    for (const auto& e : fs::recursive_directory_iterator(store))
        if (e.is_regular_file())
            stored.push_back(e.path());
    const std::string junk(100000, 'x');
    const std::vector<fs::path> leftovers = {store / ".m7.edmm.a1B2c3", store / ".catalog.edmk.Zz9Yy8",
                                             store / "m4000.edmm", store / "schemas" / ".OTHER.exp.q1w2e3"};
    // Names the store never gives its own files: kept.
    const std::vector<fs::path> others = {store / "notes.txt", store / ".m7.edmm.a1B2", store / "m12x.edmm",
                                          store / ".m7.edmm.a1B2c3.keep"};
    for (const fs::path& p : leftovers)
        std::ofstream(p, std::ios::binary) << junk;
    for (const fs::path& p : others)
        std::ofstream(p, std::ios::binary) << "mine";

    ServerProcess again(data, folder / "again.log");
    ASSERT_GT(again.Port(), 0) << ReadFile(folder / "again.log");
    for (const fs::path& p : leftovers)
        EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : others)
        EXPECT_TRUE(fs::exists(p)) << p;
    for (const fs::path& p : stored)
        EXPECT_TRUE(fs::exists(p)) << p;
    ASSERT_EQ(Download(Context(again.Port()), "Shared", "Walls", "Copy"), edmiOK) << Detail();
    EXPECT_EQ(Encoded("Rep", "Copy"), Encoded("Rep", "M"));
    EXPECT_EQ(again.Stop(), 0);
    const std::string log = ReadFile(folder / "again.log");
    EXPECT_NE(log.find("4 file(s) left by an earlier crash removed"), std::string::npos) << log;
}

// Many clients at once (200, more than the server serves side by side and more than its listen backlog held):
// each is answered, none closed unanswered, also when some of them stay silent a while before their login.
TEST_F(ServerStoreTest, TwoHundredClientsAtOnceAreAllAnswered) {
    using edmkit::remote::Message;
    ServerProcess server(folder / "server", folder / "server.log");
    ASSERT_GT(server.Port(), 0);
    const std::string hello = FakeServer::Frame(edmkit::remote::EncodeHello(kUser, kPassword));
    const std::string list = FakeServer::Frame("\x02" + Str(""));
    constexpr int kClients = 200;
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> answered{0};
        std::vector<std::string> failures(kClients);
        std::atomic<bool> go{false};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&, i] {
                while (!go)
                    std::this_thread::yield();
                RawClient raw(server.Port());
                if (!raw.Connected()) {
                    failures[size_t(i)] = "not connected";
                    return;
                }
                raw.Write(hello);
                if (const int s = raw.Status(Message::Hello); s != 0) {
                    failures[size_t(i)] = "login answered " + std::to_string(s);
                    return;
                }
                raw.Write(list);
                if (const int s = raw.Status(Message::ListRepositories); s != 0) {
                    failures[size_t(i)] = "listing answered " + std::to_string(s);
                    return;
                }
                ++answered;
            });
        go = true;
        for (std::thread& t : clients)
            t.join();
        for (int i = 0; i < kClients; ++i)
            EXPECT_EQ(failures[size_t(i)], "") << "round " << round << ", client " << i;
        ASSERT_EQ(answered.load(), kClients) << "round " << round << "\n" << ReadFile(folder / "server.log");
    }
    EXPECT_EQ(server.Stop(), 0);
}

// A store that fails for want of room (here a file size limit, as a full disk fails a write) is refused to the
// client with its cause and logged with the store's folder and the cause; the server goes on serving, and
// what it held before stays.
TEST_F(ServerStoreTest, AFullDiskIsLogged) {
    using edmkit::remote::Message;
    FillModel();
    const std::string small = TestModel(0);
    const std::string large = OtherModel(4000, "O");
    constexpr rlim_t kLimit = 64 * 1024;
    ASSERT_LT(small.size() + 4096, kLimit);
    ASSERT_GT(large.size(), kLimit);
    const std::string hello = FakeServer::Frame(edmkit::remote::EncodeHello(kUser, kPassword));
    auto request = [&](int port, const std::string& body, Message type, std::string& answer) {
        RawClient raw(port);
        raw.Write(hello);
        if (raw.Status(Message::Hello) != 0)
            return -1;
        raw.Write(FakeServer::Frame(body));
        return raw.Answer(type, answer);
    };
    ServerProcess server(folder / "server", folder / "server.log", {}, {}, kLimit);
    ASSERT_GT(server.Port(), 0);
    std::string answer;
    ASSERT_EQ(request(server.Port(), "\x04" + Str("Shared"), Message::CreateRepository, answer), 0);
    ASSERT_EQ(request(server.Port(), PutRequest("Shared", "Walls", "TEST_MODEL", schema->source, small),
                      Message::PutModel, answer),
              0);
    EXPECT_EQ(request(server.Port(), PutRequest("Shared", "Big", "OTHER_MODEL", kOtherSchema, large), Message::PutModel,
                      answer),
              edmiE_IO);
    edmkit::remote::Answer refusal;
    ASSERT_TRUE(edmkit::remote::DecodeAnswer(answer, Message::PutModel, refusal));
    EXPECT_NE(refusal.message.find(std::strerror(EFBIG)), std::string::npos) << refusal.message;
    // Still serving, with what it held.
    EXPECT_EQ(request(server.Port(), "\x06" + Str("Shared") + Str("Walls"), Message::GetModel, answer), 0);
    EXPECT_EQ(ModelOfAnswer(answer), small);
    EXPECT_EQ(server.Stop(), 0);

    const std::string log = ReadFile(folder / "server.log");
    std::istringstream lines(log);
    int written = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("could not be written") == std::string::npos)
            continue;
        ++written;
        EXPECT_NE(line.find((folder / "server").string()), std::string::npos) << line;
        EXPECT_NE(line.find(std::strerror(EFBIG)), std::string::npos) << line;
        EXPECT_EQ(line.find("Big"), std::string::npos) << "no client's name in the log: " << line;
    }
    EXPECT_EQ(written, 1) << log;
}

} // namespace
