// CXEdge: the ordered vertex-index pair that keys the edge tables of the geometry code.
#pragma once

#include <cstddef>
#include <cstdint>

struct CXEdge {
    int32_t first = 0;
    int32_t second = 0;

    bool operator==(const CXEdge& other) const { return first == other.first && second == other.second; }
    // Both indices as doubles; the four 32-bit halves of the two combined by exclusive or.
    uint32_t Hash() const;
};

// For standard hash containers keyed by CXEdge: both indices mixed into all bits. Hash() is no key for a
// table: it gives an edge and its reverse one value, and the indices of a loop (small integers, whose doubles
// differ only in a few high bits) a handful of values, so that a table of a long loop's edges puts nearly all of
// them into a few buckets and every lookup walks them.
struct CXEdgeHasher {
    size_t operator()(const CXEdge& edge) const {
        uint64_t x = (uint64_t(uint32_t(edge.first)) << 32) | uint32_t(edge.second);
        x ^= x >> 30; // the finaliser of splitmix64
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        x ^= x >> 31;
        return size_t(x);
    }
};
