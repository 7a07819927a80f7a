// Listening on loopback, the login of each connection, and one request per connection.
#include "Server.h"

#include "remote/Channel.h"
#include "remote/Protocol.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The connections being served, each by a thread of its own. At most kMaxConnections at a time (further
// clients wait in the listen backlog) and at most kMaxPendingLogins that have not logged in: when one more
// comes, the oldest of those is shut down, so clients that connect and say nothing cannot keep others out.
class Connections {
public:
    // Registers an accepted socket as not logged in; answers its serial.
    uint64_t Add(int fd) {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t pending = 0;
        Entry* oldest = nullptr;
        for (Entry& e : entries_) {
            if (!e.pending) continue;
            ++pending;
            if (!oldest || e.serial < oldest->serial) oldest = &e;
        }
        if (pending >= size_t(kMaxPendingLogins) && oldest) {
            Log("too many connections without a login: the oldest is closed");
            ::shutdown(oldest->fd, SHUT_RDWR);
            oldest->pending = false; // it is on its way out
        }
        entries_.push_back(Entry{fd, ++serial_, true});
        return serial_;
    }
    void LoggedIn(uint64_t serial) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& e : entries_)
            if (e.serial == serial) e.pending = false;
    }
    // Forgets a connection; called before its socket is closed, so that no shutdown reaches a reused number.
    void Remove(uint64_t serial) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].serial != serial) continue;
            entries_.erase(entries_.begin() + ptrdiff_t(i));
            break;
        }
        changed_.notify_all();
    }
    // Waits (at most `ms`) until another connection may be served.
    bool WaitForRoom(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                                 [&] { return entries_.size() < size_t(kMaxConnections); });
    }
    // Shuts every connection down and waits until their threads are done.
    void StopAll() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (const Entry& e : entries_) ::shutdown(e.fd, SHUT_RDWR);
        changed_.wait(lock, [&] { return entries_.empty(); });
    }

private:
    struct Entry {
        int fd;
        uint64_t serial;
        bool pending; // not logged in yet
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
    uint64_t serial_ = 0;
};

void ServeConnection(Channel& ch, uint64_t serial, Connections& connections, const ServerOptions& options,
                     ModelStore& store, std::mutex& storeMutex) {
    // The hello must come soon: a connection that does not log in is not kept waiting for long.
    ch.SetTimeout(std::min(options.timeoutMs, kLoginTimeoutMs));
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
    connections.LoggedIn(serial);
    ch.SetTimeout(options.timeoutMs);
    if (IoStatus s = ch.Send(EncodeAnswer(Message::Hello, edmiOK, {})); s != IoStatus::Ok) {
        Log("connection dropped after the login: " + ch.Detail());
        return;
    }
    if (IoStatus s = ch.Receive(body, kMaxFrame); s != IoStatus::Ok) {
        Log("connection dropped before the request: " + ch.Detail());
        return;
    }
    std::string answer;
    {
        // The store is one database: requests are handled one at a time, transfers side by side.
        std::lock_guard<std::mutex> lock(storeMutex);
        answer = store.Handle(body);
    }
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
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, kListenBacklog) != 0) {
        Log("cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " + std::strerror(errno));
        ::close(listener);
        return 1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::printf("%u\n", unsigned(ntohs(addr.sin_port)));
    std::fflush(stdout);

    Connections connections;
    std::mutex storeMutex;
    while (!g_stop) {
        if (!connections.WaitForRoom(kStopPollMs))
            continue; // all connections busy: the next client waits in the backlog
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
        const uint64_t serial = connections.Add(fd);
        try {
            std::thread([fd, serial, &connections, &options, &store, &storeMutex] {
                Channel ch(fd);
                ServeConnection(ch, serial, connections, options, store, storeMutex);
                connections.Remove(serial); // before the channel closes the socket
            }).detach();
        } catch (const std::system_error& e) {
            Log(std::string("no thread for a connection: ") + e.what());
            connections.Remove(serial);
            ::close(fd);
        }
    }
    ::close(listener);
    connections.StopAll();
    return 0;
}

} // namespace edmserver
