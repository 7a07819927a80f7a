// The data section of a large STEP file read on several threads.
//
// Instances are independent of each other up to their references, so the data section is cut into parts at
// statement boundaries, each part read by a StepReader of its own on a thread of its own into storage of its
// own (StepPart), and the parts are then adopted by the model in file order, which gives every instance the
// id, position and extent a read on one thread would have given it. References are resolved last, again on
// several threads, once every STEP id names its instance.
//
// A cut is looked for near each of the places that divide the section evenly: the end of a ';' followed, past
// blanks, by a '#'. Such a byte may also lie inside a string or a comment; a part therefore reads its
// statements on past its end, up to the first ';' at or beyond it, and the cut was right exactly when that ';'
// ends where the next part begins (the parts before it were right, so this one began at a statement's start).
//
// The parts read strictly and decide nothing that needs the whole file: any error, a wrong cut, an instance
// number given twice, a reference to no instance or to one its attribute does not take, makes the caller read
// the file again on one thread, which reports the error exactly as it always has (or, reading leniently,
// repairs it). A successful read leaves the model as the read on one thread leaves it.
//
// Memory: the parts' instances go straight into arenas that the model takes over (nothing is copied); beyond the
// model, a read holds a token batch per thread, the list of instances of each part read and not yet adopted
// (8 bytes an instance), and the file's pages near each reader (PartedReadHooks).
#pragma once

#include "model/Model.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace edmkit::step {

// The threads of one read, at most.
constexpr unsigned kMaxReadThreads = 64;
// A part is at least this large: below it a thread costs more than it saves.
constexpr uint64_t kMinPartBytes = uint64_t(4) << 20;
// A cut is looked for this far past the place that divides the section evenly; the part is left whole beyond.
constexpr uint64_t kCutSearchBytes = uint64_t(1) << 20;
// The threads of STEP reads when a process names them (1 reads on one thread), whatever the machine has.
inline constexpr const char* kReadThreadsVariable = "EDMKIT_READ_THREADS";

struct PartedReadSettings {
    unsigned threads = 0;                  // 0: kReadThreadsVariable when set, else the machine's processors
    uint64_t minPartBytes = kMinPartBytes; // tests cut small files at chosen places with a small one
};

// The threads a read uses under `settings` (at least 1, at most kMaxReadThreads).
unsigned ReadThreads(const PartedReadSettings& settings);

// What the part readers tell their caller as they go. `populate` and `release` are called on the readers'
// threads, for disjoint ranges of the file: the bytes a reader is about to read and the bytes it has passed.
// `progress` is called on the thread of ReadDataInParts only, with the bytes of the data section read so far
// (by all parts together) and the section's size.
struct PartedReadHooks {
    std::function<void(uint64_t from, uint64_t to)> populate;
    std::function<void(uint64_t from, uint64_t to)> release;
    std::function<void(uint64_t done, uint64_t total)> progress;
};

// Where the CPU time of a read in parts went (seconds), for the benchmark's estimate of the read's time with a core
// for each thread: the longest part's reader, the join on the calling thread (adoption in order and ids) and the
// longest thread of the join's parallel steps (filing the parts, resolving the references).
struct PartedReadTimes {
    double longestPartCpu = 0;
    double joinCpu = 0;
    double longestJoinCpu = 0;
};

// Reads the data section of the file `data` of `size` bytes, which starts at `dataStart` (just after DATA;),
// into the empty `model` in parts on `threads` threads, through END-ISO-10303-21;. Answers the number of parts
// read (2 or more) and the instances read; 0 when the file is to be read on one thread instead (too small for
// two parts, or any of the cases above), the model then empty.
unsigned ReadDataInParts(const char* data, size_t size, uint64_t dataStart, Model& model, unsigned threads,
                         uint64_t minPartBytes, const PartedReadHooks& hooks, uint64_t& instancesRead,
                         PartedReadTimes* times = nullptr);

} // namespace edmkit::step
