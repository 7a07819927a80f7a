// A loopback TCP connection carrying length-prefixed frames, with every wait bounded in time. Used by the
// client calls and by the server program alike.
//
// A frame is a 32-bit little-endian body length followed by the body. Receiving checks the length against
// the caller's maximum before anything is allocated, grows the buffer only as bytes arrive (a peer that
// announces a large frame and sends little costs little), and gives up when the peer falls behind: a
// transfer has `timeout` plus one second per kMinTransferRate bytes already moved, measured from its start,
// so a peer that dribbles bytes cannot hold the other side forever.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace edmkit::remote {

enum class IoStatus {
    Ok,
    Refused,   // nothing listens at the address, or the connection could not be made
    Closed,    // the peer closed the connection before the first byte of a frame
    Truncated, // the peer closed the connection inside a frame
    TooLong,   // the frame length is over the caller's maximum
    Empty,     // a frame of length 0 (never sent by either side)
    Timeout,   // the peer did not keep up in time
    Failed,    // any other socket error
};

class Channel {
public:
    Channel() = default;
    // Takes over a connected socket (the server's accepted connections); it is made non-blocking.
    explicit Channel(int fd);
    ~Channel();
    Channel(Channel&& other) noexcept;
    Channel& operator=(Channel&& other) noexcept;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Connects to a numeric IPv4 address within `connectTimeoutMs`.
    IoStatus Connect(uint32_t addressHostOrder, uint16_t port, int connectTimeoutMs);
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds > 0 ? milliseconds : 1; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    IoStatus Send(std::string_view body);
    IoStatus Receive(std::string& body, uint32_t maxLength);

    // What went wrong in the last failed operation, for messages (no data of the frames in it).
    const std::string& Detail() const { return detail_; }

private:
    // Waits until the socket is ready for `events` or the deadline (a steady-clock time in ms) passes.
    IoStatus Wait(short events, int64_t deadlineMs);
    IoStatus ReadExactly(char* out, size_t n, int64_t startMs, uint64_t& moved, bool frameStart);

    int fd_ = -1;
    int timeoutMs_ = 10000;
    std::string detail_;
};

} // namespace edmkit::remote
