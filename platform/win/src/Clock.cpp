// Platform clock with optional fixed values for tests.
#include "win/Clock.h"

#include <atomic>
#include <chrono>

namespace win {
namespace {

// Serves a tick counter and a wall clock, each of which can be overridden. Each clock has an
// atomic value and an atomic flag; the getters look at the flag first and read the system clock
// only while it is off.
std::atomic<bool> g_timeFixed{false};
std::atomic<int64_t> g_fixedTime{0};
std::atomic<bool> g_tickFixed{false};
std::atomic<uint32_t> g_fixedTick{0};

const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();

} // namespace

uint32_t GetTickCount() {
    if (g_tickFixed.load())
        return g_fixedTick.load();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start);
    // The narrowing keeps the low 32 bits, so after 4294967295 ms (about 49.7 days) the count goes
    // on from 0.
    return uint32_t(uint64_t(ms.count()));
}

int64_t CurrentUnixTime() {
    if (g_timeFixed.load())
        return g_fixedTime.load();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SetFixedUnixTime(std::optional<int64_t> seconds) {
    // The value goes in before the flag, so a reader that sees the flag newly set also finds the
    // new value.
    g_fixedTime.store(seconds.value_or(0));
    g_timeFixed.store(seconds.has_value());
}

void SetFixedTickCount(std::optional<uint32_t> milliseconds) {
    g_fixedTick.store(milliseconds.value_or(0));
    g_tickFixed.store(milliseconds.has_value());
}

} // namespace win
