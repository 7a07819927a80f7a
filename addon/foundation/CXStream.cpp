// CXStream, ExceptionCXStream and CXMDFile.
#include "foundation/CXStream.h"

#include "foundation/CXString.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr int64_t kMaxHandleSize = std::numeric_limits<int32_t>::max();

// Grants access to a handle's bytes for the duration of a copy.
class LockedBytes {
public:
    explicit LockedBytes(HostHandle handle) : handle_(handle) { MemHandle::Lock(handle_); }
    ~LockedBytes() { MemHandle::Unlock(handle_); }
    LockedBytes(const LockedBytes&) = delete;
    LockedBytes& operator=(const LockedBytes&) = delete;
    char* Data() const { return *handle_; }

private:
    HostHandle handle_;
};

} // namespace

// ---- ExceptionCXStream -------------------------------------------------------------------------------------

const char* ExceptionCXStream::GetText() const {
    switch (code_) {
    case kNoMoreData: return "No more data!";
    case kAllocation: return "Allocation error!";
    case kType: return "Type error!";
    case kLength: return "Length error!";
    default: return "No error!";
    }
}

// ---- CXStream: life cycle ----------------------------------------------------------------------------------

CXStream::CXStream() {
    handle_ = MemHandle::Allocate(kInitialSize);
    if (handle_)
        capacity_ = kInitialSize;
}

CXStream::CXStream(MeasureOnly) : measuring_(true) {}

CXStream::CXStream(const CXStream& other)
    : writePos_(other.writePos_), readPos_(other.readPos_), dataLength_(other.dataLength_),
      platformSign_(other.platformSign_), version_(other.version_), measuring_(other.measuring_) {
    if (!other.handle_)
        return;
    handle_ = MemHandle::Allocate(other.capacity_);
    if (!handle_)
        throw ExceptionCXStream(ExceptionCXStream::kAllocation);
    capacity_ = other.capacity_;
    if (capacity_ > 0) {
        LockedBytes source(other.handle_), target(handle_);
        std::memcpy(target.Data(), source.Data(), size_t(capacity_));
    }
}

CXStream::~CXStream() {
    MemHandle::Kill(&handle_);
}

void CXStream::Reset() {
    writePos_ = readPos_ = dataLength_ = 0;
    platformSign_ = kPlatformSignThis;
    version_ = 0;
    if (measuring_)
        return;
    if (handle_) {
        if (MemHandle::Resize(handle_, kInitialSize))
            capacity_ = kInitialSize;
    } else {
        EnsureHandle(kInitialSize);
    }
}

void CXStream::AdoptHandle(HostHandle handle, int32_t length) {
    MemHandle::Kill(&handle_);
    measuring_ = false;
    handle_ = handle;
    capacity_ = handle_ ? int32_t(MemHandle::GetSize(handle_)) : 0;
    if (length < 0)
        length = 0;
    if (length > capacity_)
        length = capacity_;
    writePos_ = dataLength_ = length;
    readPos_ = 0;
    platformSign_ = kPlatformSignThis;
    version_ = 0;
}

bool CXStream::EnsureHandle(int32_t size) {
    if (handle_)
        return true;
    handle_ = MemHandle::Allocate(size);
    capacity_ = handle_ ? size : 0;
    return handle_ != nullptr;
}

CXStream& CXStream::Assign(const CXStream& other) {
    if (this == &other)
        return *this;
    if (!other.handle_) {
        Reset();
        return *this;
    }
    bool ok = true;
    if (!handle_) {
        ok = EnsureHandle(other.capacity_ > kInitialSize ? other.capacity_ : kInitialSize);
    } else if (capacity_ < other.capacity_) {
        ok = MemHandle::Resize(handle_, other.capacity_) != nullptr;
        if (ok)
            capacity_ = other.capacity_;
    }
    if (!ok) {
        Reset();
        throw ExceptionCXStream(ExceptionCXStream::kAllocation);
    }
    if (other.capacity_ > 0) {
        LockedBytes source(other.handle_), target(handle_);
        std::memcpy(target.Data(), source.Data(), size_t(other.capacity_));
    }
    writePos_ = other.writePos_;
    readPos_ = other.readPos_;
    dataLength_ = other.dataLength_;
    platformSign_ = other.platformSign_;
    version_ = other.version_;
    return *this;
}

// ---- raw bytes ---------------------------------------------------------------------------------------------

void CXStream::Reserve(int32_t capacity) {
    if (measuring_ || capacity <= capacity_)
        return;
    if (!handle_) {
        if (!EnsureHandle(capacity))
            throw ExceptionCXStream(ExceptionCXStream::kAllocation);
        return;
    }
    if (!MemHandle::Resize(handle_, capacity))
        throw ExceptionCXStream(ExceptionCXStream::kAllocation);
    capacity_ = capacity;
}

