// The batches of the scanner, in line or scanned ahead on a thread of their own.
#include "step/StepBatchFeed.h"

#include <utility>

namespace edmkit::step {

// Hands out token batches in one of two ways: the caller's thread scans each batch inside Next,
// or, from kScanAheadFrom bytes on, a thread started by the first Next fills a short queue that
// later calls empty. On the threaded path the queue, the spare buffers and the two end flags are
// shared under one mutex, while the scanner is used by the scanning thread alone.
StepBatchFeed::StepBatchFeed(const char* data, size_t size, size_t tokensPerBatch)
    : scanner_(data, size), size_(size), tokensPerBatch_(tokensPerBatch), ahead_(size >= kScanAheadFrom) {}

// ahead_ keeps its default of false whatever the size, and Position() answers `begin` until a
// batch is handed out.
StepBatchFeed::StepBatchFeed(const char* data, size_t size, size_t tokensPerBatch, uint64_t begin, uint64_t limit)
    : scanner_(data, size, begin, limit), size_(size), tokensPerBatch_(tokensPerBatch), handedEnd_(begin) {}

StepBatchFeed::~StepBatchFeed() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        // Wakes a scanning thread that waits for room in a full queue; otherwise the join would
        // never return.
        changed_.notify_all();
        thread_.join();
    }
}

bool StepBatchFeed::ScanOne(Scanned& s) {
    s.ok = scanner_.ScanBatch(s.batch, tokensPerBatch_, s.err);
    s.end = scanner_.Position();
    return s.ok && !s.batch.tokens.empty() && !scanner_.AtEnd();
}

void StepBatchFeed::Scan() {
    for (;;) {
        Scanned s;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || ready_.size() < kBatchesAhead; });
            if (stop_)
                return;
            if (!spare_.empty()) {
                s.batch = std::move(spare_.front());
                spare_.pop_front();
            }
        }
        // No capacity means no spare buffer was at hand; a batch of 1000 tokens then reserves
        // 1250.
        if (s.batch.tokens.capacity() == 0)
            s.batch.tokens.reserve(tokensPerBatch_ + tokensPerBatch_ / 4);
        const bool more = ScanOne(s);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.push_back(std::move(s));
            // Set under the same lock as the push, so a reader that finds the queue empty and
            // done_ true has missed no batch.
            done_ = !more;
        }
        changed_.notify_all();
        if (!more)
            return;
    }
}

bool StepBatchFeed::Next(TokenBatch& batch, StepError& err) {
    if (!ahead_) {
        if (over_) {
            batch.tokens.clear();
            return true;
        }
        Scanned s;
        s.batch = std::move(batch);
        // The last batch is still handed out by this call; only the next one finds over_ set and
        // answers with no tokens.
        over_ = !ScanOne(s);
        batch = std::move(s.batch);
        handedEnd_ = s.end;
        stopped_ = scanner_.Stopped();
        if (!s.ok) {
            err = s.err;
            over_ = true;
        }
        return s.ok;
    }
    // A finished thread stays joinable until the destructor joins it, so the scan starts only
    // once.
    if (!thread_.joinable() && !done_)
        thread_ = std::thread([this] { Scan(); });
    Scanned s;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !ready_.empty() || done_; });
        if (ready_.empty()) {
            // Everything was handed out already.
            batch.tokens.clear();
            return true;
        }
        s = std::move(ready_.front());
        ready_.pop_front();
        if (batch.tokens.capacity())
            spare_.push_back(std::move(batch));
    }
    changed_.notify_all();
    batch = std::move(s.batch);
    handedEnd_ = s.end;
    if (!s.ok)
        err = s.err;
    return s.ok;
}

} // namespace edmkit::step
