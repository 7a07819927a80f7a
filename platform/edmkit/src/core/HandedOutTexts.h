// The texts the data manager hands out to its callers, who release them with edmiFree: short ones come from
// blocks kept for them, so that the read-copy-release of an attribute's text (the most frequent read of an
// export) costs no heap call.
//
// A short text (with its terminating zero at most kLongestSlot bytes) takes a slot of the smallest of four
// sizes (32, 64, 128, 256 bytes) that holds it; each block of kBlockBytes, aligned to its size, holds slots of
// one size, so that edmiFree finds a pooled text's block from its address and tells it from a heap text (a
// longer one, or any text once kMaxBlocks blocks are in use), which it gives to `free`. A released slot goes to
// the free list of its size and is handed out again first. A text stays the caller's until released, whatever
// is opened, closed or released meanwhile; the blocks are freed when the database or the session is closed
// with no pooled text out (texts never released keep them). The state is plain data (no destructor runs at the
// library's unload or at a thread's end) and is guarded by a spin lock, so that a release from another thread
// is safe. Under the address sanitizer a slot's bytes beyond its text, and a released slot, are poisoned.
// A pooled text released twice (or an address inside one) would put its slot on a free list twice and hand it
// to two callers later: each block keeps a bit per slot out, and such a release aborts with a message.
#pragma once

#include <cstddef>

namespace edmkit::texts {

constexpr size_t kBlockBytes = 64 * 1024; // a block of slots of one size, aligned to its size
constexpr size_t kLongestSlot = 256;      // longer texts come from the heap
constexpr size_t kMaxBlocks = 64;         // 4 MB of pooled texts at most; beyond that, the heap

// `bytes` (text and zero) of storage for a handed-out text: a pooled slot, or a heap block when the text is
// long or the pool is full; null when out of memory.
char* Take(size_t bytes);
// Releases a text from Take (a pooled slot back to its list, anything else to `free`); null is ignored.
void Give(void* text);
// Frees the blocks when no pooled text is out (the close of the database or of a session).
void ReleaseIdle();

// For tests: pooled texts out, blocks held.
size_t PooledTextsOut();
size_t BlocksHeld();

} // namespace edmkit::texts
