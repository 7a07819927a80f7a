// Hands the reader the scanner's batches, one after the other. On a large file a second thread scans the
// batches ahead while the reader turns the current one into instances: the scan needs nothing but the
// file's bytes, so the two run side by side, and the reader sees the batches, their ends and a scan
// error in exactly the order a scan on its own thread would give them.
#pragma once

#include "step/StepError.h"
#include "step/StepScanner.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace edmkit::step {

// Files from this size on are scanned ahead on a thread of their own; smaller ones are scanned in line
// (a thread costs more than it saves there).
constexpr size_t kScanAheadFrom = size_t(4) << 20;
// Batches scanned ahead and not yet taken, at most: bounds the memory of tokens to a few batches.
constexpr size_t kBatchesAhead = 2;

class StepBatchFeed {
public:
    StepBatchFeed(const char* data, size_t size, size_t tokensPerBatch);
    // The statements of [begin, limit) only (StepScanner's range), scanned in line.
    StepBatchFeed(const char* data, size_t size, size_t tokensPerBatch, uint64_t begin, uint64_t limit);
    ~StepBatchFeed();
    StepBatchFeed(const StepBatchFeed&) = delete;
    StepBatchFeed& operator=(const StepBatchFeed&) = delete;

    // Replaces `batch` by the next batch (the old one's buffer is reused). False with err filled when the
    // scan of that batch failed; after a failure or at the end nothing more comes.
    bool Next(TokenBatch& batch, StepError& err);
    // True when every byte has been scanned into batches already handed out.
    bool AtEnd() const { return handedEnd_ >= size_ || stopped_; }
    // The scan stopped at the limit of its range (every statement of it handed out).
    bool Stopped() const { return stopped_; }
    // The file offset where the batch handed out last ends (0 before the first).
    uint64_t Position() const { return handedEnd_; }

private:
    struct Scanned {
        TokenBatch batch;
        bool ok = true;
        StepError err;
        uint64_t end = 0;
    };
    void Scan(); // the scanning thread
    bool ScanOne(Scanned& s); // one batch; false when nothing more is to be scanned after it

    StepScanner scanner_;
    const size_t size_;
    const size_t tokensPerBatch_;
    uint64_t handedEnd_ = 0;
    bool ahead_ = false; // scanned on a thread of its own
    bool over_ = false;  // in line: the scan ended or failed
    bool stopped_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Scanned> ready_;   // scanned, not yet taken (front first)
    std::deque<TokenBatch> spare_; // buffers handed back for reuse
    bool done_ = false;  // the scanning thread has put its last batch
    bool stop_ = false;  // the reader is gone: the thread stops
    std::thread thread_;
};

} // namespace edmkit::step
