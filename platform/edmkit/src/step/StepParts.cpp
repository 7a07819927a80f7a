// The data section of a large STEP file read on several threads.
#include "step/StepParts.h"

#include "step/StepReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace edmkit::step {
namespace {

// The readers map the file's pages ahead of them in windows of this and drop the pages behind them in steps of
// this, all of them together (each a share): the file's pages they hold stay a few megabytes however many read.
constexpr uint64_t kPopulateWindow = uint64_t(4) << 20;
constexpr uint64_t kReleaseStep = uint64_t(2) << 20;
constexpr uint64_t kLeastWindow = uint64_t(128) << 10;
// The fewest bytes an instance takes in a file ("#1=A();" and a line end): a part's list of instances is reserved
// for its bytes over this (address space, touched as it fills).
constexpr uint64_t kLeastStepInstanceBytes = 8;
// The model's arrays are written by pieces of this on the threads, before the adoption fills them.
constexpr size_t kPrefaultPiece = size_t(1) << 20;
// The share of the caller's progress that the join moves through (1 in this).
constexpr uint64_t kJoinShare = 20;
// How often the caller's progress is told while the parts are read.
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The end of the first ';' at `from` or later that a '#' follows past blanks, searched up to `to`; 0 when none.
uint64_t FindCut(const char* data, size_t size, uint64_t from, uint64_t to) {
    to = std::min<uint64_t>(to, size);
    while (from < to) {
        const void* semicolon = std::memchr(data + from, ';', size_t(to - from));
        if (!semicolon) return 0;
        uint64_t p = uint64_t(static_cast<const char*>(semicolon) - data) + 1;
        const uint64_t cut = p;
        while (p < size && IsBlank(data[p])) ++p;
        if (p < size && data[p] == '#') return cut;
        from = cut;
    }
    return 0;
}

// Where the parts begin: dataStart first, then a cut near each place that divides the section into `parts`.
std::vector<uint64_t> PartBegins(const char* data, size_t size, uint64_t dataStart, unsigned parts) {
    std::vector<uint64_t> begins{dataStart};
    const uint64_t span = size - dataStart;
    for (unsigned k = 1; k < parts; ++k) {
        const uint64_t even = dataStart + span * k / parts;
        const uint64_t cut = FindCut(data, size, std::max(even, begins.back() + 1), even + kCutSearchBytes);
        if (cut > begins.back() && cut < size) begins.push_back(cut);
    }
    return begins;
}

struct PartState {
    StepPart part;
    bool ok = false;
    bool done = false;
    std::atomic<uint64_t> position{0}; // how far its reader is
    double cpuSeconds = 0;              // its reader's
};

// Reads one part, telling the hooks about the pages around it.
void ReadOnePart(const char* data, size_t size, const SchemaDef& schema, PartState& state, unsigned threads,
                 const PartedReadHooks& hooks) {
    StepPart& part = state.part;
    const uint64_t window = std::max(kPopulateWindow / threads, kLeastWindow);
    const uint64_t step = std::max(kReleaseStep / threads, kLeastWindow);
    uint64_t populated = part.begin, released = part.begin;
    const auto follow = [&](uint64_t offset) {
        state.position.store(offset, std::memory_order_relaxed);
        if (hooks.release && offset >= released + step) {
            hooks.release(released, offset);
            released = offset;
        }
        if (hooks.populate && offset + window / 2 >= populated && populated < size) {
            const uint64_t to = std::min<uint64_t>(size, std::max(populated, offset) + window);
            hooks.populate(std::max(populated, offset), to);
            populated = to;
        }
    };
    follow(part.begin);
    StepReader reader(data, size, part.begin, part.limit);
    reader.SetReleaseHook(follow);
    Model::ExpectStepBytesIn(part.arena, part.limit - part.begin);
    part.run.instances.reserve(size_t(part.limit - part.begin) / kLeastStepInstanceBytes);
    StepError err;
    state.ok = reader.ReadPart(schema, part, err);
    state.position.store(std::max(part.end, part.begin), std::memory_order_relaxed);
    if (hooks.release && part.end > released) hooks.release(released, part.end);
}

// Told how far the join is: `done` of `count`.
using JoinTick = std::function<void(size_t done, size_t count)>;

// The CPU time of the calling thread.
double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs fn(k) for k in [0, count) on `threads` threads while this one waits, calling tick(done, count) now and
// then; false when any call answered false. Adds the longest CPU time a thread took to `longest`.
template <typename Fn>
bool OnThreads(size_t count, unsigned threads, double& longest, const JoinTick& tick, Fn fn) {
    std::atomic<size_t> next{0}, done{0};
    std::atomic<bool> ok{true};
    std::vector<double> cpu(std::min<size_t>(threads, count), 0.0);
    std::mutex mutex;
    std::condition_variable finished;
    size_t running = cpu.size();
    std::vector<std::thread> pool;
    for (size_t t = 0; t < cpu.size(); ++t)
        pool.emplace_back([&, t] {
            const double start = ThreadCpuSeconds();
            for (size_t k; (k = next++) < count; ++done)
                if (!fn(k)) ok = false;
            cpu[t] = ThreadCpuSeconds() - start;
            std::lock_guard<std::mutex> lock(mutex);
            if (--running == 0) finished.notify_all();
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, kProgressEvery, [&] { return running == 0; }))
            if (tick) tick(done.load(), count);
    }
    for (std::thread& th : pool) th.join();
    longest += cpu.empty() ? 0.0 : *std::max_element(cpu.begin(), cpu.end());
    return ok;
}

