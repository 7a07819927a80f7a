// Little-endian byte writing and bounds-checked reading for the database's stored files, with the
// checksum that guards them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace edmkit {

// FNV-1a, 64 bits: cheap and good enough to catch damaged or truncated files (not an integrity seal).
// Eight bytes a round: the same sum, without a loop test per byte (stored models are checked and written in
// megabytes).
inline uint64_t Checksum(const void* data, size_t n, uint64_t h = 14695981039346656037ull) {
    constexpr uint64_t kPrime = 1099511628211ull;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        h = (h ^ p[i]) * kPrime;
        h = (h ^ p[i + 1]) * kPrime;
        h = (h ^ p[i + 2]) * kPrime;
        h = (h ^ p[i + 3]) * kPrime;
        h = (h ^ p[i + 4]) * kPrime;
        h = (h ^ p[i + 5]) * kPrime;
        h = (h ^ p[i + 6]) * kPrime;
        h = (h ^ p[i + 7]) * kPrime;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * kPrime;
    return h;
}

// Writes into memory, or, given a file, through a buffer that the writer flushes when it is full (FlushIfFull,
// keeping a running checksum of what was written), so that large stored models never exist twice in memory. A
// stored model is written value by value, so a write is a store at the buffer's end: the buffer's room is
// checked once per value, not per byte, and whether to flush once per instance.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::FILE* sink) : sink_(sink) {}
    void U8(uint8_t v) { Fixed<1>(v); }
    void U16(uint16_t v) { Fixed<2>(v); }
    void U32(uint32_t v) { Fixed<4>(v); }
    void U64(uint64_t v) { Fixed<8>(v); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        U64(v);
    }
    // A value's code byte and its 4- or 8-byte payload, in one write.
    void CodeU32(uint8_t code, uint32_t v) { Fixed<5>(code | uint64_t(v) << 8); }
    void CodeU64(uint8_t code, uint64_t v) {
        char* p = Room(9);
        p[0] = char(code);
        for (int i = 0; i < 8; ++i)
            p[1 + i] = char((v >> (8 * i)) & 0xFF);
    }
    void Str(std::string_view s) {
        if (sink_ && s.size() >= kFlushAt) {
            LongStr(s);
            return;
        }
        char* p = Room(4 + s.size());
        const uint32_t n = uint32_t(s.size());
        for (int i = 0; i < 4; ++i)
            p[i] = char((n >> (8 * i)) & 0xFF);
        if (n)
            std::memcpy(p + 4, s.data(), n);
    }
    void Bytes(const void* p, size_t n) {
        if (n)
            std::memcpy(Room(n), p, n);
    }
    // File mode: writes the buffer out once it holds kFlushAt bytes. The buffer grows past that by what is
    // written between two calls.
    void FlushIfFull() {
        if (sink_ && used_ >= kFlushAt)
            Flush();
    }
    // File mode: the file's descriptor, whose bytes from `base` on are what this writer writes. Every
    // kWriteBackEvery bytes the pages written are sent to the disk, and those sent the time before waited for,
    // so that the sync at the end of a store of gigabytes finds little left to write: the writing goes on while
    // its progress is told instead of in one silent wait at the end.
    void WriteBackAsItGoes(int fd, uint64_t base) {
        fd_ = fd;
        base_ = base;
    }
    // File mode: writes what is buffered; answers whether every write succeeded.
    bool Finish() {
        Flush();
        return ok_;
    }
    // File mode: bytes written and their checksum (after Finish).
    uint64_t Written() const { return written_; }
    uint64_t Sum() const { return sum_; }
    // Memory mode: what was written.
    std::string& Buffer() {
        out_.resize(used_);
        return out_;
    }
    size_t Size() const { return used_; }
    void PatchU64(size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out_[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    }

private:
    static constexpr size_t kFlushAt = 1 << 20;
    // n bytes at the end of what was written, for the caller to fill.
    char* Room(size_t n) {
        if (out_.size() - used_ < n)
            MoreRoom(n);
        char* p = out_.data() + used_;
        used_ += n;
        return p;
    }
    void MoreRoom(size_t n); // out of line, so that the writes of single values stay small enough to inline
    // File mode: a string of at least kFlushAt bytes goes from where it lies to the file, after what is
    // buffered: a long text is never copied into the buffer (which would grow to twice its length).
    void LongStr(std::string_view s);
    template <int N>
    void Fixed(uint64_t v) {
        char* p = Room(N);
        for (int i = 0; i < N; ++i)
            p[i] = char((v >> (8 * i)) & 0xFF);
    }
    void Flush();
    void WriteBack();
    static constexpr uint64_t kWriteBackEvery = uint64_t(32) << 20;
    std::string out_; // its size is the room; the first used_ bytes are written
    size_t used_ = 0;
    std::FILE* sink_ = nullptr;
    uint64_t written_ = 0;
    uint64_t sum_ = 14695981039346656037ull;
    bool ok_ = true;
    int fd_ = -1;
    uint64_t base_ = 0;
    uint64_t sentTo_ = 0;   // written bytes sent to the disk
    uint64_t waitedTo_ = 0; // written bytes known to be on it
};

// Every read checks the remaining length; after the first failure all reads answer zero and ok() is false.
class ByteReader {
public:
    ByteReader(const char* data, size_t size) : p_(data), end_(data + size) {}
    bool ok() const { return ok_; }
    size_t Remaining() const { return size_t(end_ - p_); }
    void Fail() { ok_ = false; }
    uint8_t U8() { return uint8_t(Raw(1)); }
    uint16_t U16() { return uint16_t(Raw(2)); }
    uint32_t U32() { return uint32_t(Raw(4)); }
    uint64_t U64() { return Raw(8); }
    int32_t I32() { return int32_t(U32()); }
    double F64() {
        uint64_t v = U64();
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    std::string_view Str() {
        uint32_t n = U32();
        if (!ok_ || n > Remaining()) {
            ok_ = false;
            return {};
        }
        std::string_view s(p_, n);
        p_ += n;
        return s;
    }
    const char* Bytes(size_t n) {
        if (!ok_ || n > Remaining()) {
            ok_ = false;
            return nullptr;
        }
        const char* p = p_;
        p_ += n;
        return p;
    }

private:
    uint64_t Raw(int n) {
        if (!ok_ || Remaining() < size_t(n)) {
            ok_ = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t(uint8_t(p_[i])) << (8 * i);
        p_ += n;
        return v;
    }
    const char* p_;
    const char* end_;
    bool ok_ = true;
};

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);
// Writes a file through a temporary beside it, flushed to the disk, and a rename, so a failed write or a crash
// never damages the old one.
bool WriteFileAtomically(const std::string& path, const std::string& data);

} // namespace edmkit
