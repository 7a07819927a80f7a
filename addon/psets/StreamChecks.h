// Checked reads of stored property data: a value that the data left cannot hold throws instead of being
// read short, and a count is refused when its items cannot fit into the bytes left.
#pragma once

#include "foundation/CXStream.h"
#include "foundation/CXString.h"

#include <cstdint>
#include <cstring>
#include <vector>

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

// A stream's data in this platform's byte order read in place, its handle locked once rather than for every
// value: each read checks and fails exactly as the stream's own read (or the checked read above) of the same
// value, and the stream's read position follows when the reader goes, also after a failure. A stream of another
// byte order or without handle is not Usable: read it through the stream.
class InPlaceReader {
public:
    explicit InPlaceReader(CXStream& stream)
        : stream_(stream), handle_(stream.GetHandle()), pos_(stream.GetReadPos()), end_(stream.GetDataLength()) {
        usable_ = handle_ && *handle_ && stream.GetPlatformSign() == kPlatformSignThis && MemHandle::Lock(handle_);
        if (usable_)
            data_ = *handle_;
    }
    ~InPlaceReader() {
        if (!usable_)
            return;
        stream_.SetReadPos(pos_);
        MemHandle::Unlock(handle_);
    }
    InPlaceReader(const InPlaceReader&) = delete;
    InPlaceReader& operator=(const InPlaceReader&) = delete;

    bool Usable() const { return usable_; }
    int32_t Left() const { return end_ > pos_ ? end_ - pos_ : 0; }

    // ReadInt32, ReadByte and ReadCount.
    int32_t Int32() {
        if (Left() < 4)
            throw ExceptionCXStream(ExceptionCXStream::kNoMoreData);
        int32_t value = 0;
        std::memcpy(&value, data_ + pos_, 4);
        pos_ += 4;
        return value;
    }
    uint8_t Byte() {
        if (Left() < 1)
            throw ExceptionCXStream(ExceptionCXStream::kNoMoreData);
        return uint8_t(data_[pos_++]);
    }
    int32_t Count(int32_t minItemBytes) {
        const int32_t count = Int32();
        if (count < 0 || (count > 0 && count > Left() / minItemBytes))
            throw ExceptionCXStream(ExceptionCXStream::kLength);
        return count;
    }
    // The stream's operator>> of a plain value of this platform's order: at the end of the data it fails, just
    // before it it takes the bytes left into the low bytes of the value (the others stay as they were).
    template <typename T>
    void Plain(T& value) {
        Bytes(&value, int32_t(sizeof value));
    }
    // The stream's ReadBytes of count bytes.
    void Bytes(void* out, int32_t count) {
        if (pos_ >= end_)
            throw ExceptionCXStream(ExceptionCXStream::kNoMoreData);
        const int32_t taken = Left() < count ? Left() : count;
        std::memcpy(out, data_ + pos_, size_t(taken));
        pos_ += taken;
    }
    // The stream's operator>> of a text: its length read as a plain value (at the end of the data it fails, just
    // before it it takes the bytes left), a negative length kNoHandle, one beyond the data kLength, and the text
    // up to its first zero byte assigned.
    void Text(CXString& out) {
        const int32_t length = TextLength();
        const size_t n = length > 0 ? strnlen(data_ + pos_, size_t(length)) : 0;
        out.Clear();
        if (out.Reserve(int32_t(n + 1)))
            out.Append(data_ + pos_, int32_t(n));
        pos_ += length;
    }
    // The same checks, the text left where it is: its offset (for At) and its length up to its first zero byte.
    void TextSpan(int32_t& offset, int32_t& length) {
        const int32_t stored = TextLength();
        offset = pos_;
        length = stored > 0 ? int32_t(strnlen(data_ + pos_, size_t(stored))) : 0;
        pos_ += stored;
    }
    // The bytes at an offset of the data, valid while the reader lives.
    const char* At(int32_t offset) const { return data_ + offset; }
    // The same checks, the text not kept.
    void SkipText() { pos_ += TextLength(); }

private:
    int32_t TextLength() {
        int32_t length = 0;
        Plain(length);
        if (length < 0)
            throw ExceptionCXStream(ExceptionCXStream::kNoHandle);
        if (length > Left())
            throw ExceptionCXStream(ExceptionCXStream::kLength);
        return length;
    }

    CXStream& stream_;
    HostHandle handle_;
    const char* data_ = nullptr;
    int32_t pos_;
    int32_t end_;
    bool usable_ = false;
};

// Values gathered for a stream in the form its own writes give them (this platform's byte order, a text as its
// length and bytes), and put into it with one write: a part of many small values does not lock the stream's
// handle for each. A buffer that knows its stream puts a long text (kDirectBytes and more) straight into it,
// after what was gathered before: such a text is not held once more in the buffer.
class PartBuffer {
public:
    PartBuffer() { bytes_.reserve(kFirstRoom); }
    explicit PartBuffer(CXStream& stream) : PartBuffer() { stream_ = &stream; }

    void Int32(int32_t value) { Append(&value, sizeof value); }
    void Byte(uint8_t value) { bytes_.push_back(char(value)); }
    void Guid(const GUID& value) { Append(&value, sizeof value); }
    // As the stream's operator<< of a text: a text without buffer is written empty.
    void Text(const CXString& value) {
        const int32_t length = value.HasBuffer() ? value.GetLength() : 0;
        Int32(length);
        Append(value.GetText(), size_t(length));
    }
    // The same for an attribute's text.
    template <class Text>
    void TextOf(const Text& value) {
        const int32_t length = value.GetLength();
        Int32(length);
        Append(value.GetText(), size_t(length));
    }
    void Append(const void* data, size_t count) {
        const char* from = static_cast<const char*>(data);
        if (stream_ && count >= kDirectBytes) {
            WriteTo(*stream_);
            stream_->WriteBytes(from, int32_t(count));
            return;
        }
        bytes_.insert(bytes_.end(), from, from + count);
    }
    // Writes what was gathered at the stream's write position and starts over.
    void WriteTo(CXStream& stream) {
        if (!bytes_.empty())
            stream.WriteBytes(bytes_.data(), int32_t(bytes_.size()));
        bytes_.clear();
    }

private:
    static constexpr size_t kFirstRoom = 512;
    static constexpr size_t kDirectBytes = 64 * 1024;
    std::vector<char> bytes_;
    CXStream* stream_ = nullptr;
};

} // namespace psets
