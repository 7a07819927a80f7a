// Frames over a non-blocking TCP socket, each wait bounded by poll.
#include "remote/Channel.h"

#include "remote/Protocol.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace edmkit::remote {

namespace {

// Bytes read or written per system call.
constexpr size_t kChunk = 64 * 1024;

// Deadlines are built and compared on the steady clock, so a change of the system time during a
// transfer neither shortens nor stretches a wait.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The end of a transfer's time: the timeout plus the time that `moved` bytes may take at the least rate.
int64_t Deadline(int64_t startMs, int timeoutMs, uint64_t moved) {
    return startMs + timeoutMs + int64_t(moved * 1000 / kMinTransferRate);
}

bool SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

// Takes ownership of `fd`, which the destructor closes; a negative value gives a closed channel.
// Non-blocking mode matters because Send and ReadExactly try the call first and turn to the
// bounded Wait only when it would block.
Channel::Channel(int fd) : fd_(fd) {
    if (fd_ >= 0)
        SetNonBlocking(fd_);
}

Channel::~Channel() { Close(); }

Channel::Channel(Channel&& other) noexcept
    : fd_(other.fd_), timeoutMs_(other.timeoutMs_), detail_(std::move(other.detail_)) {
    // The source gives up the descriptor, otherwise its destructor would close the socket that
    // this object now uses.
    other.fd_ = -1;
}

Channel& Channel::operator=(Channel&& other) noexcept {
    if (this != &other) {
        // The socket held so far is released first, or its descriptor would leak when fd_ is
        // overwritten. The self-assignment test above keeps this from closing the very socket
        // being moved.
        Close();
        fd_ = other.fd_;
        timeoutMs_ = other.timeoutMs_;
        detail_ = std::move(other.detail_);
        other.fd_ = -1;
    }
    return *this;
}

// May be called repeatedly: fd_ becomes -1 after the first call, and IsOpen, Send and Receive take
// a negative value as closed. Resetting it also prevents a second close from hitting a descriptor
// number the system has since reused.
void Channel::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

IoStatus Channel::Wait(short events, int64_t deadlineMs) {
    for (;;) {
        // The time left is worked out afresh on each round, so interrupted or shortened polls
        // cannot extend the deadline.
        int64_t left = deadlineMs - NowMs();
        if (left <= 0) {
            detail_ = "the peer did not keep up within the time limit";
            return IoStatus::Timeout;
        }
        pollfd p{fd_, events, 0};
        // A poll lasts at most 60000 ms, which keeps the 64-bit remainder within int. With 150000
        // ms left, it polls for up to 60000, 60000 and then about 30000 ms. A result of 0 or EINTR
        // just goes round the loop again.
        int r = ::poll(&p, 1, int(left > 60000 ? 60000 : left));
        if (r > 0)
            return IoStatus::Ok; // readable, writable, or an error that the next call reports
        if (r < 0 && errno != EINTR) {
            detail_ = std::string("waiting on the connection failed: ") + std::strerror(errno);
            return IoStatus::Failed;
        }
    }
}

// Any connection already open is dropped first. Each failure after the socket exists closes it
// again, so the channel is open only when Ok is returned.
IoStatus Channel::Connect(uint32_t addressHostOrder, uint16_t port, int connectTimeoutMs) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        detail_ = std::string("no socket: ") + std::strerror(errno);
        return IoStatus::Failed;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(addressHostOrder);
    int r = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // On a non-blocking socket EINPROGRESS means the handshake goes on in the background, so only
    // other errors are final here.
    if (r != 0 && errno != EINPROGRESS) {
        detail_ = std::string("connection failed: ") + std::strerror(errno);
        Close();
        return IoStatus::Refused;
    }
    if (r != 0) {
        IoStatus w = Wait(POLLOUT, NowMs() + (connectTimeoutMs > 0 ? connectTimeoutMs : 1));
        if (w != IoStatus::Ok) {
            if (w == IoStatus::Timeout)
                detail_ = "the connection was not accepted within the time limit";
            Close();
            return w;
        }
        // Writability only tells that the attempt has ended, not that it succeeded; SO_ERROR holds
        // the outcome. If getsockopt itself fails, err is still 0 and the message falls back to
        // errno.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            detail_ = std::string("connection failed: ") + std::strerror(err ? err : errno);
            Close();
            return IoStatus::Refused;
        }
    }
    // Send passes the 4-byte length and the body in separate calls. Without TCP_NODELAY the system
    // could hold back a small body until the length has been acknowledged.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return IoStatus::Ok;
}