void CXStream::WriteBytes(const void* data, int32_t count) {
    if (count == 0)
        return;
    if (count < 0 || !data)
        throw ExceptionCXStream(ExceptionCXStream::kNoHandle);
    int64_t end = int64_t(writePos_) + count;
    if (end > kMaxHandleSize)
        throw ExceptionCXStream(ExceptionCXStream::kAllocation);
    if (measuring_) {
        if (end > dataLength_)
            dataLength_ = int32_t(end);
        writePos_ = int32_t(end);
        return;
    }
    // A stream whose handle could not be made gets another chance rather than losing the bytes.
    if (!handle_ && !EnsureHandle(kInitialSize))
        throw ExceptionCXStream(ExceptionCXStream::kAllocation);
    if (end > capacity_) {
        // Grown by half again, so that a stream written a value at a time is copied a few times only; but a
        // large first write into an empty stream (a whole stored record read back) gets just its room: the model
        // tree of a large project is not held with half as much again unused.
        constexpr int64_t kLargeFirstWrite = int64_t(1) << 16;
        int64_t size = int64_t(capacity_) * 3 / 2;
        if (size < end)
            size = dataLength_ == 0 && writePos_ == 0 && end > kLargeFirstWrite ? end : end * 3 / 2;
        if (size > kMaxHandleSize)
            size = end;
        if (!MemHandle::Resize(handle_, int32_t(size)))
            throw ExceptionCXStream(ExceptionCXStream::kAllocation);
        capacity_ = int32_t(size);
    }
    if (end > dataLength_)
        dataLength_ = int32_t(end);
    // The bytes of a value or two at a time, on every field the tree and the stored data write: copied through
    // the handle's pointer as it stands, since nothing between here and the copy can move the block (the
    // handle is only resized above).
    std::memcpy(*handle_ + writePos_, data, size_t(count));
    writePos_ = int32_t(end);
}

int32_t CXStream::ReadBytes(void* data, int32_t count) {
    if (!handle_ || count < 0)
        throw ExceptionCXStream(ExceptionCXStream::kNoHandle);
    if (readPos_ >= dataLength_)
        throw ExceptionCXStream(ExceptionCXStream::kNoMoreData);
    if (count == 0)
        return 0;
    if (!data)
        throw ExceptionCXStream(ExceptionCXStream::kNoHandle);
    int32_t left = dataLength_ - readPos_;
    if (count > left)
        count = left;
    std::memcpy(data, *handle_ + readPos_, size_t(count)); // as in WriteBytes: nothing can move the block here
    readPos_ += count;
    return count;
}

bool CXStream::SetReadPos(int32_t pos) {
    if (pos < 0 || pos > dataLength_)
        return false;
    readPos_ = pos;
    return true;
}

bool CXStream::SetWritePos(int32_t pos) {
    if (pos < 0 || pos > dataLength_)
        return false;
    writePos_ = pos;
    return true;
}

// ---- values ------------------------------------------------------------------------------------------------

CXStream& CXStream::operator<<(char value) {
    WriteBytes(&value, 1);
    return *this;
}

CXStream& CXStream::operator<<(uint8_t value) {
    WriteBytes(&value, 1);
    return *this;
}

CXStream& CXStream::operator<<(int16_t value) {
    WriteBytes(&value, sizeof value);
    return *this;
}

CXStream& CXStream::operator<<(uint16_t value) {
    WriteBytes(&value, sizeof value);
    return *this;
}

CXStream& CXStream::operator<<(int32_t value) {
    WriteBytes(&value, sizeof value);
    return *this;
}

CXStream& CXStream::operator<<(uint32_t value) {
    WriteBytes(&value, sizeof value);
    return *this;
}

CXStream& CXStream::operator<<(uint64_t value) {
    WriteBytes(&value, sizeof value);
    return *this;
}

CXStream& CXStream::operator<<(const GUID& value) {
    WriteBytes(&value, sizeof value);
    return *this;
}

CXStream& CXStream::operator<<(const CXString& value) {
    WriteText(value.GetText(), value.HasBuffer() ? value.GetLength() : 0);
    return *this;
}

void CXStream::WriteText(const char* text, int32_t length) {
    // A length without its characters would misread everything after it: both go in, or neither.
    int32_t writePos = writePos_, dataLength = dataLength_;
    try {
        *this << length;
        WriteBytes(text, length);
    } catch (const ExceptionCXStream&) {
        writePos_ = writePos;
        dataLength_ = dataLength;
        throw;
    }
}

// A short read fills only the first bytes of the value (the low-order ones on this platform).
template <typename T>
CXStream& CXStream::ReadConverted(T& value) {
    ReadBytes(&value, int32_t(sizeof value));
    if (platformSign_ != kPlatformSignThis)
        HostConvertByteOrder(platformSign_, &value, int32_t(sizeof value));
    return *this;
}

