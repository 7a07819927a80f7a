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
    // The file's own write notes the file and the system's reason of a failure (a full disk among them), for
    // the text of the error the call reports.
    if (!ok_ || n == 0) return;
    if (file_.Write(p, n))
        written_ += n;
    else
        ok_ = false;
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
        const int error = errno; // the failed write's, for the caller's text
        file_.Discard();
        errno = error;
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
