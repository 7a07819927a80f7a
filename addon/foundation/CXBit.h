// CXBit: a fixed-size set of bits over 32-bit words (visited flags of the geometry algorithms).
#pragma once

#include <cstdint>
#include <memory>

// Bits 0 to capacity - 1 are usable, the capacity being the requested size rounded up to whole words.
// Access outside them, or to a set whose words could not be allocated, does nothing and tests false.
class CXBit {
public:
    explicit CXBit(int32_t n);
    CXBit(const CXBit&) = delete;
    CXBit& operator=(const CXBit&) = delete;

    void Set(int32_t i) {
        if (InRange(i))
            words_[size_t(i) >> 5] |= uint32_t(1) << (i & 31);
    }
    void Clear(int32_t i) {
        if (InRange(i))
            words_[size_t(i) >> 5] &= ~(uint32_t(1) << (i & 31));
    }
    bool Test(int32_t i) const { return InRange(i) && (words_[size_t(i) >> 5] >> (i & 31)) & 1u; }
    void ClearAll();

    int32_t GetCapacity() const { return capacity_; }
    int32_t GetRequestedSize() const { return requested_; }

private:
    bool InRange(int32_t i) const { return words_ && i >= 0 && i < capacity_; }

    std::unique_ptr<uint32_t[]> words_;
    int32_t capacity_ = 0;
    int32_t requested_ = 0;
};
