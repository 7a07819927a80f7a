// Timed benchmark of the STEP reader and writer on a generated IFC 2x2 file (about 100 MB by default):
// prints MB/s of a read into a complete model and of a write, and the read's peak resident memory.
//
//   edmkit_step_bench [--size MB] [--file PATH] [--keep-file] [--rounds N]
//
// The goals on a machine of this kind (8 cores, idle): a complete read at 200 MB/s or more, a write at 400 MB/s
// or more, a read's peak memory at most 2.3 times the file. Besides wall-clock time the benchmark prints
// the CPU time of the best round and the machine's load, since a loaded machine stretches wall-clock time.
//
// --keep-file keeps the generated file and the written copy (FILE.out.ifc). Each read runs in a child process of its own so that its peak RSS is not inflated by what came before.
#include "StepGenerator.h"

#include "model/Model.h"
#include "schema/Schema.h"
#include "step/StepFile.h"
#include "step/StepWriter.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace edmkit;
using Clock = std::chrono::steady_clock;

namespace {

long PeakRssKb() {
    struct rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The peak resident size since the last ResetPeakRss (VmHWM), or 0 when the kernel does not tell.
long HighWaterKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    long kb = 0;
    if (!f) return 0;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

bool ResetPeakRss() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

long CurrentRssKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, rss = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
        std::fclose(f);
    }
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

// CPU time of this process so far (user and system), in seconds: on a machine that others load, the time a
// read itself takes.
double CpuSeconds() {
    struct rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The load average over the last minute, and the number of processors.
void PrintLoad() {
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        std::printf("machine: %ld processors, load average %.1f\n", sysconf(_SC_NPROCESSORS_ONLN), load[0]);
}

struct Result {
    double seconds = 0;
    double cpuSeconds = 0;
    uint64_t bytes = 0;
    uint64_t instances = 0;
    long peakKb = 0;
    long baseKb = 0;
    long modelKb = 0;   // resident after the read, the mapping gone: the model
    unsigned parts = 0; // the data section's parts read side by side
    // The read's CPU time along its longest thread path (the calling thread, the longest part's reader and the
    // longest thread of the join): its time with a core for each thread, whatever the machine's load.
    double pathCpu = 0;
    bool ok = false;
};

unsigned g_threads = 0; // --threads: the read's threads (0: the machine's)

const SchemaDef* LoadSchema() {
    CompileResult r = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
    if (!r.ok()) {
        std::fprintf(stderr, "schema: %s\n", r.error.message.c_str());
        return nullptr;
    }
    SchemaRegistry::Instance().HeaderSchema();
    return r.schemas.front();
}

// Reads the file into a fresh model; with `out` also writes it back and times the write.
bool ReadAndMaybeWrite(const std::string& file, const char* out, Result& read, Result& write) {
    const SchemaDef* schema = LoadSchema();
    if (!schema) return false;
    read.baseKb = CurrentRssKb();
    Model header(0, "bench_HDR", nullptr, SchemaRegistry::Instance().HeaderSchema());
    Model model(0, "bench", nullptr, *schema);
    step::StepError err;
    step::StepReadStats stats;
    auto t0 = Clock::now();
    double c0 = CpuSeconds();
    timespec m0{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &m0);
    step::PartedReadSettings settings;
    settings.threads = g_threads;
    read.ok = step::ReadStepFile(
        file, header, [&](const std::vector<std::string>&, step::StepError&) { return &model; }, err, &stats, nullptr,
        {}, settings);
    read.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    read.cpuSeconds = CpuSeconds() - c0;
    read.peakKb = PeakRssKb();
    read.bytes = stats.bytes;
    read.instances = stats.instances;
    read.parts = stats.parts;
    timespec m1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &m1);
    read.pathCpu = double(m1.tv_sec - m0.tv_sec) + double(m1.tv_nsec - m0.tv_nsec) / 1e9 + stats.times.longestPartCpu +
                   stats.times.longestJoinCpu;
    read.modelKb = CurrentRssKb();
    if (!read.ok) {
        std::fprintf(stderr, "read: %s\n", err.Message().c_str());
        return false;
    }
    if (std::getenv("EDMKIT_BENCH_VERBOSE"))
        std::fprintf(stderr, "calling thread %.3f s cpu, longest part %.3f s, join %.3f s on the calling thread and %.3f s on "
                     "its longest thread\n", read.pathCpu - stats.times.longestPartCpu - stats.times.longestJoinCpu,
                     stats.times.longestPartCpu, stats.times.joinCpu, stats.times.longestJoinCpu);
    if (std::getenv("EDMKIT_BENCH_VERBOSE"))
        std::fprintf(stderr, "model arena %.1f MB, rss after read %.1f MB\n", double(model.BytesReserved()) / 1e6,
                     double(CurrentRssKb()) / 1024);
    if (!out) return true;
    step::StepWriteStats ws;
    write.baseKb = CurrentRssKb();
    const bool reset = ResetPeakRss();
    t0 = Clock::now();
    c0 = CpuSeconds();
    write.ok = step::WriteStepFile(out, model, &header, {}, err, &ws);
    write.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    write.cpuSeconds = CpuSeconds() - c0;
    write.peakKb = reset ? HighWaterKb() : PeakRssKb();
    write.bytes = ws.bytes;
    write.instances = ws.instances;
    if (!write.ok) std::fprintf(stderr, "write: %s\n", err.Message().c_str());
    return write.ok;
}

// Runs fn in a child process and brings its results back through a pipe.
template <typename Fn>
bool InChild(Fn fn, Result& a, Result& b) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Result r1, r2;
        bool ok = fn(r1, r2);
        r1.ok = r1.ok && ok;
        Result both[2] = {r1, r2};
        ssize_t n = ::write(fds[1], both, sizeof both);
        _exit(n == ssize_t(sizeof both) ? 0 : 1);
    }
    close(fds[1]);
    Result both[2];
    ssize_t n = ::read(fds[0], both, sizeof both);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n != ssize_t(sizeof both)) return false;
    a = both[0];
    b = both[1];
    return true;
}

} // namespace

