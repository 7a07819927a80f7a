// CXHandleReader: reads a host memory handle front to back (stored user data), never a partial value.
#pragma once

#include "hostlayer/HostLayer.h"

#include <cstdint>

class CXHandleReader {
public:
    static constexpr int32_t kInitialSize = 4096;
    static constexpr int32_t kGrowth = 4096;
    // Error codes of the last failed Read.
    static constexpr int32_t kErrorNone = 0;
    static constexpr int32_t kErrorBadRequest = 4; // null destination, no data, or a count below 1
    static constexpr int32_t kErrorAtEnd = 5;      // nothing left
    static constexpr int32_t kErrorShort = 6;      // fewer bytes left than asked for

    CXHandleReader() { Init(); }
    ~CXHandleReader() { Free(); }
    CXHandleReader(const CXHandleReader&) = delete;
    CXHandleReader& operator=(const CXHandleReader&) = delete;

    void Init();
    void Reset();
    // Takes over *handle (which becomes null) holding n valid bytes. False, with *handle left to the
    // caller, when there is no handle or an empty one, n is not positive, or n is more than the handle holds.
    bool Attach(HostHandle* handle, int32_t n);
    bool Read(void* destination, int32_t n);
    // Moves the unread bytes to the front.
    void Compact();
    // Releases the handle; keeps the initial size and the growth.
    void Free();

    int32_t GetError() const { return error_; }
    int32_t GetDataLength() const { return dataLength_; }
    int32_t GetReadPosition() const { return readPosition_; }
    int32_t GetHandleSize() const { return handleSize_; }
    int32_t Remaining() const { return dataLength_ - readPosition_; }

private:
    HostHandle handle_ = nullptr;
    int32_t handleSize_ = 0;
    int32_t dataLength_ = 0;
    int32_t writePosition_ = 0;
    int32_t readPosition_ = 0;
    int32_t initialSize_ = kInitialSize;
    int32_t growth_ = kGrowth;
    int32_t error_ = kErrorNone;
};
