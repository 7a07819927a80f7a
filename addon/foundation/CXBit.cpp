// CXBit: construction and clearing of the word array.
#include "foundation/CXBit.h"

#include <cstring>
#include <new>

CXBit::CXBit(int32_t n) : requested_(n) {
    if (n <= 0)
        return;
    const int64_t words = (int64_t(n) + 31) / 32;
    if (words * 32 > INT32_MAX)
        return; // the rounded capacity would not fit a bit index
    words_.reset(new (std::nothrow) uint32_t[size_t(words)]());
    if (words_)
        capacity_ = int32_t(words * 32);
}

void CXBit::ClearAll() {
    if (words_)
        std::memset(words_.get(), 0, sizeof(uint32_t) * size_t(capacity_ / 32));
}