int main(int argc, char** argv) {
    double sizeMb = 100;
    std::string file;
    bool keep = false;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) sizeMb = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) file = argv[++i];
        else if (!std::strcmp(argv[i], "--keep-file")) keep = true;
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) g_threads = unsigned(std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--size MB] [--file PATH] [--keep-file] [--rounds N] [--threads N]\n",
                         argv[0]);
            return 2;
        }
    }
    bool generated = false;
    if (file.empty()) {
        file = (std::filesystem::temp_directory_path() / ("edmkit_step_bench_" + std::to_string(getpid()) + ".ifc"))
                   .string();
        generated = true;
    }
    if (!std::filesystem::exists(file)) {
        uint64_t bytes = 0;
        auto t0 = Clock::now();
        if (!edmkit::bench::GenerateIfcFile(file.c_str(), uint64_t(sizeMb * 1e6), &bytes)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("generated %s: %.1f MB in %.2f s\n", file.c_str(), double(bytes) / 1e6,
                    std::chrono::duration<double>(Clock::now() - t0).count());
    }
    const std::string out = file + ".out.ifc";
    double bestRead = 1e30, bestWrite = 1e30, bestReadCpu = 1e30, bestWriteCpu = 1e30;
    Result read, write;
    long peakKb = 0, baseKb = 0, modelKb = 0;
    double bestPath = 1e30;
    for (int r = 0; r < rounds; ++r) {
        Result a, b;
        if (!InChild([&](Result& x, Result& y) { return ReadAndMaybeWrite(file, out.c_str(), x, y); }, a, b) || !a.ok ||
            !b.ok) {
            std::fprintf(stderr, "round %d failed\n", r);
            return 1;
        }
        // The peak of a read alone: a child that only reads.
        Result c, d;
        if (!InChild([&](Result& x, Result& y) { return ReadAndMaybeWrite(file, nullptr, x, y); }, c, d) || !c.ok) {
            std::fprintf(stderr, "round %d failed\n", r);
            return 1;
        }
        if (a.seconds < bestRead) bestRead = a.seconds, read = a;
        if (c.seconds < bestRead) bestRead = c.seconds, read = c;
        if (b.seconds < bestWrite) bestWrite = b.seconds, write = b;
        bestReadCpu = std::min({bestReadCpu, a.cpuSeconds, c.cpuSeconds});
        bestPath = std::min({bestPath, a.pathCpu, c.pathCpu});
        bestWriteCpu = std::min(bestWriteCpu, b.cpuSeconds);
        peakKb = std::max(peakKb, c.peakKb);
        baseKb = c.baseKb;
        modelKb = c.modelKb;
    }
    const double mb = double(read.bytes) / 1e6;
    PrintLoad();
    std::printf("file:  %.1f MB, %llu instances\n", mb, static_cast<unsigned long long>(read.instances));
    std::printf("read:  %.3f s  %.0f MB/s  (best of %d; cpu %.3f s, %.0f MB/s; %u part%s)\n", read.seconds,
                mb / read.seconds, rounds, bestReadCpu, mb / bestReadCpu, read.parts, read.parts == 1 ? "" : "s");
    std::printf("read's longest thread path: %.3f s cpu (best of %d: its time with a core for each thread)\n", bestPath,
                rounds);
    std::printf("write: %.3f s  %.0f MB/s  (%.1f MB written, best of %d; cpu %.3f s, %.0f MB/s)\n", write.seconds,
                double(write.bytes) / 1e6 / write.seconds, double(write.bytes) / 1e6, rounds, bestWriteCpu,
                double(write.bytes) / 1e6 / bestWriteCpu);
    std::printf("write peak RSS: %.1f MB, of which %.1f MB is the model it writes (%.1f MB for the write itself)\n",
                double(write.peakKb) / 1024, double(write.baseKb) / 1024, double(write.peakKb - write.baseKb) / 1024);
    std::printf("read peak RSS: %.1f MB (%.2f x file size); %.1f MB before the read (schema), %.2f x file size "
                "for the read itself\n",
                double(peakKb) / 1024, double(peakKb) * 1024 / double(read.bytes), double(baseKb) / 1024,
                double(peakKb - baseKb) * 1024 / double(read.bytes));
    std::printf("read peak beyond the model: %.1f MB (%.2f x file size; the model %.1f MB resident after the read)\n",
                double(peakKb - modelKb) / 1024, double(peakKb - modelKb) * 1024 / double(read.bytes),
                double(modelKb) / 1024);
    if (!keep) std::filesystem::remove(out);
    if (generated && !keep) std::filesystem::remove(file);
    return 0;
}
