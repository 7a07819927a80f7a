// Buffered output of a STEP file: large chunks written with write(2) into a new file of an unpredictable name
// beside the target (core/ReplacingFile.h) that replaces the target only once everything was written.
#pragma once

#include "core/ReplacingFile.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace edmkit::step {

class StepOutput {
public:
    static constexpr size_t kBufferSize = 256u << 10; // written out whenever full; long texts go past it whole

    StepOutput() = default;
    StepOutput(const StepOutput&) = delete;
    StepOutput& operator=(const StepOutput&) = delete;
    ~StepOutput(); // an output not committed is removed

    // Creates the new file beside the target. False (errno kept) when it cannot be created.
    bool Open(const std::string& path);
    // Flushes, syncs nothing, closes and renames the temporary file onto the target.
    bool Commit();
    // Drops the temporary file; the target is left as it was.
    void Abandon();

    // Space for at least n bytes (n at most kBufferSize); advance with Advance(end).
    char* Reserve(size_t n) {
        if (kBufferSize - used_ < n) Flush();
        return buf_ + used_;
    }
    void Advance(char* end) { used_ = size_t(end - buf_); }
    void Put(std::string_view s) {
        if (s.size() > kBufferSize - used_) {
            Flush();
            if (s.size() > kBufferSize) {
                WriteAll(s.data(), s.size());
                return;
            }
        }
        std::memcpy(buf_ + used_, s.data(), s.size());
        used_ += s.size();
    }
    void Put(char c) {
        if (used_ == kBufferSize) Flush();
        buf_[used_++] = c;
    }
    bool ok() const { return ok_; }
    unsigned long long BytesWritten() const { return written_ + used_; }

private:
    void Flush();
    void WriteAll(const char* p, size_t n);

    ReplacingFile file_;
    int fd_ = -1; // file_'s descriptor while it is open
    char* buf_ = nullptr;
    size_t used_ = 0;
    unsigned long long written_ = 0;
    bool ok_ = true;
};

} // namespace edmkit::step