// Adopts the parts' instances into the model in file order and resolves their references.
bool AdoptParts(Model& model, std::vector<std::unique_ptr<PartState>>& states, unsigned threads, double& longest,
                const JoinTick& tick) {
    // The join's three steps on threads (writing the model's arrays, filing the parts, resolving) tell `tick` how
    // far they are as thirds of the whole.
    const auto step = [&tick](size_t third) -> JoinTick {
        if (!tick) return {};
        return [&tick, third](size_t done, size_t count) { tick(third * count + done, 3 * count); };
    };
    std::vector<Model::DetachedRun*> runs;
    for (auto& state : states) {
        model.AdoptArena(state->part.arena);
        runs.push_back(&state->part.run);
    }
    // The model's arrays that the adoption fills are written on the threads first: the first write of a fresh page
    // is what costs (the system's fault, and on a virtual machine the host's), and it is the same whichever thread
    // makes it, so that the writes of one thread after them find pages already there.
    const auto prepare = [&](const Model::AdoptionRegions& regions) {
        std::vector<std::pair<char*, size_t>> pieces;
        for (const auto& [at, bytes] : regions)
            for (size_t from = 0; from < bytes; from += kPrefaultPiece)
                pieces.emplace_back(at + from, std::min(kPrefaultPiece, bytes - from));
        OnThreads(pieces.size(), threads, longest, step(0), [&](size_t k) {
            std::memset(pieces[k].first, 0, pieces[k].second);
            return true;
        });
    };
    if (model.BeginAdoption(runs, prepare)) {
        if (!OnThreads(runs.size(), threads, longest, step(1), [&](size_t k) { return model.AdoptRun(*runs[k]); }))
            return false;
    } else { // STEP ids too far apart for the dense table: one instance after the other
        const auto& entities = model.Schema().Entities();
        for (Model::DetachedRun* run : runs)
            for (Instance* inst : run->instances) {
                const EntityDef& entity = *entities[inst->extentNo];
                const uint32_t stepId = inst->id;
                if (!model.AdoptInstance(*inst, entity, stepId)) return false;
            }
    }
    for (Model::DetachedRun* run : runs) *run = Model::DetachedRun();
    // The references, in slices of the instance list (a slice per thread and a few more, for threads that start late).
    const size_t n = model.Instances().size();
    const size_t slices = size_t(threads) * 4;
    return OnThreads(slices, threads, longest, step(2), [&](size_t k) {
        return StepReader::ResolveAdopted(model, n * k / slices, n * (k + 1) / slices);
    });
}

} // namespace

