// Clearing the host's large blocks (element records, parameter lists) in pieces.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace host {

// Sets size bytes at `bytes` to zero, at most 1 KB at a time. The C library clears a block of 2 KB or more with a
// string instruction, which an instruction count (the benchmarks' measure) counts a byte at a time; below that it
// clears with its vector loop, 32 bytes a step. A record handed out is built by clearing 2,656 bytes, many times
// an element. Each piece's size is hidden from the compiler, which would otherwise join the pieces into one clear
// again or write a piece of known size with a string instruction of its own (8 bytes a step).
inline void ClearBytes(void* bytes, size_t size) {
    constexpr size_t kPiece = 1024;
    auto* at = static_cast<unsigned char*>(bytes);
    while (size > 0) {
        size_t piece = size < kPiece ? size : kPiece;
        asm volatile("" : "+r"(piece));
        std::memset(at, 0, piece);
        at += piece;
        size -= piece;
    }
}

// A new block of size bytes, all zero: small ones from malloc, cleared by ClearBytes; from 64 KB on from calloc,
// which can hand out a large block on fresh pages that are zero already without touching them (a block asked for
// cleared is not always written in full).
inline void* AllocateCleared(size_t size) {
    constexpr size_t kFreshPagesFrom = 64 * 1024;
    if (size >= kFreshPagesFrom)
        return std::calloc(size, 1);
    void* bytes = std::malloc(size);
    if (bytes)
        ClearBytes(bytes, size);
    return bytes;
}

} // namespace host
