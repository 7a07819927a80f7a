// Registered window messages: a process-wide table that gives every distinct message name its own id, the
// same id for the same name from every module of the process.
#pragma once

#include <cstdint>

namespace win {

// Ids run from 0xC000 to 0xFFFF, handed out in order of first registration.
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000u;
inline constexpr uint32_t kLastRegisteredMessage = 0xFFFFu;

// The id of a message name, registering it on first use. Names compare without regard to ASCII letter case,
// as the platform compares them. 0 for a null or empty name and when every id is taken.
uint32_t RegisterWindowMessage(const char* name);

// The id a name was registered with, or 0 when it never was (does not register).
uint32_t RegisteredWindowMessage(const char* name);

} // namespace win
