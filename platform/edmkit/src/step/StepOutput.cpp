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
    path_ = path;
    tmp_ = path + ".tmp" + std::to_string(::getpid());
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
    bool good = ok_;
    if (::close(fd_) != 0) good = false;
    fd_ = -1;
    if (good && std::rename(tmp_.c_str(), path_.c_str()) != 0) good = false;
    if (!good) ::unlink(tmp_.c_str());
    tmp_.clear();
    return good;
}

void StepOutput::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tmp_.empty()) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
    }
    used_ = 0;
}

} // namespace edmkit::step