IoStatus Channel::Send(std::string_view body) {
    if (fd_ < 0) {
        detail_ = "the connection is closed";
        return IoStatus::Failed;
    }
    // Refused before any byte goes out, so the stream stays at a frame boundary. Zero is refused
    // too, since Receive reports a zero length as an error.
    if (body.empty() || body.size() > kMaxFrame) {
        detail_ = "frame length out of range";
        return IoStatus::TooLong;
    }
    char head[4];
    const uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        head[i] = char((n >> (8 * i)) & 0xFF);
    const int64_t start = NowMs();
    // Shared by both sendAll calls, together with `start`, so length and body count as one
    // transfer with one time allowance.
    uint64_t moved = 0;
    auto sendAll = [&](const char* p, size_t len) -> IoStatus {
        while (len > 0) {
            // MSG_NOSIGNAL makes a vanished peer show up as EPIPE instead of a SIGPIPE that would
            // end the process by default.
            ssize_t w = ::send(fd_, p, len < kChunk ? len : kChunk, MSG_NOSIGNAL);
            if (w > 0) {
                p += w;
                len -= size_t(w);
                moved += uint64_t(w);
                continue;
            }
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (IoStatus s = Wait(POLLOUT, Deadline(start, timeoutMs_, moved)); s != IoStatus::Ok)
                    return s;
                continue;
            }
            detail_ = std::string("sending failed: ") + std::strerror(errno);
            return errno == EPIPE || errno == ECONNRESET ? IoStatus::Closed : IoStatus::Failed;
        }
        return IoStatus::Ok;
    };
    if (IoStatus s = sendAll(head, 4); s != IoStatus::Ok)
        return s;
    return sendAll(body.data(), body.size());
}

// `moved` runs on across the calls for one frame, so the deadline covers the whole frame. An end
// of stream is a clean Closed only if nothing of the frame has arrived; after two of the four
// length bytes it is Truncated.
IoStatus Channel::ReadExactly(char* out, size_t n, int64_t startMs, uint64_t& moved, bool frameStart) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(fd_, out + got, n - got, 0);
        if (r > 0) {
            got += size_t(r);
            moved += uint64_t(r);
            continue;
        }
        if (r == 0) {
            if (frameStart && moved == 0) {
                detail_ = "the peer closed the connection without sending anything";
                return IoStatus::Closed;
            }
            detail_ = "the peer closed the connection inside a frame after " + std::to_string(moved) + " bytes";
            return IoStatus::Truncated;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (IoStatus s = Wait(POLLIN, Deadline(startMs, timeoutMs_, moved)); s != IoStatus::Ok)
                return s;
            continue;
        }
        detail_ = std::string("receiving failed: ") + std::strerror(errno);
        return errno == ECONNRESET ? IoStatus::Truncated : IoStatus::Failed;
    }
    return IoStatus::Ok;
}

IoStatus Channel::Receive(std::string& body, uint32_t maxLength) {
    body.clear();
    if (fd_ < 0) {
        detail_ = "the connection is closed";
        return IoStatus::Failed;
    }
    const int64_t start = NowMs();
    uint64_t moved = 0;
    unsigned char head[4];
    if (IoStatus s = ReadExactly(reinterpret_cast<char*>(head), 4, start, moved, true); s != IoStatus::Ok)
        return s;
    // Each byte is widened to unsigned before shifting, so a high top byte cannot run into a sign
    // bit. The bytes 05 01 00 00 give 5 + 256 = 261.
    const uint32_t n = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    if (n == 0) {
        detail_ = "a frame of length 0";
        return IoStatus::Empty;
    }
    if (n > maxLength) {
        detail_ = "a frame of " + std::to_string(n) + " bytes, over the limit of " + std::to_string(maxLength);
        return IoStatus::TooLong;
    }
    // Grown as the bytes arrive, never to the announced length at once.
    while (body.size() < n) {
        size_t have = body.size();
        // A body of 100000 bytes is read in steps of 65536 and 34464; the next step is allocated
        // only once the previous one is full.
        size_t step = n - have < kChunk ? n - have : kChunk;
        body.resize(have + step);
        if (IoStatus s = ReadExactly(body.data() + have, step, start, moved, false); s != IoStatus::Ok) {
            // Callers never see a partial body: on failure, what had arrived is thrown away.
            body.clear();
            return s;
        }
    }
    return IoStatus::Ok;
}

} // namespace edmkit::remote