CXStream& CXStream::operator>>(char& value) {
    ReadBytes(&value, 1);
    return *this;
}

CXStream& CXStream::operator>>(uint8_t& value) {
    ReadBytes(&value, 1);
    return *this;
}

CXStream& CXStream::operator>>(int16_t& value) { return ReadConverted(value); }
CXStream& CXStream::operator>>(uint16_t& value) { return ReadConverted(value); }
CXStream& CXStream::operator>>(int32_t& value) { return ReadConverted(value); }
CXStream& CXStream::operator>>(uint32_t& value) { return ReadConverted(value); }
CXStream& CXStream::operator>>(uint64_t& value) { return ReadConverted(value); }

CXStream& CXStream::operator>>(GUID& value) {
    ReadConverted(value.data1);
    ReadConverted(value.data2);
    ReadConverted(value.data3);
    ReadBytes(value.data4, int32_t(sizeof value.data4));
    return *this;
}

const char* CXStream::ReadTextInPlace(int32_t* length) {
    int32_t stored = 0;
    *this >> stored;
    // The stored length is checked before anything is read or allocated for it.
    if (stored < 0)
        throw ExceptionCXStream(ExceptionCXStream::kNoHandle);
    if (stored > GetBytesLeft())
        throw ExceptionCXStream(ExceptionCXStream::kLength);
    // An empty string reads back also as the last item of the data: no bytes are asked for it.
    const char* at = stored > 0 ? *handle_ + readPos_ : "";
    readPos_ += stored;
    *length = stored;
    return at;
}

CXStream& CXStream::operator>>(CXString& value) {
    int32_t length = 0;
    // Taken from where it lies, up to its first zero byte: a long text is not held once more on its way.
    const char* text = ReadTextInPlace(&length);
    const int32_t n = length > 0 ? int32_t(strnlen(text, size_t(length))) : 0;
    value.Clear();
    if (!value.Reserve(n + 1))
        throw ExceptionCXStream(ExceptionCXStream::kAllocation); // the stream is past the text already
    value.Append(text, n);
    return *this;
}

bool CXStream::IsEqual(const CXStream& other) const {
    if (this == &other)
        return true;
    if (dataLength_ != other.dataLength_ || !handle_ || !other.handle_ || !*handle_ || !*other.handle_)
        return false;
    if (dataLength_ == 0)
        return true;
    LockedBytes a(handle_), b(other.handle_);
    return std::memcmp(a.Data(), b.Data(), size_t(dataLength_)) == 0;
}

// ---- CXMDFile ----------------------------------------------------------------------------------------------

CXMDFile::CXMDFile() {
    stream_ = new (std::nothrow) CXStream();
    if (stream_ && !stream_->GetHandle()) {
        delete stream_;
        stream_ = nullptr;
    }
}

CXMDFile::~CXMDFile() {
    delete stream_;
}

bool CXMDFile::Write(const char* text) {
    if (!stream_ || !text)
        return false;
    size_t length = std::strlen(text);
    if (length > size_t(std::numeric_limits<int32_t>::max()))
        return false;
    try {
        stream_->WriteBytes(text, int32_t(length));
    } catch (const ExceptionCXStream&) {
        return false;
    }
    stream_->SetReadPos(stream_->GetWritePos());
    return true;
}

bool CXMDFile::ReadLine(char* buffer, int32_t maximum) {
    if (!open_ || blocked_ || !stream_ || !buffer || maximum < 0)
        return false;
    buffer[0] = 0;
    int32_t start = stream_->GetReadPos();
    int32_t left = stream_->GetBytesLeft();
    if (left == 0)
        return false;
    int32_t count = left < maximum + 1 ? left : maximum + 1;
    try {
        count = stream_->ReadBytes(buffer, count);
    } catch (const ExceptionCXStream&) {
        return false;
    }
    int32_t end = 0;
    while (end < count && buffer[end] != '\n' && buffer[end] != '\r')
        ++end;
    if (end < count)
        ++end; // the break stays in the line
    buffer[end] = 0;
    stream_->SetReadPos(start + end);
    stream_->SetWritePos(start + end);
    return true;
}

bool CXMDFile::Seek(int32_t pos) {
    if (!stream_)
        return false;
    if (pos < 0 || pos > stream_->GetDataLength())
        return false;
    stream_->SetReadPos(pos);
    stream_->SetWritePos(pos);
    return true;
}

int32_t CXMDFile::Tell() {
    return stream_ ? stream_->GetReadPos() : 0;
}

bool CXMDFile::Clear() {
    if (!stream_)
        return false;
    stream_->Reset();
    return true;
}
