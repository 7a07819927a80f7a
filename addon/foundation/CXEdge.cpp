// CXEdge::Hash.
#include "foundation/CXEdge.h"

#include <cstring>

namespace {
uint64_t Bits(double d) {
    uint64_t u;
    // Copied byte by byte, since reading a double through a uint64_t pointer would break the
    // aliasing rules of C++.
    std::memcpy(&u, &d, sizeof u);
    return u;
}
} // namespace

uint32_t CXEdge::Hash() const {
    const uint64_t a = Bits(double(first));
    const uint64_t b = Bits(double(second));
    return uint32_t(b) ^ uint32_t(a) ^ uint32_t(a >> 32) ^ uint32_t(b >> 32);
}
