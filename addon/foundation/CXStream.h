// CXStream, the growable byte stream in one host memory handle in which stored data is serialised, its
// exception, and CXMDFile, an in-memory text file over a stream.
#pragma once

#include "foundation/Guid.h"
#include "hostlayer/HostLayer.h"

#include <cstdint>
#include <exception>

class CXString;

// The byte-order sign of data written on this platform (the others are hostkit::kPlatformSignMac and
// hostkit::kPlatformSignMacIntel).
inline constexpr int32_t kPlatformSignThis = hostkit::kPlatformSignWin;

// A stream failure. The stream stays usable after one.
class ExceptionCXStream : public std::exception {
public:
    enum Code : int32_t {
        kNoMoreData = 0, // reading at the end of the data
        kAllocation = 1, // the handle cannot grow or be allocated
        kType = 2,       // not raised by the stream
        kLength = 3,     // a stored length exceeds the bytes left
        kNoHandle = 4,   // no handle, or a negative byte count or length
    };

    explicit ExceptionCXStream(int32_t code) : code_(code) {}
    int32_t GetCode() const { return code_; }
    const char* GetText() const;
    const char* what() const noexcept override { return GetText(); }

private:
    int32_t code_;
};

// Values are written in native (little-endian) order and converted on reading from the byte order named by the
// stream's platform sign, which a format's reader takes from its own header. The stream writes neither sign
// nor version itself. A 32-bit integer of stored data is int32_t or uint32_t: there is deliberately no
// overload for long.
class CXStream {
public:
    static constexpr int32_t kInitialSize = 128;     // bytes of a new or reset stream's handle

    CXStream();
    // A stream that only counts: its writes move its positions and data length and keep no bytes (it has no
    // handle and nothing to read), so that a record's size is known before the stream that takes it is sized.
    struct MeasureOnly {};
    explicit CXStream(MeasureOnly);
    CXStream(const CXStream& other); // throws kAllocation
    CXStream& operator=(const CXStream& other) { return Assign(other); }
    virtual ~CXStream();

    void Reset();
    CXStream& Assign(const CXStream& other); // throws kAllocation (after resetting this stream)
    // Takes `handle` as this stream's own (its former one is killed), its first `length` bytes as the data to
    // read: bytes already in memory are read where they lie instead of being copied. Positions start at 0.
    void AdoptHandle(HostHandle handle, int32_t length);

    // Grows the handle to at least `capacity` bytes in one step (a stream about to take a record of known size
    // is not grown a piece at a time); throws kAllocation and keeps the stream as it was when it cannot.
    void Reserve(int32_t capacity);
    bool IsMeasuring() const { return measuring_; }

    void WriteBytes(const void* data, int32_t count);
    // The stored form of a text (as operator<<(const CXString&)): its 32-bit length, then its bytes; both go in,
    // or neither.
    void WriteText(const char* text, int32_t length);
    // Reads a stored text's length as operator>>(CXString&) does, with its checks, and answers where its bytes
    // lie in the stream's memory (valid until the stream is next written); the read position moves past them.
    const char* ReadTextInPlace(int32_t* length);
    // Reads up to count bytes (fewer at the end of the data); answers how many were read.
    int32_t ReadBytes(void* data, int32_t count);

    CXStream& operator<<(char value);
    CXStream& operator<<(uint8_t value);
    CXStream& operator<<(int16_t value);
    CXStream& operator<<(uint16_t value);
    CXStream& operator<<(int32_t value);
    CXStream& operator<<(uint32_t value);
    CXStream& operator<<(uint64_t value);
    CXStream& operator<<(const GUID& value);
    CXStream& operator<<(const CXString& value);
    CXStream& operator<<(bool) = delete; // say which width is meant
    CXStream& operator<<(long) = delete;

    CXStream& operator>>(char& value);
    CXStream& operator>>(uint8_t& value);
    CXStream& operator>>(int16_t& value);
    CXStream& operator>>(uint16_t& value);
    CXStream& operator>>(int32_t& value);
    CXStream& operator>>(uint32_t& value);
    CXStream& operator>>(uint64_t& value);
    CXStream& operator>>(GUID& value);
    CXStream& operator>>(CXString& value);
    CXStream& operator>>(long&) = delete;

    // True when both hold the same data bytes (capacity does not matter).
    bool IsEqual(const CXStream& other) const;

    int32_t GetPlatformSign() const { return platformSign_; }
    void SetPlatformSign(int32_t sign) { platformSign_ = sign; }
    int32_t GetVersion() const { return version_; }
    void SetVersion(int32_t version) { version_ = version; }
    int32_t GetReadPos() const { return readPos_; }
    int32_t GetWritePos() const { return writePos_; }
    int32_t GetDataLength() const { return dataLength_; }
    int32_t GetCapacity() const { return capacity_; }
    int32_t GetBytesLeft() const { return dataLength_ > readPos_ ? dataLength_ - readPos_ : 0; }
    HostHandle GetHandle() const { return handle_; }
    // Positions are kept within the data; false (nothing changed) for a position outside it.
    bool SetReadPos(int32_t pos);
    bool SetWritePos(int32_t pos);

private:
    template <typename T>
    CXStream& ReadConverted(T& value);
    bool EnsureHandle(int32_t size);

    HostHandle handle_ = nullptr;
    int32_t capacity_ = 0; // the handle's size as this stream set it
    int32_t writePos_ = 0;
    int32_t readPos_ = 0;
    int32_t dataLength_ = 0;
    int32_t platformSign_ = kPlatformSignThis;
    int32_t version_ = 0;
    bool measuring_ = false;
};

// An abstract text file.
class CXBaseFile {
public:
    virtual ~CXBaseFile() = default;
    virtual bool Write(const char* text) = 0;
    virtual bool ReadLine(char* buffer, int32_t maximum) = 0;
    virtual bool Seek(int32_t pos) = 0;
    virtual int32_t Tell() = 0;
    virtual bool Flush() { return true; }
    virtual bool Clear() { return true; }
};

// A text file held in a CXStream. It never throws; failures answer false.
class CXMDFile : public CXBaseFile {
public:
    CXMDFile();
    ~CXMDFile() override;
    CXMDFile(const CXMDFile&) = delete;
    CXMDFile& operator=(const CXMDFile&) = delete;

    bool Write(const char* text) override;
    // Copies one line, its break ("\n" or "\r") included, or at most maximum + 1 bytes of it, and a terminator:
    // the buffer needs maximum + 2 bytes. False when the file is not open, is blocked, or nothing is left; a
    // line read answers true, the last one too, so that a loop over the lines does not drop it.
    bool ReadLine(char* buffer, int32_t maximum) override;
    bool Seek(int32_t pos) override;
    int32_t Tell() override;
    bool Clear() override;

    void SetOpen(bool open) { open_ = open; }
    void SetBlocked(bool blocked) { blocked_ = blocked; }
    bool IsOpen() const { return open_; }
    CXStream* GetStream() { return stream_; }

private:
    bool open_ = false;
    bool blocked_ = false;
    CXStream* stream_ = nullptr;
};
