// Listening on loopback, the login of each connection, and one request per connection.
#include "Server.h"

#include "remote/Channel.h"
#include "remote/Protocol.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace edmkit;
using namespace edmkit::remote;

namespace edmserver {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

// How often the loop looks at the stop flag while no client comes, in milliseconds.
constexpr int kStopPollMs = 200;

void Log(const char* text) { std::fprintf(stderr, "edmserver: %s\n", text); }
void Log(const std::string& text) { Log(text.c_str()); }

void ServeConnection(Channel& ch, const ServerOptions& options, ModelStore& store) {
    ch.SetTimeout(options.timeoutMs);
    std::string body;
    // Before the login nothing larger than a hello is read.
    if (IoStatus s = ch.Receive(body, kMaxHelloFrame); s != IoStatus::Ok) {
        Log("connection dropped before the login: " + ch.Detail());
        return;
    }
    uint32_t version = 0;
    std::string user, password;
    if (!DecodeHello(body, version, user, password)) {
        Log("connection dropped: not a hello of this protocol");
        ch.Send(EncodeAnswer(Message::Hello, edmiE_NOT_SUPPORTED, "not a hello of this protocol"));
        return;
    }
    if (version != kProtocolVersion) {
        ch.Send(EncodeAnswer(Message::Hello, edmiE_NOT_SUPPORTED,
                             "protocol version " + std::to_string(version) + " is not spoken here"));
        return;
    }
    // Both texts are always compared, so the time does not tell which of them was wrong.
    const bool userOk = ConstantTimeEquals(user, options.user);
    const bool passwordOk = ConstantTimeEquals(password, options.password);
    std::fill(password.begin(), password.end(), '\0');
    if (!(userOk & passwordOk)) {
        Log("login refused");
        ch.Send(EncodeAnswer(Message::Hello, edmiE_WRONG_PASSWORD, "login refused: wrong user name or password"));
        return;
    }
    if (IoStatus s = ch.Send(EncodeAnswer(Message::Hello, edmiOK, {})); s != IoStatus::Ok) {
        Log("connection dropped after the login: " + ch.Detail());
        return;
    }
    if (IoStatus s = ch.Receive(body, kMaxFrame); s != IoStatus::Ok) {
        Log("connection dropped before the request: " + ch.Detail());
        return;
    }
    std::string answer = store.Handle(body);
    body.clear();
    if (IoStatus s = ch.Send(answer); s != IoStatus::Ok)
        Log("the answer could not be sent: " + ch.Detail());
}

} // namespace

int Serve(const ServerOptions& options, ModelStore& store) {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        Log(std::string("no socket: ") + std::strerror(errno));
        return 1;
    }
    int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never another interface
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 16) != 0) {
        Log("cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " + std::strerror(errno));
        ::close(listener);
        return 1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::printf("%u\n", unsigned(ntohs(addr.sin_port)));
    std::fflush(stdout);

    while (!g_stop) {
        pollfd p{listener, POLLIN, 0};
        int r = ::poll(&p, 1, kStopPollMs);
        if (r <= 0)
            continue; // timeout, or a signal: look at the flag again
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Out of descriptors or memory: the pending connection stays readable, so wait instead of spinning.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                ::poll(nullptr, 0, kStopPollMs);
            continue;
        }
        Channel ch(fd);
        ServeConnection(ch, options, store);
    }
    ::close(listener);
    return 0;
}

} // namespace edmserver
