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
// someone else's wrong ones. A refusal is answered only after a delay that grows with the peer's refusals in
// the burst, and the refused connection keeps its place for the whole delay even when the guesser hangs up.
// At most kMaxWaitingRefusals refusals of one peer wait at a time; beyond that, logins from the peer are
// turned away unchecked until one of them is answered, so guessing stays bounded to that many guesses per
// delay. The log gets one line when a burst of refusals starts and one with the count when it ends.
class LoginThrottle {
public:
    explicit LoginThrottle(int firstDelayMs) : firstDelayMs_(firstDelayMs) {}

    // Whether the peer has as many refusals waiting as it may: its logins are then not checked.
    bool Full(uint32_t peer) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& w) { return w.first == peer; });
        return it != waiting_.end() && it->second >= kMaxWaitingRefusals;
    }

    // Notes a refused login of the peer: answers how long its refusal waits before it is answered, in
    // milliseconds (nothing for the first of a burst). Each call is paired with Answered.
    int Refused(uint32_t peer) {
        const int refused = log_.Note(peer, "login refused");
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& w) { return w.first == peer; });
        if (it == waiting_.end())
            it = waiting_.insert(waiting_.end(), {peer, 0});
        ++it->second;
        if (refused <= 1)
            return 0;
        const int doublings = std::min(refused - 2, 16);
        return int(std::min<int64_t>(int64_t(firstDelayMs_) << doublings, kMaxLoginDelayMs));
    }
    // The peer's refusal has been answered (or the server stops).
    void Answered(uint32_t peer) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& w) { return w.first == peer; });
        if (it != waiting_.end() && --it->second <= 0)
            waiting_.erase(it);
    }

    void Sweep(bool all = false) { log_.Sweep(all); }

private:
    const int firstDelayMs_;
    BurstLog log_{"logins refused"};
    std::mutex mutex_;
    std::vector<std::pair<uint32_t, int>> waiting_; // refusals of each peer not yet answered
};

// Sleeps `ms` in full (measured on the steady clock, never less), waking early only when the server stops.
void SleepUnlessStopping(int ms) {
    const auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
    while (!g_stop) {
        const auto now = SteadyClock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_for(std::min<SteadyClock::duration>(end - now, std::chrono::milliseconds(kStopPollMs)));
    }
}

// The connections being served, each by a thread of its own. At most kMaxConnections at a time (further
// clients wait in the listen backlog) and at most kMaxPendingLogins that have not logged in: when one more
// comes, the oldest of those is shut down, so clients that connect and say nothing cannot keep others out.
class Connections {
public:
    // Registers an accepted socket as not logged in; answers its serial. `pushedOut` tells whether the oldest
    // connection without a login was closed to make room.
    uint64_t Add(int fd, bool& pushedOut) {
        pushedOut = false;
        std::lock_guard<std::mutex> lock(mutex_);
        size_t pending = 0;
        Entry* oldest = nullptr;
        for (Entry& e : entries_) {
            if (!e.pending) continue;
            ++pending;
            if (!oldest || e.serial < oldest->serial) oldest = &e;
        }
        if (pending >= size_t(kMaxPendingLogins) && oldest) {
            pushedOut = true;
            ::shutdown(oldest->fd, SHUT_RDWR);
            oldest->pending = false; // it is on its way out
        }
        entries_.push_back(Entry{fd, ++serial_, true});
        return serial_;
    }
    // The connection's login has been checked: it no longer gives way to newer connections.
    void Checked(uint64_t serial) {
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

void ServeConnection(Channel& ch, uint32_t peer, uint64_t serial, Connections& connections, LoginThrottle& throttle,
                     BurstLog& dropped, const ServerOptions& options, ModelStore& store, std::mutex& storeMutex) {
    // The hello must come soon: a connection that does not log in is not kept waiting for long.
    ch.SetTimeout(std::min(options.timeoutMs, kLoginTimeoutMs));
    std::string body;
    // Before the login nothing larger than a hello is read.
    if (IoStatus s = ch.Receive(body, kMaxHelloFrame); s != IoStatus::Ok) {
        dropped.Note(peer, "connection dropped before the login (" + ch.Detail() + ")");
        return;
    }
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
    // A peer with as many refusals waiting as it may is turned away unchecked, in words that say why.
    if (throttle.Full(peer)) {
        std::fill(password.begin(), password.end(), '\0');
        ch.Send(EncodeAnswer(Message::Hello, edmiE_WRONG_PASSWORD,
                             "login not checked: too many refused logins from this address are still waiting; "
                             "try again in a few seconds"));
        return;
    }
    // Both texts are always compared, so the time does not tell which of them was wrong.
    const bool userOk = ConstantTimeEquals(user, options.user);
    const bool passwordOk = ConstantTimeEquals(password, options.password);
    std::fill(password.begin(), password.end(), '\0');
    if (!(userOk & passwordOk)) {
        // The refusal waits in full, holding its place (it no longer gives way to newer connections), so that
        // hanging up early gains a guesser nothing.
        connections.Checked(serial);
        SleepUnlessStopping(throttle.Refused(peer));
        throttle.Answered(peer);
        ch.Send(EncodeAnswer(Message::Hello, edmiE_WRONG_PASSWORD, "login refused: wrong user name or password"));
        return;
    }
    connections.Checked(serial);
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
    LoginThrottle throttle(options.loginDelayMs);
    BurstLog dropped("connections dropped before the login");
    std::mutex storeMutex;
    while (!g_stop) {
        throttle.Sweep();
        dropped.Sweep();
        if (!connections.WaitForRoom(kStopPollMs))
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
        bool pushedOut = false;
        const uint64_t serial = connections.Add(fd, pushedOut);
        const uint32_t peer = ntohl(peerAddress.sin_addr.s_addr);
        if (pushedOut)
            dropped.Note(peer, "connection without a login closed (too many wait)");
        try {
            std::thread([fd, peer, serial, &connections, &throttle, &dropped, &options, &store, &storeMutex] {
                Channel ch(fd);
                ServeConnection(ch, peer, serial, connections, throttle, dropped, options, store, storeMutex);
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