unsigned ReadThreads(const PartedReadSettings& settings) {
    unsigned threads = settings.threads;
    if (!threads) {
        const char* named = std::getenv(kReadThreadsVariable);
        if (named && *named) threads = unsigned(std::strtoul(named, nullptr, 10));
    }
    if (!threads) threads = std::thread::hardware_concurrency();
    return std::clamp(threads, 1u, kMaxReadThreads);
}

unsigned ReadDataInParts(const char* data, size_t size, uint64_t dataStart, Model& model, unsigned threads,
                         uint64_t minPartBytes, const PartedReadHooks& hooks, uint64_t& instancesRead,
                         PartedReadTimes* times) {
    if (threads < 2 || dataStart >= size || model.InstanceCount() != 0) return 0;
    const uint64_t span = size - dataStart;
    const unsigned parts = unsigned(std::min<uint64_t>(threads, span / std::max<uint64_t>(minPartBytes, 1)));
    if (parts < 2) return 0;
    const std::vector<uint64_t> begins = PartBegins(data, size, dataStart, parts);
    if (begins.size() < 2) return 0;

    std::vector<std::unique_ptr<PartState>> states;
    for (size_t k = 0; k < begins.size(); ++k) {
        states.push_back(std::make_unique<PartState>());
        states[k]->part.begin = begins[k];
        states[k]->part.limit = k + 1 < begins.size() ? begins[k + 1] : size;
        states[k]->position = begins[k];
    }
    const SchemaDef& schema = model.Schema();
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    const unsigned workers = unsigned(std::min<size_t>(threads, states.size()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < workers; ++t)
        pool.emplace_back([&] {
            for (size_t k; !stop && (k = next++) < states.size();) {
                const double start = ThreadCpuSeconds();
                ReadOnePart(data, size, schema, *states[k], workers, hooks);
                states[k]->cpuSeconds = ThreadCpuSeconds() - start;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    states[k]->done = true;
                }
                finished.notify_all();
            }
        });

    // Waits for the parts, telling the caller how far they are.
    bool ok = true;
    instancesRead = 0;
    // The bytes the parts have passed move the caller's progress through all but its last kJoinShare, the join
    // through that.
    uint64_t reported = 0;
    const auto report = [&](uint64_t at) {
        at = std::min(at, span);
        if (!hooks.progress || at <= reported) return;
        reported = at;
        hooks.progress(at, span);
    };
    const uint64_t joinBytes = span / kJoinShare;
    const auto tell = [&](std::unique_lock<std::mutex>& lock) {
        uint64_t done = 0;
        for (const auto& s : states) done += s->position.load(std::memory_order_relaxed) - s->part.begin;
        lock.unlock();
        report(std::min(done, span) / kJoinShare * (kJoinShare - 1));
        lock.lock();
    };
    for (size_t k = 0; k < states.size(); ++k) {
        PartState& state = *states[k];
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, kProgressEvery, [&] { return state.done; })) tell(lock);
        tell(lock);
        const bool last = k + 1 == states.size();
        if (!state.ok || state.part.sawEnd != last || (!last && state.part.end != state.part.limit)) {
            ok = false; // the parts after it are not waited for
            stop = true;
            break;
        }
        instancesRead += state.part.run.instances.size();
    }
    for (std::thread& th : pool) th.join();
    model.ExpectStepBytes(span, false);
    if (times) {
        times->longestPartCpu = 0;
        for (const auto& state : states) times->longestPartCpu = std::max(times->longestPartCpu, state->cpuSeconds);
    }
    double longest = 0;
    const double mainStart = ThreadCpuSeconds();
    ok = ok && AdoptParts(model, states, workers, longest, [&](size_t done, size_t count) {
        report(span - joinBytes + uint64_t(double(joinBytes) * double(done) / double(std::max<size_t>(count, 1))));
    });
    if (times) {
        times->joinCpu = ThreadCpuSeconds() - mainStart;
        times->longestJoinCpu = longest;
    }
    model.ExpectStepBytes(0);
    if (ok) report(span);
    if (!ok) {
        model.Clear();
        return 0;
    }
    return unsigned(states.size());
}

} // namespace edmkit::step
