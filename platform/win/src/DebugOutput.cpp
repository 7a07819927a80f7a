// Debug output channel with capture for tests.
#include "win/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace win {
namespace {

// Sends debug text either to a memory buffer or to stderr. While a capture runs, text goes to the
// buffer whatever the environment says; otherwise it reaches stderr only if IFC2X2_DEBUG is set.
// One mutex guards the flag and the buffer together.
struct Channel {
    std::mutex mutex;
    bool capturing = false;
    std::string kept;
};

Channel& TheChannel() {
    static Channel* channel = new Channel; // outlives every module's static destructors
    return *channel;
}

} // namespace

void OutputDebugString(const char* text) {
    if (!text)
        return;
    Channel& c = TheChannel();
    std::lock_guard lock(c.mutex);
    if (c.capturing) {
        c.kept += text;
        return;
    }
    if (std::getenv("IFC2X2_DEBUG"))
        std::fputs(text, stderr);
}

void BeginDebugCapture() {
    Channel& c = TheChannel();
    std::lock_guard lock(c.mutex);
    c.capturing = true;
    c.kept.clear();
}

std::string EndDebugCapture() {
    Channel& c = TheChannel();
    std::lock_guard lock(c.mutex);
    c.capturing = false;
    std::string out;
    // The swap also empties the buffer, so a later peek finds nothing.
    out.swap(c.kept);
    return out;
}

std::string PeekDebugCapture() {
    Channel& c = TheChannel();
    std::lock_guard lock(c.mutex);
    return c.kept;
}

} // namespace win
