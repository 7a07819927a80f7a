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
#include <ctime>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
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

using SteadyClock = std::chrono::steady_clock;

// A moment as UTC text for the log, to the second.
std::string TimeText(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    ::gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string AddressText(uint32_t address) {
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Log lines about one peer, bounded: the first of a burst is written, the rest are counted, and when the peer
// has been quiet for kLoginBurstQuietMs one line tells how many there were and between which times. Beyond
// kMaxThrottledPeers peers the rest share one entry.
class BurstLog {
public:
    // `more` ends the count line: "N more <more> from ADDRESS between TIME and TIME".
    explicit BurstLog(std::string more) : more_(std::move(more)) {}

    // Notes one event of the peer; its line (with the address and time) goes to the log when a burst starts.
    // Answers the peer's count of events in its burst so far, this one included.
    int Note(uint32_t peer, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto now = SteadyClock::now();
        EndQuietBursts(now);
        Peer* p = Find(peer);
        if (!p) {
            // Find answers the shared entry once the table is full, so this is the peer's own or the first shared.
            const bool full = peers_.size() >= size_t(kMaxThrottledPeers);
            peers_.push_back(Peer{full ? kOtherPeers : peer, full});
            p = &peers_.back();
        }
        if (p->count == 0) {
            p->burstStart = std::chrono::system_clock::now();
            Log(line + " from " + Name(*p) + " at " + TimeText(p->burstStart) +
                "; further ones from there are counted");
        }
        ++p->count;
        p->last = now;
        p->lastWall = std::chrono::system_clock::now();
        return p->count;
    }

    // The peer's count of events in its current burst (0 when it has none).
    int Count(uint32_t peer) {
        std::lock_guard<std::mutex> lock(mutex_);
        EndQuietBursts(SteadyClock::now());
        const Peer* p = Find(peer);
        return p ? p->count : 0;
    }

    // Ends the bursts that have gone quiet, with their log lines; all of them when `all`.
    void Sweep(bool all = false) {
        std::lock_guard<std::mutex> lock(mutex_);
        EndQuietBursts(all ? SteadyClock::time_point::max() : SteadyClock::now());
    }

private:
    static constexpr uint32_t kOtherPeers = 0; // 0.0.0.0 never connects: the shared entry of the rest
    struct Peer {
        uint32_t address;
        bool shared;
        int count = 0;
        SteadyClock::time_point last{};
        std::chrono::system_clock::time_point burstStart{}, lastWall{};
    };

    Peer* Find(uint32_t address, bool shared = false) {
        for (Peer& p : peers_)
            if (p.address == address && p.shared == shared)
                return &p;
        if (!shared && peers_.size() >= size_t(kMaxThrottledPeers))
            return Find(kOtherPeers, true);
        return nullptr;
    }
    static std::string Name(const Peer& p) { return p.shared ? "other addresses" : AddressText(p.address); }

    void EndQuietBursts(SteadyClock::time_point now) {
        for (size_t i = 0; i < peers_.size();) {
            Peer& p = peers_[i];
            const bool quiet = now == SteadyClock::time_point::max() ||
                               now - p.last >= std::chrono::milliseconds(kLoginBurstQuietMs);
            if (!quiet) {
                ++i;
                continue;
            }
            if (p.count > 1)
                Log(std::to_string(p.count - 1) + " more " + more_ + " from " + Name(p) + " between " +
                    TimeText(p.burstStart) + " and " + TimeText(p.lastWall));
            peers_.erase(peers_.begin() + ptrdiff_t(i));
        }
    }

    const std::string more_;
    std::mutex mutex_;
    std::vector<Peer> peers_;
};

// Refused logins by peer address. A login is checked as soon as it comes, so a right one never waits for
// someone else's wrong ones, and is never turned away for them. A refusal is answered only after a delay that
// grows with the peer's refusals in the burst; besides, the refusals of one peer are answered at most
// kMaxWaitingRefusals per kMaxLoginDelayMs, however many connections guess at once, so guessing stays bounded
// to that many guesses per longest delay. The log gets one line when a burst of refusals starts and one with
// the count when it ends.
class LoginThrottle {
public:
    explicit LoginThrottle(int firstDelayMs) : firstDelayMs_(firstDelayMs) {}

    // Notes a refused login of the peer: answers when its refusal is to be answered.
    SteadyClock::time_point Refused(uint32_t peer) {
        const int refused = log_.Note(peer, "login refused");
        const auto now = SteadyClock::now();
        int64_t delayMs = 0;
        if (refused > 1) {
            const int doublings = std::min(refused - 2, 16);
            delayMs = std::min<int64_t>(int64_t(firstDelayMs_) << doublings, kMaxLoginDelayMs);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Peers whose last refusal is answered by now no longer hold anything back.
        std::erase_if(lastAnswer_, [&](const auto& p) { return p.second <= now - kRefusalSpacing; });
        auto it = std::find_if(lastAnswer_.begin(), lastAnswer_.end(), [&](const auto& p) { return p.first == peer; });
        auto at = now + std::chrono::milliseconds(delayMs);
        if (it != lastAnswer_.end())
            at = std::max(at, it->second + kRefusalSpacing);
        else if (lastAnswer_.size() < size_t(kMaxThrottledPeers))
            it = lastAnswer_.insert(lastAnswer_.end(), {peer, at});
        if (it != lastAnswer_.end())
            it->second = at;
        return at;
    }

    void Sweep(bool all = false) { log_.Sweep(all); }

private:
    static constexpr auto kRefusalSpacing = std::chrono::milliseconds(kMaxLoginDelayMs / kMaxWaitingRefusals);
    const int firstDelayMs_;
    BurstLog log_{"logins refused"};
    std::mutex mutex_;
    std::vector<std::pair<uint32_t, SteadyClock::time_point>> lastAnswer_; // latest refusal answer of each peer
};

// Refused connections waiting for their answer. They are held here, off the connection places and without a
// thread each, so that guessers waiting out their delays never keep a right login from being served: one
// thread answers each refusal at its time and closes the connection (also when the guesser hung up before, so
// hanging up early gains a guesser nothing). At most kMaxHeldRefusals are held; beyond that a refusal is
// answered at once.
class RefusalQueue {
public:
    RefusalQueue() : thread_([this] { Run(); }) {}
    ~RefusalQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Holds the connection until `at`, then sends it `answer`. False (and the connection is left to the
    // caller) when the queue is full.
    bool Hold(Channel& ch, SteadyClock::time_point at, std::string answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_.size() >= size_t(kMaxHeldRefusals))
            return false;
        held_.push_back(Held{at, std::move(ch), std::move(answer)});
        std::push_heap(held_.begin(), held_.end(), Later);
        changed_.notify_all();
        return true;
    }

private:
    struct Held {
        SteadyClock::time_point at;
        Channel ch;
        std::string answer;
    };
    static bool Later(const Held& a, const Held& b) { return a.at > b.at; }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            if (held_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto at = held_.front().at;
            if (SteadyClock::now() < at) {
                changed_.wait_until(lock, std::min(at, SteadyClock::now() + std::chrono::milliseconds(kStopPollMs)));
                continue;
            }
            std::pop_heap(held_.begin(), held_.end(), Later);
            Held due = std::move(held_.back());
            held_.pop_back();
            lock.unlock();
            due.ch.SetTimeout(kRefusalSendMs); // a few bytes into an empty socket buffer: never a long wait
            due.ch.Send(due.answer);
            due.ch.Close();
            lock.lock();
        }
        held_.clear(); // the server stops: the held connections close unanswered
    }

    static constexpr int kRefusalSendMs = 100;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Held> held_; // a heap, the earliest answer first
    bool stopping_ = false;
    std::thread thread_;
};

// The connections being served, each by a thread of its own. At most kMaxConnections at a time (further
// clients wait in the listen backlog). A connection is silent until its hello has come. A silent one gives way
// to others only when it has been silent for kSilentGraceMs with nothing of its hello arrived: when more than
// kMaxPendingLogins are silent or all places are taken, the oldest such is shut down, so clients that connect
// and say nothing cannot keep others out, while clients that connected together and sent their hellos are all
// answered, however slowly the server gets to them.
class Connections {
public:
    // Registers an accepted socket of `peer` as silent; answers its serial. `pushedOut` gets the peer of a
    // silent connection closed to make room, if one was.
    uint64_t Add(int fd, uint32_t peer, std::optional<uint32_t>& pushedOut) {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t silent = size_t(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.silent; }));
        pushedOut = silent >= size_t(kMaxPendingLogins) ? PushOutSilent() : std::nullopt;
        entries_.push_back(Entry{fd, peer, ++serial_, true, SteadyClock::now()});
        return serial_;
    }
    // The connection's hello has come: it no longer gives way to newer connections.
    void Heard(uint64_t serial) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& e : entries_)
            if (e.serial == serial) e.silent = false;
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
    // Waits (at most `ms`) until another connection may be served; when all places are taken, a connection
    // silent for too long makes room. `pushedOut` gets its peer, if one was closed.
    bool WaitForRoom(int ms, std::optional<uint32_t>& pushedOut) {
        std::unique_lock<std::mutex> lock(mutex_);
        pushedOut = entries_.size() >= size_t(kMaxConnections) ? PushOutSilent() : std::nullopt;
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
        uint32_t peer;
        uint64_t serial;
        bool silent; // no hello yet
        SteadyClock::time_point accepted;
    };

    // Shuts down the oldest connection that has been silent past the grace time with nothing waiting to be
    // read (a hello that came but is not read yet is the server's delay, not the client's). Answers its peer.
    std::optional<uint32_t> PushOutSilent() {
        const auto graceEnd = SteadyClock::now() - std::chrono::milliseconds(kSilentGraceMs);
        for (Entry& e : entries_) { // in the order of acceptance
            if (!e.silent || e.accepted > graceEnd) continue;
            pollfd p{e.fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && !(p.revents & (POLLHUP | POLLERR))) {
                char c;
                if (::recv(e.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0) continue; // its hello is there
            }
            ::shutdown(e.fd, SHUT_RDWR);
            e.silent = false; // it is on its way out
            return e.peer;
        }
        return std::nullopt;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
    uint64_t serial_ = 0;
};

void ServeConnection(Channel& ch, uint32_t peer, uint64_t serial, Connections& connections, LoginThrottle& throttle,
                     RefusalQueue& refusals, BurstLog& dropped, const ServerOptions& options, ModelStore& store, std::mutex& storeMutex) {
    // The hello must come soon: a connection that does not log in is not kept waiting for long.
    ch.SetTimeout(std::min(options.timeoutMs, kLoginTimeoutMs));
    std::string body;
    // Before the login nothing larger than a hello is read.
    if (IoStatus s = ch.Receive(body, kMaxHelloFrame); s != IoStatus::Ok) {
        dropped.Note(peer, "connection dropped before the login (" + ch.Detail() + ")");
        return;
    }
    connections.Heard(serial);
    uint32_t version = 0;
    std::string user, password;
    if (!DecodeHello(body, version, user, password)) {
        dropped.Note(peer, "connection dropped before the login (not a hello of this protocol)");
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
        // The refusal waits in full, off the connection places.
        std::string refusal =
            EncodeAnswer(Message::Hello, edmiE_WRONG_PASSWORD, "login refused: wrong user name or password");
        if (!refusals.Hold(ch, throttle.Refused(peer), refusal))
            ch.Send(refusal);
        return;
    }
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
    // A file size limit fails the store's write (and the server says so) instead of ending the server.
    std::signal(SIGXFSZ, SIG_IGN);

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
    LoginThrottle throttle(options.loginDelayMs);
    RefusalQueue refusals;
    BurstLog dropped("connections dropped before the login");
    std::mutex storeMutex;
    while (!g_stop) {
        throttle.Sweep();
        dropped.Sweep();
        std::optional<uint32_t> pushedOut;
        const bool room = connections.WaitForRoom(kStopPollMs, pushedOut);
        if (pushedOut)
            dropped.Note(*pushedOut, "connection without a login closed (too many wait)");
        if (!room)
            continue; // all connections busy: the next client waits in the backlog
        pollfd p{listener, POLLIN, 0};
        int r = ::poll(&p, 1, kStopPollMs);
        if (r <= 0)
            continue; // timeout, or a signal: look at the flag again
        sockaddr_in peerAddress{};
        socklen_t peerLength = sizeof peerAddress;
        int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peerAddress), &peerLength,
                           SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Out of descriptors or memory: the pending connection stays readable, so wait instead of spinning.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                ::poll(nullptr, 0, kStopPollMs);
            continue;
        }
        const uint32_t peer = ntohl(peerAddress.sin_addr.s_addr);
        const uint64_t serial = connections.Add(fd, peer, pushedOut);
        if (pushedOut)
            dropped.Note(*pushedOut, "connection without a login closed (too many wait)");
        try {
            std::thread([fd, peer, serial, &connections, &throttle, &refusals, &dropped, &options, &store, &storeMutex] {
                Channel ch(fd);
                ServeConnection(ch, peer, serial, connections, throttle, refusals, dropped, options, store, storeMutex);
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
    throttle.Sweep(true);
    dropped.Sweep(true);
    return 0;
}

} // namespace edmserver
