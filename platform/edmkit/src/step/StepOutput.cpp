// Buffered STEP file output.
#include "step/StepOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace edmkit::step {

StepOutput::~StepOutput() {
    Abandon();
    delete[] buf_;
}

bool StepOutput::Open(const std::string& path) {
    Abandon();
    fd_ = file_.Create(path);
    if (fd_ < 0) return false;
    if (!buf_) buf_ = new char[kBufferSize];
    used_ = 0;
    written_ = 0;
    ok_ = true;
    return true;
}

void StepOutput::WriteAll(const char* p, size_t n) {
    while (ok_ && n) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            ok_ = false;
            break;
        }
        p += w;
        n -= size_t(w);
        written_ += size_t(w);
    }
}

void StepOutput::Flush() {
    if (used_) WriteAll(buf_, used_);
    used_ = 0;
}

bool StepOutput::Commit() {
    if (fd_ < 0) return false;
    Flush();
    fd_ = -1;
    if (!ok_) {
        file_.Discard();
        return false;
    }
    return file_.Commit();
}

void StepOutput::Abandon() {
    fd_ = -1;
    file_.Discard();
    used_ = 0;
}

} // namespace edmkit::step
