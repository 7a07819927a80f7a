// The whole system at scale: for each size, a generated project (scale_project's rooms) is exported to STEP and
// the file imported into a new project through the ifc2x2 command line, each step in its own process; prints
// per step the elements per second (of CPU time, one core) and the peak resident memory.
//
//   bench_scale [--sizes 1000,10000,50000] [--ifc2x2 PROGRAM] [--work FOLDER] [--stories K] [--instructions]
//
// With --instructions each step runs a second time under callgrind (valgrind), and the instructions it executed
// are printed beside the peak: a count that does not move with the machine's load, which the CPU time does.
// The command line's report and progress go to FOLDER/N-export.log and FOLDER/N-import.log.
#include "ScaleProject.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct StepFigures {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    double instructions = 0;  // 0 unless counted
    bool ok = false;
};

// Runs PROGRAM ARGS... with standard output and error in LOG and measures it.
StepFigures Run(const std::vector<std::string>& command, const fs::path& log) {
    StepFigures figures;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child < 0)
        return figures;
    if (child == 0) {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        std::vector<char*> args;
        for (const std::string& word : command)
            args.push_back(const_cast<char*>(word.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child)
        return figures;
    figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.peakMegabytes = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figures;
}

// The instructions a step executes: the step run again under callgrind, its total read from the profile's
// "summary:" line; 0 when valgrind is missing or the run failed.
double CountInstructions(const std::vector<std::string>& command, const fs::path& log, const fs::path& profile) {
    std::vector<std::string> counted = {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile.string()};
    counted.insert(counted.end(), command.begin(), command.end());
    fs::remove(profile);
    if (!Run(counted, log).ok)
        return 0;
    std::ifstream in(profile);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary:", 0) == 0)
            return std::strtod(line.c_str() + 8, nullptr);
    return 0;
}

void FreshFolder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

std::vector<std::size_t> ParseSizes(const std::string& text) {
    std::vector<std::size_t> sizes;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (std::size_t size = std::strtoull(item.c_str(), nullptr, 10))
            sizes.push_back(size);
    return sizes;
}

std::size_t ElementCount(const fs::path& project) {
    std::ifstream in(project, std::ios::binary);
    std::size_t total = 0;
    for (const auto& entry : scale::CountElementsByType(nlohmann::json::parse(in)))
        total += entry.second;
    return total;
}

void Print(std::size_t elements, const char* step, const StepFigures& f) {
    std::printf("%8zu  %-8s %8.2f %8.2f %12.0f %9.0f %10.1f", elements, step, f.wallSeconds, f.cpuSeconds,
                f.cpuSeconds > 0 ? double(elements) / f.cpuSeconds : 0.0, f.peakMegabytes,
                f.peakMegabytes * 1024.0 / double(elements));
    if (f.instructions > 0)
        std::printf(" %10.3f %12.3f", f.instructions / 1e9, f.instructions / double(elements) / 1e6);
    std::printf("  %s\n", f.ok ? "" : "FAILED");
    std::fflush(stdout);
}

// Time per element of the largest size against the smallest, of one figure of every step.
void PrintGrowth(const char* what, const std::vector<double>& exported, const std::vector<double>& imported) {
    if (exported.size() > 1 && imported.size() == exported.size() && exported.front() > 0 && imported.front() > 0)
        std::printf("%s per element, largest size to smallest: export %.2f, import %.2f\n", what,
                    exported.back() / exported.front(), imported.back() / imported.front());
}

}  // namespace

int main(int argc, char** argv) try {
    std::vector<std::size_t> sizes = {1000, 10000, 50000};
    fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "ifc2x2";
    fs::path work = fs::temp_directory_path() / "ifc2x2-bench-scale";
    scale::ScaleProjectSpec spec;
    spec.library = IFC2X2_EXAMPLE_LIBRARY;
    bool instructions = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--instructions") {
            instructions = true;
            continue;
        }
        if (i + 1 >= argc)
            option.clear();
        else
            ++i;
        if (option == "--sizes")
            sizes = ParseSizes(argv[i]);
        else if (option == "--ifc2x2")
            program = argv[i];
        else if (option == "--work")
            work = argv[i];
        else if (option == "--stories")
            spec.stories = std::atoi(argv[i]);
        else {
            std::fprintf(stderr, "usage: bench_scale [--sizes N,N...] [--ifc2x2 PROGRAM] [--work FOLDER] [--stories K] "
                                 "[--instructions]\n");
            return 2;
        }
    }
    fs::create_directories(work);
    std::printf("%8s  %-8s %8s %8s %12s %9s %10s", "elements", "step", "wall s", "cpu s", "elements/s", "peak MB",
                "peak KB/el");
    if (instructions)
        std::printf(" %10s %12s", "instr G", "instr M/el");
    std::printf("\n");
    std::vector<double> exportPerElement, importPerElement, exportInstructions, importInstructions;
    int failures = 0;
    for (std::size_t size : sizes) {
        spec.elements = size;
        const std::string name = std::to_string(size);
        const fs::path project = work / (name + ".json");
        const fs::path ifc = work / (name + ".ifc");
        const fs::path imported = work / (name + "-imported.json");
        // A home of its own per size: the local database does not carry one run's models into the next.
        const fs::path home = work / ("home-" + name);
        FreshFolder(home);
        fs::remove(ifc);
        fs::remove(imported);
        {
            std::ofstream out(project, std::ios::binary | std::ios::trunc);
            out << scale::MakeScaleProject(spec).dump(1) << '\n';
        }
        const std::vector<std::string> exportCommand = {program.string(), "--home", home.string(), "export",
                                                        project.string(), "-o", ifc.string()};
        StepFigures exported = Run(exportCommand, work / (name + "-export.log"));
        if (instructions && exported.ok) {
            FreshFolder(home);
            exported.instructions = CountInstructions(exportCommand, work / (name + "-export-counted.log"),
                                                      work / (name + "-export.callgrind"));
        }
        Print(size, "export", exported);
        // The import reads into a home of its own, so that a counted run meets the same database as the timed one.
        const fs::path importHome = work / ("home-import-" + name);
        FreshFolder(importHome);
        const std::vector<std::string> importCommand = {program.string(), "--home", importHome.string(), "import",
                                                        ifc.string(), "-o", imported.string()};
        StepFigures read = Run(importCommand, work / (name + "-import.log"));
        if (instructions && read.ok) {
            FreshFolder(importHome);
            read.instructions = CountInstructions(importCommand, work / (name + "-import-counted.log"),
                                                  work / (name + "-import.callgrind"));
        }
        Print(size, "import", read);
        if (!exported.ok || !read.ok) {
            ++failures;
            continue;
        }
        if (std::size_t back = ElementCount(imported); back != size)
            std::printf("%8zu  the import made %zu elements\n", size, back);
        exportPerElement.push_back(exported.cpuSeconds / double(size));
        importPerElement.push_back(read.cpuSeconds / double(size));
        exportInstructions.push_back(exported.instructions / double(size));
        importInstructions.push_back(read.instructions / double(size));
    }
    if (failures == 0) {
        PrintGrowth("time", exportPerElement, importPerElement);
        if (instructions)
            PrintGrowth("instructions", exportInstructions, importInstructions);
    }
    return failures == 0 ? 0 : 1;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_scale: %s\n", e.what());
    return 1;
}
