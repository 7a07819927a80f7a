// The platform clock: milliseconds since start-up and the wall clock, both fixable for tests.
#pragma once

#include <cstdint>
#include <optional>

namespace win {

// Milliseconds since the process started, wrapping at 2^32 like the platform's tick counter.
uint32_t GetTickCount();

// Seconds since 1970-01-01 00:00 UTC.
int64_t CurrentUnixTime();

// Tests fix the wall clock (and the tick counter, in milliseconds) or give them back to the system.
void SetFixedUnixTime(std::optional<int64_t> seconds);
void SetFixedTickCount(std::optional<uint32_t> milliseconds);

} // namespace win
