// The whole system at scale: for each size, a generated project (scale_project's rooms) is exported to STEP and
// the file imported into a new project through the ifc2x2 command line, each step in its own process; prints
// per step the elements per second (of CPU time, one core) and the peak resident memory.
//
//   bench_scale [--sizes 1000,10000,50000] [--ifc2x2 PROGRAM] [--work FOLDER] [--stories K]
//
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
    std::printf("%8zu  %-8s %8.2f %8.2f %12.0f %9.0f  %s\n", elements, step, f.wallSeconds, f.cpuSeconds,
                f.cpuSeconds > 0 ? double(elements) / f.cpuSeconds : 0.0, f.peakMegabytes, f.ok ? "" : "FAILED");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) try {
    std::vector<std::size_t> sizes = {1000, 10000, 50000};
    fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "ifc2x2";
    fs::path work = fs::temp_directory_path() / "ifc2x2-bench-scale";
    scale::ScaleProjectSpec spec;
    spec.library = IFC2X2_EXAMPLE_LIBRARY;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--sizes")
            sizes = ParseSizes(argv[i + 1]);
        else if (option == "--ifc2x2")
            program = argv[i + 1];
        else if (option == "--work")
            work = argv[i + 1];
        else if (option == "--stories")
            spec.stories = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: bench_scale [--sizes N,N...] [--ifc2x2 PROGRAM] [--work FOLDER] [--stories K]\n");
            return 2;
        }
    }
    fs::create_directories(work);
    std::printf("%8s  %-8s %8s %8s %12s %9s\n", "elements", "step", "wall s", "cpu s", "elements/s", "peak MB");
    std::vector<double> exportPerElement, importPerElement;
    int failures = 0;
    for (std::size_t size : sizes) {
        spec.elements = size;
        const std::string name = std::to_string(size);
        const fs::path project = work / (name + ".json");
        const fs::path ifc = work / (name + ".ifc");
        const fs::path imported = work / (name + "-imported.json");
        // A home of its own per size: the local database does not carry one run's models into the next.
        const fs::path home = work / ("home-" + name);
        fs::remove_all(home);
        fs::create_directories(home);
        fs::remove(ifc);
        fs::remove(imported);
        {
            std::ofstream out(project, std::ios::binary | std::ios::trunc);
            out << scale::MakeScaleProject(spec).dump(1) << '\n';
        }
        StepFigures exported = Run({program.string(), "--home", home.string(), "export", project.string(), "-o",
                                    ifc.string()}, work / (name + "-export.log"));
        Print(size, "export", exported);
        StepFigures read = Run({program.string(), "--home", home.string(), "import", ifc.string(), "-o",
                                imported.string()}, work / (name + "-import.log"));
        Print(size, "import", read);
        if (!exported.ok || !read.ok) {
            ++failures;
            continue;
        }
        if (std::size_t back = ElementCount(imported); back != size)
            std::printf("%8zu  the import made %zu elements\n", size, back);
        exportPerElement.push_back(exported.cpuSeconds / double(size));
        importPerElement.push_back(read.cpuSeconds / double(size));
    }
    if (exportPerElement.size() > 1 && failures == 0)
        std::printf("time per element, largest size to smallest: export %.2f, import %.2f\n",
                    exportPerElement.back() / exportPerElement.front(), importPerElement.back() / importPerElement.front());
    return failures == 0 ? 0 : 1;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_scale: %s\n", e.what());
    return 1;
}
