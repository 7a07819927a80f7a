// The data manager's limit on the memory of its models (arena blocks and large arrays): past it a request fails
// as one the system refuses does, with std::bad_alloc, so that a process can keep the data manager within a
// budget, and the paths that meet a refusal can be run where the system would never refuse (a test, a build
// under AddressSanitizer, whose allocator ends the process instead of failing).
//
// The limit is read once from the environment variable EDMKIT_MEMORY_LIMIT_MB (a whole number of megabytes;
// unset, empty or 0: no limit) and can be changed with SetMemoryLimit.
#pragma once

#include <cstddef>

namespace edmkit::memory {

inline constexpr const char* kLimitVariable = "EDMKIT_MEMORY_LIMIT_MB";

// Counts `bytes` as taken; throws std::bad_alloc (counting nothing) when they would pass the limit.
void Take(size_t bytes);
// Gives back bytes taken before.
void Give(size_t bytes) noexcept;
// The limit in bytes (0: none), replacing the environment's; answers the one before.
size_t SetMemoryLimit(size_t bytes);
// The bytes taken now.
size_t Taken();

} // namespace edmkit::memory
