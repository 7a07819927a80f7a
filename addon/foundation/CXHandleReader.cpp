// CXHandleReader: bounds are checked against the valid data before every copy.
#include "foundation/CXHandleReader.h"

#include <cstring>

// Forgets handle_ without releasing it, so a reader that holds one must go through Free instead.
void CXHandleReader::Init() {
    handle_ = nullptr;
    handleSize_ = 0;
    dataLength_ = 0;
    writePosition_ = 0;
    readPosition_ = 0;
    initialSize_ = kInitialSize;
    growth_ = kGrowth;
    error_ = kErrorNone;
}

// The handle stays, but with no valid bytes: a Read after this fails with kErrorBadRequest, not
// kErrorAtEnd.
void CXHandleReader::Reset() {
    dataLength_ = 0;
    writePosition_ = 0;
    readPosition_ = 0;
}

bool CXHandleReader::Attach(HostHandle* handle, int32_t n) {
    if (!handle || !*handle || !**handle || n <= 0)
        return false;
    const int32_t size = MemHandle::GetSize(*handle);
    // The length comes with stored data; reading past the block would leave it.
    if (size <= 0 || n > size)
        return false;
    // Released only after the checks, so a refused Attach leaves the data held so far readable.
    Free();
    handle_ = *handle;
    *handle = nullptr;
    handleSize_ = size;
    dataLength_ = n;
    return true;
}

bool CXHandleReader::Read(void* destination, int32_t n) {
    if (!destination || !handle_ || !*handle_ || dataLength_ <= 0 || n < 1) {
        error_ = kErrorBadRequest;
        return false;
    }
    const int32_t left = dataLength_ - readPosition_;
    if (left <= 0) {
        error_ = kErrorAtEnd;
        return false;
    }
    // A failed read does not move the position: with 2 bytes left, asking for 4 fails and asking
    // for 2 then succeeds.
    if (left < n) {
        error_ = kErrorShort;
        return false;
    }
    std::memcpy(destination, *handle_ + readPosition_, size_t(n));
    readPosition_ += n;
    return true;
}

void CXHandleReader::Compact() {
    if (!handle_ || !*handle_ || readPosition_ <= 0)
        return;
    const int32_t left = dataLength_ - readPosition_;
    // memmove, because the ranges can overlap: with 3 of 10 bytes read, 7 move down by 3.
    if (left > 0)
        std::memmove(*handle_, *handle_ + readPosition_, size_t(left));
    dataLength_ = left > 0 ? left : 0;
    readPosition_ = 0;
}

void CXHandleReader::Free() {
    // Saved because Init puts the defaults back.
    const int32_t initialSize = initialSize_;
    const int32_t growth = growth_;
    if (handle_)
        MemHandle::Kill(&handle_);
    Init();
    initialSize_ = initialSize;
    growth_ = growth;
}
