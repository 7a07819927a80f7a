// Checked reads of stored property data: a value that the data left cannot hold throws instead of being
// read short, and a count is refused when its items cannot fit into the bytes left.
#pragma once

#include "foundation/CXStream.h"

#include <cstdint>

namespace psets {

inline int32_t ReadInt32(CXStream& stream) {
    if (stream.GetBytesLeft() < int32_t(sizeof(int32_t)))
        throw ExceptionCXStream(ExceptionCXStream::kNoMoreData);
    int32_t value = 0;
    stream >> value;
    return value;
}

inline uint8_t ReadByte(CXStream& stream) {
    if (stream.GetBytesLeft() < 1)
        throw ExceptionCXStream(ExceptionCXStream::kNoMoreData);
    uint8_t value = 0;
    stream >> value;
    return value;
}

// A count of items each at least minItemBytes long; negative counts and counts beyond the data left throw
// ExceptionCXStream kLength.
inline int32_t ReadCount(CXStream& stream, int32_t minItemBytes) {
    const int32_t count = ReadInt32(stream);
    if (count < 0 || (count > 0 && count > stream.GetBytesLeft() / minItemBytes))
        throw ExceptionCXStream(ExceptionCXStream::kLength);
    return count;
}

} // namespace psets
