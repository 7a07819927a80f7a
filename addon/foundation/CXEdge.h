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

// For standard hash containers keyed by CXEdge.
struct CXEdgeHasher {
    size_t operator()(const CXEdge& edge) const { return edge.Hash(); }
};
